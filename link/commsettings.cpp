/*
 * Converts settings text from the GUI into numbers, and numbers back into text, for the serial
 * speed, chart interval, save interval and real-valued fields, and builds the setpoint command for
 * the supply. The parsers accept a number only when it fills the whole text they look at, and
 * otherwise return a fallback or an empty optional, so callers never get a partly read value.
 */
#include "link/commsettings.h"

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

std::string_view TrimBlanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Whole text as a decimal int32 (optional sign), nothing else.
std::optional<std::int32_t> ParseInt32(std::string_view s) {
    // std::from_chars takes a leading '-' but not a '+', so one '+' is stripped here; a second
    // sign after it, as in "+-5", is refused rather than read as negative.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::int32_t SpeedFromText(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Only leading blanks are removed, so " 9600" gives 9600 while "9600 " fails and gives
    // kFallbackSpeed.
    return ParseInt32(s).value_or(kFallbackSpeed);
}

bool IsSettableSpeed(std::int32_t baud) { return SerialPort::IsStandardSpeed(baud); }

std::int32_t ChartIntervalFromText(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && FilterIntKey(text[n]) != '\0') ++n;
    // A prefix that does not parse gives 8, which the floor below raises to 25, so every result is
    // at least 25 ms.
    const std::int32_t value = ParseInt32(text.substr(0, n)).value_or(8);
    return std::max<std::int32_t>(value, 25);
}

std::string ChartIntervalText(std::int32_t ms) { return std::to_string(ms) + " ms"; }

SaveIntervalEntry SaveIntervalFromText(const std::string& text) {
    // A minus sign anywhere, not only in front, means disabled and stores -1, which
    // SaveIntervalText turns back into "Disabled".
    if (text.find('-') != std::string::npos) return {-1, "Disabled"};
    const std::int32_t seconds = ParseDuration(text);
    return {seconds, FormatDurationShort(seconds)};
}

std::string SaveIntervalText(std::int32_t seconds) {
    return seconds < 0 ? std::string("Disabled") : FormatDurationShort(seconds);
}

std::optional<double> ParseReal(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    // Only digits, one sign, a point and an exponent: keeps out nan, inf and hex.
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) return std::nullopt;
    }
    double v = 0;
    // The whole text must be read, so "1-2" stops after "1" and fails; a value too large for
    // double, such as "1e999", returns an error code and fails as well.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

double RealFromText(std::string_view text, double fallback) { return ParseReal(text).value_or(fallback); }

std::string GeneralFloatText(double value) {
    if (std::isnan(value)) return "Nan";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    if (value == 0) return "0";
    // Round to 15 significant digits first; the rounded exponent picks the form.
    char buf[64];
    // "%.14e" prints 15 significant digits, so the exponent read back is the rounded one:
    // 999999999999999.9 becomes 1.00000000000000e+15 and takes the E form, while 1.5e20 becomes
    // "1.5E20".
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string s(buf);
    const std::size_t epos = s.find('e');
    const int exponent = std::stoi(s.substr(epos + 1));
    std::string mantissa = s.substr(0, epos);
    auto trimZeros = [](std::string m) {
        if (m.find('.') != std::string::npos) {
            while (!m.empty() && m.back() == '0') m.pop_back();
            if (!m.empty() && m.back() == '.') m.pop_back();
        }
        return m;
    };
    if (exponent < -5 || exponent >= 15) return trimZeros(mantissa) + "E" + std::to_string(exponent);
    // The fixed form also keeps 15 significant digits: 123.5 has exponent 2, so it gets 12
    // decimals, "123.500000000000", which is trimmed to "123.5".
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 14 - exponent), value);
    return trimZeros(buf);
}

// NaN fails the range test as well and is never neutral; any other value is compared after
// rounding to float, so a double that differs from neutral only below float precision counts as
// neutral.
bool IsNeutral(double value, float neutral) {
    // Beyond the float range the cast is undefined; such a value is not neutral anyway.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return false;
    return static_cast<float>(value) == neutral;
}

std::string UnitOverrideFromText(const std::string& text) { return CutUtf8(text, 5); }

std::string SetpointCommandText(double volts, double amps, bool outputOn) {
    // Example: 12, 1.5 and true give "volt 12.000;curr 1.500;output 1"; both numbers always carry
    // three decimals.
    return QString::asprintf("volt %.3f;curr %.3f;output %s", volts, amps, outputOn ? "1" : "0").toStdString();
}
