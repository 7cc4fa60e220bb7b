/*
 * Serves the records of one SQLite table from memory and goes back to the database only to post.
 * Opening reads the column definitions first, then turns each row into typed values. Edits and
 * inserts work on a separate buffer, and the data state decides whether a read comes from that
 * buffer or from the current row. A post writes the buffer to the table first and stores it among
 * the rows only after that succeeded, so a failed write leaves the rows unchanged.
 */
#include "tests/masks/support/sqlitedatasource.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace zk::masks;

namespace zk::test {

namespace {

// The order of the tests decides. "DATE" must match whole, so "DATETIME" falls through to the TIME
// test. "INTEGER" gives AutoInc in a primary key and Integer elsewhere, "NUMERIC(10,2)" gives
// Float, and "VARCHAR(40)" matches nothing and ends as String.
FieldType typeOf(const QString &declared, bool primaryKey)
{
    const QString t = declared.toUpper();
    if (primaryKey && t.contains(QLatin1String("INT")))
        return FieldType::AutoInc;
    if (t.contains(QLatin1String("BOOL")))
        return FieldType::Boolean;
    if (t.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (t == QLatin1String("DATE"))
        return FieldType::Date;
    if (t.contains(QLatin1String("TIME")))
        return FieldType::DateTime;
    if (t.contains(QLatin1String("DEC")) || t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("REAL"))
        || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return FieldType::Float;
    if (t.contains(QLatin1String("MEMO")) || t == QLatin1String("TEXT") || t.contains(QLatin1String("CLOB")))
        return FieldType::Memo;
    if (t.contains(QLatin1String("BLOB")))
        return FieldType::Blob;
    return FieldType::String;
}

} // namespace

SqliteDataSource::SqliteDataSource(const QString &connectionName, QObject *parent)
    : DataSource(parent)
    , m_connection(connectionName)
{
}

// Members change only after both queries have succeeded, so a failed open keeps the table held
// before.
bool SqliteDataSource::open(const QString &table, const QString &where)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        return false;
    QList<FieldDef> fields;
    while (info.next()) {
        FieldDef f;
        f.name = info.value(1).toString();
        // Column 5 of table_info is the column's 1-based place in the primary key, 0 outside it.
        f.type = typeOf(info.value(2).toString(), info.value(5).toInt() > 0);
        f.readOnly = f.type == FieldType::AutoInc;
        fields << f;
    }
    // For an unknown table SQLite returns no rows rather than an error, so this is where a wrong
    // name is caught.
    if (fields.isEmpty())
        return false;
    QSqlQuery q(db);
    QString sql = QStringLiteral("SELECT * FROM \"%1\"").arg(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ZKID");
    if (!q.exec(sql))
        return false;
    m_table = table;
    // fromDatabase looks up the type by field index, so the definitions must be set before the
    // rows are converted.
    setFields(fields);
    m_rows.clear();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < fields.size(); ++i)
            row << fromDatabase(i, q.value(i));
        m_rows << row;
    }
    m_row = m_rows.isEmpty() ? -1 : 0;
    setState(DataState::Browse);
    emit dataChanged(QString());
    return true;
}

void SqliteDataSource::close()
{
    m_rows.clear();
    m_row = -1;
    setState(DataState::Inactive);
    emit dataChanged(QString());
}

bool SqliteDataSource::setCurrentRow(int row)
{
    // Moving while editing is refused because doPost stores the buffer at m_row, which would then
    // be another record.
    if (row < 0 || row >= m_rows.size() || isEditing())
        return false;
    m_row = row;
    emit dataChanged(QString());
    return true;
}

QVariant SqliteDataSource::rowValue(int row, int field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(field);
}

QVariant SqliteDataSource::fromDatabase(int field, const QVariant &v) const
{
    if (v.isNull())
        return {};
    switch (this->field(field).type) {
    case FieldType::Date:
        return QDate::fromString(v.toString(), Qt::ISODate);
    case FieldType::Boolean:
        return v.toInt() != 0;
    case FieldType::Float:
        return v.toDouble();
    case FieldType::Integer:
    case FieldType::AutoInc:
        return v.toLongLong();
    default:
        return v.toString();
    }
}

QVariant SqliteDataSource::toDatabase(int field, const QVariant &v) const
{
    // The null QVariant is bound as SQL NULL, so an unset field does not become an empty text.
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    switch (this->field(field).type) {
    case FieldType::Date:
        return v.toDate().toString(Qt::ISODate);
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

QVariant SqliteDataSource::doValue(int field) const
{
    if (isEditing())
        return m_buffer.value(field);
    if (m_row < 0)
        return {};
    return m_rows.at(m_row).value(field);
}

bool SqliteDataSource::doSetValue(int field, const QVariant &value)
{
    m_buffer[field] = value;
    return true;
}

bool SqliteDataSource::doEdit()
{
    if (refuseEdit) {
        setLastError(QStringLiteral("Datensatz ist gesperrt!"));
        return false;
    }
    if (m_row < 0)
        return false;
    m_buffer = m_rows.at(m_row);
    setState(DataState::Edit);
    return true;
}

bool SqliteDataSource::doInsert()
{
    // m_row keeps its place during an insert, so a cancel returns to the record shown before.
    m_buffer = QVariantList();
    for (int i = 0; i < fieldCount(); ++i)
        m_buffer << QVariant();
    setState(DataState::Insert);
    emit dataChanged(QString());
    return true;
}

bool SqliteDataSource::doPost()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery q(db);
    QStringList names;
    QVariantList values;
    int keyIndex = fieldIndex(QStringLiteral("ZKID"));
    for (int i = 0; i < fieldCount(); ++i) {
        // ZKID is never written: SQLite assigns it on insert, and an update uses it only to find
        // the row.
        if (i == keyIndex)
            continue;
        names << field(i).name;
        values << toDatabase(i, m_buffer.value(i));
    }
    if (state() == DataState::Insert) {
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        // With fields ZKID, A and B this gives ("A","B") VALUES (?,?). The arg() call with several
        // arguments replaces in one pass, so a "%2" inside a name stays as it is.
        q.prepare(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)")
                      .arg(m_table, names.join(QLatin1String("\",\"")), marks.join(u',')));
    } else {
        QStringList sets;
        for (const QString &n : names)
            sets << QStringLiteral("\"%1\" = ?").arg(n);
        q.prepare(QStringLiteral("UPDATE \"%1\" SET %2 WHERE ZKID = ?").arg(m_table, sets.join(u',')));
        // The key is bound last, matching the final placeholder in the WHERE clause.
        values << m_buffer.value(keyIndex);
    }
    for (const QVariant &v : std::as_const(values))
        q.addBindValue(v);
    // On failure the state and the buffer stay, so the edit can be corrected or cancelled.
    if (!q.exec()) {
        setLastError(q.lastError().text());
        return false;
    }
    if (state() == DataState::Insert) {
        m_buffer[keyIndex] = q.lastInsertId();
        m_rows << m_buffer;
        m_row = int(m_rows.size()) - 1;
    } else {
        m_rows[m_row] = m_buffer;
    }
    ++posts;
    setState(DataState::Browse);
    emit dataChanged(QString());
    return true;
}

void SqliteDataSource::doCancel()
{
    setState(DataState::Browse);
    emit dataChanged(QString());
}

} // namespace zk::test
