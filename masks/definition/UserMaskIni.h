#pragma once
// The per-user settings file: "<user folder><database user>.Ini", one per
// database user and workstation. Mask windows remember there, per table, the
// last record, the width of the file tree, the last report and the last search;
// dialogs of the whole program keep their options in sections of their own.
//
// Every operation opens the file, reads or writes its keys and releases it;
// nothing is held open. A missing file or key gives the caller's default. Table
// names are written unchanged; profile keys are compared without regard to case,
// so two tables whose names differ only in case share their keys.

#include <QString>

namespace zk::masks {

class UserMaskIni
{
public:
    // The file of `databaseUser` in `userFolder`. An existing file is found
    // whatever the case of its name and extension (".Ini", ".ini", ".INI"); a new
    // one is named with ".Ini". A user name that is no safe file name gives an
    // empty path, with which reads give their defaults and writes fail.
    static QString pathFor(const QString &userFolder, const QString &databaseUser);

    explicit UserMaskIni(const QString &path) : m_path(path) {}
    UserMaskIni(const QString &userFolder, const QString &databaseUser)
        : m_path(pathFor(userFolder, databaseUser))
    {
    }

    QString path() const { return m_path; }

    // --- keys of the mask window ------------------------------------------------
    // Section LastRec: ZKID of the record shown last; 0 when none.
    qint64 lastRec(const QString &table) const;
    bool setLastRec(const QString &table, qint64 key);
    // Section TreeList-H: written with LastRec, read by nobody.
    bool setTreeListH(const QString &table, int width);
    // Section TreeList-W: the tree panel's width; `current` when none; at least 1.
    int treeListWidth(const QString &table, int current) const;
    bool setTreeListWidth(const QString &table, int width);
    // Section "<table>_Report", key LastReport; `current` when none.
    QString lastReport(const QString &table, const QString &current) const;
    bool setLastReport(const QString &table, const QString &reportFile);
    // Section "<table>_DBSQL".
    bool findPanel(const QString &table) const;
    bool setFindPanel(const QString &table, bool visible);
    struct Search
    {
        bool on = false;   // SQLOn
        QString fields;    // SQLFeld
        QString where;     // SQL: the WHERE line
        QString order;     // Order
    };
    Search search(const QString &table) const;
    // Writes SQLFeld, SQLOn "1" and SQL; Order is left as it is.
    bool setSearch(const QString &table, const QString &fields, const QString &whereLine);
    bool setOrder(const QString &table, const QString &orderLine);
    // Section Maske: the mask definition file used last with the table.
    QString maskFile(const QString &table) const;
    bool setMaskFile(const QString &table, const QString &maskFile);
    // Section GeoViewer, key HinterGrundFarbe.
    QString geoViewerBackground(const QString &defaultValue) const;
    bool setGeoViewerBackground(const QString &colour);

    // --- any other section (dialogs) ----------------------------------------------
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);

private:
    QString m_path;
};

} // namespace zk::masks
