#pragma once
// Draws a text that changes at every paint but is made of a few characters
// over and over (a time, a value), as QPainter::drawText draws it, without
// shaping every new text: each character's glyph is shaped once, with every
// other character seen beside it, and a text whose characters all shape on
// their own in any pair is laid out from those glyphs. Any other text is
// drawn by drawText.

#include <QChar>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <optional>
#include <unordered_map>

class QPaintDevice;
class QPainter;

class GlyphText {
public:
    // As painter.drawText(baseline, text), with the painter's font, pen and,
    // in opaque mode, background.
    void Draw(QPainter& painter, QPointF baseline, const QString& text);

    // Whether text, in font on device, lays out from the glyphs shaped once,
    // and its advance and the line's ascent and descent when it does.
    struct Measures {
        qreal advance = 0;
        qreal ascent = 0;
        qreal descent = 0;
    };
    std::optional<Measures> Measure(const QFont& font, QPaintDevice& device, const QString& text);

private:
    struct Glyph {
        bool alone = false;  // shapes on its own beside every character seen
        quint32 index = 0;
        qreal advance = 0;
    };
    // Whether every character of text lays out from its own glyph.
    bool Known(const QFont& font, QPaintDevice& device, const QString& text);
    // Shapes c alone and beside every character seen so far.
    Glyph Learn(QPaintDevice& device, QChar c);
    // Whether the two characters of pair shape to their own glyphs, one advance apart.
    bool ShapesApart(QPaintDevice& device, const QString& pair, const Glyph& first, const Glyph& second) const;

    QFont font_;
    int dpiX_ = 0;
    int dpiY_ = 0;
    QRawFont rawFont_;  // the font every known glyph shaped in
    qreal ascent_ = 0;  // of the line drawText fills behind the text
    qreal descent_ = 0;
    std::unordered_map<char16_t, Glyph> glyphs_;
    QGlyphRun run_;
    QList<quint32> indexes_;
    QList<QPointF> positions_;
};
