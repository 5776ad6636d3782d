// Where a widget meets its window's device pixels: a place near the origin
// that lies the same fraction of a device pixel in, at every ratio.
#include "gui/devicegrid.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <optional>

namespace {

TEST(DeviceGridOffset, KeepsTheFractionOfADevicePixel) {
    struct Case {
        qreal ratio;
        QPoint place;  // in the window, through a parent at (5, 2)
        std::optional<QPoint> offset;
    };
    const Case cases[] = {
        {1, {13, 11}, QPoint(0, 0)},
        {2, {13, 11}, QPoint(0, 0)},
        {3, {13, 11}, QPoint(0, 0)},
        {1.5, {13, 11}, QPoint(1, 1)},
        {1.5, {12, 10}, QPoint(0, 0)},
        {1.25, {13, 11}, QPoint(1, 3)},
        {1.75, {14, 7}, QPoint(2, 3)},
        {2.5, {13, 11}, QPoint(1, 1)},
        {1.1, {13, 11}, QPoint(13, 11)},  // rounded in binary: the place itself
        {1.25, {-3, 4}, std::nullopt},    // left of the window
        {1.1, {3, -4}, std::nullopt},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* parent = new QWidget(&window);
        parent->move(5, 2);
        auto* widget = new QWidget(parent);
        widget->move(c.place - QPoint(5, 2));
        EXPECT_EQ(DeviceGridOffset(*widget, c.ratio), c.offset)
            << c.ratio << " at " << c.place.x() << "," << c.place.y();
    }
}

}  // namespace
