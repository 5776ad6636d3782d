// The serial port against the simulated supply on a pseudo-terminal.
#include "platform/serialport.h"
#include "platform/portinterrupt.h"
#include "tests/eventwait.h"
#include "tools/psusim/psusim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

namespace {

// A pause for the other side to act, stretched with the sanitizer runs' time scale.
void PauseFor(std::chrono::milliseconds pause) {
    // ScaledTimeout takes int milliseconds, hence the cast from the duration's count.
    std::this_thread::sleep_for(std::chrono::milliseconds(ScaledTimeout(static_cast<int>(pause.count()))));
}

long long ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - since).count();
}

// Fixture that starts the supply simulator on a pseudo-terminal and connects the port to its slave
// side at 115200 baud, 8 data bits, no parity and 2 stop bits, with line-end conversion on; each
// LastError check reads the code of the call just before it.
class SerialPortSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Start()) << sim.StartError();
        // Connect reports failure only through LastError, which is checked next.
        port.Connect(sim.SlavePath());
        ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc();
        port.Config(115200, 8, 'N', 2, false, false);
        ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc();
        // With conversion a lone CR, a lone LF, CR LF and LF CR each end one line; without it only
        // CR LF does.
        port.SetConvertLineEnd(true);
    }

    // Waits until the port reports at least n bytes waiting.
    bool WaitForBytes(int n) {
        // Polls every 5 ms for up to two scaled seconds; WaitingDataEx counts bytes the port
        // already holds as well as those still in the terminal.
        const auto start = std::chrono::steady_clock::now();
        while (ElapsedMs(start) < ScaledTimeout(2000)) {
            if (port.WaitingDataEx() >= n) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    psusim::Simulator sim;
    SerialPort port;
};

TEST_F(SerialPortSim, AsksAndReadsTheIdentification) {
    port.SendString("*IDN?\n");
    EXPECT_EQ(port.LastError(), 0);
    EXPECT_EQ(port.RecvString(1000), "OWON,SPM3103,2305117,FV:V3.1.2");
    EXPECT_EQ(port.LastError(), 0);
    EXPECT_EQ(port.LastErrorDesc(), "OK");
    // The simulator received the command as one line.
    EXPECT_TRUE(sim.WaitForLine("*IDN?", 1s));
}

TEST_F(SerialPortSim, EveryLineEndVariantEndsOneLine) {
    struct Case {
        const char* raw;
        std::vector<std::string> lines;
    };
    // CR LF and LF CR each end one line, but a repeated CR or LF ends a line each time, so A\r\rB
    // and A\n\nB give an empty line between A and B.
    const Case cases[] = {
        {"A\r", {"A"}},
        {"A\n", {"A"}},
        {"A\r\n", {"A"}},
        {"A\n\r", {"A"}},
        {"\r\n", {""}},
        {"A\r\rB\n", {"A", "", "B"}},
        {"A\n\nB\r\n", {"A", "", "B"}},
        {"A\r\nB\n\rC\rD\n", {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.raw)));
        sim.SendRaw(c.raw);
        for (const std::string& expected : c.lines) {
            EXPECT_EQ(port.RecvString(1000), expected);
            EXPECT_EQ(port.LastError(), 0);
        }
        // No extra empty line behind the pair.
        EXPECT_EQ(port.RecvString(60), "");
        // The 60 ms read must time out: the second half of a pair must not turn into an extra
        // empty line.
        EXPECT_EQ(port.LastError(), SerialPort::kErrTimeout);
        // A line sent after a time-out that did not cut a line short is read normally.
        sim.SendRaw("sync\n");
        // The timed-out read cut no line short, so nothing is dropped and sync arrives whole.
        EXPECT_EQ(port.RecvString(1000), "sync");
    }
}

TEST_F(SerialPortSim, LineEndSplitAcrossTwoReadsIsOneLineEnd) {
    for (const char* pair : {"\r\n", "\n\r"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(pair)));
        // The first half of the line end comes alone; the line is given out at once without
        // waiting for the second half.
        sim.SendRaw(std::string("X") + pair[0]);
        EXPECT_EQ(port.RecvString(1000), "X");
        PauseFor(50ms);
        // After the pause the second half arrives first; it is taken as the end of the earlier
        // pair, so the next line is Y, not an empty one.
        sim.SendRaw(std::string(1, pair[1]) + "Y\r\n");
        EXPECT_EQ(port.RecvString(1000), "Y");
        EXPECT_EQ(port.LastError(), 0);
    }
    // The same with the simulator writing CR and LF of its replies apart.
    sim.SetSplitLineEnd(80);
    // SetSplitLineEnd(80) makes the simulator send CR and LF of each reply apart; the replies
    // still read as single lines.
    port.SendString("VOLT:LIM?\n");
    EXPECT_EQ(port.RecvString(1000), "30.000");
    port.SendString("CURR:LIM?\n");
    EXPECT_EQ(port.RecvString(1000), "10.000");
    EXPECT_EQ(port.LastError(), 0);
}

TEST_F(SerialPortSim, WithoutConversionOnlyCrLfEndsALine) {
    port.SetConvertLineEnd(false);
    // Lone CR and LF stay part of the text; only CR LF ends the lines "A\rB\nC" and "D".
    sim.SendRaw("A\rB\nC\r\nD\r\n");
    EXPECT_EQ(port.RecvString(1000), "A\rB\nC");
    EXPECT_EQ(port.RecvString(1000), "D");
}

TEST_F(SerialPortSim, TimeOutGivesEmptyTextWith9997) {
    const auto start = std::chrono::steady_clock::now();
    // Empty text after about 150 ms; the lower bound of 140 allows for timer rounding.
    EXPECT_EQ(port.RecvString(150), "");
    EXPECT_GE(ElapsedMs(start), 140);
    EXPECT_EQ(port.LastError(), 9997);
    EXPECT_EQ(port.LastErrorDesc(), "Timeout during operation");
}

TEST_F(SerialPortSim, PartLineAtTimeOutIsDroppedWithItsRest) {
    // The part line at the time-out is dropped together with the rest of that line when it comes,
    // so the next read starts at NEXT.
    sim.SendRaw("12.3");
    EXPECT_EQ(port.RecvString(150), "");
    EXPECT_EQ(port.LastError(), 9997);
    sim.SendRaw("45,OFF\r\nNEXT\r\n");
    EXPECT_EQ(port.RecvString(1000), "NEXT");
    EXPECT_EQ(port.LastError(), 0);
}

TEST_F(SerialPortSim, LateReplyIsNotTakenForTheNextCommandsReply) {
    // Whole reply late.
    sim.SetReplyDelay(300ms);
    // The 300 ms reply delay outlasts the 100 ms read, so the reply arrives after the read has
    // given up.
    port.SendString("VOLT:LIM?\n");
    EXPECT_EQ(port.RecvString(100), "");
    EXPECT_EQ(port.LastError(), 9997);
    PauseFor(400ms);
    sim.SetReplyDelay(0ms);
    port.SendString("CURR:LIM?\n");
    // The late 30.000 arrived before this send, yet the read returns this command's reply.
    EXPECT_EQ(port.RecvString(1000), "10.000");

    // Half a reply in time, the rest late.
    sim.SendRaw("30.0");
    // Half the reply comes before the time-out and the rest after it; the next command's reply is
    // still the first line read.
    EXPECT_EQ(port.RecvString(100), "");
    sim.SendRaw("00\r\n");
    PauseFor(100ms);
    port.SendString("*IDN?\n");
    EXPECT_EQ(port.RecvString(1000), "OWON,SPM3103,2305117,FV:V3.1.2");

    // A reply split across the next command's send: a part before the time-out,
    // a part while nobody reads, the rest after the send. None of it is a line.
    sim.SilenceCommand("SYST:ERR?");
    // The simulator stays silent on SYST:ERR? so the test writes that reply itself; with ""
    // nothing of the late reply arrives while nobody reads, with "0" one byte does.
    for (const char* beforeSend : {"", "0"}) {
        SCOPED_TRACE(beforeSend);
        sim.SendRaw("30.0");
        EXPECT_EQ(port.RecvString(100), "");
        sim.SendRaw(beforeSend);
        std::this_thread::sleep_for(50ms);
        port.SendString("SYST:ERR?\n");
        // The late reply's last part arrives after the send, just ahead of the real reply; the
        // read must skip it.
        sim.SendRaw("00\r\n0,\"No error\"\r\n");
        EXPECT_EQ(port.RecvString(1000), "0,\"No error\"");
    }
    // A late line that ended before the send leaves nothing behind, not even
    // the second half of its line end.
    sim.SendRaw("30.0");
    EXPECT_EQ(port.RecvString(100), "");
    // This late line ends with CR before the send; the LF after the send must become neither an
    // empty line nor the start of one, so NEXT comes first.
    sim.SendRaw("00\r");
    std::this_thread::sleep_for(50ms);
    port.SendString("SYST:ERR?\n");
    sim.SendRaw("\nNEXT\r\n");
    EXPECT_EQ(port.RecvString(1000), "NEXT");
}

TEST_F(SerialPortSim, BytesWaitingAndCanRead) {
    // Nothing sent yet: CanRead waits 50 ms and fails, and no bytes are counted.
    EXPECT_FALSE(port.CanRead(50));
    EXPECT_EQ(port.WaitingDataEx(), 0);
    sim.SendRaw("L1\r\nL2\r\n");
    EXPECT_TRUE(port.CanRead(1000));
    ASSERT_TRUE(WaitForBytes(8));
    // Eight bytes: L1, CR, LF, L2, CR, LF.
    EXPECT_EQ(port.WaitingDataEx(), 8);
    EXPECT_EQ(port.RecvString(1000), "L1");
    EXPECT_EQ(port.WaitingDataEx(), 4);  // already taken from the line, still not given out
    EXPECT_TRUE(port.CanRead(0));
    EXPECT_EQ(port.RecvString(1000), "L2");
    EXPECT_EQ(port.WaitingDataEx(), 0);

    // The late half of a split line end is not data waiting.
    sim.SendRaw("Z\r");
    EXPECT_EQ(port.RecvString(1000), "Z");
    // This LF completes the CR LF pair after Z and is swallowed, so it is not counted as waiting.
    sim.SendRaw("\n");
    PauseFor(50ms);
    EXPECT_EQ(port.WaitingDataEx(), 0);

    // More than the terminal holds at once: counted as it comes, whole.
    const std::string big(5000, 'x');
    // 5002 bytes are counted whole even when the terminal delivers them in several parts, and the
    // line comes back as one string.
    sim.SendRaw(big + "\r\n");
    ASSERT_TRUE(WaitForBytes(static_cast<int>(big.size()) + 2));
    EXPECT_EQ(port.WaitingDataEx(), static_cast<int>(big.size()) + 2);
    EXPECT_EQ(port.RecvString(1000), big);
}

TEST_F(SerialPortSim, RecvPacketTakesWhatHasArrived) {
    sim.SendRaw("abc");
    std::string got;
    // A packet read returns whatever has come so far, so the loop gathers until three bytes,
    // giving up after 2 s.
    const auto start = std::chrono::steady_clock::now();
    while (got.size() < 3 && ElapsedMs(start) < 2000) got += port.RecvPacket(500);
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(port.LastError(), 0);
    // Nothing is left, so the 50 ms packet read times out with 9997.
    EXPECT_EQ(port.RecvPacket(50), "");
    EXPECT_EQ(port.LastError(), 9997);
}

// However long the line, it is one error, and nothing of it is kept.
TEST_F(SerialPortSim, OverlongLineIsOneErrorAndTheNextLineSurvives) {
    // Two lengths well past kMaxLineLength, the second 1 MiB; reads go on, at most six, until OK
    // appears.
    for (const size_t length : {size_t{3} * SerialPort::kMaxLineLength, size_t{1024} * 1024}) {
        SCOPED_TRACE(length);
        sim.SendRaw(std::string(length, 'x') + "\r\nOK\r\n");
        std::vector<std::string> got;
        std::vector<int> codes;
        for (int i = 0; i < 6 && (got.empty() || got.back() != "OK"); ++i) {
            got.push_back(port.RecvString(ScaledTimeout(3000)));
            codes.push_back(port.LastError());
        }
        // The long line yields exactly one empty read with 9996, the following line OK survives,
        // and no bytes remain waiting.
        EXPECT_EQ(got, (std::vector<std::string>{"", "OK"}));
        EXPECT_EQ(codes, (std::vector<int>{9996, 0}));
        EXPECT_EQ(port.WaitingDataEx(), 0);
    }
    EXPECT_EQ(SerialPort::ErrorText(9996), "Maximal buffer length exceeded");
}

TEST_F(SerialPortSim, EndlessLineGivesErrorsNotAHang) {
    // The simulator's reply never ends; the read stops with 9996 in under 2 s instead of waiting
    // the full 3 s.
    sim.SetEndlessReplies(true);
    port.SendString("MEAS:ALL:INFO?\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.RecvString(3000), "");
    EXPECT_EQ(port.LastError(), 9996);
    EXPECT_LT(ElapsedMs(start), 2000);
}

TEST_F(SerialPortSim, WriteLargerThanTheTerminalBufferArrivesWhole) {
    std::string text;
    // Each line is 4 + 5 + 1 + 53 + 1 = 64 bytes, so 4096 lines make 262144 bytes, above 256000.
    const int lines = 4096;
    char line[80];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "LINE%05d-%053d\n", i, i);
        text += line;
    }
    ASSERT_GT(text.size(), 256000u);
    port.SetWriteDeadline(60000);  // sanitizer builds are slow readers
    port.SendString(text);
    EXPECT_EQ(port.LastError(), 0) << port.LastErrorDesc();
    // Every line and byte must reach the simulator, the first and last in their places.
    ASSERT_TRUE(sim.WaitForLineCount(lines, 60s));
    EXPECT_EQ(sim.BytesReceived(), text.size());
    const auto texts = sim.ReceivedTexts();
    EXPECT_EQ(texts.front().substr(0, 9), "LINE00000");
    EXPECT_EQ(texts.back().substr(0, 9), "LINE04095");
}

TEST(SerialPort, WriteNobodyReadsGivesUpAtTheDeadline) {
    // A pseudo-terminal that nobody reads: grantpt and unlockpt make its slave side openable, so
    // writes fill its buffer and stall.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    SerialPort port;
    // With a 200 ms deadline the 1 MiB send gives up with 10003 in under 2 s.
    port.SetWriteDeadline(200);
    port.Connect(::ptsname(master));
    ASSERT_EQ(port.LastError(), 0);
    const auto start = std::chrono::steady_clock::now();
    port.SendString(std::string(1 << 20, 'x'));
    EXPECT_EQ(port.LastError(), 10003);
    EXPECT_EQ(port.LastErrorDesc(), "Tranceive Queue is full");
    EXPECT_LT(ElapsedMs(start), 2000);
    port.CloseSocket();
    ::close(master);
}

TEST_F(SerialPortSim, HangUpIsReportedAtOnceAsAnError) {
    // After the simulator hangs up, the read fails with code 5 at once instead of waiting 3 s.
    sim.HangUp();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.RecvString(3000), "");
    const int code = port.LastError();
    EXPECT_EQ(code, 5);
    EXPECT_EQ(port.LastErrorDesc(), "Input/output error");
    EXPECT_LT(ElapsedMs(start), 1000);
    // Later calls keep failing the same way, without waiting.
    start = std::chrono::steady_clock::now();
    // Every later call, sends and CanRead included, reports the same code without waiting.
    EXPECT_EQ(port.RecvString(3000), "");
    EXPECT_EQ(port.LastError(), code);
    EXPECT_FALSE(port.CanRead(3000));
    port.SendString("*IDN?\n");
    EXPECT_EQ(port.LastError(), code);
    EXPECT_EQ(port.RecvPacket(3000), "");
    EXPECT_EQ(port.LastError(), code);
    EXPECT_LT(ElapsedMs(start), 1000);
}

TEST_F(SerialPortSim, HangUpWhileWaitingEndsTheWait) {
    // The read runs on another thread with a 5 s timeout; the hang-up 200 ms later must end it
    // with an error other than a time-out, in under 3 s.
    auto reply = std::async(std::launch::async, [this] {
        const auto start = std::chrono::steady_clock::now();
        const std::string line = port.RecvString(5000);
        return std::make_pair(line, ElapsedMs(start));
    });
    PauseFor(200ms);
    sim.HangUp();
    const auto [line, elapsed] = reply.get();
    EXPECT_EQ(line, "");
    EXPECT_NE(port.LastError(), 0);
    EXPECT_NE(port.LastError(), 9997);
    EXPECT_LT(elapsed, 3000);
}

// Another thread's interrupt ends a wait under way, as a time-out, and
// every later wait at once; what has arrived is still taken, and sending
// still works (a last command goes out).
TEST_F(SerialPortSim, InterruptEndsEveryWaitButNotSending) {
    // Raised from the main thread while the other thread waits up to 5 s; that read ends as a
    // time-out, 9997.
    PortInterrupt interrupt;
    port.SetInterrupt(&interrupt);
    auto reply = std::async(std::launch::async, [this] {
        const auto start = std::chrono::steady_clock::now();
        const std::string line = port.RecvString(5000);
        return std::make_tuple(line, port.LastError(), ElapsedMs(start));
    });
    PauseFor(200ms);
    interrupt.Raise();
    const auto [line, code, elapsed] = reply.get();
    EXPECT_EQ(line, "");
    EXPECT_EQ(code, 9997);
    EXPECT_LT(elapsed, 3000);

    const auto start = std::chrono::steady_clock::now();
    // Once raised, CanRead, RecvPacket and RecvString all return at once, together within 1 s.
    EXPECT_FALSE(port.CanRead(3000));
    EXPECT_EQ(port.RecvPacket(3000), "");
    EXPECT_EQ(port.RecvString(3000), "");
    EXPECT_EQ(port.LastError(), 9997);
    EXPECT_LT(ElapsedMs(start), 1000);

    // Sending is unaffected by the raised interrupt.
    port.SendString("*IDN?\n");
    EXPECT_EQ(port.LastError(), 0);
    ASSERT_TRUE(sim.WaitForLine("*IDN?", 2s));
    // The reply has already arrived before the read, so RecvString still returns it despite the
    // interrupt.
    ASSERT_TRUE(WaitForBytes(10));
    EXPECT_TRUE(port.CanRead(0));
    EXPECT_EQ(port.RecvString(3000), "OWON,SPM3103,2305117,FV:V3.1.2");
}

TEST_F(SerialPortSim, HangUpAfterPollsOnlyThen) {
    // The simulator answers one poll and then hangs up; the second poll's read gives an error that
    // is neither 0 nor a time-out.
    sim.HangUpAfterPolls(1);
    port.SendString("MEAS:ALL:INFO?\n");
    EXPECT_EQ(port.RecvString(1000), "0.000,0.000,0.000,OFF,OFF,OFF,0");
    port.SendString("MEAS:ALL:INFO?\n");
    EXPECT_EQ(port.RecvString(3000), "");
    EXPECT_NE(port.LastError(), 9997);
    EXPECT_NE(port.LastError(), 0);
}

TEST_F(SerialPortSim, SecondConnectIsRefusedWhileOpen) {
    // Connect on a port that is already open is refused with 9992.
    port.Connect(sim.SlavePath());
    EXPECT_EQ(port.LastError(), 9992);
    EXPECT_EQ(port.LastErrorDesc(), "Instance already in use");
}

TEST(SerialPort, MissingDeviceGivesErrnoWithItsText) {
    SerialPort port;
    // Connect reports the errno, 2, with its system text; later calls give 9994 because the port
    // never opened.
    port.Connect("/nonexistent/ttyQV0");
    EXPECT_EQ(port.LastError(), 2);
    EXPECT_EQ(port.LastErrorDesc(), "No such file or directory");
    EXPECT_FALSE(port.IsOpen());
    port.SendString("x\n");
    EXPECT_EQ(port.LastError(), 9994);
    EXPECT_EQ(port.RecvString(10), "");
    EXPECT_EQ(port.LastError(), 9994);
    EXPECT_EQ(port.LastErrorDesc(), "Instance not yet connected");
}

TEST(SerialPort, ErrorTable) {
    // Codes from 9991 upward have fixed texts; the others here, 13 and 25, give the system's text
    // for that errno.
    const std::pair<int, const char*> table[] = {
        {0, "OK"},
        {9991, "Port owned by other process"},
        {9992, "Instance already in use"},
        {9993, "Wrong parameter at call"},
        {9994, "Instance not yet connected"},
        {9995, "No device answer detected"},
        {9996, "Maximal buffer length exceeded"},
        {9997, "Timeout during operation"},
        {9998, "Reading of data failed"},
        {9999, "Receive framing error"},
        {10000, "Receive Overrun Error"},
        {10001, "Receive Queue overflow"},
        {10002, "Receive Parity Error"},
        {10003, "Tranceive Queue is full"},
        {13, "Permission denied"},
        {25, "Inappropriate ioctl for device"},
    };
    for (const auto& [code, text] : table) EXPECT_EQ(SerialPort::ErrorText(code), text) << code;
}

TEST(SerialPort, NotATerminalIsRefused) {
    SerialPort port;
    // /dev/null opens but is not a terminal, so Connect refuses it with 25 and leaves the port
    // closed.
    port.Connect("/dev/null");
    EXPECT_EQ(port.LastError(), 25);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortSim, ConfigTakesStandardSettingsOnly) {
    struct Case {
        int baud, bits;
        char parity;
        int stop;
        int error;
    };
    // Only standard baud rates are accepted, so 12345, 115201 and 0 are refused; 9 data bits,
    // parity X and 3 stop bits are refused as well, each with 9993.
    const Case cases[] = {
        {115200, 8, 'N', 2, 0},    {9600, 8, 'N', 1, 0},     {19200, 7, 'E', 1, 0},  {57600, 8, 'O', 2, 0},
        {12345, 8, 'N', 2, 9993},  {115201, 8, 'N', 2, 9993}, {0, 8, 'N', 2, 9993},  {115200, 9, 'N', 2, 9993},
        {115200, 8, 'X', 2, 9993}, {115200, 8, 'N', 3, 9993},
    };
    for (const Case& c : cases) {
        port.Config(c.baud, c.bits, c.parity, c.stop, false, false);
        EXPECT_EQ(port.LastError(), c.error) << c.baud << " " << c.bits << c.parity << c.stop;
    }
    // The port still works after a refused configuration.
    port.Config(115200, 8, 'N', 2, false, false);
    port.SendString("*IDN?\n");
    EXPECT_EQ(port.RecvString(1000).substr(0, 12), "OWON,SPM3103");

    SerialPort closed;
    // Config on a port that never connected gives 9994.
    closed.Config(115200, 8, 'N', 2, false, false);
    EXPECT_EQ(closed.LastError(), 9994);
}

// ---------------------------------------------------------------- locking

class SerialPortLock : public ::testing::Test {
protected:
    // Each test gets its own lock directory from mkdtemp, which is passed to SerialPort, and the
    // expected lock path from LockFileName; TearDown deletes the directory.
    void SetUp() override {
        ASSERT_TRUE(sim.Start()) << sim.StartError();
        char tmpl[] = "/tmp/quelva-lock-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        lockFile = dir + "/" + SerialPort::LockFileName(sim.SlavePath());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static std::string PidText(long pid) {
        char buf[32];
        // The pid is right-aligned in ten characters and followed by a newline: pid 1 becomes nine
        // spaces, 1 and LF, the form the port writes into its lock.
        std::snprintf(buf, sizeof buf, "%10ld\n", pid);
        return buf;
    }
    // The temporary stream writes and closes at the end of the statement, before Connect reads the
    // file.
    void WriteLock(const std::string& content) { std::ofstream(lockFile) << content; }
    std::string ReadLock() {
        std::ifstream in(lockFile);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    psusim::Simulator sim;
    std::string dir;
    std::string lockFile;
};

TEST(SerialPort, LockFileNameFlattensTheDevicePath) {
    // After LCK.., the test expects the /dev/ prefix to be dropped and any further slashes to
    // become underscores; /tmp/a/b loses only its leading slash.
    EXPECT_EQ(SerialPort::LockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
    EXPECT_EQ(SerialPort::LockFileName("/dev/pts/3"), "LCK..pts_3");
    EXPECT_EQ(SerialPort::LockFileName("/tmp/a/b"), "LCK..tmp_a_b");
}

TEST_F(SerialPortLock, LockIsTakenWithThePidAndRemovedOnClose) {
    SerialPort port(dir);
    port.SetLinuxLock(true);
    port.Connect(sim.SlavePath());
    ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc();
    // The lock holds this process's pid in PidText form.
    EXPECT_EQ(ReadLock(), PidText(::getpid()));
    port.CloseSocket();
    // CloseSocket removes the lock again.
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST_F(SerialPortLock, NoLockFileWhenLockingIsOff) {
    SerialPort port(dir);
    port.Connect(sim.SlavePath());
    ASSERT_EQ(port.LastError(), 0);
    // Lock files are written only after SetLinuxLock(true).
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST_F(SerialPortLock, LiveLockIsRefusedAndLeftAlone) {
    WriteLock(PidText(1));  // init is always alive
    SerialPort port(dir);
    port.SetLinuxLock(true);
    port.Connect(sim.SlavePath());
    // A lock held by a living process refuses the open with 9991 and is left untouched.
    EXPECT_EQ(port.LastError(), 9991);
    EXPECT_EQ(port.LastErrorDesc(), "Port owned by other process");
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(ReadLock(), PidText(1));
}

TEST_F(SerialPortLock, SecondPortOnTheSameDeviceIsRefusedUntilTheFirstCloses) {
    SerialPort first(dir), second(dir);
    first.SetLinuxLock(true);
    second.SetLinuxLock(true);
    first.Connect(sim.SlavePath());
    ASSERT_EQ(first.LastError(), 0);
    second.Connect(sim.SlavePath());
    // Same process, same device: the second port is refused.
    EXPECT_EQ(second.LastError(), 9991);
    // The refused port must not have removed the holder's lock.
    EXPECT_EQ(ReadLock(), PidText(::getpid()));
    first.CloseSocket();
    // Once the first port has closed, the second connects.
    second.Connect(sim.SlavePath());
    EXPECT_EQ(second.LastError(), 0);
}

TEST_F(SerialPortLock, SecondOpenOfTheDeviceIsRefusedAlsoWithoutLockFiles) {
    SerialPort first(dir), second(dir);
    first.Connect(sim.SlavePath());
    ASSERT_EQ(first.LastError(), 0);
    second.Connect(sim.SlavePath());
    // Without lock files the second open is still refused with 9991, so this refusal does not
    // depend on a lock file.
    EXPECT_EQ(second.LastError(), 9991);
    EXPECT_EQ(second.LastErrorDesc(), "Port owned by other process");
    EXPECT_FALSE(second.IsOpen());
    second.SetLinuxLock(true);
    second.Connect(sim.SlavePath());
    EXPECT_EQ(second.LastError(), 9991);
    EXPECT_FALSE(std::filesystem::exists(lockFile));  // the refused open leaves no lock file
    first.CloseSocket();
    second.Connect(sim.SlavePath());
    EXPECT_EQ(second.LastError(), 0);
}

TEST_F(SerialPortLock, StaleLockOfADeadProcessIsTakenOver) {
    // The child exits at once and is reaped, so its pid names a dead process when written as a
    // lock.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    // A dead pid, an empty file and unreadable text each count as stale: the port takes the lock
    // over, writes its own pid and removes it on close.
    for (const std::string& stale : {PidText(child), std::string(""), std::string("garbage\n")}) {
        SCOPED_TRACE(stale);
        WriteLock(stale);
        SerialPort port(dir);
        port.SetLinuxLock(true);
        port.Connect(sim.SlavePath());
        ASSERT_EQ(port.LastError(), 0) << port.LastErrorDesc();
        EXPECT_EQ(ReadLock(), PidText(::getpid()));
        port.CloseSocket();
        EXPECT_FALSE(std::filesystem::exists(lockFile));
    }
}

TEST_F(SerialPortLock, FailedOpenLeavesNoLock) {
    SerialPort port(dir);
    port.SetLinuxLock(true);
    port.Connect("/dev/nonexistent-qv");
    // The open fails with errno 2, and no lock file for that device remains.
    EXPECT_EQ(port.LastError(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir + "/LCK..nonexistent-qv"));
}

TEST_F(SerialPortLock, MissingLockDirectoryIsReportedWithErrno) {
    // A lock directory that does not exist makes Connect fail with errno 2 and leaves the port
    // closed.
    SerialPort port(dir + "/missing");
    port.SetLinuxLock(true);
    port.Connect(sim.SlavePath());
    EXPECT_EQ(port.LastError(), 2);
    EXPECT_FALSE(port.IsOpen());
}

}  // namespace
