#include "recorder/qvsavethu.h"

#include "gui/msgwu.h"
#include "app/psudirs.h"
#include "platform/guicall.h"
#include "recorder/measurementfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <set>

namespace {
constexpr int kFinalSaveWaitMs = 5000;
}

MeasurementRecorder::MeasurementRecorder() = default;

MeasurementRecorder::~MeasurementRecorder() {
    // A writer waiting for its error box needs the GUI thread: keep events
    // going until it has ended (at exit the box hand-over is released).
    while (WriterBusy()) WaitForWriter(1000);
    if (writer_) writer_->Join();
}

void MeasurementRecorder::Log(const std::string& line) const {
    if (log_) log_(line);
}

RecordedDevice MeasurementRecorder::Device() const {
    if (device_) return *device_;
    RecordedDevice d;
    d.model = ModelName.get();
    d.serial = SerialNumber.get();
    d.idn = IdnReply.get();
    d.hasDmm = HasDmm;
    return d;
}

std::optional<int> MeasurementRecorder::Record(const TMeasurementRecord& record, bool connected,
                                               std::int32_t saveEverySeconds, std::uint64_t sequence,
                                               std::int64_t tick) {
    if (!buffer_.Accepts(connected, saveEverySeconds, sequence, tick)) return std::nullopt;
    if (buffer_.Full()) KeepForNextSave();
    buffer_.Add(record, sequence, tick);
    std::optional<int> result;
    if (buffer_.SaveDue(tick)) result = FlushMeasurements(tick);
    if (buffer_.Full()) result = FlushMeasurements(tick);
    // Refused (the writer is still busy): the records wait for the next save
    // and the next reading finds room.
    if (buffer_.Full()) KeepForNextSave();
    return result;
}

int MeasurementRecorder::FlushMeasurements(std::int64_t tick) {
    buffer_.ScheduleNextSave(tick);
    return SaveMeasurementsToFile();
}

MeasurementBatch MeasurementRecorder::BatchOfBuffer() {
    const RecordedDevice device = Device();
    MeasurementBatch batch;
    batch.folder = measurementfile::Folder(DataDir, DirForSN, device.model, device.serial);
    batch.path = batch.folder + "/" + measurementfile::FileName(ProgramStartTime);
    batch.header = measurementfile::HeaderText(MainCaptionText.get(), device.idn, device.hasDmm);
    batch.hasDmm = device.hasDmm;
    batch.records = buffer_.Take();
    return batch;
}

void MeasurementRecorder::Queue(MeasurementBatch batch) {
    if (batch.records.empty()) return;
    if (!waiting_.empty() && waiting_.back().path == batch.path && waiting_.back().hasDmm == batch.hasDmm) {
        auto& records = waiting_.back().records;
        records.insert(records.end(), batch.records.begin(), batch.records.end());
        return;
    }
    waiting_.push_back(std::move(batch));
}

void MeasurementRecorder::KeepForNextSave() {
    if (!buffer_.Empty()) Queue(BatchOfBuffer());
}

std::size_t MeasurementRecorder::UnwrittenRecords() const {
    std::size_t n = static_cast<std::size_t>(buffer_.Count()) + WaitingRecords();
    if (WriterBusy()) n += writer_->RecordCount();
    return n;
}

std::size_t MeasurementRecorder::WaitingRecords() const {
    std::size_t n = 0;
    for (const MeasurementBatch& b : waiting_) n += b.records.size();
    return n;
}

void MeasurementRecorder::CollectWriter() {
    if (!writer_ || writer_->Busy()) return;
    writer_->Join();
    std::vector<MeasurementBatch> unwritten = writer_->TakeUnwritten();
    writer_.reset();
    if (unwritten.empty()) {
        errorShown_ = false;
        return;
    }
    // What failed is older than what waits: it goes first.
    std::vector<MeasurementBatch> newer = std::move(waiting_);
    waiting_.clear();
    for (MeasurementBatch& b : unwritten) Queue(std::move(b));
    for (MeasurementBatch& b : newer) Queue(std::move(b));
}

void MeasurementRecorder::ReportFailure(const std::string& error) {
    // On the writer thread: the log and the box belong to the GUI thread,
    // and the writer goes on once the operator has closed the box.
    guicall::RunOnGuiThreadAndWait([this, &error] {
        Log(error);
        // Without an operator every failure goes to standard error.
        if (errorShown_ && !EndsWithoutOperator()) return;
        errorShown_ = true;
        ShowErrorBox(error);
    });
}

void MeasurementRecorder::StartWriter() {
    std::set<std::string> folders;
    for (const MeasurementBatch& b : waiting_) {
        if (!folders.insert(b.folder).second) continue;
        const std::string measured = measurementfile::MeasuredFolder(DataDir);
        if (!MakeFolders(measured)) Log("Error while creating directory: " + measured);
        // A failure is no reason to stop: the writer then says what went wrong.
        if (b.folder != measured && !MakeFolders(b.folder)) Log("Error while creating directory: " + b.folder);
    }
    std::size_t count = WaitingRecords();
    const std::string path = waiting_.back().path;
    writer_ = std::make_unique<TSaveLogTH>(std::move(waiting_),
                                           [this](const std::string& error) { ReportFailure(error); });
    waiting_.clear();
    Log("Measurements to file: " + std::to_string(static_cast<long long>(count) - 1) + " " + path);
}

int MeasurementRecorder::SaveMeasurementsToFile(SaveKind kind, std::optional<double> now) {
    const bool final = kind == SaveKind::Final;
    CollectWriter();
    const bool anything = !buffer_.Empty() || !waiting_.empty();
    if (SaveMeasEvery < 0 && !(final && anything)) return kRecordingOff;
    if (!final && now.value_or(NowDateTime()) < ProgramStartTime + kFirstSaveAfterDays) return kTooEarly;
    if (!final && buffer_.MeasurementIndex() < 2) return kTooFew;
    if (final && !anything) return kTooFew;
    if (WriterBusy()) {
        if (final) {
            WaitForWriter(kFinalSaveWaitMs);
            CollectWriter();
        }
        if (WriterBusy()) {
            // Not forgotten: the buffered records wait for the next save.
            if (final) KeepForNextSave();
            Log("Measurements to file Error: thread conflict...");
            return kWriterBusy;
        }
    }
    KeepForNextSave();
    StartWriter();
    return kHandedOver;
}

void MeasurementRecorder::DeviceIdentified(const RecordedDevice& device, std::int64_t tick) {
    // The buffered records belong to the device before this one.
    KeepForNextSave();
    CollectWriter();
    if (!waiting_.empty() && !WriterBusy()) StartWriter();
    device_ = device;
    buffer_.ScheduleFirstSave(tick);
}

bool MeasurementRecorder::WaitForWriter(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (WriterBusy()) {
        if (clock.elapsed() >= timeoutMs) return false;
        // The writer may be waiting for its error box, which the GUI thread shows.
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    CollectWriter();
    return true;
}

bool MeasurementRecorder::Finish(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return std::max(0, timeoutMs - static_cast<int>(clock.elapsed())); };
    WaitForWriter(left());
    CollectWriter();
    if (WriterBusy()) return false;
    if (!buffer_.Empty() || !waiting_.empty()) {
        // One last attempt, also for what an earlier save could not write.
        KeepForNextSave();
        StartWriter();
        WaitForWriter(left());
        CollectWriter();
    }
    return !WriterBusy() && buffer_.Empty() && waiting_.empty();
}
