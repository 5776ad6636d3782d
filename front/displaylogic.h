#pragma once
// What the front panel shows for a reading and for an identified supply,
// computed without a window.

#include "app/reading.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace displaylogic {

// A double converted to an int: NaN gives lo, everything else is clamped to
// lo..hi first and then truncated toward zero.
int TruncClamped(double x, int lo, int hi);

// Widest a bar may be drawn; the panels clip anything beyond their edge.
constexpr int kBarPixelLimit = 10000;

// Voltage, current, power and resistance of a reading.
ShownReading DeriveReading(const PollReading& reading, bool useFilteredCurrent);

// |V / I| for a load worth measuring, 0 otherwise and with the output off.
double Resistance(double voltage, double current, std::uint32_t statusWord);

// New geometry of a bar; an unset field keeps the bar's present value.
struct BarGeometry {
    std::optional<int> left;
    std::optional<int> width;
};

// Designed geometry of the load bars.
constexpr int kLoadBarScale = 207;
constexpr int kLoadBarLeft = 6;
constexpr int kLoadBarRight = 215;
constexpr int kLoadBarMaxWidth = 208;

// A maximum of 0 (nothing identified yet) leaves a bar as it is, apart from
// a voltage of exactly 0, which always gives an empty voltage bar.
BarGeometry VoltageBar(double voltage, double maxVoltage);
BarGeometry CurrentBar(double measuredCurrent, double maxCurrent);
BarGeometry PowerBar(double power, double maxPower);

// The multimeter bar inside the value field (fieldLeft, fieldWidth). An
// unreadable value hides the bar (visible false).
struct DmmBar {
    bool visible = false;
    BarGeometry geometry;
};
DmmBar DmmBarGeometry(double reading, double range, bool thermistor, int fieldLeft, int fieldWidth);

// Mode and protection state of a status word.
struct StatusView {
    bool constantVoltage = false;  // "CV" shown, voltage editor yellow
    bool constantCurrent = false;  // "CC" shown, current editor yellow
    bool voltageRed = false;
    bool currentRed = false;
    bool powerRed = false;
    bool outputOn = false;
    QString label;  // " TEMP", " ERROR" or both
};
StatusView ViewOfStatus(std::uint32_t statusWord);

// Status line of the information page.
QString StatusLineText(std::uint32_t statusWord, int commMs, double chartPaintMs);
// Hint of the resistance read-out.
QString ResistanceHint(double shownResistance, double resistance);
// Application title while the taskbar option is ticked.
QString TaskbarTitle(double power, double voltage, double current);
// Configuration text with the multimeter range.
QString DmmConfText(const QString& conf, double range);
// Shown instead of a multimeter value that could not be read.
inline const QString kDmmOverload = QStringLiteral(" < OL >  ");

// Slider maxima for an identified supply (steps of 0.1 V and 0.01 A).
int VoltageSliderMax(double maxVoltage);
int CurrentSliderMax(double maxCurrent);

QString MainCaption(const QString& model, const QString& serial);
QString CommCaption(const QString& model, const QString& serial);

// The device information text of the information page.
struct DeviceInfo {
    QString port;
    QString speed;
    QString idn;
    QString model;
    double maxVoltage = 0;
    double maxCurrent = 0;
    double maxPower = 0;
    double limitVoltage = 0;
    double limitCurrent = 0;
};
QString DeviceInfoText(const DeviceInfo& info);

}  // namespace displaylogic
