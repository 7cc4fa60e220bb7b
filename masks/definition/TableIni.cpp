/*
 * Answers questions about one table's settings from an INI already held in memory. The path is
 * built first, the file is then loaded, and a TableSettings is placed over the result; its readers
 * look keys up again on each call and cache nothing. Fallbacks are settled here, so callers
 * receive a usable value or an empty one. The message functions only build text, and showing it is
 * left to the caller.
 */
#include "masks/definition/TableIni.h"

#include "platform/fs/CaseLookup.h"
#include "platform/ini/ValueList.h"

#include <QDir>

namespace zk::masks {

namespace {

const QString kDatenBank = QStringLiteral("DatenBank");

} // namespace

QString missingTableIniText(const QString &path)
{
    return QStringLiteral("Konnte die Datei \"") + path + QStringLiteral("\" nicht öffnen.") + QLatin1Char('\n')
         + QStringLiteral("Bitte überprüfen Sie in den Einstellungen den Datenbankpfad.");
}

QString noIndexFieldText()
{
    return QStringLiteral("Achtung! Es wurde kein Indexfeld definiert.");
}

QString unknownIndexFieldText(const QString &field)
{
    return QStringLiteral("Achtung! Angegebener Indexfeld %1 ist nicht in der Datenbank enthalten.").arg(field);
}

QString cadPathNotFoundText(const QString &folder)
{
    return QStringLiteral("Achtung! Angegebener CADPfad %1 konnte nicht gefunden werden.").arg(folder);
}

QString tableIniPath(const QString &databaseFolder, const QString &table)
{
    // The name is built with a lower-case ".ini" and then matched against what is on disk, which
    // matters on file systems that distinguish case.
    return zk::fs::resolveCase(QDir(databaseFolder).filePath(table + QStringLiteral(".ini")));
}

std::unique_ptr<zk::ini::IniFile> loadTableIni(const QString &path, bool *found)
{
    auto ini = std::make_unique<zk::ini::IniFile>();
    // The encoding is fixed, not detected, so umlauts in field names and captions depend on the
    // file being stored as Windows-1252.
    const bool read = ini->load(path, zk::text::Encoding::Windows1252);
    // Both conditions are needed for *found, but the object is returned either way. The pointer is
    // therefore not null even after a failed read, and a caller that needs to know must pass
    // `found`.
    if (found)
        *found = read && ini->exists();
    return ini;
}

// --- DatenBank ---------------------------------------------------------------------------

QString TableSettings::index() const
{
    return m_ini.readString(kDatenBank, QStringLiteral("Index"));
}

QString TableSettings::cadPath(const QString &computerName) const
{
    // The common value is read first because it serves as the default of the second read. For
    // computer "PC1" the key "PC1-CadPath" is tried, and without it the plain "CadPath" applies.
    // An empty computer name skips that step, so a key named just "-CadPath" is not consulted.
    const QString common = m_ini.readString(kDatenBank, QStringLiteral("CadPath"));
    if (computerName.isEmpty())
        return common;
    return m_ini.readString(kDatenBank, computerName + QStringLiteral("-CadPath"), common);
}

QString TableSettings::erwIndex() const
{
    return m_ini.readString(kDatenBank, QStringLiteral("ERWIndex"));
}

QString TableSettings::emailField() const
{
    return m_ini.readString(kDatenBank, QStringLiteral("EmailFeld"));
}

QString TableSettings::focusField() const
{
    return m_ini.readString(kDatenBank, QStringLiteral("Fokus"));
}

QString TableSettings::counterFile() const
{
    return m_ini.readString(kDatenBank, QStringLiteral("DATEIZAEHLER"));
}

QList<CounterField> TableSettings::counterFields() const
{
    QList<CounterField> fields;
    for (const QString &item : zk::ini::splitList(m_ini.readString(kDatenBank, QStringLiteral("Felder")))) {
        if (item.isEmpty())
            continue;
        // Only the first "+" divides the item, so "Nr+A+B" gives name "Nr" and suffix "A+B".
        // Without a "+" the suffix is empty. Empty list items are dropped before this point, which
        // makes an empty "Felder" an empty list.
        const qsizetype plus = item.indexOf(QLatin1Char('+'));
        if (plus < 0)
            fields.append({item, QString()});
        else
            fields.append({item.left(plus), item.mid(plus + 1)});
    }
    return fields;
}

bool TableSettings::flipOrder() const
{
    return m_ini.readBool(kDatenBank, QStringLiteral("Fliporder"), false);
}

QString TableSettings::barcode() const
{
    return m_ini.readString(kDatenBank, QStringLiteral("Barcode"));
}

// --- SQLUpdate ------------------------------------------------------------------------------

zk::db::SqlUpdateConfig TableSettings::sqlUpdate() const
{
    zk::db::SqlUpdateConfig config;
    for (const QString &item : zk::ini::splitList(m_ini.readString(QStringLiteral("SQLUpdate"), QStringLiteral("Felder")))) {
        if (!item.isEmpty())
            config.fields << item;
    }
    config.keyField = m_ini.readString(QStringLiteral("SQLUpdate"), QStringLiteral("Index"), zk::db::kKeyField);
    // The default in the read above covers a missing key; this covers a key that is present with
    // no value. The key field is thus never left empty for building the update statement.
    if (config.keyField.isEmpty())
        config.keyField = zk::db::kKeyField;
    return config;
}

// --- MULTIPFAD ------------------------------------------------------------------------------

bool TableSettings::hasMultiPath() const
{
    return m_ini.valueExists(QStringLiteral("MULTIPFAD"), QStringLiteral("FELD"));
}

QString TableSettings::multiPathField() const
{
    return m_ini.readString(QStringLiteral("MULTIPFAD"), QStringLiteral("FELD"));
}

QString TableSettings::multiPathPattern() const
{
    return m_ini.readString(QStringLiteral("MULTIPFAD"), QStringLiteral("MULTIPFAD"));
}

QString TableSettings::multiPathFor(const QString &value) const
{
    // Trimming serves only the blank test; the look-up uses the value as passed, surrounding
    // blanks included. The existence test separates an absent key, which gives a null string, from
    // a key that is there.
    if (value.trimmed().isEmpty() || !m_ini.valueExists(QStringLiteral("MULTIPFAD"), value))
        return QString();
    return m_ini.readString(QStringLiteral("MULTIPFAD"), value);
}

// --- extended index -------------------------------------------------------------------------

QString TableSettings::extendedIndexPattern(const QString &kind) const
{
    // `kind` is a section name taken from record data, so it may be empty; the look-up is then
    // skipped and an empty string returned.
    return kind.isEmpty() ? QString() : m_ini.readString(kind, QStringLiteral("Index"));
}

QString TableSettings::extendedEmailField(const QString &kind) const
{
    return kind.isEmpty() ? QString() : m_ini.readString(kind, QStringLiteral("EmailFeld"));
}

// --- calculated fields and presets --------------------------------------------------------------

QList<QPair<QString, QString>> TableSettings::pairs(const QString &section) const
{
    return m_ini.readSectionValues(section);
}

bool TableSettings::hasOnCalc() const
{
    return m_ini.sectionExists(QStringLiteral("onCALC"));
}

int TableSettings::roundDigits() const
{
    // The older-looking order matters: "Runden" becomes the default for "Round". With Runden=2
    // alone the result is 2, with Round=3 added it is 3, and with neither it is -1.
    const int runden = m_ini.readInteger(QStringLiteral("onCALC"), QStringLiteral("Runden"), -1);
    return m_ini.readInteger(QStringLiteral("onCALC"), QStringLiteral("Round"), runden);
}

QList<QPair<QString, QString>> TableSettings::formulas() const
{
    QList<QPair<QString, QString>> result;
    for (const auto &p : pairs(QStringLiteral("onCALC"))) {
        // Both rounding keys share the section with the formulas and would otherwise be treated as
        // calculated fields. The comparison ignores case because key look-up does too, so
        // "ROUND=2" is also left out.
        if (p.first.compare(QLatin1String("Runden"), Qt::CaseInsensitive) == 0
            || p.first.compare(QLatin1String("Round"), Qt::CaseInsensitive) == 0)
            continue;
        result << p;
    }
    return result;
}

QList<QPair<QString, QString>> TableSettings::autoFill() const
{
    return pairs(QStringLiteral("AutoFill"));
}

QList<QPair<QString, QString>> TableSettings::change() const
{
    return pairs(QStringLiteral("Change"));
}

QStringList TableSettings::carriedFields() const
{
    // Only key names are returned, so a field counts as carried by being listed, whatever stands
    // after its "=".
    return m_ini.readSection(QStringLiteral("Insert"));
}

QString TableSettings::insertPage(int number) const
{
    const QString section = QStringLiteral("PageControl_%1").arg(number);
    const QString page = m_ini.readString(section, QStringLiteral("PAGE"));
    // The test is for an empty text, not a missing key, so a "PAGE" without a value also falls
    // back to "SEITE". For number 2 both are read from section "PageControl_2".
    return page.isEmpty() ? m_ini.readString(section, QStringLiteral("SEITE")) : page;
}

// --- main-window commands ---------------------------------------------------------------------------

QStringList TableSettings::batchEntries() const
{
    return m_ini.readSection(QStringLiteral("Batch"));
}

bool TableSettings::hasWord() const
{
    return m_ini.sectionExists(QStringLiteral("Word"));
}

QString TableSettings::lookUpFile(const QString &field) const
{
    return m_ini.readString(QStringLiteral("LookUp"), field);
}

} // namespace zk::masks
