/*
 * Turns a line-based script into programs, objects and answer rules, then plays the automation
 * server for the code under test. The constructor parses the whole script before it registers the
 * shared state as provider, so a malformed script leaves nothing registered. Objects handed out
 * carry just a name and a weak reference, and pass member calls on to the shared state. There a
 * call is logged, shown to the observer and answered from the stored values, the rules or the
 * defaults, in that order. Puts and `then` outcomes write to that store; later gets and file names
 * taken from members read it.
 */
#include "tests/support/automationstandin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <stdexcept>

namespace zk::test {

using zk::automation::Args;
using zk::automation::CallKind;
using zk::automation::Error;
using zk::automation::Member;
using zk::automation::ObjectPtr;
using zk::automation::Variant;

namespace {

// The quoted flag keeps text apart from syntax: a quoted "True" or ")" stays plain text, while the
// bare word is a value or punctuation.
struct Token
{
    QString text;
    bool quoted = false;
};

// Splits a line into bare words, quoted texts and the single characters ( ) and comma. `call
// Open("a,b", 2)` gives `call`, `Open`, `(`, the quoted text a,b, then `,`, `2` and `)`. Operators
// are not split off by themselves: `= 5` is two tokens, `=5` is one.
QList<Token> tokenize(const QString &line)
{
    QList<Token> tokens;
    int i = 0;
    while (i < line.size()) {
        const QChar c = line.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('"')) {
            QString text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const QChar ch = line.at(i++);
                // A backslash takes the next character literally whatever it is, so \" does not
                // end the text and \n yields a plain n.
                if (ch == QLatin1Char('\\') && i < line.size()) {
                    text += line.at(i++);
                } else if (ch == QLatin1Char('"')) {
                    closed = true;
                    break;
                } else {
                    text += ch;
                }
            }
            if (!closed)
                throw std::runtime_error("unterminated text");
            tokens.append({text, true});
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',')) {
            tokens.append({QString(c), false});
            ++i;
        } else {
            int j = i;
            while (j < line.size() && !line.at(j).isSpace() && line.at(j) != QLatin1Char('(')
                   && line.at(j) != QLatin1Char(')') && line.at(j) != QLatin1Char(',')
                   && line.at(j) != QLatin1Char('"'))
                ++j;
            tokens.append({line.mid(i, j - i), false});
            i = j;
        }
    }
    return tokens;
}

// The form of the word decides the kind of member, tested from the most specific to the least:
// `#7` is slot 7, `0x10` and `16` are the same dispatch id, and what is no number becomes a name.
Member parseMember(const QString &text)
{
    bool ok = false;
    if (text.startsWith(QLatin1Char('#'))) {
        const int slot = text.mid(1).toInt(&ok);
        if (!ok)
            throw std::runtime_error("bad slot");
        return Member::slot(slot);
    }
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Read as unsigned first, so ids with the top bit set fit: 0xFFFFFFFF becomes -1 rather
        // than failing the conversion.
        const qint32 id = qint32(text.mid(2).toUInt(&ok, 16));
        if (!ok)
            throw std::runtime_error("bad dispatch id");
        return Member::dispId(id);
    }
    const qint32 id = text.toInt(&ok);
    if (ok)
        return Member::dispId(id);
    return Member::name(text);
}

// A matcher for one argument: a value or any.
struct ArgPattern
{
    bool any = false;
    Variant value;
};

// One parsed get, put or call line: the object, kind, member and argument patterns decide whether
// it applies, the other fields what happens then.
struct Rule
{
    QString object;
    CallKind kind = CallKind::Get;
    Member member;
    // False when the line has no parentheses, which accepts whatever arguments come. An empty pair
    // `()` sets it and so matches only a call without arguments.
    bool hasArgs = false;
    QList<ArgPattern> args;
    bool restAny = false;
    bool hasResult = false;
    Variant result;
    bool fails = false;
    QString error;
    // Unresolved file specs, since `$1` depends on the call. A leading quote character marks a
    // literal path; see parseLine() and writeFile().
    QStringList files;
    // A value to store for another member once the rule has matched. It is parsed along with the
    // script, not at the time of the call.
    struct Then
    {
        QString object;
        Member member;
        Variant value;
    };
    QList<Then> thens;

    bool matches(const QString &obj, CallKind k, const Member &m, const Args &callArgs) const
    {
        if (obj != object || k != kind || !(m == member))
            return false;
        if (!hasArgs)
            return true;
        // With `...` the patterns are a minimum: `(1, ...)` accepts one argument or more. Without
        // it the counts must be equal. Either way the loop below can index callArgs up to
        // args.size().
        if (restAny ? callArgs.size() < args.size() : callArgs.size() != args.size())
            return false;
        for (int i = 0; i < args.size(); ++i) {
            if (!args[i].any && !(args[i].value == callArgs[i]))
                return false;
        }
        return true;
    }
};

QString argsText(const Args &args)
{
    QStringList parts;
    for (const Variant &a : args)
        parts << a.describe();
    return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

// Builds the text under which a value is stored, such as `doc 0x03000201()`. Puts, gets, `then`
// outcomes and file specs must all build it here to meet on the same entry. The member's text is
// lowered, so names differing in case share an entry; the object name keeps its case.
QString storeKey(const QString &object, const Member &member, const Args &index)
{
    return object + QLatin1Char(' ') + member.describe().toLower() + argsText(index);
}

} // namespace

class StandInObject;

// Must be owned by a shared_ptr, because objectNamed() gives each new object a weak reference
// taken from weak_from_this().
struct AutomationStandIn::Impl : public zk::automation::Provider, public std::enable_shared_from_this<AutomationStandIn::Impl>
{
    struct Program
    {
        QString progId;
        QString object;
        bool running = false;
    };

    QList<Program> programs;
    // The provider each identifier had before, keyed by the lowered ProgID; the destructor
    // registers these again.
    QHash<QString, zk::automation::Provider *> previous;
    QHash<QString, std::shared_ptr<StandInObject>> objects;
    // A missing entry and an empty list differ: without an entry supports() grants everything,
    // with an empty list nothing.
    QHash<QString, QStringList> interfaces;
    QList<Rule> rules;
    QHash<QString, Variant> store;
    QStringList calls;
    std::function<void(const QString &)> observer;

    ObjectPtr objectNamed(const QString &name);
    Variant parseValue(const Token &token);
    void parseLine(const QString &line);
    Variant invoke(const QString &object, const Member &member, CallKind kind, const Args &args);
    void writeFile(const QString &spec, const Args &args);

    // Ignores case and returns the first match, so a second line for the same ProgID has no effect
    // here. The pointer refers into the list and holds only until another program is appended.
    Program *program(const QString &progId)
    {
        for (Program &p : programs) {
            if (p.progId.compare(progId, Qt::CaseInsensitive) == 0)
                return &p;
        }
        return nullptr;
    }

    // Logged before the lookup, so attempts that find nothing show up too. An unknown program and
    // one not running both give null.
    ObjectPtr activeObject(const QString &progId) override
    {
        calls << QStringLiteral("GetActiveObject ") + progId;
        Program *p = program(progId);
        return p && p->running ? objectNamed(p->object) : nullptr;
    }

    // An unknown ProgID throws instead of giving null. Otherwise the program counts as running
    // from here on, so a later activeObject() returns this same object. One already running is
    // accepted as well.
    ObjectPtr createObject(const QString &progId) override
    {
        calls << QStringLiteral("CreateObject ") + progId;
        Program *p = program(progId);
        if (!p)
            throw Error(QStringLiteral("Klasse nicht registriert: ") + progId);
        p->running = true;
        return objectNamed(p->object);
    }
};

// Keeps no state of its own beyond the name; answers, interfaces and log entries live in the Impl.
class StandInObject : public zk::automation::Object
{
public:
    StandInObject(std::weak_ptr<AutomationStandIn::Impl> owner, QString name)
        : m_owner(std::move(owner)), m_name(std::move(name))
    {
    }

    Variant invoke(const Member &member, CallKind kind, const Args &args) override
    {
        return owner()->invoke(m_name, member, kind, args);
    }

    bool supports(const QString &iid) override
    {
        // Holding the shared pointer for the whole method keeps the Impl, and so the iterator
        // below, alive until the return.
        const std::shared_ptr<AutomationStandIn::Impl> o = owner();
        o->calls << QLatin1Char('@') + m_name + QStringLiteral(" query ") + iid.toUpper();
        const auto it = o->interfaces.constFind(m_name);
        if (it == o->interfaces.constEnd())
            return true;
        // parseLine() stores the identifiers in upper case, so the comparison needs the same form.
        return it->contains(iid.toUpper());
    }

    QString name() const override { return m_name; }

private:
    // The weak reference avoids a cycle, since the Impl itself owns the objects. It also lets a
    // call made after the Impl has gone fail with an error.
    std::shared_ptr<AutomationStandIn::Impl> owner() const
    {
        std::shared_ptr<AutomationStandIn::Impl> o = m_owner.lock();
        if (!o)
            throw Error(QStringLiteral("Der RPC-Server ist nicht verfügbar."));
        return o;
    }

    std::weak_ptr<AutomationStandIn::Impl> m_owner;
    QString m_name;
};

// Repeated requests for a name give the same instance, so pointers to one scripted object compare
// equal.
ObjectPtr AutomationStandIn::Impl::objectNamed(const QString &name)
{
    auto it = objects.find(name);
    if (it == objects.end())
        it = objects.insert(name, std::make_shared<StandInObject>(weak_from_this(), name));
    return *it;
}

// Quoted text is settled first, so "12" stays text. Among bare words the integer test comes before
// the floating-point one: `12` becomes an integer, `1.5` fails that test and becomes a double. A
// lone `@` is no object and ends as a bad value.
Variant AutomationStandIn::Impl::parseValue(const Token &token)
{
    if (token.quoted)
        return Variant(token.text);
    const QString &t = token.text;
    if (t.startsWith(QLatin1Char('@')) && t.size() > 1)
        return Variant(objectNamed(t.mid(1)));
    if (t == QLatin1String("True"))
        return Variant(true);
    if (t == QLatin1String("False"))
        return Variant(false);
    if (t == QLatin1String("nothing"))
        return Variant();
    if (t == QLatin1String("~"))
        return Variant::omitted();
    bool ok = false;
    const qint64 i = t.toLongLong(&ok);
    if (ok)
        return Variant(i);
    const double d = t.toDouble(&ok);
    if (ok)
        return Variant(d);
    throw std::runtime_error("bad value");
}

// Reads one statement and adds its result to programs, interfaces or rules. The constructor
// catches the runtime_error thrown for a malformed line and adds the line's number and text.
void AutomationStandIn::Impl::parseLine(const QString &line)
{
    const QList<Token> tokens = tokenize(line);
    if (tokens.isEmpty())
        return;
    // Gives a quoted token as an empty string, so text in quotes is never taken for a keyword, and
    // throws when the line is too short.
    auto word = [&](int i) -> QString {
        if (i >= tokens.size())
            throw std::runtime_error("line ends too early");
        return tokens[i].quoted ? QString() : tokens[i].text;
    };
    const QString head = word(0);
    if (head == QLatin1String("running") || head == QLatin1String("creatable")) {
        const QString obj = word(2);
        if (!obj.startsWith(QLatin1Char('@')) || tokens.size() != 3)
            throw std::runtime_error("expected: running|creatable <ProgID> @object");
        programs.append(Program{word(1), obj.mid(1), head == QLatin1String("running")});
        objectNamed(obj.mid(1));
        return;
    }
    if (!head.startsWith(QLatin1Char('@')))
        throw std::runtime_error("a statement starts with running, creatable or @object");
    const QString obj = head.mid(1);
    objectNamed(obj);
    const QString verb = word(1);
    if (verb == QLatin1String("is")) {
        // Further `is` lines for the same object add to its list. The entry is created even when
        // no identifier follows.
        QStringList &list = interfaces[obj];
        for (int i = 2; i < tokens.size(); ++i)
            list << word(i).toUpper();
        return;
    }
    Rule rule;
    rule.object = obj;
    if (verb == QLatin1String("get"))
        rule.kind = CallKind::Get;
    else if (verb == QLatin1String("put"))
        rule.kind = CallKind::Put;
    else if (verb == QLatin1String("call"))
        rule.kind = CallKind::Call;
    else
        throw std::runtime_error("expected is, get, put or call");
    rule.member = parseMember(word(2));
    int i = 3;
    if (i < tokens.size() && !tokens[i].quoted && tokens[i].text == QLatin1String("(")) {
        rule.hasArgs = true;
        ++i;
        while (true) {
            if (i >= tokens.size())
                throw std::runtime_error("unclosed argument list");
            const Token &t = tokens[i++];
            if (!t.quoted && t.text == QLatin1String(")"))
                break;
            // Commas are simply skipped, so `(1 2)` reads the same as `(1, 2)`.
            if (!t.quoted && t.text == QLatin1String(","))
                continue;
            if (!t.quoted && t.text == QLatin1String("..."))
                rule.restAny = true;
            else if (!t.quoted && t.text == QLatin1String("*"))
                rule.args.append(ArgPattern{true, {}});
            else
                rule.args.append(ArgPattern{false, parseValue(t)});
        }
    }
    // Each outcome takes its own tokens and leaves i on the next one, which permits any order. In
    // `= @doc > $1` the first round uses two tokens and the second the other two. Files and `then`
    // parts add up; a repeated `=` replaces the earlier result.
    while (i < tokens.size()) {
        const QString op = word(i++);
        if (op == QLatin1String("=")) {
            if (i >= tokens.size())
                throw std::runtime_error("value missing after =");
            rule.hasResult = true;
            rule.result = parseValue(tokens[i++]);
        } else if (op == QLatin1String("!")) {
            if (i >= tokens.size() || !tokens[i].quoted)
                throw std::runtime_error("error text missing after !");
            rule.fails = true;
            rule.error = tokens[i++].text;
        } else if (op == QLatin1String(">")) {
            if (i >= tokens.size())
                throw std::runtime_error("file missing after >");
            const Token &t = tokens[i++];
            // The tokenizer has removed the quotes, so one is put back in front. Without it
            // writeFile() could not tell the literal path "$1" from the argument $1.
            rule.files << (t.quoted ? QLatin1Char('"') + t.text : t.text);
        } else if (op == QLatin1String("then")) {
            const QString target = word(i);
            const QString member = word(i + 1);
            // After `then` come four tokens: target, member, `=` and value. The last test guards
            // the direct access to tokens[i + 3].
            if (!target.startsWith(QLatin1Char('@')) || word(i + 2) != QLatin1String("=") || i + 3 >= tokens.size())
                throw std::runtime_error("expected: then @object <member> = <value>");
            objectNamed(target.mid(1));
            rule.thens.append(Rule::Then{target.mid(1), parseMember(member), parseValue(tokens[i + 3])});
            i += 4;
        } else {
            throw std::runtime_error("unknown outcome");
        }
    }
    // The order of this list is the order of precedence in invoke().
    rules.append(rule);
}

// Resolves the spec to a path against the arguments of the current call and writes the file,
// replacing an existing one. Each failure throws, which ends the call before its `then` values are
// stored.
void AutomationStandIn::Impl::writeFile(const QString &spec, const Args &args)
{
    QString path;
    if (spec.startsWith(QLatin1Char('"'))) {
        path = spec.mid(1);
    } else if (spec.startsWith(QLatin1Char('$'))) {
        const int dot = spec.indexOf(QLatin1Char('.'));
        // For `$2.Title` the dot is at 2, so one character is taken and n is 2. For `$12` there is
        // no dot and the length -1 takes the rest, giving 12. Something that is no number converts
        // to 0 and is rejected by the range check.
        const int n = spec.mid(1, dot < 0 ? -1 : dot - 1).toInt();
        if (n < 1 || n > args.size())
            throw Error(QStringLiteral("Stand-in: Argument %1 fehlt").arg(n));
        if (dot < 0) {
            path = args[n - 1].toString();
        } else {
            const ObjectPtr o = args[n - 1].toObject();
            if (!o)
                throw Error(QStringLiteral("Stand-in: Argument %1 ist kein Objekt").arg(n));
            // Looks only in the store, so the member must have been put or set by a `then` before;
            // a value that a get rule would give is not found and leaves the path empty.
            path = store.value(storeKey(o->name(), parseMember(spec.mid(dot + 1)), {})).toString();
        }
    }
    if (path.isEmpty())
        throw Error(QStringLiteral("Stand-in: kein Dateiname für ") + spec);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("Datei kann nicht geschrieben werden: ") + path);
    if (path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
        // A picture saved by the server: one white pixel, 24 bits, so readers load it.
        static const unsigned char bitmap[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
                                                 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B,
                                                 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
        file.write(reinterpret_cast<const char *>(bitmap), sizeof bitmap);
        return;
    }
    file.write("stand-in");
}

// Answers every member call. For example, a put with the arguments (1, "a") stores "a" under index
// (1), and a later get with (1) returns it.
Variant AutomationStandIn::Impl::invoke(const QString &object, const Member &member, CallKind kind, const Args &args)
{
    QString record = QLatin1Char('@') + object + QLatin1Char(' ') + zk::automation::callKindName(kind)
                     + QLatin1Char(' ') + member.describe() + argsText(args);
    calls << record;
    // Runs before the store and the rules are consulted, so what the observer changes already
    // counts for this call.
    if (observer)
        observer(record);

    // A stored value wins over any get rule, even one that fails, and the rule's files and `then`
    // parts are not carried out.
    if (kind == CallKind::Get) {
        const auto it = store.constFind(storeKey(object, member, args));
        if (it != store.constEnd())
            return *it;
    }
    for (const Rule &rule : std::as_const(rules)) {
        if (!rule.matches(object, kind, member, args))
            continue;
        // Failing comes first, so a rule with `!` neither writes files nor changes the store.
        if (rule.fails)
            throw Error(rule.error);
        // Files are written before this call's own values are stored, so `$1.<member>` sees what
        // earlier calls have put.
        for (const QString &f : rule.files)
            writeFile(f, args);
        for (const Rule::Then &t : rule.thens)
            store.insert(storeKey(t.object, t.member, {}), t.value);
        // The last argument of a put is the value, those before it are the index and become part
        // of the key.
        if (kind == CallKind::Put && !args.isEmpty())
            store.insert(storeKey(object, member, args.mid(0, args.size() - 1)), args.last());
        return rule.result;
    }
    switch (kind) {
    case CallKind::Get:
        throw Error(QStringLiteral("Mitglied nicht gefunden: @") + object + QLatin1Char(' ') + member.describe());
    case CallKind::Put:
        if (args.isEmpty())
            throw Error(QStringLiteral("Wert fehlt: @") + object + QLatin1Char(' ') + member.describe());
        store.insert(storeKey(object, member, args.mid(0, args.size() - 1)), args.last());
        return {};
    case CallKind::Call:
        break;
    }
    return {};
}

AutomationStandIn::AutomationStandIn(const QString &script) : d(std::make_shared<Impl>())
{
    const QStringList lines = script.split(QLatin1Char('\n'));
    // Blank and comment lines are skipped but still counted, so n + 1 in the error text is the
    // line's place in the script.
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        try {
            d->parseLine(line);
        } catch (const std::runtime_error &e) {
            throw std::runtime_error(QStringLiteral("stand-in script line %1: %2: %3")
                                         .arg(n + 1)
                                         .arg(QString::fromUtf8(e.what()), line)
                                         .toStdString());
        }
    }
    for (const Impl::Program &p : std::as_const(d->programs)) {
        const QString key = p.progId.toLower();
        if (!d->previous.contains(key))
            d->previous.insert(key, zk::automation::registerProvider(p.progId, d.get()));
    }
}

// The providers hold a raw pointer to the Impl, so they are replaced while d still keeps it alive.
AutomationStandIn::~AutomationStandIn()
{
    for (auto it = d->previous.cbegin(); it != d->previous.cend(); ++it)
        zk::automation::registerProvider(it.key(), it.value());
}

QStringList AutomationStandIn::log() const
{
    return d->calls;
}

QStringList AutomationStandIn::log(const QString &object) const
{
    QStringList out;
    // The trailing space keeps `@doc` from also matching records of `@docs`.
    const QString prefix = QLatin1Char('@') + object + QLatin1Char(' ');
    for (const QString &c : d->calls) {
        if (c.startsWith(prefix))
            out << c;
    }
    return out;
}

// Empties the records only; stored values, rules and running states stay.
void AutomationStandIn::clearLog()
{
    d->calls.clear();
}

ObjectPtr AutomationStandIn::object(const QString &name)
{
    return d->objectNamed(name);
}

// Sees values from puts and `then` outcomes, not the results that rules would give.
Variant AutomationStandIn::stored(const QString &object, const Member &member) const
{
    return d->store.value(storeKey(object, member, {}));
}

void AutomationStandIn::onCall(std::function<void(const QString &record)> observer)
{
    d->observer = std::move(observer);
}

// An identifier the script does not name is ignored. Objects already handed out go on answering,
// since invoke() does not look at the running state.
void AutomationStandIn::setRunning(const QString &progId, bool running)
{
    if (Impl::Program *p = d->program(progId))
        p->running = running;
}

} // namespace zk::test
