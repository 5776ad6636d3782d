/*
 * Builds the texts shown in the program grid's cells and reads edited texts back into a step.
 * StepFromCells compares each text with what the step itself would show, so a cell the operator
 * left alone keeps the stored value instead of a value reparsed from its rounded text.
 */
#include "front/programcells.h"

#include "app/psuformat.h"
#include "app/psuutils.h"
#include "app/numbers.h"

#include <optional>

std::string StepCellText(int row) { return std::string(" ").append(std::to_string(row)); }

std::string DurationCellText(std::int32_t seconds) { return FormatDurationShort(seconds); }

std::string AmountCellText(double value) { return FormatFixed(value, 3); }

std::int32_t DurationFromCell(std::string_view text) { return ParseDuration(std::string(text)); }

double AmountFromCell(std::string_view text) { return RealFromText(text, 0.0); }

namespace {

// The value a cell holds: the step's own when the text still shows it.
std::optional<double> AmountOf(double present, std::string_view text) {
    // Example: a voltage of 1.23456 shows as "1.235". While the cell still reads "1.235", the step
    // keeps 1.23456 rather than becoming 1.235.
    if (text == AmountCellText(present)) return present;
    return ParseReal(text);
}

}  // namespace

int StepFromCells(TProgramStep& step, std::string_view duration, std::string_view voltage, std::string_view current) {
    if (duration != DurationCellText(step.Duration)) step.Duration = DurationFromCell(duration);
    // Voltage is read before current, so when both texts fail only kVoltageColumn is returned and
    // the current stays untouched.
    const std::optional<double> v = AmountOf(step.Voltage, voltage);
    if (!v) return kVoltageColumn;
    step.Voltage = *v;
    const std::optional<double> a = AmountOf(step.Current, current);
    if (!a) return kCurrentColumn;
    step.Current = *a;
    return 0;
}
