// Main-window rules that need no window.
#include "app/psucommon.h"
#include "front/frontlogic.h"

#include <gtest/gtest.h>

#include <QPalette>

using namespace frontlogic;

// The expected luminances give channel weights of 0.30, 0.59 and 0.11, so white comes to 255.
// IsDarkTheme compares the window colour's luminance with the window text's. Only a window
// strictly darker than its text is a dark theme, so gray on gray is not.
TEST(FrontRules, DarkThemeFollowsWindowAgainstTextLuminance) {
    EXPECT_DOUBLE_EQ(ColorLuminance(QColor(255, 255, 255)), 255.0);
    EXPECT_DOUBLE_EQ(ColorLuminance(QColor(100, 0, 0)), 30.0);
    EXPECT_DOUBLE_EQ(ColorLuminance(QColor(0, 100, 0)), 59.0);
    EXPECT_DOUBLE_EQ(ColorLuminance(QColor(0, 0, 100)), 11.0);

    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::WindowText, Qt::black);
    EXPECT_FALSE(IsDarkTheme(light));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    EXPECT_TRUE(IsDarkTheme(dark));
    QPalette same;
    same.setColor(QPalette::Window, Qt::gray);
    same.setColor(QPalette::WindowText, Qt::gray);
    EXPECT_FALSE(IsDarkTheme(same));  // only strictly darker counts
}

// Each "\n\n" pair becomes one "\n", taken left to right. Three feeds are one pair plus a leftover
// and give two. Four are two pairs and also give two. Single feeds and empty text pass unchanged.
TEST(FrontRules, CopiedInformationCollapsesLineFeedPairs) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"a\nb", "a\nb"},
        {"a\n\nb", "a\nb"},
        {"a\n\n\nb", "a\n\nb"},    // three become two
        {"a\n\n\n\nb", "a\n\nb"},  // two pairs
        {"\n\n", "\n"},
        {"x\n", "x\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollapseLineFeeds(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
    }
}

// Narrow layout: the expected room runs from x 17 to 503, which is 520 less the 17 margin. It runs
// from y 212, 12 below panelp's bottom at 200, to y 416, 8 above runpan's top at 424.
TEST(FrontRules, ChartRoomInBothLayouts) {
    LayoutGeometry g;
    g.panelv = QRect(17, 15, 237, 95);
    g.panelp = QRect(17, 112, 237, 88);
    g.runpan = QRect(17, 424, 109, 32);
    g.tabInfo = QRect(8, 464, 504, 272);
    g.windowWidth = 520;
    g.clientWidth = 520;
    EXPECT_EQ(NarrowChartRoom(g), QRect(17, 212, 486, 204));

    // Wide layout: the left edge is 8 + 504 + 17 = 529. The top is panelv's 15, and the bottom is
    // the tabs' bottom at 548.
    g.runpan.moveTop(211);
    g.tabInfo = QRect(8, 248, 504, 300);
    g.windowWidth = g.clientWidth = 999;
    // Left of the tabs' right edge plus a panel margin, up to the client edge less that margin.
    EXPECT_EQ(WideChartRoom(g), QRect(529, 15, 999 - 529 - 17, 248 + 300 - 15));
}

// For a known delayed code, CountdownFor gives the step in ms, whether this is the final step, and
// the next count. A count of 1 steps to 0 without being final, and only 0 or below is final, with
// next clamped to 0. Unknown codes return false, and the step is then left unchecked.
TEST(FrontRules, CountdownSteps) {
    const struct {
        int code;
        long long n;
        bool known;
        int stepMs;
        bool final;
        long long next;
    } cases[] = {
        {fmDelayedSingleMeasure, 10, true, 1, false, 9},
        {fmDelayedSingleMeasure, 0, true, 1, true, 0},
        {fmDelayedDmmRangeRestore, 20, true, 1, false, 19},
        {fmDelayedDmmStatClear, 1, true, 5, false, 0},
        {fmDelayedDmmStatClear, 0, true, 5, true, 0},
        {fmDelayedSingleMeasure, -5, true, 1, true, 0},  // never an endless countdown
        {fmMeasurement, 3, false, 0, false, 0},
        {4095, 3, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        CountdownStep s;
        ASSERT_EQ(CountdownFor(c.code, c.n, s), c.known) << c.code << " " << c.n;
        if (!c.known) continue;
        EXPECT_EQ(s.stepMs, c.stepMs) << c.code;
        EXPECT_EQ(s.final, c.final) << c.code << " " << c.n;
        EXPECT_EQ(s.next, c.next) << c.code << " " << c.n;
    }
}

// " - " and the title are appended only when the title is non-empty.
TEST(FrontRules, CaptionWithTitleOption) {
    EXPECT_EQ(MainCaption("Bench 3").toStdString(), "Quelva Controller - Bench 3");
    EXPECT_EQ(MainCaption("").toStdString(), "Quelva Controller");
}

// Ticked, a chart point refreshes only when the peak is strictly above 0.05; unticked, it always
// refreshes.
TEST(FrontRules, ChartPointGateOnLowPower) {
    const struct {
        bool ticked;
        double peak;
        bool refresh;
    } cases[] = {
        {true, 0.05, false},  // exactly the threshold pauses
        {true, 0.0500001, true},
        {true, 0.0, false},
        {true, 120.0, true},
        {false, 0.0, true},
        {false, 0.05, true},
    };
    for (const auto& c : cases) EXPECT_EQ(ChartPointRefreshes(c.ticked, c.peak), c.refresh) << c.ticked << " " << c.peak;
}
