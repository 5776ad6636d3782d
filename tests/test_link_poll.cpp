// A poll reply turned into readings, status word, energy, filters and the
// multimeter value.
#include "link/pollreply.h"

#include "app/psuformat.h"
#include "app/psuutils.h"
#include "link/serialdialogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The value published for an unreadable reading; the cases below compare against it exactly.
constexpr double kInvalid = InvalidValue;

// Bundles what ProcessPollReply reads and updates between polls: settings, working state and power
// peak. Running several replies on one Poll therefore behaves like successive polls.
struct Poll {
    PollSettings settings;
    PollWorking w;
    double peak = 0;
    // elapsedMs feeds the energy and charge sums. The third argument is the code that starts each
    // log and detail line, here 0. detailed asks for the detail line.
    PollOutcome Run(const std::string& reply, std::int64_t elapsedMs = 100, bool detailed = false) {
        return ProcessPollReply(reply, elapsedMs, 0, detailed, settings, w, peak);
    }
};

TEST(LinkNumbers, LimitReplyIsTheNumberOrMinusOne) {
    EXPECT_EQ(ParseLimitReply("30.5"), 30.5);
    // Anything that does not read as a number gives -1, the empty reply included.
    EXPECT_EQ(ParseLimitReply("ERR"), -1);
    EXPECT_EQ(ParseLimitReply(""), -1);
}

// A joined reply reads as it always has: line ends made commas, then three
// rounds of ",," -> ",". Every text of up to eight of 'a', ',', CR and LF,
// and long runs of commas.
TEST(LinkReply, LineEndsAndCommaRunsShrinkAsThreeRoundsOfReplacing) {
    // Reference behaviour: LF and then CR each become a comma, followed by exactly three rounds of
    // ",," to ",". For example, nine commas in a row become 5, then 3, then 2, not 1.
    const auto expected = [](const std::string& text) {
        std::string line = ReplaceAll(ReplaceAll(text, "\n", ","), "\r", ",");
        for (int i = 0; i < 3; ++i) line = ReplaceAll(line, ",,", ",");
        return line;
    };
    const auto check = [&expected](const std::string& text) {
        std::string line = text;
        CommaSeparateLines(line);
        ASSERT_EQ(line, expected(text)) << "for [" << text << "]";
    };
    constexpr char kAlphabet[] = {'a', ',', '\r', '\n'};
    for (int length = 0; length <= 8; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i) combinations *= 4;
        for (int n = 0; n < combinations; ++n) {
            std::string text;
            // Reads n as base-4 digits, lowest first, each digit picking one character; at length
            // 8 that covers 4^8 = 65536 strings.
            for (int i = 0, rest = n; i < length; ++i, rest /= 4) text += kAlphabet[rest % 4];
            check(text);
        }
    }
    // Long comma runs, alone and between a value and line ends, reach lengths that three rounds
    // cannot reduce to one comma.
    for (int run = 1; run <= 40; ++run) {
        check(std::string(static_cast<std::size_t>(run), ','));
        check("1.0" + std::string(static_cast<std::size_t>(run), ',') + "\r\nOFF\r\n");
    }
}

// A typed command expects one answer line per query it holds.
TEST(LinkReply, TypedCommandExpectsOneLinePerQuery) {
    const std::pair<const char*, int> cases[] = {
        {"*IDN?", 1},          {"VOLT:LIM?;CURR:LIM?", 2}, {"VOLT 5;VOLT?", 1},
        {"MEAS:ALL?;*IDN?", 2}, {"VOLT?;", 1},              {";CURR?;;OUTP?", 2},
        {"OUTP ON", 0},         {"", 0},                    {"?;?;?", 3},
    };
    // Each ';'-separated part with a '?' counts once; empty parts and settings such as "OUTP ON"
    // count nothing.
    for (const auto& [command, queries] : cases) EXPECT_EQ(QueryCount(command), queries) << command;
}

// The supply's usual wait for a reply line: a steady pace counts even when
// every other line keeps it, a few slow replies do not, and a new pace is
// followed once it has lasted.
TEST(LinkReply, UsualLineWaitLeavesAFewSlowRepliesOut) {
    // Each run adds count waits of ms milliseconds each, in order.
    struct Run {
        int count;
        int ms;
    };
    const struct Case {
        const char* name;
        std::vector<Run> waits;
        int usual;
    } cases[] = {
        {"none yet", {}, 0},
        {"steady", {{64, 150}}, 150},
        {"one slow reply among the first", {{3, 20}, {1, 900}}, 900},
        {"one slow reply", {{40, 20}, {1, 900}, {40, 20}}, 20},
        {"three slow replies in a row", {{40, 20}, {3, 900}, {3, 20}}, 20},
        {"a slow reply long ago", {{1, 900}, {64, 20}}, 20},
        {"a new, slower pace", {{64, 20}, {16, 150}}, 150},
        {"a new, faster pace", {{64, 150}, {64, 20}}, 20},
    };
    // A slow reply among only four waits sets the usual wait to 900, because too few waits exist
    // to outvote it. Among 40 fast waits, one slow reply or three in a row are left out. After 64
    // waits at 20 ms, 16 waits at 150 ms are enough to make 150 usual.
    for (const Case& c : cases) {
        LineWaits waits;
        for (const Run& run : c.waits)
            for (int i = 0; i < run.count; ++i) waits.Add(run.ms);
        EXPECT_EQ(waits.Usual(), c.usual) << c.name;
    }
    // A multimeter model's poll: a quick first line, the second 150 ms on.
    LineWaits poll;
    // When 5 and 150 ms alternate, 150 must be usual from the very first pair on, so the slower
    // second line is the one waited for.
    for (int i = 0; i < 100; ++i) {
        poll.Add(5);
        poll.Add(150);
        ASSERT_EQ(poll.Usual(), 150) << i;
    }
}

// Fields 1 to 3 are voltage, current and power. Fields 4 to 6 set 0x800, 0x400 and 0x200, but only
// when they read exactly "ON": blanks or lower case do not count. Field 7 is a mode from 0 to 63
// kept in the low bits, and modes 1 and 2 also set 0x40. Anything else in field 7 gives 0x80
// alone, with the flags kept (ON plus a huge mode gives 0x880).
TEST(LinkPoll, FieldsAndStatusWord) {
    struct Case {
        const char* flagsAndMode;  // fields 4 to 7
        std::uint32_t status;
    } cases[] = {
        {"OFF,OFF,OFF,1", 0x41},  {"OFF,OFF,OFF,2", 0x42},  {"OFF,OFF,OFF,3", 3},
        {"OFF,OFF,OFF,0", 0},     {"ON,OFF,OFF,1", 0x841},  {"OFF,ON,OFF,2", 0x442},
        {"OFF,OFF,ON,0", 0x200},  {"ON,ON,ON,1", 0xE41},    {" ON,on,ON ,1", 0x41},
        {"OFF,OFF,OFF,63", 63},
        // Not a small mode number: counts as unknown, never as flag bits.
        {"OFF,OFF,OFF,x", 0x80},  {"OFF,OFF,OFF,1.0", 0x80}, {"OFF,OFF,OFF,64", 0x80},
        {"OFF,OFF,OFF,2048", 0x80}, {"OFF,OFF,OFF,-1", 0x80}, {"OFF,OFF,OFF, ", 0x80},
        {"OFF,OFF,OFF,$41", 0x80}, {"ON,OFF,OFF,99999999999999999999", 0x880},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flagsAndMode);
        Poll p;
        const PollOutcome out = p.Run(std::string("30.000,1.500,45.000,") + c.flagsAndMode);
        EXPECT_FALSE(out.ReadingError);
        EXPECT_EQ(p.w.Reading.StatusWord, c.status);
        EXPECT_EQ(p.w.Reading.MeasuredVoltage, 30);
        EXPECT_EQ(p.w.Reading.MeasuredCurrent, 1.5);
        EXPECT_EQ(p.w.PowerField, 45);
    }
}

// The empty field is dropped before the fields are numbered, so the eight fields read as seven:
// voltage 10, current 2, power 20, and status 0x841.
TEST(LinkPoll, EmptyFieldDisappearsAndLaterFieldsMoveForward) {
    Poll p;
    p.Run("10.000,,2.000,20.000,ON,OFF,OFF,1");
    EXPECT_EQ(p.w.Reading.MeasuredVoltage, 10);
    EXPECT_EQ(p.w.Reading.MeasuredCurrent, 2);
    EXPECT_EQ(p.w.PowerField, 20);
    EXPECT_EQ(p.w.Reading.StatusWord, 0x841u);
}

TEST(LinkPoll, EnergyChargeFilterPowerAndResistance) {
    Poll p;
    p.Run("10,2,20,OFF,OFF,OFF,1", 100);
    // Energy adds power times elapsed ms times 2.778e-07, roughly ms to hours: 20 W for 100 ms
    // gives 5.556e-4 Wh. Charge is summed the same way from the current.
    EXPECT_DOUBLE_EQ(p.w.Reading.EnergyWh, 20 * 100 * 2.778e-07);
    EXPECT_DOUBLE_EQ(p.w.Reading.ChargeAh, 2 * 100 * 2.778e-07);
    // Even with the filter setting off, the filtered current starts at 0 and moves 3% toward the
    // reading: 0.03 × 2.
    EXPECT_DOUBLE_EQ(p.w.Reading.FilteredCurrent, 0.03 * 2);
    EXPECT_DOUBLE_EQ(p.w.Shown.power, 20);
    // Resistance is voltage over current: 10 / 2 = 5.
    EXPECT_DOUBLE_EQ(p.w.Shown.resistance, 5);
    EXPECT_DOUBLE_EQ(p.peak, 20);

    // No current or a negative one adds nothing; zero power gives resistance 0.
    const double energy = p.w.Reading.EnergyWh, charge = p.w.Reading.ChargeAh;
    p.Run("10,0,0,OFF,OFF,OFF,1", 100);
    p.Run("10,-1,-10,OFF,OFF,OFF,1", 100);
    EXPECT_EQ(p.w.Reading.EnergyWh, energy);
    EXPECT_EQ(p.w.Reading.ChargeAh, charge);
    p.Run("0,0,0,OFF,OFF,OFF,0", 100);
    EXPECT_EQ(p.w.Shown.resistance, 0);
}

// A current too small for a normal double makes V/I overflow or absurd: the
// resistance is invalid, in the chart sample too.
TEST(LinkPoll, ResistanceOfASubnormalCurrentIsInvalid) {
    // Currents of 3e-321, 1e-310 and -2e-320 are subnormal doubles, below about 2.2e-308, so the
    // resistance is invalid rather than a huge or overflowing quotient.
    for (const char* reply : {"332,3e-321,3,OFF,OFF,OFF,1", "1e-5,1e-310,0,OFF,OFF,OFF,1", "-5,-2e-320,0,OFF,OFF,OFF,1"}) {
        SCOPED_TRACE(reply);
        Poll p;
        EXPECT_FALSE(p.Run(reply).ReadingError);
        EXPECT_TRUE(IsInvalidValue(p.w.Shown.resistance)) << p.w.Shown.resistance;
        EXPECT_TRUE(IsInvalidValue(MakeChartSample(p.w, false, 45000).Resistance));
    }
    // 1e-300 is still a normal double, so 1e-3 / 1e-300 gives 1e297. 1e300 / 1e-300 would be
    // 1e600, beyond the largest double, so that result is invalid.
    EXPECT_DOUBLE_EQ(ResistanceOf(1e-3, 1e-300), 1e297);  // small, but a normal number
    EXPECT_TRUE(IsInvalidValue(ResistanceOf(1e300, 1e-300)));
}

// At 0 W a peak of 10 becomes 9 after one poll, while a higher absolute power replaces the peak at
// once.
TEST(LinkPoll, PowerPeakRisesAtOnceAndDecaysSlowly) {
    Poll p;
    p.peak = 10;
    p.Run("0,0,0,OFF,OFF,OFF,0");
    EXPECT_DOUBLE_EQ(p.peak, 9);
    p.Run("12,1,12,OFF,OFF,OFF,1");
    EXPECT_DOUBLE_EQ(p.peak, 12);
    p.Run("-12,1,-12,OFF,OFF,OFF,1");  // absolute power
    EXPECT_DOUBLE_EQ(p.peak, 12);
}

// With the filter on, power and resistance use the filtered current. From 1.0 and a reading of 2,
// filtered = 0.03·2 + 0.97·1 = 1.03, so power is 10.3 and resistance is about 9.709. The chart
// takes the filtered values too, while the published MeasuredCurrent stays the raw 2.
TEST(LinkPoll, CurrentFilterFeedsPowerResistanceAndChartButNotTheRawCurrent) {
    Poll p;
    p.settings.CurrentFilter = true;
    p.w.Reading.FilteredCurrent = 1.0;
    p.Run("10,2,20,OFF,OFF,OFF,1");
    const double filtered = 0.03 * 2 + 0.97 * 1.0;
    EXPECT_DOUBLE_EQ(p.w.Reading.FilteredCurrent, filtered);
    EXPECT_DOUBLE_EQ(p.w.Shown.power, 10 * filtered);
    EXPECT_DOUBLE_EQ(p.w.Shown.resistance, 10 / filtered);
    const TChartSample s = MakeChartSample(p.w, false, 45000.5);
    EXPECT_DOUBLE_EQ(s.Current, filtered);
    EXPECT_DOUBLE_EQ(s.Power, 10 * filtered);
    EXPECT_EQ(s.Time, 45000.5);
    const PublishedReadings r = MakePublishedReadings(p.w, 0, 0, false);
    EXPECT_EQ(r.MeasuredCurrent, 2);
    EXPECT_DOUBLE_EQ(r.FilteredCurrent, filtered);
}

// Each reply must set ReadingError and write exactly one log line that quotes it. VoltageNotNumber
// is set only when the voltage field is the bad one. Words, nan, inf and numbers with units
// attached are rejected, as are -268000000, magnitudes above 1e6, and replies with fewer than
// seven fields once empty fields are dropped.
TEST(LinkPoll, InvalidReadingsNeverReachTheSumsFiltersPeakOrResistance) {
    struct Case {
        const char* reply;
        bool voltageNotNumber;
    } cases[] = {
        {"abc,2,20,OFF,OFF,OFF,1", true},
        {"nan,2,20,OFF,OFF,OFF,1", true},
        {"inf,2,20,OFF,OFF,OFF,1", true},
        {"10.0V,2,20,OFF,OFF,OFF,1", true},
        {"10,nan,20,OFF,OFF,OFF,1", false},
        {"10,-inf,20,OFF,OFF,OFF,1", false},
        {"10,2.0x,20,OFF,OFF,OFF,1", false},
        {"-268000000,2,20,OFF,OFF,OFF,1", true},
        {"10,-268000000,20,OFF,OFF,OFF,1", false},
        {"10,-300000000,20,OFF,OFF,OFF,1", false},
        // Numbers no supply reads.
        {"1e308,0.5,2.5,OFF,OFF,OFF,1", true},
        {"1000000.1,0.5,2.5,OFF,OFF,OFF,1", true},
        {"5,1e308,2.5,OFF,OFF,OFF,1", false},
        {"5,-2e6,2.5,OFF,OFF,OFF,1", false},
        // Fewer than seven fields: the tail of a line, or another command's answer.
        {"500,2.500,OFF,OFF,OFF,1", false},
        {"30.000", false},
        {"30.000,1.500,45.000,OFF,OFF,OFF,", false},
        {"30.000,,1.500,45.000,OFF,OFF,1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Poll p;
        // Every sum, filter and shown value gets its own distinct start, so any change made by a
        // rejected reply is noticed.
        p.settings.HasDmm = true;
        p.w.Reading.EnergyWh = 1;
        p.w.Reading.ChargeAh = 2;
        p.w.Reading.FilteredCurrent = 0.5;
        p.w.Shown.resistance = 7;
        p.w.Shown.power = 3;
        p.w.Reading.DmmReading = 4;
        p.peak = 8;
        const PollOutcome out = p.Run(c.reply);
        EXPECT_TRUE(out.ReadingError);
        EXPECT_EQ(out.VoltageNotNumber, c.voltageNotNumber);
        ASSERT_EQ(out.LogLines.size(), 1u);
        // The log line is the code, a tab, then "Reading Error: " and the reply in brackets.
        EXPECT_EQ(out.LogLines[0], std::string("0\tReading Error: [") + c.reply + "]");
        EXPECT_EQ(p.w.Reading.EnergyWh, 1);
        EXPECT_EQ(p.w.Reading.ChargeAh, 2);
        EXPECT_EQ(p.w.Reading.FilteredCurrent, 0.5);
        EXPECT_EQ(p.w.Shown.resistance, 7);
        EXPECT_EQ(p.w.Shown.power, 3);
        EXPECT_EQ(p.peak, 8);
        EXPECT_EQ(p.w.Reading.DmmReading, 4);  // the multimeter part is skipped
        // Whatever is published instead is no reading the front panel shows.
        EXPECT_TRUE(IsInvalidValue(p.w.Reading.MeasuredVoltage) || IsInvalidValue(p.w.Reading.MeasuredCurrent));
    }
}

TEST(LinkPoll, NothingOfACutReplyIsPublished) {
    Poll p;
    // When the reply is cut, both readings are published as invalid rather than taken from shifted
    // fields.
    EXPECT_TRUE(p.Run("500,2.500,OFF,OFF,OFF,1").ReadingError);
    EXPECT_TRUE(IsInvalidValue(p.w.Reading.MeasuredVoltage));
    EXPECT_TRUE(IsInvalidValue(p.w.Reading.MeasuredCurrent));
    // The largest believable readings still count.
    EXPECT_FALSE(p.Run("1000000,-1000000,0,OFF,OFF,OFF,1").ReadingError);
    EXPECT_EQ(p.w.Reading.MeasuredVoltage, 1e6);
    EXPECT_EQ(p.w.Reading.MeasuredCurrent, -1e6);
}

TEST(LinkPoll, DetailLineShowsErrorCodeReplyAndValues) {
    Poll p;
    // The detail line is the code, a tab and the raw reply, then voltage, current and power with
    // two decimals, then the status word in decimal (0x41 = 65).
    PollOutcome out = ProcessPollReply("30.000,1.500,45.000,OFF,OFF,OFF,1", 100, 0, true, p.settings, p.w, p.peak);
    EXPECT_EQ(out.DetailLine, "0\t30.000,1.500,45.000,OFF,OFF,OFF,1 30.00 1.50 45.00 65");
    out = ProcessPollReply("x,1,1,OFF,OFF,OFF,1", 100, 9997, true, p.settings, p.w, p.peak);
    // The unreadable voltage prints as the stored invalid value, and the line starts with the
    // given code 9997.
    EXPECT_EQ(out.DetailLine, "9997\tx,1,1,OFF,OFF,OFF,1 -268000000.00 1.00 1.00 65");
    // Two decimals as the runtime's format gives them: halves away from zero, no "-0.00".
    out = p.Run("1.5,0.125,-0.001,OFF,OFF,OFF,2", 100, true);
    // 0.125 rounds to 0.13, -0.001 prints as 0.00, and mode 2 gives status 66 (0x42).
    EXPECT_EQ(out.DetailLine, "0\t1.5,0.125,-0.001,OFF,OFF,OFF,2 1.50 0.13 0.00 66");
    out = p.Run("30,1,1,OFF,OFF,OFF,1", 100, false);
    // Without the detailed flag, no detail line is built.
    EXPECT_TRUE(out.DetailLine.empty());
}

// ---------------------------------------------------------------- multimeter

struct DmmCase {
    const char* part;  // the multimeter fields after the seven supply fields
    std::int32_t function;
    const char* unit;  // as published (at most 4 bytes)
    double value;
    double range;
    bool autoRange;
    const char* log;  // expected log line start, "" for none
};

// The multimeter fields are function, value with an optional multiplier suffix, range, and mode,
// where AUTO means auto-range. Function names are compared without regard to case and map to 0 to
// 7; an unknown name gives -1 with unit "FREQ". For functions 0 to 5, m, u, K and M scale the
// value, but a lower-case k in the value scales nothing.
TEST(LinkPollDmm, FunctionsValuesMultipliersAndRanges) {
    const DmmCase cases[] = {
        {"VOLT:DC,12.3mV,200mV,AUTO", 0, "V=", 0.0123, 0.2, true, ""},
        {"volt:ac,1.234V,2V,MANU", 1, "V~", 1.234, 2, false, ""},
        {"CURR:DC,0.5A,10A,AUTO", 2, "A=", 0.5, 10, true, ""},
        {"CURR:AC,150uA,200u,MANU", 3, "A~", 0.00015, 0.0002, false, ""},
        {"RES,10.5KOhm,20kOhm,AUTO", 4, "Ω", 10500, 20000, true, ""},
        {"RES,1.5MOhm,2MOhm,AUTO", 4, "Ω", 1500000, 2000000, true, ""},
        {"RES,10.5kOhm,200 Ohm,MANU", 4, "Ω", 10.5, 201, false, ""},  // lower-case k multiplies nothing
        {"CAP,4.7nF,20nF,AUTO", 5, "F", 4.7e-9, 2e-8, true, ""},
        {"VOLT:DC,1.5,2V,20V", 0, "V=", 1.5, 20, false, ""},  // the later row wins
        {"DIOD,0.512V,2V,MANU", 6, "V±", 0.512, 2.01, false, ""},
        {"DIOD,512mV,2V,MANU", 6, "V±", 512, 2.01, false, ""},  // no multipliers above function 5
        {"CONT,12.5Ohm,200 ,MANU", 7, "cΩ", 12.5, 200.1, false, ""},
        {"FREQUENCY,1.5,2k,AUTO", -1, "FREQ", 1.5, 2000, true, ""},
        // Overload and unreadable values.
        {"VOLT:DC,OL,200mV,AUTO", 0, "V=", kInvalid, -1, true, ""},
        {"RES,+OLOhm,2MOhm,AUTO", 4, "Ω", kInvalid, -1, true, ""},
        {"CONT,open,200 ,MANU", 7, "cΩ", kInvalid, 200.1, false, ""},
        {"VOLT:DC,abc,200mV,AUTO", 0, "V=", kInvalid, -1, true, "0\tDMM Value Error: ["},
        {"VOLT:DC,nan,200mV,AUTO", 0, "V=", kInvalid, -1, true, "0\tDMM Value Error: ["},
        // A number no multimeter prints, before its multiplier.
        {"VOLT:DC,1e308M,200mV,AUTO", 0, "V=", kInvalid, -1, true, "0\tDMM Value Error: ["},
        {"VOLT:DC,-2000000,20V,AUTO", 0, "V=", kInvalid, -1, true, "0\tDMM Value Error: ["},
        {"RES,99.99MOhm,100MOhm,AUTO", 4, "Ω", 99990000, 100000000, true, ""},
        {"VOLT:DC,1.5,xyz,MANU", 0, "V=", 1.5, -1, false, "0\tDMM Range Error: ["},
        {"VOLT:DC", 0, "V=", kInvalid, -1, false, "0\tDMM Value Error: ["},
    };
    // Unreadable values and numbers above about 1e6 before their multiplier log a DMM Value Error.
    // An unreadable range logs a DMM Range Error and gives range -1. Overload markers such as OL
    // or open only make the value invalid.
    for (const DmmCase& c : cases) {
        SCOPED_TRACE(c.part);
        Poll p;
        p.settings.HasDmm = true;
        const std::string reply = std::string("1.000,0.100,0.100,OFF,OFF,OFF,1,") + c.part;
        const PollOutcome out = p.Run(reply);
        EXPECT_FALSE(out.ReadingError);
        const PublishedReadings r = MakePublishedReadings(p.w, 0, 0, false);
        EXPECT_EQ(r.DmmFunction, c.function);
        EXPECT_EQ(r.DmmUnit, c.unit);
        EXPECT_DOUBLE_EQ(r.DmmReading, c.value);
        EXPECT_DOUBLE_EQ(r.DmmRange, c.range);
        EXPECT_EQ(r.DmmAutoRange, c.autoRange);
        // DmmConf keeps the raw multimeter fields, with a comma appended.
        EXPECT_EQ(r.DmmConf, std::string(c.part) + ",");
        if (*c.log == '\0') {
            EXPECT_TRUE(out.LogLines.empty()) << out.LogLines[0];
        } else {
            ASSERT_EQ(out.LogLines.size(), 1u);
            EXPECT_EQ(out.LogLines[0], std::string(c.log) + reply + "]");
        }
    }
}

// The zero offset passed to MakePublishedReadings is held in the working state and added on the
// next poll: 2.5 + 0.5 = 3.0. After the copy is cleared, mX+B gives 3 × 2 + 1 = 7.
TEST(LinkPollDmm, ZeroOffsetFromThePreviousPublishAndMxPlusB) {
    Poll p;
    p.settings.HasDmm = true;
    MakePublishedReadings(p.w, 0, 0.5, false);  // zero offset taken in at publishing
    p.Run("1,0,0,OFF,OFF,OFF,0,VOLT:DC,2.5,20V,AUTO");
    EXPECT_DOUBLE_EQ(p.w.Reading.DmmReading, 3.0);

    p.w.ZeroOffsetCopy = 0;
    p.settings.DmmMul = 2;
    p.settings.DmmAdd = 1;
    p.settings.DmmUnitOverride = "degC";
    p.Run("1,0,0,OFF,OFF,OFF,0,VOLT:DC,3,20V,AUTO");
    EXPECT_DOUBLE_EQ(p.w.Reading.DmmReading, 7);
    EXPECT_EQ(p.w.Reading.DmmUnit, "V=");  // the override needs active arithmetic
    p.settings.DmmMathActive = true;
    p.settings.DmmUnitOverride = "kOhmX";
    p.Run("1,0,0,OFF,OFF,OFF,0,VOLT:DC,3,20V,AUTO");
    // The override unit is cut to four bytes, so "kOhmX" is published as "kOhm".
    EXPECT_EQ(MakePublishedReadings(p.w, 0, 0, false).DmmUnit, "kOhm");
}

// A thermistor resistance counts only strictly between 1000 and 91000 Ω. Inside that range it is
// turned into °C by SteinhartHart, and then mX+B applies. Outside it the value is invalid, the
// unit stays Ω, and the filtered value keeps its 5.
TEST(LinkPollDmm, ThermistorInsideItsBoundsOnly) {
    struct Case {
        const char* value;
        bool valid;
        double ohm;
    } cases[] = {{"10.0KOhm", true, 10000}, {"1001", true, 1001}, {"90999", true, 90999}, {"500", false, 0},
                 {"1000", false, 0},        {"91000", false, 0},  {"95.0KOhm", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Poll p;
        p.settings.HasDmm = true;
        p.settings.UseThermistor = true;
        p.settings.DmmMul = 2;  // mX+B never rescues an out-of-range resistance
        p.settings.DmmAdd = 1;
        p.settings.DmmMathActive = true;
        p.w.FilteredDmm = 5;
        p.Run(std::string("1,0,0,OFF,OFF,OFF,0,RES,") + c.value + ",200kOhm,AUTO");
        if (c.valid) {
            EXPECT_DOUBLE_EQ(p.w.Reading.DmmReading, SteinhartHart(c.ohm, 0, 0, 0) * 2 + 1);
            EXPECT_EQ(p.w.Reading.DmmUnit, "°C");
        } else {
            EXPECT_EQ(p.w.Reading.DmmReading, kInvalid);
            EXPECT_EQ(p.w.Reading.DmmUnit, "Ω");
            EXPECT_EQ(p.w.FilteredDmm, 5);
        }
    }
    // With these arguments, 10 kΩ gives about 25.0001 °C.
    EXPECT_NEAR(SteinhartHart(10000, 0, 0, 0), 25.0001, 0.00005);
}

// The filtered multimeter value starts at 0 and moves 1% toward the reading: 0.01 × 3 = 0.03.
// After an overload, or after -1000 on a 20 V range, even the unfiltered chart sample shows 0.03.
TEST(LinkPollDmm, ChartRepeatsTheLastGoodMultimeterValue) {
    Poll p;
    p.settings.HasDmm = true;
    p.Run("1,0,0,OFF,OFF,OFF,0,VOLT:DC,3,20V,AUTO");
    EXPECT_EQ(MakeChartSample(p.w, false, 0).Dmm, 3);
    EXPECT_DOUBLE_EQ(MakeChartSample(p.w, true, 0).Dmm, 0.03);  // filtered
    p.Run("1,0,0,OFF,OFF,OFF,0,VOLT:DC,OL,20V,AUTO");
    EXPECT_DOUBLE_EQ(MakeChartSample(p.w, false, 0).Dmm, 0.03);
    p.Run("1,0,0,OFF,OFF,OFF,0,VOLT:DC,-1000,20V,AUTO");
    EXPECT_DOUBLE_EQ(MakeChartSample(p.w, false, 0).Dmm, 0.03);
}

// HasDmm is off by default, so the multimeter fields in the reply leave the earlier reading and
// unit as they were.
TEST(LinkPollDmm, ModelWithoutMultimeterLeavesItsValuesAlone) {
    Poll p;
    p.w.Reading.DmmReading = 4;
    p.w.Reading.DmmUnit = "V=";
    p.Run("1,0,0,OFF,OFF,OFF,0,VOLT:DC,3,20V,AUTO");
    EXPECT_EQ(p.w.Reading.DmmReading, 4);
    EXPECT_EQ(p.w.Reading.DmmUnit, "V=");
}

}  // namespace
