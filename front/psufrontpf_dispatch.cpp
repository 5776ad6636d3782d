// FrontMessage: what the other windows and the link thread ask of the main window.

#include "front/psufrontpf.h"

#include "app/cmdline.h"
#include "gui/operatorprompt.h"
#include "app/psucommon.h"
#include "chart/ngraff.h"
#include "front/frontlogic.h"
#include "comm/psucomf.h"

#include "ui_TPsuFrontpF.h"

#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include <clocale>

// Marks the link as up (ConnectionState 1), turns the connect item into a disconnect item and
// enables the control menu. Setting LastShownStatus to kForceRedraw makes the next reading's
// status word differ from it, so ShowMeasurement redraws the output state once.
void TPsuFrontpF::OnConnected() {
    ui->connectmi->setText(QStringLiteral("&Disconnect !"));
    ConnectionState = 1;
    ui->contrlm->setEnabled(true);
    ui->contrlm->menuAction()->setEnabled(true);
    ui->timerinfMN->setText(QStringLiteral("Connected"));
    ui->statuslabel->setText(QStringLiteral("Please wait..."));
    LastShownStatus = kForceRedraw;
}

// Marks the link as down (ConnectionState 2) and puts the last serial error text in the connection
// label's hints.
void TPsuFrontpF::OnDisconnected() {
    ui->connectmi->setText(QStringLiteral("&Connect !"));
    ConnectionState = 2;
    ui->contrlm->setEnabled(false);
    ui->contrlm->menuAction()->setEnabled(false);
    const QString errorText = QString::fromStdString(LastSerialErrorText.get());
    ui->timerinfMN->setToolTip(errorText);
    ui->timerinfMN->setStatusTip(errorText);
    const std::int32_t error = LastSerialError;
    if (error == 0) {
        ui->timerinfMN->setText(QStringLiteral("Not Connected"));
    } else {
        ui->timerinfMN->setText(QStringLiteral("Error: ") + QString::number(error));
        // Code 13 is the case the prompt text treats as a serial port permission error: the help
        // text and the Info tab are shown as well.
        if (error == 13) {
            ui->psuinfost->setPlainText(QString::fromUtf8(ConnectHelp));
            ui->tabInfo->setCurrentWidget(ui->infisheet);
            PromptRequest box;
            box.icon = PromptIcon::Error;
            box.buttons = PromptButtons::Ok;
            box.title = windowTitle().toStdString();
            box.text = "Serial port permissions error!\nPlease add user to the \"dialout\" group.\n\nSee more in Info tab.";
            AskOperator(box);
        }
    }
    // Every disconnect, with or without error, saves the buffered measurements and shows the
    // result.
    ShowSaveResult(SaveBufferedMeasurements());
    ui->statuslabel->setText(QString());
    ShowOutputState(false);
    LastShownStatus = kForceRedraw;
}

void TPsuFrontpF::OnDmmZeroChanged() {
    // The tag makes dmmZeroTBClick return at once, so checking the button here does not take a new
    // zero from the current reading. A zero offset leaves the button as it is.
    dmmZeroTBTag = 1;
    if (static_cast<float>(DmmZeroOffset.load()) != 0.0f) ui->dmmZeroTB->setChecked(true);
    dmmZeroTBTag = 0;
    ui->dmmXpBL->setVisible(DmmMathActive);
}

namespace {

// One step of a countdown: wait the step without blocking the window, then
// post either the next step or the final message.
void Countdown(TPsuFrontpF& w, int code, winmsg::Param n) {
    frontlogic::CountdownStep step;
    // CountdownFor decides whether another step exists; when it returns false the chain ends and
    // nothing is posted.
    if (!frontlogic::CountdownFor(code, n, step)) return;
    // The timer uses the window as context, so the step is dropped if the window is gone. The code
    // and step are captured by value because the lambda runs after this call returns.
    QTimer::singleShot(step.stepMs, &w, [code, step] {
        if (!step.final) {
            // The same code goes back through HandleFrontMessage with the next value, so each step
            // passes through the event loop and the window stays responsive.
            winmsg::PostMessage(FrontHandle, FrontMessage, code, static_cast<winmsg::Param>(step.next));
        } else if (code == fmDelayedSingleMeasure) {
            winmsg::PostMessage(CommHandle, CommMessage, cwSingleMeasure, 0);
        } else if (code == fmDelayedDmmRangeRestore) {
            winmsg::PostMessage(FrontHandle, FrontMessage, fmRestoreDmmRange, 0);
        } else {
            // Only the three delayed codes reach Countdown, so this branch is
            // fmDelayedDmmStatClear.
            winmsg::PostMessage(FrontHandle, FrontMessage, fmClearDmmStatistics, 0);
        }
    });
}

}  // namespace

void TPsuFrontpF::HandleFrontMessage(winmsg::Param wParam, winmsg::Param lParam) {
    switch (wParam) {
    case fmMeasurement:
        // Only the low 32 bits of lParam carry the communication time, read as signed; for example
        // 0xFFFFFFFF becomes -1.
        ShowMeasurement(true, static_cast<std::int32_t>(static_cast<std::uint32_t>(lParam & 0xFFFFFFFF)));
        if (ProgramRunning) UpdateProgramStep();
        if (Ramping()) ApplySetpoints(true);
        break;
    case fmConnected: OnConnected(); break;
    case fmDisconnected: OnDisconnected(); break;
    case fmEnableTimer: HlavnyCasovac->start(); break;
    case fmShowChart:
        if (NgrafF) {
            FormChangeBounds();
            NgrafF->show();
            NgrafF->raise();
        }
        break;
    case fmWideLayout: wideMNClick(); break;
    case fmClearStatistics: clearstatmnClick(); break;
    case fmIdentified: ShowDeviceInfo(); break;
    // A plain poll updates bars and status but not the read-outs, and reuses the time stored by
    // the last call.
    case fmReading: ShowMeasurement(false, LastCommMs); break;
    case fmThreadEnded:
        SetCaption(QStringLiteral("Quelva Controller"));
        if (psucomf) psucomf->setWindowTitle(QStringLiteral("PSU Communication"));
        break;
    case fmChartPaused:
        ui->freezel->setText(QStringLiteral("Graph Paused!"));
        ui->freezel->setVisible(true);
        break;
    case fmChartResumed: ui->freezel->setVisible(false); break;
    case fmRestoreDmmFunction: RestoreDmmFunction(); break;
    case fmRestoreDmmRange: RestoreDmmRange(); break;
    case fmClearDmmStatistics: statLBDblClick(); break;
    case fmDmmZeroChanged: OnDmmZeroChanged(); break;
    case fmShowChartReadout:
        if (NgrafF) ui->frontstb->showMessage(QStringLiteral(" ") + QString::fromStdString(NgrafF->Readout()));
        break;
    case fmChartPoint:
        // The chart is redrawn only when ChartPointRefreshes agrees, given the auto-stop option
        // and the power peak.
        if (frontlogic::ChartPointRefreshes(ui->autostop->isChecked(), PowerPeak.load())) RefreshChart();
        break;
    case fmDecimalSeparator:
        // ShowMeasurement posts this whenever the locale's radix character is not '.'; resetting
        // LC_NUMERIC to "C" makes number formatting use '.' again.
        std::setlocale(LC_NUMERIC, "C");
        ui->frontstb->showMessage(QStringLiteral(" DecimalSeparator updated on ") +
                                  QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
        break;
    case fmAbout: ShowAboutBox(); break;
    case fmDelayedSingleMeasure:
    case fmDelayedDmmRangeRestore:
    // lParam is the countdown's starting value; for example, dmmFuncRGClick posts
    // fmDelayedDmmStatClear with 400.
    case fmDelayedDmmStatClear: Countdown(*this, static_cast<int>(wParam), lParam); break;
    default: break;
    }
}
