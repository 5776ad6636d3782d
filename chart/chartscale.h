#pragma once
// The chart's arithmetic, without a window: which records the image shows,
// the vertical range of each channel in the three scale modes, the row of a
// value, the SI texts of the labels and the running paint-time average.

#include "app/psucommon.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace chart {

// Channels by index: voltage, current, power, resistance, multimeter.
constexpr int kChannelCount = 5;
constexpr int kVoltage = 0;
constexpr int kCurrent = 1;
constexpr int kPower = 2;
constexpr int kResistance = 3;
constexpr int kDmm = 4;

// The view reaches the newest 8192 records; the oldest one held is never shown.
constexpr int kReachableRecords = ChartHistorySize - 1;

double ChannelValue(const TChartSample& s, int channel);
// 4 with the multimeter, 3 without.
inline int LastChannel(bool hasDmm) { return hasDmm ? kDmm : kResistance; }

// Value with an SI prefix letter and two decimals, no unit: 12.50, 2.50k,
// 50.00m; micro and nano only while the multimeter math is active.
std::string FormatSIValue(double value, bool dmmMathActive);

// Records F to F + L of the history; column x shows record F + L - x, so
// record F is at the right end. last = -1 when there is nothing to show.
struct RecordWindow {
    int last = -1;   // L
    int first = 0;   // F
    bool operator==(const RecordWindow&) const = default;
};

// The window for an image width wide, sampleCount samples appended since the
// last clear and the scroll bar at position (0 or negative: records back).
// A stale position (the history cleared or the image widened while scrolled
// back) is limited so that the window never passes the oldest record reachable.
RecordWindow VisibleRecords(int width, std::int64_t sampleCount, int position);

// The scroll bar's minimum after a new sample, or nothing when the range is
// left as it is (fewer samples than columns). Never above 0, whatever the width.
std::optional<int> ScrollMinimumFor(int width, std::int64_t sampleCount);

enum class ScaleMode { Automatic, Fixed, AdaptiveFixed };
ScaleMode ModeOf(bool fixedScale, bool adaptiveScale);

// Smallest and greatest value the statistics counted since their last clear.
struct Extremes {
    double min = 0;
    double max = 0;
};
// Voltage, current, power and resistance; empty = nothing counted.
using StatisticsExtremes = std::array<std::optional<Extremes>, 4>;

// What the scale modes read besides the visible records.
struct ScaleInputs {
    ScaleMode mode = ScaleMode::Automatic;
    double maxVoltage = 0;
    double maxCurrent = 0;
    double maxPower = 0;
    StatisticsExtremes extremes;
};

// The value at the top and at the bottom of each channel. Kept from one
// paint to the next: a mode that does not compute a channel leaves it.
struct Ranges {
    std::array<double, kChannelCount> max{};
    std::array<double, kChannelCount> min{};
};

// Updates ranges from the visible records (count of them, possibly 0).
void ComputeRanges(const ScaleInputs& in, const TChartSample* visible, int count, Ranges& ranges);

// The automatic ranges of records shown newest first, kept from one paint to
// the next: when the records are the last ones moved on by new records, only
// the new ones are looked at, and a channel is gone through again only when
// the record holding its extreme has left. Gives what ComputeRanges gives.
class AutomaticRanges {
public:
    // appended: how many of the records are new when the others are the
    // last call's records, moved on; nothing when they are not.
    void Update(const TChartSample* visible, int count, std::optional<int> appended, Ranges& ranges);

private:
    void Recompute(const TChartSample* visible, int count, int channel);

    bool known_ = false;
    int count_ = 0;
    std::array<double, kChannelCount> max_{};
    std::array<double, kChannelCount> min_{};
    // Age (0 = newest) of the newest record holding the extreme; -1 when no
    // record does (no values, or none beyond the starting bounds).
    std::array<int, kChannelCount> maxAge_{};
    std::array<int, kChannelCount> minAge_{};
};

// Pixels per unit of each channel for an image height pixels high.
std::array<double, kChannelCount> ChannelScales(const Ranges& ranges, int height, bool hasDmm, bool dmmMathActive);

// Image row of a value: the range minimum on row height - 2, the maximum on
// row 1. Rows outside the image are kept outside, but bounded, so that any
// value (NaN and infinities too) gives a usable integer.
int RowOf(double value, double rangeMin, double scale, int height);

// Span label text: "<" + the clock text of |newest - oldest| (days) + ">".
std::string SpanLabel(double newestTime, double oldestTime);

// Read-out clock of a sample time (days since 1899-12-30): "hh:nn:ss.zzz".
std::string ReadoutTime(double time);

// Running average of the paint duration in milliseconds; negative until the
// first paint.
class PaintTimeAverage {
public:
    void Add(std::int64_t elapsedMs);
    double Value() const { return average_; }
    void Reset() { average_ = -1; }

private:
    double average_ = -1;
};

}  // namespace chart
