/*
 * Maps Configuration to and from an IniFile under the "Device" and "Program" sections, each key
 * read falling back to the given defaults. It also picks the read-out font, fits its size to a
 * control's height, reads the program from the "Curve" section with an unset fallback, and chooses
 * the data folder to open. The default wattage is kept in the file as whole milliwatts.
 */
#include "front/configuration.h"

#include "front/programfile.h"
#include "recorder/measurementfile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

const QString kDevice = QStringLiteral("Device");
const QString kProgram = QStringLiteral("Program");

QString InitStringKey(int i) { return QStringLiteral("InitString%1").arg(i); }

// value × 1000 truncated toward zero, kept within the int range.
int Thousandths(double value) {
    // Example: 1.2345 W gives 1234.5, truncated to 1234; -1.9 truncates toward zero to -1. Values
    // beyond the int range are clamped.
    const double x = std::trunc(value * 1000.0);
    // NaN stored as 0 rather than reaching an undefined conversion.
    if (std::isnan(x)) return 0;
    return static_cast<int>(std::clamp(x, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace

Configuration ReadConfiguration(const IniFile& ini, const Configuration& d) {
    // Starting from the defaults keeps every field this function does not read.
    Configuration c = d;
    c.Address = ini.ReadString(kDevice, "Address", d.Address);
    c.Port = ini.ReadString(kDevice, "Port", d.Port);
    c.LinuxLockPort = ini.ReadBool(kDevice, "LinuxLockPort", d.LinuxLockPort);
    // Keys InitString0 to InitString5, matching the six slots of the array.
    for (int i = 0; i < 6; ++i) {
        c.InitStrings[static_cast<std::size_t>(i)] =
            ini.ReadString(kDevice, InitStringKey(i), d.InitStrings[static_cast<std::size_t>(i)]);
    }
    c.ResetOnConnect = ini.ReadBool(kDevice, "ResetOnConnect", d.ResetOnConnect);
    c.RestoreDmmSettings = ini.ReadBool(kDevice, "RestoreDMMSettings", d.RestoreDmmSettings);
    c.DmmSetAuto = ini.ReadBool(kDevice, "DmmSetAuto", d.DmmSetAuto);
    c.DmmSetFunc = ini.ReadInteger(kDevice, "DmmSetFunc", d.DmmSetFunc);
    c.DmmSetRange = ini.ReadInteger(kDevice, "DmmSetRange", d.DmmSetRange);
    c.RestartProgramAtEnd = ini.ReadBool(kDevice, "RestartProgramAtEnd", d.RestartProgramAtEnd);
    c.CurrentFilter = ini.ReadBool(kDevice, "CurrentFilter", d.CurrentFilter);
    c.ConnectAutomatically = ini.ReadBool(kDevice, "ConnectAutomatically", d.ConnectAutomatically);
    c.SaveMeasEvery = ini.ReadInteger(kDevice, "SaveMeasEvery", d.SaveMeasEvery);
    c.GraphAddEvery = ini.ReadInteger(kDevice, "GraphAddEvery", d.GraphAddEvery);

    c.TaskbarVAW = ini.ReadBool(kProgram, "TaskbarVAW", d.TaskbarVAW);
    c.OnOutClearStat = ini.ReadBool(kProgram, "OnOutClearStat", d.OnOutClearStat);
    c.DirForSN = ini.ReadBool(kProgram, "DirForSN", d.DirForSN);
    c.EnableComm = ini.ReadBool(kProgram, "EnableComm", d.EnableComm);
    c.WideWindow = ini.ReadBool(kProgram, "WideWindow", d.WideWindow);
    c.ThermCoefA = ini.ReadFloat(kProgram, "ThermCoefA", d.ThermCoefA);
    c.ThermCoefB = ini.ReadFloat(kProgram, "ThermCoefB", d.ThermCoefB);
    c.ThermCoefC = ini.ReadFloat(kProgram, "ThermCoefC", d.ThermCoefC);
    // The default goes in as milliwatts and the result is scaled back: a missing key with the
    // default -1.0 reads -1000 and returns -1.0, while a stored 2500 gives 2.5 W.
    c.DefaultWatt = ini.ReadInteger(kProgram, "DefaultWatt", Thousandths(d.DefaultWatt)) * 0.001;
    // A hand-edited size such as 500 becomes 32 here.
    c.DisplaysFontSize = SaneReadoutFontSize(ini.ReadInteger(kProgram, "DisplaysFontSize", d.DisplaysFontSize));
    c.MonospaceFont = ini.ReadString(kProgram, "MonospaceFont", d.MonospaceFont);
    return c;
}

// Writes the same key names that ReadConfiguration reads, so a write followed by a read gives back
// the settings, apart from the wattage being cut to whole milliwatts.
void WriteConfiguration(IniFile& ini, const Configuration& c) {
    ini.WriteString(kDevice, "Address", c.Address);
    ini.WriteString(kDevice, "Port", c.Port);
    ini.WriteBool(kDevice, "LinuxLockPort", c.LinuxLockPort);
    ini.WriteBool(kDevice, "ResetOnConnect", c.ResetOnConnect);
    ini.WriteBool(kDevice, "RestartProgramAtEnd", c.RestartProgramAtEnd);
    ini.WriteBool(kDevice, "CurrentFilter", c.CurrentFilter);
    ini.WriteBool(kDevice, "ConnectAutomatically", c.ConnectAutomatically);
    ini.WriteInteger(kDevice, "SaveMeasEvery", c.SaveMeasEvery);
    ini.WriteInteger(kDevice, "GraphAddEvery", c.GraphAddEvery);
    ini.WriteBool(kDevice, "RestoreDMMSettings", c.RestoreDmmSettings);
    ini.WriteBool(kDevice, "DmmSetAuto", c.DmmSetAuto);
    ini.WriteInteger(kDevice, "DmmSetFunc", c.DmmSetFunc);
    ini.WriteInteger(kDevice, "DmmSetRange", c.DmmSetRange);

    ini.WriteBool(kProgram, "TaskbarVAW", c.TaskbarVAW);
    ini.WriteBool(kProgram, "OnOutClearStat", c.OnOutClearStat);
    ini.WriteBool(kProgram, "DirForSN", c.DirForSN);
    ini.WriteBool(kProgram, "EnableComm", c.EnableComm);
    ini.WriteBool(kProgram, "WideWindow", c.WideWindow);
    ini.WriteString(kProgram, "MonospaceFont", c.MonospaceFont);
    ini.WriteInteger(kProgram, "DisplaysFontSize", c.DisplaysFontSize);
    // Example: 2.5 W is written as 2500.
    ini.WriteInteger(kProgram, "DefaultWatt", Thousandths(c.DefaultWatt));
    ini.WriteFloat(kProgram, "ThermCoefA", c.ThermCoefA);
    ini.WriteFloat(kProgram, "ThermCoefB", c.ThermCoefB);
    ini.WriteFloat(kProgram, "ThermCoefC", c.ThermCoefC);

    for (int i = 0; i < 6; ++i) ini.WriteString(kDevice, InitStringKey(i), c.InitStrings[static_cast<std::size_t>(i)]);
}

// Later matches overwrite earlier ones, so the last installed candidate in the list wins. The
// match ignores letter case, but the spelling in stored is what gets returned and saved.
QString ChooseMonospaceFont(const QStringList& installedFamilies) {
    struct Candidate {
        const char* lookUp;
        const char* stored;
    };
    static const Candidate candidates[] = {
        {"Noto Sans Mono", "Noto Sans Mono"},
        {"Noto Mono", "Noto Mono"},
        {"Liberation Mono", "Liberation Mono"},
        {"DejavU Sans Mono", "DejaVu Sans Mono"},
    };
    QString choice;
    for (const Candidate& c : candidates) {
        if (installedFamilies.contains(QLatin1String(c.lookUp), Qt::CaseInsensitive)) choice = QLatin1String(c.stored);
    }
    return choice;
}

// Both bounds count as sane: 6 and 400 are kept, 5 and 401 become 32.
int SaneReadoutFontSize(int points) {
    return points >= kMinReadoutFontSize && points <= kMaxReadoutFontSize ? points : kDefaultReadoutFontSize;
}

ReadoutFontFit FitReadoutFontSize(int start, int controlHeight, const std::function<int(int)>& pixelHeight) {
    ReadoutFontFit fit;
    fit.Size = SaneReadoutFontSize(start);
    // The 64-bit sum keeps pixelHeight(size) + 1 from overflowing. Example: start 40,
    // controlHeight 50, heights 55, 53, 51, 48 for 40 to 37: each of 56, 54 and 52 is at least 50,
    // so the size drops to 37, where 49 stops the loop; Steps is " 39 38 37". The loop also stops
    // at size 6 even when the font is still too tall.
    while (fit.Size > kMinReadoutFontSize && std::int64_t{pixelHeight(fit.Size)} + 1 >= controlHeight) {
        --fit.Size;
        fit.Steps += ' ' + std::to_string(fit.Size);
    }
    return fit;
}

std::string ReadoutFontLine(int configuredSize, const QString& font, const ReadoutFontFit& fit) {
    // configuredSize is the size from the settings, which may differ from the fitted fit.Size
    // shown in Steps.
    return std::to_string(configuredSize) + " Found Monospace Font: " + font.toStdString() + fit.Steps + "\n";
}

std::vector<TProgramStep> ReadConfiguredProgram(const IniFile& ini) {
    // A present "Curve" section, even one with no steps, is returned as it was read.
    if (auto steps = ReadCurveSection(ini)) return *std::move(steps);
    const TProgramStep unset{.Voltage = -0.001, .Current = -0.001, .Duration = -1};
    return std::vector<TProgramStep>(2, unset);
}

std::string DataFolderToOpen(const std::string& dataDir, bool perDevice, const std::string& model,
                             const std::string& serial) {
    // A device counts as identified when either its model or its serial is known; only then does
    // perDevice pick a device folder.
    const bool identified = !(model.empty() && serial.empty());
    return measurementfile::Folder(dataDir, perDevice && identified, model, serial);
}
