// Hooks of the main window whose behaviour arrives with later work
// (statistics, multimeter page, program table, recording, chart, About).
// Each does nothing yet, or the least that keeps the window consistent.

#include "front/psufrontpf.h"

#include "app/psucommon.h"

#include "ui_TPsuFrontpF.h"

// Statistics: only the resistance the read-out shows is kept for now.
void TPsuFrontpF::StatisticsStep(double, double, double, double R) { StatResistanceLast = R; }
void TPsuFrontpF::clearstatmnClick() {}
void TPsuFrontpF::CrearDMMStatMNClick() {}
void TPsuFrontpF::statLBDblClick() { CrearDMMStatMNClick(); }

// Multimeter page.
void TPsuFrontpF::RestoreDmmFunction() {}
void TPsuFrontpF::RestoreDmmRange() {}
void TPsuFrontpF::SyncDmmRangeRadio() {}
void TPsuFrontpF::SyncDmmFunctionRadio() {}
int TPsuFrontpF::DmmFunctionIndex() const { return -1; }
int TPsuFrontpF::DmmRangeIndex() const { return -1; }

// Program table.
void TPsuFrontpF::UpdateProgramStep() {}
void TPsuFrontpF::GridToProgram() {}

// About box and chart refresh.
void TPsuFrontpF::ShowAboutBox() {}
void TPsuFrontpF::RefreshChart() {}
