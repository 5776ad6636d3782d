// The multimeter's function and range commands and the range mapping,
// without a window.
#include "front/dmmlogic.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace dmmlogic;

TEST(DmmLogic, FunctionCommandsAndRangeItems) {
    struct Case {
        int function;
        const char* command;
        const char* items;  // joined by "|"
        // True where a range can be chosen. False for capacitance, whose items are shown but
        // cannot be chosen. Empty for diode, continuity and unknown function numbers.
        std::optional<bool> enabled;
    };
    const Case cases[] = {
        {0, "func:volt:dc", "Auto|200m|2|20|200|1000|Min|Max", true},
        {1, "func:volt:ac", "Auto|200m|2|20|200|750|Min|Max", true},
        {2, "func:curr:dc", "200m|10|Min|Max", true},
        {3, "func:curr:ac", "200m|10|Min|Max", true},
        {4, "func:res", "Auto|200|2k|20k|200k|2M|20M|100M|Min|Max", true},
        {5, "func:cap", "Auto|2n|20n|200n|2\u00B5|20\u00B5|200\u00B5|2m|10m|Min|Max", false},
        {6, "func:diod", "Fixed 2V", std::nullopt},
        {7, "func:cont", "Fixed 200\u03A9 / Beep < 50\u03A9", std::nullopt},
        {-1, "", "", std::nullopt},
        {8, "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(FunctionCommand(c.function), c.command);
        // The items are joined with "|" so that a whole list is compared in one expectation.
        // QString::fromUtf8 is needed because the expected lists contain micro and omega signs
        // written as UTF-8.
        EXPECT_EQ(RangeItems(c.function).join(QLatin1Char('|')), QString::fromUtf8(c.items));
        EXPECT_EQ(RangeChoiceEnabled(c.function), c.enabled);
    }
}

// Rows of the table are functions 0 to 4 and columns are choice indices 0 to 9. For example, DC
// voltage Auto with the flag true expects three steps: the highest range, then automatic ranging,
// then an empty line.
TEST(DmmLogic, RangeCommandForEveryChoice) {
    // One row per function; "" sends nothing.
    const std::vector<std::vector<std::string>> table = {
        {"volt:dc:rang 1000\nvolt:dc:rang:auto on\n\n", "volt:dc:rang 200e-3", "volt:dc:rang 2", "volt:dc:rang 20",
         "volt:dc:rang 200", "volt:dc:rang 1000", "volt:dc:rang min", "volt:dc:rang max", "", ""},
        {"volt:ac:rang 750\nvolt:ac:rang:auto on\n\n", "volt:ac:rang 200e-3", "volt:ac:rang 2", "volt:ac:rang 20",
         "volt:ac:rang 200", "volt:ac:rang 750", "volt:ac:rang min", "volt:ac:rang max", "", ""},
        {"curr:dc:rang 200e-3", "curr:dc:rang 10", "curr:dc:rang min", "curr:dc:rang max", "", "", "", "", "", ""},
        {"curr:ac:rang 200e-3", "curr:ac:rang 10", "curr:ac:rang min", "curr:ac:rang max", "", "", "", "", "", ""},
        {"res:rang:auto on\n\n", "res:rang 200", "res:rang 2e3", "res:rang 20e3", "res:rang 200e3", "res:rang 2e6",
         "res:rang 20e6", "res:rang 100e6", "res:rang min", "res:rang max"},
    };
    // These loops make fifty checks. An index past a function's last item, such as DC current
    // index 4, must give an empty command.
    for (int f = 0; f < static_cast<int>(table.size()); ++f)
        for (int index = 0; index < 10; ++index)
            EXPECT_EQ(RangeCommand(f, index, true), table[f][index]) << f << " " << index;

    // Without "Set Highest" the voltage Auto is one line; nothing else changes.
    EXPECT_EQ(RangeCommand(0, 0, false), "volt:dc:rang:auto on");
    EXPECT_EQ(RangeCommand(1, 0, false), "volt:ac:rang:auto on");
    // Resistance Auto is the same with or without the flag. Only voltage Auto changes with it.
    EXPECT_EQ(RangeCommand(4, 0, false), "res:rang:auto on\n\n");
    EXPECT_EQ(RangeCommand(1, 5, false), "volt:ac:rang 750");

    // Capacitance, diode, continuity and unknown functions or choices send nothing.
    for (int f : {-1, 5, 6, 7, 8})
        for (int index = -1; index < 11; ++index) EXPECT_EQ(RangeCommand(f, index, true), "") << f << " " << index;
    // These two checks use an index just below the first item and one just past the last item.
    // Both give nothing.
    EXPECT_EQ(RangeCommand(0, -1, true), "");
    EXPECT_EQ(RangeCommand(4, 10, true), "");
}

// A range value reported by the meter picks the radio item to check. The cases also record whether
// that range offers the thermistor calculation.
TEST(DmmLogic, ReportedRangeSelectsItsChoice) {
    struct Case {
        int function;
        double range;
        std::optional<int> index;
        // In these cases this is true only for the resistance ranges 2k, 20k and 200k.
        bool thermistor;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The same value 0.2 gives index 1 for voltage, where Auto sits at index 0, but index 0 for
    // current, which has no Auto item. Resistance reports its 200 ohm range as 201. The values 0,
    // -1, 3, NaN and 1e300 match no item.
    const Case cases[] = {
        {0, 0.2, 1, false},       {1, 0.2, 1, false},       {2, 0.2, 0, false},       {3, 0.2, 0, false},
        {0, 2, 2, false},         {0, 20, 3, false},        {0, 200, 4, false},       {0, 1000, 5, false},
        {1, 750, 5, false},       {2, 10, 1, false},        {4, 201, 1, false},       {4, 2000, 2, true},
        {4, 20000, 3, true},      {4, 200000, 4, true},     {4, 2000000, 5, false},   {4, 20000000, 6, false},
        {4, 100000000, 7, false}, {5, 2e-9, 1, false},      {5, 2e-8, 2, false},      {5, 2e-7, 3, false},
        {5, 2e-6, 4, false},      {5, 2e-5, 5, false},      {5, 0.0002, 6, false},    {5, 0.002, 7, false},
        {5, 0.01, 8, false},      {0, 0, std::nullopt, false}, {0, -1, std::nullopt, false},
        {0, 3, std::nullopt, false}, {0, nan, std::nullopt, false}, {0, 1e300, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.function << " " << c.range);
        const RangeSelection s = SelectRange(c.function, c.range);
        EXPECT_EQ(s.index, c.index);
        EXPECT_EQ(s.thermistorRange, c.thermistor);
        // None of these functions disables the range group, not even when no item matches.
        EXPECT_FALSE(s.disable);
    }
    // Diode and continuity: the one fixed item, not a choice.
    for (int f : {6, 7}) {
        // The range value 2 does not matter here. Index 0 is the fixed item, and the group is
        // disabled.
        const RangeSelection s = SelectRange(f, 2);
        EXPECT_EQ(s.index, 0);
        EXPECT_TRUE(s.disable);
        EXPECT_FALSE(s.thermistorRange);
    }
}

}  // namespace
