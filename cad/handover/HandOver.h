#pragma once
// The CAD hand-over file: the current record of a mask window for CAD
// programs and their add-ins, as pairs of lines (a key, then its value) in
// the user folder, named after the database user with ".cad"; Windows-1252,
// CR LF. Beside it the stamp picture `AStempel.bmp` with the order number,
// position and quantity of the record's order row.

#include "masks/data/DataSource.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class TfrmMaske;

namespace zk::masks {
class OrderTable;
}

namespace zk::cad {

// The values of the record's order row the file and the stamp show.
struct OrderValues
{
    QString Auftrag;
    QString FAuftrag;
    QString Pos;
    QVariant Menge; // integer column; null when empty
};

struct HandOverField
{
    QString name;
    zk::masks::FieldType type = zk::masks::FieldType::String;
    QVariant value;
};

// The rows of one sub-table, locked rows already left out.
struct HandOverSubTable
{
    QList<HandOverField> fields; // names and types; the values are in `rows`
    QList<QVariantList> rows;
};

struct HandOverRecord
{
    QString table;
    QString indexDatei;
    std::optional<OrderValues> order;
    QList<QPair<QString, QString>> properties; // the user-property list, expanded
    QList<HandOverField> fields;
    QList<HandOverSubTable> subTables;
};

// The lines of the file, in order.
QStringList handOverLines(const HandOverRecord &record);
// The file's bytes: Windows-1252 (a character it cannot hold becomes "?"),
// every line ended by CR LF.
QByteArray handOverBytes(const HandOverRecord &record);
// The stamp picture, 230 by 100 pixels; only lines and frame without an order row.
QImage stampPicture(const std::optional<OrderValues> &order);

// The file as the CAD links read it back: a key line, then its value line,
// until the end; a key on the last line gets an empty value, and an empty
// file gives one pair of empty texts. nullopt when it cannot be read (the
// reason in *error).
std::optional<QList<QPair<QString, QString>>> readHandOverPairs(const QString &path, QString *error = nullptr);

// The paths in the user folder.
QString handOverPath(const QString &userFolder, const QString &databaseUser);
QString stampPath(const QString &userFolder);

// `WriteCADFile` of a mask window.
class HandOverWriter
{
public:
    explicit HandOverWriter(zk::masks::OrderTable &orders)
        : m_orders(orders)
    {
    }

    // Writes the stamp picture and the hand-over file for the mask's current
    // record. `userProperties`: the path of a user-property list (may be
    // empty); `fileName`: the file the placeholders of its values refer to.
    // False when the file could not be written; the user has been told.
    bool WriteCADFile(TfrmMaske &mask, const QString &userProperties, const QString &fileName);

    // The record as the file will hold it; reads (and, without an order of the
    // user's own, makes and drops) the order rows.
    HandOverRecord collect(TfrmMaske &mask, const QString &userProperties, const QString &fileName,
                           bool *temporaryOrder);

private:
    std::optional<OrderValues> orderRow(TfrmMaske &mask, bool *temporary);
    void finishOrder(bool temporary);

    zk::masks::OrderTable &m_orders;
};

} // namespace zk::cad
