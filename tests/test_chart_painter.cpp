// The chart without a window: SI texts, the window of records, the three
// scale modes, rows, and the picture drawn into a small image.
#include "app/psucommon.h"
#include "chart/chartpainter.h"
#include "chart/chartscale.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace chart;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct SICase {
    double value;
    bool math;
    std::string text;
};

TEST(FormatSIValue, PrefixesAndThresholds) {
    const std::vector<SICase> cases = {
        {12.5, false, "12.50"},
        {1500, false, "1500.00"},
        {2500, false, "2.50k"},
        {-2500, false, "-2.50k"},
        {0.05, false, "50.00m"},
        {0, false, "0.00m"},
        {0, true, "0.00n"},
        {0.0005, false, "0.50m"},
        {0.0005, true, "500.00\u03bc"},
        {0.0000005, true, "500.00n"},
        {0.0000005, false, "0.00m"},
        // Micro only below 1 m: a value between 1 m and 10 m stays milli.
        {0.005, true, "5.00m"},
        {0.001, true, "1.00m"},
        {0.00099, true, "990.00\u03bc"},
        // Thresholds: 0.1 is not below 0.1, 1999 is not above 1999.
        {0.1, false, "0.10"},
        {0.0999, false, "99.90m"},
        {1999, false, "1999.00"},
        {2000, false, "2.00k"},
        {999999, false, "1000.00k"},
        {1000000, false, "1.00M"},
        {999999999, false, "1000.00M"},
        {2e9, false, "2.00G"},
        // The start values of an empty automatic range.
        {-1e24, false, "-1000000000000000.00G"},
        {1e24, false, "1000000000000000.00G"},
        {kNaN, false, " Nan"},
    };
    for (const SICase& c : cases) EXPECT_EQ(FormatSIValue(c.value, c.math), c.text) << c.value << " math " << c.math;
}

struct WindowCase {
    const char* name;
    int width;
    std::int64_t count;
    int position;
    RecordWindow expected;
};

TEST(VisibleRecords, WindowOfRecords) {
    const std::vector<WindowCase> cases = {
        {"empty history", 426, 0, 0, {-1, 0}},
        {"fewer records than columns", 426, 100, 0, {99, 0}},
        {"fewer records, scroll position unused", 426, 100, -50, {99, 0}},
        {"as many records as columns", 426, 426, 0, {425, 0}},
        {"more records than columns", 426, 1000, 0, {425, 0}},
        {"scrolled back", 426, 1000, -200, {425, 200}},
        {"scrolled fully back", 426, 10000, -7766, {425, 7766}},
        // Stale positions: the history was cleared or the image widened while scrolled back.
        {"cleared while scrolled back", 426, 430, -7766, {425, 4}},
        {"widened while scrolled back", 1000, 1500, -1200, {999, 500}},
        {"position past the reachable records", 426, 20000, -9000, {425, 8192 - 426}},
        {"a positive position counts as 0", 10, 100, 5, {9, 0}},
        // Wide images draw up to the reachable records, never the 8193rd.
        {"3600 columns", 3600, 10000, 0, {3599, 0}},
        {"wider than the reachable records", 9000, 10000, -3, {8191, 0}},
        {"wider than the history", 9000, 8193, 0, {8191, 0}},
        {"no width", 0, 100, 0, {-1, 0}},
    };
    for (const WindowCase& c : cases) {
        const RecordWindow w = VisibleRecords(c.width, c.count, c.position);
        EXPECT_EQ(w.last, c.expected.last) << c.name;
        EXPECT_EQ(w.first, c.expected.first) << c.name;
        // The window never reaches past the oldest record reachable.
        if (w.last >= 0) {
            EXPECT_LT(w.first + w.last, std::min<std::int64_t>(c.count, kReachableRecords)) << c.name;
        }
    }
}

TEST(ScrollMinimumFor, RangeFollowsTheHistory) {
    EXPECT_EQ(ScrollMinimumFor(426, 10000), -7766);
    EXPECT_EQ(ScrollMinimumFor(426, 436), -10);
    EXPECT_EQ(ScrollMinimumFor(426, 426), std::nullopt);  // fewer or as many records as columns: left as it is
    EXPECT_EQ(ScrollMinimumFor(426, 10), std::nullopt);
    // Images wider than the reachable records keep a valid range.
    EXPECT_EQ(ScrollMinimumFor(8192, 10000), 0);
    EXPECT_EQ(ScrollMinimumFor(9000, 10000), 0);
}

TEST(ScaleMode, FromTheTwoMenuTicks) {
    EXPECT_EQ(ModeOf(false, false), ScaleMode::Automatic);
    EXPECT_EQ(ModeOf(false, true), ScaleMode::Automatic);
    EXPECT_EQ(ModeOf(true, false), ScaleMode::Fixed);
    EXPECT_EQ(ModeOf(true, true), ScaleMode::AdaptiveFixed);
}

TChartSample Sample(double v, double i, double p, double r, double dmm) {
    TChartSample s;
    s.Voltage = v, s.Current = i, s.Power = p, s.Resistance = r, s.Dmm = dmm;
    return s;
}

// Ranges that a mode must not touch.
Ranges Previous() {
    Ranges r;
    for (int k = 0; k < kChannelCount; ++k) r.max[k] = 100 + k, r.min[k] = -100 - k;
    return r;
}

TEST(ComputeRanges, Automatic) {
    const std::vector<TChartSample> visible = {Sample(12, 1, 12, 12, -3), Sample(11, 2, 22, 5.5, 7)};
    Ranges r = Previous();
    ScaleInputs in;
    in.mode = ScaleMode::Automatic;
    ComputeRanges(in, visible.data(), 2, r);
    const double max[] = {12, 2, 22, 12, 7};
    const double min[] = {11, 1, 12, 5.5, -3};
    for (int k = 0; k < kChannelCount; ++k) {
        EXPECT_EQ(r.max[k], max[k]) << k;  // no margin
        EXPECT_EQ(r.min[k], min[k]) << k;
    }
    // An empty window leaves the start values.
    ComputeRanges(in, visible.data(), 0, r);
    for (int k = 0; k < kChannelCount; ++k) {
        EXPECT_EQ(r.max[k], -1e24);
        EXPECT_EQ(r.min[k], 1e24);
    }
}

// Kept from paint to paint, the automatic ranges are what one pass over the
// records gives: while records are appended, once the oldest leave, with
// ties of signed zeros, values that are no number or beyond the starting
// bounds, and when the records are not the last ones moved on.
TEST(AutomaticRanges, SameAsOnePassOverTheRecords) {
    constexpr int kWindow = 40;
    std::vector<TChartSample> history;
    std::uint32_t seed = 99;
    const auto random = [&seed](int below) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
    };
    const double odd[] = {kNaN, 0.0, -0.0, 2e24, -2e24, 1e24, -1e24};
    AutomaticRanges kept;
    std::optional<int> shownBefore;
    for (int step = 0; step < 400; ++step) {
        const int n = random(6) < 4 ? 1 : random(4);
        for (int i = 0; i < n; ++i) {
            TChartSample s;
            s.Time = step;
            s.Voltage = random(5) == 0 ? odd[random(7)] : random(9) - 4;
            s.Current = random(2) ? 0.0 : -0.0;
            s.Power = step < 60 ? kNaN : random(100) * 0.5;
            s.Resistance = -random(1000);
            s.Dmm = random(3) == 0 ? odd[random(7)] : 1;
            history.insert(history.begin(), s);  // newest first
        }
        const int shown = std::min<int>(kWindow, static_cast<int>(history.size()));
        // Now and then records that are not the last ones moved on.
        const bool movedOn = step % 37 != 5;
        std::optional<int> appended;
        if (movedOn && shownBefore) appended = std::min(n, shown);
        Ranges expected, got;
        ComputeRanges(ScaleInputs{}, history.data(), shown, expected);
        kept.Update(history.data(), shown, appended, got);
        for (int k = 0; k < kChannelCount; ++k) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got.max[k]), std::bit_cast<std::uint64_t>(expected.max[k]))
                << "step " << step << " channel " << k;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got.min[k]), std::bit_cast<std::uint64_t>(expected.min[k]))
                << "step " << step << " channel " << k;
        }
        shownBefore = shown;
    }
}

TEST(ComputeRanges, FixedUsesTheDeviceMaxima) {
    ScaleInputs in;
    in.mode = ScaleMode::Fixed;
    in.maxVoltage = 30, in.maxCurrent = 3, in.maxPower = 90;
    struct Case {
        std::vector<double> resistances;
        double max, min;
    };
    const std::vector<Case> cases = {
        {{10, 20}, 20 * 1.01, 10 * 0.99},
        {{0, 20}, 20 * 1.01, 0},
        {{-5, 20}, 20 * 1.01, -5 * 1.01},
    };
    for (const Case& c : cases) {
        std::vector<TChartSample> visible;
        for (double res : c.resistances) visible.push_back(Sample(99, 99, 999, res, 99));
        Ranges r = Previous();
        ComputeRanges(in, visible.data(), static_cast<int>(visible.size()), r);
        EXPECT_EQ(r.max[kVoltage], 30);
        EXPECT_EQ(r.min[kVoltage], 0);
        EXPECT_EQ(r.max[kCurrent], 3);
        EXPECT_EQ(r.max[kPower], 90);
        EXPECT_DOUBLE_EQ(r.max[kResistance], c.max);
        EXPECT_DOUBLE_EQ(r.min[kResistance], c.min);
        EXPECT_EQ(r.max[kDmm], 104);  // the multimeter keeps its range
        EXPECT_EQ(r.min[kDmm], -104);
    }
    // Before the first identification the maxima are 0: 0 to 0, labelled 0.00m.
    in.maxVoltage = in.maxCurrent = in.maxPower = 0;
    Ranges r;
    ComputeRanges(in, nullptr, 0, r);
    EXPECT_EQ(FormatSIValue(r.max[kVoltage], false) + "V", "0.00mV");
    EXPECT_EQ(r.max[kPower], 0);
}

TEST(ComputeRanges, AdaptiveFromTheStatisticsExtremes) {
    ScaleInputs in;
    in.mode = ScaleMode::AdaptiveFixed;
    in.extremes[kVoltage] = Extremes{11.92, 12.31};
    in.extremes[kCurrent] = Extremes{-0.5, 0.7};
    in.extremes[kPower] = Extremes{0, 24.9};
    in.extremes[kResistance] = Extremes{4.5, 5.5};
    Ranges r = Previous();
    ComputeRanges(in, nullptr, 0, r);
    EXPECT_EQ(r.min[kVoltage], 10);
    EXPECT_EQ(r.max[kVoltage], 13);
    EXPECT_EQ(r.min[kCurrent], -1);  // truncated toward zero, then minus 1
    EXPECT_EQ(r.max[kCurrent], 1);
    EXPECT_EQ(r.min[kPower], -1);
    EXPECT_EQ(r.max[kPower], 25);
    EXPECT_DOUBLE_EQ(r.min[kResistance], 4.49);
    EXPECT_DOUBLE_EQ(r.max[kResistance], 5.51);
    EXPECT_EQ(r.max[kDmm], 104);
}

TEST(ComputeRanges, AdaptiveWithoutExtremesKeepsTheRange) {
    // Right after a statistics clear nothing is counted: the channels keep
    // their ranges instead of spanning ±1e14, the resistance shows 0 to 1.
    ScaleInputs in;
    in.mode = ScaleMode::AdaptiveFixed;
    in.extremes[kCurrent] = Extremes{1e14, -1e14};  // inverted: nothing counted
    in.extremes[kResistance] = Extremes{1e14, -1e14};
    Ranges r = Previous();
    ComputeRanges(in, nullptr, 0, r);
    for (int k : {kVoltage, kCurrent, kPower, kDmm}) {
        EXPECT_EQ(r.max[k], 100 + k) << k;
        EXPECT_EQ(r.min[k], -100 - k) << k;
    }
    EXPECT_EQ(r.max[kResistance], 1);
    EXPECT_EQ(r.min[kResistance], 0);
}

TEST(Rows, MinimumAtTheBottomMaximumAtTheTop) {
    Ranges r;
    r.max = {13, 2, 50, 1, 0.001};
    r.min = {10, 0, 0, 0, 0};
    for (int H : {30, 355, 1000}) {
        // The last channel (resistance without the multimeter) spans the image too.
        for (bool hasDmm : {true, false}) {
            const auto scale = ChannelScales(r, H, hasDmm, false);
            for (int k = 0; k <= kResistance; ++k) {
                EXPECT_EQ(RowOf(r.min[k], r.min[k], scale[k], H), H - 2) << k << " dmm " << hasDmm;
                EXPECT_EQ(RowOf(r.max[k], r.min[k], scale[k], H), 1) << k << " dmm " << hasDmm;
            }
        }
        const auto scale = ChannelScales(r, H, true, false);
        // Without the math the 0.0001 margin squashes the multimeter's millivolt
        // range, but it is no flat line; with it, the range spans the image.
        EXPECT_GT(RowOf(r.max[kDmm], r.min[kDmm], scale[kDmm], H), 1 + H / 20);
        EXPECT_LT(RowOf(r.max[kDmm], r.min[kDmm], scale[kDmm], H), H / 4);
        const auto math = ChannelScales(r, H, true, true);
        EXPECT_EQ(RowOf(r.max[kDmm], r.min[kDmm], math[kDmm], H), 1);
    }
    // Halves go to the even row: 10 - 1.5 = 8.5 -> 8, 10 - 2.5 = 7.5 -> 8.
    EXPECT_EQ(RowOf(1.5, 0, 1, 10), 6);
    EXPECT_EQ(RowOf(2.5, 0, 1, 10), 6);
    // Values far outside, NaN and infinities stay outside the image, as
    // integers near it (the painter adds and subtracts rows).
    for (double v : {1e300, -1e300, kInf, -kInf, kNaN}) {
        const int y = RowOf(v, 0, 1000, 100);
        EXPECT_TRUE(y < 0 || y >= 100) << v;
        EXPECT_LT(std::abs(y), 1 << 24) << v;
    }
}

TEST(SpanAndTime, Texts) {
    const double second = 1.0 / 86400;
    EXPECT_EQ(SpanLabel(46000.5, 46000.5), "<0>");
    EXPECT_EQ(SpanLabel(46000.5 + 1.5 * second, 46000.5), "<01.500>");
    EXPECT_EQ(SpanLabel(46000.5, 46000.5 + 61.5 * second), "< 1:01.50>");
    EXPECT_EQ(SpanLabel(0, kNaN), "<0>");
    EXPECT_EQ(SpanLabel(0, 1e9), SpanLabel(0, 30));  // capped, not wrapped
    EXPECT_EQ(ReadoutTime(46000.5 + 4 * second), "12:00:04.000");
    EXPECT_EQ(ReadoutTime(46000 + (13 * 3600 + 5 * 60 + 9.123) * second), "13:05:09.123");
    EXPECT_EQ(ReadoutTime(46001 - 0.0001 * second), "00:00:00.000");
    EXPECT_EQ(ReadoutTime(kNaN), "00:00:00.000");
}

TEST(PaintTimeAverage, FirstPaintThenRunningAverage) {
    PaintTimeAverage a;
    EXPECT_LT(a.Value(), 0);
    a.Add(10);
    EXPECT_EQ(a.Value(), 10);
    a.Add(30);
    EXPECT_DOUBLE_EQ(a.Value(), 0.95 * 10 + 0.05 * 30);
    a.Reset();
    a.Add(4);
    EXPECT_EQ(a.Value(), 4);
}

// ---------------------------------------------------------------- the picture

const QColor kBackground(0xF0, 0xF0, 0xF0);

ChartStyle Style() {
    ChartStyle s;
    s.colours = {QColor(0, 0, 200), QColor(200, 0, 0), QColor(0, 150, 0), QColor(200, 100, 0), QColor(0, 150, 150)};
    s.spanLabel = QColor(0, 100, 100);
    s.background = kBackground;
    return s;
}

// A history of n samples; sample j (0 = newest) has voltage j, current n - 1 - j,
// and the time 12:00:00 plus (n - 1 - j) seconds.
void Fill(ChartHistoryBuffer& h, int n) {
    h.Clear();
    for (int age = n - 1; age >= 0; --age) {
        TChartSample s;
        s.Voltage = age;
        s.Current = n - 1 - age;
        s.Time = 46000.5 + (n - 1 - age) / 86400.0;
        h.Append(s);
    }
}

class ChartPicture : public ::testing::Test {
protected:
    // Ten columns: the labels start at column 10, outside the image.
    static constexpr int W = 10;
    static constexpr int H = 40;
    QImage image{W, H, QImage::Format_RGB32};
    ChartHistoryBuffer history;
    ChartPainter painter;
    ChartStyle style = Style();
    ChartInput in;

    void SetUp() override {
        in.hasDmm = false;
        in.shown = {true, false, false, false, false};
    }
    QColor At(int x, int y) const { return image.pixelColor(x, y); }
    int CountOther(const QColor& c, const QRect& area) const { return area.width() * area.height() - Count(c, area); }
    int Count(const QColor& c, const QRect& area) const {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == c;
        return n;
    }
    // Row of value in an automatic range 0 .. 9 (independent of RowOf).
    static int Row(double value) { return static_cast<int>(std::nearbyint(H - value * (H - 3) / (9 + 0.0001))) - 2; }
};

TEST_F(ChartPicture, VoltageTraceOnTheExpectedRows) {
    Fill(history, W);
    EXPECT_FALSE(painter.Paint(image, history, in, style));
    const QColor volt = style.colours[kVoltage];
    // Column x shows record 9 - x, whose voltage is 9 - x.
    EXPECT_EQ(At(0, 1), volt);      // the maximum on row 1
    EXPECT_EQ(At(9, H - 2), volt);  // the minimum (newest) on row H - 2
    for (int x = 0; x < W; ++x) EXPECT_EQ(At(x, Row(9 - x)), volt) << x;
    EXPECT_EQ(At(9, 1), kBackground);
    EXPECT_EQ(At(0, H - 2), kBackground);  // the hidden current would lie here
    EXPECT_EQ(Count(style.colours[kCurrent], image.rect()), 0);
    EXPECT_EQ(painter.Window(), (RecordWindow{9, 0}));
}

TEST_F(ChartPicture, CursorLineMarkersAndReadout) {
    Fill(history, W);
    in.cursorX = 4;  // record 5: 5 V, 4 A, 12:00:04
    ASSERT_TRUE(painter.Paint(image, history, in, style));
    const int vRow = Row(5), aRow = Row(4);
    const QColor volt = style.colours[kVoltage], amp = style.colours[kCurrent];
    // 5 x 5 squares centred on the values, the hidden current's too.
    for (const auto& [row, colour] : {std::pair{vRow, volt}, std::pair{aRow, amp}}) {
        EXPECT_EQ(At(2, row - 2), colour);
        EXPECT_EQ(At(6, row + 2), colour);
        EXPECT_EQ(At(2, row + 2), colour);
        EXPECT_EQ(At(6, row - 2), colour);
    }
    EXPECT_NE(At(3, aRow - 1), amp);  // an outline
    // The grey cursor line runs from row 1 down to row H - 2 outside the markers.
    const QColor grey(0xC0, 0xC0, 0xC0);
    EXPECT_EQ(At(4, 1), grey);
    EXPECT_EQ(At(4, H - 2), grey);
    EXPECT_EQ(At(4, 0), kBackground);
    // The current has a marker but no trace.
    EXPECT_GT(Count(amp, image.rect()), 10);
    EXPECT_EQ(Count(amp, image.rect()), Count(amp, QRect(2, aRow - 2, 5, 5)));
    EXPECT_EQ(painter.Readout(), "5.00V  4.00A  0.00mW  0.00m\u03a9  12:00:04.000");

    // With the multimeter its value and unit join the read-out.
    in.hasDmm = true;
    in.dmmUnit = "VDC";
    ASSERT_TRUE(painter.Paint(image, history, in, style));
    EXPECT_EQ(painter.Readout(), "5.00V  4.00A  0.00mW  0.00m\u03a9  0.000  VDC  12:00:04.000");
}

TEST_F(ChartPicture, ShortHistoryEndsAtColumnNMinusOne) {
    Fill(history, 5);
    in.cursorX = 7;  // right of the traces: no cursor, no read-out
    in.scrollPosition = -3;  // unused while the records do not fill the image
    EXPECT_FALSE(painter.Paint(image, history, in, style));
    EXPECT_EQ(painter.Window(), (RecordWindow{4, 0}));
    EXPECT_EQ(painter.Readout(), "");
    EXPECT_EQ(Count(style.colours[kVoltage], QRect(5, 0, 5, H)), 0);
    EXPECT_EQ(Count(QColor(0xC0, 0xC0, 0xC0), image.rect()), 0);
    EXPECT_EQ(At(4, H - 2), style.colours[kVoltage]);  // newest at the right end of the traces
}

TEST_F(ChartPicture, EmptyHistoryDrawsNoTraceAndNoCursor) {
    in.shown = {true, true, true, true, true};
    in.cursorX = 0;
    image.fill(Qt::black);
    EXPECT_FALSE(painter.Paint(image, history, in, style));
    EXPECT_EQ(Count(kBackground, image.rect()), W * H);
    EXPECT_EQ(painter.CurrentRanges().max[kVoltage], -1e24);
    EXPECT_EQ(painter.CurrentRanges().min[kVoltage], 1e24);
}

TEST_F(ChartPicture, ScrolledBackShowsOlderRecords) {
    Fill(history, 30);
    in.scrollPosition = -5;
    painter.Paint(image, history, in, style);
    EXPECT_EQ(painter.Window(), (RecordWindow{9, 5}));
    // Records 5 .. 14: voltage 14 at column 0 is the maximum.
    EXPECT_EQ(At(0, 1), style.colours[kVoltage]);
    EXPECT_EQ(At(9, H - 2), style.colours[kVoltage]);
    // A stale position after a clear reads only what is held.
    Fill(history, 12);
    in.scrollPosition = -5000;
    painter.Paint(image, history, in, style);
    EXPECT_EQ(painter.Window(), (RecordWindow{9, 2}));
}

TEST_F(ChartPicture, LabelsOnlyForShownChannels) {
    image = QImage(420, 100, QImage::Format_RGB32);
    Fill(history, 5);  // the traces stay left of the labels
    in.shown = {false, true, false, false, false};
    painter.Paint(image, history, in, style);
    // Current labels in the second column at the top and on the bottom row.
    EXPECT_GT(CountOther(kBackground, QRect(80, 10, 60, 12)), 10);
    EXPECT_GT(CountOther(kBackground, QRect(80, 100 - 28, 60, 12)), 10);
    EXPECT_EQ(CountOther(kBackground, QRect(10, 0, 70, 100)), 0);  // no voltage labels
    EXPECT_EQ(CountOther(kBackground, QRect(150, 0, 210, 100)), 0);
    // The span label.
    EXPECT_GT(CountOther(kBackground, QRect(370, 100 - 28, 40, 12)), 5);
}

// The labels look exactly like plain text drawn opaquely, also after their
// texts changed and when they stay.
TEST_F(ChartPicture, LabelsLookLikePlainTextOnTheBackground) {
    image = QImage(420, 100, QImage::Format_RGB32);
    in.shown = {true, true, true, true, true};
    in.hasDmm = true;
    in.dmmUnit = "VDC";
    const QString units[kChannelCount] = {QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("W"),
                                          QStringLiteral("\u03a9"), QStringLiteral("VDC")};
    // The window's monospaced font, and a proportional one.
    for (const QFont& font : {QFont(QStringLiteral("monospace")), QFont(QStringLiteral("sans-serif"))})
    for (const int n : {5, 8, 8, 9}) {
        style.font = font;
        Fill(history, n);  // the traces stay left of the labels
        painter.Paint(image, history, in, style);

        QImage expected = image.copy();
        QPainter p(&expected);
        p.fillRect(QRect(n, 0, expected.width() - n, expected.height()), kBackground);
        p.setFont(style.font);
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(kBackground);
        const auto text = [&](int x, int y, const std::string& s) {
            p.drawText(QPoint(x, y + p.fontMetrics().ascent()), QString::fromStdString(s));
        };
        const Ranges& r = painter.CurrentRanges();
        for (int k = kChannelCount - 1; k >= 0; --k) {
            p.setPen(style.colours[k]);
            const std::string unit = units[k].toStdString();
            text(k * 70 + 10, 10, FormatSIValue(r.max[k], false) + unit);
            text(k * 70 + 10, 100 - style.rowHeight, FormatSIValue(r.min[k], false) + unit);
        }
        p.setPen(style.spanLabel);
        text(370, 100 - style.rowHeight, SpanLabel(history.At(0).Time, history.At(n - 1).Time));
        p.end();
        EXPECT_TRUE(image == expected) << n << " samples, " << font.family().toStdString();
    }
}

TEST_F(ChartPicture, ImagesWiderThan3600ColumnsAreDrawn) {
    image = QImage(4000, 20, QImage::Format_RGB32);
    Fill(history, 9000);
    in.cursorX = 3999;
    EXPECT_TRUE(painter.Paint(image, history, in, style));
    EXPECT_EQ(painter.Window(), (RecordWindow{3999, 0}));
    EXPECT_EQ(painter.Readout().substr(0, 6), "0.00mV");  // the newest sample under the cursor
    EXPECT_GT(Count(style.colours[kVoltage], QRect(3600, 0, 399, 20)), 0);
    image = QImage(9000, 20, QImage::Format_RGB32);
    painter.Paint(image, history, in, style);
    EXPECT_EQ(painter.Window(), (RecordWindow{8191, 0}));
}

// A painter that goes on from its last picture gives exactly the picture a
// fresh painter draws, and one that draws every trace straight into the
// picture, while the history grows, once it scrolls, across lines that leave
// the image, as ranges move, and after paints that could not go on or had no
// image to paint.
TEST(ChartPictureGoingOn, SameAsAPaintFromScratch) {
    // Fixed ranges, so that most paints go on; automatic ones, which move with the records.
    // The labels in a proportional font and, drawn as glyph runs, in a monospaced one.
    struct Case {
        QSize size;
        ScaleMode mode;
        QFont font;
    };
    const QFont monospaced(QStringLiteral("monospace"));
    for (const auto& [size, mode, font] : {Case{QSize(60, 50), ScaleMode::Fixed, QFont()},
                                           Case{QSize(420, 100), ScaleMode::Fixed, QFont()},
                                           Case{QSize(420, 100), ScaleMode::Fixed, monospaced},
                                           Case{QSize(60, 50), ScaleMode::Automatic, QFont()},
                                           Case{QSize(420, 100), ScaleMode::Automatic, QFont()}}) {
        ChartHistoryBuffer history;
        ChartPainter goingOn;
        QImage picture(size, QImage::Format_RGB32);
        ChartInput in;
        in.scale.mode = mode;
        in.scale.maxVoltage = 30;
        in.scale.maxCurrent = 5;
        in.scale.maxPower = 150;
        in.dmmUnit = "VDC";
        ChartStyle style = Style();
        style.font = font;
        std::uint32_t seed = 12345;
        const auto random = [&seed](int below) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
        };
        int appended = 0;
        int continued = 0;
        for (int step = 0; step < 3 * size.width(); ++step) {
            for (int n = random(7) < 5 ? 1 : 1 + random(3); n > 0; --n, ++appended) {
                TChartSample s;
                s.Time = 46000.5 + appended * 0.08 / 86400;
                // Steps, slopes, jumps beyond both edges and a value that is no number.
                s.Voltage = appended % 97 == 0 ? kNaN : random(36) - 3;
                s.Current = (appended % 40) * 0.15;
                s.Power = random(4) == 0 ? 400 : 60 + appended % 7;
                s.Resistance = 10;
                s.Dmm = 1;
                history.Append(s);
            }
            // Now and then a paint that cannot go on: the cursor, a hidden channel, scrolled back.
            in.cursorX = step % 37 == 5 ? 3 : -1;
            in.shown[kPower] = step % 53 != 7;
            in.scrollPosition = step % 71 == 9 ? -2 : 0;
            const QImage old = picture.copy();
            if (step % 29 == 11) {
                QImage none;  // a window with no room paints nothing
                goingOn.Paint(none, history, in, style);
                history.Append(history.At(0));
            }
            goingOn.Paint(picture, history, in, style);
            const QRegion changed = goingOn.Changed();
            continued += changed != QRegion(picture.rect());

            ChartPainter fresh;
            QImage expected(size, QImage::Format_RGB32);
            fresh.Paint(expected, history, in, style);
            ASSERT_TRUE(picture == expected) << size.width() << " wide, step " << step;
            // The layers, kept across paints and new ranges, give what drawing
            // every trace straight into the picture gives.
            ChartPainter direct(ChartPainter::Traces::Direct);
            QImage drawn(size, QImage::Format_RGB32);
            direct.Paint(drawn, history, in, style);
            ASSERT_TRUE(picture == drawn) << size.width() << " wide, step " << step;
            // What it did not report as changed is as it was.
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    if (!changed.contains(QPoint(x, y))) {
                        ASSERT_EQ(picture.pixel(x, y), old.pixel(x, y)) << x << "," << y << " step " << step;
                    }
                }
            }
        }
        if (mode == ScaleMode::Fixed) {
            EXPECT_GT(continued, size.width() / 2);  // growing, most paints only add
        }
    }
}

}  // namespace
