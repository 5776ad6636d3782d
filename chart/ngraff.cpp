#include "chart/ngraff.h"

#include "gui/guistate.h"
#include "app/psucommon.h"

#include "ui_TNgrafF.h"

#include <QFontInfo>
#include <QShowEvent>

namespace {

// Clears the painting flag and counts the paint's time however the paint ends.
class PaintScope {
public:
    PaintScope(chart::PaintTimeAverage& average, double& published)
        : average_(average), published_(published), start_(TickMs()) {}
    ~PaintScope() {
        average_.Add(TickMs() - start_);
        published_ = average_.Value();
        ChartPainting = false;
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    chart::PaintTimeAverage& average_;
    double& published_;
    std::int64_t start_;
};

QFont ChartFont() {
    QFont f(MonospaceFont.empty() ? QStringLiteral("Lucida Console") : QString::fromStdString(MonospaceFont));
    if (!QFontInfo(f).fixedPitch()) f.setFamily(QStringLiteral("monospace"));
    return f;
}

}  // namespace

TNgrafF::TNgrafF(QWidget* parent) : QWidget(parent), ui_(new Ui::TNgrafF) {
    ui_->setupUi(this);
    ui_->GrafIM->SetPicture(&picture_);
    ChartHandle = winmsg::RegisterWindow(this);
    connect(ui_->GrafIM, &ChartImageView::clicked, this, [this] { GrafIMClick(); });
    connect(ui_->GrafIM, &ChartImageView::pointerMoved, this, [this](int x) { GrafIMMouseMove(x); });
    connect(ui_->GrafIM, &ChartImageView::pointerLeft, this, [this] { GrafIMMouseLeave(); });
    connect(ui_->GrafIM, &ChartImageView::wheelSteps, this, [this](int steps) { GrafIMMouseWheel(steps); });
    connect(ui_->GrafHistScB, &QScrollBar::valueChanged, this, [this] { GrafHistScBChange(); });
    chartFont_ = ChartFont();
}

TNgrafF::~TNgrafF() { winmsg::UnregisterWindow(ChartHandle.exchange(0)); }

void TNgrafF::HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param) {
    if (msg == ChartMessage && wParam == chRedraw) PaintChart(true);
}

void TNgrafF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt also shows a child again with its window: the bar follows the pause.
    ui_->GrafHistScB->setVisible(ChartHold);
    chartFont_ = ChartFont();
    setFont(chartFont_);
    // 1.81 times the 16-pixel text height the form reports.
    rowHeight_ = 28;
}

void TNgrafF::PaintChart(bool now) {
    if (ChartPainting.exchange(true)) return;
    PaintScope scope(average_, paintMs_);
    // The picture follows the image's size (a new bitmap only when it changed).
    const QSize size = ui_->GrafIM->size();
    if (picture_.size() != size) picture_ = QImage(size, QImage::Format_RGB32);
    const bool cursorDrawn = painter_.Paint(picture_, ChartHistory(), Input(), Style());
    // A new poll's picture goes to the screen at once, not in another turn
    // of the event loop.
    if (now && ui_->GrafIM->isVisible())
        ui_->GrafIM->repaint(painter_.Changed());
    else
        ui_->GrafIM->update(painter_.Changed());
    if (cursorDrawn) winmsg::PostMessage(FrontHandle, FrontMessage, fmShowChartReadout, 0);
}

void TNgrafF::RefreshChart() {
    if (!isVisible()) return;
    if (auto minimum = chart::ScrollMinimumFor(ui_->GrafIM->width(), ChartHistory().SampleCount()))
        ui_->GrafHistScB->setMinimum(*minimum);
    if (!ChartHold) PaintChart(true);
}

void TNgrafF::SetScaleMode(bool fixedScale, bool adaptiveScale) {
    fixedScale_ = fixedScale;
    adaptiveScale_ = adaptiveScale;
}

chart::ScaleMode TNgrafF::ScaleMode() const { return chart::ModeOf(fixedScale_, adaptiveScale_); }

void TNgrafF::ToggleChannel(int channel) {
    if (channel >= 0 && channel < chart::kChannelCount) shown_[channel] = !shown_[channel];
}

bool TNgrafF::ChannelShown(int channel) const {
    return channel >= 0 && channel < chart::kChannelCount && shown_[channel];
}

void TNgrafF::SetExtremesSource(std::function<chart::StatisticsExtremes()> source) { extremes_ = std::move(source); }

void TNgrafF::GrafIMClick() {
    ChartHold = !ChartHold;
    ui_->GrafHistScB->setVisible(ChartHold);
    // The bar takes its room now, so that this paint already fits the image.
    layout()->activate();
    PaintChart();
    winmsg::PostMessage(FrontHandle, FrontMessage, ChartHold ? fmChartPaused : fmChartResumed, 0);
}

void TNgrafF::GrafIMMouseMove(int x) {
    if (ChartPainting) return;
    cursorX_ = x;
    if (ChartHold) PaintChart();
}

void TNgrafF::GrafIMMouseLeave() { cursorX_ = -1; }

void TNgrafF::GrafIMMouseWheel(int steps) {
    // Down goes one record further back, up one nearer to the newest; the
    // bar keeps its range and repaints through its change.
    if (ui_->GrafHistScB->isHidden()) return;
    ui_->GrafHistScB->setValue(ui_->GrafHistScB->value() + steps);
}

void TNgrafF::GrafHistScBChange() {
    if (ChartHold) PaintChart();
}

chart::ChartInput TNgrafF::Input() const {
    chart::ChartInput in;
    in.scale.mode = ScaleMode();
    in.scale.maxVoltage = MaxVoltage;
    in.scale.maxCurrent = MaxCurrent;
    in.scale.maxPower = MaxPower;
    if (in.scale.mode == chart::ScaleMode::AdaptiveFixed && extremes_) in.scale.extremes = extremes_();
    in.scrollPosition = ui_->GrafHistScB->value();
    in.cursorX = cursorX_;
    in.shown = shown_;
    in.hasDmm = HasDmm;
    in.dmmMathActive = DmmMathActive;
    const PublishedReadings reading = ReadingSnapshot();
    in.dmmUnit = reading.DmmUnit;
    in.dmmFunction = reading.DmmFunction;
    return in;
}

chart::ChartStyle TNgrafF::Style() const {
    // Built whole: a font made first and set after asks the application for its font.
    return {{ToQColor(ColorVoltage), ToQColor(ColorCurrent), ToQColor(ColorPower), ToQColor(ColorResistance),
             ToQColor(ColorDmm)},
            ToQColor(ColorSpanLabel),
            palette().color(QPalette::Window),
            chartFont_,
            rowHeight_};
}
