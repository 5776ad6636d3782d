#include "front/setpointlogic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace setpointlogic {

std::optional<double> ParseTypedNumber(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return std::nullopt;
    double value = 0;
    const char* end = s.data() + s.size();
    // from_chars takes no hex without being asked and never looks at the locale.
    const auto [ptr, ec] = std::from_chars(s.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

TypedSetpoint SetpointFromText(const QString& text, double present, double maximum) {
    const std::optional<double> v = ParseTypedNumber(text);
    if (!v) return TypedSetpoint{present, false};
    double value = *v;
    if (value < 0) value = 0;
    if (value > 1.1 * maximum) value = maximum;
    if (value < 0) value = 0;  // a maximum below 0 is nothing a supply reports
    return TypedSetpoint{value, true};
}

int SliderPosition(double value, double scale, int minimum, int maximum) {
    if (maximum < minimum) maximum = minimum;
    const double x = value * scale;
    if (std::isnan(x)) return minimum;
    const double clamped = std::clamp(x, static_cast<double>(minimum), static_cast<double>(maximum));
    return static_cast<int>(std::lround(clamped));
}

QString GeneralFloatText(double value) {
    if (std::isnan(value)) return QStringLiteral("Nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    if (value == 0) return QStringLiteral("0");
    // 15 significant digits, then the shortest of them.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string text(buf);
    const std::size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9') digits += text[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const std::string sign = value < 0 ? "-" : "";

    std::string out;
    if (exponent < -5 || exponent >= 15) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out = digits + std::string(intDigits - digits.size(), '0');
        } else {
            out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return QString::fromStdString(sign + out);
}

QString SliderVoltageText(double volts) { return QString::asprintf("%.3f", volts); }

QString SliderCurrentText(double amps) { return QString::asprintf("%.2f", amps); }

std::string SetpointCommandText(double volts, double amps, bool outputOn) {
    return QString::asprintf("volt %.3f;curr %.3f;output %d", volts, amps, outputOn ? 1 : 0).toStdString();
}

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
    last_ = request;
    return request;
}

void SetpointRamp::Start(Setpoints from, Setpoints to) {
    running_ = true;
    step_ = 0;
    base_ = from;
    increment_.current = (to.current - from.current) * 0.02;
    increment_.voltage = (to.voltage - from.voltage) * 0.02;
}

Setpoints SetpointRamp::NextStep() {
    ++step_;
    Setpoints now{base_.voltage + increment_.voltage * step_, base_.current + increment_.current * step_};
    if (step_ >= kSteps) {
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
        // A new target while moving: head for it from where the ramp is now.
        if (!slowEnabled) return ApplyAtOnce(request);
        Start(last_, request);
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
