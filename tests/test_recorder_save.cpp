// The recorder: when a save may run, the writer thread, and the cases in
// which records could get lost (busy writer, identification, early
// disconnection, failed open, full disk, exit during a save).
#include "gui/operatorprompt.h"
#include "app/psucommon.h"
#include "app/psudirs.h"
#include "recorder/measurementfile.h"
#include "recorder/qvsavethu.h"
#include "tests/eventwait.h"
#include "tests/filesizelimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture that points the global DataDir at a fresh temporary folder, keeps every operator prompt
// text in boxes and every recorder log line in log, and identifies a supply with a multimeter
// before each test; TearDown puts the globals back so each test starts from the same settings.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Checked before DataDir is redirected, because an invalid temporary folder would give the
        // recorder a path that does not exist.
        ASSERT_TRUE(temp.isValid());
        // Kept so TearDown can restore the folder the rest of the program uses.
        savedDataDir = DataDir;
        // The trailing slash matters: paths are built as DataDir + "Measured" with no separator.
        DataDir = temp.path().toStdString() + "/";
        // ProgramStartTime names the file and gates regular saves. Here it lies 1.0 back, whereas
        // the disconnection test uses only 10.0 / 86400 and gets kTooEarly, so saves in the other
        // tests pass that check.
        ProgramStartTime = NowDateTime() - 1.0;
        SaveMeasEvery = 10;
        DirForSN = false;
        HasDmm = true;
        // This text becomes the "# Title:" header line checked in the three-record test.
        MainCaptionText = "Quelva Controller: SPM3103 2305117";
        // Answers every prompt at once with Ok so the writer thread is not left waiting on the
        // operator; tests count the texts to see how often the operator was told.
        SetPromptHandler([this](const PromptRequest& r) {
            boxes.push_back(r.text);
            return PromptAnswer::Ok;
        });
        recorder = std::make_unique<MeasurementRecorder>();
        // Captured log lines let tests check messages by prefix through Logged.
        recorder->SetLog([this](const std::string& line) { log.push_back(line); });
        // This identification gives the header its IDN line and, with hasDmm true, the multimeter
        // columns.
        Identify("SPM3103", "2305117", true);
    }

    void TearDown() override {
        recorder.reset();
        SetPromptHandler({});
        DataDir = savedDataDir;
        SaveMeasEvery = 0;
        DirForSN = false;
        HasDmm = true;
        MainCaptionText = "";
    }

    // Builds the IDN text as OWON,model,serial,FV:V1.0 and hands it over at the current tick;
    // hasDmm decides whether the header and later lines carry DMM fields.
    void Identify(const std::string& model, const std::string& serial, bool hasDmm) {
        RecordedDevice device;
        device.model = model;
        device.serial = serial;
        device.idn = "OWON," + model + "," + serial + ",FV:V1.0";
        device.hasDmm = hasDmm;
        recorder->DeviceIdentified(device, tick);
    }

    // Puts n records into the buffer; their voltages count on from the last one.
    void Add(int n) {
        // Each record gets the next voltage, sequence and tick, so voltages 1, 2, 3 ... identify
        // records in the file; Status 0x41 shows as 65 in the Flag DEC column.
        for (int i = 0; i < n; ++i) {
            TMeasurementRecord r;
            r.Time = NowDateTime();
            r.Voltage = ++voltage;
            r.Current = 0.5;
            r.Status = 0x41;
            r.Dmm = 1.5e-6;
            SetRecordUnit(r, "A");
            // An ASSERT inside a void helper ends only Add, not the test, when the buffer refuses
            // a record.
            ASSERT_TRUE(recorder->Buffer().Add(r, ++sequence, ++tick));
        }
    }

    std::string FileIn(const std::string& folder) const {
        // The file name depends only on ProgramStartTime, so every save within one test goes to
        // the same file.
        return folder + "/" + measurementfile::FileName(ProgramStartTime);
    }
    // The folder used when DirForSN is false.
    std::string File() const { return FileIn(DataDir + "Measured"); }

    static std::vector<std::string> Lines(const std::string& path) {
        QFile f(QString::fromStdString(path));
        // A file that cannot be opened reads as no lines, so checks on a never-written file fail
        // by size rather than crashing.
        if (!f.open(QIODevice::ReadOnly)) return {};
        std::vector<std::string> lines;
        for (const QByteArray& line : f.readAll().split('\n')) lines.push_back(line.toStdString());
        // split leaves an empty last piece after the final newline; dropping it makes lines.size()
        // the number of written lines.
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }

    // The voltages of a file's data lines, in their order.
    static std::vector<int> Voltages(const std::string& path) {
        // Skips header lines starting with '#' and reads the number after the first tab; std::stoi
        // stops at the dot, so a field "6.000" gives 6.
        std::vector<int> v;
        for (const std::string& line : Lines(path))
            if (!line.empty() && line[0] != '#') v.push_back(std::stoi(line.substr(line.find('\t') + 1)));
        return v;
    }

    static std::vector<int> Range(int from, int to) {
        std::vector<int> v;
        // Both ends are included: Range(1, 4) is {1, 2, 3, 4}.
        for (int i = from; i <= to; ++i) v.push_back(i);
        return v;
    }

    // The timeout is stretched by ScaledTimeout for slow builds; false means the writer was still
    // busy when it ran out.
    bool WaitForWriter() { return recorder->WaitForWriter(ScaledTimeout(10000)); }

    bool Logged(const std::string& start) const {
        // rfind from position 0 can only match at the start, so this is a prefix test.
        for (const std::string& line : log)
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }

    QTemporaryDir temp;
    std::string savedDataDir;
    std::unique_ptr<MeasurementRecorder> recorder;
    std::vector<std::string> log;
    std::vector<std::string> boxes;
    // Advanced by Add; the periodic test sets it to 0 first because its expectations depend on
    // exact tick values.
    std::int64_t tick = 1000;
    std::uint64_t sequence = 0;
    int voltage = 0;
};

// Three refusals that must leave the records in place and write nothing: recording off
// (SaveMeasEvery -1), too early (a time just after ProgramStartTime) and too few (two records).
TEST_F(RecorderTest, RefusedSavesKeepTheBuffer) {
    SaveMeasEvery = -1;
    Add(5);
    EXPECT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kRecordingOff);
    SaveMeasEvery = 10;
    EXPECT_EQ(recorder->SaveMeasurementsToFile(MeasurementRecorder::SaveKind::Regular, ProgramStartTime + 0.0005),
              MeasurementRecorder::kTooEarly);
    EXPECT_EQ(recorder->Buffer().Count(), 5);

    // Take empties the buffer, so the next two records are all it holds.
    recorder->Buffer().Take();
    Add(2);
    EXPECT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kTooFew);
    EXPECT_EQ(recorder->Buffer().MeasurementIndex(), 1);
    // None of these refusals is logged, and no file is created.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(File())));
}

TEST_F(RecorderTest, ThreeRecordsAreSavedWithTheHeaderThenAppended) {
    Add(3);
    // kHandedOver means the records went to the writer thread; the buffer is already empty when
    // the call returns, before the writer finishes.
    ASSERT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kHandedOver);
    EXPECT_TRUE(recorder->Buffer().Empty()) << "taken at once";
    ASSERT_TRUE(WaitForWriter());
    EXPECT_EQ(log.back(), "Measurements to file: 2 " + File());

    Identify("SPM3103", "9999", false);  // another device, same folder: lines follow the device, no new header
    Add(3);
    ASSERT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kHandedOver);
    ASSERT_TRUE(WaitForWriter());
    const std::vector<std::string> lines = Lines(File());
    // Nine lines: the three header lines written once, then records 1 to 6.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "# Title: \tQuelva Controller: SPM3103 2305117");
    EXPECT_EQ(lines[1], "# PSU IDN: \tOWON,SPM3103,2305117,FV:V1.0");
    EXPECT_EQ(lines[2], "# date time\tVoltage V\tCurrent A\tFlag DEC\tDMM Value\tDMM Unit");
    // Voltage, current, flag, DMM value and unit of the first record, as Add set them.
    EXPECT_NE(lines[3].find("\t1.000\t0.500\t65\t1.5E-6\tA"), std::string::npos) << lines[3];
    EXPECT_NE(lines[8].find("\t6.000\t0.500\t65"), std::string::npos) << lines[8];
    EXPECT_EQ(lines[8].substr(lines[8].size() - 3), "\t65") << "no multimeter fields for a supply without one";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RecorderTest, PeriodicSavesAndTheRecordsThatMissedOne) {
    // Identified at tick 0; records every 200 s: the save due at 66 s finds
    // only two records, and the next one, 300 s later, takes them along.
    tick = 0;
    Identify("SPM3103", "2305117", true);
    const auto record = [&](std::uint64_t seq, std::int64_t at) {
        TMeasurementRecord r;
        r.Time = NowDateTime();
        r.Voltage = static_cast<double>(seq);
        return recorder->Record(r, true, 200, seq, at);
    };
    // Record 1 at tick 100 is stored and no save is due yet.
    EXPECT_EQ(record(1, 100), std::nullopt);
    EXPECT_EQ(record(2, 150000), std::nullopt) << "within the interval: not taken";
    // The same sequence at tick 200100 is taken and a save becomes due, but it finds only two
    // records and is refused as too few.
    EXPECT_EQ(record(2, 200100), MeasurementRecorder::kTooFew);
    // The retry lies 300000 ticks after the refused save: 200100 + 300000 = 500100.
    EXPECT_EQ(recorder->Buffer().NextFlushTick(), 500100);
    EXPECT_EQ(record(3, 400100), std::nullopt);
    // Record 3 at 400100 came before 500100 and only waited; record 4 at 600100 passes it and all
    // four records go out together.
    EXPECT_EQ(record(4, 600100), MeasurementRecorder::kHandedOver);
    ASSERT_TRUE(WaitForWriter());
    EXPECT_EQ(Voltages(File()), Range(1, 4));
}

TEST_F(RecorderTest, TheRecordThatFillsTheBufferSavesItWhole) {
    TMeasurementRecord r;
    r.Time = NowDateTime();
    std::optional<int> result;
    // Interval 0 and a single tick for all records, so only a full buffer triggers the save; the
    // kSize-th record hands everything over, and Range(1, 3601) shows kSize is 3601.
    for (int i = 1; i <= MeasurementBuffer::kSize; ++i) {
        r.Voltage = i;
        result = recorder->Record(r, true, 0, static_cast<std::uint64_t>(i), tick);
        if (i < MeasurementBuffer::kSize) {
            ASSERT_EQ(result, std::nullopt) << i;
        }
    }
    EXPECT_EQ(result, MeasurementRecorder::kHandedOver);
    ASSERT_TRUE(WaitForWriter());
    EXPECT_EQ(Voltages(File()), Range(1, 3601));
}

TEST_F(RecorderTest, IdentificationSavesThePreviousDevicesRecordsToItsFolder) {
    // With DirForSN the folder becomes Measured/<model>/<serial>.
    DirForSN = true;
    Add(2);  // fewer than three, and never saved before the next device
    // Identifying another device hands the old device's two records to the writer although a
    // regular save refuses fewer than three; they go with the old IDN into the old device's
    // folder.
    Identify("SPE6103", "777", false);
    ASSERT_TRUE(WaitForWriter());
    const std::string first = FileIn(DataDir + "Measured/SPM3103/2305117");
    EXPECT_EQ(Voltages(first), Range(1, 2));
    EXPECT_EQ(Lines(first)[1], "# PSU IDN: \tOWON,SPM3103,2305117,FV:V1.0");

    Add(3);
    ASSERT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kHandedOver);
    ASSERT_TRUE(WaitForWriter());
    const std::string second = FileIn(DataDir + "Measured/SPE6103/777");
    EXPECT_EQ(Voltages(second), Range(3, 5));
    // The new supply has no multimeter, so its header stops at the Flag DEC column.
    EXPECT_EQ(Lines(second)[2], "# date time\tVoltage V\tCurrent A\tFlag DEC");
}

TEST_F(RecorderTest, DeviceTextsNeverLeaveTheMeasurementFolder) {
    DirForSN = true;
    // A model with dots and separators and an empty serial: the test expects the folder
    // ___.._x/unknown inside Measured and no x folder beside the temporary one.
    Identify("../../x", "", true);
    Add(3);
    ASSERT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kHandedOver);
    ASSERT_TRUE(WaitForWriter());
    EXPECT_EQ(Voltages(FileIn(DataDir + "Measured/___.._x/unknown")), Range(1, 3));
    EXPECT_FALSE(QDir(temp.path() + "/../x").exists());
}

TEST_F(RecorderTest, DisconnectionEarlyWithTwoRecordsWritesThem) {
    // Ten seconds since program start, given as 10 / 86400 of the unit, make the regular save too
    // early.
    ProgramStartTime = NowDateTime() - 10.0 / 86400;
    Add(2);
    EXPECT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kTooEarly);
    // A Final save accepts what a regular save refused here, even two records, but still refuses
    // an empty buffer.
    EXPECT_EQ(recorder->SaveMeasurementsToFile(MeasurementRecorder::SaveKind::Final), MeasurementRecorder::kHandedOver);
    ASSERT_TRUE(WaitForWriter());
    EXPECT_EQ(Voltages(File()), Range(1, 2));
    // Nothing buffered: nothing to write.
    EXPECT_EQ(recorder->SaveMeasurementsToFile(MeasurementRecorder::SaveKind::Final), MeasurementRecorder::kTooFew);
}

TEST_F(RecorderTest, FailedOpenKeepsTheRecordsAndTellsTheOperatorOnce) {
    // A file where the folder should be: neither folder nor file can be made.
    QFile blocker(QString::fromStdString(DataDir + "Measured"));
    // A plain file named Measured blocks both the directory and the data file; removing it later
    // lets the same records through.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Add(3);
    ASSERT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kHandedOver);
    ASSERT_TRUE(WaitForWriter());
    // The directory failure goes to the log, while the file failure goes to the operator as one
    // box.
    EXPECT_TRUE(Logged("Error while creating directory: " + DataDir + "Measured"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error in file operation ReWrite: Not a directory\n" + File());
    // WaitingRecords counts records the writer could not write; they stay with the recorder
    // instead of being lost.
    EXPECT_EQ(recorder->WaitingRecords(), 3u);

    Add(3);
    ASSERT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kHandedOver);
    ASSERT_TRUE(WaitForWriter());
    EXPECT_EQ(boxes.size(), 1u) << "told once, not at every save";
    // The second failed batch joins the first three without a second box.
    EXPECT_EQ(recorder->WaitingRecords(), 6u);

    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    Add(3);
    // With the blocker gone this save writes the six waiting records before the three new ones,
    // giving one header and voltages 1 to 9 in order.
    ASSERT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kHandedOver);
    ASSERT_TRUE(WaitForWriter());
    // kTooFew on the final save shows nothing was left behind.
    EXPECT_EQ(recorder->SaveMeasurementsToFile(MeasurementRecorder::SaveKind::Final), MeasurementRecorder::kTooFew);
    EXPECT_EQ(recorder->WaitingRecords(), 0u);
    EXPECT_EQ(Lines(File()).size(), 3u + 9u);
    EXPECT_EQ(Voltages(File()), Range(1, 9));
}

TEST_F(RecorderTest, FullDiskWhileTheBufferFillsUpLosesNothing) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(DataDir + "Measured")));
    // A link named like the data file and pointing at /dev/full lets the open succeed but makes
    // writes fail with no space left.
    ASSERT_EQ(::symlink("/dev/full", File().c_str()), 0);

    Add(3);
    ASSERT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kHandedOver);
    // Without events the writer cannot show its box, so it stays busy.
    TMeasurementRecord r;
    r.Time = NowDateTime();
    std::optional<int> last;
    // kSize + 10 records while the writer is still stuck on the first three: when the buffer
    // fills, Record returns kWriterBusy, the full 3601 move to the waiting records, and the last
    // 10 stay in the buffer.
    for (int i = 0; i < MeasurementBuffer::kSize + 10; ++i) {
        r.Voltage = ++voltage;
        last = recorder->Record(r, true, 0, ++sequence, tick);
        if (last) {
            EXPECT_EQ(*last, MeasurementRecorder::kWriterBusy);
        }
    }
    EXPECT_TRUE(Logged("Measurements to file Error: thread conflict..."));
    EXPECT_EQ(recorder->Buffer().Count(), 10) << "the full buffer waits in the recorder";
    EXPECT_EQ(recorder->WaitingRecords(), 3601u);

    // The writer ends only after its box has been shown, once, through the prompt handler.
    ASSERT_TRUE(WaitForWriter());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error in file operation WRITE: No space left on device\n" + File());

    // Removing the link lets the final save create a regular file with a fresh header and write 3
    // + 3601 + 10 records in order.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(File())));
    EXPECT_EQ(recorder->SaveMeasurementsToFile(MeasurementRecorder::SaveKind::Final), MeasurementRecorder::kHandedOver);
    ASSERT_TRUE(WaitForWriter());
    EXPECT_EQ(Lines(File())[0], "# Title: \tQuelva Controller: SPM3103 2305117");
    EXPECT_EQ(Voltages(File()), Range(1, 3 + 3601 + 10));
}

TEST_F(RecorderTest, ExitDuringAFailingSaveWritesEverythingAndJoins) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(DataDir + "Measured")));
    ASSERT_EQ(::symlink("/dev/full", File().c_str()), 0);
    // Records 1 to 3 go to the writer, which blocks on the full disk; records 4 and 5 stay
    // buffered.
    Add(3);
    ASSERT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kHandedOver);
    Add(2);
    ASSERT_TRUE(recorder->WriterBusy());
    // This handler answers the writer's error box by deleting the link, so the writer's next
    // attempt can succeed.
    SetPromptHandler([this](const PromptRequest& r) {
        boxes.push_back(r.text);
        QFile::remove(QString::fromStdString(File()));  // the operator makes room
        return PromptAnswer::Ok;
    });

    // Finish must write the failed batch and the buffered records and end the writer within the
    // timeout, with exactly one box shown.
    EXPECT_TRUE(recorder->Finish(ScaledTimeout(10000)));
    EXPECT_FALSE(recorder->WriterBusy());
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Voltages(File()), Range(1, 5));
}

TEST_F(RecorderTest, ExitRightAfterASaveWritesTheLastRecords) {
    Add(3);
    ASSERT_EQ(recorder->SaveMeasurementsToFile(), MeasurementRecorder::kHandedOver);
    // Added after the handover, so only Finish can write it.
    Add(1);
    EXPECT_TRUE(recorder->Finish(ScaledTimeout(10000)));
    // Destroying the recorder joins its writer thread before the file is read.
    recorder.reset();  // joins
    EXPECT_EQ(Voltages(File()), Range(1, 4));
}

// Batches of records whose voltages count from..to, for the writer tests.
MeasurementBatch BatchOf(const std::string& path, int from, int to) {
    // A batch carries its own path, header and DMM flag; the fixed time keeps the data text
    // identical between runs, so Data can rebuild the expected lines.
    MeasurementBatch batch;
    batch.path = path;
    batch.header = "# header\n";
    batch.hasDmm = false;
    for (int i = from; i <= to; ++i) {
        TMeasurementRecord r;
        r.Time = 45356.5;
        r.Voltage = i;
        batch.records.push_back(r);
    }
    return batch;
}

std::string Contents(const std::string& path) {
    QFile f(QString::fromStdString(path));
    // "(none)" tells a missing file apart from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(none)");
}

off_t SizeOf(const std::string& path) {
    struct stat st {};
    // Returns -1 when stat fails.
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The exact data text the writer produces for voltages from..to, without a header; the path plays
// no part in it.
std::string Data(int from, int to) { return measurementfile::DataText(BatchOf("", from, to).records, false); }

// A regular file on a full disk takes part of a batch before it fails: that
// part is taken back, and the batch is written whole once there is room.
TEST(MeasurementWriter, FullDiskLeavesTheFileAsItWasAndTheBatchIsWrittenWholeLater) {
    QTemporaryDir temp;
    const std::string path = temp.path().toStdString() + "/m.txt";
    const std::string tooLarge = "Error in file operation WRITE: File too large\n" + path;
    {
        // With a five-byte size limit even the header fails with File too large, and the file is
        // left created but empty.
        const FileSizeLimit full(5);  // not even the header fits
        EXPECT_EQ(AppendBatch(BatchOf(path, 1, 3)), tooLarge);
    }
    EXPECT_EQ(Contents(path), "") << "created, but empty again";
    // The file left empty still gets its header.
    EXPECT_EQ(AppendBatch(BatchOf(path, 1, 3)), "");
    EXPECT_EQ(Contents(path), "# header\n" + Data(1, 3));

    const off_t size = SizeOf(path);
    {
        // Room for about one more line: the ten-line batch fails part-way, and what it wrote is
        // taken back, leaving the earlier content byte for byte.
        const FileSizeLimit full(static_cast<rlim_t>(size) + 40);  // a line and a bit
        EXPECT_EQ(AppendBatch(BatchOf(path, 4, 13)), tooLarge);
    }
    EXPECT_EQ(Contents(path), "# header\n" + Data(1, 3));
    EXPECT_EQ(AppendBatch(BatchOf(path, 4, 13)), "");
    EXPECT_EQ(Contents(path), "# header\n" + Data(1, 13));
}

// Once a batch failed, the later batches of its file wait (even one that
// would fit), so that the file's lines stay in order; other files go on.
TEST(MeasurementWriter, LaterBatchesOfAFailedFileWaitForIt) {
    QTemporaryDir temp;
    const std::string failing = temp.path().toStdString() + "/a.txt";
    const std::string other = temp.path().toStdString() + "/b.txt";
    // The first batch writes the header and record 1 while there is still room.
    ASSERT_EQ(AppendBatch(BatchOf(failing, 1, 1)), "");
    const std::string before = Contents(failing);

    std::atomic<int> reports{0};
    std::vector<MeasurementBatch> unwritten;
    {
        const FileSizeLimit full(static_cast<rlim_t>(before.size()) + 40);
        // The writer thread starts on construction with three batches: 2..11 fails under the
        // limit, 12..12 would fit but waits behind it, and 13..13 belongs to another file and is
        // written.
        TSaveLogTH writer({BatchOf(failing, 2, 11), BatchOf(failing, 12, 12), BatchOf(other, 13, 13)},
                          [&](const std::string&) { ++reports; });
        // Join comes before TakeUnwritten so the list is complete.
        writer.Join();
        ASSERT_FALSE(writer.Busy());
        unwritten = writer.TakeUnwritten();
    }
    // One report for the failed file, not one for each batch waiting on it.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(Contents(failing), before);
    EXPECT_EQ(Contents(other), "# header\n" + Data(13, 13));
    // The unwritten batches come back whole and in their order, ready for a later save.
    ASSERT_EQ(unwritten.size(), 2u);
    EXPECT_EQ(unwritten[0].records.size(), 10u);
    EXPECT_EQ(unwritten[0].records.front().Voltage, 2);
    EXPECT_EQ(unwritten[1].records.front().Voltage, 12);
}

TEST(MeasurementWriter, SymbolicLinkCountsAsTheFile) {
    QTemporaryDir temp;
    const std::string target = temp.path().toStdString() + "/target.txt";
    {
        QFile f(QString::fromStdString(target));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# old\n");
    }
    MeasurementBatch batch;
    batch.path = temp.path().toStdString() + "/link.txt";
    // The batch path is a link to an existing file that already holds "# old".
    ASSERT_EQ(::symlink(target.c_str(), batch.path.c_str()), 0);
    batch.header = "# header\n";
    batch.hasDmm = false;
    TMeasurementRecord r;
    r.Time = 45356.5;
    r.Voltage = 1;
    batch.records = {r};
    EXPECT_EQ(AppendBatch(batch), "");
    QFile f(QString::fromStdString(target));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The line goes through the link into the target, and no header is added because the target is
    // not empty.
    EXPECT_EQ(f.readAll().toStdString(), "# old\n5-3-24 12:00:00\t1.000\t0.000\t0\n");
}

}  // namespace
