#pragma once
// Draws a line of a monospaced font opaquely, pixel for pixel as QPainter's
// drawText in opaque mode does, without laying the text out: the chart's
// span label changes with every paint, and laying out is most of its cost.
// Whether the font's glyphs stand one advance apart is checked once, against
// a laid-out line.
//
// Compose goes further and puts the text together from glyphs drawn before:
// each glyph, at each fraction of a pixel where it can start, is drawn once
// on the background and kept. Where the glyphs of a text do not share a
// column and stay on their background, that is exactly what drawing the
// text gives.

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QRgba64>

#include <unordered_map>
#include <vector>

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
    // Writes what Draw with a pen of colour would draw into picture (32-bit
    // pixels) and returns the rectangle written; an empty one, writing
    // nothing, when the text cannot be put together exactly.
    QRect Compose(QImage& picture, QPoint baseline, const QString& text, const QColor& colour,
                  const QColor& background);

private:
    // A glyph drawn at a fraction of a pixel on the background: the columns
    // it changes, relative to the pixel it starts in and to the baseline.
    struct Cell {
        QRect area;                // empty for a glyph that draws nothing
        std::vector<QRgb> pixels;  // area, row by row
        bool usable = false;
    };
    struct CellKey {
        QRgba64 colour;
        QRgba64 background;
        quint32 glyph;
        int phase;  // in 64ths of a pixel
        bool operator==(const CellKey&) const = default;
    };
    struct CellKeyHash {
        size_t operator()(const CellKey& k) const {
            return qHashMulti(0, quint64(k.colour), quint64(k.background), k.glyph, k.phase);
        }
    };
    // The glyphs of text, false when one of them cannot be drawn so.
    bool Glyphs(const QString& text);
    const Cell& CellFor(const CellKey& key);
    // The pixels the background of a text of length characters fills, relative to its baseline.
    QRect FillFor(qsizetype length);
    QImage& Scratch();

    int advance64_ = 0;  // the advance in 64ths of a pixel
    std::unordered_map<CellKey, Cell, CellKeyHash> cells_;  // cells stay where they are
    std::vector<QRect> fills_;
    QImage scratch_;
    struct Placed {
        const Cell* cell;
        QRect area;
    };
    std::vector<Placed> cellsOfText_;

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
