// The main timer: run time, program status and two menu captions. A tick
// sets only what changed, so a quiet tick repaints nothing.

#include "front/psufrontpf.h"

#include "gui/guistate.h"
#include "app/psucommon.h"
#include "app/psuutils.h"
#include "front/widgetcolour.h"

#include "ui_TPsuFrontpF.h"

namespace {

// Both overloads compare before setting, so a tick that finds the same caption leaves the widget
// alone and asks for no repaint.
void SetText(QAction* item, const QString& text) {
    if (item->text() != text) item->setText(text);
}

void SetText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

}  // namespace

void TPsuFrontpF::HlavnyCasovacTimer() {
    // Until the first show is done a tick does nothing, so the startup picture below waits for the
    // first tick after that.
    if (!FirstShowDone) return;

    bool done = false;
    const auto status = [this](const QString& caption, std::uint32_t colour) {
        SetText(ui->runpan, caption);
        display_.colours.runPanel.Set(ui->runpan, colour);
    };
    // In connection state 2 a running program shows FAILED; with no program running the panel
    // keeps whatever it showed.
    if (ConnectionState == 2) {
        if (ProgramRunning) status(QStringLiteral("FAILED"), 0x0000FF);
    } else if (ProgramRunning) {
        status(QStringLiteral("Running..."), 0x00FFFF);
    } else if (ProgramDone()) {
        status(QStringLiteral("Done."), 0xFFFF80);
        done = true;
        // This is set again on every tick that finds the program done.
        LastShownStatus = kForceRedraw;
    } else {
        status(QStringLiteral("Stopped!"), kDefaultColour);
    }
    // A finished program's run time shows as "?s".
    const std::int32_t runTime = PublishedProgramRuntime();
    SetText(ui->runtimem, done ? QStringLiteral("?s")
                               : display_.texts.runTime.For(
                                     [runTime] { return QString::fromStdString(FormatDurationFixed(runTime)); }, runTime));

    SetText(ui->statstopmenu, ProgramRunning ? QStringLiteral("S&TOP") : QStringLiteral("S&TART"));
    // Compared first for the same reason as SetText.
    if (ui->singlemeasuremn->isEnabled() != ManualMeasure) ui->singlemeasuremn->setEnabled(ManualMeasure);

    // Cleared only after drawing, so the picture is drawn once.
    if (FirstTimerTick) {
        DrawStartupPicture();
        FirstTimerTick = false;
    }
}
