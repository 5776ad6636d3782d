// Recording: shown readings go into the measurement buffer, and the buffer
// is saved every five minutes, when it is full, at disconnection, at a new
// identification and at exit.

#include "front/psufrontpf.h"

#include "gui/msgwu.h"
#include "app/psucommon.h"
#include "comm/psucomf.h"
#include "recorder/qvsavethu.h"

#include "ui_TPsuFrontpF.h"

#include <QStatusBar>

#include <cstdio>

namespace {
constexpr int kRecordingFinishMs = 10000;
// Ended from outside, the program has to be gone within a few seconds.
constexpr int kRecordingFinishWithoutOperatorMs = 4000;
}

MeasurementRecorder& TPsuFrontpF::Recorder() {
    if (!recorder_) {
        recorder_ = std::make_unique<MeasurementRecorder>();
        recorder_->SetLog([](const std::string& line) {
            if (psucomf) psucomf->AddLog(line);
        });
    }
    return *recorder_;
}

void TPsuFrontpF::ShowSaveResult(int result) {
    ui->frontstb->showMessage(QStringLiteral(" Writing data to measurement file ") + QString::number(result));
}

void TPsuFrontpF::RecordMeasurement(const PublishedReadings& reading, const ShownReading& shown) {
    const std::int64_t tick = TickMs();
    const bool connected = ConnectionState == 1;
    const std::int32_t every = SaveMeasEvery;
    // Most calls bring a reading already taken (the same poll shown twice)
    // or one between two records: no record to build then.
    if (!Recorder().Buffer().Accepts(connected, every, reading.Sequence, tick)) return;
    TMeasurementRecord record;
    record.Voltage = shown.voltage;
    record.Current = shown.current;
    record.Dmm = reading.DmmReading;
    record.Status = reading.StatusWord;
    SetRecordUnit(record, reading.DmmUnit);
    record.Time = NowDateTime();
    const std::optional<int> saved = Recorder().Record(record, connected, every, reading.Sequence, tick);
    if (saved) ShowSaveResult(*saved);
}

int TPsuFrontpF::SaveBufferedMeasurements() {
    return Recorder().SaveMeasurementsToFile(MeasurementRecorder::SaveKind::Final);
}

void TPsuFrontpF::RecordingDeviceIdentified() {
    RecordedDevice device;
    device.model = ModelName.get();
    device.serial = SerialNumber.get();
    device.idn = IdnReply.get();
    device.hasDmm = HasDmm;
    Recorder().DeviceIdentified(device, TickMs());
}

bool TPsuFrontpF::FinishRecording() {
    if (Recorder().Finish(EndsWithoutOperator() ? kRecordingFinishWithoutOperatorMs : kRecordingFinishMs)) return true;
    const std::string line =
        "Measurements not written: " + std::to_string(Recorder().UnwrittenRecords()) + " records";
    if (psucomf) psucomf->AddLog(line);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    return false;
}
