#include "platform/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace {

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Decimal integer with an optional sign; anything else, or a value out of
// the int range, is not a number.
std::optional<int> ParseInteger(const QString& text) {
    std::string s = text.trimmed().toStdString();
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    if (s.empty() || s[0] == '+') return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Decimal real with "." and an optional exponent; "nan", "inf", hex floats
// and trailing text are not numbers.
std::optional<double> ParseReal(const QString& text) {
    std::string s = text.trimmed().toStdString();
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed) return std::nullopt;
    }
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

QString IniFile::FloatText(double value) {
    if (std::isnan(value)) return QStringLiteral("Nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    if (value == 0) return QStringLiteral("0");

    // 15 significant digits, rounded once; the exponent is that of the
    // rounded value, so 999999999999999.9 becomes 1E15.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    if (ec != std::errc()) return QStringLiteral("0");
    std::string sci(buf, end);
    const bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    const auto ePos = sci.find('e');
    const int exponent = std::stoi(sci.substr(ePos + 1));
    std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) out.append(".").append(digits, 1);
        out.append("E").append(std::to_string(exponent));
    } else if (exponent >= 0) {
        const auto intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    } else {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return QString::fromStdString(out);
}

IniFile::IniFile(QString path) : path_(std::move(path)) {
    QFile file(path_);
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
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList rows = text.split(QLatin1Char('\n'));
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();

    lines_.reserve(static_cast<std::size_t>(rows.size()));
    for (const QString& row : rows) {
        Line line;
        line.text = row;
        const QString t = row.trimmed();
        if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) {
            // comment
        } else if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            line.kind = Line::Kind::Section;
            line.name = t.mid(1, t.size() - 2).trimmed();
        } else if (const auto eq = t.indexOf(QLatin1Char('=')); eq > 0) {
            const QString name = t.left(eq).trimmed();
            if (!name.isEmpty()) {
                line.kind = Line::Kind::Key;
                line.name = name;
                line.value = t.mid(eq + 1).trimmed();
            }
        }
        lines_.push_back(std::move(line));
    }
}

int IniFile::FindSection(const QString& section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::Kind::Section && SameName(lines_[i].name, section)) return static_cast<int>(i);
    }
    return -1;
}

int IniFile::SectionEnd(int header) const {
    auto i = static_cast<std::size_t>(header) + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::Section) ++i;
    return static_cast<int>(i);
}

int IniFile::FindKey(int header, const QString& key) const {
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& line = lines_[static_cast<std::size_t>(i)];
        if (line.kind == Line::Kind::Key && SameName(line.name, key)) return i;
    }
    return -1;
}

const IniFile::Line* IniFile::FindKeyLine(const QString& section, const QString& key) const {
    const int header = FindSection(section);
    if (header < 0) return nullptr;
    const int i = FindKey(header, key);
    return i < 0 ? nullptr : &lines_[static_cast<std::size_t>(i)];
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const Line* line = FindKeyLine(section, key);
    return line ? line->value : def;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const Line* line = FindKeyLine(section, key);
    if (!line) return def;
    return ParseInteger(line->value).value_or(def);
}

double IniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    const Line* line = FindKeyLine(section, key);
    if (!line) return def;
    return ParseReal(line->value).value_or(def);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    const Line* line = FindKeyLine(section, key);
    if (!line || line->value.isEmpty()) return def;
    return line->value.startsWith(QLatin1Char('1'));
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
        if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty()) lines_.push_back(Line{});
        Line head;
        head.kind = Line::Kind::Section;
        head.name = section.trimmed();
        head.text = QLatin1Char('[') + head.name + QLatin1Char(']');
        lines_.push_back(std::move(head));
        header = static_cast<int>(lines_.size()) - 1;
    }

    const int found = FindKey(header, key);
    if (found >= 0) {
        Line& line = lines_[static_cast<std::size_t>(found)];
        line.value = value.trimmed();
        line.text = line.name + QLatin1Char('=') + value;
        return;
    }

    // After the section's last non-blank line, so that a blank line before
    // the next header stays there.
    int at = SectionEnd(header);
    while (at - 1 > header && lines_[static_cast<std::size_t>(at - 1)].text.trimmed().isEmpty()) --at;
    Line line;
    line.kind = Line::Kind::Key;
    line.name = key.trimmed();
    line.value = value.trimmed();
    line.text = line.name + QLatin1Char('=') + value;
    lines_.insert(lines_.begin() + at, std::move(line));
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value) {
    WriteString(section, key, FloatText(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::EraseSection(const QString& section) {
    for (int header = FindSection(section); header >= 0; header = FindSection(section)) {
        const int end = SectionEnd(header);
        lines_.erase(lines_.begin() + header, lines_.begin() + end);
    }
}

QString IniFile::Text() const {
    QString text;
    for (const Line& line : lines_) {
        text += line.text;
        text += QLatin1Char('\n');
    }
    return text;
}

bool IniFile::Save(QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (readError_) return fail(QStringLiteral("Cannot read %1: %2").arg(path_, readErrorText_));

    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(QStringLiteral("Cannot create %1: %2").arg(path_, file.errorString()));
    }
    const QByteArray bytes = Text().toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("Cannot write %1: %2").arg(path_, why));
    }
    if (!file.commit()) return fail(QStringLiteral("Cannot write %1: %2").arg(path_, file.errorString()));
    return true;
}
