#pragma once
#include <QList>
#include <QString>

namespace zk::db {

// The column types the program's table definitions use, independent of the engine.
enum class ColumnKind {
    Invalid,
    AutoInc,  // AUTOINC: the table's generated key (becomes its primary key)
    Byte,     // BYTE: 0..255
    SmallInt, // 16-bit signed
    Word,     // WORD: 16-bit unsigned
    Integer,  // 32-bit signed (Int, INTEGER)
    LargeInt, // 64-bit signed
    Decimal,  // DECIMAL(p,s)
    Float,    // FLOAT, DOUBLE, REAL: double precision
    Boolean,
    Date,
    Time,
    DateTime, // date-time, TIMESTAMP
    String,   // SHORTSTRING(n), VARCHAR(n), CHAR(n); length 0: unbounded
    Memo,     // memo, CLOB, TEXT
    Blob,     // BLOB, GRAPHIC, BYTEA
};

struct ColumnType
{
    ColumnKind kind = ColumnKind::Invalid;
    int length = 0;    // String: maximum characters, 0 for unbounded
    int precision = 0; // Decimal
    int scale = 0;     // Decimal
    // Set by parse() when the declaration was invalid and had to be mended, such as
    // DECIMAL(0,2), which no engine accepts: the precision becomes kDefaultPrecision.
    bool mended = false;

    static constexpr int kDefaultPrecision = 18;

    bool isValid() const { return kind != ColumnKind::Invalid; }

    // Reads a type as the program's table definitions write it ("AUTOINC",
    // "SHORTSTRING(30)", "DECIMAL(0,2)", "Int", "BYTE", ...) and the names the
    // engines report back ("character varying(30)", "timestamp without time zone",
    // "INTEGER"). Case and blanks do not matter. Unknown text gives an invalid type.
    static ColumnType parse(const QString &text);

    static ColumnType string(int length) { return {ColumnKind::String, length, 0, 0, false}; }
    static ColumnType decimal(int precision, int scale);
    static ColumnType of(ColumnKind kind) { return {kind, 0, 0, 0, false}; }

    bool operator==(const ColumnType &other) const
    {
        return kind == other.kind && length == other.length && precision == other.precision
            && scale == other.scale;
    }
};

// One column of a CREATE TABLE.
struct ColumnDef
{
    QString name;
    ColumnType type;
    bool notNull = false;
};

// One column of an existing table, as the engine describes it.
struct ColumnInfo
{
    QString name;         // as stored (lower case on PostgreSQL)
    QString declaredType; // the engine's own type text
    ColumnType type;      // best reading of it; integer kinds may come back wider
    bool notNull = false;
    bool indexed = false; // the first column of an index (the key among them)
};

} // namespace zk::db
