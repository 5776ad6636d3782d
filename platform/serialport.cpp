/*
 * Drives a POSIX serial device behind ISerialPort. Connect may take a lock file, then opens the
 * device non-blocking, holds an flock on it and sets raw mode; Config then sets speed and framing.
 * Every read goes into the buffer rx_ through Append, which drops the rest of a line marked by
 * skipLine_ and the second byte of a split CR/LF pair recorded in pairEnd_. RecvString and
 * RecvPacket take lines or chunks out of rx_; when a receive gives up, replyOverdue_ makes the
 * next SendString first read and drop whatever came in late. A hang-up seen on the way is kept in
 * hangUpError_ and returned by later sends and receives until CloseSocket resets the receive
 * state.
 */
#include "platform/serialport.h"

#include "platform/lineend.h"
#include "platform/portinterrupt.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

struct ErrorEntry {
    int code;
    const char* text;
};

// The serial unit's own codes; every other code is an errno value.
constexpr std::array<ErrorEntry, 14> kErrors = {{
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
}};

// Baud rates Config accepts, each paired with its termios speed constant; a rate not in this table
// is refused as a wrong parameter.
constexpr std::array<std::pair<int, speed_t>, 30> kSpeeds = {{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

// Milliseconds on the monotonic clock, so deadlines do not move when the wall clock is changed.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Time left until the deadline, as a poll time-out: 0 once it has passed, and capped at 1000000 ms
// so that it fits poll's int argument.
int Remaining(long long deadlineMs) {
    const long long left = deadlineMs - NowMs();
    if (left <= 0) return 0;
    return left > 1000000 ? 1000000 : static_cast<int>(left);
}

// errno values read as the device being gone; SetHungUp keeps them for every later call.
bool IsHangUpErrno(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

// The pid in a lock file ("%10d\n"), 0 when there is none.
long ReadLockPid(const std::string& path, int& openErrno) {
    openErrno = 0;
    // O_NOFOLLOW makes a symbolic link at the lock path fail to open instead of reading whatever
    // it points to.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        openErrno = errno;
        return 0;
    }
    char buf[64];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    // An empty or unreadable lock file holds no pid, which TakeLock treats as stale.
    if (n <= 0) return 0;
    buf[n] = '\0';
    const char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    long pid = 0;
    while (*p >= '0' && *p <= '9' && pid < 100000000) pid = pid * 10 + (*p++ - '0');
    return pid;
}

}  // namespace

// An empty lock directory stands for /var/lock, chosen in TakeLock.
SerialPort::SerialPort(std::string lockDirectory) : lockDir_(std::move(lockDirectory)) {}

SerialPort::~SerialPort() { CloseSocket(); }

bool SerialPort::IsStandardSpeed(int baud) {
    return std::any_of(kSpeeds.begin(), kSpeeds.end(), [baud](const auto& entry) { return entry.first == baud; });
}

// Looks up the unit's own codes first; any other code is handed to strerror_r as an errno value.
std::string SerialPort::ErrorText(int code) {
    for (const auto& e : kErrors) {
        if (e.code == code) return e.text;
    }
    char buf[256];
    return strerror_r(code, buf, sizeof buf);
}

// Builds the lock name from the device path without any slash: "/dev/ttyUSB0" gives
// "LCK..ttyUSB0", "/dev/serial/by-id/x" gives "LCK..serial_by-id_x".
std::string SerialPort::LockFileName(const std::string& device) {
    std::string name = device;
    if (name.rfind("/dev/", 0) == 0) name.erase(0, 5);
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return "LCK.." + name;
}

void SerialPort::SetLinuxLock(bool on) { linuxLock_ = on; }
void SerialPort::SetConvertLineEnd(bool on) { convertLineEnd_ = on; }

// Creates the lock file exclusively, holding this process's pid in ten columns. It makes up to
// three tries, because a lock released meanwhile or a stale one removed here sends it round again.
// On success lockPath_ remembers the file for ReleaseLock; on failure lastError_ holds an errno or
// kErrAlreadyOwned.
bool SerialPort::TakeLock(const std::string& device) {
    const std::string dir = lockDir_.empty() ? std::string("/var/lock") : lockDir_;
    const std::string path = dir + "/" + LockFileName(device);
    char content[32];
    const int len = std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(::getpid()));
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_EXCL makes creation fail with EEXIST whenever a lock file is already there, so two
        // openers cannot both succeed.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const bool written = ::write(fd, content, static_cast<size_t>(len)) == len;
            const int err = errno;
            ::close(fd);
            // A lock file without the whole pid in it is removed, not kept.
            if (!written) {
                ::unlink(path.c_str());
                lastError_ = err != 0 ? err : EIO;
                return false;
            }
            lockPath_ = path;
            return true;
        }
        if (errno != EEXIST) {
            lastError_ = errno;
            return false;
        }
        int openErrno = 0;
        const long pid = ReadLockPid(path, openErrno);
        if (openErrno == ENOENT) continue;  // released meanwhile
        // The owner counts as alive when it is this process, or when kill with signal 0 succeeds,
        // or when kill fails only with EPERM, which means the process exists but may not be
        // signalled.
        if (pid > 0 && (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) {
            lastError_ = kErrAlreadyOwned;
            return false;
        }
        // Stale: its process is gone (or it holds no pid at all).
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            lastError_ = errno;
            return false;
        }
    }
    // Still contended after three tries: reported as owned by another process.
    lastError_ = kErrAlreadyOwned;
    return false;
}

void SerialPort::ReleaseLock() {
    if (lockPath_.empty()) return;
    int openErrno = 0;
    // Only our own lock; a lock taken over from us is someone else's now.
    if (ReadLockPid(lockPath_, openErrno) == ::getpid()) ::unlink(lockPath_.c_str());
    lockPath_.clear();
}

// Takes the lock file, then opens the device, takes the flock and sets raw mode, in that order.
// Every failure after the lock file is taken closes what was opened and releases the lock, leaving
// fd_ at -1 and the reason in lastError_.
void SerialPort::Connect(const std::string& device) {
    // A second Connect without CloseSocket is refused, and the open port stays as it is.
    if (fd_ >= 0) {
        lastError_ = kErrAlreadyInUse;
        return;
    }
    // Drops leftover input, pending line-end state and a kept hang-up from an earlier connection
    // before anything else.
    ResetReceiveState();
    lastError_ = kOk;
    if (linuxLock_ && !TakeLock(device)) return;

    // O_NONBLOCK lets every read and write return EAGAIN instead of blocking; all waiting is done
    // with poll. O_NOCTTY keeps the device from becoming the controlling terminal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError_ = errno;
        ReleaseLock();
        return;
    }
    // Two programs never share one supply, lock file or not.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another open descriptor holds the flock, which is reported as the port
        // being owned.
        lastError_ = errno == EWOULDBLOCK ? kErrAlreadyOwned : errno;
        ::close(fd);
        ReleaseLock();
        return;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        lastError_ = errno;
        ::close(fd);
        ReleaseLock();
        return;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        lastError_ = errno;
        ::close(fd);
        ReleaseLock();
        return;
    }
    fd_ = fd;
}

// Checks every argument before it touches the device; a wrong one sets kErrWrongParameter and
// leaves the current settings as they are.
void SerialPort::Config(int baud, int bits, char parity, int stopBits, bool softFlow, bool hardFlow) {
    if (fd_ < 0) {
        lastError_ = kErrPortNotOpen;
        return;
    }
    speed_t speed = 0;
    bool known = false;
    for (const auto& [rate, code] : kSpeeds) {
        if (rate == baud) {
            speed = code;
            known = true;
        }
    }
    tcflag_t size = 0;
    switch (bits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: known = false;
    }
    // The parity letter may be in either case: 'e' counts as 'E'.
    const char p = static_cast<char>(parity >= 'a' && parity <= 'z' ? parity - 'a' + 'A' : parity);
    if (!known || (p != 'N' && p != 'E' && p != 'O') || (stopBits != 1 && stopBits != 2)) {
        lastError_ = kErrWrongParameter;
        return;
    }
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) {
        lastError_ = errno;
        return;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= size | CLOCAL | CREAD;
    if (p != 'N') {
        tio.c_cflag |= PARENB;
        // INPCK makes the driver check parity on input.
        tio.c_iflag |= INPCK;
    }
    if (p == 'O') tio.c_cflag |= PARODD;
    if (stopBits == 2) tio.c_cflag |= CSTOPB;
    if (hardFlow) tio.c_cflag |= CRTSCTS;
    // Software flow control is cleared first so that softFlow false turns it off; IXANY is never
    // set.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (softFlow) tio.c_iflag |= IXON | IXOFF;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    // Both directions get the same speed; tcsetattr runs only after both speeds were accepted.
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 || ::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        lastError_ = errno;
        return;
    }
    lastError_ = kOk;
}

bool SerialPort::Interrupted() const { return interrupt_ != nullptr && interrupt_->Raised(); }

// Every send and receive starts here. A closed port gives kErrPortNotOpen, and a kept hang-up is
// returned again until CloseSocket clears it.
bool SerialPort::CheckUsable() {
    if (fd_ < 0) {
        lastError_ = kErrPortNotOpen;
        return false;
    }
    if (hangUpError_ != 0) {
        lastError_ = hangUpError_;
        return false;
    }
    return true;
}

// Keeps the hang-up; a 0 would read as no hang-up in CheckUsable, so it becomes EIO.
void SerialPort::SetHungUp(int err) {
    hangUpError_ = err != 0 ? err : EIO;
    lastError_ = hangUpError_;
}

// Writes in a loop, since a non-blocking write may take only part of the text. On EAGAIN it waits
// for POLLOUT until writeDeadlineMs_ after the start, then gives kErrTxFull with the rest unsent.
void SerialPort::SendString(const std::string& text) {
    if (!CheckUsable()) return;
    // A receive gave up earlier: its late answer is read and dropped first, so that the reply to
    // this text is not taken from it.
    if (replyOverdue_ && !DiscardLateInput()) return;
    const long long deadline = NowMs() + writeDeadlineMs_;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            if (IsHangUpErrno(errno)) {
                SetHungUp(errno);
            } else {
                lastError_ = errno;
            }
            return;
        }
        const int left = Remaining(deadline);
        if (left == 0) {
            lastError_ = kErrTxFull;
            return;
        }
        pollfd pfd{fd_, POLLOUT, 0};
        // A poll interrupted by EINTR or timed out falls through to another write; after a
        // time-out the next round stops at the deadline.
        const int rc = ::poll(&pfd, 1, left);
        if (rc < 0 && errno != EINTR) {
            lastError_ = errno;
            return;
        }
        // Hang-up or error with no room to write means the device is gone; when POLLOUT is still
        // set, the next write reports what happened.
        if (rc > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLOUT)) {
            SetHungUp(EIO);
            return;
        }
    }
    lastError_ = kOk;
}

// Adds received bytes to rx_ after dropping what earlier calls asked for: the second byte of a
// line end whose first byte ended the last chunk (pairEnd_), then the rest of a line being
// skipped, its line end included (skipLine_). With skipLine_ set, "abc\r\nOK" appends only "OK";
// with pairEnd_ '\n', "\nOK" appends "OK".
void SerialPort::Append(const char* data, size_t size) {
    size_t i = 0;
    // The awaited pair byte is dropped only when it comes first; either way nothing is awaited
    // after this chunk.
    if (pairEnd_ != 0 && size > 0) {
        if (data[0] == pairEnd_) i = 1;
        pairEnd_ = 0;
    }
    if (skipLine_) {
        for (; i < size; ++i) {
            if (!IsLineEnd(data[i])) continue;
            const char pair = PairOf(data[i]);
            skipLine_ = false;
            ++i;
            if (i < size) {
                if (data[i] == pair) ++i;
            } else {
                // The line end was the chunk's last byte, so its pair may still open the next
                // chunk.
                pairEnd_ = pair;
            }
            break;
        }
    }
    if (i < size) rx_.append(data + i, size - i);
}

bool SerialPort::DiscardLateInput() {
    // Whatever came in since a receive gave up belongs to an earlier command.
    // Read rather than flush, to see whether it stops inside a line: then
    // the rest of that line, still on its way, is dropped as it comes.
    replyOverdue_ = false;
    // A pair still awaited from before is kept only when nothing is buffered and nothing new
    // arrives.
    const char pendingPair = pairEnd_;
    // Only the last two bytes matter: enough to tell whether the input stops inside a line and
    // whether a final CR or LF already has its pair.
    std::string tail = rx_.size() > 2 ? rx_.substr(rx_.size() - 2) : rx_;
    bool midLine = skipLine_ || (!tail.empty() && !IsLineEnd(tail.back()));
    rx_.clear();
    char buf[4096];
    // At most 256 reads of 4096 bytes each per call.
    for (int i = 0; i < 256; ++i) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            // Keeps the last two bytes seen across all reads; whether the input stops inside a
            // line depends on the final byte alone.
            tail = (tail + std::string(buf + (n > 2 ? n - 2 : 0), buf + n));
            if (tail.size() > 2) tail.erase(0, tail.size() - 2);
            midLine = !IsLineEnd(tail.back());
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN: nothing more is waiting for now, so discarding ends here.
        if (n < 0 && errno == EAGAIN) break;
        SetHungUp(n < 0 && IsHangUpErrno(errno) ? errno : EIO);
        return false;
    }
    // Input that stopped inside a line has the rest of that line dropped by Append when it
    // arrives.
    skipLine_ = midLine;
    pairEnd_ = tail.empty() ? pendingPair : 0;
    // A lone CR or LF at the end may still get its pair.
    if (!midLine && !tail.empty() && !(tail.size() == 2 && tail[0] == PairOf(tail[1]))) pairEnd_ = PairOf(tail.back());
    return true;
}

// Polls the port together with the interrupt's eventfd, so raising the interrupt ends a wait
// already under way; once it is raised the time-out is 0. A descriptor of -1 is ignored by poll.
// Returns the port's events, 0 on a time-out or an interrupt, or -1 with errno set; after EINTR
// the time left is worked out again from the deadline.
int SerialPort::WaitForInput(long long deadlineMs) {
    std::array<pollfd, 2> fds = {{{fd_, POLLIN, 0}, {interrupt_ != nullptr ? interrupt_->Fd() : -1, POLLIN, 0}}};
    for (;;) {
        const int rc = ::poll(fds.data(), fds.size(), Interrupted() ? 0 : Remaining(deadlineMs));
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) return -1;
        return fds[0].revents;
    }
}

// Waits for input until the deadline and reads it into rx_. A plain time-out also gives true, so
// callers check rx_ or the clock themselves. Events without POLLIN, such as a hang-up or an error,
// keep a hang-up.
bool SerialPort::ReadMore(long long deadlineMs) {
    const int events = WaitForInput(deadlineMs);
    if (events < 0) {
        lastError_ = errno;
        return false;
    }
    if (events == 0) return true;
    if (events & POLLIN) return ReadAvailable() >= 0;
    SetHungUp(EIO);
    return false;
}

// One non-blocking read of up to 4096 bytes into rx_ through Append. It returns the bytes read,
// counted before Append drops any, 0 when none were waiting, and -1 after keeping a hang-up.
long SerialPort::ReadAvailable() {
    char buf[4096];
    ssize_t n;
    do {
        n = ::read(fd_, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        Append(buf, static_cast<size_t>(n));
        return static_cast<long>(n);
    }
    if (n < 0 && errno == EAGAIN) return 0;
    // End of file on a terminal is a hang-up; so is a failed read,
    // reported as an I/O error so no caller can take it for a quiet one.
    SetHungUp(n < 0 && IsHangUpErrno(errno) ? errno : EIO);
    return -1;
}

// Takes one line out of rx_, reading more until the deadline. With convertLineEnd_ set, CR, LF, CR
// LF or LF CR ends a line; otherwise only CR LF does, and a lone CR or LF stays inside the line. A
// time-out or an overlong line marks the reply as overdue, so the next SendString drops its late
// rest.
std::string SerialPort::RecvString(int timeoutMs) {
    if (!CheckUsable()) return {};
    // A time-out of 0 or less still returns a line that is already buffered, but reads nothing
    // more.
    const long long deadline = NowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        if (convertLineEnd_) {
            const size_t at = rx_.find_first_of("\r\n");
            if (at != std::string::npos) {
                std::string line = rx_.substr(0, at);
                const char pair = PairOf(rx_[at]);
                size_t used = at + 1;
                if (used < rx_.size()) {
                    if (rx_[used] == pair) ++used;
                } else {
                    // rx_ "OK\r" gives the line "OK" with pairEnd_ '\n', so a following '\n' is
                    // dropped by Append.
                    pairEnd_ = pair;
                }
                rx_.erase(0, used);
                lastError_ = kOk;
                return line;
            }
        } else {
            const size_t at = rx_.find("\r\n");
            if (at != std::string::npos) {
                std::string line = rx_.substr(0, at);
                rx_.erase(0, at + 2);
                lastError_ = kOk;
                return line;
            }
        }
        // One error per overlong line, however long: the rest of it is
        // dropped as it comes.
        if (rx_.size() > static_cast<size_t>(kMaxLineLength)) {
            rx_.clear();
            skipLine_ = true;
            replyOverdue_ = true;
            lastError_ = kErrMaxBuffer;
            return {};
        }
        if (NowMs() >= deadline || Interrupted()) {
            // Part of a line had arrived: it is dropped, and so is the rest of it when it comes,
            // so it is never taken for the next reply.
            if (!rx_.empty()) {
                rx_.clear();
                skipLine_ = true;
            }
            replyOverdue_ = true;
            lastError_ = kErrTimeout;
            return {};
        }
        // When ReadMore fails, its error stays in lastError_.
        if (!ReadMore(deadline)) return {};
    }
}

// Waits until anything is buffered or the deadline passes, then gathers whatever else is already
// there and hands over all of rx_ at once, line ends included. Unlike RecvString, a time-out here
// does not mark the reply as overdue.
std::string SerialPort::RecvPacket(int timeoutMs) {
    if (!CheckUsable()) return {};
    const long long deadline = NowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    while (rx_.empty() && NowMs() < deadline && !Interrupted()) {
        if (!ReadMore(deadline)) return {};
    }
    // Take along whatever else is already there.
    for (int i = 0; i < 16; ++i) {
        const size_t before = rx_.size();
        if (!ReadMore(NowMs())) return {};
        if (rx_.size() == before) break;
    }
    if (rx_.empty()) {
        lastError_ = kErrTimeout;
        return {};
    }
    std::string packet;
    packet.swap(rx_);
    lastError_ = kOk;
    return packet;
}

// Buffered bytes count as readable without touching the device; otherwise it only waits and reads
// nothing. A time-out gives false and leaves lastError_ as it was.
bool SerialPort::CanRead(int timeoutMs) {
    if (!CheckUsable()) return false;
    if (!rx_.empty()) {
        lastError_ = kOk;
        return true;
    }
    const int events = WaitForInput(NowMs() + (timeoutMs > 0 ? timeoutMs : 0));
    if (events < 0) {
        lastError_ = errno;
        return false;
    }
    if (events == 0) return false;
    if (events & POLLIN) {
        lastError_ = kOk;
        return true;
    }
    SetHungUp(EIO);
    return false;
}

int SerialPort::WaitingDataEx() {
    if (fd_ < 0) return 0;
    // Pull in what is there first, so that the dangling second half of a
    // line end is not counted. The read itself tells whether anything was
    // there: only when something was can more have followed it.
    int queued = 0;
    // FIONREAD adds what the driver still holds after the read. It is asked only after a read that
    // returned data, and a failed call or a negative count gives 0. With a kept hang-up the device
    // is not read, and only rx_ is counted.
    if (hangUpError_ == 0 && ReadAvailable() > 0 && (::ioctl(fd_, FIONREAD, &queued) != 0 || queued < 0))
        queued = 0;
    return static_cast<int>(rx_.size()) + queued;
}

// Also run by the destructor. On a port that is not open it still releases the lock and clears the
// receive state, so a second call changes nothing.
void SerialPort::CloseSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    ReleaseLock();
    ResetReceiveState();
}

// Clears everything held from the last connection, a kept hang-up included; run by Connect and
// CloseSocket.
void SerialPort::ResetReceiveState() {
    rx_.clear();
    pairEnd_ = 0;
    skipLine_ = false;
    replyOverdue_ = false;
    hangUpError_ = 0;
}
