// Hooks of the main window whose behaviour arrives with later work
// (multimeter page).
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


