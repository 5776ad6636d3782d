#include "front/widgetcolour.h"

#include "app/guistate.h"
#include "app/psucommon.h"

#include <QApplication>
#include <QWidget>

namespace {

void SetRole(QWidget* w, QPalette::ColorRole role, std::uint32_t bgr) {
    if (!w) return;
    QPalette pal = w->palette();
    if (bgr == kDefaultColour) {
        pal.setColor(role, QApplication::palette(w).color(role));
    } else {
        pal.setColor(role, ToQColor(bgr));
    }
    w->setPalette(pal);
}

}  // namespace

void SetWidgetColour(QWidget* w, std::uint32_t bgr) {
    if (!w) return;
    w->setAutoFillBackground(true);
    SetRole(w, QPalette::Window, bgr);
}

void SetFontColour(QWidget* w, std::uint32_t bgr) {
    SetRole(w, QPalette::WindowText, bgr);
    SetRole(w, QPalette::Text, bgr);
}

void SetEditColour(QWidget* w, std::uint32_t bgr) { SetRole(w, QPalette::Base, bgr); }
