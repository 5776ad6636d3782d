/*
 * An event filter turns a left-button release or double click on a label into a call of a stored
 * handler. Install makes the label the filter's parent, so the filter is deleted with the label.
 */
#include "front/labelclicks.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

LabelClicks::LabelClicks(QObject* parent, std::function<void()> click, std::function<void()> doubleClick)
    : QObject(parent), click_(std::move(click)), doubleClick_(std::move(doubleClick)) {}

void LabelClicks::Install(QWidget* label, std::function<void()> click, std::function<void()> doubleClick) {
    label->installEventFilter(new LabelClicks(label, std::move(click), std::move(doubleClick)));
}

bool LabelClicks::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const auto& handler = type == QEvent::MouseButtonRelease ? click_ : doubleClick_;
        if (handler) {
            handler();
            // Returning true consumes the event. Other buttons or an empty handler fall through to
            // the base filter.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
