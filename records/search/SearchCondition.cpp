/*
 * Turns a field, an operator and typed values into the text of an SQL WHERE line, without running
 * anything. An operator is one number, the hundreds giving the page and the rest the item, and a
 * single table of these numbers feeds the radio groups, the labels and the check in
 * buildCondition. That function prepares the values by the field's type and writes the condition
 * by page, with textCondition and likeCondition doing the text fields. whereLine then joins the
 * result to the selection in effect. No state is kept between calls.
 */
#include "records/search/SearchCondition.h"

#include "platform/db/Dialect.h"
#include "platform/text/DateEntry.h"

#include <QRegularExpression>

using zk::db::ColumnKind;
using zk::db::Dialect;
using zk::db::Engine;

namespace zk::search {

namespace {

struct Operator
{
    int code;
    const char *item;  // with accelerator
    const char *label; // without
};

// The codes of a page run without gaps from its base in the order of the radio items, because
// operatorCode simply adds the item's index. The cases in textCondition and the comparison signs
// in buildCondition follow the same order, and history rows store these codes, so renumbering
// would change what old rows mean.
const Operator kOperators[] = {
    {100, "ist g&leich", "ist gleich"},
    {101, "ist &enthalten", "ist enthalten"},
    {102, "ist &nicht enthalten", "ist nicht enthalten"},
    {103, "&beginnt mit", "beginnt mit"},
    {104, "endet &mit", "endet mit"},
    {105, "ist leer", "ist leer"},
    {106, "ist nicht leer", "ist nicht leer"},
    {200, "ist g&leich", "ist gleich"},
    {201, "ist &zwischen", "ist zwischen"},
    {202, "ist &kleiner", "ist kleiner"},
    {203, "ist g&rößer", "ist größer"},
    {204, "ist größer gleic&h", "ist größer gleich"},
    {205, "ist kleiner glei&ch", "ist kleiner gleich"},
    {206, "ist leer", "ist leer"},
    {207, "ist nicht leer", "ist nicht leer"},
    {300, "ist &markiert", "ist markiert"},
    {301, "ist &nicht markiert", "ist nicht markiert"},
    {302, "ist &leer", "ist leer"},
};

int pageBase(OperatorPage page)
{
    switch (page) {
    case OperatorPage::Text:
        return 100;
    case OperatorPage::NumberDate:
        return 200;
    case OperatorPage::Boolean:
        return 300;
    case OperatorPage::Empty:
        break;
    }
    return 0;
}

bool replacesComma(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::SmallInt:
    case ColumnKind::Integer:
    case ColumnKind::Word:
    case ColumnKind::Float:
    case ColumnKind::LargeInt:
    case ColumnKind::Byte:
        return true;
    default:
        return false;
    }
}

// Strict at both ends because the text goes into the statement unquoted: "12", "-3.", ".5" and
// "1.5e3" pass, "1 2", "12,5" and an empty text do not.
bool isPlainNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch();
}

// A typed date, completed ("5.3." -> "05.03.2024"); empty when it is none.
QString completedDate(const QString &typed, QDate today)
{
    QString text = typed.trimmed();
    // The completion reads any other character as a separator ("abc" would be today).
    static const QRegularExpression dateCharacters(QStringLiteral("^[0-9./-]*[0-9][0-9./-]*$"));
    if (!dateCharacters.match(text).hasMatch())
        return {};
    CompleteDateText(text, 0, today);
    return text;
}

// A typed date and time: the date completed, the time read as h:m:s, h:m or h
// (midnight when there is none).
std::optional<QDateTime> typedDateTime(const QString &typed, QDate today, QString *completed)
{
    // The first blank divides date and time: "5.3. 14:30" gives "5.3." and "14:30", and with a
    // today in 2024 the completed text is "05.03.2024 14:30:00".
    const QString text = typed.trimmed();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString datePart = completedDate(blank < 0 ? text : text.left(blank), today);
    const QDate date = QDate::fromString(datePart, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    const QString timePart = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    if (!timePart.isEmpty()) {
        // Made invalid first, so a time that none of the formats reads ends in nullopt instead of
        // passing as midnight.
        time = QTime();
        for (const char *format : {"h:m:s", "h:m", "h"}) {
            time = QTime::fromString(timePart, QLatin1String(format));
            if (time.isValid())
                break;
        }
        if (!time.isValid())
            return std::nullopt;
    }
    *completed = datePart + (timePart.isEmpty() ? QString() : QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss")));
    return QDateTime(date, time);
}

// LIKE's "%" and "_" in GLOB's words; GLOB's own wildcards typed by the user
// stay characters.
QString likeToGlob(const QString &pattern)
{
    // GLOB has no escape character, so a typed wildcard is put in a class of one: "a*b%" becomes
    // "a[*]b*".
    QString out;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('%'))
            out += QLatin1Char('*');
        else if (c == QLatin1Char('_'))
            out += QLatin1Char('?');
        else if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            out += QLatin1Char('[') + c + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

// A LIKE pattern as a literal. PostgreSQL's LIKE takes the backslash as its
// escape character; a typed one is doubled so it matches itself.
QString patternLiteral(const QString &pattern, const Dialect &d)
{
    if (d.engine() == Engine::PostgreSQL) {
        QString p = pattern;
        p.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        return d.stringLiteral(p);
    }
    return d.stringLiteral(pattern);
}

// A text field matched against a pattern: ignoring case in the form an index
// serves, or with the case as typed.
} // namespace

QString likeCondition(const QString &field, const QString &pattern, bool negate, bool caseSensitive, const Dialect &d)
{
    const QString notWord = negate ? QStringLiteral(" NOT") : QString();
    if (caseSensitive) {
        // SQLite's LIKE ignores the case of ASCII letters by default, so GLOB takes its place when
        // the case counts.
        if (d.engine() == Engine::SQLite)
            return field + notWord + QStringLiteral(" GLOB ") + d.stringLiteral(likeToGlob(pattern));
        return field + notWord + QStringLiteral(" LIKE ") + patternLiteral(pattern, d);
    }
    // The dialect's form with its one parameter written as the literal.
    QString form = d.caseInsensitiveLike(field);
    // Looked for from the end, because a quoted field name before it may hold a question mark of
    // its own. The literal goes in with one replacement and is not scanned again, so a typed
    // question mark stays as it is.
    const qsizetype parameter = form.lastIndexOf(QLatin1Char('?'));
    form.replace(parameter, 1, patternLiteral(pattern, d));
    return negate ? QStringLiteral("NOT (") + form + QLatin1Char(')') : form;
}

// A number is written trimmed, other text as typed: " 12 " gives 12, while "abc" and an empty
// value become string literals.
QString numberLiteral(const QString &value, const Dialect &d)
{
    const QString v = value.trimmed();
    return isPlainNumber(v) ? v : d.stringLiteral(value);
}

namespace {

QString textCondition(int item, const QString &field, const QString &value, bool caseSensitive, const Dialect &d)
{
    switch (item) {
    case 0: {
        // Blanks around the stored text do not count for equality; the typed value is not trimmed.
        // When case is ignored the value is a LIKE pattern and a typed "%" is a wildcard, but
        // under "=" it is an ordinary character.
        const QString trimmed = QStringLiteral("trim(") + field + QLatin1Char(')');
        if (caseSensitive)
            return trimmed + QStringLiteral(" = ") + d.stringLiteral(value);
        return likeCondition(trimmed, value, false, false, d);
    }
    case 1:
        return likeCondition(field, QLatin1Char('%') + value + QLatin1Char('%'), false, caseSensitive, d);
    // The pattern of item 1, negated. A row whose field is NULL meets neither condition, since
    // LIKE yields NULL for it.
    case 2:
        return likeCondition(field, QLatin1Char('%') + value + QLatin1Char('%'), true, caseSensitive, d);
    case 3:
        return likeCondition(field, value + QLatin1Char('%'), false, caseSensitive, d);
    case 4:
        return likeCondition(field, QLatin1Char('%') + value, false, caseSensitive, d);
    case 5:
        return field + QStringLiteral(" IS NULL");
    case 6:
        return field + QStringLiteral(" IS NOT NULL");
    }
    return {};
}

} // namespace

std::optional<OperatorPage> pageOf(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::String:
    case ColumnKind::Memo:
        return OperatorPage::Text;
    case ColumnKind::SmallInt:
    case ColumnKind::Integer:
    case ColumnKind::Word:
    case ColumnKind::Float:
    case ColumnKind::Decimal:
    case ColumnKind::Date:
    case ColumnKind::DateTime:
    case ColumnKind::AutoInc:
    case ColumnKind::LargeInt:
    case ColumnKind::Byte:
        return OperatorPage::NumberDate;
    case ColumnKind::Boolean:
        return OperatorPage::Boolean;
    default:
        return std::nullopt;
    }
}

QStringList operatorItems(OperatorPage page)
{
    QStringList items;
    const int base = pageBase(page);
    // Integer division drops the item: 203 / 100 * 100 is 200, the base of the number and date
    // page.
    for (const Operator &o : kOperators)
        if (base && o.code / 100 * 100 == base)
            items << QString::fromUtf8(o.item);
    return items;
}

// Adds without a check. Item -1, nothing chosen, gives 99, 199 or 299, codes the table leaves
// free, so buildCondition finds no label and reports the missing choice.
int operatorCode(OperatorPage page, int item)
{
    return pageBase(page) + item;
}

QString operatorLabel(int code)
{
    for (const Operator &o : kOperators)
        if (o.code == code)
            return QString::fromUtf8(o.label);
    return {};
}

// The lookup comes first because the ranges below would give any number a page: 199 would pass as
// item 99 of the text page. 203 becomes the number and date page with item 3.
std::optional<PageItem> pageItemOf(int code)
{
    if (operatorLabel(code).isEmpty())
        return std::nullopt;
    const OperatorPage page = code < 200 ? OperatorPage::Text : code < 300 ? OperatorPage::NumberDate
                                                                            : OperatorPage::Boolean;
    return PageItem{page, code - pageBase(page)};
}

QStringList operatorTable()
{
    QStringList table;
    for (const Operator &o : kOperators)
        table << QString::number(o.code) + QLatin1Char('=') + QString::fromUtf8(o.label);
    return table;
}

QString invalidDateText()
{
    return QStringLiteral("Sie haben ein ungültiges Datum eingegeben!");
}

// A missing operator or an unreadable date returns early with `error` set and `text` empty. The
// code and the values are filled in even then, so a caller must test `error` first.
BuiltCondition buildCondition(const SearchInput &input, const Dialect &d, QDate today)
{
    BuiltCondition out;
    out.code = operatorCode(input.page, input.item);
    out.value1 = input.value1;
    out.value2 = input.value2;
    const QString field = d.quoteName(input.field);
    if (operatorLabel(out.code).isEmpty()) {
        out.error = QStringLiteral("Für das Feld \"%1\" ist keine Vergleichsoperation gewählt.").arg(input.field);
        return out;
    }
    const bool isDate = input.kind == ColumnKind::Date;
    const bool isDateTime = input.kind == ColumnKind::DateTime;
    // Must come before the dates are read, since the date check accepts points, slashes and
    // hyphens but no commas: "5,3," becomes "5.3." and can then be completed.
    if (replacesComma(input.kind) || isDate || isDateTime) {
        out.value1.replace(QLatin1Char(','), QLatin1Char('.'));
        out.value2.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    // Literals for the number and date page: dates as the dialect writes them.
    QString literal1;
    QString literal2;
    // Items 6 and 7 test for NULL, so text left in a value box is not read as a date and raises no
    // error.
    const bool needsValues = input.page == OperatorPage::NumberDate && input.item < 6;
    if (needsValues && (isDate || isDateTime)) {
        for (auto [value, literal] : {std::pair{&out.value1, &literal1}, std::pair{&out.value2, &literal2}}) {
            if (value->trimmed().isEmpty())
                continue;
            if (isDate) {
                const QString completed = completedDate(*value, today);
                const QDate date = QDate::fromString(completed, QStringLiteral("dd.MM.yyyy"));
                if (!date.isValid()) {
                    out.error = invalidDateText();
                    return out;
                }
                *value = completed;
                *literal = d.dateLiteral(date);
            } else {
                QString completed;
                const std::optional<QDateTime> at = typedDateTime(*value, today, &completed);
                if (!at) {
                    out.error = invalidDateText();
                    return out;
                }
                *value = completed;
                *literal = d.dateTimeLiteral(*at);
            }
        }
    }
    auto valueLiteral = [&d](const QString &value, const QString &dateLiteral) {
        return dateLiteral.isEmpty() ? numberLiteral(value, d) : dateLiteral;
    };

    QString body;
    switch (input.page) {
    case OperatorPage::Text:
        body = textCondition(input.item, field, out.value1, input.caseSensitive, d);
        break;
    case OperatorPage::NumberDate: {
        // Indexed by item in the order of codes 200 to 205: item 4, "ist größer gleich", gives "
        // >= ". The null entry belongs to "ist zwischen", which the branch below takes before the
        // array is read.
        static const char *const comparisons[] = {" = ", nullptr, " < ", " > ", " >= ", " <= "};
        const QString v1 = valueLiteral(out.value1, literal1);
        if (input.item == kBetweenItem)
            body = field + QStringLiteral(" BETWEEN ") + v1 + QStringLiteral(" AND ") + valueLiteral(out.value2, literal2);
        else if (input.item < 6)
            body = field + QLatin1String(comparisons[input.item]) + v1;
        else
            body = field + (input.item == 6 ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
        break;
    }
    case OperatorPage::Boolean:
        body = input.item == 2 ? field + QStringLiteral(" IS NULL")
                               : field + QStringLiteral(" = ") + d.booleanLiteral(input.item == 0);
        break;
    case OperatorPage::Empty:
        break;
    }
    // These parentheses let whereLine append the lock rule to a new selection without wrapping the
    // condition again.
    out.text = QLatin1Char('(') + body + QLatin1Char(')');
    return out;
}

QString conditionOf(const QString &line)
{
    // The lookahead leaves the character after the keyword in place, so "WHERE(a = 1)" gives "(a =
    // 1)", and a name that merely begins with those letters stays whole.
    static const QRegularExpression where(QStringLiteral("^\\s*where(?=[\\s(])"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = where.match(line);
    return (m.hasMatch() ? line.mid(m.capturedLength()) : line).trimmed();
}

// For the previous line "WHERE (a = 1)", the condition "(b = 2)" and Combine::Or the body is "((a
// = 1)) OR ((b = 2))". The inner pairs keep an OR within either half from mixing with the joining
// word.
QString whereLine(const QString &previousLine, const QString &condition, Combine how, bool excludeLocked,
                  const Dialect &d)
{
    const QString previous = conditionOf(previousLine);
    QString body = condition;
    const bool combined = how != Combine::New && !previous.isEmpty();
    if (combined) {
        const char *join = how == Combine::And ? " AND " : how == Combine::Or ? " OR " : " AND NOT ";
        body = QLatin1Char('(') + previous + QLatin1Char(')') + QLatin1String(join) + QLatin1Char('(') + condition
             + QLatin1Char(')');
    }
    // The lock rule holds for the whole line, whatever its parts combine.
    if (excludeLocked && !body.contains(QLatin1String("ZKLock"), Qt::CaseInsensitive)) {
        // AND binds tighter than OR, so without this pair the lock rule would hold just for the
        // condition after an OR.
        if (combined)
            body = QLatin1Char('(') + body + QLatin1Char(')');
        body += QStringLiteral(" AND (") + d.quoteName(QStringLiteral("ZKLock")) + QStringLiteral(" = ")
              + d.booleanLiteral(false) + QLatin1Char(')');
    }
    return QStringLiteral("WHERE ") + body;
}

} // namespace zk::search
