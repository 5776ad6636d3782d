/*
 * Turns the communication window's edit texts into setting values and back, and builds the
 * set-point command. Integer parsing goes through ParseInt32, which accepts the whole text as a
 * decimal int32 or nothing at all; each caller chooses its own fallback.
 */
#include "comm/commsettings.h"

#include "platform/serialport.h"

#include "app/psuutils.h"
#include "app/sharedtext.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Whole text as a decimal int32 (optional sign), nothing else.
std::optional<std::int32_t> ParseInt32(std::string_view s) {
    // from_chars accepts a minus but not a plus, so one leading plus is stripped here; a second
    // sign after it, as in "+-5", is refused.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Values out of range, such as "3000000000", and any trailing text, such as "9600 " or "96k",
    // fail the whole parse.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::int32_t SpeedFromText(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Only leading blanks and tabs are skipped; trailing ones make the text fall back.
    return ParseInt32(s).value_or(kFallbackSpeed);
}

bool IsSettableSpeed(std::int32_t baud) { return SerialPort::IsStandardSpeed(baud); }

std::string UnsettableSpeedText(std::string_view typed) {
    std::string_view s = typed;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    std::string what;
    if (const std::optional<std::int32_t> baud = ParseInt32(s)) what = std::to_string(*baud) + " baud";
    else what = s.empty() ? std::string("An empty text") : std::string(s);
    return what + " is not a speed a serial port can be set to";
}

std::int32_t ChartIntervalFromText(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && FilterIntKey(text[n]) != '\0') ++n;
    // With no digits the fallback 8 is itself raised to the minimum below, so the result is 25.
    const std::int32_t value = ParseInt32(text.substr(0, n)).value_or(8);
    return std::max<std::int32_t>(value, 25);
}

std::string ChartIntervalText(std::int32_t ms) { return std::to_string(ms) + " ms"; }

SaveIntervalEntry SaveIntervalFromText(const std::string& text) {
    // A minus anywhere disables recording, before any duration is parsed.
    if (text.find('-') != std::string::npos) return {-1, "Disabled"};
    const std::int32_t seconds = ParseDuration(text);
    return {seconds, FormatDurationShort(seconds)};
}

std::string SaveIntervalText(std::int32_t seconds) {
    return seconds < 0 ? std::string("Disabled") : FormatDurationShort(seconds);
}

bool IsNeutral(double value, float neutral) {
    // Beyond the float range the cast is undefined; such a value is not neutral anyway.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return false;
    return static_cast<float>(value) == neutral;
}

std::string UnitOverrideFromText(const std::string& text) { return CutUtf8(text, 5); }

std::string SetpointCommandText(double volts, double amps, bool outputOn) {
    // Three decimals each: 12 V and 1.5 A with the output on give "volt 12.000;curr 1.500;output
    // 1".
    return QString::asprintf("volt %.3f;curr %.3f;output %s", volts, amps, outputOn ? "1" : "0").toStdString();
}
