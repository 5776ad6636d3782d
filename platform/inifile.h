#pragma once
// An INI text file held in memory: read once when constructed, changed in
// memory, written in one go by Save().
//
// Read as the Pascal runtime's TIniFile reads: lines end at LF, CR or CRLF
// and are trimmed of blanks and control characters; a section header is a
// trimmed line in square brackets, its name everything between them
// ("[ Program ]" is the section " Program "); a key line holds "=" after a
// non-empty name. Section and key names match with ASCII letter case ignored;
// the first matching section and, within it, the first matching key win.
// Values lose one pair of matching surrounding quotes ("..." or '...') when
// read.
//
// The file is kept as bytes: every line the writers do not touch (comments,
// blank lines, unknown sections and keys, text in other encodings, a UTF-8
// byte-order mark) is written back as it was read, with "\n" line ends. A
// written key replaces the value where the key stands, or is added after the
// last entry of its section; a new section is added at the end of the file.
//
// Encodings: Booleans are written "1"/"0" and read true only when the value
// starts with "1" (empty or missing gives the default); integers are written
// in decimal and read in the runtime's forms (decimal, "$1A", "0x1A", "x1A",
// "&17" octal, "%101" binary, one optional sign); reals use "." and the
// general float text with up to 15 significant digits ("0.001125308852122",
// "8.5663516E-8", "1E15"). Text that does not parse, or a number outside the
// int range, gives the default.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class IniFile {
public:
    // Reads the file; a missing file reads as empty. ReadError() tells a file
    // that exists but could not be read.
    explicit IniFile(QString path);

    const QString& FileName() const { return path_; }
    bool ReadError() const { return readError_; }
    const QString& ReadErrorText() const { return readErrorText_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    double ReadFloat(const QString& section, const QString& key, double def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    bool SectionExists(const QString& section) const;
    bool KeyExists(const QString& section, const QString& key) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteFloat(const QString& section, const QString& key, double value);
    void WriteBool(const QString& section, const QString& key, bool value);
    // Removes every section of that name with all its lines.
    void EraseSection(const QString& section);

    // Writes the whole file atomically (a temporary file in the same folder,
    // renamed over the old one). False with a reason when it failed; the old
    // file is then unchanged. Refuses when the file existed but could not be
    // read, so that its content is never replaced by a partial copy.
    bool Save(QString* error = nullptr);

    // The whole file Save() would write.
    QByteArray Text() const;

    // The float text written by WriteFloat.
    static QString FloatText(double value);

private:
    struct Line {
        enum class Kind { Other, Section, Key } kind = Kind::Other;
        QByteArray text;   // the line as read or as last written, without its end
        QByteArray name;   // section name as between the brackets; key name trimmed
        QByteArray value;  // key value trimmed, quotes kept
    };

    // Index of the first header of section, or -1.
    int FindSection(const QString& section) const;
    // One past the last line of the section whose header is at index header.
    int SectionEnd(int header) const;
    // Index of the first key line of that name in the section, or -1.
    int FindKey(int header, const QString& key) const;
    const Line* FindKeyLine(const QString& section, const QString& key) const;
    // The value as read: quotes stripped; nullopt when the key is missing.
    std::optional<QByteArray> ReadValue(const QString& section, const QString& key) const;

    QString path_;
    QByteArray byteOrderMark_;  // kept in front of the first line
    std::vector<Line> lines_;
    bool readError_ = false;
    QString readErrorText_;
};
