/*
 * Window-free rules for the main window: a weighted luminance decides the colour scheme, a
 * line-feed collapse prepares text, two functions derive the chart's rectangle from panel geometry
 * for the narrow and wide layouts, and CountdownFor turns a countdown code and count into the next
 * step. Each result depends only on the arguments.
 */
#include "front/frontlogic.h"

#include "app/psucommon.h"

#include <QPalette>

namespace frontlogic {

double ColorLuminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.3 * rgb.red() + 0.59 * rgb.green() + 0.11 * rgb.blue();
}

bool IsDarkTheme(const QPalette& palette) {
    return ColorLuminance(palette.color(QPalette::Window)) < ColorLuminance(palette.color(QPalette::WindowText));
}

QString CollapseLineFeeds(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text[i]);
        // Skips the second feed of a pair, so "\n\n\n" becomes "\n\n".
        if (text[i] == QLatin1Char('\n') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    }
    return out;
}

QRect NarrowChartRoom(const LayoutGeometry& g) {
    const int top = g.panelv.height() + g.panelp.top() + 5;
    const int left = g.panelp.left();
    // Ends 8 pixels above the run panel. Example: panelv height 100 and panelp top 10 give top
    // 115.
    return QRect(left, top, g.windowWidth - 2 * g.panelp.left(), g.runpan.top() - 8 - top);
}

QRect WideChartRoom(const LayoutGeometry& g) {
    const int top = g.panelv.top();
    const int left = g.tabInfo.left() + g.tabInfo.width() + g.panelv.left();
    return QRect(left, top, g.clientWidth - left - g.panelv.left(), g.tabInfo.top() + g.tabInfo.height() - top);
}

QString MainCaption(const QString& titleOption) {
    const QString base = QStringLiteral("Quelva Controller");
    return titleOption.isEmpty() ? base : base + QStringLiteral(" - ") + titleOption;
}

bool ChartPointRefreshes(bool pauseOnLowPower, double powerPeak) { return !pauseOnLowPower || powerPeak > 0.05; }

bool CountdownFor(int code, long long n, CountdownStep& out) {
    switch (code) {
    case fmDelayedSingleMeasure:
    case fmDelayedDmmRangeRestore: out.stepMs = 1; break;
    case fmDelayedDmmStatClear: out.stepMs = 5; break;
    default: return false;
    }
    // A negative count would never reach 0 by counting down: end it at once.
    out.final = n <= 0;
    // Example: n = 3 gives next 2, not final; n = 0 gives final with next 0.
    out.next = out.final ? 0 : n - 1;
    return true;
}

}  // namespace frontlogic
