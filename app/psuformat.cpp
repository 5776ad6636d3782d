/*
 * Turns doubles into fixed-point texts that use "." whatever the locale, for the read-outs and the
 * multimeter; it also converts a thermistor resistance to a temperature, and waits while the event
 * loop keeps running. FixedDigits does the digit conversion with std::to_chars. FixedHalfAway adds
 * away-from-zero rounding of exact ties on top of it. FormatFixed adds the special values, the
 * unsigned zero and the padding. The two read-out formatters pick a scale, a decimal count and a
 * suffix, then hand the scaled value to FormatFixed. Delay stands apart and runs a nested Qt event
 * loop on the calling thread.
 */
#include "app/psuformat.h"

#include "app/psucommon.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

std::string FixedDigits(double value, int decimals) {
    char buf[400];
    // std::to_chars with a precision ignores the locale and rounds the exact binary value to
    // nearest, with ties going to even.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return "0";  // cannot happen: 400 bytes hold any double
    return std::string(buf, res.ptr);
}

// Fixed-point text with a half rounded away from zero. A value exactly
// half-way has at most decimals+1 binary fraction digits, so its decimal
// expansion ends at that place and prints exactly with one more decimal;
// that text is then rounded up by hand (to_chars would settle to even).
std::string FixedHalfAway(double value, int decimals) {
    // Scaling by 2^(decimals+1) is exact, so a fractional result means the value has more binary
    // fraction digits than a tie can have, and ordinary rounding is correct. Example: 2.5 with 0
    // decimals scales to 5 and is a candidate; 2.4 scales to 4.8 and is not.
    const double scaled = std::ldexp(value, decimals + 1);
    if (std::trunc(scaled) != scaled) return FixedDigits(value, decimals);
    std::string text = FixedDigits(value, decimals + 1);
    // An exact expansion that ends in a digit other than 5 is no tie, so it is printed again at
    // the precision asked for.
    if (text.back() != '5') return FixedDigits(value, decimals);
    text.pop_back();
    if (decimals == 0) text.pop_back();  // the decimal point
    // Walks from right to left adding one to the magnitude and skips the point; a 9 becomes 0 and
    // carries. Traces: "2.5" becomes "2" and then "3"; "0.125" with 2 decimals becomes "0.12" and
    // then "0.13"; "-0.5" becomes "-0" and then "-1".
    std::size_t i = text.size();
    while (i > 0) {
        --i;
        if (text[i] == '.') continue;
        // A carry that reaches the sign inserts a digit after it: "-9.5" with 0 decimals goes
        // "-9", then "-0", then "-10".
        if (text[i] == '-') {
            text.insert(i + 1, 1, '1');
            return text;
        }
        if (text[i] != '9') {
            ++text[i];
            return text;
        }
        text[i] = '0';
    }
    // A carry past the first digit of a positive value adds a leading 1: "9.5" gives "10".
    text.insert(0, 1, '1');
    return text;
}

}  // namespace

std::string FormatFixed(double value, int decimals, int width) {
    // A negative decimal count prints as 0 decimals, and counts above 30 print as 30.
    decimals = std::clamp(decimals, 0, 30);
    std::string text;
    if (std::isnan(value)) {
        text = "Nan";
    } else if (std::isinf(value)) {
        text = value > 0 ? "+Inf" : "-Inf";
    } else {
        text = FixedHalfAway(value, decimals);
        // A text made only of '-', '0' and '.' is a value that rounded to zero, so its minus sign
        // is removed: -0.0004 with 3 decimals gives "0.000".
        if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
            text.erase(0, 1);
        }
    }
    // Padding only lengthens the text; one already at or beyond width is returned as it is.
    if (width > 0 && text.size() < static_cast<std::size_t>(width)) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string FormatReadout(double value) {
    struct Step {
        double above;
        int decimals;
        int width;
        double factor;
        const char* suffix;
    };
    // The last row whose threshold the magnitude passes wins.
    static constexpr Step steps[] = {
        {1, 3, 6, 1, ""},
        {10, 3, 6, 1, ""},
        {100, 2, 6, 1, ""},
        {1000, 1, 6, 1, ""},
        {9999, 2, 0, 1e-3, "k"},
        {99999, 1, 0, 1e-3, "k"},
        {999999, 3, 0, 1e-6, "M"},
        {9999999, 2, 0, 1e-6, "M"},
        {99999999, 1, 0, 1e-6, "M"},
        {999999999, 3, 0, 1e-9, "G"},
        {9999999999, 2, 0, 1e-9, "G"},
        {99999999999, 1, 0, 1e-9, "G"},
        {999999999999, 3, 0, 1e-12, "T"},
        {9999999999999, 2, 0, 1e-12, "T"},
        {99999999999999, 1, 0, 1e-12, "T"},
    };
    // NaN passes no threshold and keeps the default row, so it prints as "   Nan". For example,
    // 123.456 passes 100 and gives "123.46", and 5 passes 1 and gives " 5.000".
    const double d = std::fabs(value);
    // The default row serves magnitudes up to 1, zero included.
    Step chosen{0, 3, 6, 1, ""};
    for (const Step& s : steps) {
        if (d > s.above) chosen = s;
    }
    // The suffix follows the scaled number, and the scaled rows have no padding width: 1234567
    // passes 999999 and becomes 1.234567, which prints as "1.235M".
    return FormatFixed(value * chosen.factor, chosen.decimals, chosen.width) + chosen.suffix;
}

std::string FormatDmmValue(double value, bool mathActive, std::int32_t dmmFunction) {
    if (!std::isfinite(value)) return FormatFixed(0, 3) + " -";
    const double d = std::fabs(value);
    double x = value;
    int decimals = 3;
    const char* prefix = " ";
    // The tests run from the largest magnitude down, and the first match picks the prefix. Values
    // from 2 up to 999 keep 3 decimals unscaled, and values from 0.2 up to below 2 get 4 decimals.
    // Example: 1234 gives "1.234 K".
    if (d > 200000000) {
        prefix = "G";
        x *= 1e-9;
    } else if (d > 199999) {
        prefix = "M";
        x *= 1e-6;
    } else if (d > 999) {
        prefix = "K";
        x *= 0.001;
    } else if (d < 1e-27) {
        prefix = " ";
    } else if ((mathActive || dmmFunction == 5) && d < 9e-7) {
        prefix = "n";
        x *= 1e9;
    } else if ((mathActive || dmmFunction == 5) && d < 0.0009) {
        prefix = "\xC2\xB5";  // micro sign
        x *= 1e6;
    } else if (d < 0.2) {
        prefix = "m";
        x *= 1000;
    } else if (d < 2) {
        decimals = 4;
    }
    return FormatFixed(x, decimals) + " " + prefix;
}

std::string FormatDmmValue(double value) {
    return FormatDmmValue(value, DmmMathActive.load(), ReadingSnapshot().DmmFunction);
}

double SteinhartHart(double r, double a, double b, double c) {
    if (a == 0) a = 0.001125308852122;
    if (b == 0) b = 0.000234711863267;
    if (c == 0) c = 8.5663516e-08;
    // The Steinhart–Hart equation 1/T = a + b·ln R + c·(ln R)^3 gives T in kelvin, and subtracting
    // 273.15 gives Celsius; r must be above zero for a real logarithm.
    const double l = std::log(r);
    return 1.0 / (a + b * l + c * l * l * l) - 273.15;
}

void Delay(std::uint32_t ms) {
    // The deadline is fixed before any event runs, so time spent in handlers counts toward the
    // wait.
    const std::int64_t deadline = TickMs() + std::max<std::uint32_t>(ms, 1);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // The timer's timeout is the only thing connected here that ends loop.exec(); until then the
    // loop keeps processing events.
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Events are processed at least once, even when the deadline is reached
    // during the first pass.
    do {
        // The +1 aims the timer just past the deadline. The clamp keeps a negative remainder at 0
        // and a large one within QTimer's int range. If TickMs has not passed the deadline when
        // the timer fires, another round starts with the time that remains.
        const std::int64_t left = deadline - TickMs() + 1;
        timer.start(static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX)));
        loop.exec();
    } while (TickMs() <= deadline);
}
