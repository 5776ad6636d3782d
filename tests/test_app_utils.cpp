// Key filters, durations, step numbers and control-character removal.
#include "app/psuutils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A result of -3 is what every failing text expects.
struct DurationCase {
    std::string text;
    std::int32_t seconds;
};

// A bare number is seconds, and the units w, d, h, m and s add up in either case with blanks
// ignored. A number left after a unit counts as seconds (2h5 = 7200 + 5), and such a trailing 100
// or 120 fails. A point is skipped, so 1.5h reads as 15 hours. A unit without a number, or a
// doubled unit letter, fails.
TEST(ParseDuration, OperatorTexts) {
    const std::vector<DurationCase> cases = {
        {"90", 90},
        {"0", 0},
        {"5m30", 330},
        {"5m30s", 330},
        {"1h30m", 5400},
        {"1h 30m 15s", 5415},
        {"2h5", 7205},
        {"2h05", 7205},
        {"1w2d", 777600},
        {"10 s", 10},
        {"1.5h", 54000},  // the point is dropped: fifteen hours
        {"-5", 5},
        {"3X", 3},
        {"1m1m", 120},
        {"30S5M", 330},
        {"1H30M", 5400},
        {"0007", 7},
        // Failures.
        {"1h100", -3},
        {"1m120", -3},
        {"", -3},
        {"m", -3},
        {"5mm", -3},
        {"abc", -3},
        {"h5", -3},
    };
    for (const DurationCase& c : cases) EXPECT_EQ(ParseDuration(c.text), c.seconds) << '"' << c.text << '"';
}

// Every product and running sum must stay within int32. 3550w1d is 2147126400, but 3550w6d reaches
// 2147558400, and 3551w (2147644800) and 596524h (2147486400) also pass 2147483647.
TEST(ParseDuration, TotalsBeyond32BitsFail) {
    const std::vector<DurationCase> cases = {
        {"2147483647", 2147483647},
        {"2147483647s", 2147483647},
        {"3550w6d", -3},        // the sum passes the limit
        {"3550w1d", 2147126400},
        {"3551w", -3},          // the product passes the limit
        {"596524h", -3},
        {"2147483647s1", -3},   // the trailing seconds pass it
        {"2147483648", -3},     // neither a number nor a duration
        {"99999999999h", -3},
    };
    for (const DurationCase& c : cases) EXPECT_EQ(ParseDuration(c.text), c.seconds) << '"' << c.text << '"';
}

struct SecondsCase {
    std::int32_t seconds;
    std::string text;
};

// Starting at the largest nonzero unit, the short form shows two units, or three when weeks lead,
// and cuts the rest. So 5415 s, which is 1h 30m 15s, becomes 1h 30m; zero and negative values give
// 0s.
TEST(FormatDuration, Short) {
    const std::vector<SecondsCase> cases = {
        {-3, "0s"}, {0, "0s"}, {10, "0m 10s"}, {60, "1m 0s"}, {3599, "59m 59s"}, {3600, "1h 0m"},
        {5415, "1h 30m"}, {86400, "1d 0h"}, {604800, "1w 0d 0h"}, {1483440, "2w 3d 4h"},
    };
    for (const SecondsCase& c : cases) EXPECT_EQ(FormatDurationShort(c.seconds), c.text) << c.seconds;
}

// The long form runs from the largest nonzero unit down to seconds and keeps the zero units in
// between.
TEST(FormatDuration, Long) {
    const std::vector<SecondsCase> cases = {
        {0, "0s"},          {-1, "0s"},          {7, "0m 7s"},
        {10, "0m 10s"},     {3605, "1h 0m 5s"},  {3661, "1h 1m 1s"},
        {86400, "1d 0h 0m 0s"}, {90061, "1d 1h 1m 1s"}, {694861, "1w 1d 1h 1m 1s"},
        {1483506, "2w 3d 4h 5m 6s"},
    };
    for (const SecondsCase& c : cases) EXPECT_EQ(FormatDurationLong(c.seconds), c.text) << c.seconds;
}

// Apart from 0s, the fixed form always starts at weeks and pads every field to at least two
// characters, so 30m15s needs no blank. 2147483647 s is 3550w + 5d + 3h + 14m + 7s.
TEST(FormatDuration, Fixed) {
    const std::vector<SecondsCase> cases = {
        {0, "0s"},
        {3661, " 0w 0d 1h 1m 1s"},
        {5415, " 0w 0d 1h30m15s"},
        {100 * 604800 + 11, "100w 0d 0h 0m11s"},
        {2147483647, "3550w 5d 3h14m 7s"},
    };
    for (const SecondsCase& c : cases) EXPECT_EQ(FormatDurationFixed(c.seconds), c.text) << c.seconds;
}

// Zero and negative values give 0. Below a minute it shows seconds and milliseconds, below an hour
// minutes, seconds and hundredths, and from an hour on hours, minutes and seconds. The first field
// is padded to two places, and whole days are removed: 90000000 ms is 25 h and shows 1:00:00.
TEST(FormatMilliseconds, ClockTexts) {
    const std::vector<SecondsCase> cases = {
        {0, "0"},
        {-20, "0"},
        {5, "00.005"},
        {1500, "01.500"},
        {59999, "59.999"},
        {61500, " 1:01.50"},
        {61509, " 1:01.50"},  // hundredths are cut, not rounded
        {3723000, " 1:02:03"},
        {90000000, " 1:00:00"},  // whole days are dropped
        {45296000, "12:34:56"},
    };
    for (const SecondsCase& c : cases) EXPECT_EQ(FormatMilliseconds(c.seconds), c.text) << c.seconds;
}

TEST(KeyFilters, Characters) {
    EXPECT_EQ(FilterFloatKey(','), '.');
    EXPECT_EQ(FilterFloatKey('.'), '.');
    for (char c : std::string("0123456789-eE\b")) EXPECT_EQ(FilterFloatKey(c), c) << int(c);
    // The plus sign, blanks, letters other than e and E, control keys other than backspace, and
    // the byte 0xB5 all give the zero character.
    for (char c : std::string("+ aXk\r\n\t/")) EXPECT_EQ(FilterFloatKey(c), '\0') << int(c);
    EXPECT_EQ(FilterFloatKey('\xB5'), '\0');

    for (char c : std::string("0123456789-\b")) EXPECT_EQ(FilterIntKey(c), c) << int(c);
    for (char c : std::string(".,eE+ \r")) EXPECT_EQ(FilterIntKey(c), '\0') << int(c);
}

// Unlike the key filter, this keeps the comma as a comma. Blanks, unit letters, plus signs and the
// UTF-8 micro sign are dropped.
TEST(KeyFilters, FloatText) {
    EXPECT_EQ(FilterFloatText("12,5 V"), "12,5");  // the comma is kept
    EXPECT_EQ(FilterFloatText("OL"), "");
    EXPECT_EQ(FilterFloatText("-1.25E-3 \xC2\xB5" "F"), "-1.25E-3");
    EXPECT_EQ(FilterFloatText("+9.9e+37"), "9.9e37");
}

TEST(ThreeDigitText, LeadingZerosAndCap) {
    EXPECT_EQ(ThreeDigitText(0), "000");
    EXPECT_EQ(ThreeDigitText(7), "007");
    EXPECT_EQ(ThreeDigitText(42), "042");
    EXPECT_EQ(ThreeDigitText(999), "999");
    // Values above 999 are capped at 999 instead of widening the text.
    EXPECT_EQ(ThreeDigitText(1000), "999");
    EXPECT_EQ(ThreeDigitText(65535), "999");
}

TEST(StripControlChars, DropsBytesBelow31) {
    EXPECT_EQ(StripControlChars("two\t\r\nwords"), "twowords");
    EXPECT_EQ(StripControlChars(std::string("a\0b", 3)), "ab");
    // Byte 31 and everything from 128 up stay (UTF-8 intact).
    EXPECT_EQ(StripControlChars("\x1e" "a\x1f" "\xC2\xB5"), "a\x1f\xC2\xB5");
    EXPECT_EQ(StripControlChars(""), "");
}

}  // namespace

// Matches are found once, left to right, without rescanning what a replacement produced. In ",,,"
// the first two commas become one and the third stays beside it. An empty pattern leaves the text
// unchanged.
TEST(TextHelpers, ReplaceAllScansOnceLeftToRight) {
    EXPECT_EQ(ReplaceAll(",,,", ",,", ","), ",,");
    EXPECT_EQ(ReplaceAll("a,,b,,,,c", ",,", ","), "a,b,,c");
    EXPECT_EQ(ReplaceAll("VOLT 1;;CURR 2", ";;", ";"), "VOLT 1;CURR 2");
    EXPECT_EQ(ReplaceAll("10.5KOhmOhm", "Ohm", ""), "10.5K");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(TextHelpers, UpperAsciiLeavesOtherBytes) {
    // Only ASCII letters change; the two bytes of the degree sign pass through unchanged.
    EXPECT_EQ(UpperAscii("volt:dc Auto °c"), "VOLT:DC AUTO °C");
}
