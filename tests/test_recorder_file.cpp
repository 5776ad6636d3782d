// The measurement file's text: names, folders, header and data lines, and
// the buffer's rules for taking readings.
#include "recorder/measurementbuffer.h"
#include "recorder/measurementfile.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>

#include <string>

namespace {

// Builds a day count from 1899-12-30 plus the time as a fraction of a day, counted to the
// millisecond. For example, noon on a date adds 0.5.
double DateTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) +
           (((h * 60 + mi) * 60 + s) * 1000 + ms) / 86400000.0;
}

// Fills each field of a record; the unit goes in through SetRecordUnit.
TMeasurementRecord Record(double time, double v, double i, std::uint32_t status, double dmm, const char* unit) {
    TMeasurementRecord r;
    r.Time = time;
    r.Voltage = v;
    r.Current = i;
    r.Status = status;
    r.Dmm = dmm;
    SetRecordUnit(r, unit);
    return r;
}

}  // namespace

// Day and month are not zero-padded and the year has two digits. The time is left out when whole
// seconds are zero, even if milliseconds remain, so 2100 prints as 00.
TEST(MeasurementFileText, DatesLeaveOutTheTimeAtMidnight) {
    const struct {
        double time;
        const char* text;
    } cases[] = {
        {DateTime(2024, 3, 5, 14, 7, 9, 123), "5-3-24 14:07:09"},
        {DateTime(2005, 11, 25, 9, 0, 1), "25-11-05 09:00:01"},
        {DateTime(2024, 3, 5), "5-3-24"},
        {DateTime(2024, 12, 25, 0, 0, 0, 500), "25-12-24"},  // milliseconds do not count
        {DateTime(2024, 12, 31, 0, 0, 1), "31-12-24 00:00:01"},
        {DateTime(2100, 1, 1, 23, 59, 59), "1-1-00 23:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(measurementfile::DateText(c.time), c.text) << c.text;
}

// The file name is the start time with the milliseconds padded to three digits.
TEST(MeasurementFileText, FileNameFromTheStartTime) {
    EXPECT_EQ(measurementfile::FileName(DateTime(2024, 3, 5, 14, 7, 9, 123)), "2024-03-05_14-07-09_123.txt");
    EXPECT_EQ(measurementfile::FileName(DateTime(2025, 12, 31, 0, 0, 0, 7)), "2025-12-31_00-00-00_007.txt");
}

// The DMM columns appear only when the flag is set, and empty texts still keep their tab.
TEST(MeasurementFileText, HeaderWithAndWithoutMultimeter) {
    EXPECT_EQ(measurementfile::HeaderText("Quelva Controller: SPM3103 2305117", "OWON,SPM3103,2305117,FV:V1.2", true),
              "# Title: \tQuelva Controller: SPM3103 2305117\n"
              "# PSU IDN: \tOWON,SPM3103,2305117,FV:V1.2\n"
              "# date time\tVoltage V\tCurrent A\tFlag DEC\tDMM Value\tDMM Unit\n");
    EXPECT_EQ(measurementfile::HeaderText("", "", false),
              "# Title: \t\n# PSU IDN: \t\n# date time\tVoltage V\tCurrent A\tFlag DEC\n");
}

// Voltage and current get three decimals, and the status is written in decimal (0x41 is 65). The
// DMM value takes its shortest form with E notation, and -0.0001 becomes 0.000 without a sign.
TEST(MeasurementFileText, DataLines) {
    const double t = DateTime(2024, 3, 5, 14, 7, 9);
    const struct {
        TMeasurementRecord record;
        bool hasDmm;
        const char* line;
    } cases[] = {
        {Record(t, 12.3456, 1.5, 0x41, 12.345, "V"), true, "5-3-24 14:07:09\t12.346\t1.500\t65\t12.345\tV\n"},
        {Record(t, 12.3456, 1.5, 0x41, 12.345, "V"), false, "5-3-24 14:07:09\t12.346\t1.500\t65\n"},
        {Record(t, 0, -0.0001, 0x842, 0, ""), true, "5-3-24 14:07:09\t0.000\t0.000\t2114\t0\t\n"},
        {Record(t, 5, 0.25, 0x80, 1.5e-6, "A"), true, "5-3-24 14:07:09\t5.000\t0.250\t128\t1.5E-6\tA\n"},
        {Record(t, 5, 0.25, 0x80, 1e15, "\xCE\xA9"), true, "5-3-24 14:07:09\t5.000\t0.250\t128\t1E15\t\xCE\xA9\n"},
        {Record(t, 5, 0.25, 0x1, -0.00001, "mV"), true, "5-3-24 14:07:09\t5.000\t0.250\t1\t-0.00001\tmV\n"},
        // 1.0005 lies just below the half, 2.0015 just above it.
        {Record(DateTime(2024, 3, 6), 1.0005, 2.0015, 0x42, 999999999999999.0, "kOhm"), true,
         "6-3-24\t1.000\t2.002\t66\t999999999999999\tkOhm\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(measurementfile::DataLine(c.record, c.hasDmm), c.line) << c.line;
}

TEST(MeasurementFileText, RecordsNeverFilledAreLeftOut) {
    const double t = DateTime(2024, 3, 5, 14, 7, 9);
    // The records stamped 0 and 10.0 are dropped, and the two stamped t keep their order.
    const std::vector<TMeasurementRecord> records = {Record(0, 1, 1, 1, 0, ""), Record(t, 1, 2, 1, 0, ""),
                                                     Record(10.0, 9, 9, 9, 0, ""), Record(t, 3, 4, 1, 0, "")};
    EXPECT_EQ(measurementfile::DataText(records, false),
              "5-3-24 14:07:09\t1.000\t2.000\t1\n5-3-24 14:07:09\t3.000\t4.000\t1\n");
}

// Only leading dots become underscores, while slashes and control bytes always do. "../../x"
// becomes "___.._x" because only the first ".." is leading. Empty text becomes "unknown", and
// names are cut to 64 bytes without splitting a UTF-8 sequence.
TEST(MeasurementFileText, DeviceTextsBecomeSafeFolderNames) {
    const struct {
        std::string text;
        std::string folder;
    } cases[] = {
        {"SPM3103", "SPM3103"},
        {"", "unknown"},
        {".", "_"},
        {"..", "__"},
        {"../../x", "___.._x"},
        {"../x", "___x"},
        {".hidden", "_hidden"},
        {"...", "___"},
        {"a..b.", "a..b."},
        {"a\nb\tc\x7F", "a_b_c_"},
        {std::string(100, 'x'), std::string(64, 'x')},
        {std::string(63, 'x') + "\xC2\xB5", std::string(63, 'x')},  // never half a character
    };
    for (const auto& c : cases) EXPECT_EQ(measurementfile::FolderName(c.text), c.folder) << c.text;

    // With the flag set, the model and serial folders go under Measured, and the cleaned path
    // stays inside it. Without the flag the result is Measured alone.
    const std::string folder = measurementfile::Folder("/home/u/data/", true, "../../x", "/etc");
    EXPECT_EQ(folder, "/home/u/data/Measured/___.._x/_etc");
    EXPECT_TRUE(QDir::cleanPath(QString::fromStdString(folder)).startsWith("/home/u/data/Measured/"));
    EXPECT_EQ(measurementfile::Folder("/home/u/data/", false, "SPM3103", "1"), "/home/u/data/Measured");
}

TEST(MeasurementBufferRules, ReadingsBecomeRecords) {
    MeasurementBuffer buffer;
    // An index of -1 means the buffer is empty, and an interval of -1 means recording is off.
    EXPECT_EQ(buffer.MeasurementIndex(), -1);
    EXPECT_FALSE(buffer.Accepts(false, 0, 1, 5000)) << "not connected";
    EXPECT_FALSE(buffer.Accepts(true, -1, 1, 5000)) << "recording off";
    // The first reading of the run is taken at once.
    ASSERT_TRUE(buffer.Accepts(true, 200, 1, 5000));
    // After a record is taken at tick 5000 with interval 200, tick 204999 is refused and 205000 is
    // accepted.
    buffer.Add(Record(1000, 1, 1, 1, 0, ""), 1, 5000);
    EXPECT_FALSE(buffer.Accepts(true, 200, 2, 204999));
    EXPECT_TRUE(buffer.Accepts(true, 200, 2, 205000));
    // With no interval every poll is taken, but each poll only once.
    EXPECT_FALSE(buffer.Accepts(true, 0, 1, 205000));
    EXPECT_TRUE(buffer.Accepts(true, 0, 2, 205000));
    EXPECT_EQ(buffer.MeasurementIndex(), 0);
}

TEST(MeasurementBufferRules, FullAtTheLastSlotAndEmptyAfterTaking) {
    MeasurementBuffer buffer;
    // Filling kSize slots leaves the last index at 3600 and yields 3601 records. Take returns them
    // in order and empties the buffer.
    for (int i = 0; i < MeasurementBuffer::kSize; ++i) {
        EXPECT_FALSE(buffer.Full());
        ASSERT_TRUE(buffer.Add(Record(1000 + i, i, 0, 0, 0, ""), static_cast<std::uint64_t>(i + 1), i));
    }
    EXPECT_TRUE(buffer.Full());
    EXPECT_EQ(buffer.MeasurementIndex(), 3600);
    EXPECT_FALSE(buffer.Add(Record(9000, 0, 0, 0, 0, ""), 9999, 9999)) << "nothing is written outside the buffer";
    const std::vector<TMeasurementRecord> taken = buffer.Take();
    ASSERT_EQ(taken.size(), 3601u);
    EXPECT_EQ(taken.front().Voltage, 0);
    EXPECT_EQ(taken.back().Voltage, 3600);
    EXPECT_TRUE(buffer.Empty());
}

TEST(MeasurementBufferRules, SaveSchedule) {
    MeasurementBuffer buffer;
    // A first save scheduled at 1000 is due only after 67000. The next save then falls 300000
    // later, at 367001.
    buffer.ScheduleFirstSave(1000);
    EXPECT_FALSE(buffer.SaveDue(67000));
    EXPECT_TRUE(buffer.SaveDue(67001));
    buffer.ScheduleNextSave(67001);
    EXPECT_EQ(buffer.NextFlushTick(), 367001);
}
