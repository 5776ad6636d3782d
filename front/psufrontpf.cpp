#include "front/psufrontpf.h"

#include "app/psucommon.h"

#include "ui_TPsuFrontpF.h"

TPsuFrontpF::TPsuFrontpF(QWidget* parent) : QMainWindow(parent), ui(new Ui::TPsuFrontpF) {
    ui->setupUi(this);
    FrontHandle = winmsg::RegisterWindow(this);
}

TPsuFrontpF::~TPsuFrontpF() {
    winmsg::UnregisterWindow(FrontHandle.exchange(0));
}

void TPsuFrontpF::HandleMessage(unsigned, winmsg::Param, winmsg::Param) {}

void TPsuFrontpF::LoadConfiguration() {}
