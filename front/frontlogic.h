#pragma once
// Rules of the main window that need no window: colour scheme, clipboard
// text, the chart's room in both layouts, and the countdown messages.

#include <QColor>
#include <QRect>
#include <QString>

class QPalette;

namespace frontlogic {

// 0.3 R + 0.59 G + 0.11 B, each 0..255.
double ColorLuminance(const QColor& c);
// Dark when the window colour is darker than the window-text colour.
bool IsDarkTheme(const QPalette& palette);

// Every pair of consecutive line feeds becomes one, in one left-to-right pass
// (three in a row become two).
QString CollapseLineFeeds(const QString& text);

// Geometry the chart's room is derived from (client coordinates).
struct LayoutGeometry {
    QRect panelv;
    QRect panelp;
    QRect runpan;
    QRect tabInfo;
    int windowWidth = 0;
    int clientWidth = 0;
};
// Below the read-out panels, above the program status.
QRect NarrowChartRoom(const LayoutGeometry& g);
// To the right of the tab pages, from the top of the panels to their bottom.
QRect WideChartRoom(const LayoutGeometry& g);

// The main window's caption for the command line's title option.
QString MainCaption(const QString& titleOption);

// fmChartPoint: whether the chart is refreshed for this sample.
bool ChartPointRefreshes(bool pauseOnLowPower, double powerPeak);

// One step of a countdown message (codes 8192..8194).
struct CountdownStep {
    int stepMs = 0;       // wait before the next message
    bool final = false;   // true: send the final message, else repost with next
    long long next = 0;   // countdown value of the reposted message
};
// False for a code that is not a countdown.
bool CountdownFor(int code, long long n, CountdownStep& out);

}  // namespace frontlogic
