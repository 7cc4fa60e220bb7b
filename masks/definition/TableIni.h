#pragma once
// The table settings file: one INI per data table in the database folder, named
// after the table, saying how masks treat the table (index field, record folder,
// numbering, extra update statements, presets, calculated fields, look-ups...).
// The administrator writes it; the program only reads it. A mask window loads
// it when it opens its table and keeps it in memory (its TableIni) until it
// closes, so changing the file takes effect at the next open.
//
// TableSettings reads the keys the mask window's core uses, with their
// defaults; sections that only one command reads are reached through the
// generic accessors. Sections and keys are found without regard to case.

#include "platform/db/UpdateSql.h"
#include "platform/ini/IniFile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace zk::masks {

// One counter field of section DatenBank key "Felder": a field name, optionally
// followed by "+" and a suffix written after the number.
struct CounterField
{
    QString name;
    QString suffix;
    bool operator==(const CounterField &o) const { return name == o.name && suffix == o.suffix; }
};

// Messages of the open that concern the table settings.
QString missingTableIniText(const QString &path); // "Konnte die Datei "…" nicht öffnen." + hint
QString noIndexFieldText();                         // "Achtung! Es wurde kein Indexfeld definiert."
QString unknownIndexFieldText(const QString &field);
QString cadPathNotFoundText(const QString &folder);

// The settings file of `table`: the database folder, the table name and ".ini";
// an existing file is found whatever the case of its name ("TEILE.INI").
QString tableIniPath(const QString &databaseFolder, const QString &table);

// Reads the file whole into memory. A missing file gives an empty INI, so every
// key takes its default, and *found false (the open reports missingTableIniText).
std::unique_ptr<zk::ini::IniFile> loadTableIni(const QString &path, bool *found = nullptr);

class TableSettings
{
public:
    // A view of a held INI; `ini` must live as long as this object.
    explicit TableSettings(const zk::ini::IniFile &ini) : m_ini(ini) {}

    const zk::ini::IniFile &ini() const { return m_ini; }

    // --- section DatenBank ------------------------------------------------------
    // "Index": the field whose value names the record's files; empty when missing
    // (the open reports noIndexFieldText() and uses ZKID).
    QString index() const;
    // "CadPath" as written (the open upper-cases it, adds the backslash, expands
    // its macros and creates the folder); `computerName` + "-CadPath" wins.
    QString cadPath(const QString &computerName) const;
    QString erwIndex() const;       // "ERWIndex"
    QString emailField() const;     // "EmailFeld"
    QString focusField() const;     // "Fokus"
    QString counterFile() const;    // "DATEIZAEHLER", as written
    QList<CounterField> counterFields() const; // "Felder", split by the list splitter
    bool flipOrder() const;         // "Fliporder", default 0
    QString barcode() const;        // "Barcode"

    // --- section SQLUpdate --------------------------------------------------------
    // "Felder" (a list) and "Index" (default ZKID).
    zk::db::SqlUpdateConfig sqlUpdate() const;

    // --- section MULTIPFAD --------------------------------------------------------
    bool hasMultiPath() const;           // key "FELD" present
    QString multiPathField() const;      // "FELD"
    QString multiPathPattern() const;    // "MULTIPFAD": wins over the value list
    // The folder for records whose FELD field holds `value`; null when absent.
    QString multiPathFor(const QString &value) const;

    // --- the extended index (section named by the value of the ERWIndex field) ---
    QString extendedIndexPattern(const QString &kind) const; // "Index"
    QString extendedEmailField(const QString &kind) const;   // "EmailFeld"

    // --- calculated fields, presets, carried values --------------------------------
    bool hasOnCalc() const;
    // Decimals of calculated values: "Round", else "Runden", else -1 (shortest).
    int roundDigits() const;
    // Field = formula pairs of section onCALC, without the rounding keys.
    QList<QPair<QString, QString>> formulas() const;
    QList<QPair<QString, QString>> autoFill() const; // presets of new records
    QList<QPair<QString, QString>> change() const;   // values written at edit
    QStringList carriedFields() const;              // section Insert: any value
    // Caption of the page of page control `number` shown on insert ("PAGE",
    // else "SEITE"); empty when none.
    QString insertPage(int number) const;

    // --- main-window commands while the mask is active ------------------------------
    QStringList batchEntries() const; // key names of section Batch
    bool hasWord() const;             // section Word present
    // Path of a field's look-up file (section LookUp), as written; empty when none.
    QString lookUpFile(const QString &field) const;

    // --- any other section -------------------------------------------------------------
    bool hasSection(const QString &section) const { return m_ini.sectionExists(section); }
    QStringList keys(const QString &section) const { return m_ini.readSection(section); }
    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const
    {
        return m_ini.readString(section, key, defaultValue);
    }

private:
    QList<QPair<QString, QString>> pairs(const QString &section) const;

    const zk::ini::IniFile &m_ini;
};

} // namespace zk::masks
