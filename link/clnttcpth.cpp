#include "link/clnttcpth.h"

#include "app/psucommon.h"
#include "app/psuformat.h"
#include "app/psuutils.h"
#include "link/modeltable.h"
#include "link/pollreply.h"
#include "link/serialdialogue.h"
#include "platform/serialport.h"
#include "platform/winmsg.h"

#include <array>
#include <chrono>
#include <exception>
#include <span>

#include <pthread.h>

namespace {

// One link thread talks to the port at a time; a new one waits (bounded)
// for the previous one to end.
class LinkSlot {
public:
    bool Acquire(int timeoutMs, const std::function<bool()>& stopRequested) {
        std::unique_lock<std::mutex> g(lock_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (busy_) {
            if (stopRequested() || std::chrono::steady_clock::now() >= deadline) return false;
            freed_.wait_for(g, std::chrono::milliseconds(20));
        }
        busy_ = true;
        return true;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> g(lock_);
            busy_ = false;
        }
        freed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable freed_;
    bool busy_ = false;
};

LinkSlot& TheLinkSlot() {
    static LinkSlot* slot = new LinkSlot;  // lives until the process ends
    return *slot;
}

// Working values of the link, kept from one connection to the next; only
// the thread that holds the link slot touches them.
struct LinkWorking {
    PollWorking Poll;
    double MaxVoltage = 0;
    double MaxCurrent = 0;
    double MaxPower = 0;
};
LinkWorking& Working() {
    static LinkWorking* w = new LinkWorking;
    return *w;
}

void PostFront(int action, winmsg::Param lParam = 0) {
    winmsg::PostMessage(FrontHandle.load(), FrontMessage, action, lParam);
}
void PostComm(int action) { winmsg::PostMessage(CommHandle.load(), CommMessage, action, 0); }

// The audible alert must sound on the GUI thread: the link thread posts to
// a small target registered there, which rings what the GUI installed.
constexpr unsigned kBellMessage = winmsg::WM_USER + 100;

std::function<void()>& BellHook() {
    static std::function<void()> hook;  // GUI thread only
    return hook;
}

class Bell : public winmsg::MessageTarget {
public:
    void HandleMessage(unsigned, winmsg::Param, winmsg::Param) override {
        if (BellHook()) BellHook()();
    }
};
std::atomic<winmsg::Handle> BellHandle{0};

void RegisterBell() {
    if (BellHandle.load() != 0 || !winmsg::IsGuiThread()) return;
    static Bell* bell = new Bell;  // lives until the process ends
    BellHandle = winmsg::RegisterWindow(bell);
}

void Beep() { winmsg::PostMessage(BellHandle.load(), kBellMessage, 0, 0); }

std::int64_t Now() { return TickMs(); }

// Automatic measurement off: nothing to do until a command comes.
constexpr int kIdleWaitMs = 100;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// The state of one connection and the steps of its dialogue.
class LinkSession {
public:
    explicit LinkSession(TClntTcpTh& owner) : owner_(owner) {}
    void Run();

private:
    enum class SetUp { Done, NoAnswer, Closed };

    bool StopRequested() const { return owner_.Terminated(); }
    void Show(const std::string& text);
    void LinkFailed();
    void CloseConnection(const std::string& text);
    SetUp IdentifyAndSetUp();
    void ReadLimits();
    void Loop();
    void Act(const QueuedCommand& cmd);
    bool Poll();  // false: no reply
    void NormalEnd();
    SerialDialogue::MoreLines MoreLines() const {
        return HasDmm.load() ? SerialDialogue::MoreLines::Waiting : SerialDialogue::MoreLines::None;
    }
    std::string Receive() { return dialogue_->ReceiveReply(RecvTimeout.load(), MoreLines()); }

    TClntTcpTh& owner_;
    std::unique_ptr<SerialDialogue> dialogue_;
    std::string device_;
    std::int32_t speed_ = 0;
    std::string pending_;  // status line shown at the end of the loop pass
    bool detailedLog_ = false;
    bool disconnectAsked_ = false;
    std::int64_t nextSecond_ = 0;
    std::int64_t previousPoll_ = 0;
    // The next poll is due PollInterval after this: the previous poll's
    // start, or, when its answer was held back until the line fell quiet,
    // the moment its reading went out, so that the next reading does not
    // follow it closer than usual (the window would show only the newer one).
    std::int64_t pollPaceFrom_ = 0;
    std::int64_t nextMeasurement_ = 0;
    std::int64_t lastChartSample_ = 0;
};

void LinkSession::Show(const std::string& text) {
    if (text == ";") return;
    LogBuffer().Push(text);
    // A flush still waiting takes this line along.
    winmsg::PostCoalesced({{CommHandle.load(), CommMessage, cwFlushLog, 0}});
}

void LinkSession::LinkFailed() {
    // Once per connection; the thread then leaves the port alone and waits
    // for the communication window to stop it.
    if (disconnectAsked_) return;
    disconnectAsked_ = true;
    if (!StopRequested()) PostComm(cwDisconnect);
    Beep();
}

void LinkSession::CloseConnection(const std::string& text) {
    Connected = false;
    Show(text + ". Connection closed!");
    if (dialogue_) dialogue_->Close();
    dialogue_.reset();
    // After a stop request the window has already let go of this
    // connection; a late request could end the next one.
    if (!disconnectAsked_ && !StopRequested()) PostComm(cwDisconnect);
    disconnectAsked_ = true;
    while (!owner_.WaitForStop(50)) {
    }
}

void LinkSession::Run() {
    device_ = owner_.statusText_;
    speed_ = SerialSpeed.load();
    pending_ = device_;
    Working().MaxPower = 0;
    HasDmm = false;

    std::unique_ptr<ISerialPort> port;
    if (owner_.factory_) port = owner_.factory_();
    if (!port) port = std::make_unique<SerialPort>();
    SerialDialogue::Hooks hooks;
    hooks.Show = [this](const std::string& line) { Show(line); };
    hooks.LinkFailed = [this] { LinkFailed(); };
    hooks.Sleep = SleepMs;
    dialogue_ = std::make_unique<SerialDialogue>(std::move(port), std::move(hooks));
    // A stop cuts every wait for the supply short.
    dialogue_->SetInterrupt(&owner_.interrupt_);
    ISerialPort& p = dialogue_->Port();

    SleepMs(5);
    p.SetLinuxLock(LinuxLockPort.load());
    const std::string at = device_ + " at " + std::to_string(speed_);
    Show("Starting ... " + at);
    try {
        p.Connect(device_);
    } catch (...) {
        Show("Connect failed: " + CaughtExceptionText());
    }
    pending_ = "PSU Port: " + at;
    LastSerialError = p.LastError();
    LastSerialErrorText = p.LastErrorDesc();
    if (LastSerialError.load() != 0) {
        CloseConnection("Connection error:" + std::to_string(LastSerialError.load()) + "\n" +
                        LastSerialErrorText.get());
        return;
    }
    Show("Connected ...");
    SleepMs(10);
    try {
        p.Config(speed_, 8, 'N', 2, false, false);
        p.SetConvertLineEnd(true);
    } catch (...) {
        Show("Port set-up failed: " + CaughtExceptionText());
    }

    SetUp result = SetUp::Done;
    try {
        result = IdentifyAndSetUp();
    } catch (...) {
        Show("Identification failed: " + CaughtExceptionText());
        CloseConnection("Communication not established ...");
        return;
    }
    if (result == SetUp::Closed) return;
    if (dialogue_->ReceivedChars() < 5) {
        CloseConnection("No data received ...");
        return;
    }
    if (dialogue_->Failed()) {
        // The disconnect has been asked for during set-up: no loop, just wait.
        while (!owner_.WaitForStop(100)) {
        }
    } else if (!StopRequested()) {
        // A stop asked for during identification: no loop, no identification message.
        Loop();
    }
    NormalEnd();
}

LinkSession::SetUp LinkSession::IdentifyAndSetUp() {
    if (ResetOnConnect.load()) {
        dialogue_->SendCommand("*rst");
        owner_.WaitForStop(200);
    }
    if (!dialogue_->Failed()) dialogue_->Port().RecvPacket(300);
    dialogue_->SendCommand("*IDN?");
    if (dialogue_->Failed() || !dialogue_->Port().CanRead(500)) return SetUp::NoAnswer;

    const std::string reply = Receive();
    IdnReply = reply;
    Show("IDN: " + reply);
    if (!IsSupportedMaker(reply)) {
        CloseConnection("No Voltcraft or Owon PSU, exiting ...");
        return SetUp::Closed;
    }
    const IdnFields fields = SplitIdn(reply);
    const ModelLookup model = LookUpModel(fields.Model);
    ModelName = model.ModelName;
    SerialNumber = fields.SerialNumber;
    FirmwareVersion = fields.FirmwareVersion;
    LinkWorking& w = Working();
    w.MaxVoltage = model.MaxVoltage;
    w.MaxCurrent = model.MaxCurrent;
    w.MaxPower = model.MaxPower;
    if (model.HasDmm) HasDmm = true;
    // Stopped while identifying: the normal end follows at once.
    if (StopRequested()) return SetUp::Done;

    dialogue_->SendCommand("SYSTem:REMote");
    ReadLimits();
    Show("Max volt:" + FormatFixed(w.MaxVoltage, 2) + " Max_Amp:" + FormatFixed(w.MaxCurrent, 2) +
         " Max_Pow:" + FormatFixed(w.MaxPower, 2));

    for (const SharedText& initString : InitStrings) {
        if (StopRequested()) break;
        const std::string text = initString.get();
        if (text.empty()) continue;
        dialogue_->SendCommand(text);
        SleepMs(10);
        if (UpperAscii(text).find("*RST") != std::string::npos) owner_.WaitForStop(500);
        const std::string answer = Receive();
        if (!answer.empty()) Show(answer);
    }
    MaxVoltage = w.MaxVoltage;
    MaxCurrent = w.MaxCurrent;
    MaxPower = w.MaxPower;
    return SetUp::Done;
}

void LinkSession::ReadLimits() {
    LimitVoltage = 0;
    LimitCurrent = 0;
    dialogue_->SendCommand("VOLT:LIM?");
    std::string r = UpperAscii(Receive());
    LimitVoltage = ParseLimitReply(r);
    Show(r);
    dialogue_->SendCommand("CURR:LIM?");
    r = UpperAscii(Receive());
    LimitCurrent = ParseLimitReply(r);
    Show(r);
    Show("Limits: " + FormatFixed(LimitVoltage.load(), 2) + " V;  " + FormatFixed(LimitCurrent.load(), 2) + " A");
}

void LinkSession::Loop() {
    Show("Running ...");
    // Commands left from before this connection are not sent.
    Mailbox().Clear();
    Connected = true;
    PostFront(fmIdentified);
    const std::int64_t start = Now();
    nextSecond_ = start + 1000;
    previousPoll_ = start;
    pollPaceFrom_ = start;
    nextMeasurement_ = 0;

    while (!StopRequested()) {
        if (dialogue_->Failed()) {
            // The disconnect has been asked for: wait quietly to be stopped.
            owner_.WaitForStop(100);
            continue;
        }
        const QueuedCommand cmd = Mailbox().Take();
        if (Now() >= nextSecond_) {
            if (Working().Poll.RunningCopy) ThreadRuntime.fetch_add(1);
            nextSecond_ += 1000;
        }
        try {
            Act(cmd);
        } catch (...) {
            Show("Command failed: " + CaughtExceptionText());
            dialogue_->MarkFailed();
        }
        if (!pending_.empty()) {
            Show(pending_);
            pending_.clear();
        }
    }
}

void LinkSession::Act(const QueuedCommand& cmd) {
    switch (cmd.Code) {
    case tcPoll: {
        const std::int64_t since = Now() - pollPaceFrom_;
        if (since > PollInterval.load()) {
            // A port that fails at once (a quiet error code) must not make the loop spin.
            if (!Poll()) Mailbox().WaitForCommand(IdleSleep.load());
        } else
            // Until the poll is due, unless a command or the stop request comes first.
            Mailbox().WaitForCommand(static_cast<int>(PollInterval.load() - since + 1));
        break;
    }
    case tcRead: {
        const std::string reply = Receive();
        Show(std::to_string(dialogue_->LastError()) + "\t" + reply);
        pending_ = "read end";
        break;
    }
    case tcSendQuery: {
        const std::string text = ReplaceAll(cmd.Text, ";;", ";");
        dialogue_->SendCommand(text);
        if (text.find('?') != std::string::npos) {
            const std::string reply =
                dialogue_->ReceiveAnswer(RecvTimeout.load(), QueryCount(text), SerialDialogue::Trailing::Joined);
            if (!StopRequested()) Show(std::to_string(dialogue_->LastError()) + "\t" + reply);
        }
        break;
    }
    case tcLogOn:
        detailedLog_ = true;
        break;
    case tcLogOff:
        detailedLog_ = false;
        break;
    case tcSendLines: {
        std::string text = cmd.Text + "\n";
        while (text.size() > 1 && !dialogue_->Failed() && !StopRequested()) {
            const auto lf = text.find('\n');
            const std::string line = text.substr(0, lf);
            dialogue_->SendCommand(line);
            const std::string reply = dialogue_->ReceiveLineDirect(1050);
            Show("Send: [" + line + "] Recv: [" + reply + "]");
            text.erase(0, lf + 1);
        }
        break;
    }
    case tcSendNoReply:
        dialogue_->SendCommand(ReplaceAll(cmd.Text, ";;", ";"));
        break;
    case tcIdle:
        Mailbox().WaitForCommand(kIdleWaitMs);
        break;
    default:
        break;
    }
}

bool LinkSession::Poll() {
    const std::int64_t now = Now();
    const std::int64_t elapsed = now - previousPoll_;
    const PollSettings settings = PollSettings::FromShared();
    dialogue_->SendCommand(settings.HasDmm ? "MEAS:ALL:INFO?;CONF:ALL?" : "MEAS:ALL:INFO?");
    const std::string reply =
        dialogue_->ReceiveAnswer(RecvTimeout.load(), settings.HasDmm ? 2 : 1, SerialDialogue::Trailing::Stale);
    // No answer: nothing to publish, and the next poll is due at once.
    if (reply.empty()) return false;

    PollWorking& w = Working().Poll;
    double peak = PowerPeak.load();
    const PollOutcome outcome =
        ProcessPollReply(reply, elapsed, dialogue_->LastError(), detailedLog_, settings, w, peak);
    PowerPeak = peak;
    if (!outcome.DetailLine.empty()) pending_ = outcome.DetailLine;
    for (const std::string& line : outcome.LogLines) Show(line);

    // The poll's messages to the front panel, handed over in one go at the end.
    const winmsg::Handle front = FrontHandle.load();
    const auto ms = static_cast<winmsg::Param>(elapsed);
    std::array<winmsg::Posted, 4> posts;
    std::size_t count = 0;
    if (outcome.ReadingError) {
        if (outcome.VoltageNotNumber) posts[count++] = {front, FrontMessage, fmDecimalSeparator, 0};
        // The reply that caused it may have been a late one, with this
        // poll's own answer still to come: settle before the next command.
        dialogue_->RejectAnswer();
    } else if (!ChartHold.load() && now - lastChartSample_ >= GraphAddEvery.load()) {
        ChartHistory().Append(MakeChartSample(w, DmmFilter.load(), NowDateTime()));
        if (!ChartPainting.load()) posts[count++] = {front, FrontMessage, fmChartPoint, 0};
        lastChartSample_ = now;
    }

    PublishReadingSnapshot(
        MakePublishedReadings(w, ThreadRuntime.load(), DmmZeroOffset.load(), ProgramRunning.load()));
    if (!DisplayBusy.load()) posts[count++] = {front, FrontMessage, fmReading, ms};
    previousPoll_ = now;
    pollPaceFrom_ = dialogue_->AnswerAwaitedQuiet() ? Now() : now;
    if (nextMeasurement_ < now) {
        posts[count++] = {front, FrontMessage, fmMeasurement, ms};
        nextMeasurement_ = now + MeasurementInterval.load();
    }
    // One wake-up of the GUI thread; a message of an earlier poll that still
    // waits shows this poll's reading when it comes, so it is not queued again.
    if (count > 0) winmsg::PostCoalesced(std::span<const winmsg::Posted>(posts.data(), count));
    return true;
}

void LinkSession::NormalEnd() {
    // Also after the link gave up: the front panel is the operator's again.
    dialogue_->SendFinal("SYST:LOC");
    Connected = false;
    Show("Ending...");
    SleepMs(10);
    dialogue_->Close();
    dialogue_.reset();
    PostFront(fmThreadEnded);
}

// ---------------------------------------------------------------- the thread

void TClntTcpTh::SetBell(std::function<void()> ring) { BellHook() = std::move(ring); }

TClntTcpTh::TClntTcpTh(std::string device, PortFactory factory)
    : statusText_(std::move(device)), factory_(std::move(factory)) {
    RegisterBell();
}

TClntTcpTh::~TClntTcpTh() {
    Terminate();
    if (thread_.joinable()) thread_.join();
}

void TClntTcpTh::Start() {
    std::lock_guard<std::mutex> g(lock_);
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] { Execute(); });
}

void TClntTcpTh::Terminate() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    interrupt_.Raise();
    wake_.notify_all();
    Mailbox().Wake();
}

bool TClntTcpTh::Terminated() const {
    std::lock_guard<std::mutex> g(lock_);
    return stop_;
}

bool TClntTcpTh::Finished() const {
    std::lock_guard<std::mutex> g(lock_);
    return finished_;
}

bool TClntTcpTh::WaitFor(int timeoutMs) {
    {
        std::unique_lock<std::mutex> g(lock_);
        if (!started_) return true;
        if (!wake_.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return finished_; })) return false;
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    return true;
}

bool TClntTcpTh::WaitForStop(int ms) {
    std::unique_lock<std::mutex> g(lock_);
    return wake_.wait_for(g, std::chrono::milliseconds(ms), [this] { return stop_; });
}

void TClntTcpTh::Execute() {
    pthread_setname_np(pthread_self(), "quelva-link");  // to find it in ps, top and the benchmark
    if (TheLinkSlot().Acquire(kPreviousLinkWaitMs, [this] { return Terminated(); })) {
        try {
            LinkSession session(*this);
            session.Run();
        } catch (...) {
            Connected = false;
            LogBuffer().Push("Link ended by an error: " + CaughtExceptionText());
            PostComm(cwFlushLog);
        }
        TheLinkSlot().Release();
    } else if (!Terminated()) {
        // The previous connection has not let go of the port.
        constexpr int code = SerialPort::kErrAlreadyInUse;
        LastSerialError = code;
        LastSerialErrorText = SerialPort::ErrorText(code);
        LogBuffer().Push("Connection error:" + std::to_string(code) + "\n" + SerialPort::ErrorText(code) +
                         ". Connection closed!");
        PostComm(cwFlushLog);
        PostComm(cwDisconnect);
        while (!WaitForStop(50)) {
        }
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        finished_ = true;
    }
    wake_.notify_all();
}
