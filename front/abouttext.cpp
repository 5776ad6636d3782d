/*
 * Gathers the program's version and build facts and the running machine's facts into AboutFacts,
 * and formats them as the About box text. CurrentAboutFacts reads the system afresh on each call,
 * while AboutText only joins strings, so the text can be checked with made-up facts.
 */
#include "front/abouttext.h"

#include "app/cmdline.h"
#include "app/psuosinfo.h"
#include "app/versioninfo.h"
#include "gui/widgetset.h"

#include <sys/utsname.h>

#include <string_view>

namespace {
// At most 64 characters of a uname field, whatever the field's size.
std::string UnameField(const char* field) { return std::string(field, std::string_view(field).substr(0, 64).size()); }

// Decided at compile time; empty when the program was not built against glibc.
std::string BuildLibcVersion() {
#if defined(__GLIBC__) && defined(__GLIBC_MINOR__)
    return std::to_string(__GLIBC__) + "." + std::to_string(__GLIBC_MINOR__);
#else
    return std::string();
#endif
}
}  // namespace

AboutFacts CurrentAboutFacts() {
    // Runs at the start of every call, ahead of the BoardModel() read further down.
    ReadBoardModel();
    AboutFacts f;
    f.description = DescriptionText();
    f.fileVersion = FileVersionText();
    f.buildDate = BuildDateText();
    f.company = CompanyText();
    f.copyright = CopyrightText();
    f.trademarks = TrademarksText();
    f.guiLibrary = LclVersionText();
    f.compiler = CompilerVersionText();
    f.target = TargetPlatformText();
    f.widgetSet = WidgetSetName();
    f.buildLibc = BuildLibcVersion();
    f.buildOptions = BuildOptionsText();
    struct utsname kernel {};
    // If uname fails, the three kernel fields stay empty and their places in the text are left
    // blank.
    if (uname(&kernel) == 0) {
        f.systemName = UnameField(kernel.sysname);
        f.machine = UnameField(kernel.machine);
        f.kernelRelease = UnameField(kernel.release);
    }
    f.architecture = ArchitectureLabel();
    f.boardModel = BoardModel();
    f.osName = ReadOSName();
    f.libc = LibcVersion();
    f.desktop = DesktopName();
    f.session = SessionType();
    f.help = CommandLineHelp;
    return f;
}

// Every field is placed in fixed order with its separators, so an empty field still leaves its
// commas, spaces or blank line.
std::string AboutText(const AboutFacts& f) {
    std::string t;
    t += f.description + "\n\n";
    t += "Version:\n";
    t += f.fileVersion + " Build " + f.buildDate + "\n";
    t += f.company + "\n";
    t += f.copyright + "\n";
    t += f.trademarks + "\n\n";
    t += "Compiled:\n";
    t += f.guiLibrary + ", " + f.compiler + ", " + f.target + "\n";
    t += "Widget: " + f.widgetSet + ", libc: " + f.buildLibc + "\n";
    t += f.buildOptions + "\n\n";
    t += "Machine: " + f.systemName + " " + f.machine + "\n";
    t += f.architecture + " " + f.boardModel + "\n";
    t += "Kernel: " + f.kernelRelease + ", " + f.osName + ", libc: " + f.libc + "\n";
    t += f.desktop + " @ " + f.session + "\n\n";
    t += "\u26A0\n";  // the warning line
    t += f.help;
    return t;
}
