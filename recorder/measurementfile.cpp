/*
 * Builds the measurement file's folder, name, header and data lines from records and device text.
 * Times are days since 1899-12-30, with the time of day as the fraction. Split turns them into
 * calendar parts, which DateText and FileName then format.
 */
#include "recorder/measurementfile.h"

#include "app/numbers.h"
#include "app/psuformat.h"
#include "app/sharedtext.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace measurementfile {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

struct DateParts {
    QDate date;
    int hour = 0, minute = 0, second = 0, ms = 0;
};

DateParts Split(double dateTime) {
    DateParts p;
    // Out of range or not finite, the parts keep their default values.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3.0e6) return p;  // beyond any calendar we print
    // Rounding to whole milliseconds first makes 0.5 days exactly 43200000 ms, so it prints as
    // 12:00:00 and not 11:59:59.
    const std::int64_t total = std::llround(dateTime * kMsPerDay);
    std::int64_t days = total / kMsPerDay;
    std::int64_t msOfDay = total % kMsPerDay;
    // Division truncates toward zero, so negative times are moved back one day. For example, -0.25
    // gives days 0 and remainder -21600000, which becomes 1899-12-29 18:00:00.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --days;
    }
    p.date = QDate(1899, 12, 30).addDays(days);
    p.hour = static_cast<int>(msOfDay / 3600000);
    p.minute = static_cast<int>(msOfDay / 60000 % 60);
    p.second = static_cast<int>(msOfDay / 1000 % 60);
    p.ms = static_cast<int>(msOfDay % 1000);
    return p;
}

}  // namespace

std::string DateText(double dateTime) {
    const DateParts p = Split(dateTime);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%d-%d-%02d", p.date.day(), p.date.month(), p.date.year() % 100);
    // Milliseconds are not printed, so 00:00:00.400 also counts as midnight and gets no time part.
    if (p.hour != 0 || p.minute != 0 || p.second != 0)
        n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " %02d:%02d:%02d", p.hour, p.minute,
                           p.second);
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string FileName(double programStartTime) {
    const DateParts p = Split(programStartTime);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d-%02d-%02d_%03d.txt", p.date.year(), p.date.month(),
                  p.date.day(), p.hour, p.minute, p.second, p.ms);
    return buf;
}

std::string FolderName(const std::string& deviceText) {
    std::string name;
    name.reserve(deviceText.size());
    for (const char c : deviceText) {
        const auto u = static_cast<unsigned char>(c);
        // The replacement is byte by byte and keeps the length. Bytes from 0x80 up pass unchanged,
        // so multibyte characters stay intact.
        name += (c == '/' || u < 0x20 || u == 0x7F) ? '_' : c;
    }
    name = CutUtf8(name, kMaxFolderNameBytes);
    // Empty input, and anything that comes out empty after cutting, gives "unknown".
    if (name.empty()) return "unknown";
    // Leading dots would make the folder hidden (and "." or ".." no folder of its own).
    for (char& c : name) {
        if (c != '.') break;
        c = '_';
    }
    return name;
}

std::string MeasuredFolder(const std::string& dataDir) { return dataDir + "Measured"; }

std::string Folder(const std::string& dataDir, bool perDevice, const std::string& model, const std::string& serial) {
    if (!perDevice) return MeasuredFolder(dataDir);
    // Model and serial each go through FolderName, so neither can add a path separator.
    return MeasuredFolder(dataDir) + "/" + FolderName(model) + "/" + FolderName(serial);
}

std::string HeaderText(const std::string& caption, const std::string& idn, bool hasDmm) {
    std::string text = "# Title: \t" + caption + "\n";
    text += "# PSU IDN: \t" + idn + "\n";
    text += "# date time\tVoltage V\t";
    // These columns follow the fields DataLine writes, with and without the multimeter.
    text += hasDmm ? "Current A\tFlag DEC\tDMM Value\tDMM Unit" : "Current A\tFlag DEC";
    text += "\n";
    return text;
}

std::string DataLine(const TMeasurementRecord& record, bool hasDmm) {
    std::string line = DateText(record.Time);
    line += '\t';
    line += FormatFixed(record.Voltage, 3);
    line += '\t';
    line += FormatFixed(record.Current, 3);
    line += '\t';
    // Status is printed as a decimal integer, matching the "Flag DEC" column.
    line += std::to_string(record.Status);
    if (hasDmm) {
        line += '\t';
        line += GeneralFloatText(record.Dmm);
        line += '\t';
        line += record.DmmUnit;
    }
    line += '\n';
    return line;
}

std::string DataText(const std::vector<TMeasurementRecord>& records, bool hasDmm) {
    std::string text;
    text.reserve(records.size() * 64);
    for (const TMeasurementRecord& r : records)
        if (r.Time > kEmptyRecordTime) text += DataLine(r, hasDmm);
    return text;
}

}  // namespace measurementfile
