#pragma once
// Window messages between the windows and from worker threads.
//
// A window registers itself and gets a small integer handle (0 = none).
// PostMessage may be called from any thread: the message is queued to one
// dispatcher on the GUI thread, which looks the handle up at delivery and
// drops the message when the window has gone. Messages posted while others
// still wait are delivered with them, without another wake-up. SendMessage calls the handler
// directly and is only legal on the GUI thread.

#include <cstdint>
#include <initializer_list>
#include <span>

namespace winmsg {

using Handle = std::intptr_t;
using Param = std::intptr_t;

constexpr unsigned WM_USER = 1024;

class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual void HandleMessage(unsigned msg, Param wParam, Param lParam) = 0;
};

// GUI thread only. The dispatcher is created with the first registration.
Handle RegisterWindow(MessageTarget* target);
void UnregisterWindow(Handle handle);

// Any thread. False when the handle is unknown or no application runs.
bool PostMessage(Handle handle, unsigned msg, Param wParam, Param lParam);

// A message for PostCoalesced.
struct Posted {
    Handle handle;
    unsigned msg;
    Param wParam;
    Param lParam;
};

// Any thread. Posts the messages in their order with one wake-up of the GUI
// thread at most. A message whose handle, number and wParam still wait for
// delivery is not queued again: the waiting one takes the new lParam. For
// messages that mean "look at the newest state". Returns how many of them
// are queued or waiting (those to unknown handles are dropped).
int PostCoalesced(std::span<const Posted> messages);
inline int PostCoalesced(std::initializer_list<Posted> messages) {
    return PostCoalesced(std::span<const Posted>(messages.begin(), messages.size()));
}

// GUI thread only. Returns 0; false-y when the handle is unknown.
Param SendMessage(Handle handle, unsigned msg, Param wParam, Param lParam);

bool IsGuiThread();

}  // namespace winmsg
