#pragma once
// Conditional formatting of a grid: expression rules that colour a cell of
// their column, or a whole row, when their expression holds for the row.
// Mask buttons add rules (AddConditionalRule) and a new search removes
// those again (DeleteAllRules); the user edits all of them in the rules
// manager. Rules are stored in a rule file of our own beside the layout.
//
// Expressions: field references in brackets ([Menge]), numbers, texts in
// single quotes ('' for a quote), True, False, Null; comparisons = <> < <=
// > >=, And, Or, Not, + - * / and parentheses; the functions IsNull(x),
// Contains(x, 'y'), StartsWith(x, 'y'), EndsWith(x, 'y'), Upper(x),
// Lower(x), Len(x) and Today(). Texts compare without regard to case.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace zk::masks::grid {

// A parsed expression; evaluate() reads field values through the callback.
class RuleExpression
{
public:
    using FieldValue = std::function<QVariant(const QString &field)>;

    // Parses the text; isValid() false (and error() naming the place) when
    // it cannot be read.
    explicit RuleExpression(const QString &text = {});
    ~RuleExpression();
    RuleExpression(const RuleExpression &other);
    RuleExpression &operator=(const RuleExpression &other);

    bool isValid() const { return m_error.isEmpty() && m_root; }
    QString error() const { return m_error; }
    QString text() const { return m_text; }
    // The fields the expression reads.
    QStringList fields() const;
    // The value for one row; an expression that is not valid never holds.
    QVariant evaluate(const FieldValue &value) const;
    bool holds(const FieldValue &value) const;

    struct Node;

private:
    QString m_text;
    QString m_error;
    std::shared_ptr<const Node> m_root;
};

struct GridRule
{
    QString field;      // the column the rule belongs to
    QString expression;
    QColor color;       // background
    bool rowArea = false; // all rows and all columns: the whole row
};

class GridRules
{
public:
    const QList<GridRule> &rules() const { return m_rules; }
    void setRules(const QList<GridRule> &rules);
    // Adds the rule; a rule with the same expression (compared with regard
    // to case) is replaced, the others stay.
    void addConditionalRule(const QString &field, const QString &expression, bool rowArea, const QColor &color);
    // Removes every rule whose expression is one of these.
    void removeExpressions(const QStringList &expressions);
    void clear() { setRules({}); }
    bool isEmpty() const { return m_rules.isEmpty(); }

    // The background of a cell of `field` in a row; invalid when no rule
    // colours it. The last matching rule wins, row rules before cell rules.
    QColor background(const QString &field, const RuleExpression::FieldValue &value) const;

    // Writes all rules to the file (replaced); false with `error` naming it.
    bool save(const QString &path, QString *error = nullptr) const;
    // Replaces all rules by those of the file; false when it cannot be read.
    bool load(const QString &path, QString *error = nullptr);

private:
    QList<GridRule> m_rules;
    QList<RuleExpression> m_parsed;
};

} // namespace zk::masks::grid
