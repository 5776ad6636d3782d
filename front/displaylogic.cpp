#include "front/displaylogic.h"

#include "app/psucommon.h"
#include "front/setpointlogic.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace displaylogic {

int TruncClamped(double x, int lo, int hi) {
    if (std::isnan(x)) return lo;
    x = std::clamp(x, static_cast<double>(lo), static_cast<double>(hi));
    return static_cast<int>(x);
}

double Resistance(double voltage, double current, std::uint32_t statusWord) {
    const double power = voltage * current;
    double r = 0;
    if (std::fabs(current) > 0.005 && std::fabs(power) > 0.05) r = std::fabs(voltage / current);
    if ((statusWord & stOutputOn) == 0 && current > -0.5) r = 0;
    return r;
}

Reading DeriveReading(double measuredVoltage, double measuredCurrent, double filteredCurrent,
                      bool useFilteredCurrent, std::uint32_t statusWord) {
    Reading r;
    r.voltage = measuredVoltage;
    r.current = useFilteredCurrent ? filteredCurrent : measuredCurrent;
    r.power = r.voltage * r.current;
    r.resistance = Resistance(r.voltage, r.current, statusWord);
    return r;
}

namespace {

bool UsableMaximum(double maximum) { return std::isfinite(maximum) && maximum > 0; }

// Trunc(ratio × scale) + 1 as a bar width within lo..hi.
int BarWidth(double ratio, double scale, int lo, int hi) {
    const double w = std::trunc(std::clamp(ratio * scale, -1e9, 1e9)) + 1;
    return TruncClamped(w, lo, hi);
}

}  // namespace

BarGeometry VoltageBar(double voltage, double maxVoltage) {
    BarGeometry g;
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
        g.width = BarWidth(power / maxPower, kLoadBarScale, 1, kLoadBarMaxWidth);
    } else {
        const int w = BarWidth(power / maxPower, -kLoadBarScale, 1, kLoadBarMaxWidth);
        g.width = w;
        g.left = std::clamp(kLoadBarRight - w, 1, kLoadBarMaxWidth);
    }
    return g;
}

DmmBar DmmBarGeometry(double reading, double range, bool thermistor, int fieldLeft, int fieldWidth) {
    DmmBar bar;
    if (!(reading > static_cast<double>(InvalidValue))) return bar;
    bar.visible = true;
    if (!(range > 0) || reading == 0) return bar;
    const double scale = thermistor ? (reading < 0 ? 100.0 : 300.0) : range;
    constexpr double kDmmBarScale = 319;
    const int maxWidth = std::max(1, fieldWidth);
    if (reading < 0) {
        const int w = BarWidth(reading / scale, -kDmmBarScale, 1, maxWidth);
        bar.geometry.width = w;
        // The upper bound is the field's width, as the field was designed at x = 8.
        bar.geometry.left = std::min(std::max(fieldLeft + fieldWidth - w, fieldLeft), fieldWidth);
    } else {
        bar.geometry.left = fieldLeft;
        bar.geometry.width = BarWidth(reading / scale, kDmmBarScale, 1, maxWidth);
    }
    return bar;
}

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
    return QString::asprintf("%X HEX;  %4d %5.2f ms ", statusWord, commMs, chartPaintMs);
}

QString ResistanceHint(double shownResistance, double resistance) {
    return QString::asprintf("Old R and R ... %.6f \u03A9   R %.6f \u03A9", shownResistance, resistance);
}

QString TaskbarTitle(double power, double voltage, double current) {
    return QString::asprintf("%.1fW %.1fV %.1fA", power, voltage, current);
}

QString DmmConfText(const QString& conf, double range) {
    return conf + QStringLiteral("  Range: ") + setpointlogic::GeneralFloatText(range);
}

int VoltageSliderMax(double maxVoltage) { return TruncClamped(10 * maxVoltage + 2, 0, 1000000); }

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
    lines << QString();
    lines << QStringLiteral("IDN:   ") + info.idn;
    lines << QStringLiteral("Model: ") + info.model;
    lines << QString::asprintf("Max. Voltage:  %8.3f V\nMax. Current:  %8.3f A", info.maxVoltage, info.maxCurrent);
    lines << QString::asprintf("Max. Power:   %9.3f W", info.maxPower);
    lines << QString::asprintf("Limit Volt.:  %9.3f V", info.limitVoltage);
    lines << QString::asprintf("Limit Curr.:  %9.3f A", info.limitCurrent);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace displaylogic
