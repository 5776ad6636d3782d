/*
 * Installs one application-wide event filter. After a quiet period without input, it stops the
 * text cursor blinking by setting the flash time to 0. The next key, click, wheel, input-method or
 * focus event restores the flash time read at construction.
 */
#include "gui/caretblink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CaretBlinkTimeout* CaretBlinkTimeout::Install(int timeoutMs) {
    auto* blink = new CaretBlinkTimeout(timeoutMs);
    QCoreApplication::instance()->installEventFilter(blink);
    return blink;
}

CaretBlinkTimeout::CaretBlinkTimeout(int timeoutMs)
    : QObject(QCoreApplication::instance()), flashTimeMs_(QGuiApplication::styleHints()->cursorFlashTime()) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(timeoutMs);
    connect(&quiet_, &QTimer::timeout, this, &CaretBlinkTimeout::Stop);
    // A desktop that does not blink at all leaves the timer idle and the filter without effect.
    if (flashTimeMs_ > 0) quiet_.start();
}

bool CaretBlinkTimeout::Blinking() const { return QGuiApplication::styleHints()->cursorFlashTime() > 0; }

void CaretBlinkTimeout::Stop() {
    // Editors show their cursor steadily when the flash time becomes 0.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

bool CaretBlinkTimeout::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        if (flashTimeMs_ > 0) {
            if (!Blinking()) QGuiApplication::styleHints()->setCursorFlashTime(flashTimeMs_);
            quiet_.start();
        }
        break;
    default:
        break;
    }
    // The filter only observes: every event still reaches its target.
    return QObject::eventFilter(watched, event);
}
