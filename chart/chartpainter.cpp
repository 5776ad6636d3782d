#include "chart/chartpainter.h"

#include "app/psuformat.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace chart {

namespace {

constexpr int kLabelColumn = 70;
constexpr int kLabelLeft = 10;
constexpr int kSpanLabelLeft = 370;
const QColor kCursorLine(0xC0, 0xC0, 0xC0);

QString LabelUnit(int channel, const ChartInput& in) {
    switch (channel) {
    case kVoltage: return QStringLiteral("V");
    case kCurrent: return QStringLiteral("A");
    case kPower: return QStringLiteral("W");
    case kResistance: return QStringLiteral("\u03a9");
    default: return QString::fromStdString(in.dmmUnit);
    }
}

}  // namespace

void ChartPainter::LabelAt(QPainter& p, int slot, int x, int y, const QString& text) {
    Label& label = labels_[static_cast<std::size_t>(slot)];
    if (label.text.text() != text || label.font != p.font()) {
        // Laid out again only when the text or the font changed.
        label.font = p.font();
        label.text.setTextFormat(Qt::PlainText);
        label.text.setText(text);
        label.text.prepare(QTransform(), p.font());
        const QFontMetricsF metrics(p.font());
        label.box = QSizeF(metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
    }
    // The background under the text, as plain text drawn opaquely has it.
    p.fillRect(QRectF(QPointF(x, y), label.box), p.background());
    p.drawStaticText(QPoint(x, y), label.text);
}

ChartPainter::ChartPainter() : records_(kReachableRecords), points_(kReachableRecords) {}

std::string ChartPainter::ReadoutOf(const TChartSample& r, const ChartInput& in) const {
    std::string text;
    text.reserve(96);
    text += FormatSIValue(r.Voltage, in.dmmMathActive) + "V  ";
    text += FormatSIValue(r.Current, in.dmmMathActive) + "A  ";
    text += FormatSIValue(r.Power, in.dmmMathActive) + "W  ";
    text += FormatSIValue(r.Resistance, in.dmmMathActive) + "\u03a9  ";
    if (in.hasDmm) text += FormatDmmValue(r.Dmm, in.dmmMathActive, in.dmmFunction) + in.dmmUnit + "  ";
    text += ReadoutTime(r.Time);
    return text;
}

bool ChartPainter::Paint(QImage& image, const ChartHistoryBuffer& history, const ChartInput& in,
                         const ChartStyle& style) {
    const int W = image.width();
    const int H = image.height();
    double newestTime = 0;
    double spanTime = 0;
    // Only the records on show are copied, so the appends wait as little as possible.
    history.ReadLocked([&](std::int64_t count, const auto& record) {
        window_ = VisibleRecords(W, count, in.scrollPosition);
        for (int i = 0; i <= window_.last; ++i) records_[i] = record(static_cast<std::size_t>(window_.first + i));
        if (window_.last >= 0) {
            newestTime = record(0).Time;
            spanTime = record(static_cast<std::size_t>(window_.last)).Time;
        }
    });
    const int L = window_.last;

    ComputeRanges(in.scale, records_.data(), L + 1, ranges_);
    const auto scale = ChannelScales(ranges_, H, in.hasDmm, in.dmmMathActive);
    const auto row = [&](const TChartSample& s, int k) { return RowOf(ChannelValue(s, k), ranges_.min[k], scale[k], H); };
    const int lastChannel = LastChannel(in.hasDmm);

    if (image.isNull()) return false;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(image.rect(), style.background);
    p.setBrush(Qt::NoBrush);
    p.setFont(style.font);
    QPen pen;
    pen.setWidth(1);

    bool cursorDrawn = false;
    const int X = in.cursorX;
    if (X >= 0 && X <= L) {
        const TChartSample& r = records_[static_cast<std::size_t>(L - X)];
        pen.setColor(kCursorLine);
        p.setPen(pen);
        p.drawLine(X, 1, X, H - 2);
        // Every channel gets its marker, shown or not.
        for (int k = lastChannel; k >= 0; --k) {
            pen.setColor(style.colours[k]);
            p.setPen(pen);
            p.drawRect(X - 2, row(r, k) - 2, 4, 4);
        }
        readout_ = ReadoutOf(r, in);
        cursorDrawn = true;
    }

    // From the last channel down, so that the voltage trace lies on top.
    if (L >= 0) {
        for (int k = lastChannel; k >= 0; --k) {
            if (!in.shown[k]) continue;
            pen.setColor(style.colours[k]);
            p.setPen(pen);
            for (int i = 0; i <= L; ++i) points_[i] = QPoint(L - i, row(records_[i], k));
            p.drawPolyline(points_.data(), L + 1);
        }
    }

    p.setBackground(style.background);
    for (int k = lastChannel; k >= 0; --k) {
        if (!in.shown[k]) continue;
        const QString unit = LabelUnit(k, in);
        p.setPen(style.colours[k]);
        const int x = k * kLabelColumn + kLabelLeft;
        LabelAt(p, 2 * k, x, 10, QString::fromStdString(FormatSIValue(ranges_.max[k], in.dmmMathActive)) + unit);
        LabelAt(p, 2 * k + 1, x, H - style.rowHeight,
                QString::fromStdString(FormatSIValue(ranges_.min[k], in.dmmMathActive)) + unit);
    }
    p.setPen(style.spanLabel);
    LabelAt(p, kSpanLabelSlot, kSpanLabelLeft, H - style.rowHeight,
            QString::fromStdString(SpanLabel(newestTime, spanTime)));
    return cursorDrawn;
}

}  // namespace chart
