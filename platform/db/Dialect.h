#pragma once
#include "platform/db/ColumnType.h"
#include "platform/db/Types.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariant>

namespace zk::db {

// What differs between the two engines in the SQL text the program writes: names,
// column types and literals. Values are bound as parameters wherever the engine
// allows it; literals are only for the few places where it does not (COMMENT ON).
//
// Names are case-insensitive, as the original engine treated them. PostgreSQL folds
// unquoted names to lower case (ASCII letters only, as its parser does), so the
// schema holds lower-case names and every name the program quotes is folded the
// same way; a condition a user types with unquoted names then finds them. SQLite
// compares names without regard to ASCII case anyway and keeps them as written.
class Dialect
{
public:
    explicit Dialect(Engine engine) : m_engine(engine) {}

    Engine engine() const { return m_engine; }

    // PostgreSQL keeps at most this many bytes of a name and cuts the rest.
    static constexpr int kMaxIdentifierBytes = 63;

    // --- names ---
    // The name as the engine stores it: on PostgreSQL ASCII letters folded to lower
    // case and a name longer than 63 bytes shortened with a hash of the whole name
    // (see shortenIdentifier); on SQLite unchanged.
    QString foldName(const QString &name) const;
    // foldName in double quotes, inner quotes doubled: "teile", "teile:audit log".
    QString quoteName(const QString &name) const;
    // "schema"."name" (on SQLite the schema names an attached database).
    QString quoteName(const QString &schema, const QString &name) const;
    // A nested table: the table name, a colon and the nested name, as one name.
    static QString nestedName(const QString &table, const QString &nested)
    {
        return table + QLatin1Char(':') + nested;
    }
    // Index names are global to a schema (PostgreSQL) or a database (SQLite), so the
    // program's fixed index names ("IPrimary") get the table name in front: two
    // users' tables each get their own index. Folded and shortened like a table name.
    QString indexName(const QString &table, const QString &index) const;

    // --- column types and tables ---
    QString columnTypeSql(const ColumnType &type) const;
    QString columnSql(const ColumnDef &column) const;
    // Table and field names are quoted and folded here; `schema` may be empty.
    QString createTableSql(const QString &table, const QList<ColumnDef> &columns,
                           const QString &schema = {}) const;
    QString createIndexSql(const QString &table, const QString &index, const QStringList &fields,
                           bool unique = false, const QString &schema = {}) const;
    QString dropTableSql(const QString &table, const QString &schema = {}) const; // no error when missing

    // --- literals ---
    QString stringLiteral(const QString &text) const; // 'it''s'; NUL characters dropped
    QString booleanLiteral(bool value) const;         // TRUE/FALSE or 1/0
    QString dateLiteral(const QDate &date) const;     // DATE '2024-01-31' or '2024-01-31'
    QString timeLiteral(const QTime &time) const;
    QString dateTimeLiteral(const QDateTime &dateTime) const;
    // Any value as a literal; NULL for a null or invalid value.
    QString literal(const QVariant &value) const;

    // --- searching ---
    // "<column> LIKE ?" that ignores case, in the form an index can serve for a
    // prefix: on SQLite plain LIKE (which ignores the case of ASCII letters) over an
    // index with COLLATE NOCASE; on PostgreSQL "lower(<column>) LIKE lower(?)" over
    // an index on lower(<column>) with text_pattern_ops. ILIKE would ignore case
    // too, but no btree index serves it. `column` is already quoted or a plain name.
    QString caseInsensitiveLike(const QString &column) const;

    // " RETURNING <key>", appended to an INSERT to read the new record's key.
    QString returningClause(const QString &keyField) const;

    // A value in the form both engines store for it: dates and times as local wall
    // time text ("2024-01-31 12:30:00", ".zzz" only when there are milliseconds),
    // which PostgreSQL reads into date/time/timestamp columns and SQLite compares as
    // text; on PostgreSQL a date-time carries its offset ("+01:00"), which a column
    // without time zone ignores and one with time zone needs in the hour the autumn
    // change repeats; an invalid date or time as NULL; on PostgreSQL text without
    // NUL characters, which it cannot store. Other values are returned unchanged.
    QVariant bindValue(const QVariant &value) const;

private:
    Engine m_engine;
};

// Shortens a name to at most maxBytes bytes of UTF-8 when it is longer: the first
// bytes of the name, "_" and 12 hexadecimal digits of the SHA-1 of the whole name,
// so two long names that differ only at the end stay apart. The part after the
// first ":" (a nested table) is kept whole when it is short. Never cuts a character.
QString shortenIdentifier(const QString &name, int maxBytes = Dialect::kMaxIdentifierBytes);

// ASCII letters to lower case, everything else unchanged (PostgreSQL's folding).
QString asciiLower(const QString &name);

// A per-user table name from a user name: letters A-Z, a-z, digits and "_" kept,
// every other character "_" (the caller transliterates umlauts first, as
// MakeAsciiFileName does). An empty name gives "_". Quote and fold it through the
// dialect like any other name.
QString sanitizeTableName(const QString &userName);

} // namespace zk::db
