/*
 * Draws and measures single-line text as one glyph run built from cached per-character glyphs, and
 * falls back to drawText whenever a character is not proven to shape alone. Known empties the
 * cache on a new font or logical DPI and has Learn test each new character. Draw and Measure then
 * only sum the cached advances.
 */
#include "gui/glyphtext.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QTextLayout>

#include <optional>

namespace {

// What a text shapes to: its glyphs in one font, where they stand from the
// first one, and the line's measures.
struct Shaped {
    QList<quint32> indexes;
    QList<qreal> x;
    QRawFont font;
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
};

std::optional<Shaped> ShapeText(const QFont& font, QPaintDevice* device, const QString& text) {
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return std::nullopt;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // More than one run cannot be described by one raw font and one glyph list.
    if (runs.size() != 1) return std::nullopt;
    const QList<QPointF> positions = runs.front().positions();
    Shaped shaped{runs.front().glyphIndexes(), {}, runs.front().rawFont(), line.naturalTextWidth(), line.ascent(),
                  line.descent()};
    if (positions.size() != shaped.indexes.size() || positions.isEmpty()) return std::nullopt;
    for (const QPointF& at : positions) {
        // Every glyph must sit on the first one's baseline; x is kept relative to the first glyph.
        if (at.y() != positions.front().y()) return std::nullopt;
        shaped.x.append(at.x() - positions.front().x());
    }
    return shaped;
}

}  // namespace

void GlyphText::Draw(QPainter& painter, QPointF baseline, const QString& text) {
    QPaintDevice* device = painter.device();
    // Scaling, rotation, right-to-left layout or an unaccepted character fall back to drawText.
    if (device == nullptr || painter.transform().type() > QTransform::TxTranslate ||
        painter.layoutDirection() == Qt::RightToLeft || !Known(painter.font(), *device, text)) {
        painter.drawText(baseline, text);
        return;
    }
    const auto n = text.size();
    indexes_.resize(n);
    positions_.resize(n);
    qreal x = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Known has just learnt every character of the text, so find cannot miss here.
        const Glyph& glyph = glyphs_.find(text[i].unicode())->second;
        indexes_[i] = glyph.index;
        positions_[i] = QPointF(x, 0);
        x += glyph.advance;
    }
    // Where and as drawText fills it: the glyphs' advances, ascent to descent.
    if (painter.backgroundMode() == Qt::OpaqueMode)
        painter.fillRect(QRectF(baseline.x(), baseline.y() - ascent_, x, ascent_ + descent_), painter.background());
    // run_, indexes_ and positions_ are members reused between calls and resized to the text each
    // time.
    run_.setRawFont(rawFont_);
    run_.setGlyphIndexes(indexes_);
    run_.setPositions(positions_);
    painter.drawGlyphRun(baseline, run_);
}

std::optional<GlyphText::Measures> GlyphText::Measure(const QFont& font, QPaintDevice& device, const QString& text) {
    if (!Known(font, device, text)) return std::nullopt;
    Measures measures{0, ascent_, descent_};
    for (const QChar c : text) measures.advance += glyphs_.find(c.unicode())->second.advance;
    return measures;
}

bool GlyphText::Known(const QFont& font, QPaintDevice& device, const QString& text) {
    if (text.isEmpty()) return false;
    // Glyphs hold for one font at one logical DPI; a change to either empties the cache and the
    // raw font.
    if (font != font_ || device.logicalDpiX() != dpiX_ || device.logicalDpiY() != dpiY_) {
        font_ = font;
        dpiX_ = device.logicalDpiX();
        dpiY_ = device.logicalDpiY();
        rawFont_ = QRawFont();
        glyphs_.clear();
    }
    for (const QChar c : text) {
        auto it = glyphs_.find(c.unicode());
        if (it == glyphs_.end()) it = glyphs_.emplace(c.unicode(), Learn(device, c)).first;
        // A character found not to shape alone stays cached as such and is not shaped again until
        // the cache is emptied.
        if (!it->second.alone) return false;
    }
    return true;
}

GlyphText::Glyph GlyphText::Learn(QPaintDevice& device, QChar c) {
    // Only what drawText lays out as a plain glyph, left to right whatever
    // stands beside it: no tab, control, mark, half of a pair or right-to-left letter.
    switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirON:
    case QChar::DirWS: break;
    default: return {};
    }
    if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
        return {};
    const QString one(c);
    const auto alone = ShapeText(font_, &device, one);
    // Shaped twice, the character's advance is the second glyph's x, and a ligature or contextual
    // form shows as changed indexes.
    const auto twice = ShapeText(font_, &device, one + one);
    if (!alone || !twice || alone->indexes.size() != 1 ||
        twice->indexes != QList<quint32>{alone->indexes[0], alone->indexes[0]})
        return {};
    const Glyph glyph{true, alone->indexes[0], twice->x[1]};
    // Example: an advance of 7.5 needs a width of 7.5 alone and 15 twice; any other width means
    // summed advances would not reproduce the line.
    if (alone->width != glyph.advance || twice->width != 2 * glyph.advance) return {};
    if (rawFont_.isValid()) {
        // Every accepted glyph must come from the first one's raw font with the same ascent and
        // descent, since Draw gives the run one font and one line height.
        if (alone->font != rawFont_ || alone->ascent != ascent_ || alone->descent != descent_) return {};
    } else {
        rawFont_ = alone->font;
        ascent_ = alone->ascent;
        descent_ = alone->descent;
    }
    // Beside every character known to shape alone, either way round, nothing
    // moves or changes: no kerning, no ligature.
    for (const auto& [code, known] : glyphs_) {
        if (!known.alone) continue;
        const QString other{QChar(code)};
        if (!ShapesApart(device, one + other, glyph, known) || !ShapesApart(device, other + one, known, glyph))
            return {};
    }
    return glyph;
}

bool GlyphText::ShapesApart(QPaintDevice& device, const QString& pair, const Glyph& first, const Glyph& second) const {
    const auto shaped = ShapeText(font_, &device, pair);
    // The pair is accepted when it keeps both glyphs in the shared raw font, the second stands
    // exactly one advance along, and the width is the sum of both.
    return shaped && shaped->font == rawFont_ && shaped->indexes == QList<quint32>{first.index, second.index} &&
           shaped->x[1] == first.advance && shaped->width == first.advance + second.advance;
}
