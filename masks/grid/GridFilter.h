#pragma once
// The record grid's filter as the database runs it: items of (field,
// operator, value) built from typed values, turned into one SQL condition
// whose values are bound by position. Numbers, dates and time stamps are
// values, never display text, so "1.234,5" is the number 1234.5 and a text
// that holds "= NULL" stays a text. An empty value compared with "=" or
// "<>" becomes IS NULL / IS NOT NULL.

#include "platform/db/ColumnType.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace zk::db {
class Dialect;
}

namespace zk::masks::grid {

enum class FilterOp {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    BeginsWith, // without regard to case, served by an index
    Contains,   // without regard to case
    IsNull,
    IsNotNull,
};

struct FilterItem
{
    QString field;
    zk::db::ColumnKind kind = zk::db::ColumnKind::String;
    FilterOp op = FilterOp::Equal;
    QVariant value; // typed; invalid or null: empty
};

// A condition and the values of its "?" in order.
struct SqlCondition
{
    QString sql;
    QVariantList values;
    bool isEmpty() const { return sql.isEmpty(); }
};

// The items joined by AND (or OR); an empty list gives an empty condition.
SqlCondition buildFilter(const QList<FilterItem> &items, const zk::db::Dialect &dialect, bool any = false);

// A text typed into the grid's filter as a value of the field's kind:
// German numbers ("1,5", "1.234,5"), dates ("05.03.2024", "2024-03-05"),
// time stamps ("05.03.2024 14:07", with or without seconds), times, Booleans
// ("Ja"/"Nein", "True"/"False", 1/0). An empty text is the empty value
// (an invalid QVariant); nullopt when the text is no value of the kind.
std::optional<QVariant> parseFilterText(zk::db::ColumnKind kind, const QString &text);

// The German name of an operator as the filter row offers it.
QString filterOpText(FilterOp op);
QList<FilterOp> filterOps(zk::db::ColumnKind kind);

// One cell of the grid's filter row: what the user typed under a column,
// an operator in front of the value ("=", "<>", "<", "<=", ">", ">=", "*"
// for "contains") or none (text columns: "begins with"; others: "equal").
// "=" alone is "is empty", "<>" alone "is not empty". `valid` is false when
// the text is no value of the column's kind or the operator does not fit
// it; an empty text is valid and gives no item.
struct FilterCell
{
    bool valid = true;
    std::optional<FilterItem> item;
};
FilterCell parseFilterCell(const QString &field, zk::db::ColumnKind kind, const QString &text);
// The text a filter row cell shows for an item; parseFilterCell reads it back.
QString filterCellText(const FilterItem &item);

// "Where ZKID in (7,12,3)" for the marked rows' keys, in the order given,
// separated by commas without blanks; empty when no key is given.
QString markedWhereLine(const QList<qint64> &keys);

} // namespace zk::masks::grid
