#include "chart/chartpainter.h"

#include "app/psuformat.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace chart {

namespace {

// Records are compared byte by byte: no padding between the values.
static_assert(sizeof(TChartSample) == 6 * sizeof(double));

constexpr int kLabelColumn = 70;
constexpr int kLabelLeft = 10;
constexpr int kSpanLabelLeft = 370;
// Records either side of the columns painted again that their lines start
// from. A line's pixels follow from its two ends and from the line drawn just
// before it (where that one ended and which way it went), so two records
// reach every line that touches the columns; a third only costs time.
constexpr int kReach = 2;
const QColor kCursorLine(0xC0, 0xC0, 0xC0);

QString LabelUnit(int channel, const ChartInput& in) {
    switch (channel) {
    case kVoltage: return QStringLiteral("V");
    case kCurrent: return QStringLiteral("A");
    case kPower: return QStringLiteral("W");
    case kResistance: return QStringLiteral("\u03a9");
    default: return QString::fromStdString(in.dmmUnit);
    }
}

}  // namespace

ChartPainter::ChartPainter(Traces traces)
    : records_(kReachableRecords), lastRecords_(kReachableRecords), points_(kReachableRecords), traces_(traces) {
    for (auto& rows : rows_) rows.resize(kReachableRecords);
    for (auto& rows : lastRows_) rows.resize(kReachableRecords);
}

std::string ChartPainter::ReadoutOf(const TChartSample& r, const ChartInput& in) const {
    std::string text;
    text.reserve(96);
    text += FormatSIValue(r.Voltage, in.dmmMathActive) + "V  ";
    text += FormatSIValue(r.Current, in.dmmMathActive) + "A  ";
    text += FormatSIValue(r.Power, in.dmmMathActive) + "W  ";
    text += FormatSIValue(r.Resistance, in.dmmMathActive) + "\u03a9  ";
    if (in.hasDmm) text += FormatDmmValue(r.Dmm, in.dmmMathActive, in.dmmFunction) + in.dmmUnit + "  ";
    text += ReadoutTime(r.Time);
    return text;
}

bool ChartPainter::Paint(QImage& image, const ChartHistoryBuffer& history, const ChartInput& in,
                         const ChartStyle& style) {
    const int W = image.width();
    const int H = image.height();
    double newestTime = 0;
    double spanTime = 0;
    std::int64_t count = 0;
    const RecordWindow lastWindow = window_;
    const std::int64_t lastCount = rangedCount_;
    std::swap(records_, lastRecords_);
    // Only the records on show are copied, so the appends wait as little as possible.
    history.ReadLocked([&](std::int64_t sampleCount, const auto& record) {
        count = sampleCount;
        window_ = VisibleRecords(W, count, in.scrollPosition);
        for (int i = 0; i <= window_.last; ++i) records_[i] = record(static_cast<std::size_t>(window_.first + i));
        if (window_.last >= 0) {
            newestTime = record(0).Time;
            spanTime = record(static_cast<std::size_t>(window_.last)).Time;
        }
    });
    const int L = window_.last;

    if (in.scale.mode == ScaleMode::Automatic) {
        // The records on show are the last ones moved on by those appended
        // since, when they compare equal where they overlap.
        std::optional<int> appended;
        const std::int64_t n = (count - window_.first) - (lastCount - lastWindow.first);
        if (rangedCount_ >= 0 && n >= 0 && n <= L + 1 && L + 1 - n <= lastWindow.last + 1 &&
            std::memcmp(records_.data() + n, lastRecords_.data(),
                        static_cast<std::size_t>(L + 1 - n) * sizeof(TChartSample)) == 0)
            appended = static_cast<int>(n);
        automaticRanges_.Update(records_.data(), L + 1, appended, ranges_);
        rangedCount_ = count;
    } else {
        ComputeRanges(in.scale, records_.data(), L + 1, ranges_);
        rangedCount_ = -1;
    }
    const auto scale = ChannelScales(ranges_, H, in.hasDmm, in.dmmMathActive);
    const auto row = [&](const TChartSample& s, int k) { return RowOf(ChannelValue(s, k), ranges_.min[k], scale[k], H); };
    const int lastChannel = LastChannel(in.hasDmm);
    std::swap(rows_, lastRows_);
    // With the same ranges and the records seen before still on show, only
    // the new records' rows are computed; the others move along.
    const std::int64_t appended = count - lastPaint_.count;
    const bool rowsKept = lastPaint_.rowsKnown && window_.first == 0 && appended >= 0 && appended <= L &&
                          L - appended <= lastPaint_.last && H == lastPaint_.size.height() &&
                          lastChannel == lastPaint_.lastChannel && in.shown == lastPaint_.shown &&
                          ranges_.max == lastPaint_.ranges.max && ranges_.min == lastPaint_.ranges.min &&
                          scale == lastPaint_.scale && records_[appended].Time == lastPaint_.newestTime;
    const int fresh = rowsKept ? static_cast<int>(appended) : L + 1;
    for (int k = lastChannel; k >= 0; --k) {
        if (!in.shown[k]) continue;
        if (rowsKept) std::copy_n(lastRows_[k].begin(), L + 1 - fresh, rows_[k].begin() + fresh);
        for (int i = 0; i < fresh; ++i) rows_[k][i] = row(records_[i], k);
    }

    changed_ = QRegion();
    if (image.isNull()) {
        // The rows just made are not the ones the last paint kept.
        lastPaint_.continuable = false;
        lastPaint_.rowsKnown = false;
        return false;
    }
    const int X = in.cursorX;
    const bool cursorShown = X >= 0 && X <= L;
    const std::optional<Move> move = cursorShown ? std::nullopt : MoveOn(image, count, in, style, lastChannel);
    const bool goOn = move.has_value();

    // The traces go on from the last picture without its labels. Range labels
    // that stay as they were, away from the columns painted again, stay on.
    const LabelPlan plan = PlanLabels(in, style, lastChannel, H);
    const bool keepRangeLabels = goOn && move->shift == 0 && plan == lastLabelPlan_ &&
                                 !labels_.RangeLabelsMeet(NewColumns(*move, image.size()));
    if (keepRangeLabels)
        labels_.TakeOffChanging(image);
    else if (goOn)
        labels_.TakeOff(image);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    if (goOn) {
        changed_ = ContinueTraces(image, p, *move, in.shown, style, lastChannel, style.background);
    } else {
        p.fillRect(image.rect(), style.background);
        changed_ = QRegion(image.rect());
        if (cursorShown) {
            const TChartSample& r = records_[static_cast<std::size_t>(L - X)];
            QPen pen(kCursorLine);
            pen.setWidth(1);
            p.setPen(pen);
            p.drawLine(X, 1, X, H - 2);
            // Every channel gets its marker, shown or not.
            for (int k = lastChannel; k >= 0; --k) {
                pen.setColor(style.colours[k]);
                p.setPen(pen);
                p.drawRect(X - 2, row(r, k) - 2, 4, 4);
            }
            readout_ = ReadoutOf(r, in);
        }
        // A layer is the trace as drawn on the picture only in opaque colours.
        const bool opaque = std::all_of(style.colours.begin(), style.colours.begin() + lastChannel + 1,
                                        [](const QColor& c) { return c.alpha() == 255; });
        if (traces_ == Traces::Layered && window_.first == 0 && opaque && LayersPay(in, image.size(), lastChannel))
            ComposeTraces(p, image.size(), count, in, style, lastChannel);
        else
            DrawTraces(p, in.shown, style, lastChannel, 0, L);
    }
    DrawLabels(image, p, plan, keepRangeLabels, style, newestTime, spanTime);
    lastLabelPlan_ = plan;
    // Often all changed already (the traces moved on): then the unions cost more than the test.
    if (goOn && changed_ != QRegion(image.rect())) labels_.AddChanged(changed_);
    p.end();

    lastPaint_.continuable = !cursorShown && window_.first == 0;
    lastPaint_.pictureKey = image.cacheKey();
    lastPaint_.size = image.size();
    lastPaint_.count = count;
    lastPaint_.last = L;
    lastPaint_.rowsKnown = window_.first == 0;
    lastPaint_.ranges = ranges_;
    lastPaint_.scale = scale;
    lastPaint_.newestTime = L >= 0 ? records_[0].Time : 0;
    lastPaint_.lastChannel = lastChannel;
    lastPaint_.shown = in.shown;
    lastPaint_.colours = style.colours;
    lastPaint_.background = style.background;
    return cursorShown;
}

void ChartPainter::DrawTraces(QPainter& p, const Channels& channels, const ChartStyle& style, int lastChannel,
                              int from, int to) {
    if (to < from) return;
    const int L = window_.last;
    QPen pen;
    pen.setWidth(1);
    // From the last channel down, so that the voltage trace lies on top.
    for (int k = lastChannel; k >= 0; --k) {
        if (!channels[k]) continue;
        pen.setColor(style.colours[k]);
        p.setPen(pen);
        for (int i = from; i <= to; ++i) points_[i - from] = QPoint(L - i, rows_[k][i]);
        p.drawPolyline(points_.data(), to - from + 1);
    }
}

std::optional<ChartPainter::Move> ChartPainter::MoveOn(const QImage& image, std::int64_t count, const ChartInput& in,
                                                       const ChartStyle& style, int lastChannel) const {
    const LastPaint& last = lastPaint_;
    if (!last.continuable || window_.first != 0 || image.depth() != 32 || image.cacheKey() != last.pictureKey ||
        image.size() != last.size || last.lastChannel != lastChannel || last.shown != in.shown ||
        last.colours != style.colours || last.background != style.background)
        return std::nullopt;
    const std::int64_t appended = count - last.count;
    const int L = window_.last;
    // Columns the traces moved to the left.
    const std::int64_t shift = appended - (L - last.last);
    if (appended < 0 || L < last.last || shift < 0 || 4 * shift > image.width()) return std::nullopt;
    // The records seen before must lie where they lay, moved by the shift:
    // a new range, a cleared history or a new image height all move them.
    const int n = static_cast<int>(appended);
    for (int k = lastChannel; k >= 0; --k) {
        if (!in.shown[k]) continue;
        if (!std::equal(rows_[k].begin() + n, rows_[k].begin() + L + 1, lastRows_[k].begin())) return std::nullopt;
    }
    return Move{n, static_cast<int>(shift)};
}

ChartPainter::LabelPlan ChartPainter::PlanLabels(const ChartInput& in, const ChartStyle& style, int lastChannel,
                                                int height) {
    LabelPlan plan{lastChannel, in.shown, height, style.rowHeight, style.font, style.background, style.colours, {}, {}};
    for (int k = lastChannel; k >= 0; --k) {
        if (!in.shown[k]) continue;
        RangeTexts& texts = rangeTexts_[k];
        const QString unit = LabelUnit(k, in);
        if (!texts.known || texts.max != ranges_.max[k] || texts.min != ranges_.min[k] ||
            texts.dmmMathActive != in.dmmMathActive || texts.unit != unit) {
            texts = {true, ranges_.max[k], ranges_.min[k], in.dmmMathActive, unit,
                     QString::fromStdString(FormatSIValue(ranges_.max[k], in.dmmMathActive)) + unit,
                     QString::fromStdString(FormatSIValue(ranges_.min[k], in.dmmMathActive)) + unit};
        }
        plan.top[k] = texts.top;
        plan.bottom[k] = texts.bottom;
    }
    return plan;
}

QRect ChartPainter::NewColumns(Move move, QSize size) const {
    // As ContinueTraces paints them when nothing moved.
    if (move.appended == 0) return {};
    const int L = window_.last;
    return QRect(QPoint(std::max(L - move.appended - kReach, 0), 0),
                 QPoint(std::min(L + kReach, size.width() - 1), size.height() - 1));
}

void ChartPainter::DrawLabels(QImage& image, QPainter& p, const LabelPlan& plan, bool keepRangeLabels,
                              const ChartStyle& style, double newestTime, double spanTime) {
    if (keepRangeLabels) {
        labels_.Resume(image, p, style.font, style.background);
    } else {
        labels_.Begin(image, p, style.font, style.background);
        for (int k = plan.lastChannel; k >= 0; --k) {
            if (!plan.shown[k]) continue;
            const int x = k * kLabelColumn + kLabelLeft;
            labels_.Put(2 * k, QPoint(x, 10), plan.top[k], style.colours[k]);
            labels_.Put(2 * k + 1, QPoint(x, plan.height - style.rowHeight), plan.bottom[k], style.colours[k]);
        }
    }
    labels_.PutChanging(QPoint(kSpanLabelLeft, plan.height - style.rowHeight),
                        QString::fromStdString(SpanLabel(newestTime, spanTime)), style.spanLabel);
}

QRegion ChartPainter::ContinueTraces(QImage& image, QPainter& p, Move move, const Channels& channels,
                                     const ChartStyle& style, int lastChannel, const QColor& fill) {
    const int W = image.width();
    const int H = image.height();
    const int L = window_.last;
    const int n = move.appended;
    const int shift = move.shift;
    QRegion changed;
    if (shift > 0) {
        for (int y = 0; y < H; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::memmove(line, line + shift, static_cast<std::size_t>(W - shift) * sizeof(QRgb));
        }
        changed = QRegion(image.rect());
    }
    // A line's pixels depend on its two ends and on whether an end is the
    // trace's first or last point: the columns near the old and the new ends
    // are painted again, from a few records either side, clipped to them.
    const auto redraw = [&](int left, int right) {
        left = std::max(left, 0);
        right = std::min(right, W - 1);
        if (right < left) return;
        const QRect strip(left, 0, right - left + 1, H);
        // Filled before clipping: a clipped fill is handed to a thread pool.
        p.fillRect(strip, fill);
        p.setClipRect(strip);
        DrawTraces(p, channels, style, lastChannel, std::max(0, L - right - kReach), std::min(L, L - left + kReach));
        p.setClipping(false);
        changed += strip;
    };
    if (shift > 0) redraw(0, kReach);
    if (n > 0 || shift > 0) redraw(L - n - kReach, shift > 0 ? W - 1 : L + kReach);
    return changed;
}

bool ChartPainter::LayersPay(const ChartInput& in, QSize size, int lastChannel) const {
    // Qt strokes a trace pixel for about what it takes to put 16 layer
    // pixels on the picture (callgrind: 45 and 2.7 instructions). Smooth
    // traces on a large chart are cheaper stroked again; noisy ones, whose
    // lines run up and down the chart between records, are cheaper kept.
    constexpr std::int64_t kLayerPixelsPerStroked = 16;
    const int L = window_.last;
    std::int64_t stroked = 0;
    std::int64_t layers = 0;
    for (int k = lastChannel; k >= 0; --k) {
        if (!in.shown[k]) continue;
        ++layers;
        const std::vector<int>& rows = rows_[k];
        // Only what lies on the image is stroked; a value beyond an edge
        // lies far outside it.
        const auto onImage = [&size](int row) { return std::clamp(row, -1, size.height()); };
        for (int i = 0; i < L; ++i) stroked += std::abs(onImage(rows[i + 1]) - onImage(rows[i]));
    }
    return stroked * kLayerPixelsPerStroked > layers * size.width() * size.height();
}

void ChartPainter::ComposeTraces(QPainter& p, QSize size, std::int64_t count, const ChartInput& in,
                                 const ChartStyle& style, int lastChannel) {
    for (int k = lastChannel; k >= 0; --k) {
        if (!in.shown[k]) continue;
        UpdateLayer(k, size, count, style);
        p.drawImage(0, 0, layers_[k].image);
    }
}

void ChartPainter::UpdateLayer(int channel, QSize size, std::int64_t count, const ChartStyle& style) {
    TraceLayer& layer = layers_[channel];
    const int L = window_.last;
    const std::vector<int>& rows = rows_[channel];
    if (layer.image.size() != size) {
        layer.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        layer.drawn = false;
    }
    // As the picture goes on: the records drawn before, moved on by those
    // appended since, must lie where they lay.
    std::optional<Move> move;
    if (layer.drawn && layer.colour == style.colours[channel]) {
        const std::int64_t appended = count - layer.count;
        const std::int64_t shift = appended - (L - layer.last);
        if (appended >= 0 && appended <= L + 1 && L >= layer.last && shift >= 0 && 4 * shift <= size.width() &&
            std::equal(rows.begin() + appended, rows.begin() + L + 1, layer.rows.begin()))
            move = Move{static_cast<int>(appended), static_cast<int>(shift)};
    }
    Channels only{};
    only[channel] = true;
    QPainter lp(&layer.image);
    // Transparent fills replace what lies there.
    lp.setCompositionMode(QPainter::CompositionMode_Source);
    lp.setRenderHint(QPainter::Antialiasing, false);
    lp.setBrush(Qt::NoBrush);
    if (move) {
        ContinueTraces(layer.image, lp, *move, only, style, channel, Qt::transparent);
    } else {
        layer.image.fill(Qt::transparent);
        DrawTraces(lp, only, style, channel, 0, L);
    }
    layer.drawn = true;
    layer.colour = style.colours[channel];
    layer.count = count;
    layer.last = L;
    layer.rows.assign(rows.begin(), rows.begin() + L + 1);
}

}  // namespace chart
