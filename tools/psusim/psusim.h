#pragma once
// The simulated supply: Device (the SCPI dialogue, no I/O) and Simulator
// (the device served on a pseudo-terminal by its own thread).
#include "tools/psusim/device.h"
#include "tools/psusim/simulator.h"
