#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <map>
#include <mutex>

namespace winmsg {
namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(Handle h, unsigned m, Param w, Param l)
        : QEvent(kMessageEvent), handle(h), msg(m), wParam(w), lParam(l) {}
    Handle handle;
    unsigned msg;
    Param wParam;
    Param lParam;
};

MessageTarget* Lookup(Handle handle);
std::mutex& RegistryLock();

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        // The event was built under the registry lock; taking it before
        // reading (its type included) makes the hand-over visible without
        // relying on Qt's queue.
        bool isMessage = false;
        Handle handle = 0;
        unsigned msg = 0;
        Param wParam = 0, lParam = 0;
        {
            std::lock_guard<std::mutex> g(RegistryLock());
            isMessage = e->type() == kMessageEvent;
            if (isMessage) {
                auto* m = static_cast<MessageEvent*>(e);
                handle = m->handle;
                msg = m->msg;
                wParam = m->wParam;
                lParam = m->lParam;
            }
        }
        if (!isMessage) return QObject::event(e);
        if (MessageTarget* target = Lookup(handle)) target->HandleMessage(msg, wParam, lParam);
        return true;
    }
};

struct Registry {
    std::mutex lock;
    std::map<Handle, MessageTarget*> targets;
    Handle next = 1;
    QPointer<Dispatcher> dispatcher;
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: worker threads may post during exit
    return *r;
}

std::mutex& RegistryLock() { return registry().lock; }

MessageTarget* Lookup(Handle handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.targets.find(handle);
    return it == r.targets.end() ? nullptr : it->second;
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
    QCoreApplication::postEvent(r.dispatcher.data(), new MessageEvent(handle, msg, wParam, lParam));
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
