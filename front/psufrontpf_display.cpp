// Read-outs of the main window and the device information.

#include "front/psufrontpf.h"

#include "app/psucommon.h"

#include "ui_TPsuFrontpF.h"

void TPsuFrontpF::ShowMeasurement(bool, std::int32_t) {}

void TPsuFrontpF::ShowDeviceInfo() {}
