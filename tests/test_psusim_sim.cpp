// The simulator on its pseudo-terminal: received-line log and fault injection.
#include "platform/serialport.h"
#include "tools/psusim/psusim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Each test starts a Simulator and connects a real SerialPort to the slave path of its
// pseudo-terminal, so commands pass through the serial stack.
class PsuSim : public ::testing::Test {
protected:
    static psusim::SimulatorOptions Model(const char* model) {
        psusim::SimulatorOptions o;
        o.device.model = model;
        return o;
    }
    // The simulator must start before the port can connect to its slave path. Line-end conversion
    // lets replies be compared without their line end.
    void Open(psusim::SimulatorOptions options = {}) {
        sim = std::make_unique<psusim::Simulator>(std::move(options));
        ASSERT_TRUE(sim->Start()) << sim->StartError();
        port.Connect(sim->SlavePath());
        ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc();
        port.Config(115200, 8, 'N', 2, false, false);
        port.SetConvertLineEnd(true);
    }
    // Sends one line ending in LF and returns the next reply line. A command with no reply waits
    // out the whole timeout and gives an empty string, which the silence tests rely on by passing
    // 200 ms.
    std::string Ask(const std::string& command, int timeoutMs = 1000) {
        port.SendString(command + "\n");
        return port.RecvString(timeoutMs);
    }

    std::unique_ptr<psusim::Simulator> sim;
    SerialPort port;
};

TEST_F(PsuSim, RecordsEveryLineInOrderWithTimeStamps) {
    Open();
    const auto before = psusim::Clock::now();
    port.SendString("*rst\n");
    port.SendString("SYSTem:REMote\n");
    port.SendString("volt 12.000;curr 1.500;output 1\r\n");  // CR LF from a client is one line end
    port.SendString("volt:dc:rang 1000\nvolt:dc:rang:auto on\n\n");
    // The four sends make six lines: CR LF counts as one end, and the doubled LF records one empty
    // line.
    ASSERT_TRUE(sim->WaitForLineCount(6, 2s));
    // The pause leaves time for a stray seventh line to arrive, so the exact comparison below
    // would catch it.
    std::this_thread::sleep_for(50ms);
    const auto lines = sim->ReceivedLines();
    std::vector<std::string> texts;
    for (const auto& l : lines) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"*rst", "SYSTem:REMote", "volt 12.000;curr 1.500;output 1",
                                               "volt:dc:rang 1000", "volt:dc:rang:auto on", ""}));
    // Time stamps must not come before the sends and must never go backwards.
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_GE(lines[i].time, before);
        if (i > 0) {
            EXPECT_GE(lines[i].time, lines[i - 1].time);
        }
    }
    // State reflects the commands received over the wire, including the single reset.
    const auto state = sim->State();
    EXPECT_TRUE(state.remote);
    EXPECT_TRUE(state.output);
    EXPECT_DOUBLE_EQ(state.setVoltage, 12.0);
    EXPECT_EQ(state.resetCount, 1);
    sim->ClearReceivedLines();
    EXPECT_TRUE(sim->ReceivedLines().empty());
}

TEST_F(PsuSim, StateChangesFromTheTestShowInTheNextPoll) {
    Open(Model("SPE3102"));
    // A set line has no reply, so this Ask waits out its full second.
    Ask("volt 12;curr 2;output 1");
    EXPECT_EQ(Ask("MEAS:ALL:INFO?"), "12.000,1.200,14.400,OFF,OFF,OFF,1");
    // At 4 ohm, 12 V would need 3 A, which is over the 2 A limit. The supply drops to constant
    // current: 2 A*4=8 V, 16 W, mode 2.
    sim->SetLoad(4.0);
    EXPECT_EQ(Ask("MEAS:ALL:INFO?"), "8.000,2.000,16.000,OFF,OFF,OFF,2");
    sim->SetOutput(false);
    EXPECT_EQ(Ask("MEAS:ALL:INFO?"), "0.000,0.000,0.000,OFF,OFF,OFF,0");
    // PollCount counts the three MEAS:ALL:INFO? queries and not the set line.
    EXPECT_EQ(sim->PollCount(), 3);
}

TEST_F(PsuSim, ReplyLineEndIsConfigurable) {
    psusim::SimulatorOptions lf;
    lf.eol = "\n";
    Open(lf);
    port.SendString("*IDN?\n");
    std::string raw;
    const auto start = std::chrono::steady_clock::now();
    // The test reads raw packets until an LF or 2 s have passed, so the check sees the exact bytes
    // sent, with no CR.
    while (raw.find('\n') == std::string::npos && std::chrono::steady_clock::now() - start < 2s) {
        raw += port.RecvPacket(500);
    }
    EXPECT_EQ(raw, "OWON,SPM3103,2305117,FV:V3.1.2\n");
}

TEST_F(PsuSim, SilenceOfOneCommandAllCommandsAndSomePolls) {
    Open();
    // Silencing matches across case and long or short forms, so "volt:lim?" also mutes
    // "VOLTage:LIMit?". Passing false as the second argument lifts it.
    sim->SilenceCommand("volt:lim?");
    EXPECT_EQ(Ask("VOLTage:LIMit?", 200), "");
    EXPECT_EQ(Ask("CURR:LIM?"), "10.000");
    sim->SilenceCommand("VOLT:LIM?", false);
    EXPECT_EQ(Ask("VOLT:LIM?"), "30.000");

    sim->SetSilent(true);
    EXPECT_EQ(Ask("*IDN?", 200), "");
    sim->SetSilent(false);

    // The next two polls get no reply at all, neither line. The third gets both: the output is
    // off, so it reads zeros, and the meter follows the 0 V output.
    sim->SilencePolls(2);
    EXPECT_EQ(Ask("MEAS:ALL:INFO?;CONF:ALL?", 200), "");
    EXPECT_EQ(Ask("MEAS:ALL:INFO?;CONF:ALL?", 200), "");
    EXPECT_EQ(Ask("MEAS:ALL:INFO?;CONF:ALL?"), "0.000,0.000,0.000,OFF,OFF,OFF,0");
    EXPECT_EQ(port.RecvString(1000), "VOLT:DC,0.00mV,200mV,AUTO");
    // Silenced commands are still carried out and recorded.
    EXPECT_TRUE(sim->WaitForLine("*IDN?", 1s));
}

TEST_F(PsuSim, LateRepliesAndBrokenFields) {
    Open(Model("SPE3102"));
    // The 240 ms bound leaves a little slack below the 250 ms delay for timer granularity.
    sim->SetReplyDelay(250ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Ask("VOLT:LIM?"), "30.000");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 240ms);
    sim->SetReplyDelay(0ms);

    // Field numbers start at 1, and field 7 is the mode. The overrides replace the text as given,
    // and the fields left alone keep their computed values.
    sim->SetMeasField(1, "nan");
    sim->SetMeasField(2, "inf");
    sim->SetMeasField(7, "X");
    EXPECT_EQ(Ask("MEAS:ALL:INFO?"), "nan,inf,0.000,OFF,OFF,OFF,X");
    sim->ClearMeasFields();
    EXPECT_EQ(Ask("MEAS:ALL:INFO?"), "0.000,0.000,0.000,OFF,OFF,OFF,0");
}

// Numbered replies tell which poll each answers; a stall holds them and
// lets them all go at once; late replies keep their order.
TEST_F(PsuSim, NumberedRepliesStallsAndRepliesLaterThanATimeOut) {
    // With numbering on, the first field carries the poll number as 1.NNN. The second poll's CONF
    // line carries ",1.002," as well.
    Open(Model("SPM3103"));
    sim->NumberReplies(true);
    EXPECT_EQ(Ask("MEAS:ALL:INFO?").substr(0, 6), "1.001,");
    port.SendString("MEAS:ALL:INFO?;CONF:ALL?\n");
    EXPECT_EQ(port.RecvString(1000).substr(0, 6), "1.002,");
    EXPECT_NE(port.RecvString(1000).find(",1.002,"), std::string::npos);

    // The three polls sent during the 300 ms stall get no reply within 200 ms. Their replies then
    // arrive in order as 1.003 to 1.005.
    sim->Stall(300ms);
    for (int i = 0; i < 3; ++i) port.SendString("MEAS:ALL:INFO?\n");
    EXPECT_EQ(port.RecvString(200), "");  // nothing while it stalls
    EXPECT_EQ(port.RecvString(1000).substr(0, 6), "1.003,");
    // The held ones follow at once (a loaded machine may take a moment to write them).
    EXPECT_EQ(port.RecvString(500).substr(0, 6), "1.004,");
    EXPECT_EQ(port.RecvString(500).substr(0, 6), "1.005,");

    // Only the next poll is held back 300 ms. The VOLT:LIM? reply still comes after it, so the
    // order is kept.
    sim->SetLateReplies(1, 300ms);
    port.SendString("MEAS:ALL:INFO?\n");
    port.SendString("VOLT:LIM?\n");  // in time, but after the late one
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.RecvString(2000).substr(0, 6), "1.006,");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    EXPECT_EQ(port.RecvString(1000), "30.000");

    // The oversized reply to poll 7 is not received as a line, and the port reports error 9996.
    // The next reply carries 1.008, so the lost poll was still counted.
    sim->SetLongLines(1, 100000);
    port.SendString("MEAS:ALL:INFO?\n");
    EXPECT_EQ(port.RecvString(2000), "");
    EXPECT_EQ(port.LastError(), 9996);
    EXPECT_EQ(Ask("MEAS:ALL:INFO?").substr(0, 6), "1.008,");
}

TEST_F(PsuSim, CutAndBrokenMeasurementLines) {
    Open(Model("SPE3102"));
    // The line is cut to its first two fields, and -1 restores the full line.
    sim->SetMeasFieldCount(2);
    EXPECT_EQ(Ask("MEAS:ALL:INFO?"), "0.000,0.000");
    sim->SetMeasFieldCount(-1);
    // Counting includes this test's first poll, so polls 2 and 4 get a first field that is not a
    // number, while poll 3 is intact.
    sim->BreakEveryNthPoll(2);
    EXPECT_EQ(Ask("MEAS:ALL:INFO?"), "1.2.3#,0.000,0.000,OFF,OFF,OFF,0");  // the second poll
    EXPECT_EQ(Ask("MEAS:ALL:INFO?"), "0.000,0.000,0.000,OFF,OFF,OFF,0");
    EXPECT_EQ(Ask("MEAS:ALL:INFO?"), "1.2.3#,0.000,0.000,OFF,OFF,OFF,0");
}

TEST_F(PsuSim, PacedLinesAndALateOrLostSecondLine) {
    Open(Model("SPM3103"));
    using Clock = std::chrono::steady_clock;
    // Converts a duration to whole milliseconds.
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    sim->SetLineTiming(10ms, 60ms);
    // The 10 ms lead comes before the first line and the 60 ms gap before the second. The info
    // line is 31 characters plus CR LF, so 33 bytes; the CONF line is 25 plus 2, so 27. The bounds
    // count only 25 and 20 of those bytes to leave slack.
    sim->SetBytePacing(std::chrono::microseconds(psusim::WireByteUs(9600)));  // about 1.15 ms a byte
    auto start = Clock::now();
    port.SendString("MEAS:ALL:INFO?;CONF:ALL?\n");
    EXPECT_EQ(port.RecvString(1000), "0.000,0.000,0.000,OFF,OFF,OFF,0");
    const auto first = ms(Clock::now() - start);
    EXPECT_EQ(port.RecvString(1000), "VOLT:DC,0.00mV,200mV,AUTO");
    const auto second = ms(Clock::now() - start);
    // 10 ms lead and 33 bytes; then 60 + 10 ms and 27 bytes more (lower bounds only).
    EXPECT_GE(first, 10 + 25);
    EXPECT_GE(second, 10 + 25 + 60 + 10 + 20);

    sim->SetBytePacing(0us);
    // Only the next two-line poll loses its second line, and the poll after it is complete again.
    sim->LoseSecondLines(1);
    port.SendString("MEAS:ALL:INFO?;CONF:ALL?\n");
    EXPECT_EQ(port.RecvString(1000), "0.000,0.000,0.000,OFF,OFF,OFF,0");
    EXPECT_EQ(port.RecvString(200), "");
    port.SendString("MEAS:ALL:INFO?;CONF:ALL?\n");
    EXPECT_EQ(port.RecvString(1000), "0.000,0.000,0.000,OFF,OFF,OFF,0");
    EXPECT_EQ(port.RecvString(1000), "VOLT:DC,0.00mV,200mV,AUTO");
}

TEST_F(PsuSim, PartialRepliesAndUnsolicitedData) {
    Open();
    sim->SetPartialReplies(true);
    port.SendString("*IDN?\n");
    std::string raw;
    const auto start = std::chrono::steady_clock::now();
    while (raw.size() < 15 && std::chrono::steady_clock::now() - start < 2s) raw += port.RecvPacket(300);
    // Only the first 15 of the 31 reply characters are sent, with no line end, and nothing follows
    // within 200 ms.
    EXPECT_EQ(raw, "OWON,SPM3103,23");  // first half, no line end
    EXPECT_EQ(port.RecvPacket(200), "");
    sim->SetPartialReplies(false);

    // Unsolicited lines arrive with no request, at least twice here. An empty text with 0 turns
    // them off.
    sim->SetUnsolicited("BEEP\r\n", 50);
    EXPECT_EQ(port.RecvString(1000), "BEEP");
    EXPECT_EQ(port.RecvString(1000), "BEEP");
    sim->SetUnsolicited("", 0);
}

TEST_F(PsuSim, FaultsCanBeSetAtStart) {
    psusim::SimulatorOptions options;
    // Faults given in the options apply from Start, and the lowercase name matches the uppercase
    // command.
    options.faults.silentCommands = {"meas:all:info?"};
    Open(options);
    EXPECT_EQ(Ask("MEAS:ALL:INFO?", 200), "");
    EXPECT_EQ(Ask("VOLT:LIM?"), "30.000");
}

TEST(PsuSimLife, HangUpAndStopAreSafeInAnyOrder) {
    psusim::Simulator sim;
    // After a hang-up, Start fails, and Stop may be called twice.
    sim.HangUp();  // before Start: nothing to do but remember it
    EXPECT_TRUE(sim.IsHungUp());
    EXPECT_FALSE(sim.Start());
    sim.Stop();
    sim.Stop();

    psusim::Simulator running;
    ASSERT_TRUE(running.Start());
    EXPECT_FALSE(running.SlavePath().empty());
    running.HangUp();
    EXPECT_TRUE(running.IsHungUp());
    // After a hang-up on a running simulator, SendRaw and Stop still return normally.
    running.SendRaw("ignored");
    running.Stop();
}

}  // namespace
