/*
 * Turns one comma-separated poll reply into readings kept in PollWorking. Voltage, current, the
 * power field, three flags and the mode form the status word. A valid reading then updates energy,
 * charge, the current filter, the decaying peak power and the shown resistance, and, on a supply
 * with a multimeter, the remaining fields give function, unit, range and a scaled value.
 * ProcessPollReply writes PollWorking, and MakeChartSample and MakePublishedReadings read it
 * afterwards; MakePublishedReadings also stores the zero offset that the next reply applies.
 * Problems leave as text lines in PollOutcome.
 */
#include "link/pollreply.h"

#include "app/numbers.h"
#include "app/psuformat.h"
#include "app/psuutils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

struct FunctionRow {
    const char* Pattern;
    std::int32_t Index;
    const char* Unit;
    double Range;  // 0: leaves the range alone
};
// Every row whose pattern appears in the function field is applied in order, and a later match
// overrides an earlier one; only diode and continuity fix a range here.
constexpr std::array<FunctionRow, 8> kFunctions{{
    {"VOLT:DC", 0, "V=", 0},
    {"VOLT:AC", 1, "V~", 0},
    {"CURR:DC", 2, "A=", 0},
    {"CURR:AC", 3, "A~", 0},
    {"RES", 4, "Ω", 0},
    {"CAP", 5, "F", 0},
    {"DIOD", 6, "V±", 2.01},
    {"CONT", 7, "cΩ", 200.1},
}};

struct Multiplier {
    char Letter;
    double Factor;
};
constexpr std::array<Multiplier, 5> kMultipliers{{
    {'M', 1e6}, {'K', 1e3}, {'m', 1e-3}, {'u', 1e-6}, {'n', 1e-9},
}};

struct RangeRow {
    const char* Text;
    double Range;
};
// Each text found after the value field sets the range, so the last match in table order wins;
// "200 ", with its space, maps to 201.
constexpr std::array<RangeRow, 22> kRanges{{
    {"200m", 0.2},   {"2V", 2},       {"20V", 20},          {"10A", 10},        {"200V", 200},
    {"750V", 750},   {"1000V", 1000}, {"200 ", 201},        {"2k", 2000},       {"20k", 20000},
    {"200k", 200000}, {"2M", 2000000}, {"20M", 20000000},   {"100M", 100000000}, {"10m", 0.01},
    {"2m", 0.002},   {"200u", 0.0002}, {"20u", 0.00002},    {"2u", 0.000002},   {"200n", 0.0000002},
    {"20n", 0.00000002}, {"2n", 0.000000002},
}};

// The working text of a reply: fields separated by commas, each taken off
// the front. It looks into the text, which must outlive it.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}
    // With no comma left, nothing is taken and the text stays, so the last field needs a trailing
    // comma, which ProcessPollReply appends.
    std::string_view Take() {
        const auto comma = text_.find(',');
        if (comma == std::string_view::npos) return {};
        const std::string_view field = text_.substr(0, comma);
        text_.remove_prefix(comma + 1);
        return field;
    }
    std::string_view Peek() const { return text_.substr(0, text_.find(',')); }
    std::string_view Rest() const { return text_; }

private:
    std::string_view text_;
};

double NumberOrInvalid(std::string_view field) {
    return ParseReal(field).value_or(static_cast<double>(InvalidValue));
}

// A reading: a number of believable size, else InvalidValue.
double ReadingOrInvalid(std::string_view field) {
    const double v = NumberOrInvalid(field);
    return std::fabs(v) > MaxReadingMagnitude ? static_cast<double>(InvalidValue) : v;
}

std::string ErrorLine(int lastError, const char* what, const std::string& reply) {
    return std::to_string(lastError) + "\t" + what + ": [" + reply + "]";
}

void ProcessMultimeter(FieldReader& fields, const std::string& reply, int lastError, const PollSettings& s,
                       PollWorking& w, PollOutcome& out) {
    PollReading& reading = w.Reading;
    reading.DmmConf = fields.Rest();
    const std::string function = UpperAscii(fields.Take());
    reading.DmmUnit = CutUtf8(function, 20);
    // Function and range are reset on each poll; an unknown function keeps -1 and shows its own
    // name, cut to 20 bytes, as the unit.
    reading.DmmFunction = -1;
    reading.DmmRange = -1;
    for (const FunctionRow& row : kFunctions) {
        if (!Contains(function, row.Pattern)) continue;
        reading.DmmFunction = row.Index;
        reading.DmmUnit = row.Unit;
        if (row.Range != 0) reading.DmmRange = row.Range;
    }

    // Peek leaves the value field in place; "Ohm" is removed first so that its 'm' does not scale
    // the value by 1e-3 below.
    const std::string valueText = ReplaceAll(fields.Peek(), "Ohm", "");
    // The number as the instrument prints it, before its multiplier letter.
    double value = ReadingOrInvalid(FilterFloatText(valueText));
    reading.DmmAutoRange = Contains(UpperAscii(fields.Rest()), "AUTO");

    const auto invalid = [&reading] { reading.DmmReading = InvalidValue; };
    if (!(value > InvalidValue)) {
        invalid();
        // Unknown functions (-1) are also below 6 and get logged, diode and continuity do not, and
        // a reply that shows an overload (",OL," or "+OL") is never logged.
        if (reading.DmmFunction < 6 && !Contains(reply, ",OL,") && !Contains(reply, "+OL"))
            out.LogLines.push_back(ErrorLine(lastError, "DMM Value Error", reply));
        return;
    }
    if (reading.DmmFunction < 6) {
        for (const Multiplier& m : kMultipliers) {
            // Each letter present multiplies, case-sensitively: "1.5m" gives 0.0015 and "2.2M"
            // gives 2200000.
            if (valueText.find(m.Letter) != std::string::npos) value *= m.Factor;
        }
        // Drops the value field so that the range search sees only the fields after it.
        fields.Take();
        for (const RangeRow& row : kRanges) {
            if (Contains(fields.Rest(), row.Text)) reading.DmmRange = row.Range;
        }
        if (reading.DmmRange < 0) out.LogLines.push_back(ErrorLine(lastError, "DMM Range Error", reply));
    }
    value += w.ZeroOffsetCopy;
    if (s.UseThermistor) {
        // Outside the open span from 1000 to 91000 the reading is invalid, and FilteredDmm keeps
        // its old value.
        if (!(value > 1000 && value < 91000)) return invalid();
        value = SteinhartHart(value, s.ThermCoefA, s.ThermCoefB, s.ThermCoefC);
        reading.DmmUnit = "°C";
    }
    value = value * s.DmmMul + s.DmmAdd;
    // An overflowing value would stick in the filter for good.
    if (!std::isfinite(value)) return invalid();
    if (s.DmmMathActive && !s.DmmUnitOverride.empty()) reading.DmmUnit = s.DmmUnitOverride;
    // A 1% step toward the new value: filtered 10 and value 20 give 10.1.
    w.FilteredDmm = 0.01 * value + 0.99 * w.FilteredDmm;
    reading.DmmReading = value;
}

}  // namespace

double ParseLimitReply(const std::string& upperReply) {
    return ParseReal(upperReply).value_or(-1.0);
}

PollSettings PollSettings::FromShared() {
    PollSettings s;
    s.HasDmm = ::HasDmm.load();
    s.FilterAlpha = ::FilterAlpha.load();
    s.FilterBeta = ::FilterBeta.load();
    s.CurrentFilter = ::CurrentFilter.load();
    s.UseThermistor = ::UseThermistor.load();
    s.ThermCoefA = ::ThermCoefA.load();
    s.ThermCoefB = ::ThermCoefB.load();
    s.ThermCoefC = ::ThermCoefC.load();
    s.DmmMul = ::DmmMul.load();
    s.DmmAdd = ::DmmAdd.load();
    s.DmmMathActive = ::DmmMathActive.load();
    s.DmmUnitOverride = ::DmmUnitOverride.get();
    return s;
}

PollOutcome ProcessPollReply(const std::string& reply, std::int64_t elapsedMs, int lastError, bool detailedLog,
                             const PollSettings& s, PollWorking& w, double& powerPeak) {
    PollOutcome out;
    PollReading& reading = w.Reading;
    ShownReading& shown = w.Shown;
    // An empty field disappears; the later fields move forward.
    const std::string working = ReplaceAll(reply + ",", ",,", ",");
    // The added comma makes seven commas equal seven fields: "12.00,1.50,18.00,OFF,OFF,OFF,1" is
    // complete.
    const bool complete = std::count(working.begin(), working.end(), ',') >= MeasurementFieldCount;
    FieldReader fields(working);
    std::uint32_t status = 0;

    reading.MeasuredVoltage = ReadingOrInvalid(fields.Take());
    reading.MeasuredCurrent = ReadingOrInvalid(fields.Take());
    w.PowerField = NumberOrInvalid(fields.Take());
    if (fields.Take() == "ON") status += stVoltageFlag;
    if (fields.Take() == "ON") status += stCurrentFlag;
    if (fields.Take() == "ON") status += stTemperatureFlag;

    // Only a small mode number may land in the low bits; anything else would
    // set flag bits that the supply never reported.
    std::int64_t mode = ParseInteger(fields.Take()).value_or(-1);
    if (mode < 0 || mode > MaxModeNumber) mode = 128;
    w.Mode = static_cast<std::int32_t>(mode);
    status += static_cast<std::uint32_t>(mode);
    // An unreadable mode adds 128; mode 1 with the first flag field "ON" gives stVoltageFlag + 1 +
    // stOutputOn.
    if (mode == 1 || mode == 2) status += stOutputOn;
    reading.StatusWord = status;

    if (detailedLog) {
        out.DetailLine = std::to_string(lastError) + "\t" + reply + " " + FormatFixed(reading.MeasuredVoltage, 2) +
                         " " + FormatFixed(reading.MeasuredCurrent, 2) + " " + FormatFixed(w.PowerField, 2) + " " +
                         std::to_string(status);
    }

    out.ReadingError =
        !complete || !(reading.MeasuredVoltage > InvalidValue) || !(reading.MeasuredCurrent > InvalidValue);
    // The status word, power field and Mode set above are kept even when the reading is rejected.
    if (out.ReadingError) {
        // An unreadable voltage or current must not reach energy, charge,
        // the filters, the peak power or the resistance.
        out.LogLines.push_back(ErrorLine(lastError, "Reading Error", reply));
        out.VoltageNotNumber = IsInvalidValue(reading.MeasuredVoltage);
        // Nothing of a cut reply is shown: its numbers may be anybody's.
        if (!complete) reading.MeasuredVoltage = reading.MeasuredCurrent = InvalidValue;
        return out;
    }

    // Only positive current adds up: 12 V and 1.5 A over 1000 ms add 0.0050004 Wh and 0.0004167
    // Ah.
    if (reading.MeasuredCurrent > 0) {
        const double hours = static_cast<double>(elapsedMs) * MsToHours;
        reading.EnergyWh += (reading.MeasuredVoltage * reading.MeasuredCurrent) * hours;
        reading.ChargeAh += reading.MeasuredCurrent * hours;
    }
    // The filter runs even when CurrentFilter is off, so turning it on shows a settled value; with
    // 0.03 and 0.97, a filtered 1.0 and a new 2.0 give 1.03.
    reading.FilteredCurrent = s.FilterAlpha * reading.MeasuredCurrent + s.FilterBeta * reading.FilteredCurrent;
    shown.voltage = reading.MeasuredVoltage;
    shown.current = s.CurrentFilter ? reading.FilteredCurrent : reading.MeasuredCurrent;
    shown.power = reading.MeasuredVoltage * shown.current;
    w.PowerAbs = std::fabs(shown.power);
    // The peak jumps up at once and otherwise moves a tenth of the way down: peak 100 and power 50
    // give 95.
    if (w.PowerAbs > powerPeak)
        powerPeak = w.PowerAbs;
    else
        powerPeak = 0.9 * powerPeak + 0.1 * w.PowerAbs;
    // Zero power, from a zero voltage or current, shows resistance 0 instead of dividing by zero.
    shown.resistance = w.PowerAbs > 0 ? ResistanceOf(reading.MeasuredVoltage, shown.current) : 0;

    if (s.HasDmm) ProcessMultimeter(fields, reply, lastError, s, w, out);
    return out;
}

double ResistanceOf(double voltage, double current) {
    // A current too small for a normal number gives no believable resistance.
    const double r = voltage / current;
    // A finite quotient is still refused when the current is subnormal; 12 V over 0 A gives
    // infinity and so InvalidValue.
    if (std::fpclassify(current) == FP_SUBNORMAL || !std::isfinite(r)) return InvalidValue;
    return r;
}

TChartSample MakeChartSample(PollWorking& w, bool dmmFilter, double nowDateTime) {
    TChartSample sample;
    sample.Voltage = w.Shown.voltage;
    sample.Current = w.Shown.current;
    sample.Power = w.Shown.power;
    sample.Resistance = w.Shown.resistance;
    if (w.Reading.DmmReading > -1000) {
        w.LastChartDmm = dmmFilter ? w.FilteredDmm : w.Reading.DmmReading;
    }
    // An invalid or overloaded multimeter reading repeats the last good one.
    sample.Dmm = w.LastChartDmm;
    sample.Time = nowDateTime;
    return sample;
}

PublishedReadings MakePublishedReadings(PollWorking& w, std::int32_t runtime, double zeroOffset,
                                        bool programRunning) {
    // The next ProcessPollReply adds this offset to the multimeter value, so a new zero offset
    // takes effect one poll later.
    w.ZeroOffsetCopy = zeroOffset;
    w.RunningCopy = programRunning;
    PublishedReadings r;
    static_cast<PollReading&>(r) = w.Reading;
    // The working unit may hold 20 bytes; the published one is cut with CutUtf8 when it is longer
    // than 4.
    if (r.DmmUnit.size() > 4) r.DmmUnit = CutUtf8(r.DmmUnit, 4);
    r.ProgramRuntime = runtime;
    return r;
}
