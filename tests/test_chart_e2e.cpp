// The chart inside the main window, fed by the link thread polling the
// simulated supply: live samples repaint it, a click pauses it, wheel steps
// scroll back, a second click resumes. Leaves screenshots of the narrow and
// the wide layout, light and dark, in build/screenshots/.
#include "gui/operatorprompt.h"
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "chart/chartimageview.h"
#include "chart/ngraff.h"
#include "front/psufrontpf.h"
#include "comm/psucomf.h"
#include "tests/eventwait.h"
#include "tests/mouseinput.h"
#include "tests/simulatedbench.h"
#include "tests/windowprobe.h"
#include "tools/psusim/simulator.h"

#include "ui_TPsuFrontpF.h"
#include "ui_Tpsucomf.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace {

QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    p.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    p.setColor(QPalette::Button, QColor(0x38, 0x38, 0x38));
    p.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
    return p;
}

class ChartE2E : public ::testing::Test, protected SimulatedBench {
protected:
    void Start(bool dark) {
        ResetSharedState();
        ChartHistory().Clear();
        ChartHold = false;
        ChartPainting = false;
        WideMode = false;
        GraphAddEvery = 10;
        PollInterval = 20;  // samples come faster than at the usual 80 ms
        SetPromptHandler([](const PromptRequest&) { return PromptAnswer::Yes; });
        QApplication::setPalette(dark ? DarkPalette() : QPalette());

        ASSERT_TRUE(MakeWindows(true));
        ASSERT_TRUE(StartSupply()) << sim->StartError();
        ASSERT_TRUE(Connect());
        sim->SetSetpoints(12, 2);
        sim->SetOutput(true);
        // A load that changes, so that the traces move.
        load = std::make_unique<QTimer>();
        QObject::connect(load.get(), &QTimer::timeout, [this] {
            ++loadStep;
            sim->SetLoad(9 + 4 * std::sin(loadStep * 0.05) + 2 * std::sin(loadStep * 0.011));
        });
        load->start(20);
        // Identification shows the chart.
        ASSERT_TRUE(WaitUntil([&] { return chart->isVisible(); }));
        view = chart->findChild<ChartImageView*>(QStringLiteral("GrafIM"));
        bar = chart->findChild<QScrollBar*>(QStringLiteral("GrafHistScB"));
        ASSERT_TRUE(view && bar);
    }

    void TearDown() override {
        load.reset();
        EXPECT_TRUE(Close());
        SetPromptHandler({});
        QApplication::setPalette(QPalette());
        ChartHold = false;
        PollInterval = 80;
    }

    void Click() { LeftClick(view, QPointF(30, 30)); }
    void Wheel(int notches) { TurnWheel(view, QPointF(30, 30), notches); }
    void MoveTo(int x) { MoveMouse(view, QPointF(x, 40)); }
    // Waits for a few more samples and the paints that follow them.
    bool LiveRepaints(int samples = 20) {
        const std::int64_t until = ChartHistory().SampleCount() + samples;
        const qint64 key = chart->Picture().cacheKey();
        return WaitUntil([&] { return ChartHistory().SampleCount() >= until && chart->Picture().cacheKey() != key; });
    }
    void Screenshot(const QString& name) {
        const QString dir = QStringLiteral(QUELVA_BINARY_DIR "/screenshots/");
        QDir().mkpath(dir);
        EXPECT_TRUE(front->grab().save(dir + name));
    }

    ChartImageView* view = nullptr;
    QScrollBar* bar = nullptr;
    std::unique_ptr<QTimer> load;
    int loadStep = 0;
};

TEST_F(ChartE2E, LiveSamplesPauseScrollAndResume) {
    Start(false);
    ASSERT_TRUE(LiveRepaints());
    EXPECT_EQ(chart->geometry(), front->ChartRoom());

    Click();
    ProcessFor(50);
    EXPECT_TRUE(ChartHold);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(UiOf(*front)->freezel->isHidden());
    EXPECT_EQ(UiOf(*front)->freezel->text(), QStringLiteral("Graph Paused!"));
    // Paused: no samples are appended.
    const std::int64_t held = ChartHistory().SampleCount();
    ProcessFor(200);
    EXPECT_EQ(ChartHistory().SampleCount(), held);

    // The history may still be shorter than the image; give the bar a range to test the steps.
    if (bar->minimum() > -5) bar->setMinimum(-5);
    const qint64 key = chart->Picture().cacheKey();
    Wheel(-2);
    EXPECT_EQ(bar->value(), -2);
    EXPECT_NE(chart->Picture().cacheKey(), key);
    Wheel(1);
    EXPECT_EQ(bar->value(), -1);

    // The read-out of the record under the pointer reaches the status bar.
    MoveTo(2);
    ASSERT_TRUE(WaitUntil([&] { return UiOf(*front)->frontstb->currentMessage().startsWith(QStringLiteral(" ")); }));
    EXPECT_TRUE(UiOf(*front)->frontstb->currentMessage().contains(QStringLiteral("V  ")));

    Click();
    ProcessFor(50);
    EXPECT_FALSE(ChartHold);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(UiOf(*front)->freezel->isHidden());
    EXPECT_TRUE(LiveRepaints());
}

TEST_F(ChartE2E, ScreenshotsNarrowAndWideLightAndDark) {
    for (bool dark : {false, true}) {
        if (dark) {
            TearDown();
        }
        Start(dark);
        ASSERT_TRUE(LiveRepaints(250));
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        Screenshot(QStringLiteral("chart_narrow_%1.png").arg(theme));
        front->wideMNClick();
        ProcessFor(100);
        ASSERT_TRUE(LiveRepaints());
        EXPECT_EQ(chart->geometry(), front->ChartRoom());
        Screenshot(QStringLiteral("chart_wide_%1.png").arg(theme));
        front->narrowMNClick();
    }
}

}  // namespace
