// build/bench/chart_bench [paints]: the chart painter on a full history (8193
// samples, five channels shown, cursor drawn) at the narrow designed size and
// at 1920 x 1000. Prints the median and 99th percentile paint time, and the
// heap allocations per paint in the steady state (label texts; the history
// copy and the point list are reused). Then the same while polling: one new
// sample per paint and no cursor, each paint going on from the last. Then
// each layer of such a paint on its own: the whole picture painted afresh,
// the labels, and the image control putting the picture (or a strip of new
// columns) on the screen. Last, a new range of one channel with noisy
// traces, the traces kept on images of their own and drawn straight into the
// picture.
#include "app/psucommon.h"
#include "chart/chartimageview.h"
#include "chart/chartpainter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long long> gAllocations{0};
std::atomic<long long> gBytes{0};

}  // namespace

void* operator new(std::size_t n) {
    ++gAllocations;
    gBytes += static_cast<long long>(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

void FillHistory(ChartHistoryBuffer& h) {
    for (int i = 0; i < ChartHistorySize; ++i) {
        TChartSample s;
        s.Time = 46000.5 + i * 0.01 / 86400;
        s.Voltage = 12 + std::sin(i * 0.01);
        s.Current = 1 + 0.5 * std::cos(i * 0.013);
        s.Power = s.Voltage * s.Current;
        s.Resistance = s.Voltage / s.Current;
        s.Dmm = 0.001 * (i % 500);
        h.Append(s);
    }
}

chart::ChartStyle BenchStyle() {
    chart::ChartStyle style;
    style.colours = {Qt::blue, Qt::red, Qt::magenta, QColor(255, 128, 0), Qt::darkCyan};
    style.spanLabel = Qt::darkGreen;
    style.background = QColor(240, 240, 240);
    style.font = QFont(QStringLiteral("DejaVu Sans Mono"));
    return style;
}

// The chart's eleven labels as a paint going on from the last takes them off
// and draws them: the range labels keep their texts, the span label's changes.
void DrawLabels(QImage& image, const chart::ChartStyle& style, int paint) {
    static chart::ChartLabels labels;
    const int h = image.height();
    QPainter p(&image);
    labels.TakeOff(image);
    labels.Begin(image, p, style.font, style.background);
    for (int k = 0; k < chart::kChannelCount; ++k) {
        labels.Put(2 * k, QPoint(k * 70 + 10, 10), QStringLiteral("30.00V"), style.colours[k]);
        labels.Put(2 * k + 1, QPoint(k * 70 + 10, h - style.rowHeight), QStringLiteral("0.00mV"), style.colours[k]);
    }
    labels.PutChanging(QPoint(370, h - style.rowHeight),
                       QStringLiteral("<%1:%2.50>").arg(paint / 60 % 60).arg(paint % 60, 2, 10, QLatin1Char('0')),
                       style.spanLabel);
}

chart::ChartInput BenchInput() {
    chart::ChartInput in;
    in.hasDmm = true;
    in.dmmUnit = "VDC";
    return in;
}

void Run(int width, int height, int paints, const ChartHistoryBuffer& history) {
    chart::ChartPainter painter;
    const chart::ChartStyle style = BenchStyle();
    chart::ChartInput in = BenchInput();
    in.cursorX = width / 2;
    QImage image(width, height, QImage::Format_RGB32);

    for (int i = 0; i < 20; ++i) painter.Paint(image, history, in, style);  // warm-up
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(paints));
    const long long allocationsBefore = gAllocations, bytesBefore = gBytes;
    for (int i = 0; i < paints; ++i) {
        in.cursorX = (width / 2 + i) % width;
        const auto start = Clock::now();
        painter.Paint(image, history, in, style);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double allocations = static_cast<double>(gAllocations - allocationsBefore) / paints;
    const double bytes = static_cast<double>(gBytes - bytesBefore) / paints;
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    std::printf("%4d x %4d: median %6.2f ms  p99 %6.2f ms  (%d paints; %.0f allocations, %.0f bytes per paint)\n",
                width, height, median, p99, paints, allocations, bytes);
}

// Fixed scales, so that a paint while polling never finds a new range.
chart::ChartInput FixedScaleInput() {
    chart::ChartInput in = BenchInput();
    in.scale.mode = chart::ScaleMode::Fixed;
    in.scale.maxVoltage = 30;
    in.scale.maxCurrent = 5;
    in.scale.maxPower = 150;
    return in;
}

// The steady state while polling: one new sample per paint, no cursor, so
// that each paint goes on from the last picture.
void RunAppending(int width, int height, int paints) {
    ChartHistoryBuffer history;
    chart::ChartPainter painter;
    const chart::ChartStyle style = BenchStyle();
    chart::ChartInput in = FixedScaleInput();
    QImage image(width, height, QImage::Format_RGB32);
    int appended = 0;
    const auto append = [&] {
        TChartSample s;
        s.Time = 46000.5 + appended * 0.08 / 86400;
        s.Voltage = 12 + std::sin(appended * 0.05);
        s.Current = 1 + 0.5 * std::cos(appended * 0.013);
        s.Power = s.Voltage * s.Current;
        s.Resistance = 10;
        s.Dmm = 1;
        history.Append(s);
        ++appended;
    };
    for (int i = 0; i < width + 20; ++i) {  // full, scrolling from here on
        append();
        painter.Paint(image, history, in, style);
    }
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(paints));
    for (int i = 0; i < paints; ++i) {
        append();
        const auto start = Clock::now();
        painter.Paint(image, history, in, style);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%4d x %4d, one new sample per paint: median %6.3f ms  p99 %6.3f ms\n", width, height,
                ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]);
}

double Median(std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

template <class Paint>
double MedianMs(int paints, Paint&& paint) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(paints));
    for (int i = 0; i < paints; ++i) {
        const auto start = Clock::now();
        paint(i);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Median(ms);
}

// The layers of a paint while polling, each timed on its own at the size.
void RunLayers(int width, int height, int paints, const ChartHistoryBuffer& history) {
    const chart::ChartStyle style = BenchStyle();
    chart::ChartInput in = FixedScaleInput();

    // Afresh: two images taking turns, so that no paint can go on from the last.
    chart::ChartPainter painter;
    QImage images[2] = {QImage(width, height, QImage::Format_RGB32), QImage(width, height, QImage::Format_RGB32)};
    const double afresh = MedianMs(paints, [&](int i) { painter.Paint(images[i % 2], history, in, style); });

    // The labels alone: ten range labels that stay and a span label that changes.
    const double labels = MedianMs(paints, [&](int i) { DrawLabels(images[0], style, i); });

    // The image control putting the whole picture on the screen (after a
    // scroll every column changed).
    ChartImageView view;
    view.resize(width, height);
    view.SetPicture(&images[0]);
    view.show();
    QApplication::processEvents();
    const double shown = MedianMs(paints, [&](int) { view.repaint(); });
    // Before the history fills the width: the columns of the new samples.
    const double strip = MedianMs(paints, [&](int) { view.repaint(QRect(width / 2, 0, 8, height)); });

    std::printf("%4d x %4d, per layer: afresh %6.3f ms  labels %6.3f ms  image control %6.3f ms (a strip %6.3f ms)\n",
                width, height, afresh, labels, shown, strip);
}

// A live supply's readings (1 % noise in the last digits, automatic scales)
// with a new voltage extreme at every paint: the voltage trace moves to new
// rows and the others stay. Layered strokes the one trace that moved; Direct
// strokes all five.
void RunNewRange(int width, int height, int paints, chart::ChartPainter::Traces traces) {
    ChartHistoryBuffer history;
    chart::ChartPainter painter(traces);
    const chart::ChartStyle style = BenchStyle();
    chart::ChartInput in = BenchInput();
    in.scale.mode = chart::ScaleMode::Automatic;
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t seed = 1;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return 1 + 0.01 * (static_cast<int>((seed >> 8) % 2001) - 1000) / 1000.0;
    };
    int appended = 0;
    const auto append = [&](double voltage) {
        TChartSample s;
        s.Time = 46000.5 + appended++ * 0.08 / 86400;
        s.Voltage = voltage;
        s.Current = 0.25 * noise();
        s.Power = 1.25 * noise();
        s.Resistance = 20 * noise();
        s.Dmm = 5 * noise();
        history.Append(s);
    };
    for (int i = 0; i < width + 20; ++i) append(5 * noise());
    painter.Paint(image, history, in, style);
    const double ms = MedianMs(paints, [&](int i) {
        append(i % 2 ? 5.05 + 0.0005 * i : 4.95 - 0.0005 * i);
        painter.Paint(image, history, in, style);
    });
    std::printf("%4d x %4d, a new voltage range at every paint (noisy traces, %s): median %6.3f ms\n", width,
                height, traces == chart::ChartPainter::Traces::Layered ? "layered" : "direct", ms);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int paints = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    QApplication app(argc, argv);
    ChartHistoryBuffer history;
    FillHistory(history);
    Run(426, 355, paints, history);   // the chart window's designed picture
    Run(486, 204, paints, history);   // its room in the narrow layout
    Run(1920, 1000, paints, history);
    RunAppending(486, 204, paints);
    RunAppending(1920, 1000, paints);
    RunLayers(486, 204, paints, history);
    RunLayers(1920, 1000, paints, history);
    for (const auto traces : {chart::ChartPainter::Traces::Direct, chart::ChartPainter::Traces::Layered}) {
        RunNewRange(486, 204, paints, traces);
        RunNewRange(1920, 1000, paints, traces);
    }
    return 0;
}
