#include "gui/devicegrid.h"

#include <QWidget>

#include <cmath>

namespace {

// The fewest logical pixels that span whole device pixels, where a ratio of
// a few binary places makes every place it multiplies exact: 1 at a whole
// ratio, 2 at 1.5, 4 at 1.25. None at a ratio such as 1.1, whose products
// are rounded: there only the widget's own place gives the window's pixels.
std::optional<int> GridPeriod(qreal ratio) {
    for (int period = 1; period <= 64; period *= 2) {
        const qreal span = period * ratio;
        if (span == std::floor(span)) return period;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QPoint> DeviceGridOffset(const QWidget& widget, qreal ratio) {
    const std::optional<int> period = GridPeriod(ratio);
    if (period == 1) return QPoint(0, 0);
    const QPoint place = widget.mapTo(widget.window(), QPoint(0, 0));
    if (place.x() < 0 || place.y() < 0) return std::nullopt;
    if (!period) return place;
    return QPoint(place.x() % *period, place.y() % *period);
}
