// The main window's side of the chart: refresh after a sample, the history
// clear, the scale mode menu items and the read-outs that switch channels.

#include "front/psufrontpf.h"

#include "app/psucommon.h"
#include "chart/ngraff.h"
#include "front/statistics.h"

#include "ui_TPsuFrontpF.h"

void TPsuFrontpF::RefreshChart() {
    if (NgrafF) NgrafF->RefreshChart();
}

void TPsuFrontpF::ClerGraphMNClick() {
    // No repaint: the next paint shows the new history from its first sample.
    ChartHistory().Clear();
}

void TPsuFrontpF::fixedscalemnClick() {
    ui->adaptfixmn->setEnabled(ui->fixedscalemn->isChecked());
    ApplyChartScaleMode();
}

void TPsuFrontpF::adaptfixmnClick() {
    if (!ui->adaptfixmn->isChecked()) fixedscalemnClick();
    ApplyChartScaleMode();
}

void TPsuFrontpF::ApplyChartScaleMode() {
    if (!NgrafF) return;
    NgrafF->SetScaleMode(ui->fixedscalemn->isChecked(), ui->adaptfixmn->isChecked());
    // Read at each paint; a quantity with nothing counted since a clear has
    // none, and its range stays as it was (resistance: 0 to 1).
    NgrafF->SetExtremesSource([this] {
        const auto of = [this](statistics::SupplyQuantity q) -> std::optional<chart::Extremes> {
            if (const auto e = statistics_.SupplyExtremes(q)) return chart::Extremes{e->min, e->max};
            return std::nullopt;
        };
        return chart::StatisticsExtremes{of(statistics::Voltage), of(statistics::Current), of(statistics::Power),
                                         of(statistics::Resistance)};
    });
}

bool TPsuFrontpF::ChartChannelClick(QObject* watched) {
    const QObject* readouts[chart::kChannelCount] = {ui->statv, ui->stata, ui->statp, ui->statr, ui->statDMM};
    for (int k = 0; k < chart::kChannelCount; ++k) {
        if (watched != readouts[k]) continue;
        if (NgrafF) NgrafF->ToggleChannel(k);
        return true;
    }
    return false;
}
