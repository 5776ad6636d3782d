/*
 * Serves a simulated supply on a pseudo-terminal and lets tests or the command line inject
 * communication faults. Start opens the master and slave ends and a wake pipe, then runs Serve on
 * its own thread. Serve polls the master, splits incoming bytes into lines (HandleInputLocked),
 * passes each ';'-separated command to the device and shapes the replies (HandleLineLocked). It
 * queues them as timed byte chunks in out_, which it writes out when due. All state lives under
 * mutex_: setters change faults under the lock and call Wake so poll recomputes its timeout, and
 * received_ signals new lines and hang-ups to waiters.
 */
#include "tools/psusim/simulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace psusim {

namespace {

// A runaway line from a client is recorded in pieces of this size.
constexpr size_t kMaxLine = 1024 * 1024;

// Reads errno, so it must run right after the failing call, before anything else can change errno.
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Always returns at least one part. "A;B" gives {"A","B"}, "A;" gives {"A",""}, and an empty line
// gives {""}. Empty parts are still handed to the device.
std::vector<std::string> SplitCommands(const std::string& line) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(';', start);
        parts.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

// device_ is built from options_.device, which is only correct if options_ is declared before
// device_. Silent commands are reduced to canonical headers so HandleLineLocked can look them up
// by the header it computes.
Simulator::Simulator(SimulatorOptions options) : options_(std::move(options)), device_(options_.device) {
    std::set<std::string> canonical;
    for (const auto& c : options_.faults.silentCommands) canonical.insert(CanonicalHeader(c));
    options_.faults.silentCommands = std::move(canonical);
}

Simulator::~Simulator() { Stop(); }

bool Simulator::Start() {
    std::lock_guard lock(mutex_);
    // Refuses a second Start while a thread exists, and any Start after a hang-up. Stop clears
    // running_ and the thread but not hungUp_.
    if (running_ || thread_.joinable() || hungUp_) {
        startError_ = "already started";
        return false;
    }
    // Closes every descriptor opened so far and resets all four to -1, so a failed Start leaves
    // nothing open and Stop has nothing left to close.
    const auto fail = [&](const char* what) {
        startError_ = ErrnoText(what);
        for (int* fd : {&master_, &slave_, &wakeRead_, &wakeWrite_}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return fail("posix_openpt");
    if (::grantpt(master_) != 0) return fail("grantpt");
    if (::unlockpt(master_) != 0) return fail("unlockpt");
    char name[256];
    if (::ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname_r");
    slavePath_ = name;
    const int flags = ::fcntl(master_, F_GETFL);
    // Non-blocking reads and writes on the master let Serve do all waiting in poll. A full
    // terminal buffer only yields a short or refused write.
    if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
    // The simulator keeps its own slave descriptor open, which keeps the master from reporting a
    // hang-up while no client has the device open.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) return fail("open slave");
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0) return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0) return fail("tcsetattr");
    int pipeFds[2];
    // A non-blocking pipe means Wake can never block on a full pipe, and Serve's drain loop stops
    // once the pipe is empty.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe2");
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    stop_ = false;
    // The first unsolicited text goes out one full interval after Start, not immediately.
    if (options_.faults.unsolicitedEveryMs > 0) {
        nextUnsolicited_ = Clock::now() + std::chrono::milliseconds(options_.faults.unsolicitedEveryMs);
    }
    running_ = true;
    // Serve starts by taking mutex_, so it waits until Start has returned and released the lock.
    thread_ = std::thread([this] { Serve(); });
    return true;
}

std::string Simulator::StartError() const {
    std::lock_guard lock(mutex_);
    return startError_;
}

// Safe to call twice or after a failed Start, since the second call finds no thread and every
// descriptor already -1. The destructor relies on this.
void Simulator::Stop() {
    std::thread serving;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        running_ = false;
        // The thread is moved out under the lock but joined after releasing it, because Serve must
        // take mutex_ to see stop_ and return.
        serving.swap(thread_);
    }
    // Wake locks mutex_ itself, so it is called outside the block above. Without it, Serve could
    // stay in poll with no timeout and the join would hang.
    Wake();
    if (serving.joinable()) serving.join();
    std::lock_guard lock(mutex_);
    for (int* fd : {&master_, &slave_, &wakeRead_, &wakeWrite_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

std::string Simulator::SlavePath() const {
    std::lock_guard lock(mutex_);
    return slavePath_;
}

void Simulator::Wake() {
    std::lock_guard lock(mutex_);
    if (wakeWrite_ >= 0) {
        const char byte = 1;
        // A full pipe already means "wake up".
        [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
    }
}

// Each round computes, under the lock, how long poll may sleep: until the next unsolicited send or
// the first pending reply, whichever is earlier. With neither, it sleeps until woken. The round
// then handles readable input and due output, each time re-checking master_ under the lock.
void Simulator::Serve() {
    for (;;) {
        int timeoutMs = -1;
        bool wantOut = false;
        bool wantIn = true;
        int master = -1;
        int wake = -1;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            if (hangUpRequested_ && !hungUp_) HangUpLocked();
            const auto now = Clock::now();
            const auto until = [&](Clock::time_point t) {
                // Rounds up so poll never wakes before the due time: 12.3 ms left gives 13 ms. The
                // clamp keeps overdue times at 0 and caps long waits at 60 s.
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
                const int v = static_cast<int>(std::clamp<long long>(ms, 0, 60000));
                timeoutMs = timeoutMs < 0 ? v : std::min(timeoutMs, v);
            };
            const Faults& f = options_.faults;
            if (!hungUp_ && f.unsolicitedEveryMs > 0 && !f.unsolicitedText.empty()) {
                if (nextUnsolicited_ <= now) {
                    QueueLocked(f.unsolicitedText, now);
                    nextUnsolicited_ = now + std::chrono::milliseconds(f.unsolicitedEveryMs);
                }
                until(nextUnsolicited_);
            }
            // Only the front entry is checked, because QueueLocked keeps due times non-decreasing
            // along out_.
            if (!out_.empty()) {
                if (out_.front().due <= now) {
                    wantOut = true;
                } else {
                    until(out_.front().due);
                }
            }
            master = master_;
            wake = wakeRead_;
            // While input is held, bytes stay in the terminal buffer unread, so the client's
            // writes pile up there as they would on a busy device.
            wantIn = !f.inputHeld;
        }
        // After a hang-up master is -1, and poll ignores a negative descriptor, so only the wake
        // pipe can end the wait.
        pollfd fds[2] = {{wake, POLLIN, 0},
                         {master, static_cast<short>((wantIn ? POLLIN : 0) | (wantOut ? POLLOUT : 0)), 0}};
        const int rc = ::poll(fds, 2, timeoutMs);
        if (rc < 0) {
            // Any poll error other than an interrupted call ends the serving thread.
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wake, drain, sizeof drain) > 0) {
            }
        }
        if (master < 0) continue;
        const short ev = fds[1].revents;
        if (ev & POLLIN) {
            char buf[4096];
            // The read happens without the lock. The bytes are handled only if master_ still names
            // the same descriptor, which drops input read just before a hang-up.
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                if (master_ == master) HandleInputLocked(buf, static_cast<size_t>(n));
            }
        }
        if (ev & POLLOUT) {
            std::lock_guard lock(mutex_);
            const auto now = Clock::now();
            // Writes as many due entries as the terminal takes. A short write leaves the rest in
            // the front entry for the next writable round, keeping byte order.
            while (master_ == master && !out_.empty() && out_.front().due <= now) {
                std::string& bytes = out_.front().bytes;
                const ssize_t n = ::write(master, bytes.data(), bytes.size());
                if (n < 0) break;  // EAGAIN: wait for room
                bytes.erase(0, static_cast<size_t>(n));
                if (!bytes.empty()) break;
                out_.pop_front();
            }
        }
        if ((ev & (POLLHUP | POLLERR)) && !(ev & POLLIN)) {
            // Should not happen while our own slave descriptor is open; do not spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

// CR, LF, CRLF and LFCR each end exactly one line, because the partner of the end byte just seen
// is swallowed once. "A\r\nB\n" gives "A" and "B", while "\r\r" gives two lines, the second empty.
// pairEnd_ outlives the call, so a CR and LF split across two reads still count as one end.
void Simulator::HandleInputLocked(const char* data, size_t size) {
    bytesIn_ += size;
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (pairEnd_ != 0 && c == pairEnd_) {
            pairEnd_ = 0;
            continue;
        }
        pairEnd_ = 0;
        if (c == '\n' || c == '\r') {
            pairEnd_ = c == '\n' ? '\r' : '\n';
            std::string line;
            line.swap(inLine_);
            HandleLineLocked(std::move(line));
            // A hang-up closed the master, so the rest of this read is dropped.
            if (hungUp_) return;
            continue;
        }
        inLine_ += c;
        // A line reaching kMaxLine bytes is recorded as received but never run as a command. Its
        // bytes continue into a new piece, and only the part before the next line end is handled.
        if (inLine_.size() >= kMaxLine) {
            std::string line;
            line.swap(inLine_);
            lines_.push_back({std::move(line), Clock::now()});
            received_.notify_all();
        }
    }
}

// A line counts as one poll if any of its commands has the measurement header, however many
// commands it holds. Poll counters and one-shot faults are updated before the device runs, and
// replies then pass through silence, delay, stall and line-shape faults before being queued.
void Simulator::HandleLineLocked(std::string line) {
    const auto now = Clock::now();
    lines_.push_back({line, now});
    received_.notify_all();

    const std::vector<std::string> commands = SplitCommands(line);
    bool isPoll = false;
    for (const auto& c : commands) {
        if (CanonicalHeader(c) == "MEAS:ALL:INFO?") isPoll = true;
    }
    Faults& f = options_.faults;
    if (isPoll) {
        ++polls_;
        // Counts down once per poll, and the poll that finds 0 hangs up unanswered. It then
        // becomes -1 so this happens only once. Example: 2 answers polls 1 and 2, and poll 3 hangs
        // up.
        if (f.hangUpAfterPolls == 0) {
            f.hangUpAfterPolls = -1;
            HangUpLocked();
            return;
        }
        if (f.hangUpAfterPolls > 0) --f.hangUpAfterPolls;
        // Same countdown as the hang-up: at 0 the stall begins with this poll, so its own reply is
        // held too. stallUntil_ is set before due is computed below.
        if (f.stallAfterPolls == 0) {
            f.stallAfterPolls = -1;
            stallUntil_ = now + std::chrono::milliseconds(std::max(0, f.stallMs));
        }
        if (f.stallAfterPolls > 0) --f.stallAfterPolls;
    }

    // Numbering also feeds the numbered reading to the device's multimeter value text. Otherwise
    // the configured override, which may be empty, is passed on for every line.
    if (isPoll && f.numberReplies) {
        char number[32];
        std::snprintf(number, sizeof number, "%.3f", NumberedReading(polls_));
        device_.SetDmmValueText(std::string(number));
    } else {
        device_.SetDmmValueText(f.dmmValueText);
    }
    std::vector<std::string> replies;
    for (const auto& c : commands) {
        const std::string header = CanonicalHeader(c);
        // The device runs even silenced commands, so setting commands still change its state; only
        // their replies are dropped.
        std::vector<std::string> r = device_.HandleLine(c);
        if (f.silentCommands.count(header) != 0) continue;
        for (auto& reply : r) {
            replies.push_back(header == "MEAS:ALL:INFO?" ? ShapeMeasLocked(reply) : std::move(reply));
        }
    }
    // Silence is checked after the device has handled the commands, so a silent supply still obeys
    // them.
    if (f.silent) return;
    // Each silenced poll uses up one count, and the line's other replies are dropped with it.
    if (isPoll && f.silentPolls > 0) {
        --f.silentPolls;
        return;
    }
    auto due = now + std::chrono::milliseconds(std::max(0, f.replyDelayMs));
    // Only lines that produced a reply use up a late count.
    if (f.lateReplies > 0 && !replies.empty()) {
        --f.lateReplies;
        due += std::chrono::milliseconds(std::max(0, f.lateReplyMs));
    }
    // Held while stalled; whatever was held goes out together.
    due = std::max(due, stallUntil_);
    // The endless line has no line end and replaces every reply on the line, including any from
    // other commands.
    if (isPoll && f.endlessReplies) {
        QueueLocked(std::string(f.endlessBytes, '7'), due);
        return;
    }
    if (isPoll && f.longLinePolls > 0) {
        --f.longLinePolls;
        QueueLocked(std::string(f.longLineBytes, '7') + options_.eol, due);
        return;
    }
    if (isPoll && replies.size() > 1 && f.lostSecondLines > 0) {
        --f.lostSecondLines;
        replies.resize(1);
    }
    for (size_t i = 0; i < replies.size(); ++i) {
        auto at = due;
        // The second line is placed after everything already queued, then pushed back by the extra
        // delay. out_ already holds the first reply unless queuing skipped it.
        if (isPoll && i == 1 && f.secondLineDelayMs > 0 && !out_.empty()) {
            at = std::max(due, out_.back().due) + std::chrono::milliseconds(f.secondLineDelayMs);
        }
        QueueReplyLocked(replies[i], at);
    }
}

// Faults apply in a fixed order: a broken poll returns at once, then numbering sets field 1, then
// per-field overrides win over numbering, then the field count is cut. Example: every=3 and
// polls_=6 turn "12.000,1.000,..." into "1.2.3#,1.000,...". A reply without a comma becomes just
// "1.2.3#".
std::string Simulator::ShapeMeasLocked(const std::string& reply) const {
    const auto& overrides = options_.faults.measFields;
    const int keep = options_.faults.measFieldCount;
    const int every = options_.faults.brokenPollEvery;
    if (every > 0 && polls_ % every == 0) return "1.2.3#" + reply.substr(std::min(reply.size(), reply.find(',')));
    const bool numbered = options_.faults.numberReplies;
    if (overrides.empty() && keep < 0 && !numbered) return reply;
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = reply.find(',', start);
        fields.push_back(reply.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    if (numbered && !fields.empty()) {
        char number[32];
        std::snprintf(number, sizeof number, "%.3f", NumberedReading(polls_));
        fields[0] = number;
    }
    for (const auto& [index, text] : overrides) {
        // Override numbers beyond the reply's field count are ignored.
        if (index >= 1 && static_cast<size_t>(index) <= fields.size()) fields[static_cast<size_t>(index) - 1] = text;
    }
    // A negative count keeps every field; 0 leaves an empty reply.
    if (keep >= 0 && static_cast<size_t>(keep) < fields.size()) fields.resize(static_cast<size_t>(keep));
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        out += fields[i];
    }
    return out;
}

// Raising due to the last entry's due keeps out_ ordered, which Serve needs because it only looks
// at the front. Empty chunks are skipped, and so is everything after a hang-up.
void Simulator::QueueLocked(std::string bytes, Clock::time_point due) {
    if (hungUp_ || bytes.empty()) return;
    if (!out_.empty()) due = std::max(due, out_.back().due);
    out_.push_back({due, std::move(bytes)});
}

void Simulator::QueueReplyLocked(const std::string& reply, Clock::time_point due) {
    const Faults& f = options_.faults;
    const std::string& eol = options_.eol;
    if (f.lineLeadMs > 0) {
        // The lead counts from the end of whatever is still to go out.
        if (!out_.empty()) due = std::max(due, out_.back().due);
        due += std::chrono::milliseconds(f.lineLeadMs);
    }
    // Sends the first half of the reply, at least one byte, with no line end: "12.5" goes out as
    // "12". An empty reply yields an empty chunk, which QueueLocked drops.
    if (f.partialReplies) {
        QueuePacedLocked(reply.substr(0, std::max<size_t>(1, reply.size() / 2)), due);
    } else if (f.splitEolMs >= 0 && eol.size() >= 2) {
        QueuePacedLocked(reply + eol.substr(0, 1), due);
        QueuePacedLocked(eol.substr(1), due + std::chrono::milliseconds(f.splitEolMs));
    } else {
        QueuePacedLocked(reply + eol, due);
    }
}

// Each byte becomes its own entry, pace microseconds apart, and the first starts at least one pace
// after the last queued entry. With pace 100, "AB\r\n" goes out at +0, +100, +200 and +300 µs.
void Simulator::QueuePacedLocked(const std::string& bytes, Clock::time_point due) {
    const int pace = options_.faults.bytePacingUs;
    if (pace <= 0) return QueueLocked(bytes, due);
    if (!out_.empty()) due = std::max(due, out_.back().due + std::chrono::microseconds(pace));
    for (size_t i = 0; i < bytes.size(); ++i) {
        QueueLocked(bytes.substr(i, 1), due + std::chrono::microseconds(static_cast<long long>(pace) * i));
    }
}

// Closing both ends makes the client see the line drop, and pending output is discarded. The wake
// pipe stays open so Stop can still reach Serve, and the notify releases HangUp's wait.
void Simulator::HangUpLocked() {
    for (int* fd : {&master_, &slave_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    hungUp_ = true;
    hangUpRequested_ = false;
    out_.clear();
    received_.notify_all();
}

// ---------------------------------------------------------------- queries

std::vector<ReceivedLine> Simulator::ReceivedLines() const {
    // Returns a copy, so callers can walk it without holding the lock while Serve adds lines.
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> Simulator::ReceivedTexts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const auto& l : lines_) out.push_back(l.text);
    return out;
}

void Simulator::ClearReceivedLines() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

// Also matches lines received before the call, back to the last clear. The comparison is exact,
// with no line end, and the result is false if the timeout passes first.
bool Simulator::WaitForLine(std::string_view text, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return received_.wait_for(lock, timeout, [&] {
        return std::any_of(lines_.begin(), lines_.end(), [&](const ReceivedLine& l) { return l.text == text; });
    });
}

// Counts every line since the last clear, including runaway pieces recorded without a line end.
bool Simulator::WaitForLineCount(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return received_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
}

uint64_t Simulator::BytesReceived() const {
    std::lock_guard lock(mutex_);
    return bytesIn_;
}

// Counts every line that held a poll, including silenced polls and the one that triggered a
// hang-up.
int Simulator::PollCount() const {
    std::lock_guard lock(mutex_);
    return polls_;
}

// ---------------------------------------------------------------- the supply

DeviceState Simulator::State() const {
    // Device access goes through mutex_ because Serve calls the device on its own thread.
    std::lock_guard lock(mutex_);
    return device_.State();
}

OutputReading Simulator::Measure() const {
    std::lock_guard lock(mutex_);
    return device_.Measure();
}

void Simulator::SetLoad(double ohms) {
    std::lock_guard lock(mutex_);
    device_.SetLoad(ohms);
}

void Simulator::SetOutput(bool on) {
    std::lock_guard lock(mutex_);
    device_.SetOutput(on);
}

void Simulator::SetSetpoints(double volts, double amps) {
    std::lock_guard lock(mutex_);
    device_.SetSetpoints(volts, amps);
}

void Simulator::SetProtectionFlags(bool ovp, bool ocp, bool otp) {
    std::lock_guard lock(mutex_);
    device_.SetProtectionFlags(ovp, ocp, otp);
}

void Simulator::SetDmmInput(std::optional<double> value) {
    std::lock_guard lock(mutex_);
    device_.SetDmmInput(value);
}

void Simulator::SetEol(std::string eol) {
    std::lock_guard lock(mutex_);
    // Affects only replies queued afterwards; chunks already in out_ keep the old line end.
    options_.eol = std::move(eol);
}

// ---------------------------------------------------------------- faults

Faults Simulator::GetFaults() const {
    std::lock_guard lock(mutex_);
    return options_.faults;
}

// Replaces every fault at once. The unsolicited timer restarts only when the interval changes, so
// re-applying the same faults does not postpone the next send. Wake makes Serve recompute its
// timeout and input flag.
void Simulator::SetFaults(Faults faults) {
    {
        std::lock_guard lock(mutex_);
        std::set<std::string> canonical;
        for (const auto& c : faults.silentCommands) canonical.insert(CanonicalHeader(c));
        faults.silentCommands = std::move(canonical);
        if (faults.unsolicitedEveryMs > 0 &&
            faults.unsolicitedEveryMs != options_.faults.unsolicitedEveryMs) {
            nextUnsolicited_ = Clock::now() + std::chrono::milliseconds(faults.unsolicitedEveryMs);
        }
        options_.faults = std::move(faults);
    }
    Wake();
}

void Simulator::SetSilent(bool on) {
    std::lock_guard lock(mutex_);
    options_.faults.silent = on;
}

void Simulator::SilenceCommand(std::string_view command, bool on) {
    std::lock_guard lock(mutex_);
    const std::string header = CanonicalHeader(command);
    if (on) {
        options_.faults.silentCommands.insert(header);
    } else {
        options_.faults.silentCommands.erase(header);
    }
}

void Simulator::SilencePolls(int count) {
    std::lock_guard lock(mutex_);
    options_.faults.silentPolls = count;
}

void Simulator::SetReplyDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    options_.faults.replyDelayMs = static_cast<int>(delay.count());
}

void Simulator::SetMeasField(int field, std::string text) {
    std::lock_guard lock(mutex_);
    // The field number is not checked here; ShapeMeasLocked ignores numbers outside the reply.
    options_.faults.measFields[field] = std::move(text);
}

void Simulator::ClearMeasFields() {
    std::lock_guard lock(mutex_);
    options_.faults.measFields.clear();
}

void Simulator::SetDmmValueText(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    options_.faults.dmmValueText = std::move(text);
}

void Simulator::SetPartialReplies(bool on) {
    std::lock_guard lock(mutex_);
    options_.faults.partialReplies = on;
}

void Simulator::SetSplitLineEnd(int gapMs) {
    std::lock_guard lock(mutex_);
    options_.faults.splitEolMs = gapMs;
}

void Simulator::SetEndlessReplies(bool on) {
    std::lock_guard lock(mutex_);
    options_.faults.endlessReplies = on;
}

void Simulator::SetUnsolicited(std::string text, int everyMs) {
    {
        std::lock_guard lock(mutex_);
        options_.faults.unsolicitedText = std::move(text);
        options_.faults.unsolicitedEveryMs = everyMs;
        // Always restarts the timer. Serve sends nothing unless everyMs is positive and text is
        // non-empty, so a zero or negative interval turns unsolicited sending off.
        nextUnsolicited_ = Clock::now() + std::chrono::milliseconds(std::max(0, everyMs));
    }
    Wake();
}

void Simulator::HangUpAfterPolls(int count) {
    std::lock_guard lock(mutex_);
    // 0 makes the next poll hang up; a negative count turns the fault off.
    options_.faults.hangUpAfterPolls = count;
}

void Simulator::SetMeasFieldCount(int count) {
    std::lock_guard lock(mutex_);
    options_.faults.measFieldCount = count;
}

void Simulator::SetLineTiming(std::chrono::milliseconds lead, std::chrono::milliseconds secondLineDelay) {
    std::lock_guard lock(mutex_);
    options_.faults.lineLeadMs = static_cast<int>(lead.count());
    options_.faults.secondLineDelayMs = static_cast<int>(secondLineDelay.count());
}

void Simulator::LoseSecondLines(int polls) {
    std::lock_guard lock(mutex_);
    options_.faults.lostSecondLines = polls;
}

void Simulator::BreakEveryNthPoll(int n) {
    std::lock_guard lock(mutex_);
    options_.faults.brokenPollEvery = n;
}

void Simulator::SetBytePacing(std::chrono::microseconds perByte) {
    std::lock_guard lock(mutex_);
    options_.faults.bytePacingUs = static_cast<int>(perByte.count());
}

void Simulator::HoldInput(bool on) {
    {
        std::lock_guard lock(mutex_);
        options_.faults.inputHeld = on;
    }
    // Wake makes the next poll add or drop interest in input right away.
    Wake();
}

void Simulator::NumberReplies(bool on) {
    std::lock_guard lock(mutex_);
    options_.faults.numberReplies = on;
}

void Simulator::Stall(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    // Holds only replies queued from now on; entries already in out_ keep their own due times.
    stallUntil_ = Clock::now() + duration;
}

void Simulator::SetLateReplies(int count, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    options_.faults.lateReplies = count;
    options_.faults.lateReplyMs = static_cast<int>(delay.count());
}

void Simulator::SetLongLines(int count, size_t bytes) {
    std::lock_guard lock(mutex_);
    options_.faults.longLinePolls = count;
    options_.faults.longLineBytes = bytes;
}

// ---------------------------------------------------------------- actions

void Simulator::SendRaw(std::string bytes) {
    {
        std::lock_guard lock(mutex_);
        // Sent as given, with no line end and no byte pacing, behind whatever is already queued.
        QueueLocked(std::move(bytes), Clock::now());
    }
    Wake();
}

// When no thread runs, the line is dropped here at once. Otherwise Serve is asked to do it on its
// own thread, and this call waits up to 5 s for it.
void Simulator::HangUp() {
    bool running;
    {
        std::lock_guard lock(mutex_);
        running = running_;
        if (!running) {
            HangUpLocked();
        } else {
            hangUpRequested_ = true;
        }
    }
    Wake();
    if (!running) return;
    // Return only once the line is down, so a test can rely on it.
    std::unique_lock lock(mutex_);
    received_.wait_for(lock, std::chrono::seconds(5), [&] { return hungUp_; });
}

bool Simulator::IsHungUp() const {
    std::lock_guard lock(mutex_);
    return hungUp_;
}

}  // namespace psusim
