// Hooks of the main window whose behaviour arrives with later work
// (multimeter page, program table, recording, chart, About).
// Each does nothing yet, or the least that keeps the window consistent.

#include "front/psufrontpf.h"

#include "app/psucommon.h"

#include "ui_TPsuFrontpF.h"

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

// Recording: taking records into the buffer comes later.
void TPsuFrontpF::RecordMeasurement(std::uint32_t, const std::string&, double, double, double) {}

// About box and chart refresh.
void TPsuFrontpF::ShowAboutBox() {}
void TPsuFrontpF::RefreshChart() {}

// Nothing is recorded yet, so nothing is saved: -2 with recording off, else
// -4 (fewer than three records in the buffer).
int TPsuFrontpF::SaveMeasurementsToFile() { return SaveMeasEvery < 0 ? -2 : -4; }

