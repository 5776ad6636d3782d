// The chart window on its own: refresh after samples, the scroll range,
// pause by click, wheel steps while paused, the cursor read-out and redraws.
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "chart/chartimageview.h"
#include "chart/ngraff.h"
#include "tests/eventwait.h"
#include "tests/mouseinput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <vector>

namespace {

// Stands in for the main window: collects the codes posted to it.
class FrontSink : public winmsg::MessageTarget {
public:
    void HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param) override {
        if (msg == FrontMessage) codes.push_back(static_cast<int>(wParam));
    }
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int> codes;
};

void AppendSamples(int n, double voltage = 5) {
    for (int i = 0; i < n; ++i) {
        TChartSample s;
        s.Time = 46000.5 + i / 86400.0;
        s.Voltage = voltage + (i % 7) * 0.1;
        s.Current = 1;
        s.Power = s.Voltage;
        s.Resistance = s.Voltage;
        ChartHistory().Append(s);
    }
}

class ChartWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ChartHistory().Clear();
        ChartHold = false;
        ChartPainting = false;
        HasDmm = false;
        DmmMathActive = false;
        FrontHandle = winmsg::RegisterWindow(&front);
        chart = new TNgrafF;
        NgrafF = chart;
        chart->resize(426, 368);
        chart->show();
        view = chart->findChild<ChartImageView*>(QStringLiteral("GrafIM"));
        bar = chart->findChild<QScrollBar*>(QStringLiteral("GrafHistScB"));
        ASSERT_TRUE(view && bar);
        ProcessFor(20);
    }
    void TearDown() override {
        delete chart;
        NgrafF = nullptr;
        winmsg::UnregisterWindow(FrontHandle.exchange(0));
        ChartHistory().Clear();
        ChartHold = false;
        HasDmm = true;
    }

    void Click() {
        LeftClick(view, QPointF(10, 10));
        ProcessFor(10);
    }
    void MoveTo(int x) {
        MoveMouse(view, QPointF(x, 20));
        ProcessFor(10);
    }
    void Wheel(int notches) { TurnWheel(view, QPointF(20, 20), notches); }
    // Changes with every paint.
    qint64 PictureKey() const { return chart->Picture().cacheKey(); }
    bool HasVoltageTrace() const {
        const QImage& p = chart->Picture();
        const QColor volt = ToQColor(ColorVoltage);
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < 10; ++x)  // left of the labels
                if (p.pixelColor(x, y) == volt) return true;
        return false;
    }

    FrontSink front;
    TNgrafF* chart = nullptr;
    ChartImageView* view = nullptr;
    QScrollBar* bar = nullptr;
};

TEST_F(ChartWindow, RefreshFollowsTheHistory) {
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->minimum(), -100);
    AppendSamples(100);
    chart->RefreshChart();
    // Fewer samples than columns: the range is left as it is.
    EXPECT_EQ(bar->minimum(), -100);
    EXPECT_EQ(chart->Picture().size(), QSize(426, 368));
    EXPECT_TRUE(HasVoltageTrace());

    AppendSamples(9900);
    chart->RefreshChart();
    EXPECT_EQ(bar->minimum(), -7766);  // 8192 - 426 records back
    EXPECT_GE(chart->PaintMs(), 0);

    // Not visible: nothing, not even the range.
    chart->hide();
    const qint64 key = PictureKey();
    ChartHistory().Clear();
    AppendSamples(500);
    chart->RefreshChart();
    EXPECT_EQ(PictureKey(), key);
    EXPECT_EQ(bar->minimum(), -7766);
}

TEST_F(ChartWindow, ClickPausesAndResumes) {
    Click();  // on an empty chart
    EXPECT_TRUE(ChartHold);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(chart->Picture().height(), 368 - 13);  // the bar took its room before the paint
    EXPECT_FALSE(HasVoltageTrace());
    EXPECT_EQ(front.Count(fmChartPaused), 1);

    // Paused: a refresh after a sample moves the range but does not paint.
    AppendSamples(1000);
    const qint64 key = PictureKey();
    chart->RefreshChart();
    EXPECT_EQ(PictureKey(), key);
    EXPECT_EQ(bar->minimum(), -(1000 - 426));

    Click();
    EXPECT_FALSE(ChartHold);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(HasVoltageTrace());
    EXPECT_EQ(front.Count(fmChartResumed), 1);
}

TEST_F(ChartWindow, WheelScrollsOnlyWhilePaused) {
    AppendSamples(10000);
    chart->RefreshChart();
    Wheel(-1);
    EXPECT_EQ(bar->value(), 0);  // running: the wheel does nothing

    Click();
    qint64 key = PictureKey();
    Wheel(-3);
    EXPECT_EQ(bar->value(), -3);  // one record per notch, further back
    EXPECT_NE(PictureKey(), key);
    Wheel(1);
    EXPECT_EQ(bar->value(), -2);
    Wheel(5);
    EXPECT_EQ(bar->value(), 0);  // stops at the newest
    bar->setValue(bar->minimum());
    key = PictureKey();
    Wheel(-1);
    EXPECT_EQ(bar->value(), -7766);  // and at the oldest reachable
    EXPECT_EQ(PictureKey(), key);

    // Half notches add up to one step.
    Wheel(1);
    QWheelEvent half(QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 60), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &half);
    EXPECT_EQ(bar->value(), -7765);
    QApplication::sendEvent(view, &half);
    EXPECT_EQ(bar->value(), -7764);
}

TEST_F(ChartWindow, CursorReadoutWhilePaused) {
    AppendSamples(500);  // newest: 5.0 + (499 % 7) * 0.1 = 5.2 V at 12:08:19
    chart->RefreshChart();
    Click();
    front.codes.clear();
    MoveTo(425);
    EXPECT_EQ(chart->Readout(), "5.20V  1.00A  5.20W  5.20\u03a9  12:08:19.000");
    EXPECT_EQ(front.Count(fmShowChartReadout), 1);

    // Moves during a paint are ignored; the cursor stays where it was.
    ChartPainting = true;
    const qint64 key = PictureKey();
    MoveTo(424);
    EXPECT_EQ(PictureKey(), key);
    ChartPainting = false;
    winmsg::PostMessage(ChartHandle, ChartMessage, chRedraw, 0);
    ASSERT_TRUE(WaitUntil([&] { return PictureKey() != key; }));
    EXPECT_EQ(chart->Readout(), "5.20V  1.00A  5.20W  5.20\u03a9  12:08:19.000");

    // After leaving, the next paint draws no cursor and posts no read-out.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    ProcessFor(10);  // the read-out the redraw posted arrives before the count starts
    front.codes.clear();
    chart->PaintChart();
    ProcessFor(10);
    EXPECT_EQ(front.Count(fmShowChartReadout), 0);
}

TEST_F(ChartWindow, ClearWhileScrolledBackPaintsAnEmptyChart) {
    AppendSamples(10000);
    chart->RefreshChart();
    Click();
    bar->setValue(-5000);
    ChartHistory().Clear();
    EXPECT_TRUE(HasVoltageTrace());  // the old picture stays until the next paint
    MoveTo(200);
    EXPECT_FALSE(HasVoltageTrace());
    // A few samples while the position is stale: only what is held is read.
    AppendSamples(430);
    chart->PaintChart();
    EXPECT_TRUE(HasVoltageTrace());
}

TEST_F(ChartWindow, PaintingFlagIsClearedAndReentryRefused) {
    AppendSamples(100);
    ChartPainting = true;
    const qint64 key = PictureKey();
    chart->PaintChart();
    EXPECT_EQ(PictureKey(), key);  // a call during a paint returns at once
    ChartPainting = false;
    chart->PaintChart();
    EXPECT_NE(PictureKey(), key);
    EXPECT_FALSE(ChartPainting);
}

// A region of several rectangles, one reaching past the picture: each
// rectangle shows the picture and nothing beyond the region is touched.
TEST(ChartImageViewPaint, ShowsThePictureInEachRectangleOfTheRegion) {
    ChartImageView view;
    view.resize(60, 40);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    view.setPalette(palette);
    QImage picture(50, 30, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 5, y * 8, 100));
    view.SetPicture(&picture);

    QRegion region(QRect(2, 1, 6, 25));
    region += QRect(10, 5, 30, 4);
    region += QRect(44, 20, 16, 20);  // beyond the picture's right and bottom edges
    ASSERT_GT(region.rectCount(), 2);
    QImage screen(view.size(), QImage::Format_RGB32);
    screen.fill(Qt::black);
    // The region's top-left corner goes to the given offset: kept where it is.
    view.render(&screen, region.boundingRect().topLeft(), region, QWidget::DrawChildren);

    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QPoint at(x, y);
            QRgb expected = qRgb(0, 0, 0);
            if (region.contains(at)) expected = picture.rect().contains(at) ? picture.pixel(at) : QColor(Qt::yellow).rgb();
            ASSERT_EQ(screen.pixel(at), expected) << x << "," << y;
        }
}

}  // namespace
