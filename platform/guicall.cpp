#include "platform/guicall.h"

#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace guicall {

bool RunOnGuiThreadAndWait(const std::function<void()>& fn) {
    if (winmsg::IsGuiThread()) {
        fn();
        return true;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QCoreApplication::closingDown()) return false;
    return QMetaObject::invokeMethod(app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

}  // namespace guicall
