#include "chart/chartlabels.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace chart {

namespace {

// Room around a label's background for glyphs that reach beyond it.
constexpr int kMargin = 8;

// Pictures whose pixels are 32-bit words can have parts kept and put back.
bool Keepable(const QImage& image) { return image.depth() == 32; }

void SaveArea(const QImage& image, const QRect& area, std::vector<QRgb>& buffer) {
    buffer.resize(static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()));
    QRgb* to = buffer.data();
    for (int y = area.top(); y <= area.bottom(); ++y, to += area.width())
        std::memcpy(to, reinterpret_cast<const QRgb*>(image.constScanLine(y)) + area.left(),
                    static_cast<std::size_t>(area.width()) * sizeof(QRgb));
}

void RestoreArea(QImage& image, const QRect& area, const std::vector<QRgb>& buffer) {
    const QRgb* from = buffer.data();
    for (int y = area.top(); y <= area.bottom(); ++y, from += area.width())
        std::memcpy(reinterpret_cast<QRgb*>(image.scanLine(y)) + area.left(), from,
                    static_cast<std::size_t>(area.width()) * sizeof(QRgb));
}

}  // namespace

void ChartLabels::Want(int slot, QPoint at, const QString& text, const QColor& colour) {
    if (slot >= 0 && slot < kSlots) wanted_.push_back({slot, at, text, colour});
}

bool ChartLabels::Prepare(Label& label, const Wanted& w) {
    if (label.text == w.text && label.font == font_ && label.colour == w.colour && label.background == background_)
        return false;
    label.text = w.text;
    label.font = font_;
    label.colour = w.colour;
    label.background = background_;
    Render(label);
    return true;
}

QSize ChartLabels::RoomFor(const QString& text) const {
    // Enough for any text of its length, with the margin all round.
    return {static_cast<int>(text.size()) * widest_ + 2 * kMargin, height_ + 2 * kMargin};
}

QPainter& ChartLabels::CleanPainter(Label& label, QSize size) {
    if (!label.painter || label.picture.size() != size) {
        label.painter.reset();
        label.picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        label.picture.fill(Qt::transparent);
        label.painter = std::make_unique<QPainter>(&label.picture);
        label.painter->setFont(font_);
    } else {
        // Raster painting goes straight to the pixels: they can be cleared beside it.
        for (int y = label.used.top(); y <= label.used.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(label.picture.scanLine(y)) + label.used.left(), label.used.width(), 0);
    }
    label.used = QRect();
    return *label.painter;
}

ChartLabels::Rendered ChartLabels::RenderOpaque(Label& label) {
    // Drawn opaquely, the text fills its own background, laid out once.
    const QString& text = label.text;
    const QSize size = RoomFor(text);
    QPainter& p = CleanPainter(label, size);
    if (p.pen().color() != label.colour) p.setPen(label.colour);
    const QPoint baseline(kMargin, kMargin + ascent_);
    // Only what was written can be other than transparent.
    QRect written = monospaced_.Compose(label.picture, baseline, text, label.colour, background_);
    if (written.isEmpty()) {
        if (!monospaced_.Draw(p, baseline, text, background_)) {
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(background_);
            p.drawText(baseline, text);
            p.setBackgroundMode(Qt::TransparentMode);
        }
        written = label.picture.rect();
    }
    const QImage& picture = label.picture;
    // Text that stays on its background: every pixel drawn is opaque and
    // they form one rectangle.
    Rendered r;
    long long opaque = 0;
    bool partial = false;
    int left = size.width(), right = -1, top = size.height(), bottom = -1;
    for (int y = written.top(); y <= written.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = written.left(); x <= written.right(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            if (alpha == 255)
                ++opaque;
            else
                partial = true;
        }
    }
    if (right >= 0) r.drawn = QRect(QPoint(left, top), QPoint(right, bottom));
    label.used = r.drawn;
    r.boxed = !partial && opaque == static_cast<long long>(r.drawn.width()) * r.drawn.height();
    return r;
}

QRect ChartLabels::CoverAt(const Label& label, QPoint at) const {
    return label.drawn.translated(at - QPoint(kMargin, kMargin));
}

void ChartLabels::Render(Label& label) {
    const Rendered r = RenderOpaque(label);
    label.drawn = r.drawn;
    if (!r.boxed) {
        // A glyph reaches past its background: it is drawn on the background
        // there too, so that the label is one opaque rectangle to copy.
        QPainter& p = *label.painter;
        p.fillRect(label.picture.rect(), background_);
        label.used = label.picture.rect();
        p.drawText(QPoint(kMargin, kMargin + ascent_), label.text);
    }
}

const QFont& ChartLabels::OnPictures(const QFont& font) {
    // A font leaves open what a picture's painter fills in (its size, for
    // one): measure and render with what a painter would draw.
    if (!(font == givenFont_) || !fontResolved_) {
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&probe);
        p.setFont(font);
        givenFont_ = font;
        font_ = p.font();
        fontResolved_ = true;
        const QFontMetrics metrics = p.fontMetrics();
        ascent_ = metrics.ascent();
        height_ = metrics.height();
        widest_ = std::max(metrics.maxWidth(), metrics.averageCharWidth() * 2);
        monospaced_.SetFont(font_);
        for (Label& label : labels_) label.painter.reset();
    }
    return font_;
}

void ChartLabels::StartAfresh(const QFont& font, const QColor& background) {
    OnPictures(font);
    background_ = background;
    for (const Wanted& w : wanted_) Prepare(labels_[static_cast<std::size_t>(w.slot)], w);
    for (Label& label : labels_) label.onPicture = false;
    drawn_.clear();
    restored_.clear();
    redraw_.fill(true);
}

void ChartLabels::StartGoingOn(QImage& image, const QRegion& tracesToChange, const QFont& font,
                               const QColor& background) {
    OnPictures(font);
    background_ = background;
    redraw_.fill(false);
    std::array<bool, kSlots> wanted{};
    std::array<QRect, kSlots> newCover{};
    for (const Wanted& w : wanted_) {
        Label& label = labels_[static_cast<std::size_t>(w.slot)];
        const bool changed = Prepare(label, w) || label.at != w.at || !label.onPicture;
        wanted[w.slot] = true;
        newCover[w.slot] = CoverAt(label, w.at).intersected(image.rect());
        redraw_[w.slot] = changed || tracesToChange.intersects(label.cover) || tracesToChange.intersects(newCover[w.slot]);
    }
    // A label that shares pixels with one drawn again is drawn again too.
    for (bool more = true; more;) {
        more = false;
        for (const int s : drawn_) {
            if (redraw_[s] || !wanted[s]) continue;
            for (int t = 0; t < kSlots; ++t) {
                if (!redraw_[t] && wanted[t]) continue;
                const Label& other = labels_[static_cast<std::size_t>(t)];
                const QRect& mine = labels_[static_cast<std::size_t>(s)].cover;
                if ((other.onPicture && mine.intersects(other.cover)) || (redraw_[t] && mine.intersects(newCover[t]))) {
                    redraw_[s] = more = true;
                    break;
                }
            }
        }
    }
    // Backwards, so that overlapping labels give back what lay under the first.
    for (auto it = drawn_.rbegin(); it != drawn_.rend(); ++it) {
        const int s = *it;
        if (wanted[s] && !redraw_[s]) continue;
        Label& label = labels_[static_cast<std::size_t>(s)];
        if (label.onPicture) {
            RestoreArea(image, label.cover, label.under);
            restored_.push_back(label.cover);
        }
        label.onPicture = false;
    }
}

void ChartLabels::Put(QImage& image, QPainter& painter, QRegion& changed) {
    // Often already all changed (the traces moved on): a union of many
    // rectangles costs more than the test.
    const auto addChanged = [&changed](const QRect& r) {
        if (changed.rectCount() != 1 || !changed.boundingRect().contains(r)) changed += r;
    };
    for (const QRect& r : restored_) addChanged(r);
    restored_.clear();
    drawn_.clear();
    const bool keep = Keepable(image);
    for (const Wanted& w : wanted_) {
        Label& label = labels_[static_cast<std::size_t>(w.slot)];
        drawn_.push_back(w.slot);
        if (!redraw_[w.slot]) continue;
        label.at = w.at;
        label.cover = CoverAt(label, w.at).intersected(image.rect());
        addChanged(label.cover);
        if (keep) SaveArea(image, label.cover, label.under);
        label.onPicture = keep;
        const QPoint corner = w.at - QPoint(kMargin, kMargin);
        const QRect from = label.cover.translated(-corner);
        if (keep && background_.alpha() == 255) {
            // Every pixel of the cover is opaque: drawing it is copying it.
            SaveArea(label.picture, from, copy_);
            RestoreArea(image, label.cover, copy_);
        } else {
            painter.drawImage(label.cover.topLeft(), label.picture, from);
        }
    }
    wanted_.clear();
}

}  // namespace chart
