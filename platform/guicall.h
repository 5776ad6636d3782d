#pragma once
// Runs a function on the GUI thread and waits until it has returned.
// On the GUI thread itself the function simply runs. The GUI thread must
// never wait for a thread that may be inside this call.

#include <functional>

namespace guicall {

// False when no application runs any more (the function did not run).
bool RunOnGuiThreadAndWait(const std::function<void()>& fn);

// Called once the event loop has ended: waiting callers are released without
// their function having run, and later calls return false at once.
void Shutdown();

}  // namespace guicall
