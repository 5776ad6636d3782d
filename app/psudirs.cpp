/*
 * Finds the home folder from the environment, derives the data and settings folders from it, and
 * creates folders on demand, privately when the home is a temporary folder.
 */
#include "app/psudirs.h"

#include "app/psucommon.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {
std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}
std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}
}  // namespace

bool HomeIsTemporary() { return EnvOrEmpty("HOME").empty(); }

std::string HomeFolder() {
    std::string home = EnvOrEmpty("HOME");
    if (!home.empty()) return WithSlash(home);
    // Tried in this order; the first non-empty one wins.
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        std::string t = EnvOrEmpty(name);
        if (!t.empty()) return WithSlash(t);
    }
    return "/tmp/";
}

void InitFolders() {
    const std::string home = HomeFolder();
    // With HOME=/home/u both paths start "/home/u/"; PollInterval and IdleSleep go back to 80 and
    // 10.
    DataDir = home + "brindlewick/Quelva-PSU/";
    ConfigDir = home + ".config/brindlewick/Quelva-PSU/";
    PollInterval = 80;
    IdleSleep = 10;
}

bool MakeFolders(const std::string& path) {
    QDir dir(QString::fromStdString(path));
    if (dir.exists()) return true;
    // With a real home, mkpath creates every level with default permissions.
    if (!HomeIsTemporary()) return QDir().mkpath(dir.absolutePath());
    // Create each missing level private to this user.
    const QStringList parts = dir.absolutePath().split('/', Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += '/' + part;
        if (QDir(current).exists()) continue;
        // A failure stops with false, leaving the levels already made; existing levels keep their
        // permissions.
        if (!QDir().mkdir(current)) return false;
        QFile::setPermissions(current, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return true;
}
