/*
 * Turns report expressions and bracketed texts into values and German display text. evaluate()
 * runs a recursive-descent Parser that computes while it reads: no syntax tree is built, and a
 * cursor shared by the parse methods moves once through the text. Names that are not built in are
 * looked up through the Scope passed by the caller. A failure is thrown as EvalError and turned
 * into an error text in evaluate(). expandText() replaces bracketed parts of a text with their
 * values, and the format functions turn numbers and dates into text by pattern.
 */
#include "platform/report/Expression.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace zk::report {

Scope::~Scope() = default;

// The default answers "not an aggregate here". The parser then reads the same call again as an
// ordinary function, so a Scope without aggregates still gets the two-argument Min and Max.
std::optional<QVariant> Scope::aggregate(const QString &, const QStringList &) { return std::nullopt; }

namespace {

// Bool is left out on purpose: toNumber() and compare() name it separately, and arith() therefore
// yields a Double when one side is a Bool.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Null is no integer here; arith() adds that case itself so that an empty field does not turn an
// integer sum into a Double.
bool isInteger(const QVariant &v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray; }

// The number behind a value. Null counts as 0 with *ok true, so empty fields can be summed; only
// text that does not read as a number clears *ok.
double toNumber(const QVariant &v, bool *ok)
{
    *ok = true;
    if (!v.isValid() || v.isNull())
        return 0;
    if (isNumber(v) || v.typeId() == QMetaType::Bool)
        return v.toDouble();
    // The time is the fraction of the day: 1900-01-01 12:00 gives 2.5. toDateTime() reverses this,
    // so both must keep the same start day.
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
        // Days since 1899-12-30, as the definition files count them.
        const QDateTime dt = v.toDateTime();
        return QDate(1899, 12, 30).daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    QString s = v.toString().trimmed();
    double d = s.toDouble(ok);
    // The second try accepts a decimal comma, so "12,5" gives 12.5. Grouping is not understood:
    // "1.234,56" becomes "1.234.56" and fails.
    if (!*ok) {
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        d = s.toDouble(ok);
    }
    return d;
}

// Never fails: text other than "True" in either case or "1" is false, and so is null, whose text
// is empty.
bool truth(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0;
    const QString s = v.toString();
    return s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
}

// Thrown by Parser::fail() and caught in evaluate(); it must not leave this file, as callers
// expect an Evaluation with an error text.
struct EvalError
{
    QString text;
};

// One method per level of precedence, weakest first: or/xor, and, not, comparison, + and -, * /
// div mod, sign, primary. Each method calls the next stronger one for its operands and leaves m_i
// behind what it has read. Since values are computed during reading, each operand is evaluated,
// even one that cannot change the result.
class Parser
{
public:
    Parser(const QString &text, Scope &scope) : m_s(text), m_scope(scope) {}

    QVariant parseAll()
    {
        QVariant v = parseOr();
        skip();
        // Text left after a complete expression is an error, so "1 2" fails instead of giving 1.
        // The message quotes at most ten characters of the rest.
        if (m_i < m_s.size())
            fail(QStringLiteral("unerwartetes Zeichen \"%1\"").arg(m_s.mid(m_i, 10)));
        return v;
    }

private:
    // Being noreturn, it may end a function that returns a value without a return statement after
    // it.
    [[noreturn]] void fail(const QString &why) { throw EvalError{why}; }

    void skip()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
    }

    bool peekChar(QChar c)
    {
        skip();
        return m_i < m_s.size() && m_s.at(m_i) == c;
    }

    // Takes an operator only if it comes next, after spaces; otherwise only the spaces are
    // consumed. It tests no word boundary, so operators made of letters need eatWord().
    bool eat(QStringView op)
    {
        skip();
        if (m_s.mid(m_i, op.size()) == op) {
            m_i += op.size();
            return true;
        }
        return false;
    }

    static bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'); }

    bool eatWord(QLatin1String word)
    {
        skip();
        const int n = int(word.size());
        if (m_s.mid(m_i, n).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // The word must end here, or a name such as "order" would be read as "or" followed by
        // "der".
        if (m_i + n < m_s.size() && identChar(m_s.at(m_i + n)))
            return false;
        m_i += n;
        return true;
    }

    QVariant parseOr()
    {
        QVariant v = parseAnd();
        for (;;) {
            if (eatWord(QLatin1String("or"))) {
                // The right side is parsed before the truth test because it must be consumed even
                // when the left side already decides. An error in it therefore fails the whole
                // expression.
                const QVariant r = parseAnd();
                v = truth(v) || truth(r);
            } else if (eatWord(QLatin1String("xor"))) {
                const QVariant r = parseAnd();
                v = truth(v) != truth(r);
            } else {
                return v;
            }
        }
    }

    QVariant parseAnd()
    {
        QVariant v = parseNot();
        while (eatWord(QLatin1String("and"))) {
            const QVariant r = parseNot();
            v = truth(v) && truth(r);
        }
        return v;
    }

    // "not" is weaker than a comparison here: "not a = b" means not (a = b). Pascal binds it more
    // tightly and would need the parentheses.
    QVariant parseNot()
    {
        if (eatWord(QLatin1String("not")))
            return !truth(parseNot());
        return parseCompare();
    }

    // Returns -1, 0 or 1 for numbers and dates, and a negative, zero or positive value for texts.
    // One number or Bool is enough to compare as numbers if the other side converts: '10' > 9 is
    // true, while '10' > '9' compares texts and is false. Null equals 0 against a number and ''
    // against a text.
    static int compare(const QVariant &a, const QVariant &b)
    {
        bool okA = false, okB = false;
        if ((isNumber(a) || isNumber(b) || a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)) {
            const double x = toNumber(a, &okA), y = toNumber(b, &okB);
            if (okA && okB)
                return x < y ? -1 : (x > y ? 1 : 0);
        }
        if (a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime) {
            const double x = toNumber(a, &okA), y = toNumber(b, &okB);
            if (okA && okB)
                return x < y ? -1 : (x > y ? 1 : 0);
        }
        // The fallback compares what the reader would see, with regard to case.
        return QString::compare(displayText(a), displayText(b));
    }

    QVariant parseCompare()
    {
        QVariant v = parseAdd();
        for (;;) {
            // The two-character operators must be tried before "<" and ">", or "<=" would be read
            // as "<" with "=" left over. A "<" in this place is an operator; where an operand is
            // due, parsePrimary() reads it as the start of a reference, so "1 < <Total>" works.
            // Chains run from the left: 3 > 2 > 1 compares True with 1 and is false.
            if (eat(u"<>")) v = compare(v, parseAdd()) != 0;
            else if (eat(u"<=")) v = compare(v, parseAdd()) <= 0;
            else if (eat(u">=")) v = compare(v, parseAdd()) >= 0;
            else if (eat(u"<")) v = compare(v, parseAdd()) < 0;
            else if (eat(u">")) v = compare(v, parseAdd()) > 0;
            else if (eat(u"=")) v = compare(v, parseAdd()) == 0;
            else return v;
        }
    }

    // The operators arrive as one character, with 'd' for div and 'm' for mod. Two integers stay
    // an integer in + - *; anything else gives a Double.
    QVariant arith(const QVariant &a, const QVariant &b, QChar op)
    {
        // One text is enough to make + a join: '5' + 3 gives "53". The other operators have no
        // such case, so '5' * 3 gives 15.
        if (op == QLatin1Char('+') && (isText(a) || isText(b)))
            return displayText(a) + displayText(b);
        bool okA = false, okB = false;
        const double x = toNumber(a, &okA), y = toNumber(b, &okB);
        if (!okA || !okB)
            fail(QStringLiteral("\"%1\" und \"%2\" lassen sich nicht verrechnen").arg(displayText(a), displayText(b)));
        const bool ints = (isInteger(a) || a.isNull()) && (isInteger(b) || b.isNull());
        switch (op.unicode()) {
        case '+': return ints ? QVariant(qlonglong(x) + qlonglong(y)) : QVariant(x + y);
        case '-': return ints ? QVariant(qlonglong(x) - qlonglong(y)) : QVariant(x - y);
        case '*': return ints ? QVariant(qlonglong(x) * qlonglong(y)) : QVariant(x * y);
        case '/':
            if (y == 0)
                fail(QStringLiteral("Division durch Null"));
            // Always a Double, also for 6 / 3; displayText() still shows it as "2".
            return x / y;
        case 'd':
        case 'm': {
            // Both sides lose their fraction first, so the zero test must look at yi: 5 div 0.5
            // would otherwise divide by 0. Results go toward zero: -7 div 2 is -3 and -7 mod 2 is
            // -1.
            const qlonglong xi = qlonglong(x), yi = qlonglong(y);
            if (yi == 0)
                fail(QStringLiteral("Division durch Null"));
            return op == QLatin1Char('d') ? xi / yi : xi % yi;
        }
        }
        return {};
    }

    QVariant parseAdd()
    {
        QVariant v = parseMul();
        for (;;) {
            if (eat(u"+")) v = arith(v, parseMul(), QLatin1Char('+'));
            else if (eat(u"-")) v = arith(v, parseMul(), QLatin1Char('-'));
            else return v;
        }
    }

    QVariant parseMul()
    {
        QVariant v = parseUnary();
        for (;;) {
            if (eat(u"*")) v = arith(v, parseUnary(), QLatin1Char('*'));
            else if (eat(u"/")) v = arith(v, parseUnary(), QLatin1Char('/'));
            else if (eatWord(QLatin1String("div"))) v = arith(v, parseUnary(), QLatin1Char('d'));
            else if (eatWord(QLatin1String("mod"))) v = arith(v, parseUnary(), QLatin1Char('m'));
            else return v;
        }
    }

    QVariant parseUnary()
    {
        if (eat(u"-")) {
            const QVariant v = parseUnary();
            // The sign is computed as 0 - v, which keeps an integer an integer and lets arith()
            // report a text that is no number.
            return arith(QVariant(qlonglong(0)), v, QLatin1Char('-'));
        }
        if (eat(u"+"))
            return parseUnary();
        return parsePrimary();
    }

    // Reads to the closing quote and leaves m_i after it. A doubled quote stands for one: 'it''s'
    // gives it's. Also used for field names in double quotes.
    QString readQuoted(QChar quote)
    {
        // m_i is on the opening quote
        ++m_i;
        QString out;
        while (m_i < m_s.size()) {
            const QChar c = m_s.at(m_i++);
            if (c == quote) {
                if (m_i < m_s.size() && m_s.at(m_i) == quote) {
                    out += quote;
                    ++m_i;
                    continue;
                }
                return out;
            }
            out += c;
        }
        fail(QStringLiteral("Text ohne schließendes Anführungszeichen"));
    }

    // Returns an empty text, without moving past anything but spaces, if no name starts here.
    QString readIdent()
    {
        skip();
        const int start = m_i;
        if (m_i < m_s.size() && identStart(m_s.at(m_i))) {
            ++m_i;
            while (m_i < m_s.size() && identChar(m_s.at(m_i)))
                ++m_i;
        }
        return m_s.mid(start, m_i - start);
    }

    // Gets the text between < and >, so names may hold spaces or other characters that readIdent()
    // would stop at. The first dot divides set and field; later dots stay in the field name. A dot
    // at the very start does not divide.
    QVariant resolveReference(const QString &ref)
    {
        // DB."Field", DB.Field or a variable name
        const int dot = ref.indexOf(QLatin1Char('.'));
        if (dot > 0) {
            const QString set = ref.left(dot).trimmed();
            QString fld = ref.mid(dot + 1).trimmed();
            if (fld.size() >= 2 && fld.startsWith(QLatin1Char('"')) && fld.endsWith(QLatin1Char('"')))
                fld = fld.mid(1, fld.size() - 2);
            if (auto v = m_scope.field(set, fld))
                return *v;
            fail(QStringLiteral("unbekanntes Datenfeld %1.\"%2\"").arg(set, fld));
        }
        if (auto v = m_scope.variable(ref.trimmed()))
            return *v;
        fail(QStringLiteral("unbekannte Variable \"%1\"").arg(ref.trimmed()));
    }

    // Reads one operand; its first character decides which kind. Some branches look at the
    // character directly after the last one without skip(), so spaces matter there: the pieces of
    // a text constant and the dot of DB."Field" must follow at once.
    QVariant parsePrimary()
    {
        skip();
        if (m_i >= m_s.size())
            fail(QStringLiteral("unvollständiger Ausdruck"));
        const QChar c = m_s.at(m_i);
        if (c == QLatin1Char('(')) {
            ++m_i;
            QVariant v = parseOr();
            if (!eat(u")"))
                fail(QStringLiteral("fehlende schließende Klammer"));
            return v;
        }
        if (c == QLatin1Char('\'')) {
            // 'a'#13#10'b' joins like Pascal
            QString s = readQuoted(c);
            while (m_i < m_s.size() && (m_s.at(m_i) == QLatin1Char('\'') || m_s.at(m_i) == QLatin1Char('#'))) {
                if (m_s.at(m_i) == QLatin1Char('\'')) {
                    s += readQuoted(QLatin1Char('\''));
                } else {
                    ++m_i;
                    const int start = m_i;
                    while (m_i < m_s.size() && m_s.at(m_i).isDigit())
                        ++m_i;
                    s += QChar(m_s.mid(start, m_i - start).toInt());
                }
            }
            return s;
        }
        if (c == QLatin1Char('<')) {
            // <DB."Field"> or <Variable>
            ++m_i;
            const int start = m_i;
            bool inQuote = false;
            // A ">" within double quotes belongs to the field name, as in <DB."A>B">.
            while (m_i < m_s.size() && (inQuote || m_s.at(m_i) != QLatin1Char('>'))) {
                if (m_s.at(m_i) == QLatin1Char('"'))
                    inQuote = !inQuote;
                ++m_i;
            }
            if (m_i >= m_s.size())
                fail(QStringLiteral("fehlendes \">\""));
            const QString ref = m_s.mid(start, m_i - start);
            ++m_i;
            return resolveReference(ref);
        }
        // The decimal sign is a point, never a comma, since the comma divides arguments. The point
        // needs a digit after it: "1.5" and ".5" are real numbers, "12" is an integer.
        if (c.isDigit() || (c == QLatin1Char('.') && m_i + 1 < m_s.size() && m_s.at(m_i + 1).isDigit())) {
            const int start = m_i;
            while (m_i < m_s.size() && m_s.at(m_i).isDigit())
                ++m_i;
            bool real = false;
            if (m_i < m_s.size() && m_s.at(m_i) == QLatin1Char('.') && m_i + 1 < m_s.size() && m_s.at(m_i + 1).isDigit()) {
                real = true;
                ++m_i;
                while (m_i < m_s.size() && m_s.at(m_i).isDigit())
                    ++m_i;
            }
            const QString n = m_s.mid(start, m_i - start);
            return real ? QVariant(n.toDouble()) : QVariant(n.toLongLong());
        }
        if (c == QLatin1Char('#')) {
            ++m_i;
            const int start = m_i;
            while (m_i < m_s.size() && m_s.at(m_i).isDigit())
                ++m_i;
            return QString(QChar(m_s.mid(start, m_i - start).toInt()));
        }
        if (!identStart(c))
            fail(QStringLiteral("unerwartetes Zeichen \"%1\"").arg(c));
        const QString name = readIdent();
        // Data set and field
        if (m_i < m_s.size() && m_s.at(m_i) == QLatin1Char('.')) {
            ++m_i;
            QString fld;
            if (m_i < m_s.size() && m_s.at(m_i) == QLatin1Char('"'))
                fld = readQuoted(QLatin1Char('"'));
            else
                fld = readIdent();
            if (auto v = m_scope.field(name, fld))
                return *v;
            fail(QStringLiteral("unbekanntes Datenfeld %1.\"%2\"").arg(name, fld));
        }
        const QString upperName = name.toUpper();
        // Aggregates get the texts of their arguments, not values, because an argument evaluated
        // here would give only its value at this moment. peekChar() has skipped the spaces, so m_i
        // is on the parenthesis, as rawArguments() requires.
        if (peekChar(QLatin1Char('(')) && isAggregate(upperName)) {
            const int open = m_i;
            const QStringList texts = rawArguments();
            if (auto v = m_scope.aggregate(upperName, texts))
                return *v;
            // The scope declined, so go back to the parenthesis and read the arguments as values.
            // This is how Min(a, b) reaches the built-in of two arguments.
            m_i = open;
        }
        QVariantList args;
        bool call = false;
        if (peekChar(QLatin1Char('('))) {
            call = true;
            ++m_i;
            if (!eat(u")")) {
                // All arguments are evaluated before the function is chosen, also both branches of
                // IIF: IIF(x = 0, 0, 1 / x) fails for x = 0.
                do {
                    args.append(parseOr());
                } while (eat(u","));
                if (!eat(u")"))
                    fail(QStringLiteral("fehlende schließende Klammer nach %1").arg(name));
            }
        }
        const QString upper = name.toUpper();
        // The order decides who wins. The constants come before variables and cannot be redefined;
        // a variable hides a built-in used without parentheses, such as Date. With parentheses,
        // variables are not asked at all.
        if (!call) {
            if (upper == QLatin1String("TRUE"))
                return true;
            if (upper == QLatin1String("FALSE"))
                return false;
            if (upper == QLatin1String("NULL"))
                return QVariant();
            if (auto v = m_scope.variable(name))
                return *v;
        }
        // Built-ins come before the functions of the scope. A bare name also gets here with no
        // arguments, so "Now" works, while a bare "Trim" reports a wrong number of arguments
        // rather than an unknown variable.
        if (auto v = builtin(upper, args))
            return *v;
        if (auto v = m_scope.function(upper, args))
            return *v;
        fail(call ? QStringLiteral("unbekannte Funktion \"%1\"").arg(name)
                  : QStringLiteral("unbekannte Variable \"%1\"").arg(name));
    }

    static bool isAggregate(const QString &upper)
    {
        return upper == QLatin1String("SUM") || upper == QLatin1String("COUNT") || upper == QLatin1String("AVG")
            || upper == QLatin1String("MIN") || upper == QLatin1String("MAX");
    }

    // The texts of the arguments of a call, m_i on the opening parenthesis;
    // leaves m_i after the closing one.
    QStringList rawArguments()
    {
        // Commas count only outside quotes and inner brackets: "(IIF(a, b, c), Band)" gives
        // "IIF(a, b, c)" and "Band". An empty pair of parentheses gives an empty list.
        QStringList out;
        ++m_i;
        int depth = 0;
        int start = m_i;
        // The quote that is open, null when outside quotes. A doubled quote closes and reopens at
        // once, so it needs no case of its own.
        QChar quote;
        for (; m_i < m_s.size(); ++m_i) {
            const QChar c = m_s.at(m_i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                quote = c;
            else if (c == QLatin1Char('(') || c == QLatin1Char('['))
                ++depth;
            else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0)
                --depth;
            else if (c == QLatin1Char(',') && depth == 0) {
                out.append(m_s.mid(start, m_i - start).trimmed());
                start = m_i + 1;
            } else if (c == QLatin1Char(')')) {
                const QString last = m_s.mid(start, m_i - start).trimmed();
                if (!last.isEmpty() || !out.isEmpty())
                    out.append(last);
                ++m_i;
                return out;
            }
        }
        fail(QStringLiteral("fehlende schließende Klammer"));
    }

    // Ends the evaluation unless exactly n arguments were given; builtin() calls it before it
    // indexes the list.
    void need(const QString &name, const QVariantList &args, int n)
    {
        if (args.size() != n)
            fail(QStringLiteral("%1 erwartet %2 Argumente").arg(name).arg(n));
    }

    double num(const QVariant &v)
    {
        bool ok = false;
        const double d = toNumber(v, &ok);
        if (!ok)
            fail(QStringLiteral("\"%1\" ist keine Zahl").arg(displayText(v)));
        return d;
    }

    // Does not fail: what cannot be read comes back invalid, which formatDateTime() shows as an
    // empty text. Texts are tried as ISO first, then as dd.MM.yyyy.
    static QDateTime toDateTime(const QVariant &v)
    {
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime();
        if (isNumber(v)) {
            const double d = v.toDouble();
            // floor() and not a cast, so the time part is not negative before the start day: -0.25
            // gives day -1 and 0.75 of a day, 18:00 on 1899-12-29.
            const qint64 days = qint64(std::floor(d));
            return QDateTime(QDate(1899, 12, 30).addDays(days),
                             QTime(0, 0).addMSecs(int(std::llround((d - days) * 86400000.0))));
        }
        QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODate);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(v.toString(), QStringLiteral("dd.MM.yyyy"));
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        return dt;
    }

    // f must be in upper case. nullopt means "not a built-in" and lets the scope try; a known name
    // with the wrong number of arguments is an error instead, except for Date, Time and Now, which
    // are passed on when given arguments.
    std::optional<QVariant> builtin(const QString &f, const QVariantList &a)
    {
        if (f == QLatin1String("IIF")) {
            need(f, a, 3);
            return truth(a[0]) ? a[1] : a[2];
        }
        if (f == QLatin1String("FORMATFLOAT")) {
            need(f, a, 2);
            return formatFloat(a[0].toString(), num(a[1]));
        }
        if (f == QLatin1String("FORMATDATETIME")) {
            need(f, a, 2);
            return formatDateTime(a[0].toString(), toDateTime(a[1]));
        }
        if (f == QLatin1String("UPPERCASE") || f == QLatin1String("ANSIUPPERCASE")) {
            need(f, a, 1);
            return displayText(a[0]).toUpper();
        }
        if (f == QLatin1String("LOWERCASE") || f == QLatin1String("ANSILOWERCASE")) {
            need(f, a, 1);
            return displayText(a[0]).toLower();
        }
        if (f == QLatin1String("TRIM")) {
            need(f, a, 1);
            return displayText(a[0]).trimmed();
        }
        if (f == QLatin1String("LENGTH")) {
            need(f, a, 1);
            return qlonglong(displayText(a[0]).size());
        }
        if (f == QLatin1String("COPY")) {
            need(f, a, 3);
            // Positions count from 1, as in Pascal: Copy('Rechnung', 2, 3) gives "ech". A start
            // outside the text or a count below 1 gives an empty text; a count past the end gives
            // the rest.
            const qlonglong from = qlonglong(num(a[1])), count = qlonglong(num(a[2]));
            const QString s = displayText(a[0]);
            if (from < 1 || count <= 0 || from > s.size())
                return QString();
            return s.mid(from - 1, count);
        }
        if (f == QLatin1String("POS")) {
            need(f, a, 2);
            // The part sought comes first. indexOf() gives -1 when nothing is found, so the + 1
            // yields both the position from 1 and 0 for "not found".
            return qlonglong(displayText(a[1]).indexOf(displayText(a[0])) + 1);
        }
        if (f == QLatin1String("INTTOSTR") || f == QLatin1String("FLOATTOSTR") || f == QLatin1String("VARTOSTR")) {
            need(f, a, 1);
            return displayText(a[0]);
        }
        if (f == QLatin1String("STRTOINT")) {
            need(f, a, 1);
            bool ok = false;
            const qlonglong v = displayText(a[0]).trimmed().toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("\"%1\" ist keine ganze Zahl").arg(displayText(a[0])));
            return v;
        }
        if (f == QLatin1String("STRTOFLOAT")) {
            need(f, a, 1);
            return num(a[0].toString());
        }
        if (f == QLatin1String("ROUND")) {
            need(f, a, 1);
            // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Trunc below drops the
            // fraction instead, so -2.7 gives -2.
            return qlonglong(std::llround(num(a[0])));
        }
        if (f == QLatin1String("TRUNC") || f == QLatin1String("INT")) {
            need(f, a, 1);
            return qlonglong(std::trunc(num(a[0])));
        }
        if (f == QLatin1String("ABS")) {
            need(f, a, 1);
            // An integer stays one; other values, numeric texts included, become a Double.
            return isInteger(a[0]) ? QVariant(std::llabs(a[0].toLongLong())) : QVariant(std::fabs(num(a[0])));
        }
        if (f == QLatin1String("MIN") || f == QLatin1String("MAX")) {
            need(f, a, 2);
            // Uses the rules of "<", so a number and a numeric text compare as numbers. The chosen
            // argument is returned with its own type; of two equal ones Min takes the second and
            // Max the first.
            const bool firstLess = compare(a[0], a[1]) < 0;
            return (f == QLatin1String("MIN")) == firstLess ? a[0] : a[1];
        }
        if (f == QLatin1String("DATE") && a.isEmpty())
            return QDate::currentDate();
        // Returned as text, unlike Date and Now, so + joins it to its neighbour.
        if (f == QLatin1String("TIME") && a.isEmpty())
            return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        if (f == QLatin1String("NOW") && a.isEmpty())
            return QDateTime::currentDateTime();
        if (f == QLatin1String("DATETOSTR")) {
            need(f, a, 1);
            // This is a pattern of formatDateTime(), where "mm" is the month; a Qt format would
            // need "MM".
            return formatDateTime(QStringLiteral("dd.mm.yyyy"), toDateTime(a[0]));
        }
        if (f == QLatin1String("DATETIMETOSTR")) {
            need(f, a, 1);
            return formatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), toDateTime(a[0]));
        }
        return std::nullopt;
    }

    QString m_s;
    // Held by reference, so the scope must outlive the parser; evaluate() keeps the parser local.
    Scope &m_scope;
    // The cursor: index of the first character not yet read. Going back is done by restoring it,
    // as for a declined aggregate.
    int m_i = 0;
};

} // namespace

// No parser exception for a bad expression reaches the caller; the value is then invalid and the
// error names the expression. Each call has its own Parser, so a nested evaluation does not
// disturb the outer cursor.
Evaluation evaluate(const QString &expression, Scope &scope)
{
    try {
        Parser p(expression, scope);
        return {p.parseAll(), {}};
    } catch (const EvalError &e) {
        // Both texts go into one arg() call, which fills the places in one pass; a "%2" inside the
        // expression is thus not replaced.
        return {QVariant(), QStringLiteral("Ausdruck \"%1\": %2").arg(expression, e.text)};
    }
}

// The German text of a value, without a format; null gives an empty text. Joins, text comparisons
// and the text built-ins use it too, so a change here also changes what expressions yield.
QString displayText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits hide the binary rounding of a Double: 0.1 + 0.2 shows as 0,3.
        // toNumber() reads the decimal comma back.
        QString s = QString::number(value.toDouble(), 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of midnight is taken as "no time", so such a value looks like a plain date.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

// Copies the text and replaces each [expression] by its value, through format if one is given and
// displayText() otherwise. errors may be null. A failed part does not stop the others.
QString expandText(const QString &text, Scope &scope, QStringList *errors,
                   const std::function<QString(const QVariant &)> &format)
{
    QString out;
    out.reserve(text.size());
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            out += c;
            ++i;
            continue;
        }
        // Find the matching bracket, skipping quoted texts.
        int depth = 0;
        int j = i;
        QChar quote;
        // Starts on the opening bracket, so depth is at least 1 when the first "]" is met. Quotes
        // matter only inside brackets; an apostrophe in the plain text has no effect.
        for (; j < n; ++j) {
            const QChar d = text.at(j);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                continue;
            }
            if (d == QLatin1Char('\'') || d == QLatin1Char('"'))
                quote = d;
            else if (d == QLatin1Char('['))
                ++depth;
            else if (d == QLatin1Char(']') && --depth == 0)
                break;
        }
        // Without a closing bracket the rest is copied as it stands, including any complete
        // brackets further on.
        if (j >= n) {
            out += text.mid(i);
            break;
        }
        QString inner = text.mid(i + 1, j - i - 1);
        // Brackets inside an expression are expressions themselves.
        if (inner.contains(QLatin1Char('[')))
            inner = expandText(inner, scope, errors, {});
        const Evaluation e = evaluate(inner, scope);
        if (!e.ok()) {
            if (errors)
                errors->append(e.error);
            // The original text stays visible in the report, brackets included. A failed inner
            // bracket stays in the outer expression and makes that fail too, so both add an error.
            out += text.mid(i, j - i + 1);
        } else {
            out += format ? format(e.value) : displayText(e.value);
        }
        i = j + 1;
    }
    return out;
}

// Patterns use the point for decimals and the comma for grouping; the output has them the German
// way round. 1234.5 with "#,##0.00" gives "1.234,50".
QString formatFloat(const QString &format, double value)
{
    // Sections for positive;negative;zero
    const QStringList sections = format.split(QLatin1Char(';'));
    QString fmt = sections.value(0);
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        fmt = sections.at(1);
        // The negative section brings its own sign, so the value is made positive: -3 with
        // "0.00;(0.00)" gives "(3,00)". An empty section falls back to the first.
        value = -value;
    } else if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty()) {
        fmt = sections.at(2);
    }
    // Literal prefix and suffix around the number pattern
    static const QRegularExpression re(QStringLiteral("^([^#0,.]*)([#0,.]+)(.*)$"));
    const auto m = re.match(fmt);
    // A section without digit places is plain text and returned as it is, for example "-" as the
    // zero section.
    if (!m.hasMatch())
        return fmt;
    const QString pattern = m.captured(2);
    const int dot = int(pattern.indexOf(QLatin1Char('.')));
    const QString intPart = dot >= 0 ? pattern.left(dot) : pattern;
    const QString fracPart = dot >= 0 ? pattern.mid(dot + 1) : QString();
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));
    // The position of the comma does not matter: one anywhere in the integer part groups by
    // thousands.
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));

    // Round to the most places allowed, then drop zeros down to the fewest: with "0.0#", 2.5
    // becomes "2.50" and then "2,5".
    QString s = QString::number(std::fabs(value), 'f', maxFrac);
    QString ip = s, fp;
    if (const int d = int(s.indexOf(QLatin1Char('.'))); d >= 0) {
        ip = s.left(d);
        fp = s.mid(d + 1);
    }
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // With no 0 before the point, the leading zero goes: 0.5 with "#.00" gives ",50". If nothing
    // at all is left, as for 0 with "#", the test further down puts one 0 back.
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (thousands) {
        // From the right, so an inserted point does not shift the places still to come; k > 0
        // prevents a leading point.
        for (int k = int(ip.size()) - 3; k > 0; k -= 3)
            ip.insert(k, QLatin1Char('.'));
    }
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char(',') + fp;
    if (out.isEmpty())
        out = QStringLiteral("0");
    // No minus if the value rounds to zero: with two places the limit is 0.005, so -0.004 gives
    // "0,00" and not "-0,00".
    const bool negative = value < 0 && std::fabs(value) >= std::pow(10.0, -maxFrac) / 2;
    return m.captured(1) + (negative ? QStringLiteral("-") : QString()) + out + m.captured(3);
}

// Formats by runs of letters, in either case, and copies other characters. Month and day names are
// fixed German texts and do not follow the system's locale.
QString formatDateTime(const QString &format, const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    static const QStringList months = {QStringLiteral("Januar"), QStringLiteral("Februar"), QStringLiteral("März"),
                                       QStringLiteral("April"), QStringLiteral("Mai"), QStringLiteral("Juni"),
                                       QStringLiteral("Juli"), QStringLiteral("August"), QStringLiteral("September"),
                                       QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")};
    static const QStringList days = {QStringLiteral("Montag"), QStringLiteral("Dienstag"), QStringLiteral("Mittwoch"),
                                     QStringLiteral("Donnerstag"), QStringLiteral("Freitag"), QStringLiteral("Samstag"),
                                     QStringLiteral("Sonntag")};
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool lastWasHour = false;
    int i = 0;
    const int n = int(format.size());
    // Length of the run of c from i on; c must be in lower case.
    auto run = [&](QChar c) {
        int k = i;
        while (k < n && format.at(k).toLower() == c)
            ++k;
        return k - i;
    };
    while (i < n) {
        const QChar c = format.at(i);
        const QChar l = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = int(format.indexOf(c, i + 1));
            // Quoted text is copied without its quotes; if the closing quote is absent, it reaches
            // to the end of the format.
            out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const int len = run(l);
        if (l == QLatin1Char('y')) {
            out += len <= 2 ? QString::asprintf("%02d", d.year() % 100) : QString::number(d.year());
        } else if (l == QLatin1Char('m')) {
            // One or two m after an hour are minutes: in "dd.mm.yyyy hh:mm" the first "mm" is the
            // month, the second the minute. Three or more are a month name in either place.
            if (lastWasHour && len <= 2)
                out += len == 2 ? QString::asprintf("%02d", t.minute()) : QString::number(t.minute());
            else if (len >= 4)
                out += months.at(d.month() - 1);
            else if (len == 3)
                out += months.at(d.month() - 1).left(3);
            else
                out += len == 2 ? QString::asprintf("%02d", d.month()) : QString::number(d.month());
        } else if (l == QLatin1Char('d')) {
            if (len >= 4)
                out += days.at(d.dayOfWeek() - 1);
            else if (len == 3)
                out += days.at(d.dayOfWeek() - 1).left(2);
            else
                out += len == 2 ? QString::asprintf("%02d", d.day()) : QString::number(d.day());
        } else if (l == QLatin1Char('h')) {
            out += len >= 2 ? QString::asprintf("%02d", t.hour()) : QString::number(t.hour());
        } else if (l == QLatin1Char('n')) {
            out += len >= 2 ? QString::asprintf("%02d", t.minute()) : QString::number(t.minute());
        } else if (l == QLatin1Char('s')) {
            out += len >= 2 ? QString::asprintf("%02d", t.second()) : QString::number(t.second());
        } else {
            out += c;
            i += 1;
            continue;
        }
        // An m leaves the flag alone and other format letters set it anew. Separators never get
        // here, so the ":" in "hh:mm" does not clear it.
        if (l != QLatin1Char('m'))
            lastWasHour = l == QLatin1Char('h');
        i += len;
    }
    return out;
}

// Shows a value by the format of its kind. A null value, an empty format, an unknown kind or a
// value that does not fit the kind falls back to displayText(), so this reports no error.
QString applyDisplayFormat(const QString &kind, const QString &format, const QVariant &value)
{
    if (!value.isValid() || value.isNull() || format.isEmpty())
        return displayText(value);
    bool ok = false;
    if (kind == QLatin1String("fkNumeric")) {
        const double v = toNumber(value, &ok);
        if (!ok)
            return displayText(value);
        // Two notations are accepted: printf style such as "%2.2n", and otherwise a formatFloat()
        // pattern. The width before the point is matched but has no effect.
        static const QRegularExpression printf(QStringLiteral("^%(\\d*)(?:\\.(\\d+))?([dfngem])$"));
        const auto m = printf.match(format);
        if (!m.hasMatch())
            return formatFloat(format, v);
        const QChar type = m.captured(3).at(0);
        // Two decimals when none are given; "%d" and "%g" do not use the precision.
        const int prec = m.captured(2).isEmpty() ? 2 : m.captured(2).toInt();
        if (type == QLatin1Char('d'))
            return QString::number(qlonglong(std::llround(v)));
        if (type == QLatin1Char('g')) {
            QString s = QString::number(v, 'g', 15);
            return s.replace(QLatin1Char('.'), QLatin1Char(','));
        }
        // Builds a grouped pattern with prec fixed places: "%2.2n" becomes "#,##0.00" and shows
        // 1234.5 as "1.234,50"; "%2.2m" adds the euro sign.
        if (type == QLatin1Char('n') || type == QLatin1Char('m'))
            return formatFloat(QStringLiteral("#,##0.") + QString(prec, QLatin1Char('0')), v)
                + (type == QLatin1Char('m') ? QStringLiteral(" €") : QString());
        QString s = QString::number(v, 'f', prec);
        return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    if (kind == QLatin1String("fkDateTime")) {
        QDateTime dt;
        if (value.typeId() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else
            dt = QDateTime::fromString(value.toString(), Qt::ISODate);
        return dt.isValid() ? formatDateTime(format, dt) : displayText(value);
    }
    if (kind == QLatin1String("fkBoolean")) {
        // The text for false comes first: "Nein,Ja" shows True as "Ja". Without exactly two parts
        // the value appears as True or False.
        const QStringList parts = format.split(QLatin1Char(','));
        if (parts.size() == 2)
            return truth(value) ? parts.at(1) : parts.at(0);
    }
    return displayText(value);
}

} // namespace zk::report
