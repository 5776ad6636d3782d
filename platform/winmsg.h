#pragma once
// Window messages between the windows and from worker threads.
//
// A window registers itself and gets a small integer handle (0 = none).
// PostMessage may be called from any thread: the message is queued to one
// dispatcher on the GUI thread, which looks the handle up at delivery and
// drops the message when the window has gone. SendMessage calls the handler
// directly and is only legal on the GUI thread.

#include <cstdint>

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

// GUI thread only. Returns 0; false-y when the handle is unknown.
Param SendMessage(Handle handle, unsigned msg, Param wParam, Param lParam);

bool IsGuiThread();

}  // namespace winmsg
