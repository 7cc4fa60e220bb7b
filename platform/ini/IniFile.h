#pragma once
// Windows profile INI files, read and written the way Windows programs
// expect them:
//  - sections and keys are found without regard to case; the names passed in
//    and the names in the file are compared with the blanks around them
//    removed;
//  - a value is the text after the first '=' with the blanks and tabs around
//    it removed, and otherwise raw: backslashes, '%', ';' and quotes are kept,
//    nothing is escaped or unescaped;
//  - a line whose first non-blank character is ';' is a comment; a line
//    starting with '[' and holding a ']' is a section header (the name lies
//    between '[' and the last ']'); other lines without '=' belong to no key;
//  - when a section or a key appears twice, the first one is read and
//    written, as Windows does;
//  - writing keeps everything the program does not touch byte for byte:
//    unknown sections and keys, comments, blank lines, order, spacing, the
//    encoding and the line ends. A changed value keeps its line's key and the
//    spacing before the value; a new key goes after the last key of its
//    section, a new section at the end of the file.
//
// The file is read once when loaded and written once, atomically, by save():
// a failed save leaves the old file intact. An IniFile can also stay open in
// memory for as long as it is needed and be saved again and again.
//
// Encoding: a file with a UTF-8 byte-order mark or whose bytes are valid
// UTF-8 is read as UTF-8, any other as Windows-1252, and it is written back in
// the same encoding. In a UTF-8 file, a line that is no valid UTF-8 (a
// Windows-1252 umlaut written by another program) is read as Windows-1252; a
// line the program does not change is written back as the bytes it was read
// from, whatever their encoding. For a new file, and for a file of plain ASCII (where both
// read the same), the fallback encoding given on load is used. setEncoding()
// changes it, for files meant for outside programs. Line ends are kept as
// read (CR LF or LF, judged by the file's first line end); new files get
// CR LF. setLineEnd() makes every line end of the file the given one.

#include "platform/text/Encoding.h"
#include "platform/text/TextFile.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zk::ini {

using zk::text::Encoding;
using zk::text::LineEnd;

class IniFile
{
public:
    IniFile();
    // Loads the file (see load()).
    explicit IniFile(const QString &path, Encoding fallback = Encoding::Utf8);

    // Reads the file in one go. A missing file is an empty INI file (true);
    // false when the file exists but cannot be read. After a failed load,
    // save() refuses to write, so that the unread file is never replaced.
    bool load(const QString &path, Encoding fallback = Encoding::Utf8);
    // Takes the content from memory instead of reading the file (the file
    // name stays as it was).
    void loadFromBytes(QByteArrayView bytes, Encoding fallback = Encoding::Utf8);
    // The file's content as it would be saved.
    QByteArray toBytes() const;

    // Writes the file atomically when something changed since the load or
    // the last save; true when there was nothing to write.
    [[nodiscard]] bool save();
    // Writes to another file (always) and makes it this file's name.
    [[nodiscard]] bool saveAs(const QString &path);

    QString fileName() const { return m_fileName; }
    bool exists() const { return m_existed; } // the file was there when loaded
    bool isModified() const { return m_modified; }
    QString errorString() const { return m_error; }

    Encoding encoding() const { return m_encoding; }
    void setEncoding(Encoding encoding);
    LineEnd lineEnd() const { return m_lineEnd; }
    void setLineEnd(LineEnd lineEnd);

    // The value, or `defaultValue` when the section or key is missing (a
    // key with an empty value gives the empty text).
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = QString()) const;
    // Decimal, or hexadecimal with "$" or "0x" in front ("$1F", "0x1F",
    // "-$1F"); hexadecimal takes up to eight digits and wraps to a 32-bit
    // signed integer ("$FFFFFFFF" is -1). Anything else, a decimal value out
    // of the int range included, gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // "0" (or any form of integer zero) is false, any other integer true;
    // a value that is no integer gives the default.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    // A number with a decimal point or a decimal comma (no thousands
    // separators, exponent allowed); anything else gives the default.
    double readFloat(const QString &section, const QString &key, double defaultValue) const;

    // The keys of the section in file order, each once.
    QStringList readSection(const QString &section) const;
    // Key and value of every key of the section in file order, each key once.
    QList<QPair<QString, QString>> readSectionValues(const QString &section) const;
    // The section names in file order, each once.
    QStringList readSections() const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;

    // Writing a value equal to the one in the file changes nothing. A line
    // break in a value would start a new line of the file (and could add
    // keys), so each CR, LF or CR LF in it is written as one blank. Names
    // that cannot be read back are refused (false, nothing written): an empty
    // key, a key with '=', a key starting with ';' or '[', a section name with
    // ']', and any name with a line break.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value); // "1" / "0"
    // The German shortest form ("1,5"), which readFloat reads back.
    bool writeFloat(const QString &section, const QString &key, double value);
    // Removes every section of that name with all its lines.
    void eraseSection(const QString &section);
    // Removes the key (every occurrence of it) from the section.
    void deleteKey(const QString &section, const QString &key);

    // A numbered list: the count key holds the highest index, the items are
    // prefix + "1" ... prefix + count (the prefix includes the hyphen, e.g.
    // "Ext-"); a missing item gives `missing`. A count below 1 or no integer
    // is an empty list. A count larger than the section has lines is cut to
    // the highest item present, so a damaged count cannot make a huge list.
    QStringList readList(const QString &section, const QString &countKey, const QString &prefix,
                         const QString &missing = QString()) const;
    // Writes the count and the items; items of the old list above the new
    // count are deleted.
    bool writeList(const QString &section, const QString &countKey, const QString &prefix,
                   const QStringList &items);
    // The existing sections prefix + "1", prefix + "2", ... up to the first
    // missing number (names as the file writes them).
    QStringList numberedSections(const QString &prefix) const;

private:
    struct Line
    {
        QString text;          // as read, without the line end
        QString eol;           // the line end as read ("" for a last line without one)
        QString key;           // trimmed key; empty when the line holds no key
        QString value;         // trimmed value
        qsizetype valueStart = 0; // where the value begins in text
        bool generated = false; // written by the program: gets the file's line end
        QByteArray raw;         // the bytes read, without the line end
        bool unchanged = false; // text is still what raw holds: raw is written
    };
    struct Section
    {
        QString name;
        bool hasHeader = false; // false only for the lines before the first header
        Line header;
        QList<Line> lines;
        QHash<QString, qsizetype> keys; // folded key -> first line holding it
        void reindex();
    };

    void parse(QByteArrayView bytes);
    void reindex();
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    const Line *findLine(const QString &section, const QString &key) const;

    QString m_fileName;
    QList<Section> m_sections; // [0]: lines before the first section header
    QHash<QString, qsizetype> m_index; // folded section name -> first section
    Encoding m_encoding = Encoding::Utf8;
    LineEnd m_lineEnd = LineEnd::CrLf;
    bool m_uniformLineEnds = false; // setLineEnd() was called
    bool m_existed = false;
    bool m_modified = false;
    bool m_loadFailed = false;
    QString m_error;
};

} // namespace zk::ini
