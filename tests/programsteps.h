#pragma once
// Program steps written the way the table shows them: duration, volts, amps.
#include "front/programengine.h"

#include <cstdint>

inline TProgramStep StepOf(std::int32_t duration, double volts, double amps) {
    return TProgramStep{.Voltage = volts, .Current = amps, .Duration = duration};
}
