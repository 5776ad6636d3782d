#include "chart/chartlabels.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace chart {

void ChartLabels::Begin(QPainter& painter, const QFont& font, const QColor& background) {
    painter.setFont(font);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(background);
    const QFontMetrics metrics = painter.fontMetrics();
    ascent_ = metrics.ascent();
    height_ = metrics.height();
    exactAscent_ = QFontMetricsF(painter.font(), painter.device()).ascent();
    covered_.clear();
}

void ChartLabels::Put(QPainter& painter, int slot, QPoint at, const QString& text, const QColor& colour) {
    if (slot < 0 || slot >= kSlots) return;
    QStaticText& st = texts_[static_cast<std::size_t>(slot)];
    if (st.text() != text) {
        st.setTextFormat(Qt::PlainText);
        st.setText(text);
    }
    painter.setPen(colour);
    // A static text hangs from its top, a drawn one stands on its whole-pixel
    // baseline: the same baseline for both.
    painter.drawStaticText(QPointF(at.x(), at.y() + ascent_ - exactAscent_), st);
    Cover(at, st.size().width());
}

void ChartLabels::PutChanging(QPainter& painter, QPoint at, const QString& text, const QColor& colour) {
    painter.setPen(colour);
    painter.drawText(QPoint(at.x(), at.y() + ascent_), text);
    Cover(at, painter.fontMetrics().horizontalAdvance(text));
}

void ChartLabels::Cover(QPoint at, qreal width) {
    const int margin = height_ / 2 + 1;
    covered_.push_back(QRect(at, QSize(static_cast<int>(std::ceil(width)), height_))
                           .adjusted(-margin, -margin, margin, margin));
}

}  // namespace chart
