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
    glyphs_.clear();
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
    run_ = QGlyphRun();
    run_.setRawFont(raw_);
}

bool MonospacedText::Draw(QPainter& painter, QPoint baseline, const QString& text, const QColor& background) {
    if (!usable_ || text.isEmpty()) return false;
    textGlyphs_.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        auto known = glyphs_.constFind(c);
        if (known == glyphs_.constEnd()) {
            // Drawn by another font, or wider, or half of a pair: not drawn here.
            const QList<quint32> one = raw_.glyphIndexesForString(QString(QChar(c)));
            const bool fits = one.size() == 1 && one[0] != 0 && !QChar::isSurrogate(c) &&
                              raw_.advancesForGlyphIndexes(one).value(0).x() == advance_;
            known = glyphs_.insert(c, fits ? one[0] : 0);
        }
        if (*known == 0) return false;
        textGlyphs_[i] = *known;
    }
    if (positions_.size() != text.size()) {
        positions_.resize(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) positions_[i] = QPointF(static_cast<qreal>(i) * advance_, 0);
    }
    const qreal width = static_cast<qreal>(text.size()) * advance_;
    painter.fillRect(QRectF(baseline.x(), baseline.y() - ascent_, width, ascent_ + descent_), background);
    run_.setGlyphIndexes(textGlyphs_);
    run_.setPositions(positions_);
    painter.drawGlyphRun(QPointF(baseline), run_);
    run_.setGlyphIndexes({});  // so that the next text is written without a copy
    return true;
}

}  // namespace chart
