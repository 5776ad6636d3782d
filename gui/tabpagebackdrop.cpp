#include "gui/tabpagebackdrop.h"

#include "gui/devicegrid.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

bool EveryPixelIs(const QImage& image, const QRect& area, QRgb pixel) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(line + area.left(), line + area.right() + 1, [pixel](QRgb p) { return p == pixel; }))
            return false;
    }
    return true;
}

}  // namespace

TabPageBackdrop::TabPageBackdrop(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) {
    tabs->installEventFilter(this);
    for (int i = 0; i < tabs->count(); ++i) tabs->widget(i)->installEventFilter(this);
    LookSoon();
}

QTabWidget* TabPageBackdrop::Tabs() const { return qobject_cast<QTabWidget*>(tabs_.data()); }

std::optional<QColor> TabPageBackdrop::FillOf(const QWidget* page) const {
    const auto fill = fills_.constFind(page);
    if (fill == fills_.constEnd()) return std::nullopt;
    return fill->colour;
}

bool TabPageBackdrop::StillMeetsTheGrid(const QWidget* page, qreal ratio, const Fill& fill) {
    return ratio == fill.ratio && DeviceGridOffset(*page, ratio) == fill.grid;
}

bool TabPageBackdrop::eventFilter(QObject* watched, QEvent* event) {
    if (looking_) return false;  // the events the look itself causes
    if (watched == tabs_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        case QEvent::DevicePixelRatioChange:
#endif
        case QEvent::LayoutRequest: LookSoon(); break;
        default: break;
        }
        return false;
    }
    if (event->type() == QEvent::Paint) {
        auto* page = static_cast<QWidget*>(watched);
        const auto fill = fills_.constFind(page);
        if (fill != fills_.constEnd()) {
            // Before the page's own painting, as an autofilled background.
            QPainter p(page);
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) p.fillRect(r, fill->colour);
            // A widget's painter scales to device pixels by the ratio alone.
            if (!StillMeetsTheGrid(page, p.deviceTransform().m11(), *fill)) {
                // Found on other device pixels (another screen, another place):
                // the frame under the page painted again, then a new look.
                LookSoon();
                if (QTabWidget* tabs = Tabs()) tabs->update(QRect(page->mapTo(tabs, QPoint(0, 0)), page->size()));
            }
        }
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        LookSoon();
    }
    return false;
}

void TabPageBackdrop::LookSoon() {
    // Until the look, the pages paint as they did without it: a new place
    // may lie over the frame's edge.
    Forget();
    if (lookPending_) return;
    lookPending_ = true;
    QTimer::singleShot(0, this, [this] {
        lookPending_ = false;
        Look();
    });
}

void TabPageBackdrop::Forget() {
    fills_.clear();
    QTabWidget* tabs = Tabs();
    if (!tabs) return;
    for (int i = 0; i < tabs->count(); ++i) tabs->widget(i)->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TabPageBackdrop::Look() {
    QTabWidget* tabs = Tabs();
    if (!tabs) return;
    looking_ = true;
    fills_.clear();
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        const std::optional<Fill> fill = UniformColourUnder(page);
        if (fill) fills_.insert(page, *fill);
        // Opaque only while it fills all of itself.
        page->setAttribute(Qt::WA_OpaquePaintEvent, fill.has_value());
    }
    looking_ = false;
}

std::optional<TabPageBackdrop::Fill> TabPageBackdrop::UniformColourUnder(QWidget* page) const {
    QTabWidget* tabs = Tabs();
    // Only a page in the stack the tab widget shows, with room, at its place.
    if (!tabs || page->autoFillBackground() || page->size().isEmpty() || !tabs->isAncestorOf(page))
        return std::nullopt;
    // Rendered at the screen's ratio, meeting the device pixels as the window
    // does: at 1.5 or 2 a frame line may reach into the page's first or last
    // device row.
    const qreal ratio = page->devicePixelRatioF();
    const std::optional<QPoint> at = DeviceGridOffset(*page, ratio);
    if (!at) return std::nullopt;
    const QPointF from = QPointF(*at) * ratio;
    const QPointF to = QPointF(*at + QPoint(page->width(), page->height())) * ratio;
    // Every device pixel the page touches, whole or in part.
    const QRect area(QPoint(static_cast<int>(std::floor(from.x())), static_cast<int>(std::floor(from.y()))),
                     QPoint(static_cast<int>(std::ceil(to.x())) - 1, static_cast<int>(std::ceil(to.y())) - 1));
    // What a widget paints itself where the page lies, without its children
    // or what lies behind it.
    const auto paintedUnder = [&](QWidget* widget) {
        QImage under(area.right() + 1, area.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
        under.setDevicePixelRatio(ratio);
        under.fill(Qt::transparent);
        widget->render(&under, *at, QRegion(QRect(page->mapTo(widget, QPoint(0, 0)), page->size())),
                       QWidget::RenderFlags());
        return under;
    };
    // The stack between the tab widget and the page paints nothing of its own.
    for (QWidget* between = page->parentWidget(); between != tabs; between = between->parentWidget()) {
        if (between->autoFillBackground() || !EveryPixelIs(paintedUnder(between), area, 0)) return std::nullopt;
    }
    // A device pixel the frame leaves out stays transparent, one it draws a
    // line on takes another colour: either way no fill.
    const QImage under = paintedUnder(tabs);
    const QRgb first = under.pixel(area.topLeft());
    if (qAlpha(first) != 255 || !EveryPixelIs(under, area, first)) return std::nullopt;
    return Fill{QColor::fromRgb(first), ratio, *at};
}
