/*
 * Maps the multimeter page's function and range choices to command text, and a reported range back
 * to a choice. kFunctions gives each function's select command and comma-separated range items.
 * RangeCommand turns a function and item index into range lines from per-function tables whose
 * indices line up with those items: item 2 of "Auto,200m,2,…" is "2", and kVoltageDcRanges[2] is
 * "2". SelectRange maps the meter's reported range value back to an item index. Only constant
 * tables are shared.
 */
#include "front/dmmlogic.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace dmmlogic {

namespace {

struct FunctionRow {
    const char* command;
    const char* rangeItems;  // comma text
};

// Rows are in function order 0 to 7; the index is the function number.
const std::array<FunctionRow, kFunctionCount> kFunctions = {{
    {"func:volt:dc", "Auto,200m,2,20,200,1000,Min,Max"},
    {"func:volt:ac", "Auto,200m,2,20,200,750,Min,Max"},
    {"func:curr:dc", "200m,10,Min,Max"},
    {"func:curr:ac", "200m,10,Min,Max"},
    {"func:res", "Auto,200,2k,20k,200k,2M,20M,100M,Min,Max"},
    {"func:cap", "Auto,2n,20n,200n,2\u00B5,20\u00B5,200\u00B5,2m,10m,Min,Max"},
    {"func:diod", "Fixed 2V"},
    {"func:cont", "Fixed 200\u03A9 / Beep < 50\u03A9"},
}};

// Range texts after the function's prefix, by range choice; the voltage
// functions' Auto (index 0) is built apart.
const std::array<const char*, 8> kVoltageDcRanges = {"", "200e-3", "2", "20", "200", "1000", "min", "max"};
const std::array<const char*, 8> kVoltageAcRanges = {"", "200e-3", "2", "20", "200", "750", "min", "max"};
// Current has no Auto item, so index 0 is 200e-3, matching "200m".
const std::array<const char*, 4> kCurrentRanges = {"200e-3", "10", "min", "max"};
const std::array<const char*, 10> kResistanceRanges = {"",    "200",   "2e3",   "20e3", "200e3",
                                                      "2e6", "20e6", "100e6", "min",  "max"};

template <std::size_t N>
std::string Pick(const std::array<const char*, N>& ranges, int index, const std::string& prefix) {
    // An index outside the table gives an empty text: nothing to send.
    if (index < 0 || index >= static_cast<int>(N)) return {};
    return prefix + ranges[static_cast<std::size_t>(index)];
}

std::string VoltageRange(const char* kind, const char* highest, int index, bool autoHighest,
                         const std::array<const char*, 8>& ranges) {
    const std::string prefix = std::string(kind) + ":rang";
    if (index == 0) {
        const std::string autoOn = prefix + ":auto on";
        // Example for DC with autoHighest: "volt:dc:rang 1000\nvolt:dc:rang:auto on\n\n". Without
        // it the text is just "volt:dc:rang:auto on", with no trailing line feeds.
        return autoHighest ? prefix + " " + highest + "\n" + autoOn + "\n\n" : autoOn;
    }
    // Example: index 1 gives "volt:dc:rang 200e-3".
    return Pick(ranges, index, prefix + " ");
}

// The tolerance is inclusive.
bool Within(double value, double target, double tolerance) { return std::fabs(value - target) <= tolerance; }

}  // namespace

bool IsFunction(int function) { return function >= 0 && function < kFunctionCount; }

std::string FunctionCommand(int function) {
    return IsFunction(function) ? kFunctions[static_cast<std::size_t>(function)].command : std::string();
}

QStringList RangeItems(int function) {
    if (!IsFunction(function)) return {};
    const QString items = QString::fromUtf8(kFunctions[static_cast<std::size_t>(function)].rangeItems);
    // A fixed item holds blanks but is one item.
    if (function >= 6) return {items};
    return items.split(QLatin1Char(','));
}

std::optional<bool> RangeChoiceEnabled(int function) {
    // Functions 6, 7 and any out-of-range index give no value.
    if (function >= 0 && function <= 4) return true;
    if (function == 5) return false;
    return std::nullopt;
}

std::string RangeCommand(int function, int index, bool autoHighest) {
    switch (function) {
    case kVoltageDc: return VoltageRange("volt:dc", "1000", index, autoHighest, kVoltageDcRanges);
    case kVoltageAc: return VoltageRange("volt:ac", "750", index, autoHighest, kVoltageAcRanges);
    case 2: return Pick(kCurrentRanges, index, "curr:dc:rang ");
    case 3: return Pick(kCurrentRanges, index, "curr:ac:rang ");
    case kResistance:
        // Resistance's Auto always ends in two line feeds, whatever autoHighest is. Capacitance
        // and other functions fall to default and send nothing.
        if (index == 0) return "res:rang:auto on\n\n";
        return Pick(kResistanceRanges, index, "res:rang ");
    default: return {};
    }
}

RangeSelection SelectRange(int function, double range) {
    RangeSelection s;
    // 0.2 selects item 1 ("200m") for the voltage functions and item 0 for the others, such as
    // current's "200m". The fixed-function check below overrides it.
    if (Within(range, 0.2, 0.00001)) s.index = function < 2 ? 1 : 0;
    // Diode and continuity ignore the reported range entirely.
    if (function >= 6) {
        s.index = 0;
        s.disable = true;
        return s;
    }
    // An infinite range keeps whatever the 0.2 test set; a NaN fails that test too, so it leaves
    // no index.
    if (!std::isfinite(range)) return s;

    struct WholeRow {
        std::int64_t code;
        int index;
        bool thermistor;
    };
    // Matched on the truncated value, so 20000.7 becomes 20000, giving index 3 and a thermistor
    // range. Codes are distinct, so at most one row matches.
    static constexpr WholeRow kWhole[] = {
        {2, 2, false},         {10, 1, false},       {20, 3, false},      {200, 4, false},
        {750, 5, false},       {1000, 5, false},     {201, 1, false},     {2000, 2, true},
        {20000, 3, true},      {200000, 4, true},    {2000000, 5, false}, {20000000, 6, false},
        {100000000, 7, false},
    };
    // Codes beyond every row cannot match; keeping them out keeps the conversion defined.
    if (std::fabs(range) < 1e12) {
        const auto whole = static_cast<std::int64_t>(std::trunc(range));
        for (const WholeRow& row : kWhole) {
            if (whole != row.code) continue;
            s.index = row.index;
            // ORed in, so a later non-matching row cannot clear the flag.
            s.thermistorRange = s.thermistorRange || row.thermistor;
        }
    }

    struct NearRow {
        double code;
        double tolerance;
        int index;
    };
    // Capacitance codes matched within a tolerance. Example: 2.05e-8 is within 1e-9 of 2e-8,
    // giving index 2 ("20n"). These codes truncate to 0, so no whole row matched them.
    static constexpr NearRow kNear[] = {
        {2e-9, 1e-10, 1}, {2e-8, 1e-9, 2},      {2e-7, 1e-8, 3},     {2e-6, 1e-7, 4},
        {2e-5, 1e-6, 5},  {0.0002, 0.00001, 6}, {0.002, 0.00001, 7}, {0.01, 0.00001, 8},
    };
    for (const NearRow& row : kNear) {
        if (Within(range, row.code, row.tolerance)) s.index = row.index;
    }
    return s;
}

}  // namespace dmmlogic
