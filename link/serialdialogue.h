#pragma once
// Sending commands to the supply and reading its replies, with the error
// rules of the link: error codes, the receive-error run, joined multimeter
// lines and bounded replies. Once the link has failed (a send error, or too
// many receive errors in a row) it asks for the disconnect once and stops
// touching the port.

#include "platform/iserialport.h"
#include "platform/portinterrupt.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The recent waits for reply lines, and what the supply usually takes: the
// wait that nine in ten of them did not exceed. A steady pace counts even
// when only every other line keeps it (a multimeter's second line), while a
// few slow replies, a supply busy for a moment, are left out at once.
class LineWaits {
public:
    static constexpr int kKept = 64;
    void Add(int ms);
    // 0 while none was seen.
    int Usual() const;

private:
    std::array<int, kKept> waits_{};
    int count_ = 0;
    int next_ = 0;
};

class SerialDialogue {
public:
    // Longest reply line kept; the rest of a longer line is dropped.
    static constexpr std::size_t kMaxLineBytes = 4096;
    // Lines joined to one reply beyond those asked for, at most.
    static constexpr int kMaxJoinedLines = 8;
    // Lines awaited for one answer at most, whatever the queries.
    static constexpr int kMaxAnswerLines = 64;
    // Longest wait for lines that may follow a reply.
    static constexpr int kMoreLinesPauseMs = 20;
    // Receive errors in a row that are still tolerated.
    static constexpr int kMaxErrorRun = 7;
    // Serial error code that is counted but not reported.
    static constexpr int kQuietError = 110;
    // Out of step, the line must be quiet at least this long before the next
    // command, and longer than twice the supply's usual wait for a line.
    static constexpr int kSettleQuietMs = 50;
    // The quiet time never grows beyond this. Answers still owed to earlier
    // commands are awaited this long, however fast the supply was before.
    static constexpr int kMaxSettleQuietMs = 1000;
    // Answers that still fail after a settle double the quiet time, up to
    // this many times in a row.
    static constexpr int kMaxSettleMisses = 5;
    // A line that never falls quiet delays a command at most this long, plus
    // twice the quiet time.
    static constexpr int kSettleLimitMs = 1000;

    struct Hooks {
        std::function<void(const std::string&)> Show;  // a status line for the log
        std::function<void()> LinkFailed;              // once: ask for the disconnect
        std::function<void(int)> Sleep;                // milliseconds
    };

    SerialDialogue(std::unique_ptr<ISerialPort> port, Hooks hooks);
    ~SerialDialogue();

    ISerialPort& Port() { return *port_; }
    // Raised with a stop request; it must outlive the dialogue.
    void SetInterrupt(const PortInterrupt* interrupt);

    // What follows the first line of a reply.
    enum class MoreLines {
        None,
        Waiting,  // lines that come within a short pause are joined
    };

    // What lines that come after the expected ones of an answer are.
    enum class Trailing {
        Stale,   // they show the answer was an earlier command's
        Joined,  // they belong to it: joined while they come within the quiet time
    };

    // Once the interrupt is raised (a stop request), no command goes out but the final one, nothing is waited for,
    // no answer is taken (a reply only as far as it has come) and no error
    // of a cut-short wait is shown or counted.
    //
    // Sends the command and a line feed. When replies may belong to earlier
    // commands (out of step, or input came unasked), whatever arrives is
    // dropped first until the line is quiet, so no earlier command's answer
    // is taken for this one's.
    void SendCommand(std::string_view command);
    // Sends even after the link has failed, unless sending itself failed;
    // no error is shown. For the last word to the supply.
    void SendFinal(std::string_view command);
    // One reply (a port exception passes through), more lines joined by
    // commas as asked; line ends become commas. Only the first line's errors
    // are shown and counted.
    std::string ReceiveReply(int timeoutMs, MoreLines more);
    // The answer to the command just sent: `lines` lines, one per query, each
    // awaited up to the time-out and joined by commas. Only the first line's
    // errors are shown and counted. With Trailing::Stale, more lines behind
    // them mean the answer was an earlier command's, and none is returned
    // ("" with the port's code); after a settle the line must stay quiet for
    // the quiet time before the answer is taken. While lines are owed to
    // earlier commands, the first lines are taken for them as long as more
    // follow, and the answer is read on behind them.
    std::string ReceiveAnswer(int timeoutMs, int lines, Trailing trailing);
    // One line straight from the port: no error counting, no joining.
    std::string ReceiveLineDirect(int timeoutMs);
    // The answer just taken could not be read: it may have been another
    // command's, so settle before the next one. After a settle this shows
    // the quiet time too short for the supply's pace now.
    void RejectAnswer();
    bool OutOfStep() const { return outOfStep_; }
    // The last answer was taken only once the line had stayed quiet after
    // it (a settle went before its command).
    bool AnswerAwaitedQuiet() const { return answerAwaitedQuiet_; }

    int LastError() const { return lastError_; }
    std::int64_t ReceivedChars() const { return receivedChars_; }
    bool Failed() const { return failed_; }

    // The port misbehaved in a way the error codes do not tell.
    void MarkFailed();
    // Closes the device and releases its lock.
    void Close();

private:
    void Fail();
    bool Stopping() const { return interrupt_ != nullptr && interrupt_->Raised(); }
    // Logs what a catch block caught while doing `step`.
    void ReportCaught(const char* step);
    // Drops what arrives until the line has been quiet for the quiet time,
    // and, once owed answers are seen coming, until they have all come.
    void Settle();
    // How long the line must be quiet to tell that no more of a reply comes.
    int QuietMs() const;
    // The first line of a reply, with the error rules; an error leaves the
    // link out of step.
    std::string ReceiveFirstLine(int timeoutMs);
    // One more line of an answer, awaited up to the time-out and joined to
    // it by a comma; false when none came (the link is then out of step: it
    // may still come).
    bool ReceiveNextLine(int timeoutMs, std::string& answer);
    // Drops the first lines of an answer (all of them at most).
    void DropFirstLines(std::string& answer, int count);
    // A line that came after waiting for it: the wait is a line gap of the
    // supply, unless the replies were not known to be in step.
    void NoteLineWait(std::int64_t since);
    // Whether anything arrives within the quiet time.
    bool MoreComesWithinQuietTime();
    // Whether more follows the lines of an answer than its command can have
    // caused: the answer was an earlier command's.
    bool EarlierAnswerFollows();
    // Returns when more than a stray byte has come, or after the pause.
    void AwaitMoreLines();
    // Joins the lines that are already waiting.
    void JoinWaitingLines(std::string& line, int& joined, int timeoutMs);
    // Keeps at most kMaxLineBytes of a line, whole characters only.
    static void CutLine(std::string& line);

    std::unique_ptr<ISerialPort> port_;
    Hooks hooks_;
    const PortInterrupt* interrupt_ = nullptr;
    int lastError_ = 0;
    int errorRun_ = 0;
    std::int64_t receivedChars_ = 0;
    bool failed_ = false;
    bool sendFailed_ = false;
    bool closed_ = false;
    bool outOfStep_ = false;
    // A settle went before the command on its way: its answer is taken only
    // once the line stays quiet after it.
    bool settled_ = false;
    bool answerAwaitedQuiet_ = false;
    // Replies leave the supply in the order of the commands: while lines
    // are owed, the next ones to come are earlier commands' answers.
    int owedLines_ = 0;
    // Answers after a settle that still were not their command's, in a row.
    int settleMisses_ = 0;
    // Where each line of the answer being read starts.
    std::vector<std::size_t> lineStarts_;
    LineWaits waits_;
    std::string sendBuffer_;  // the command with its line feed, kept for its storage
};

// A reply's lines as one text: line ends become commas, and runs of commas
// shrink as three rounds of replacing ",," by "," shrink them.
void CommaSeparateLines(std::string& text);

// How many answers a typed command asks for: its ";"-separated parts that
// hold a "?".
int QueryCount(std::string_view command);
