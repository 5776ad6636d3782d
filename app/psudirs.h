#pragma once
// The data folder and the settings folder, each ending in "/".

#include <string>

inline std::string DataDir;
inline std::string ConfigDir;

// The home folder: "HOME" with "/" appended, or the first non-empty of
// "TEMP", "TMP", "TMPDIR", else "/tmp/", when "HOME" is empty.
std::string HomeFolder();
// True when HomeFolder() fell back to a temporary folder.
bool HomeIsTemporary();

// Derives DataDir and ConfigDir and sets PollInterval and IdleSleep.
void InitFolders();

// Creates a folder and its parents. Under a shared temporary folder the
// folders are private to the user (mode 0700). False on failure.
bool MakeFolders(const std::string& path);
