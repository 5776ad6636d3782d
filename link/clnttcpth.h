#pragma once
// The communication thread: owns the serial connection to one supply for
// the length of one connection. It identifies the supply, sets it up, then
// takes commands from the mailbox and polls, and reports only through the
// shared state, the status-line queue and posted messages.

#include "platform/iserialport.h"
#include "platform/portinterrupt.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TClntTcpTh {
public:
    using PortFactory = std::function<std::unique_ptr<ISerialPort>()>;

    // device: the serial device path. An empty factory uses the real port.
    explicit TClntTcpTh(std::string device, PortFactory factory = {});
    ~TClntTcpTh();  // requests the stop and joins

    TClntTcpTh(const TClntTcpTh&) = delete;
    TClntTcpTh& operator=(const TClntTcpTh&) = delete;

    void Start();
    // Stop request: the loop ends at its next pass, and every wait for the
    // supply, a command or the time ends at once.
    void Terminate();
    bool Terminated() const;
    // Execute has returned.
    bool Finished() const;
    // Bounded join; true when the thread has ended (or never started).
    // Called from one thread only (the GUI thread).
    bool WaitFor(int timeoutMs);

    // What sounds when the link fails, run on the GUI thread; the GUI
    // installs it (GUI thread), so that the link needs no widgets.
    static void SetBell(std::function<void()> ring);

    // How long a new connection waits for the previous thread to end.
    static constexpr int kPreviousLinkWaitMs = 5000;

private:
    friend class LinkSession;

    void Execute();
    // Sleeps up to ms; returns early (true) on a stop request.
    bool WaitForStop(int ms);

    std::string statusText_;  // the device name until the thread runs
    PortFactory factory_;
    std::thread thread_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool finished_ = false;
    bool started_ = false;
    PortInterrupt interrupt_;  // raised with the stop request
};
