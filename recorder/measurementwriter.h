#pragma once
// Writing measurements to their file, and the writer thread that does it
// away from the GUI thread.

#include "app/psucommon.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Records on their way to one measurement file.
struct MeasurementBatch {
    std::string folder;
    std::string path;
    std::string header;  // written when the file is new (or still empty)
    bool hasDmm = true;
    std::vector<TMeasurementRecord> records;
};

// Appends the batch's data lines to its file, creating the file with its
// header when it does not exist, and flushes the file to disk. A write that
// fails leaves the file as it was before, so the whole batch can be written
// again later. Returns an empty text on success, else the error text for
// the operator.
std::string AppendBatch(const MeasurementBatch& batch);

// One writer thread: writes its batches in order, then ends. Joinable: its
// owner waits for it or joins it when destroyed.
class TSaveLogTH {
public:
    // Runs on the writer thread for each batch that could not be written;
    // may block (the error box waits for the operator).
    using FailureReport = std::function<void(const std::string& error)>;

    TSaveLogTH(std::vector<MeasurementBatch> batches, FailureReport report);
    ~TSaveLogTH();
    TSaveLogTH(const TSaveLogTH&) = delete;
    TSaveLogTH& operator=(const TSaveLogTH&) = delete;

    // The records it was given.
    std::size_t RecordCount() const { return recordCount_; }
    // Cleared as the writer's last action.
    bool Busy() const { return busy_.load(std::memory_order_acquire); }
    // Blocks until the thread has ended (no events processed).
    void Join();
    // The batches that were not written, in their order; only once not Busy().
    std::vector<MeasurementBatch> TakeUnwritten();

private:
    void Execute();

    std::vector<MeasurementBatch> batches_;
    std::size_t recordCount_ = 0;
    std::vector<MeasurementBatch> unwritten_;
    FailureReport report_;
    std::atomic<bool> busy_{true};
    std::unique_ptr<QThread> thread_;
};
