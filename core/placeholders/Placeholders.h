#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class FieldSource;
class RecordContext;
namespace zk::ini {
class IniFile;
}

// A configured text on its way to being filled in. Every character remembers
// whether it was put in from outside the configuration - a record's field
// value, a file name, an answer the user typed - so that placeholders and
// macros are only ever looked for in what the administrator wrote: a record
// holding "%TEMP" or "%NUM\"x\"" is data and stays as it is.
class MarkedText
{
public:
    MarkedText() = default;
    explicit MarkedText(const QString &configured) { appendConfigured(configured); }

    void appendConfigured(QStringView part);
    void appendValue(QStringView part);
    void append(const MarkedText &other, qsizetype from = 0, qsizetype length = -1);

    const QString &text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    // True when the character came from the configuration.
    bool isConfigured(qsizetype index) const { return !m_value.at(index); }
    // True when every character of the range came from the configuration.
    bool isConfigured(qsizetype from, qsizetype length) const;
    // Whether `code` occurs, ignoring case, at `index` in configured characters.
    bool configuredMatch(qsizetype index, QStringView code) const;
    // The first configured occurrence of `code` at or after `from`, ignoring case; -1 when none.
    qsizetype indexOfConfigured(QStringView code, qsizetype from = 0) const;
    // Replaces each configured occurrence of one of `codes` (ignoring case; the
    // first code of the list that matches wins, so longer codes go first) by
    // `valueOf(index of the code)`. Values put in are never scanned again.
    MarkedText replaceCodes(const QStringList &codes, const std::function<QString(int)> &valueOf) const;

private:
    QString m_text;
    QList<bool> m_value; // per character: put in from outside
};

// The one reader of field references in configured texts and formulas: the
// text from a "<" to the next ">" is a reference. `plain` gets each piece of
// text outside references (possibly empty), `reference` the name between the
// brackets and the whole reference with them; a "<" without a ">" after it is
// plain text. A `reference` that returns false ends the scan: the result is
// false then and the rest of the text is not handed out.
bool ScanFieldReferences(QStringView text, const std::function<void(QStringView)> &plain,
                         const std::function<bool(const QString &name, QStringView whole)> &reference);

// Puts the current record's field values into a text: "<field>" takes the
// field of `dataset`, "<table:field>" the field of the active mask's related
// record of that table. A plain reference whose value is empty (or whose field
// is missing) stays as written; a related-table reference is always replaced.
// References are taken left to right from the text as configured; a value that
// holds "<...>" itself is not looked at again.
QString ReplaceField(const QString &Feld, const FieldSource *dataset, const RecordContext *context);
MarkedText ReplaceFieldMarked(const QString &Feld, const FieldSource *dataset, const RecordContext *context);

// A field's preset (`CheckforEnter`): the key `field` of `section` in a table
// settings file, trimmed, with its "<field>" references put in from `dataset`
// and, when it holds "%" codes, those expanded by `codes` (which gets the text
// with the put-in values marked). nullopt when there is no such key.
std::optional<QString> TablePreset(const zk::ini::IniFile &settings, const QString &section, const QString &field,
                                   const FieldSource *dataset, const RecordContext *context,
                                   const std::function<QString(const MarkedText &)> &codes);

// A file or folder path whose parts put in from outside (record values, answers)
// cannot move it: nullopt when such a part brings a separator, or when a path
// component that holds such a part is no safe file name (`..`, a wildcard, a drive;
// zk::fs::isSafeFileNameComponent). Components written in the configuration alone
// may be anything but "..".
std::optional<QString> PathFromMarked(const MarkedText &text);

// The list splitter of configured lists: items separated by blanks, commas or
// semicolons, an item in double quotes keeping them (a doubled quote inside
// stands for one). Clears the list first.
void FillString(const QString &Value, QStringList &Liste);

// The file placeholders of command lines, DDE commands and window titles,
// for one file. One object serves all the texts of one command, so "%LINK"
// writes the link file at most once however often it occurs.
class Placeholders
{
public:
    // `context` may be nullptr (no mask window open).
    Placeholders(RecordContext *context, const QString &file);

    // The text with its placeholders replaced, each matched without regard to
    // case, longer ones before the shorter ones they begin with:
    //   %FILENAME %1 %UNCFILE %FILE %LINK %TEMP %TABLENAME %UNCCADPATH
    //   %CADPATH %UNCDIR %DIR %EXT %LASTSEARCH
    // When the text holds "%LINK", the link file stands for the file in the
    // placeholders after it in that list. Values put in are not searched again,
    // so a file named "a%1b.dwg" stays as it is.
    QString expand(const QString &text);
    MarkedText expand(const MarkedText &text);

    // The placeholders in the order they are tried.
    static const QStringList Names;

private:
    QString linkFile();
    QString valueOf(int index, bool useLink);

    RecordContext *m_context;
    QString m_file;
    std::optional<QString> m_link;
};

// `Parameter` of the main window: Placeholders(context, Datei).expand(DDECommando).
QString Parameter(const QString &DDECommando, const QString &Datei, RecordContext *context);

// A command line from the settings as program and arguments: the template is
// split first (Windows rules, see zk::shell::splitCommandLine), then field
// references of `record` (when given) and the file placeholders are put into
// each element. A value with blanks or quotes therefore stays one argument,
// and no value can add an argument. Empty when the template is empty.
QStringList BuildCommand(const QString &commandTemplate, const QString &file, RecordContext *context,
                         const FieldSource *record = nullptr);

// File-name parts as the placeholders use them; both "/" and "\" separate folders.
QString FileBaseName(const QString &file); // without folder and extension
QString FileFolder(const QString &file);   // with its trailing separator; empty without a folder
QString FileExtension(const QString &file); // with the dot; empty without one
// The path as a UNC path when it lies under a share of the path map
// ("\\server\share\dir\file"); otherwise unchanged.
QString UncPath(const QString &path);
