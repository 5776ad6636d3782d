#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace winmsg {
namespace {

struct Message {
    Handle handle;
    unsigned msg;
    Param wParam;
    Param lParam;
};

void DeliverWaiting();

// Lives on the GUI thread and delivers the queued messages. The call is
// queued through the meta-object system, so Qt builds it entirely in its own
// code and nothing the posting thread wrote is read outside our lock.
class Dispatcher : public QObject {
    Q_OBJECT
public slots:
    void deliverWaiting() { DeliverWaiting(); }
};

struct Registry {
    std::mutex lock;
    std::map<Handle, MessageTarget*> targets;
    Handle next = 1;
    QPointer<Dispatcher> dispatcher;
    // Posted messages wait here, under our own lock, rather than inside
    // events built on the posting thread: the hand-over stays visible to the
    // thread sanitizer, and every reader of Qt's events sees only Qt's own.
    std::deque<Message> posted;
    // A delivery call is on its way: later posts ride along with it.
    bool wakePending = false;
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: worker threads may post during exit
    return *r;
}

MessageTarget* Lookup(Handle handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.targets.find(handle);
    return it == r.targets.end() ? nullptr : it->second;
}

// Delivers the messages that wait now, one at a time in their order; those
// posted meanwhile get a call of their own, so a handler that posts again
// cannot keep the event loop here. A handler may run a local event loop that
// delivers some of them first: the order stays.
void DeliverWaiting() {
    Registry& r = registry();
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> g(r.lock);
        r.wakePending = false;
        count = r.posted.size();
    }
    for (; count > 0; --count) {
        Message m{};
        MessageTarget* target = nullptr;
        {
            std::lock_guard<std::mutex> g(r.lock);
            if (r.posted.empty()) return;
            m = r.posted.front();
            r.posted.pop_front();
            auto it = r.targets.find(m.handle);
            if (it != r.targets.end()) target = it->second;
        }
        // A window that has gone in the meantime simply misses the message.
        if (target != nullptr) target->HandleMessage(m.msg, m.wParam, m.lParam);
    }
}

// Under the registry's lock: whether a message may be queued now.
bool CanPostLocked(Registry& r, Handle handle) {
    return handle != 0 && r.dispatcher && !QCoreApplication::closingDown() && r.targets.count(handle) != 0;
}

// Under the registry's lock, after queuing: whether this post must queue the
// delivery call for all that waits. The call is queued after the lock is let
// go (Wake): the GUI thread, woken by it, takes that lock at once.
Dispatcher* ClaimWakeLocked(Registry& r) {
    if (r.wakePending || !r.dispatcher) return nullptr;
    r.wakePending = true;
    return r.dispatcher.data();
}

void Wake(Dispatcher* dispatcher) {
    if (dispatcher == nullptr) return;
    // Looked up once: the call is queued at every poll. It carries no data of ours.
    static const QMetaMethod deliver =
        Dispatcher::staticMetaObject.method(Dispatcher::staticMetaObject.indexOfSlot("deliverWaiting()"));
    if (!deliver.invoke(dispatcher, Qt::QueuedConnection)) {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        r.wakePending = false;
    }
}

}  // namespace

bool IsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

Handle RegisterWindow(MessageTarget* target) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    if (!r.dispatcher && QCoreApplication::instance() != nullptr) {
        auto* d = new Dispatcher;
        d->moveToThread(QCoreApplication::instance()->thread());
        // Owned by the application object, so it goes when the application ends.
        d->setParent(QCoreApplication::instance());
        r.dispatcher = d;
        r.wakePending = false;
    }
    Handle h = r.next++;
    r.targets[h] = target;
    return h;
}

void UnregisterWindow(Handle handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.targets.erase(handle);
}

bool PostMessage(Handle handle, unsigned msg, Param wParam, Param lParam) {
    if (handle == 0) return false;
    Registry& r = registry();
    Dispatcher* wake = nullptr;
    {
        std::lock_guard<std::mutex> g(r.lock);
        if (!CanPostLocked(r, handle)) return false;
        r.posted.push_back(Message{handle, msg, wParam, lParam});
        wake = ClaimWakeLocked(r);
    }
    Wake(wake);
    return true;
}

int PostCoalesced(std::span<const Posted> messages) {
    Registry& r = registry();
    int queued = 0;
    Dispatcher* wake = nullptr;
    {
        std::lock_guard<std::mutex> g(r.lock);
        bool added = false;
        for (const Posted& p : messages) {
            if (!CanPostLocked(r, p.handle)) continue;
            ++queued;
            // A waiting one is delivered by the call already on its way.
            const auto waiting = std::find_if(r.posted.begin(), r.posted.end(), [&p](const Message& m) {
                return m.handle == p.handle && m.msg == p.msg && m.wParam == p.wParam;
            });
            if (waiting != r.posted.end()) {
                waiting->lParam = p.lParam;
                continue;
            }
            r.posted.push_back(Message{p.handle, p.msg, p.wParam, p.lParam});
            added = true;
        }
        if (added) wake = ClaimWakeLocked(r);
    }
    Wake(wake);
    return queued;
}

Param SendMessage(Handle handle, unsigned msg, Param wParam, Param lParam) {
    if (!IsGuiThread()) {
        qWarning("SendMessage called off the GUI thread; message %u dropped", msg);
        return 0;
    }
    if (MessageTarget* target = Lookup(handle)) target->HandleMessage(msg, wParam, lParam);
    return 0;
}

}  // namespace winmsg

#include "winmsg.moc"
