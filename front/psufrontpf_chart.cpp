// The main window's side of the chart: refresh after a sample, the history
// clear, the scale mode menu items and the read-outs that switch channels.

#include "front/psufrontpf.h"

#include "app/psucommon.h"
#include "chart/ngraff.h"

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
    // The statistics keep no extremes for the chart yet: the adaptive scale
    // then keeps its ranges (resistance 0 to 1).
    NgrafF->SetExtremesSource({});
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
