#pragma once
// The search condition of the record search: the operator pages and their
// codes, the values prepared by the field's type, the condition each engine
// runs, and how a new condition combines with the selection in effect.
//
// Values reach the condition only as literals written by the dialect; "%" and
// "_" typed by the user stay pattern characters of LIKE. Searches that ignore
// case take the form an index serves on each engine: SQLite's LIKE over an
// index with COLLATE NOCASE, PostgreSQL's lower(field) LIKE lower(pattern)
// over an index on lower(field) with text_pattern_ops.

#include "platform/db/ColumnType.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace zk::db {
class Dialect;
}

namespace zk::search {

// The notebook's pages: text fields, number and date fields, Boolean fields,
// and the empty page.
enum class OperatorPage { Text = 0, NumberDate = 1, Boolean = 2, Empty = 3 };

// The page that fits the field's type; nullopt for a type no page serves
// (the page shown stays).
std::optional<OperatorPage> pageOf(zk::db::ColumnKind kind);

// The radio items of a page, with their accelerators.
QStringList operatorItems(OperatorPage page);
// The code of an item: 100, 200 or 300 plus the item's index.
int operatorCode(OperatorPage page, int item);
// The label of a code without accelerator ("ist gleich"); empty for none.
QString operatorLabel(int code);
// Page and item of a code; nullopt for a code of no page.
struct PageItem
{
    OperatorPage page;
    int item;
};
std::optional<PageItem> pageItemOf(int code);
// The code table the history shows the operator column from: "code=label".
QStringList operatorTable();

// The item index of "ist zwischen" on the number and date page.
constexpr int kBetweenItem = 1;

struct SearchInput
{
    QString field;                 // the field name, as the dataset has it
    zk::db::ColumnKind kind = zk::db::ColumnKind::String;
    OperatorPage page = OperatorPage::Text;
    int item = 0;                  // the chosen item of the page
    QString value1;
    QString value2;
    bool caseSensitive = false;    // the case option
};

struct BuiltCondition
{
    QString text;   // "(...)"; empty when error is set
    int code = 0;   // the operator code
    // The values after the comma replacement and the date completion, as the
    // dialog writes them back into its boxes and the history keeps them.
    QString value1;
    QString value2;
    QString error;  // German, for the user
};

// The condition of one search. `today` completes short dates (tests pass a
// fixed day).
BuiltCondition buildCondition(const SearchInput &input, const zk::db::Dialect &dialect, QDate today = QDate());

// A text field matched against a LIKE pattern ("%" and "_" its wildcards),
// without regard to case in the form an index serves, or with the case as
// typed; `field` is written as given (quote it first).
QString likeCondition(const QString &field, const QString &pattern, bool negate, bool caseSensitive,
                      const zk::db::Dialect &dialect);
// A typed value as a literal of a number comparison: the number when it is a
// plain one, else a string literal.
QString numberLiteral(const QString &value, const zk::db::Dialect &dialect);

// How the new condition combines with the selection in effect.
enum class Combine { New, And, Or, AndNot };

// The WHERE line of a search: "WHERE " and the new condition, or the previous
// line's condition and the new one each in parentheses joined by the
// combination. With `excludeLocked`, "(ZKLock = FALSE)" is added to the whole
// line unless it already names ZKLock. A combination without a previous line
// starts a new selection.
QString whereLine(const QString &previousLine, const QString &condition, Combine how, bool excludeLocked,
                  const zk::db::Dialect &dialect);

// The condition of a WHERE line without the keyword.
QString conditionOf(const QString &whereLine);

// "Sie haben ein ungültiges Datum eingegeben!"
QString invalidDateText();

} // namespace zk::search
