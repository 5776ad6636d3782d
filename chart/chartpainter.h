#pragma once
// Draws the chart picture into a QImage: traces, cursor with markers and
// read-out, range labels and the span label. Needs no window, so the picture
// can be checked pixel by pixel.

#include "chart/chartscale.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSizeF>
#include <QStaticText>

#include <array>
#include <string>
#include <vector>

class QPainter;

namespace chart {

struct ChartStyle {
    std::array<QColor, kChannelCount> colours;  // voltage, current, power, resistance, multimeter
    QColor spanLabel;
    QColor background;
    QFont font;
    int rowHeight = 28;  // distance of the bottom labels from the lower edge
};

// Everything a paint reads besides the history.
struct ChartInput {
    ScaleInputs scale;
    int scrollPosition = 0;  // 0 or negative: records scrolled back
    int cursorX = -1;        // image column of the pointer, -1 when it is not over the chart
    std::array<bool, kChannelCount> shown{true, true, true, true, true};
    bool hasDmm = true;
    bool dmmMathActive = false;
    std::string dmmUnit;           // at most 4 bytes
    std::int32_t dmmFunction = 0;  // for the multimeter value of the read-out
};

class ChartPainter {
public:
    ChartPainter();

    // Paints one picture of the history into image, which gives the chart's
    // width and height. Returns true when the cursor was drawn; Readout() then
    // holds the text of the record under it. Copies what it draws under the
    // history's lock into buffers allocated once.
    bool Paint(QImage& image, const ChartHistoryBuffer& history, const ChartInput& in, const ChartStyle& style);

    const Ranges& CurrentRanges() const { return ranges_; }
    const std::string& Readout() const { return readout_; }
    RecordWindow Window() const { return window_; }

private:
    std::string ReadoutOf(const TChartSample& r, const ChartInput& in) const;
    // Text with its top-left corner at (x, y) on the background, kept laid
    // out in its slot from one paint to the next.
    void LabelAt(QPainter& p, int slot, int x, int y, const QString& text);

    struct Label {
        QStaticText text;
        QFont font;
        QSizeF box;  // what the background covers
    };
    static constexpr int kSpanLabelSlot = 2 * kChannelCount;
    std::array<Label, kSpanLabelSlot + 1> labels_;

    std::vector<TChartSample> records_;  // records F to F + L of the last paint
    std::vector<QPoint> points_;         // one trace, reused by every trace
    Ranges ranges_;
    RecordWindow window_;
    std::string readout_;
};

}  // namespace chart
