// Read-out and multimeter texts, the thermistor formula and the GUI wait.
#include "app/psucommon.h"
#include "app/psuformat.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// NaN and the infinities are the inputs the formatters print as text instead of digits.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The UTF-8 bytes of the micro sign, as the multimeter texts use it.
const std::string kMicro = "\xC2\xB5";

// One FormatFixed call: value, decimals after the point, minimum width, and the expected text.
struct FixedCase {
    double value;
    int decimals;
    int width;
    std::string text;
};

TEST(FormatFixed, RoundsLikeTheClassicFormat) {
    const std::vector<FixedCase> cases = {
        // Exact halves go away from zero (printf would give 0.12 and 2).
        {0.125, 2, 0, "0.13"},
        {-0.125, 2, 0, "-0.13"},
        {2.5, 0, 0, "3"},
        {-0.5, 0, 0, "-1"},
        {99.5, 0, 0, "100"},
        {0.375, 2, 0, "0.38"},
        {9.9995, 2, 0, "10.00"},
        // These doubles lie just below the half.
        {2.675, 2, 0, "2.67"},
        {1.0005, 3, 0, "1.000"},
        // A value that rounds to zero loses its sign.
        {-0.0004, 3, 6, " 0.000"},
        {-0.0, 3, 0, "0.000"},
        {-1e-30, 1, 0, "0.0"},
        {-0.0005, 3, 0, "-0.001"},
        // Width pads on the left only.
        {12.3456, 3, 6, "12.346"},
        {-1234.5, 3, 6, "-1234.500"},
        {1e20, 1, 0, "100000000000000000000.0"},
        {kNaN, 3, 6, "   Nan"},
        {kInf, 3, 6, "  +Inf"},
        {-kInf, 1, 0, "-Inf"},
    };
    // Cases share one test, so each failure prints its value and decimals.
    for (const FixedCase& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals, c.width), c.text) << c.value << " decimals " << c.decimals;
    }
}

struct TextCase {
    double value;
    std::string text;
};

// The cases show the steps: three decimals below 100, two from 100 up to 1000 itself, one up to
// 9999, then k, M, G and T with three, two or one decimals by size. 99999 rounds to "100.00k"
// without moving to the next step, and the infinities carry the T suffix.
TEST(FormatReadout, StepsAndScales) {
    const std::vector<TextCase> cases = {
        {0, " 0.000"},
        {0.5, " 0.500"},
        {-5, "-5.000"},
        {-0.0004, " 0.000"},
        {12.3456, "12.346"},
        {-12.5, "-12.500"},
        {150, "150.00"},
        {1000, "1000.00"},  // limits are strict
        {-1234.5, "-1234.5"},
        {9999, "9999.0"},
        {10000, "10.00k"},
        {99999, "100.00k"},
        {100000, "100.0k"},
        {1500000, "1.500M"},
        {-25000000, "-25.00M"},
        {150000000, "150.0M"},
        {1.5e9, "1.500G"},
        {2.5e10, "25.00G"},
        {3e11, "300.0G"},
        {2.5e12, "2.500T"},
        {1.5e14, "150.0T"},
        {kNaN, "   Nan"},
        {kInf, "+InfT"},
        {-kInf, "-InfT"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(FormatReadout(c.value), c.text) << c.value;
}

struct DmmCase {
    double value;
    std::string plain;        // no mX+B, a function other than capacitance
    std::string capacitance;  // function 5 (mX+B gives the same)
};

// With function 5 or math on, small values go on to micro and nano; otherwise they stop at milli,
// so 0.00022 gives "0.220 m" plain but "220.000 µ" for capacitance. NaN and both infinities all
// give "0.000 -".
TEST(FormatDmmValue, PrefixesAndDecimals) {
    const std::vector<DmmCase> cases = {
        {0, "0.000  ", "0.000  "},
        {1234, "1.234 K", "1.234 K"},
        {-1234, "-1.234 K", "-1.234 K"},
        {999, "999.000  ", "999.000  "},
        {12, "12.000  ", "12.000  "},
        {2, "2.000  ", "2.000  "},
        {1.5, "1.5000  ", "1.5000  "},
        {0.2, "0.2000  ", "0.2000  "},
        {0.05, "50.000 m", "50.000 m"},
        {-0.05, "-50.000 m", "-50.000 m"},
        {0.0009, "0.900 m", "0.900 m"},
        {0.00022, "0.220 m", "220.000 " + kMicro},
        {9e-7, "0.001 m", "0.900 " + kMicro},
        {0.000000047, "0.000 m", "47.000 n"},
        {1e-27, "0.000 m", "0.000 n"},
        {-1e-30, "0.000  ", "0.000  "},
        {199999, "199.999 K", "199.999 K"},
        {200000, "0.200 M", "0.200 M"},
        // "G" only starts above 200000000.
        {150000000, "150.000 M", "150.000 M"},
        {200000000, "200.000 M", "200.000 M"},
        {3e9, "3.000 G", "3.000 G"},
        {kNaN, "0.000 -", "0.000 -"},
        {kInf, "0.000 -", "0.000 -"},
        {-kInf, "0.000 -", "0.000 -"},
    };
    for (const DmmCase& c : cases) {
        EXPECT_EQ(FormatDmmValue(c.value, false, 0), c.plain) << c.value;
        EXPECT_EQ(FormatDmmValue(c.value, false, 5), c.capacitance) << c.value;
        // With math on, function 1 formats as capacitance does.
        EXPECT_EQ(FormatDmmValue(c.value, true, 1), c.capacitance) << c.value;
    }
}

// Without the last two arguments FormatDmmValue reads DmmMathActive and the published multimeter
// function; both are saved first and put back at the end.
TEST(FormatDmmValue, ReadsSharedState) {
    const bool math = DmmMathActive;
    const std::int32_t function = ReadingSnapshot().DmmFunction;
    DmmMathActive = false;
    SetPublishedDmmFunction(5);
    EXPECT_EQ(FormatDmmValue(0.000000047), "47.000 n");
    SetPublishedDmmFunction(2);
    EXPECT_EQ(FormatDmmValue(0.000000047), "0.000 m");
    DmmMathActive = true;
    EXPECT_EQ(FormatDmmValue(0.000000047), "47.000 n");
    DmmMathActive = math;
    SetPublishedDmmFunction(function);
}

// Restores the process locale however the test ends.
class LocaleGuard {
public:
    // The name is copied into a string, since the pointer setlocale returns may be overwritten by
    // the next setlocale call.
    LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() {
        std::setlocale(LC_ALL, saved_.c_str());
        // Numeric formatting is then set to C whatever the saved locale held.
        std::setlocale(LC_NUMERIC, "C");
    }

private:
    std::string saved_;
};

// The formatters must print a point and no digit grouping even under a locale whose decimal point
// is a comma; the test needs the de_DE.UTF-8 locale installed.
TEST(FormatLocale, PointWhateverTheLocale) {
    LocaleGuard guard;
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run scripts/deps";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(FormatFixed(0.125, 2), "0.13");
    EXPECT_EQ(FormatFixed(1234567.5, 1), "1234567.5");  // no grouping either
    EXPECT_EQ(FormatReadout(12.3456), "12.346");
    EXPECT_EQ(FormatReadout(1500000), "1.500M");
    EXPECT_EQ(FormatDmmValue(1.5, false, 0), "1.5000  ");
    EXPECT_EQ(FormatDmmValue(0.00022, false, 5), "220.000 " + kMicro);
}

TEST(SteinhartHart, DefaultsAndCoefficients) {
    // All defaults: the common 10 kOhm thermistor at 25 degrees.
    EXPECT_NEAR(SteinhartHart(10000, 0, 0, 0), 25.0001, 0.00005);
    // The natural log of the resistance; the formula is 1 / (A + B ln R + C ln³ R) in kelvin, less
    // 273.15.
    const double l = std::log(4700.0);
    EXPECT_DOUBLE_EQ(SteinhartHart(4700, 1e-3, 2e-4, 1e-7), 1 / (1e-3 + 2e-4 * l + 1e-7 * l * l * l) - 273.15);
    // Only the zero coefficient takes its default.
    EXPECT_DOUBLE_EQ(SteinhartHart(4700, 1e-3, 0, 1e-7),
                     1 / (1e-3 + 0.000234711863267 * l + 1e-7 * l * l * l) - 273.15);
    // A higher resistance reads colder with the default coefficients.
    EXPECT_LT(SteinhartHart(20000, 0, 0, 0), SteinhartHart(10000, 0, 0, 0));
}

// Even Delay(0) lasts more than 1 ms by TickMs.
TEST(Delay, ZeroWaitsPastTheNextTick) {
    const std::int64_t start = TickMs();
    Delay(0);
    EXPECT_GT(TickMs() - start, 1);
}

// A 5 ms timer and a queued call must both have run by the end of a 40 ms Delay, so Delay
// processes events while it waits.
TEST(Delay, WaitsAtLeastTheRequestAndRunsEvents) {
    bool fired = false;
    QTimer::singleShot(5, [&] { fired = true; });
    bool posted = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { posted = true; }, Qt::QueuedConnection);
    const std::int64_t start = TickMs();
    Delay(40);
    EXPECT_GE(TickMs() - start, 40);
    EXPECT_TRUE(fired);
    EXPECT_TRUE(posted);
}

TEST(Delay, NestedWaitFromAHandler) {
    // A handler that itself waits (as the windows' handlers do) must not
    // end the outer wait early or hang it.
    int inner = 0;
    // This handler's 20 ms Delay runs nested inside the outer 5 ms one; the outer wait must still
    // last at least 5 ms, and the later 40 ms Delay gives the inner one time to finish, so inner
    // ends at 1.
    QTimer::singleShot(1, [&] {
        Delay(20);
        ++inner;
    });
    const std::int64_t start = TickMs();
    Delay(5);
    EXPECT_GE(TickMs() - start, 5);
    Delay(40);
    EXPECT_EQ(inner, 1);
}

// The time stamp of readings and records: local days since 1899-12-30, as
// Qt's calendar counts them.
TEST(DateTime, NowIsLocalDaysSinceTheEpoch) {
    // The same value built from Qt: whole days from 1899-12-30 to today plus the day's fraction
    // from its milliseconds.
    const auto qtNow = [] {
        const QDateTime now = QDateTime::currentDateTime();
        return static_cast<double>(QDate(1899, 12, 30).daysTo(now.date())) +
               now.time().msecsSinceStartOfDay() / 86400000.0;
    };
    // NowDateTime is read between two Qt readings, so it must fall between them.
    const double before = qtNow();
    const double now = NowDateTime();
    const double after = qtNow();
    // A day's fraction turned over in between would leave nothing to compare.
    if (std::floor(before) != std::floor(after)) GTEST_SKIP() << "midnight";
    // One millisecond in days, the allowed slack on each side.
    constexpr double kMs = 1.0 / 86400000.0;
    EXPECT_GE(now, before - kMs);
    EXPECT_LE(now, after + kMs);
}

}  // namespace
