// The link thread against a scripted port: the faults a pseudo-terminal
// cannot produce on demand (send errors, quiet errors, exceptions), stop
// requests during identification and one thread at a time.
#include "test_link_support.h"

#include "link/clnttcpth.h"
#include "link/serialdialogue.h"
#include "tools/psusim/device.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <stdexcept>

namespace {

using namespace linktest;
using Clock = std::chrono::steady_clock;

// The other end of a fake port: a simulated device answering line by line.
struct Wire {
    // Guards every field below. The link thread reaches them through FakePort while the test body
    // changes them, so both sides lock it.
    std::mutex m;
    // Notified after each send has queued its replies, so a receive that is waiting wakes as soon
    // as a line is there rather than at its time-out.
    std::condition_variable cv;
    psusim::Device device;
    std::deque<std::string> rx;  // complete reply lines
    std::vector<std::string> sent;
    // When nonzero, Connect reports this code as the port's error and leaves opened false, so the
    // link sees a failed open.
    int openError = 0;
    int sendError = 0;       // every send from now on fails with it
    int recvError = 0;       // every receive from now on fails with it
    // RecvString checks this before recvError, so a throw takes precedence over a quiet error.
    bool throwOnRecv = false;
    // Each of these extra lines is a bare "X", queued after the device's own replies to every
    // send.
    int extraLines = 0;  // lines of noise after every reply
    // Delays only the reply to "*IDN?". The lock is released meanwhile, so a test can change
    // sendError or request a stop while identification is still pending.
    int idnDelayMs = 0;
    bool opened = false;
    bool closed = false;
    // These let a test check that one wire was closed before another was opened.
    Clock::time_point openedAt, closedAt;

    // Defaults to the SPE3102 model; the tests pass another model only when they need different
    // replies, as the bounded-reply test does with SPM3103.
    explicit Wire(std::string model = "SPE3102") : device(Options(std::move(model))) {}
    static psusim::DeviceOptions Options(std::string model) {
        psusim::DeviceOptions o;
        o.model = std::move(model);
        return o;
    }

    // Returns a copy taken under the lock, so the caller can inspect it while the link thread
    // keeps sending.
    std::vector<std::string> Sent() {
        std::lock_guard<std::mutex> g(m);
        return sent;
    }
    int SentCount(const std::string& line) {
        std::lock_guard<std::mutex> g(m);
        return static_cast<int>(std::count(sent.begin(), sent.end(), line));
    }
};

// Each call that matters stores its outcome through Set, so LastError and LastErrorDesc describe
// the most recent call. The configuration calls do nothing.
class FakePort : public ISerialPort {
public:
    explicit FakePort(std::shared_ptr<Wire> w) : w_(std::move(w)) {}
    void SetLinuxLock(bool) override {}
    void Connect(const std::string&) override {
        std::lock_guard<std::mutex> g(w_->m);
        // Set runs on success too, so an error from an earlier call does not linger.
        Set(w_->openError, w_->openError ? "No such file or directory" : "OK");
        if (!w_->openError) {
            w_->opened = true;
            w_->openedAt = Clock::now();
        }
    }
    void Config(int, int, char, int, bool, bool) override {}
    void SetConvertLineEnd(bool) override {}
    void SetInterrupt(const PortInterrupt*) override {}
    void SendString(const std::string& text) override {
        std::unique_lock<std::mutex> g(w_->m);
        std::string line = text;
        // Strips one trailing newline, so recorded lines compare equal to bare command text such
        // as "MEAS:ALL:INFO?".
        if (!line.empty() && line.back() == '\n') line.pop_back();
        w_->sent.push_back(line);
        // The line is recorded before the error check, so failed sends are counted too. A count
        // that stays flat after the failure therefore means the thread stopped sending.
        if (w_->sendError) return Set(w_->sendError, "Tranceive Queue is full");
        Set(0, "OK");
        if (line == "*IDN?" && w_->idnDelayMs > 0) {
            g.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(w_->idnDelayMs));
            g.lock();
        }
        // Replies are queued only after the delay, so during the delay any receive keeps waiting
        // on cv.
        for (std::string& reply : w_->device.HandleLine(line)) w_->rx.push_back(std::move(reply));
        for (int i = 0; i < w_->extraLines; ++i) w_->rx.push_back("X");
        w_->cv.notify_all();
    }
    std::string RecvString(int timeoutMs) override {
        std::unique_lock<std::mutex> g(w_->m);
        // Throws before Set, so LastError keeps the result of the previous call.
        if (w_->throwOnRecv) throw std::runtime_error("port gone");
        if (w_->recvError) {
            Set(w_->recvError, "quiet");
            return {};
        }
        // The predicate copes with spurious wake-ups and with lines already queued. On time-out
        // the error is 9997 and the result is empty.
        if (!w_->cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return !w_->rx.empty(); })) {
            Set(9997, "Timeout during operation");
            return {};
        }
        Set(0, "OK");
        std::string line = std::move(w_->rx.front());
        w_->rx.pop_front();
        return line;
    }
    std::string RecvPacket(int timeoutMs) override {
        std::unique_lock<std::mutex> g(w_->m);
        // The result of the wait is ignored and no error is set. Whatever is queued by then is
        // joined with CRLF and the queue is emptied, giving an empty string when nothing came.
        w_->cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return !w_->rx.empty(); });
        std::string all;
        for (const std::string& l : w_->rx) all += l + "\r\n";
        w_->rx.clear();
        return all;
    }
    bool CanRead(int timeoutMs) override {
        std::unique_lock<std::mutex> g(w_->m);
        return w_->cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return !w_->rx.empty(); });
    }
    int WaitingDataEx() override {
        std::lock_guard<std::mutex> g(w_->m);
        int n = 0;
        // Counts two bytes per line for the CRLF that RecvPacket adds. For example, "OK" and "X"
        // give 4 + 3 = 7.
        for (const std::string& l : w_->rx) n += static_cast<int>(l.size()) + 2;
        return n;
    }
    int LastError() const override { return error_; }
    std::string LastErrorDesc() const override { return desc_; }
    void CloseSocket() override {
        std::lock_guard<std::mutex> g(w_->m);
        w_->closed = true;
        w_->closedAt = Clock::now();
    }

private:
    void Set(int code, std::string desc) {
        error_ = code;
        desc_ = std::move(desc);
    }
    std::shared_ptr<Wire> w_;
    int error_ = 0;
    std::string desc_;
};

// Every port the thread creates shares this one wire, so a test can change the fake's behaviour
// after the thread has opened it.
TClntTcpTh::PortFactory FactoryFor(const std::shared_ptr<Wire>& wire) {
    return [wire] { return std::make_unique<FakePort>(wire); };
}

class LinkThread : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLinkSettings();
        // A short receive time-out keeps each wait in the thread brief, so the faults being tested
        // show up quickly.
        RecvTimeout = 100;
    }
    std::unique_ptr<TClntTcpTh> Connect(const std::shared_ptr<Wire>& wire) {
        auto t = std::make_unique<TClntTcpTh>("/dev/fake0", FactoryFor(wire));
        // Set before Start, so the communication window's handler can already terminate this
        // thread when an early disconnect request arrives.
        windows.thread = t.get();
        t->Start();
        return t;
    }
    // Returns whether the thread reported Finished within WaitUntil's limit. WaitFor then joins
    // it, and ProcessFor delivers messages posted as it ended, such as fmThreadEnded.
    bool Stop(TClntTcpTh& t) {
        t.Terminate();
        const bool ended = WaitUntil([&] { return t.Finished(); });
        t.WaitFor(1000);
        ProcessFor(20);
        return ended;
    }
    Windows windows;
};

TEST_F(LinkThread, SendErrorAsksForTheDisconnectOnceThenLeavesThePortAlone) {
    auto wire = std::make_shared<Wire>();
    // With the window not stopping the thread, the test can see whether the thread itself keeps
    // sending after the failure.
    windows.stopOnDisconnect = false;  // the window is slow to react
    auto t = Connect(wire);
    // Two polls prove the loop is running before the fault is injected.
    ASSERT_TRUE(WaitUntil([&] { return wire->SentCount("MEAS:ALL:INFO?") >= 2; }));
    {
        std::lock_guard<std::mutex> g(wire->m);
        wire->sendError = 10003;
    }
    ASSERT_TRUE(WaitUntil([&] { return windows.comm.Count(cwDisconnect) == 1; }));
    const std::size_t sentAtFailure = wire->Sent().size();
    ProcessFor(400);  // several poll intervals
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
    // No send at all after the failure, not even a failed one.
    EXPECT_EQ(wire->Sent().size(), sentAtFailure);
    EXPECT_EQ(windows.LoggedStartingWith("Send error: "), 1);
    EXPECT_TRUE(windows.Logged("Send error: 10003\tTranceive Queue is full")) << windows.LogText();
    EXPECT_FALSE(t->Finished());  // it waits to be stopped

    ASSERT_TRUE(Stop(*t));
    // After a send error, ending does not send "SYST:LOC" to the port.
    EXPECT_EQ(wire->SentCount("SYST:LOC"), 0);  // the port is not touched any more
    EXPECT_TRUE(windows.Logged("Ending..."));
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 1);
    EXPECT_FALSE(Connected.load());
}

TEST_F(LinkThread, RepliesAreBoundedInLengthAndJoinedLines) {
    auto wire = std::make_shared<Wire>("SPM3103");
    auto t = Connect(wire);
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 1; }));
    {
        // Lines beyond the poll's two: no reply can be told for its own.
        std::lock_guard<std::mutex> g(wire->m);
        // A hundred noise lines after each reply mean no reply can be matched to its query.
        wire->extraLines = 100;
    }
    const int polls = wire->SentCount("MEAS:ALL:INFO?;CONF:ALL?");
    ASSERT_TRUE(WaitUntil([&] { return wire->SentCount("MEAS:ALL:INFO?;CONF:ALL?") > polls + 3; }));
    const std::uint64_t seq = ReadingSnapshot().Sequence;
    ASSERT_TRUE(WaitUntil([&] { return wire->SentCount("MEAS:ALL:INFO?;CONF:ALL?") > polls + 6; }));
    // The reading sequence must not advance while replies are unreadable, and no disconnect is
    // requested.
    EXPECT_EQ(ReadingSnapshot().Sequence, seq);
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 0);

    // Manual measuring stops the polling, so the queued lines are consumed only by the tcRead
    // below.
    ManualMeasure = true;
    ProcessFor(50);
    {
        std::lock_guard<std::mutex> g(wire->m);
        wire->extraLines = 0;
        // A hundred waiting lines, far more than one read is allowed to join.
        wire->rx.assign(100, "X");
    }
    // A read joins the lines that wait, at most eight of them.
    Mailbox().Put(tcRead, "");
    ASSERT_TRUE(WaitUntil([&] { return windows.Logged("read end"); }));
    const auto joined = std::find_if(windows.log.begin(), windows.log.end(),
                                     [](const std::string& l) { return l.rfind("0\tX", 0) == 0; });
    ASSERT_NE(joined, windows.log.end()) << windows.LogText();
    // Only one more "X" than kMaxJoinedLines appears in the logged line, however many lines wait.
    EXPECT_EQ(std::count(joined->begin(), joined->end(), 'X'), 1 + SerialDialogue::kMaxJoinedLines) << *joined;
    windows.log.clear();
    {
        std::lock_guard<std::mutex> g(wire->m);
        wire->rx.clear();
        // A single line of 100000 bytes checks the length bound.
        wire->rx.push_back(std::string(100000, '7'));
    }
    Mailbox().Put(tcRead, "");
    ASSERT_TRUE(WaitUntil([&] { return windows.Logged("read end"); }));
    const auto line = std::find_if(windows.log.begin(), windows.log.end(),
                                   [](const std::string& l) { return l.rfind("0\t777", 0) == 0; });
    ASSERT_NE(line, windows.log.end());
    // The 2 is the "0\t" prefix; the line itself is cut to kMaxLineBytes.
    EXPECT_EQ(line->size(), 2 + SerialDialogue::kMaxLineBytes);
    ASSERT_TRUE(Stop(*t));
}

TEST_F(LinkThread, SendErrorDuringSetUpNeverReachesTheLoop) {
    auto wire = std::make_shared<Wire>();
    // The delay leaves time to set sendError after "*IDN?" has gone out but before the next set-up
    // command is sent.
    wire->idnDelayMs = 100;
    windows.stopOnDisconnect = false;
    auto t = Connect(wire);
    ASSERT_TRUE(WaitUntil([&] { return wire->SentCount("*IDN?") == 1; }));
    {
        std::lock_guard<std::mutex> g(wire->m);
        wire->sendError = 10003;  // from "SYSTem:REMote" on
    }
    ASSERT_TRUE(WaitUntil([&] { return windows.comm.Count(cwDisconnect) == 1; }));
    ProcessFor(200);
    // Set-up stops at the send error, so identification is never reported and the link never
    // counts as connected.
    EXPECT_EQ(windows.front.Count(fmIdentified), 0);
    EXPECT_FALSE(Connected.load());
    EXPECT_EQ(windows.LoggedStartingWith("Send error: "), 1);
    ASSERT_TRUE(Stop(*t));
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 1);
}

TEST_F(LinkThread, QuietErrorCodeIsCountedButNeverShown) {
    auto wire = std::make_shared<Wire>();
    auto t = Connect(wire);
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 1; }));
    {
        std::lock_guard<std::mutex> g(wire->m);
        // Error 110 is the quiet kind: it must neither be logged nor end the link.
        wire->recvError = 110;
    }
    // Sends are counted from the moment the quiet errors start.
    const int sent = wire->SentCount("MEAS:ALL:INFO?");
    ProcessFor(300);
    EXPECT_EQ(windows.LoggedStartingWith("Recv error: "), 0);
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 0);
    // Errors that come back at once do not make the loop spin: a few polls, not thousands.
    EXPECT_LT(wire->SentCount("MEAS:ALL:INFO?") - sent, 100);
    // More quiet errors in a row than are tolerated, however slow the machine.
    ASSERT_TRUE(WaitUntil(
        [&] { return wire->SentCount("MEAS:ALL:INFO?") - sent > SerialDialogue::kMaxErrorRun + 1; }));
    {
        // The run already counts the quiet errors: the next reported one ends the link.
        std::lock_guard<std::mutex> g(wire->m);
        // A reported code arrives while the run of quiet errors is already long, so this single
        // error ends the link.
        wire->recvError = 9998;
    }
    ASSERT_TRUE(WaitUntil([&] { return windows.comm.Count(cwDisconnect) == 1; }));
    EXPECT_EQ(windows.LoggedStartingWith("Recv error: 9998\t"), 1) << windows.LogText();
    ASSERT_TRUE(Stop(*t));
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
}

TEST_F(LinkThread, ExceptionDuringIdentificationClosesTheConnection) {
    auto wire = std::make_shared<Wire>();
    // Set from the start, so the very first receive, during identification, throws.
    wire->throwOnRecv = true;
    auto t = Connect(wire);
    // Finishes only because the default stopOnDisconnect makes the window terminate the thread on
    // cwDisconnect.
    ASSERT_TRUE(WaitUntil([&] { return t->Finished(); }));  // stopped by the window's disconnect
    EXPECT_TRUE(windows.Logged("Communication not established .... Connection closed!")) << windows.LogText();
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
    EXPECT_EQ(windows.front.Count(fmIdentified), 0);
    // Unlike a failure in the loop, a failed identification posts no fmThreadEnded and sends no
    // "SYST:LOC".
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 0);
    EXPECT_EQ(wire->SentCount("SYST:LOC"), 0);
    EXPECT_TRUE(wire->closed);
}

TEST_F(LinkThread, ExceptionInTheLoopEndsTheLinkLikeAnError) {
    auto wire = std::make_shared<Wire>();
    auto t = Connect(wire);
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 1; }));
    {
        std::lock_guard<std::mutex> g(wire->m);
        wire->throwOnRecv = true;
    }
    ASSERT_TRUE(WaitUntil([&] { return t->Finished(); }));
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
    // An exception in the loop ends with fmThreadEnded and a closed port, as an error would.
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 1);
    EXPECT_TRUE(wire->closed);
}

// What was caught is logged, not swallowed.
TEST_F(LinkThread, CaughtExceptionsSayWhatTheyWere) {
    auto wire = std::make_shared<Wire>();
    wire->throwOnRecv = true;
    auto t = Connect(wire);
    ASSERT_TRUE(WaitUntil([&] { return t->Finished(); }));
    EXPECT_TRUE(windows.Logged("Identification failed: port gone")) << windows.LogText();

    // A second thread on a fresh wire. Connect repoints windows.thread to it, and the log is
    // cleared so the message below can only come from this thread.
    auto loopWire = std::make_shared<Wire>();
    windows.log.clear();
    auto loop = Connect(loopWire);
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 1; }));
    {
        std::lock_guard<std::mutex> g(loopWire->m);
        loopWire->throwOnRecv = true;
    }
    ASSERT_TRUE(WaitUntil([&] { return loop->Finished(); }));
    EXPECT_TRUE(windows.Logged("Command failed: port gone")) << windows.LogText();
}

TEST_F(LinkThread, StopDuringIdentificationIsHonouredBeforeTheLoop) {
    auto wire = std::make_shared<Wire>();
    // Holds the "*IDN?" reply for 300 ms, long enough to stop the thread while identification is
    // still waiting.
    wire->idnDelayMs = 300;
    auto t = Connect(wire);
    ASSERT_TRUE(WaitUntil([&] { return wire->SentCount("*IDN?") == 1; }));
    t->Terminate();
    ASSERT_TRUE(WaitUntil([&] { return t->Finished(); }));
    ProcessFor(20);
    EXPECT_EQ(windows.front.Count(fmIdentified), 0);
    // Because the stop came from the window, the thread does not also ask it to disconnect.
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 0);  // the window has already let go
    EXPECT_FALSE(windows.Logged("Running ..."));
    EXPECT_FALSE(Connected.load());
    EXPECT_EQ(wire->SentCount("MEAS:ALL:INFO?"), 0);
    // The device is returned to local operation exactly once, even though no loop ever ran.
    EXPECT_EQ(wire->SentCount("SYST:LOC"), 1);  // back to local operation
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 1);
}

TEST_F(LinkThread, StopWhileWaitingAfterAFailedStartPostsNoLateDisconnect) {
    auto wire = std::make_shared<Wire>();
    // Opening fails with code 2.
    wire->openError = 2;
    windows.stopOnDisconnect = false;
    auto t = Connect(wire);
    ASSERT_TRUE(WaitUntil([&] { return windows.comm.Count(cwDisconnect) == 1; }));
    ProcessFor(100);
    // After a failed open the thread stays alive until the window stops it.
    EXPECT_FALSE(t->Finished());  // waits for the window to stop it
    ASSERT_TRUE(Stop(*t));
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
    // A start that never opened the port posts no fmThreadEnded.
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 0);
    // The port's code and text reach the shared last-error values.
    EXPECT_EQ(LastSerialError.load(), 2);
    EXPECT_EQ(LastSerialErrorText.get(), "No such file or directory");
}

TEST_F(LinkThread, NewConnectionWaitsForThePreviousThreadToLetGoOfThePort) {
    auto first = std::make_shared<Wire>();
    auto second = std::make_shared<Wire>();
    auto a = Connect(first);
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 1; }));
    // The first thread is asked to end but not joined, so it may still hold its port when the
    // second one starts.
    a->Terminate();  // ending, not yet joined
    auto b = Connect(second);
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmIdentified) == 2; }));
    {
        std::scoped_lock g(first->m, second->m);
        ASSERT_TRUE(first->closed);
        // The second wire must be opened no earlier than the moment the first was closed.
        EXPECT_LE(first->closedAt, second->openedAt);
    }
    EXPECT_TRUE(a->WaitFor(1000));
    ASSERT_TRUE(Stop(*b));
}

TEST_F(LinkThread, NewConnectionGivesUpWhenThePreviousOneNeverEnds) {
    auto first = std::make_shared<Wire>();
    auto second = std::make_shared<Wire>();
    // The first thread is never stopped, so the second has to give up waiting for it.
    windows.stopOnDisconnect = false;
    auto a = Connect(first);
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 1; }));
    auto b = Connect(second);
    // The wait covers the thread's own limit on waiting for the previous link, plus a margin.
    ASSERT_TRUE(WaitUntil([&] { return windows.comm.Count(cwDisconnect) == 1; }, TClntTcpTh::kPreviousLinkWaitMs + 3000));
    // The second thread gave up without ever opening its port.
    EXPECT_FALSE(second->opened);
    EXPECT_TRUE(windows.Logged("Connection error:9992\nInstance already in use. Connection closed!"))
        << windows.LogText();
    EXPECT_EQ(LastSerialError.load(), 9992);
    ASSERT_TRUE(Stop(*b));
    // Before a is stopped in turn, the window's thread pointer is repointed from b to a.
    windows.thread = a.get();
    ASSERT_TRUE(Stop(*a));
    EXPECT_TRUE(first->closed);
}

TEST_F(LinkThread, DestroyingAThreadThatNeverStartedOrIsRunningIsSafe) {
    { TClntTcpTh idle("/dev/none"); }
    auto wire = std::make_shared<Wire>();
    auto t = Connect(wire);
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 1; }));
    // Destroying the running thread has to stop it, join it and close its port.
    t.reset();  // stops and joins
    EXPECT_TRUE(wire->closed);
    EXPECT_FALSE(Connected.load());
}

// The thread sleeps in the mailbox between polls: a command or a wake must
// end that sleep at once, not at its time-out (an hour here).
TEST(CommandMailboxWait, EndsForACommandOrAWakeAndOtherwiseAtItsTimeOut) {
    CommandMailbox box;
    ManualMeasure = false;
    // An hour-long time-out: any wait that ends well before it was ended by the call under test.
    constexpr int kHourMs = 3600 * 1000;
    // Starts a waiter and sleeps 20 ms so it is most likely already blocked, then runs meanwhile
    // and joins. The measured time includes those 20 ms.
    const auto waitedMs = [&box](int timeoutMs, const std::function<void()>& meanwhile) {
        const auto start = Clock::now();
        std::thread waiter([&box, timeoutMs] { box.WaitForCommand(timeoutMs); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        meanwhile();
        waiter.join();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    const auto bound = ScaledTimeout(10000);
    // The text that woke the waiter must still be there to take afterwards.
    EXPECT_LT(waitedMs(kHourMs, [&box] { box.Put(tcSendNoReply, "VOLT 1.000", true); }), bound);
    EXPECT_EQ(box.Take().Text, "VOLT 1.000");
    EXPECT_LT(waitedMs(kHourMs, [&box] { box.Wake(); }), bound);
    // A bare wake leaves a tcPoll for the thread to take.
    EXPECT_EQ(box.Take().Code, tcPoll);
    // A command already waiting: no sleep at all.
    box.Put(tcSendQuery, "*IDN?");
    EXPECT_LT(waitedMs(kHourMs, [] {}), bound);
    // Cleared so the queued query does not cut short the time-out check below.
    box.Clear();
    // Nothing comes: it returns at its time-out.
    EXPECT_GE(waitedMs(50, [] {}), 50);
}

}  // namespace
