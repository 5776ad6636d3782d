// Recording against the simulated supply: every poll shown while connected
// becomes one data line of the run's measurement file, written at
// disconnection and at close.
#include "app/numbers.h"
#include "gui/operatorprompt.h"
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "app/psudirs.h"
#include "app/psuformat.h"
#include "front/psufrontpf.h"
#include "comm/psucomf.h"
#include "recorder/measurementfile.h"
#include "recorder/qvsavethu.h"
#include "tests/eventwait.h"
#include "tests/simulatedbench.h"
#include "tests/windowprobe.h"
#include "tools/psusim/simulator.h"

#include "ui_TPsuFrontpF.h"
#include "ui_Tpsucomf.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// The poll a numbered reading in a field of the file answers.
std::optional<int> PollOf(const std::string& field) {
    const std::optional<double> value = ParseReal(field);
    if (!value) return std::nullopt;
    return static_cast<int>(std::lround((*value - 1) * 1000));
}

class FrontRecording : public ::testing::Test, protected SimulatedBench {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        savedDataDir = DataDir;
        DataDir = temp.path().toStdString() + "/";
        ProgramStartTime = NowDateTime() - 1.0;
        savedPollInterval = PollInterval;
        PollInterval = 150;  // the window keeps up with every poll, also in sanitizer builds
        ResetSharedState();
        CurrentFilter = false;
        DirForSN = false;
        SaveMeasEvery = 0;
        SetPromptHandler([this](const PromptRequest& r) {
            prompts.push_back(r.text);
            return PromptAnswer::Yes;
        });

        ASSERT_TRUE(MakeWindows(false));
        ASSERT_TRUE(StartSupply()) << sim->StartError();
        sim->SetSetpoints(5.0, 1.0);
        sim->SetOutput(true);
    }

    void TearDown() override {
        EXPECT_TRUE(Close());
        SetPromptHandler({});
        DataDir = savedDataDir;
        PollInterval = savedPollInterval;
        SaveMeasEvery = 0;
        ManualMeasure = false;
    }

    // Connects, lets the supply be polled a few times, then stops polling
    // and waits until the window has shown the last poll.
    void ConnectAndPoll(int polls) {
        ASSERT_TRUE(Connect(polls));
        StopPolling();
    }
    // quietMs: longer than a poll and its answer take.
    void StopPolling(int quietMs = 3 * PollInterval) {
        ManualMeasure = true;
        int seen = -1;
        ASSERT_TRUE(WaitUntil(
            [&] {
                ProcessFor(quietMs);
                const bool still = sim->PollCount() == seen;
                seen = sim->PollCount();
                return still;
            },
            20000));
        shown = front->Recorder().Buffer().Count();
    }

    std::string File() const { return DataDir + "Measured/" + measurementfile::FileName(ProgramStartTime); }

    std::vector<std::string> Lines() const {
        QFile f(QString::fromStdString(File()));
        if (!f.open(QIODevice::ReadOnly)) return {};
        std::vector<std::string> lines;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) lines.push_back(line.toStdString());
        return lines;
    }

    // One data line per shown reading, each with the simulator's values. A
    // slow window shows fewer readings than were polled (it skips while
    // busy), but never one poll twice.
    void ExpectOneLinePerShownReading() {
        const std::vector<std::string> lines = Lines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[1], "# PSU IDN: \t" + IdnReply.get());
        EXPECT_EQ(lines[2], "# date time\tVoltage V\tCurrent A\tFlag DEC\tDMM Value\tDMM Unit");
        EXPECT_GE(shown, 1);
        EXPECT_LE(shown, sim->PollCount());
        EXPECT_EQ(static_cast<int>(lines.size()) - 3, shown);
        const psusim::OutputReading expected = sim->Measure();
        const std::string today = measurementfile::DateText(NowDateTime()).substr(0, 7);
        for (std::size_t i = 3; i < lines.size(); ++i) {
            const std::vector<std::string> f = Fields(lines[i]);
            ASSERT_EQ(f.size(), 6u) << lines[i];
            EXPECT_EQ(f[1], FormatFixed(expected.voltage, 3)) << lines[i];
            EXPECT_EQ(f[2], FormatFixed(expected.current, 3)) << lines[i];
            EXPECT_EQ(f[3], std::to_string(0x40 | expected.mode)) << lines[i];
        }
    }

    QTemporaryDir temp;
    std::string savedDataDir;
    std::int32_t savedPollInterval = 80;
    int shown = 0;  // readings in the buffer when polling stopped
    std::vector<std::string> prompts;
};

TEST_F(FrontRecording, DisconnectionWritesOneLinePerShownReading) {
    ConnectAndPoll(6);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(File()))) << "nothing is due within the first minute";

    front->connectmiClick();
    ASSERT_TRUE(WaitUntil([&] { return WindowProbe::ConnectionState(*front) == 2; }));
    EXPECT_EQ(UiOf(*front)->frontstb->currentMessage(), " Writing data to measurement file 1");
    ASSERT_TRUE(front->Recorder().WaitForWriter(ScaledTimeout(10000)));
    ExpectOneLinePerShownReading();
    EXPECT_TRUE(prompts.empty());
}

TEST_F(FrontRecording, ClosingTheWindowWritesTheLastRecords) {
    ConnectAndPoll(3);
    front->close();  // asks, disconnects, saves and joins the writer
    EXPECT_FALSE(front->Recorder().WriterBusy());
    ExpectOneLinePerShownReading();
    EXPECT_EQ(prompts, std::vector<std::string>{"Do you want to close?"});
}

// A garbage reply every 10th poll, at the usual poll pace: every good
// reading is in the file, the one right after the garbage too, and nothing
// of the garbage.
TEST_F(FrontRecording, EveryGoodReadingAroundGarbageRepliesIsRecorded) {
    PollInterval = 80;
    sim->NumberReplies(true);
    sim->BreakEveryNthPoll(10);
    ConnectAndPoll(45);
    front->connectmiClick();
    ASSERT_TRUE(WaitUntil([&] { return WindowProbe::ConnectionState(*front) == 2; }));
    ASSERT_TRUE(front->Recorder().WaitForWriter(ScaledTimeout(10000)));
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 3u + 30u);
    std::vector<int> recorded;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const std::vector<std::string> f = Fields(lines[i]);
        ASSERT_EQ(f.size(), 6u) << lines[i];
        const std::optional<int> poll = PollOf(f[1]);
        ASSERT_TRUE(poll) << lines[i];
        recorded.push_back(*poll);
    }
    std::vector<int> expected;
    for (int poll = recorded.front(); poll <= recorded.back(); ++poll)
        if (poll % 10 != 0) expected.push_back(poll);
    EXPECT_EQ(recorded, expected);
}

// A multimeter supply that answers at once for a while, then turns slow
// (replies late, lines far apart) and stalls 3 s 0.6 s later, before the
// link knows its new pace: from 3 s after it answers again every poll's
// reading is in the file, with its own multimeter value.
class FrontRecordingSlowedSupply : public FrontRecording, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(FrontRecordingSlowedSupply, EveryReadingFromThreeSecondsAfterAStallIsRecorded) {
    const auto [latencyMs, lineGapMs] = GetParam();
    PollInterval = 80;
    sim->NumberReplies(true);
    ASSERT_TRUE(Connect());
    ProcessFor(3000);
    sim->SetReplyDelay(std::chrono::milliseconds(latencyMs));
    sim->SetLineTiming(std::chrono::milliseconds(lineGapMs), std::chrono::milliseconds(0));
    ProcessFor(600);
    sim->Stall(std::chrono::milliseconds(3000));
    ProcessFor(3000 + ScaledTimeout(3000));
    const int pollsWhenInStep = sim->PollCount();
    ProcessFor(4000);
    StopPolling(1500);
    const int polls = sim->PollCount();
    front->connectmiClick();
    ASSERT_TRUE(WaitUntil([&] { return WindowProbe::ConnectionState(*front) == 2; }));
    ASSERT_TRUE(front->Recorder().WaitForWriter(ScaledTimeout(10000)));

    std::vector<int> recorded;
    const std::vector<std::string> lines = Lines();
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const std::vector<std::string> f = Fields(lines[i]);
        ASSERT_EQ(f.size(), 6u) << lines[i];
        const int poll = PollOf(f[1]).value_or(-1);
        if (poll <= pollsWhenInStep) continue;
        recorded.push_back(poll);
        EXPECT_EQ(PollOf(f[4]).value_or(-1), poll) << lines[i];
    }
    std::vector<int> every;
    for (int poll = pollsWhenInStep + 1; poll <= polls; ++poll) every.push_back(poll);
    ASSERT_GE(every.size(), 4u);
    EXPECT_EQ(recorded, every);
}

INSTANTIATE_TEST_SUITE_P(LatencyAndLineGapMs, FrontRecordingSlowedSupply,
                         ::testing::Values(std::pair{60, 150}, std::pair{200, 300}));

TEST_F(FrontRecording, NothingIsRecordedWhileRecordingIsOff) {
    SaveMeasEvery = -1;
    ConnectAndPoll(3);
    front->connectmiClick();
    ASSERT_TRUE(WaitUntil([&] { return WindowProbe::ConnectionState(*front) == 2; }));
    EXPECT_EQ(UiOf(*front)->frontstb->currentMessage(), " Writing data to measurement file -2");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(File())));
}

}  // namespace
