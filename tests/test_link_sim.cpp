// The link thread against the simulated supply on a pseudo-terminal, through
// the real serial port: the dialogue, the failure paths with their log
// texts, the mailbox, poll faults and a hang-up.
#include "test_link_support.h"

#include "link/clnttcpth.h"
#include "link/serialdialogue.h"
#include "platform/serialport.h"
#include "tools/psusim/psusim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using namespace linktest;
using namespace std::chrono_literals;

psusim::SimulatorOptions Options(const std::string& model, const std::string& maker = "") {
    psusim::SimulatorOptions o;
    o.device.model = model;
    o.device.maker = maker;
    o.device.setVoltage = 12;
    o.device.setCurrent = 2;
    o.device.loadOhms = 10;
    return o;
}

class LinkSim : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLinkSettings();
        RecvTimeout = 300;
    }
    void TearDown() override {
        if (thread) {
            thread->Terminate();
            WaitUntil([&] { return thread->Finished(); });
            thread.reset();
        }
    }
    void StartSim(psusim::SimulatorOptions o) {
        sim = std::make_unique<psusim::Simulator>(std::move(o));
        ASSERT_TRUE(sim->Start()) << sim->StartError();
    }
    void Connect(const std::string& device) {
        thread = std::make_unique<TClntTcpTh>(device);
        windows.thread = thread.get();
        thread->Start();
    }
    bool Running() {
        return WaitUntil([&] { return windows.front.Count(fmReading) >= 1; });
    }
    bool Stop() {
        thread->Terminate();
        const bool ended = WaitUntil([&] { return thread->Finished(); });
        ProcessFor(30);
        return ended;
    }
    // Every reading published from now on, as the front panel would take it.
    void CollectReadings() {
        windows.front.onMessage = [this](unsigned, winmsg::Param action, winmsg::Param) {
            if (action == fmReading) readings.push_back(ReadingSnapshot());
        };
    }
    // The readings the front panel shows (it skips invalid ones) all match the supply.
    void ExpectShownReadingsMatch(double volts, double amps, bool dmm) {
        for (const PublishedReadings& r : readings) {
            if (!(r.MeasuredVoltage > InvalidValue) || !(r.MeasuredCurrent > InvalidValue)) continue;
            EXPECT_NEAR(r.MeasuredVoltage, volts, 0.001) << windows.LogText();
            EXPECT_NEAR(r.MeasuredCurrent, amps, 0.001);
            if (dmm) {
                EXPECT_NEAR(r.DmmReading, volts, 0.001) << r.DmmConf;
            }
        }
    }
    std::vector<std::string> Received() const { return sim->ReceivedTexts(); }
    int ReceivedCount(const std::string& line) const {
        const auto all = Received();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }

    Windows windows;
    std::unique_ptr<psusim::Simulator> sim;
    std::unique_ptr<TClntTcpTh> thread;
    std::vector<PublishedReadings> readings;
};

TEST_F(LinkSim, MultimeterModelDialogueFromResetToLocal) {
    StartSim(Options("SPM3103"));
    ResetOnConnect = true;
    InitStrings[0].set("VOLT:LIM 20");
    InitStrings[2].set("SYST:ERR?");
    Connect(sim->SlavePath());
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 3; })) << windows.LogText();
    ASSERT_TRUE(Stop());

    const std::vector<std::string> got = Received();
    ASSERT_GE(got.size(), 10u);
    const std::vector<std::string> start(got.begin(), got.begin() + 7);
    EXPECT_EQ(start, (std::vector<std::string>{"*rst", "*IDN?", "SYSTem:REMote", "VOLT:LIM?", "CURR:LIM?",
                                               "VOLT:LIM 20", "SYST:ERR?"}));
    for (std::size_t i = 7; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], "MEAS:ALL:INFO?;CONF:ALL?");
    EXPECT_EQ(got.back(), "SYST:LOC");

    const std::string port = sim->SlavePath() + " at 115200";
    const std::string idn = "OWON,SPM3103,2305117,FV:V3.1.2";
    for (const std::string& line :
         {"Starting ... " + port, std::string("Connected ..."), "IDN: " + idn, std::string("30.000"),
          std::string("10.000"), std::string("Limits: 30.00 V;  10.00 A"),
          std::string("Max volt:30.00 Max_Amp:10.00 Max_Pow:300.00"),
          // The limit command gives no reply: one time-out, the connection goes on.
          std::string("Recv error: 9997\tTimeout during operation"), std::string("Running ..."),
          "PSU Port: " + port, std::string("Ending...")}) {
        EXPECT_TRUE(windows.Logged(line)) << line << "\n--- log:\n" << windows.LogText();
    }
    EXPECT_EQ(IdnReply.get(), idn);
    EXPECT_EQ(ModelName.get(), "SPM3103");
    EXPECT_EQ(SerialNumber.get(), "2305117");
    EXPECT_EQ(FirmwareVersion.get(), "FV:V3.1.2");
    EXPECT_EQ(MaxVoltage.load(), 30);
    EXPECT_EQ(MaxCurrent.load(), 10);
    EXPECT_EQ(MaxPower.load(), 300);
    EXPECT_EQ(LimitVoltage.load(), 30);
    EXPECT_TRUE(HasDmm.load());
    EXPECT_FALSE(Connected.load());

    EXPECT_EQ(windows.front.Count(fmIdentified), 1);
    EXPECT_GE(windows.front.Count(fmMeasurement), 1);
    EXPECT_GE(windows.front.Count(fmChartPoint), 1);
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 1);
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 0);
    // fmIdentified comes before the first reading.
    EXPECT_EQ(windows.front.messages.front().action, fmIdentified);
}

TEST_F(LinkSim, PublishedReadingsFollowTheSupply) {
    StartSim(Options("SPM3103"));
    sim->SetOutput(true);
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    const std::uint64_t seq = ReadingSnapshot().Sequence;
    ASSERT_TRUE(WaitUntil([&] { return ReadingSnapshot().Sequence > seq + 1; }));
    const psusim::OutputReading out = sim->Measure();
    const PublishedReadings r = ReadingSnapshot();
    EXPECT_NEAR(r.MeasuredVoltage, out.voltage, 0.001);
    EXPECT_NEAR(r.MeasuredCurrent, out.current, 0.001);
    EXPECT_EQ(r.StatusWord, static_cast<std::uint32_t>(out.mode) + stOutputOn);
    EXPECT_EQ(r.DmmFunction, 0);
    EXPECT_EQ(r.DmmUnit, "V=");
    EXPECT_NEAR(r.DmmReading, out.voltage, 0.01);
    EXPECT_TRUE(r.DmmAutoRange);
    EXPECT_NEAR(ChartHistory().At(0).Voltage, out.voltage, 0.001);
    EXPECT_GT(PowerPeak.load(), 0);
}

TEST_F(LinkSim, ReadingMessagesChartSamplesAndTheirSwitches) {
    StartSim(Options("SPE3102"));
    Connect(sim->SlavePath());
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmMeasurement) >= 2; }));
    // fmMeasurement carries the elapsed time of the same poll's fmReading.
    const auto& m = windows.front.messages;
    for (std::size_t i = 1; i < m.size(); ++i) {
        if (m[i].action == fmMeasurement) {
            EXPECT_EQ(m[i - 1].action, fmReading);
            EXPECT_EQ(m[i - 1].lParam, m[i].lParam);
            EXPECT_GT(m[i].lParam, 80);
        }
    }

    DisplayBusy = true;
    ProcessFor(100);
    int readings = windows.front.Count(fmReading);
    const int measurements = windows.front.Count(fmMeasurement);
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmMeasurement) >= measurements + 2; }));
    EXPECT_EQ(windows.front.Count(fmReading), readings);
    DisplayBusy = false;

    ChartPainting = true;
    ProcessFor(100);
    std::int64_t samples = ChartHistory().SampleCount();
    int points = windows.front.Count(fmChartPoint);
    ASSERT_TRUE(WaitUntil([&] { return ChartHistory().SampleCount() >= samples + 3; }));
    EXPECT_EQ(windows.front.Count(fmChartPoint), points);
    ChartPainting = false;

    ChartHold = true;
    ProcessFor(100);
    samples = ChartHistory().SampleCount();
    readings = windows.front.Count(fmReading);
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= readings + 3; }));
    EXPECT_EQ(ChartHistory().SampleCount(), samples);
    ChartHold = false;
}

// While the GUI thread is busy the polls go on; when it looks again it finds
// one message of each kind, not one per poll, and they show the newest reading.
TEST_F(LinkSim, BusyWindowFindsOneMessageOfEachKindForManyPolls) {
    StartSim(Options("SPE3102"));
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    ProcessFor(30);
    windows.front.messages.clear();
    CollectReadings();
    const int polls = sim->PollCount();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledTimeout(5000));
    while (sim->PollCount() < polls + 4 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    ASSERT_GE(sim->PollCount(), polls + 4);
    thread->Terminate();
    while (!thread->Finished() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(thread->Finished());
    const std::uint64_t newest = ReadingSnapshot().Sequence;

    ProcessFor(50);
    EXPECT_EQ(windows.front.Count(fmReading), 1);
    EXPECT_EQ(windows.front.Count(fmChartPoint), 1);
    EXPECT_EQ(windows.front.Count(fmMeasurement), 1);
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 1);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].Sequence, newest);
}

TEST_F(LinkSim, RunTimeCountsSecondsWhileTheProgramRuns) {
    StartSim(Options("SPE3102"));
    ThreadRuntime = 0;
    ProgramRunning = true;
    Connect(sim->SlavePath());
    ASSERT_TRUE(WaitUntil([&] { return ThreadRuntime.load() >= 2; }, 4000));
    ASSERT_TRUE(WaitUntil([&] { return ReadingSnapshot().ProgramRuntime >= 2; }));
    ProgramRunning = false;
    ProcessFor(300);  // taken in at the next poll
    const std::int32_t seconds = ThreadRuntime.load();
    ProcessFor(1200);
    EXPECT_EQ(ThreadRuntime.load(), seconds);
}

TEST_F(LinkSim, ModelWithoutMultimeterPollsWithoutTheConfigurationQuery) {
    StartSim(Options("SPE3102"));
    Connect(sim->SlavePath());
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 2; }));
    EXPECT_GE(ReceivedCount("MEAS:ALL:INFO?"), 2);
    EXPECT_EQ(ReceivedCount("MEAS:ALL:INFO?;CONF:ALL?"), 0);
    EXPECT_FALSE(HasDmm.load());
    EXPECT_EQ(MaxPower.load(), 200);
}

TEST_F(LinkSim, NoDeviceIsReportedWithTheSystemText) {
    Connect("/dev/quelva-no-such-port");
    ASSERT_TRUE(WaitUntil([&] { return thread->Finished(); }));
    EXPECT_TRUE(windows.Logged("Connection error:2\nNo such file or directory. Connection closed!"))
        << windows.LogText();
    EXPECT_EQ(LastSerialError.load(), 2);
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
    EXPECT_EQ(windows.front.Count(fmIdentified), 0);
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 0);
    EXPECT_FALSE(windows.Logged("Connected ..."));
}

TEST_F(LinkSim, NoIdentificationAnswer) {
    auto o = Options("SPE3102");
    o.faults.silent = true;
    StartSim(o);
    Connect(sim->SlavePath());
    ASSERT_TRUE(WaitUntil([&] { return thread->Finished(); }));
    EXPECT_TRUE(windows.Logged("No data received .... Connection closed!")) << windows.LogText();
    EXPECT_EQ(Received(), std::vector<std::string>{"*IDN?"});  // no "SYST:LOC"
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
    EXPECT_EQ(windows.front.Count(fmIdentified), 0);
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 0);
}

TEST_F(LinkSim, WrongMaker) {
    StartSim(Options("SPE3102", "ACME"));
    Connect(sim->SlavePath());
    ASSERT_TRUE(WaitUntil([&] { return thread->Finished(); }));
    EXPECT_TRUE(windows.Logged("IDN: ACME,SPE3102,2305117,FV:V3.1.2")) << windows.LogText();
    EXPECT_TRUE(windows.Logged("No Voltcraft or Owon PSU, exiting .... Connection closed!")) << windows.LogText();
    EXPECT_EQ(Received(), std::vector<std::string>{"*IDN?"});
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
    EXPECT_EQ(windows.front.Count(fmIdentified), 0);
}

TEST_F(LinkSim, TooLittleDataUnsupportedModel) {
    auto o = Options("SPE3102");
    o.faults.silent = true;
    StartSim(o);
    RecvTimeout = 100;
    Connect(sim->SlavePath());
    ASSERT_TRUE(sim->WaitForLine("*IDN?", 3000ms));
    sim->SendRaw("OWON\r\n");
    ASSERT_TRUE(WaitUntil([&] { return thread->Finished(); }));
    EXPECT_TRUE(windows.Logged("IDN: OWON"));
    EXPECT_TRUE(windows.Logged("Max volt:10.00 Max_Amp:10.00 Max_Pow:100.00")) << windows.LogText();
    EXPECT_TRUE(windows.Logged("No data received .... Connection closed!")) << windows.LogText();
    EXPECT_EQ(ModelName.get(), "OWON Unsupported");
    EXPECT_EQ(LimitVoltage.load(), -1);
    EXPECT_EQ(ReceivedCount("SYST:LOC"), 0);
    EXPECT_EQ(windows.front.Count(fmIdentified), 0);
}

// An operator's two queries on a multimeter model: the second answer is
// shown with the first however long after it comes, within the time-out.
TEST_F(LinkSim, OperatorQueryOnMultimeterModelShowsTheSecondAnswerHoweverLate) {
    StartSim(Options("SPM3103"));
    RecvTimeout = 1000;  // the window's own
    ManualMeasure = true;
    Connect(sim->SlavePath());
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmIdentified) == 1; }));
    const std::string first = "0\t0.000,";  // output off
    for (const int gapMs : {5, 300}) {
        windows.log.clear();
        sim->SetLineTiming(0ms, std::chrono::milliseconds(gapMs));
        Mailbox().Put(tcSendQuery, "MEAS:ALL:INFO?;CONF:ALL?");
        ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith(first) == 1; })) << windows.LogText();
        const std::string reply = *std::find_if(windows.log.begin(), windows.log.end(), [&](const std::string& l) {
            return l.compare(0, first.size(), first) == 0;
        });
        EXPECT_NE(reply.find(",VOLT:DC,"), std::string::npos) << gapMs << " ms: " << reply;
        ProcessFor(gapMs + 50);
    }
}

TEST_F(LinkSim, QueuedCommandsAreNotLost) {
    StartSim(Options("SPE3102"));
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    // Queued in one go, before the thread can take the first one.
    Mailbox().Put(tcSendNoReply, "VOLT 5.000;;CURR 1.000", true);
    Mailbox().Put(tcStatisticsCleared, "");
    Mailbox().Put(tcSendNoReply, "OUTP 0");
    Mailbox().Put(tcSendQuery, "VOLT 1;;CURR 0.5");
    Mailbox().Put(tcSendQuery, "VOLT:LIM?");
    ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("0\t30.000") == 1; })) << windows.LogText();
    EXPECT_EQ(ReceivedCount("VOLT 5.000;CURR 1.000"), 1);
    EXPECT_EQ(ReceivedCount("OUTP 0"), 1);
    EXPECT_EQ(ReceivedCount("VOLT 1;CURR 0.5"), 1);
    const auto got = Received();
    const auto at = [&](const std::string& s) { return std::find(got.begin(), got.end(), s) - got.begin(); };
    EXPECT_LT(at("VOLT 5.000;CURR 1.000"), at("OUTP 0"));
    EXPECT_LT(at("OUTP 0"), at("VOLT 1;CURR 0.5"));
    EXPECT_EQ(sim->State().setVoltage, 1);
    EXPECT_FALSE(sim->State().output);
}

TEST_F(LinkSim, CommandLinesReadAndDetailedLogging) {
    StartSim(Options("SPM3103"));
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    Mailbox().Put(tcSendLines, "FUNC:RES\n\nFUNC?");
    ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("Send: [FUNC?]") == 1; })) << windows.LogText();
    EXPECT_TRUE(windows.Logged("Send: [FUNC?] Recv: [RES]")) << windows.LogText();
    EXPECT_EQ(windows.LoggedStartingWith("Send: ["), 3);
    EXPECT_EQ(ReceivedCount(""), 1);  // the empty middle line is sent too

    ManualMeasure = true;
    Mailbox().Put(tcIdle, "");
    Mailbox().Put(tcRead, "");
    ASSERT_TRUE(WaitUntil([&] { return windows.Logged("read end"); })) << windows.LogText();
    EXPECT_TRUE(windows.Logged("9997\t"));

    Mailbox().Put(tcLogOn, "");
    Mailbox().Put(tcPoll, "");
    ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("0\t") >= 1; }, 3000)) << windows.LogText();
    const auto line = std::find_if(windows.log.begin(), windows.log.end(),
                                   [](const std::string& l) { return l.rfind("0\t", 0) == 0; });
    EXPECT_NE(line->find(",RES,"), std::string::npos) << *line;
}

TEST_F(LinkSim, UnreadableVoltageIsReportedAndKeptOutOfTheSums) {
    StartSim(Options("SPE3102"));
    sim->SetOutput(true);
    Connect(sim->SlavePath());
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 2; }));
    sim->SetMeasField(1, "nan");
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmDecimalSeparator) >= 1; }));
    const PublishedReadings before = ReadingSnapshot();
    const std::int64_t chart = ChartHistory().SampleCount();
    ASSERT_TRUE(WaitUntil([&] { return ReadingSnapshot().Sequence >= before.Sequence + 2; }));
    const PublishedReadings after = ReadingSnapshot();
    EXPECT_TRUE(IsInvalidValue(after.MeasuredVoltage));
    EXPECT_EQ(after.EnergyWh, before.EnergyWh);
    EXPECT_EQ(after.ChargeAh, before.ChargeAh);
    EXPECT_EQ(after.FilteredCurrent, before.FilteredCurrent);
    EXPECT_EQ(ChartHistory().SampleCount(), chart);
    EXPECT_GE(windows.LoggedStartingWith("0\tReading Error: [nan,"), 1) << windows.LogText();

    sim->ClearMeasFields();
    sim->SetMeasField(7, "2048");
    ASSERT_TRUE(WaitUntil([&] { return ReadingSnapshot().StatusWord == stModeUnknown; }));
}

TEST_F(LinkSim, EightTimeOutsInARowAskForTheDisconnectOnce) {
    StartSim(Options("SPE3102"));
    RecvTimeout = 100;
    windows.stopOnDisconnect = false;
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    sim->SilencePolls(7);  // seven, then a good reply: the run starts again
    ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("Recv error: 9997") == 7; }));
    const int readings = windows.front.Count(fmReading);
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) > readings; }));
    sim->SilencePolls(7);
    ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("Recv error: 9997") == 14; }));
    ProcessFor(300);
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 0);

    sim->SetSilent(true);
    ASSERT_TRUE(WaitUntil([&] { return windows.comm.Count(cwDisconnect) == 1; }));
    const int errors = windows.LoggedStartingWith("Recv error: ");
    EXPECT_EQ(errors, 22);
    ProcessFor(500);
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
    EXPECT_EQ(windows.LoggedStartingWith("Recv error: "), errors);  // no flood
    EXPECT_TRUE(Connected.load());  // until the window stops it
    ASSERT_TRUE(Stop());
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 1);
}

TEST_F(LinkSim, HangUpEndsTheConnectionOnce) {
    StartSim(Options("SPM3103"));
    windows.stopOnDisconnect = false;
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    sim->HangUpAfterPolls(2);
    ASSERT_TRUE(WaitUntil([&] { return windows.comm.Count(cwDisconnect) == 1; })) << windows.LogText();
    const std::size_t logged = windows.log.size();
    ProcessFor(500);
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
    EXPECT_EQ(windows.log.size(), logged);  // the thread no longer talks to the port
    EXPECT_FALSE(thread->Finished());
    ASSERT_TRUE(Stop());
    EXPECT_EQ(windows.comm.Count(cwDisconnect), 1);
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 1);
    EXPECT_FALSE(Connected.load());
}

TEST_F(LinkSim, LateReplyIsNeverTakenForTheNextOne) {
    StartSim(Options("SPE3102"));
    RecvTimeout = 150;
    sim->SetOutput(true);
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    ManualMeasure = true;
    ProcessFor(50);
    sim->SetReplyDelay(250ms);
    Mailbox().Put(tcSendQuery, "VOLT:LIM?");  // answered after the time-out
    ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("9997\t") == 1; })) << windows.LogText();
    sim->SetReplyDelay(0ms);
    ProcessFor(200);  // the late "30.000" is waiting now
    const std::uint64_t seq = ReadingSnapshot().Sequence;
    Mailbox().Put(tcPoll, "");
    ASSERT_TRUE(WaitUntil([&] { return ReadingSnapshot().Sequence > seq; })) << windows.LogText();
    EXPECT_EQ(windows.LoggedStartingWith("0\tReading Error"), 0) << windows.LogText();
    EXPECT_NEAR(ReadingSnapshot().MeasuredVoltage, sim->Measure().voltage, 0.001);
}

// A multimeter model that answers like a slower instrument: bytes at the
// wire speed, a pause before each line, the second line later still.
TEST_F(LinkSim, LateSecondLineStillBelongsToItsOwnPoll) {
    StartSim(Options("SPM3103"));
    RecvTimeout = 1000;
    sim->SetOutput(true);
    sim->SetBytePacing(std::chrono::microseconds(psusim::WireByteUs(115200)));
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    CollectReadings();
    for (const auto late : {40ms, 300ms}) {
        SCOPED_TRACE(late.count());
        sim->SetLineTiming(10ms, late);
        const std::size_t seen = readings.size();
        ASSERT_TRUE(WaitUntil([&] { return readings.size() >= seen + 5; })) << windows.LogText();
    }
    const psusim::OutputReading out = sim->Measure();
    ExpectShownReadingsMatch(out.voltage, out.current, true);
    EXPECT_EQ(windows.LoggedStartingWith("0\tReading Error"), 0) << windows.LogText();
    EXPECT_EQ(windows.LoggedStartingWith("0\tDMM Value Error"), 0) << windows.LogText();
    EXPECT_EQ(windows.LoggedStartingWith("Recv error"), 0) << windows.LogText();
}

TEST_F(LinkSim, LostSecondLineFailsTheMultimeterOfThatPollOnly) {
    StartSim(Options("SPM3103"));
    sim->SetOutput(true);
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    CollectReadings();
    sim->LoseSecondLines(1);
    ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("0\tDMM Value Error") == 1; }))
        << windows.LogText();
    // The failed poll's own reading may still be on its way when its log
    // line is seen: the readings after it are the ones to check.
    const std::size_t failed = readings.size();
    ASSERT_TRUE(WaitUntil([&] { return readings.size() >= failed + 5; }));
    EXPECT_EQ(windows.LoggedStartingWith("0\tDMM Value Error"), 1) << windows.LogText();
    EXPECT_EQ(windows.LoggedStartingWith("0\tReading Error"), 0) << windows.LogText();
    const psusim::OutputReading out = sim->Measure();
    ExpectShownReadingsMatch(out.voltage, out.current, false);
    for (std::size_t i = failed + 1; i < readings.size(); ++i)
        EXPECT_NEAR(readings[i].DmmReading, out.voltage, 0.001);
}

// A reply that starts 860 ms into a 1000 ms time-out and trickles in at 20 ms
// a byte: its tail comes in after the next command has gone out.
TEST_F(LinkSim, TailOfALateLineIsNeverTakenForTheNextReply) {
    auto o = Options("SPE6103");
    o.device.setVoltage = 5;
    o.device.setCurrent = 1;
    StartSim(o);
    RecvTimeout = 1000;
    sim->SetOutput(true);
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    ManualMeasure = true;
    ProcessFor(100);
    CollectReadings();
    for (const char* first : {"poll", "*IDN?"}) {
        SCOPED_TRACE(first);
        const int timeOuts = windows.LoggedStartingWith("Recv error: 9997");
        sim->SetReplyDelay(860ms);
        sim->SetBytePacing(20ms);
        if (std::string(first) == "poll")
            Mailbox().Put(tcPoll, "");
        else
            Mailbox().Put(tcSendQuery, first);
        const std::size_t before = windows.log.size();
        ASSERT_TRUE(WaitUntil([&] { return windows.log.size() > before; })) << windows.LogText();
        ProcessFor(50);
        EXPECT_EQ(windows.LoggedStartingWith("Recv error: 9997"), timeOuts + 1) << windows.LogText();
        sim->SetReplyDelay(0ms);
        sim->SetBytePacing(0ms);
        // The next poll goes out while the rest of the line is still on its way.
        const std::size_t seen = readings.size();
        Mailbox().Put(tcPoll, "");
        ASSERT_TRUE(WaitUntil([&] { return readings.size() > seen; })) << windows.LogText();
        EXPECT_NEAR(readings.back().MeasuredVoltage, 5, 0.001);
        EXPECT_NEAR(readings.back().MeasuredCurrent, 0.5, 0.001);
        EXPECT_EQ(windows.LoggedStartingWith("Recv error: 9997"), timeOuts + 1) << windows.LogText();
        ProcessFor(100);
    }
    ExpectShownReadingsMatch(5, 0.5, false);
    EXPECT_EQ(windows.LoggedStartingWith("0\tReading Error"), 0) << windows.LogText();
    EXPECT_EQ(windows.LoggedStartingWith("0\t5.000"), 0) << windows.LogText();  // no answer to the typed query
}

TEST_F(LinkSim, SecondProgramOnThePortIsRefusedWhileTheFirstPolls) {
    StartSim(Options("SPE3102"));
    sim->SetOutput(true);
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    SerialPort other;
    other.Connect(sim->SlavePath());
    EXPECT_EQ(other.LastError(), 9991);
    const std::uint64_t seq = ReadingSnapshot().Sequence;
    ASSERT_TRUE(WaitUntil([&] { return ReadingSnapshot().Sequence >= seq + 3; }));
    EXPECT_NEAR(ReadingSnapshot().MeasuredVoltage, sim->Measure().voltage, 0.001);
}

// A supply answering with absurd numbers: nothing of them is summed or kept.
TEST_F(LinkSim, AbsurdNumbersLeaveEnergyAndPeakFinite) {
    StartSim(Options("SPM3103"));
    sim->SetOutput(true);
    Connect(sim->SlavePath());
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 2; }));
    CollectReadings();
    sim->SetMeasField(1, "1e308");
    sim->SetMeasField(2, "1e308");
    sim->SetDmmValueText("1e308");
    ASSERT_TRUE(WaitUntil([&] { return readings.size() >= 3; }));
    sim->ClearMeasFields();
    sim->SetDmmValueText(std::nullopt);
    const std::size_t bad = readings.size();
    ASSERT_TRUE(WaitUntil([&] { return readings.size() >= bad + 2; }));
    for (const PublishedReadings& r : readings) {
        EXPECT_TRUE(std::isfinite(r.EnergyWh));
        EXPECT_TRUE(std::isfinite(r.FilteredCurrent));
        EXPECT_LT(std::fabs(r.FilteredCurrent), 10);
    }
    EXPECT_TRUE(std::isfinite(PowerPeak.load()));
    EXPECT_LT(PowerPeak.load(), 300);
    const psusim::OutputReading out = sim->Measure();
    ExpectShownReadingsMatch(out.voltage, out.current, false);
    EXPECT_NEAR(readings.back().DmmReading, out.voltage, 0.001);
}

// Garbage on every third reply: each costs its own poll and nothing more.
TEST_F(LinkSim, BadReplyCostsOnePollWithoutATimeOut) {
    StartSim(Options("SPE3102"));
    RecvTimeout = 1000;
    Connect(sim->SlavePath());
    ASSERT_TRUE(Running());
    sim->BreakEveryNthPoll(3);
    ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("0\tReading Error") >= 4; }));
    sim->BreakEveryNthPoll(0);
    EXPECT_EQ(windows.LoggedStartingWith("Recv error"), 0) << windows.LogText();
    // The poll after a bad one follows well within one reply time-out.
    const auto lines = sim->ReceivedLines();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].text != "MEAS:ALL:INFO?") continue;
        EXPECT_LT(lines[i].time - lines[i - 1].time, 500ms);
    }
}

// ---- back in step: the supply numbers its replies (poll n reads 1 V + n mV)

// The poll a published reading answers.
int PollOf(double volts) { return static_cast<int>(std::lround((volts - 1) * 1000)); }

class LinkInStep : public LinkSim {
protected:
    // lineGap: every reply line starts this long after the one before.
    void StartNumbered(const std::string& model, std::chrono::milliseconds lineGap = 0ms) {
        RecvTimeout = 1000;  // the window's own: five seconds of stall are five time-outs
        StartSim(Options(model));
        sim->SetOutput(true);
        sim->NumberReplies(true);
        sim->SetLineTiming(lineGap, 0ms);
        exchange = 120ms + 3 * lineGap;
        dmm = model.rfind("SPM", 0) == 0;
        Connect(sim->SlavePath());
        ASSERT_TRUE(Running());
    }
    // Once the supply answers normally again: two polls for the link to
    // catch up, then every reading is its own poll's answer.
    void ExpectBackInStep() {
        const std::uint64_t recovered = ReadingSnapshot().Sequence;
        ASSERT_TRUE(WaitUntil([&] { return ReadingSnapshot().Sequence >= recovered + 2; }, 5000))
            << windows.LogText();
        // While polling: at most the poll on its way has no reading yet.
        const auto until = std::chrono::steady_clock::now() + 1500ms;
        while (std::chrono::steady_clock::now() < until) {
            const int polls = sim->PollCount();
            const PublishedReadings r = ReadingSnapshot();
            ASSERT_GE(PollOf(r.MeasuredVoltage), polls - 1) << windows.LogText();
            if (dmm) {
                EXPECT_EQ(PollOf(r.DmmReading), PollOf(r.MeasuredVoltage)) << r.DmmConf;
            }
            ProcessFor(40);
        }
        // One poll at a time: each reading is exactly the answer to it.
        ManualMeasure = true;
        ProcessFor(static_cast<int>(exchange.count()) + 80);  // the poll on its way is through
        for (int i = 0; i < 4; ++i) {
            const std::uint64_t seq = ReadingSnapshot().Sequence;
            Mailbox().Put(tcPoll, "");
            ASSERT_TRUE(WaitUntil([&] { return ReadingSnapshot().Sequence > seq; })) << windows.LogText();
            const PublishedReadings r = ReadingSnapshot();
            EXPECT_EQ(PollOf(r.MeasuredVoltage), sim->PollCount()) << windows.LogText();
            if (dmm) {
                EXPECT_EQ(PollOf(r.DmmReading), sim->PollCount()) << r.DmmConf;
            }
            ProcessFor(static_cast<int>(exchange.count()));  // the next poll is due
        }
        EXPECT_EQ(windows.comm.Count(cwDisconnect), 0);
        EXPECT_EQ(windows.LoggedStartingWith("0\tReading Error"), 0) << windows.LogText();
    }
    void StallFiveSeconds() {
        sim->Stall(5000ms);  // every poll meanwhile is answered at its end, all at once
        ProcessFor(5000);
        ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("Recv error: 9997") >= 3; }));
    }
    void TenLateReplies() {
        sim->SetLateReplies(10, 1500ms);
        ASSERT_TRUE(WaitUntil([&] { return sim->GetFaults().lateReplies == 0; }, 30000));
        ProcessFor(1600);  // the last late one is out
        ASSERT_GE(windows.LoggedStartingWith("Recv error: 9997"), 1);
    }
    bool dmm = false;
    std::chrono::milliseconds exchange{120};  // a poll and its answer, and the pause after it
};

TEST_F(LinkInStep, AfterAStall) {
    StartNumbered("SPE3102");
    StallFiveSeconds();
    ExpectBackInStep();
}

TEST_F(LinkInStep, AfterAStallOnAMultimeterModel) {
    StartNumbered("SPM3103");
    StallFiveSeconds();
    ExpectBackInStep();
}

TEST_F(LinkInStep, AfterRepliesLaterThanTheTimeOut) {
    StartNumbered("SPE3102");
    TenLateReplies();
    ExpectBackInStep();
}

TEST_F(LinkInStep, AfterRepliesLaterThanTheTimeOutOnAMultimeterModel) {
    StartNumbered("SPM3103");
    TenLateReplies();
    ExpectBackInStep();
}

TEST_F(LinkInStep, QueryTypedAfterAStallGetsItsOwnAnswer) {
    StartNumbered("SPE3102");
    sim->Stall(3000ms);
    ProcessFor(3100);  // the held polls are answered now
    Mailbox().Put(tcSendQuery, "*IDN?");
    ASSERT_TRUE(WaitUntil([&] { return windows.Logged("0\tOWON,SPE3102,2305117,FV:V3.1.2"); }))
        << windows.LogText();
    ProcessFor(300);
    EXPECT_EQ(windows.LoggedStartingWith("0\tReading Error: [OWON"), 0) << windows.LogText();
    EXPECT_EQ(windows.LoggedStartingWith("0\t1."), 0) << windows.LogText();  // no measurement for it
}

// A multimeter model that sends each reply line 60 or 150 ms after the last:
// longer than a fixed quiet time, so the multimeter line of a poll comes
// after any such pause.
class LinkInStepSlowLines : public LinkInStep, public ::testing::WithParamInterface<int> {
protected:
    void StartSlow() {
        CollectReadings();
        StartNumbered("SPM3103", std::chrono::milliseconds(GetParam()));
    }
    // No reading, from the start on, went with another poll's multimeter
    // line or was anything but a poll's answer.
    void ExpectEveryReadingItsOwnPolls() {
        const int polls = sim->PollCount();
        for (const PublishedReadings& r : readings) {
            if (!(r.MeasuredVoltage > InvalidValue)) continue;
            EXPECT_GE(PollOf(r.MeasuredVoltage), 1) << r.MeasuredVoltage;
            EXPECT_LE(PollOf(r.MeasuredVoltage), polls) << r.MeasuredVoltage;
            if (r.DmmReading > InvalidValue) {
                EXPECT_EQ(PollOf(r.DmmReading), PollOf(r.MeasuredVoltage)) << r.DmmConf;
            }
        }
    }
};

TEST_P(LinkInStepSlowLines, AfterAStall) {
    StartSlow();
    sim->Stall(3000ms);
    ProcessFor(3000);
    ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("Recv error: 9997") >= 2; })) << windows.LogText();
    ExpectBackInStep();
    ExpectEveryReadingItsOwnPolls();
}

TEST_P(LinkInStepSlowLines, AfterATypedQueryOfTwoLines) {
    StartSlow();
    const std::pair<const char*, const char*> typed[] = {
        {"*IDN?;VOLT:LIM?", "0\tOWON,SPM3103,2305117,FV:V3.1.2,30.000"},
        {"MEAS:ALL:INFO?;CONF:ALL?", "0\t1."},
    };
    for (const auto& [query, answer] : typed) {
        SCOPED_TRACE(query);
        windows.log.clear();
        Mailbox().Put(tcSendQuery, query);
        ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("0\t") == 1; })) << windows.LogText();
        EXPECT_EQ(windows.LoggedStartingWith(answer), 1) << windows.LogText();
        ProcessFor(500);
    }
    ExpectBackInStep();
    ExpectEveryReadingItsOwnPolls();
}

INSTANTIATE_TEST_SUITE_P(LineGapMs, LinkInStepSlowLines, ::testing::Values(60, 150));

// A supply whose pace changes (replies late, lines far apart, or at once
// again) while the link still knows it by its old one. Within 3 s of the
// supply answering steadily again the link is back in step, and from then
// on every poll's reading reaches the window, with its own multimeter value.
class LinkFollowsAChangeOfPace : public LinkInStep {
protected:
    // lead: every line starts lineGap after the one before; else only a
    // poll's second line, lineGap after its first.
    struct Pace {
        int latencyMs;
        int lineGapMs;
        bool lead;
    };
    // Long enough at the first pace for the link to know it well.
    void Start(const std::string& model, Pace pace) {
        windows.front.onMessage = [this](unsigned, winmsg::Param action, winmsg::Param) {
            if (action != fmReading) return;
            const PublishedReadings r = ReadingSnapshot();
            if (!(r.MeasuredVoltage > InvalidValue)) return;
            shown.push_back({PollOf(r.MeasuredVoltage), r.DmmReading > InvalidValue ? PollOf(r.DmmReading) : -1,
                             sim->PollCount()});
        };
        StartNumbered(model);
        SetPace(pace);
        ProcessFor(3000);
    }
    void SetPace(Pace pace) {
        sim->SetReplyDelay(std::chrono::milliseconds(pace.latencyMs));
        const std::chrono::milliseconds gap(pace.lineGapMs);
        if (pace.lead)
            sim->SetLineTiming(gap, 0ms);
        else
            sim->SetLineTiming(0ms, gap);
    }
    static void ProcessUntil(std::chrono::steady_clock::time_point until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left > 0ms) ProcessFor(static_cast<int>(left.count()));
    }
    // For 5 s from 3 s after the supply answers steadily again: every
    // reading is the answer to the latest poll, and none is missing.
    void ExpectInStepWithinThreeSecondsOf(std::chrono::steady_clock::time_point answersAgain) {
        ProcessUntil(answersAgain + std::chrono::milliseconds(ScaledTimeout(3000)));
        const int pollsWhenInStep = sim->PollCount();
        const std::size_t loggedWhenInStep = windows.log.size();
        ProcessFor(5000);

        std::vector<int> later;
        for (const Shown& s : shown) {
            if (s.poll <= pollsWhenInStep) continue;
            later.push_back(s.poll);
            EXPECT_GE(s.poll, s.polls - 1) << "poll " << s.poll << " shown after poll " << s.polls;
            if (dmm) {
                EXPECT_EQ(s.dmmPoll, s.poll);
            }
        }
        ASSERT_GE(later.size(), 4u) << windows.LogText();
        std::vector<int> every(later.size());
        std::iota(every.begin(), every.end(), pollsWhenInStep + 1);
        EXPECT_EQ(later, every) << windows.LogText();
        EXPECT_GE(later.back(), sim->PollCount() - 1);
        for (std::size_t i = loggedWhenInStep; i < windows.log.size(); ++i)
            EXPECT_EQ(windows.log[i].find("Reading Error"), std::string::npos) << windows.log[i];
        EXPECT_EQ(windows.comm.Count(cwDisconnect), 0);
    }

    struct Shown {
        int poll;     // whose voltage
        int dmmPoll;  // whose multimeter value; -1: none
        int polls;    // polls the supply had received by then
    };
    std::vector<Shown> shown;
};

// A supply turns slow, or fast after being slow, around a 3 s stall: 0.6 s
// before it (before the link has seen much of the new pace), during it, or
// as it ends.
enum class When { BeforeTheStall, DuringTheStall, AsTheStallEnds };

struct PaceChange {
    const char* model;
    int latencyMs;  // of the slow pace
    int lineGapMs;
    bool lead;
    When when;
    bool turnsFast = false;  // from the slow pace to answering at once
};

std::ostream& operator<<(std::ostream& out, const PaceChange& c) {
    static const char* const when[] = {"before the stall", "during the stall", "as the stall ends"};
    return out << c.model << (c.turnsFast ? " turns fast from " : " turns slow to ") << c.latencyMs << "/"
               << c.lineGapMs << (c.lead ? " every line " : " second line ") << when[static_cast<int>(c.when)];
}

class LinkChangesPaceAroundAStall : public LinkFollowsAChangeOfPace,
                                    public ::testing::WithParamInterface<PaceChange> {};

TEST_P(LinkChangesPaceAroundAStall, IsBackInStepWithinThreeSeconds) {
    const PaceChange& change = GetParam();
    const Pace slow{change.latencyMs, change.lineGapMs, change.lead};
    const Pace fast{0, 0, change.lead};
    Start(change.model, change.turnsFast ? slow : fast);
    const Pace next = change.turnsFast ? fast : slow;
    if (change.when == When::BeforeTheStall) {
        SetPace(next);
        ProcessFor(600);
    }
    sim->Stall(3000ms);
    const auto answersAgain = std::chrono::steady_clock::now() + 3000ms;
    if (change.when == When::DuringTheStall) {
        ProcessFor(1000);
        SetPace(next);
    }
    if (change.when == When::AsTheStallEnds) {
        ProcessUntil(answersAgain);
        SetPace(next);
    }
    ExpectInStepWithinThreeSecondsOf(answersAgain);
}

constexpr When kBefore = When::BeforeTheStall;
constexpr When kDuring = When::DuringTheStall;
constexpr When kAsItEnds = When::AsTheStallEnds;

INSTANTIATE_TEST_SUITE_P(
    LatencyAndLineGapMs, LinkChangesPaceAroundAStall,
    ::testing::Values(PaceChange{"SPM3103", 60, 150, true, kBefore}, PaceChange{"SPM3103", 200, 300, true, kBefore},
                      PaceChange{"SPM3103", 60, 150, true, kDuring}, PaceChange{"SPM3103", 200, 300, true, kDuring},
                      PaceChange{"SPM3103", 60, 150, false, kBefore}, PaceChange{"SPM3103", 200, 300, false, kBefore},
                      PaceChange{"SPM3103", 60, 150, false, kDuring}, PaceChange{"SPM3103", 200, 300, false, kDuring},
                      PaceChange{"SPE3102", 60, 150, true, kBefore}, PaceChange{"SPE3102", 200, 300, true, kBefore},
                      PaceChange{"SPE3102", 60, 150, true, kDuring}, PaceChange{"SPE3102", 200, 300, true, kDuring},
                      PaceChange{"SPM3103", 60, 150, true, kAsItEnds}, PaceChange{"SPM3103", 200, 300, false, kAsItEnds},
                      PaceChange{"SPE3102", 200, 300, true, kAsItEnds},
                      PaceChange{"SPM3103", 200, 300, true, kBefore, true},
                      PaceChange{"SPM3103", 200, 300, false, kDuring, true},
                      PaceChange{"SPE3102", 200, 300, true, kAsItEnds, true}));

// No stall: one poll is answered by a line more than it asked for, just as
// the supply turns slow. The link, out of step by that line, takes the
// next poll's first line for this one's second until it settles long
// enough for the new pace.
TEST_F(LinkFollowsAChangeOfPace, AfterAnExtraLine) {
    Start("SPM3103", {0, 0, false});
    const int polls = sim->PollCount();
    sim->SetMeasField(7, "0\r\nOK");
    SetPace({200, 300, false});
    ASSERT_TRUE(WaitUntil([&] { return sim->PollCount() > polls; }, 1000));
    sim->ClearMeasFields();
    ExpectInStepWithinThreeSecondsOf(std::chrono::steady_clock::now());
}

// A typed command of several queries shows one answer for each, on models
// with and without a multimeter, and polling goes on in step.
class LinkTypedQueries : public LinkInStep, public ::testing::WithParamInterface<const char*> {};

TEST_P(LinkTypedQueries, ShowEveryAnswer) {
    const std::string model = GetParam();
    StartNumbered(model);
    const std::string idn = "OWON," + model + ",2305117,FV:V3.1.2";
    const std::pair<const char*, std::string> typed[] = {
        {"VOLT:LIM?;CURR:LIM?", "30.000,10.000"},
        {"*IDN?;VOLT:LIM?", idn + ",30.000"},
        {"VOLT?;;CURR?", "12.000,2.000"},
        {"CURR:LIM?;VOLT:LIM?;*IDN?", "10.000,30.000," + idn},
    };
    for (const auto& [query, answer] : typed) {
        Mailbox().Put(tcSendQuery, query);
        EXPECT_TRUE(WaitUntil([&] { return windows.Logged("0\t" + answer); })) << query << "\n" << windows.LogText();
    }
    ExpectBackInStep();
    EXPECT_FALSE(windows.Logged("0\t")) << windows.LogText();  // no empty answer
}

INSTANTIATE_TEST_SUITE_P(Models, LinkTypedQueries, ::testing::Values("SPE3102", "SPM3103"));

// ---- what a slow reply, a stop and garbage cost

// When each poll line reached the supply.
std::vector<std::chrono::steady_clock::time_point> PollTimes(const psusim::Simulator& sim) {
    std::vector<std::chrono::steady_clock::time_point> times;
    for (const psusim::ReceivedLine& line : sim.ReceivedLines())
        if (line.text.rfind("MEAS:ALL:INFO?", 0) == 0) times.push_back(line.time);
    return times;
}

// A stop cuts every wait short, on a multimeter model whose replies come
// 200 ms late with lines 300 ms apart (a quiet time of 0.6 s): in the
// middle of a stall, and right after one, while the link settles. No poll
// follows the stop, and the supply gets its front panel back.
class LinkStopOnASlowSupply : public LinkInStep, public ::testing::WithParamInterface<int> {};

TEST_P(LinkStopOnASlowSupply, EndsAtOnceInLocalMode) {
    StartSim(Options("SPM3103"));
    sim->SetReplyDelay(200ms);
    sim->SetLineTiming(0ms, 300ms);
    RecvTimeout = 1000;
    Connect(sim->SlavePath());
    ASSERT_TRUE(WaitUntil([&] { return windows.front.Count(fmReading) >= 3; }, 15000)) << windows.LogText();
    sim->Stall(5000ms);
    ProcessFor(GetParam());
    const auto asked = std::chrono::steady_clock::now();
    thread->Terminate();
    ASSERT_TRUE(WaitUntil([&] { return thread->Finished(); }, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
    ASSERT_TRUE(sim->WaitForLine("SYST:LOC", 2000ms));
    ProcessFor(100);
    EXPECT_EQ(Received().back(), "SYST:LOC");
    EXPECT_EQ(ReceivedCount("SYST:LOC"), 1);
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 1);
    EXPECT_TRUE(windows.Logged("Ending...")) << windows.LogText();
}

// Milliseconds from the start of the stall to the stop.
INSTANTIATE_TEST_SUITE_P(StopAfterMs, LinkStopOnASlowSupply, ::testing::Values(2500, 5200));

// One reply 0.7 s late, inside the time-out (a supply busy for a moment), is
// no pace of the supply's: a typed query after it holds polling up no longer
// than one before it, and after a later stall polling is back at its pace
// at once.
TEST_F(LinkInStep, OneSlowReplyDoesNotSetThePace) {
    StartNumbered("SPE3102");
    // How long polling paused for a typed query: from the poll before it to
    // the poll after it.
    const auto typedQueryPause = [&] {
        const std::size_t before = sim->ReceivedLines().size();
        Mailbox().Put(tcSendQuery, "*IDN?");
        EXPECT_TRUE(WaitUntil([&] { return windows.Logged("0\tOWON,SPE3102,2305117,FV:V3.1.2"); }))
            << windows.LogText();
        ProcessFor(500);
        windows.log.clear();
        const auto lines = sim->ReceivedLines();
        std::size_t typed = before;
        while (typed < lines.size() && lines[typed].text != "*IDN?") ++typed;
        EXPECT_TRUE(typed > 0 && typed + 1 < lines.size());
        if (!(typed > 0 && typed + 1 < lines.size())) return std::chrono::steady_clock::duration::max();
        return lines[typed + 1].time - lines[typed - 1].time;
    };
    ProcessFor(500);
    const auto usualPause = typedQueryPause();
    sim->SetLateReplies(1, 700ms);
    ASSERT_TRUE(WaitUntil([&] { return sim->GetFaults().lateReplies == 0; }));
    ProcessFor(1000);  // the slow reply has come
    EXPECT_EQ(windows.LoggedStartingWith("Recv error"), 0) << windows.LogText();
    const auto pauseAfterTheSlowReply = typedQueryPause();
    EXPECT_LT(pauseAfterTheSlowReply, usualPause + 300ms)
        << std::chrono::duration_cast<std::chrono::milliseconds>(usualPause).count() << " ms before";

    sim->Stall(5000ms);
    const auto answersAgain = std::chrono::steady_clock::now() + 5000ms;
    ProcessFor(5000 + 1300);
    std::vector<std::chrono::steady_clock::time_point> polls;
    for (const auto t : PollTimes(*sim))
        if (t >= answersAgain + 300ms && t < answersAgain + 1300ms) polls.push_back(t);
    ASSERT_GE(polls.size(), 5u) << windows.LogText();
    for (std::size_t i = 1; i < polls.size(); ++i) EXPECT_LT(polls[i] - polls[i - 1], 250ms) << i;
    ExpectBackInStep();
}

// Garbage every 10th poll: every good reading reaches the window, also the
// one right after the garbage, while the window is busy drawing each poll's
// chart point (a reading published meanwhile takes the place of one still
// waiting to be shown).
TEST_F(LinkInStep, EveryGoodReadingAfterGarbageReachesTheWindow) {
    std::vector<int> shown;
    windows.front.onMessage = [&](unsigned, winmsg::Param action, winmsg::Param) {
        if (action == fmChartPoint) std::this_thread::sleep_for(15ms);
        if (action != fmReading) return;
        const PublishedReadings r = ReadingSnapshot();
        if (r.MeasuredVoltage > InvalidValue) shown.push_back(PollOf(r.MeasuredVoltage));
    };
    StartNumbered("SPE3102");
    sim->BreakEveryNthPoll(10);
    ASSERT_TRUE(WaitUntil([&] { return sim->PollCount() >= 46; }, 20000)) << windows.LogText();
    ManualMeasure = true;
    ProcessFor(300);
    ASSERT_GE(windows.LoggedStartingWith("0\tReading Error"), 4) << windows.LogText();
    ASSERT_FALSE(shown.empty());
    std::vector<int> expected;
    for (int poll = shown.front(); poll <= shown.back(); ++poll)
        if (poll % 10 != 0) expected.push_back(poll);
    EXPECT_EQ(shown, expected);
}

TEST_F(LinkInStep, MegabyteLineIsOneErrorAndPollingGoesOn) {
    StartNumbered("SPE3102");
    sim->SetLongLines(1, 1024 * 1024);
    ASSERT_TRUE(WaitUntil([&] { return windows.LoggedStartingWith("Recv error: 9996") == 1; })) << windows.LogText();
    ExpectBackInStep();
    EXPECT_EQ(windows.LoggedStartingWith("Recv error: "), 1) << windows.LogText();
}

TEST_F(LinkInStep, GivenUpLinkStillLeavesTheSupplyInLocalMode) {
    StartNumbered("SPE3102");
    RecvTimeout = 100;
    sim->SetSilent(true);
    ASSERT_TRUE(WaitUntil([&] { return windows.comm.Count(cwDisconnect) == 1; })) << windows.LogText();
    ASSERT_TRUE(WaitUntil([&] { return thread->Finished(); }));  // the window stopped it
    EXPECT_EQ(windows.LoggedStartingWith("Recv error: 9997"), SerialDialogue::kMaxErrorRun + 1);
    EXPECT_EQ(ReceivedCount("SYST:LOC"), 1);
    EXPECT_EQ(Received().back(), "SYST:LOC");
    EXPECT_EQ(windows.front.Count(fmThreadEnded), 1);
}

}  // namespace
