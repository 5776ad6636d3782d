#pragma once
// The program as INI text: the section "Curve" with the keys "Duration",
// "Volt" and "Ampe" followed by the three-digit step number, in seconds,
// millivolts and milliamperes. The same section serves ".time" program files
// and the configuration file.

#include "front/programengine.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class IniFile;

inline const QString kCurveSection = QStringLiteral("Curve");

// Whole millis of a value in volts or amperes: the nearest, so that a typed
// 1.005 is stored as 1005; kept within the signed 32-bit range.
std::int32_t ToMillis(double value);

// Replaces the section "Curve" with the steps (none for an empty program);
// the file's other sections stay as they are.
void WriteCurveSection(IniFile& ini, const std::vector<TProgramStep>& steps);

// The program ends at the last step whose Duration is 0 or more (a 0 s step
// too), or has two steps when no step has one; missing values read as -1
// (-0.001 V, -0.001 A). Values are kept as written: the engine refuses to
// apply the ones out of range. Nothing when the file has no section "Curve".
std::optional<std::vector<TProgramStep>> ReadCurveSection(const IniFile& ini);

// A ".time" file read as a program; a file that is missing, unreadable or has
// no section "Curve" gives no steps and the reason.
struct ProgramFileRead {
    std::optional<std::vector<TProgramStep>> steps;
    QString error;
};
ProgramFileRead ReadProgramFile(const QString& path);

// Writes the program into the section "Curve" of path, keeping what else the
// file holds. The file is replaced in one go; false with the reason when it
// could not be written (the old file is then whole).
bool WriteProgramFile(const QString& path, const std::vector<TProgramStep>& steps, QString* error);
