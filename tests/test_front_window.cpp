// The main window offscreen: layouts, the front message codes, countdowns,
// closing, and screenshots of both layouts in light and dark colours.
#include "app/cmdline.h"
#include "tests/eventwait.h"
#include "gui/operatorprompt.h"
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "chart/ngraff.h"
#include "front/psufrontpf.h"

#include "tests/windowprobe.h"
#include "ui_TPsuFrontpF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QStyle>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One message as the fakes saw it: the message number and both parameters, kept so a test can
// count codes or read a countdown's parameter after events have run.
struct Message {
    unsigned msg;
    winmsg::Param w;
    winmsg::Param l;
};

// Stands in for the communication window: records what it is sent.
class FakeComm : public winmsg::MessageTarget {
public:
    // Registering puts the fake's handle into the global CommHandle, so whatever the window
    // addresses to the communication window lands in got; the destructor zeroes that global with
    // exchange(0) as it unregisters.
    FakeComm() { CommHandle = winmsg::RegisterWindow(this); }
    ~FakeComm() override { winmsg::UnregisterWindow(CommHandle.exchange(0)); }
    void HandleMessage(unsigned msg, winmsg::Param w, winmsg::Param l) override { got.push_back({msg, w, l}); }
    // Only CommMessage entries are counted, matched on the first parameter alone; two
    // cwApplySetpoints carrying different second parameters count as 2.
    int Count(winmsg::Param code) const {
        int n = 0;
        for (const auto& m : got) n += (m.msg == CommMessage && m.w == code);
        return n;
    }
    std::vector<Message> got;
};

// The main window, recording every FrontMessage it receives.
class RecordingFront : public TPsuFrontpF {
public:
    // A FrontMessage is recorded before the real handler runs, so a message the handler posts to
    // itself is recorded after the one that caused it; other message numbers reach the handler
    // without being recorded.
    void HandleMessage(unsigned msg, winmsg::Param w, winmsg::Param l) override {
        if (msg == FrontMessage) got.push_back({msg, w, l});
        TPsuFrontpF::HandleMessage(msg, w, l);
    }
    std::vector<Message> got;
};

// These globals outlive every window and every test, so each test and each table row starts from
// the same values: nothing running or connected, no serial error, and limits of 30 V, 5 A and 150
// W.
void ResetSharedState() {
    FirstShowDone = false;
    WideMode = false;
    ProgramRunning = false;
    ManualMeasure = false;
    LastSerialError = 0;
    LastSerialErrorText = std::string();
    PowerPeak = 0;
    DmmZeroOffset = 0;
    DmmMathActive = false;
    MaxVoltage = 30;
    MaxCurrent = 5;
    MaxPower = 150;
}

class FrontWindow : public ::testing::Test {
protected:
    // The order matters: shared state and the prompt handler are set before the window exists, the
    // comm fake and the chart before the window is built, and the window is shown and given 20 ms
    // of events so its first-show work has run before a test starts.
    void SetUp() override {
        ResetSharedState();
        prompts.clear();
        // Each prompt the window raises is stored and answered with answer, so a test can inspect
        // the text, icon and buttons and choose Yes or No without a dialog appearing.
        SetPromptHandler([this](const PromptRequest& r) {
            prompts.push_back(r);
            return answer;
        });
        comm = std::make_unique<FakeComm>();
        NgrafF = new TNgrafF;
        w = std::make_unique<RecordingFront>();
        w->show();
        ProcessFor(20);
    }
    // Teardown reverses SetUp: the window goes while the chart and comm fake still exist, then the
    // chart is deleted and its global nulled, then the comm fake, and last the prompt handler is
    // emptied.
    void TearDown() override {
        w.reset();
        delete NgrafF;
        NgrafF = nullptr;
        comm.reset();
        SetPromptHandler({});
    }

    std::unique_ptr<FakeComm> comm;
    std::unique_ptr<RecordingFront> w;
    std::vector<PromptRequest> prompts;
    // Yes by default; a test that wants a refused close sets No before calling close().
    PromptAnswer answer = PromptAnswer::Yes;
};

TEST_F(FrontWindow, CommunicationWindowCanRetitleIt) {
    // The live window installs the hook that lets the communication side change the title.
    ASSERT_TRUE(SetMainCaptionHook);
    SetMainCaptionHook("Lab Disconnected");
    EXPECT_EQ(w->windowTitle(), "Lab Disconnected");
    // Destroying the window must leave the hook empty, which the next line asserts.
    w.reset();
    EXPECT_FALSE(SetMainCaptionHook);  // no dangling window behind the hook
}

// ------------------------------------------------------------------ layouts

TEST_F(FrontWindow, NarrowLayoutGeometry) {
    // In the narrow layout the width is fixed at 520, with a minimum height of 254, the runpan,
    // Output and freezel row at y 424 and the tab pages from y 464. The chart room is 486 wide,
    // which is 520 less a 17-pixel margin on each side.
    w->narrowMNClick();
    ProcessFor(10);
    EXPECT_EQ(w->size(), QSize(520, 798));
    EXPECT_EQ(w->maximumWidth(), 520);
    EXPECT_EQ(w->minimumSize(), QSize(520, 254));
    EXPECT_EQ(UiOf(*w)->tabInfo->geometry().top(), 464);
    EXPECT_EQ(UiOf(*w)->runpan->y(), 424);
    EXPECT_EQ(UiOf(*w)->Output->y(), 424);
    EXPECT_EQ(UiOf(*w)->freezel->y(), 424);
    const int client = UiOf(*w)->centralwidget->height();
    // The tab pages stretch to 8 pixels above the client bottom: a client 774 high would give 774
    // - 464 - 8 = 302.
    EXPECT_EQ(UiOf(*w)->tabInfo->height(), client - 464 - 8);
    EXPECT_EQ(w->ChartRoom(), QRect(17, 212, 486, 204));
    EXPECT_EQ(NgrafF->parentWidget(), UiOf(*w)->centralwidget);
    EXPECT_EQ(NgrafF->geometry(), QRect(17, 212, 486, 204));
    // The chart is already parented and placed in its room, but it stays hidden until fmShowChart
    // arrives.
    EXPECT_FALSE(NgrafF->isVisible());  // until fmShowChart
    EXPECT_TRUE(UiOf(*w)->narrowMN->isChecked());
    EXPECT_FALSE(UiOf(*w)->wideMN->isChecked());
    // Only the wide layout offers a maximize button, as the wide test checks.
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(FrontWindow, WideLayoutGeometry) {
    // In the wide layout the window is 999 by 580, the tab pages start at y 248 and the runpan and
    // Output row sits at y 211.
    w->wideMNClick();
    ProcessFor(10);
    EXPECT_TRUE(WideMode);
    EXPECT_EQ(w->size(), QSize(999, 580));
    EXPECT_EQ(UiOf(*w)->tabInfo->y(), 248);
    EXPECT_EQ(UiOf(*w)->runpan->y(), 211);
    EXPECT_EQ(UiOf(*w)->Output->y(), 211);
    const int client = UiOf(*w)->centralwidget->height();
    EXPECT_EQ(UiOf(*w)->tabInfo->height(), client - 248 - 8);
    // The wide chart room starts right of the controls at x 529, keeps 17 pixels on the right and
    // runs from y 15 to the bottom of the tab pages. For example, a 983-wide client gives a width
    // of 983 - 529 - 17 = 437.
    const QRect room(529, 15, UiOf(*w)->centralwidget->width() - 529 - 17, 248 + UiOf(*w)->tabInfo->height() - 15);
    EXPECT_EQ(w->ChartRoom(), room);
    EXPECT_EQ(NgrafF->geometry(), room);
    EXPECT_TRUE(UiOf(*w)->wideMN->isChecked());
    EXPECT_FALSE(UiOf(*w)->narrowMN->isChecked());
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w->isVisible());
}

// The wide layout remembers the size the user gave it, 1100 by 640, across a narrow spell, while
// narrow always comes back at 520 by 798.
TEST_F(FrontWindow, SwitchingLayoutsRestoresSizes) {
    w->wideMNClick();
    w->resize(1100, 640);
    ProcessFor(10);
    w->narrowMNClick();
    ProcessFor(10);
    EXPECT_EQ(w->size(), QSize(520, 798));
    EXPECT_EQ(w->ChartRoom(), QRect(17, 212, 486, 204));
    w->wideMNClick();
    ProcessFor(10);
    EXPECT_EQ(w->size(), QSize(1100, 640));
    w->narrowMNClick();
    ProcessFor(10);
    EXPECT_EQ(w->size(), QSize(520, 798));
    EXPECT_EQ(UiOf(*w)->tabInfo->y(), 464);
    EXPECT_EQ(NgrafF->geometry(), QRect(17, 212, 486, 204));
}

TEST_F(FrontWindow, TabPagesFollowTheBottomEdge) {
    // After a plain resize, the bottom edge of the tab pages still sits 8 pixels above the client
    // bottom.
    w->resize(520, 700);
    ProcessFor(10);
    EXPECT_EQ(UiOf(*w)->tabInfo->y() + UiOf(*w)->tabInfo->height(), UiOf(*w)->centralwidget->height() - 8);
}

// ------------------------------------------------------------------ show

TEST_F(FrontWindow, FirstShowEnablesTimerOnceAndLaterShowsSendNothing) {
    // The main timer is started by the first show's handling, so the test waits for it rather than
    // checking at once. The defaults then show 1.000 V and 0.100 A, with both sliders at 10.
    ASSERT_TRUE(WaitUntil([&] { return WindowProbe::HlavnyCasovac(*w)->isActive(); }));
    EXPECT_TRUE(FirstShowDone);
    EXPECT_EQ(UiOf(*w)->volted->text(), "1.000");
    EXPECT_EQ(UiOf(*w)->amped->text(), "0.100");
    EXPECT_EQ(UiOf(*w)->voltsb->value(), 10);
    EXPECT_EQ(UiOf(*w)->ampssb->value(), 10);

    // A later show (restore from the task bar) re-formats, but a set-point
    // that the slider cannot hold exactly is neither truncated nor sent.
    SetVoltage = 12.34;
    SetCurrent = 1.234;
    // The comm record is cleared so that only the second show's messages are counted.
    comm->got.clear();
    w->hide();
    w->show();
    ProcessFor(20);
    EXPECT_DOUBLE_EQ(SetVoltage, 12.34);
    EXPECT_DOUBLE_EQ(SetCurrent, 1.234);
    // 12.34 V gives slider 123 and 1.234 A gives 123 too (1.000 V gave 10 and 0.100 A gave 10
    // above). The set-points keep their exact values, and the editor shows 12.340.
    EXPECT_EQ(UiOf(*w)->voltsb->value(), 123);
    EXPECT_EQ(UiOf(*w)->ampssb->value(), 123);
    EXPECT_EQ(UiOf(*w)->volted->text(), "12.340");
    EXPECT_EQ(comm->Count(cwApplySetpoints), 0);
    // fmEnableTimer is counted over both shows, so exactly one means the second show did not send
    // it again.
    int enables = 0;
    for (const auto& m : w->got) enables += (m.w == fmEnableTimer);
    EXPECT_EQ(enables, 1);
}

TEST_F(FrontWindow, EveryShowKeepsTheWindowInsideTheWorkArea) {
    ASSERT_NE(w->screen(), nullptr);
    // A window 100 pixels taller than the screen's available area must come back from show exactly
    // as high as that area.
    const int work = w->screen()->availableGeometry().height();
    w->hide();
    w->resize(520, work + 100);
    w->show();
    ProcessFor(10);
    EXPECT_EQ(w->height(), work);
}

TEST_F(FrontWindow, TimerShowsProgramStatus) {
    // This waits for the timer so that the first-show work is finished before the ticks are driven
    // by hand.
    WaitUntil([&] { return WindowProbe::HlavnyCasovac(*w)->isActive(); });
    w->HlavnyCasovacTimer();
    // The first tick clears the first-tick flag that the screenshot test relies on to draw the
    // start-up picture.
    EXPECT_FALSE(WindowProbe::FirstTimerTick(*w));
    EXPECT_EQ(UiOf(*w)->runpan->text(), "Status");  // not connected, not running: unchanged
    ProgramRunning = true;
    w->HlavnyCasovacTimer();
    // A program marked running while not connected shows FAILED, and the menu offers STOP.
    EXPECT_EQ(UiOf(*w)->runpan->text(), "FAILED");
    EXPECT_EQ(UiOf(*w)->statstopmenu->text(), "S&TOP");
    // State 1 is what fmConnected sets and 2 is what fmDisconnected sets. With state 1 the same
    // running program shows Running...
    WindowProbe::ConnectionState(*w) = 1;
    w->HlavnyCasovacTimer();
    EXPECT_EQ(UiOf(*w)->runpan->text(), "Running...");
    // A one-second program run past its end is done.
    w->LoadProgramSteps({TProgramStep{0, 0, 1, 0}});
    // A published runtime of 2 s is past the one-second step, so UpdateProgramStep stops the
    // program and marks it done.
    SetPublishedProgramRuntime(2);
    w->UpdateProgramStep();
    ASSERT_FALSE(ProgramRunning);
    ASSERT_TRUE(w->ProgramDone());
    w->HlavnyCasovacTimer();
    EXPECT_EQ(UiOf(*w)->runpan->text(), "Done.");
    EXPECT_EQ(UiOf(*w)->runtimem->text(), "?s");
    // The last-shown status is 12345678, the same value the connect and disconnect rows in the
    // front-message table expect.
    EXPECT_EQ(WindowProbe::LastShownStatus(*w), 12345678);
    // The runtime goes back to 0 before START, so the new run does not start out past its end.
    SetPublishedProgramRuntime(0);
    w->statstopmenuClick();  // START clears Done
    ProgramRunning = false;
    ASSERT_FALSE(w->ProgramDone());
    // Stopped, not done and in manual measuring, the tick shows Stopped!, the menu offers START
    // and a single measurement is enabled.
    ManualMeasure = true;
    w->HlavnyCasovacTimer();
    EXPECT_EQ(UiOf(*w)->runpan->text(), "Stopped!");
    EXPECT_EQ(UiOf(*w)->statstopmenu->text(), "S&TART");
    EXPECT_TRUE(UiOf(*w)->singlemeasuremn->isEnabled());
}

// ------------------------------------------------------------------ front messages

TEST_F(FrontWindow, FrontMessageCodes) {
    // Each row names a code, prepares state in before and checks the result in check. All rows
    // share the one window the fixture built, so a row sees whatever UI state the earlier rows
    // left.
    const struct {
        const char* name;
        winmsg::Param code;
        std::function<void()> before;
        std::function<void()> check;
    } table[] = {
        {"connected", fmConnected, [] {},
         [&] {
             EXPECT_EQ(UiOf(*w)->connectmi->text(), "&Disconnect !");
             EXPECT_EQ(WindowProbe::ConnectionState(*w), 1);
             EXPECT_TRUE(UiOf(*w)->contrlm->isEnabled());
             EXPECT_EQ(UiOf(*w)->timerinfMN->text(), "Connected");
             EXPECT_EQ(UiOf(*w)->statuslabel->text(), "Please wait...");
             EXPECT_EQ(WindowProbe::LastShownStatus(*w), 12345678);
         }},
        {"disconnected, no error", fmDisconnected,
         [&] {
             OutputOn = true;
             // Zeroing the status marker here lets the check see that the disconnect handling sets
             // it back to 12345678.
             WindowProbe::LastShownStatus(*w) = 0;
             // The Output panel is raised here so the check can see the disconnect lower it again.
             UiOf(*w)->Output->setFrameShadow(QFrame::Raised);
         },
         [&] {
             EXPECT_EQ(UiOf(*w)->connectmi->text(), "&Connect !");
             EXPECT_EQ(WindowProbe::ConnectionState(*w), 2);
             EXPECT_FALSE(UiOf(*w)->contrlm->isEnabled());
             EXPECT_EQ(UiOf(*w)->timerinfMN->text(), "Not Connected");
             EXPECT_EQ(UiOf(*w)->statuslabel->text(), "");
             EXPECT_EQ(UiOf(*w)->OutputMN->text(), "&output");
             EXPECT_FALSE(OutputOn);
             EXPECT_EQ(UiOf(*w)->Output->frameShadow(), QFrame::Sunken);
             EXPECT_EQ(WindowProbe::LastShownStatus(*w), 12345678);
             EXPECT_EQ(UiOf(*w)->frontstb->currentMessage(), " Writing data to measurement file -4");  // nothing recorded, nothing saved
             EXPECT_TRUE(prompts.empty());
         }},
        {"disconnected, error 2", fmDisconnected,
         [] {
             // Error 2 only changes the info text and its tooltip and raises no prompt, unlike
             // error 13 in PermissionErrorShowsHelpInfoPageAndBox.
             LastSerialError = 2;
             LastSerialErrorText = std::string("No such file or directory");
         },
         [&] {
             EXPECT_EQ(UiOf(*w)->timerinfMN->text(), "Error: 2");
             EXPECT_EQ(UiOf(*w)->timerinfMN->toolTip(), "No such file or directory");
             EXPECT_TRUE(prompts.empty());
         }},
        {"thread ended", fmThreadEnded, [&] { w->setWindowTitle("Quelva Controller: SPM 123"); },
         [&] { EXPECT_EQ(w->windowTitle(), "Quelva Controller"); }},
        {"chart paused", fmChartPaused, [] {},
         [&] {
             EXPECT_FALSE(UiOf(*w)->freezel->isHidden());
             EXPECT_EQ(UiOf(*w)->freezel->text(), "Graph Paused!");
         }},
        {"chart resumed", fmChartResumed, [&] { UiOf(*w)->freezel->show(); },
         [&] { EXPECT_TRUE(UiOf(*w)->freezel->isHidden()); }},
        {"enable timer", fmEnableTimer, [&] { WindowProbe::HlavnyCasovac(*w)->stop(); },
         [&] { EXPECT_TRUE(WindowProbe::HlavnyCasovac(*w)->isActive()); }},
        {"wide layout", fmWideLayout, [] {}, [&] { EXPECT_TRUE(WideMode); }},
        {"chart readout", fmShowChartReadout, [] {},
         [&] { EXPECT_EQ(UiOf(*w)->frontstb->currentMessage(), " " + QString::fromStdString(NgrafF->Readout())); }},
        {"decimal separator", fmDecimalSeparator, [] {},
         [&] { EXPECT_TRUE(UiOf(*w)->frontstb->currentMessage().startsWith(" DecimalSeparator updated on ")); }},
        {"show chart", fmShowChart, [] { NgrafF->hide(); },
         [&] {
             EXPECT_TRUE(NgrafF->isVisible());
             EXPECT_EQ(NgrafF->parentWidget(), UiOf(*w)->centralwidget);
         }},
        {"zero offset 0 keeps the toggle", fmDmmZeroChanged,
         [&] {
             // With a zero offset and maths active, the toggle stays on, the dmmXpBL label stays
             // visible and the tag is 0.
             UiOf(*w)->dmmZeroTB->setChecked(true);
             DmmZeroOffset = 0;
             DmmMathActive = true;
         },
         [&] {
             EXPECT_TRUE(UiOf(*w)->dmmZeroTB->isChecked());
             EXPECT_FALSE(UiOf(*w)->dmmXpBL->isHidden());
             EXPECT_EQ(WindowProbe::dmmZeroTBTag(*w), 0);
         }},
        {"zero offset sets the toggle", fmDmmZeroChanged,
         [&] {
             UiOf(*w)->dmmZeroTB->setChecked(false);
             // A non-zero offset with maths off turns the toggle on and hides dmmXpBL.
             DmmZeroOffset = 0.0125;
             DmmMathActive = false;
         },
         [&] {
             EXPECT_TRUE(UiOf(*w)->dmmZeroTB->isChecked());
             EXPECT_TRUE(UiOf(*w)->dmmXpBL->isHidden());
         }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // Shared state is reset for each row, with the first show counted as done, so that a row's
        // code is handled as it would be after start-up. The prompt record is emptied so that
        // every row checks only its own prompts.
        ResetSharedState();
        FirstShowDone = true;
        prompts.clear();
        row.before();
        // Every row sends 2 as the second parameter. check runs straight after SendMessage
        // returns, and no events are processed in between.
        winmsg::SendMessage(FrontHandle, FrontMessage, row.code, 2);
        row.check();
    }
}

TEST_F(FrontWindow, ReadingCodesPassTheThreadsMilliseconds) {
    // The published snapshot supplies the 5 V that the measurement code shows.
    PublishedReadings r;
    r.MeasuredVoltage = 5;
    r.MeasuredCurrent = 0.5;
    r.FilteredCurrent = 0.5;
    PublishReadingSnapshot(r);
    WindowProbe::LastCommMs(*w) = 0;
    // Only the low 32 bits of the parameter are the thread's milliseconds.
    winmsg::SendMessage(FrontHandle, FrontMessage, fmMeasurement, (winmsg::Param(1) << 32) | 25);
    EXPECT_EQ(WindowProbe::LastCommMs(*w), 25);
    // The read-out shows 5 V as 5.000V; trimmed() drops its padding.
    EXPECT_EQ(UiOf(*w)->statv->text().trimmed(), "5.000V");
    // fmReading ignores its parameter: it shows the last fmMeasurement's value.
    winmsg::SendMessage(FrontHandle, FrontMessage, fmReading, 999);
    EXPECT_EQ(WindowProbe::LastCommMs(*w), 25);
}

TEST_F(FrontWindow, CodesWithoutActionChangeNothing) {
    const QString caption = w->windowTitle();
    const QString status = UiOf(*w)->statuslabel->text();
    const QString info = UiOf(*w)->timerinfMN->text();
    const QSize size = w->size();
    // None of these four values is a handled code, including two negative ones. Each is sent, and
    // then 30 ms of events let any posted follow-up run.
    for (winmsg::Param code : {winmsg::Param(3), winmsg::Param(1026), winmsg::Param(-1), winmsg::Param(-8192)}) {
        winmsg::SendMessage(FrontHandle, FrontMessage, code, 5);
    }
    ProcessFor(30);
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_EQ(UiOf(*w)->statuslabel->text(), status);
    EXPECT_EQ(UiOf(*w)->timerinfMN->text(), info);
    EXPECT_EQ(w->size(), size);
    // The state stays at 2, the value it already had after start-up, and nothing went to the
    // communication window.
    EXPECT_EQ(WindowProbe::ConnectionState(*w), 2);
    EXPECT_TRUE(comm->got.empty());
}

TEST_F(FrontWindow, PermissionErrorShowsHelpInfoPageAndBox) {
    // Error 13, unlike error 2, loads ConnectHelp into the info text and switches to the info
    // page. It also raises one error prompt with only an Ok button and the window title as its
    // title.
    LastSerialError = 13;
    LastSerialErrorText = std::string("Permission denied");
    // The curve tab is selected first, so the switch to the info page is visible.
    UiOf(*w)->tabInfo->setCurrentWidget(UiOf(*w)->Tabcurve);
    winmsg::SendMessage(FrontHandle, FrontMessage, fmDisconnected, 2);
    EXPECT_EQ(UiOf(*w)->timerinfMN->text(), "Error: 13");
    EXPECT_EQ(UiOf(*w)->timerinfMN->toolTip(), "Permission denied");
    EXPECT_EQ(UiOf(*w)->psuinfost->toPlainText(), QString::fromUtf8(ConnectHelp));
    EXPECT_EQ(UiOf(*w)->tabInfo->currentWidget(), UiOf(*w)->infisheet);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].icon, PromptIcon::Error);
    EXPECT_EQ(prompts[0].buttons, PromptButtons::Ok);
    EXPECT_EQ(prompts[0].title, w->windowTitle().toStdString());
    EXPECT_EQ(prompts[0].text,
              "Serial port permissions error!\nPlease add user to the \"dialout\" group.\n\nSee more in Info tab.");
}

TEST_F(FrontWindow, CountdownsRepostThemselvesAndEndOnce) {
    // Each countdown code, posted with n, reposts itself with n-1 down to 0, and at 0 sends its
    // final message once. The single measurement goes to the communication window; the other two
    // go back to the front window.
    const struct {
        int code;
        int n;
        unsigned finalMsg;
        winmsg::Param finalCode;
    } table[] = {
        {fmDelayedSingleMeasure, 10, CommMessage, cwSingleMeasure},
        {fmDelayedSingleMeasure, 0, CommMessage, cwSingleMeasure},
        {fmDelayedDmmRangeRestore, 20, FrontMessage, fmRestoreDmmRange},
        {fmDelayedDmmStatClear, 3, FrontMessage, fmClearDmmStatistics},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.code);
        w->got.clear();
        comm->got.clear();
        // The message is posted, not sent, so the steps only run while events are processed in
        // WaitUntil and ProcessFor.
        winmsg::PostMessage(FrontHandle, FrontMessage, row.code, row.n);
        auto finals = [&] {
            int k = 0;
            if (row.finalMsg == CommMessage) return comm->Count(row.finalCode);
            for (const auto& m : w->got) k += (m.w == row.finalCode);
            return k;
        };
        ASSERT_TRUE(WaitUntil([&] { return finals() > 0; }));
        // The extra 30 ms would reveal a second final message or a repost after 0.
        ProcessFor(30);  // nothing follows the final message
        EXPECT_EQ(finals(), 1);
        std::vector<winmsg::Param> counts;
        for (const auto& m : w->got) {
            if (m.w == row.code) counts.push_back(m.l);
        }
        // For example, n = 3 records the parameters 3, 2, 1 and 0, which is four steps.
        ASSERT_EQ(counts.size(), static_cast<std::size_t>(row.n + 1));  // n + 1 steps
        for (int i = 0; i <= row.n; ++i) EXPECT_EQ(counts[i], row.n - i);
    }
}

TEST_F(FrontWindow, CountdownStepPostsExactlyOneFollowUp) {
    w->got.clear();
    // The handler is called directly, so the 400 itself is not recorded. The only entry is the
    // single step it posts, 399, seen as soon as WaitUntil returns.
    w->HandleFrontMessage(fmDelayedDmmStatClear, 400);
    WaitUntil([&] { return !w->got.empty(); });
    ASSERT_EQ(w->got.size(), 1u);
    EXPECT_EQ(w->got[0].w, fmDelayedDmmStatClear);
    EXPECT_EQ(w->got[0].l, 399);
}

// ------------------------------------------------------------------ close

TEST_F(FrontWindow, CloseWhileNotConnectedDisconnectsWithoutQuestion) {
    // While not connected, close is accepted without a prompt and sends one cwDisconnect.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(comm->Count(cwDisconnect), 1);
}

TEST_F(FrontWindow, CloseWhileConnectedAsksFirst) {
    // Connecting first makes close ask. A No answer refuses the close, keeps the window visible
    // and sends no disconnect; a Yes answer then closes and disconnects once.
    winmsg::SendMessage(FrontHandle, FrontMessage, fmConnected, 2);
    answer = PromptAnswer::No;
    EXPECT_FALSE(w->close());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, "Warning!");
    EXPECT_EQ(prompts[0].text, "Do you want to close?");
    EXPECT_EQ(prompts[0].icon, PromptIcon::Question);
    EXPECT_EQ(prompts[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(comm->Count(cwDisconnect), 0);

    answer = PromptAnswer::Yes;
    EXPECT_TRUE(w->close());
    EXPECT_EQ(comm->Count(cwDisconnect), 1);
}

// ------------------------------------------------------------------ small handlers

TEST_F(FrontWindow, SmallHandlers) {
    // A double click copies the info text. In this example three line breaks in a row are copied
    // as two.
    UiOf(*w)->psuinfost->setPlainText("Port: /dev/ttyUSB0\n\n\nIDN:   X");
    w->psuinfostDblClick();
    EXPECT_EQ(QApplication::clipboard()->text(), "Port: /dev/ttyUSB0\n\nIDN:   X");

    w->singlemeasuremnClick();
    // The single measurement reaches the fake only while events run, so the test waits for it.
    WaitUntil([&] { return comm->Count(cwSingleMeasure) == 1; });
    EXPECT_EQ(comm->Count(cwSingleMeasure), 1);

    // An empty title option gives the full application title; "Bench 3" gives "Quelva - Bench 3".
    // The option is emptied again so later tests start from the default.
    TitleOption.clear();
    UiOf(*w)->vatittlemn->setChecked(false);
    w->vatittlemnClick();
    EXPECT_EQ(ApplicationTitle, "Quelva power supply controller");
    TitleOption = "Bench 3";
    w->vatittlemnClick();
    EXPECT_EQ(ApplicationTitle, "Quelva - Bench 3");
    TitleOption.clear();

    w->resize(520, 500);
    // A double click on the form brings a 500-high window back to the narrow height of 798.
    w->FormDblClick();
    EXPECT_EQ(w->height(), 798);
}

TEST_F(FrontWindow, ShiftIsSeenBeforeTheControls) {
    // Key events are sent to the editor, and ShiftDown follows them: a Shift press sets it, a
    // release of another key keeps it, and only a Shift release clears it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(UiOf(*w)->volted, &press);
    EXPECT_TRUE(ShiftDown);
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier);
    QCoreApplication::sendEvent(UiOf(*w)->volted, &other);
    EXPECT_TRUE(ShiftDown);  // Shift still held
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(UiOf(*w)->volted, &release);
    EXPECT_FALSE(ShiftDown);
}

TEST_F(FrontWindow, EditorEventsReachTheirHandlerOnce) {
    UiOf(*w)->volted->setText("5");
    comm->got.clear();
    // Return with text 5 in the voltage editor sets 5 V and sends cwApplySetpoints exactly once.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(UiOf(*w)->volted, &enter);
    EXPECT_DOUBLE_EQ(SetVoltage, 5.0);
    EXPECT_EQ(comm->Count(cwApplySetpoints), 1);

    // One wheel step: the slider moves one position, which applies once, and
    // the wheel handler sends once more.
    const int before = UiOf(*w)->voltsb->value();
    comm->got.clear();
    const QPointF at(10, 10);
    QWheelEvent wheel(at, UiOf(*w)->volted->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(UiOf(*w)->volted, &wheel);
    EXPECT_EQ(UiOf(*w)->voltsb->value(), before + 1);
    // Two sends from one notch: one from the slider's single move and one from the wheel handler
    // itself.
    EXPECT_EQ(comm->Count(cwApplySetpoints), 2);
}

TEST_F(FrontWindow, FineWheelStepsOncePerWholeNotch) {
    const int before = UiOf(*w)->voltsb->value();
    const QPointF at(10, 10);
    auto turn = [&](int delta) {
        QWheelEvent wheel(at, UiOf(*w)->volted->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(UiOf(*w)->volted, &wheel);
    };
    // Wheel deltas add up until they reach 120 per notch. Three 40s make 120 and one step; 60 is
    // kept without a step; then -180 plus the kept 60 makes -120 and one step back.
    for (int i = 0; i < 3; ++i) turn(40);  // a touchpad's thirds of a notch
    EXPECT_EQ(UiOf(*w)->voltsb->value(), before + 1);
    turn(60);
    EXPECT_EQ(UiOf(*w)->voltsb->value(), before + 1);
    turn(-180);  // back half a notch and one whole notch
    EXPECT_EQ(UiOf(*w)->voltsb->value(), before);
}

TEST_F(FrontWindow, ChartScaleMenusAndReadoutClicks) {
    using chart::ScaleMode;
    // Every run starts in automatic mode, the adaptive item ticked and enabled.
    EXPECT_EQ(NgrafF->ScaleMode(), ScaleMode::Automatic);
    EXPECT_TRUE(UiOf(*w)->adaptfixmn->isEnabled());
    UiOf(*w)->fixedscalemn->trigger();
    EXPECT_EQ(NgrafF->ScaleMode(), ScaleMode::AdaptiveFixed);
    UiOf(*w)->adaptfixmn->trigger();  // unticked: fixed to the device maxima
    EXPECT_EQ(NgrafF->ScaleMode(), ScaleMode::Fixed);
    EXPECT_TRUE(UiOf(*w)->adaptfixmn->isEnabled());
    UiOf(*w)->adaptfixmn->trigger();
    EXPECT_EQ(NgrafF->ScaleMode(), ScaleMode::AdaptiveFixed);
    // Unticking the fixed scale selects automatic whatever the adaptive tick.
    UiOf(*w)->fixedscalemn->trigger();
    // Leaving the fixed scale disables the adaptive item but keeps its tick, so it comes back as
    // it was.
    EXPECT_EQ(NgrafF->ScaleMode(), ScaleMode::Automatic);
    EXPECT_FALSE(UiOf(*w)->adaptfixmn->isEnabled());
    EXPECT_TRUE(UiOf(*w)->adaptfixmn->isChecked());

    // Unticking the adaptive item at start leaves automatic mode and disables it.
    UiOf(*w)->fixedscalemn->trigger();
    UiOf(*w)->fixedscalemn->trigger();
    UiOf(*w)->adaptfixmn->setEnabled(true);
    UiOf(*w)->adaptfixmn->trigger();
    EXPECT_EQ(NgrafF->ScaleMode(), ScaleMode::Automatic);
    EXPECT_FALSE(UiOf(*w)->adaptfixmn->isEnabled());

    // A click on a read-out switches its channel, and only that one.
    const struct {
        QWidget* readout;
        int channel;
    } readouts[] = {{UiOf(*w)->statv, 0}, {UiOf(*w)->stata, 1}, {UiOf(*w)->statp, 2}, {UiOf(*w)->statr, 3}, {UiOf(*w)->statDMM, 4}};
    for (const auto& r : readouts) {
        const QPointF at(2, 2);
        QMouseEvent release(QEvent::MouseButtonRelease, at, r.readout->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(r.readout, &release);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(NgrafF->ChannelShown(k), k != r.channel) << r.channel << " " << k;
        QApplication::sendEvent(r.readout, &release);
        EXPECT_TRUE(NgrafF->ChannelShown(r.channel));
    }
}

TEST_F(FrontWindow, HintsAppearAfter200MsAndStay3210Ms) {
    // Tooltips wake after 200 ms and stay for 3210 ms.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, UiOf(*w)->statv), 200);
    EXPECT_EQ(UiOf(*w)->statv->toolTipDuration(), 3210);
    EXPECT_EQ(UiOf(*w)->Output->toolTipDuration(), 3210);
}

TEST_F(FrontWindow, MenusAndHints) {
    EXPECT_EQ(w->windowTitle(), "Quelva Controller");
    EXPECT_EQ(UiOf(*w)->OutputMN->shortcut(), QKeySequence("Shift+F9"));
    EXPECT_EQ(UiOf(*w)->OutputMN->text(), "&OUTPUT ON");
    EXPECT_EQ(UiOf(*w)->connectmi->text(), "&Connect!");
    // A doubled ampersand shows as a literal & in the menu text; a single one marks the
    // accelerator.
    EXPECT_EQ(UiOf(*w)->commmn->text(), "Co&mmunication && Settings ...");
    EXPECT_EQ(UiOf(*w)->vatittlemn->text(), "Show Voltage && Current in &Taskbar");
    EXPECT_FALSE(UiOf(*w)->contrlm->isEnabled());
    EXPECT_TRUE(UiOf(*w)->adaptfixmn->isChecked());
    EXPECT_EQ(UiOf(*w)->Output->toolTip(), " PSU Output [Shift + F9]  ");
    EXPECT_EQ(UiOf(*w)->Output->statusTip(), " PSU Output [Shift + F9]  ");
    EXPECT_EQ(UiOf(*w)->statv->toolTip(), " voltage at output ");
    EXPECT_EQ(UiOf(*w)->statp->statusTip(), "calculated power");
    EXPECT_EQ(UiOf(*w)->cur_filter_mn->statusTip(), " smooth Current measurement on Display and Graph ");
    EXPECT_EQ(UiOf(*w)->DMMfiltMN->statusTip(), " Apply filter to DMM readings in Graph (reduce noise) ");
    EXPECT_EQ(UiOf(*w)->whahmn->statusTip(), " in Statistics shows power delivery AmpereHour instead of WattHour ");
    EXPECT_EQ(UiOf(*w)->whahmn->toolTip(), UiOf(*w)->whahmn->statusTip());
    // A panel's designed bevel is raised; only runpan is designed lowered.
    EXPECT_EQ(UiOf(*w)->Output->frameShadow(), QFrame::Raised);
    EXPECT_EQ(UiOf(*w)->runpan->frameShadow(), QFrame::Sunken);
    // The DMM tab starts hidden, and the second tab's text is Statistics with a trailing space.
    EXPECT_FALSE(UiOf(*w)->tabInfo->isTabVisible(UiOf(*w)->tabInfo->indexOf(UiOf(*w)->tabdmm)));
    EXPECT_EQ(UiOf(*w)->tabInfo->tabText(1), "Sta&tistics ");
}

// ------------------------------------------------------------------ screenshots

TEST(FrontScreenshots, NarrowAndWideInLightAndDark) {
    // The images go under the build directory. The application palette is saved here because
    // setPalette changes every widget, and it is put back at the end.
    const QString dir = QStringLiteral(QUELVA_BINARY_DIR "/screenshots/");
    QDir().mkpath(dir);
    const QPalette original = QApplication::palette();
    FakeComm comm;
    // The light pass uses the style's standard palette. The dark pass overrides the active and
    // inactive roles and greys the disabled text. The palette is set before the window is built,
    // and DarkTheme is expected to match the pass.
    for (bool dark : {false, true}) {
        ResetSharedState();
        if (dark) {
            QPalette p = QApplication::style()->standardPalette();
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                p.setColor(group, QPalette::Window, QColor(45, 45, 48));
                p.setColor(group, QPalette::WindowText, QColor(230, 230, 230));
                p.setColor(group, QPalette::Base, QColor(30, 30, 30));
                p.setColor(group, QPalette::Text, QColor(230, 230, 230));
                p.setColor(group, QPalette::Button, QColor(60, 60, 64));
                p.setColor(group, QPalette::ButtonText, QColor(230, 230, 230));
            }
            p.setColor(QPalette::Disabled, QPalette::Window, QColor(45, 45, 48));
            p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 110, 110));
            p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 110, 110));
            p.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 110, 110));
            QApplication::setPalette(p);
        } else {
            QApplication::setPalette(QApplication::style()->standardPalette());
        }
        // A fresh chart is made before each window and deleted after the window's scope closes,
        // the same order the fixture uses.
        NgrafF = new TNgrafF;
        {
            TPsuFrontpF w;
            EXPECT_EQ(DarkTheme, dark);
            w.show();
            ProcessFor(30);
            // Fixed info text keeps the images the same whatever is attached.
            UiOf(w)->psuinfost->setPlainText("Port: /dev/ttyUSB0 @ 9600\n\nIDN:   QUELVA,SPM3051,000123,1.00");
            w.HlavnyCasovacTimer();  // the first tick draws the start-up picture
            ProcessFor(20);
            const QString scheme = dark ? "dark" : "light";
            EXPECT_TRUE(w.grab().save(dir + "front_narrow_" + scheme + ".png"));
            // The chart is shown before the switch to wide, so the wide image includes it.
            winmsg::SendMessage(FrontHandle, FrontMessage, fmShowChart, 0);
            w.wideMNClick();
            ProcessFor(30);
            EXPECT_TRUE(w.grab().save(dir + "front_wide_" + scheme + ".png"));
        }
        delete NgrafF;
        NgrafF = nullptr;
    }
    QApplication::setPalette(original);
}

}  // namespace
