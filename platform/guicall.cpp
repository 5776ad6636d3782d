#include "platform/guicall.h"

#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace guicall {

namespace {
// The hand-over state; shared so that neither side can outlive it.
struct Call {
    std::mutex lock;
    std::condition_variable doneSignal;
    bool done = false;
};

// Wakes the waiting thread when the queued call is destroyed: after it ran,
// or when the application dropped it unrun at exit.
struct Wake {
    std::shared_ptr<Call> call;
    ~Wake() {
        std::lock_guard<std::mutex> g(call->lock);
        call->done = true;
        call->doneSignal.notify_all();
    }
};
}  // namespace

bool RunOnGuiThreadAndWait(const std::function<void()>& fn) {
    if (winmsg::IsGuiThread()) {
        fn();
        return true;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QCoreApplication::closingDown()) return false;
    // Our own wait rather than a blocking queued connection, so the hand-over
    // is visible to the thread sanitizer.
    auto call = std::make_shared<Call>();
    auto wake = std::make_shared<Wake>();
    wake->call = call;
    const bool queued = QMetaObject::invokeMethod(
        app, [wake, &fn] { fn(); }, Qt::QueuedConnection);
    wake.reset();
    if (!queued) return false;
    std::unique_lock<std::mutex> g(call->lock);
    call->doneSignal.wait(g, [&call] { return call->done; });
    return true;
}

}  // namespace guicall
