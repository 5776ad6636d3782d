/*
 * Keeps an INI file in memory as its lines, each with its original text and, for headers and keys,
 * a parsed name and value, so that saving writes comments, blank lines and untouched keys back
 * unchanged. The constructor reads and splits the file. Lookups find a section header by name,
 * then a key between that header and the next one. Writes change or insert Line entries and
 * rebuild only their text, and Save writes the whole text through a save file that replaces the
 * target only when every step succeeds. A remembered read error makes Save refuse, so an
 * unreadable file is not overwritten.
 */
#include "platform/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace {

// The runtime trims blanks and every control character.
QByteArray PascalTrim(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    // For " \tkey = 1\x01" the result is "key = 1"; byte 0x7F is above the space and is kept.
    return text.mid(begin, end - begin);
}

// Letter case is ignored for A to Z only, as the runtime's CompareText does.
bool SameName(const QByteArray& a, const QByteArray& b) {
    // Bytes are compared one by one, so outside A to Z names must match exactly: in UTF-8 "Ä" and
    // "ä" differ.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

QByteArray StripQuotes(const QByteArray& value) {
    const qsizetype n = value.size();
    // Only a matching pair at both ends is removed: "'a'" gives a, while "'a"" or a lone quote
    // stays as it is; inner quotes are kept.
    if (n > 1 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0]) return value.mid(1, n - 2);
    return value;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // 99 exceeds every base used, so any non-digit fails the digit >= base test in ParseInteger.
    return 99;
}

// An integer in the runtime's forms: blanks and tabs in front, one sign,
// then decimal digits or a base prefix ("$", "x", "0x" hexadecimal, "&"
// octal, "%" binary); a NUL byte ends the text. A hexadecimal, octal or
// binary value up to 32 bits is a bit pattern ("$FFFFFFFF" is -1). Where the
// runtime would wrap a larger value into the int range, it is no number.
std::optional<int> ParseInteger(const QByteArray& s) {
    const qsizetype n = s.size();
    if (n > 255) return std::nullopt;  // the runtime converts through a 255-byte string
    qsizetype i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    // Only one sign is taken: in "--5" the second '-' reaches the digit loop and fails.
    if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    if (i < n) {
        switch (s[i]) {
        // A bare 'x' or 'X' is a hexadecimal prefix too, so "x1F" reads 31.
        case '$': case 'x': case 'X': base = 16; ++i; break;
        case '&': base = 8; ++i; break;
        case '%': base = 2; ++i; break;
        case '0':
            // A leading 0 without an x stays decimal, so "010" reads 10, not an octal 8.
            if (i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                base = 16;
                i += 2;
            }
            break;
        default: break;
        }
    }
    while (i < n - 1 && s[i] == '0') ++i;
    // A sign or prefix with nothing after it, or an empty or all-blank value, is no number.
    if (i >= n) return std::nullopt;
    // A NUL where the digits should begin: "0\0" reads 0 because a zero was skipped, while "$\0"
    // or "-\0" is no number.
    if (s[i] == '\0') {
        if (i > 0 && s[i - 1] == '0') return 0;
        return std::nullopt;
    }
    constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
    std::uint64_t magnitude = 0;
    // Digits stop at a NUL, so text after it is ignored; a magnitude above 32 bits fails at once,
    // which also keeps the 64-bit product from overflowing.
    for (; i < n && s[i] != '\0'; ++i) {
        const int digit = DigitValue(s[i]);
        if (digit >= base) return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (magnitude > kMax32) return std::nullopt;
    }
    // "$FFFFFFFF" has magnitude 4294967295 and is cast through uint32 to -1; "-$1" is negated
    // below to -1, and "-$FFFFFFFF" falls outside int.
    if (base != 10 && !negative) return static_cast<int>(static_cast<std::uint32_t>(magnitude));
    const auto value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // Decimal text must fit int: "2147483648" fails while "-2147483648" reads the int minimum.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

// Decimal real with "." and an optional exponent; "nan", "inf", hex floats
// and trailing text are not numbers.
std::optional<double> ParseReal(const QByteArray& text) {
    std::string s = text.trimmed().toStdString();
    // from_chars accepts no leading '+', so it is dropped here; "+-1" then fails in from_chars.
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    if (s.empty()) return std::nullopt;
    // Letters other than e and E fail here, so "nan", "inf", "0x1p3" and "1,5" never reach
    // from_chars.
    for (char c : s) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed) return std::nullopt;
    }
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // Trailing text such as "1.5-" fails on the end check, and a value outside double's range such
    // as 1e999 fails on the error code.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

QString IniFile::FloatText(double value) {
    if (std::isnan(value)) return QStringLiteral("Nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    // -0.0 compares equal to 0 and prints as "0" too.
    if (value == 0) return QStringLiteral("0");

    // 15 significant digits, rounded once; the exponent is that of the
    // rounded value, so 999999999999999.9 becomes 1E15.
    char buf[64];
    // Precision 14 in scientific form gives 15 significant digits, d.dddddddddddddde±X, so
    // to_chars does the only rounding.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    if (ec != std::errc()) return QStringLiteral("0");
    std::string sci(buf, end);
    const bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    const auto ePos = sci.find('e');
    const int exponent = std::stoi(sci.substr(ePos + 1));
    // The first digit and the fraction without the point: 1.50000000000000e+02 gives
    // "150000000000000", cut to "15", with exponent 2.
    std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // Exponents below -5 or from 15 up take E notation with no '+' or padding: 1.5e20 gives
    // "1.5E20" and 0.0000012 gives "1.2E-6".
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) out.append(".").append(digits, 1);
        out.append("E").append(std::to_string(exponent));
    } else if (exponent >= 0) {
        const auto intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            // The digits end before the point, so zeros fill up: digits "15" with exponent 2 give
            // "150".
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            // Digits "12345" with exponent 1 give "12.345".
            out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    } else {
        // Exponents from -1 to -5 get leading zeros: digits "15" with exponent -3 give "0.0015".
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return QString::fromStdString(out);
}

IniFile::IniFile(QString path) : path_(std::move(path)) {
    QFile file(path_);
    // A missing file is no error: the object starts with no lines and Save creates the file.
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        readError_ = true;
        readErrorText_ = file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        readError_ = true;
        readErrorText_ = file.errorString();
        return;
    }
    QByteArray text = bytes;
    static const QByteArray kUtf8Bom("\xEF\xBB\xBF");
    // The byte order mark is kept apart and put back in front by Text(), so parsing never sees it.
    if (text.startsWith(kUtf8Bom)) {
        byteOrderMark_ = kUtf8Bom;
        text.remove(0, kUtf8Bom.size());
    }
    // CRLF is replaced first, then lone CR, so each line end becomes exactly one '\n' and no blank
    // line is made between CR and LF.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QList<QByteArray> rows = text.split('\n');
    // A file ending in a line end splits into a final empty piece; dropping it keeps each save
    // from adding a blank line. An empty file gives no lines.
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();

    lines_.reserve(static_cast<std::size_t>(rows.size()));
    for (const QByteArray& row : rows) {
        Line line;
        line.text = row;
        const QByteArray t = PascalTrim(row);
        // Comments, and lines that are neither header nor key, keep the default kind and only
        // their text.
        if (t.startsWith(';') || t.startsWith('#')) {
            // comment
        } else if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']')) {
            line.kind = Line::Kind::Section;
            line.name = t.mid(1, t.size() - 2);
        } else if (const auto eq = t.indexOf('='); eq > 0) {
            line.kind = Line::Kind::Key;
            line.name = PascalTrim(t.left(eq));
            line.value = PascalTrim(t.mid(eq + 1));
        }
        lines_.push_back(std::move(line));
    }
}

// The first header of that name counts; keys under a later header of the same name are not found
// by reads.
int IniFile::FindSection(const QString& section) const {
    const QByteArray name = section.toUtf8();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::Kind::Section && SameName(lines_[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

// The next header's index, or lines_.size() when the section runs to the end of the file.
int IniFile::SectionEnd(int header) const {
    auto i = static_cast<std::size_t>(header) + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::Section) ++i;
    return static_cast<int>(i);
}

// Searches only up to the next header; the first matching key wins.
int IniFile::FindKey(int header, const QString& key) const {
    const QByteArray name = key.toUtf8();
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& line = lines_[static_cast<std::size_t>(i)];
        if (line.kind == Line::Kind::Key && SameName(line.name, name)) return i;
    }
    return -1;
}

const IniFile::Line* IniFile::FindKeyLine(const QString& section, const QString& key) const {
    const int header = FindSection(section);
    if (header < 0) return nullptr;
    const int i = FindKey(header, key);
    return i < 0 ? nullptr : &lines_[static_cast<std::size_t>(i)];
}

std::optional<QByteArray> IniFile::ReadValue(const QString& section, const QString& key) const {
    const Line* line = FindKeyLine(section, key);
    if (!line) return std::nullopt;
    // Quotes are stripped on reading only; the stored value and text keep them.
    return StripQuotes(line->value);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const auto value = ReadValue(section, key);
    return value ? QString::fromUtf8(*value) : def;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const auto value = ReadValue(section, key);
    // A value that is not wholly a number returns def: "12abc" fails on 'a' rather than reading
    // 12.
    return value ? ParseInteger(*value).value_or(def) : def;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    const auto value = ReadValue(section, key);
    return value ? ParseReal(*value).value_or(def) : def;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    const auto value = ReadValue(section, key);
    if (!value || value->isEmpty()) return def;
    // Only a leading '1' is true, after quotes are stripped: "1", "10" and "'1'" are true, "true"
    // and "yes" are false.
    return value->startsWith('1');
}

bool IniFile::SectionExists(const QString& section) const {
    return FindSection(section) >= 0;
}

bool IniFile::KeyExists(const QString& section, const QString& key) const {
    return FindKeyLine(section, key) != nullptr;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    int header = FindSection(section);
    if (header < 0) {
        // A blank line goes before a new section unless there are no lines yet or the last one is
        // already blank.
        if (!lines_.empty() && !PascalTrim(lines_.back().text).isEmpty()) lines_.push_back(Line{});
        Line head;
        head.kind = Line::Kind::Section;
        head.name = section.trimmed().toUtf8();
        head.text = '[' + head.name + ']';
        lines_.push_back(std::move(head));
        header = static_cast<int>(lines_.size()) - 1;
    }

    const QByteArray bytes = value.toUtf8();
    const int found = FindKey(header, key);
    if (found >= 0) {
        Line& line = lines_[static_cast<std::size_t>(found)];
        line.value = PascalTrim(bytes);
        // An existing key keeps the name as first written and loses its spacing: "Key = 1" becomes
        // "Key=2"; the text holds the untrimmed value, value the trimmed one.
        line.text = line.name + '=' + bytes;
        return;
    }

    // After the section's last non-blank line, so that a blank line before
    // the next header stays there.
    int at = SectionEnd(header);
    while (at - 1 > header && PascalTrim(lines_[static_cast<std::size_t>(at - 1)].text).isEmpty()) --at;
    Line line;
    line.kind = Line::Kind::Key;
    line.name = key.trimmed().toUtf8();
    line.value = PascalTrim(bytes);
    line.text = line.name + '=' + bytes;
    // With the lines [s], a=1, a blank and [t], SectionEnd gives the index of [t], the loop steps
    // back over the blank, and the new key lands right after a=1.
    lines_.insert(lines_.begin() + at, std::move(line));
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value) {
    WriteString(section, key, FloatText(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    // Written as 1 or 0, which ReadBool reads back by the leading '1'.
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::EraseSection(const QString& section) {
    // The section is searched again after each erase, so every header of that name goes, each with
    // its lines up to the next header, and no stale index is used.
    for (int header = FindSection(section); header >= 0; header = FindSection(section)) {
        const int end = SectionEnd(header);
        lines_.erase(lines_.begin() + header, lines_.begin() + end);
    }
}

QByteArray IniFile::Text() const {
    // Each line ends in '\n', the last one too; CR endings in the file read are not restored.
    QByteArray text = byteOrderMark_;
    for (const Line& line : lines_) {
        text += line.text;
        text += '\n';
    }
    return text;
}

bool IniFile::Save(QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (readError_) return fail(QStringLiteral("Cannot read %1: %2").arg(path_, readErrorText_));

    // Unbuffered, so that a short write (a full disk, a size limit) is seen
    // here: a buffered flush on commit reports it as success.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return fail(QStringLiteral("Cannot create %1: %2").arg(path_, file.errorString()));
    }
    const QByteArray bytes = Text();
    // errno is cleared so a short write that Qt reports no error for can still be explained by the
    // system's code; when neither says anything, Qt's text is used.
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int code = errno;
        const QString why = file.error() != QFileDevice::NoError || code == 0 ? file.errorString()
                                                                             : QString::fromLocal8Bit(std::strerror(code));
        // The partial temporary file is discarded, so it never replaces the target.
        file.cancelWriting();
        return fail(QStringLiteral("Cannot write %1: %2").arg(path_, why));
    }
    // Only here does the temporary file replace the target; when this fails the old file stays as
    // it was.
    if (!file.commit()) return fail(QStringLiteral("Cannot write %1: %2").arg(path_, file.errorString()));
    return true;
}
