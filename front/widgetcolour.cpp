/*
 * Sets one palette role of a widget to a given colour or, for kDefaultColour, to the application
 * palette's colour for that widget. The palette is written only when it does not already hold that
 * colour. KeptColour skips the call entirely while neither its colour nor, for the default, the
 * application palette has changed.
 */
#include "front/widgetcolour.h"

#include "gui/guistate.h"
#include "app/psucommon.h"

#include <QApplication>
#include <QWidget>

namespace {

// Whether the palette already holds this plain colour in every group.
bool Holds(const QPalette& pal, QPalette::ColorRole role, const QColor& colour) {
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // A role that is only inherited does not count as held, so it is written once.
        if (!pal.isBrushSet(group, role)) return false;
        const QBrush& brush = pal.brush(group, role);
        if (brush.style() != Qt::SolidPattern || brush.color() != colour) return false;
    }
    return true;
}

void SetRole(QWidget* w, QPalette::ColorRole role, std::uint32_t bgr) {
    if (!w) return;
    const QColor colour = bgr == kDefaultColour ? QApplication::palette(w).color(role) : ToQColor(bgr);
    QPalette pal = w->palette();
    // The same colour again: a new palette would only cost a repaint.
    if (Holds(pal, role, colour)) return;
    pal.setColor(role, colour);
    w->setPalette(pal);
}

}  // namespace

void SetWidgetColour(QWidget* w, std::uint32_t bgr) {
    if (!w) return;
    // Without automatic fill, the Window role would not be painted behind the widget.
    w->setAutoFillBackground(true);
    SetRole(w, QPalette::Window, bgr);
}

void SetFontColour(QWidget* w, std::uint32_t bgr) {
    SetRole(w, QPalette::WindowText, bgr);
    SetRole(w, QPalette::Text, bgr);
}

void SetEditColour(QWidget* w, std::uint32_t bgr) { SetRole(w, QPalette::Base, bgr); }

void KeptColour::Set(QWidget* w, std::uint32_t bgr) {
    // A fixed colour records key 0, so only a default colour is applied again after the
    // application palette changes.
    const qint64 appPalette = bgr == kDefaultColour ? QGuiApplication::palette().cacheKey() : 0;
    if (bgr_ == bgr && appPalette_ == appPalette) return;
    set_(w, bgr);
    bgr_ = bgr;
    appPalette_ = appPalette;
}
