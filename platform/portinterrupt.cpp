/*
 * Raise sets the flag at most once and writes one count to an eventfd; the count is never read
 * here, so polls on Fd() keep reporting it readable.
 */
#include "platform/portinterrupt.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

PortInterrupt::PortInterrupt() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PortInterrupt::~PortInterrupt() {
    if (fd_ >= 0) ::close(fd_);
}

void PortInterrupt::Raise() {
    if (raised_.exchange(true, std::memory_order_acq_rel)) return;
    if (fd_ < 0) return;  // no descriptor: a wait under way runs to its end
    const std::uint64_t one = 1;
    ssize_t n;
    do {
        n = ::write(fd_, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
}
