// ".time" program files: the section "Curve" written and read back, the
// refusals of a load, and the file as an independent reader sees it.
#include "front/programfile.h"
#include "platform/inifile.h"

#include "tests/programsteps.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The file read without the program's INI class: section -> ordered key=value lines.
std::map<std::string, std::vector<std::pair<std::string, std::string>>> ReadIniPlainly(const QString& path) {
    // Keys that come before any header go under the empty section name. Keys keep their file
    // order, and duplicates are kept.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> out;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    std::string section;
    // Trimming each line also drops a trailing \r, so CRLF files read the same.
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const std::string line = raw.trimmed().toStdString();
        // Blank lines and ';' comment lines are skipped.
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            // Creates the entry, so a header without keys still counts as a section in the size
            // and count checks.
            out[section];
        } else if (const auto eq = line.find('='); eq != std::string::npos) {
            out[section].emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    return out;
}

class ProgramFile : public ::testing::Test {
protected:
    // QTemporaryDir removes its folder when the fixture is destroyed, so each test starts empty.
    QTemporaryDir dir;
    QString PathOf(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void WriteText(const QString& path, const char* text) {
        QFile f(path);
        // Truncate makes a second write to the same path replace the old text. The ASSERT only
        // returns from this helper.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    std::vector<TProgramStep> Load(const char* text) {
        const QString path = PathOf("in.time");
        WriteText(path, text);
        ProgramFileRead r = ReadProgramFile(path);
        // A refused load fails the test with the reader's error. The empty vector it then returns
        // makes the size checks fail rather than crash.
        EXPECT_TRUE(r.steps.has_value()) << r.error.toStdString();
        return r.steps.value_or(std::vector<TProgramStep>{});
    }
};

void ExpectStep(const TProgramStep& s, std::int32_t duration, double volts, double amps) {
    EXPECT_EQ(s.Duration, duration);
    // DOUBLE_EQ is used because values come back as millis divided by 1000, e.g. 100 gives 0.1,
    // which may not be exact.
    EXPECT_DOUBLE_EQ(s.Voltage, volts);
    EXPECT_DOUBLE_EQ(s.Current, amps);
}

TEST_F(ProgramFile, ThreeStepsRoundTripAsWholeMillisInKeyOrder) {
    const QString path = PathOf("three.time");
    QString error;
    ASSERT_TRUE(WriteProgramFile(path, {StepOf(10, 5, 0.1), StepOf(0, 0, 0), StepOf(20, 12, 1.5)}, &error))
        << error.toStdString();

    const auto plain = ReadIniPlainly(path);
    // A newly written file holds only the Curve section.
    ASSERT_EQ(plain.size(), 1u);
    using KV = std::vector<std::pair<std::string, std::string>>;
    // Each step writes Duration, Volt and Ampe in that order with a three-digit index, and volts
    // and amps as whole millis: 5 V gives 5000, 0.1 A gives 100.
    EXPECT_EQ(plain.at("Curve"), (KV{{"Duration001", "10"},
                                     {"Volt001", "5000"},
                                     {"Ampe001", "100"},
                                     {"Duration002", "0"},
                                     {"Volt002", "0"},
                                     {"Ampe002", "0"},
                                     {"Duration003", "20"},
                                     {"Volt003", "12000"},
                                     {"Ampe003", "1500"}}));

    const ProgramFileRead back = ReadProgramFile(path);
    ASSERT_TRUE(back.steps);
    ASSERT_EQ(back.steps->size(), 3u);
    ExpectStep((*back.steps)[0], 10, 5, 0.1);
    ExpectStep((*back.steps)[1], 0, 0, 0);
    ExpectStep((*back.steps)[2], 20, 12, 1.5);
}

TEST_F(ProgramFile, ReadingEndsAtTheLastStepWithADuration) {
    // One step.
    std::vector<TProgramStep> one = Load("[curve]\nduration001=10\nVOLT001=5000\nAmpe001=100\n");
    ASSERT_EQ(one.size(), 1u);
    ExpectStep(one[0], 10, 5.0, 0.1);

    // Steps 1 and 5: the missing ones read as -1.
    std::vector<TProgramStep> gaps =
        Load("[Curve]\nDuration001=10\nVolt001=1000\nAmpe001=100\nDuration005=50\nVolt005=5000\nAmpe005=500\n");
    ASSERT_EQ(gaps.size(), 5u);
    for (int i = 1; i <= 3; ++i) ExpectStep(gaps[static_cast<std::size_t>(i)], -1, -0.001, -0.001);
    ExpectStep(gaps[4], 50, 5.0, 0.5);

    // A last step with a rejected duration is dropped; a value that is not an integer reads as -1.
    std::vector<TProgramStep> negative =
        Load("[Curve]\nDuration001=10\nVolt001=abc\nAmpe001=1.5\nDuration002=-3\nVolt002=1000\nAmpe002=100\n");
    ASSERT_EQ(negative.size(), 1u);
    ExpectStep(negative[0], 10, -0.001, -0.001);

    // A last step of 0 s is part of the program: it ends with the output at 0 V.
    std::vector<TProgramStep> trailingZero =
        Load("[Curve]\nDuration001=10\nVolt001=5000\nAmpe001=100\nDuration002=0\nVolt002=0\nAmpe002=0\n");
    ASSERT_EQ(trailingZero.size(), 2u);
    ExpectStep(trailingZero[1], 0, 0, 0);

    // An empty section: two steps of the defaults.
    std::vector<TProgramStep> empty = Load("[Curve]\n");
    ASSERT_EQ(empty.size(), 2u);
    for (const TProgramStep& s : empty) ExpectStep(s, -1, -0.001, -0.001);
}

TEST_F(ProgramFile, LoadRefusesMissingEmptyAndForeignFiles) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        const char* reason;
    };
    // The error names both the reason and the file.
    for (const Case& c : {Case{"missing.time", nullptr, "File not found"},
                          Case{"empty.time", "", "No program"},
                          Case{"other.ini", "[Device]\nAddress=/dev/ttyUSB0\n", "No program"}}) {
        const QString path = PathOf(c.name);
        if (c.text) WriteText(path, c.text);
        const ProgramFileRead r = ReadProgramFile(path);
        EXPECT_FALSE(r.steps) << c.name;
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.reason))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.name))) << r.error.toStdString();
    }
}

TEST_F(ProgramFile, SavingOverALongerProgramKeepsOtherSectionsAndOnlyTheNewSteps) {
    const QString path = PathOf("Quelva-PSU.ini");
    std::vector<TProgramStep> ten;
    for (int i = 1; i <= 10; ++i) ten.push_back(StepOf(i, i, 0.1));
    // A longer program is written first, so the later save must remove steps 4 to 10.
    ASSERT_TRUE(WriteProgramFile(path, ten, nullptr));
    {
        // Other sections are written through IniFile, and Save puts them on disk before the
        // program is saved again.
        IniFile ini(path);
        ini.WriteString(QStringLiteral("Device"), QStringLiteral("Address"), QStringLiteral("/dev/ttyUSB1"));
        ini.WriteInteger(QStringLiteral("Program"), QStringLiteral("WideWindow"), 1);
        ASSERT_TRUE(ini.Save());
    }
    ASSERT_TRUE(WriteProgramFile(path, {StepOf(1, 1, 1), StepOf(2, 2, 2), StepOf(3, 3, 3)}, nullptr));

    const auto plain = ReadIniPlainly(path);
    EXPECT_EQ(plain.at("Device"), (std::vector<std::pair<std::string, std::string>>{{"Address", "/dev/ttyUSB1"}}));
    EXPECT_EQ(plain.at("Program"), (std::vector<std::pair<std::string, std::string>>{{"WideWindow", "1"}}));
    // Three steps of three keys each: nothing is left from the earlier ten.
    EXPECT_EQ(plain.at("Curve").size(), 9u);
    EXPECT_EQ(plain.at("Curve").back().first, "Ampe003");
    // The section comes after the others.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // After the second save, [Curve] stands after [Program].
    EXPECT_GT(text.indexOf("[Curve]"), text.indexOf("[Program]"));

    // The configuration file loads as a program.
    const ProgramFileRead back = ReadProgramFile(path);
    ASSERT_TRUE(back.steps);
    EXPECT_EQ(back.steps->size(), 3u);
}

TEST_F(ProgramFile, AnEmptyProgramWritesNoSection) {
    const QString path = PathOf("none.time");
    // An existing Curve section must be removed while [Other] stays.
    WriteText(path, "[Curve]\nDuration001=5\n[Other]\nKey=1\n");
    ASSERT_TRUE(WriteProgramFile(path, {}, nullptr));
    const auto plain = ReadIniPlainly(path);
    EXPECT_EQ(plain.count("Curve"), 0u);
    EXPECT_EQ(plain.count("Other"), 1u);
}

TEST_F(ProgramFile, NineHundredNinetyNineStepsEndWithKeys999) {
    const QString path = PathOf("long.time");
    // 0.25 A is stored as 250 millis, and the last index, 999, still fits three digits.
    ASSERT_TRUE(WriteProgramFile(path, std::vector<TProgramStep>(999, StepOf(1, 0.5, 0.25)), nullptr));
    const auto plain = ReadIniPlainly(path);
    const auto& curve = plain.at("Curve");
    ASSERT_EQ(curve.size(), 3u * 999u);
    EXPECT_EQ(curve[curve.size() - 3].first, "Duration999");
    EXPECT_EQ(curve[curve.size() - 2].first, "Volt999");
    EXPECT_EQ(curve.back(), (std::pair<std::string, std::string>{"Ampe999", "250"}));
    const ProgramFileRead back = ReadProgramFile(path);
    ASSERT_TRUE(back.steps);
    EXPECT_EQ(back.steps->size(), 999u);
}

TEST(ProgramFileMillis, ValuesAreStoredAsTheNearestWholeMilli) {
    struct Case {
        double value;
        std::int32_t millis;
    };
    // Values round to the nearest milli: 0.0004 gives 0 and 0.0005 gives 1. 1.005 gives 1005
    // although its double lies just below 1.005. Values beyond the int32 range are clamped to its
    // limits.
    for (const Case c : {Case{1.005, 1005}, Case{2.01, 2010}, Case{12.345, 12345}, Case{0.1, 100}, Case{5, 5000},
                         Case{-0.001, -1}, Case{0.0004, 0}, Case{0.0005, 1}, Case{1e12, 2147483647},
                         Case{-1e12, -2147483647 - 1}})
        EXPECT_EQ(ToMillis(c.value), c.millis) << c.value;
}

TEST_F(ProgramFile, AWriteIntoAMissingFolderFailsAndSaysWhy) {
    QString error;
    // The write fails, says why, and leaves no file behind.
    EXPECT_FALSE(WriteProgramFile(PathOf("no/such/folder/x.time"), {StepOf(1, 1, 1)}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(PathOf("no/such/folder/x.time")));
}

}  // namespace
