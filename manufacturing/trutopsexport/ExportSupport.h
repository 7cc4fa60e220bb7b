#pragma once
// What both TruTops exports do with the mask window: its material row, its
// records found by key, and paths written for Windows programs.

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class QTableView;
class TfrmMaske;

namespace zk::masks {
class DataSource;
class MaskFrame;
}

namespace zk::trutops {

// The first row of table "Werkstoff" for the current record's "Werkstoff",
// when the mask has the component "Query_Werkstoff" and its table the field.
// Values by column name; a column the table lacks is missing from the map.
std::optional<QVariantMap> materialRow(TfrmMaske &mask);
// The value of the column, found without regard to case.
std::optional<QVariant> columnValue(const QVariantMap &row, const QString &column);

// The grid row of the record with that ZKID; -1 when it is not loaded.
int rowOfKey(const zk::masks::DataSource &data, qint64 key);
// A value of a grid row as text ("" when the field is missing).
QString rowText(const zk::masks::DataSource &data, int row, const QString &field);

// The local path as a Windows program reads it, through the path map.
QString windowsPath(const QString &localPath);
// The same for a folder, ending in "\".
QString windowsFolder(const QString &localFolder);
// The folder with "/" at its end.
QString withSlash(const QString &folder);

// The main window's status-bar notice of an export, for as long as it runs.
class StatusNotice
{
public:
    StatusNotice(zk::masks::MaskFrame &frame, const QString &text);
    ~StatusNotice();
    StatusNotice(const StatusNotice &) = delete;
    StatusNotice &operator=(const StatusNotice &) = delete;

private:
    zk::masks::MaskFrame &m_frame;
};

class ScratchTable;
// A review grid over the table: whole rows selected, several at a time, the
// table's hidden columns hidden; key releases go to `filter` (the fill-down).
QTableView *reviewGrid(ScratchTable &table, QObject *filter);

} // namespace zk::trutops
