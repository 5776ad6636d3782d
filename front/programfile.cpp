/*
 * Converts between program steps and the INI section. Writing stores each step as three integer
 * keys, with the values in thousandths. Reading tries all 999 key triples and cuts the list after
 * the last step that has a duration. ReadProgramFile and WriteProgramFile wrap these with file
 * checks and error texts.
 */
#include "front/programfile.h"

#include "app/psuutils.h"
#include "platform/inifile.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString Key(const char* name, int step) {
    // Step 7 gives the name followed by its three-digit step number.
    return QString::fromLatin1(name) + QString::fromStdString(ThreeDigitText(static_cast<std::uint16_t>(step)));
}

}  // namespace

std::int32_t ToMillis(double value) {
    const double millis = std::round(value * 1000.0);
    // The NaN check comes after rounding; infinities are clamped to the int32 limits.
    if (std::isnan(millis)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(millis, lo, hi));
}

void WriteCurveSection(IniFile& ini, const std::vector<TProgramStep>& steps) {
    // Erased first, so the keys of a longer earlier program do not survive past the new last step.
    ini.EraseSection(kCurveSection);
    const int n = std::min<int>(static_cast<int>(steps.size()), ProgramEngine::kMaxSteps);
    for (int i = 1; i <= n; ++i) {
        const TProgramStep& s = steps[static_cast<std::size_t>(i - 1)];
        ini.WriteInteger(kCurveSection, Key("Duration", i), s.Duration);
        ini.WriteInteger(kCurveSection, Key("Volt", i), ToMillis(s.Voltage));
        ini.WriteInteger(kCurveSection, Key("Ampe", i), ToMillis(s.Current));
    }
}

std::optional<std::vector<TProgramStep>> ReadCurveSection(const IniFile& ini) {
    if (!ini.SectionExists(kCurveSection)) return std::nullopt;
    std::vector<TProgramStep> steps(ProgramEngine::kMaxSteps);
    // Starting at 2 gives two steps when no step has a duration of 0 or more.
    int last = 2;
    for (int i = 1; i <= ProgramEngine::kMaxSteps; ++i) {
        TProgramStep& s = steps[static_cast<std::size_t>(i - 1)];
        s.Duration = ini.ReadInteger(kCurveSection, Key("Duration", i), -1);
        s.Voltage = ini.ReadInteger(kCurveSection, Key("Volt", i), -1) * 0.001;
        s.Current = ini.ReadInteger(kCurveSection, Key("Ampe", i), -1) * 0.001;
        // Gaps before the last step with a duration keep their -1 values; only the steps after it
        // are cut.
        if (s.Duration >= 0) last = i;
    }
    steps.resize(static_cast<std::size_t>(last));
    return steps;
}

ProgramFileRead ReadProgramFile(const QString& path) {
    ProgramFileRead result;
    const QString name = QFileInfo(path).fileName();
    // QFileInfo::isFile is false for a directory as well as for a missing path.
    if (!QFileInfo(path).isFile()) {
        result.error = QStringLiteral("File not found: ") + name;
        return result;
    }
    const IniFile ini(path);
    if (ini.ReadError()) {
        result.error = QStringLiteral("Cannot read ") + name + QStringLiteral(": ") + ini.ReadErrorText();
        return result;
    }
    result.steps = ReadCurveSection(ini);
    if (!result.steps) result.error = QStringLiteral("No program (section \"Curve\") in ") + name;
    return result;
}

bool WriteProgramFile(const QString& path, const std::vector<TProgramStep>& steps, QString* error) {
    IniFile ini(path);
    WriteCurveSection(ini, steps);
    return ini.Save(error);
}
