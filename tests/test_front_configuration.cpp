// The configuration's keys and the read-out font choices, without a window.
#include "front/configuration.h"

#include "tests/scratchfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace {

class ConfigurationFile : public ScratchFileTest {
protected:
    // The base class gives a scratch file of this name, with Path, WriteRaw and ReadRaw.
    ConfigurationFile() : ScratchFileTest(QStringLiteral("Quelva-PSU.ini")) {}
};

TEST_F(ConfigurationFile, FirstStartWithoutAFileGivesTheDefaults) {
    // The file does not exist, so every key is missing.
    IniFile ini(Path());
    Configuration defaults;
    // A font different from the struct's own default shows that missing keys take the defaults
    // passed in.
    defaults.MonospaceFont = "Liberation Mono";
    const Configuration c = ReadConfiguration(ini, defaults);
    EXPECT_EQ(c.Address, "");
    EXPECT_EQ(c.Port, "115200");
    EXPECT_TRUE(c.ResetOnConnect);
    EXPECT_TRUE(c.DirForSN);
    EXPECT_TRUE(c.EnableComm);
    EXPECT_FALSE(c.WideWindow);
    EXPECT_EQ(c.ThermCoefA, 0.001125308852122);
    EXPECT_EQ(c.ThermCoefB, 0.000234711863267);
    EXPECT_EQ(c.ThermCoefC, 8.5663516e-8);
    EXPECT_EQ(c.DisplaysFontSize, 32);
    // -1.0 is the default for DefaultWatt.
    EXPECT_EQ(c.DefaultWatt, -1.0);
    EXPECT_EQ(c.SaveMeasEvery, 10);
    EXPECT_EQ(c.GraphAddEvery, 20);
    // -1 is the default for DmmSetFunc and DmmSetRange.
    EXPECT_EQ(c.DmmSetFunc, -1);
    EXPECT_EQ(c.DmmSetRange, -1);
    EXPECT_EQ(c.MonospaceFont, "Liberation Mono");
    EXPECT_EQ(c, defaults);
}

TEST_F(ConfigurationFile, ValuesAreDecodedByTheirKeysRules) {
    struct Case {
        const char* text;
        // A captureless lambda converts to this plain function pointer, so the cases fit in one
        // array.
        bool (*check)(const Configuration&);
    };
    // Traced from the cases: "true" is no number, so DirForSN is false, while an empty value keeps
    // the default. Quotes are stripped, and "$2" reads as 2. "+-5", "x" and "abc" fall back to
    // their defaults. Section and key names match case-insensitively. Font sizes outside 6 to 400,
    // the int extremes included, become 32.
    const Case cases[] = {
        {"[Program]\nWideWindow=1\n", [](const Configuration& c) { return c.WideWindow; }},
        {"[Program]\nDirForSN=true\n", [](const Configuration& c) { return !c.DirForSN; }},
        {"[Program]\nDirForSN=1\n", [](const Configuration& c) { return c.DirForSN; }},
        {"[Program]\nDirForSN=\n", [](const Configuration& c) { return c.DirForSN; }},
        {"[Program]\nDefaultWatt=-1000\n", [](const Configuration& c) { return c.DefaultWatt == -1.0; }},
        {"[Program]\nDefaultWatt=1500\n", [](const Configuration& c) { return c.DefaultWatt == 1.5; }},
        {"[Program]\nDisplaysFontSize=0\n", [](const Configuration& c) { return c.DisplaysFontSize == 32; }},
        {"[Program]\nDisplaysFontSize=-5\n", [](const Configuration& c) { return c.DisplaysFontSize == 32; }},
        {"[Program]\nDisplaysFontSize=40\n", [](const Configuration& c) { return c.DisplaysFontSize == 40; }},
        {"[Program]\nDisplaysFontSize=6\n", [](const Configuration& c) { return c.DisplaysFontSize == 6; }},
        {"[Program]\nDisplaysFontSize=400\n", [](const Configuration& c) { return c.DisplaysFontSize == 400; }},
        {"[Program]\nDisplaysFontSize=5\n", [](const Configuration& c) { return c.DisplaysFontSize == 32; }},
        {"[Program]\nDisplaysFontSize=401\n", [](const Configuration& c) { return c.DisplaysFontSize == 32; }},
        {"[Program]\nDisplaysFontSize=1000000000\n", [](const Configuration& c) { return c.DisplaysFontSize == 32; }},
        {"[Program]\nDisplaysFontSize=1610612735\n", [](const Configuration& c) { return c.DisplaysFontSize == 32; }},
        {"[Program]\nDisplaysFontSize=2147483647\n", [](const Configuration& c) { return c.DisplaysFontSize == 32; }},
        {"[Program]\nDisplaysFontSize=-2147483648\n", [](const Configuration& c) { return c.DisplaysFontSize == 32; }},
        {"[Program]\nDisplaysFontSize=\"24\"\n", [](const Configuration& c) { return c.DisplaysFontSize == 24; }},
        {"[Device]\nAddress=\"/dev/ttyQ7\"\n", [](const Configuration& c) { return c.Address == "/dev/ttyQ7"; }},
        {"[Device]\nDmmSetFunc=$2\n", [](const Configuration& c) { return c.DmmSetFunc == 2; }},
        {"[Device]\nDmmSetRange=+-5\n", [](const Configuration& c) { return c.DmmSetRange == -1; }},
        {"[Program]\nThermCoefA=abc\n", [](const Configuration& c) { return c.ThermCoefA == 0.001125308852122; }},
        {"[Program]\nMonospaceFont=\n", [](const Configuration& c) { return c.MonospaceFont.isEmpty(); }},
        {"[device]\nsavemeasevery=-1\n", [](const Configuration& c) { return c.SaveMeasEvery == -1; }},
        {"[Device]\nDmmSetFunc=x\n", [](const Configuration& c) { return c.DmmSetFunc == -1; }},
        {"[Device]\nInitString3=SYST:BEEP\n", [](const Configuration& c) { return c.InitStrings[3] == "SYST:BEEP"; }},
        {"[Device]\nResetOnConnect=0\n", [](const Configuration& c) { return !c.ResetOnConnect; }},
    };
    // Differs from the struct's own default, so no case passes just by falling back to the struct.
    Configuration defaults;
    defaults.MonospaceFont = "Noto Mono";
    for (const Case& k : cases) {
        // Replaces the whole file, so each case is read alone.
        WriteRaw(k.text);
        EXPECT_TRUE(k.check(ReadConfiguration(IniFile(Path()), defaults))) << k.text;
    }
}

TEST_F(ConfigurationFile, ANewFileHoldsTheKeysInSaveOrder) {
    Configuration c;
    c.Address = "/dev/ttyUSB1";
    c.InitStrings[0] = "SYST:REM";
    c.MonospaceFont = "DejaVu Sans Mono";
    c.DefaultWatt = 1.5;
    IniFile ini(Path());
    // Fills the file in memory; only Save writes it.
    WriteConfiguration(ini, c);
    ASSERT_TRUE(ini.Save());
    // Device and then Program, with a blank line between. DefaultWatt 1.5 is written as 1500, and
    // the exponent gets a capital E.
    EXPECT_EQ(ReadRaw(),
              "[Device]\n"
              "Address=/dev/ttyUSB1\n"
              "Port=115200\n"
              "LinuxLockPort=0\n"
              "ResetOnConnect=1\n"
              "RestartProgramAtEnd=0\n"
              "CurrentFilter=0\n"
              "ConnectAutomatically=0\n"
              "SaveMeasEvery=10\n"
              "GraphAddEvery=20\n"
              "RestoreDMMSettings=0\n"
              "DmmSetAuto=0\n"
              "DmmSetFunc=-1\n"
              "DmmSetRange=-1\n"
              "InitString0=SYST:REM\n"
              "InitString1=\n"
              "InitString2=\n"
              "InitString3=\n"
              "InitString4=\n"
              "InitString5=\n"
              "\n"
              "[Program]\n"
              "TaskbarVAW=0\n"
              "OnOutClearStat=0\n"
              "DirForSN=1\n"
              "EnableComm=1\n"
              "WideWindow=0\n"
              "MonospaceFont=DejaVu Sans Mono\n"
              "DisplaysFontSize=32\n"
              "DefaultWatt=1500\n"
              "ThermCoefA=0.001125308852122\n"
              "ThermCoefB=0.000234711863267\n"
              "ThermCoefC=8.5663516E-8\n");
}

TEST_F(ConfigurationFile, SavedSettingsLoadBackTheSameAndOtherKeysStay) {
    // A comment, an unknown key in Device and an unknown section, all to be kept.
    WriteRaw("; kept\n[Device]\nAddress=/dev/old\nVendorKey=abc\n[Mine]\nX=1\n");
    Configuration c;
    c.Address = "/dev/ttyACM0";
    c.Port = "9600";
    c.LinuxLockPort = true;
    // Values holding ";" and "=" must come back whole.
    c.InitStrings = {"A", "", "C;D", "", "", "F=G"};
    c.ResetOnConnect = false;
    c.RestoreDmmSettings = true;
    c.DmmSetAuto = true;
    c.DmmSetFunc = 3;
    c.DmmSetRange = 5;
    c.RestartProgramAtEnd = true;
    c.CurrentFilter = true;
    c.ConnectAutomatically = true;
    c.SaveMeasEvery = -1;
    c.GraphAddEvery = 250;
    c.TaskbarVAW = true;
    c.OnOutClearStat = true;
    c.DirForSN = false;
    c.EnableComm = false;
    c.WideWindow = true;
    // One third has no exact 15-digit form, hence the tolerance below.
    c.ThermCoefA = 1.0 / 3;
    // A value near the bottom of the double range, to show it comes back whole.
    c.ThermCoefB = 2.5e-300;
    c.ThermCoefC = -7.25e-8;
    c.DefaultWatt = 1.5;
    c.DisplaysFontSize = 40;
    c.MonospaceFont = "Noto Mono";
    {
        IniFile ini(Path());
        WriteConfiguration(ini, c);
        ASSERT_TRUE(ini.Save());
    }
    const IniFile ini(Path());
    Configuration back = ReadConfiguration(ini);
    EXPECT_NEAR(back.ThermCoefA, c.ThermCoefA, 1e-15);  // 15 significant digits
    back.ThermCoefA = c.ThermCoefA;
    EXPECT_EQ(back, c);
    EXPECT_EQ(ini.ReadString("Device", "VendorKey", ""), "abc");
    EXPECT_EQ(ini.ReadString("Mine", "X", ""), "1");
    // The comment line and the unknown key keep their places; Address is replaced where it stood.
    EXPECT_TRUE(ReadRaw().startsWith("; kept\n[Device]\nAddress=/dev/ttyACM0\nVendorKey=abc\n"));
}

TEST_F(ConfigurationFile, ProgramTableFollowsTheCurveSection) {
    struct Case {
        const char* text;
        std::vector<int> durations;  // of the steps read
    };
    // Traced from the cases: the table runs to the highest Duration number, with missing steps
    // unset (-1). Without any Duration key it has two unset steps, even when a Volt key is
    // present.
    const Case cases[] = {
        {"[Curve]\nDuration001=10\nVolt001=5000\nAmpe001=100\n", {10}},
        {"[Curve]\nVolt001=5000\n", {-1, -1}},
        {"[Curve]\nDuration001=1\nDuration005=5\n", {1, -1, -1, -1, 5}},
        {"[Device]\nPort=9600\n", {-1, -1}},
    };
    for (const Case& c : cases) {
        WriteRaw(c.text);
        const std::vector<TProgramStep> steps = ReadConfiguredProgram(IniFile(Path()));
        std::vector<int> durations;
        for (const TProgramStep& s : steps) durations.push_back(s.Duration);
        EXPECT_EQ(durations, c.durations) << c.text;
        // Only the single-step case has real values: 5000 reads as 5.0 V and 100 as 0.1 A. Every
        // other case has at least two steps, and its second step is unset at -0.001 V and -0.001
        // A.
        if (c.durations == std::vector<int>{10}) {
            EXPECT_DOUBLE_EQ(steps[0].Voltage, 5.0);
            EXPECT_DOUBLE_EQ(steps[0].Current, 0.1);
        } else {
            EXPECT_DOUBLE_EQ(steps[1].Voltage, -0.001) << c.text;
            EXPECT_DOUBLE_EQ(steps[1].Current, -0.001) << c.text;
        }
    }
}

TEST(ConfigurationFont, TheLastInstalledCandidateWins) {
    struct Case {
        QStringList families;
        const char* want;
    };
    // Traced from the cases: an empty list or no known candidate gives "". Matching ignores case
    // and returns the candidate's own spelling. When several are installed, the winner is the one
    // later in the function's own candidate list, not the one later among the installed families.
    const Case cases[] = {
        {{}, ""},
        {{"Arial", "Courier"}, ""},
        {{"DejaVu Sans", "DejaVu Sans Mono"}, "DejaVu Sans Mono"},
        {{"dejavu sans mono"}, "DejaVu Sans Mono"},  // first in the list counts too
        {{"Liberation Mono", "Noto Mono"}, "Liberation Mono"},
        {{"Noto Mono", "Noto Sans Mono"}, "Noto Mono"},
        {{"DejaVu Sans Mono", "Noto Sans Mono"}, "DejaVu Sans Mono"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseMonospaceFont(c.families), c.want) << c.families.join(',').toStdString();
    }
}

TEST(ConfigurationFont, ReadoutSizeStepsDownToFitAndStopsAtTheFloor) {
    // A point is 4/3 pixel, as at 96 dots per inch. No size beyond the sane
    // range is ever asked for.
    auto pixels = [](int points) {
        // The fit must never ask about a size above kMaxReadoutFontSize, even for huge starts.
        if (points > kMaxReadoutFontSize) {
            ADD_FAILURE() << "asked for " << points << " points";
            return 0;
        }
        // Rounds to the nearest pixel: 32 points give 129/3 = 43, 40 give 161/3 = 53, 37 give
        // 149/3 = 49.
        return (points * 4 + 1) / 3;
    };
    struct Case {
        int start;
        int height;
        int size;
        std::string steps;
    };
    // The fit needs pixels + 1 below the height. With start -4, 32 is tried (43 + 1 is not below
    // 44), then 31 (41 + 1 is), giving " 31". Height 3 never fits, so the search stops at the
    // floor of 6. With start 400 and height 531, 399 and 398 give 532 and 531, and 397 gives 529.
    const Case cases[] = {
        {32, 60, 32, ""},                 // 43 + 1 < 60
        {40, 51, 37, " 39 38 37"},        // 53, 52, 51 + 1 do not fit; 49 does
        {32, 3, 6, " 31 30 29 28 27 26 25 24 23 22 21 20 19 18 17 16 15 14 13 12 11 10 9 8 7 6"},
        {0, 60, 32, ""},
        {-4, 44, 31, " 31"},
        {-2147483647 - 1, 44, 31, " 31"},
        {5, 60, 32, ""},
        {400, 531, 397, " 399 398 397"},
        {401, 60, 32, ""},
        {1000000000, 60, 32, ""},
        {1610612735, 60, 32, ""},
        {2147483647, 60, 32, ""},
    };
    for (const Case& c : cases) {
        const ReadoutFontFit fit = FitReadoutFontSize(c.start, c.height, pixels);
        EXPECT_EQ(fit.Size, c.size) << c.start << "/" << c.height;
        EXPECT_EQ(fit.Steps, c.steps) << c.start << "/" << c.height;
    }
    // The line is the start size, the text, the font name and any steps, then a newline.
    EXPECT_EQ(ReadoutFontLine(32, "DejaVu Sans Mono", FitReadoutFontSize(32, 60, pixels)),
              "32 Found Monospace Font: DejaVu Sans Mono\n");
    EXPECT_EQ(ReadoutFontLine(40, "Noto Mono", FitReadoutFontSize(40, 51, pixels)),
              "40 Found Monospace Font: Noto Mono 39 38 37\n");
    // An empty font name still leaves the space after the colon.
    EXPECT_EQ(ReadoutFontLine(32, "", FitReadoutFontSize(32, 60, pixels)), "32 Found Monospace Font: \n");
    // A pixel height at the top of the int range never fits.
    const ReadoutFontFit huge = FitReadoutFontSize(7, 60, [](int) { return std::numeric_limits<int>::max(); });
    EXPECT_EQ(huge.Size, kMinReadoutFontSize);
    EXPECT_EQ(huge.Steps, " 6");
}

}  // namespace
