#include "chart/ngraff.h"

#include "app/psucommon.h"

#include "ui_TNgrafF.h"

TNgrafF::TNgrafF(QWidget* parent) : QWidget(parent), ui(new Ui::TNgrafF) {
    ui->setupUi(this);
    ChartShowVoltage = ChartShowCurrent = ChartShowPower = ChartShowResistance = ChartShowDmm = true;
    ChartHandle = winmsg::RegisterWindow(this);
}

TNgrafF::~TNgrafF() {
    winmsg::UnregisterWindow(ChartHandle.exchange(0));
}

void TNgrafF::HandleMessage(unsigned, winmsg::Param, winmsg::Param) {}
