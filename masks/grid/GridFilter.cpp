/*
 * Translates between the text of a filter cell, a typed FilterItem and an SQL condition with bound
 * values. parseFilterCell() splits off the operator and has parseFilterText() read the rest
 * according to the column's kind; filterCellText() goes the other way in the same notation.
 * buildFilter() joins the conditions that itemCondition() makes of the items. User values travel
 * beside the SQL text, in the order of its placeholders, and are not written into it.
 */
#include "masks/grid/GridFilter.h"

#include "masks/grid/GridSort.h"
#include "platform/db/Dialect.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace zk::masks::grid {

namespace {

using zk::db::ColumnKind;

// Decides which columns parseFilterText() reads as German numbers. A numeric kind missing here
// would be kept as plain text and offered the text default of that function.
bool isNumberKind(ColumnKind k)
{
    switch (k) {
    case ColumnKind::AutoInc:
    case ColumnKind::Byte:
    case ColumnKind::SmallInt:
    case ColumnKind::Word:
    case ColumnKind::Integer:
    case ColumnKind::LargeInt:
    case ColumnKind::Decimal:
    case ColumnKind::Float:
        return true;
    default:
        return false;
    }
}

bool isIntegerKind(ColumnKind k) { return isNumberKind(k) && k != ColumnKind::Decimal && k != ColumnKind::Float; }

bool isTextKind(ColumnKind k) { return k == ColumnKind::String || k == ColumnKind::Memo; }

// A German number: "." groups thousands, "," is the decimal sign. A text
// with a "." and no "," reads the "." as thousands only in groups of three
// ("1.234"), else as a decimal point ("1.5").
std::optional<double> germanNumber(QString t)
{
    t.remove(u' ');
    if (t.contains(u',')) {
        static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(\\.\\d{3})*(,\\d*)?$"));
        if (t.contains(u'.') && !grouped.match(t).hasMatch())
            return std::nullopt;
        t.remove(u'.');
        t.replace(u',', u'.');
    } else {
        static const QRegularExpression thousands(QStringLiteral("^[+-]?\\d{1,3}(\\.\\d{3})+$"));
        if (thousands.match(t).hasMatch())
            t.remove(u'.');
    }
    bool ok = false;
    // The text now has the C form with "." as the decimal sign, so the result does not depend on
    // the user's locale.
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<QDate> germanDate(const QString &t)
{
    // Four-digit years are tried first, and only the two-digit format gets the century correction,
    // so a typed 1920 stays 1920.
    for (const QString &f : {QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd"),
                             QStringLiteral("dd.MM.yy")}) {
        QDate d = QDate::fromString(t, f);
        if (d.isValid()) {
            // Qt reads a two-digit year as 19xx. Years below 50 are moved on: "31.12.49" becomes
            // 2049, "01.01.50" stays 1950.
            if (f == QStringLiteral("dd.MM.yy") && d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    return std::nullopt;
}

std::optional<QTime> plainTime(const QString &t)
{
    // Seconds may be left out and count as 0; the hour may have one digit, as in "7:05".
    for (const QString &f : {QStringLiteral("HH:mm:ss"), QStringLiteral("H:mm:ss"), QStringLiteral("HH:mm"),
                             QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(t, f);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

// Builds the pattern for a LIKE: "%text%" for contains, "text%" for begins with. `escaped` tells
// the caller whether the ESCAPE clause is needed.
QString likePattern(QString text, bool contains, bool *escaped)
{
    // "!" escapes: a backslash before a quote is what the condition guard
    // refuses on PostgreSQL.
    *escaped = text.contains(u'%') || text.contains(u'_') || text.contains(u'!');
    if (*escaped) {
        // "!" must be doubled first, or the ones added for "%" and "_" would be doubled as well.
        // "50%!" becomes "50!%!!".
        text.replace(u'!', QStringLiteral("!!"));
        text.replace(u'%', QStringLiteral("!%"));
        text.replace(u'_', QStringLiteral("!_"));
    }
    return (contains ? QStringLiteral("%") : QString()) + text + QStringLiteral("%");
}

SqlCondition itemCondition(const FilterItem &item, const zk::db::Dialect &dialect)
{
    const QString name = sqlName(dialect, item.field);
    // A text column's empty string counts as no value, like a null of any kind.
    const bool empty = !item.value.isValid() || item.value.isNull()
        || (isTextKind(item.kind) && item.value.toString().isEmpty());
    switch (item.op) {
    case FilterOp::IsNull:
        return {name + QStringLiteral(" IS NULL"), {}};
    case FilterOp::IsNotNull:
        return {name + QStringLiteral(" IS NOT NULL"), {}};
    case FilterOp::Equal:
        // In SQL a comparison with NULL is not true for any row, so equality with nothing has to
        // be written as IS NULL, and inequality below as IS NOT NULL.
        if (empty)
            return {name + QStringLiteral(" IS NULL"), {}};
        break;
    case FilterOp::NotEqual:
        if (empty)
            return {name + QStringLiteral(" IS NOT NULL"), {}};
        break;
    case FilterOp::BeginsWith:
    case FilterOp::Contains: {
        // An empty condition, which buildFilter() skips; the pattern would otherwise be a bare "%"
        // that tests nothing useful.
        if (empty)
            return {};
        bool escaped = false;
        const QString pattern = likePattern(item.value.toString(), item.op == FilterOp::Contains, &escaped);
        QString sql = dialect.caseInsensitiveLike(name);
        // ESCAPE belongs directly behind the LIKE expression, so nothing may be added to the text
        // between the two.
        if (escaped)
            sql += QStringLiteral(" ESCAPE '!'");
        return {sql, {pattern}};
    }
    default:
        if (empty)
            return {};
        break;
    }
    // Indexed by the enum's value: Equal to GreaterEqual must stay 0 to 5 in this order. The other
    // operators have returned above; a new one needs its own case there, or it would read past the
    // table.
    static const char *const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    const QString op = QString::fromLatin1(ops[int(item.op)]);
    return {name + u' ' + op + QStringLiteral(" ?"), {dialect.bindValue(item.value)}};
}

} // namespace

SqlCondition buildFilter(const QList<FilterItem> &items, const zk::db::Dialect &dialect, bool any)
{
    QStringList parts;
    SqlCondition out;
    for (const FilterItem &item : items) {
        // Items without a usable value drop out, so they neither block an AND nor open up an OR.
        // Values are collected in step with the parts, as they are bound by position.
        const SqlCondition c = itemCondition(item, dialect);
        if (c.isEmpty())
            continue;
        parts << c.sql;
        out.values += c.values;
    }
    // A single condition stays bare; several become "(A = ?) AND (B > ?)", each in brackets so
    // that its own operators cannot mix with the joining ones.
    if (parts.size() == 1)
        out.sql = parts.first();
    else if (!parts.isEmpty())
        out.sql = QLatin1Char('(') + parts.join(any ? QStringLiteral(") OR (") : QStringLiteral(") AND ("))
            + QLatin1Char(')');
    return out;
}

// There are three results: nullopt when the text does not fit the kind, an invalid QVariant when
// it is blank, else the typed value. Callers must keep the first two apart, since blank is not an
// error.
std::optional<QVariant> parseFilterText(zk::db::ColumnKind kind, const QString &input)
{
    const QString t = input.trimmed();
    if (t.isEmpty())
        return QVariant();
    if (isIntegerKind(kind)) {
        const std::optional<double> v = germanNumber(t);
        // Refuses fractions instead of rounding them: "1,5" fails in an integer column, "1,0"
        // gives 1.
        if (!v || *v != double(qint64(*v)))
            return std::nullopt;
        return QVariant(qint64(*v));
    }
    if (isNumberKind(kind)) {
        const std::optional<double> v = germanNumber(t);
        if (!v)
            return std::nullopt;
        return QVariant(*v);
    }
    switch (kind) {
    case ColumnKind::Boolean: {
        const QString l = t.toLower();
        if (l == QLatin1String("ja") || l == QLatin1String("true") || l == QLatin1String("wahr") || l == QLatin1String("1"))
            return QVariant(true);
        if (l == QLatin1String("nein") || l == QLatin1String("false") || l == QLatin1String("falsch")
            || l == QLatin1String("0"))
            return QVariant(false);
        return std::nullopt;
    }
    case ColumnKind::Date: {
        const std::optional<QDate> d = germanDate(t);
        return d ? std::optional<QVariant>(QVariant(*d)) : std::nullopt;
    }
    case ColumnKind::Time: {
        const std::optional<QTime> time = plainTime(t);
        return time ? std::optional<QVariant>(QVariant(*time)) : std::nullopt;
    }
    case ColumnKind::DateTime: {
        // The date ends at the first blank, or at a "T" when there is none, so both "01.05.2024
        // 8:30" and "2024-05-01T08:30" are read. A date alone means midnight.
        const int blank = t.indexOf(u' ') >= 0 ? t.indexOf(u' ') : t.indexOf(u'T');
        const std::optional<QDate> d = germanDate(blank < 0 ? t : t.left(blank));
        if (!d)
            return std::nullopt;
        QTime time(0, 0);
        if (blank >= 0) {
            const std::optional<QTime> parsed = plainTime(t.mid(blank + 1).trimmed());
            if (!parsed)
                return std::nullopt;
            time = *parsed;
        }
        return QVariant(QDateTime(*d, time));
    }
    default:
        // Text keeps its outer blanks when this function is called directly; parseFilterCell() has
        // trimmed them before.
        return QVariant(input);
    }
}

QString filterOpText(FilterOp op)
{
    switch (op) {
    case FilterOp::Equal: return QStringLiteral("ist gleich");
    case FilterOp::NotEqual: return QStringLiteral("ist ungleich");
    case FilterOp::Less: return QStringLiteral("ist kleiner als");
    case FilterOp::LessEqual: return QStringLiteral("ist kleiner oder gleich");
    case FilterOp::Greater: return QStringLiteral("ist größer als");
    case FilterOp::GreaterEqual: return QStringLiteral("ist größer oder gleich");
    case FilterOp::BeginsWith: return QStringLiteral("beginnt mit");
    case FilterOp::Contains: return QStringLiteral("enthält");
    case FilterOp::IsNull: return QStringLiteral("ist leer");
    case FilterOp::IsNotNull: return QStringLiteral("ist nicht leer");
    }
    return {};
}

// Also the check for typed operators in parseFilterCell(), so what is left out here cannot be
// typed either. A String column gets all ten, a Memo six, a Boolean four and a number eight.
QList<FilterOp> filterOps(zk::db::ColumnKind kind)
{
    QList<FilterOp> ops{FilterOp::Equal, FilterOp::NotEqual};
    if (isTextKind(kind))
        ops << FilterOp::BeginsWith << FilterOp::Contains;
    if (kind != ColumnKind::Boolean && kind != ColumnKind::Memo)
        ops << FilterOp::Less << FilterOp::LessEqual << FilterOp::Greater << FilterOp::GreaterEqual;
    ops << FilterOp::IsNull << FilterOp::IsNotNull;
    return ops;
}

FilterCell parseFilterCell(const QString &field, zk::db::ColumnKind kind, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The two-character operators must come before "<", ">" and "=", because the first match wins:
    // otherwise "<=5" would be read as "<" with the value "=5".
    static const std::pair<const char *, FilterOp> prefixes[] = {
        {"<>", FilterOp::NotEqual}, {"<=", FilterOp::LessEqual}, {">=", FilterOp::GreaterEqual}, {"=", FilterOp::Equal},
        {"<", FilterOp::Less},      {">", FilterOp::Greater},    {"*", FilterOp::Contains},
    };
    // Without an operator, text is searched by its beginning, and other kinds by equality.
    FilterOp op = isTextKind(kind) ? FilterOp::BeginsWith : FilterOp::Equal;
    QString rest = t;
    for (const auto &[prefix, o] : prefixes) {
        if (t.startsWith(QLatin1String(prefix))) {
            op = o;
            rest = t.mid(int(qstrlen(prefix))).trimmed();
            break;
        }
    }
    // An operator standing alone: "=" asks for empty fields and "<>" for filled ones; the others,
    // such as "<", need a value and are refused.
    if (rest.isEmpty()) {
        if (op == FilterOp::Equal)
            op = FilterOp::IsNull;
        else if (op == FilterOp::NotEqual)
            op = FilterOp::IsNotNull;
        else
            return {false, std::nullopt};
    }
    // Refuses what the kind does not support, such as "*5" in a number column or "<a" in a memo.
    if (!filterOps(kind).contains(op))
        return {false, std::nullopt};
    QVariant value;
    if (!rest.isEmpty()) {
        const std::optional<QVariant> parsed = parseFilterText(kind, rest);
        if (!parsed)
            return {false, std::nullopt};
        // For example ">= 1.234,5" in a Float column arrives here as GreaterEqual with 1234.5. For
        // IsNull and IsNotNull the value stays invalid.
        value = *parsed;
    }
    return {true, FilterItem{field, kind, op, value}};
}

QString filterCellText(const FilterItem &item)
{
    QString value;
    const QLocale german(QLocale::German);
    switch (item.value.metaType().id()) {
    case QMetaType::QDate: value = item.value.toDate().toString(QStringLiteral("dd.MM.yyyy")); break;
    case QMetaType::QDateTime: value = item.value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); break;
    case QMetaType::QTime: value = item.value.toTime().toString(QStringLiteral("hh:mm:ss")); break;
    // German notation, as germanNumber() reads it. Fifteen digits hide binary rounding noise, so
    // 0.1 + 0.2 shows as "0,3".
    case QMetaType::Double: value = german.toString(item.value.toDouble(), 'g', 15); break;
    case QMetaType::Bool: value = item.value.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein"); break;
    default:
        if (item.value.isValid())
            value = item.value.toString();
        break;
    }
    switch (item.op) {
    // Text needs the "=" because a bare text means begins with; for other kinds the bare value
    // already means equal.
    case FilterOp::Equal: return isTextKind(item.kind) ? QStringLiteral("=") + value : value;
    case FilterOp::NotEqual: return QStringLiteral("<>") + value;
    case FilterOp::Less: return QStringLiteral("<") + value;
    case FilterOp::LessEqual: return QStringLiteral("<=") + value;
    case FilterOp::Greater: return QStringLiteral(">") + value;
    case FilterOp::GreaterEqual: return QStringLiteral(">=") + value;
    case FilterOp::BeginsWith: return value;
    case FilterOp::Contains: return QStringLiteral("*") + value;
    case FilterOp::IsNull: return QStringLiteral("=");
    case FilterOp::IsNotNull: return QStringLiteral("<>");
    }
    return value;
}

QString markedWhereLine(const QList<qint64> &keys)
{
    // An empty list gives no line at all, since "in ()" is not valid standard SQL. The keys 3 and
    // 7 give "Where ZKID in (3,7)"; being integers, they need no quoting.
    if (keys.isEmpty())
        return {};
    QStringList list;
    for (qint64 k : keys)
        list << QString::number(k);
    return QStringLiteral("Where ZKID in (") + list.join(u',') + u')';
}

} // namespace zk::masks::grid
