#pragma once
// Draws the chart picture into a QImage: traces, cursor with markers and
// read-out, range labels and the span label. Needs no window, so the picture
// can be checked pixel by pixel.

#include "chart/chartlabels.h"
#include "chart/chartscale.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QString>

#include <array>
#include <optional>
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
    // Layered: each channel's trace is kept on an image of its own, so that a
    // new range paints only the traces it moved. Direct: every trace is
    // painted straight into the picture (the same pixels, for comparison).
    enum class Traces { Layered, Direct };
    explicit ChartPainter(Traces traces = Traces::Layered);

    // Paints one picture of the history into image, which gives the chart's
    // width and height. When the image still holds this painter's last
    // picture, only what changed since is painted again. Returns true when
    // the cursor was drawn; Readout() then holds the text of the record under
    // it. Copies what it draws under the history's lock into buffers
    // allocated once.
    bool Paint(QImage& image, const ChartHistoryBuffer& history, const ChartInput& in, const ChartStyle& style);

    const Ranges& CurrentRanges() const { return ranges_; }
    const std::string& Readout() const { return readout_; }
    RecordWindow Window() const { return window_; }
    // The part of the picture the last paint changed.
    const QRegion& Changed() const { return changed_; }

private:
    std::string ReadoutOf(const TChartSample& r, const ChartInput& in) const;
    // How the last paint's traces move on: records appended since, and
    // columns they moved to the left.
    struct Move {
        int appended = 0;
        int shift = 0;
    };
    // The move, when the picture still holds the last paint and its traces,
    // moved on by the records appended since, are today's traces.
    std::optional<Move> MoveOn(const QImage& image, std::int64_t count, const ChartInput& in, const ChartStyle& style,
                               int lastChannel) const;
    using Channels = std::array<bool, kChannelCount>;
    // Moves the traces of the given channels in image on and draws only the
    // columns that changed, on the given fill. Returns those columns.
    QRegion ContinueTraces(QImage& image, QPainter& p, Move move, const Channels& channels, const ChartStyle& style,
                           int lastChannel, const QColor& fill);
    // The traces of records from..to (0 = newest) of the given channels; the
    // caller clips.
    void DrawTraces(QPainter& p, const Channels& channels, const ChartStyle& style, int lastChannel, int from, int to);
    // Puts the shown channels' layers on the picture, each brought up to
    // date first: moved on when its records still lie where they lay,
    // painted again otherwise.
    void ComposeTraces(QPainter& p, QSize size, std::int64_t count, const ChartInput& in, const ChartStyle& style,
                       int lastChannel);
    void UpdateLayer(int channel, QSize size, std::int64_t count, const ChartStyle& style);
    // Whether putting the layers on the picture costs less than stroking the traces.
    bool LayersPay(const ChartInput& in, QSize size, int lastChannel) const;
    // What the labels of a paint show, and where.
    struct LabelPlan {
        int lastChannel = 0;
        std::array<bool, kChannelCount> shown{};
        int height = 0;
        int rowHeight = 0;
        QFont font;
        QColor background;
        std::array<QColor, kChannelCount> colours;
        std::array<QString, kChannelCount> top;
        std::array<QString, kChannelCount> bottom;
        bool operator==(const LabelPlan&) const = default;
    };
    LabelPlan PlanLabels(const ChartInput& in, const ChartStyle& style, int lastChannel, int height);
    // The columns a move that shifts nothing paints again.
    QRect NewColumns(Move move, QSize size) const;
    void DrawLabels(QImage& image, QPainter& p, const LabelPlan& plan, bool keepRangeLabels, const ChartStyle& style,
                    double newestTime, double spanTime);

    ChartLabels labels_;

    // What the last paint left in the picture, for the next one to go on from.
    struct LastPaint {
        bool continuable = false;  // no cursor drawn, first record at the right end
        qint64 pictureKey = 0;
        QSize size;
        std::int64_t count = 0;
        int last = -1;
        int lastChannel = 0;
        std::array<bool, kChannelCount> shown{};
        std::array<QColor, kChannelCount> colours;
        QColor background;
        bool rowsKnown = false;  // rows_ hold records 0 to last
        Ranges ranges;
        std::array<double, kChannelCount> scale{};
        double newestTime = 0;
    };
    // A channel's range label texts, kept while its range stays.
    struct RangeTexts {
        bool known = false;
        double max = 0;
        double min = 0;
        bool dmmMathActive = false;
        QString unit;
        QString top;
        QString bottom;
    };
    std::array<RangeTexts, kChannelCount> rangeTexts_;
    LastPaint lastPaint_;
    LabelPlan lastLabelPlan_;
    QRegion changed_;

    std::vector<TChartSample> records_;      // records F to F + L of the last paint
    std::vector<TChartSample> lastRecords_;  // the same of the paint before
    AutomaticRanges automaticRanges_;
    std::int64_t rangedCount_ = -1;  // the history's count at the last automatic ranges; -1: none
    std::array<std::vector<int>, kChannelCount> rows_;      // row of each record per channel
    std::array<std::vector<int>, kChannelCount> lastRows_;  // the same of the paint before
    std::vector<QPoint> points_;  // one trace, reused by every trace

    // One channel's trace alone, on transparent.
    struct TraceLayer {
        QImage image;  // premultiplied ARGB, the picture's size
        bool drawn = false;
        QColor colour;
        std::int64_t count = 0;  // the history's count when it was brought up to date
        int last = -1;           // the newest record's column then
        std::vector<int> rows;   // rows of records 0 to last then
    };
    Traces traces_;
    std::array<TraceLayer, kChannelCount> layers_;
    Ranges ranges_;
    RecordWindow window_;
    std::string readout_;
};

}  // namespace chart
