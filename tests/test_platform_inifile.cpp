// The INI file against small files on disk.
#include "platform/inifile.h"

#include "tests/scratchfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Each test works on its own scratch file named test.ini; the tests reach it through Path(),
// ReadRaw() and WriteRaw() from ScratchFileTest.
class IniFileTest : public ScratchFileTest {
protected:
    IniFileTest() : ScratchFileTest(QStringLiteral("test.ini")) {}
};

// A file that does not exist is not a read error: every read returns its default, and nothing
// touches the disk until Save.
TEST_F(IniFileTest, MissingFileReadsAsEmptyAndSaveCreatesIt) {
    IniFile ini(Path());
    EXPECT_FALSE(ini.ReadError());
    EXPECT_FALSE(ini.SectionExists("Device"));
    EXPECT_EQ(ini.ReadString("Device", "Address", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Device", "Port", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Device", "Reset", true));
    // Constructing and reading must not create the file; only the Save below does.
    EXPECT_FALSE(QFile::exists(Path()));

    ini.WriteString("Device", "Address", "/dev/ttyUSB0");
    ini.WriteBool("Device", "ResetOnConnect", true);
    ini.WriteInteger("Program", "DefaultWatt", -1000);
    QString error;
    ASSERT_TRUE(ini.Save(&error)) << error.toStdString();
    // The expected text shows the saved layout: keys stay in the order they were written, booleans
    // become 1, and a blank line comes before each section after the first.
    EXPECT_EQ(ReadRaw(),
              "[Device]\nAddress=/dev/ttyUSB0\nResetOnConnect=1\n\n[Program]\nDefaultWatt=-1000\n");
}

// This file repeats the key Address and the section Device in other cases, and pads one key and
// value with spaces, which a read trims away.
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
    // Text() shows the content held in memory without saving. The rewritten line loses its spaces
    // around "=", while the second ADDRESS and the [device] copy stay untouched.
    EXPECT_EQ(ini.Text(),
              "[Device]\n"
              "Address=new\n"
              "ADDRESS=second\n"
              "\n"
              "[device]\n"
              "Address=third\n"
              "Extra=7\n");
}

// The input uses CRLF endings and has lines that are not keys. The save keeps every line but
// writes LF endings only.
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
    // A line without "=" is not a key, so the read falls back to its default.
    EXPECT_EQ(ini.ReadString("Device", "noequals", "dflt"), "dflt");
    // The value is split at the first "=" only, so later "=", ";" and "," stay part of it.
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

// Both spellings of Curve go with their keys. The write afterwards builds a fresh section at the
// end.
TEST_F(IniFileTest, EraseSectionRemovesEveryCopyWithItsKeys) {
    WriteRaw("[Curve]\nDuration001=5\n[Device]\nA=1\n[curve]\nDuration002=6\n");
    IniFile ini(Path());
    ini.EraseSection("CURVE");
    EXPECT_FALSE(ini.SectionExists("Curve"));
    ini.WriteInteger("Curve", "Duration001", 9);
    // A blank line is put before the new section even though the input had none between its
    // sections.
    EXPECT_EQ(ini.Text(), "[Device]\nA=1\n\n[Curve]\nDuration001=9\n");
}

// These cases fix the rules. "1yes" reads true and "true" reads false. An empty value, quoted or
// not, gives the default. For reals, a trailing character, a comma, hex, nan and inf give the
// default, while ".5" and a quoted number are accepted.
TEST_F(IniFileTest, BooleansAndRealsFallBackToTheDefaultOnBadText) {
    WriteRaw("[S]\n"
             "b1=1\nbYes=1yes\nbTrue=true\nb0=0\nbEmpty=\nbQuoted=\"1\"\nbQuotedEmpty=\"\"\n"
             "f1=8.5663516E-8\nf2=-2.5\nf3=1e3\nf4=nan\nf5=inf\nf6=1,5\nf7=0x10\nf8=.5\nf9=2.5x\nf10=\"2.5\"\n");
    IniFile ini(Path());
    struct BoolCase { const char* key; bool def; bool want; };
    for (const BoolCase& c : {BoolCase{"b1", false, true}, BoolCase{"bYes", false, true},
                              BoolCase{"bTrue", true, false}, BoolCase{"b0", true, false},
                              BoolCase{"bEmpty", true, true}, BoolCase{"bEmpty", false, false},
                              BoolCase{"bQuoted", false, true}, BoolCase{"bQuotedEmpty", true, true},
                              BoolCase{"missing", true, true}}) {
        // The section is looked up as lowercase "s" against "[S]", so the case-blind match is
        // exercised here as well.
        EXPECT_EQ(ini.ReadBool("s", c.key, c.def), c.want) << c.key;
    }
    // The runtime also reads "nan" and "inf"; a coefficient that is not a
    // finite number is taken as missing here.
    struct RealCase { const char* key; double want; };
    for (const RealCase& c : {RealCase{"f1", 8.5663516e-8}, RealCase{"f2", -2.5}, RealCase{"f3", 1000},
                              RealCase{"f4", -1}, RealCase{"f5", -1}, RealCase{"f6", -1},
                              RealCase{"f7", -1}, RealCase{"f8", 0.5}, RealCase{"f9", -1},
                              RealCase{"f10", 2.5}}) {
        EXPECT_EQ(ini.ReadFloat("S", c.key, -1), c.want) << c.key;
    }
}

// Hex may start with $, 0x, 0X or x, & is octal and % is binary, and a sign may only come before
// the prefix. Worked examples: "&17" is 1*8+7=15, and "$80000000" is 2147483648, which wraps to
// -2147483648 because unsigned 32-bit text is taken as its int bit pattern.
TEST_F(IniFileTest, IntegersAreReadInTheRuntimesForms) {
    // What the Pascal runtime's TIniFile.ReadInteger gives with the default 7.
    struct Case { QByteArray text; int want; };
    const Case cases[] = {
        {"42", 42}, {"-17", -17}, {"+5", 5}, {"00012", 12}, {"0", 0}, {" 5 ", 5}, {"5\t", 5},
        {"$1A", 26}, {"-$1A", -26}, {"+$1A", 26}, {"0x1A", 26}, {"0X1a", 26}, {"-0x1A", -26}, {"x1A", 26},
        {"&17", 15}, {"%101", 5},
        {"$7FFFFFFF", 2147483647}, {"$80000000", -2147483648}, {"$FFFFFFFF", -1}, {"-$80000000", -2147483648},
        {"%11111111111111111111111111111111", -1}, {"&37777777777", -1},
        {"2147483647", 2147483647}, {"-2147483648", -2147483648},
        {"\"24\"", 24}, {"'24'", 24}, {"\"$1A\"", 26}, {"\" 5\"", 5}, {"\"5 \"", 7}, {"\"24'", 7},
        {"+-5", 7}, {"-+5", 7}, {"--5", 7}, {"++5", 7}, {"- 5", 7}, {"$-1A", 7}, {"$ 1A", 7}, {"0x-1", 7},
        {"12abc", 7}, {"0b101", 7}, {"1.5", 7}, {"1e3", 7}, {"1_000", 7}, {"#5", 7},
        {"", 7}, {"$", 7}, {"0x", 7}, {"&", 7}, {"%", 7},
        // The runtime wraps these into the int range (1215752191, -2147483648,
        // 2147483647, 0, 1): out of range is taken as not a number.
        {"99999999999", 7}, {"2147483648", 7}, {"-2147483649", 7}, {"$100000000", 7}, {"-$FFFFFFFF", 7},
    };
    QByteArray text = "[S]\n";
    // One key per case, named i0, i1 and so on, so a lookup failure points at a single input text.
    for (std::size_t i = 0; i < std::size(cases); ++i) text += "i" + QByteArray::number(i) + "=" + cases[i].text + "\n";
    WriteRaw(text);
    IniFile ini(Path());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The failure message prints the raw text of the case, because the key name alone does not
        // show the input.
        EXPECT_EQ(ini.ReadInteger("S", QStringLiteral("i%1").arg(i), 7), cases[i].want) << cases[i].text.toStdString();
    }
}

// Spaces around the value are trimmed before the quotes are looked at, so " '115200' " gives
// 115200. Spaces inside the quotes stay, and only a matching pair at both ends is removed.
TEST_F(IniFileTest, OnePairOfMatchingQuotesIsStrippedFromAText) {
    WriteRaw("[Device]\n"
             "Address=\"/dev/ttyQ7\"\n"
             "Port= '115200' \n"
             "a=\"\n"
             "b=\"\"\n"
             "c=\"x'\n"
             "d=\" x \"\n"
             "e=\"\"x\"\"\n"
             "f=x\"\n"
             "g=\x01x\x02\n"
             "h=\xC2\xA0x\xC2\xA0\n");
    IniFile ini(Path());
    struct Case { const char* key; QString want; };
    for (const Case& c : {Case{"Address", "/dev/ttyQ7"}, Case{"Port", "115200"}, Case{"a", "\""}, Case{"b", ""},
                          Case{"c", "\"x'"}, Case{"d", " x "}, Case{"e", "\"x\""}, Case{"f", "x\""},
                          // control characters are trimmed, a no-break space is not
                          Case{"g", "x"}, Case{"h", QStringLiteral("\u00A0x\u00A0")}}) {
        EXPECT_EQ(ini.ReadString("Device", c.key, "dflt"), c.want) << c.key;
    }
}

// Names inside the brackets are not trimmed, so "[ Program ]" and "[Program ]" do not match.
// Whitespace around the whole header line is trimmed, so "  [Program]  " does.
TEST_F(IniFileTest, SectionAndKeyNamesMatchAsTheRuntimeMatchesThem) {
    WriteRaw("[ Program ]\nA=1\n"
             "[Program ]\nB=2\n"
             "[DEV\xC4\xB0" "CE]\nX=1\n"
             "  [Program]  \nC=3\nAddre\xC5\xBFs=long s\n");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString("Program", "A", "-"), "-");
    EXPECT_EQ(ini.ReadString("Program", "B", "-"), "-");
    EXPECT_EQ(ini.ReadString("Program", "C", "-"), "3");
    // Only A to Z are matched without regard to case.
    EXPECT_EQ(ini.ReadString("Device", "X", "-"), "-");
    // The key is spelled with a long s, U+017F, which must not fold to a plain s.
    EXPECT_EQ(ini.ReadString("Program", "Address", "-"), "-");
}

// The file starts with a byte order mark and holds Latin-1 and invalid UTF-8 bytes; those lines
// must survive a load and save byte for byte.
TEST_F(IniFileTest, BytesThatAreNotOursComeBackAsTheyWere) {
    const QByteArray bom = "\xEF\xBB\xBF";
    WriteRaw(bom + "; caf\xE9 comment\n"
             "[Program]\n"
             "DisplaysFontSize=24\n"
             "[Other]\n"
             "K=v\xE9l\n"
             "\xFF\xFE junk\n");
    IniFile ini(Path());
    // The mark does not hide the first section.
    EXPECT_EQ(ini.ReadInteger("Program", "DisplaysFontSize", 32), 24);
    // This rewrites a key in the first section, the one right after the byte order mark.
    ini.WriteInteger("Program", "DisplaysFontSize", 28);
    ini.WriteString("Other", "New", QStringLiteral("\u00E9"));
    ASSERT_TRUE(ini.Save());
    // The new key goes after the junk line, the last line of [Other], and its é is written as
    // UTF-8 C3 A9.
    EXPECT_EQ(ReadRaw(), bom + "; caf\xE9 comment\n"
                       "[Program]\n"
                       "DisplaysFontSize=28\n"
                       "[Other]\n"
                       "K=v\xE9l\n"
                       "\xFF\xFE junk\n"
                       "New=\xC3\xA9\n");
}

// FloatText uses at most 15 significant digits, rounded. It switches to the E form, with no plus
// sign and no leading zeros, when the decimal exponent is below -5 or at least 15. So 0.00001 and
// 9.99999999999999e-5 (exponent -5) stay plain, while 1e-6 becomes "1E-6" and 1e15 becomes "1E15".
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
        // Writing the same key each time replaces its value in place.
        ini.WriteFloat("S", "K", c.value);
        // Only finite values are read back, because ReadFloat returns the default for Nan and Inf.
        if (std::isfinite(c.value)) {
            // The text reads back to the value at 15 significant digits.
            const double back = ini.ReadFloat("S", "K", -1);
            // The tolerance is relative, so the zero case must match exactly.
            EXPECT_NEAR(back, c.value, std::abs(c.value) * 1e-14) << c.text;
        }
    }
}

// A path that cannot be read marks a read error. A later Save must then refuse, rather than
// overwrite what stands there with only the new keys.
TEST_F(IniFileTest, UnreadableFileIsReportedAndNeverOverwritten) {
    // Things that stand where the file should be and cannot be read, whoever
    // runs this: a folder, and a socket, which a save could replace.
    struct Case {
        const char* what;
        // Both function pointers take plain lambdas, which convert to them because they capture
        // nothing.
        bool (*make)(const QString& path);
        bool (*stillThere)(const QString& path);
        int entriesLeft;  // what the folder lists besides folders: the socket, no temporary file
    };
    const Case cases[] = {
        {"folder", [](const QString& path) { return QDir().mkdir(path); },
         [](const QString& path) { return QFileInfo(path).isDir(); }, 0},
        {"socket",
         [](const QString& path) {
             const QByteArray name = QFile::encodeName(path);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // sun_path must also hold the terminating zero, which the zeroed address supplies. A
             // temporary path too long for it makes the case fail at the ASSERT.
             if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) return false;
             std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             // bind creates the socket's file entry, and that entry stays after the descriptor is
             // closed.
             const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             if (fd >= 0) ::close(fd);
             return bound;
         },
         [](const QString& path) {
             struct stat st {};
             // lstat looks at the entry at the path itself, so the check sees the socket it
             // created.
             return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
         },
         1},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder, removed when the iteration ends.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("test.ini"));
        ASSERT_TRUE(c.make(path)) << c.what;
        IniFile ini(path);
        EXPECT_TRUE(ini.ReadError()) << c.what;
        EXPECT_FALSE(ini.ReadErrorText().isEmpty()) << c.what;
        EXPECT_EQ(ini.ReadString("Device", "Address", "dflt"), "dflt") << c.what;
        ini.WriteString("Device", "Address", "x");
        QString error;
        EXPECT_FALSE(ini.Save(&error)) << c.what;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot read ") + path)) << error.toStdString();
        EXPECT_TRUE(c.stillThere(path)) << c.what;
        // The flag Files skips the folder case's directory, and System lists the socket. Any
        // further entry would be a temporary file left behind by the refused save.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), c.entriesLeft) << c.what;
    }
}

TEST_F(IniFileTest, SaveIntoAMissingFolderFails) {
    // The folder nowhere does not exist, so the save cannot create its file, and its error names
    // that folder.
    IniFile ini(dir.filePath(QStringLiteral("nowhere/test.ini")));
    ini.WriteString("Device", "Address", "x");
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("nowhere"))) << error.toStdString();
}

TEST_F(IniFileTest, FailedSaveSaysWhyAndLeavesTheOldFile) {
    WriteRaw("[Device]\nAddress=old\n");
    IniFile ini(Path());
    ini.WriteString("Device", "Address", "a new address longer than the file may grow");
    // A file size limit fails the write as a full disk would, for root too.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
    // process.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // A limit of 16 bytes is smaller than the new content, so the save fails partway through the
    // write.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool savedOk = ini.Save(&error);
    // The limit and handler are restored before any check, so that a failed check cannot leave
    // them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    EXPECT_FALSE(savedOk);
    EXPECT_TRUE(error.contains(Path())) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << error.toStdString();
    // The old content is intact, and test.ini is the only file left, so a failed save neither
    // truncates the file nor leaves a temporary one.
    EXPECT_EQ(ReadRaw(), "[Device]\nAddress=old\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"});
}

TEST_F(IniFileTest, SavedFileReadsBackTheSameValues) {
    {
        // This scope saves and drops the first object, so the second one reads only what reached
        // the disk.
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
    // A key written with an empty value still exists, and reading it gives the empty text, not the
    // default.
    EXPECT_TRUE(ini.KeyExists("Device", "InitString0"));
    EXPECT_EQ(ini.ReadString("Device", "InitString0", "dflt"), "");
    // The default is true, so reading false proves the stored 0 was parsed.
    EXPECT_TRUE(ini.ReadBool("Device", "LinuxLockPort", true) == false);
    // Exact equality holds because "8.5663516E-8" parses back to the same double as the literal.
    EXPECT_EQ(ini.ReadFloat("Program", "ThermCoefC", 0), 8.5663516e-8);
    EXPECT_EQ(ini.ReadInteger("Program", "DisplaysFontSize", 0), 32);
}

}  // namespace
