/*
 * Gathers texts about the host machine. These are the CPU architecture and the device-tree board
 * model, cached by ReadBoardModel; the operating system's display name from the os-release or
 * issue file; the desktop and session from environment variables; and the C library version. Every
 * file path is prefixed with the root set by SetSystemRoot, so that root must be set before
 * ReadBoardModel or ReadOSName runs for it to apply.
 */
#include "app/psuosinfo.h"

#include "app/sharedtext.h"

#include <QString>
#include <QSysInfo>

#include <gnu/libc-version.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace {
// Prefix put before every system file path; empty means absolute paths.
std::string g_root;
// Filled only by ReadBoardModel, together with g_model; both stay empty until it runs.
std::string g_arch;
std::string g_model;

std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

void RemoveAll(std::string& s, const std::string& what) {
    // After an erase, the search resumes at the same position, since the text that followed has
    // moved there.
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p)) s.erase(p, what.size());
}
}  // namespace

void SetSystemRoot(const std::string& root) { g_root = root; }

std::string ReadFirstLine(const std::string& path) {
    // Binary mode keeps the '\r' of a CRLF line end, which is removed below; NUL bytes are removed
    // because device-tree string files end in one.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    return line;
}

void ReadBoardModel() {
    // Upper-cased first, then cut by CutUtf8 so that no multibyte character is split at the limit.
    g_arch = CutUtf8(QSysInfo::currentCpuArchitecture().toUpper().toStdString(), 12);
    g_model = CutUtf8(ReadFirstLine(g_root + "/sys/firmware/devicetree/base/model"), 48);
}

std::string ArchitectureLabel() { return g_arch; }
std::string BoardModel() { return g_model; }

std::string ReadOSName() {
    std::string name;
    std::ifstream osRelease(g_root + "/etc/os-release");
    if (osRelease) {
        std::string line;
        while (std::getline(osRelease, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string upper = line;
            std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
            // Any line containing PRETTY_NAME, in any case, is taken, and later matches overwrite
            // earlier ones, so the last such line wins.
            if (upper.find("PRETTY_NAME") == std::string::npos) continue;
            // Drop 'PRETTY_NAME="' and the closing quote; an unquoted value
            // keeps its last character.
            std::string value = line.size() > 13 ? line.substr(13) : std::string();
            if (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.pop_back();
            // An unquoted value starts right after the '=', so it is taken whole from position 12:
            // PRETTY_NAME=Abc gives Abc, and PRETTY_NAME="Abc 2" gives Abc 2.
            if (line.size() > 12 && line[12] != '"' && line[12] != '\'') value = line.substr(12);
            name = value;
        }
    } else {
        // Without an os-release file, the first line of the issue file is used.
        name = ReadFirstLine(g_root + "/etc/issue") + " ";
    }
    // Drops the literal backslash sequences \n and \l that issue files use as escapes, then any
    // real line breaks.
    RemoveAll(name, "\\n");
    RemoveAll(name, "\\l");
    RemoveAll(name, "\r");
    RemoveAll(name, "\n");
    return name;
}

std::string DesktopName() { return EnvOrEmpty("XDG_CURRENT_DESKTOP"); }
std::string SessionType() { return EnvOrEmpty("XDG_SESSION_TYPE"); }
std::string LibcVersion() { return gnu_get_libc_version(); }
