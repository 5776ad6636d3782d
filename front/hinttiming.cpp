/*
 * Wraps the current application style in a proxy that changes only the tooltip wake-up delay, and
 * sets the tooltip duration on each widget under a root.
 */
#include "front/hinttiming.h"

#include <QApplication>
#include <QWidget>

int HintTimingStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay) return kHintPauseMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ApplyHintTiming(QWidget* root) {
    // The cast check installs the proxy only once across repeated calls.
    if (qobject_cast<HintTimingStyle*>(QApplication::style()) == nullptr)
        QApplication::setStyle(new HintTimingStyle(QApplication::style()->name()));
    root->setToolTipDuration(HintTimingStyle::kHintHidePauseMs);
    for (QWidget* w : root->findChildren<QWidget*>()) w->setToolTipDuration(HintTimingStyle::kHintHidePauseMs);
}
