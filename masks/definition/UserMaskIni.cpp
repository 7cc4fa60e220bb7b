/*
 * Keeps one user's mask state between sessions in an INI file: last record, list width, report,
 * search, mask file and viewer colour. Nothing is cached: reads open the file anew, and writes
 * load it, change keys and save it at once. An empty m_path means there is no storage, so reads
 * return their defaults and writes return false. Most setters go through writeString, while the
 * search methods handle several keys in one pass.
 */
#include "masks/definition/UserMaskIni.h"

#include "platform/fs/CaseLookup.h"
#include "platform/fs/SafeName.h"
#include "platform/ini/IniFile.h"

namespace zk::masks {

namespace {

const QString kLastRec = QStringLiteral("LastRec");

// Two layouts are used: here the table is part of the section name, as in "Teile_Report", whereas
// LastRec and the tree-list sections use the table name as the key.
QString reportSection(const QString &table)
{
    return table + QStringLiteral("_Report");
}

QString searchSection(const QString &table)
{
    return table + QStringLiteral("_DBSQL");
}

} // namespace

QString UserMaskIni::pathFor(const QString &userFolder, const QString &databaseUser)
{
    const QString path = zk::fs::safeChildPath(userFolder, databaseUser + QStringLiteral(".Ini"));
    // An empty result from safeChildPath is handed on unresolved, so the caller can still
    // recognise that no path could be formed from this user name.
    return path.isEmpty() ? path : zk::fs::resolveCase(path);
}

QString UserMaskIni::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (m_path.isEmpty())
        return defaultValue;
    return zk::ini::IniFile(m_path).readString(section, key, defaultValue);
}

int UserMaskIni::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    if (m_path.isEmpty())
        return defaultValue;
    return zk::ini::IniFile(m_path).readInteger(section, key, defaultValue);
}

bool UserMaskIni::writeString(const QString &section, const QString &key, const QString &value)
{
    if (m_path.isEmpty())
        return false;
    zk::ini::IniFile ini;
    // The whole file is loaded first because save writes the whole INI back. Going on after a
    // failed load would replace the user's other settings with this single key.
    if (!ini.load(m_path))
        return false;
    return ini.writeString(section, key, value) && ini.save();
}

bool UserMaskIni::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

qint64 UserMaskIni::lastRec(const QString &table) const
{
    bool ok = false;
    // Record keys are 64-bit, so the value is read as text and converted here instead of through
    // readInteger, which returns an int. Text that is not a number gives 0, the same as a missing
    // entry.
    const qint64 key = readString(kLastRec, table, QStringLiteral("0")).toLongLong(&ok);
    return ok ? key : 0;
}

bool UserMaskIni::setLastRec(const QString &table, qint64 key)
{
    return writeString(kLastRec, table, QString::number(key));
}

bool UserMaskIni::setTreeListH(const QString &table, int width)
{
    return writeInteger(QStringLiteral("TreeList-H"), table, width);
}

int UserMaskIni::treeListWidth(const QString &table, int current) const
{
    // The lower bound applies to the stored width and to `current` alike: a stored 0 or -5 comes
    // back as 1.
    return qMax(1, readInteger(QStringLiteral("TreeList-W"), table, current));
}

bool UserMaskIni::setTreeListWidth(const QString &table, int width)
{
    return writeInteger(QStringLiteral("TreeList-W"), table, width);
}

QString UserMaskIni::lastReport(const QString &table, const QString &current) const
{
    return readString(reportSection(table), QStringLiteral("LastReport"), current);
}

bool UserMaskIni::setLastReport(const QString &table, const QString &reportFile)
{
    return writeString(reportSection(table), QStringLiteral("LastReport"), reportFile);
}

bool UserMaskIni::findPanel(const QString &table) const
{
    return readInteger(searchSection(table), QStringLiteral("FindPanel"), 0) != 0;
}

bool UserMaskIni::setFindPanel(const QString &table, bool visible)
{
    return writeString(searchSection(table), QStringLiteral("FindPanel"),
                       visible ? QStringLiteral("1") : QStringLiteral("0"));
}

UserMaskIni::Search UserMaskIni::search(const QString &table) const
{
    Search s;
    if (m_path.isEmpty())
        return s;
    // One IniFile serves all four reads, so the parts of the search come from the same state of
    // the file; four readString calls would each open it again.
    const zk::ini::IniFile ini(m_path);
    const QString section = searchSection(table);
    s.on = ini.readInteger(section, QStringLiteral("SQLOn"), 0) != 0;
    s.fields = ini.readString(section, QStringLiteral("SQLFeld"));
    s.where = ini.readString(section, QStringLiteral("SQL"));
    s.order = ini.readString(section, QStringLiteral("Order"));
    return s;
}

bool UserMaskIni::setSearch(const QString &table, const QString &fields, const QString &whereLine)
{
    if (m_path.isEmpty())
        return false;
    zk::ini::IniFile ini;
    if (!ini.load(m_path))
        return false;
    const QString section = searchSection(table);
    // The three keys are saved together, and a failed write stops the chain before save, leaving
    // the file on disk as it was. Storing a search also switches it on through "SQLOn". "Order" is
    // not touched and keeps its earlier value until setOrder changes it.
    return ini.writeString(section, QStringLiteral("SQLFeld"), fields)
        && ini.writeString(section, QStringLiteral("SQLOn"), QStringLiteral("1"))
        && ini.writeString(section, QStringLiteral("SQL"), whereLine) && ini.save();
}

bool UserMaskIni::setOrder(const QString &table, const QString &orderLine)
{
    return writeString(searchSection(table), QStringLiteral("Order"), orderLine);
}

QString UserMaskIni::maskFile(const QString &table) const
{
    return readString(QStringLiteral("Maske"), table);
}

bool UserMaskIni::setMaskFile(const QString &table, const QString &maskFile)
{
    return writeString(QStringLiteral("Maske"), table, maskFile);
}

QString UserMaskIni::geoViewerBackground(const QString &defaultValue) const
{
    // The colour is passed through as text in both directions, without a check of its format here.
    return readString(QStringLiteral("GeoViewer"), QStringLiteral("HinterGrundFarbe"), defaultValue);
}

bool UserMaskIni::setGeoViewerBackground(const QString &colour)
{
    return writeString(QStringLiteral("GeoViewer"), QStringLiteral("HinterGrundFarbe"), colour);
}

} // namespace zk::masks
