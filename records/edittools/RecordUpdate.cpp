/*
 * Turns text into typed column values, finds the keys of marked records and writes changes to them
 * by ZKID, leaving out those locked through ZKLock. typedValue checks one text against one field;
 * selectedRecords and selectedKeys supply the keys and stored values. updateKeys puts the same
 * values into many records, updateRows gives each record its own. Both go through inTransaction,
 * which reads the locks first, passes them to the write step and commits once. The outcome carries
 * the count of changed rows, the locked keys, which lockedText puts into words, and an error text.
 */
#include "records/edittools/RecordUpdate.h"

#include <platform/db/Connection.h>
#include <platform/db/Dialect.h>
#include <platform/db/RecordSet.h>
#include <platform/text/German.h>

#include <functional>
#include <limits>

namespace zk::edittools {

namespace {

using zk::db::ColumnKind;

// Keys per statement: far below the bound parameters either engine takes.
constexpr int KeysPerStatement = 500;

const QString KeyField = QStringLiteral("ZKID");
const QString LockField = QStringLiteral("ZKLock");

// The texts go into arg() in one call, which does not look for markers inside inserted text; a
// user value such as 50%2 therefore comes out unchanged.
QString refused(const zk::db::FieldInfo &field, const QString &text, const QString &what)
{
    return QStringLiteral("Der Wert \"%1\" passt nicht in das Feld \"%2\": %3.").arg(text, field.name, what);
}

// Case and surrounding blanks do not matter: " Ja " gives true and "0" gives false. An unknown
// word gives nullopt, so typedValue can refuse it instead of taking it as false.
std::optional<bool> booleanOf(const QString &text)
{
    static const QStringList yes = {QStringLiteral("true"), QStringLiteral("ja"), QStringLiteral("wahr"),
                                    QStringLiteral("aktiviert"), QStringLiteral("1")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("nein"), QStringLiteral("falsch"),
                                   QStringLiteral("deaktiviert"), QStringLiteral("0")};
    const QString t = text.trimmed().toLower();
    if (yes.contains(t))
        return true;
    if (no.contains(t))
        return false;
    return std::nullopt;
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

bool hasColumn(zk::db::Connection &db, const QString &table, const QString &field)
{
    for (const zk::db::ColumnInfo &c : db.columns(table)) {
        if (c.name.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The keys among `keys` whose record is locked, read inside the transaction.
std::optional<QList<qint64>> lockedAmong(zk::db::Connection &db, const QString &table, const QList<qint64> &keys,
                                         QString *error)
{
    QList<qint64> locked;
    // A table without a ZKLock column has no lockable records. The empty list lets the write step
    // go ahead, where a query on the absent column would fail.
    if (!hasColumn(db, table, LockField))
        return locked;
    const zk::db::Dialect &d = db.dialect();
    // Splits the keys into parts: 1200 keys give three statements with 500, 500 and 200 markers.
    for (qsizetype at = 0; at < keys.size(); at += KeysPerStatement) {
        const QList<qint64> part = keys.mid(at, KeysPerStatement);
        QVariantList values;
        for (qint64 k : part)
            values << k;
        const zk::db::Result r = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4 AND %1 IN (%5)")
                                             .arg(d.quoteName(KeyField), d.quoteName(table), d.quoteName(LockField),
                                                  d.booleanLiteral(true), placeholders(part.size())),
                                         values);
        if (!r.ok) {
            *error = r.error.text;
            return std::nullopt;
        }
        for (const QVariantList &row : r.rows)
            locked << row.value(0).toLongLong();
    }
    return locked;
}

// Builds the SET list and appends its values to `bound` in the same order. The callers add the
// keys afterwards, because the WHERE markers come after the SET markers in the statement.
QString assignments(const zk::db::Dialect &d, const FieldValues &values, QVariantList *bound)
{
    QStringList parts;
    for (const auto &[field, value] : values) {
        parts << d.quoteName(field) + QStringLiteral(" = ?");
        bound->append(d.bindValue(value));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

std::optional<QVariant> typedValue(const zk::db::FieldInfo &field, const QString &text, QString *error)
{
    const QString t = text.trimmed();
    const zk::db::ColumnType &type = field.type;
    // A blank text clears a field: the result is a null QVariant, which is a value and not the
    // nullopt of a refusal. The test stands before the switch, so it holds for number and date
    // fields and even for Blob. String and Memo keep the blank text as it is.
    if (t.isEmpty() && type.kind != ColumnKind::String && type.kind != ColumnKind::Memo)
        return QVariant();
    switch (type.kind) {
    case ColumnKind::Byte:
    case ColumnKind::SmallInt:
    case ColumnKind::Word:
    case ColumnKind::Integer:
    case ColumnKind::LargeInt:
    case ColumnKind::AutoInc: {
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        if (!ok) {
            *error = refused(field, text, QStringLiteral("keine ganze Zahl"));
            return std::nullopt;
        }
        // The range follows the column type: 256 is refused for Byte, and 40000 is refused for
        // SmallInt but fits Word. LargeInt and AutoInc share the last branch, whose limits are
        // those of qlonglong, so toLongLong has already refused anything beyond them.
        const auto [low, high] = type.kind == ColumnKind::Byte ? std::pair<qlonglong, qlonglong>{0, 255}
            : type.kind == ColumnKind::SmallInt                 ? std::pair<qlonglong, qlonglong>{-32768, 32767}
            : type.kind == ColumnKind::Word                     ? std::pair<qlonglong, qlonglong>{0, 65535}
            : type.kind == ColumnKind::Integer ? std::pair<qlonglong, qlonglong>{std::numeric_limits<qint32>::min(),
                                                                                std::numeric_limits<qint32>::max()}
                                               : std::pair<qlonglong, qlonglong>{std::numeric_limits<qlonglong>::min(),
                                                                                std::numeric_limits<qlonglong>::max()};
        if (v < low || v > high) {
            *error = refused(field, text, QStringLiteral("außerhalb des Wertebereichs %1 bis %2").arg(low).arg(high));
            return std::nullopt;
        }
        return QVariant(v);
    }
    case ColumnKind::Float:
    case ColumnKind::Decimal: {
        // parseNumber is asked only when parseDecimal finds no number, so where both could read a
        // text parseDecimal decides.
        std::optional<double> v = zk::text::parseDecimal(t);
        if (!v)
            v = zk::text::parseNumber(t);
        if (!v) {
            *error = refused(field, text, QStringLiteral("keine Zahl"));
            return std::nullopt;
        }
        return QVariant(*v);
    }
    case ColumnKind::Boolean: {
        const std::optional<bool> v = booleanOf(t);
        if (!v) {
            *error = refused(field, text, QStringLiteral("weder TRUE noch FALSE"));
            return std::nullopt;
        }
        return QVariant(*v);
    }
    case ColumnKind::Date: {
        const QDate v = zk::text::parseDate(t);
        if (!v.isValid()) {
            *error = refused(field, text, QStringLiteral("kein Datum (TT.MM.JJJJ)"));
            return std::nullopt;
        }
        return QVariant(v);
    }
    case ColumnKind::Time: {
        const QTime v = zk::text::parseTime(t);
        if (!v.isValid()) {
            *error = refused(field, text, QStringLiteral("keine Uhrzeit (hh:mm:ss)"));
            return std::nullopt;
        }
        return QVariant(v);
    }
    case ColumnKind::DateTime: {
        const QDateTime v = zk::text::parseDateTime(t);
        if (!v.isValid()) {
            *error = refused(field, text, QStringLiteral("kein Datum mit Uhrzeit (TT.MM.JJJJ hh:mm:ss)"));
            return std::nullopt;
        }
        return QVariant(v);
    }
    case ColumnKind::String:
        // Length and result use the untrimmed text: "ab " counts three characters and keeps its
        // blank. A length of 0 means no limit.
        if (type.length > 0 && text.size() > type.length) {
            *error = refused(field, text, QStringLiteral("länger als %1 Zeichen").arg(type.length));
            return std::nullopt;
        }
        return QVariant(text);
    case ColumnKind::Memo:
        return QVariant(text);
    case ColumnKind::Blob:
    case ColumnKind::Invalid:
        break;
    }
    *error = refused(field, text, QStringLiteral("das Feld nimmt keinen Text an"));
    return std::nullopt;
}

namespace {

// Runs `write` over the records of `keys` that are not locked, in one
// transaction: everything is written or nothing.
UpdateOutcome inTransaction(zk::db::Connection &db, const QString &table, const QList<qint64> &keys,
                            const std::function<bool(const QList<qint64> &locked, UpdateOutcome &out)> &write)
{
    UpdateOutcome out;
    if (keys.isEmpty())
        return out;
    zk::db::Transaction transaction(db);
    if (!transaction.isActive()) {
        out.error = db.lastError().text;
        return out;
    }
    const std::optional<QList<qint64>> locked = lockedAmong(db, table, keys, &out.error);
    if (!locked)
        return out;
    // commit() runs only when the write step succeeded. After either failure the count goes back
    // to 0, since statements before the failing one may have raised it, and the locked list stays
    // empty. A missing message is filled in from the connection.
    if (!write(*locked, out) || !transaction.commit()) {
        if (out.error.isEmpty())
            out.error = db.lastError().text;
        out.updated = 0;
        return out;
    }
    out.locked = *locked;
    return out;
}

// One statement; its changed rows counted, or false with the engine's text.
bool run(zk::db::Connection &db, const QString &sql, const QVariantList &values, UpdateOutcome &out)
{
    const zk::db::Result r = db.exec(sql, values);
    if (!r.ok) {
        out.error = r.error.text;
        return false;
    }
    out.updated += std::max(0, r.rowsAffected);
    return true;
}

} // namespace

UpdateOutcome updateKeys(zk::db::Connection &db, const QString &table, const QList<qint64> &keys,
                         const FieldValues &values)
{
    // An empty SET list would not be valid SQL, so no values means no work.
    if (values.isEmpty())
        return {};
    return inTransaction(db, table, keys, [&](const QList<qint64> &locked, UpdateOutcome &out) {
        // Locked keys are taken out before the split, so the parts hold only keys to be written.
        // If all are locked the loop sends nothing and the outcome lists them as locked.
        QList<qint64> open;
        for (qint64 k : keys) {
            if (!locked.contains(k))
                open << k;
        }
        const zk::db::Dialect &d = db.dialect();
        for (qsizetype at = 0; at < open.size(); at += KeysPerStatement) {
            const QList<qint64> part = open.mid(at, KeysPerStatement);
            QVariantList bound;
            const QString set = assignments(d, values, &bound);
            for (qint64 k : part)
                bound << k;
            if (!run(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 IN (%4)")
                             .arg(d.quoteName(table), set, d.quoteName(KeyField), placeholders(part.size())),
                     bound, out))
                return false;
        }
        return true;
    });
}

UpdateOutcome updateRows(zk::db::Connection &db, const QString &table, const QList<RowUpdate> &rows)
{
    QList<qint64> keys;
    // Rows without values are left out of the keys, so their locks are neither read nor reported;
    // the write step repeats the test because it walks the full list. It sends one statement per
    // record, as the values and even the columns may differ from row to row.
    for (const RowUpdate &row : rows) {
        if (!row.values.isEmpty())
            keys << row.key;
    }
    return inTransaction(db, table, keys, [&](const QList<qint64> &locked, UpdateOutcome &out) {
        const zk::db::Dialect &d = db.dialect();
        for (const RowUpdate &row : rows) {
            if (row.values.isEmpty() || locked.contains(row.key))
                continue;
            QVariantList bound;
            const QString set = assignments(d, row.values, &bound);
            bound << row.key;
            if (!run(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(d.quoteName(table), set, d.quoteName(KeyField)),
                     bound, out))
                return false;
        }
        return true;
    });
}

std::optional<KeyedValues> selectedRecords(zk::db::RecordSet &records, const QList<int> &markedRows,
                                           const QStringList &fields, QString *error)
{
    KeyedValues out;
    const int key = records.fieldIndex(KeyField);
    if (key < 0) {
        *error = QStringLiteral("Die Tabelle hat kein Feld ZKID.");
        return std::nullopt;
    }
    // Two ways to the same kind of result. With part of the rows marked, the values are taken from
    // the record set row by row, and rows out of range or without a key are passed over. With as
    // many marks as records, one summarize() call delivers the columns for the whole set.
    if (markedRows.size() < records.recordCount()) {
        for (int row : markedRows) {
            if (row < 0 || row >= records.recordCount())
                continue;
            const QVariant k = records.rowValue(row, key);
            if (!k.isValid() || k.isNull())
                continue;
            QVariantList values;
            for (const QString &f : fields)
                values << records.rowValue(row, records.fieldIndex(f));
            out.append({k.toLongLong(), values});
        }
        return out;
    }
    const zk::db::Dialect &d = records.connection().dialect();
    QStringList columns{d.quoteName(KeyField)};
    for (const QString &f : fields)
        columns << d.quoteName(f);
    const auto rows = records.summarize(columns.join(QStringLiteral(", ")));
    if (!rows) {
        *error = records.lastError().text;
        return std::nullopt;
    }
    // Column 0 is the key asked for in front of the fields, so the values start at 1 and line up
    // with `fields`, even when that list names ZKID itself.
    for (const auto &row : *rows)
        out.append({row.value(0).toLongLong(), QVariantList(row.begin() + 1, row.end())});
    return out;
}

std::optional<QList<qint64>> selectedKeys(zk::db::RecordSet &records, const QList<int> &markedRows, QString *error)
{
    const std::optional<KeyedValues> marked = selectedRecords(records, markedRows, {}, error);
    if (!marked)
        return std::nullopt;
    QList<qint64> keys;
    for (const auto &entry : *marked)
        keys << entry.first;
    return keys;
}

// An empty list gives an empty text, which EditTools::finish uses to leave the lock line out. For
// keys 4 and 9 the plural form ends in (ZKID 4, 9).
QString lockedText(const QList<qint64> &locked)
{
    if (locked.isEmpty())
        return {};
    QStringList keys;
    for (qint64 k : locked)
        keys << QString::number(k);
    if (locked.size() == 1)
        return QStringLiteral("Ein Datensatz ist gesperrt und wurde nicht geändert (ZKID %1).").arg(keys.first());
    return QStringLiteral("%1 Datensätze sind gesperrt und wurden nicht geändert (ZKID %2).")
        .arg(locked.size())
        .arg(keys.join(QStringLiteral(", ")));
}

} // namespace zk::edittools
