// The configuration file through the main window: loading at start, saving
// from the communication window, the start-up font line and the data folder;
// and a start against the simulated supply from a prepared file.
#include "gui/operatorprompt.h"
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "app/psudirs.h"
#include "front/psufrontpf.h"
#include "comm/psucomf.h"
#include "platform/inifile.h"
#include "front/configuration.h"
#include "tests/eventwait.h"
#include "tests/programsteps.h"
#include "tests/simulatedbench.h"
#include "tests/windowprobe.h"
#include "tools/psusim/simulator.h"

#include "ui_TPsuFrontpF.h"
#include "ui_Tpsucomf.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Collects what the desktop opener would be handed.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    // QDesktopServices::setUrlHandler finds this slot by its name and calls it with one QUrl, so
    // the name, the const QUrl& parameter and its place under public slots must stay as they are.
    void Open(const QUrl& url) { urls.push_back(url); }
};

// Captures standard output while alive.
class CoutCapture {
public:
    // Swaps the buffer of std::cout for the string stream's own and keeps the old one, so
    // everything printed while the object lives lands in text_.
    CoutCapture() : old_(std::cout.rdbuf(text_.rdbuf())) {}
    // Puts the old buffer back before text_ is destroyed, because the destructor body runs before
    // the members go. Without this, std::cout would keep writing into a freed buffer.
    ~CoutCapture() { std::cout.rdbuf(old_); }
    // Everything printed since construction, newlines included.
    std::string Text() const { return text_.str(); }

private:
    // Must be declared before old_: members are built in declaration order, and the initialiser of
    // old_ takes text_'s buffer.
    std::ostringstream text_;
    std::streambuf* old_;
};

// Each test gets an empty temporary home for the settings and data folders, so a load starts
// without a file unless the test writes one. The shared folder globals are put back afterwards.
class ConfigWindow : public ::testing::Test, protected SimulatedBench {
protected:
    void SetUp() override {
        // ConfigDir and DataDir are globals shared by every test in the run, so they are saved
        // here and restored in TearDown.
        savedConfigDir = ConfigDir;
        savedDataDir = DataDir;
        // The trailing slash matters: IniPath and the data folder checks join names onto these
        // strings by plain concatenation.
        ConfigDir = home.filePath(QStringLiteral("config/")).toStdString();
        DataDir = home.filePath(QStringLiteral("data/")).toStdString();
        ResetSharedState();
        // Loading sets both, and the font line check at the first start compares against
        // MonospaceFont. Left over from an earlier test, they would change what the load reports.
        WideMode = false;
        MonospaceFont.clear();
        // Answers every box with Ok so no test waits on a dialog. The recorded texts let the tests
        // count the errors reported and read what each one names.
        SetPromptHandler([this](const PromptRequest& r) {
            prompts.push_back(r.text);
            return PromptAnswer::Ok;
        });
    }

    void TearDown() override {
        // Windows are closed while the handler still answers boxes; the handler is cleared only
        // afterwards.
        EXPECT_TRUE(Close());
        SetPromptHandler({});
        ConfigDir = savedConfigDir;
        DataDir = savedDataDir;
        SaveMeasEvery = -1;
    }

    // ConfigDir already ends in a slash, so the file name is appended directly.
    QString IniPath() const { return QString::fromStdString(ConfigDir + IniFileName); }

    // Makes the folder first, then writes the bytes exactly. WriteOnly truncates, so a loop can
    // rewrite the file between starts.
    void WriteIni(const QByteArray& text) const {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(ConfigDir)));
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QByteArray ReadIni() const {
        QFile f(IniPath());
        // An empty array stands for "no readable file", for example when a folder stands at the
        // path.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

    // The windows as the start-up makes them, with the configuration loaded.
    std::string Start() {
        // A fresh pair of windows; the configuration is not read until the call below.
        MakeWindows(false, false);
        // The capture covers only the load, so the returned text is just the font line printed
        // during it.
        CoutCapture out;
        front->LoadConfiguration();
        return out.Text();
    }

    // Removed with the fixture, so no file or folder outlives its test.
    QTemporaryDir home;
    std::string savedConfigDir;
    std::string savedDataDir;
    // Texts of the boxes shown, in order, as recorded by the prompt handler.
    std::vector<std::string> prompts;
};

TEST_F(ConfigWindow, FirstStartWithoutAFileUsesTheDefaultsAndCreatesNoFile) {
    // These four start away from their defaults, so the test proves the load overwrites them and
    // does not pass on values left by an earlier test.
    LinuxLockPort = true;
    ResetOnConnect = false;
    DirForSN = false;
    ThermCoefA = 0;
    const std::string line = Start();
    EXPECT_EQ(UiOf(*comm)->hoste->text(), "");
    EXPECT_EQ(UiOf(*comm)->porte->text(), "115200");
    EXPECT_FALSE(LinuxLockPort);
    EXPECT_TRUE(ResetOnConnect);
    EXPECT_TRUE(DirForSN);
    EXPECT_TRUE(UiOf(*front)->commmn->isEnabled());
    // Exact comparison of doubles holds because the defaults are these same literals, copied and
    // never computed.
    EXPECT_EQ(ThermCoefA, 0.001125308852122);
    EXPECT_EQ(ThermCoefB, 0.000234711863267);
    EXPECT_EQ(ThermCoefC, 8.5663516e-8);
    EXPECT_EQ(SaveMeasEvery, 10);
    EXPECT_EQ(GraphAddEvery, 20);
    EXPECT_FALSE(UiOf(*comm)->autoconnectmn->isChecked());
    EXPECT_EQ(UiOf(*front)->selprgmn->text(), "Program loaded from Quelva configuration...");
    EXPECT_FALSE(UiOf(*front)->frontstb->currentMessage().contains("Loaded configuration"));
    // A first start reads only. No file appears until the save below.
    EXPECT_FALSE(QFile::exists(IniPath()));
    // The settings folder is made ready for a later save.
    EXPECT_TRUE(QDir(QString::fromStdString(ConfigDir)).exists());
    // rfind with position 0 can match only at the start, so this is a starts-with test; 32 is the
    // default readout size.
    EXPECT_EQ(line.rfind("32 Found Monospace Font: " + MonospaceFont, 0), 0u) << line;
    EXPECT_EQ(line.back(), '\n');

    // Saved at once, the file holds the defaults.
    Configuration defaults;
    // The struct's own defaults cover the rest. These fields are taken from the running state,
    // because the save writes what the font search and the multimeter page hold, not a fixed
    // default.
    defaults.MonospaceFont = QString::fromStdString(MonospaceFont);
    defaults.DmmSetAuto = ReadingSnapshot().DmmAutoRange;
    // The multimeter page shows what the multimeter last reported, also before a connection.
    defaults.DmmSetFunc = front->DmmFunctionIndex();
    defaults.DmmSetRange = front->DmmRangeIndex();
    // QAction::trigger runs the save before it returns, so the file can be read on the next line.
    UiOf(*comm)->saveccfgmn->trigger();
    EXPECT_EQ(ReadConfiguration(IniFile(IniPath())), defaults);
}

TEST_F(ConfigWindow, LoadSpreadsTheValuesOverWindowsAndSettings) {
    // InitString1 to 4 and several program keys are missing, so the load must keep defaults for
    // absent keys while applying the present ones.
    WriteIni("[Device]\n"
             "Address=/dev/ttyACM3\nPort=9600\nLinuxLockPort=1\nInitString0=SYST:REM\nInitString5=*CLS\n"
             "ResetOnConnect=0\nRestoreDMMSettings=1\nDmmSetAuto=1\nDmmSetFunc=2\nDmmSetRange=4\n"
             "RestartProgramAtEnd=1\nCurrentFilter=1\nConnectAutomatically=1\nSaveMeasEvery=-1\nGraphAddEvery=250\n"
             "[Program]\n"
             "TaskbarVAW=1\nOnOutClearStat=1\nDirForSN=true\nEnableComm=0\nThermCoefA=0.5\nDefaultWatt=1500\n"
             "DisplaysFontSize=28\nMonospaceFont=Courier\n");
    const std::string line = Start();
    EXPECT_EQ(UiOf(*comm)->hoste->text(), "/dev/ttyACM3");
    EXPECT_EQ(UiOf(*comm)->porte->text(), "9600");
    EXPECT_TRUE(LinuxLockPort);
    EXPECT_EQ(InitStrings[0].get(), "SYST:REM");
    // An absent init string reads as empty, not as a neighbour's value.
    EXPECT_EQ(InitStrings[1].get(), "");
    EXPECT_EQ(InitStrings[5].get(), "*CLS");
    EXPECT_FALSE(ResetOnConnect);
    EXPECT_TRUE(UiOf(*comm)->RestoreDmmSetMN->isChecked());
    EXPECT_TRUE(DmmSetAuto);
    EXPECT_EQ(DmmSetFunc, 2);
    EXPECT_EQ(DmmSetRange, 4);
    EXPECT_TRUE(UiOf(*comm)->prgrestartmn->isChecked());
    EXPECT_TRUE(UiOf(*front)->cur_filter_mn->isChecked());
    EXPECT_TRUE(CurrentFilter);
    EXPECT_TRUE(UiOf(*comm)->autoconnectmn->isChecked());
    EXPECT_EQ(SaveMeasEvery, -1);
    EXPECT_EQ(GraphAddEvery, 250);
    EXPECT_TRUE(UiOf(*front)->vatittlemn->isChecked());
    EXPECT_TRUE(UiOf(*front)->OnOutpuClearStatMN->isChecked());
    // Only a number counts for this key: "true" reads as false.
    EXPECT_FALSE(DirForSN);
    // EnableComm=0 shows up as the communication menu item being disabled.
    EXPECT_FALSE(UiOf(*front)->commmn->isEnabled());
    EXPECT_EQ(ThermCoefA, 0.5);
    EXPECT_EQ(MonospaceFont, "Courier");
    // The font reaches the readouts, the statistics values and the log.
    EXPECT_EQ(UiOf(*front)->stata->font().family(), "Courier");
    EXPECT_EQ(WindowProbe::StatisticsValueFont(*front).family(), "Courier");
    EXPECT_EQ(UiOf(*comm)->LogMemo->font().family(), "Courier");
    EXPECT_EQ(UiOf(*front)->frontstb->currentMessage(), " Loaded configuration: Quelva-PSU.ini");
    EXPECT_EQ(line.rfind("28 Found Monospace Font: Courier", 0), 0u) << line;

    // Saved again, the values come back as they were read.
    const Configuration loaded = ReadConfiguration(IniFile(IniPath()));
    UiOf(*comm)->saveccfgmn->trigger();
    Configuration saved = ReadConfiguration(IniFile(IniPath()));
    // The file holds DefaultWatt in thousandths: 1500 reads as 1.5 and is written back as 1500.
    EXPECT_EQ(saved.DefaultWatt, 1.5);
    EXPECT_EQ(saved.DisplaysFontSize, 28);
    EXPECT_FALSE(saved.EnableComm);
    EXPECT_FALSE(saved.DirForSN);
    // These three come from the multimeter page at save time, not from the file, so they are
    // copied over before the whole-struct comparison.
    saved.DmmSetAuto = loaded.DmmSetAuto;  // the save takes the multimeter's own flag
    saved.DmmSetFunc = loaded.DmmSetFunc;  // and its radio buttons
    saved.DmmSetRange = loaded.DmmSetRange;
    EXPECT_EQ(saved, loaded);
}

TEST_F(ConfigWindow, ReadoutSizeStepsDownUntilItFitsAndSaysSoOnStandardOutput) {
    // Size written to the file, and whether the font line should list smaller sizes tried.
    struct Case {
        int size;
        bool steps;
    };
    // Sizes outside 6 to 400 points start from 32.
    for (const Case c : {Case{32, false}, Case{40, true}, Case{200, true}, Case{0, false}, Case{-5, false},
                         Case{1000000000, false}, Case{2147483647, false}}) {
        // The same font family each time, so only the size changes between rounds.
        WriteIni(QStringLiteral("[Program]\nDisplaysFontSize=%1\nMonospaceFont=DejaVu Sans Mono\n").arg(c.size).toUtf8());
        const std::string line = Start();
        // Mirrors the reader's range rule: 200 starts at 200, while 0, -5 and the two huge values
        // start at 32.
        const int start = c.size >= 6 && c.size <= 400 ? c.size : 32;
        const std::string head = std::to_string(start) + " Found Monospace Font: DejaVu Sans Mono";
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        // A line with no steps is exactly the head plus its newline, head.size() + 1 characters. A
        // longer line means sizes were listed.
        EXPECT_EQ(line.size() > head.size() + 1, c.steps) << line;
        EXPECT_EQ(line.back(), '\n');
        // The fitted read-outs leave a pixel of room, and the last size tried is the one used.
        const int pixels = UiOf(*front)->stata->font().pixelSize();
        // The fit rule: the chosen pixel size plus one must stay below the readout's height.
        EXPECT_LT(pixels + 1, UiOf(*front)->stata->height()) << line;
        EXPECT_EQ(UiOf(*front)->statv->font().pixelSize(), pixels);
        EXPECT_EQ(UiOf(*front)->statp->font().pixelSize(), pixels);
        EXPECT_EQ(UiOf(*front)->statr->font().pixelSize(), pixels);
        // The next round builds new windows from the new file. The pointers are nulled so later
        // code sees no windows.
        delete front;
        front = nullptr;
        delete comm;
        comm = nullptr;
    }
}

TEST_F(ConfigWindow, UnreadableFileIsReportedAndTheDefaultsAreUsed) {
    // A folder at the file's path makes the read fail without any permission tricks.
    ASSERT_TRUE(QDir().mkpath(IniPath()));  // a folder where the file should be
    Start();
    // Printed on failure so the actual status text shows in the test log.
    EXPECT_TRUE(UiOf(*front)->frontstb->currentMessage().startsWith(" Cannot read configuration: "))
        << UiOf(*front)->frontstb->currentMessage().toStdString();
    EXPECT_EQ(UiOf(*comm)->porte->text(), "115200");
    EXPECT_TRUE(DirForSN);

    // Nor is it replaced by a save.
    UiOf(*comm)->saveccfgmn->trigger();
    // The save reports its failure in one box naming the file. The folder still stands, so nothing
    // replaced it.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("Quelva-PSU.ini"), std::string::npos) << prompts[0];
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());
}

TEST_F(ConfigWindow, SaveKeepsForeignContentAndWritesWhatTheWindowsHold) {
    // A hand-written comment, an unknown key in a known section and an unknown section. All of
    // them must come through the save.
    WriteIni("; written by hand\n"
             "[Device]\n"
             "Address=/dev/ttyUSB7\n"
             "Vendor=keep\n"
             "\n"
             "[Notes]\n"
             "Bench=3\n"
             "[Program]\n"
             "MonospaceFont=Courier\n"
             "DefaultWatt=1500\n");
    Start();
    // Changed after the load, so the file must show the window's and globals' current values, not
    // what was read.
    UiOf(*comm)->porte->setText(QStringLiteral("9600"));
    UiOf(*comm)->prgrestartmn->setChecked(true);
    InitStrings[2] = "SYST:BEEP";
    ThermCoefC = 1.25e-7;
    // The multimeter values depend on what the page holds at this moment, so they are read just
    // before saving.
    const bool autoRange = ReadingSnapshot().DmmAutoRange;
    const std::string function = std::to_string(front->DmmFunctionIndex());
    const std::string range = std::to_string(front->DmmRangeIndex());
    UiOf(*comm)->saveccfgmn->trigger();
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(UiOf(*front)->frontstb->currentMessage(), " Saved configuration: Quelva-PSU.ini");
    // Traced from the text: keys already in the file keep their place (Address, MonospaceFont,
    // DefaultWatt), and missing keys go after the last line of their section. The foreign lines
    // stay put, the exponent is written with a capital E, and a new Curve section comes last.
    EXPECT_EQ(ReadIni().toStdString(),
              std::string("; written by hand\n"
                          "[Device]\n"
                          "Address=/dev/ttyUSB7\n"
                          "Vendor=keep\n"
                          "Port=9600\n"
                          "LinuxLockPort=0\n"
                          "ResetOnConnect=1\n"
                          "RestartProgramAtEnd=1\n"
                          "CurrentFilter=0\n"
                          "ConnectAutomatically=0\n"
                          "SaveMeasEvery=10\n"
                          "GraphAddEvery=20\n"
                          "RestoreDMMSettings=0\n"
                          "DmmSetAuto=") + (autoRange ? "1" : "0") + "\n"
                          "DmmSetFunc=" + function + "\n"
                          "DmmSetRange=" + range + "\n"
                          "InitString0=\n"
                          "InitString1=\n"
                          "InitString2=SYST:BEEP\n"
                          "InitString3=\n"
                          "InitString4=\n"
                          "InitString5=\n"
                          "\n"
                          "[Notes]\n"
                          "Bench=3\n"
                          "[Program]\n"
                          "MonospaceFont=Courier\n"
                          "DefaultWatt=1500\n"
                          "TaskbarVAW=0\n"
                          "OnOutClearStat=0\n"
                          "DirForSN=1\n"
                          "EnableComm=1\n"
                          "WideWindow=0\n"
                          "DisplaysFontSize=32\n"
                          "ThermCoefA=0.001125308852122\n"
                          "ThermCoefB=0.000234711863267\n"
                          "ThermCoefC=1.25E-7\n"
                          "\n"
                          // A file without a program gives the table two unset steps, saved as they are.
                          "[Curve]\n"
                          "Duration001=-1\nVolt001=-1\nAmpe001=-1\n"
                          "Duration002=-1\nVolt002=-1\nAmpe002=-1\n");
}

TEST_F(ConfigWindow, ProgramComesFromTheCurveSectionAndASaveWritesOnlyTheTablesSteps) {
    // Ten steps, numbered 001 to 010 by arg(i, 3, 10, '0'). Step i lasts 10*i, asks for 1000*i in
    // volts times a thousand, and 100 for current.
    QByteArray text = "[Device]\nPort=9600\n[Curve]\n";
    for (int i = 1; i <= 10; ++i) {
        text += QStringLiteral("Duration%1=%2\nVolt%1=%3\nAmpe%1=100\n")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg(10 * i)
                    .arg(1000 * i)
                    .toUtf8();
    }
    // A section after Curve, to see where the save puts each of them.
    text += "[Notes]\nBench=3\n";
    WriteIni(text);
    Start();
    ASSERT_EQ(front->ProgramSteps().size(), 10u);
    // Index 9 is step 010: duration 10*10 = 100, and Volt010=10000 reads as 10.0 V.
    EXPECT_EQ(front->ProgramSteps()[9].Duration, 100);
    EXPECT_DOUBLE_EQ(front->ProgramSteps()[9].Voltage, 10.0);
    EXPECT_EQ(UiOf(*front)->vacurvesg->rowCount(), 10);

    // Replaces the table's ten steps with three. StepOf(5, 2.5, 0.25) is saved as Duration001=5,
    // Volt001=2500, Ampe001=250.
    front->LoadProgramSteps({StepOf(5, 2.5, 0.25), StepOf(6, 3.5, 0.25), StepOf(7, 4.5, 0.25)});
    UiOf(*comm)->saveccfgmn->trigger();
    EXPECT_TRUE(prompts.empty());
    const QByteArray saved = ReadIni();
    // The save leaves Notes as it was.
    EXPECT_TRUE(saved.contains("[Notes]\nBench=3\n"));
    // The file ends with a Curve section holding only the three steps, so steps 004 to 010 from
    // the old file are gone.
    EXPECT_TRUE(saved.endsWith("[Curve]\n"
                               "Duration001=5\nVolt001=2500\nAmpe001=250\n"
                               "Duration002=6\nVolt002=3500\nAmpe002=250\n"
                               "Duration003=7\nVolt003=4500\nAmpe003=250\n"))
        << saved.toStdString();
}

// The unset steps of a file without a program are -0.001 V and -0.001 A:
// they never become the set-points, and the output comes on with the ones
// the window started with.
TEST_F(ConfigWindow, TheUnsetStepsOfAFileWithoutAProgramNeverBecomeSetPoints) {
    WriteIni("[Device]\nPort=115200\n");
    Start();
    // No Curve section still gives the table two steps, both unset.
    ASSERT_EQ(front->ProgramSteps().size(), 2u);
    // The set-points stay at the window's start values, not the unset -0.001.
    EXPECT_EQ(SetVoltage, 1.0);
    EXPECT_EQ(SetCurrent, 0.1);
    EXPECT_EQ(UiOf(*front)->frontstb->currentMessage(), " Loaded configuration: Quelva-PSU.ini");
    // The show runs the first-show steps, and their end is waited for before the edits are
    // checked.
    front->show();
    ASSERT_TRUE(WaitUntil([] { return FirstShowDone; }));
    EXPECT_EQ(UiOf(*front)->volted->text(), "1.000");
    EXPECT_EQ(UiOf(*front)->amped->text(), "0.100");

    ASSERT_TRUE(StartSupply()) << sim->StartError();
    ASSERT_TRUE(Connect());
    // Turning the output on sends the set-points together with the output command, which is what
    // the wait below looks for.
    UiOf(*front)->OutputMN->trigger();
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> texts = sim->ReceivedTexts();
        return std::ranges::find(texts, "volt 1.000;curr 0.100;output 1") != texts.end();
    }));
    // No minus sign in any line sent, so no -0.001 ever reached the supply.
    for (const std::string& line : sim->ReceivedTexts())
        EXPECT_EQ(line.find('-'), std::string::npos) << line;
    EXPECT_EQ(sim->State().setVoltage, 1.0);
}

// Before a supply is known its maxima are too: a typo of 99 V in the first
// step becomes the start-up set-point, and identification of a 30 V supply
// takes it back before the output can come on with it.
TEST_F(ConfigWindow, AStartUpStepBeyondTheIdentifiedSupplyNeverReachesIt) {
    // Volt001=99000 is 99 V in the file's thousandths. The second step, 5 V, is in range.
    WriteIni("[Device]\nPort=115200\n[Curve]\nDuration001=10\nVolt001=99000\nAmpe001=500\n"
             "Duration002=10\nVolt002=5000\nAmpe002=500\n");
    Start();
    // Before any supply is identified there is no maximum, so 99 V is taken as the start-up
    // set-point.
    EXPECT_EQ(SetVoltage, 99.0);
    front->show();
    ASSERT_TRUE(WaitUntil([] { return FirstShowDone; }));

    // The model is named so the status message can report it.
    psusim::SimulatorOptions options = DefaultSupply();
    options.device.model = "SPE3102";
    ASSERT_TRUE(StartSupply(options)) << sim->StartError();
    ASSERT_TRUE(Connect());
    // Identification on connecting drops the 99 V set-point back to the window's start values.
    EXPECT_EQ(SetVoltage, 1.0);
    EXPECT_EQ(SetCurrent, 0.1);
    EXPECT_EQ(UiOf(*front)->volted->text(), "1.000");
    EXPECT_EQ(UiOf(*front)->frontstb->currentMessage(),
              " Set-points 99.000 V, 0.500 A out of range for SPE3102: not applied ");
    UiOf(*front)->OutputMN->trigger();
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> texts = sim->ReceivedTexts();
        return std::ranges::find(texts, "volt 1.000;curr 0.100;output 1") != texts.end();
    }));
    // Checked over every line received, so 99 V was never sent at any point.
    for (const std::string& line : sim->ReceivedTexts()) EXPECT_EQ(line.find("volt 99"), std::string::npos) << line;
}

TEST_F(ConfigWindow, ACellThatIsNotANumberStopsTheSaveBeforeTheFileIsTouched) {
    // Kept to compare byte for byte after the failed save.
    const QByteArray text = "[Device]\nPort=9600\n[Curve]\nDuration001=10\nVolt001=5000\nAmpe001=100\n";
    WriteIni(text);
    Start();
    // A marker: a failed save must leave the status text alone.
    UiOf(*front)->frontstb->showMessage(QStringLiteral(" before"));
    {
        // Text the grid holds but has not committed yet.
        const QSignalBlocker uncommitted(UiOf(*front)->vacurvesg);
        // Row 0 is step 1, and column 3 is the one the box calls V. "5,5x" cannot be read as a
        // number.
        UiOf(*front)->vacurvesg->item(0, 3)->setText(QStringLiteral("5,5x"));
    }
    UiOf(*comm)->saveccfgmn->trigger();
    ASSERT_EQ(prompts.size(), 1u);
    // The box names the step and column, so the operator can find the cell.
    EXPECT_NE(prompts[0].find("step 1, column V"), std::string::npos) << prompts[0];
    // Identical bytes: the save stopped before opening the file.
    EXPECT_EQ(ReadIni(), text);
    EXPECT_EQ(UiOf(*front)->frontstb->currentMessage(), " before");
}

TEST_F(ConfigWindow, FailedSaveSaysWhyAndLeavesTheStatusText) {
    Start();
    UiOf(*front)->frontstb->showMessage(QStringLiteral(" before"));
    // The settings folder cannot be made: a file stands where its parent should be.
    QFile blocker(home.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Changed only after the load, which used the real folder. TearDown puts the saved folder
    // back.
    ConfigDir = home.filePath(QStringLiteral("blocker/config/")).toStdString();
    UiOf(*comm)->saveccfgmn->trigger();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("Quelva-PSU.ini"), std::string::npos) << prompts[0];
    EXPECT_EQ(UiOf(*front)->frontstb->currentMessage(), " before");
}

TEST_F(ConfigWindow, DataFolderIsHandedToTheDesktopOpener) {
    UrlCatcher catcher;
    // Routes file URLs given to QDesktopServices::openUrl to the catcher instead of a real file
    // manager.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    Start();
    struct Case {
        bool perDevice;
        const char* model;
        const char* serial;
        std::string folder;
    };
    // A folder per device is used only when both names are known. The last case shows slashes and
    // the leading dots of "../.." turned into underscores, so the folder stays under Measured.
    const Case cases[] = {
        {false, "SPM3103", "2305117", DataDir + "Measured"},
        {true, "SPM3103", "2305117", DataDir + "Measured/SPM3103/2305117"},
        {true, "", "", DataDir + "Measured"},
        // Names from the supply never leave the measurement folder.
        {true, "../..", "a/b", DataDir + "Measured/___../a_b"},
    };
    for (const Case& c : cases) {
        DirForSN = c.perDevice;
        ModelName = c.model;
        SerialNumber = c.serial;
        catcher.urls.clear();
        UiOf(*front)->opendatadirmn->trigger();
        // Each trigger hands over exactly one URL.
        ASSERT_EQ(catcher.urls.size(), 1u);
        // cleanPath on both sides, so trailing or doubled slashes do not count as a difference.
        EXPECT_EQ(QDir::cleanPath(catcher.urls[0].toLocalFile()).toStdString(), QDir::cleanPath(QString::fromStdString(c.folder)).toStdString());
    }
    // The catcher is a local object, so the handler is removed before it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Device names are globals, so they are emptied for later tests.
    ModelName = "";
    SerialNumber = "";
}

TEST_F(ConfigWindow, WithoutAFileManagerTheStatusBarNamesTheDataFolder) {
    Start();
    // No opener on the search path (the offscreen platform has none anyway).
    QTemporaryDir emptyBin;
    const QByteArray path = qgetenv("PATH");
    // An empty folder as the whole search path, so no opener program can be found.
    qputenv("PATH", emptyBin.path().toLocal8Bit());
    DirForSN = true;
    ModelName = "SPM3103";
    SerialNumber = "2305117";
    UiOf(*front)->frontstb->showMessage(QStringLiteral(" before"));
    UiOf(*front)->opendatadirmn->trigger();
    // Restored at once, before any check, so the rest of the run has its search path back.
    qputenv("PATH", path);
    // The failure names the folder it would have opened.
    EXPECT_EQ(UiOf(*front)->frontstb->currentMessage().toStdString(),
              " Could not open the data folder: " + DataDir + "Measured/SPM3103/2305117");
    ModelName = "";
    SerialNumber = "";
}

// The start as the program entry makes it: a prepared file with the
// simulated supply's device, automatic connection and the wide layout.
TEST_F(ConfigWindow, PreparedFileStartsWideAndConnectedAndASaveChangesOnlyWhatChanged) {
    psusim::SimulatorOptions options;
    options.device.model = "SPM3103";
    options.device.serialNumber = "2305117";
    // Started directly, so its slave path is known and can be written into the file's Address.
    sim = std::make_unique<psusim::Simulator>(options);
    ASSERT_TRUE(sim->Start()) << sim->StartError();
    // A comment line, blank lines, an unknown key and an unknown section, all of which the save
    // must keep in their order.
    const QByteArray prepared = "; bench 3\n"
                                "[Device]\n"
                                "Address=" + QByteArray::fromStdString(sim->SlavePath()) + "\n"
                                "Port=115200\n"
                                "ConnectAutomatically=1\n"
                                "SaveMeasEvery=-1\n"
                                "RestoreDMMSettings=1\n"
                                "DmmSetFunc=1\n"
                                "DmmSetRange=3\n"
                                "Vendor=keep\n"
                                "\n"
                                "[Program]\n"
                                "WideWindow=1\n"
                                "MonospaceFont=DejaVu Sans Mono\n"
                                "\n"
                                "[Notes]\n"
                                "Bench=3\n";
    WriteIni(prepared);
    Start();
    // Does what the program entry does: with automatic connection and Shift not held, it posts
    // "detailed log off" and then "connect" to the communication window. They are handled in that
    // order.
    if (comm->ConnectsAutomatically() && !ShiftDown) {
        winmsg::PostMessage(CommHandle, CommMessage, cwDetailedLogOff, 0);
        winmsg::PostMessage(CommHandle, CommMessage, cwConnect, 0);
    }
    front->show();
    ASSERT_TRUE(WaitUntil([&] {
        return FirstShowDone && WideMode && Connected && front->windowTitle().contains(QStringLiteral("2305117"));
    })) << front->windowTitle().toStdString();
    // The wide layout shows as a window wider than 520.
    EXPECT_GT(front->width(), 520);
    // The saved multimeter choice is sent after connecting, and the page follows the supply's report.
    const auto sentInOrder = [&] {
        const std::vector<std::string> sent = sim->ReceivedTexts();
        // The range is searched only from the function command onward, so it must be sent after
        // the function. The file's DmmSetFunc=1 and DmmSetRange=3 come out as these two commands.
        const auto function = std::find(sent.begin(), sent.end(), "func:volt:ac");
        return function != sent.end() && std::find(function, sent.end(), "volt:ac:rang 20") != sent.end();
    };
    EXPECT_TRUE(WaitUntil(sentInOrder)) << ::testing::PrintToString(sim->ReceivedTexts());
    EXPECT_TRUE(WaitUntil([&] { return front->DmmFunctionIndex() == 1 && front->DmmRangeIndex() == 3; }));

    // The only change made before saving; the file checks below look for it.
    UiOf(*comm)->prgrestartmn->setChecked(true);
    UiOf(*comm)->saveccfgmn->trigger();
    EXPECT_TRUE(prompts.empty());

    // Every line of the prepared file is still there, in its order.
    const QList<QByteArray> saved = ReadIni().split('\n');
    // A cursor into the saved lines that only moves forward.
    qsizetype at = 0;
    for (const QByteArray& line : prepared.split('\n')) {
        while (at < saved.size() && saved[at] != line) ++at;
        EXPECT_LT(at, saved.size()) << "lost: " << line.toStdString();
    }
    const IniFile ini(IniPath());
    // The one setting changed in the window is saved; the checks after it are values carried over
    // from the prepared file.
    EXPECT_TRUE(ini.ReadBool("Device", "RestartProgramAtEnd", false));
    EXPECT_TRUE(ini.ReadBool("Program", "WideWindow", false));
    EXPECT_TRUE(ini.ReadBool("Device", "ConnectAutomatically", false));
    EXPECT_EQ(ini.ReadString("Device", "Address", ""), QString::fromStdString(sim->SlavePath()));
    EXPECT_EQ(ini.ReadInteger("Device", "SaveMeasEvery", 0), -1);
    EXPECT_EQ(ini.ReadInteger("Device", "DmmSetFunc", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Device", "DmmSetRange", -1), 3);
    // Connecting set these globals from the file, so they are cleared for later tests.
    DmmSetFunc = 0;
    DmmSetRange = 0;
}

}  // namespace

#include "test_front_config.moc"
