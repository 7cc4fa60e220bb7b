/*
 * Reads one table as a scrollable list of records, held as windows of rows fetched on demand, and
 * writes single records back by their ZKID. open() takes the columns, checks the condition and
 * sort texts, derives the order and ends in requery(), which fills the first window and the count;
 * a new filter, a new sort, a refresh and an insert run through requery() again. rowAt() fetches
 * missing windows, and row reads end in selectRows(), on the reader beside the connection or on a
 * kept statement. m_order, m_count and m_windows must describe the same selection. Edits gather in
 * m_buffer until post().
 */
#include "platform/db/RecordSet.h"

#include "platform/db/ConditionGuard.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadOnlyScope.h"
#include "platform/db/SelectionReader.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zk::db {

namespace {

// The most prepared statements statement() keeps. When a 25th different text arrives, the one
// unused for the longest time is dropped.
constexpr int kStatementsKept = 24;

// Kinds that typed() turns into a 64-bit integer before it looks at anything else; the remaining
// kinds go through its switch.
bool isIntegerKind(ColumnKind k)
{
    switch (k) {
    case ColumnKind::AutoInc:
    case ColumnKind::Byte:
    case ColumnKind::SmallInt:
    case ColumnKind::Word:
    case ColumnKind::Integer:
    case ColumnKind::LargeInt:
        return true;
    default:
        return false;
    }
}

// Reads a date-time that arrived as text, such as "2024-03-05 14:07:09". Text that holds neither a
// date-time nor a leading date gives an invalid QDateTime.
QDateTime parseDateTimeText(QString s)
{
    s = s.trimmed();
    if (s.endsWith(QLatin1String(" BC")))
        return {}; // before Christ: no date of this program's

    // Position 10 lies directly behind a date written yyyy-MM-dd. Putting the ISO separator "T"
    // there lets one parser serve both ways of writing.
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // When the part after the date cannot be read, the first ten characters still count:
        // "2024-03-05 xx" becomes the start of 5 March 2024.
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

// The columns of the tables opened on each connection. Reading them from the
// server's catalog costs more than opening a mask on the newest record, and
// masks open the same tables again and again; an open whose result shows other
// columns than the ones kept reads the catalog again.
QHash<QString, QList<ColumnInfo>> &columnCache()
{
    static QHash<QString, QList<ColumnInfo>> cache;
    return cache;
}

// The same table name can stand for different tables on two connections, so the connection's name
// is part of the key. The control character between the parts keeps "a" with "bc" apart from "ab"
// with "c", and lower case lets different spellings of a table share one entry.
QString columnCacheKey(const Connection &c, const QString &table)
{
    return c.connectionName() + QChar(0x1f) + asciiLower(table);
}

} // namespace

// Shown when the UPDATE of postUpdate() gives no row back: the record no longer holds the values
// that were read.
QString conflictText()
{
    return QStringLiteral("Die Änderung kann nicht übernommen werden, weil ein andere Benutzer den Datensatz bereits geändert hat!")
         + QLatin1Char('\n') + QStringLiteral("Aktualisieren Sie den Datensatz um Änderungen vorzunehmen.");
}

QString duplicateNotice()
{
    return QStringLiteral("Achtung!!!") + QLatin1Char('\n')
         + QStringLiteral("Datensatz existiert bereits, Fehler beim übernehmen.");
}

QString requiredNotice()
{
    return QStringLiteral("Achtung!!!") + QLatin1Char('\n')
         + QStringLiteral("Das Pflichtfeld wurde nicht ausgefüllt, Fehler beim übernehmen.");
}

// Used wherever a record must be found by its key but the table has no such column. Such a table
// can still be opened and read.
QString missingKeyText(const QString &table)
{
    return QStringLiteral("Achtung!") + QLatin1Char('\n') + QStringLiteral("In der Tabelle \"") + table
         + QStringLiteral("\" fehlt das Feld ZKID (Typ AutoInc)");
}

// --- construction ---------------------------------------------------------------

RecordSet::RecordSet(Connection &connection, QObject *parent) : QObject(parent), m_conn(connection) {}

RecordSet::~RecordSet() = default;

void RecordSet::setWindowSize(int rows)
{
    // The size is a divisor in rowAt() and in the window arithmetic, so it must not reach zero.
    m_windowSize = qMax(1, rows);
}

void RecordSet::setWindowsKept(int windows)
{
    // With room for two windows, the one just stored can stand beside a neighbour, and
    // fetchWindow() can go on from that neighbour's edge instead of skipping rows by OFFSET.
    m_windowsKept = qMax(2, windows);
}

// Starts from an empty DbError so that nothing of an earlier failure, such as its native code,
// stays beside the new text. The constant false lets callers write "return fail(...)".
bool RecordSet::fail(ErrorKind kind, const QString &text, const QString &statement)
{
    m_error = {};
    m_error.kind = kind;
    m_error.text = text;
    m_error.statement = statement;
    return false;
}

bool RecordSet::failWith(const DbError &error)
{
    m_error = error;
    // A failure must not leave an error that reads as none, so one that comes without a kind is
    // filed as Other.
    if (m_error.kind == ErrorKind::None)
        m_error.kind = ErrorKind::Other;
    return false;
}

void RecordSet::setReader(SelectionReader *reader) { m_reader = reader; }

SelectionReader *RecordSet::reader() const { return m_reader; }

// Tells whether the next read may go over the reader. Inside a transaction it may not, since
// another session would not see what that transaction has written so far; with a read-only scope
// open here, the read has to stay inside that scope.
bool RecordSet::readsAside() const
{
    return m_reader && m_reader->isUsable() && !m_reader->isBusy() && !m_conn.inTransaction() && !m_readGuarded;
}

// Calls can arrive while selectRows() still waits for the reader, and they would change the
// windows and the current record under that read. Methods that move, edit or requery turn back
// here with a Refused error.
bool RecordSet::refuseWhileReading()
{
    if (m_reading == 0)
        return false;
    fail(ErrorKind::Refused, QStringLiteral("Die Tabelle \"%1\" wird gerade gelesen.").arg(m_table));
    return true;
}

void RecordSet::setState(RecordState state)
{
    // Receivers hear of changes only, so setting the state that already holds emits nothing.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// --- conditions -------------------------------------------------------------------

bool RecordSet::checkOutside(const QString &text, QString *error) const
{
    const ConditionCheck check = checkCondition(text, m_conn.engine());
    // The reason is written only on refusal; on success *error keeps what it held.
    if (!check)
        *error = check.reason;
    return check.ok;
}

// The checks that need the table's columns: conditions and sort expressions from
// outside the user's own typing may only use them.
bool RecordSet::checkOrigins(const QString &condition, const QList<SortItem> &order, ConditionOrigin origin,
                             const QString &filter, ConditionOrigin filterOrigin)
{
    // The names come from m_fields, so readFields() must have run for the table that is being
    // checked.
    const QStringList columns = fieldNames();
    auto check = [&](const QString &text, ConditionOrigin from) {
        // Typed text skips this column check. It has already passed checkOutside() when its line
        // was parsed or the filter was set.
        if (text.trimmed().isEmpty() || from == ConditionOrigin::Typed)
            return true;
        const ConditionCheck c = checkCondition(text, m_conn.engine(), from, m_table, columns);
        return c.ok || fail(ErrorKind::Refused, c.reason, text.trimmed());
    };
    if (!check(condition, origin) || !check(filter, filterOrigin))
        return false;
    // The sort items share the origin of the condition, and the first one refused ends the check
    // with its own text in the error.
    for (const SortItem &item : order) {
        if (!check(item.expression, origin))
            return false;
    }
    return true;
}

// A selection needs the read-only scope when text from outside the code takes
// part in it: a condition, a filter, or a sort by anything but a plain field.
bool RecordSet::needsReadOnly() const
{
    if (!m_condition.isEmpty() || !m_filter.trimmed().isEmpty())
        return true;
    for (const SortItem &item : m_order) {
        // A negative field marks a sort by an expression or an unknown name, as buildOrder() left
        // it. The key that buildOrder() adds by itself does not count as text from outside.
        if (item.field < 0 && !item.appended)
            return true;
    }
    return false;
}

// Opens a ReadOnlyScope for the reads of one operation when the selection needs
// it; reads nested in that operation share it. No signal is emitted while it is
// open: a receiver that writes would meet the read-only transaction.
class RecordSet::ReadGuard
{
public:
    // `here`: the reads go over the record set's own connection even when a
    // reader stands beside it (which guards its reads itself).
    explicit ReadGuard(RecordSet &records, bool here = false) : m_records(records)
    {
        // Three cases need no scope here: an outer guard already holds one, no outside text takes
        // part, or the reader will do the reading.
        if (records.m_readGuarded || !records.needsReadOnly() || (!here && records.readsAside()))
            return;
        m_scope = std::make_unique<ReadOnlyScope>(records.m_conn);
        // Set only when the scope really started; selectRows() then stays on this connection,
        // because readsAside() answers false while the flag is set.
        records.m_readGuarded = m_scope->isActive();
    }
    ~ReadGuard()
    {
        // Only the guard that opened the scope clears the flag. A nested guard has no m_scope and
        // leaves the outer one in force.
        if (m_scope && m_scope->isActive())
            m_records.m_readGuarded = false;
    }
    ReadGuard(const ReadGuard &) = delete;
    ReadGuard &operator=(const ReadGuard &) = delete;

    // False when the scope could not start; the record set's error says why.
    bool ok() const
    {
        // A guard without a scope of its own is fine: either none was needed or an outer guard
        // covers the reads.
        if (!m_scope || m_scope->isActive())
            return true;
        m_records.failWith(m_records.m_conn.lastError());
        return false;
    }

private:
    RecordSet &m_records;
    std::unique_ptr<ReadOnlyScope> m_scope;
};

// Turns the user's WHERE line into a bare condition for selection(). "WHERE (a = 1)" gives "(a =
// 1)", "a = 1" stays as it is, and an empty line gives an empty condition and true, which selects
// every row.
bool RecordSet::parseWhereLine(const QString &line, QString *condition)
{
    const QString text = line.trimmed();
    condition->clear();
    if (text.isEmpty())
        return true;
    QString reason;
    // The check sees the line as typed, before the leading word is cut off.
    if (!checkOutside(text, &reason))
        return fail(ErrorKind::Refused, reason, text);
    // The lookahead asks for a space or bracket after the word without consuming it, so "where(a =
    // 1)" loses only "where", and a condition on a column named "whereabouts" is left whole.
    static const QRegularExpression where(QStringLiteral("^where(?=[\\s(])"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = where.match(text);
    *condition = m.hasMatch() ? text.mid(m.capturedLength()).trimmed() : text;
    return true;
}

// Splits an ORDER BY line into items. "ORDER BY Name DESC NULLS LAST, Ort" gives Name, descending,
// with nullsFirst false, and Ort, ascending, with nullsFirst unset. On failure *items may already
// hold the items before the faulty one, so use it only after true.
bool RecordSet::parseOrderLine(const QString &line, QList<SortItem> *items, QString *error) const
{
    items->clear();
    QString text = line.trimmed();
    if (text.isEmpty())
        return true;
    if (!checkOutside(text, error))
        return false;
    static const QRegularExpression orderBy(QStringLiteral("^order\\s+by\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nulls(QStringLiteral("\\s+nulls\\s+(first|last)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression direction(QStringLiteral("\\s+(asc|desc)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch head = orderBy.match(text);
    if (head.hasMatch())
        text = text.mid(head.capturedLength());
    // The split must respect nesting: a comma inside a function call belongs to the expression and
    // does not start a new item.
    for (QString part : splitTopLevel(text, m_conn.engine())) {
        part = part.trimmed();
        SortItem item;
        // NULLS FIRST or LAST stands behind the direction, so it is cut first; otherwise "desc"
        // would not be at the end for the next pattern.
        QRegularExpressionMatch m = nulls.match(part);
        if (m.hasMatch()) {
            // Assigned only when the user wrote it. An unset value means the engine's own placing,
            // which nullsFirst() works out.
            item.nullsFirst = m.captured(1).compare(QLatin1String("first"), Qt::CaseInsensitive) == 0;
            part = part.left(m.capturedStart()).trimmed();
        }
        // The pattern needs white space before the word, so an item that is just "desc" is kept as
        // a name.
        m = direction.match(part);
        if (m.hasMatch()) {
            item.descending = m.captured(1).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
            part = part.left(m.capturedStart()).trimmed();
        }
        if (part.isEmpty()) {
            *error = QStringLiteral("Die Sortierung \"%1\" ist ungültig.").arg(line.trimmed());
            return false;
        }
        item.expression = part;
        items->append(item);
    }
    return true;
}

// --- fields ---------------------------------------------------------------------

int RecordSet::fieldIndex(const QString &name) const
{
    // Names compare without regard to case, and the first match wins. The index also serves as the
    // column index in each Row, because the rows come from SELECT *.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList RecordSet::fieldNames() const
{
    QStringList names;
    for (const FieldInfo &f : m_fields)
        names << f.name;
    return names;
}

// Merges into what was set before: only the members given in props replace earlier ones. The name
// need not belong to the open table, so the settings can come before open(), whose readFields()
// applies them.
void RecordSet::setFieldProps(const QString &field, const FieldProps &props)
{
    FieldProps &p = m_props[field.toLower()];
    if (props.editMask)
        p.editMask = props.editMask;
    if (props.displayLabel)
        p.displayLabel = props.displayLabel;
    if (props.required)
        p.required = props.required;
    if (props.readOnly)
        p.readOnly = props.readOnly;
    applyProps();
}

// Forgets the settings but does not touch m_fields. Fields already adjusted stay so until
// readFields() builds them anew at the next open().
void RecordSet::clearFieldProps()
{
    m_props.clear();
}

void RecordSet::applyProps()
{
    for (FieldInfo &f : m_fields) {
        const auto it = m_props.constFind(f.name.toLower());
        if (it == m_props.constEnd())
            continue;
        if (it->editMask)
            f.editMask = *it->editMask;
        if (it->displayLabel)
            f.displayLabel = *it->displayLabel;
        if (it->required)
            f.required = *it->required;
        // The key stays read-only whatever the settings say, since the updates and deletes find
        // the record by it.
        if (it->readOnly && !f.key)
            f.readOnly = *it->readOnly;
    }
}

void RecordSet::clearColumnCache()
{
    // Empties the cache for all connections, so the next open() of any table reads its columns
    // from the catalog.
    columnCache().clear();
}

// Fills m_fields and m_keyField for m_table, from the cache unless fromCatalog is set. *cached
// tells open() whether the columns may be out of date, which decides if a second attempt makes
// sense.
bool RecordSet::readFields(bool fromCatalog, bool *cached)
{
    m_fields.clear();
    m_keyField = -1;
    const QString key = columnCacheKey(m_conn, m_table);
    QList<ColumnInfo> columns;
    const auto it = columnCache().constFind(key);
    if (!fromCatalog && it != columnCache().constEnd()) {
        columns = *it;
        *cached = true;
    } else {
        columns = m_conn.columns(m_table);
        *cached = false;
        // An empty answer is not kept, so a table created later is found at the next open().
        if (columns.isEmpty())
            columnCache().remove(key);
        else
            columnCache().insert(key, columns);
    }
    if (columns.isEmpty()) {
        // A lost connection is reported as such; for other causes an empty column list is reported
        // as a missing table.
        if (m_conn.lastError().isError() && m_conn.lastError().kind == ErrorKind::ConnectionFailed)
            return failWith(m_conn.lastError());
        return fail(ErrorKind::Other, QStringLiteral("Die Tabelle \"%1\" ist nicht vorhanden.").arg(m_table));
    }
    for (const ColumnInfo &c : columns) {
        FieldInfo f;
        f.name = c.name;
        f.type = c.type;
        // The first column with the key's name becomes the key, in whatever case it is spelled.
        // Without one m_keyField stays -1 and the table can be read but not edited.
        f.key = m_keyField < 0 && c.name.compare(kKeyField, Qt::CaseInsensitive) == 0;
        // The key is never demanded from the user, even though its column is NOT NULL: the
        // database gives it on insert.
        f.required = c.notNull && !f.key;
        // Kept apart from required, which the field settings can change. keysetPredicate() relies
        // on what the column itself guarantees, not on what a mask demands.
        f.notNull = c.notNull;
        f.indexed = c.indexed;
        f.readOnly = f.key;
        if (f.key)
            m_keyField = int(m_fields.size());
        m_fields << f;
    }
    applyProps();
    return true;
}

// Tells whether a value read from a row can go back into a condition and compare exactly as the
// server sorts. One sort field that fails this makes m_keyset false for the whole order.
bool RecordSet::keysetAllowed(int field) const
{
    // A sort by an expression has no field whose value could be taken from the row at a window's
    // edge.
    if (field < 0)
        return false;
    const ColumnType &t = m_fields.at(field).type;
    if (m_conn.engine() == Engine::SQLite)
        return t.isValid(); // values come back exactly as stored
    // The driver reads date-times to the millisecond and numbers into doubles:
    // a window edge must compare exactly as the server sorts.
    switch (t.kind) {
    case ColumnKind::Invalid:
    case ColumnKind::DateTime:
    case ColumnKind::Time:
        return false;
    case ColumnKind::Decimal:
        // A double carries 15 significant decimal digits. A Decimal of precision 12 comes through
        // unchanged, one of 18 may not, and one without a positive precision gives no bound to
        // rely on.
        return t.precision > 0 && t.precision <= 15;
    default:
        return true;
    }
}

// Where the rows with an empty value stand for this item. A plain ascending sort gives true on
// SQLite and false on PostgreSQL, and a descending one the reverse.
bool RecordSet::nullsFirst(const SortItem &item) const
{
    if (item.nullsFirst)
        return *item.nullsFirst;
    // SQLite sorts empty values as the smallest, PostgreSQL as the largest.
    return m_conn.engine() == Engine::SQLite ? !item.descending : item.descending;
}

// Derives m_order from m_userOrder, which stays as the user gave it, and decides whether windows
// can be reached from an edge row (m_keyset). It needs m_fields, and it must run again after each
// change of m_userOrder, before the next read.
void RecordSet::buildOrder()
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_\\x{80}-\\x{FFFF}][A-Za-z0-9_$\\x{80}-\\x{FFFF}]*$"));
    static const QRegularExpression quoted(QStringLiteral("^\"((?:[^\"]|\"\")+)\"$"));
    m_order = m_userOrder;
    bool keyed = false;
    for (int i = 0; i < m_order.size(); ++i) {
        SortItem &item = m_order[i];
        QString name;
        // Only a bare or a double-quoted name can stand for a field. Anything else, such as
        // "lower(Name)", stays an expression with field -1.
        if (plain.match(item.expression).hasMatch())
            name = item.expression;
        else if (const QRegularExpressionMatch m = quoted.match(item.expression); m.hasMatch())
            name = m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
        // A well-formed name that is no column also ends at -1 and is then treated like an
        // expression.
        item.field = name.isEmpty() ? -1 : fieldIndex(name);
        // Reverses the whole order: the direction and an explicit NULLS placing turn together. An
        // unset placing follows the direction by the engine's own rule.
        if (m_flip) {
            item.descending = !item.descending;
            if (item.nullsFirst)
                item.nullsFirst = !*item.nullsFirst;
        }
        if (item.field >= 0 && item.field == m_keyField) {
            // The key makes the order total: what follows it changes nothing.
            m_order = m_order.mid(0, i + 1);
            // With "Name, ZKID, Ort" only Name and ZKID remain. The loop has to end here, since
            // item refers to an entry of the list that was just replaced.
            keyed = true;
            break;
        }
    }
    // Without the key, rows with equal sort values would have no fixed sequence, and two reads
    // could show one of them twice and another not at all. Sorting by Name therefore becomes Name,
    // ZKID.
    if (!keyed && m_keyField >= 0) {
        SortItem key;
        key.expression = quotedField(m_keyField);
        key.field = m_keyField;
        key.descending = m_flip;
        key.appended = true;
        m_order << key;
        keyed = true;
    }
    // Both conditions are needed: the key makes each position unique, and each value in the order
    // must survive the trip to the program and back.
    m_keyset = keyed;
    for (const SortItem &item : std::as_const(m_order)) {
        if (!keysetAllowed(item.field))
            m_keyset = false;
    }
}

// --- SQL text -----------------------------------------------------------------------

QString RecordSet::quotedTable() const
{
    return m_conn.dialect().quoteName(m_table);
}

QString RecordSet::quotedField(int field) const
{
    return m_conn.dialect().quoteName(m_fields.at(field).name);
}

// The selection in the user's words, from the lines as typed. The filter and the key added to the
// order do not appear, so this is not the text that runs.
QStringList RecordSet::sqlLines() const
{
    QStringList lines;
    if (m_table.isEmpty())
        return lines;
    lines << QLatin1String("SELECT * FROM \"") + m_table + QLatin1Char('"');
    if (!m_whereLine.trimmed().isEmpty())
        lines << m_whereLine.trimmed();
    if (!m_orderLine.trimmed().isEmpty())
        lines << m_orderLine.trimmed();
    return lines;
}

// Builds the FROM and WHERE part that the reads and counts of the selection share. The condition
// comes first, then the filter, then extra, and the values must be bound in this order.
QString RecordSet::selection(const Predicate &extra) const
{
    QStringList parts;
    // Each part gets its own brackets, since AND binds tighter than OR: "a = 1 OR b = 2" joined
    // bare with "c = 3" would let rows with a = 1 past the filter.
    if (!m_condition.isEmpty())
        parts << QLatin1Char('(') + m_condition + QLatin1Char(')');
    if (!m_filter.trimmed().isEmpty())
        parts << QLatin1Char('(') + m_filter.trimmed() + QLatin1Char(')');
    if (!extra.sql.isEmpty())
        parts << QLatin1Char('(') + extra.sql + QLatin1Char(')');
    QString sql = QLatin1String(" FROM ") + quotedTable();
    if (!parts.isEmpty())
        sql += QLatin1String(" WHERE ") + parts.join(QLatin1String(" AND "));
    return sql;
}

// With reversed set, the same order is written backwards, so that LIMIT takes rows from its end.
// The caller has to turn the fetched rows round again.
QString RecordSet::orderClause(bool reversed) const
{
    if (m_order.isEmpty())
        return {};
    QStringList items;
    for (const SortItem &item : m_order) {
        const bool desc = item.descending != reversed;
        QString text = item.expression + (desc ? QLatin1String(" DESC") : QLatin1String(" ASC"));
        // Only an explicit placing is written and turned. Without one, both engines move the empty
        // values to the other end by themselves when the direction changes.
        if (item.nullsFirst) {
            const bool first = *item.nullsFirst != reversed;
            text += first ? QLatin1String(" NULLS FIRST") : QLatin1String(" NULLS LAST");
        }
        items << text;
    }
    return QLatin1String(" ORDER BY ") + items.join(QLatin1String(", "));
}

// The rows that come after (or before) `edge` in the order, as a condition on the
// sort fields: for each sort field in turn, strictly beyond the edge's value, or
// equal to it and beyond on the next field. Empty values sort where the engine
// puts them; a column the engine keeps free of them (the key) gets no test for
// them: such a test keeps the engine from reading a range of an index, and a
// count of the keys before a record would read the whole table.
RecordSet::Predicate RecordSet::keysetPredicate(const Row &edge, bool after) const
{
    // Valid only while m_keyset holds, because each item must then have a field. For the order
    // Name, ZKID, with both columns NOT NULL, the rows after ("B", 7) are: (Name > ?) OR (Name = ?
    // AND (ZKID > ?)), with the values "B", "B", 7.
    const int n = int(m_order.size());
    std::function<Predicate(int)> build = [&](int i) -> Predicate {
        const SortItem &item = m_order.at(i);
        const QString c = quotedField(item.field);
        const QVariant v = edge.value(item.field);
        const bool isNull = !v.isValid() || v.isNull();
        const bool nf = nullsFirst(item);
        Predicate strictly;
        // The edge itself is empty in this field. Rows with a value lie beyond it only on the side
        // away from the empty ones: after it when those sort first, before it when they sort last.
        if (isNull) {
            if (after != nf) // after with nulls last, or before with nulls first: nothing
                strictly.sql.clear();
            else
                strictly.sql = c + QLatin1String(" IS NOT NULL");
        } else {
            // Ascending and after gives ">", ascending and before "<"; a descending item swaps the
            // two.
            const bool greater = item.descending != after;
            strictly.sql = c + (greater ? QLatin1String(" > ?") : QLatin1String(" < ?"));
            strictly.values << v;
            // The empty rows lie beyond a filled edge when they sort last and we look after it, or
            // sort first and we look before it. A comparison with NULL is not true, so without
            // this test those rows would be lost.
            if (after != nf && !m_fields.at(item.field).notNull)
                strictly.sql += QLatin1String(" OR ") + c + QLatin1String(" IS NULL");
        }
        if (i == n - 1) {
            // No row can lie beyond on the last field. An empty text would not do: selection()
            // leaves an empty part out, which would select every row instead of none.
            if (strictly.sql.isEmpty())
                strictly.sql = QStringLiteral("1 = 0");
            return strictly;
        }
        Predicate equal;
        if (isNull)
            equal.sql = c + QLatin1String(" IS NULL");
        else {
            equal.sql = c + QLatin1String(" = ?");
            equal.values << v;
        }
        // Ties on this field are settled by the fields after it, so the rest is nested inside the
        // equality.
        const Predicate rest = build(i + 1);
        Predicate p;
        if (!strictly.sql.isEmpty()) {
            p.sql = QLatin1Char('(') + strictly.sql + QLatin1String(") OR ");
            p.values = strictly.values;
        }
        // The values are appended in the order in which their "?" appear in the text: strictly,
        // equal, then the rest.
        p.sql += QLatin1Char('(') + equal.sql + QLatin1String(" AND (") + rest.sql + QLatin1String("))");
        p.values += equal.values;
        p.values += rest.values;
        return p;
    };
    return build(0);
}

// --- statements -----------------------------------------------------------------------

Query *RecordSet::statement(const QString &sql)
{
    // Looks up the prepared statement by its exact text. The LIMIT number is part of that text, so
    // windows of different length use different entries.
    for (qsizetype i = 0; i < m_statements.size(); ++i) {
        if (m_statements.at(i).first == sql) {
            // Moving the entry to the end keeps the list sorted by last use, which makes the first
            // entry the one to drop.
            auto entry = m_statements.takeAt(i);
            m_statements << entry;
            return entry.second.get();
        }
    }
    if (m_statements.size() >= kStatementsKept)
        m_statements.removeFirst();
    // The list owns the Query. The returned pointer holds until the entry is dropped by later
    // calls or m_statements is cleared, so use it at once and do not store it.
    m_statements << qMakePair(sql, std::make_shared<Query>(m_conn.prepare(sql)));
    return m_statements.last().second.get();
}

// The common way to run a statement and collect its rows, for SELECT and for UPDATE with
// RETURNING. The values must already be in bind form. On failure it returns false with m_error
// set.
bool RecordSet::selectRows(const QString &sql, const QVariantList &values, QList<Row> *rows, QStringList *names, bool write)
{
    rows->clear();
    // A write always runs on the record set's own connection. m_reading is raised around select(),
    // so that calls arriving meanwhile are refused or answered from the windows held.
    if (!write && readsAside()) {
        ++m_reading;
        ++m_stats.statements;
        std::shared_ptr<void> release;
        // The old windows are handed over once: exchange() leaves m_discarded empty, so the next
        // statement has nothing to pass on.
        if (!m_discarded.isEmpty())
            release = std::make_shared<QMap<int, Window>>(std::exchange(m_discarded, {}));
        SelectionReader::Rows r = m_reader->select(sql, values, needsReadOnly(), std::move(release));
        --m_reading;
        // The reader's rows replace *rows whole. The statement was already counted before the
        // call.
        if (r.ok) {
            if (names)
                *names = r.names;
            *rows = std::move(r.rows);
            m_stats.rowsFetched += int(rows->size());
            return true;
        }
        // Without its session the reader steps aside and the read runs here.
        if (m_reader && m_reader->isUsable())
            return failWith(r.error);
        // The statement is about to be counted again on the connection, so the attempt on the
        // reader is taken back.
        --m_stats.statements;
    }
    Query *q = statement(sql);
    ++m_stats.statements;
    if (!q->exec(values))
        return failWith(q->error());
    const QSqlRecord record = q->record();
    const int columns = record.count();
    if (names) {
        names->clear();
        for (int i = 0; i < columns; ++i)
            names->append(record.fieldName(i));
    }
    // Each row is copied out, one QVariant per column in the order of the result, so nothing in it
    // depends on the query afterwards.
    while (q->next()) {
        Row row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q->value(i);
        rows->append(row);
    }
    // The statement stays prepared in m_statements. Finishing it frees the result, so that the
    // next use starts afresh.
    q->finish();
    m_stats.rowsFetched += int(rows->size());
    return true;
}

// Runs a SELECT of the given expressions over the current selection, for example sums. The
// condition and its values narrow the selection further. No sort is added: a GROUP BY or ORDER BY
// has to come in tail, which follows the WHERE part. nullopt means failure, with the reason in
// m_error.
std::optional<QList<QVector<QVariant>>> RecordSet::summarize(const QString &columns, const QString &condition,
                                                             const QVariantList &values, const QString &tail)
{
    if (!isOpen()) {
        fail(ErrorKind::Refused, QStringLiteral("Die Tabelle ist nicht geöffnet."));
        return std::nullopt;
    }
    if (refuseWhileReading())
        return std::nullopt;
    const ReadGuard guard(*this);
    if (!guard.ok())
        return std::nullopt;
    Predicate p;
    p.sql = condition;
    // Brings each value into the form the engine expects, as setFilter() does for its own values.
    for (const QVariant &v : values)
        p.values << m_conn.dialect().bindValue(v);
    QList<Row> rows;
    const QString sql = QLatin1String("SELECT ") + columns + selection(p) + (tail.isEmpty() ? QString() : QLatin1Char(' ') + tail);
    if (!selectRows(sql, bound(p.values), &rows))
        return std::nullopt;
    return rows;
}

// Counts the selection, or with extra only the part that meets it. nullopt stands for failure; an
// empty selection gives 0.
std::optional<qint64> RecordSet::countRows(const Predicate &extra)
{
    const ReadGuard guard(*this);
    if (!guard.ok())
        return std::nullopt;
    QList<Row> rows;
    ++m_stats.counts;
    if (!selectRows(QLatin1String("SELECT count(*)") + selection(extra), bound(extra.values), &rows) || rows.isEmpty())
        return std::nullopt;
    m_stats.rowsFetched -= 1; // a count is no record
    return rows.first().value(0).toLongLong();
}

// The selection's count and the number of its rows before `row` (keyset order
// only), in one statement. PostgreSQL counts by reading the table, and so does
// the count of the rows before a record in an order whose first column leads
// no index: one pass serves both. (Where an index serves the order, counting
// the rows before the record on it costs little, and testing every row of the
// pass instead costs more; SQLite counts the selection on its smallest index.)
std::optional<std::pair<qint64, qint64>> RecordSet::countAndPosition(const Row &row)
{
    const ReadGuard guard(*this);
    if (!guard.ok())
        return std::nullopt;
    // CASE without ELSE yields NULL, which count() skips. With 1000 rows selected and 120 of them
    // before the row, the answer is (1000, 120), and 120 is also the row's position counted from
    // 0.
    const Predicate before = keysetPredicate(row, false);
    QList<Row> rows;
    ++m_stats.counts;
    // The condition's values come first: its "?" stand before the selection's.
    if (!selectRows(QLatin1String("SELECT count(*), count(CASE WHEN ") + before.sql + QLatin1String(" THEN 1 END)")
                        + selection({}),
                    before.values + bound({}), &rows)
        || rows.isEmpty() || rows.first().size() < 2)
        return std::nullopt;
    m_stats.rowsFetched -= 1; // a count is no record
    return std::make_pair(rows.first().value(0).toLongLong(), rows.first().value(1).toLongLong());
}

// --- windows ----------------------------------------------------------------------------

void RecordSet::dropWindows()
{
    // Only the rows held are dropped. m_count, the current record and m_extra stay, and rowAt()
    // reads the windows again when asked.
    m_windows.clear();
}

// Puts a window into the cache. first is the number of rows missing at its start: 0 for a whole
// window, more when fetchWindowAround() read it from a record onwards.
void RecordSet::storeWindow(int index, const QList<Row> &rows, int first)
{
    Window &w = m_windows[index];
    w.rows = rows;
    w.first = first;
    w.used = ++m_clock;
    // Drops the window with the oldest use until the limit holds. The window just stored is
    // exempt, since the caller is about to read from it.
    while (m_windows.size() > m_windowsKept) {
        auto oldest = m_windows.end();
        for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
            if (it.key() != index && (oldest == m_windows.end() || it->used < oldest->used))
                oldest = it;
        }
        if (oldest == m_windows.end())
            break;
        m_windows.erase(oldest);
    }
}

// Reads one window, choosing the cheapest way that the order and the windows held allow. On
// success the window is in m_windows. False means a failed read or an index outside the selection,
// and m_count may have changed in either outcome.
bool RecordSet::fetchWindow(int index)
{
    const int start = index * m_windowSize;
    if (index < 0 || start >= m_count)
        return false;
    const ReadGuard guard(*this);
    if (!guard.ok())
        return false;
    // The last window may be short: with 130 rows and windows of 50, window 2 starts at row 100
    // and holds 30.
    const int n = qMin(m_windowSize, m_count - start);
    const QString limit = QLatin1String(" LIMIT ") + QString::number(n);
    QList<Row> rows;
    bool reversed = false;
    bool ok;
    ++m_stats.windows;
    if (index == 0) {
        ok = selectRows(QLatin1String("SELECT *") + selection({}) + orderClause(false) + limit, bound({}), &rows);
    } else if (m_keyset && m_windows.contains(index - 1) && !m_windows.value(index - 1).rows.isEmpty()) {
        // The window before is held, so its last row is the edge: the engine goes straight to the
        // rows behind it and need not step over all the earlier ones.
        const Predicate p = keysetPredicate(m_windows.value(index - 1).rows.last(), true);
        ok = selectRows(QLatin1String("SELECT *") + selection(p) + orderClause(false) + limit, bound(p.values), &rows);
    } else if (m_keyset && m_windows.contains(index + 1) && !m_windows.value(index + 1).rows.isEmpty()
               && m_windows.value(index + 1).first == 0) {
        // The window after is held from its first row on. Reading backwards from that row gives
        // the rows nearest to it first, which is what LIMIT must keep. A window without its head
        // would not do, as its first held row does not border on this one.
        const Predicate p = keysetPredicate(m_windows.value(index + 1).rows.first(), false);
        ok = selectRows(QLatin1String("SELECT *") + selection(p) + orderClause(true) + limit, bound(p.values), &rows);
        reversed = true;
    } else if (start + n == m_count && !m_order.isEmpty()) {
        // The last window is read from the end of the order: with 130 rows, rows 100 to 129 are
        // the first 30 in reverse. This makes a jump to the last record cheap.
        ok = selectRows(QLatin1String("SELECT *") + selection({}) + orderClause(true) + limit, bound({}), &rows);
        reversed = true;
    } else {
        // The engine has to produce and discard all the rows before start here, so the cost grows
        // with the position. The statistics count these windows separately.
        ++m_stats.offsetWindows;
        ok = selectRows(QLatin1String("SELECT *") + selection({}) + orderClause(false) + limit
                            + QLatin1String(" OFFSET ") + QString::number(start),
                        bound({}), &rows);
    }
    if (!ok)
        return false;
    if (reversed)
        std::reverse(rows.begin(), rows.end());
    if (rows.size() != n) {
        // The selection changed under us (other users inserted or deleted rows):
        // count again and read the window from the start of the order.
        const std::optional<qint64> count = countRows({});
        if (!count)
            return false;
        m_count = int(*count);
        // The windows held may show the selection as it was before the change and would no longer
        // fit the new count.
        dropWindows();
        if (start >= m_count)
            return false;
        const int m = qMin(m_windowSize, m_count - start);
        ++m_stats.offsetWindows;
        if (!selectRows(QLatin1String("SELECT *") + selection({}) + orderClause(false) + QLatin1String(" LIMIT ")
                            + QString::number(m) + QLatin1String(" OFFSET ") + QString::number(start),
                        bound({}), &rows))
            return false;
        // The selection shrank again between the count and this read, so its end is now known from
        // the rows that did arrive.
        if (rows.size() < m)
            m_count = start + int(rows.size());
    }
    storeWindow(index, rows);
    return true;
}

// Makes the window of a record available when the record and its position are already known.
// Without a keyset order the whole window is read by fetchWindow().
bool RecordSet::fetchWindowAround(int position, const Row &row)
{
    const ReadGuard guard(*this);
    if (!guard.ok())
        return false;
    const int index = position / m_windowSize;
    if (!m_keyset)
        return fetchWindow(index);
    // The row and those after it to the end of its window: one statement. The
    // rows before it are read only when asked for (fetchHead), which spares a
    // second pass over a table sorted by a column without index.
    const int start = index * m_windowSize;
    // With windows of 50, 1000 rows and position 120, the window runs from 100 to 149. Row 120 is
    // at hand, 29 rows after it are read, and the window is stored with first = 20.
    const int end = qMin(start + m_windowSize, m_count);
    const int after = end - position - 1;
    QList<Row> tail;
    ++m_stats.windows;
    if (after > 0) {
        const Predicate p = keysetPredicate(row, true);
        if (!selectRows(QLatin1String("SELECT *") + selection(p) + orderClause(false) + QLatin1String(" LIMIT ")
                            + QString::number(after),
                        bound(p.values), &tail))
            return false;
    }
    // Fewer rows than expected mean that the position or the count is out of date. fetchWindow()
    // then starts without neighbours and recounts if its own read does not fit either.
    if (tail.size() != after) {
        dropWindows();
        return fetchWindow(index);
    }
    tail.prepend(row);
    storeWindow(index, tail, position - start);
    return true;
}

// Fills in the rows missing at the start of a window that fetchWindowAround() stored. A window
// that is whole or not held counts as done.
bool RecordSet::fetchHead(int index)
{
    auto it = m_windows.find(index);
    if (it == m_windows.end() || it->first == 0)
        return true;
    const ReadGuard guard(*this);
    if (!guard.ok())
        return false;
    const int before = it->first;
    // Reads backwards from the first row held. With first = 20 it takes the 20 rows nearest before
    // it, and they must all be there for the window to start at its proper row.
    const Predicate p = keysetPredicate(it->rows.first(), false);
    QList<Row> head;
    ++m_stats.windows;
    if (!selectRows(QLatin1String("SELECT *") + selection(p) + orderClause(true) + QLatin1String(" LIMIT ")
                        + QString::number(before),
                    bound(p.values), &head))
        return false;
    if (head.size() != before) {
        // The selection changed under us: read the window whole again.
        m_windows.erase(m_windows.find(index));
        return fetchWindow(index);
    }
    std::reverse(head.begin(), head.end());
    // The window is looked up again after the read, as the earlier iterator should not be relied
    // on across it.
    it = m_windows.find(index);
    head += it->rows;
    it->rows = head;
    it->first = 0;
    return true;
}

// The row at a position, read when necessary, or nullptr. The pointer leads into m_windows or
// m_extra and holds only until those change, so copy the row before doing anything that may read.
const RecordSet::Row *RecordSet::rowAt(int row)
{
    if (row < 0)
        return nullptr;
    if (row >= m_count) {
        // Records added after the selection's end follow its last row: with m_count 130 and two of
        // them, they are rows 130 and 131.
        const int extra = row - m_count;
        return extra < m_extra.size() ? &m_extra.at(extra) : nullptr;
    }
    const int index = row / m_windowSize;
    // A paint while a read is under way shows what is held, and reads nothing.
    if (!m_windows.contains(index) && (m_reading > 0 || !fetchWindow(index)))
        return nullptr;
    if (row >= m_count) // the window found fewer rows
        return nullptr;
    const int offset = row - index * m_windowSize;
    // fetchHead() may have to read the whole window anew, and that can change the count or leave
    // no window, so both are tested again.
    if (offset < m_windows[index].first && (m_reading > 0 || !fetchHead(index) || !m_windows.contains(index)))
        return nullptr;
    if (row >= m_count)
        return nullptr;
    Window &w = m_windows[index];
    w.used = ++m_clock;
    // Positions within a window count from the first row held. In a window with first = 20, offset
    // 25 is entry 5.
    const int at = offset - w.first;
    return at >= 0 && at < w.rows.size() ? &w.rows.at(at) : nullptr;
}

// Makes a row the current record. When the row cannot be read, the current record stays as it was
// and no signal is sent.
bool RecordSet::setCurrent(int row)
{
    const Row *r = rowAt(row);
    if (!r)
        return false;
    // A copy, so the current record outlives its window in the cache and keeps the values as read,
    // against which an update is checked.
    m_current = *r;
    m_row = row;
    emit currentChanged();
    return true;
}

// Reads one record by its key, either only if the selection holds it or from the table regardless.
// nullopt stands for both not found and failed; m_error is set only by a failure.
std::optional<RecordSet::Row> RecordSet::readRow(qint64 key, bool inSelection, QStringList *names)
{
    if (m_keyField < 0)
        return std::nullopt;
    Predicate p;
    p.sql = quotedField(m_keyField) + QLatin1String(" = ?");
    p.values << key;
    QString sql;
    QVariantList values = p.values;
    std::optional<ReadGuard> guard;
    if (inSelection) {
        guard.emplace(*this);
        if (!guard->ok())
            return std::nullopt;
        sql = QLatin1String("SELECT *") + selection(p);
        values = bound(p.values);
    } else {
        // No text from outside takes part in this statement, so it needs no guard.
        sql = QLatin1String("SELECT * FROM ") + quotedTable() + QLatin1String(" WHERE ") + p.sql;
    }
    QList<Row> rows;
    if (!selectRows(sql, values, &rows, names) || rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// The position of a record in the selection, counted from 0: the number of rows before it. Without
// a keyset order this walks the selection up to the record, which costs more the further back it
// lies.
std::optional<int> RecordSet::positionOf(const Row &row)
{
    const ReadGuard guard(*this);
    if (!guard.ok())
        return std::nullopt;
    if (m_keyset) {
        const std::optional<qint64> before = countRows(keysetPredicate(row, false));
        if (!before)
            return std::nullopt;
        return int(*before);
    }
    // Without a usable order: walk the keys of the selection in order, here.
    const ReadGuard here(*this, true);
    if (!here.ok())
        return std::nullopt;
    const QVariant key = row.value(m_keyField);
    // Declared after the guards, so the query is destroyed before a scope they opened sends its
    // ROLLBACK over the same connection. Only the key is selected, which keeps the walk light.
    Query q = m_conn.prepare(QLatin1String("SELECT ") + quotedField(m_keyField) + selection({}) + orderClause(false),
                             Fetch::Streamed);
    ++m_stats.statements;
    if (!q.exec(bound({}))) {
        failWith(q.error());
        return std::nullopt;
    }
    int position = 0;
    while (q.next()) {
        if (q.value(0).toLongLong() == key.toLongLong()) {
            q.finish();
            return position;
        }
        ++position;
    }
    return std::nullopt;
}

// --- open ---------------------------------------------------------------------------------

bool RecordSet::open(const QString &table, const QString &whereLine, const QString &orderLine,
                     ConditionOrigin origin)
{
    // Opens a table with a condition and a sort. The lines are parsed before any member is set, so
    // a refused line leaves the record set closed with the reason in m_error. A filter set earlier
    // stays in force for the new table.
    if (refuseWhileReading())
        return false;
    close();
    m_error = {};
    m_postError = {};
    // Statements are kept by text alone, so those prepared for the previous table are not carried
    // over.
    m_statements.clear();
    QString condition;
    if (!parseWhereLine(whereLine, &condition))
        return false;
    QList<SortItem> order;
    QString reason;
    if (!parseOrderLine(orderLine, &order, &reason))
        return fail(ErrorKind::Refused, reason, orderLine.trimmed());
    if (table.trimmed().isEmpty())
        return fail(ErrorKind::Other, QStringLiteral("Es wurde keine Tabelle angegeben."));

    m_table = table.trimmed();
    m_whereLine = whereLine.trimmed();
    m_condition = condition;
    m_orderLine = orderLine.trimmed();
    m_userOrder = order;
    m_origin = origin;
    bool cached = false;
    // Runs at most twice: the first round may use the cached columns, and the second reads the
    // catalog, which sets cached to false and so rules out a third.
    for (bool fromCatalog = false;; fromCatalog = true) {
        if (!readFields(fromCatalog, &cached)) {
            m_table.clear();
            return false;
        }
        if (!checkOrigins(m_condition, m_userOrder, m_origin, m_filter, m_filterOrigin)) {
            // The error is saved around close(), because receivers of its signals may call back
            // and overwrite it.
            const DbError error = m_error;
            m_table.clear();
            close();
            m_error = error;
            return false;
        }
        // The audit log matters only for the second statement of an update, so it is looked up
        // only when such a statement is set. It counts as present when the nested table has the
        // key's column.
        m_auditLog = false;
        if (m_sqlUpdate.isSet() && m_keyField >= 0) {
            for (const ColumnInfo &c : m_conn.columns(Dialect::nestedName(m_table, kAuditLogName))) {
                if (c.name.compare(kKeyField, Qt::CaseInsensitive) == 0)
                    m_auditLog = true;
            }
        }
        m_updateSql = buildUpdateSql(m_table, fieldNames(), m_sqlUpdate, m_auditLog);
        // The order needs the fields just read, and requery() needs the order, so this sequence
        // must stay.
        buildOrder();
        m_staleColumns = false;
        if (requery(std::nullopt, 0))
            break;
        // Only changed columns are worth another attempt, and only when the first one relied on
        // the cache. Other errors end the opening.
        if (cached && m_staleColumns)
            continue; // the table changed since its columns were kept
        const DbError error = m_error;
        close();
        m_error = error;
        return false;
    }
    // The state changes only after the first read has succeeded, so a failed open() emits no
    // stateChanged of its own.
    setState(RecordState::Browse);
    emit fieldsChanged();
    return true;
}

// Drops the rows, the edit buffer and the statements; unsaved input is lost. The condition, sort
// and filter texts stay.
void RecordSet::close()
{
    // A read under way still has to store its rows here when it returns, so closing is ignored
    // until then.
    if (m_reading > 0)
        return;
    const bool wasOpen = m_state != RecordState::Inactive;
    m_buffer.clear();
    m_touched.clear();
    dropWindows();
    m_extra.clear();
    m_current.clear();
    m_count = 0;
    m_row = -1;
    m_statements.clear();
    if (wasOpen) {
        m_updateSql = {};
        setState(RecordState::Inactive);
        emit fieldsChanged();
    }
}

// The record kept over a new sort or filter, when it lies beyond the first
// window: its position, the count and its window from it onwards, without
// reading the first window, which on a column without index would cost a
// pass over the table of its own. nullopt: not taken (the record is not
// selected, lies in the first window, or the order allows no keyset); the
// caller reads the first window as usual, with the selection's count in
// `count` when it was read on the way.
std::optional<bool> RecordSet::requeryAtKept(qint64 key, std::optional<qint64> *count)
{
    if (!m_keyset || m_keyField < 0)
        return std::nullopt;
    const ReadGuard guard(*this);
    if (!guard.ok())
        return false;
    QStringList names;
    const std::optional<Row> row = readRow(key, true, &names);
    if (!row)
        return std::nullopt;
    bool sameColumns = names.size() == m_fields.size();
    // SELECT * delivers the columns in the order of the table, and fields are addressed by index,
    // so the names must agree place by place.
    for (int i = 0; sameColumns && i < names.size(); ++i)
        sameColumns = names.at(i).compare(m_fields.at(i).name, Qt::CaseInsensitive) == 0;
    if (!sameColumns)
        return std::nullopt; // the usual read finds out and says so
    std::optional<int> pos;
    // The leading sort column has no index here, so the count and the position would each need a
    // pass over the table; one statement gets both. The field is valid because m_keyset holds.
    if (m_conn.engine() == Engine::PostgreSQL && !m_fields.at(m_order.first().field).indexed) {
        const std::optional<std::pair<qint64, qint64>> both = countAndPosition(*row);
        if (both) {
            *count = both->first;
            pos = int(both->second);
        }
    } else {
        pos = positionOf(*row);
    }
    // With windows of 50, a record at position 30 lies in the first window, which the caller reads
    // in any case.
    if (!pos || *pos < m_windowSize)
        return std::nullopt;
    if (!*count)
        *count = countRows({});
    if (!*count)
        return false;
    // The count and the position can come from two statements, and rows deleted between them may
    // leave the position beyond the end.
    if (*pos >= **count)
        return std::nullopt;
    m_count = int(**count);
    if (!fetchWindowAround(*pos, *row)) {
        m_count = 0;
        return false;
    }
    return setCurrent(*pos);
}

// Reads the selection anew from the present condition, filter and order, and chooses the current
// record: the one with keepKey if it is still selected, else the row at keepRow. firstWindowFirst
// looks for the kept record in the first window before reading around it. An empty selection is a
// success with no current record.
bool RecordSet::requery(std::optional<qint64> keepKey, int keepRow, bool firstWindowFirst)
{
    // Freeing the values of a few thousand rows costs a good part of a
    // millisecond: the rows held so far go to the reader with the first
    // statement, which frees them once it has handed over the new ones;
    // without a reader they are freed here at the end.
    m_discarded.swap(m_windows);
    m_windows.clear();
    const auto discard = qScopeGuard([this] { m_discarded.clear(); });
    m_extra.clear();
    m_current.clear();
    m_row = -1;
    std::optional<qint64> knownCount; // read with the kept record's position
    if (keepKey && !firstWindowFirst) {
        if (const std::optional<bool> done = requeryAtKept(*keepKey, &knownCount))
            return *done;
        // Clears whatever the attempt may have left behind, so that the usual read starts from
        // nothing.
        dropWindows();
        m_count = 0;
    }
    QList<Row> rows;
    QStringList names;
    ++m_stats.windows;
    {
        // The first window and the count share one read-only scope; it ends
        // before the signals below, whose receivers may write.
        const ReadGuard guard(*this);
        if (!guard.ok()) {
            m_count = 0;
            return false;
        }
        // One row more than a window is asked for: with windows of 50, up to 50 rows back mean the
        // whole selection is here and no count is needed, while a 51st proves there is more.
        if (!selectRows(QLatin1String("SELECT *") + selection({}) + orderClause(false) + QLatin1String(" LIMIT ")
                            + QString::number(m_windowSize + 1),
                        bound({}), &rows, &names)) {
            m_count = 0;
            return false;
        }
        bool sameColumns = names.size() == m_fields.size();
        for (int i = 0; sameColumns && i < names.size(); ++i)
            sameColumns = names.at(i).compare(m_fields.at(i).name, Qt::CaseInsensitive) == 0;
        if (!sameColumns) {
            m_count = 0;
            // Tells open() that the columns kept no longer fit the table, so that it can read the
            // catalog and try again.
            m_staleColumns = true;
            return fail(ErrorKind::Other,
                        QStringLiteral("Die Felder der Tabelle \"%1\" haben sich geändert.").arg(m_table));
        }
        if (rows.size() <= m_windowSize) {
            m_count = int(rows.size());
        } else {
            rows.removeLast();
            const std::optional<qint64> count = knownCount ? knownCount : countRows({});
            if (!count)
                return false;
            // The count ran after the rows were read. If others deleted rows in between, it must
            // still cover the rows in hand.
            m_count = int(qMax<qint64>(*count, rows.size()));
        }
    }
    storeWindow(0, rows);
    if (m_count == 0) {
        emit currentChanged();
        return true;
    }
    // The first window is searched in memory; only then is the record looked up by key and placed
    // by its position.
    if (keepKey) {
        const QList<Row> &first = m_windows.value(0).rows;
        for (int i = 0; i < first.size(); ++i) {
            if (first.at(i).value(m_keyField).toLongLong() == *keepKey)
                return setCurrent(i);
        }
        // A selection the first page holds whole has nothing beyond it.
        const std::optional<Row> row = m_count > first.size() ? readRow(*keepKey, true) : std::nullopt;
        if (row) {
            if (const std::optional<int> pos = positionOf(*row); pos && *pos < m_count) {
                if (fetchWindowAround(*pos, *row))
                    return setCurrent(*pos);
            }
        }
    }
    // The fallback row is held within the selection: keepRow 7 with 5 rows gives row 4.
    return setCurrent(qBound(0, keepRow, m_count - 1)) || m_count == 0;
}

bool RecordSet::refresh()
{
    if (!isOpen())
        return fail(ErrorKind::Refused, QStringLiteral("Die Tabelle ist nicht geöffnet."));
    // Posts a pending edit first. If that fails, nothing is read again and the input stays.
    if (!checkBrowse())
        return false;
    return requery(currentKey(), m_row);
}

bool RecordSet::setFilter(const QString &condition, ConditionOrigin origin)
{
    return setFilter(condition, {}, origin);
}

// Sets a further condition beside the WHERE line; an empty text removes it. On a closed record set
// it is only stored, and open() checks it against the columns. On an open one the rows are read at
// once, and a failure brings the previous filter back.
bool RecordSet::setFilter(const QString &condition, const QVariantList &values, ConditionOrigin origin)
{
    const QString text = condition.trimmed();
    if (!text.isEmpty()) {
        QString reason;
        if (!checkOutside(text, &reason))
            return fail(ErrorKind::Refused, reason, text);
    }
    QVariantList boundValues;
    for (const QVariant &v : values)
        boundValues << m_conn.dialect().bindValue(v);
    // An empty filter has no "?" in the SQL, so values given with it would leave the statement
    // with more values than places.
    if (text.isEmpty())
        boundValues.clear();
    if (!isOpen()) {
        m_filter = text;
        m_filterValues = boundValues;
        m_filterOrigin = origin;
        return true;
    }
    if (!checkBrowse() || !checkOrigins({}, {}, m_origin, text, origin))
        return false;
    const QString previous = m_filter;
    const QVariantList previousValues = m_filterValues;
    const ConditionOrigin previousOrigin = m_filterOrigin;
    // Taken after checkBrowse(), which may have posted an insert and so moved to another record.
    const std::optional<qint64> key = currentKey();
    m_filter = text;
    m_filterValues = boundValues;
    m_filterOrigin = origin;
    // A filter mostly leaves the current record out or on the first page:
    // the first page is read first, and the record looked for only when it
    // is not there.
    if (requery(key, 0, true))
        return true;
    const DbError error = m_error;
    m_filter = previous;
    m_filterValues = previousValues;
    m_filterOrigin = previousOrigin;
    requery(key, 0, true);
    // Reading with the old filter may set an error of its own; the caller has to see why the new
    // one failed.
    m_error = error;
    return false;
}

bool RecordSet::setOrderLine(const QString &orderLine, ConditionOrigin origin)
{
    QList<SortItem> order;
    QString reason;
    if (!parseOrderLine(orderLine, &order, &reason))
        return fail(ErrorKind::Refused, reason, orderLine.trimmed());
    // The sort shares its origin with the WHERE line: the stricter of the two counts.
    const ConditionOrigin merged = origin == ConditionOrigin::Outside ? origin : m_origin;
    if (!isOpen()) {
        m_orderLine = orderLine.trimmed();
        m_userOrder = order;
        m_origin = merged;
        return true;
    }
    // Only the new sort is checked, and with its own origin; the condition and filter already
    // passed when they were set.
    if (!checkBrowse() || !checkOrigins({}, order, origin, {}, ConditionOrigin::Typed))
        return false;
    const QString previousLine = m_orderLine;
    const QList<SortItem> previous = m_userOrder;
    const ConditionOrigin previousOrigin = m_origin;
    const std::optional<qint64> key = currentKey();
    m_orderLine = orderLine.trimmed();
    m_userOrder = order;
    m_origin = merged;
    // The order in use has to be rebuilt from the new items before the read, and from the old ones
    // again if it fails.
    buildOrder();
    if (requery(key, 0))
        return true;
    const DbError error = m_error;
    m_orderLine = previousLine;
    m_userOrder = previous;
    m_origin = previousOrigin;
    buildOrder();
    requery(key, 0);
    m_error = error;
    return false;
}

// --- navigation ------------------------------------------------------------------------------

bool RecordSet::checkBrowse()
{
    // The gate before each move or new read: afterwards the state is Browse or the call has
    // failed. Pending input is saved, not discarded, and a failed post keeps the user on the
    // record.
    if (refuseWhileReading())
        return false;
    if (m_state == RecordState::Inactive)
        return fail(ErrorKind::Refused, QStringLiteral("Die Tabelle ist nicht geöffnet."));
    if (m_state == RecordState::Edit || m_state == RecordState::Insert)
        return post();
    return true;
}

bool RecordSet::first()
{
    return checkBrowse() && recordCount() > 0 && setCurrent(0);
}

bool RecordSet::last()
{
    return checkBrowse() && recordCount() > 0 && setCurrent(recordCount() - 1);
}

bool RecordSet::next()
{
    // The order of the tests matters: checkBrowse() may post an insert, which changes the row and
    // the count compared after it.
    return checkBrowse() && m_row + 1 < recordCount() && setCurrent(m_row + 1);
}

bool RecordSet::prior()
{
    return checkBrowse() && m_row > 0 && setCurrent(m_row - 1);
}

bool RecordSet::moveTo(int row)
{
    return checkBrowse() && row >= 0 && row < recordCount() && setCurrent(row);
}

// Goes to the record with this key if the selection holds it. The windows and the added records
// are searched before the database is asked. False without an error of its own means that the
// record is not selected.
bool RecordSet::locate(qint64 key)
{
    if (!checkBrowse())
        return false;
    if (m_keyField < 0)
        return fail(ErrorKind::Refused, missingKeyText(m_table));
    if (std::optional<qint64> current = currentKey(); current && *current == key)
        return true;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        const QList<Row> &rows = it->rows;
        for (int i = 0; i < rows.size(); ++i) {
            // A row's position is the window's start plus the rows missing at its head plus its
            // place: window 2 of size 50 with first = 20 has its entry 5 at row 125.
            if (rows.at(i).value(m_keyField).toLongLong() == key)
                return setCurrent(it.key() * m_windowSize + it->first + i);
        }
    }
    for (int i = 0; i < m_extra.size(); ++i) {
        if (m_extra.at(i).value(m_keyField).toLongLong() == key)
            return setCurrent(m_count + i);
    }
    const std::optional<Row> row = readRow(key, true);
    if (!row)
        return false;
    const std::optional<int> pos = positionOf(*row);
    if (!pos || *pos >= m_count)
        return false;
    return fetchWindowAround(*pos, *row) && setCurrent(*pos);
}

// The key of the record as last read, not of the buffer. During an insert this is still the record
// that was current before.
std::optional<qint64> RecordSet::currentKey() const
{
    if (m_keyField < 0 || m_current.isEmpty())
        return std::nullopt;
    const QVariant v = m_current.value(m_keyField);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// --- values ---------------------------------------------------------------------------------------

QVariant RecordSet::typed(int field, const QVariant &raw) const
{
    // Brings a raw value to the type its column stands for, since an engine may deliver numbers,
    // dates and booleans as text. An empty value or an unknown field gives an invalid QVariant.
    if (!raw.isValid() || raw.isNull() || field < 0 || field >= m_fields.size())
        return {};
    const ColumnKind kind = m_fields.at(field).type.kind;
    if (isIntegerKind(kind)) {
        bool ok = false;
        const qlonglong v = raw.toLongLong(&ok);
        if (ok)
            return v;
        // Text such as "12.0" is no integer but still a number, and becomes 12. What is no number
        // at all stays as it came, so that nothing is lost.
        const double d = raw.toDouble(&ok);
        return ok ? QVariant(qlonglong(qRound64(d))) : raw;
    }
    switch (kind) {
    case ColumnKind::Decimal:
    case ColumnKind::Float: {
        bool ok = false;
        const double d = raw.toDouble(&ok);
        return ok ? QVariant(d) : raw;
    }
    case ColumnKind::Boolean:
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString().trimmed().toLower();
            // Text counts as false when it is empty, "0", "f" or "false"; any other text, such as
            // "t", is true.
            return QVariant(!(s.isEmpty() || s == u"0" || s == u"f" || s == u"false"));
        }
        return QVariant(raw.toBool());
    case ColumnKind::Date:
        if (raw.typeId() == QMetaType::QDate)
            return raw;
        if (raw.typeId() == QMetaType::QDateTime)
            return raw.toDateTime().date();
        if (raw.toString().trimmed().endsWith(QLatin1String(" BC")))
            return QDate();
        // The first ten characters are the date, so a time behind it does no harm.
        return QDate::fromString(raw.toString().trimmed().left(10), Qt::ISODate);
    case ColumnKind::Time:
        if (raw.typeId() == QMetaType::QTime)
            return raw;
        if (raw.typeId() == QMetaType::QDateTime)
            return raw.toDateTime().time();
        return QTime::fromString(raw.toString().trimmed(), Qt::ISODateWithMs);
    case ColumnKind::DateTime:
        if (raw.typeId() == QMetaType::QDateTime)
            return raw;
        if (raw.typeId() == QMetaType::QDate)
            return raw.toDate().startOfDay();
        return parseDateTimeText(raw.toString());
    case ColumnKind::String:
    case ColumnKind::Memo:
        return raw.toString();
    case ColumnKind::Blob:
        return raw.toByteArray();
    default:
        return raw;
    }
}

QVariant RecordSet::value(int field) const
{
    if (field < 0 || field >= m_fields.size())
        return {};
    // While editing, the buffer is what the user sees; otherwise the record as read.
    if (m_state == RecordState::Edit || m_state == RecordState::Insert)
        return typed(field, m_buffer.value(field));
    return typed(field, m_current.value(field));
}

QVariant RecordSet::value(const QString &field) const
{
    return value(fieldIndex(field));
}

// The value before the edit, for comparison with value(). A new record has none.
QVariant RecordSet::oldValue(int field) const
{
    if (m_state == RecordState::Insert)
        return {};
    return typed(field, m_current.value(field));
}

QVariant RecordSet::rowValue(int row, int field)
{
    if (field < 0 || field >= m_fields.size())
        return {};
    // The current row shows the values being edited, which its window does not hold yet.
    if (row == m_row)
        return value(field);
    const Row *r = rowAt(row);
    return r ? typed(field, r->value(field)) : QVariant();
}

// Compares two raw values as the column's type, so that "5" and 5 are equal in an integer column
// and do not count as a change.
bool RecordSet::rawEqual(int field, const QVariant &a, const QVariant &b) const
{
    const QVariant x = typed(field, a);
    const QVariant y = typed(field, b);
    const bool xNull = !x.isValid() || x.isNull();
    const bool yNull = !y.isValid() || y.isNull();
    // An empty value equals only another empty one; it differs from 0 and from an empty text.
    if (xNull || yNull)
        return xNull == yNull;
    // NaN is unequal to itself, yet a NaN read and kept is no change.
    if (x.typeId() == QMetaType::Double && y.typeId() == QMetaType::Double && std::isnan(x.toDouble())
        && std::isnan(y.toDouble()))
        return true;
    return x == y;
}

// --- editing ----------------------------------------------------------------------------------------

bool RecordSet::edit()
{
    // Copies the current record into the buffer. A call during an edit or insert answers true and
    // leaves the buffer alone, so input made so far is kept.
    if (refuseWhileReading())
        return false;
    m_postError = {};
    if (m_state == RecordState::Edit || m_state == RecordState::Insert)
        return true;
    if (m_state == RecordState::Inactive)
        return fail(ErrorKind::Refused, QStringLiteral("Die Tabelle ist nicht geöffnet."));
    if (m_keyField < 0)
        return fail(ErrorKind::Refused, missingKeyText(m_table));
    if (m_row < 0 || m_current.isEmpty())
        return fail(ErrorKind::Refused, QStringLiteral("Es ist kein Datensatz vorhanden."));
    m_buffer = Row(fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        m_buffer[i] = typed(i, m_current.value(i));
    m_touched.clear();
    setState(RecordState::Edit);
    return true;
}

// Starts a new record after saving a pending one. m_row and m_current stay, which lets cancel()
// return to the earlier record. Nothing reaches the database before post().
bool RecordSet::insert()
{
    if (refuseWhileReading())
        return false;
    m_postError = {};
    if (m_state == RecordState::Inactive)
        return fail(ErrorKind::Refused, QStringLiteral("Die Tabelle ist nicht geöffnet."));
    if ((m_state == RecordState::Edit || m_state == RecordState::Insert) && !post())
        return false;
    if (m_keyField < 0)
        return fail(ErrorKind::Refused, missingKeyText(m_table));
    m_buffer = Row(fieldCount());
    m_touched.clear();
    setState(RecordState::Insert);
    emit currentChanged();
    return true;
}

// Writes into the buffer only. The value is taken as given; typed() converts it when it is read or
// posted.
bool RecordSet::setValue(int field, const QVariant &value)
{
    if (m_state != RecordState::Edit && m_state != RecordState::Insert)
        return fail(ErrorKind::Refused, QStringLiteral("Der Datensatz ist nicht im Bearbeitungsmodus."));
    if (field < 0 || field >= m_fields.size())
        return fail(ErrorKind::Refused, QStringLiteral("Das Feld ist nicht vorhanden."));
    const FieldInfo &f = m_fields.at(field);
    if (f.key || f.readOnly)
        return fail(ErrorKind::Refused, QStringLiteral("Das Feld %1 kann nicht geändert werden.").arg(f.name));
    m_buffer[field] = value;
    // An insert must know which fields were set, even to an empty value, as only these go into the
    // statement. An update compares with the old values instead.
    if (m_state == RecordState::Insert)
        m_touched.insert(field);
    emit valueChanged(field);
    return true;
}

bool RecordSet::setValue(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (i < 0)
        return fail(ErrorKind::Refused, QStringLiteral("Das Feld %1 ist nicht vorhanden.").arg(field));
    return setValue(i, value);
}

// The fields the next post() would write: for an insert those that were set, for an edit those
// whose value differs from the record as read. A value changed and changed back does not count.
QStringList RecordSet::changedFields() const
{
    QStringList names;
    if (m_state == RecordState::Insert) {
        for (int i = 0; i < fieldCount(); ++i) {
            if (m_touched.contains(i))
                names << m_fields.at(i).name;
        }
    } else if (m_state == RecordState::Edit) {
        for (int i = 0; i < fieldCount(); ++i) {
            if (i != m_keyField && !rawEqual(i, m_current.value(i), m_buffer.value(i)))
                names << m_fields.at(i).name;
        }
    }
    return names;
}

// Discards the buffer and shows the current record again, which was not touched by the edit.
void RecordSet::cancel()
{
    if (m_state != RecordState::Edit && m_state != RecordState::Insert)
        return;
    m_buffer.clear();
    m_touched.clear();
    setState(RecordState::Browse);
    emit currentChanged();
}

// Turns a database error into the result of a post: m_error gets it as it is, m_postError a kind
// by which a mask can choose its message.
void RecordSet::classify(const DbError &error)
{
    m_error = error;
    m_postError.dbError = error;
    switch (error.kind) {
    case ErrorKind::UniqueViolation:
        m_postError.kind = PostFailure::Duplicate;
        m_postError.notice = duplicateNotice();
        m_postError.text = error.text;
        break;
    case ErrorKind::NotNullViolation:
        m_postError.kind = PostFailure::RequiredMissing;
        m_postError.notice = requiredNotice();
        m_postError.text.clear();
        // The empty field the engine's text names, so the mask can go there.
        for (int i = 0; i < fieldCount(); ++i) {
            const QVariant v = m_buffer.value(i);
            const QRegularExpression named(QStringLiteral("\\b") + QRegularExpression::escape(m_fields.at(i).name)
                                               + QStringLiteral("\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
            // Word boundaries keep a field "Name" from matching inside "Vorname". The field must
            // also be empty in the buffer, as the engine's text may mention other names too.
            if ((!v.isValid() || v.isNull()) && named.match(error.text).hasMatch()) {
                m_postError.field = m_fields.at(i).name;
                break;
            }
        }
        break;
    case ErrorKind::Refused:
        m_postError.kind = PostFailure::Refused;
        m_postError.text = error.text;
        break;
    default:
        m_postError.kind = PostFailure::Other;
        m_postError.text = error.text;
        break;
    }
}

// How the old value of a changed field is compared: null-safe, with the value as
// it was read. On PostgreSQL that is a Qt value that holds it exactly or else the
// server's own text of it (see the connection), and the server casts it to the
// column's type, so any value the column can store finds itself again.
QString RecordSet::oldValueCheck(int field) const
{
    // With a plain "=", a field that was empty when read would match nothing, since NULL = NULL is
    // not true, and each such update would look like a conflict.
    const QString c = quotedField(field);
    if (m_conn.engine() == Engine::SQLite)
        return c + QLatin1String(" IS ?");
    return c + QLatin1String(" IS NOT DISTINCT FROM ?");
}

// Saves the pending edit or insert. In Browse there is nothing to save, which counts as success.
// On failure m_postError says why, and a refused edit keeps its state and buffer for another try.
bool RecordSet::post()
{
    m_postError = {};
    if (m_reading > 0) {
        m_postError.kind = PostFailure::Refused;
        m_postError.text = QStringLiteral("Die Tabelle \"%1\" wird gerade gelesen.").arg(m_table);
        return fail(ErrorKind::Refused, m_postError.text);
    }
    switch (m_state) {
    case RecordState::Inactive:
        m_postError.kind = PostFailure::Refused;
        m_postError.text = QStringLiteral("Die Tabelle ist nicht geöffnet.");
        return fail(ErrorKind::Refused, m_postError.text);
    case RecordState::Browse:
        return true;
    case RecordState::Edit:
        return !refuseTooLongValue() && postUpdate();
    case RecordState::Insert:
        return !refuseTooLongValue() && postInsert();
    }
    return false;
}

// A text longer than its column's declared size is refused before anything
// is written: SQLite would keep it whole, PostgreSQL fail with its own text.
// Only the values this post writes count.
bool RecordSet::refuseTooLongValue()
{
    for (int i = 0; i < fieldCount(); ++i) {
        const int size = m_fields.at(i).size();
        // A size of zero or less means the field has no declared limit.
        if (size <= 0)
            continue;
        // A value that was already too long in the table does not block an edit of other fields.
        const bool written = m_state == RecordState::Insert ? m_touched.contains(i)
                                                            : !rawEqual(i, m_current.value(i), m_buffer.value(i));
        const QVariant v = m_buffer.value(i);
        if (!written || !v.isValid() || v.isNull() || v.toString().size() <= size)
            continue;
        m_postError.kind = PostFailure::Refused;
        m_postError.field = m_fields.at(i).name;
        m_postError.text = QStringLiteral("Der Text im Feld \"%1\" ist %2 Zeichen lang; das Feld fasst höchstens %3 Zeichen.")
                               .arg(m_fields.at(i).name)
                               .arg(v.toString().size())
                               .arg(size);
        fail(ErrorKind::Refused, m_postError.text);
        return true;
    }
    return false;
}

// Writes the changed fields of the current record. The old values in the WHERE part take the place
// of a lock: if another user changed one of these fields, no row matches. Changes to other fields
// of the record do not conflict.
bool RecordSet::postUpdate()
{
    QList<int> changed;
    for (int i = 0; i < fieldCount(); ++i) {
        if (i != m_keyField && !rawEqual(i, m_current.value(i), m_buffer.value(i)))
            changed << i;
    }
    const QVariant key = m_current.value(m_keyField);
    // Without a change no statement runs, and the edit simply ends.
    if (changed.isEmpty()) {
        m_buffer.clear();
        setState(RecordState::Browse);
        emit currentChanged();
        return true;
    }

    // The update by ZKID: only the changed fields, and only while they hold what
    // was read.
    QStringList set, checks;
    QVariantList values, oldValues;
    for (int f : std::as_const(changed)) {
        set << quotedField(f) + QLatin1String(" = ?");
        values << typed(f, m_buffer.value(f));
        checks << oldValueCheck(f);
        // The raw value, not the typed one: a conversion such as rounding could yield a value the
        // row does not hold, and the check would fail.
        oldValues << m_current.value(f);
    }
    values << key;
    // With Name and Ort changed, the values are the new Name, the new Ort, the key, the old Name,
    // the old Ort, just as their "?" stand in SET and WHERE.
    values += oldValues;
    // RETURNING gives the record as written (and none when the check failed).
    const QString update = QLatin1String("UPDATE ") + quotedTable() + QLatin1String(" SET ") + set.join(QLatin1String(", "))
                         + QLatin1String(" WHERE ") + quotedField(m_keyField) + QLatin1String(" = ? AND ")
                         + checks.join(QLatin1String(" AND ")) + QLatin1String(" RETURNING *");

    // One statement is atomic by itself; the second statement and the audit
    // entry must stand or fall with the first.
    std::unique_ptr<Transaction> transaction;
    // Inside a transaction of the caller no new one is started, and the commit stays with the
    // caller.
    if (m_sqlUpdate.isSet() && !m_conn.inTransaction()) {
        transaction = std::make_unique<Transaction>(m_conn);
        if (!transaction->isActive()) {
            classify(m_conn.lastError());
            return false;
        }
    }
    QList<Row> written;
    if (!selectRows(update, values, &written, nullptr, true)) {
        classify(m_error);
        return false;
    }
    // The row that comes back from RETURNING was not fetched for reading, so the statistics leave
    // it out.
    m_stats.rowsFetched -= int(written.size());
    // No row means that the record was changed or deleted since it was read. The buffer stays, so
    // the input is not lost.
    if (written.isEmpty()) {
        m_postError.kind = PostFailure::Conflict;
        m_postError.text = conflictText();
        fail(ErrorKind::Other, m_postError.text, update);
        m_postError.dbError = m_error;
        return false;
    }

    // The table settings' second statement: the listed fields into every record
    // that shares the key field's old value.
    if (m_sqlUpdate.isSet()) {
        // Without a key field in the settings, the record's own ZKID serves.
        const QString keyName = m_sqlUpdate.keyField.isEmpty() ? kKeyField : m_sqlUpdate.keyField;
        const int keyIndex = fieldIndex(keyName);
        QStringList assign;
        QVariantList v;
        for (const QString &name : m_sqlUpdate.fields) {
            const int f = fieldIndex(name);
            assign << (f >= 0 ? quotedField(f) : m_conn.dialect().quoteName(name)) + QLatin1String(" = ?");
            v << (f >= 0 ? typed(f, m_buffer.value(f)) : QVariant());
        }
        // The old value is needed even when this field was changed: the other records of the group
        // still carry it.
        v << (keyIndex >= 0 ? m_current.value(keyIndex) : QVariant());
        const QString second = QLatin1String("UPDATE ") + quotedTable() + QLatin1String(" SET ")
                             + assign.join(QLatin1String(", ")) + QLatin1String(" WHERE ")
                             + (keyIndex >= 0 ? quotedField(keyIndex) : m_conn.dialect().quoteName(keyName))
                             + QLatin1String(" = ?");
        Query *q2 = statement(second);
        ++m_stats.statements;
        if (!q2->exec(v)) {
            classify(q2->error());
            return false;
        }
        // The second statement wrote this record again (its key value did not
        // change): take back the audit entry of that repetition, and only it.
        const bool reached = keyIndex >= 0 && !changed.contains(keyIndex);
        if (m_auditLog && reached) {
            const Dialect &d = m_conn.dialect();
            const QString log = d.quoteName(Dialect::nestedName(m_table, kAuditLogName));
            // The engine's own row address names exactly one entry, even when two share the same
            // time and ZKID. The inner SELECT picks the newest, with the address settling equal
            // times.
            const QString row = m_conn.engine() == Engine::SQLite ? QStringLiteral("rowid") : QStringLiteral("ctid");
            const QString audit = QLatin1String("DELETE FROM ") + log + QLatin1String(" WHERE ") + row
                                + QLatin1String(" = (SELECT ") + row + QLatin1String(" FROM ") + log
                                + QLatin1String(" WHERE ") + d.quoteName(kKeyField) + QLatin1String(" = ? ORDER BY ")
                                + d.quoteName(kAuditTimeField) + QLatin1String(" DESC, ") + row
                                + QLatin1String(" DESC LIMIT 1)");
            Query *q3 = statement(audit);
            ++m_stats.statements;
            if (!q3->exec({key})) {
                classify(q3->error());
                return false;
            }
        }
    }
    // Nothing in memory has changed up to this point, so a failed commit leaves the edit as it
    // was.
    if (transaction && !transaction->commit()) {
        classify(m_conn.lastError());
        return false;
    }

    m_current = written.first();
    if (m_sqlUpdate.isSet()) {
        dropWindows(); // other records changed too
    } else if (m_row < m_count) {
        const int index = m_row / m_windowSize;
        auto it = m_windows.find(index);
        // The record's place in its window, counted from the first row held: row 120 in window 2
        // of size 50 with first = 20 is entry 0. If the window or the row is not held, there is
        // nothing to replace.
        const int at = it == m_windows.end() ? -1 : m_row - index * m_windowSize - it->first;
        if (at >= 0 && at < it->rows.size())
            it->rows[at] = m_current;
    } else if (m_row - m_count < m_extra.size()) {
        m_extra[m_row - m_count] = m_current;
    }
    m_buffer.clear();
    setState(RecordState::Browse);
    emit currentChanged();
    return true;
}

// Writes the new record and then shows it. insert() has made sure that the key field exists, so
// m_keyField is a valid index here.
bool RecordSet::postInsert()
{
    QStringList names, marks;
    QVariantList values;
    for (int i = 0; i < fieldCount(); ++i) {
        if (i == m_keyField || !m_touched.contains(i))
            continue; // untouched fields keep the table's defaults
        names << quotedField(i);
        marks << QStringLiteral("?");
        values << typed(i, m_buffer.value(i));
    }
    QString insert = QLatin1String("INSERT INTO ") + quotedTable();
    // An insert without a column list needs a form of its own, since empty brackets are no valid
    // SQL.
    if (names.isEmpty())
        insert += QLatin1String(" DEFAULT VALUES");
    else
        insert += QLatin1String(" (") + names.join(QLatin1String(", ")) + QLatin1String(") VALUES (")
                + marks.join(QLatin1String(", ")) + QLatin1Char(')');
    ++m_stats.statements;
    const std::optional<qint64> key = m_conn.insertReturning(insert, values, m_fields.at(m_keyField).name);
    if (!key) {
        classify(m_conn.lastError());
        return false;
    }
    // Kept before the record is read back, so the key is known even when that read fails.
    m_lastInsertKey = key;
    m_buffer.clear();
    m_touched.clear();
    // The edit has to end before requery(): in the Insert state value() would answer from the
    // buffer, which is already empty.
    setState(RecordState::Browse);

    // Show the new record: in its place when the selection holds it, else after
    // the selection's end until the next refresh.
    const int previous = m_row;
    // requery() also succeeds when the record is not in the selection and then stands on another
    // row; only the key tells the two cases apart.
    if (requery(*key, qMax(previous, 0)) && currentKey() == key)
        return true;
    if (const std::optional<Row> row = readRow(*key, false)) {
        // requery() has emptied m_extra, so after this it holds just the newest record, and a
        // reader scrolling down finds it behind the last selected row.
        m_extra << *row;
        setCurrent(m_count + int(m_extra.size()) - 1);
    }
    // The record is stored by now, so the post has succeeded even if it could not be read back.
    return true;
}

// Deletes the current record. During an insert it only discards the new record, which is not in
// the database yet; during an edit it drops the input first and then deletes the record.
bool RecordSet::remove()
{
    if (refuseWhileReading())
        return false;
    m_postError = {};
    if (m_state == RecordState::Insert) {
        cancel();
        return true;
    }
    if (m_state == RecordState::Edit)
        cancel();
    if (m_state != RecordState::Browse) {
        m_postError.kind = PostFailure::Refused;
        m_postError.text = QStringLiteral("Die Tabelle ist nicht geöffnet.");
        return fail(ErrorKind::Refused, m_postError.text);
    }
    if (m_keyField < 0) {
        m_postError.kind = PostFailure::Refused;
        m_postError.text = missingKeyText(m_table);
        return fail(ErrorKind::Refused, m_postError.text);
    }
    const std::optional<qint64> key = currentKey();
    if (!key) {
        m_postError.kind = PostFailure::Refused;
        m_postError.text = QStringLiteral("Es ist kein Datensatz vorhanden.");
        return fail(ErrorKind::Refused, m_postError.text);
    }
    const QString sql = QLatin1String("DELETE FROM ") + quotedTable() + QLatin1String(" WHERE ")
                      + quotedField(m_keyField) + QLatin1String(" = ?");
    Query *q = statement(sql);
    ++m_stats.statements;
    if (!q->exec({*key})) {
        classify(q->error());
        return false;
    }
    const int row = m_row;
    if (row >= m_count) {
        // A record shown behind the selection is not part of m_count, so the count and the windows
        // stay as they are.
        m_extra.removeAt(row - m_count);
    } else {
        --m_count;
        dropWindows(); // the rows after it moved up
    }
    m_current.clear();
    // Cleared before the move, so that the deleted record is not shown as current if the next one
    // cannot be read.
    m_row = -1;
    // The record that followed moves up into the same row. After the last one is deleted, row 9 of
    // 10, the current row becomes 8.
    if (recordCount() > 0)
        setCurrent(qMin(row, recordCount() - 1));
    else
        emit currentChanged();
    return true;
}

} // namespace zk::db
