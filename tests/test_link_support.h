#pragma once
// Shared by the link tests: stand-ins for the two windows that record the
// messages the link thread posts, and a helper that processes events until
// a condition holds.

#include "app/psucommon.h"
#include "tests/eventwait.h"
#include "link/clnttcpth.h"
#include "platform/winmsg.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

// Records what arrives at one window handle (GUI thread only).
class Recorder : public winmsg::MessageTarget {
public:
    struct Message {
        unsigned msg;
        winmsg::Param action;
        winmsg::Param lParam;
    };
    void HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param lParam) override {
        messages.push_back({msg, wParam, lParam});
        if (onMessage) onMessage(msg, wParam, lParam);
    }
    int Count(int action) const {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                              [action](const Message& m) { return m.action == action; }));
    }
    std::vector<Message> messages;
    std::function<void(unsigned, winmsg::Param, winmsg::Param)> onMessage;
};

// The two windows the thread talks to. The communication window part keeps
// the log lines and, like the real one, stops the thread when it asks for
// the disconnect (unless told not to).
class Windows {
public:
    Windows() {
        FrontHandle = winmsg::RegisterWindow(&front);
        CommHandle = winmsg::RegisterWindow(&comm);
        LogBuffer().TakeAll();
        comm.onMessage = [this](unsigned, winmsg::Param action, winmsg::Param) {
            if (action == cwFlushLog) {
                for (std::string& line : LogBuffer().TakeAll()) log.push_back(std::move(line));
            } else if (action == cwDisconnect && stopOnDisconnect && thread != nullptr) {
                thread->Terminate();
            }
        };
    }
    ~Windows() {
        winmsg::UnregisterWindow(FrontHandle.exchange(0));
        winmsg::UnregisterWindow(CommHandle.exchange(0));
    }
    bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    int LoggedStartingWith(const std::string& start) const {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
            return l.compare(0, start.size(), start) == 0;
        }));
    }
    std::string LogText() const {
        std::string all;
        for (const std::string& l : log) all += l + "\n";
        return all;
    }

    Recorder front;
    Recorder comm;
    std::vector<std::string> log;
    TClntTcpTh* thread = nullptr;
    bool stopOnDisconnect = true;
};

// Start values of the settings the thread reads, so tests do not depend on
// each other.
inline void ResetLinkSettings() {
    SerialSpeed = 115200;
    RecvTimeout = 1000;
    LinuxLockPort = false;
    ResetOnConnect = false;
    for (SharedText& s : InitStrings) s.set("");
    ManualMeasure = false;
    DisplayBusy = false;
    ChartHold = false;
    ChartPainting = false;
    GraphAddEvery = 10;
    PollInterval = 80;
    IdleSleep = 10;
    Mailbox().Clear();
    LogBuffer().TakeAll();
}

}  // namespace linktest
