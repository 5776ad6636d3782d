/*
 * Turns a polled power-supply reading and the identified supply's data into the numbers, bar
 * geometry and texts the front panel shows, without touching a widget. DeriveReading picks the
 * current, multiplies it out to power and passes both to Resistance. The bar functions scale a
 * value against the supply's maximum through BarWidth and TruncClamped, and return unset fields
 * where the bar should keep its present place. The text functions assemble captions, hints and the
 * status line from FormatFixed numbers. No state is kept between calls.
 */
#include "front/displaylogic.h"

#include "app/numbers.h"
#include "app/psucommon.h"
#include "app/psuformat.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

namespace displaylogic {

// Clamping before the cast keeps the conversion defined, since converting a double outside int's
// range is undefined; infinities land on the bounds. Example: 1e20 with hi 1000000 gives 1000000,
// and -3.7 with lo 0 gives 0.
int TruncClamped(double x, int lo, int hi) {
    if (std::isnan(x)) return lo;
    x = std::clamp(x, static_cast<double>(lo), static_cast<double>(hi));
    return static_cast<int>(x);
}

double Resistance(double voltage, double current, std::uint32_t statusWord) {
    const double power = voltage * current;
    double r = 0;
    // A ratio is only taken above 5 mA and 50 mW, so 12 V at 0.004 A gives 0 rather than 3000.
    if (std::fabs(current) > 0.005 && std::fabs(power) > 0.05) r = std::fabs(voltage / current);
    // With the output off the value is zeroed unless the current is -0.5 or lower, which keeps it.
    if ((statusWord & stOutputOn) == 0 && current > -0.5) r = 0;
    return r;
}

ShownReading DeriveReading(const PollReading& reading, bool useFilteredCurrent) {
    ShownReading r;
    r.voltage = reading.MeasuredVoltage;
    // Power and resistance follow the current chosen here, so all three shown values agree.
    r.current = useFilteredCurrent ? reading.FilteredCurrent : reading.MeasuredCurrent;
    r.power = r.voltage * r.current;
    r.resistance = Resistance(r.voltage, r.current, reading.StatusWord);
    return r;
}

namespace {

// Fixed-point text in the runtime's rounding, "." whatever the locale.
QString F(double value, int decimals, int width = 0) {
    return QString::fromStdString(FormatFixed(value, decimals, width));
}

// Rejects 0, negatives, NaN and infinity, so no bar divides by a zero or meaningless maximum.
bool UsableMaximum(double maximum) { return std::isfinite(maximum) && maximum > 0; }

// Trunc(ratio × scale) + 1 as a bar width within lo..hi.
int BarWidth(double ratio, double scale, int lo, int hi) {
    // The ±1e9 clamp keeps an infinite ratio finite. A NaN ratio passes through and TruncClamped
    // turns it into lo. Example: ratio 0.5 × 207 = 103.5, truncated to 103, plus 1 gives 104.
    const double w = std::trunc(std::clamp(ratio * scale, -1e9, 1e9)) + 1;
    return TruncClamped(w, lo, hi);
}

}  // namespace

BarGeometry VoltageBar(double voltage, double maxVoltage) {
    BarGeometry g;
    // A voltage of exactly 0 empties the bar even without a maximum. A NaN voltage or an unusable
    // maximum leaves both fields unset. The voltage bar never sets left.
    if (voltage == 0) {
        g.width = 0;
    } else if (UsableMaximum(maxVoltage) && !std::isnan(voltage)) {
        // No upper limit on purpose: a voltage above the maximum runs off the panel.
        g.width = BarWidth(voltage / maxVoltage, kLoadBarScale, 0, kBarPixelLimit);
    }
    return g;
}

BarGeometry CurrentBar(double measuredCurrent, double maxCurrent) {
    BarGeometry g;
    if (!UsableMaximum(maxCurrent) || std::isnan(measuredCurrent) || measuredCurrent == 0) return g;
    if (measuredCurrent > 0) {
        g.left = kLoadBarLeft;
        g.width = BarWidth(measuredCurrent / maxCurrent, kLoadBarScale, 0, kBarPixelLimit);
    } else {
        // The negated scale makes the product positive, so the bar grows leftward from the right
        // edge. Example: -1 A of 5 A gives -0.2 × -207 = 41.4, so the width is 42 and left = 215 −
        // 42 = 173.
        const int w = BarWidth(measuredCurrent / maxCurrent, -kLoadBarScale, 0, kBarPixelLimit);
        g.width = w;
        g.left = kLoadBarRight - w;
    }
    return g;
}

BarGeometry PowerBar(double power, double maxPower) {
    BarGeometry g;
    if (!UsableMaximum(maxPower) || std::isnan(power) || power == 0) return g;
    if (power > 0) {
        g.left = kLoadBarLeft;
        // Width stays within 1..208, so any nonzero power shows at least one pixel.
        g.width = BarWidth(power / maxPower, kLoadBarScale, 1, kLoadBarMaxWidth);
    } else {
        const int w = BarWidth(power / maxPower, -kLoadBarScale, 1, kLoadBarMaxWidth);
        g.width = w;
        // Left is held within 1..208. For w = 1, 215 − 1 = 214 becomes 208.
        g.left = std::clamp(kLoadBarRight - w, 1, kLoadBarMaxWidth);
    }
    return g;
}

DmmBar DmmBarGeometry(double reading, double range, bool thermistor, int fieldLeft, int fieldWidth) {
    DmmBar bar;
    // Written as a negated comparison so a NaN reading also hides the bar.
    if (!(reading > static_cast<double>(InvalidValue))) return bar;
    bar.visible = true;
    // The bar is visible but its geometry is unset when the range is not positive (or NaN) or the
    // reading is 0.
    if (!(range > 0) || reading == 0) return bar;
    // A thermistor reading uses 100 below zero and 300 above; example: 150 gives 150/300 × 319 =
    // 159.5, so the width is 160, capped by the field.
    const double scale = thermistor ? (reading < 0 ? 100.0 : 300.0) : range;
    constexpr double kDmmBarScale = 319;
    // At least 1, so hi is never below lo, which std::clamp requires.
    const int maxWidth = std::max(1, fieldWidth);
    if (reading < 0) {
        const int w = BarWidth(reading / scale, -kDmmBarScale, 1, maxWidth);
        // A negative reading grows leftward from the field's right edge. Example: left 8, width
        // 100 and w 30 give max(78, 8) = 78, within 100.
        bar.geometry.width = w;
        // The upper bound is the field's width, as the field was designed at x = 8.
        bar.geometry.left = std::min(std::max(fieldLeft + fieldWidth - w, fieldLeft), fieldWidth);
    } else {
        bar.geometry.left = fieldLeft;
        bar.geometry.width = BarWidth(reading / scale, kDmmBarScale, 1, maxWidth);
    }
    return bar;
}

// Each flag is tested on its own. The label appends " TEMP" before " ERROR", so both can appear.
// ERROR means CV and CC are set together.
StatusView ViewOfStatus(std::uint32_t statusWord) {
    StatusView v;
    v.constantVoltage = (statusWord & stCV) != 0;
    v.constantCurrent = (statusWord & stCC) != 0;
    v.voltageRed = (statusWord & stVoltageFlag) != 0;
    v.currentRed = (statusWord & stCurrentFlag) != 0;
    v.powerRed = (statusWord & stTemperatureFlag) != 0;
    v.outputOn = (statusWord & stOutputOn) != 0;
    if (statusWord & stTemperatureFlag) v.label += QStringLiteral(" TEMP");
    if (v.constantVoltage && v.constantCurrent) v.label += QStringLiteral(" ERROR");
    return v;
}

QString StatusLineText(std::uint32_t statusWord, int commMs, double chartPaintMs) {
    // Made at every poll: digits written into one buffer, no format string parsed.
    char text[64];
    // The eight-character limit fits any 32-bit word in hex. to_chars writes lower case, so the
    // next line upper-cases it (0x1a2 gives "1A2").
    char* end = std::to_chars(text, text + 8, statusWord, 16).ptr;
    std::transform(text, end, text, [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    constexpr std::string_view kHex = " HEX;  ";
    end = std::copy(kHex.begin(), kHex.end(), end);
    char ms[16];
    const char* msEnd = std::to_chars(ms, ms + sizeof ms, commMs).ptr;
    // Right-aligns the milliseconds in four characters, so 37 becomes "  37". Longer numbers get
    // no padding.
    end = std::fill_n(end, std::max<std::ptrdiff_t>(0, 4 - (msEnd - ms)), ' ');
    end = std::copy(static_cast<const char*>(ms), msEnd, end);
    *end++ = ' ';
    // The buffer holds only ASCII, so Latin-1 decoding keeps every character.
    QString line = QString::fromLatin1(text, end - text);
    // Paint time with two decimals in a width of five.
    const std::string paint = FormatFixed(chartPaintMs, 2, 5);
    line += QLatin1StringView(paint.data(), static_cast<qsizetype>(paint.size()));
    line += QLatin1StringView(" ms ");
    return line;
}

QString ResistanceHint(double shownResistance, double resistance) {
    // Both resistances are shown to six decimals with the ohm sign.
    return QStringLiteral("Old R and R ... ") + F(shownResistance, 6) + QStringLiteral(" \u03A9   R ") + F(resistance, 6) +
           QStringLiteral(" \u03A9");
}

QString TaskbarTitle(double power, double voltage, double current) {
    return F(power, 1) + QStringLiteral("W ") + F(voltage, 1) + QStringLiteral("V ") + F(current, 1) + QStringLiteral("A");
}

QString DmmConfText(const QString& conf, double range) {
    return conf + QStringLiteral("  Range: ") + QString::fromStdString(GeneralFloatText(range));
}

// Two steps of headroom above the maximum: 30 V gives 302. The clamp sends NaN to 0 and keeps huge
// values defined.
int VoltageSliderMax(double maxVoltage) { return TruncClamped(10 * maxVoltage + 2, 0, 1000000); }

// Example: 5 A gives 502.
int CurrentSliderMax(double maxCurrent) { return TruncClamped(100 * maxCurrent + 2, 0, 1000000); }

QString MainCaption(const QString& model, const QString& serial) {
    return QStringLiteral("Quelva Controller: ") + model + QLatin1Char(' ') + serial;
}

QString CommCaption(const QString& model, const QString& serial) {
    return QStringLiteral("PSU Communication: ") + model + QLatin1Char(' ') + serial;
}

QString DeviceInfoText(const DeviceInfo& info) {
    QStringList lines;
    lines << QStringLiteral("Port: ") + info.port + QStringLiteral(" @ ") + info.speed;
    // Empty entry: a blank line after the port.
    lines << QString();
    lines << QStringLiteral("IDN:   ") + info.idn;
    lines << QStringLiteral("Model: ") + info.model;
    // One entry holds two lines through its embedded line feed. The widths line the values up: a
    // 15-character label plus width 8 and a 14-character label plus width 9 both end in column 23.
    lines << QStringLiteral("Max. Voltage:  ") + F(info.maxVoltage, 3, 8) + QStringLiteral(" V\nMax. Current:  ") +
                 F(info.maxCurrent, 3, 8) + QStringLiteral(" A");
    lines << QStringLiteral("Max. Power:   ") + F(info.maxPower, 3, 9) + QStringLiteral(" W");
    lines << QStringLiteral("Limit Volt.:  ") + F(info.limitVoltage, 3, 9) + QStringLiteral(" V");
    lines << QStringLiteral("Limit Curr.:  ") + F(info.limitCurrent, 3, 9) + QStringLiteral(" A");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace displaylogic
