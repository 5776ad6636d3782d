#include "front/psufrontpf.h"

#include "app/psucommon.h"

#include "ui_TPsuFrontpF.h"

#include <QCloseEvent>
#include <QTimer>

TPsuFrontpF::TPsuFrontpF(QWidget* parent) : QMainWindow(parent), ui(new Ui::TPsuFrontpF) {
    ui->setupUi(this);
    HlavnyCasovac = new QTimer(this);
    HlavnyCasovac->setInterval(100);
    FrontHandle = winmsg::RegisterWindow(this);
}

TPsuFrontpF::~TPsuFrontpF() {
    winmsg::UnregisterWindow(FrontHandle.exchange(0));
}

void TPsuFrontpF::HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param lParam) {
    if (msg == FrontMessage) HandleFrontMessage(wParam, lParam);
}

void TPsuFrontpF::LoadConfiguration() {}

void TPsuFrontpF::HandleFrontMessage(winmsg::Param, winmsg::Param) {}
void TPsuFrontpF::FormShow() {}
bool TPsuFrontpF::FormCloseQuery() { return true; }
void TPsuFrontpF::AppShutdownDisconnect() {}
void TPsuFrontpF::narrowMNClick() {}
void TPsuFrontpF::wideMNClick() {}
void TPsuFrontpF::FormChangeBounds() {}
void TPsuFrontpF::FormResize() {}
void TPsuFrontpF::FormDblClick() {}
void TPsuFrontpF::DrawStartupPicture() {}
QRect TPsuFrontpF::ChartRoom() const { return {}; }
void TPsuFrontpF::exitmnClick() {}
void TPsuFrontpF::commmnClick() {}
void TPsuFrontpF::connectmiClick() {}
void TPsuFrontpF::singlemeasuremnClick() {}
void TPsuFrontpF::runpanClick() {}
void TPsuFrontpF::dravikMNClick() {}
void TPsuFrontpF::vatittlemnClick() {}
void TPsuFrontpF::psuinfostDblClick() {}
void TPsuFrontpF::FormKeyDown(Qt::KeyboardModifiers) {}
void TPsuFrontpF::FormKeyUp(Qt::KeyboardModifiers) {}
void TPsuFrontpF::HlavnyCasovacTimer() {}
void TPsuFrontpF::showEvent(QShowEvent* e) { QMainWindow::showEvent(e); }
void TPsuFrontpF::closeEvent(QCloseEvent* e) { QMainWindow::closeEvent(e); }
void TPsuFrontpF::resizeEvent(QResizeEvent* e) { QMainWindow::resizeEvent(e); }
void TPsuFrontpF::moveEvent(QMoveEvent* e) { QMainWindow::moveEvent(e); }
void TPsuFrontpF::mouseDoubleClickEvent(QMouseEvent* e) { QMainWindow::mouseDoubleClickEvent(e); }
bool TPsuFrontpF::eventFilter(QObject* w, QEvent* e) { return QMainWindow::eventFilter(w, e); }
void TPsuFrontpF::WireControls() {}
void TPsuFrontpF::ApplyColours() {}
void TPsuFrontpF::SetMaximiseButton(bool) {}
