#pragma once
// The texts of the program grid's cells and how they are read back.

#include "front/programengine.h"

#include <cstdint>
#include <string>
#include <string_view>

// Grid columns; column 0 holds the step number.
enum ProgramColumn : int {
    kStepColumn = 0,
    kRuntimeColumn = 1,
    kDurationColumn = 2,
    kVoltageColumn = 3,
    kCurrentColumn = 4,
    kProgramColumns = 5,
};

std::string StepCellText(int row);               // " 3"
std::string DurationCellText(std::int32_t seconds);  // "1h 30m", "0s"
std::string AmountCellText(double value);        // "5.000"

// A committed edit: a duration the operator typed (-3 when it is none) and a
// voltage or current (0 when it is not a number).
std::int32_t DurationFromCell(std::string_view text);
double AmountFromCell(std::string_view text);

// Reads a row's Duration, V and A texts into step. A text that still shows
// the step's value keeps the value: a duration shown in two units only
// ("1h 2m" for 3725 s) keeps its seconds. Returns 0 when all were read, else
// the column (kVoltageColumn or kCurrentColumn) whose text is not a number;
// the columns before it have been read.
int StepFromCells(TProgramStep& step, std::string_view duration, std::string_view voltage, std::string_view current);
