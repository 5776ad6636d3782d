/*
 * Draws the chart's labels onto a 32-bit picture and keeps what lay under them, so a later paint
 * on the same picture can put those pixels back. Each label's rectangle is appended to covered_
 * and its pixels to the flat buffer under_, in drawing order. Range labels in a slot are rendered
 * once into their own picture and copied after that, while the span label is drawn fresh each
 * time. A paint calls TakeOff and then Begin, or TakeOffChanging and then Resume, then Put and
 * PutChanging, and last AddChanged to learn what the labels altered.
 */
#include "chart/chartlabels.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>

namespace chart {

namespace {

// Counted in size_t so a large rectangle cannot overflow int; a 100 by 20 rectangle takes 2000
// entries of under_.
std::size_t PixelsOf(const QRect& r) { return static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()); }

// The smallest rectangle holding the pixels of picture that are not transparent.
QRect Opaque(const QImage& picture) {
    // The bounds start inverted, so right stays -1 when every pixel is transparent and a null
    // rectangle comes back; pixels at (3,5) and (9,7) alone give the rectangle from (3,5) to
    // (9,7).
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Puts the pixels kept at from back into r of image.
void PutBack(QImage& image, const QRect& r, const QRgb* from) {
    // from moves on one rectangle width per row, matching the row-by-row layout Cover wrote.
    for (int y = r.top(); y <= r.bottom(); ++y, from += r.width())
        std::memcpy(reinterpret_cast<QRgb*>(image.scanLine(y)) + r.left(), from,
                    static_cast<std::size_t>(r.width()) * sizeof(QRgb));
}

}  // namespace

void ChartLabels::TakeOff(QImage& image) {
    takenOff_.clear();
    // Cover saves pixels only on 32-bit images, so on any other depth nothing is put back and
    // takenOff_ stays empty.
    if (image.depth() == 32) {
        // Newest first, so that overlapping labels give back what lay under the first.
        std::size_t end = underUsed_;
        for (auto it = covered_.rbegin(); it != covered_.rend(); ++it) {
            end -= PixelsOf(it->rect);
            PutBack(image, it->rect, under_.data() + end);
        }
        // The rectangles put back are kept in takenOff_ for AddChanged.
        std::swap(takenOff_, covered_);
    }
    covered_.clear();
    underUsed_ = 0;
}

void ChartLabels::TakeOffChanging(QImage& image) {
    takenOff_.clear();
    // Only the range labels still in place are marked unchanged below, so AddChanged reports just
    // the span label's rectangles.
    unchanged_.fill(false);
    // The span label is drawn last: what lay under it is on top of the pile.
    while (!covered_.empty() && covered_.back().slot < 0) {
        underUsed_ -= PixelsOf(covered_.back().rect);
        PutBack(image, covered_.back().rect, under_.data() + underUsed_);
        takenOff_.push_back(covered_.back());
        covered_.pop_back();
    }
    // Range labels left on the picture count as unchanged, so their rectangles are left out of the
    // changed region.
    for (const Covered& c : covered_) unchanged_[static_cast<std::size_t>(c.slot)] = true;
}

bool ChartLabels::RangeLabelsMeet(const QRect& r) const {
    // The span label (slot below zero) is ignored.
    return std::any_of(covered_.begin(), covered_.end(),
                       [&r](const Covered& c) { return c.slot >= 0 && c.rect.intersects(r); });
}

void ChartLabels::Resume(QImage& image, QPainter& painter, const QFont& font, const QColor& background) {
    // covered_, underUsed_ and unchanged_ are kept, so the span label covered next lands on top of
    // the remaining pile.
    SetUp(image, painter, font, background);
}

void ChartLabels::Begin(QImage& image, QPainter& painter, const QFont& font, const QColor& background) {
    SetUp(image, painter, font, background);
    // The pile is emptied: the pixels under the last labels must already be put back, or the
    // picture painted anew.
    covered_.clear();
    underUsed_ = 0;
    unchanged_.fill(false);
}

void ChartLabels::SetUp(QImage& image, QPainter& painter, const QFont& font, const QColor& background) {
    image_ = &image;
    painter_ = &painter;
    background_ = background;
    painter.setFont(font);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(background);
    // Asked of the font engine at every paint they cost more than the labels' copies.
    const Metrics::Key key{font, image.logicalDpiX(), image.logicalDpiY()};
    if (!metrics_.known || !(metrics_.key == key)) {
        const QFontMetrics metrics = painter.fontMetrics();
        metrics_ = {true, key, metrics.ascent(), metrics.height(),
                    std::max(metrics.maxWidth(), metrics.averageCharWidth() * 2)};
    }
    // A height of 16 gives a margin of 6.
    margin_ = metrics_.height / 4 + 2;
}

void ChartLabels::Render(Rendered& label) const {
    // Six characters with widest 12, height 16 and margin 6 give an 84 by 28 picture.
    const QSize size(static_cast<int>(label.text.size()) * metrics_.widest + 2 * margin_, metrics_.height + 2 * margin_);
    const auto draw = [&](QImage& picture) {
        QPainter p(&picture);
        p.setFont(label.font);
        p.setPen(label.colour);
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(label.background);
        p.drawText(QPoint(margin_, margin_ + metrics_.ascent), label.text);
    };
    // What the text fills: its background and the glyphs that reach beyond it.
    QImage probe(size, QImage::Format_ARGB32_Premultiplied);
    // Transparent, so Opaque finds exactly the pixels that the background and the glyphs fill.
    probe.fill(Qt::transparent);
    draw(probe);
    label.drawn = Opaque(probe);
    // The label as the chart's own picture would have it drawn on the background.
    label.picture = QImage(size, label.format);
    label.picture.fill(label.background);
    draw(label.picture);
}

void ChartLabels::Put(int slot, QPoint at, const QString& text, const QColor& colour) {
    // Slots outside 0 to kSlots-1 are ignored.
    if (slot < 0 || slot >= kSlots) return;
    Rendered& label = rendered_[static_cast<std::size_t>(slot)];
    // Cleared first, so a label clipped away this paint reports no place.
    const QRect lastPut = std::exchange(label.put, QRect());
    bool rendered = false;
    // Rendered again only when the text, font, colour, background or image format differs from the
    // last render.
    if (label.text != text || label.font != painter_->font() || label.colour != colour ||
        label.background != background_ || label.format != image_->format()) {
        rendered = true;
        label.text = text;
        label.font = painter_->font();
        label.colour = colour;
        label.background = background_;
        label.format = image_->format();
        Render(label);
    }
    // The corner is pulled back by the margin so the text itself starts at `at`.
    const QPoint corner = at - QPoint(margin_, margin_);
    const QRect r = label.drawn.translated(corner) & image_->rect();
    if (r.isEmpty()) return;
    // Covered before drawing, so the pixels saved are those under the label.
    Cover(r, slot);
    painter_->drawImage(r.topLeft(), label.picture, r.translated(-corner));
    label.put = r;
    // The same text copied again to the same rectangle counts as unchanged.
    unchanged_[static_cast<std::size_t>(slot)] = !rendered && r == lastPut;
}

void ChartLabels::PutChanging(QPoint at, const QString& text, const QColor& colour) {
    // No rendering is kept: the area is estimated from the text length times widest, plus the
    // margin, clipped to the image.
    Cover(QRect(at, QSize(static_cast<int>(text.size()) * metrics_.widest, metrics_.height))
                  .adjusted(-margin_, -margin_, margin_, margin_) &
              image_->rect(),
          -1);
    painter_->setPen(colour);
    changingText_.Draw(*painter_, QPoint(at.x(), at.y() + metrics_.ascent), text);
}

void ChartLabels::AddChanged(QRegion& changed) const {
    // A label row at a time: a union of many rectangles costs more than the
    // few pixels between the labels.
    std::vector<QRect> rows;
    for (const auto* rects : {&takenOff_, &covered_}) {
        // Both the rectangles put back and those covered now may differ from the picture before.
        for (const auto& [r, slot] : *rects) {
            // Taken off and copied again over all it covered: as it was.
            if (Unchanged(slot)) continue;
            // A rectangle joins the first row it overlaps vertically: labels spanning y 4 to 30
            // and 10 to 36 merge into one band.
            const auto row = std::find_if(rows.begin(), rows.end(), [&r](const QRect& row) {
                return r.top() <= row.bottom() && r.bottom() >= row.top();
            });
            if (row == rows.end())
                rows.push_back(r);
            else
                *row |= r;
        }
    }
    for (const QRect& row : rows) changed += row;
}

void ChartLabels::Cover(const QRect& r, int slot) {
    // Empty rectangles and images that are not 32-bit are not saved.
    if (r.isEmpty() || image_->depth() != 32) return;
    covered_.push_back({r, slot});
    const std::size_t start = underUsed_;
    underUsed_ += PixelsOf(r);
    // under_ grows but never shrinks; underUsed_ marks how much of it this paint uses.
    if (under_.size() < underUsed_) under_.resize(underUsed_);
    QRgb* to = under_.data() + start;
    for (int y = r.top(); y <= r.bottom(); ++y, to += r.width())
        std::memcpy(to, reinterpret_cast<const QRgb*>(image_->constScanLine(y)) + r.left(),
                    static_cast<std::size_t>(r.width()) * sizeof(QRgb));
}

}  // namespace chart
