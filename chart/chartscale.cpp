#include "chart/chartscale.h"

#include "app/psuformat.h"
#include "app/psuutils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace chart {

double ChannelValue(const TChartSample& s, int channel) {
    switch (channel) {
    case kVoltage: return s.Voltage;
    case kCurrent: return s.Current;
    case kPower: return s.Power;
    case kResistance: return s.Resistance;
    default: return s.Dmm;
    }
}

std::string FormatSIValue(double value, bool dmmMathActive) {
    const double a = std::fabs(value);
    int width = 4;
    const char* prefix = "";
    double v = value;
    // Each later test overrides an earlier one.
    if (a < 0.1) {
        width = 3, prefix = "m", v = value * 1000;
    }
    if (dmmMathActive) {
        if (a < 0.001) width = 3, prefix = "\u03bc", v = value * 1000000;
        if (a < 0.000001) width = 3, prefix = "n", v = value * 1000000000;
    }
    if (a > 1999) width = 3, prefix = "k", v = value * 0.001;
    if (a > 999999) width = 3, prefix = "M", v = value * 0.000001;
    if (a > 999999999) width = 3, prefix = "G", v = value * 0.000000001;
    return FormatFixed(v, 2, width) + prefix;
}

RecordWindow VisibleRecords(int width, std::int64_t sampleCount, int position) {
    RecordWindow w;
    if (width <= 0 || sampleCount <= 0) return w;
    const int reachable = static_cast<int>(std::min<std::int64_t>(sampleCount, kReachableRecords));
    if (width > reachable) {
        w.last = reachable - 1;
        return w;
    }
    w.last = width - 1;
    // The position may be out of date: keep the window inside what is held.
    const std::int64_t back = -static_cast<std::int64_t>(position);
    w.first = static_cast<int>(std::clamp<std::int64_t>(back, 0, reachable - width));
    return w;
}

std::optional<int> ScrollMinimumFor(int width, std::int64_t sampleCount) {
    if (width >= sampleCount) return std::nullopt;
    const std::int64_t back = std::min<std::int64_t>(sampleCount - width, kReachableRecords - width);
    return static_cast<int>(std::clamp<std::int64_t>(-back, -kReachableRecords, 0));
}

ScaleMode ModeOf(bool fixedScale, bool adaptiveScale) {
    if (!fixedScale) return ScaleMode::Automatic;
    return adaptiveScale ? ScaleMode::AdaptiveFixed : ScaleMode::Fixed;
}

namespace {

void SpanOfRecords(const TChartSample* visible, int count, int channel, double& max, double& min) {
    max = -1e24;
    min = 1e24;
    for (int i = 0; i < count; ++i) {
        const double v = ChannelValue(visible[i], channel);
        if (v > max) max = v;
        if (v < min) min = v;
    }
}

// Extremes that describe counted values; a minimum above the maximum means
// nothing was counted.
const Extremes* Counted(const std::optional<Extremes>& e) {
    return e && !(e->min > e->max) ? &*e : nullptr;
}

}  // namespace

void ComputeRanges(const ScaleInputs& in, const TChartSample* visible, int count, Ranges& r) {
    switch (in.mode) {
    case ScaleMode::AdaptiveFixed:
        for (int k = kVoltage; k <= kPower; ++k) {
            // Without extremes the channel keeps its range rather than
            // spanning the statistics' start values.
            if (const Extremes* e = Counted(in.extremes[k])) {
                r.max[k] = std::trunc(e->max) + 1;
                r.min[k] = std::trunc(e->min) - 1;
            }
        }
        if (const Extremes* e = Counted(in.extremes[kResistance])) {
            r.max[kResistance] = e->max + 0.01;
            r.min[kResistance] = e->min - 0.01;
        } else {
            r.max[kResistance] = 1;
            r.min[kResistance] = 0;
        }
        break;
    case ScaleMode::Fixed: {
        r.max[kVoltage] = in.maxVoltage, r.min[kVoltage] = 0;
        r.max[kCurrent] = in.maxCurrent, r.min[kCurrent] = 0;
        r.max[kPower] = in.maxPower, r.min[kPower] = 0;
        double max = 0, min = 0;
        SpanOfRecords(visible, count, kResistance, max, min);
        r.max[kResistance] = max * 1.01;
        r.min[kResistance] = min > 0 ? min * 0.99 : min * 1.01;
        break;
    }
    case ScaleMode::Automatic: {
        // One pass over the records for all channels: this runs at every poll.
        std::array<double, kChannelCount> max, min;
        max.fill(-1e24);
        min.fill(1e24);
        for (int i = 0; i < count; ++i) {
            const TChartSample& s = visible[i];
            const double values[kChannelCount] = {s.Voltage, s.Current, s.Power, s.Resistance, s.Dmm};
            // As "if (v > max) max = v": a value that is no number is passed over.
            for (int k = 0; k < kChannelCount; ++k) {
                max[k] = std::max(max[k], values[k]);
                min[k] = std::min(min[k], values[k]);
            }
        }
        for (int k = 0; k < kChannelCount; ++k) r.max[k] = max[k], r.min[k] = min[k];
        break;
    }
    }
}

void AutomaticRanges::Recompute(const TChartSample* visible, int count, int k) {
    max_[k] = -1e24;
    min_[k] = 1e24;
    maxAge_[k] = minAge_[k] = -1;
    // Oldest first, so that a tie leaves the newest record's age.
    for (int i = count - 1; i >= 0; --i) {
        const double v = ChannelValue(visible[i], k);
        if (v >= max_[k]) max_[k] = v, maxAge_[k] = i;
        if (v <= min_[k]) min_[k] = v, minAge_[k] = i;
    }
}

void AutomaticRanges::Update(const TChartSample* visible, int count, std::optional<int> appended, Ranges& r) {
    // The records kept must be ones seen: no more than last time's count.
    const bool goOn = known_ && appended && *appended >= 0 && *appended <= count && count - *appended <= count_;
    for (int k = 0; k < kChannelCount; ++k) {
        if (!goOn) {
            Recompute(visible, count, k);
            continue;
        }
        const int n = *appended;
        if (maxAge_[k] >= 0) maxAge_[k] += n;
        if (minAge_[k] >= 0) minAge_[k] += n;
        // The record holding an extreme went out on the old side.
        if (maxAge_[k] >= count || minAge_[k] >= count) {
            Recompute(visible, count, k);
            continue;
        }
        // As the whole pass: a value that is no number is passed over.
        for (int i = n - 1; i >= 0; --i) {
            const double v = ChannelValue(visible[i], k);
            if (v >= max_[k]) max_[k] = v, maxAge_[k] = i;
            if (v <= min_[k]) min_[k] = v, minAge_[k] = i;
        }
    }
    known_ = true;
    count_ = count;
    r.max = max_;
    r.min = min_;
}

std::array<double, kChannelCount> ChannelScales(const Ranges& r, int height, bool hasDmm, bool dmmMathActive) {
    std::array<double, kChannelCount> scale{};
    const double h = height - 3;
    for (int k = 0; k <= LastChannel(hasDmm); ++k) scale[k] = h / (r.max[k] - r.min[k] + 0.0001);
    // The multimeter's math may give values far below 0.0001.
    if (dmmMathActive) scale[kDmm] = h / (r.max[kDmm] - r.min[kDmm] + 0.000000001);
    return scale;
}

int RowOf(double value, double rangeMin, double scale, int height) {
    // Far enough outside for any line towards it to leave the image as it
    // would, near enough for the painter's integer arithmetic.
    constexpr double kOutside = 1 << 20;
    double y = height - (value - rangeMin) * scale;
    if (std::isnan(y)) y = height + kOutside;
    y = std::clamp(y, -kOutside, height + kOutside);
    return static_cast<int>(std::nearbyint(y)) - 2;
}

std::string SpanLabel(double newestTime, double oldestTime) {
    const double ms = std::floor(std::fabs(oldestTime - newestTime) * 86400000.0 + 0.5);
    const double limit = std::numeric_limits<std::int32_t>::max();
    const std::int32_t d = std::isfinite(ms) ? static_cast<std::int32_t>(std::min(ms, limit)) : 0;
    std::string label = "<";
    label += FormatMilliseconds(d);
    label += '>';
    return label;
}

std::string ReadoutTime(double time) {
    long long ms = 0;
    if (std::isfinite(time)) {
        const double dayFraction = time - std::floor(time);
        ms = std::llround(dayFraction * 86400000.0) % 86400000;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

void PaintTimeAverage::Add(std::int64_t elapsedMs) {
    const double e = static_cast<double>(elapsedMs);
    average_ = average_ < 0 ? e : 0.95 * average_ + 0.05 * e;
}

}  // namespace chart
