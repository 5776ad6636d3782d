#include "chart/chartlabels.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cstring>

namespace chart {

namespace {

std::size_t PixelsOf(const QRect& r) { return static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()); }

}  // namespace

const std::vector<QRect>& ChartLabels::TakeOff(QImage& image) {
    if (image.depth() != 32) covered_.clear();
    // Newest first, so that overlapping labels give back what lay under the first.
    std::size_t end = under_.size();
    for (auto it = covered_.rbegin(); it != covered_.rend(); ++it) {
        const QRect& r = *it;
        const QRgb* from = under_.data() + (end -= PixelsOf(r));
        for (int y = r.top(); y <= r.bottom(); ++y, from += r.width())
            std::memcpy(reinterpret_cast<QRgb*>(image.scanLine(y)) + r.left(), from,
                        static_cast<std::size_t>(r.width()) * sizeof(QRgb));
    }
    return covered_;
}

void ChartLabels::Begin(QImage& image, QPainter& painter, const QFont& font, const QColor& background) {
    image_ = &image;
    painter_ = &painter;
    painter.setFont(font);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(background);
    const QFontMetrics metrics = painter.fontMetrics();
    ascent_ = metrics.ascent();
    height_ = metrics.height();
    exactAscent_ = QFontMetricsF(painter.font(), painter.device()).ascent();
    covered_.clear();
    under_.clear();
}

void ChartLabels::Put(int slot, QPoint at, const QString& text, const QColor& colour) {
    if (slot < 0 || slot >= kSlots) return;
    Kept& kept = kept_[static_cast<std::size_t>(slot)];
    if (kept.text.text() != text || kept.font != painter_->font()) {
        kept.text.setTextFormat(Qt::PlainText);
        kept.text.setText(text);
        kept.font = painter_->font();
        kept.width = painter_->fontMetrics().horizontalAdvance(text);
    }
    Cover(at, kept.width);
    painter_->setPen(colour);
    // A static text hangs from its top, a drawn one stands on its whole-pixel
    // baseline: the same baseline for both.
    painter_->drawStaticText(QPointF(at.x(), at.y() + ascent_ - exactAscent_), kept.text);
}

void ChartLabels::PutChanging(QPoint at, const QString& text, const QColor& colour) {
    Cover(at, painter_->fontMetrics().horizontalAdvance(text));
    painter_->setPen(colour);
    painter_->drawText(QPoint(at.x(), at.y() + ascent_), text);
}

void ChartLabels::Cover(QPoint at, int width) {
    // Room for glyphs that reach beyond their background.
    const int margin = height_ / 4 + 2;
    const QRect r = QRect(at, QSize(width, height_)).adjusted(-margin, -margin, margin, margin) & image_->rect();
    if (r.isEmpty() || image_->depth() != 32) return;
    covered_.push_back(r);
    const std::size_t start = under_.size();
    under_.resize(start + PixelsOf(r));
    QRgb* to = under_.data() + start;
    for (int y = r.top(); y <= r.bottom(); ++y, to += r.width())
        std::memcpy(to, reinterpret_cast<const QRgb*>(image_->constScanLine(y)) + r.left(),
                    static_cast<std::size_t>(r.width()) * sizeof(QRgb));
}

}  // namespace chart
