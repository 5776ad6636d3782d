#pragma once
// Cuts a serial port's waits for input short from another thread: once
// raised, a wait that is under way ends at once and so does every later one
// (as a time-out), while sending still works, so that a last command can go
// out. Raised once, never lowered.

#include <atomic>

class PortInterrupt {
public:
    PortInterrupt();
    ~PortInterrupt();
    PortInterrupt(const PortInterrupt&) = delete;
    PortInterrupt& operator=(const PortInterrupt&) = delete;

    // Any thread, any number of times.
    void Raise();
    bool Raised() const { return raised_.load(std::memory_order_acquire); }
    // Readable once raised: a wait polls it beside the port's descriptor.
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    std::atomic<bool> raised_{false};
};
