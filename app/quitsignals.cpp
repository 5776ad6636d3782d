/*
 * Turns the quit signals into one callback on the GUI thread through a self-pipe. The constructor
 * creates a non-blocking pipe, watches its read end with a QSocketNotifier, and installs
 * OnQuitSignal for each signal. The handler writes the signal number as a byte; the notifier then
 * wakes Drain, which empties the pipe and calls onQuit_ with the first number at most once. The
 * descriptors and the saved handlers are file-level state, and only the instance that created the
 * pipe restores and closes them.
 */
#include "app/quitsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kQuitSignals = {SIGTERM, SIGINT, SIGHUP};

// Only what the handler may touch: plain descriptors.
volatile sig_atomic_t pipeRead = -1;
volatile sig_atomic_t pipeWrite = -1;
// Handlers in force before the constructor ran, in the order of kQuitSignals; the destructor
// restores them.
struct sigaction previous[kQuitSignals.size()];

extern "C" void OnQuitSignal(int sig) {
    // write can change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(sig);
    // A full pipe already holds a request; nothing more to say.
    [[maybe_unused]] const ssize_t n = ::write(pipeWrite, &number, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> onQuit, QObject* parent)
    : QObject(parent), onQuit_(std::move(onQuit)) {
    if (pipeRead >= 0) return;  // another instance holds the signals
    int fds[2];
    // O_NONBLOCK keeps the handler from blocking on a full pipe and lets Drain's read loop end
    // once the pipe is empty. O_CLOEXEC keeps the descriptors out of programs this process starts.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    pipeRead = fds[0];
    pipeWrite = fds[1];
    notifier_ = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });

    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    installed_ = true;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        // A failed installation clears installed_ but leaves the handlers already installed in
        // place.
        if (::sigaction(kQuitSignals[i], &action, &previous[i]) != 0) installed_ = false;
    }
}

QuitSignals::~QuitSignals() {
    // Only the instance that created the pipe has a notifier, so any other instance leaves the
    // shared descriptors alone.
    if (notifier_ == nullptr) return;
    // The handlers are restored before the pipe closes, so none writes to a closed descriptor; the
    // notifier is deleted before its descriptor closes.
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) ::sigaction(kQuitSignals[i], &previous[i], nullptr);
    delete notifier_;
    ::close(pipeRead);
    ::close(pipeWrite);
    pipeRead = -1;
    pipeWrite = -1;
}

void QuitSignals::Drain() {
    unsigned char buf[64];
    ssize_t n;
    int first = 0;
    // Reads until the pipe is empty so that leftover bytes do not wake the notifier again.
    while ((n = ::read(pipeRead, buf, sizeof buf)) > 0) {
        if (first == 0) first = buf[0];
    }
    // Signal numbers are never 0, so first stays 0 only when nothing was read; fired_ turns later
    // signals into no-ops.
    if (first == 0 || fired_) return;
    fired_ = true;
    if (onQuit_) onQuit_(first);
}
