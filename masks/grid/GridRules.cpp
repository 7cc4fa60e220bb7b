/*
 * Colors grid cells by rules whose conditions are text expressions such as [Price] > 100 and not
 * [Paid]. Parser cuts the text into tokens and builds a tree of Nodes by recursive descent;
 * RuleExpression keeps the tree or the error text, and eval walks the tree with field values
 * fetched through a callback. GridRules holds the rule list beside one parsed expression per rule,
 * picks the background from the rules that hold, and stores the list in an INI file. Parsing is
 * done when rules are set, so background() only walks finished trees.
 */
#include "masks/grid/GridRules.h"

#include "platform/ini/IniFile.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

#include <cmath>

namespace zk::masks::grid {

// The parser hands nodes out as pointers to const, so a finished tree does not change and can be
// shared. For [A] + 1 the root is a Binary named "+" whose args are a Field named "A" and a
// Literal 1.
struct RuleExpression::Node
{
    enum Kind { Literal, Field, Unary, Binary, Call } kind = Literal;
    QVariant value;  // Literal
    QString name;    // Field, operator or function name
    QList<std::shared_ptr<const Node>> args;
};

namespace {

using NodePtr = std::shared_ptr<const RuleExpression::Node>;
using Node = RuleExpression::Node;

// The text is held without its quotes or brackets. pos is the zero-based offset of the first
// character, which error messages show counted from 1.
struct Token
{
    enum Kind { End, Number, Text, FieldRef, Word, Op, LParen, RParen, Comma } kind = End;
    QString text;
    double number = 0;
    int pos = 0;
};

// There is one method per level of binding, from loose to tight: or, and, not, comparison, + and
// -, * and /, unary minus, primary. Each level calls the next tighter one, so 1 + 2 * 3 = 7 groups
// as (1 + (2 * 3)) = 7. m_tok is the one token of lookahead: a level starts with its first token
// there and, if it succeeds, leaves the first token it did not use.
class Parser
{
public:
    // The first token must be loaded before parse(), since each level looks at m_tok before it
    // advances.
    explicit Parser(const QString &s) : m_s(s) { advance(); }

    NodePtr parse(QString *error)
    {
        NodePtr n = orExpr();
        // A complete expression may be followed by nothing: in "[A] 5" the tree ends after [A],
        // and the 5 is reported.
        if (m_error.isEmpty() && m_tok.kind != Token::End)
            fail(QStringLiteral("unerwartetes Zeichen"));
        if (!m_error.isEmpty()) {
            *error = m_error;
            // The tree is dropped on an error because it can contain null nodes: "1 +" gives a
            // Binary with an empty right side. eval follows its args without a check.
            return {};
        }
        return n;
    }

private:
    void fail(const QString &what)
    {
        // The first error is kept, as later ones are mostly its consequences. In "1 + ?" the
        // unknown character at place 5 is reported, not the missing value that primary() complains
        // about next.
        if (m_error.isEmpty())
            m_error = QStringLiteral("Fehler im Ausdruck an Stelle %1: %2").arg(m_tok.pos + 1).arg(what);
    }

    void advance()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
        // The reset leaves kind at End, which is what stands when the text is used up or the
        // character is unknown.
        m_tok = {};
        m_tok.pos = int(m_i);
        if (m_i >= m_s.size())
            return;
        const QChar c = m_s.at(m_i);
        // A point starts a number only before a digit, so ".5" is 0.5. A sign is not part of the
        // number; unary() handles it.
        if (c.isDigit() || (c == u'.' && m_i + 1 < m_s.size() && m_s.at(m_i + 1).isDigit())) {
            qsizetype j = m_i;
            // Digits and points are taken together, so "1.2.3" fails as one bad number instead of
            // splitting into 1.2 and .3. A comma ends the number, since it separates arguments.
            while (j < m_s.size() && (m_s.at(j).isDigit() || m_s.at(j) == u'.'))
                ++j;
            bool ok = false;
            m_tok.kind = Token::Number;
            m_tok.number = m_s.mid(m_i, j - m_i).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("keine Zahl"));
            m_i = j;
            return;
        }
        if (c == u'\'') {
            QString text;
            qsizetype j = m_i + 1;
            for (;;) {
                if (j >= m_s.size()) {
                    fail(QStringLiteral("Text ohne Ende"));
                    break;
                }
                if (m_s.at(j) == u'\'') {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    if (j + 1 < m_s.size() && m_s.at(j + 1) == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                text += m_s.at(j++);
            }
            m_tok.kind = Token::Text;
            m_tok.text = text;
            m_i = j;
            return;
        }
        if (c == u'[') {
            const qsizetype end = m_s.indexOf(u']', m_i);
            if (end < 0) {
                fail(QStringLiteral("Feldname ohne ]"));
                // Going to the end makes the next token End, so the levels above stop instead of
                // reading on in the middle of a broken name.
                m_i = m_s.size();
                return;
            }
            m_tok.kind = Token::FieldRef;
            m_tok.text = m_s.mid(m_i + 1, end - m_i - 1).trimmed();
            m_i = end + 1;
            return;
        }
        if (c.isLetter() || c == u'_') {
            qsizetype j = m_i;
            while (j < m_s.size() && (m_s.at(j).isLetterOrNumber() || m_s.at(j) == u'_'))
                ++j;
            m_tok.kind = Token::Word;
            m_tok.text = m_s.mid(m_i, j - m_i);
            m_i = j;
            return;
        }
        if (c == u'(' || c == u')' || c == u',') {
            m_tok.kind = c == u'(' ? Token::LParen : c == u')' ? Token::RParen : Token::Comma;
            ++m_i;
            return;
        }
        // The operators of two characters must come first; otherwise "<=" would be read as "<"
        // followed by "=".
        for (const char *op : {"<>", "<=", ">=", "!=", "==", "=", "<", ">", "+", "-", "*", "/"}) {
            const QString o = QString::fromLatin1(op);
            if (m_s.mid(m_i, o.size()) == o) {
                m_tok.kind = Token::Op;
                // Both spellings become one here, so comparison() and eval need to know only "<>"
                // and "=".
                m_tok.text = o == QLatin1String("!=") ? QStringLiteral("<>") : o == QLatin1String("==") ? QStringLiteral("=") : o;
                m_i += o.size();
                return;
            }
        }
        fail(QStringLiteral("unbekanntes Zeichen"));
        m_i = m_s.size();
    }

    bool isWord(const char *w) const
    {
        // Only bare words count as keywords. A field called "or" can still be used as [or],
        // because that is a FieldRef.
        return m_tok.kind == Token::Word && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    static NodePtr make(Node::Kind kind, const QString &name, QList<NodePtr> args, QVariant value = {})
    {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->name = name;
        n->args = std::move(args);
        n->value = std::move(value);
        return n;
    }

    NodePtr orExpr()
    {
        NodePtr l = andExpr();
        while (m_error.isEmpty() && isWord("or")) {
            advance();
            // The tree so far becomes the left side of the new node, so chains group from the
            // left.
            l = make(Node::Binary, QStringLiteral("or"), {l, andExpr()});
        }
        return l;
    }
    NodePtr andExpr()
    {
        NodePtr l = notExpr();
        while (m_error.isEmpty() && isWord("and")) {
            advance();
            l = make(Node::Binary, QStringLiteral("and"), {l, notExpr()});
        }
        return l;
    }
    NodePtr notExpr()
    {
        if (isWord("not")) {
            advance();
            // Calling itself allows "not not [A]". As this level lies above comparison(), "not [A]
            // = 1" means not ([A] = 1).
            return make(Node::Unary, QStringLiteral("not"), {notExpr()});
        }
        return comparison();
    }
    NodePtr comparison()
    {
        NodePtr l = sum();
        // At most one comparison is taken, without a loop: in "1 < 2 < 3" the second "<" is left
        // over and ends in an error.
        if (m_tok.kind == Token::Op
            && (m_tok.text == QLatin1String("=") || m_tok.text == QLatin1String("<>") || m_tok.text == QLatin1String("<")
                || m_tok.text == QLatin1String("<=") || m_tok.text == QLatin1String(">") || m_tok.text == QLatin1String(">="))) {
            const QString op = m_tok.text;
            advance();
            return make(Node::Binary, op, {l, sum()});
        }
        if (isWord("is")) {
            advance();
            bool negate = false;
            if (isWord("not")) {
                negate = true;
                advance();
            }
            if (!isWord("null"))
                fail(QStringLiteral("Null erwartet"));
            advance();
            // "is null" becomes the function isnull, so both forms follow the same rule, which
            // counts an empty text as null. The call gives true or false in each case, so the
            // "not" around it has a definite result too.
            NodePtr n = make(Node::Call, QStringLiteral("isnull"), {l});
            return negate ? make(Node::Unary, QStringLiteral("not"), {n}) : n;
        }
        return l;
    }
    NodePtr sum()
    {
        NodePtr l = product();
        while (m_error.isEmpty() && m_tok.kind == Token::Op && (m_tok.text == QLatin1String("+") || m_tok.text == QLatin1String("-"))) {
            // The operator is copied because advance() overwrites m_tok. Grouping from the left
            // matters here: 10 - 4 - 3 is (10 - 4) - 3 = 3, not 9.
            const QString op = m_tok.text;
            advance();
            l = make(Node::Binary, op, {l, product()});
        }
        return l;
    }
    NodePtr product()
    {
        NodePtr l = unary();
        while (m_error.isEmpty() && m_tok.kind == Token::Op && (m_tok.text == QLatin1String("*") || m_tok.text == QLatin1String("/"))) {
            const QString op = m_tok.text;
            advance();
            l = make(Node::Binary, op, {l, unary()});
        }
        return l;
    }
    NodePtr unary()
    {
        // The minus binds tighter than * and /, so -2 * 3 is (-2) * 3, and 5 - -3 gives 8.
        if (m_tok.kind == Token::Op && m_tok.text == QLatin1String("-")) {
            advance();
            return make(Node::Unary, QStringLiteral("-"), {unary()});
        }
        return primary();
    }
    NodePtr primary()
    {
        // A copy, since every branch that accepts the token advances before it uses the content.
        const Token t = m_tok;
        switch (t.kind) {
        case Token::Number:
            advance();
            return make(Node::Literal, {}, {}, t.number);
        case Token::Text:
            advance();
            return make(Node::Literal, {}, {}, t.text);
        case Token::FieldRef:
            advance();
            return make(Node::Field, t.text, {});
        case Token::LParen: {
            advance();
            // Parentheses start again at the loosest level. They leave no node of their own; the
            // shape of the tree is enough.
            NodePtr n = orExpr();
            if (m_tok.kind != Token::RParen)
                fail(QStringLiteral(") erwartet"));
            advance();
            return n;
        }
        case Token::Word: {
            const QString w = t.text.toLower();
            advance();
            if (w == QLatin1String("true"))
                return make(Node::Literal, {}, {}, true);
            if (w == QLatin1String("false"))
                return make(Node::Literal, {}, {}, false);
            if (w == QLatin1String("null"))
                return make(Node::Literal, {}, {}, QVariant());
            // eval must know each name listed here, as its last branch treats whatever is left as
            // endswith. A new function needs an entry here and a branch there.
            static const QStringList functions{QStringLiteral("isnull"), QStringLiteral("contains"), QStringLiteral("startswith"),
                                               QStringLiteral("endswith"), QStringLiteral("upper"), QStringLiteral("lower"),
                                               QStringLiteral("len"), QStringLiteral("today")};
            // A word that is neither keyword nor literal must be a function with its parenthesis.
            // Price without brackets is thus an error, and the current date is written today().
            if (!functions.contains(w) || m_tok.kind != Token::LParen) {
                fail(QStringLiteral("unbekannte Funktion %1").arg(t.text));
                return {};
            }
            advance();
            QList<NodePtr> args;
            if (m_tok.kind != Token::RParen) {
                args << orExpr();
                while (m_error.isEmpty() && m_tok.kind == Token::Comma) {
                    advance();
                    args << orExpr();
                }
            }
            if (m_tok.kind != Token::RParen)
                fail(QStringLiteral(") erwartet"));
            advance();
            return make(Node::Call, w, args);
        }
        default:
            fail(QStringLiteral("Wert erwartet"));
            return {};
        }
    }

    QString m_s;
    qsizetype m_i = 0;
    Token m_tok;
    QString m_error;
};

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

bool isNumeric(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    // Booleans count as numbers, so a field holding 1 equals true.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

std::optional<double> number(const QVariant &v)
{
    if (isNumeric(v))
        return v.toDouble();
    bool ok = false;
    // Text is read with a decimal point in any locale: "1.5" is a number, "1,5" is not. A null
    // value has an empty text and so gives no number.
    const double d = v.toString().toDouble(&ok);
    if (ok)
        return d;
    return std::nullopt;
}

// -1, 0, 1; nullopt when the two cannot be compared (a null side).
std::optional<int> compare(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return std::nullopt;
    // One numeric side is enough to compare by number if the other can be read as one: 10 is
    // greater than the text "9". Two texts are compared as text, where "10" comes before "9". A
    // number against "abc" goes on to the comparisons below.
    if (isNumeric(a) || isNumeric(b)) {
        const auto x = number(a);
        const auto y = number(b);
        if (x && y)
            return *x < *y ? -1 : *x > *y ? 1 : 0;
    }
    const auto dateOf = [](const QVariant &v) -> QDateTime {
        // A date counts as the start of its day, so a time stamp of 14:07 on that day is greater
        // than the date, not equal to it.
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().startOfDay();
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime();
        // Texts may be ISO or German, so '2024-03-05' and '05.03.2024' both match a date field.
        // Text is tried as a date only when the other side really is a date or a time stamp.
        QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODate);
        if (!d.isValid()) {
            const QDate day = QDate::fromString(v.toString(), QStringLiteral("dd.MM.yyyy"));
            if (day.isValid())
                d = day.startOfDay();
        }
        return d;
    };
    const bool aDate = a.metaType().id() == QMetaType::QDate || a.metaType().id() == QMetaType::QDateTime;
    const bool bDate = b.metaType().id() == QMetaType::QDate || b.metaType().id() == QMetaType::QDateTime;
    if (aDate || bDate) {
        const QDateTime x = dateOf(a);
        const QDateTime y = dateOf(b);
        if (x.isValid() && y.isValid())
            return x < y ? -1 : x > y ? 1 : 0;
    }
    // The last resort compares the texts without regard to case, so 'ja' equals 'JA'.
    const int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

QVariant eval(const Node &n, const RuleExpression::FieldValue &value)
{
    switch (n.kind) {
    case Node::Literal:
        return n.value;
    case Node::Field:
        // An unset callback makes each field null instead of being called.
        return value ? value(n.name) : QVariant();
    case Node::Unary: {
        const QVariant v = eval(*n.args.at(0), value);
        // The negation of null stays null, which holds() takes as not fulfilled.
        if (n.name == QLatin1String("not"))
            return isNull(v) ? QVariant() : QVariant(!v.toBool());
        const auto d = number(v);
        return d ? QVariant(-*d) : QVariant();
    }
    case Node::Binary: {
        const QVariant a = eval(*n.args.at(0), value);
        if (n.name == QLatin1String("and")) {
            // A left side that is false decides the result, and the right side is not evaluated.
            // Otherwise a null on either side makes the result false, not null.
            if (!isNull(a) && !a.toBool())
                return false;
            const QVariant b = eval(*n.args.at(1), value);
            return !isNull(a) && !isNull(b) && b.toBool();
        }
        if (n.name == QLatin1String("or")) {
            if (!isNull(a) && a.toBool())
                return true;
            const QVariant b = eval(*n.args.at(1), value);
            // A null side counts as false here, so null or true is true and null or null is false.
            return !isNull(b) && b.toBool();
        }
        const QVariant b = eval(*n.args.at(1), value);
        const QString &op = n.name;
        if (op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*") || op == QLatin1String("/")) {
            // Texts are joined only if at least one of them is no number: 'a' + '1' gives "a1",
            // but '1' + '2' gives 3.
            if (op == QLatin1String("+") && !isNumeric(a) && !isNumeric(b) && !isNull(a) && !isNull(b)
                && (!number(a) || !number(b)))
                return a.toString() + b.toString();
            const auto x = number(a);
            const auto y = number(b);
            // A null or a side that is no number makes the whole calculation null, and a
            // comparison with that result is false.
            if (!x || !y)
                return {};
            if (op == QLatin1String("+"))
                return *x + *y;
            if (op == QLatin1String("-"))
                return *x - *y;
            if (op == QLatin1String("*"))
                return *x * *y;
            // Division by zero gives null instead of infinity, so [A] / [B] > 1 does not hold when
            // B is 0.
            return *y == 0 ? QVariant() : QVariant(*x / *y);
        }
        const std::optional<int> c = compare(a, b);
        // A comparison with null is false for each operator, "<>" included. As it is false and not
        // null, not ([A] = 1) is true when A is null.
        if (!c)
            return false;
        if (op == QLatin1String("="))
            return *c == 0;
        if (op == QLatin1String("<>"))
            return *c != 0;
        if (op == QLatin1String("<"))
            return *c < 0;
        if (op == QLatin1String("<="))
            return *c <= 0;
        if (op == QLatin1String(">"))
            return *c > 0;
        return *c >= 0;
    }
    case Node::Call: {
        QVariantList args;
        for (const NodePtr &arg : n.args)
            args << eval(*arg, value);
        const QString &f = n.name;
        // Arguments that were not given read as null, so the branches below need not check the
        // count.
        const auto arg = [&](int i) { return i < args.size() ? args.at(i) : QVariant(); };
        if (f == QLatin1String("isnull"))
            return isNull(arg(0)) || (arg(0).metaType().id() == QMetaType::QString && arg(0).toString().isEmpty());
        if (f == QLatin1String("today"))
            return QDate::currentDate();
        if (f == QLatin1String("upper"))
            return isNull(arg(0)) ? QVariant() : QVariant(arg(0).toString().toUpper());
        if (f == QLatin1String("lower"))
            return isNull(arg(0)) ? QVariant() : QVariant(arg(0).toString().toLower());
        if (f == QLatin1String("len"))
            return isNull(arg(0)) ? QVariant() : QVariant(double(arg(0).toString().size()));
        // From here on only the functions with two texts remain; a null in either makes them
        // false.
        if (isNull(arg(0)) || isNull(arg(1)))
            return false;
        const QString s = arg(0).toString();
        const QString t = arg(1).toString();
        if (f == QLatin1String("contains"))
            return s.contains(t, Qt::CaseInsensitive);
        if (f == QLatin1String("startswith"))
            return s.startsWith(t, Qt::CaseInsensitive);
        return s.endsWith(t, Qt::CaseInsensitive);
    }
    }
    return {};
}

// Visits a node before its args, from left to right, so the names come in the order of the text. A
// field used twice is listed once, in its first spelling.
void collectFields(const Node &n, QStringList *out)
{
    if (n.kind == Node::Field && !out->contains(n.name, Qt::CaseInsensitive))
        out->append(n.name);
    for (const NodePtr &a : n.args)
        collectFields(*a, out);
}

} // namespace

RuleExpression::RuleExpression(const QString &text)
    : m_text(text)
{
    // Blank text gets a message of its own instead of the parser's complaint about a missing
    // value.
    if (text.trimmed().isEmpty()) {
        m_error = QStringLiteral("Der Ausdruck ist leer.");
        return;
    }
    Parser p(text);
    m_root = p.parse(&m_error);
}

RuleExpression::~RuleExpression() = default;
RuleExpression::RuleExpression(const RuleExpression &other) = default;
RuleExpression &RuleExpression::operator=(const RuleExpression &other) = default;

QStringList RuleExpression::fields() const
{
    QStringList out;
    if (m_root)
        collectFields(*m_root, &out);
    return out;
}

QVariant RuleExpression::evaluate(const FieldValue &value) const
{
    // eval follows the root without a check, and a failed parse leaves no root.
    if (!isValid())
        return {};
    return eval(*m_root, value);
}

// Reduces the result to yes or no: null counts as no, so a rule whose expression did not parse
// colors nothing.
bool RuleExpression::holds(const FieldValue &value) const
{
    const QVariant v = evaluate(value);
    return !isNull(v) && v.toBool();
}

// The one place where the list changes; the other methods build a new list and pass it here. That
// keeps m_parsed at the same length and order as m_rules, which background() relies on when it
// uses one index for both.
void GridRules::setRules(const QList<GridRule> &rules)
{
    m_rules = rules;
    m_parsed.clear();
    for (const GridRule &r : m_rules)
        m_parsed << RuleExpression(r.expression);
}

void GridRules::addConditionalRule(const QString &field, const QString &expression, bool rowArea, const QColor &color)
{
    QList<GridRule> rules;
    for (const GridRule &r : m_rules) {
        // A rule with the same expression is replaced, whichever field it was for. The match is
        // exact, including case and blanks. The new rule goes to the end, where it wins over
        // earlier ones in background().
        if (r.expression != expression)
            rules << r;
    }
    rules << GridRule{field, expression, color, rowArea};
    setRules(rules);
}

void GridRules::removeExpressions(const QStringList &expressions)
{
    QList<GridRule> rules;
    for (const GridRule &r : m_rules) {
        if (!expressions.contains(r.expression))
            rules << r;
    }
    setRules(rules);
}

QColor GridRules::background(const QString &field, const RuleExpression::FieldValue &value) const
{
    // Row and cell colors are collected apart, and within each the last rule that holds wins. With
    // a yellow row rule and a red rule for Price both holding, Price is red and the other cells
    // are yellow; if none holds, the color is invalid.
    QColor row;
    QColor cell;
    for (int i = 0; i < m_rules.size(); ++i) {
        const GridRule &r = m_rules.at(i);
        const bool applies = r.rowArea || r.field.compare(field, Qt::CaseInsensitive) == 0;
        if (!applies || !m_parsed.at(i).holds(value))
            continue;
        (r.rowArea ? row : cell) = r.color;
    }
    return cell.isValid() ? cell : row;
}

bool GridRules::save(const QString &path, QString *error) const
{
    zk::ini::IniFile ini;
    // Starts empty instead of from the old file, so sections of rules that were removed do not
    // remain.
    ini.loadFromBytes({});
    ini.writeInteger(QStringLiteral("Rules"), QStringLiteral("Count"), int(m_rules.size()));
    for (int i = 0; i < m_rules.size(); ++i) {
        const GridRule &r = m_rules.at(i);
        const QString s = QStringLiteral("Rule") + QString::number(i + 1);
        ini.writeString(s, QStringLiteral("Field"), r.field);
        // One line per value: line breaks in an expression are blanks.
        QString expression = r.expression;
        expression.replace(u'\r', u' ').replace(u'\n', u' ');
        ini.writeString(s, QStringLiteral("Expression"), expression);
        // The color is stored as #rrggbb. An invalid one becomes an empty text, which load() turns
        // into an invalid color again.
        ini.writeString(s, QStringLiteral("Color"), r.color.isValid() ? r.color.name() : QString());
        ini.writeBool(s, QStringLiteral("RowArea"), r.rowArea);
    }
    if (!ini.saveAs(path)) {
        if (error)
            *error = QStringLiteral("Die Regeldatei %1 kann nicht geschrieben werden: %2").arg(path, ini.errorString());
        return false;
    }
    return true;
}

bool GridRules::load(const QString &path, QString *error)
{
    zk::ini::IniFile ini;
    // On failure the method returns before it touches the rules, so the present ones stay in
    // force.
    if (!QFileInfo::exists(path) || !ini.load(path)) {
        if (error)
            *error = QStringLiteral("Die Regeldatei %1 kann nicht gelesen werden.").arg(path);
        return false;
    }
    QList<GridRule> rules;
    const int n = ini.readInteger(QStringLiteral("Rules"), QStringLiteral("Count"), 0);
    for (int i = 1; i <= n; ++i) {
        const QString s = QStringLiteral("Rule") + QString::number(i);
        GridRule r;
        r.field = ini.readString(s, QStringLiteral("Field"));
        r.expression = ini.readString(s, QStringLiteral("Expression"));
        r.color = QColor(ini.readString(s, QStringLiteral("Color")));
        r.rowArea = ini.readBool(s, QStringLiteral("RowArea"), false);
        // Drops entries without an expression, among them numbers up to Count that have no
        // section.
        if (!r.expression.isEmpty())
            rules << r;
    }
    // Replaces the whole list at once and parses each expression anew. One that does not parse
    // stays in the list, and load() still returns true.
    setRules(rules);
    return true;
}

} // namespace zk::masks::grid
