#include "app/versioninfo.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {

// The version record, fixed when the program is built.
struct VersionRecord {
    int quad[4] = {QUELVA_VERSION_MAJOR, QUELVA_VERSION_MINOR, QUELVA_VERSION_RELEASE, QUELVA_VERSION_BUILD};
    std::vector<std::pair<std::string, std::string>> strings = {
        {"CompanyName", "Brindlewick"},
        {"FileDescription", "Quelva PSU Control for USB/Serial unit"},
        {"LegalCopyright", "Copyright (C) Brindlewick"},
        {"LegalTrademarks", "Quelva"},
        {"ProductName", "Quelva PSU"},
    };
};

const VersionRecord* Record() {
    // C++ builds a function-local static once, on the first call, even when callers run
    // concurrently.
    static const VersionRecord record;
    return &record;
}

// Bytes below 33, that is the blank and the control characters, are removed from both ends.
std::string Trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) < 33) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) < 33) --e;
    return s.substr(b, e - b);
}

}  // namespace

std::string VersionStringField(const std::string& key) {
    const VersionRecord* r = Record();
    if (r == nullptr) return "N/A";
    std::map<std::string, std::string> values;
    // The map is rebuilt on every call. The stored value keeps its blanks, and the trimmed copy
    // only decides whether the key counts as present; a later duplicate key replaces an earlier
    // one.
    for (const auto& [k, v] : r->strings)
        if (!Trimmed(v).empty()) values[k] = v;
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

std::string FileVersionText() {
    const VersionRecord* r = Record();
    if (r == nullptr) return "Not available";
    char buf[64];
    // Prints major.minor.release.build from the quad.
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", r->quad[0], r->quad[1], r->quad[2], r->quad[3]);
    return buf;
}

std::string DescriptionText() { return VersionStringField("FileDescription"); }
std::string CompanyText() { return VersionStringField("CompanyName"); }
std::string CopyrightText() { return VersionStringField("LegalCopyright"); }
std::string TrademarksText() { return VersionStringField("LegalTrademarks"); }
std::string CompilerVersionText() { return QUELVA_CXX_COMPILER; }
std::string TargetPlatformText() { return std::string(QUELVA_TARGET_CPU) + " - " + QUELVA_TARGET_OS; }
std::string LclVersionText() { return std::string("Qt ") + QUELVA_QT_VERSION; }

std::string BuildDateText() {
    // __DATE__ is "Mmm dd yyyy".
    static const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const std::string d = __DATE__;
    int month = 1;
    // Matches the three-letter month name; a name that matches nothing leaves the month at 1.
    for (int i = 0; i < 12; ++i)
        if (d.compare(0, 3, months + 3 * i, 3) == 0) month = i + 1;
    // __DATE__ pads a one-digit day with a blank, which atoi skips: " 5" gives 5.
    const int day = std::atoi(d.substr(4, 2).c_str());
    const int year = std::atoi(d.substr(7, 4).c_str());
    char buf[64];
    // The result is year-month-day followed by "at" and __TIME__, which has the form hh:mm:ss.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d at %s", year, month, day, __TIME__);
    return buf;
}

std::string BuildOptionsText() {
    std::string s;
    // Each option starts with a blank; " 64b" marks 8-byte pointers.
    if (sizeof(void*) == 8) s += " 64b";
#if defined(__ARM_NEON) || defined(__aarch64__)
    // NEON or AArch64 builds report VFP; other builds report SSE2 when the compiler targets it,
    // and otherwise add nothing.
    s += " VFP";
#elif defined(__SSE2__)
    s += " SSE2";
#endif
    return s;
}
