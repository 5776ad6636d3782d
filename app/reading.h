#pragma once
// One reading of the supply on its way from the poll reply to the windows,
// the statistics and the recorder. The chart sample and the measurement
// record keep layouts of their own and are filled from these.

#include <cstdint>
#include <string>

// What one poll reads: the measured values, the status word, energy and
// charge so far, and the multimeter's value and setting.
struct PollReading {
    double MeasuredVoltage = 0;
    double MeasuredCurrent = 0;
    double FilteredCurrent = 0;
    double EnergyWh = 0;
    double ChargeAh = 0;
    std::uint32_t StatusWord = 0;
    std::int32_t DmmFunction = 0;
    double DmmRange = 0;
    double DmmReading = 0;  // InvalidValue when it did not parse
    std::string DmmUnit;
    std::string DmmConf;
    bool DmmAutoRange = false;
};

// What is shown, counted and charted of a reading: the voltage, the current
// used (filtered or not), P = V × I and the resistance.
struct ShownReading {
    double voltage = 0;
    double current = 0;
    double power = 0;
    double resistance = 0;
};
