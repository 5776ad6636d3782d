#pragma once
// Set-point rules of the front panel without a window: typed values, slider
// positions, the slow-change ramp and the command text.

#include <QString>

#include <optional>

namespace setpointlogic {

// The set-point an editor's Enter gives (the number is read strictly, with
// "." as separator): below 0 gives 0, above 110 % of the
// maximum gives the maximum, a text that is not a number keeps `present`.
struct TypedSetpoint {
    double value = 0;
    bool parsed = false;  // false: not a number, the set-point stays
};
TypedSetpoint SetpointFromText(const QString& text, double present, double maximum);

// A set-point that did not come from an editor (a program step, a file) may
// reach the supply unchanged: not negative, not NaN, and at most 110 % of the
// maximum. A maximum of 0 (no supply identified yet) limits nothing.
bool SetpointAllowed(double value, double maximum);

// The set-points the window starts with.
constexpr double kStartVoltage = 1.0;
constexpr double kStartCurrent = 0.1;

// Slider scale: positions per volt and per ampere.
constexpr double kVoltageSliderScale = 10;
constexpr double kCurrentSliderScale = 100;

// Editor texts.
QString TypedSetpointText(double value);  // as understood: shortest form (12, 1.5)
QString SliderVoltageText(double volts);  // three decimals
QString SliderCurrentText(double amps);   // two decimals

// Values of one application of the set-points.
struct Setpoints {
    double voltage = 0;
    double current = 0;
};

// The slow change: a move to new set-points in 50 equal steps, one step
// per call of Apply(…, slow = true) while it runs.
class SetpointRamp {
public:
    static constexpr int kSteps = 50;
    static constexpr double kThreshold = 0.0001;

    // Applies the requested set-points and returns what is to be sent.
    //  - not slow: the request at once; a running ramp goes on counting its
    //    steps with zero increments from there;
    //  - slow, no ramp running: starts a ramp when slowEnabled and the request
    //    is further than kThreshold from the last applied values, and makes
    //    its first step; otherwise the request at once;
    //  - slow, a ramp running, request equal to the ramp's last values: the
    //    next step (that is how the ramp advances);
    //  - slow, a ramp running, a different request: a new ramp from the
    //    present values to the new request; a value the request left as
    //    the ramp had it keeps its old target.
    Setpoints Apply(Setpoints request, bool slow, bool slowEnabled);

    // The next slow apply makes the running ramp's last step.
    void JumpToLastStep();

    bool Running() const { return running_; }
    int Step() const { return step_; }
    Setpoints Base() const { return base_; }
    Setpoints Increment() const { return increment_; }

private:
    Setpoints ApplyAtOnce(Setpoints request);
    void Start(Setpoints from, Setpoints to);
    Setpoints NextStep();

    bool running_ = false;
    int step_ = 0;
    Setpoints base_;
    Setpoints increment_;
    Setpoints target_;  // where the running ramp ends
    Setpoints last_;    // values last handed out
};

}  // namespace setpointlogic
