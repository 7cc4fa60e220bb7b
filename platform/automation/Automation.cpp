/*
 * Provides late-bound access to objects of other programs. Arguments and results travel as
 * Variant, a tagged value whose conversions throw Error on a type conflict. A Member names the
 * target by dispatch id, name or slot, and the convenience methods of Object all funnel into
 * invoke, which concrete objects implement. Objects are obtained through providers registered
 * under a program id, and Collection wraps an object that has a count and an item member.
 */
#include "platform/automation/Automation.h"

#include "platform/ui/Dialogs.h"

#include <QHash>

namespace zk::automation {

// A null pointer leaves the default value in place, so this constructor does not produce an object
// variant without an object. describe relies on that when it calls name() unchecked.
Variant::Variant(ObjectPtr value)
{
    if (value)
        m_value = std::move(value);
}

// Marks an argument as left out, which is different from an empty one: toInt turns Empty into 0,
// while an omitted value makes each of the conversions throw.
Variant Variant::omitted()
{
    Variant v;
    v.m_value = OmittedTag{};
    return v;
}

// The enumerators of Kind must stand in the same order as the alternatives of m_value, because the
// index is cast directly.
Variant::Kind Variant::kind() const
{
    return static_cast<Kind>(m_value.index());
}

bool Variant::toBool() const
{
    switch (kind()) {
    case Kind::Bool:
        return std::get<bool>(m_value);
    case Kind::Int:
        return std::get<qint64>(m_value) != 0;
    case Kind::Double:
        return std::get<double>(m_value) != 0.0;
    case Kind::Empty:
        return false;
    // Accepts true and false in any case, or a number: " 2 " is true and "0" is false. Other text,
    // including an empty string, falls through to the throw.
    case Kind::String: {
        const QString s = std::get<QString>(m_value).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok)
            return d != 0.0;
        break;
    }
    default:
        break;
    }
    throw Error(QStringLiteral("Typkonflikt: %1 ist kein Wahrheitswert.").arg(describe()));
}

qint64 Variant::toInt() const
{
    switch (kind()) {
    case Kind::Bool:
        return std::get<bool>(m_value) ? -1 : 0; // VARIANT_TRUE
    case Kind::Int:
        return std::get<qint64>(m_value);
    case Kind::Double:
        // Rounds to the nearest whole number instead of cutting off: 2.7 becomes 3. Numeric
        // strings take the same route, so "2.7" also gives 3.
        return qRound64(std::get<double>(m_value));
    case Kind::Empty:
        return 0;
    case Kind::String: {
        bool ok = false;
        const double d = std::get<QString>(m_value).trimmed().toDouble(&ok);
        if (ok)
            return qRound64(d);
        break;
    }
    default:
        break;
    }
    throw Error(QStringLiteral("Typkonflikt: %1 ist keine Zahl.").arg(describe()));
}

double Variant::toDouble() const
{
    switch (kind()) {
    case Kind::Double:
        return std::get<double>(m_value);
    case Kind::Int:
    case Kind::Bool:
    case Kind::Empty:
        // Goes through toInt so that both conversions agree: True gives -1.0 and Empty gives 0.0.
        return double(toInt());
    case Kind::String: {
        bool ok = false;
        const double d = std::get<QString>(m_value).trimmed().toDouble(&ok);
        if (ok)
            return d;
        break;
    }
    default:
        break;
    }
    throw Error(QStringLiteral("Typkonflikt: %1 ist keine Zahl.").arg(describe()));
}

QString Variant::toString() const
{
    switch (kind()) {
    case Kind::Empty:
        return {};
    case Kind::Bool:
        return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Int:
        return QString::number(std::get<qint64>(m_value));
    case Kind::Double:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 comes out as "0.3".
        return QString::number(std::get<double>(m_value), 'g', 15);
    case Kind::String:
        return std::get<QString>(m_value);
    default:
        break;
    }
    throw Error(QStringLiteral("Typkonflikt: %1 ist kein Text.").arg(describe()));
}

ObjectPtr Variant::toObject() const
{
    // Empty stands for no object, so callers have to expect a null pointer. Any other kind that is
    // not an object throws.
    if (kind() == Kind::Empty)
        return nullptr;
    if (kind() == Kind::Object)
        return std::get<ObjectPtr>(m_value);
    throw Error(QStringLiteral("Typkonflikt: %1 ist kein Objekt.").arg(describe()));
}

QString Variant::describe() const
{
    switch (kind()) {
    case Kind::Empty:
        return QStringLiteral("nothing");
    case Kind::Omitted:
        return QStringLiteral("~");
    case Kind::String: {
        QString s = std::get<QString>(m_value);
        // Backslashes are doubled first; in the reverse order the backslash added before a quote
        // would be doubled as well.
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    case Kind::Object:
        return QLatin1Char('@') + std::get<ObjectPtr>(m_value)->name();
    // Only kinds that toString can convert may arrive here. toString calls describe for its error
    // text, so a kind handled by neither would recurse without end.
    default:
        return toString();
    }
}

// Kind and value must both match, without conversion: the integer 1 and the double 1.0 are not
// equal.
bool Variant::operator==(const Variant &other) const
{
    return m_value == other.m_value;
}

QString callKindName(CallKind kind)
{
    switch (kind) {
    case CallKind::Get:
        return QStringLiteral("get");
    case CallKind::Put:
        return QStringLiteral("put");
    case CallKind::Call:
        break;
    }
    return QStringLiteral("call");
}

Member Member::dispId(qint32 id)
{
    Member m;
    m.m_type = Type::DispId;
    m.m_id = id;
    return m;
}

Member Member::name(const QString &name)
{
    Member m;
    m.m_type = Type::Name;
    m.m_name = name;
    return m;
}

Member Member::slot(int slot)
{
    Member m;
    m.m_type = Type::Slot;
    m.m_id = slot;
    return m;
}

QString Member::describe() const
{
    switch (m_type) {
    case Type::DispId:
        // The cast to unsigned gives negative ids their eight-digit form: -4 becomes 0xFFFFFFFC.
        // toUpper applies only to the digits, so the x stays small.
        return QLatin1String("0x") + QStringLiteral("%1").arg(quint32(m_id), 8, 16, QLatin1Char('0')).toUpper();
    case Type::Name:
        return m_name;
    case Type::Slot:
        break;
    }
    return QLatin1Char('#') + QString::number(m_id);
}

bool Member::operator==(const Member &other) const
{
    // Dispatch ids and slots share m_id, so the type is compared first; otherwise slot 3 would
    // equal dispatch id 3.
    if (m_type != other.m_type)
        return false;
    if (m_type == Type::Name)
        return m_name.compare(other.m_name, Qt::CaseInsensitive) == 0; // as GetIDsOfNames
    return m_id == other.m_id;
}

// toStdString encodes as UTF-8, so what() returns UTF-8 bytes, umlauts included.
Error::Error(const QString &text) : std::runtime_error(text.toStdString()) {}

Object::~Object() = default;

QString Object::name() const
{
    return QStringLiteral("object");
}

Variant Object::get(qint32 dispId, const Args &args)
{
    return invoke(Member::dispId(dispId), CallKind::Get, args);
}

void Object::put(qint32 dispId, const Variant &value)
{
    invoke(Member::dispId(dispId), CallKind::Put, {value});
}

void Object::put(qint32 dispId, const Args &index, const Variant &value)
{
    // The new value goes last, behind the indexes: index {2} and value "A" arrive at invoke as {2,
    // "A"}. An implementation of an indexed put has to take its arguments apart in that order.
    Args args = index;
    args.append(value);
    invoke(Member::dispId(dispId), CallKind::Put, args);
}

Variant Object::call(qint32 dispId, const Args &args)
{
    return invoke(Member::dispId(dispId), CallKind::Call, args);
}

Variant Object::getByName(const QString &name, const Args &args)
{
    return invoke(Member::name(name), CallKind::Get, args);
}

Variant Object::callByName(const QString &name, const Args &args)
{
    return invoke(Member::name(name), CallKind::Call, args);
}

Variant Object::callSlot(int slot, const Args &args)
{
    return invoke(Member::slot(slot), CallKind::Call, args);
}

// Turns a missing interface into an exception, so code after the call can count on the support.
void Object::require(const QString &iid)
{
    if (!supports(iid))
        throw Error(QStringLiteral("Schnittstelle nicht unterstützt: %1").arg(iid));
}

Collection::Collection(ObjectPtr object, Member count, Member item, CallKind itemKind)
    : m_object(std::move(object)), m_count(std::move(count)), m_item(std::move(item)), m_itemKind(itemKind)
{
    // Checked once here, so count and item can use m_object without testing it. This is also where
    // an empty Variant passed to from ends up, since toObject turns it into a null pointer.
    if (!m_object)
        throw Error(QStringLiteral("Objektvariable nicht festgelegt."));
}

Collection Collection::from(const Variant &value)
{
    return Collection(value.toObject());
}

int Collection::count() const
{
    return int(m_object->invoke(m_count, CallKind::Get, {}).toInt());
}

ObjectPtr Collection::item(const Variant &index) const
{
    // m_itemKind decides whether the member is read as a property or called as a method. The index
    // is passed on as given, so its first value is whatever the object itself uses. An empty
    // result becomes a null pointer.
    return m_object->invoke(m_item, m_itemKind, {index}).toObject();
}

Provider::~Provider() = default;

namespace {

// A local static is built on first use, so providers can be registered even during static
// initialisation. The map holds plain pointers and deletes none of them; a provider must live as
// long as its entry.
QHash<QString, Provider *> &registry()
{
    static QHash<QString, Provider *> providers;
    return providers;
}

QString key(const QString &progId)
{
    return progId.toLower();
}

} // namespace

// Returns the previous entry so that a caller can put it back later. This also works if there was
// none, because registering a null pointer removes the entry.
Provider *registerProvider(const QString &progId, Provider *provider)
{
    Provider *previous = registry().value(key(progId));
    if (provider)
        registry().insert(key(progId), provider);
    else
        registry().remove(key(progId));
    return previous;
}

Provider *provider(const QString &progId)
{
    return registry().value(key(progId));
}

// Only tells whether a provider is registered for the id; nothing is started or contacted.
bool isAvailable(const QString &progId)
{
    return provider(progId) != nullptr;
}

ObjectPtr activeObject(const QString &progId)
{
    Provider *p = provider(progId);
    return p ? p->activeObject(progId) : nullptr;
}

ObjectPtr createObject(const QString &progId)
{
    Provider *p = provider(progId);
    return p ? p->createObject(progId) : nullptr;
}

QString unavailableText(const QString &progId)
{
    // Lower-cased like the registry keys, so the prefixes match in any spelling. An id with
    // neither prefix gets the first program name, so another program needs a branch of its own.
    const QString id = progId.toLower();
    QString program = QStringLiteral("Autodesk Inventor");
    if (id.startsWith(QLatin1String("sldworks.")))
        program = QStringLiteral("SolidWorks");
    else if (id.startsWith(QLatin1String("solidedge.")))
        program = QStringLiteral("Solid Edge");
    return program + QStringLiteral(" ist auf diesem Rechner nicht verfügbar.");
}

// Meant as a guard before automation work: on false the user has already seen the message, and the
// caller can simply return.
bool checkAvailable(QWidget *parent, const QString &progId)
{
    if (isAvailable(progId))
        return true;
    ui::error(parent, unavailableText(progId));
    return false;
}

void showError(QWidget *parent, const Error &error)
{
    ui::error(parent, error.text());
}

} // namespace zk::automation
