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

namespace chart {

void MonospacedText::SetFont(const QFont& font) {
    usable_ = false;
    if (!QFontInfo(font).fixedPitch()) return;
    const QString probe = QStringLiteral("0123456789.-:<>mkMGVAWDC");
    QTextLayout layout(probe, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1) return;
    raw_ = runs[0].rawFont();
    const QList<quint32> glyphs = runs[0].glyphIndexes();
    const QList<QPointF> positions = runs[0].positions();
    if (glyphs != raw_.glyphIndexesForString(probe) || positions.size() != probe.size()) return;
    advance_ = positions[1].x() - positions[0].x();
    for (qsizetype i = 0; i < positions.size(); ++i)
        if (positions[i].x() - positions[0].x() != static_cast<qreal>(i) * advance_ || positions[i].y() != positions[0].y())
            return;
    const QFontMetricsF metrics(font);
    ascent_ = metrics.ascent();
    descent_ = metrics.descent();
    usable_ = advance_ > 0;
}

bool MonospacedText::Draw(QPainter& painter, QPoint baseline, const QString& text, const QColor& background) {
    if (!usable_ || text.isEmpty()) return false;
    const QList<quint32> glyphs = raw_.glyphIndexesForString(text);
    if (glyphs.size() != text.size()) return false;
    const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        if (glyphs[i] == 0 || advances[i].x() != advance_) return false;  // drawn by another font, or wider
    positions_.resize(glyphs.size());
    for (qsizetype i = 0; i < glyphs.size(); ++i) positions_[i] = QPointF(static_cast<qreal>(i) * advance_, 0);
    const qreal width = static_cast<qreal>(glyphs.size()) * advance_;
    painter.fillRect(QRectF(baseline.x(), baseline.y() - ascent_, width, ascent_ + descent_), background);
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions_);
    painter.drawGlyphRun(QPointF(baseline), run);
    return true;
}

}  // namespace chart
