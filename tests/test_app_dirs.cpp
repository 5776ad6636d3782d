/*
 * Tests the folder setup and the shared state's start values and containers: InitFolders runs
 * under chosen HOME, TEMP, TMP and TMPDIR values and its DataDir and ConfigDir are compared,
 * MakeFolders is checked for folders closed to group and others, then the chart history, the
 * command mailbox, the status bits and the record unit cut are checked. EnvGuard restores the
 * environment and reruns InitFolders, so later tests see folders derived from the real environment
 * again.
 */
#include "app/psucommon.h"
#include "app/psudirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets environment variables for one test and restores them after.
class EnvGuard {
public:
    // Only the first Set of a name saves its earlier value (nullopt when it was unset), so setting
    // a name twice still restores the value from before the guard; a null value unsets the
    // variable.
    void Set(const char* name, const char* value) {
        if (saved_.count(name) == 0) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Every saved name is put back before InitFolders reruns, because the folders were derived
    // from the changed variables.
    ~EnvGuard() {
        for (auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        InitFolders();
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// One environment and the folder expected to stand for home; a null pointer leaves a variable
// unset, an empty string sets it empty.
struct DirCase {
    const char* home;
    const char* temp;
    const char* tmp;
    const char* tmpdir;
    const char* expectedHome;
};

TEST(Folders, DerivedFromHomeOrTemporaryFolder) {
    // The cases show the order: a non-empty HOME wins, then TEMP, TMP and TMPDIR in turn, with one
    // trailing slash added when missing; with all empty, /tmp/. In the fourth case HOME and TEMP
    // are empty, so TMP "/t2/" gives "/t2/" with its slash not doubled.
    const DirCase cases[] = {
        {"/home/u", nullptr, nullptr, nullptr, "/home/u/"},
        {"/home/u/", nullptr, nullptr, nullptr, "/home/u/"},
        {"", "/t1", "/t2", "/t3", "/t1/"},
        {"", "", "/t2/", "/t3", "/t2/"},
        {nullptr, nullptr, nullptr, "/t3", "/t3/"},
        {"", "", "", "", "/tmp/"},
    };
    for (const DirCase& c : cases) {
        // A fresh guard per case puts the environment back before the next case.
        EnvGuard env;
        env.Set("HOME", c.home);
        env.Set("TEMP", c.temp);
        env.Set("TMP", c.tmp);
        env.Set("TMPDIR", c.tmpdir);
        InitFolders();
        const std::string home = c.expectedHome;
        EXPECT_EQ(DataDir, home + "brindlewick/Quelva-PSU/");
        EXPECT_EQ(ConfigDir, home + ".config/brindlewick/Quelva-PSU/");
        // The timing values are checked after each call too: 80 and 10 whichever folder was
        // chosen.
        EXPECT_EQ(PollInterval.load(), 80);
        EXPECT_EQ(IdleSleep.load(), 10);
    }
}

TEST(Folders, PrivateUnderSharedTemporaryFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    EnvGuard env;
    // With HOME empty the folders fall under TEMP, here a fresh temporary folder.
    env.Set("HOME", "");
    env.Set("TEMP", tmp.path().toUtf8().constData());
    InitFolders();
    ASSERT_TRUE(MakeFolders(DataDir + "Measured/"));
    // The vendor folder, the data folder and the Measured folder below it must each exist and give
    // no read or write permission to group or others.
    for (const std::string& p : {tmp.path().toStdString() + "/brindlewick", DataDir, DataDir + "Measured"}) {
        QFileInfo info(QString::fromStdString(p));
        ASSERT_TRUE(info.isDir()) << p;
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions()) << p;
    }
}

TEST(SharedState, StartValues) {
    EXPECT_TRUE(HasDmm.load());
    EXPECT_EQ(MaxVoltage.load(), 0);
    EXPECT_EQ(MaxCurrent.load(), 0);
    EXPECT_EQ(MaxPower.load(), 0);
    EXPECT_EQ(RecvTimeout.load(), 1000);
    EXPECT_DOUBLE_EQ(DmmMul.load(), 1.0);
}

// One more append than the history holds must drop the oldest sample; after Clear the count is
// zero and At(0) reads as a zeroed sample.
TEST(SharedState, ChartHistoryDropsOldest) {
    ChartHistoryBuffer& h = ChartHistory();
    h.Clear();
    for (int i = 1; i <= ChartHistorySize + 1; ++i) h.Append(TChartSample{0, double(i), 0, 0, 0, 0});
    EXPECT_EQ(h.SampleCount(), 8194);
    EXPECT_EQ(h.At(0).Voltage, 8194.0);
    EXPECT_EQ(h.At(ChartHistorySize - 1).Voltage, 2.0);  // sample 1 was dropped
    h.Clear();
    EXPECT_EQ(h.SampleCount(), 0);
    EXPECT_EQ(h.At(0).Voltage, 0.0);
}

TEST(SharedState, MailboxKeepsCommandsAndReplacesPendingSetpoint) {
    CommandMailbox box;
    ManualMeasure = false;
    // An empty box with ManualMeasure off hands out a poll; with it on, tcIdle instead.
    EXPECT_EQ(box.Take().Code, tcPoll);
    box.Put(tcSendNoReply, "volt 1.000;curr 0.100;output 0", true);
    box.Put(tcSendQuery, "*IDN?");
    box.Put(tcSendNoReply, "volt 2.000;curr 0.100;output 1", true);
    // The operator's command keeps its place before the newer set-point.
    EXPECT_EQ(box.Take().Text, "*IDN?");
    // Only one set-point is left, the newer text, and then the box is empty.
    QueuedCommand setpoint = box.Take();
    EXPECT_EQ(setpoint.Code, tcSendNoReply);
    EXPECT_EQ(setpoint.Text, "volt 2.000;curr 0.100;output 1");
    EXPECT_EQ(box.Size(), 0u);
    ManualMeasure = true;
    EXPECT_EQ(box.Take().Code, tcIdle);
    ManualMeasure = false;
}

TEST(SharedState, StatusWordAndInvalidValue) {
    // Only the exact marker value counts as invalid; half a unit below it does not.
    EXPECT_TRUE(IsInvalidValue(-268000000.0));
    EXPECT_FALSE(IsInvalidValue(-268000000.5));
    EXPECT_EQ(stCV | stOutputOn, 0x41u);
    EXPECT_EQ(stCC | stOutputOn, 0x42u);
}

TEST(SharedState, RecordUnitCutAtCharacterBoundary) {
    TMeasurementRecord r;
    // A unit that fits is kept whole.
    SetRecordUnit(r, "kOhm");
    EXPECT_STREQ(r.DmmUnit, "kOhm");
    SetRecordUnit(r, "mVV\xC2\xB5");  // 5 bytes: the µ would be split, so it goes whole
    EXPECT_STREQ(r.DmmUnit, "mVV");
    // Cut to 3 bytes, "ab" remains, since the third byte would start the two-byte µ.
    EXPECT_EQ(CutUtf8("ab\xC2\xB5", 3), "ab");
}
}  // namespace
