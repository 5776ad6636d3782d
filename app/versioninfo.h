#pragma once
// The program's own version record and build texts.

#include <string>

std::string FileVersionText();
std::string DescriptionText();
std::string CompanyText();
std::string CopyrightText();
std::string TrademarksText();
std::string CompilerVersionText();
std::string TargetPlatformText();
std::string LclVersionText();
std::string BuildDateText();
std::string BuildOptionsText();

// The value of a key of the version record's string table: "N/A" without a
// record, empty when the record lacks the key. Values made only of blanks
// and control characters count as absent.
std::string VersionStringField(const std::string& key);
