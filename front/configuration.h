#pragma once
// The operator's settings as they are stored in "Quelva-PSU.ini", and their
// reading and writing, without a window: the main window spreads the values
// over the controls and shared flags after loading and collects them before
// saving. The program in the section "Curve" is read and written as in a
// ".time" file (front/programfile.h).

#include "front/programengine.h"
#include "platform/inifile.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <string>
#include <vector>

// The file's name inside the settings folder.
inline const std::string IniFileName = "Quelva-PSU.ini";

struct Configuration {
    // "Device"
    QString Address;
    QString Port = QStringLiteral("115200");
    bool LinuxLockPort = false;
    std::array<QString, 6> InitStrings;
    bool ResetOnConnect = true;
    bool RestoreDmmSettings = false;
    bool DmmSetAuto = false;  // on save: the auto-range flag the multimeter last reported
    int DmmSetFunc = -1;      // on save: the selected function (-1 none)
    int DmmSetRange = -1;     // on save: the selected range (-1 none)
    bool RestartProgramAtEnd = false;
    bool CurrentFilter = false;
    bool ConnectAutomatically = false;
    int SaveMeasEvery = 10;   // s; negative: no recording
    int GraphAddEvery = 20;   // ms
    // "Program"
    bool TaskbarVAW = false;
    bool OnOutClearStat = false;
    bool DirForSN = true;
    bool EnableComm = true;
    bool WideWindow = false;  // on save: the layout shown at that moment
    double ThermCoefA = 0.001125308852122;
    double ThermCoefB = 0.000234711863267;
    double ThermCoefC = 8.5663516e-8;
    double DefaultWatt = -1.0;  // W; stored in milliwatts
    int DisplaysFontSize = 32;  // pt; the starting size of the read-out fit
    QString MonospaceFont;

    bool operator==(const Configuration&) const = default;
};

// Reads the "Device" and "Program" keys; a key that is missing or does not
// parse takes its value from defaults. A DisplaysFontSize outside 6 to 400
// points is taken as 32.
Configuration ReadConfiguration(const IniFile& ini, const Configuration& defaults = {});

// Writes the "Device" and "Program" keys over the ones in ini, other keys
// and sections kept.
void WriteConfiguration(IniFile& ini, const Configuration& settings);

// The program the configuration file holds in its section "Curve"; a file
// without that section still gives the table its two unset steps (-1 s,
// -0.001 V, -0.001 A), as a section with no steps does.
std::vector<TProgramStep> ReadConfiguredProgram(const IniFile& ini);

// The folder "Open folder with data" shows: the measurement folder the
// recorder writes into, with the same safe device folder names. Before any
// supply was identified there is no device folder, so the measurement
// folder itself.
std::string DataFolderToOpen(const std::string& dataDir, bool perDevice, const std::string& model,
                             const std::string& serial);

// ------------------------------------------------------------ display font
// The default read-out font: the last of "Noto Sans Mono", "Noto Mono",
// "Liberation Mono" and "DejaVu Sans Mono" that is among the installed
// families (letter case ignored); empty when none is.
QString ChooseMonospaceFont(const QStringList& installedFamilies);

struct ReadoutFontFit {
    int Size = 32;        // the fitted size in points
    std::string Steps;    // " 39 38 37": each size tried after the first
};

constexpr int kMinReadoutFontSize = 6;
constexpr int kMaxReadoutFontSize = 400;
constexpr int kDefaultReadoutFontSize = 32;

// points when it lies within kMinReadoutFontSize to kMaxReadoutFontSize,
// else kDefaultReadoutFontSize: a hand-edited size can neither run the fit
// for ages nor overflow a pixel height.
int SaneReadoutFontSize(int points);

// Lowers the size from start while the font's pixel height + 1 is not less
// than controlHeight, down to kMinReadoutFontSize. A start outside the sane
// range counts as kDefaultReadoutFontSize.
ReadoutFontFit FitReadoutFontSize(int start, int controlHeight, const std::function<int(int points)>& pixelHeight);

// The start-up line on standard output: "40 Found Monospace Font: Noto Mono 39 38 37\n".
std::string ReadoutFontLine(int configuredSize, const QString& font, const ReadoutFontFit& fit);
