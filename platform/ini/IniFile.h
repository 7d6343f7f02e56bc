#pragma once
// Ini files as the system keeps them: GBK text (or UTF-8, with or without a
// byte-order mark, as editors save it; written back the same way, and read
// back as written: a GBK file whose bytes could be taken for UTF-8 begins
// with the line "; encoding: GBK", a UTF-8 one whose bytes could be taken
// for GBK gets its byte-order mark), "[section]" lines and
// "key=value" lines, section and key names compared without regard to letter
// case, surrounding blanks ignored. A missing file, section or key reads as
// the caller's default. Writing a key changes only that key's line (or adds
// one) and keeps every other line, comment, blank line and spelling exactly
// as it was; the file is replaced atomically and keeps its permissions.

#include <QByteArray>
#include <QString>
#include <vector>

// The parsed content of one ini file, held in memory. Use it to read or write
// several keys with one file access; TIniFile below does one key per access.
class TIniDocument {
public:
    // Reads the file. A missing file gives an empty document and true; a file
    // that cannot be read, is unreasonably large, or holds no GBK or UTF-8
    // text (UTF-16, NUL or other control bytes, byte runs neither encoding
    // has) gives an empty document and false, and LastError() names the file
    // and says why.
    bool Load(const QString& fileName);
    const QString& LastError() const { return lastError_; }
    // Takes the bytes as Load does, without refusing any: text that is
    // neither encoding is read as GBK.
    void SetBytes(const QByteArray& bytes);
    QByteArray Bytes() const;

    // Stores the document when it was changed since Load (or always when
    // force is set): written to a temporary file in the same folder and
    // renamed over the old one. An existing file keeps its permissions;
    // mode >= 0 (e.g. 0600) sets these permission bits instead.
    bool Save(const QString& fileName, int mode = -1, bool force = false);
    bool IsModified() const { return modified_; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // A value that is not a whole number (decimal, or hexadecimal after "0x"
    // or "$") in the int range reads as def.
    int ReadInteger(const QString& section, const QString& key, int def) const;

    // Line breaks in the value are written as blanks: a value never adds lines.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);

private:
    enum class Kind { Other, Blank, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        QString name; // section name or key name, trimmed
        QString value;
    };
    struct Line {
        QByteArray raw; // the bytes of the line, without its line break
        QByteArray eol; // "\r\n", "\n", "\r", or empty for a last line without one
        Parsed parsed;
    };
    Parsed parse(const QByteArray& raw) const;
    Line makeLine(QByteArray raw, QByteArray eol) const;
    QString decode(const QByteArray& raw) const;
    QByteArray encode(const QString& text) const;
    // Index of the line holding the key, or -1.
    qsizetype findKey(const QString& section, const QString& key) const;
    QByteArray lineBreak() const;
    // After a write: the file's own bytes say its encoding where the text
    // alone would not.
    void keepEncodingKnown();

    std::vector<Line> lines_;
    QByteArray bom_;    // the UTF-8 byte-order mark the file began with, kept on save
    bool utf8_ = false; // the text is UTF-8 rather than GBK
    bool modified_ = false;
    QString lastError_;
};

// One ini file; every call opens the file, reads or writes one key, and
// closes it again, so a value changed by hand counts at the next call.
class TIniFile {
public:
    explicit TIniFile(QString fileName);
    const QString& FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;

    // Store the value at once. False when the file could not be read or
    // written; the file is then left as it was.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);

private:
    QString fileName_;
};
