#pragma once
// The measurement recorder: takes the buffered measurements over and hands
// them to a writer thread that appends them to the run's measurement file.
// A record that was taken reaches its file, or the operator is told that it
// did not: records a save cannot write wait in the recorder for the next one.
// GUI thread only, except where noted.

#include "recorder/measurementbuffer.h"
#include "recorder/measurementwriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The device the buffered records come from.
struct RecordedDevice {
    std::string model;
    std::string serial;
    std::string idn;
    bool hasDmm = true;
};

class MeasurementRecorder {
public:
    // Results of a save.
    static constexpr int kHandedOver = 1;
    static constexpr int kWriterBusy = -1;
    static constexpr int kRecordingOff = -2;
    static constexpr int kTooEarly = -3;
    static constexpr int kTooFew = -4;
    // A run's first save waits this long after the start (0.0006 day).
    static constexpr double kFirstSaveAfterDays = 0.0006;

    // Regular saves follow every rule; the final saves at disconnection,
    // identification and exit write whatever is buffered and wait for a
    // busy writer (bounded, events processed).
    enum class SaveKind { Regular, Final };

    MeasurementRecorder();
    ~MeasurementRecorder();  // joins the writer
    MeasurementRecorder(const MeasurementRecorder&) = delete;
    MeasurementRecorder& operator=(const MeasurementRecorder&) = delete;

    // Where the log lines go (the communication log).
    void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    MeasurementBuffer& Buffer() { return buffer_; }
    const MeasurementBuffer& Buffer() const { return buffer_; }

    // Takes a shown reading into the buffer when the buffer's rules accept
    // it, and saves when a periodic save is due or the buffer is full.
    // Returns the result of the last save made, none when none was made.
    std::optional<int> Record(const TMeasurementRecord& record, bool connected, std::int32_t saveEverySeconds,
                              std::uint64_t sequence, std::int64_t tick);
    // Schedules the next periodic save and saves.
    int FlushMeasurements(std::int64_t tick);

    // now: the current date-time (the first save waits after the start).
    int SaveMeasurementsToFile(SaveKind kind = SaveKind::Regular, std::optional<double> now = std::nullopt);

    // A new device was identified: the records of the previous one are
    // saved to its folder first, and the first periodic save is scheduled.
    void DeviceIdentified(const RecordedDevice& device, std::int64_t tick);

    // Moves the buffered records into the queue of the next save, so that
    // the buffer has room again while a writer is busy.
    void KeepForNextSave();

    bool WriterBusy() const { return writer_ && writer_->Busy(); }
    // Records waiting in the recorder (not in the buffer) for the next save.
    std::size_t WaitingRecords() const;
    // Records not known to be in their file: buffered, waiting, or with a
    // writer that is still busy.
    std::size_t UnwrittenRecords() const;
    // Waits for a busy writer, processing events, and takes back what it
    // could not write; true when none is busy.
    bool WaitForWriter(int timeoutMs);
    // At exit: saves whatever is left, waits for the writer (bounded,
    // events processed) and joins it when it has ended. True when nothing is
    // left unwritten.
    bool Finish(int timeoutMs);

private:
    RecordedDevice Device() const;
    MeasurementBatch BatchOfBuffer();
    void Queue(MeasurementBatch batch);
    // Joins an ended writer and takes back what it could not write.
    void CollectWriter();
    void StartWriter();
    void ReportFailure(const std::string& error);
    void Log(const std::string& line) const;

    MeasurementBuffer buffer_;
    std::optional<RecordedDevice> device_;
    std::vector<MeasurementBatch> waiting_;  // oldest first
    std::unique_ptr<TSaveLogTH> writer_;
    bool errorShown_ = false;  // the operator was told; again only after a save that worked
    std::function<void(const std::string&)> log_;
};
