/*
 * Builds and runs the SQL for one scratch table: creating, filling, reading, changing and dropping
 * it. The column list given at construction drives the table definition, the order of the SELECT
 * and the conversion of values, so a value's place in a row is its column's place in that list.
 * Rows are addressed by ZKID, which the database assigns on insert and which update and remove
 * take. When a statement fails, the caller gets false or an empty optional, with a German sentence
 * around the connection's last error.
 */
#include "manufacturing/camexport/ScratchTable.h"

#include "core/data/UserTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"

namespace zk::cam {

namespace {

zk::db::ColumnType typeOf(ScratchColumn::Kind kind)
{
    switch (kind) {
    case ScratchColumn::Kind::Text:
        return zk::db::ColumnType::of(zk::db::ColumnKind::Memo);
    case ScratchColumn::Kind::Integer:
        return zk::db::ColumnType::of(zk::db::ColumnKind::Integer);
    case ScratchColumn::Kind::Boolean:
        return zk::db::ColumnType::of(zk::db::ColumnKind::Boolean);
    case ScratchColumn::Kind::Decimal:
        // Fifteen digits in all, two of them after the point, so thirteen are left before it.
        return zk::db::ColumnType::decimal(15, 2);
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn about a kind left out.
    return zk::db::ColumnType::of(zk::db::ColumnKind::Memo);
}

// Runs on values read from the table and on values about to be bound, so a cell has the same type
// whichever way it came. Text that is no number becomes 0 in an Integer or Decimal column, as Qt's
// conversions give 0 on failure.
QVariant normalised(ScratchColumn::Kind kind, const QVariant &v)
{
    // NULL stays an invalid QVariant and does not become an empty text, 0 or false, so an unset
    // cell can be told from a set one.
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (kind) {
    case ScratchColumn::Kind::Text:
        return v.toString();
    case ScratchColumn::Kind::Integer:
        return v.toLongLong();
    case ScratchColumn::Kind::Boolean:
        return v.toBool();
    case ScratchColumn::Kind::Decimal:
        return v.toDouble();
    }
    return v;
}

} // namespace

ScratchTable::ScratchTable(zk::db::Connection &connection, const QString &name, const QList<ScratchColumn> &columns)
    : m_connection(connection)
    , m_name(name)
    , m_columns(columns)
{
}

QString ScratchTable::schema() const
{
    return zk::data::orderTableSchema(m_connection);
}

// The first match wins if two names differ only in case.
int ScratchTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ScratchTable::quoted() const
{
    const zk::db::Dialect &d = m_connection.dialect();
    return schema().isEmpty() ? d.quoteName(m_name) : d.quoteName(schema(), m_name);
}

// Returns false in every case, so callers can write "ok || fail(…)". The error text is fetched
// from the connection here, so call it before another statement runs.
bool ScratchTable::fail(QString *error, const QString &what) const
{
    if (error)
        *error = QStringLiteral("Die Tabelle %1 %2: %3").arg(m_name, what, m_connection.lastError().text);
    return false;
}

bool ScratchTable::exists()
{
    return m_connection.tableExists(m_name, schema());
}

// ZKID comes after the caller's columns, so their list must not hold a column of that name.
QList<zk::db::ColumnDef> ScratchTable::definitions() const
{
    QList<zk::db::ColumnDef> defs;
    for (const ScratchColumn &c : m_columns)
        defs.append({c.name, typeOf(c.kind), false});
    defs.append({QStringLiteral("ZKID"), zk::db::ColumnType::of(zk::db::ColumnKind::AutoInc), false});
    return defs;
}

QString ScratchTable::createStatement() const
{
    return m_connection.dialect().createTableSql(m_name, definitions(), schema());
}

bool ScratchTable::recreate(QString *error)
{
    // Ownership is checked before the first change, and the check gets the caller's error pointer
    // itself.
    if (!zk::data::tableIsOwn(m_connection, m_name, schema(), error))
        return false;
    const QList<zk::db::ColumnDef> defs = definitions();
    // Drop and create share one transaction. A failed step returns without the commit, and fail()
    // has read the error before tx goes out of scope.
    zk::db::Transaction tx(m_connection);
    if (!tx.isActive() || !m_connection.dropTable(m_name, schema()) || !m_connection.createTable(m_name, defs, schema())
        || !tx.commit())
        return fail(error, QStringLiteral("kann nicht angelegt werden"));
    return true;
}

bool ScratchTable::drop(QString *error)
{
    if (!zk::data::tableIsOwn(m_connection, m_name, schema(), error))
        return false;
    return m_connection.dropTable(m_name, schema()) || fail(error, QStringLiteral("kann nicht gelöscht werden"));
}

std::optional<QList<ScratchRow>> ScratchTable::rows(QString *error)
{
    const zk::db::Dialect &d = m_connection.dialect();
    QStringList names;
    for (const ScratchColumn &c : m_columns)
        names << d.quoteName(c.name);
    const QString key = d.quoteName(QStringLiteral("ZKID"));
    // The key is selected first, so field 0 is the key and field i + 1 belongs to column i. One
    // arg() call fills all places, so a "%2" inside a name is not replaced again.
    const zk::db::Result r = m_connection.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                                                   .arg(key, names.join(QStringLiteral(", ")), quoted()));
    if (!r.ok) {
        fail(error, QStringLiteral("kann nicht gelesen werden"));
        return std::nullopt;
    }
    QList<ScratchRow> out;
    out.reserve(r.rows.size());
    for (const QVariantList &row : r.rows) {
        ScratchRow s;
        s.key = row.value(0).toLongLong();
        for (int i = 0; i < m_columns.size(); ++i)
            s.values << normalised(m_columns.at(i).kind, row.value(i + 1));
        out << s;
    }
    return out;
}

// Pairs naming an unknown column are skipped without an error.
std::optional<qint64> ScratchTable::insert(const QList<QPair<QString, QVariant>> &values, QString *error)
{
    const zk::db::Dialect &d = m_connection.dialect();
    QStringList names, marks;
    QVariantList bound;
    for (const auto &[column, value] : values) {
        const int i = columnIndex(column);
        if (i < 0)
            continue;
        names << d.quoteName(m_columns.at(i).name);
        marks << QStringLiteral("?");
        bound << normalised(m_columns.at(i).kind, value);
    }
    // With no known column named, an empty column list would be no valid SQL; DEFAULT VALUES still
    // makes a row with its key.
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted())
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quoted(), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    const std::optional<qint64> key = m_connection.insertReturning(sql, bound);
    if (!key)
        fail(error, QStringLiteral("kann nicht geschrieben werden"));
    return key;
}

// An unknown column gives false before any SQL is built and leaves *error as it was. True means
// the statement ran; whether a row had the key is not looked at.
bool ScratchTable::update(qint64 key, const QString &column, const QVariant &value, QString *error)
{
    const int i = columnIndex(column);
    if (i < 0)
        return false;
    const zk::db::Dialect &d = m_connection.dialect();
    const zk::db::Result r = m_connection.exec(
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
            .arg(quoted(), d.quoteName(m_columns.at(i).name), d.quoteName(QStringLiteral("ZKID"))),
        {normalised(m_columns.at(i).kind, value), key});
    return r.ok || fail(error, QStringLiteral("kann nicht geschrieben werden"));
}

bool ScratchTable::remove(qint64 key, QString *error)
{
    const zk::db::Result r = m_connection.exec(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(), m_connection.dialect().quoteName(QStringLiteral("ZKID"))),
        {key});
    return r.ok || fail(error, QStringLiteral("kann nicht geschrieben werden"));
}

} // namespace zk::cam
