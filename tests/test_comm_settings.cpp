// Settings texts of the communication window and the rules of its log.
#include "comm/commlog.h"
#include "comm/commsettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Only a whole integer that fits in 32 bits, with optional leading spaces and one sign, is read;
// anything else gives the fallback 8462, so a trailing space, an exponent or "2147483648" (one
// past the largest int32) all fall back.
TEST(CommSettings, SpeedTextGivesIntegerOrFallback) {
    struct Case {
        const char* text;
        std::int32_t speed;
    } cases[] = {
        {"115200", 115200}, {"  9600", 9600}, {"+19200", 19200}, {"-5", -5},
        {"abc", 8462},      {"", 8462},       {"9600 ", 8462},   {"96 00", 8462},
        {"1e5", 8462},      {"4294967296", 8462}, {"2147483648", 8462}, {"+-5", 8462},
    };
    for (const Case& c : cases) EXPECT_EQ(SpeedFromText(c.text), c.speed) << '"' << c.text << '"';
}

// The fallback 8462 and near misses such as 115201 are refused, so a text that failed to parse can
// never be applied as a port speed.
TEST(CommSettings, OnlyStandardSpeedsCanBeSet) {
    for (int baud : {50, 1200, 9600, 115200, 230400, 921600, 4000000}) EXPECT_TRUE(IsSettableSpeed(baud)) << baud;
    for (int baud : {0, -9600, 8462, 115201, 4000001}) EXPECT_FALSE(IsSettableSpeed(baud)) << baud;
}

// Texts that are not numbers are named with their spaces trimmed, blank ones as "An empty text",
// and numbers are normalised with " baud" appended, so "+0" reads "0 baud".
TEST(CommSettings, UnsettableSpeedNamedAsTyped) {
    struct Case {
        const char* typed;
        const char* named;
    } cases[] = {
        {"abc", "abc"}, {"9600x", "9600x"}, {"  1e5", "1e5"}, {"", "An empty text"}, {"  ", "An empty text"},
        {"8462", "8462 baud"}, {" 12345", "12345 baud"}, {"-9600", "-9600 baud"}, {"+0", "0 baud"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnsettableSpeedText(c.typed), std::string(c.named) + " is not a speed a serial port can be set to")
            << '"' << c.typed << '"';
}

// Leading digits are read and the rest ignored, so "40abc" gives 40; a sign, no digits, a value
// under 25 or one too big for 32 bits all give the floor of 25.
TEST(CommSettings, ChartIntervalReadsLeadingNumberAtLeast25) {
    struct Case {
        const char* text;
        std::int32_t ms;
    } cases[] = {
        {"100 ms", 100}, {"30", 30},   {"5", 25},     {"", 25},    {"abc", 25},   {"-5", 25},
        {"1 0", 25},     {"5-3", 25},  {"-", 25},     {"--40", 25}, {"40abc", 40}, {"99999999999", 25},
        {"2147483647", 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(ChartIntervalFromText(c.text), c.ms) << '"' << c.text << '"';
    EXPECT_EQ(ChartIntervalText(100), "100 ms");
}

// A minus anywhere, as in "5-3", disables with -1; "abc" yields -3 and is shown "0s" at entry.
TEST(CommSettings, SaveIntervalParsesDurationOrDisables) {
    struct Case {
        const char* text;
        std::int32_t seconds;
        const char* shown;
    } cases[] = {
        {"-1", -1, "Disabled"}, {"5-3", -1, "Disabled"}, {"1h", 3600, "1h 0m"},
        {"10", 10, "0m 10s"},   {"abc", -3, "0s"},       {"0", 0, "0s"},
        {"10 s", 10, "0m 10s"},
    };
    for (const Case& c : cases) {
        const SaveIntervalEntry e = SaveIntervalFromText(c.text);
        EXPECT_EQ(e.seconds, c.seconds) << c.text;
        EXPECT_EQ(e.shown, c.shown) << c.text;
    }
    // Shown again later, any negative interval reads "Disabled".
    EXPECT_EQ(SaveIntervalText(-3), "Disabled");
    EXPECT_EQ(SaveIntervalText(10), "0m 10s");
}

// Both sides are compared as floats: 1 + 1e-12 rounds to 1.0f and 1e-50 to 0.0f, while 1e300 does
// not compare equal to zero.
TEST(CommSettings, NeutralComparesInSinglePrecision) {
    EXPECT_TRUE(IsNeutral(0.0, 0.0f));
    EXPECT_TRUE(IsNeutral(1.0, 1.0f));
    EXPECT_TRUE(IsNeutral(1.0 + 1e-12, 1.0f));  // the same float
    EXPECT_FALSE(IsNeutral(1.0001, 1.0f));
    EXPECT_FALSE(IsNeutral(1e300, 0.0f));
    EXPECT_TRUE(IsNeutral(1e-50, 0.0f));  // underflows to a float zero
}

// "µ" is two bytes, so the fifth byte would split the third one; the cut falls back to four bytes.
TEST(CommSettings, UnitOverrideKeepsFiveBytesAndWholeCharacters) {
    EXPECT_EQ(UnitOverrideFromText("mV"), "mV");
    EXPECT_EQ(UnitOverrideFromText("abcdefg"), "abcde");
    EXPECT_EQ(UnitOverrideFromText("\xC2\xB5\xC2\xB5\xC2\xB5"), "\xC2\xB5\xC2\xB5");  // three "µ" are six bytes
}

// Values round to three decimals, so 0.0004 prints as 0.000.
TEST(CommSettings, SetpointTextHasThreeDecimals) {
    EXPECT_EQ(SetpointCommandText(12, 1.5, true), "volt 12.000;curr 1.500;output 1");
    EXPECT_EQ(SetpointCommandText(0.0004, 0.1, false), "volt 0.000;curr 0.100;output 0");
}

// The stamp is yyMMdd-HHmmss plus a trailing space: 7 March 2024, 09:05:04 gives "240307-090504 ".
TEST(CommLog, TimeStampIsTwoDigitFields) {
    const QDateTime t(QDate(2024, 3, 7), QTime(9, 5, 4));
    EXPECT_EQ(LogTimeStamp(t), QStringLiteral("240307-090504 "));
    EXPECT_EQ(LogTimeStamp(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))), QStringLiteral("241231-235959 "));
}

// CRLF and LFCR each count as one break, while two LFs leave an empty line; only the first line
// carries the prefix.
TEST(CommLog, EntrySplitsAtEveryLineEnd) {
    EXPECT_EQ(LogEntryLines("T ", "one"), QStringList({"T one"}));
    EXPECT_EQ(LogEntryLines("T ", "a\r\nb\nc\rd\n\re"), QStringList({"T a", "b", "c", "d", "e"}));
    EXPECT_EQ(LogEntryLines("T ", "a\n\nb"), QStringList({"T a", "", "b"}));
    EXPECT_EQ(LogEntryLines("T ", ""), QStringList({"T "}));
}

// The log holds 701 lines, so the lines to drop are held + new − 701, kept between zero and the
// lines held: 699 + 5 = 704 drops 3.
TEST(CommLog, BoundDropsOldestLinesBeforeAppending) {
    EXPECT_EQ(LogLinesToDrop(0, 1), 0);
    EXPECT_EQ(LogLinesToDrop(700, 1), 0);  // the 701st line stays
    EXPECT_EQ(LogLinesToDrop(701, 1), 1);  // the 702nd drops the oldest
    EXPECT_EQ(LogLinesToDrop(701, 3), 3);  // every line of a longer entry counts
    EXPECT_EQ(LogLinesToDrop(699, 5), 3);
    EXPECT_EQ(LogLinesToDrop(10, 900), 10);  // never more than there is
}
