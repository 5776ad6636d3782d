#include "gui/tabpagebackdrop.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace {

bool EveryPixelIs(const QImage& image, QRgb pixel) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(line, line + image.width(), [pixel](QRgb p) { return p == pixel; })) return false;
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
    return *fill;
}

bool TabPageBackdrop::eventFilter(QObject* watched, QEvent* event) {
    if (looking_) return false;  // the events the look itself causes
    if (watched == tabs_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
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
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) p.fillRect(r, *fill);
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
        const std::optional<QColor> colour = UniformColourUnder(page);
        if (colour) fills_.insert(page, *colour);
        // Opaque only while it fills all of itself.
        page->setAttribute(Qt::WA_OpaquePaintEvent, colour.has_value());
    }
    looking_ = false;
}

std::optional<QColor> TabPageBackdrop::UniformColourUnder(QWidget* page) const {
    QTabWidget* tabs = Tabs();
    // Only a page in the stack the tab widget shows, with room, at its place.
    if (!tabs || page->autoFillBackground() || page->size().isEmpty() || !tabs->isAncestorOf(page))
        return std::nullopt;
    // What a widget paints itself where the page lies, without its children
    // or what lies behind it.
    const auto paintedUnder = [page](QWidget* widget) {
        QImage under(page->size(), QImage::Format_ARGB32_Premultiplied);
        under.fill(Qt::transparent);
        widget->render(&under, QPoint(0, 0), QRegion(QRect(page->mapTo(widget, QPoint(0, 0)), page->size())),
                       QWidget::RenderFlags());
        return under;
    };
    // The stack between the tab widget and the page paints nothing of its own.
    for (QWidget* between = page->parentWidget(); between != tabs; between = between->parentWidget()) {
        if (between->autoFillBackground() || !EveryPixelIs(paintedUnder(between), 0)) return std::nullopt;
    }
    const QImage under = paintedUnder(tabs);
    const QRgb first = under.pixel(0, 0);
    if (qAlpha(first) != 255 || !EveryPixelIs(under, first)) return std::nullopt;
    return QColor::fromRgb(first);
}
