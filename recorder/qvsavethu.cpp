#include "recorder/qvsavethu.h"

void SaveMeasurements() {}

void WaitForWriters(int) {}
