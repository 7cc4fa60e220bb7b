#pragma once
// The rows of a detail table that belong to the mask's current record
// ("Query_" + T): a record set over T whose filter is "<Index> = ?" with the
// master record's value, read again whenever the master moves. Without an
// Index it holds all rows of T. Rows are paged by the record set, never read
// whole.
//
// Its text is made at the first open in the form of the section that made
// it (a detail grid's, a popup lookup field's or a pick list's) and kept; a
// line taken out of it and put back changes the rows' order. A drop-down
// over the rows may narrow them further with a filter of its own, which
// keeps the master's condition.

#include "masks/grid/DetailSettings.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

namespace zk::db {
class Connection;
class RecordSet;
}

namespace zk::masks::grid {

class DetailQuery : public QObject
{
    Q_OBJECT
public:
    // Who made the query, which decides the form of its text.
    enum class Maker { Grid, LookUp, PickList };

    DetailQuery(zk::db::Connection &db, const QString &table, const DetailDb &settings, QObject *parent = nullptr,
                Maker maker = Maker::Grid);
    ~DetailQuery() override;

    QString table() const { return m_table; }
    const DetailDb &settings() const { return m_settings; }
    zk::db::RecordSet &records() const { return *m_records; }
    // The query's lines as they are shown (Select ..., Where ..., ORDER BY ...).
    QStringList sqlLines() const { return m_lines; }

    // Opens the table with the master's value; false with lastError().
    bool open(const QVariant &masterValue);
    // Closes and opens again with the text as it is now, on the same record
    // when it is still there.
    bool reopen();
    // Takes line `index` out of the text and opens again; the line, or empty
    // when the text has no such line (then nothing happens).
    QString takeLine(int index);
    // Appends a line (one taken out before) and opens again.
    bool appendLine(const QString &line);
    // The drop-down's own condition on top of the master's, values bound by
    // position; empty removes it. False when refused (the previous stays).
    bool setViewFilter(const QString &condition, const QVariantList &values = {});
    QString viewFilter() const { return m_viewFilter; }

    // Whether its rows may be edited: a detail grid's unless read-only, a
    // popup field's always, a pick list's never.
    bool isEditable() const { return m_editable; }
    void setEditable(bool on) { m_editable = on; }
    // The master record changed: the rows of the new value.
    bool follow(const QVariant &masterValue);
    QVariant masterValue() const { return m_master; }
    QString lastError() const;

    // Run around a post of one of the query's rows, by every grid and field
    // over it: the [onPOST] defaults before, the copy back to the mask's
    // record after (lookup-list queries).
    std::function<void(zk::db::RecordSet &rows)> beforePost;
    std::function<void(zk::db::RecordSet &rows)> afterPost;

signals:
    // The rows were read anew (another master record, a reopen).
    void followed();

private:
    bool applyFilter();

    zk::db::Connection &m_db;
    QString m_table;
    DetailDb m_settings;
    QStringList m_lines;
    QVariant m_master;
    Maker m_maker;
    bool m_editable;
    QString m_viewFilter;
    QVariantList m_viewValues;
    std::unique_ptr<zk::db::RecordSet> m_records;
};

} // namespace zk::masks::grid
