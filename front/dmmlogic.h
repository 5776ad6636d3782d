#pragma once
// The multimeter's commands and the mapping between its reported range and
// the range choice of the multimeter page, without a window.

#include <QStringList>

#include <optional>
#include <string>

namespace dmmlogic {

// Functions 0 to 7: Voltage DC, Voltage AC, Current DC, Current AC,
// Resistance, Capacitance, Diode, Continuity.
constexpr int kFunctionCount = 8;
constexpr int kVoltageDc = 0;
constexpr int kVoltageAc = 1;
constexpr int kResistance = 4;

bool IsFunction(int function);

// The command that selects a function; empty for an index outside 0 to 7.
std::string FunctionCommand(int function);

// The range choices of a function; empty for an index outside 0 to 7.
QStringList RangeItems(int function);

// Whether the range choice is offered after its items change: functions 0
// to 4 enable it, 5 (capacitance) disables it; the others leave it as it was.
std::optional<bool> RangeChoiceEnabled(int function);

// The text that selects range choice `index` of `function` (lines separated
// by line feeds; a text ending in two line feeds sends one empty line after
// the commands). Empty: nothing to send. autoHighest: "Voltage AUTO Range Set
// Highest", the highest range first before automatic ranging.
std::string RangeCommand(int function, int index, bool autoHighest);

// What a reported range code selects among the items of the reported function.
struct RangeSelection {
    std::optional<int> index;     // none: the selection stays as the item change left it
    bool thermistorRange = false; // 2 kΩ, 20 kΩ, 200 kΩ: the thermistor may be used
    bool disable = false;         // diode and continuity: one fixed item, not a choice
};
RangeSelection SelectRange(int function, double rangeCode);

}  // namespace dmmlogic
