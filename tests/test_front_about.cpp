// The About box: its text piece by piece, the facts gathered afresh at each
// opening, and the box opening only after the menu's click has returned.
#include "app/cmdline.h"
#include "gui/operatorprompt.h"
#include "app/psuosinfo.h"
#include "app/versioninfo.h"
#include "front/abouttext.h"
#include "front/psufrontpf.h"
#include "gui/widgetset.h"
#include "tests/eventwait.h"
#include "tests/windowprobe.h"

#include "ui_TPsuFrontpF.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Every field is set to a distinct non-empty value, so each piece can be found in its place in the
// text.
AboutFacts KnownFacts() {
    AboutFacts f;
    f.description = "Quelva PSU Control";
    f.fileVersion = "1.2.3.4";
    f.buildDate = "2026-01-02 at 03:04:05";
    f.company = "Brindlewick";
    f.copyright = "Copyright (C) Brindlewick";
    f.trademarks = "Quelva";
    f.guiLibrary = "Qt 6.4.2";
    f.compiler = "GNU 12.2.0";
    f.target = "aarch64 - Linux";
    f.widgetSet = "xcb";
    f.buildLibc = "2.36";
    f.buildOptions = " 64b VFP";
    f.systemName = "Linux";
    f.machine = "aarch64";
    f.kernelRelease = "6.1.0-rpi7";
    f.architecture = "ARM64";
    f.boardModel = "Raspberry Pi 5 Model B Rev 1.0";
    f.osName = "Debian GNU/Linux 12 (bookworm)";
    f.libc = "2.36";
    f.desktop = "LXDE";
    f.session = "x11";
    f.help = "Command line options: \n -v  show version";
    return f;
}

// Empty lines are kept. A trailing '\n' gives a final empty element, and text without '\n' gives
// one element.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Sets or unsets an environment variable for one test, then restores it.
class ScopedEnv {
public:
    // The old value is saved only if the variable was set. A null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Puts back the saved value, or unsets the variable if it was not set before.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The help text's own '\n' splits it into two lines, after a blank line and a line holding one
// symbol.
TEST(AboutText, EveryPieceInItsPlace) {
    const std::vector<std::string> expected = {
        "Quelva PSU Control",
        "",
        "Version:",
        "1.2.3.4 Build 2026-01-02 at 03:04:05",
        "Brindlewick",
        "Copyright (C) Brindlewick",
        "Quelva",
        "",
        "Compiled:",
        "Qt 6.4.2, GNU 12.2.0, aarch64 - Linux",
        "Widget: xcb, libc: 2.36",
        " 64b VFP",
        "",
        "Machine: Linux aarch64",
        "ARM64 Raspberry Pi 5 Model B Rev 1.0",
        "Kernel: 6.1.0-rpi7, Debian GNU/Linux 12 (bookworm), libc: 2.36",
        "LXDE @ x11",
        "",
        "\u26A0",
        "Command line options: ",
        " -v  show version",
    };
    EXPECT_EQ(Lines(AboutText(KnownFacts())), expected);
}

// Empty or placeholder facts keep the layout at 21 lines. An empty board model leaves "ARM64 "
// with its space, and empty desktop and session leave " @ ".
TEST(AboutText, MissingInformationKeepsTheLines) {
    AboutFacts f = KnownFacts();
    f.description = f.company = f.copyright = f.trademarks = "N/A";
    f.fileVersion = "Not available";
    f.boardModel.clear();
    f.desktop.clear();
    f.session.clear();
    const std::vector<std::string> lines = Lines(AboutText(f));
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "N/A");
    EXPECT_EQ(lines[3], "Not available Build 2026-01-02 at 03:04:05");
    EXPECT_EQ(lines[4], "N/A");
    EXPECT_EQ(lines[14], "ARM64 ");
    EXPECT_EQ(lines[16], " @ ");
}

class AboutFactsOfThisMachine : public ::testing::Test {
protected:
    // System files are read under a temporary root whose device-tree directory starts empty.
    // TearDown sets the root back to "".
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath("sys/firmware/devicetree/base");
        SetSystemRoot(root.path().toStdString());
    }
    void TearDown() override { SetSystemRoot(""); }
    void WriteModel(const std::string& text) {
        QFile f(root.path() + "/sys/firmware/devicetree/base/model");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    // Gathers fresh facts on every call, so changes to the environment or files between calls show
    // up.
    static std::string Line(int n) { return Lines(AboutText(CurrentAboutFacts())).at(static_cast<std::size_t>(n)); }
    QTemporaryDir root;
};

TEST_F(AboutFactsOfThisMachine, VersionRecordBuildAndHelp) {
    const std::string text = AboutText(CurrentAboutFacts());
    const std::vector<std::string> lines = Lines(text);
    EXPECT_EQ(lines[0], DescriptionText());
    EXPECT_EQ(lines[3], FileVersionText() + " Build " + BuildDateText());
    EXPECT_EQ(lines[9], LclVersionText() + ", " + CompilerVersionText() + ", " + TargetPlatformText());
    EXPECT_EQ(lines[10].rfind("Widget: " + WidgetSetName() + ", libc: 2.", 0), 0u) << lines[10];
    EXPECT_EQ(lines[13].rfind("Machine: Linux ", 0), 0u) << lines[13];
    EXPECT_NE(lines[15].find(", libc: " + LibcVersion()), std::string::npos) << lines[15];
    // The text must end with a blank line, the symbol line and CommandLineHelp exactly.
    const std::string tail = std::string("\n\n\u26A0\n") + CommandLineHelp;
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(AboutFactsOfThisMachine, DesktopAndSessionReadAtEachOpening) {
    struct Case {
        const char* desktop;
        const char* session;
        std::string line;
    };
    const Case cases[] = {
        {"GNOME", "wayland", "GNOME @ wayland"},
        {nullptr, nullptr, " @ "},
        {"KDE", nullptr, "KDE @ "},
        {nullptr, "x11", " @ x11"},
    };
    // Each ScopedEnv lives for one iteration, so both variables are restored before the next case;
    // nullptr unsets them.
    for (const Case& c : cases) {
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", c.desktop);
        ScopedEnv session("XDG_SESSION_TYPE", c.session);
        EXPECT_EQ(Line(16), c.line);
    }
}

TEST_F(AboutFactsOfThisMachine, BoardModelReadAtEachOpening) {
    const std::string without = Line(14);  // no device-tree model on this root
    EXPECT_EQ(without, ArchitectureLabel() + " ");
    // The model is written with a trailing NUL, 17 bytes in all. The expected line has no NUL, so
    // reading drops it.
    WriteModel(std::string("Test Board Rev 2\0", 17));
    EXPECT_EQ(Line(14), ArchitectureLabel() + " Test Board Rev 2");
}

// The handler replaces the real dialog and answers Ok. trigger returns before any prompt, so the
// box is shown later from the event loop. The window is destroyed in the inner scope before the
// handler is cleared.
TEST(AboutBox, OpensAfterTheMenuClickHasReturned) {
    std::vector<PromptRequest> shown;
    SetPromptHandler([&](const PromptRequest& r) {
        shown.push_back(r);
        return PromptAnswer::Ok;
    });
    {
        TPsuFrontpF window;
        UiOf(window)->aboutmn->trigger();
        EXPECT_TRUE(shown.empty());  // posted, not shown from inside the menu
        ASSERT_TRUE(WaitUntil([&] { return !shown.empty(); }));
        // Gives a second prompt time to appear, so the size check proves the box opened only once.
        ProcessFor(20);
    }
    SetPromptHandler({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(shown[0].buttons, PromptButtons::Ok);
    EXPECT_EQ(shown[0].title, "");
    EXPECT_EQ(shown[0].text, AboutText(CurrentAboutFacts()));
}

}  // namespace
