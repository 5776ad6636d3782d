#pragma once
// The chart's texts over its traces: the range labels, laid out once while
// their texts stay, and the span label, whose text changes at every paint.
// Each is drawn on its own background, over whatever lies there.

#include <QColor>
#include <QFontMetricsF>
#include <QPoint>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <array>
#include <vector>

class QPainter;

namespace chart {

class ChartLabels {
public:
    static constexpr int kSlots = 10;

    // Starts the labels of a paint on painter (the last paint's are then forgotten).
    void Begin(QPainter& painter, const QFont& font, const QColor& background);
    // A text with its top-left corner at `at`; slot keeps its layout for the next paint.
    void Put(QPainter& painter, int slot, QPoint at, const QString& text, const QColor& colour);
    // A text that changes with every paint.
    void PutChanging(QPainter& painter, QPoint at, const QString& text, const QColor& colour);
    // Where the labels drawn since Begin lie, with room for glyphs that reach
    // beyond their background.
    const std::vector<QRect>& Covered() const { return covered_; }

private:
    void Cover(QPoint at, qreal width);

    std::array<QStaticText, kSlots> texts_;
    std::vector<QRect> covered_;
    int ascent_ = 0;
    int height_ = 0;
    qreal exactAscent_ = 0;
};

}  // namespace chart
