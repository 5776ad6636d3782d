#pragma once
// Statistics of the readings the front panel shows, without a window:
// minimum, mean, maximum and sum of each quantity since the last clear.

#include "app/reading.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace statistics {

// Smallest and largest value counted.
struct Extremes {
    double min = 0;
    double max = 0;
};

// Quantities counted together under one count and one start of period.
class StatisticsSet {
public:
    explicit StatisticsSet(int quantities);

    // Starts a new period at tick (ms): nothing counted.
    void Clear(std::int64_t tick);
    // One more reading in the count.
    void CountReading() { ++count_; }
    // The value joins the extremes, the sum and the quantity's own count.
    void Add(int quantity, double value);
    // The value joins the sum and the count only: it repeats a value already
    // shown, which must lie within the extremes.
    void AddToSum(int quantity, double value);

    std::int64_t Count() const { return count_; }
    std::int64_t StartTick() const { return startTick_; }
    double Sum(int quantity) const;
    // The mean of what the quantity counted; none when it counted nothing.
    std::optional<double> Mean(int quantity) const;
    // No value has entered the extremes since the clear: "no extremes".
    std::optional<Extremes> ExtremesOf(int quantity) const;

private:
    struct Accumulator {
        double sum = 0;
        std::int64_t count = 0;  // values in the sum: the resistance skips readings it cannot repeat
        std::optional<Extremes> extremes;
    };
    std::vector<Accumulator> values_;
    std::int64_t count_ = 0;
    std::int64_t startTick_ = 0;
};

// The supply's quantities, in the order of the grid's rows.
enum SupplyQuantity : int { Voltage = 0, Current, Resistance, Power, SupplyQuantityCount };

// What counting a reading did with its resistance, for the read-out's colour.
enum class ResistanceOutcome {
    Unchanged,  // nothing counted (paused or an unreadable reading)
    Measured,   // R counted
    Repeated,   // R too small to measure: the resistance shown counted again
};

// Resistances at or below this are not measured but repeat the last one.
constexpr double kSmallestResistance = 0.0001;

// The power-supply statistics and the multimeter statistics with the rules
// that feed them: pause, the resistance shown, the clear the output switch asks for.
class MeasurementStatistics {
public:
    MeasurementStatistics();

    // What the reading shows, with the output state and the multimeter value
    // (InvalidValue when it did not parse) of the poll it came from.
    ResistanceOutcome Count(const ShownReading& shown, const PollReading& reading);

    // Voltage, current, resistance and power; the multimeter keeps running.
    void ClearSupply(std::int64_t tick);
    // The multimeter only.
    void ClearDmm();

    bool Paused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }
    void TogglePause() { paused_ = !paused_; }

    // A clear carried out after the next reading.
    void RequestClear() { clearRequested_ = true; }
    bool ClearRequested() const { return clearRequested_; }
    // True once per request.
    bool TakeClearRequest();

    // The resistance the read-out shows: the last measured one, or the mean
    // while the output is off.
    double ResistanceShown() const { return resistanceShown_; }

    const StatisticsSet& Supply() const { return supply_; }
    const StatisticsSet& Dmm() const { return dmm_; }
    std::optional<Extremes> SupplyExtremes(SupplyQuantity q) const { return supply_.ExtremesOf(q); }
    std::optional<Extremes> DmmExtremes() const { return dmm_.ExtremesOf(0); }

private:
    StatisticsSet supply_;
    StatisticsSet dmm_;
    double resistanceShown_ = 0;
    bool paused_ = false;
    bool clearRequested_ = false;
};

// ------------------------------------------------------------------ texts

constexpr int kGridColumns = 5;
constexpr int kGridRows = 7;  // the last one is the multimeter's
constexpr int kDmmRow = 6;
constexpr int kEnergyRow = 5;
using GridTexts = std::array<std::array<QString, kGridColumns>, kGridRows>;

// What the grid shows besides the counted values.
struct GridContext {
    bool showCharge = false;  // "Show Ah instead of Wh"
    double energyWh = 0;
    double chargeAh = 0;
    bool dmmMathActive = false;
    std::int32_t dmmFunction = 0;
};

// The designed texts of the grid, before anything is shown.
GridTexts DesignedGrid();
// Every cell of the grid for these statistics.
GridTexts Grid(const MeasurementStatistics& stats, const GridContext& context);
// The points label: the count, " / " and the multimeter count with a
// multimeter, or the count and " Points. Paused!".
QString PointsText(const MeasurementStatistics& stats, bool hasDmm);
// The run-time label: whole seconds since the start of the period.
QString RunTimeText(std::int64_t startTick, std::int64_t nowTick);

}  // namespace statistics
