/*
 * Checks how the system name and board model are read from files under a system root that points
 * at a temporary directory. SetUp creates the etc and device-tree folders and calls SetSystemRoot
 * before any read. TearDown resets the root while the directory still exists. Write replaces a
 * file's whole content on each call.
 */
#include "app/psuosinfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

class OsInfo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath("etc");
        QDir(root.path()).mkpath("sys/firmware/devicetree/base");
        SetSystemRoot(root.path().toStdString());
    }
    void TearDown() override { SetSystemRoot(""); }
    void Write(const char* rel, const std::string& text) {
        QFile f(root.path() + "/" + rel);
        // WriteOnly truncates the file, so each os-release case replaces the previous one instead
        // of appending to it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    QTemporaryDir root;
};

// The PRETTY_NAME value wins over NAME. Double or single quotes and a trailing carriage return are
// removed, the last PRETTY_NAME counts, and a file without one gives an empty name.
TEST_F(OsInfo, OsReleaseNames) {
    struct Case {
        std::string content;
        std::string name;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME=Arch\n", "Arch"},
        {"PRETTY_NAME='Alpine Linux v3.19'\n", "Alpine Linux v3.19"},
        {"PRETTY_NAME=\"First\"\nPRETTY_NAME=\"Second\"\n", "Second"},
        {"NAME=Nothing\n", ""},
        {"PRETTY_NAME=\"Crlf\"\r\n", "Crlf"},
    };
    for (const Case& c : cases) {
        Write("etc/os-release", c.content);
        EXPECT_EQ(ReadOSName(), c.name) << c.content;
    }
}

TEST_F(OsInfo, IssueUsedWithoutOsRelease) {
    Write("etc/issue", "Debian GNU/Linux 12 \\n \\l\n\nsecond line\n");
    EXPECT_EQ(ReadOSName(), "Debian GNU/Linux 12   ");  // name and three blanks
    QFile::remove(root.path() + "/etc/issue");
    // With neither file present the name is a single blank, not an empty string.
    EXPECT_EQ(ReadOSName(), " ");
}

TEST_F(OsInfo, BoardModelWithoutNul) {
    // The 31 bytes end in a NUL, which the stored model leaves out.
    Write("sys/firmware/devicetree/base/model", std::string("Raspberry Pi 4 Model B Rev 1.4\0", 31));
    ReadBoardModel();
    EXPECT_EQ(BoardModel(), "Raspberry Pi 4 Model B Rev 1.4");
    EXPECT_FALSE(ArchitectureLabel().empty());
    EXPECT_LE(ArchitectureLabel().size(), 12u);
    QFile::remove(root.path() + "/sys/firmware/devicetree/base/model");
    // Reading again after the file is gone empties the model instead of keeping the old value.
    ReadBoardModel();
    EXPECT_EQ(BoardModel(), "");
    EXPECT_EQ(ReadFirstLine(root.path().toStdString() + "/missing"), "");
}
}  // namespace
