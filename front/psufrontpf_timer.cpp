// The main timer: run time, program status and two menu captions.

#include "front/psufrontpf.h"

#include "app/guistate.h"
#include "app/psucommon.h"
#include "app/psuutils.h"
#include "front/widgetcolour.h"

#include "ui_TPsuFrontpF.h"

void TPsuFrontpF::HlavnyCasovacTimer() {
    if (!FirstShowDone) return;
    ui->runtimem->setText(QString::fromStdString(FormatDurationFixed(ReadingSnapshot().ProgramRuntime)));

    if (ConnectionState == 2) {
        if (ProgramRunning) {
            ui->runpan->setText(QStringLiteral("FAILED"));
            SetWidgetColour(ui->runpan, 0x0000FF);
        }
    } else if (ProgramRunning) {
        ui->runpan->setText(QStringLiteral("Running..."));
        SetWidgetColour(ui->runpan, 0x00FFFF);
    } else if (ProgramDone()) {
        ui->runpan->setText(QStringLiteral("Done."));
        SetWidgetColour(ui->runpan, 0xFFFF80);
        ui->runtimem->setText(QStringLiteral("?s"));
        LastShownStatus = kForceRedraw;
    } else {
        ui->runpan->setText(QStringLiteral("Stopped!"));
        SetWidgetColour(ui->runpan, kDefaultColour);
    }

    ui->statstopmenu->setText(ProgramRunning ? QStringLiteral("S&TOP") : QStringLiteral("S&TART"));
    ui->singlemeasuremn->setEnabled(ManualMeasure);

    if (FirstTimerTick) {
        DrawStartupPicture();
        FirstTimerTick = false;
    }
}
