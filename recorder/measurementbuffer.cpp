/*
 * Decides which readings become records and keeps them in a fixed array until they are taken.
 * Accepts reads the tick, sequence and first-record flag that Add sets; Take only resets the
 * index, so the interval keeps running across saves.
 */
#include "recorder/measurementbuffer.h"

bool MeasurementBuffer::Accepts(bool connected, std::int32_t saveEverySeconds, std::uint64_t sequence,
                                std::int64_t tick) const {
    if (!connected || saveEverySeconds < 0) return false;
    // The run's first reading is taken at once.
    if (!anyRecorded_) return true;
    if (sequence == lastSequence_) return false;
    // With saveEverySeconds 10 and the last record at tick 5000, readings are taken from tick
    // 15000 on.
    return tick >= lastRecordTick_ + static_cast<std::int64_t>(saveEverySeconds) * 1000;
}

bool MeasurementBuffer::Add(const TMeasurementRecord& record, std::uint64_t sequence, std::int64_t tick) {
    if (Full()) return false;
    lastRecordTick_ = tick;
    lastSequence_ = sequence;
    anyRecorded_ = true;
    records_[static_cast<std::size_t>(++index_)] = record;
    return true;
}

std::vector<TMeasurementRecord> MeasurementBuffer::Take() {
    std::vector<TMeasurementRecord> taken(records_.begin(), records_.begin() + Count());
    index_ = -1;
    return taken;
}
