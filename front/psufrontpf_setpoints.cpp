// Set-point editors, sliders, slow change and the output switch.

#include "front/psufrontpf.h"

#include "gui/keyfilter.h"
#include "app/numbers.h"
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "app/psuformat.h"
#include "front/setpointlogic.h"
#include "front/widgetcolour.h"

#include "ui_TPsuFrontpF.h"

#include <QApplication>
#include <QKeyEvent>

#include <chrono>
#include <utility>
#include <thread>

using namespace setpointlogic;

namespace {

// One set-point with its editor, slider and scale.
struct SetpointControls {
    std::atomic<double>& value;
    const std::atomic<double>& maximum;
    QLineEdit* editor;
    QScrollBar* slider;
    double scale;
};

SetpointControls VoltageControls(Ui::TPsuFrontpF& ui) {
    return {SetVoltage, MaxVoltage, ui.volted, ui.voltsb, kVoltageSliderScale};
}

SetpointControls CurrentControls(Ui::TPsuFrontpF& ui) {
    return {SetCurrent, MaxCurrent, ui.amped, ui.ampssb, kCurrentSliderScale};
}

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Sets the window's slider-set-by-code flag for as long as it lives, so
// that the slider's change handler does not apply the value again.
class SliderSetByCodeScope {
public:
    explicit SliderSetByCodeScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~SliderSetByCodeScope() { flag_ = before_; }
    SliderSetByCodeScope(const SliderSetByCodeScope&) = delete;
    SliderSetByCodeScope& operator=(const SliderSetByCodeScope&) = delete;

private:
    bool& flag_;
    bool before_;
};

// Moves a slider only to show a value: its change handler must not apply it.
void ShowOnSlider(bool& sliderSetByCode, QScrollBar* slider, double value, double scale) {
    const SliderSetByCodeScope byCode(sliderSetByCode);
    slider->setValue(RoundedSliderPosition(value, scale, slider->minimum(), slider->maximum()));
}

// The editor's numeric key filter, attached the first time it is needed.
// Once attached it sees every key before the window does; asking it again
// for a key it let through changes nothing.
QObject* KeyFilterOf(QLineEdit* editor) {
    if (auto* f = editor->findChild<NumericKeyFilter*>(QString(), Qt::FindDirectChildrenOnly)) return f;
    return AttachFloatKeyFilter(editor);
}

// Enter applies the typed value; every other key passes the numeric key filter.
bool SetpointKeyPress(TPsuFrontpF& w, bool& sliderSetByCode, const SetpointControls& c, QKeyEvent* event) {
    if (!IsEnter(event)) return KeyFilterOf(c.editor)->eventFilter(c.editor, event);
    const TypedSetpoint typed = SetpointFromText(c.editor->text(), c.value, c.maximum);
    if (!typed.parsed) {
        // Not a number: the set-point stays, and the editor says so.
        c.editor->setText(TypedSetpointText(c.value));
        return true;
    }
    const bool shift = ShiftDown || (event->modifiers() & Qt::ShiftModifier);
    c.value = typed.value;
    const SliderSetByCodeScope byCode(sliderSetByCode);
    c.slider->setValue(RoundedSliderPosition(typed.value, c.scale, c.slider->minimum(), c.slider->maximum()));
    c.editor->setText(TypedSetpointText(typed.value));
    w.ApplySetpoints(!shift);
    return true;
}

// The slider clamps the step and runs its change handler when it moved;
// the set-points are then sent once more.
void WheelStep(QScrollBar* slider, int step) {
    slider->setValue(slider->value() + step);
    winmsg::SendMessage(CommHandle, CommMessage, cwApplySetpoints, 0);
}

}  // namespace

bool TPsuFrontpF::voltedKeyPress(QKeyEvent* event) { return SetpointKeyPress(*this, SliderSetByCode, VoltageControls(*ui), event); }

bool TPsuFrontpF::ampedKeyPress(QKeyEvent* event) { return SetpointKeyPress(*this, SliderSetByCode, CurrentControls(*ui), event); }

void TPsuFrontpF::voltedEnter() {
    KeyFilterOf(ui->volted);
    voltedTag = kDefaultColour;
}
void TPsuFrontpF::voltedExit() { voltedTag = 0; }
void TPsuFrontpF::ampedEnter() {
    KeyFilterOf(ui->amped);
    ampedTag = kDefaultColour;
}
void TPsuFrontpF::ampedExit() { ampedTag = 0; }

void TPsuFrontpF::voltsbChange(int position) {
    if (!FirstShowDone || SliderSetByCode) return;
    SetVoltage = position / kVoltageSliderScale;
    ui->volted->setText(SliderVoltageText(SetVoltage));
    ApplySetpoints(false);
}

void TPsuFrontpF::ampssbChange(int position) {
    if (!FirstShowDone || SliderSetByCode) return;
    SetCurrent = position / kCurrentSliderScale;
    ui->amped->setText(SliderCurrentText(SetCurrent));
    ApplySetpoints(false);
}

void TPsuFrontpF::voltedMouseWheelUp() { WheelStep(ui->voltsb, +1); }
void TPsuFrontpF::voltedMouseWheelDown() { WheelStep(ui->voltsb, -1); }
void TPsuFrontpF::ampedMouseWheelUp() { WheelStep(ui->ampssb, +1); }
void TPsuFrontpF::ampedMouseWheelDown() { WheelStep(ui->ampssb, -1); }

void TPsuFrontpF::nastvoltExecute() { ui->volted->setFocus(Qt::ShortcutFocusReason); }
void TPsuFrontpF::nastprudExecute() { ui->amped->setFocus(Qt::ShortcutFocusReason); }

void TPsuFrontpF::animateMNClick() {
    if (ui->animateMN->isChecked()) return;
    SlowChange.JumpToLastStep();
    ApplySetpoints(true);
}

void TPsuFrontpF::OutputMNClick() {
    OutputOn = !OutputOn;
    OutputStateChanged();
}

void TPsuFrontpF::outputClick() { OutputMNClick(); }

void TPsuFrontpF::KeepSetpointsInRange() {
    const double volts = SetVoltage;
    const double amps = SetCurrent;
    // The operator's own set-points stay, as a smaller supply limits them
    // itself; a program step applied before the supply was known was never
    // checked, and a typo in it must not reach the output.
    const bool unchecked = std::exchange(setpointsFromUnknownSupply_, false);
    if (!unchecked || (SetpointAllowed(volts, MaxVoltage) && SetpointAllowed(amps, MaxCurrent))) return;
    SetVoltage = kStartVoltage;
    SetCurrent = kStartCurrent;
    ShowOnSlider(SliderSetByCode, ui->voltsb, kStartVoltage, kVoltageSliderScale);
    ShowOnSlider(SliderSetByCode, ui->ampssb, kStartCurrent, kCurrentSliderScale);
    ui->volted->setText(QString::fromStdString(FormatFixed(kStartVoltage, 3)));
    ui->amped->setText(QString::fromStdString(FormatFixed(kStartCurrent, 3)));
    ui->frontstb->showMessage(QStringLiteral(" Set-points ") + QString::fromStdString(FormatFixed(volts, 3)) + QStringLiteral(" V, ") +
                              QString::fromStdString(FormatFixed(amps, 3)) + QStringLiteral(" A out of range for ") +
                              QString::fromStdString(ModelName.get()) + QStringLiteral(": not applied "));
}

void TPsuFrontpF::ApplySetpoints(bool Slow) {
    OutputRequest = OutputOn.load();
    const bool wasRamping = SlowChange.Running();
    const Setpoints applied =
        SlowChange.Apply(Setpoints{SetVoltage, SetCurrent}, Slow, ui->animateMN->isChecked());
    SetVoltage = applied.voltage;
    SetCurrent = applied.current;
    if (Slow && (wasRamping || SlowChange.Running())) {
        // The sliders follow the ramp; the editors keep the target.
        ShowOnSlider(SliderSetByCode, ui->ampssb, applied.current, kCurrentSliderScale);
        ShowOnSlider(SliderSetByCode, ui->voltsb, applied.voltage, kVoltageSliderScale);
    }
    RampStep = SlowChange.Step();
    RampBaseVoltage = SlowChange.Base().voltage;
    RampBaseCurrent = SlowChange.Base().current;
    RampStepVoltage = SlowChange.Increment().voltage;
    RampStepCurrent = SlowChange.Increment().current;
    winmsg::SendMessage(CommHandle, CommMessage, cwApplySetpoints, 0);
}

void TPsuFrontpF::OutputStateChanged() {
    const bool requested = OutputOn.load();
    OutputRequest = requested;
    if (ui->OnOutpuClearStatMN->isChecked()) {
        if (OutputRequest) {
            statistics_.RequestClear();
            statistics_.SetPaused(false);
        } else {
            statistics_.SetPaused(true);
        }
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        QApplication::processEvents();
        // A reading shown meanwhile set OutputOn from the supply's old state;
        // the operator's click still counts while the link runs.
        if (Connected) OutputOn = requested;
    }
    ApplySetpoints(false);
    if (ProgramRunning && !OutputRequest) ProgramRunning = false;
    if (ManualMeasure) winmsg::PostMessage(FrontHandle, FrontMessage, fmDelayedSingleMeasure, 10);
}
