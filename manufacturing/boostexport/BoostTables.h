#pragma once
// The per-user scratch tables of the Boost exports (the CAM exports' shared
// scratch table): the parts with their file extensions, and the production
// orders. Each column keeps the width Boost accepts, its grid caption and the
// value a new row starts with; the review grid marks a value going to the
// PPSImport file that is longer, or holds a character Windows-1252 lacks.

#include "manufacturing/camexport/ScratchModel.h"
#include "manufacturing/camexport/ScratchTable.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace zk::db {
class Connection;
}

namespace zk::boost {

enum class ColumnUse { Text, Flag, Number };

struct BoostColumn
{
    QString name;
    ColumnUse use = ColumnUse::Text;
    int width = 0;       // characters Boost takes (Text); 0: no limit
    QString caption;     // grid header; empty: not in the grid
    QString hint;
    QVariant initial;    // value of a new row
    bool yesNo = false;  // Flag: shown "Ja"/"Nein" beside its box
    bool centred = false; // the cells' text centred
    bool toFile = false;  // the value goes to the PPSImport file, so the grid marks it
    bool hidden = false;  // in the grid, but shown only while one of its values is marked
};

struct BoostTableSpec
{
    QString name; // e.g. "TCBoostParts_KONSTR1"
    QList<BoostColumn> columns;

    // The scratch table's columns and the grid's (the captioned ones).
    QList<zk::cam::ScratchColumn> scratchColumns() const;
    QList<zk::cam::GridColumn> gridColumns() const;
    // The columns' initial values, overridden by `values` (by column name).
    QList<QPair<QString, QVariant>> newRow(const QVariantMap &values = {}) const;
};

BoostTableSpec boostPartsTable(const QString &databaseUser);
BoostTableSpec boostExtTable(const QString &databaseUser);
BoostTableSpec boostOrderTable(const QString &databaseUser);

// The rows in table order, each a map from column name to value with its
// key as "ZKID"; `activeOnly` keeps the rows whose Active is true.
std::optional<QList<QVariantMap>> readRows(zk::cam::ScratchTable &table, bool activeOnly, QString *error);

// A value as the documents and the grid show it: text unchanged, numbers
// without a fraction as whole numbers, null as empty.
QString cellText(const QVariant &value);

} // namespace zk::boost
