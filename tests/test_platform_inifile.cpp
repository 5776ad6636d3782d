// The INI file against small files on disk.
#include "platform/inifile.h"

#include "tests/scratchfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <unistd.h>

namespace {

class IniFileTest : public ScratchFileTest {
protected:
    IniFileTest() : ScratchFileTest(QStringLiteral("test.ini")) {}
};

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndSaveCreatesIt) {
    IniFile ini(Path());
    EXPECT_FALSE(ini.ReadError());
    EXPECT_FALSE(ini.SectionExists("Device"));
    EXPECT_EQ(ini.ReadString("Device", "Address", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Device", "Port", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Device", "Reset", true));
    EXPECT_FALSE(QFile::exists(Path()));

    ini.WriteString("Device", "Address", "/dev/ttyUSB0");
    ini.WriteBool("Device", "ResetOnConnect", true);
    ini.WriteInteger("Program", "DefaultWatt", -1000);
    QString error;
    ASSERT_TRUE(ini.Save(&error)) << error.toStdString();
    EXPECT_EQ(ReadRaw(),
              "[Device]\nAddress=/dev/ttyUSB0\nResetOnConnect=1\n\n[Program]\nDefaultWatt=-1000\n");
}

TEST_F(IniFileTest, LookUpIgnoresCaseAndFirstMatchWins) {
    WriteRaw("[Device]\n"
             "Address = /dev/ttyUSB0 \n"
             "ADDRESS=second\n"
             "\n"
             "[device]\n"
             "Address=third\n"
             "Extra=7\n");
    IniFile ini(Path());
    EXPECT_TRUE(ini.SectionExists("DEVICE"));
    EXPECT_EQ(ini.ReadString("DEVICE", "address", ""), "/dev/ttyUSB0");
    // Only the first section of a name counts.
    EXPECT_EQ(ini.ReadString("Device", "Extra", "none"), "none");

    // A write replaces the first key where it stands and keeps its spelling.
    ini.WriteString("device", "address", "new");
    EXPECT_EQ(ini.Text(),
              "[Device]\n"
              "Address=new\n"
              "ADDRESS=second\n"
              "\n"
              "[device]\n"
              "Address=third\n"
              "Extra=7\n");
}

TEST_F(IniFileTest, UntouchedLinesAreKeptAndNewKeysGoAtTheEndOfTheirSection) {
    WriteRaw("; settings\r\n"
             "[Device]\r\n"
             "Port=  9600\r\n"
             "noequals\r\n"
             "# a note\r\n"
             "Speed=1\r\n"
             "\r\n"
             "[Other]\r\n"
             "Kept=a=b;c,d\r\n");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString("Device", "Port", ""), "9600");
    EXPECT_EQ(ini.ReadString("Device", "noequals", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Other", "Kept", ""), "a=b;c,d");

    ini.WriteString("Device", "Address", "x");
    ini.WriteString("Other", "Second", "y");
    ini.WriteString("Fresh", "K", "v");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadRaw(),
              "; settings\n"
              "[Device]\n"
              "Port=  9600\n"
              "noequals\n"
              "# a note\n"
              "Speed=1\n"
              "Address=x\n"
              "\n"
              "[Other]\n"
              "Kept=a=b;c,d\n"
              "Second=y\n"
              "\n"
              "[Fresh]\n"
              "K=v\n");
}

TEST_F(IniFileTest, EraseSectionRemovesEveryCopyWithItsKeys) {
    WriteRaw("[Curve]\nDuration001=5\n[Device]\nA=1\n[curve]\nDuration002=6\n");
    IniFile ini(Path());
    ini.EraseSection("CURVE");
    EXPECT_FALSE(ini.SectionExists("Curve"));
    ini.WriteInteger("Curve", "Duration001", 9);
    EXPECT_EQ(ini.Text(), "[Device]\nA=1\n\n[Curve]\nDuration001=9\n");
}

TEST_F(IniFileTest, BooleansIntegersAndRealsFallBackToTheDefaultOnBadText) {
    WriteRaw("[S]\n"
             "b1=1\nbYes=1yes\nbTrue=true\nb0=0\nbEmpty=\n"
             "i1=42\ni2=-17\ni3=+5\ni4=12abc\ni5=$1A\ni6=99999999999\ni7=\ni8=1.5\n"
             "f1=8.5663516E-8\nf2=-2.5\nf3=1e3\nf4=nan\nf5=inf\nf6=1,5\nf7=0x10\nf8=.5\nf9=2.5x\n");
    IniFile ini(Path());
    struct BoolCase { const char* key; bool def; bool want; };
    for (const BoolCase& c : {BoolCase{"b1", false, true}, BoolCase{"bYes", false, true},
                              BoolCase{"bTrue", true, false}, BoolCase{"b0", true, false},
                              BoolCase{"bEmpty", true, true}, BoolCase{"bEmpty", false, false},
                              BoolCase{"missing", true, true}}) {
        EXPECT_EQ(ini.ReadBool("s", c.key, c.def), c.want) << c.key;
    }
    struct IntCase { const char* key; int want; };
    for (const IntCase& c : {IntCase{"i1", 42}, IntCase{"i2", -17}, IntCase{"i3", 5}, IntCase{"i4", -1},
                             IntCase{"i5", -1}, IntCase{"i6", -1}, IntCase{"i7", -1}, IntCase{"i8", -1}}) {
        EXPECT_EQ(ini.ReadInteger("S", c.key, -1), c.want) << c.key;
    }
    struct RealCase { const char* key; double want; };
    for (const RealCase& c : {RealCase{"f1", 8.5663516e-8}, RealCase{"f2", -2.5}, RealCase{"f3", 1000},
                              RealCase{"f4", -1}, RealCase{"f5", -1}, RealCase{"f6", -1},
                              RealCase{"f7", -1}, RealCase{"f8", 0.5}, RealCase{"f9", -1}}) {
        EXPECT_EQ(ini.ReadFloat("S", c.key, -1), c.want) << c.key;
    }
}

TEST_F(IniFileTest, RealsAreWrittenInTheGeneralFloatText) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {0.001125308852122, "0.001125308852122"},
        {0.000234711863267, "0.000234711863267"},
        {8.5663516e-8, "8.5663516E-8"},
        {1.5, "1.5"},
        {-1, "-1"},
        {0, "0"},
        {100, "100"},
        {2.01, "2.01"},
        {1.0 / 3, "0.333333333333333"},
        {0.00001, "0.00001"},
        {0.000015, "0.000015"},
        {1e-6, "1E-6"},
        {-2.5e-300, "-2.5E-300"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {1234567890123456, "1.23456789012346E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {9.99999999999999e-5, "0.0000999999999999999"},
        {std::numeric_limits<double>::quiet_NaN(), "Nan"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    IniFile ini(Path());
    for (const Case& c : cases) {
        EXPECT_EQ(IniFile::FloatText(c.value), c.text) << c.text;
        ini.WriteFloat("S", "K", c.value);
        if (std::isfinite(c.value)) {
            // The text reads back to the value at 15 significant digits.
            const double back = ini.ReadFloat("S", "K", -1);
            EXPECT_NEAR(back, c.value, std::abs(c.value) * 1e-14) << c.text;
        }
    }
}

TEST_F(IniFileTest, UnreadableFileIsReportedAndNeverOverwritten) {
    // A folder where the file should be cannot be read, whoever runs this.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("test.ini")));
    IniFile ini(Path());
    EXPECT_TRUE(ini.ReadError());
    EXPECT_FALSE(ini.ReadErrorText().isEmpty());
    EXPECT_EQ(ini.ReadString("Device", "Address", "dflt"), "dflt");
    ini.WriteString("Device", "Address", "x");
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(Path()).isDir());
}

TEST_F(IniFileTest, SaveIntoAMissingFolderFails) {
    IniFile ini(dir.filePath(QStringLiteral("nowhere/test.ini")));
    ini.WriteString("Device", "Address", "x");
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("nowhere"))) << error.toStdString();
}

TEST_F(IniFileTest, FailedSaveSaysWhyAndLeavesTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    WriteRaw("[Device]\nAddress=old\n");
    IniFile ini(Path());
    ini.WriteString("Device", "Address", "new");
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_TRUE(error.contains(Path())) << error.toStdString();
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ReadRaw(), "[Device]\nAddress=old\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"test.ini"});
}

TEST_F(IniFileTest, SavedFileReadsBackTheSameValues) {
    {
        IniFile ini(Path());
        ini.WriteString("Device", "Address", "/dev/ttyACM0");
        ini.WriteString("Device", "InitString0", "");
        ini.WriteBool("Device", "LinuxLockPort", false);
        ini.WriteFloat("Program", "ThermCoefC", 8.5663516e-8);
        ini.WriteInteger("Program", "DisplaysFontSize", 32);
        ASSERT_TRUE(ini.Save());
    }
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString("device", "address", ""), "/dev/ttyACM0");
    EXPECT_TRUE(ini.KeyExists("Device", "InitString0"));
    EXPECT_EQ(ini.ReadString("Device", "InitString0", "dflt"), "");
    EXPECT_TRUE(ini.ReadBool("Device", "LinuxLockPort", true) == false);
    EXPECT_EQ(ini.ReadFloat("Program", "ThermCoefC", 0), 8.5663516e-8);
    EXPECT_EQ(ini.ReadInteger("Program", "DisplaysFontSize", 0), 32);
}

}  // namespace
