#pragma once
// Process-wide state shared by the windows and the communication thread.
//
// Scalars that both threads touch are atomics. Readings that belong together
// are published as one snapshot under ThreadLock and read as a copy. Texts
// that the thread writes are SharedText.

#include "app/reading.h"
#include "app/sharedtext.h"
#include "platform/winmsg.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// ---------------------------------------------------------------- messages
constexpr unsigned FrontMessage = winmsg::WM_USER + 5;   // 1029
constexpr unsigned CommMessage = winmsg::WM_USER + 7;    // 1031
constexpr unsigned ArrangeMessage = winmsg::WM_USER + 9; // 1033
constexpr unsigned ChartMessage = winmsg::WM_USER + 11;  // 1035

enum FrontAction : int {
    fmMeasurement = 0,
    fmConnected = 1,
    fmDisconnected = 2,
    fmEnableTimer = 45,
    fmShowChart = 80,
    fmWideLayout = 82,
    fmClearStatistics = 83,
    fmIdentified = 101,
    fmReading = 102,
    fmThreadEnded = 105,
    fmChartPaused = 120,
    fmChartResumed = 124,
    fmRestoreDmmFunction = 210,
    fmRestoreDmmRange = 211,
    fmClearDmmStatistics = 220,
    fmDmmZeroChanged = 230,
    fmShowChartReadout = 501,
    fmChartPoint = 600,
    fmDecimalSeparator = 4096,
    fmAbout = 4099,
    fmDelayedSingleMeasure = 8192,
    fmDelayedDmmRangeRestore = 8193,
    fmDelayedDmmStatClear = 8194,
};

enum CommAction : int {
    cwSingleMeasure = 0,
    cwConnect = 1,
    cwDetailedLogOff = 2,
    cwDisconnect = 3,
    cwResetRuntime = 50,
    cwSetRuntime = 51,
    cwApplySetpoints = 101,
    cwResend = 103,
    cwStatisticsCleared = 121,
    cwFlushLog = 201,
    cwShowDmmMath = 210,
};

enum ChartAction : int {
    chRedraw = 1,
};

// Thread command codes.
enum ThreadCommand : int {
    tcNone = -1,
    tcPoll = 0,
    tcRead = 2,
    tcSendQuery = 3,
    tcLogOn = 4,
    tcLogOff = 5,
    tcSendLines = 8,
    tcSendNoReply = 9,
    tcStatisticsCleared = 21,
    tcIdle = 99,
};

// StatusWord bits; the low bits hold the supply's mode number.
constexpr std::uint32_t stCV = 0x1;
constexpr std::uint32_t stCC = 0x2;
constexpr std::uint32_t stOutputOn = 0x40;
constexpr std::uint32_t stModeUnknown = 0x80;
constexpr std::uint32_t stTemperatureFlag = 0x200;
constexpr std::uint32_t stCurrentFlag = 0x400;
constexpr std::uint32_t stVoltageFlag = 0x800;

constexpr std::int32_t InvalidValue = -268000000;
inline bool IsInvalidValue(double v) { return v == static_cast<double>(InvalidValue); }

// ---------------------------------------------------------------- records
struct TChartSample {
    double Time = 0;  // days since 1899-12-30, local time
    double Voltage = 0;
    double Current = 0;
    double Power = 0;
    double Resistance = 0;
    double Dmm = 0;
};

struct TMeasurementRecord {
    double Time = 0;
    char DmmUnit[5] = {0, 0, 0, 0, 0};  // at most 4 bytes plus the terminator
    std::uint32_t Status = 0;
    double Dmm = 0;
    double Voltage = 0;
    double Current = 0;
};
void SetRecordUnit(TMeasurementRecord& record, const std::string& unit);

// ---------------------------------------------------------------- the lock
// Guards the publishing of readings.
std::mutex& ThreadLock();

// Readings of one poll, published together and read as one copy.
struct PublishedReadings : PollReading {  // DmmUnit at most 4 bytes
    std::int32_t ProgramRuntime = 0;
    std::uint64_t Sequence = 0;  // counts publications; 0 = nothing published yet
};

// Thread side: publishes a new set of readings (Sequence is set here).
void PublishReadingSnapshot(const PublishedReadings& r);
// GUI side: a consistent copy of the last published readings.
PublishedReadings ReadingSnapshot();
// The same into a copy kept by the caller, whose texts keep their storage.
void CopyReadingSnapshot(PublishedReadings& into);
// GUI side: the program's run time alone, for the callers that need nothing else.
std::int32_t PublishedProgramRuntime();
// GUI side: the GUI also writes the function index and the run time.
void SetPublishedDmmFunction(std::int32_t f);
// A restart's run time 0 holds until the thread publishes its own.
void SetPublishedProgramRuntime(std::int32_t seconds);

// ---------------------------------------------------------------- mailbox
// Commands from the GUI to the communication thread. A small FIFO, so that a
// command queued while another one waits is not lost. Polling and idling are
// what the thread falls back to when the queue is empty. A newer set-point
// replaces a set-point that is still waiting, and takes its place at the end.
struct QueuedCommand {
    int Code = tcNone;
    std::string Text;
};

class CommandMailbox {
public:
    static constexpr std::size_t kCapacity = 64;
    // Queues a command. isSetpoint marks set-point texts, which replace a waiting older one.
    void Put(int code, const std::string& text, bool isSetpoint = false);
    // Takes the oldest command; with none waiting: tcIdle while ManualMeasure, else tcPoll.
    QueuedCommand Take();
    void Clear();
    std::size_t Size() const;
    // Link thread: returns when a command is waiting, Wake() was called or
    // the time has passed, so the thread sleeps instead of waking to look.
    void WaitForCommand(int timeoutMs);
    void Wake();

private:
    struct Entry {
        QueuedCommand cmd;
        bool setpoint;
    };
    // Counts what a waiting thread must not sleep through (a command queued,
    // a wake); the thread sleeps on it directly. A condition variable's
    // timed wait costs a wake-up call for its own mutex at every wait.
    std::atomic<std::uint32_t> changes_{0};
    std::atomic<int> sleepers_{0};
    void Changed();  // after changes_ has moved, with the lock released

    mutable std::mutex lock_;
    std::deque<Entry> queue_;
};
CommandMailbox& Mailbox();

// Status lines from the thread waiting for the communication log.
class LogLineQueue {
public:
    void Push(std::string line);
    std::vector<std::string> TakeAll();

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};
LogLineQueue& LogBuffer();

// ---------------------------------------------------------------- handles
inline std::atomic<winmsg::Handle> FrontHandle{0};
inline std::atomic<winmsg::Handle> CommHandle{0};
inline std::atomic<winmsg::Handle> ChartHandle{0};

// ---------------------------------------------------------------- link state
inline std::atomic<double> PowerPeak{0};
inline std::atomic<bool> Connected{false};
inline std::atomic<std::int32_t> LastSerialError{0};
inline SharedText LastSerialErrorText;

inline SharedText IdnReply;
inline SharedText ModelName;
inline SharedText SerialNumber;
inline SharedText FirmwareVersion;
inline std::atomic<double> MaxVoltage{0};
inline std::atomic<double> MaxCurrent{0};
inline std::atomic<double> MaxPower{0};
inline std::atomic<double> LimitVoltage{0};
inline std::atomic<double> LimitCurrent{0};
inline std::atomic<bool> HasDmm{true};

inline std::atomic<double> SetVoltage{0};
inline std::atomic<double> SetCurrent{0};
inline std::atomic<bool> OutputRequest{false};
inline std::atomic<bool> OutputOn{false};

inline std::atomic<std::int32_t> ThreadRuntime{0};
inline std::atomic<std::int32_t> SerialSpeed{0};
inline std::atomic<std::int32_t> RecvTimeout{1000};
inline std::atomic<bool> ManualMeasure{false};
inline std::atomic<bool> DisplayBusy{false};

// ---------------------------------------------------------------- multimeter
inline std::atomic<double> LastDmmRange{0};
inline std::atomic<double> DmmZeroOffset{0.0};
inline std::atomic<double> DmmMul{1.0};
inline std::atomic<double> DmmAdd{0.0};
inline SharedText DmmUnitOverride;  // at most 5 bytes
inline std::atomic<bool> DmmMathActive{false};
inline std::atomic<bool> VoltAutoRangeHighest{true};
inline std::atomic<bool> UseThermistor{false};
inline std::atomic<bool> DmmFilter{false};
inline std::atomic<double> ThermCoefA{0};
inline std::atomic<double> ThermCoefB{0};
inline std::atomic<double> ThermCoefC{0};
inline std::atomic<std::int32_t> DmmSetFunc{0};
inline std::atomic<std::int32_t> DmmSetRange{0};
inline std::atomic<bool> DmmSetAuto{false};

// ---------------------------------------------------------------- program
inline std::atomic<bool> ProgramRunning{false};

// ---------------------------------------------------------------- chart
constexpr int ChartHistorySize = 8193;
// The chart history: index 0 is the newest sample. One lock serves append,
// paint and clear.
class ChartHistoryBuffer {
public:
    ChartHistoryBuffer();
    void Append(const TChartSample& s);
    void Clear();
    std::int64_t SampleCount() const;
    // Calls read(sampleCount, record) under the lock; record(i) is the sample
    // at index i (0 = newest, i < ChartHistorySize). For readers that copy
    // what they need without holding up the appends for longer.
    template <class Read>
    void ReadLocked(Read&& read) const {
        std::lock_guard<std::mutex> g(lock_);
        const auto record = [this](std::size_t i) -> const TChartSample& { return ring_[(head_ + i) % ring_.size()]; };
        read(count_, record);
    }
    TChartSample At(int index) const;  // 0 = newest

private:
    mutable std::mutex lock_;
    std::vector<TChartSample> ring_;
    std::size_t head_ = 0;  // position of index 0
    std::int64_t count_ = 0;
};
ChartHistoryBuffer& ChartHistory();

inline std::atomic<std::int32_t> GraphAddEvery{10};
inline std::atomic<bool> ChartHold{false};
inline std::atomic<bool> ChartPainting{false};

// ---------------------------------------------------------------- recording
// The buffer and the save schedule live in recorder/.
inline std::atomic<std::int32_t> SaveMeasEvery{0};
inline double ProgramStartTime = 0;
inline std::atomic<bool> DirForSN{false};
inline SharedText MainCaptionText;

// ---------------------------------------------------------------- settings
inline std::atomic<std::int32_t> PollInterval{80};
inline std::atomic<std::int32_t> IdleSleep{10};
// Shortest time between two fmMeasurement posts (the heavier display update).
inline std::atomic<std::int32_t> MeasurementInterval{190};
inline std::atomic<double> FilterAlpha{0.03};
inline std::atomic<double> FilterBeta{0.97};
inline std::atomic<bool> CurrentFilter{false};
inline std::array<SharedText, 6> InitStrings;
inline std::atomic<bool> LinuxLockPort{false};
inline std::atomic<bool> ResetOnConnect{false};

// ---------------------------------------------------------------- time
// Local date-time as days since 1899-12-30.
double NowDateTime();
// Monotonic milliseconds.
std::int64_t TickMs();

// Sets the start values that depend on the clock (start time stamp); called
// once before the main block.
void InitSharedState();
