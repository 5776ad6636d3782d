#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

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

void DeliverOne();

// Lives on the GUI thread and delivers one queued message per call. The call
// is queued by name, so Qt builds it entirely in its own code and nothing the
// posting thread wrote is read outside our lock.
class Dispatcher : public QObject {
    Q_OBJECT
public slots:
    void deliverOne() { DeliverOne(); }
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

void DeliverOne() {
    Registry& r = registry();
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
    std::lock_guard<std::mutex> g(r.lock);
    if (!r.dispatcher || QCoreApplication::closingDown() || r.targets.count(handle) == 0) return false;
    r.posted.push_back(Message{handle, msg, wParam, lParam});
    // One delivery call per message keeps them in posting order; the call
    // carries no data of ours.
    QMetaObject::invokeMethod(r.dispatcher.data(), "deliverOne", Qt::QueuedConnection);
    return true;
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
