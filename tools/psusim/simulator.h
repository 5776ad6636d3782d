#pragma once
// A simulated bench supply on a pseudo-terminal, for tests and for trying the
// program without hardware. Plain C++ and POSIX, no Qt.
//
//   psusim::SimulatorOptions options;     // defaults: SPM3103, 10 ohm, CR LF
//   options.device.model = "SPE3102";
//   psusim::Simulator sim(options);
//   sim.Start();                       // false: see StartError()
//   port.Connect(sim.SlavePath());     // any serial client
//   ...
//   sim.WaitForLine("MEAS:ALL:INFO?", 2s);
//   auto lines = sim.ReceivedLines();  // text + time stamp of every line
//   sim.SetLoad(5.0); sim.SilencePolls(3); sim.HangUp();
//   sim.Stop();                        // also done by the destructor
//
// The simulator serves on its own thread. Every public method may be called
// from any thread at any time, also while it serves; state changes apply to
// the next received line. Replies leave in the order the commands came in.
//
// Received lines end at LF or CR (CR LF or LF CR count as one end); empty
// lines are recorded too. Each line is handed to the Device (device.h), which
// answers one reply line per query; the replies go out with the configured
// line end, shaped by the faults below.

#include "tools/psusim/device.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace psusim {

using Clock = std::chrono::steady_clock;

// A "poll" below is any received line that holds the command MEAS:ALL:INFO?.
struct Faults {
    bool silent = false;                    // answer nothing at all
    std::set<std::string> silentCommands;   // canonical headers ("MEAS:ALL:INFO?") never answered
    int silentPolls = 0;                    // the next N polls get no answer, then it recovers
    int replyDelayMs = 0;                   // every reply goes out this late
    std::map<int, std::string> measFields;  // field 1..7 of the MEAS:ALL:INFO? reply replaced by text
                                            // (garbage, "nan", "inf", a bad mode number)
    std::optional<std::string> dmmValueText;  // the multimeter's value field replaced by text
    bool partialReplies = false;            // only the first half of each reply, no line end
    int splitEolMs = -1;                    // >= 0: the two line-end bytes go out in two writes this far apart
    bool endlessReplies = false;            // polls are answered by endlessBytes digits without line end
    size_t endlessBytes = 256 * 1024;
    std::string unsolicitedText;            // sent every unsolicitedEveryMs (0: never), as given
    int unsolicitedEveryMs = 0;
    int hangUpAfterPolls = -1;              // >= 0: hang up once this many more polls were answered
    int measFieldCount = -1;                // >= 0: the MEAS:ALL:INFO? reply cut to this many fields
    int lineLeadMs = 0;                     // every reply line starts this long after the one before
    int secondLineDelayMs = 0;              // a poll's second reply line starts this long after the first ends
    int lostSecondLines = 0;                // the next N polls never get their second reply line
    int bytePacingUs = 0;                   // > 0: reply bytes leave one at a time, this far apart
    int brokenPollEvery = 0;                // > 0: every Nth poll gets a measurement line that is no number
    bool numberReplies = false;             // poll N reads 1 V + N mV (and N mV + 1 on the multimeter)
    int stallAfterPolls = -1;               // >= 0: once this many more polls came, stall for stallMs
    int stallMs = 0;
    int lateReplies = 0;                    // the next N replies go out lateReplyMs late
    int lateReplyMs = 0;
    int longLinePolls = 0;                  // the next N polls are answered by longLineBytes digits and a line end
    size_t longLineBytes = 1024 * 1024;
    bool inputHeld = false;                 // nothing is read: the client's writes fill the line, then block
};

// The number a numbered reply to poll n carries.
inline double NumberedReading(int poll) { return 1.0 + 0.001 * poll; }

// Microseconds per byte at a wire speed, 8 data bits and 2 stop bits.
constexpr int WireByteUs(int baud) { return baud > 0 ? (11 * 1000000 + baud - 1) / baud : 0; }

struct SimulatorOptions {
    DeviceOptions device;
    std::string eol = "\r\n";  // reply line end
    Faults faults;
};

struct ReceivedLine {
    std::string text;     // without its line end
    Clock::time_point time;  // when its line end arrived
};

class Simulator {
public:
    explicit Simulator(SimulatorOptions options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pseudo-terminal (slave side raw) and starts serving.
    bool Start();
    std::string StartError() const;
    // Stops serving and closes the pseudo-terminal. Safe to call twice.
    void Stop();
    // The device path clients open, e.g. "/dev/pts/7"; empty before Start().
    std::string SlavePath() const;

    // ---- what came in
    std::vector<ReceivedLine> ReceivedLines() const;
    std::vector<std::string> ReceivedTexts() const;
    void ClearReceivedLines();
    // Waits until a line equal to text has been received (true) or the time passes.
    bool WaitForLine(std::string_view text, std::chrono::milliseconds timeout) const;
    // Waits until at least count lines have been received.
    bool WaitForLineCount(size_t count, std::chrono::milliseconds timeout) const;
    uint64_t BytesReceived() const;
    int PollCount() const;  // polls received so far

    // ---- the supply
    DeviceState State() const;
    OutputReading Measure() const;
    void SetLoad(double ohms);
    void SetOutput(bool on);
    void SetSetpoints(double volts, double amps);
    void SetProtectionFlags(bool ovp, bool ocp, bool otp);
    void SetDmmInput(std::optional<double> value);  // see Device::SetDmmInput
    void SetEol(std::string eol);

    // ---- faults (see Faults)
    Faults GetFaults() const;
    void SetFaults(Faults faults);
    void SetSilent(bool on);
    void SilenceCommand(std::string_view command, bool on = true);
    void SilencePolls(int count);
    void SetReplyDelay(std::chrono::milliseconds delay);
    void SetMeasField(int field, std::string text);  // field 1..7
    void ClearMeasFields();
    void SetDmmValueText(std::optional<std::string> text);
    void SetPartialReplies(bool on);
    void SetSplitLineEnd(int gapMs);  // < 0: off
    void SetEndlessReplies(bool on);
    void SetUnsolicited(std::string text, int everyMs);
    void HangUpAfterPolls(int count);
    void SetMeasFieldCount(int count);  // < 0: all fields
    void SetLineTiming(std::chrono::milliseconds lead, std::chrono::milliseconds secondLineDelay);
    void LoseSecondLines(int polls);
    void SetBytePacing(std::chrono::microseconds perByte);  // 0: whole writes
    void BreakEveryNthPoll(int n);                          // 0: none
    void NumberReplies(bool on);
    // Answers nothing for the time given, then every reply held meanwhile at once.
    void Stall(std::chrono::milliseconds duration);
    // The next count replies go out this late (still in order; the replies
    // after them follow at once).
    void SetLateReplies(int count, std::chrono::milliseconds delay);
    // The next count polls are answered by a line of bytes digits.
    void SetLongLines(int count, size_t bytes);
    // Reads nothing while held (a supply that takes no more input); what
    // was written meanwhile is read once it lets go.
    void HoldInput(bool on);

    // ---- immediate actions
    // Queues bytes exactly as given (unsolicited data, partial or endless lines).
    void SendRaw(std::string bytes);
    // Closes the master side: the client sees the line hang up. Serving stops
    // for good; the simulator stays stoppable.
    void HangUp();
    bool IsHungUp() const;

private:
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
    };
    void Serve();
    void Wake();
    void HandleInputLocked(const char* data, size_t size);
    void HandleLineLocked(std::string line);
    void QueueLocked(std::string bytes, Clock::time_point due);
    void QueueReplyLocked(const std::string& reply, Clock::time_point due);
    // Queues bytes no earlier than due, one at a time when they are paced.
    void QueuePacedLocked(const std::string& bytes, Clock::time_point due);
    void HangUpLocked();
    std::string ShapeMeasLocked(const std::string& reply) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable received_;
    SimulatorOptions options_;
    Device device_;
    std::string startError_;
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1;  // kept open so the line stays up between clients
    int wakeRead_ = -1, wakeWrite_ = -1;
    bool stop_ = false;
    bool running_ = false;
    bool hungUp_ = false;
    bool hangUpRequested_ = false;
    std::thread thread_;

    std::string inLine_;
    char pairEnd_ = 0;  // line-end byte that would complete a CR LF / LF CR pair
    std::vector<ReceivedLine> lines_;
    uint64_t bytesIn_ = 0;
    int polls_ = 0;
    std::deque<Chunk> out_;
    Clock::time_point nextUnsolicited_{};
    Clock::time_point stallUntil_{};
};

}  // namespace psusim
