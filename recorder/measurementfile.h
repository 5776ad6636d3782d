#pragma once
// The measurement file: its folder and name, its header and its data lines.
// Users' scripts parse these files, so the text must stay exactly as it is.

#include "app/psucommon.h"

#include <string>
#include <vector>

namespace measurementfile {

// Records whose time is not above this were never filled and are left out.
constexpr double kEmptyRecordTime = 10.0;

// "5-3-24 14:07:09"; the blank and the time are left out at midnight.
std::string DateText(double dateTime);

// "2024-03-05_14-07-09_123.txt" for a run started then.
std::string FileName(double programStartTime);

// A device's model or serial number made safe as one folder name: no
// separator, no control character, no leading "." (never hidden, never "."
// or ".."), never empty, and at most kMaxFolderNameBytes bytes.
constexpr std::size_t kMaxFolderNameBytes = 64;
std::string FolderName(const std::string& deviceText);

// dataDir + "Measured", or with perDevice dataDir + "Measured/" + model + "/" + serial.
std::string MeasuredFolder(const std::string& dataDir);
std::string Folder(const std::string& dataDir, bool perDevice, const std::string& model, const std::string& serial);

// The three header lines, each ended by a line feed.
std::string HeaderText(const std::string& caption, const std::string& idn, bool hasDmm);

// One data line with its line feed; the multimeter value and unit only with hasDmm.
std::string DataLine(const TMeasurementRecord& record, bool hasDmm);
// The data lines of the records that were filled.
std::string DataText(const std::vector<TMeasurementRecord>& records, bool hasDmm);

}  // namespace measurementfile
