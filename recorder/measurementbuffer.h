#pragma once
// The measurements the main window collects between two saves, and the rules
// for when a shown reading becomes a record and when the records are due.
// GUI thread only.

#include "app/psucommon.h"

#include <array>
#include <cstdint>
#include <vector>

class MeasurementBuffer {
public:
    static constexpr int kSize = 3601;
    static constexpr std::int64_t kFirstSaveAfterMs = 66000;  // after identification
    static constexpr std::int64_t kSaveEveryMs = 300000;

    // Index of the last record, -1 when the buffer is empty.
    int MeasurementIndex() const { return index_; }
    int Count() const { return index_ + 1; }
    bool Empty() const { return index_ < 0; }
    // The record at MeasurementIndex() == kSize - 1 fills it: it must be saved.
    bool Full() const { return index_ >= kSize - 1; }
    const TMeasurementRecord& Record(int i) const { return records_.at(static_cast<std::size_t>(i)); }

    // A reading becomes a record while connected, once per poll (its
    // sequence number), and when saveEverySeconds have passed since the
    // last record (the run's first at once); a negative interval records nothing.
    bool Accepts(bool connected, std::int32_t saveEverySeconds, std::uint64_t sequence, std::int64_t tick) const;
    // Stores a record; false (nothing stored) when the buffer is full.
    bool Add(const TMeasurementRecord& record, std::uint64_t sequence, std::int64_t tick);
    // Hands the records over in the order taken; the buffer is empty again.
    std::vector<TMeasurementRecord> Take();

    // Periodic saves: due once NextFlushTick has passed.
    bool SaveDue(std::int64_t tick) const { return nextFlushTick_ < tick; }
    void ScheduleNextSave(std::int64_t tick) { nextFlushTick_ = tick + kSaveEveryMs; }
    void ScheduleFirstSave(std::int64_t tick) { nextFlushTick_ = tick + kFirstSaveAfterMs; }
    std::int64_t NextFlushTick() const { return nextFlushTick_; }
    std::int64_t LastRecordTick() const { return lastRecordTick_; }

private:
    std::array<TMeasurementRecord, kSize> records_{};
    int index_ = -1;
    std::int64_t lastRecordTick_ = 0;
    std::int64_t nextFlushTick_ = 0;
    bool anyRecorded_ = false;
    std::uint64_t lastSequence_ = 0;
};
