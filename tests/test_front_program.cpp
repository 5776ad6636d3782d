// The program page offscreen: editing the grid, row operations, the Control
// menu's messages to the communication window, and the ".time" file commands.
#include "gui/operatorprompt.h"
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "app/psudirs.h"
#include "front/programfile.h"
#include "front/programfiledialog.h"
#include "front/psufrontpf.h"
#include "tests/programsteps.h"
#include "tests/eventwait.h"
#include "tests/windowprobe.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the communication window: records what it is sent.
class FakeComm : public winmsg::MessageTarget {
public:
    // Registering puts this object's handle in CommHandle. The destructor zeroes CommHandle while
    // unregistering that same handle.
    FakeComm() { CommHandle = winmsg::RegisterWindow(this); }
    ~FakeComm() override { winmsg::UnregisterWindow(CommHandle.exchange(0)); }
    void HandleMessage(unsigned msg, winmsg::Param w, winmsg::Param l) override {
        // Only CommMessage is recorded, as a (w, l) pair. Sent() matches the message code against
        // w.
        if (msg == CommMessage) got.emplace_back(w, l);
    }
    std::vector<std::pair<winmsg::Param, winmsg::Param>> got;
};

// Each test gets a fresh temporary data folder and reset global flags. Prompts are recorded and
// answered with `answer`, and the file chooser returns `chosen`. The window is shown and the test
// waits until its first show has run.
class ProgramPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        // ProgramFile() is expected to equal data.filePath("Default.time"), so the folder prefix
        // needs the trailing slash.
        DataDir = data.path().toStdString() + "/";
        ProgramRunning = false;
        FirstShowDone = false;
        ShiftDown = false;
        SetPublishedProgramRuntime(0);
        // Every prompt is kept for inspection. The reply is Yes unless a test sets `answer`.
        SetPromptHandler([this](const PromptRequest& r) {
            prompts.push_back(r);
            return answer;
        });
        SetProgramFileChooser([this](ProgramFileDialog, const QString&) { return chosen; });
        comm = std::make_unique<FakeComm>();
        w = std::make_unique<TPsuFrontpF>();
        w->show();
        ASSERT_TRUE(WaitUntil([] { return FirstShowDone; }));
        grid = w->findChild<QTableWidget*>(QStringLiteral("vacurvesg"));
        ASSERT_NE(grid, nullptr);
    }
    // The handlers are reset to empty because their lambdas capture this fixture, which is
    // destroyed after TearDown. The window is destroyed before the fake comm window.
    void TearDown() override {
        w.reset();
        comm.reset();
        SetPromptHandler({});
        SetProgramFileChooser({});
        ProgramRunning = false;
    }

    template <class T>
    T* Find(const char* name) const {
        // A missing child fails the expectation with the object name. The null pointer is still
        // returned, so the caller must not rely on it.
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString Label(const char* name) const { return Find<QLabel>(name)->text(); }
    QString Status() const { return Find<QStatusBar>("frontstb")->currentMessage(); }
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = grid->item(row - 1, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    std::vector<QString> Column(int column) const {
        std::vector<QString> out;
        for (int r = 1; r <= grid->rowCount(); ++r) out.push_back(Cell(r, column));
        return out;
    }
    int Sent(int code) const {
        int n = 0;
        for (const auto& m : comm->got) n += m.first == code;
        return n;
    }

    // Types into a cell's editor key by key and confirms with Enter, as the operator does.
    void Commit(int row, int column, const QString& keys) {
        // The row is converted to 0-based for QTableWidget.
        grid->setCurrentCell(row - 1, column);
        grid->editItem(grid->item(row - 1, column));
        // Closed editors may still wait for their deletion: take the open one.
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr);
        // Select-all followed by Delete clears the editor, so the typed keys replace the old text
        // instead of adding to it.
        editor->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(editor, &del);
        for (QChar c : keys) {
            // Each character is sent as a key press carrying only its text, with key code 0.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &key);
        }
        // Return closes the editor and commits the text to the cell.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(editor, &enter);
        // Lets queued events run before the caller reads the grid or the steps.
        ProcessFor(5);
    }

    QTemporaryDir data;
    std::unique_ptr<FakeComm> comm;
    std::unique_ptr<TPsuFrontpF> w;
    QTableWidget* grid = nullptr;
    std::vector<PromptRequest> prompts;
    PromptAnswer answer = PromptAnswer::Yes;
    QString chosen;
};

TEST_F(ProgramPage, StartsWithSixZeroStepsThatSaveCleanly) {
    // Column 2 is the runtime, column 3 the voltage and column 4 the current. Column 1 is headed
    // "Runtime" and shows countdown text while a program runs.
    EXPECT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->columnCount(), 5);
    EXPECT_EQ(Column(2), std::vector<QString>(6, QStringLiteral("0s")));
    EXPECT_EQ(Column(3), std::vector<QString>(6, QStringLiteral("0.000")));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("1"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Runtime"));
    EXPECT_EQ(w->ProgramFile(), data.filePath(QStringLiteral("Default.time")));
    QString error;
    // A fresh grid must convert back into a program with no error text.
    EXPECT_TRUE(w->GridToProgram(&error)) << error.toStdString();
}

TEST_F(ProgramPage, CommittedCellsAreReadIntoTheTableAndShownNormalised) {
    w->LoadProgramSteps({StepOf(10, 1, 0.1), StepOf(20, 2, 0.2)});
    struct Case {
        int column;
        const char* typed;
        const char* shown;
    };
    // Each typed text is shown in normalised form. "1h30m" becomes "1h 30m". "abc" shows "0s" but
    // is stored as -3. An empty voltage shows "0.000", "1,5x" is read as 1.5, and "2.5e-1" becomes
    // 0.250.
    for (const Case c : {Case{2, "1h30m", "1h 30m"}, Case{2, "abc", "0s"}, Case{3, "", "0.000"},
                         Case{3, "1,5x", "1.500"}, Case{4, "2.5e-1", "0.250"}}) {
        Commit(1, c.column, QString::fromLatin1(c.typed));
        EXPECT_EQ(Cell(1, c.column), QString::fromLatin1(c.shown)) << c.typed;
    }
    // All commits went to row 1, so step 0 holds the last value typed in each column.
    const TProgramStep step = w->ProgramSteps()[0];
    EXPECT_EQ(step.Duration, -3);  // "abc" is no duration
    EXPECT_DOUBLE_EQ(step.Voltage, 1.5);
    EXPECT_DOUBLE_EQ(step.Current, 0.25);
    EXPECT_EQ(Label("tottimel"), QStringLiteral("0m 17s"));  // -3 + 20

    Commit(2, 2, QStringLiteral("1h30m"));
    EXPECT_EQ(w->ProgramSteps()[1].Duration, 5400);

    // While the program runs a commit changes nothing; the typed text stays.
    ProgramRunning = true;
    Commit(2, 3, QStringLiteral("7"));
    // The editor's text stays in the cell while the step keeps its loaded 2.0 V.
    EXPECT_EQ(Cell(2, 3), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(w->ProgramSteps()[1].Voltage, 2.0);
}

TEST_F(ProgramPage, SelectingACellPreviewsItsValueAndTheTimeToTheEndOfItsRow) {
    w->LoadProgramSteps({StepOf(10, 1, 0.1), StepOf(20, 2, 0.2), StepOf(30, 3, 0.3)});
    // Row index 2 is step 3. Its voltage shows as " 3.000", and its row ends after 10 + 20 + 30 =
    // 60 s ("1m 0s").
    grid->setCurrentCell(2, 3);
    EXPECT_EQ(Label("vacurla"), QStringLiteral(" 3.000"));
    EXPECT_EQ(Label("restimel"), QStringLiteral("1m 0s"));
    // For step 2 the preview shows its own 20 s, and its row ends after 10 + 20 = 30 s.
    grid->setCurrentCell(1, 2);
    EXPECT_EQ(Label("vacurla"), QStringLiteral("0m 20s"));
    EXPECT_EQ(Label("restimel"), QStringLiteral("0m 30s"));
}

TEST_F(ProgramPage, RowOperationsRenumberAndStartNewRowsAsValidSteps) {
    w->LoadProgramSteps({StepOf(10, 1, 0.1), StepOf(20, 2, 0.2)});
    // Insert puts a zero step before step 2. Append adds a fourth zero row. Delete on row index 0
    // removes step 1, which leaves durations 0, 20 and 0.
    grid->setCurrentCell(1, 2);
    Find<QPushButton>("insertva")->click();
    EXPECT_EQ(Column(0), (std::vector<QString>{" 1", " 2", " 3"}));
    EXPECT_EQ(Column(2), (std::vector<QString>{"0m 10s", "0s", "0m 20s"}));
    EXPECT_EQ(Column(3), (std::vector<QString>{"1.000", "0.000", "2.000"}));
    Find<QPushButton>("appendva")->click();
    EXPECT_EQ(Column(0), (std::vector<QString>{" 1", " 2", " 3", " 4"}));
    EXPECT_EQ(Cell(4, 4), QStringLiteral("0.000"));
    grid->setCurrentCell(0, 2);
    Find<QPushButton>("deleteva")->click();
    EXPECT_EQ(Column(0), (std::vector<QString>{" 1", " 2", " 3"}));
    std::vector<std::int32_t> durations;
    for (const TProgramStep& s : w->ProgramSteps()) durations.push_back(s.Duration);
    EXPECT_EQ(durations, (std::vector<std::int32_t>{0, 20, 0}));
    // The edited program saves without an empty cell.
    QString error;
    EXPECT_TRUE(w->GridToProgram(&error)) << error.toStdString();
}

TEST_F(ProgramPage, TheTableKeepsFullDurationsAndCellsThatAreNoNumbersAreNamed) {
    w->LoadProgramSteps({StepOf(3725, 1.005, 0.1), StepOf(20, 2, 0.2)});
    // The cell shows 3725 s only as "1h 2m". GridToProgram must still return the full 3725 s and
    // 1.005 V, not the shown text.
    EXPECT_EQ(Cell(1, 2), QStringLiteral("1h 2m"));
    ASSERT_TRUE(w->GridToProgram());
    EXPECT_EQ(w->ProgramSteps()[0].Duration, 3725);
    EXPECT_DOUBLE_EQ(w->ProgramSteps()[0].Voltage, 1.005);

    // The typed text reaches the cell without being committed, so GridToProgram meets a cell that
    // is not a number.
    ProgramRunning = true;  // the typed text is not committed while running
    Commit(2, 3, QStringLiteral("1e"));
    ProgramRunning = false;
    QString error;
    EXPECT_FALSE(w->GridToProgram(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("step 2"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("column V"))) << error.toStdString();
    // A bad current is named as the current's column.
    Commit(2, 3, QStringLiteral("2"));
    ProgramRunning = true;
    Commit(2, 4, QStringLiteral("1e"));
    ProgramRunning = false;
    EXPECT_FALSE(w->GridToProgram(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("step 2, column A"))) << error.toStdString();

    // Save names the cell and writes nothing.
    w->savetimesmnClick();
    EXPECT_TRUE(Status().startsWith(QStringLiteral(" Not saved: Default.time"))) << Status().toStdString();
    EXPECT_TRUE(Status().contains(QStringLiteral("step 2"))) << Status().toStdString();
    // A failed conversion leaves no file behind.
    EXPECT_FALSE(QFile::exists(w->ProgramFile()));
}

TEST_F(ProgramPage, SaveLoadAndSaveAs) {
    w->LoadProgramSteps({StepOf(3725, 1.005, 0.1), StepOf(20, 2.01, 1.5)});
    w->savetimesmnClick();
    EXPECT_EQ(Status(), QStringLiteral(" Saved profile: Default.time"));
    ProgramFileRead saved = ReadProgramFile(w->ProgramFile());
    ASSERT_TRUE(saved.steps);
    EXPECT_EQ((*saved.steps)[0].Duration, 3725);
    // The expectations are written as integer × 0.001 rather than 1.005 and 2.01, which as doubles
    // need not be equal.
    EXPECT_DOUBLE_EQ((*saved.steps)[0].Voltage, 1005 * 0.001);
    EXPECT_DOUBLE_EQ((*saved.steps)[1].Voltage, 2010 * 0.001);

    // Save as: ".time" is added unless the name already ends in it, in any case.
    struct Case {
        const char* typed;
        const char* written;
    };
    // ".time" is appended to "test" and to "test.txt". "b.Time" is kept as it is because the
    // ending is compared without regard to case. The menu entry selprgmn shows the file name that
    // was written.
    for (const Case c : {Case{"test", "test.time"}, Case{"test.txt", "test.txt.time"}, Case{"b.Time", "b.Time"}}) {
        chosen = data.filePath(QString::fromLatin1(c.typed));
        w->saveasmnClick();
        const QString expected = data.filePath(QString::fromLatin1(c.written));
        EXPECT_EQ(w->ProgramFile(), expected);
        EXPECT_TRUE(QFile::exists(expected)) << c.written;
        EXPECT_EQ(Find<QAction>("selprgmn")->text(), QString::fromLatin1(c.written));
    }

    // Refusing to overwrite keeps the previous program file for Save.
    answer = PromptAnswer::No;
    chosen = data.filePath(QStringLiteral("test"));
    prompts.clear();
    w->saveasmnClick();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, "Warning - file exists!");
    EXPECT_EQ(prompts[0].text, "Do you want to overwrite existing file?\n\n" + data.filePath("test.time").toStdString());
    EXPECT_EQ(Status(), QStringLiteral(" Aborted "));
    // The Save target stays b.Time, the last file that Save As wrote.
    EXPECT_EQ(w->ProgramFile(), data.filePath(QStringLiteral("b.Time")));

    // A folder that is not there: the failure is reported, the file name kept.
    chosen = data.filePath(QStringLiteral("missing/x.time"));
    w->saveasmnClick();
    EXPECT_TRUE(Status().startsWith(QStringLiteral(" Not saved: x.time"))) << Status().toStdString();
    // Writing into a folder that does not exist fails, and ProgramFile() is not moved.
    EXPECT_EQ(w->ProgramFile(), data.filePath(QStringLiteral("b.Time")));

    // Load shows the loaded program.
    w->LoadProgramSteps({StepOf(1, 1, 1)});
    chosen = data.filePath(QStringLiteral("test.time"));
    w->readtimingmnClick();
    EXPECT_EQ(Status(), QStringLiteral(" Loaded profile: test.time"));
    EXPECT_EQ(w->ProgramFile(), chosen);
    EXPECT_EQ(Column(2), (std::vector<QString>{"1h 2m", "0m 20s"}));
    EXPECT_EQ(Column(4), (std::vector<QString>{"0.100", "1.500"}));
}

TEST_F(ProgramPage, ALoadThatFindsNoProgramLeavesTheProgramAsItIs) {
    w->LoadProgramSteps({StepOf(10, 1, 0.1)});
    QFile other(data.filePath(QStringLiteral("other.ini")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[Device]\nAddress=x\n");
    other.close();
    // Both a file that does not exist and a file holding no program report "Not loaded" with the
    // name, and keep the single step and Default.time.
    for (const char* name : {"missing.time", "other.ini"}) {
        chosen = data.filePath(QString::fromLatin1(name));
        w->readtimingmnClick();
        EXPECT_TRUE(Status().startsWith(QStringLiteral(" Not loaded: "))) << Status().toStdString();
        EXPECT_TRUE(Status().contains(QString::fromLatin1(name))) << Status().toStdString();
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(w->ProgramSteps()[0].Duration, 10);
        EXPECT_EQ(w->ProgramFile(), data.filePath(QStringLiteral("Default.time")));
    }
}

TEST_F(ProgramPage, ControlMenuTellsTheCommunicationWindowTheRunTime) {
    w->LoadProgramSteps({StepOf(10, 1, 0.1), StepOf(20, 2, 0.2), StepOf(30, 3, 0.3)});
    // Connection state 1 lets the run start; the next test shows that 2 is refused as not
    // connected.
    WindowProbe::ConnectionState(*w) = 1;
    Find<QAction>("statstopmenu")->trigger();
    EXPECT_TRUE(ProgramRunning);
    EXPECT_TRUE(OutputOn);
    EXPECT_DOUBLE_EQ(SetVoltage, 1.0);
    // The messages arrive through winmsg, so the loop waits instead of checking once. One resend
    // and at least two set-point applications are expected.
    EXPECT_TRUE(WaitUntil([&] { return Sent(cwResend) == 1; }));
    EXPECT_GE(Sent(cwApplySetpoints), 2);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("0m 10s"));
    // Row 1 shows its countdown, and later rows show "Waiting" until they play.
    EXPECT_EQ(Column(1), (std::vector<QString>{"0m 10s", "Waiting", "Waiting"}));
    EXPECT_EQ(Find<QAction>("curveposmn")->text(), QStringLiteral("Active line: 1"));
    EXPECT_EQ(Label("vacurla"), QStringLiteral(" 1.000V  0.100A"));
    EXPECT_EQ(Label("tottimel"), QStringLiteral("1m 0s"));

    // Set current line on row 3: the run time becomes 30 s.
    grid->setCurrentCell(2, 2);
    Find<QAction>("setactualmn")->trigger();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, "Warning - Reset position!");
    ASSERT_FALSE(comm->got.empty());
    EXPECT_EQ(comm->got.back(), (std::pair<winmsg::Param, winmsg::Param>{cwSetRuntime, 30}));
    EXPECT_EQ(Label("restimel"), QStringLiteral("0m 30s"));

    // Restart: the counter goes to 0 and row 1 plays again.
    SetPublishedProgramRuntime(35);
    Find<QAction>("restartm")->trigger();
    EXPECT_EQ(Sent(cwResetRuntime), 1);
    EXPECT_EQ(ReadingSnapshot().ProgramRuntime, 0);
    EXPECT_EQ(Column(1), (std::vector<QString>{"0m 10s", "Waiting", "Waiting"}));
}

TEST_F(ProgramPage, ShiftDoubleClickOnRuntimeAppliesTheRow) {
    w->LoadProgramSteps({StepOf(10, 5, 0.01)});
    struct Case {
        bool running;
        int connection;
        bool shift;
        int column;
        const char* status;
    };
    // Every refused double-click leaves its reason in the status bar and sends nothing. The
    // reasons are: program running, connection 2, Shift not held, and column 3, which is not the
    // runtime and is refused silently.
    for (const Case c : {Case{true, 1, true, 1, " Disabled while program running..."},
                         Case{false, 2, true, 1, " Not Connected! "},
                         Case{false, 1, false, 1, " What about [Shift]? "},
                         Case{false, 1, true, 3, ""}}) {
        Find<QStatusBar>("frontstb")->clearMessage();
        ProgramRunning = c.running;
        WindowProbe::ConnectionState(*w) = c.connection;
        ShiftDown = c.shift;
        w->vacurvesgDblClick(c.column, 1);
        EXPECT_EQ(Status(), QString::fromLatin1(c.status));
        EXPECT_EQ(Sent(cwApplySetpoints), 0);
    }
    ProgramRunning = false;
    WindowProbe::ConnectionState(*w) = 1;
    ShiftDown = true;
    // With every condition met, row 1 is applied: 5 V and 0.01 A become the set-points, one
    // cwApplySetpoints is sent, and the voltage edit shows 5.000.
    w->vacurvesgDblClick(1, 1);
    EXPECT_EQ(Status(), QStringLiteral(" Setting 5.000 V and 0.010 A ..."));
    EXPECT_DOUBLE_EQ(SetVoltage, 5.0);
    EXPECT_DOUBLE_EQ(SetCurrent, 0.01);
    EXPECT_EQ(Sent(cwApplySetpoints), 1);
    EXPECT_EQ(Find<QLineEdit>("volted")->text(), QStringLiteral("5.000"));
}

}  // namespace
