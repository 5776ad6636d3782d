// The communication window against the simulated supply on a pseudo-terminal.
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "tests/eventwait.h"
#include "comm/psucomf.h"
#include "tools/psusim/simulator.h"

#include "tests/windowprobe.h"
#include "ui_Tpsucomf.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include "tests/mouseinput.h"
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Stands in for the main window and records what it is sent.
struct FrontRecorder : winmsg::MessageTarget {
    // One recorded front notification: the message's w parameter as its code, and its lParam.
    struct Message {
        winmsg::Param code, lParam;
    };
    std::vector<Message> messages;
    // Only FrontMessage is recorded; any other message number is dropped, so Count sees nothing
    // but front notifications.
    void HandleMessage(unsigned msg, winmsg::Param w, winmsg::Param l) override {
        if (msg == FrontMessage) messages.push_back({w, l});
    }
    // Both code and lParam must match. For example, after two fmDisconnected messages with lParam
    // 2, Count(fmDisconnected, 2) is 2 and Count(fmDisconnected, 0) is 0.
    int Count(winmsg::Param code, winmsg::Param lParam) const {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const Message& m) {
            return m.code == code && m.lParam == lParam;
        }));
    }
};

// sendEvent delivers press and release synchronously, so whatever Enter triggers in the widget has
// already run when this returns.
void PressEnter(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &release);
}

// Sends only key presses, each with key code 0 and one character as its text, so the widget gets
// plain typed characters; no releases are sent.
void Type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Only exact whole-line matches count; a line that merely contains the text is not counted.
int Occurrences(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

class CommWindowTest : public ::testing::Test {
protected:
    // The globals reset here outlive a single test, so each test starts from cleared mailbox, log
    // buffer, connection flag and DMM math. The window is built last, after the recorder is
    // registered as FrontHandle.
    void SetUp() override {
        Mailbox().Clear();
        LogBuffer().TakeAll();
        Connected = false;
        LastSerialError = 0;
        ManualMeasure = false;
        TitleOption.clear();
        DmmZeroOffset = 0.0;
        DmmMul = 1.0;
        DmmAdd = 0.0;
        DmmUnitOverride = std::string();
        DmmMathActive = false;
        FrontHandle = winmsg::RegisterWindow(&front);
        window = std::make_unique<Tpsucomf>();
    }

    // Order matters: the link is shut down while the simulator still answers, so it can finish
    // within 5000. Then the window goes, the front handle is unregistered, and only after that is
    // the simulator stopped.
    void TearDown() override {
        EXPECT_TRUE(window->ShutdownLink(5000));
        window.reset();
        // exchange(0) clears FrontHandle in the same step that unregisters it, so later posts to
        // it find no target.
        winmsg::UnregisterWindow(FrontHandle.exchange(0));
        if (sim) sim->Stop();
        WaitUntil([] { return false; }, 20);  // let late posts find no window
    }

    // Points the window's host field at the simulator's pseudo-terminal and its speed field at
    // 115200. A failed ASSERT here returns only from this helper; the calling test goes on with
    // the failure already recorded.
    void StartSimulator(const std::string& model = "SPE3102") {
        psusim::SimulatorOptions options;
        options.device.model = model;
        sim = std::make_unique<psusim::Simulator>(options);
        ASSERT_TRUE(sim->Start()) << sim->StartError();
        UiOf(*window)->hoste->setText(QString::fromStdString(sim->SlavePath()));
        UiOf(*window)->porte->setText(QStringLiteral("115200"));
    }

    QString Log() const { return UiOf(*window)->LogMemo->toPlainText(); }
    // An empty log counts as 0 lines, because splitting an empty string yields one empty element.
    int LogLines() const { return Log().isEmpty() ? 0 : static_cast<int>(Log().split(u'\n').size()); }
    int LogCount(const QString& text) const { return static_cast<int>(Log().count(text)); }
    // True once the simulator has received that exact line at least once.
    bool SimSaw(const std::string& line) const { return Occurrences(sim->ReceivedTexts(), line) > 0; }

    // Waits for at least runningLines "Running ..." entries and for Connected. Earlier entries
    // stay in the log, so a second connection in the same test passes 2.
    void ConnectAndWaitRunning(int runningLines = 1) {
        winmsg::SendMessage(CommHandle, CommMessage, cwConnect, 0);
        ASSERT_TRUE(WaitUntil([&] { return LogCount(QStringLiteral("Running ...")) >= runningLines && Connected; }))
            << Log().toStdString();
    }

    // Registered in SetUp as FrontHandle; collects what the window sends to the main window.
    FrontRecorder front;
    // Null until StartSimulator; TearDown stops it only if it was started.
    std::unique_ptr<psusim::Simulator> sim;
    std::unique_ptr<Tpsucomf> window;
};

// Before the connect only Connect is enabled. Afterwards Connect is disabled, Disconnect and Send
// are enabled, a link thread exists, the speed comes from the port field, and the front is told
// once with fmConnected and lParam 2.
TEST_F(CommWindowTest, ConnectRunsTheLinkAndIdentifiesTheSupply) {
    StartSimulator();
    EXPECT_TRUE(UiOf(*window)->connectb->isEnabled());
    EXPECT_FALSE(UiOf(*window)->disconnectb->isEnabled());
    EXPECT_FALSE(UiOf(*window)->sendb->isEnabled());

    ConnectAndWaitRunning();
    EXPECT_TRUE(SimSaw("*IDN?"));
    EXPECT_FALSE(UiOf(*window)->connectb->isEnabled());
    EXPECT_TRUE(UiOf(*window)->disconnectb->isEnabled());
    EXPECT_TRUE(UiOf(*window)->sendb->isEnabled());
    EXPECT_TRUE(window->HasLinkThread());
    EXPECT_EQ(SerialSpeed.load(), 115200);
    EXPECT_EQ(RecvTimeout.load(), 1000);
    // The front notification can arrive after the button states have changed, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return front.Count(fmConnected, 2) == 1; }));
    // An entry starts with its time stamp.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}-\\d{6} Starting \\.\\.\\. ")).match(Log()).hasMatch())
        << Log().toStdString();
}

// Connecting already sends *IDN? once, so the manual query makes two. The reply is logged as "0\t"
// followed by the identity stored during the connect.
TEST_F(CommWindowTest, SendQueriesTheSupplyAndLogsTheReply) {
    StartSimulator();
    ConnectAndWaitRunning();
    const QString idn = QString::fromStdString(IdnReply.get());
    ASSERT_FALSE(idn.isEmpty());

    UiOf(*window)->ScpiCmdCB->setEditText(QStringLiteral("*IDN?"));
    UiOf(*window)->sendb->click();
    // Checked right after the click without waiting, so the SEND> entry is written when the
    // command is queued, before any reply.
    EXPECT_TRUE(Log().contains(QStringLiteral(" SEND> *IDN?")));
    EXPECT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("0\t") + idn); })) << Log().toStdString();
    EXPECT_EQ(Occurrences(sim->ReceivedTexts(), "*IDN?"), 2);
}

// Enter in the command box logs the command even while Send is disabled. After the connect, at
// least three polls pass and the queued command has still not reached the supply.
TEST_F(CommWindowTest, CommandsQueuedBeforeConnectingAreNeverSent) {
    StartSimulator();
    UiOf(*window)->ScpiCmdCB->setEditText(QStringLiteral("SYST:ERR?"));
    PressEnter(UiOf(*window)->ScpiCmdCB->lineEdit());  // Enter works with Send disabled
    EXPECT_FALSE(UiOf(*window)->sendb->isEnabled());
    EXPECT_TRUE(Log().contains(QStringLiteral(" SEND> SYST:ERR?")));

    ConnectAndWaitRunning();
    const int polls = sim->PollCount();
    // Three further polls give the link time to send anything still queued.
    ASSERT_TRUE(WaitUntil([&] { return sim->PollCount() >= polls + 3; }));
    EXPECT_FALSE(SimSaw("SYST:ERR?"));
}

// Disconnect removes the thread at once and enables Connect. SYST:LOC reaches the supply, and the
// ending thread logs "Ending..." and clears Connected.
TEST_F(CommWindowTest, DisconnectReturnsTheSupplyToLocalAndEndsTheThread) {
    StartSimulator();
    ConnectAndWaitRunning();
    UiOf(*window)->disconnectb->click();
    EXPECT_FALSE(window->HasLinkThread());
    EXPECT_TRUE(UiOf(*window)->connectb->isEnabled());
    EXPECT_FALSE(UiOf(*window)->sendb->isEnabled());
    // Disconnect stays enabled after disconnecting, which is what allows the second disconnect
    // below.
    EXPECT_TRUE(UiOf(*window)->disconnectb->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return front.Count(fmDisconnected, 2) == 1; }));

    EXPECT_TRUE(WaitUntil([&] { return SimSaw("SYST:LOC"); }));
    EXPECT_TRUE(WaitUntil([&] { return window->EndingLinkThreads() == 0 && Log().contains("Ending..."); }))
        << Log().toStdString();
    EXPECT_FALSE(Connected);

    // A second disconnect has no thread to stop and still restores the windows.
    winmsg::SendMessage(CommHandle, CommMessage, cwDisconnect, 0);
    // The second disconnect still produces a second fmDisconnected with lParam 2.
    EXPECT_TRUE(WaitUntil([&] { return front.Count(fmDisconnected, 2) == 2; }));
}

TEST_F(CommWindowTest, ReconnectingAtOnceRunsOneThreadAfterTheOther) {
    StartSimulator();
    ConnectAndWaitRunning();
    UiOf(*window)->disconnectb->click();
    UiOf(*window)->connectb->click();  // the first thread is still ending
    // No ending thread right after the click: the connect waited for the old thread to end before
    // it started the new one.
    EXPECT_EQ(window->EndingLinkThreads(), 0);
    EXPECT_TRUE(window->HasLinkThread());
    ASSERT_TRUE(WaitUntil([&] { return LogCount(QStringLiteral("Running ...")) == 2 && Connected; }))
        << Log().toStdString();

    const std::vector<std::string> lines = sim->ReceivedTexts();
    // Exactly one *IDN? after the first SYST:LOC shows the second connection identified the supply
    // only after the first link had released it.
    const auto loc = std::find(lines.begin(), lines.end(), "SYST:LOC");
    ASSERT_NE(loc, lines.end());
    EXPECT_EQ(std::count(loc, lines.end(), "*IDN?"), 1);  // the second connection came after it
    EXPECT_FALSE(UiOf(*window)->connectb->isEnabled());
    EXPECT_TRUE(UiOf(*window)->sendb->isEnabled());

    // The new connection keeps polling: nothing from the old one ended it.
    const int polls = sim->PollCount();
    // Five further polls and a still-set Connected show the old thread's ending did not tear down
    // the new link.
    EXPECT_TRUE(WaitUntil([&] { return sim->PollCount() >= polls + 5; }));
    EXPECT_TRUE(Connected);
}

// A thread blocked in a write is left ending by Disconnect. A Connect clicked then waits for it,
// and a Disconnect that arrives during the wait cancels the pending connect.
TEST_F(CommWindowTest, ConnectWaitsForASlowlyEndingThreadAndYieldsToADisconnect) {
    StartSimulator();
    ConnectAndWaitRunning();
    // The supply takes no more input: the thread is inside a long write,
    // which a stop does not cut short, when asked to stop.
    sim->HoldInput(true);
    std::string commands;
    // 20000 copies of the 7-byte "VOLT 1;" make 140000 bytes, which cannot all be written while
    // input is held.
    for (int i = 0; i < 20000; ++i) commands += "VOLT 1;";
    Mailbox().Put(tcSendNoReply, commands);
    // Gives the link thread time to take the command from the mailbox and start writing before the
    // disconnect.
    ProcessFor(300);
    UiOf(*window)->disconnectb->click();
    // Still blocked in its write, the old thread counts as ending rather than gone.
    ASSERT_EQ(window->EndingLinkThreads(), 1);

    // The operator disconnects while the connect still waits, and then the
    // supply takes its input again: the old thread ends, no new one starts.
    QTimer::singleShot(20, window.get(), [&] { UiOf(*window)->disconnectb->click(); });
    QTimer::singleShot(200, window.get(), [&] { sim->HoldInput(false); });
    // The click returns only after the wait. The checks below show that no thread started and no
    // second *IDN? was sent.
    UiOf(*window)->connectb->click();
    EXPECT_EQ(window->EndingLinkThreads(), 0);
    EXPECT_FALSE(window->HasLinkThread());
    EXPECT_TRUE(UiOf(*window)->connectb->isEnabled());
    EXPECT_EQ(Occurrences(sim->ReceivedTexts(), "*IDN?"), 1);

    // Without the interruption the connect goes ahead once the old thread is gone.
    ConnectAndWaitRunning(2);
    EXPECT_TRUE(window->HasLinkThread());
}

// After ShutdownLink, a cwConnect starts nothing. TearDown calls ShutdownLink again on the already
// shut-down link and still expects true.
TEST_F(CommWindowTest, ShuttingDownReturnsTheSupplyToLocalAndConnectsNoMore) {
    StartSimulator();
    ConnectAndWaitRunning();
    EXPECT_TRUE(window->ShutdownLink(5000));
    EXPECT_FALSE(window->HasLinkThread());
    EXPECT_EQ(window->EndingLinkThreads(), 0);
    EXPECT_FALSE(Connected);
    EXPECT_TRUE(WaitUntil([&] { return SimSaw("SYST:LOC"); }));

    // The application is ending: a late connect request starts nothing.
    winmsg::SendMessage(CommHandle, CommMessage, cwConnect, 0);
    EXPECT_FALSE(window->HasLinkThread());
    // A single *IDN? confirms the late connect never reached the supply.
    EXPECT_EQ(Occurrences(sim->ReceivedTexts(), "*IDN?"), 1);
}

// Before connecting, cwApplySetpoints logs and queues nothing. Once connected, the set-points go
// out as one line, and cwResend repeats that line but not the manual command sent after it.
TEST_F(CommWindowTest, SetpointsGoOutOnlyWhileConnectedAndResendRepeatsOnlyThem) {
    StartSimulator();
    SetVoltage = 12.0;
    SetCurrent = 1.5;
    OutputRequest = true;
    winmsg::SendMessage(CommHandle, CommMessage, cwApplySetpoints, 0);
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(Mailbox().Size(), 0u);

    ConnectAndWaitRunning();
    // Three decimals each: 12.0 becomes "volt 12.000", 1.5 becomes "curr 1.500", and OutputRequest
    // true becomes "output 1".
    const std::string setpoints = "volt 12.000;curr 1.500;output 1";
    winmsg::SendMessage(CommHandle, CommMessage, cwApplySetpoints, 0);
    EXPECT_TRUE(Log().contains(QStringLiteral(" SEND> volt 12.000;curr 1.500;output 1")));
    ASSERT_TRUE(WaitUntil([&] { return SimSaw(setpoints); }));

    UiOf(*window)->ScpiCmdCB->setEditText(QStringLiteral("OUTPUT 0"));
    UiOf(*window)->sendb->click();
    ASSERT_TRUE(WaitUntil([&] { return SimSaw("OUTPUT 0"); }));
    // Posted rather than sent, so it is handled later from the event loop that WaitUntil runs.
    winmsg::PostMessage(CommHandle, CommMessage, cwResend, 0);
    ASSERT_TRUE(WaitUntil([&] { return Occurrences(sim->ReceivedTexts(), setpoints) == 2; }));
    const int polls = sim->PollCount();
    // Two more polls after the resend give a repeated OUTPUT 0 time to appear before it is
    // counted.
    ASSERT_TRUE(WaitUntil([&] { return sim->PollCount() >= polls + 2; }));
    EXPECT_EQ(Occurrences(sim->ReceivedTexts(), "OUTPUT 0"), 1);
}

// Triggering measautomn unchecks it and sets ManualMeasure. Applying set-points then asks the
// front for fmDelayedSingleMeasure with lParam 1, polling stops, and each cwSingleMeasure brings
// exactly one poll.
TEST_F(CommWindowTest, ManualMeasurementAsksTheFrontForOneDelayedPoll) {
    StartSimulator();
    ConnectAndWaitRunning();
    UiOf(*window)->measautomn->trigger();
    EXPECT_FALSE(UiOf(*window)->measautomn->isChecked());
    EXPECT_TRUE(ManualMeasure);
    winmsg::SendMessage(CommHandle, CommMessage, cwApplySetpoints, 0);
    EXPECT_TRUE(WaitUntil([&] { return front.Count(fmDelayedSingleMeasure, 1) == 1; }));

    // Polling stops; a single measurement brings one poll.
    WaitUntil([] { return false; }, 200);
    const int polls = sim->PollCount();
    WaitUntil([] { return false; }, 300);
    // No new poll over 300 shows polling has stopped.
    EXPECT_EQ(sim->PollCount(), polls);
    winmsg::SendMessage(CommHandle, CommMessage, cwSingleMeasure, 0);
    EXPECT_TRUE(WaitUntil([&] { return sim->PollCount() == polls + 1; }));

    UiOf(*window)->measautomn->trigger();
    EXPECT_FALSE(ManualMeasure);
    // Switching back to automatic resumes polling; three further polls are expected.
    EXPECT_TRUE(WaitUntil([&] { return sim->PollCount() >= polls + 4; }));
}

// A speed of "abc" starts no thread. SerialSpeed becomes 8462 without that number being logged,
// LastSerialError becomes 9993, and the front gets fmDisconnected but never fmConnected. Nothing
// reaches the simulator.
TEST_F(CommWindowTest, SpeedThatIsNoNumberFailsTheConnectionWithALogLine) {
    StartSimulator();
    UiOf(*window)->porte->setText(QStringLiteral("abc"));
    UiOf(*window)->connectb->click();
    EXPECT_EQ(SerialSpeed.load(), 8462);
    EXPECT_FALSE(window->HasLinkThread());
    EXPECT_TRUE(Log().contains(QStringLiteral("abc is not a speed"))) << Log().toStdString();
    EXPECT_FALSE(Log().contains(QStringLiteral("8462"))) << Log().toStdString();
    EXPECT_EQ(LastSerialError.load(), 9993);
    EXPECT_TRUE(UiOf(*window)->connectb->isEnabled());
    EXPECT_FALSE(UiOf(*window)->sendb->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return front.Count(fmDisconnected, 2) == 1; }));
    EXPECT_EQ(front.Count(fmConnected, 2), 0);
    EXPECT_TRUE(sim->ReceivedTexts().empty());
}

TEST_F(CommWindowTest, LogKeepsItsBoundAlsoForEntriesOfSeveralLines) {
    for (int i = 0; i < 700; ++i) window->AddLog(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(LogLines(), 700);
    window->AddLog(QStringLiteral("line 700"));
    EXPECT_EQ(LogLines(), 701);  // the 701st stays
    EXPECT_TRUE(Log().section(u'\n', 0, 0).endsWith(QStringLiteral(" line 0")));
    window->AddLog(QStringLiteral("line 701"));
    EXPECT_EQ(LogLines(), 701);
    EXPECT_TRUE(Log().section(u'\n', 0, 0).endsWith(QStringLiteral(" line 1")));

    // CR LF pairs split the entry into three lines. Only the first line, " a", carries the stamp,
    // and the markup stays literal text.
    window->AddLog(QStringLiteral("a\r\nb\r\n<b>c</b>"));
    EXPECT_EQ(LogLines(), 701);
    EXPECT_TRUE(Log().section(u'\n', 0, 0).endsWith(QStringLiteral(" line 4")));
    const QStringList lines = Log().split(u'\n');
    // Indexes 698 to 700 are the last three of the 701 lines.
    EXPECT_TRUE(lines[698].endsWith(QStringLiteral(" a")));
    EXPECT_EQ(lines[699], QStringLiteral("b"));
    EXPECT_EQ(lines[700], QStringLiteral("<b>c</b>"));  // plain text, never markup

    // The Clear menu empties the log, and so does a double-click on the log viewport.
    UiOf(*window)->clearlogmn->trigger();
    EXPECT_EQ(LogLines(), 0);
    window->AddLog(QStringLiteral("again"));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(UiOf(*window)->LogMemo->viewport(), &dbl);
    EXPECT_EQ(LogLines(), 0);
}

// Long lines must not scroll the log sideways: the stamps and line starts
// stay in view, unless the operator scrolled there.
TEST_F(CommWindowTest, LogKeepsItsLeftEdgeInViewUnlessTheOperatorScrolled) {
    QPlainTextEdit* memo = UiOf(*window)->LogMemo;
    QScrollBar* across = memo->horizontalScrollBar();
    QScrollBar* down = memo->verticalScrollBar();
    const QString longText = QStringLiteral("MEAS:ALL:INFO? ") + QString(300, u'x');
    auto settle = [] { WaitUntil([] { return false; }, 30); };

    // Sixty lines, each wider than the view, give the memo a horizontal scroll range to test.
    for (int i = 0; i < 60; ++i) window->AddLog(longText + QString::number(i));
    // A line taken from LogBuffer by cwFlushLog lands in the same memo as AddLog entries.
    LogBuffer().Push(longText.toStdString() + " from the link");
    winmsg::PostMessage(CommHandle, CommMessage, cwFlushLog, 0);
    ASSERT_TRUE(WaitUntil([&] { return LogCount(QStringLiteral(" from the link")) == 1; }));
    window->show();  // the window is mostly hidden while the log fills
    // Lets layout and the scroll bars update before their values are read.
    settle();
    // Without a horizontal range, the checks on across->value() would prove nothing.
    ASSERT_GT(across->maximum(), 0);
    EXPECT_EQ(across->value(), 0);
    EXPECT_EQ(down->value(), down->maximum());  // the newest line in view

    // After the operator scrolls to half width, a new entry keeps that horizontal position while
    // the vertical bar stays at the newest line.
    across->setValue(across->maximum() / 2);
    const int operatorScroll = across->value();
    window->AddLog(longText + QStringLiteral(" later"));
    settle();
    EXPECT_EQ(across->value(), operatorScroll);
    EXPECT_EQ(down->value(), down->maximum());

    // The operator's click puts the text cursor into an older line: it stays
    // there, and new lines leave the view where it is.
    across->setValue(0);
    // A click near the top left puts the text cursor into an older line.
    LeftClick(memo->viewport(), QPointF(5, 5));
    const int clicked = memo->textCursor().position();
    window->AddLog(longText + QStringLiteral(" after a click"));
    settle();
    // New entries neither move the operator's cursor nor scroll sideways.
    EXPECT_EQ(memo->textCursor().position(), clicked);
    EXPECT_EQ(across->value(), 0);
}

// Three pushed strings give four lines: each string gets its own stamp, and an embedded '\n'
// yields a continuation line without one.
TEST_F(CommWindowTest, EveryQueuedStatusLineGetsItsOwnStamp) {
    LogBuffer().Push("first");
    LogBuffer().Push("second");
    LogBuffer().Push("Connection error:9992\nInstance already in use");
    winmsg::PostMessage(CommHandle, CommMessage, cwFlushLog, 0);
    winmsg::PostMessage(CommHandle, CommMessage, cwFlushLog, 0);  // finds nothing left
    ASSERT_TRUE(WaitUntil([&] { return LogLines() == 4; }));
    // The extra wait would let any duplicate from the second flush appear before the lines are
    // counted.
    WaitUntil([] { return false; }, 50);
    const QStringList lines = Log().split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    const QRegularExpression stamp(QStringLiteral("^\\d{6}-\\d{6} "));
    EXPECT_TRUE(stamp.match(lines[0]).hasMatch() && lines[0].endsWith(QStringLiteral(" first")));
    EXPECT_TRUE(stamp.match(lines[1]).hasMatch() && lines[1].endsWith(QStringLiteral(" second")));
    EXPECT_TRUE(stamp.match(lines[2]).hasMatch() && lines[2].endsWith(QStringLiteral(" Connection error:9992")));
    EXPECT_EQ(lines[3], QStringLiteral("Instance already in use"));  // a line break inside one status line
}

TEST_F(CommWindowTest, SettingsEditsParseAndEchoOnEnter) {
    struct Case {
        QLineEdit* edit;
        QString typed;
        QString shown;
    };
    auto& ui = *UiOf(*window);
    // "1h" shows "1h 0m", a bare "10" shows "0m 10s", "5-3" shows "Disabled", and "abc" shows
    // "0s". For the graph delay, "100 ms" is kept, while both "5" and "1 0" show "25 ms".
    const Case intervals[] = {
        {ui.saveveryed, "1h", "1h 0m"},       {ui.saveveryed, "10", "0m 10s"}, {ui.saveveryed, "5-3", "Disabled"},
        {ui.saveveryed, "abc", "0s"},         {ui.AddGraphDelay, "100 ms", "100 ms"},
        {ui.AddGraphDelay, "5", "25 ms"},     {ui.AddGraphDelay, "1 0", "25 ms"},
    };
    for (const Case& c : intervals) {
        c.edit->setText(c.typed);
        PressEnter(c.edit);
        EXPECT_EQ(c.edit->text(), c.shown) << c.typed.toStdString();
    }
    // SaveMeasEvery is read after all cases, the last being "abc", yet it is expected to hold -3,
    // the value entered with "5-3".
    EXPECT_EQ(SaveMeasEvery.load(), -3);
    EXPECT_EQ(GraphAddEvery.load(), 25);

    const QColor highlight = ToQColor(HighlightColor);
    // A label counts as highlighted when its WindowText colour equals HighlightColor.
    auto highlighted = [&](QWidget* label) { return label->palette().color(QPalette::WindowText) == highlight; };

    ui.DmmZeroLE->clear();
    Type(ui.DmmZeroLE, QStringLiteral("0,5x"));  // "," arrives as ".", letters do not arrive
    EXPECT_EQ(ui.DmmZeroLE->text(), QStringLiteral("0.5"));
    PressEnter(ui.DmmZeroLE);
    // The zero offset highlights its own label but leaves DmmMathActive false.
    EXPECT_EQ(DmmZeroOffset.load(), 0.5);
    EXPECT_TRUE(highlighted(ui.DmmZeroLELabel));
    EXPECT_FALSE(highlighted(ui.DmmXmLELabel));
    EXPECT_FALSE(DmmMathActive);

    ui.DmmXmLE->setText(QStringLiteral("2"));
    PressEnter(ui.DmmXmLE);
    EXPECT_EQ(DmmMul.load(), 2.0);
    EXPECT_TRUE(highlighted(ui.DmmXmLELabel));
    EXPECT_TRUE(DmmMathActive);

    ui.DmmXmLE->setText(QStringLiteral("1e"));  // no number: the neutral value
    PressEnter(ui.DmmXmLE);
    // "1e" is not a number, so the multiplier falls back to 1 and the field shows "1". With the
    // addend still 0, math is inactive again.
    EXPECT_EQ(DmmMul.load(), 1.0);
    EXPECT_EQ(ui.DmmXmLE->text(), QStringLiteral("1"));
    EXPECT_FALSE(DmmMathActive);

    ui.DmmBlusLE->setText(QStringLiteral("-0.25"));
    PressEnter(ui.DmmBlusLE);
    EXPECT_EQ(DmmAdd.load(), -0.25);
    EXPECT_TRUE(highlighted(ui.DmmBlusLELabel));
    EXPECT_TRUE(DmmMathActive);

    // The stored unit is expected to be a prefix of the typed text, one repetition of its byte
    // pair shorter.
    ui.dmmMathUnitLE->setText(QString::fromUtf8("\xC2\xB5\xC2\xB5\xC2\xB5"));
    PressEnter(ui.dmmMathUnitLE);
    EXPECT_EQ(DmmUnitOverride.get(), "\xC2\xB5\xC2\xB5");
    EXPECT_TRUE(highlighted(ui.dmmMathUnitLELabel));
    // The zero, the two multiplier entries, the addend and the unit make five edits; each tells
    // the front with fmDmmZeroChanged and lParam 0.
    EXPECT_TRUE(WaitUntil([&] { return front.Count(fmDmmZeroChanged, 0) >= 5; }));

    // The checkbox sets VoltAutoRangeHighest on toggle, with no Enter needed.
    ui.VoltAuroRangeCB->setChecked(false);
    EXPECT_FALSE(VoltAutoRangeHighest);
    ui.VoltAuroRangeCB->setChecked(true);
    EXPECT_TRUE(VoltAutoRangeHighest);
}

// show refills the fields from the globals: 10 shows "0m 10s" and 40 shows "40 ms". It also
// returns the page to commTS and hides the DMM zero field while HasDmm is false. close only hides
// the window, and the next show picks up -1 as "Disabled".
TEST_F(CommWindowTest, ShowRefreshesTheSettingsAndClosingOnlyHides) {
    SaveMeasEvery = 10;
    GraphAddEvery = 40;
    DmmZeroOffset = 0.5;
    HasDmm = false;
    UiOf(*window)->compc->setCurrentWidget(UiOf(*window)->SetTS);
    window->show();
    EXPECT_EQ(UiOf(*window)->saveveryed->text(), QStringLiteral("0m 10s"));
    EXPECT_EQ(UiOf(*window)->AddGraphDelay->text(), QStringLiteral("40 ms"));
    EXPECT_EQ(UiOf(*window)->compc->currentWidget(), UiOf(*window)->commTS);
    EXPECT_TRUE(UiOf(*window)->DmmZeroLE->isHidden());
    // The zero field is filled after show returns, so its text is checked with a wait.
    EXPECT_TRUE(WaitUntil([&] { return UiOf(*window)->DmmZeroLE->text() == QStringLiteral("0.5"); }));

    window->close();
    EXPECT_FALSE(window->isVisible());
    SaveMeasEvery = -1;
    HasDmm = true;
    window->show();
    EXPECT_EQ(UiOf(*window)->saveveryed->text(), QStringLiteral("Disabled"));
    EXPECT_FALSE(UiOf(*window)->DmmZeroLE->isHidden());
    window->hide();
}

// cwSetRuntime stores its lParam in ThreadRuntime and cwResetRuntime clears it. Of the mailbox
// messages sent here, only cwStatisticsCleared queues anything; the unknown codes -1 and 999 queue
// nothing.
TEST_F(CommWindowTest, MessagesWithoutAConnection) {
    winmsg::SendMessage(CommHandle, CommMessage, cwSetRuntime, 42);
    EXPECT_EQ(ThreadRuntime.load(), 42);
    winmsg::SendMessage(CommHandle, CommMessage, cwResetRuntime, 0);
    EXPECT_EQ(ThreadRuntime.load(), 0);

    UiOf(*window)->logingmi->trigger();
    EXPECT_TRUE(UiOf(*window)->logingmi->isChecked());
    winmsg::SendMessage(CommHandle, CommMessage, cwDetailedLogOff, 0);
    EXPECT_FALSE(UiOf(*window)->logingmi->isChecked());

    Mailbox().Clear();
    winmsg::SendMessage(CommHandle, CommMessage, cwStatisticsCleared, 0);
    winmsg::SendMessage(CommHandle, CommMessage, cwResend, 0);  // no set-point yet: nothing
    winmsg::SendMessage(CommHandle, CommMessage, -1, 0);
    winmsg::SendMessage(CommHandle, CommMessage, 999, 0);
    ASSERT_EQ(Mailbox().Size(), 1u);
    EXPECT_EQ(Mailbox().Take().Code, tcStatisticsCleared);

    // The whole multi-line text becomes a single tcSendLines entry, not split into lines.
    window->QueueCommandLines("func:res\nres:rang 200");
    const QueuedCommand lines = Mailbox().Take();
    EXPECT_EQ(lines.Code, tcSendLines);
    EXPECT_EQ(lines.Text, "func:res\nres:rang 200");

    int saved = 0;
    // The hook stands in for saving; the menu must call it exactly once. It is reset to nullptr so
    // later tests do not call it.
    SaveConfigurationHook = [&] { ++saved; };
    UiOf(*window)->saveccfgmn->trigger();
    SaveConfigurationHook = nullptr;
    EXPECT_EQ(saved, 1);
}

// With TitleOption "Lab", a disconnect sets ApplicationTitle to "Lab Disconnected" and passes it
// to the caption hook. With an empty option, the title gets its fixed default and the hook is not
// called.
TEST_F(CommWindowTest, DisconnectWithTitleOptionRenamesTheMainWindow) {
    std::string caption;
    SetMainCaptionHook = [&](const std::string& c) { caption = c; };
    TitleOption = "Lab";
    // No connection was made, so Disconnect is enabled by hand; the click works without a link
    // thread.
    UiOf(*window)->disconnectb->setEnabled(true);
    UiOf(*window)->disconnectb->click();
    EXPECT_EQ(ApplicationTitle, "Lab Disconnected");
    EXPECT_EQ(caption, "Lab Disconnected");

    TitleOption.clear();
    caption.clear();
    UiOf(*window)->disconnectb->click();
    EXPECT_EQ(ApplicationTitle, "Quelva power supply controller");
    EXPECT_TRUE(caption.empty());
    SetMainCaptionHook = nullptr;
}

}  // namespace
