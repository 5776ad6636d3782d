// Counting the shown readings, the grid texts and the labels of the
// statistics page, without a window.
#include "app/psucommon.h"
#include "app/psuformat.h"
#include "app/psuutils.h"
#include "front/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace statistics;

// A shown reading with the poll it came from.
struct CountedReading {
    // The value as displayed, with derived power and resistance; these are what the supply
    // statistics count.
    ShownReading shown;
    // The poll behind the reading. Reading fills only its StatusWord and DmmReading.
    PollReading poll;
};

// Power is v*i. Resistance is |v/i| only when |i| exceeds 5 mA and |v*i| exceeds 0.05 W, and 0
// otherwise. So 10 V at 2 A gives 5 ohm, while 10 V at 3 mA is 0.03 W and gives 0.
CountedReading Reading(double v, double i, bool outputOn = true, double dmm = 1.0) {
    CountedReading r;
    r.shown.voltage = v;
    r.shown.current = i;
    r.shown.power = v * i;
    r.shown.resistance = std::fabs(i) > 0.005 && std::fabs(v * i) > 0.05 ? std::fabs(v / i) : 0;
    // With the output off, resistance is zeroed unless the current is -0.5 A or lower.
    if (!outputOn && i > -0.5) r.shown.resistance = 0;
    r.poll.StatusWord = outputOn ? stOutputOn : 0;
    r.poll.DmmReading = dmm;
    return r;
}

// Count returns what happened to the resistance read-out: Measured, Repeated or Unchanged, as the
// tests below check.
ResistanceOutcome Count(MeasurementStatistics& s, const CountedReading& r) { return s.Count(r.shown, r.poll); }

// FR is a read-out followed by one space, the form the grid cells take. FD is a multimeter value
// formatted with the flags false and 0.
QString FR(double v) { return QString::fromStdString(FormatReadout(v)) + QLatin1Char(' '); }
QString FD(double v) { return QString::fromStdString(FormatDmmValue(v, false, 0)); }

TEST(Statistics, OneReadingAfterAClearIsMinimumMeanAndMaximum) {
    struct Case {
        double v, i;
    };
    for (const Case c : {Case{5, 0.5}, Case{-3, -1.5}, Case{30, 0.01}, Case{0, 0}}) {
        MeasurementStatistics s;
        // This 7 ohm, 7 V reading comes before ClearSupply. If the clear kept old extremes, the
        // checks below would see 7 as a minimum or maximum.
        Count(s, Reading(7, 1));  // an earlier period
        s.ClearSupply(1000);
        const CountedReading r = Reading(c.v, c.i);
        Count(s, r);
        EXPECT_EQ(s.Supply().Count(), 1);
        const double values[] = {r.shown.voltage, r.shown.current, r.shown.resistance, r.shown.power};
        for (int q = Voltage; q < SupplyQuantityCount; ++q) {
            SCOPED_TRACE(testing::Message() << "V " << c.v << " I " << c.i << " quantity " << q);
            // Only the 0 V, 0 A case gives resistance 0. With the 7 ohm period cleared, there is
            // then neither a mean nor extremes for resistance.
            if (q == Resistance && r.shown.resistance <= kSmallestResistance) {
                // Nothing to measure, and nothing measured since the clear to repeat.
                EXPECT_FALSE(s.Supply().Mean(q).has_value());
                EXPECT_FALSE(s.SupplyExtremes(Resistance).has_value());
                continue;
            }
            ASSERT_TRUE(s.Supply().Mean(q).has_value());
            EXPECT_DOUBLE_EQ(*s.Supply().Mean(q), values[q]);
            const auto e = s.SupplyExtremes(static_cast<SupplyQuantity>(q));
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->min, values[q]);
            EXPECT_EQ(e->max, values[q]);
        }
        // Grid columns 1 to 4 are minimum, mean, maximum and peak-to-peak, as the multimeter row
        // test confirms; row 1 is voltage.
        const GridTexts g = Grid(s, {});
        EXPECT_EQ(g[1][1], FR(c.v));
        EXPECT_EQ(g[1][2], FR(c.v));
        EXPECT_EQ(g[1][3], FR(c.v));
        EXPECT_EQ(g[1][4], FR(0));  // Pk-Pk
    }
}

TEST(Statistics, NothingCountedMeansNoExtremesAndTheDesignedTexts) {
    MeasurementStatistics s;
    for (int q = Voltage; q < SupplyQuantityCount; ++q)
        EXPECT_FALSE(s.SupplyExtremes(static_cast<SupplyQuantity>(q)).has_value());
    EXPECT_FALSE(s.DmmExtremes().has_value());
    EXPECT_FALSE(s.Supply().Mean(Voltage).has_value());
    EXPECT_EQ(s.Supply().Count(), 0);
    EXPECT_EQ(s.Dmm().Count(), 0);

    // Also after a clear while paused: no +-1e14 anywhere.
    Count(s, Reading(5, 1));
    // Paused before the clears, the 6 V reading is not counted. The statistics stay empty, and the
    // grid must show the designed texts rather than the extremes' start values.
    s.SetPaused(true);
    s.ClearSupply(0);
    s.ClearDmm();
    Count(s, Reading(6, 1));
    EXPECT_FALSE(s.SupplyExtremes(Voltage).has_value());
    const GridTexts g = Grid(s, {});
    const GridTexts designed = DesignedGrid();
    for (int row = 1; row <= 4; ++row)
        for (int col = 1; col <= 4; ++col) EXPECT_EQ(g[row][col], designed[row][col]) << row << "," << col;
    // An empty multimeter row shows "-0.0000" in all four columns.
    for (int col = 1; col <= 4; ++col) EXPECT_EQ(g[kDmmRow][col], QStringLiteral("-0.0000"));
    EXPECT_EQ(designed[1][1], QStringLiteral("-0.0000"));
    // The energy row leaves its mean column blank, and its label keeps "?h" until a context picks
    // the unit.
    EXPECT_EQ(designed[kEnergyRow][2], QString());
    EXPECT_EQ(designed[kEnergyRow][0], QStringLiteral("Energy ?h"));
    EXPECT_EQ(designed[0][4], QStringLiteral("Pk-Pk"));
}

TEST(Statistics, PauseStopsCountingAndResumeGoesOnFromTheOldSums) {
    MeasurementStatistics s;
    Count(s, Reading(2, 1, true, 10));
    Count(s, Reading(4, 1, true, 20));
    s.TogglePause();
    // Paused, the 100 V and 1000 multimeter reading changes no sum and reports Unchanged.
    EXPECT_EQ(Count(s, Reading(100, 1, true, 1000)), ResistanceOutcome::Unchanged);
    EXPECT_EQ(s.Supply().Count(), 2);
    EXPECT_EQ(s.Supply().Sum(Voltage), 6);
    EXPECT_EQ(s.SupplyExtremes(Voltage)->max, 4);
    EXPECT_EQ(s.Dmm().Count(), 2);
    // While paused, PointsText shows the supply count with "Paused!" whatever the flag. Running,
    // true gives "supply / multimeter" counts and false gives the supply count alone.
    EXPECT_EQ(PointsText(s, true), QStringLiteral("2 Points. Paused!"));
    EXPECT_EQ(PointsText(s, false), QStringLiteral("2 Points. Paused!"));

    s.TogglePause();
    Count(s, Reading(6, 1, true, 30));
    EXPECT_EQ(s.Supply().Count(), 3);
    // The means are (2+4+6)/3 = 4 V and (10+20+30)/3 = 20, so nothing from the paused reading
    // entered the sums.
    EXPECT_DOUBLE_EQ(*s.Supply().Mean(Voltage), 4);
    EXPECT_DOUBLE_EQ(*s.Dmm().Mean(0), 20);
    EXPECT_EQ(PointsText(s, true), QStringLiteral("3 / 3"));
    EXPECT_EQ(PointsText(s, false), QStringLiteral("3"));
}

TEST(Statistics, TooSmallResistanceRepeatsTheResistanceShown) {
    MeasurementStatistics s;
    // 10 V at 3 mA falls below both thresholds, so its resistance is 0. The 5 ohm shown is counted
    // again (Repeated), making the sum 10 over two readings while minimum, maximum and mean stay
    // 5.
    EXPECT_EQ(Count(s, Reading(10, 2)), ResistanceOutcome::Measured);  // 5 ohm
    EXPECT_EQ(s.ResistanceShown(), 5);
    // 3 mA: too little current to measure a resistance.
    EXPECT_EQ(Count(s, Reading(10, 0.003)), ResistanceOutcome::Repeated);
    EXPECT_EQ(s.Supply().Count(), 2);
    EXPECT_EQ(s.Supply().Sum(Resistance), 10);
    EXPECT_EQ(s.SupplyExtremes(Resistance)->min, 5);
    EXPECT_EQ(s.SupplyExtremes(Resistance)->max, 5);
    EXPECT_DOUBLE_EQ(*s.Supply().Mean(Resistance), 5);
    EXPECT_EQ(s.ResistanceShown(), 5);
}

TEST(Statistics, OutputOffShowsTheMeanResistanceAndKeepsIt) {
    MeasurementStatistics s;
    // The read-out shows the latest measured resistance, 10. Each output-off reading then shows
    // and counts the mean, 7.5, which leaves the mean at 7.5 however many follow.
    Count(s, Reading(10, 2));  // 5 ohm
    Count(s, Reading(10, 1));  // 10 ohm
    EXPECT_EQ(s.ResistanceShown(), 10);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(Count(s, Reading(0, 0, false)), ResistanceOutcome::Repeated);
        EXPECT_DOUBLE_EQ(s.ResistanceShown(), 7.5);
        EXPECT_DOUBLE_EQ(*s.Supply().Mean(Resistance), 7.5);
    }
    // Paused, the read-out still turns to the mean.
    MeasurementStatistics p;
    // Pausing stops the counting, but not the switch of the read-out to the mean when the output
    // goes off.
    Count(p, Reading(10, 2));
    Count(p, Reading(10, 1));
    p.SetPaused(true);
    Count(p, Reading(0, 0, false));
    EXPECT_DOUBLE_EQ(p.ResistanceShown(), 7.5);
}

// Readings without a resistance before the first one since the clear (an
// output that comes on late) leave the resistance mean alone.
TEST(Statistics, EveryMeanStaysWithinItsExtremesAtEveryReading) {
    struct Case {
        const char* name;
        bool earlierPeriod;  // a 10 ohm period cleared before the readings
        std::vector<CountedReading> readings;
    };
    // Five output-off readings without a resistance are followed by six at 5 V, 0.25 A. That is
    // 1.25 W, above both thresholds, and gives 20 ohm.
    std::vector<CountedReading> offThenOn(5, Reading(0, 0, false));
    for (int n = 0; n < 6; ++n) offThenOn.push_back(Reading(5, 0.25));  // 20 ohm
    std::vector<CountedReading> afterClear = offThenOn;
    std::vector<CountedReading> offOnOff = offThenOn;
    for (int n = 0; n < 3; ++n) offOnOff.push_back(Reading(0, 0, false));
    offOnOff.push_back(Reading(0.1, 0.1));  // 1 ohm: a new minimum
    offOnOff.push_back(Reading(5, 0.003));  // too little current: repeats the 1 ohm shown
    std::vector<CountedReading> tenths;
    // This alternates 0.1 A and 0.7 A at 0.1 V. Only the 0.7 A readings (0.07 W) clear the 0.05 W
    // threshold, at about 0.143 ohm.
    for (int n = 0; n < 10; ++n) tenths.push_back(Reading(0.1, 0.1 * (n % 2 ? 7 : 1)));
    for (const Case& c : {Case{"output off, then on", false, offThenOn},
                          Case{"off, then on, after a clear of 10 ohm", true, afterClear},
                          Case{"off, on, off and on again", false, offOnOff},
                          Case{"sums of tenths", false, tenths}}) {
        MeasurementStatistics s;
        if (c.earlierPeriod) {
            Count(s, Reading(10, 1));
            s.ClearSupply(0);
        }
        // After every single reading, each quantity has a mean exactly when it has extremes, and
        // the mean lies between minimum and maximum.
        for (std::size_t n = 0; n < c.readings.size(); ++n) {
            Count(s, c.readings[n]);
            for (int q = Voltage; q < SupplyQuantityCount; ++q) {
                const auto mean = s.Supply().Mean(q);
                const auto e = s.SupplyExtremes(static_cast<SupplyQuantity>(q));
                ASSERT_EQ(mean.has_value(), e.has_value()) << c.name << ", reading " << n << ", quantity " << q;
                if (!e) continue;
                EXPECT_LE(e->min, *mean) << c.name << ", reading " << n << ", quantity " << q;
                EXPECT_GE(e->max, *mean) << c.name << ", reading " << n << ", quantity " << q;
            }
        }
    }
    // The case seen on a supply: 5 V into 20 ohm after the output came on.
    MeasurementStatistics s;
    // The resistance minimum, mean and maximum are all 20, although five readings carried 0. The
    // voltage mean is 6 × 5 V over all 11 readings, that is 30/11.
    for (const CountedReading& r : offThenOn) Count(s, r);
    EXPECT_EQ(Grid(s, {})[3][1], FR(20));
    EXPECT_EQ(Grid(s, {})[3][2], FR(20));
    EXPECT_EQ(Grid(s, {})[3][3], FR(20));
    EXPECT_EQ(s.Supply().Count(), 11);  // the readings without a resistance still count
    EXPECT_DOUBLE_EQ(*s.Supply().Mean(Voltage), 30.0 / 11);
}

TEST(Statistics, SumOfZeroShowsAMeanOfZero) {
    MeasurementStatistics s;
    Count(s, Reading(5, 1));
    s.ClearSupply(0);
    // After the clear, two 5 V, 0 A readings sum current and power to 0. The grid then shows a
    // mean of 0, not a placeholder, while the voltage mean is 5.
    Count(s, Reading(5, 0, false));
    Count(s, Reading(5, 0, false));
    const GridTexts g = Grid(s, {});
    EXPECT_EQ(g[2][2], FR(0));  // current
    EXPECT_EQ(g[4][2], FR(0));  // power
    EXPECT_EQ(g[1][2], FR(5));
}

TEST(Statistics, UnreadableValuesAreNeverCounted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double invalid = InvalidValue;

    // A multimeter value that failed to parse: counted by the supply only.
    for (const double dmm : {invalid, nan, inf, -inf}) {
        // A multimeter value of InvalidValue, NaN or ±infinity stays out of the multimeter
        // statistics only. The supply counts 2 and the multimeter 1, its extremes stay 2.5, and
        // PointsText shows "2 / 1".
        MeasurementStatistics s;
        Count(s, Reading(5, 1, true, 2.5));
        Count(s, Reading(6, 1, true, dmm));
        EXPECT_EQ(s.Supply().Count(), 2);
        EXPECT_EQ(s.Dmm().Count(), 1);
        EXPECT_EQ(s.DmmExtremes()->min, 2.5);
        EXPECT_EQ(s.DmmExtremes()->max, 2.5);
        EXPECT_EQ(PointsText(s, true), QStringLiteral("2 / 1"));
    }
    // An unreadable supply value: nothing counted at all.
    for (const double v : {invalid, nan, inf}) {
        // An unreadable voltage or current skips the whole reading, supply and multimeter alike,
        // and Count reports Unchanged.
        MeasurementStatistics s;
        CountedReading r = Reading(5, 1);
        r.shown.voltage = v;
        EXPECT_EQ(Count(s, r), ResistanceOutcome::Unchanged);
        r = Reading(5, 1);
        r.shown.current = v;
        Count(s, r);
        EXPECT_EQ(s.Supply().Count(), 0);
        EXPECT_EQ(s.Dmm().Count(), 0);
    }
}

TEST(Statistics, TheTwoClearsAreIndependent) {
    MeasurementStatistics s;
    Count(s, Reading(5, 1, true, 3));
    // ClearSupply empties only the supply statistics and sets their start tick. ClearDmm empties
    // only the multimeter ones and leaves the tick alone.
    s.ClearSupply(500);
    EXPECT_EQ(s.Supply().Count(), 0);
    EXPECT_EQ(s.Supply().StartTick(), 500);
    EXPECT_EQ(s.Dmm().Count(), 1);
    Count(s, Reading(5, 1, true, 4));
    s.ClearDmm();
    EXPECT_EQ(s.Dmm().Count(), 0);
    EXPECT_FALSE(s.DmmExtremes().has_value());
    EXPECT_EQ(s.Supply().Count(), 1);
    EXPECT_EQ(s.Supply().StartTick(), 500);

    // RequestClear sets a flag that ClearRequested reports. TakeClearRequest returns that flag and
    // resets it, so a second take gives false.
    EXPECT_FALSE(s.TakeClearRequest());
    s.RequestClear();
    EXPECT_TRUE(s.ClearRequested());
    EXPECT_TRUE(s.TakeClearRequest());
    EXPECT_FALSE(s.TakeClearRequest());
}

TEST(Statistics, GridRowsOfEnergyAndMultimeter) {
    MeasurementStatistics s;
    Count(s, Reading(5, 1, true, 0.5));
    Count(s, Reading(5, 1, true, 1.5));
    GridContext context;
    context.energyWh = 12.5;
    context.chargeAh = 2.5;
    // The energy row's label follows context.showCharge (Wh or Ah), and its value, energyWh or
    // chargeAh, goes in column 3. Columns 1, 2 and 4 stay blank.
    GridTexts g = Grid(s, context);
    EXPECT_EQ(g[kEnergyRow][0], QStringLiteral("Energy Wh"));
    EXPECT_EQ(g[kEnergyRow][3], FR(12.5));
    for (int col : {1, 2, 4}) EXPECT_EQ(g[kEnergyRow][col], QString());
    context.showCharge = true;
    g = Grid(s, context);
    EXPECT_EQ(g[kEnergyRow][0], QStringLiteral("Energy Ah"));
    EXPECT_EQ(g[kEnergyRow][3], FR(2.5));

    EXPECT_EQ(g[kDmmRow][0], QStringLiteral("Multimeter"));
    // From readings of 0.5 and 1.5: minimum 0.5, mean 1.0, maximum 1.5 and peak-to-peak 1.0.
    EXPECT_EQ(g[kDmmRow][1], FD(0.5));
    EXPECT_EQ(g[kDmmRow][2], FD(1.0));
    EXPECT_EQ(g[kDmmRow][3], FD(1.5));
    EXPECT_EQ(g[kDmmRow][4], FD(1.0));
    EXPECT_EQ(g[3][0], QStringLiteral("Resistance \u03A9"));
}

TEST(Statistics, RunTimeCountsWholeSecondsSinceTheClear) {
    struct Case {
        std::int64_t start, now;
        const char* text;
    };
    // Ticks are in milliseconds and only whole seconds count: 999 ms gives 0s, 61500 gives 1m 1s,
    // 3725000 gives 1h 2m 5s. A now before the start gives 0s.
    for (const Case c : {Case{1000, 1999, "0s"}, Case{0, 61500, "1m 1s"}, Case{0, 3725000, "1h 2m 5s"},
                         Case{5000, 0, "0s"}}) {
        EXPECT_EQ(RunTimeText(c.start, c.now).toStdString(), c.text) << c.start << " " << c.now;
    }
    // Beyond what a 32-bit count of seconds holds: the longest duration, not a negative one.
    EXPECT_EQ(RunTimeText(0, std::int64_t{1} << 45).toStdString(), FormatDurationLong(2147483647));
}

}  // namespace
