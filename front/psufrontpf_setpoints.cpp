// Set-point editors, sliders, slow change and the output switch.

#include "front/psufrontpf.h"

#include "app/psucommon.h"

#include "ui_TPsuFrontpF.h"

#include <QKeyEvent>

bool TPsuFrontpF::voltedKeyPress(QKeyEvent*) { return false; }
bool TPsuFrontpF::ampedKeyPress(QKeyEvent*) { return false; }
void TPsuFrontpF::voltedEnter() {}
void TPsuFrontpF::voltedExit() {}
void TPsuFrontpF::ampedEnter() {}
void TPsuFrontpF::ampedExit() {}
void TPsuFrontpF::voltsbChange(int) {}
void TPsuFrontpF::ampssbChange(int) {}
void TPsuFrontpF::voltedMouseWheelUp() {}
void TPsuFrontpF::voltedMouseWheelDown() {}
void TPsuFrontpF::ampedMouseWheelUp() {}
void TPsuFrontpF::ampedMouseWheelDown() {}
void TPsuFrontpF::nastvoltExecute() {}
void TPsuFrontpF::nastprudExecute() {}
void TPsuFrontpF::animateMNClick() {}
void TPsuFrontpF::OutputMNClick() {}
void TPsuFrontpF::outputClick() {}
void TPsuFrontpF::ApplySetpoints(bool) {}
void TPsuFrontpF::OutputStateChanged() {}
