/*
 * Accumulates per-quantity sums, counts and extremes for the supply readings, and in a separate
 * one-quantity set for the multimeter. Count is the entry for readings: it drops unreadable ones,
 * honours the pause and decides what the resistance gets. Grid reads both sets through Mean and
 * ExtremesOf and leaves the start text in any cell whose quantity counted nothing.
 */
#include "front/statistics.h"

#include "app/psucommon.h"
#include "app/psuformat.h"
#include "app/psuutils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace statistics {

namespace {

// Neither unparsed (InvalidValue) nor NaN or infinite.
bool Readable(double v) { return std::isfinite(v) && v > static_cast<double>(InvalidValue); }

// A value cell that has nothing to show keeps its designed text.
const QString kStartText = QStringLiteral("-0.0000");

QString Readout(double v) { return QString::fromStdString(FormatReadout(v)) + QLatin1Char(' '); }

}  // namespace

// ------------------------------------------------------------------ StatisticsSet

StatisticsSet::StatisticsSet(int quantities) : values_(static_cast<std::size_t>(quantities)) {}

void StatisticsSet::Clear(std::int64_t tick) {
    // Each quantity's sum, count and extremes go back to empty, so Mean and ExtremesOf return none
    // until the next addition.
    std::fill(values_.begin(), values_.end(), Accumulator{});
    count_ = 0;
    startTick_ = tick;
}

void StatisticsSet::Add(int quantity, double value) {
    Accumulator& a = values_.at(static_cast<std::size_t>(quantity));
    a.sum += value;
    ++a.count;
    // The first value after a clear is both minimum and maximum.
    if (!a.extremes) {
        a.extremes = Extremes{value, value};
    } else {
        a.extremes->min = std::min(a.extremes->min, value);
        a.extremes->max = std::max(a.extremes->max, value);
    }
}

void StatisticsSet::AddToSum(int quantity, double value) {
    Accumulator& a = values_.at(static_cast<std::size_t>(quantity));
    a.sum += value;
    ++a.count;
}

double StatisticsSet::Sum(int quantity) const { return values_.at(static_cast<std::size_t>(quantity)).sum; }

std::optional<double> StatisticsSet::Mean(int quantity) const {
    const Accumulator& a = values_.at(static_cast<std::size_t>(quantity));
    if (a.count <= 0) return std::nullopt;
    const double mean = a.sum / static_cast<double>(a.count);
    // Rounding in the sum can put the mean of equal values an ulp outside them.
    if (a.extremes) return std::clamp(mean, a.extremes->min, a.extremes->max);
    return mean;
}

std::optional<Extremes> StatisticsSet::ExtremesOf(int quantity) const {
    return values_.at(static_cast<std::size_t>(quantity)).extremes;
}

// ------------------------------------------------------------------ MeasurementStatistics

MeasurementStatistics::MeasurementStatistics() : supply_(SupplyQuantityCount), dmm_(1) {}

ResistanceOutcome MeasurementStatistics::Count(const ShownReading& shown, const PollReading& reading) {
    // One unreadable quantity drops the whole reading before anything is touched, the output-off
    // mean included.
    if (!Readable(shown.voltage) || !Readable(shown.current) || !Readable(shown.power) || !Readable(shown.resistance))
        return ResistanceOutcome::Unchanged;

    // With the output off the read-out shows the mean, paused or not.
    if ((reading.StatusWord & stOutputOn) == 0) {
        if (const auto mean = supply_.Mean(Resistance)) resistanceShown_ = *mean;
    }
    if (paused_) return ResistanceOutcome::Unchanged;

    // The supply count grows with every counted reading, while the resistance's own count grows
    // only when it is measured or repeated.
    supply_.CountReading();
    // Repeated is also returned when no resistance has been measured since the clear, although
    // nothing is then added for it.
    ResistanceOutcome outcome = ResistanceOutcome::Repeated;
    if (shown.resistance > kSmallestResistance) {
        supply_.Add(Resistance, shown.resistance);
        resistanceShown_ = shown.resistance;
        outcome = ResistanceOutcome::Measured;
    } else if (supply_.ExtremesOf(Resistance)) {
        // Counted as a repetition of the resistance shown, so the mean holds.
        // Before a resistance was measured in this period the one shown is
        // older than the period and would pull the mean outside the extremes.
        supply_.AddToSum(Resistance, resistanceShown_);
    }
    // Current, voltage and power join the extremes on every counted reading, whatever happened to
    // the resistance.
    supply_.Add(Current, shown.current);
    supply_.Add(Voltage, shown.voltage);
    supply_.Add(Power, shown.power);

    // The multimeter set keeps its own count, grown only by readable multimeter values, so the two
    // counts can differ.
    if (Readable(reading.DmmReading)) {
        dmm_.CountReading();
        dmm_.Add(0, reading.DmmReading);
    }
    return outcome;
}

void MeasurementStatistics::ClearSupply(std::int64_t tick) { supply_.Clear(tick); }

// The multimeter set keeps its existing start tick.
void MeasurementStatistics::ClearDmm() { dmm_.Clear(dmm_.StartTick()); }

bool MeasurementStatistics::TakeClearRequest() {
    const bool requested = clearRequested_;
    clearRequested_ = false;
    return requested;
}

// ------------------------------------------------------------------ texts

GridTexts DesignedGrid() {
    GridTexts g;
    // Every cell starts with the start text; the header row, the label column and the energy row's
    // mean cell then overwrite it.
    for (auto& row : g) row.fill(kStartText);
    g[0] = {QString(), QStringLiteral("Min"), QStringLiteral("Mean"), QStringLiteral("Max"), QStringLiteral("Pk-Pk")};
    g[1][0] = QStringLiteral("Voltage V");
    g[2][0] = QStringLiteral("Current A");
    g[3][0] = QStringLiteral("Resistance \u03A9");
    g[4][0] = QStringLiteral("Power W");
    g[kEnergyRow][0] = QStringLiteral("Energy ?h");
    g[kEnergyRow][2].clear();
    g[kDmmRow][0] = QStringLiteral("Multimeter");
    return g;
}

GridTexts Grid(const MeasurementStatistics& stats, const GridContext& context) {
    GridTexts g = DesignedGrid();

    // Min, Mean, Max and Pk-Pk of one row; a part with nothing counted keeps its start text.
    const auto fill = [&g](int row, const StatisticsSet& set, int quantity, auto format) {
        if (const auto mean = set.Mean(quantity)) g[row][2] = format(*mean);
        if (const auto e = set.ExtremesOf(quantity)) {
            g[row][1] = format(e->min);
            g[row][3] = format(e->max);
            g[row][4] = format(e->max - e->min);
        }
    };
    const StatisticsSet& supply = stats.Supply();
    // Quantity q goes to row q + 1 below the header, following the enum order: voltage 1, current
    // 2, resistance 3, power 4.
    for (int q = Voltage; q < SupplyQuantityCount; ++q) fill(q + 1, supply, q, Readout);

    // The energy row shows one figure, in the Max column; its Min, Mean and Pk-Pk cells stay
    // blank.
    g[kEnergyRow][1].clear();
    g[kEnergyRow][2].clear();
    g[kEnergyRow][4].clear();
    g[kEnergyRow][0] = context.showCharge ? QStringLiteral("Energy Ah") : QStringLiteral("Energy Wh");
    g[kEnergyRow][3] = Readout(context.showCharge ? context.chargeAh : context.energyWh);

    const auto dmmText = [&context](double v) {
        return QString::fromStdString(FormatDmmValue(v, context.dmmMathActive, context.dmmFunction));
    };
    fill(kDmmRow, stats.Dmm(), 0, dmmText);
    return g;
}

QString PointsText(const MeasurementStatistics& stats, bool hasDmm) {
    const QString count = QString::number(stats.Supply().Count());
    if (stats.Paused()) return count + QStringLiteral(" Points. Paused!");
    if (hasDmm) return count + QStringLiteral(" / ") + QString::number(stats.Dmm().Count());
    return count;
}

QString RunTimeText(std::int64_t startTick, std::int64_t nowTick) {
    // Ticks are milliseconds truncated to whole seconds: start 1000 and now 62500 give 61 s. A now
    // before the start gives 0, and a value beyond the 32-bit range is held at its maximum.
    const std::int64_t seconds = std::max<std::int64_t>(0, (nowTick - startTick) / 1000);
    const auto clamped = static_cast<std::int32_t>(std::min<std::int64_t>(seconds, std::numeric_limits<std::int32_t>::max()));
    return QString::fromStdString(FormatDurationLong(clamped));
}

}  // namespace statistics
