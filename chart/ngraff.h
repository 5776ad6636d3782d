#pragma once
// The chart window: shows the painted history inside the main window, pauses
// on a click, scrolls back while paused and reads out the record under the
// pointer.

#include "chart/chartpainter.h"
#include "platform/winmsg.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TNgrafF;
}

class TNgrafF : public QWidget, public winmsg::MessageTarget {
    Q_OBJECT
public:
    explicit TNgrafF(QWidget* parent = nullptr);
    ~TNgrafF() override;

    void HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param lParam) override;

    // Paints the chart once; a call while a paint runs does nothing.
    void PaintChart(bool now = false);
    // After a new sample: follows the history with the scroll range and
    // paints unless paused. Nothing while the window is not visible.
    void RefreshChart();

    // The main window's two scale menu items.
    void SetScaleMode(bool fixedScale, bool adaptiveScale);
    chart::ScaleMode ScaleMode() const;
    // The read-out clicks switch a channel's trace and labels on and off.
    void ToggleChannel(int channel);
    bool ChannelShown(int channel) const;
    // Where the adaptive scale reads the statistics extremes; none by default.
    void SetExtremesSource(std::function<chart::StatisticsExtremes()> source);

    // Text of the record under the cursor at the last paint that drew it.
    const std::string& Readout() const { return painter_.Readout(); }
    // Running average of the paint time in milliseconds; 0 before the first paint.
    double PaintMs() const { return paintMs_; }
    const QImage& Picture() const { return picture_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void GrafIMClick();
    void GrafIMMouseMove(int x);
    void GrafIMMouseLeave();
    void GrafIMMouseWheel(int steps);
    void GrafHistScBChange();
    chart::ChartInput Input() const;
    chart::ChartStyle Style() const;

    std::unique_ptr<Ui::TNgrafF> ui_;
    chart::ChartPainter painter_;
    QImage picture_;
    chart::PaintTimeAverage average_;
    double paintMs_ = 0;
    int cursorX_ = -1;
    int rowHeight_ = 28;
    bool fixedScale_ = false;
    bool adaptiveScale_ = false;
    std::array<bool, chart::kChannelCount> shown_{true, true, true, true, true};
    std::function<chart::StatisticsExtremes()> extremes_;
    QFont chartFont_;
};

inline TNgrafF* NgrafF = nullptr;
