// Display and set-point rules of the front panel, without a window.
#include "app/psucommon.h"
#include "front/displaylogic.h"
#include "front/setpointlogic.h"

#include <gtest/gtest.h>


#include <cmath>
#include <limits>
#include <vector>

using namespace displaylogic;
using namespace setpointlogic;

namespace {
// NaN and infinity are fed below to check that non-finite readings never reach an integer
// conversion or a visible bar.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(FrontDisplayLogic, ResistanceRule) {
    struct Case {
        double v, i;
        std::uint32_t status;
        double r;
    };
    const std::vector<Case> cases = {
        {12, 1, 0x41, 12},        // normal load
        {12, -2, 0x41, 6},        // absolute value
        {12, 0.005, 0x41, 0},     // |I| <= 0.005
        {12, 0.0051, 0x41, 12 / 0.0051},
        {0.05, 1, 0x41, 0},       // |P| <= 0.05
        {0.06, 1, 0x41, 0.06},
        {12, 1, 0x01, 0},         // output off, I > -0.5
        {12, -0.4, 0x01, 0},
        {12, -0.6, 0x01, 20},     // output off but a large reverse current
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " V " << c.i << " A status " << c.status);
        EXPECT_DOUBLE_EQ(Resistance(c.v, c.i, c.status), c.r);
    }
}

// The bool selects FilteredCurrent over MeasuredCurrent, and power and resistance are derived from
// whichever current was chosen. Raw: 10 V × 2 A = 20 W and 5 Ω. Filtered: 10 W and 10 Ω.
TEST(FrontDisplayLogic, DeriveReadingUsesFilteredCurrentWhenAsked) {
    PollReading reading;
    reading.MeasuredVoltage = 10;
    reading.MeasuredCurrent = 2;
    reading.FilteredCurrent = 1;
    reading.StatusWord = 0x41;
    ShownReading raw = DeriveReading(reading, false);
    EXPECT_DOUBLE_EQ(raw.current, 2);
    EXPECT_DOUBLE_EQ(raw.power, 20);
    EXPECT_DOUBLE_EQ(raw.resistance, 5);
    ShownReading filtered = DeriveReading(reading, true);
    EXPECT_DOUBLE_EQ(filtered.current, 1);
    EXPECT_DOUBLE_EQ(filtered.power, 10);
    EXPECT_DOUBLE_EQ(filtered.resistance, 10);
}

// The expected results truncate toward zero (2.9 → 2, -2.9 → -2) and then clamp into [low, high].
// Values too large for an int and infinities land on the nearer bound, and NaN lands on the low
// bound (3 here).
TEST(FrontDisplayLogic, TruncClampedNeverOverflows) {
    EXPECT_EQ(TruncClamped(2.9, 0, 10), 2);
    EXPECT_EQ(TruncClamped(-2.9, -10, 10), -2);
    EXPECT_EQ(TruncClamped(1e300, 0, 10), 10);
    EXPECT_EQ(TruncClamped(-1e300, 0, 10), 0);
    EXPECT_EQ(TruncClamped(kInf, 0, 10), 10);
    EXPECT_EQ(TruncClamped(-kInf, 0, 10), 0);
    EXPECT_EQ(TruncClamped(kNaN, 3, 10), 3);
}

// A nullopt in left or width means that side of the bar is left as it is; a 0 width hides the bar.
TEST(FrontDisplayLogic, LoadBars) {
    struct Case {
        const char* name;
        BarGeometry got;
        std::optional<int> left, width;
    };
    // The voltage cases put full scale at 208 px: 15 / 30 gives 104. Voltage is not capped at the
    // maximum, since 33 / 30 × 208 = 228.8 truncates to 228; only kBarPixelLimit stops it.
    // Positive current and power start at x = 6. Negative current and power grow leftwards so that
    // they end at x = 215: 111 + 104 = 215, and 7 + 208 = 215. Power is capped at 208 px, and a
    // tiny positive power still shows 1 px. A negative voltage gives width 0, whereas zero current
    // or zero power leaves the bar unchanged.
    const std::vector<Case> cases = {
        {"V zero", VoltageBar(0, 30), std::nullopt, 0},
        {"V zero, nothing identified", VoltageBar(0, 0), std::nullopt, 0},
        {"V half", VoltageBar(15, 30), std::nullopt, 104},
        {"V at max", VoltageBar(30, 30), std::nullopt, 208},
        {"V beyond max has no limit", VoltageBar(33, 30), std::nullopt, 228},
        {"V huge is clamped", VoltageBar(1e300, 30), std::nullopt, kBarPixelLimit},
        {"V negative gives no bar", VoltageBar(-30, 30), std::nullopt, 0},
        {"V without maximum unchanged", VoltageBar(5, 0), std::nullopt, std::nullopt},
        {"V inf", VoltageBar(kInf, 30), std::nullopt, kBarPixelLimit},
        {"V NaN unchanged", VoltageBar(kNaN, 30), std::nullopt, std::nullopt},
        {"I positive", CurrentBar(2.5, 5), 6, 104},
        {"I zero unchanged", CurrentBar(0, 5), std::nullopt, std::nullopt},
        {"I negative draws leftwards from 215", CurrentBar(-2.5, 5), 111, 104},
        {"I beyond max", CurrentBar(6, 5), 6, 249},
        {"I huge negative clamped", CurrentBar(-1e200, 5), 215 - kBarPixelLimit, kBarPixelLimit},
        {"I without maximum unchanged", CurrentBar(1, 0), std::nullopt, std::nullopt},
        {"P positive", PowerBar(50, 100), 6, 104},
        {"P beyond max stays within 208", PowerBar(500, 100), 6, 208},
        {"P tiny is at least 1", PowerBar(1e-9, 100), 6, 1},
        {"P negative", PowerBar(-50, 100), 111, 104},
        {"P large negative", PowerBar(-500, 100), 7, 208},
        {"P zero unchanged", PowerBar(0, 100), std::nullopt, std::nullopt},
        {"P inf", PowerBar(kInf, 100), 6, 208},
        {"P NaN unchanged", PowerBar(kNaN, 100), std::nullopt, std::nullopt},
    };
    // SCOPED_TRACE attaches the case name to any failing expectation below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.left, c.left);
        EXPECT_EQ(c.got.width, c.width);
    }
}

// DmmBarGeometry takes the value, the range, a thermistor flag, the left edge and the full width,
// here 8 and 320 px. The thermistor case: 150 on the 300 scale gives 320 × 0.5 = 160 px, starting
// at the left edge.
TEST(FrontDisplayLogic, DmmBar) {
    // Thermistor: 150 °C on the 300 °C scale; -50 °C on the 100 °C scale, ending at the right edge.
    DmmBar hot = DmmBarGeometry(150, 2000, true, 8, 320);
    EXPECT_TRUE(hot.visible);
    EXPECT_EQ(hot.geometry.width, 160);
    EXPECT_EQ(hot.geometry.left, 8);
    // -50 on the 100 scale also gives 160 px, but it is anchored to the right edge: left = 8 + 320
    // - 160 = 168.
    DmmBar cold = DmmBarGeometry(-50, 2000, true, 8, 320);
    EXPECT_EQ(cold.geometry.width, 160);
    EXPECT_EQ(cold.geometry.left, 8 + 320 - 160);

    // Outside the thermistor case, a value beyond the range fills the full 320 px. A negative
    // value does the same and stays anchored at the left edge 8.
    DmmBar full = DmmBarGeometry(5, 2, false, 8, 320);  // beyond the range
    EXPECT_EQ(full.geometry.width, 320);
    DmmBar fullNeg = DmmBarGeometry(-5, 2, false, 8, 320);
    EXPECT_EQ(fullNeg.geometry.width, 320);
    EXPECT_EQ(fullNeg.geometry.left, 8);

    // A zero value keeps the bar visible but leaves its width unchanged. A zero range leaves its
    // left edge unchanged.
    DmmBar zero = DmmBarGeometry(0, 2, false, 8, 320);
    EXPECT_TRUE(zero.visible);
    EXPECT_FALSE(zero.geometry.width.has_value());
    DmmBar noRange = DmmBarGeometry(1, 0, false, 8, 320);
    EXPECT_TRUE(noRange.visible);
    EXPECT_FALSE(noRange.geometry.left.has_value());

    // InvalidValue and NaN hide the bar, while +inf fills it like any value beyond the range.
    EXPECT_FALSE(DmmBarGeometry(InvalidValue, 2, false, 8, 320).visible);
    EXPECT_FALSE(DmmBarGeometry(kNaN, 2, false, 8, 320).visible);
    DmmBar inf = DmmBarGeometry(kInf, 2, false, 8, 320);
    EXPECT_EQ(inf.geometry.width, 320);
}

// The cases tie 0x01 to constant voltage, 0x02 to constant current and 0x40 to output on. 0x800
// turns the voltage red and 0x400 the current red. 0x200 turns the power red and adds " TEMP".
// 0x03, with both mode bits and no 0x40, is labelled " ERROR". 0x80 alone sets nothing.
TEST(FrontDisplayLogic, StatusWord) {
    struct Case {
        std::uint32_t status;
        bool cv, cc, vRed, aRed, pRed, on;
        const char* label;
    };
    const std::vector<Case> cases = {
        {0x41, true, false, false, false, false, true, ""},
        {0x42, false, true, false, false, false, true, ""},
        {0x03, true, true, false, false, false, false, " ERROR"},
        {0x203, true, true, false, false, true, false, " TEMP ERROR"},
        {0x241, true, false, false, false, true, true, " TEMP"},
        {0x841, true, false, true, false, false, true, ""},
        {0x442, false, true, false, true, false, true, ""},
        {0x80, false, false, false, false, false, false, ""},
        {0, false, false, false, false, false, false, ""},
    };
    for (const Case& c : cases) {
        // The status word is traced in hex so that it matches the case table.
        SCOPED_TRACE(testing::Message() << std::hex << c.status);
        StatusView v = ViewOfStatus(c.status);
        EXPECT_EQ(v.constantVoltage, c.cv);
        EXPECT_EQ(v.constantCurrent, c.cc);
        EXPECT_EQ(v.voltageRed, c.vRed);
        EXPECT_EQ(v.currentRed, c.aRed);
        EXPECT_EQ(v.powerRed, c.pRed);
        EXPECT_EQ(v.outputOn, c.on);
        EXPECT_EQ(v.label, QString::fromUtf8(c.label));
    }
}

TEST(FrontDisplayLogic, Texts) {
    // The paint time is printed with two decimals in a five-wide field after the "%4d " count.
    // ResistanceHint prints six decimals, and TaskbarTitle takes power, voltage and current in
    // that order, each with one decimal.
    EXPECT_EQ(StatusLineText(0x841, 12, 1.5), QStringLiteral("841 HEX;    12  1.50 ms "));
    EXPECT_EQ(StatusLineText(0xabc, 12345, 123.456), QStringLiteral("ABC HEX;  12345 123.46 ms "));
    EXPECT_EQ(ResistanceHint(1.5, 2), QString::fromUtf8("Old R and R ... 1.500000 Ω   R 2.000000 Ω"));
    EXPECT_EQ(TaskbarTitle(12.5, 5, 2.5), QStringLiteral("12.5W 5.0V 2.5A"));
    // DmmConfText joins the configuration and its range with two spaces, and the range appears in
    // its shortest form (0.2, 200).
    EXPECT_EQ(DmmConfText("VOLT 2,AUTO", 0.2), QStringLiteral("VOLT 2,AUTO  Range: 0.2"));
    EXPECT_EQ(DmmConfText("RES", 200), QStringLiteral("RES  Range: 200"));
    EXPECT_EQ(MainCaption("PS-3005", "SN42"), QStringLiteral("Quelva Controller: PS-3005 SN42"));
    EXPECT_EQ(CommCaption("PS-3005", "SN42"), QStringLiteral("PSU Communication: PS-3005 SN42"));
}

// The status line is made without a format string: it must still read as
// "%X HEX;  %4d " followed by the paint time, at the edges of each field.
TEST(FrontDisplayLogic, StatusLineKeepsItsPrintfForm) {
    // The words cover the hex extremes 0 and 0xFFFFFFFF. The times sit at the edges of the
    // four-character field in both signs, and include INT_MIN and INT_MAX, whose text is wider
    // than the field.
    const std::uint32_t words[] = {0, 0x1, 0xabcdef, 0xFFFFFFFF};
    const int times[] = {0, 7, -5, 9999, 10000, -999, -1000, std::numeric_limits<int>::min(),
                         std::numeric_limits<int>::max()};
    for (std::uint32_t word : words) {
        for (int ms : times) {
            // The reference text is built by asprintf itself, so any difference in padding or sign
            // handling in the hand-built text shows up.
            const QString expected = QString::asprintf("%X HEX;  %4d ", word, ms) + QStringLiteral(" 0.25 ms ");
            EXPECT_EQ(StatusLineText(word, ms, 0.25), expected) << word << " " << ms;
        }
    }
    // NaN is printed as "Nan", right-aligned in the five-wide field. A time wider than the field
    // is printed in full.
    EXPECT_EQ(StatusLineText(0, 0, kNaN), QStringLiteral("0 HEX;     0   Nan ms "));
    EXPECT_EQ(StatusLineText(0, 0, 12345.678), QStringLiteral("0 HEX;     0 12345.68 ms "));
}

TEST(FrontDisplayLogic, SliderMaxima) {
    // The expected maxima are the maximum × 10 + 2: 30 → 302 and 5 → 502, and 0 still gives 2.
    // Negative and NaN maxima give 0, and a huge maximum is capped at 1000000.
    EXPECT_EQ(VoltageSliderMax(30), 302);
    EXPECT_EQ(CurrentSliderMax(5), 502);
    EXPECT_EQ(VoltageSliderMax(0), 2);
    EXPECT_EQ(VoltageSliderMax(-10), 0);
    EXPECT_EQ(VoltageSliderMax(kNaN), 0);
    EXPECT_EQ(CurrentSliderMax(1e300), 1000000);
}

TEST(FrontDisplayLogic, DeviceInfoText) {
    DeviceInfo info;
    info.port = "/dev/ttyUSB0";
    info.speed = "115200";
    info.idn = "MAKER,PS-3005,SN42,1.0";
    info.model = "PS-3005";
    info.maxVoltage = 30;
    info.maxCurrent = 5;
    info.maxPower = 150;
    info.limitVoltage = 31;
    info.limitCurrent = 5.1;
    // A blank line separates the port from the identity. Every limit is printed with three
    // decimals, right-aligned so that the units line up.
    EXPECT_EQ(DeviceInfoText(info), QStringLiteral("Port: /dev/ttyUSB0 @ 115200\n"
                                                   "\n"
                                                   "IDN:   MAKER,PS-3005,SN42,1.0\n"
                                                   "Model: PS-3005\n"
                                                   "Max. Voltage:    30.000 V\n"
                                                   "Max. Current:     5.000 A\n"
                                                   "Max. Power:     150.000 W\n"
                                                   "Limit Volt.:     31.000 V\n"
                                                   "Limit Curr.:      5.100 A"));
}

// ---------------------------------------------------------------- set-points
TEST(FrontSetpointLogic, TypedSetpoint) {
    struct Case {
        const char* text;
        double present, maximum;
        double value;
        bool parsed;
    };
    // The cases fix the clamping rule. A value up to 110 % of the maximum passes unchanged: 33 =
    // 30 × 1.1. Anything above that becomes the maximum itself (34 → 30), and anything below zero
    // becomes 0. A maximum of 0 forces 0. Text that is not a plain decimal number keeps the
    // present value and reports parsed = false: empty text, a comma, a unit, a bare exponent, hex,
    // nan/inf, and 1e400, which overflows a double. Surrounding spaces are accepted.
    const std::vector<Case> cases = {
        {"12", 1, 30, 12, true},
        {"32", 1, 30, 32, true},       // up to 110 % passes
        {"33", 1, 30, 33, true},       // exactly 110 %
        {"34", 1, 30, 30, true},       // beyond: the maximum
        {"1e9", 1, 30, 30, true},
        {"-5", 1, 30, 0, true},        // below 0: 0
        {"-0", 1, 30, 0, true},
        {" 12.5 ", 1, 30, 12.5, true},
        {"1E1", 1, 30, 10, true},
        {".5", 1, 30, 0.5, true},
        {"5", 1, 0, 0, true},          // nothing identified yet
        {"", 7, 30, 7, false},         // not numbers: the set-point stays
        {"abc", 7, 30, 7, false},
        {"12,5", 7, 30, 7, false},
        {"12V", 7, 30, 7, false},
        {"1E", 7, 30, 7, false},
        {"-", 7, 30, 7, false},
        {"nan", 7, 30, 7, false},
        {"inf", 7, 30, 7, false},
        {"0x10", 7, 30, 7, false},
        {"1e400", 7, 30, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TypedSetpoint t = SetpointFromText(QString::fromUtf8(c.text), c.present, c.maximum);
        EXPECT_DOUBLE_EQ(t.value, c.value);
        EXPECT_FALSE(std::signbit(t.value));  // "-0" would reach the supply as "-0.000"
        EXPECT_EQ(t.parsed, c.parsed);
    }
}

TEST(FrontSetpointLogic, Texts) {
    // Typed set-points use the shortest form, the voltage slider three decimals and the current
    // slider two.
    EXPECT_EQ(TypedSetpointText(12), QStringLiteral("12"));
    EXPECT_EQ(TypedSetpointText(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(SliderVoltageText(12.1), QStringLiteral("12.100"));
    EXPECT_EQ(SliderCurrentText(1.5), QStringLiteral("1.50"));
}

// ---------------------------------------------------------------- ramp
namespace {
// Runs the ramp the way the window does: one slow apply per reading while it runs.
std::vector<Setpoints> RunOut(SetpointRamp& ramp, Setpoints present, int maxSteps = 200) {
    // maxSteps bounds the loop, so a ramp that never stops ends the loop instead of hanging it.
    // Each Apply receives the previous output as the present values, the way the window feeds each
    // reading back.
    std::vector<Setpoints> sent;
    while (ramp.Running() && maxSteps-- > 0) {
        present = ramp.Apply(present, true, true);
        sent.push_back(present);
    }
    return sent;
}
}  // namespace

// The second Apply argument asks for a slow change and the third is the slow-change option. Trace:
// base 5 V, target 12 V, step (12 - 5) × 0.02 = 0.14 V. The first Apply sends 5.14, and RunOut
// sends the other 49 steps. The last must print as 12.000 rather than a rounding such as 11.999,
// after which the ramp stops and the target becomes the new base.
TEST(FrontSetpointRamp, FiftyStepsToTheTarget) {
    SetpointRamp ramp;
    ramp.Apply({5, 0.1}, false, true);  // applied at once: the base
    EXPECT_FALSE(ramp.Running());

    Setpoints first = ramp.Apply({12, 0.1}, true, true);
    EXPECT_TRUE(ramp.Running());
    EXPECT_NEAR(first.voltage, 5.14, 1e-12);
    EXPECT_DOUBLE_EQ(first.current, 0.1);

    std::vector<Setpoints> rest = RunOut(ramp, first);
    ASSERT_EQ(rest.size(), 49u);
    EXPECT_NEAR(rest.back().voltage, 12, 1e-9);
    EXPECT_EQ(QString::asprintf("%.3f", rest.back().voltage), QStringLiteral("12.000"));
    EXPECT_FALSE(ramp.Running());
    EXPECT_NEAR(ramp.Base().voltage, 12, 1e-9);
    // Every step must strictly exceed the one before it.
    for (std::size_t k = 1; k < rest.size(); ++k) EXPECT_GT(rest[k].voltage, rest[k - 1].voltage);
}

TEST(FrontSetpointRamp, RampDownToZeroEndsAtZeroExactly) {
    // base + 50 × (-base × 0.02) is -1e-16 for these bases.
    for (double base : {0.45, 0.81, 0.9}) {
        SCOPED_TRACE(base);
        SetpointRamp ramp;
        ramp.Apply({base, base}, false, true);
        const Setpoints first = ramp.Apply({0, 0}, true, true);
        const Setpoints last = RunOut(ramp, first).back();
        EXPECT_EQ(last.voltage, 0.0);
        // A result of -0.0 would compare equal to 0.0 but print as "-0.000", so the sign bit is
        // checked separately for both values.
        EXPECT_FALSE(std::signbit(last.voltage));
        EXPECT_FALSE(std::signbit(last.current));
        EXPECT_EQ(QString::asprintf("%.3f", last.current), QStringLiteral("0.000"));
    }
}

TEST(FrontSetpointRamp, SmallChangesAndDisabledSlowChangeApplyAtOnce) {
    SetpointRamp ramp;
    ramp.Apply({5, 0.1}, false, true);
    // A change of 0.0001 V is applied at once, with no ramp started.
    Setpoints s = ramp.Apply({5.0001, 0.1}, true, true);
    EXPECT_FALSE(ramp.Running());
    EXPECT_DOUBLE_EQ(s.voltage, 5.0001);

    // With the option off, even a large change of 7 V skips the ramp.
    s = ramp.Apply({12, 0.1}, true, false);  // option unticked
    EXPECT_FALSE(ramp.Running());
    EXPECT_DOUBLE_EQ(s.voltage, 12);
}

TEST(FrontSetpointRamp, NewTargetDuringRampRampsToIt) {
    SetpointRamp ramp;
    ramp.Apply({0, 1}, false, true);
    Setpoints now = ramp.Apply({10, 1}, true, true);
    // Ramp 0 → 10 V in steps of 0.2 V: the first Apply and nine more give 2 V.
    for (int k = 0; k < 9; ++k) now = ramp.Apply(now, true, true);
    EXPECT_NEAR(now.voltage, 2, 1e-9);  // 10 steps of 0.2 V

    // The new ramp starts from the present 2 V, with step (4 - 2) × 0.02 = 0.04 V, so it sends
    // 2.04 V first and then 49 more steps.
    now = ramp.Apply({4, 1}, true, true);  // typed while running
    EXPECT_TRUE(ramp.Running());
    EXPECT_NEAR(now.voltage, 2.04, 1e-9);
    std::vector<Setpoints> rest = RunOut(ramp, now);
    EXPECT_EQ(rest.size(), 49u);
    EXPECT_NEAR(rest.back().voltage, 4, 1e-9);
    EXPECT_NEAR(rest.back().current, 1, 1e-12);
}

TEST(FrontSetpointRamp, NewVoltageDuringRampKeepsTheCurrentTarget) {
    SetpointRamp ramp;
    ramp.Apply({0, 0}, false, true);
    Setpoints now = ramp.Apply({10, 1}, true, true);
    // Both values ramp: 25 Applies give 25 × 0.2 = 5 V and 25 × 0.02 = 0.5 A.
    for (int k = 0; k < 24; ++k) now = ramp.Apply(now, true, true);
    EXPECT_NEAR(now.voltage, 5, 1e-9);
    EXPECT_NEAR(now.current, 0.5, 1e-9);

    now.voltage = 2;  // typed while running; the current is the ramp's own
    // The current passed in is the ramp's own intermediate 0.5 A, not a new request. It must not
    // replace the 1 A target, which the rest of the run still reaches.
    now = ramp.Apply(now, true, true);
    std::vector<Setpoints> rest = RunOut(ramp, now);
    ASSERT_EQ(rest.size(), 49u);
    EXPECT_NEAR(rest.back().voltage, 2, 1e-9);
    EXPECT_NEAR(rest.back().current, 1, 1e-9);
}

TEST(FrontSetpointRamp, ImmediateApplyDuringRampRebasesWithZeroSteps) {
    SetpointRamp ramp;
    ramp.Apply({0, 1}, false, true);
    Setpoints now = ramp.Apply({10, 1}, true, true);
    // An immediate Apply sets base and target to 7 V and 2 A. The ramp keeps running, but with
    // zero-size steps, so all 49 remaining steps send exactly 7 V and 2 A.
    now = ramp.Apply({7, 2}, false, true);  // slider or output switch
    EXPECT_TRUE(ramp.Running());
    std::vector<Setpoints> rest = RunOut(ramp, now);
    EXPECT_EQ(rest.size(), 49u);
    for (const Setpoints& s : rest) {
        EXPECT_DOUBLE_EQ(s.voltage, 7);
        EXPECT_DOUBLE_EQ(s.current, 2);
    }
}

TEST(FrontSetpointRamp, JumpToLastStepReachesTheTarget) {
    SetpointRamp ramp;
    ramp.Apply({5, 0.1}, false, true);
    Setpoints now = ramp.Apply({12, 0.5}, true, true);
    now = ramp.Apply(now, true, true);
    // JumpToLastStep makes the next Apply send the target directly. Here the option is off, and
    // the ramp then stops.
    ramp.JumpToLastStep();
    now = ramp.Apply(now, true, false);  // the option has just been unticked
    EXPECT_FALSE(ramp.Running());
    EXPECT_NEAR(now.voltage, 12, 1e-9);
    EXPECT_NEAR(now.current, 0.5, 1e-12);

    // With no ramp running the present values are applied once.
    ramp.JumpToLastStep();
    // With no ramp running, JumpToLastStep changes nothing, and Apply returns the present values.
    Setpoints again = ramp.Apply(now, true, false);
    EXPECT_FALSE(ramp.Running());
    EXPECT_DOUBLE_EQ(again.voltage, now.voltage);
}
