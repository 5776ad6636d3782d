/*
 * Converts between numbers and text with "." as the point and maps scaled values onto slider
 * positions. Reading checks the grammar by hand before from_chars converts; writing rounds with
 * snprintf and trims zeros. Both slider functions share ClampedSliderValue and differ only in
 * lround versus trunc.
 */
#include "app/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs are dropped; ParseInteger trims leading spaces alone.
std::string_view TrimBlanks(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

// Scaled value clamped into the slider's range, or nothing for NaN.
std::optional<double> ClampedSliderValue(double value, double scale, int minimum, int maximum) {
    // An inverted range collapses to the minimum, keeping std::clamp's low <= high precondition.
    if (maximum < minimum) maximum = minimum;
    const double x = value * scale;
    // NaN, e.g. infinity times scale 0, compares false with both bounds and would leave clamp
    // unchanged.
    if (std::isnan(x)) return std::nullopt;
    return std::clamp(x, static_cast<double>(minimum), static_cast<double>(maximum));
}

}  // namespace

std::optional<double> ParseReal(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    // The grammar is checked by hand: from_chars alone would take "inf", "nan" and hex digits.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    // ".5" and "5." pass; ".", "-" and "e3" do not.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
        // "1e" and "1e+" are rejected here.
        if (expDigits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // s is not empty here, since a digit was found.
    if (s.front() == '+') s.remove_prefix(1);  // from_chars takes no "+"
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // Overflow such as "1e999" fails with result_out_of_range.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

double RealFromText(std::string_view text, double fallback) { return ParseReal(text).value_or(fallback); }

std::optional<std::int64_t> ParseInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // At most 18 digits keep v below 10^18, under the int64 maximum of about 9.22×10^18, so the
    // loop cannot overflow; a lone sign is empty here and rejected.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t v = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

std::string GeneralFloatText(double value) {
    if (std::isnan(value)) return "Nan";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    if (value == 0) return "0";
    // Round to 15 significant digits first; the rounded exponent picks the form.
    char buf[64];
    // 1234.5 prints as "1.23450000000000e+03", exponent 3.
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
    // 1e-6 gives exponent -6 and mantissa "1.00000000000000", so "1E-6".
    if (exponent < -5 || exponent >= 15) return trimZeros(mantissa) + "E" + std::to_string(exponent);
    // 1234.5 gets 14-3=11 decimals, "1234.50000000000", trimmed to "1234.5".
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 14 - exponent), value);
    return trimZeros(buf);
}

int RoundedSliderPosition(double value, double scale, int minimum, int maximum) {
    const auto x = ClampedSliderValue(value, scale, minimum, maximum);
    // 1.25 at scale 10 is 12.5: lround gives 13, the truncating version 12.
    return x ? static_cast<int>(std::lround(*x)) : minimum;
}

int TruncatedSliderPosition(double value, double scale, int minimum, int maximum) {
    const auto x = ClampedSliderValue(value, scale, minimum, maximum);
    return x ? static_cast<int>(std::trunc(*x)) : minimum;
}
