/*
 * Finds which pixels of the group box its style actually paints, so that paintEvent can skip
 * repaints that touch none of them. Ink draws the box once onto a transparent image. Each run of
 * non-transparent pixels becomes a logical-pixel rectangle widened by kMargin. The region is
 * cached under an InkKey of everything that can change the drawing, and any change to that key
 * draws the box again.
 */
#include "front/sparsegroupbox.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <cmath>

namespace {
// Around every drawn pixel: text drawn on the screen may be smoothed a pixel
// wider than on the transparent image the ink is found on.
constexpr int kMargin = 2;
}  // namespace

SparseGroupBox::InkKey SparseGroupBox::KeyNow() const {
    return {size(),      title(),
            isCheckable(), isChecked(),
            isEnabled(), isActiveWindow(),
            hasFocus(),  palette().cacheKey(),
            font(),      style(),
            devicePixelRatioF()};
}

QRegion SparseGroupBox::Ink() {
    const InkKey key = KeyNow();
    // Same size, title, state, palette, font, style and ratio as last time: the stored region
    // still holds.
    if (inkKnown_ && key == inkKey_) return ink_;
    // The box drawn alone, as QGroupBox draws it, on a transparent image.
    const qreal ratio = key.ratio > 0 ? key.ratio : 1.0;
    QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // Pen, brush and font as a painter begun on the widget itself would start, so the style
        // paints the same pixels here.
        p.setPen(palette().color(foregroundRole()));
        p.setBrush(palette().brush(backgroundRole()));
        p.setFont(font());
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &p, this);
    }
    QRegion ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width();) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width() && qAlpha(line[x]) != 0) ++x;
            // Device pixels are rounded outward back to logical ones: at ratio 1.5 a run from x 3
            // to 7 on row 4 gives left 2−2=0, right 5+2=7, top 2−2=0 and bottom 4+2=6.
            const int left = static_cast<int>(std::floor(start / ratio)) - kMargin;
            const int right = static_cast<int>(std::ceil(x / ratio)) + kMargin;
            const int top = static_cast<int>(std::floor(y / ratio)) - kMargin;
            const int bottom = static_cast<int>(std::ceil((y + 1) / ratio)) + kMargin;
            ink += QRect(left, top, right - left, bottom - top);
        }
    }
    inkKnown_ = true;
    inkKey_ = key;
    ink_ = ink;
    return ink_;
}

void SparseGroupBox::paintEvent(QPaintEvent* event) {
    if (!event->region().intersects(Ink())) return;
    QGroupBox::paintEvent(event);
}
