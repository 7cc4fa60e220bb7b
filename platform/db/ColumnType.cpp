/*
 * Turns the text of a column type into a ColumnType. parse() separates the name from up to two
 * figures in parentheses, looks the name up in a table of synonyms and builds the type from its
 * kind. An unknown name or figures that do not suit the kind give a default-constructed
 * ColumnType, whereas decimal() corrects poor figures and records that in `mended`.
 */
#include "platform/db/ColumnType.h"

#include <QRegularExpression>

namespace zk::db {

ColumnType ColumnType::decimal(int precision, int scale)
{
    ColumnType t{ColumnKind::Decimal, 0, precision, scale, false};
    // Done before the precision is compared with the scale: decimal(5,-1) becomes precision 5,
    // scale 0 and is mended.
    if (t.scale < 0) {
        t.scale = 0;
        t.mended = true;
    }
    // Both engines need 1 <= precision and scale <= precision; the original table
    // definitions write DECIMAL(0,2) for "any size, two decimals".
    if (t.precision < 1 || t.precision < t.scale) {
        // The precision gives way, not the scale: decimal(3,5) keeps five decimals and gets at
        // least precision 6.
        t.precision = qMax(kDefaultPrecision, t.scale + 1);
        t.mended = true;
    }
    if (t.precision > 1000) {
        t.precision = 1000;
        t.mended = true;
    }
    return t;
}

ColumnType ColumnType::parse(const QString &text)
{
    // The figures must end the text, so "VARCHAR(20) NOT NULL" does not match. The name may hold
    // blanks, which simplified() reduces to single ones: "double   precision" is found as "DOUBLE
    // PRECISION".
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9_ ]*?)\\s*(?:\\(\\s*(-?\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?\\))?"
                       "\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QString name = m.captured(1).simplified().toUpper();
    // An absent figure also converts to 0, so this flag is what separates DECIMAL from DECIMAL(0).
    // An absent second figure stays 0: DECIMAL(10) has no decimals.
    const bool hasFirst = m.capturedLength(2) > 0;
    const int first = m.captured(2).toInt();
    const int second = m.captured(3).toInt();

    // INT4 and INT8 count bytes, as in PostgreSQL, while INT16 and INT64 count bits; INT8 is
    // therefore a large integer.
    static const struct
    {
        const char *name;
        ColumnKind kind;
    } kNames[] = {
        {"AUTOINC", ColumnKind::AutoInc},
        {"AUTOINCREMENT", ColumnKind::AutoInc},
        {"SERIAL", ColumnKind::AutoInc},
        {"BIGSERIAL", ColumnKind::AutoInc},
        {"BYTE", ColumnKind::Byte},
        {"TINYINT", ColumnKind::Byte},
        {"SHORTINT", ColumnKind::SmallInt},
        {"SMALLINT", ColumnKind::SmallInt},
        {"INT16", ColumnKind::SmallInt},
        {"WORD", ColumnKind::Word},
        {"UNSIGNED SMALLINT", ColumnKind::Word},
        {"INT", ColumnKind::Integer},
        {"INTEGER", ColumnKind::Integer},
        {"INT4", ColumnKind::Integer},
        {"LONGINT", ColumnKind::Integer},
        {"LARGEINT", ColumnKind::LargeInt},
        {"BIGINT", ColumnKind::LargeInt},
        {"INT64", ColumnKind::LargeInt},
        {"INT8", ColumnKind::LargeInt},
        {"DECIMAL", ColumnKind::Decimal},
        {"NUMERIC", ColumnKind::Decimal},
        {"FLOAT", ColumnKind::Float},
        {"DOUBLE", ColumnKind::Float},
        {"DOUBLE PRECISION", ColumnKind::Float},
        {"REAL", ColumnKind::Float},
        {"EXTENDED", ColumnKind::Float},
        {"BOOLEAN", ColumnKind::Boolean},
        {"BOOL", ColumnKind::Boolean},
        {"LOGICAL", ColumnKind::Boolean},
        {"DATE", ColumnKind::Date},
        {"TIME", ColumnKind::Time},
        {"TIME WITHOUT TIME ZONE", ColumnKind::Time},
        {"DATETIME", ColumnKind::DateTime},
        {"TIMESTAMP", ColumnKind::DateTime},
        {"TIMESTAMP WITHOUT TIME ZONE", ColumnKind::DateTime},
        {"SHORTSTRING", ColumnKind::String},
        {"VARCHAR", ColumnKind::String},
        {"NVARCHAR", ColumnKind::String},
        {"CHARACTER VARYING", ColumnKind::String},
        {"CHAR", ColumnKind::String},
        {"NCHAR", ColumnKind::String},
        {"CHARACTER", ColumnKind::String},
        {"STRING", ColumnKind::String},
        {"MEMO", ColumnKind::Memo},
        {"CLOB", ColumnKind::Memo},
        {"NCLOB", ColumnKind::Memo},
        {"TEXT", ColumnKind::Memo},
        {"BLOB", ColumnKind::Blob},
        {"GRAPHIC", ColumnKind::Blob},
        {"BYTEA", ColumnKind::Blob},
        {"IMAGE", ColumnKind::Blob},
    };
    for (const auto &n : kNames) {
        if (name != QLatin1String(n.name))
            continue;
        switch (n.kind) {
        case ColumnKind::Decimal:
            // DECIMAL without figures: any size, as the engines' own default.
            return hasFirst ? decimal(first, second) : decimal(kDefaultPrecision, 4);
        case ColumnKind::String:
            if (hasFirst && first < 0)
                return {};
            // The test for "VAR" keeps VARCHAR and CHARACTER VARYING out; without a length they
            // get string(0), as STRING does.
            if (!hasFirst && name.contains(QLatin1String("CHAR")) && !name.contains(QLatin1String("VAR")))
                return string(1); // CHAR alone is CHAR(1), as in standard SQL
            return string(hasFirst ? first : 0);
        default:
            // TIMESTAMP(6) and FLOAT(53) are accepted and their figures dropped; INTEGER(5) is
            // refused.
            if (hasFirst && n.kind != ColumnKind::Time && n.kind != ColumnKind::DateTime
                && n.kind != ColumnKind::Float)
                return {};
            return of(n.kind);
        }
    }
    return {};
}

} // namespace zk::db
