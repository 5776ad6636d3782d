/*
 * Sets up the window's controls and registers it as a message target for its lifetime; received
 * messages are ignored.
 */
#include "link/psucomf.h"

#include "app/psucommon.h"

#include "ui_Tpsucomf.h"

Tpsucomf::Tpsucomf(QWidget* parent) : QMainWindow(parent), ui(new Ui::Tpsucomf) {
    ui->setupUi(this);
    CommHandle = winmsg::RegisterWindow(this);
}

Tpsucomf::~Tpsucomf() {
    winmsg::UnregisterWindow(CommHandle.exchange(0));
}

void Tpsucomf::HandleMessage(unsigned, winmsg::Param, winmsg::Param) {}
