// The main window and the communication window driving the simulated supply
// on a pseudo-terminal: identification, read-outs, set-points, slow change,
// wheel, output switch, protection colours and a program played on it.
#include "gui/operatorprompt.h"
#include "app/psudirs.h"
#include "tests/eventwait.h"
#include "tests/mouseinput.h"
#include "tests/simulatedbench.h"
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "app/psuformat.h"
#include "front/programfile.h"
#include "front/programfiledialog.h"
#include "front/psufrontpf.h"
#include "comm/psucomf.h"
#include "tools/psusim/simulator.h"

#include "ui_TPsuFrontpF.h"
#include "tests/windowprobe.h"
#include "ui_Tpsucomf.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTableWidgetItem>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace {

void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    // Released with Shift already up, as an operator does.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void Type(QWidget* w, const QString& text) {
    for (QChar c : text) SendKey(w, 0, Qt::NoModifier, QString(c));
}

void Wheel(QWidget* w, int steps) { TurnWheel(w, QPointF(w->width() / 2.0, w->height() / 2.0), steps); }

bool IsSetpoint(const std::string& line) { return line.rfind("volt ", 0) == 0; }
double VoltsOf(const std::string& setpoint) { return std::stod(setpoint.substr(5)); }

QString Readout(double value, const char* unit) {
    return QString::fromStdString(FormatReadout(value)) + QString::fromUtf8(unit);
}

class FrontE2E : public ::testing::Test, protected SimulatedBench {
protected:
    void SetUp() override {
        ResetSharedState();
        PollInterval = 80;
        MeasurementInterval = 190;
        SetPromptHandler([](const PromptRequest&) { return PromptAnswer::Yes; });
        ASSERT_TRUE(MakeWindows(false));
        ASSERT_TRUE(StartSupply()) << sim->StartError();
        ASSERT_TRUE(Connect()) << "title " << front->windowTitle().toStdString();
    }

    void TearDown() override {
        EXPECT_TRUE(Close());
        SetPromptHandler({});
    }

    std::vector<std::string> Setpoints() const {
        std::vector<std::string> out;
        for (const std::string& line : sim->ReceivedTexts())
            if (IsSetpoint(line)) out.push_back(line);
        return out;
    }

    // Waits until the simulator has answered a few more polls, so that
    // anything the window was about to send has arrived.
    void Settle(int polls = 4) {
        const int until = sim->PollCount() + polls;
        ASSERT_TRUE(WaitUntil([&] { return sim->PollCount() >= until; }));
    }

    // Types a value into an editor and confirms it.
    void Enter(QLineEdit* editor, const QString& value, bool shift) {
        editor->clear();
        Type(editor, value);
        SendKey(editor, Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier, QStringLiteral("\r"));
    }

    bool WaitForSetpoint(const std::string& line) {
        return WaitUntil([&] {
            const auto s = Setpoints();
            return !s.empty() && s.back() == line;
        });
    }

    // The read-outs show what the simulator measures.
    bool ReadoutsMatchSimulator() {
        const psusim::OutputReading r = sim->Measure();
        return UiOf(*front)->statv->text() == Readout(r.voltage, "V") &&
               UiOf(*front)->stata->text() == Readout(r.current, "A") &&
               UiOf(*front)->statp->text() == Readout(r.voltage * r.current, "W");
    }

    bool ShowsMode(int mode) {
        const bool cv = !UiOf(*front)->vliml->isHidden();
        const bool cc = !UiOf(*front)->aliml->isHidden();
        return mode == 1 ? (cv && !cc) : (cc && !cv);
    }

    void Screenshot(const QString& name) {
        const QString dir = QStringLiteral(QUELVA_BINARY_DIR "/screenshots/");
        QDir().mkpath(dir);
        EXPECT_TRUE(front->grab().save(dir + name));
    }

};

TEST_F(FrontE2E, IdentificationShowsModelMaximaAndInformation) {
    const psusim::DeviceState dev = sim->State();
    EXPECT_EQ(front->windowTitle(), QStringLiteral("Quelva Controller: SPM3103 2305117"));
    EXPECT_EQ(comm->windowTitle(), QStringLiteral("PSU Communication: SPM3103 2305117"));
    EXPECT_EQ(UiOf(*front)->voltsb->maximum(), 302);
    EXPECT_EQ(UiOf(*front)->ampssb->maximum(), 1002);

    const QString expected =
        QStringLiteral("Port: ") + QString::fromStdString(sim->SlavePath()) + QStringLiteral(" @ 115200\n\n") +
        QStringLiteral("IDN:   OWON,SPM3103,2305117,FV:V3.1.2\n") + QStringLiteral("Model: SPM3103\n") +
        QStringLiteral("Max. Voltage:    30.000 V\n") + QStringLiteral("Max. Current:    10.000 A\n") +
        QStringLiteral("Max. Power:     300.000 W\n") + QStringLiteral("Limit Volt.:  ") +
        QString::fromStdString(FormatFixed(dev.limitVoltage, 3, 9)) + QStringLiteral(" V\n") +
        QStringLiteral("Limit Curr.:  ") + QString::fromStdString(FormatFixed(dev.limitCurrent, 3, 9)) +
        QStringLiteral(" A");
    EXPECT_EQ(UiOf(*front)->psuinfost->toPlainText(), expected);
    EXPECT_EQ(UiOf(*front)->tabInfo->currentWidget(), UiOf(*front)->tabdmm);

    // Output off: the simulator measures nothing, and so do the read-outs.
    EXPECT_TRUE(WaitUntil([&] { return ReadoutsMatchSimulator(); }));
    EXPECT_FALSE(DisplayBusy);
}

TEST_F(FrontE2E, TypingOverTheVoltageShownAtStartSendsWhatWasTyped) {
    front->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return UiOf(*front)->volted->hasFocus(); }));
    EXPECT_EQ(UiOf(*front)->volted->text(), QStringLiteral("1.000"));
    EXPECT_EQ(UiOf(*front)->volted->selectedText(), QStringLiteral("1.000"));
    Type(UiOf(*front)->volted, QStringLiteral("12"));
    SendKey(UiOf(*front)->volted, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(WaitUntil([&] { return !Setpoints().empty() && VoltsOf(Setpoints().back()) == 12.0; }))
        << (Setpoints().empty() ? std::string("no set-point") : Setpoints().back());
}

TEST_F(FrontE2E, OutputSwitchModesReadoutsAndProtection) {
    Enter(UiOf(*front)->volted, QStringLiteral("12"), true);
    ASSERT_TRUE(WaitForSetpoint("volt 12.000;curr 0.100;output 0"));

    UiOf(*front)->OutputMN->trigger();
    ASSERT_TRUE(WaitForSetpoint("volt 12.000;curr 0.100;output 1"));
    EXPECT_TRUE(WaitUntil([&] { return sim->State().output; }));

    // 0.1 A into 10 ohm: constant current at 1 V.
    ASSERT_TRUE(WaitUntil([&] { return ShowsMode(2) && ReadoutsMatchSimulator(); }))
        << UiOf(*front)->statv->text().toStdString() << " " << UiOf(*front)->stata->text().toStdString();
    EXPECT_EQ(UiOf(*front)->OutputMN->text(), QStringLiteral("&OUTPUT !"));
    EXPECT_TRUE(OutputOn);
    Screenshot(QStringLiteral("front_cc.png"));

    // 2 A allowed: constant voltage, 1.2 A.
    Enter(UiOf(*front)->amped, QStringLiteral("2"), true);
    ASSERT_TRUE(WaitForSetpoint("volt 12.000;curr 2.000;output 1"));
    ASSERT_TRUE(WaitUntil([&] { return ShowsMode(1) && ReadoutsMatchSimulator(); }))
        << UiOf(*front)->statv->text().toStdString() << " " << UiOf(*front)->stata->text().toStdString();
    EXPECT_EQ(UiOf(*front)->stata->text(), QStringLiteral(" 1.200A"));
    EXPECT_EQ(UiOf(*front)->statr->text(), QStringLiteral("10.000\u03A9"));
    Screenshot(QStringLiteral("front_cv.png"));

    // Over-voltage and over-temperature flags turn their read-outs red.
    const QColor red(255, 0, 0);
    EXPECT_NE(UiOf(*front)->statv->palette().color(QPalette::WindowText), red);
    sim->SetProtectionFlags(true, false, true);
    ASSERT_TRUE(WaitUntil([&] { return UiOf(*front)->statv->palette().color(QPalette::WindowText) == red; }));
    EXPECT_EQ(UiOf(*front)->statp->palette().color(QPalette::WindowText), red);
    EXPECT_NE(UiOf(*front)->stata->palette().color(QPalette::WindowText), red);
    EXPECT_EQ(UiOf(*front)->statuslabel->text(), QStringLiteral(" TEMP"));
    Screenshot(QStringLiteral("front_protection.png"));
    sim->SetProtectionFlags(false, false, false);
    ASSERT_TRUE(WaitUntil([&] { return UiOf(*front)->statv->palette().color(QPalette::WindowText) != red; }));

    UiOf(*front)->OutputMN->trigger();
    ASSERT_TRUE(WaitForSetpoint("volt 12.000;curr 2.000;output 0"));
    EXPECT_TRUE(WaitUntil([&] { return !OutputOn && UiOf(*front)->OutputMN->text() == QStringLiteral("&output"); }));
}

TEST_F(FrontE2E, SlowChangeSendsFiftySetpointsAndShiftEnterOne) {
    // A ramp makes one step per shown measurement: showing them often keeps the 50 steps quick.
    PollInterval = 5;
    MeasurementInterval = 30;
    UiOf(*front)->animateMN->setChecked(true);
    Settle();
    sim->ClearReceivedLines();

    Enter(UiOf(*front)->volted, QStringLiteral("12"), false);
    EXPECT_TRUE(front->Ramping());
    ASSERT_TRUE(WaitUntil([&] { return !front->Ramping(); }, 40000));
    Settle();
    const std::vector<std::string> ramp = Setpoints();
    // Fifty steps; on a busy machine a step still waiting for the link is
    // replaced by the next one, so fewer may reach the wire, never more.
    ASSERT_LE(ramp.size(), 50u);
    ASSERT_GE(ramp.size(), 25u);
    EXPECT_EQ(ramp.back(), "volt 12.000;curr 0.100;output 0");
    for (std::size_t k = 1; k < ramp.size(); ++k) EXPECT_LT(VoltsOf(ramp[k - 1]), VoltsOf(ramp[k])) << k;
    EXPECT_EQ(UiOf(*front)->volted->text(), QStringLiteral("12"));
    EXPECT_EQ(UiOf(*front)->voltsb->value(), 120);

    sim->ClearReceivedLines();
    Enter(UiOf(*front)->volted, QStringLiteral("5"), true);
    EXPECT_FALSE(front->Ramping());
    ASSERT_TRUE(WaitForSetpoint("volt 5.000;curr 0.100;output 0"));
    Settle();
    EXPECT_EQ(Setpoints().size(), 1u);
}

TEST_F(FrontE2E, WheelOverVoltageEditor) {
    Enter(UiOf(*front)->volted, QStringLiteral("12"), true);
    ASSERT_TRUE(WaitForSetpoint("volt 12.000;curr 0.100;output 0"));
    EXPECT_EQ(UiOf(*front)->voltsb->value(), 120);

    Wheel(UiOf(*front)->volted, 1);
    ASSERT_TRUE(WaitForSetpoint("volt 12.100;curr 0.100;output 0"));
    EXPECT_EQ(UiOf(*front)->voltsb->value(), 121);
    EXPECT_EQ(UiOf(*front)->volted->text(), QStringLiteral("12.100"));
}

TEST_F(FrontE2E, TypedValues) {
    // Beyond 110 % of the maximum: the maximum.
    Enter(UiOf(*front)->volted, QStringLiteral("34"), true);
    ASSERT_TRUE(WaitForSetpoint("volt 30.000;curr 0.100;output 0"));
    EXPECT_EQ(UiOf(*front)->volted->text(), QStringLiteral("30"));

    // Rounded, not truncated: 0.57 A is position 57.
    Enter(UiOf(*front)->amped, QStringLiteral("0.57"), true);
    ASSERT_TRUE(WaitForSetpoint("volt 30.000;curr 0.570;output 0"));
    EXPECT_EQ(UiOf(*front)->ampssb->value(), 57);

    // Not a number: nothing is sent and the editor shows the set-point again.
    Settle();
    const std::size_t before = Setpoints().size();
    Enter(UiOf(*front)->amped, QStringLiteral("-"), true);
    EXPECT_EQ(UiOf(*front)->amped->text(), QStringLiteral("0.57"));
    Settle();
    EXPECT_EQ(Setpoints().size(), before);
}

TEST_F(FrontE2E, StatisticsPageCountsClearsAndPauses) {
    Enter(UiOf(*front)->volted, QStringLiteral("12"), true);
    Enter(UiOf(*front)->amped, QStringLiteral("2"), true);
    UiOf(*front)->OutputMN->trigger();
    ASSERT_TRUE(WaitForSetpoint("volt 12.000;curr 2.000;output 1"));
    ASSERT_TRUE(WaitUntil([&] { return ShowsMode(1) && ReadoutsMatchSimulator(); }));
    UiOf(*front)->tabInfo->setCurrentWidget(UiOf(*front)->Tabstatistic);

    // A clear from the menu starts a period of steady readings: 12 V, 1.2 A into 10 ohm.
    UiOf(*front)->clearstatmn->trigger();
    UiOf(*front)->CrearDMMStatMN->trigger();
    EXPECT_LE(front->Statistics().Supply().Count(), 1);
    EXPECT_LE(front->Statistics().Dmm().Count(), 1);
    const auto cell = [&](int row, int column) {
        const QTableWidgetItem* item = UiOf(*front)->StatSG->item(row, column);
        return item ? item->text() : QString();
    };
    const auto rowShows = [&](int row, double value) {
        const QString v = Readout(value, " ");
        return cell(row, 1) == v && cell(row, 2) == v && cell(row, 3) == v && cell(row, 4) == Readout(0, " ");
    };
    ASSERT_TRUE(WaitUntil([&] {
        return front->Statistics().Supply().Count() >= 3 && rowShows(1, 12) && rowShows(2, 1.2) && rowShows(3, 10) &&
               rowShows(4, 14.4);
    })) << cell(1, 1).toStdString() << "|" << cell(2, 2).toStdString() << "|" << cell(3, 3).toStdString();
    EXPECT_EQ(cell(0, 1), QStringLiteral("Min"));
    EXPECT_EQ(cell(5, 0), QStringLiteral("Energy Wh"));
    EXPECT_EQ(cell(6, 0), QStringLiteral("Multimeter"));
    // The multimeter measures the output voltage.
    EXPECT_TRUE(WaitUntil([&] { return cell(6, 1) == cell(6, 3) && cell(6, 2) == cell(6, 3); }));
    EXPECT_NE(cell(6, 2), QStringLiteral("-0.0000"));
    const auto pointsShown = [&] {
        const auto& st = front->Statistics();
        return UiOf(*front)->spointsl->text() ==
               QString::number(st.Supply().Count()) + QStringLiteral(" / ") + QString::number(st.Dmm().Count());
    };
    EXPECT_TRUE(WaitUntil(pointsShown));
    EXPECT_TRUE(UiOf(*front)->sruntime->text().endsWith(QLatin1Char('s')));
    Screenshot(QStringLiteral("statistics.png"));

    // A click on the points label pauses counting; a second one resumes it.
    const auto click = [](QWidget* w) { LeftClick(w, QPointF(2, 2)); };
    click(UiOf(*front)->spointsl);
    ASSERT_TRUE(front->Statistics().Paused());
    const std::int64_t pausedAt = front->Statistics().Supply().Count();
    Settle();
    EXPECT_EQ(front->Statistics().Supply().Count(), pausedAt);
    EXPECT_EQ(UiOf(*front)->spointsl->text(), QString::number(pausedAt) + QStringLiteral(" Points. Paused!"));
    click(UiOf(*front)->spointsl);
    EXPECT_TRUE(WaitUntil([&] { return front->Statistics().Supply().Count() > pausedAt && pointsShown(); }));

    UiOf(*front)->OutputMN->trigger();
    ASSERT_TRUE(WaitForSetpoint("volt 12.000;curr 2.000;output 0"));
}

// A three-step program played on the simulated supply: each step's set-point
// arrives when the run time reaches it, and the end leaves the supply as it is.
TEST_F(FrontE2E, ProgramPlaysItsStepsOnTheSupply) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string dataDir = std::exchange(DataDir, dir.path().toStdString() + "/");
    const QString file = dir.filePath(QStringLiteral("three.time"));
    std::vector<TProgramStep> steps(3);
    for (int i = 0; i < 3; ++i) {
        steps[static_cast<std::size_t>(i)].Duration = 2;
        steps[static_cast<std::size_t>(i)].Voltage = i + 1;
        steps[static_cast<std::size_t>(i)].Current = (i + 1) / 10.0;
    }
    ASSERT_TRUE(WriteProgramFile(file, steps, nullptr));
    SetProgramFileChooser([&](ProgramFileDialog, const QString&) { return file; });
    front->findChild<QAction*>(QStringLiteral("readtimingmn"))->trigger();
    SetProgramFileChooser({});
    ASSERT_EQ(front->ProgramSteps().size(), 3u);
    // Loading shows row 1 and applies it; the output stays off.
    ASSERT_TRUE(WaitForSetpoint("volt 1.000;curr 0.100;output 0"));

    auto arrival = [&](const std::string& text) -> std::optional<psusim::Clock::time_point> {
        for (const psusim::ReceivedLine& line : sim->ReceivedLines())
            if (line.text == text) return line.time;
        return std::nullopt;
    };
    front->findChild<QAction*>(QStringLiteral("statstopmenu"))->trigger();
    ASSERT_TRUE(ProgramRunning);
    ASSERT_TRUE(WaitUntil([&] { return arrival("volt 1.000;curr 0.100;output 1").has_value(); }));
    ASSERT_TRUE(WaitUntil([&] { return arrival("volt 2.000;curr 0.200;output 1").has_value(); }, 8000));

    // Step 2 active: row 1 grey, row 2 green.
    auto* grid = front->findChild<QTableWidget*>(QStringLiteral("vacurvesg"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Done"));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("Waiting"));
    WaitUntil([] { return false; }, 150);  // the timer shows "Running..."
    Screenshot(QStringLiteral("program_running.png"));

    ASSERT_TRUE(WaitUntil([&] { return arrival("volt 3.000;curr 0.300;output 1").has_value(); }, 8000));
    ASSERT_TRUE(WaitUntil([&] { return !ProgramRunning; }, 8000));
    EXPECT_TRUE(front->ProgramDone());
    // The run time counts whole seconds from the start, the first one at most
    // a second after it: step 2 (at 2 s) comes at least one second after the
    // start, step 3 (at 4 s) at least three; late polls only delay them.
    using std::chrono::milliseconds;
    const auto start = *arrival("volt 1.000;curr 0.100;output 1");
    const auto second = *arrival("volt 2.000;curr 0.200;output 1");
    const auto third = *arrival("volt 3.000;curr 0.300;output 1");
    const auto ms = [](auto d) { return std::chrono::duration_cast<milliseconds>(d).count(); };
    EXPECT_GE(ms(second - start), 800);
    EXPECT_GE(ms(third - start), 2800);
    EXPECT_LE(ms(third - start), ScaledTimeout(7000));

    // Done sends nothing: the supply keeps the last step with its output on.
    const std::size_t sent = Setpoints().size();
    Settle();
    EXPECT_EQ(Setpoints().size(), sent);
    EXPECT_EQ(Setpoints().back(), "volt 3.000;curr 0.300;output 1");
    EXPECT_TRUE(sim->State().output);
    EXPECT_TRUE(WaitUntil([&] { return front->findChild<QLabel*>(QStringLiteral("runpan"))->text() == "Done."; }));

    // Shift and a double click on row 2's Runtime cell apply that row.
    const QPoint at = grid->visualItemRect(grid->item(1, 1)).center();
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(grid, &shift);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(grid->viewport(), &click);
    }
    QKeyEvent unshift(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(grid, &unshift);
    EXPECT_TRUE(WaitUntil([&] { return Setpoints().back().rfind("volt 2.000;curr 0.200;", 0) == 0; }))
        << Setpoints().back();
    EXPECT_EQ(front->findChild<QStatusBar*>(QStringLiteral("frontstb"))->currentMessage(),
              QStringLiteral(" Setting 2.000 V and 0.200 A ..."));
    DataDir = dataDir;
}

// Steps beyond the supply's limits (30 V, 10 A; 110 % allowed) never reach
// it: the running program stops at such a step with the output off, and a
// load leaves the set-points as they were.
TEST_F(FrontE2E, AProgramStepOutOfRangeNeverReachesTheSupply) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string dataDir = std::exchange(DataDir, dir.path().toStdString() + "/");
    const QString file = dir.filePath(QStringLiteral("typo.time"));
    std::vector<TProgramStep> steps(3);
    for (int i = 0; i < 3; ++i) steps[static_cast<std::size_t>(i)].Duration = 2;
    steps[0].Voltage = 1;
    steps[0].Current = 0.1;
    steps[1].Voltage = 99;  // meant 9.9
    steps[1].Current = 0.1;
    steps[2].Voltage = 2;
    steps[2].Current = 0.2;
    ASSERT_TRUE(WriteProgramFile(file, steps, nullptr));
    QString chosen = file;
    SetProgramFileChooser([&](ProgramFileDialog, const QString&) { return chosen; });
    front->findChild<QAction*>(QStringLiteral("readtimingmn"))->trigger();
    ASSERT_TRUE(WaitForSetpoint("volt 1.000;curr 0.100;output 0"));

    front->findChild<QAction*>(QStringLiteral("statstopmenu"))->trigger();
    ASSERT_TRUE(WaitForSetpoint("volt 1.000;curr 0.100;output 1"));
    ASSERT_TRUE(WaitUntil([] { return !ProgramRunning; }, 8000));
    auto* status = front->findChild<QStatusBar*>(QStringLiteral("frontstb"));
    EXPECT_EQ(status->currentMessage(), QStringLiteral(" Program stopped at step 2: 99.000 V, 0.100 A out of range "));
    ASSERT_TRUE(WaitForSetpoint("volt 1.000;curr 0.100;output 0"));
    EXPECT_FALSE(front->ProgramDone());

    // A file's largest millivolts in step 1, loaded while stopped.
    const QString huge = dir.filePath(QStringLiteral("huge.time"));
    QFile text(huge);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("[Curve]\nDuration001=10\nVolt001=2147483647\nAmpe001=2147483647\n");
    text.close();
    chosen = huge;
    front->findChild<QAction*>(QStringLiteral("readtimingmn"))->trigger();
    SetProgramFileChooser({});
    ASSERT_EQ(front->ProgramSteps().size(), 1u);
    EXPECT_DOUBLE_EQ(front->ProgramSteps()[0].Voltage, 2147483.647);  // kept as written
    EXPECT_EQ(SetVoltage, 1.0);
    EXPECT_EQ(SetCurrent, 0.1);
    front->findChild<QAction*>(QStringLiteral("statstopmenu"))->trigger();
    EXPECT_FALSE(ProgramRunning);
    EXPECT_EQ(status->currentMessage(),
              QStringLiteral(" Program stopped at step 1: 2147483.647 V, 2147483.647 A out of range "));
    Settle();

    for (const std::string& line : Setpoints()) {
        SCOPED_TRACE(line);
        double volts = 0, amps = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "volt %lf;curr %lf;", &volts, &amps), 2);
        EXPECT_GE(volts, 0);
        EXPECT_LE(volts, 33);
        EXPECT_GE(amps, 0);
        EXPECT_LE(amps, 11);
    }
    EXPECT_EQ(Setpoints().back(), "volt 1.000;curr 0.100;output 0");
    EXPECT_FALSE(sim->State().output);
    EXPECT_EQ(sim->State().setVoltage, 1.0);
    DataDir = dataDir;
}

// The multimeter page against the simulated multimeter model.
class MultimeterE2E : public FrontE2E {
protected:
    Ui::TPsuFrontpF& Form() { return *UiOf(*front); }
    QRadioButton* RangeButton(int k) {
        return Form().dmmRangRG->findChild<QRadioButton*>(QStringLiteral("dmmRangRG_%1").arg(k));
    }
    QString RangeItems() {
        QStringList items;
        for (int k = 0; QRadioButton* b = RangeButton(k); ++k) items << b->text();
        return items.join(QLatin1Char(','));
    }
    bool RangeChecked(int k) {
        QRadioButton* b = RangeButton(k);
        return b && b->isChecked();
    }
    // The lines the simulator received since the mark, in order.
    std::vector<std::string> LinesSince(std::size_t mark) {
        const std::vector<std::string> all = sim->ReceivedTexts();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end()};
    }
    // Waits (events running) until the simulator has received these lines one
    // after the other since the mark.
    bool WaitForLines(std::size_t mark, const std::vector<std::string>& expected, int ms = 10000) {
        return WaitUntil([&] {
            const std::vector<std::string> got = LinesSince(mark);
            return std::search(got.begin(), got.end(), expected.begin(), expected.end()) != got.end();
        }, ms);
    }
    bool SentSince(std::size_t mark, const std::string& line) {
        const std::vector<std::string> got = LinesSince(mark);
        return std::find(got.begin(), got.end(), line) != got.end();
    }
    std::size_t Mark() { return sim->ReceivedTexts().size(); }
    double ShownDmm() { return ReadingSnapshot().DmmReading; }
    std::optional<double> DmmMax() {
        const auto e = front->Statistics().DmmExtremes();
        return e ? std::optional<double>(e->max) : std::nullopt;
    }
};

TEST_F(MultimeterE2E, FunctionAndRangeFollowTheSupply) {
    ASSERT_EQ(Form().tabInfo->currentWidget(), Form().tabdmm);
    // The range items sit in six equal columns of two rows from the top left,
    // whatever their number.
    const QRect area = Form().dmmRangRG->contentsRect();
    auto place = [&](int k) {
        return QRect(area.left() + (k % 6) * (area.width() / 6), area.top() + (k / 6) * (area.height() / 2),
                     area.width() / 6, area.height() / 2);
    };
    auto itemsInPlace = [&] {
        for (int k = 0; QRadioButton* b = RangeButton(k); ++k)
            if (b->geometry() != place(k)) return false;
        return true;
    };
    EXPECT_TRUE(itemsInPlace());
    ASSERT_TRUE(WaitUntil([&] { return Form().dmmFuncRG_0->isChecked(); }));

    // 7 V and then 5 V on DC voltage: both on the 20 V range; the maximum is 7.
    sim->SetDmmInput(7.0);
    ASSERT_TRUE(WaitUntil([&] { return DmmMax() == 7.0 && RangeChecked(3); })) << RangeItems().toStdString();
    sim->SetDmmInput(5.0);
    ASSERT_TRUE(WaitUntil([&] { return ShownDmm() == 5.0; }));

    // Voltage AC at the same 20 V range: the AC items replace the DC ones
    // although the range value did not change.
    std::size_t mark = Mark();
    Form().dmmFuncRG_1->click();
    ASSERT_TRUE(WaitForLines(mark, {"func:volt:ac"}));
    EXPECT_EQ(DmmMax(), 7.0);  // the statistics clear comes later
    EXPECT_TRUE(WaitUntil([&] {
        return Form().dmmFuncRG_1->isChecked() && RangeItems() == "Auto,200m,2,20,200,750,Min,Max" && RangeChecked(3);
    })) << RangeItems().toStdString();
    EXPECT_EQ(LastDmmRange.load(), 20.0);
    // Some two seconds after the function change the multimeter statistics restart.
    EXPECT_TRUE(WaitUntil([&] { return DmmMax() == 5.0; }, 8000));
    Screenshot(QStringLiteral("multimeter.png"));

    // "750" sends the AC text; the report of the manual 750 V range selects it.
    mark = Mark();
    RangeButton(5)->click();
    ASSERT_TRUE(WaitForLines(mark, {"volt:ac:rang 750"}));
    EXPECT_TRUE(WaitUntil([&] { return RangeChecked(5) && Form().infoDMM->text() == QStringLiteral("Manual"); }));
    EXPECT_FALSE(sim->State().dmmAuto);

    // Auto with "Voltage AUTO Range Set Highest": the highest range, automatic
    // ranging, one empty line; the radio then shows the range in use.
    ASSERT_TRUE(VoltAutoRangeHighest);
    mark = Mark();
    RangeButton(0)->click();
    ASSERT_TRUE(WaitForLines(mark, {"volt:ac:rang 750", "volt:ac:rang:auto on", ""}));
    EXPECT_TRUE(WaitUntil([&] { return RangeChecked(3) && Form().infoDMM->text() == QStringLiteral("AUTO"); }));
    EXPECT_TRUE(sim->State().dmmAuto);

    // Resistance: 150 ohm on the 200 ohm range (code 201) offers no thermistor.
    sim->SetDmmInput(150.0);
    mark = Mark();
    Form().dmmFuncRG_4->click();
    ASSERT_TRUE(WaitForLines(mark, {"func:res"}));
    ASSERT_TRUE(WaitUntil([&] {
        return RangeItems() == "Auto,200,2k,20k,200k,2M,20M,100M,Min,Max" && RangeChecked(1) &&
               Form().dmmFuncRG_4->isChecked();
    })) << RangeItems().toStdString();
    EXPECT_FALSE(Form().ThermistorCalcMN->isEnabled());

    // 1500 ohm moves the automatic range to 2k: the thermistor is offered.
    sim->SetDmmInput(1500.0);
    ASSERT_TRUE(WaitUntil([&] { return RangeChecked(2) && Form().ThermistorCalcMN->isEnabled(); }));
    // The thermistor option restarts the multimeter statistics a little later.
    ASSERT_TRUE(WaitUntil([&] { return front->Statistics().Dmm().Count() >= 5; }));
    const std::int64_t counted = front->Statistics().Dmm().Count();
    Form().ThermistorCalcMN->trigger();
    EXPECT_TRUE(UseThermistor);
    EXPECT_GE(front->Statistics().Dmm().Count(), counted);
    EXPECT_TRUE(WaitUntil([&] { return front->Statistics().Dmm().Count() < counted; }));
    EXPECT_TRUE(WaitUntil([&] { return Form().statDMM->text().endsWith(QStringLiteral("\u00B0C")); }))
        << Form().statDMM->text().toStdString();

    // 2M: the thermistor option is taken back and disabled.
    mark = Mark();
    RangeButton(5)->click();
    ASSERT_TRUE(WaitForLines(mark, {"res:rang 2e6"}));
    EXPECT_TRUE(WaitUntil([&] { return RangeChecked(5) && !Form().ThermistorCalcMN->isEnabled(); }));
    EXPECT_FALSE(Form().ThermistorCalcMN->isChecked());
    EXPECT_FALSE(UseThermistor);

    // Capacitance shows its items without a choice; diode its one fixed item.
    Form().dmmFuncRG_5->click();
    EXPECT_TRUE(WaitUntil([&] {
        return Form().dmmFuncRG_5->isChecked() && RangeItems().startsWith(QStringLiteral("Auto,2n,")) &&
               !Form().dmmRangRG->isEnabled();
    })) << RangeItems().toStdString();
    EXPECT_TRUE(itemsInPlace());
    Form().dmmFuncRG_6->click();
    EXPECT_TRUE(WaitUntil([&] {
        return RangeItems() == QStringLiteral("Fixed 2V") && RangeChecked(0) && !Form().dmmRangRG->isEnabled();
    })) << RangeItems().toStdString();
    EXPECT_TRUE(itemsInPlace());
    EXPECT_TRUE(RangeButton(0)->isVisible());
    // A range click there sends nothing.
    mark = Mark();
    RangeButton(0)->click();
    Settle();
    for (const std::string& line : LinesSince(mark)) EXPECT_EQ(line.find("rang"), std::string::npos) << line;

    // The range indicator opens and closes the detail line; the chart filter
    // option reaches the link.
    for (const bool shown : {true, false}) {
        LeftClick(Form().infoDMM, QPointF(2, 2));
        EXPECT_EQ(Form().dmmstat->isVisible(), shown);
    }
    Form().DMMfiltMN->trigger();
    EXPECT_TRUE(DmmFilter);
    Form().DMMfiltMN->trigger();
    EXPECT_FALSE(DmmFilter);

    // Back to DC voltage: its items, the group offered again.
    Form().dmmFuncRG_0->click();
    EXPECT_TRUE(WaitUntil([&] {
        return Form().dmmFuncRG_0->isChecked() && RangeItems() == "Auto,200m,2,20,200,1000,Min,Max" &&
               Form().dmmRangRG->isEnabled();
    })) << RangeItems().toStdString();
}

TEST_F(MultimeterE2E, ZeroTakesAValidReadingOnly) {
    sim->SetDmmInput(0.0123);
    ASSERT_TRUE(WaitUntil([&] { return std::fabs(ShownDmm() - 0.0123) < 1e-9; }));

    Form().dmmZeroTB->click();
    EXPECT_TRUE(Form().dmmZeroTB->isChecked());
    EXPECT_NEAR(DmmZeroOffset.load(), -0.0123, 1e-12);
    EXPECT_TRUE(WaitUntil([&] { return std::fabs(ShownDmm()) < 1e-9; }));
    EXPECT_TRUE(WaitUntil([&] { return UiOf(*comm)->DmmZeroLE->text() == QStringLiteral("-0.0123"); }))
        << UiOf(*comm)->DmmZeroLE->text().toStdString();
    // A zero offset alone is no mX+B arithmetic.
    EXPECT_FALSE(DmmMathActive);
    EXPECT_TRUE(Form().dmmXpBL->isHidden());

    // Coming back to the page keeps the toggle down while the offset is set.
    Form().tabInfo->setCurrentWidget(Form().Tabcurve);
    Form().tabInfo->setCurrentWidget(Form().tabdmm);
    ProcessFor(50);
    EXPECT_TRUE(Form().dmmZeroTB->isChecked());

    Form().dmmZeroTB->click();
    EXPECT_FALSE(Form().dmmZeroTB->isChecked());
    EXPECT_EQ(DmmZeroOffset.load(), 0);
    EXPECT_TRUE(WaitUntil([&] { return std::fabs(ShownDmm() - 0.0123) < 1e-9; }));

    // An overload is no zero: the toggle stays up and the status bar says why.
    sim->SetDmmInput(1e12);
    ASSERT_TRUE(WaitUntil([&] { return ShownDmm() == InvalidValue; }));
    Form().dmmZeroTB->click();
    EXPECT_FALSE(Form().dmmZeroTB->isChecked());
    EXPECT_EQ(DmmZeroOffset.load(), 0);
    EXPECT_TRUE(Form().frontstb->currentMessage().contains(QStringLiteral("overload")))
        << Form().frontstb->currentMessage().toStdString();
}

// The saved choice sent after connecting: the function text, then the range
// text, both arriving.
TEST_F(MultimeterE2E, SavedChoiceRestoredAfterConnecting) {
    struct Case {
        std::int32_t function, range;
        bool automatic;
        std::vector<std::string> lines;  // empty: nothing sent
    };
    const Case cases[] = {
        {1, 3, false, {"func:volt:ac", "volt:ac:rang 20"}},
        {0, 3, true, {"func:volt:dc", "volt:dc:rang 1000", "volt:dc:rang:auto on", ""}},
        {-1, 3, false, {}},
    };
    comm->SetRestoresDmmSettings(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        DmmSetFunc = c.function;
        DmmSetRange = c.range;
        DmmSetAuto = c.automatic;
        front->connectmiClick();
        ASSERT_TRUE(WaitUntil([&] { return !Connected && !comm->HasLinkThread(); }));
        const std::size_t mark = Mark();
        front->connectmiClick();
        ASSERT_TRUE(WaitUntil([] { return Connected.load(); }));
        if (!c.lines.empty()) {
            EXPECT_TRUE(WaitForLines(mark, c.lines)) << ::testing::PrintToString(LinesSince(mark));
            EXPECT_TRUE(WaitUntil([&] { return Form().dmmFuncRG_1->isChecked() == (c.function == 1); }));
        } else {
            Settle(8);
            for (const std::string& line : LinesSince(mark))
                EXPECT_TRUE(line.find("func:") == std::string::npos && line.find("rang") == std::string::npos)
                    << line;
        }
    }
    EXPECT_FALSE(SentSince(0, "volt:dc:rang 20"));
    EXPECT_EQ(sim->State().dmmFunction, psusim::DmmFunction::VoltDc);
    EXPECT_TRUE(sim->State().dmmAuto);
    comm->SetRestoresDmmSettings(false);
    DmmSetFunc = 0;
    DmmSetRange = 0;
    DmmSetAuto = false;
}

}  // namespace
