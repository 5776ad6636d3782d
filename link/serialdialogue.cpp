#include "link/serialdialogue.h"

#include "app/psucommon.h"
#include "app/psuutils.h"
#include "app/sharedtext.h"
#include "link/pollreply.h"
#include "platform/lineend.h"

#include <algorithm>

namespace {

// Lines that end in bytes dropped from the port; pendingPair carries a line
// end's second byte that may begin the next bytes.
int LineEndsIn(std::string_view bytes, char& pendingPair) {
    int lines = 0;
    for (const char c : bytes) {
        const bool ends = IsLineEnd(c) && c != pendingPair;
        if (ends) ++lines;
        pendingPair = ends ? PairOf(c) : 0;
    }
    return lines;
}

}  // namespace

SerialDialogue::SerialDialogue(std::unique_ptr<ISerialPort> port, Hooks hooks)
    : port_(std::move(port)), hooks_(std::move(hooks)) {}

SerialDialogue::~SerialDialogue() { Close(); }

void SerialDialogue::Close() {
    if (closed_ || !port_) return;
    closed_ = true;
    try {
        port_->CloseSocket();
    } catch (...) {
        ReportCaught("Close");
    }
}

void SerialDialogue::MarkFailed() { Fail(); }

void SerialDialogue::SetInterrupt(const PortInterrupt* interrupt) {
    interrupt_ = interrupt;
    port_->SetInterrupt(interrupt);
}

void SerialDialogue::ReportCaught(const char* step) {
    if (hooks_.Show) hooks_.Show(std::string(step) + " failed: " + CaughtExceptionText());
}

void SerialDialogue::Fail() {
    if (failed_) return;
    failed_ = true;
    if (hooks_.LinkFailed) hooks_.LinkFailed();
}

void SerialDialogue::SendCommand(std::string_view command) {
    if (failed_ || closed_) return;
    try {
        // Anything waiting now came unasked: an earlier command's answer.
        if (outOfStep_ || port_->WaitingDataEx() > 0) Settle();
    } catch (...) {
        ReportCaught("Settle");
    }
    if (Stopping()) return;  // no command after a stop, also when it cut the settle short
    try {
        sendBuffer_.assign(command).push_back('\n');
        port_->SendString(sendBuffer_);
    } catch (...) {
        ReportCaught("Send");
    }
    lastError_ = port_->LastError();
    if (lastError_ > 0 && lastError_ != kQuietError) {
        hooks_.Show("Send error: " + std::to_string(lastError_) + "\t" + port_->LastErrorDesc());
        sendFailed_ = true;
        Fail();
    }
}

void SerialDialogue::SendFinal(std::string_view command) {
    if (sendFailed_ || closed_) return;
    try {
        sendBuffer_.assign(command).push_back('\n');
        port_->SendString(sendBuffer_);
    } catch (...) {
        ReportCaught("Send");
    }
}

void LineWaits::Add(int ms) {
    waits_[static_cast<std::size_t>(next_)] = ms;
    next_ = (next_ + 1) % kKept;
    count_ = std::min(count_ + 1, kKept);
}

int LineWaits::Usual() const {
    if (count_ == 0) return 0;
    std::array<int, kKept> sorted = waits_;
    const auto end = sorted.begin() + count_;
    // The ninth decile: of 64 waits the 58th, the six slowest left out.
    const auto at = sorted.begin() + (count_ * 9 + 9) / 10 - 1;
    std::nth_element(sorted.begin(), at, end);
    return *at;
}

int SerialDialogue::QuietMs() const {
    // The usual pace is learnt only in step: answers that fail after settles
    // are what shows a supply turned slower while out of step.
    const int learnt = std::clamp(2 * waits_.Usual(), kSettleQuietMs, kMaxSettleQuietMs);
    return std::min(learnt << settleMisses_, kMaxSettleQuietMs);
}

void SerialDialogue::Settle() {
    outOfStep_ = false;
    settled_ = true;
    const int usualQuiet = QuietMs();
    char pendingPair = 0;
    bool owedComing = false;
    for (const std::int64_t start = TickMs();;) {
        const int quiet = owedComing && owedLines_ > 0 ? kMaxSettleQuietMs : usualQuiet;
        if (TickMs() >= start + kSettleLimitMs + 2 * quiet || Stopping()) return;
        if (!port_->CanRead(quiet)) break;
        const int lines = LineEndsIn(port_->RecvPacket(0), pendingPair);
        if (lines > 0 && owedLines_ > 0) {
            owedLines_ = std::max(0, owedLines_ - lines);
            owedComing = true;
        }
    }
    // Quiet for the longest quiet time: what is still owed is not coming.
    if (owedComing) owedLines_ = 0;
}

void SerialDialogue::RejectAnswer() {
    outOfStep_ = true;
    if (answerAwaitedQuiet_) settleMisses_ = std::min(settleMisses_ + 1, kMaxSettleMisses);
}

bool SerialDialogue::MoreComesWithinQuietTime() {
    try {
        return port_->CanRead(QuietMs());
    } catch (...) {
        ReportCaught("Receive");
    }
    return false;
}

void SerialDialogue::NoteLineWait(std::int64_t since) {
    // After a settle the line may have been an earlier command's, held back
    // by a stall: no measure of the supply's pace.
    if (!settled_) waits_.Add(static_cast<int>(std::min<std::int64_t>(TickMs() - since, kMaxSettleQuietMs)));
}

std::string SerialDialogue::ReceiveFirstLine(int timeoutMs) {
    const std::int64_t since = TickMs();
    std::string line = port_->RecvString(timeoutMs);
    CutLine(line);
    lastError_ = port_->LastError();
    if (lastError_ > 0 && Stopping()) return {};  // the stop cut the wait short: no error of the supply's
    if (lastError_ > 0) {
        outOfStep_ = true;
        ++errorRun_;
        if (lastError_ != kQuietError) {
            hooks_.Show("Recv error: " + std::to_string(lastError_) + "\t" + port_->LastErrorDesc());
            if (errorRun_ > kMaxErrorRun) Fail();
        }
    } else {
        errorRun_ = 0;
        NoteLineWait(since);
    }
    return line;
}

bool SerialDialogue::ReceiveNextLine(int timeoutMs, std::string& answer) {
    try {
        const std::int64_t since = TickMs();
        std::string next = port_->RecvString(timeoutMs);
        if (port_->LastError() == 0) {
            NoteLineWait(since);
            CutLine(next);
            if (!lineStarts_.empty()) answer.push_back(',');
            lineStarts_.push_back(answer.size());
            answer.append(next);
            return true;
        }
    } catch (...) {
        ReportCaught("Receive");
    }
    // It may still come, after the next command.
    outOfStep_ = true;
    return false;
}

void SerialDialogue::DropFirstLines(std::string& answer, int count) {
    const auto n = static_cast<std::size_t>(count);
    if (n >= lineStarts_.size()) {
        answer.clear();
        lineStarts_.clear();
        return;
    }
    const std::size_t cut = lineStarts_[n];
    answer.erase(0, cut);
    lineStarts_.erase(lineStarts_.begin(), lineStarts_.begin() + count);
    for (std::size_t& start : lineStarts_) start -= cut;
}

std::string SerialDialogue::ReceiveAnswer(int timeoutMs, int lines, Trailing trailing) {
    answerAwaitedQuiet_ = false;
    if (failed_ || closed_) return {};
    const int expected = std::clamp(lines, 1, kMaxAnswerLines);
    std::string answer = ReceiveFirstLine(timeoutMs);
    // Given up on: the supply may still send it, before any later answer.
    if (lastError_ != 0) owedLines_ += expected;
    if (lastError_ != 0 || failed_) return answer;
    lineStarts_.assign(1, 0);
    // The answer's lines up to those expected; what does not come is owed.
    const auto readUpToExpected = [&] {
        while (static_cast<int>(lineStarts_.size()) < expected) {
            if (!ReceiveNextLine(timeoutMs, answer)) {
                owedLines_ += expected - static_cast<int>(lineStarts_.size());
                return false;
            }
        }
        return true;
    };
    bool whole = readUpToExpected();
    if (whole && trailing == Trailing::Joined) {
        // An answer of more lines than asked for is shown whole; the line is
        // quiet after it.
        for (int joined = 0; joined < kMaxJoinedLines && MoreComesWithinQuietTime(); ++joined) {
            if (!ReceiveNextLine(timeoutMs, answer)) break;
        }
    } else {
        while (whole && EarlierAnswerFollows()) {
            if (owedLines_ == 0) {
                // Our answer, if it has come, is behind the one just taken,
                // and is owed now. The settle, if one went before, was too short.
                outOfStep_ = true;
                owedLines_ = expected;
                if (settled_) settleMisses_ = std::min(settleMisses_ + 1, kMaxSettleMisses);
                return {};
            }
            // Replies come in the order of the commands: the first lines
            // taken were owed ones, and this command's answer follows them.
            const int owed = std::min(owedLines_, static_cast<int>(lineStarts_.size()));
            owedLines_ -= owed;
            DropFirstLines(answer, owed);
            whole = readUpToExpected();
        }
        // Also nothing owed came for the longest quiet time: none will.
        if (whole) owedLines_ = 0;
    }
    // A stop may have cut it short: none is taken.
    if (Stopping()) return {};
    if (whole) {
        answerAwaitedQuiet_ = settled_;
        if (!settled_) settleMisses_ = 0;
        settled_ = false;
    }
    receivedChars_ += static_cast<std::int64_t>(answer.size());
    CommaSeparateLines(answer);
    return answer;
}

bool SerialDialogue::EarlierAnswerFollows() {
    // In step, anything already behind it; after a settle, whatever comes
    // before the line falls quiet; while lines are owed, whatever comes
    // within the longest quiet time, however slowly the supply now sends.
    try {
        if (port_->WaitingDataEx() > 0) return true;
        if (owedLines_ > 0) return port_->CanRead(kMaxSettleQuietMs);
        return settled_ && port_->CanRead(QuietMs());
    } catch (...) {
        ReportCaught("Receive");
    }
    return false;
}

std::string SerialDialogue::ReceiveReply(int timeoutMs, MoreLines more) {
    // After a stop it still takes what has come, without waiting.
    if (failed_ || closed_) return {};
    std::string line = ReceiveFirstLine(timeoutMs);
    int joined = 0;
    if (more == MoreLines::Waiting && !failed_) {
        AwaitMoreLines();
        JoinWaitingLines(line, joined, timeoutMs);
    }
    receivedChars_ += static_cast<std::int64_t>(line.size());
    CommaSeparateLines(line);
    return line;
}

void CommaSeparateLines(std::string& text) {
    std::size_t out = 0;
    std::size_t commas = 0;
    const auto putCommas = [&] {
        // What three rounds of ",," -> "," leave of a run: one in eight, rounded up.
        for (std::size_t kept = (commas + 7) / 8; kept > 0; --kept) text[out++] = ',';
        commas = 0;
    };
    for (const char c : text) {
        if (c == ',' || c == '\r' || c == '\n') {
            ++commas;
            continue;
        }
        putCommas();
        text[out++] = c;
    }
    putCommas();
    text.resize(out);
}

void SerialDialogue::AwaitMoreLines() {
    // Nothing tells whether more lines follow: wait for them up to the pause,
    // but go on as soon as they are there.
    try {
        const std::int64_t deadline = TickMs() + kMoreLinesPauseMs;
        for (;;) {
            const int waiting = port_->WaitingDataEx();
            const auto left = static_cast<int>(deadline - TickMs());
            if (waiting > 1 || left <= 0) return;
            if (waiting == 0) {
                if (!port_->CanRead(left)) return;
            } else {
                if (!hooks_.Sleep) return;
                hooks_.Sleep(1);  // a line has begun: let more of it come
            }
        }
    } catch (...) {
        ReportCaught("Receive");
    }
}

void SerialDialogue::JoinWaitingLines(std::string& line, int& joined, int timeoutMs) {
    try {
        for (; joined < kMaxJoinedLines && port_->WaitingDataEx() > 1; ++joined) {
            std::string extra = port_->RecvString(timeoutMs);
            if (port_->LastError() != 0) break;
            CutLine(extra);
            line.append(",").append(extra);
        }
    } catch (...) {
        ReportCaught("Receive");
    }
}

std::string SerialDialogue::ReceiveLineDirect(int timeoutMs) {
    if (failed_ || closed_ || Stopping()) return {};
    std::string line = port_->RecvString(timeoutMs);
    if (port_->LastError() != 0) outOfStep_ = true;
    CutLine(line);
    return line;
}

void SerialDialogue::CutLine(std::string& line) {
    // Copied only when it is cut: nearly every line is far shorter.
    if (line.size() > kMaxLineBytes) line = CutUtf8(line, kMaxLineBytes);
}

int QueryCount(std::string_view command) {
    int queries = 0;
    for (std::size_t start = 0; start <= command.size();) {
        const std::size_t end = std::min(command.find(';', start), command.size());
        if (command.substr(start, end - start).find('?') != std::string_view::npos) ++queries;
        start = end + 1;
    }
    return queries;
}
