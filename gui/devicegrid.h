#pragma once
// Where a widget meets its window's device pixels. At a fractional device
// pixel ratio a widget may begin part way into a device pixel, and what it
// paints lands on the pixels by that fraction: a rendering meant to give the
// window's pixels begins at the same fraction.

#include <QPoint>

#include <optional>

class QWidget;

// A place, in logical pixels and near the origin, at which the widget drawn
// into an image of the given ratio meets the device pixels as it does in
// its window: (0, 0) at a whole ratio, the widget's place in its window when
// no smaller one does, none when that place lies left of or above the window.
std::optional<QPoint> DeviceGridOffset(const QWidget& widget, qreal ratio);
