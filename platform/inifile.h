#pragma once
// An INI text file held in memory: read once when constructed, changed in
// memory, written in one go by Save().
//
// Section and key names match without regard to letter case; the first
// matching section and, within it, the first matching key win. Every line
// the writers do not touch (comments, blank lines, unknown sections and keys,
// lines without "=") is kept where it stands. A written key replaces the
// value where the key stands, or is added after the last entry of its
// section; a new section is added at the end of the file.
//
// Encodings: Booleans are written "1"/"0" and read true only when the value
// starts with "1" (empty or missing gives the default); integers are decimal;
// reals use "." and the general float text with up to 15 significant digits
// ("0.001125308852122", "8.5663516E-8", "1E15"). Text that does not parse
// gives the default.

#include <QString>
#include <QStringList>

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

    // The whole text Save() would write.
    QString Text() const;

    // The float text written by WriteFloat.
    static QString FloatText(double value);

private:
    struct Line {
        enum class Kind { Other, Section, Key } kind = Kind::Other;
        QString text;   // the line as read or as last written
        QString name;   // section or key name, trimmed
        QString value;  // key value, trimmed
    };

    // Index of the first header of section, or -1.
    int FindSection(const QString& section) const;
    // One past the last line of the section whose header is at index header.
    int SectionEnd(int header) const;
    // Index of the first key line of that name in the section, or -1.
    int FindKey(int header, const QString& key) const;
    const Line* FindKeyLine(const QString& section, const QString& key) const;

    QString path_;
    std::vector<Line> lines_;
    bool readError_ = false;
    QString readErrorText_;
};
