/*
 * Attaches a child event filter to a line edit that selects all its text on focus-in, except for
 * mouse and popup focus. The filter's object name lets a second call find it and install nothing.
 */
#include "gui/editfocus.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace {

const QString kFilterName = QStringLiteral("SelectOnFocus");

class SelectOnFocusFilter : public QObject {
public:
    explicit SelectOnFocusFilter(QLineEdit* edit) : QObject(edit) { setObjectName(kFilterName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason) return false;
        // Before the edit's own handling, which keeps a selection it finds.
        static_cast<QLineEdit*>(watched)->selectAll();
        // Returning false lets the edit still receive and handle the focus event.
        return false;
    }
};

}  // namespace

void SelectTextOnFocus(QLineEdit* edit) {
    if (edit == nullptr || edit->findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly)) return;
    edit->installEventFilter(new SelectOnFocusFilter(edit));
}
