#pragma once
// A serial port on a Linux device file (termios, poll()), with the error
// codes and line rules the link relies on.
//
// Error codes: 0 "OK", 9991..10003 (table in serialport.cpp), anything else
// is errno with strerror's text (2 for a missing device, 13 for no permission).
//
// Received lines: with ConvertLineEnd on, a line ends at CR, LF, CR LF or
// LF CR; the second byte of such a pair counts as part of the same line end
// also when it arrives in a later read. An empty line is returned as "" with
// code 0. With ConvertLineEnd off only CR LF ends a line. A line longer than
// MaxLineLength without its end is one error (9996), however long it is; its
// bytes up to the next line end are dropped as they come, never held.
//
// Time-outs: RecvString returns "" with 9997 when no complete line arrives in
// time. Whatever part of a line had arrived is dropped, and so is the rest of
// that line when it comes in later; the next SendString then also discards
// everything received since (a late reply), and a line that it finds cut
// short is dropped to its end as it comes, after that send as well. A whole
// late line that only arrives after the next send cannot be told from that
// command's answer here: the link keeps itself in step (serialdialogue.h).
//
// Hang-up (adapter unplugged, pseudo-terminal master closed): the operation
// that sees it fails at once with the system's error (EIO, 5), and so does
// every later operation until CloseSocket; it is never turned into time-outs.
//
// Interrupt (SetInterrupt): once raised from another thread, a wait for
// input under way ends at once, as a time-out, and so does every later one;
// what has already arrived is still taken, and sending is not affected.
//
// Not thread-safe: one thread owns a port at a time.

#include "platform/iserialport.h"

#include <string>

class SerialPort : public ISerialPort {
public:
    static constexpr int kOk = 0;
    static constexpr int kErrAlreadyOwned = 9991;
    static constexpr int kErrAlreadyInUse = 9992;
    static constexpr int kErrWrongParameter = 9993;
    static constexpr int kErrPortNotOpen = 9994;
    static constexpr int kErrNoDeviceAnswer = 9995;
    static constexpr int kErrMaxBuffer = 9996;
    static constexpr int kErrTimeout = 9997;
    static constexpr int kErrNotRead = 9998;
    static constexpr int kErrFrame = 9999;
    static constexpr int kErrOverrun = 10000;
    static constexpr int kErrRxOver = 10001;
    static constexpr int kErrRxParity = 10002;
    static constexpr int kErrTxFull = 10003;

    static constexpr int kMaxLineLength = 8192;
    static constexpr int kDefaultWriteDeadlineMs = 5000;

    explicit SerialPort(std::string lockDirectory = "/var/lock");
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void SetLinuxLock(bool on) override;
    void Connect(const std::string& device) override;
    void Config(int baud, int bits, char parity, int stopBits, bool softFlow, bool hardFlow) override;
    void SetConvertLineEnd(bool on) override;
    void SetInterrupt(const PortInterrupt* interrupt) override { interrupt_ = interrupt; }

    // Gives up with 10003 when the line does not take every byte in time.
    void SendString(const std::string& text) override;
    std::string RecvString(int timeoutMs) override;
    std::string RecvPacket(int timeoutMs) override;
    bool CanRead(int timeoutMs) override;
    int WaitingDataEx() override;

    int LastError() const override { return lastError_; }
    std::string LastErrorDesc() const override { return ErrorText(lastError_); }

    void CloseSocket() override;

    // Where lock files go; only tests change it.
    void SetLockDirectory(const std::string& dir) { lockDir_ = dir; }
    void SetWriteDeadline(int ms) { writeDeadlineMs_ = ms; }
    bool IsOpen() const { return fd_ >= 0; }

    // The text for any code of this class.
    static std::string ErrorText(int code);
    // True for the speeds a port can be set to.
    static bool IsStandardSpeed(int baud);
    // "LCK..ttyUSB0" for "/dev/ttyUSB0", "LCK..pts_3" for "/dev/pts/3".
    static std::string LockFileName(const std::string& device);

private:
    // Forgets buffered input, line-end and hang-up state (open and close).
    void ResetReceiveState();
    // Drops what arrived after a receive gave up; false on hang-up.
    bool DiscardLateInput();
    bool TakeLock(const std::string& device);
    void ReleaseLock();
    bool Interrupted() const;
    // Waits until the deadline (steady ms) for input, or not at all once
    // interrupted: the port's poll events, 0 when none came, -1 with errno.
    int WaitForInput(long long deadlineMs);
    // Reads what is there, waiting until the deadline (steady ms) for the
    // first byte. False with lastError_ set on hang-up or failure; true with
    // nothing new when the time ran out.
    bool ReadMore(long long deadlineMs);
    // One read of what is there, without waiting: the bytes taken in, 0 when
    // none were there, -1 with lastError_ set on hang-up or failure.
    long ReadAvailable();
    void Append(const char* data, size_t size);
    void SetHungUp(int err);
    bool CheckUsable();

    std::string lockDir_;
    std::string lockPath_;
    bool linuxLock_ = false;
    bool convertLineEnd_ = false;
    int writeDeadlineMs_ = kDefaultWriteDeadlineMs;
    int fd_ = -1;
    const PortInterrupt* interrupt_ = nullptr;
    int lastError_ = 0;
    int hangUpError_ = 0;
    std::string rx_;
    char pairEnd_ = 0;        // a byte completing the last line end's pair, still expected
    bool skipLine_ = false;   // dropping the rest of a line cut short
    bool replyOverdue_ = false;  // a receive timed out since the last send
};
