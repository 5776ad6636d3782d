/*
 * Draws or puts together a line of monospaced text without text layout. SetFont checks once,
 * against a laid-out probe string, that the font's glyphs sit exactly one advance apart on one
 * baseline; it keeps the raw font, advance and metrics, and clears the caches built for the
 * previous font. Draw fills the background rectangle and draws one glyph run at fixed positions.
 * Compose instead copies cells: each glyph is drawn once per pen, background and 64th-of-a-pixel
 * phase in a scratch image, then placed where it starts, provided no two cells share a column and
 * all stay within the measured background fill.
 */
#include "chart/monospacedtext.h"

#include <QColor>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace chart {

void MonospacedText::SetFont(const QFont& font) {
    // Everything below belongs to the previous font; Draw and Compose refuse until every check has
    // passed.
    usable_ = false;
    glyphs_.clear();
    cells_.clear();
    fills_.clear();
    // A proportional font cannot be drawn at fixed offsets, so the object stays unusable.
    if (!QFontInfo(font).fixedPitch()) return;
    const QString probe = QStringLiteral("0123456789.-:<>mkMGVAWDC");
    QTextLayout layout(probe, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // More than one run means part of the probe was split off, for instance to another font, and
    // the positions could not be trusted.
    if (runs.size() != 1) return;
    raw_ = runs[0].rawFont();
    const QList<quint32> glyphs = runs[0].glyphIndexes();
    const QList<QPointF> positions = runs[0].positions();
    // The laid-out glyphs must equal the raw font's plain character mapping, one glyph per
    // character, so that Glyphs may use that mapping later without shaping.
    if (glyphs != raw_.glyphIndexesForString(probe) || positions.size() != probe.size()) return;
    advance_ = positions[1].x() - positions[0].x();
    // The advance is taken from the first two glyphs, and glyph i must then sit exactly i advances
    // from the first, compared exactly: with an advance of 7.5, glyph 4 must be at 30.0. Every
    // glyph must also share the first one's baseline.
    for (qsizetype i = 0; i < positions.size(); ++i)
        if (positions[i].x() - positions[0].x() != static_cast<qreal>(i) * advance_ || positions[i].y() != positions[0].y())
            return;
    const QFontMetricsF metrics(font);
    ascent_ = metrics.ascent();
    descent_ = metrics.descent();
    // A zero or negative advance would make every text zero-wide, so such a font stays unusable.
    usable_ = advance_ > 0;
    // Text positions are kept in 64ths of a pixel.
    advance64_ = static_cast<int>(std::lround(advance_ * 64));
    // Compose steps glyph starts in whole 64ths: an advance of 7.5 px gives exactly 480. An
    // advance that is not a whole number of 64ths leaves 0, which Compose refuses, so only Draw
    // remains.
    if (advance64_ != advance_ * 64) advance64_ = 0;
    // One glyph run is kept per font and refilled for each text, so Draw does not set the raw font
    // every time.
    run_ = QGlyphRun();
    run_.setRawFont(raw_);
}

// Fills textGlyphs_ per character from glyphs_, looking up each new character in the raw font only
// once. The answer is cached either way, with 0 for unusable, so a rejected character fails at
// once afterwards. Stops at the first unusable character, leaving textGlyphs_ partly written.
bool MonospacedText::Glyphs(const QString& text) {
    textGlyphs_.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        auto known = glyphs_.constFind(c);
        if (known == glyphs_.constEnd()) {
            // Drawn by another font, or wider, or half of a pair: not drawn here.
            const QList<quint32> one = raw_.glyphIndexesForString(QString(QChar(c)));
            // A character counts only when it maps to exactly one non-zero glyph, is not a
            // surrogate half, and its own advance equals the font's advance.
            const bool fits = one.size() == 1 && one[0] != 0 && !QChar::isSurrogate(c) &&
                              raw_.advancesForGlyphIndexes(one).value(0).x() == advance_;
            known = glyphs_.insert(c, fits ? one[0] : 0);
        }
        if (*known == 0) return false;
        textGlyphs_[i] = *known;
    }
    return true;
}

// Returns false before painting anything when the font or any character is unusable or the text is
// empty. Positions are rebuilt only when the text length differs from the previous call's.
bool MonospacedText::Draw(QPainter& painter, QPoint baseline, const QString& text, const QColor& background) {
    if (!usable_ || text.isEmpty() || !Glyphs(text)) return false;
    if (positions_.size() != text.size()) {
        positions_.resize(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) positions_[i] = QPointF(static_cast<qreal>(i) * advance_, 0);
    }
    const qreal width = static_cast<qreal>(text.size()) * advance_;
    // The background spans ascent above to descent below the baseline and length times advance
    // across, and it is painted before the glyphs so the text is opaque.
    painter.fillRect(QRectF(baseline.x(), baseline.y() - ascent_, width, ascent_ + descent_), background);
    run_.setGlyphIndexes(textGlyphs_);
    run_.setPositions(positions_);
    painter.drawGlyphRun(QPointF(baseline), run_);
    run_.setGlyphIndexes({});  // so that the next text is written without a copy
    return true;
}

namespace {

// Room for a few glyphs and what reaches beyond them, around the origin.
constexpr int kScratchWidth = 160;
constexpr int kScratchHeight = 96;
// Where the baseline starts in the scratch and in FillFor's measuring image, leaving room to its
// left and above for ink that reaches before the cell or above the ascent.
constexpr QPoint kScratchOrigin(32, 56);
// Longer texts are drawn, not put together.
constexpr qsizetype kMaxComposed = 64;

// Smallest rectangle holding every pixel for which marked is true, found by scanning the whole
// image; a null QRect when none is marked. Marks at (3,5) and (7,2) give left 3, top 2, right 7,
// bottom 5.
QRect Bounds(const QImage& image, const std::function<bool(int, int)>& marked) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (marked(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

// Allocated once and cleared to transparent on every call, so each cell is drawn on the same blank
// image.
QImage& MonospacedText::Scratch() {
    if (scratch_.isNull()) scratch_ = QImage(kScratchWidth, kScratchHeight, QImage::Format_ARGB32_Premultiplied);
    scratch_.fill(Qt::transparent);
    return scratch_;
}

// Measures which pixels Draw's background fill covers for a text of this length, caching the
// result per length in fills_. The same fractional rectangle is painted into a transparent image
// with the baseline at the origin. The image is wide enough for kMaxComposed cells with a pixel of
// slack each.
QRect MonospacedText::FillFor(qsizetype length) {
    // fills_ grows to index length, and its new null rectangles mark lengths not yet measured.
    if (static_cast<qsizetype>(fills_.size()) <= length) fills_.resize(static_cast<std::size_t>(length) + 1);
    QRect& fill = fills_[static_cast<std::size_t>(length)];
    if (fill.isNull()) {
        // Measured where Draw fills it, so that the rounding is the painter's.
        QImage wide(static_cast<int>(kMaxComposed * (advance_ + 1)) + 2 * kScratchOrigin.x(), kScratchHeight,
                    QImage::Format_ARGB32_Premultiplied);
        wide.fill(Qt::transparent);
        QPainter p(&wide);
        p.fillRect(QRectF(kScratchOrigin.x(), kScratchOrigin.y() - ascent_, static_cast<qreal>(length) * advance_,
                          ascent_ + descent_),
                   Qt::white);
        p.end();
        // Translated back to the baseline: a fill covering columns 32 to 38 with the origin at 32
        // becomes 0 to 6.
        fill = Bounds(wide, [&](int x, int y) { return wide.pixel(x, y) != 0; }).translated(-kScratchOrigin);
        if (fill.isNull()) fill = QRect(0, 0, 0, 0);  // measured: fills nothing
    }
    return fill;
}

// Returns the cached cell for a pen, background, glyph and phase, or builds it. The scratch rows
// of the one-character fill are painted with the background, the glyph is drawn at its phase, and
// every pixel that then differs from what was there before counts as ink. Elements of an
// unordered_map do not move when others are inserted, so returned references hold until cells_ is
// cleared.
const MonospacedText::Cell& MonospacedText::CellFor(const CellKey& key) {
    if (auto found = cells_.find(key); found != cells_.end()) return found->second;
    Cell cell;
    // Rows of the one-character fill in scratch coordinates; every cell is built on these rows.
    const QRect rows = FillFor(1).translated(kScratchOrigin);
    // The background as the premultiplied pixel the picture will hold, matching what Compose fills
    // with.
    const QRgb background = qPremultiply(QColor::fromRgba64(key.background).rgba());
    QImage& scratch = Scratch();
    // A fill taller than the scratch gives a cell that stays unusable, and that cell is cached so
    // the check is not repeated.
    if (!scratch.rect().contains(rows)) return cells_.emplace(key, std::move(cell)).first->second;  // a font too large
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(scratch.scanLine(y));
        std::fill(line, line + scratch.width(), background);
    }
    QPainter p(&scratch);
    p.setPen(QColor::fromRgba64(key.colour));
    QGlyphRun one;
    one.setRawFont(raw_);
    one.setGlyphIndexes({key.glyph});
    one.setPositions({QPointF(key.phase / 64.0, 0)});
    p.drawGlyphRun(QPointF(kScratchOrigin), one);
    p.end();
    // What each pixel held before the glyph was drawn: the background on fill rows, transparent
    // elsewhere.
    const auto before = [&](int y) { return y >= rows.top() && y <= rows.bottom() ? background : QRgb(0); };
    const QRect ink = Bounds(scratch, [&](int x, int y) {
        return reinterpret_cast<const QRgb*>(scratch.constScanLine(y))[x] != before(y);
    });
    // A glyph that reaches the edge of the scratch may reach further.
    cell.usable = ink.isNull() || (ink.left() > 0 && ink.top() > 0 && ink.right() < scratch.width() - 1 &&
                                   ink.bottom() < scratch.height() - 1);
    if (cell.usable && !ink.isNull()) {
        // Across, the cell covers the ink's columns. Down, it covers the union of the ink rows and
        // the fill rows, so copying a cell also rewrites the background above and below a short
        // glyph within its columns.
        cell.area = QRect(ink.left(), std::min(ink.top(), rows.top()), ink.width(), 0);
        cell.area.setBottom(std::max(ink.bottom(), rows.bottom()));
        for (int y = cell.area.top(); y <= cell.area.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
            cell.pixels.insert(cell.pixels.end(), line + cell.area.left(), line + cell.area.right() + 1);
        }
        // Stored relative to the origin: the left edge is then relative to the pixel the glyph
        // starts in, and the rows are relative to the baseline.
        cell.area.translate(-kScratchOrigin);
    }
    return cells_.emplace(key, std::move(cell)).first->second;
}

// Checks that the whole text can be put together before writing anything. Glyph i starts at i
// times advance64_ in 64ths: the whole pixels shift its cell and the remainder selects its phase.
// With an advance of 480 (7.5 px), glyph 3 starts at 1440, which is 22 px plus 32/64. Any failed
// check returns an empty rectangle and leaves the picture untouched.
QRect MonospacedText::Compose(QImage& picture, QPoint baseline, const QString& text, const QColor& colour,
                              const QColor& background) {
    if (!usable_ || advance64_ <= 0 || text.isEmpty() || text.size() > kMaxComposed || picture.depth() != 32 ||
        !Glyphs(text))
        return {};
    const QRect fill = FillFor(text.size()).translated(baseline);
    const QRect rows = FillFor(1);
    // This length's fill must cover the same rows as a one-character fill, because every cell's
    // rows were built on that one.
    if (fill.top() != rows.top() + baseline.y() || fill.bottom() != rows.bottom() + baseline.y()) return {};
    // Where each glyph goes; no two may share a column, nor leave the background's.
    if (cells_.size() > 4096) cells_.clear();  // colours that came and went
    const QRgba64 pen = colour.rgba64();
    const QRgba64 paper = background.rgba64();
    cellsOfText_.clear();
    // Columns up to lastColumn are taken; each non-empty cell must start to the right of it and
    // end within the fill.
    int lastColumn = fill.left() - 1;
    QRect written = fill;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int at = static_cast<int>(i) * advance64_;
        const Cell& cell = CellFor({pen, paper, textGlyphs_[i], at & 63});
        if (!cell.usable) return {};
        const QRect area = cell.area.translated(baseline.x() + (at >> 6), baseline.y());
        if (!area.isEmpty()) {
            if (area.left() <= lastColumn || area.right() > fill.right()) return {};
            lastColumn = area.right();
            written |= area;
        }
        cellsOfText_.push_back({&cell, area});
    }
    // written is the fill united with every cell, so nothing is written unless all of it lies
    // inside the picture.
    if (!picture.rect().contains(written)) return {};
    const QRgb filled = qPremultiply(background.rgba());
    // The background is written first and the cells over it; each cell overwrites its own columns
    // on all its rows with the background it was built on.
    for (int y = fill.top(); y <= fill.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        std::fill(line + fill.left(), line + fill.right() + 1, filled);
    }
    for (const auto& [cell, area] : cellsOfText_) {
        const QRgb* from = cell->pixels.data();
        for (int y = area.top(); y <= area.bottom(); ++y, from += area.width())
            std::copy_n(from, area.width(), reinterpret_cast<QRgb*>(picture.scanLine(y)) + area.left());
    }
    return written;
}

}  // namespace chart
