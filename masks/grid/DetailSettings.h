#pragma once
// The settings file of a detail or lookup table (the table's INI in the
// database folder, written by hand): section [DB] with the query's fields,
// the key and index fields and the look of the grids, [Browser] with the
// columns' editor kinds, captions and combo-box items, [onPOST] with the
// defaults of a posted detail row and the fields copied back to the mask.
//
// Every name that reaches SQL (Felder, Index, MasterIndex, KeyField, Sorted)
// must be a plain identifier ("*" allowed in Felder); a name that is not is
// left out and named in errors(), so a hand-written file can never change
// what a statement does.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace zk::ini {
class IniFile;
}
namespace zk::db {
class Dialect;
}

namespace zk::masks::grid {

// A font of the drop-down grids of lookup-list fields as the settings file
// writes it; the builder turns the colour text into a colour (an empty one
// is the mask's header font colour).
struct DetailFont
{
    QString name = QStringLiteral("Arial");
    int size = 10;
    QString color;
    QString style;
};

struct DetailDb
{
    QStringList fields{QStringLiteral("*")}; // Felder, with ZKID added when missing
    QString fieldList = QStringLiteral("*");  // the same as the query writes it
    QString index;        // Index: field that must equal the master's value; empty: all rows
    QString masterIndex;  // MasterIndex: the mask's field that gives the value
    bool flipOrder = false;
    QString keyField = QStringLiteral("ZKID");
    QString sorted;
    QStringList notShow;
    QStringList notEdit;
    bool newItemRow = false; // Kopfzeile
    bool footer = false;     // FussZeile
    QString pickField;       // PickField (pick lists), default KeyField
    bool readOnly = false;
    QStringList groupFields; // GroupField
    int defHeight = 150;
    int defWidth = 350;
    bool findPanel = false;
    // FName, FSize: the detail grid's row font when its section has none;
    // empty / 0 when the file has no such key.
    QString fontName;
    int fontSize = 0;
    // The rows and the header of a lookup-list field's drop-down: FName,
    // FontSize (else FSize), FColor, FStyle and HFName, HFSize, HFColor,
    // HFStyle ("B").
    DetailFont rowFont;
    DetailFont headerFont{QStringLiteral("Arial"), 10, {}, QStringLiteral("B")};
    QStringList errors; // German, one per refused name
};

// Reads [DB] (or `section`, such as "DB_<field>" of a pick list) of the
// file at `path`. `maskIndexField` is MasterIndex's default; `pickList`
// chooses the pick list's drop-down defaults (50 x 200).
DetailDb readDetailDb(const zk::ini::IniFile &ini, const QString &path, const QString &maskIndexField,
                      const QString &section = QStringLiteral("DB"), bool pickList = false);

// The detail query's text: "Select <fields> from "T" t_CAD", then
// "Where t_CAD.<Index> = ?" when Index is set, then "ORDER BY <Sorted>" when
// Sorted names one of `tableFields`. The table name is quoted through the
// dialect; the value of "?" is the master record's MasterIndex field.
QStringList detailQueryLines(const zk::db::Dialect &dialect, const QString &table, const DetailDb &db,
                             const QStringList &tableFields);

// The text of a lookup-list field's query when that field made it: "Select * from ",
// then the table name quoted through the dialect with " CAD", then
// "Where CAD.<Index> = :<MasterIndex>" when Index is set, then
// "ORDER BY <Sorted>" when Sorted names one of `tableFields`. A pick list's
// (`pickList`) is "SELECT * FROM ", the table line and "ORDER BY <Sorted>"
// when Sorted is set; its Index is not used.
QStringList lookupQueryLines(const zk::db::Dialect &dialect, const QString &table, const DetailDb &db,
                             const QStringList &tableFields, bool pickList);

// Column settings of [Browser] for field F: Typ<F> (-1 default), Titel<F>
// (default `label`), Wert<F> (items of a combo-box column: a text file with
// one item per line when it exists, else the list itself).
struct DetailColumn
{
    int kind = -1;
    QString title;
    QStringList items;
};
DetailColumn readDetailColumn(const zk::ini::IniFile &ini, const QString &field, const QString &label,
                              const QString &databaseFolder);

// The defaults of a detail row being posted, section [onPOST]: for every
// field F of the row with a key F whose value, expanded by `expand`, is not
// "ERROR", the value goes into F only when F is empty. `isEmpty` and `set`
// read and write the row. Returns the fields set.
QStringList applyPostDefaults(const zk::ini::IniFile &ini, const QStringList &rowFields,
                              const std::function<bool(const QString &field)> &isEmpty,
                              const std::function<QString(const QString &field, const QString &raw)> &expand,
                              const std::function<void(const QString &field, const QString &value)> &set);

// The copy-back after a lookup-list row was posted: for every field M of
// the mask with a key "<M>" in [onPOST], the detail field D it names; the
// pairs (M, D) in file order.
QList<QPair<QString, QString>> copyBackFields(const zk::ini::IniFile &ini, const QStringList &maskFields);

} // namespace zk::masks::grid
