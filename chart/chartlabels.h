#pragma once
// The chart's texts over its traces: the range labels, laid out once while
// their texts stay, and the span label, whose text changes at every paint.
// Each is drawn on its own background. What lay under them is kept, so that
// a paint going on from the last picture can take them off again.

#include <QColor>
#include <QFont>
#include <QImage>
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

    // Puts back what lay under the labels of the last paint on image, which
    // still holds that paint's picture, and gives the rectangles put back.
    const std::vector<QRect>& TakeOff(QImage& image);

    // Starts the labels of a paint on painter, which draws on image.
    void Begin(QImage& image, QPainter& painter, const QFont& font, const QColor& background);
    // A text with its top-left corner at `at`; slot keeps its layout for the next paint.
    void Put(int slot, QPoint at, const QString& text, const QColor& colour);
    // A text that changes with every paint.
    void PutChanging(QPoint at, const QString& text, const QColor& colour);
    // Where the labels drawn since Begin lie.
    const std::vector<QRect>& Covered() const { return covered_; }

private:
    struct Kept {
        QStaticText text;
        int width = 0;  // advance with font
        QFont font;
    };
    // Keeps what lies where a text of width will be drawn at at.
    void Cover(QPoint at, int width);

    std::array<Kept, kSlots> kept_;
    QImage* image_ = nullptr;
    QPainter* painter_ = nullptr;
    int ascent_ = 0;
    int height_ = 0;
    qreal exactAscent_ = 0;
    std::vector<QRect> covered_;  // in drawing order
    std::vector<QRgb> under_;     // what lay there, rectangle after rectangle
};

}  // namespace chart
