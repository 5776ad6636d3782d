#pragma once
// Turning a poll reply into readings: fields, status word, energy, filters,
// power, resistance and the multimeter value. No thread, no port: the link
// thread feeds replies in and publishes what comes out.

#include "app/psucommon.h"
#include "app/reading.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A limit reply ("VOLT:LIM?"): the number, or -1 when it is none.
double ParseLimitReply(const std::string& upperReply);

// Settings the poll reads; the thread takes them from the shared state at
// every poll, tests fill them in.
struct PollSettings {
    bool HasDmm = false;
    double FilterAlpha = 0.03;
    double FilterBeta = 0.97;
    bool CurrentFilter = false;
    bool UseThermistor = false;
    double ThermCoefA = 0;
    double ThermCoefB = 0;
    double ThermCoefC = 0;
    double DmmMul = 1.0;
    double DmmAdd = 0.0;
    bool DmmMathActive = false;
    std::string DmmUnitOverride;

    static PollSettings FromShared();
};

// The working values. They are never reset: energy and charge add up over
// the whole process, the filters carry over from one connection to the next.
struct PollWorking {
    PollReading Reading;  // DmmUnit at most 20 bytes here
    ShownReading Shown;   // what the chart gets; the current is the one used
    double PowerField = 0;
    std::int32_t Mode = 0;
    double PowerAbs = 0;
    double FilteredDmm = 0;
    double LastChartDmm = 0;
    double ZeroOffsetCopy = 0;  // taken in when publishing, used by the next poll
    bool RunningCopy = false;
};

struct PollOutcome {
    bool ReadingError = false;     // voltage or current is not a valid reading
    bool VoltageNotNumber = false;  // the front panel checks its decimal separator
    std::string DetailLine;         // detailed logging only
    std::vector<std::string> LogLines;  // errors to show at once
};

// Mode numbers above this are not modes.
constexpr std::int64_t MaxModeNumber = 63;
// Fields of a measurement reply; a shorter one is the tail of a lost line.
constexpr int MeasurementFieldCount = 7;
// No bench supply reads a megavolt or a megaampere, and the multimeter
// shows no more digits: a larger number is a broken reply.
constexpr double MaxReadingMagnitude = 1e6;
// Milliseconds to hours as the supply's tools have always counted it.
constexpr double MsToHours = 2.778e-07;

// Steps 4 to 16 of a poll for a non-empty reply. powerPeak is the decaying
// peak power, kept by the caller.
PollOutcome ProcessPollReply(const std::string& reply, std::int64_t elapsedMs, int lastError,
                             bool detailedLog, const PollSettings& settings, PollWorking& w,
                             double& powerPeak);

// Voltage over current; InvalidValue when that is no finite number or the
// current is subnormal.
double ResistanceOf(double voltage, double current);

// The chart point of a valid reading; updates the last chart multimeter value.
TChartSample MakeChartSample(PollWorking& w, bool dmmFilter, double nowDateTime);

// Copies the working values for publishing; also takes in the zero offset
// and the program-running flag for the next poll.
PublishedReadings MakePublishedReadings(PollWorking& w, std::int32_t runtime, double zeroOffset,
                                        bool programRunning);
