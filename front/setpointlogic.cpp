#include "front/setpointlogic.h"

#include "app/numbers.h"
#include "app/psuformat.h"

#include <algorithm>
#include <cmath>

namespace setpointlogic {

TypedSetpoint SetpointFromText(const QString& text, double present, double maximum) {
    const std::optional<double> v = ParseReal(text.toStdString());
    if (!v) return TypedSetpoint{present, false};
    double value = *v;
    if (!(value > 0)) value = 0;  // "-0" too: no "volt -0.000" for the supply
    if (value > 1.1 * maximum) value = maximum;
    if (!(value > 0)) value = 0;  // a maximum below 0 is nothing a supply reports
    return TypedSetpoint{value, true};
}

bool SetpointAllowed(double value, double maximum) {
    return value >= 0 && (maximum <= 0 || value <= 1.1 * maximum);
}

QString TypedSetpointText(double value) { return QString::fromStdString(GeneralFloatText(value)); }

QString SliderVoltageText(double volts) { return QString::fromStdString(FormatFixed(volts, 3)); }

QString SliderCurrentText(double amps) { return QString::fromStdString(FormatFixed(amps, 2)); }

// ---------------------------------------------------------------- ramp
namespace {
bool Differs(Setpoints a, Setpoints b) {
    return std::fabs(a.current - b.current) > SetpointRamp::kThreshold ||
           std::fabs(a.voltage - b.voltage) > SetpointRamp::kThreshold;
}
}  // namespace

Setpoints SetpointRamp::ApplyAtOnce(Setpoints request) {
    base_ = request;
    increment_ = Setpoints{};
    target_ = request;
    last_ = request;
    return request;
}

void SetpointRamp::Start(Setpoints from, Setpoints to) {
    running_ = true;
    step_ = 0;
    base_ = from;
    target_ = to;
    increment_.current = (to.current - from.current) * 0.02;
    increment_.voltage = (to.voltage - from.voltage) * 0.02;
}

Setpoints SetpointRamp::NextStep() {
    ++step_;
    Setpoints now{base_.voltage + increment_.voltage * step_, base_.current + increment_.current * step_};
    if (step_ >= kSteps) {
        // The last step lands on the target itself: base + 50 increments can
        // miss it by a rounding error, and a ramp down to 0 would then end
        // at -1e-16 and send "-0.000".
        now = target_;
        running_ = false;
        base_ = now;
    }
    last_ = now;
    return now;
}

Setpoints SetpointRamp::Apply(Setpoints request, bool slow, bool slowEnabled) {
    if (!slow) return ApplyAtOnce(request);
    if (running_) {
        if (!Differs(request, last_)) return NextStep();
        if (!slowEnabled) return ApplyAtOnce(request);
        // A new target while moving: head for it from where the ramp is now.
        // A value the caller left as it was keeps heading for its old target.
        Setpoints target = request;
        if (std::fabs(request.voltage - last_.voltage) <= kThreshold) target.voltage = target_.voltage;
        if (std::fabs(request.current - last_.current) <= kThreshold) target.current = target_.current;
        Start(last_, target);
        return NextStep();
    }
    if (slowEnabled && Differs(request, base_)) {
        Start(base_, request);
        return NextStep();
    }
    return ApplyAtOnce(request);
}

void SetpointRamp::JumpToLastStep() { step_ = kSteps - 1; }

}  // namespace setpointlogic
