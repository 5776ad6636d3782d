// Numbers as text with "." and numbers as slider positions.
#include "app/numbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
// NaN and the infinities feed the slider cases: NaN and minus infinity land on the minimum, and
// plus infinity lands on the maximum.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// ParseReal accepts blanks around the number, one sign, a leading or trailing point and an
// exponent. It refuses NaN and infinity spellings, hex, a decimal comma, trailing text, an
// out-of-range exponent such as 1e400, doubled signs and empty input.
TEST(AppNumbers, OnlyPlainDecimalNumbersParse) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},     {" 1.5 ", true, 1.5},  {"+1.5", true, 1.5},  {"-2", true, -2},
        {"1e3", true, 1000},    {"1E-5", true, 1e-5},  {".5", true, 0.5},    {"5.", true, 5},
        {"\t-1.25 ", true, -1.25},
        {"nan", false, 0},      {"NAN", false, 0},     {"inf", false, 0},    {"-Infinity", false, 0},
        {"0x10", false, 0},     {"1,5", false, 0},     {"1.5V", false, 0},   {"", false, 0},
        {"-", false, 0},        {".", false, 0},       {"1e", false, 0},     {"1e400", false, 0},
        {"1.5 2", false, 0},    {"--1", false, 0},     {"++1", false, 0},    {"+-1", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> v = ParseReal(c.text);
        EXPECT_EQ(v.has_value(), c.ok);
        // Checking has_value first keeps a failed parse from dereferencing an empty optional.
        if (c.ok && v) {
            EXPECT_DOUBLE_EQ(*v, c.value);
        }
    }
    // RealFromText returns its second argument when the text does not parse.
    EXPECT_EQ(RealFromText("abc", 1.0), 1.0);
    EXPECT_EQ(RealFromText("2.5", 1.0), 2.5);
}

TEST(AppNumbers, WholeNumbers) {
    EXPECT_EQ(ParseInteger("  -12"), -12);
    EXPECT_EQ(ParseInteger("+7"), 7);
    EXPECT_EQ(ParseInteger("999999999999999999"), 999999999999999999);
    // Leading blanks pass but a trailing blank does not. The 18-digit value above parses, while
    // this 19-digit text is refused.
    for (const char* bad : {"", "-", "1.0", "12 ", "1e3", "1234567890123456789"}) {
        EXPECT_FALSE(ParseInteger(bad).has_value()) << bad;
    }
}

// The text keeps 15 significant digits: 1/3 gives fifteen threes, and 1234567890123456 becomes
// 1.23456789012346E15. An upper-case E with no plus sign and no padded exponent is used below 1e-5
// and from 1e15 up.
TEST(AppNumbers, GeneralFloatTextMatchesTheRuntime) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},          {0.5, "0.5"},         {1, "1"},           {-1, "-1"},
        {0.1, "0.1"},      {2.675, "2.675"},     {1e-5, "0.00001"},  {1.5e-5, "0.000015"},
        {1e-6, "1E-6"},    {-2.5e-7, "-2.5E-7"}, {1e20, "1E20"},     {1e15, "1E15"},
        {1e14, "100000000000000"}, {1.0 / 3, "0.333333333333333"}, {2.5e100, "2.5E100"},
        {1234567890123456.0, "1.23456789012346E15"}, {12345.678, "12345.678"},
    };
    for (const Case& c : cases) EXPECT_EQ(GeneralFloatText(c.value), c.text) << c.value;
}

// A position is value times scale, rounded or truncated, then clamped to the range. For example,
// 40 × 10 = 400 becomes 302, and -1 × 10 = -10 becomes 0.
TEST(AppNumbers, SliderPositionsRoundOrTruncateWithinTheRange) {
    struct Case {
        double value;
        double scale;
        int rounded;
        int truncated;
    } cases[] = {
        {0.57, 100, 57, 56},  // 0.57 × 100 is a hair below 57
        {12.1, 10, 121, 121}, {12.04, 10, 120, 120}, {12.06, 10, 121, 120},
        {40, 10, 302, 302},   {-1, 10, 0, 0},        {1e300, 10, 302, 302},
        {kInf, 10, 302, 302}, {-kInf, 10, 0, 0},     {kNaN, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundedSliderPosition(c.value, c.scale, 0, 302), c.rounded);
        EXPECT_EQ(TruncatedSliderPosition(c.value, c.scale, 0, 302), c.truncated);
    }
    // A range whose maximum lies below its minimum holds only the minimum.
    EXPECT_EQ(RoundedSliderPosition(5, 10, 3, 1), 3);
}
