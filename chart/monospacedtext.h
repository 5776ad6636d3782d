#pragma once
// Draws a line of a monospaced font opaquely, pixel for pixel as QPainter's
// drawText in opaque mode does, without laying the text out: the chart's
// span label changes with every paint, and laying out is most of its cost.
// Whether the font's glyphs stand one advance apart is checked once, against
// a laid-out line.

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>

class QColor;
class QPainter;
class QPoint;
class QString;

namespace chart {

class MonospacedText {
public:
    void SetFont(const QFont& font);
    // False, drawing nothing, when the font or a character of text does not
    // allow it; the caller then draws the text itself.
    bool Draw(QPainter& painter, QPoint baseline, const QString& text, const QColor& background);

private:
    bool usable_ = false;
    QRawFont raw_;
    qreal advance_ = 0;
    qreal ascent_ = 0;
    qreal descent_ = 0;
    // Per character its glyph, 0 when the character cannot be drawn so.
    QHash<char16_t, quint32> glyphs_;
    QList<quint32> textGlyphs_;
    QList<QPointF> positions_;
    QGlyphRun run_;
};

}  // namespace chart
