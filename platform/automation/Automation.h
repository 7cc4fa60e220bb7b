#pragma once
// The object model of the CAD programs' automation servers, as the CAD links
// call it: an object answers get (read a property), put (write one) and call
// (invoke a method), addressed by dispatch id, by name (late binding) or by
// interface slot (early-bound interfaces), with variant arguments and a
// variant result. A refused call throws Error with the server's text.
//
// Objects come from providers, one per program identifier ("ProgID"), kept in
// one registry. Inventor, SolidWorks and Solid Edge have no Linux build, so
// the program itself registers none: "no provider" means "the program is not
// running" and cannot be created. Tests register scripted stand-ins
// (tests/support/automationstandin.h).

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <variant>

class QWidget;

namespace zk::automation {

// Program identifiers the CAD links ask for.
inline constexpr const char *kInventor = "Inventor.Application";
// Inventor's read-only Apprentice server (class CoApprenticeServerComponent).
inline constexpr const char *kApprentice = "Inventor.ApprenticeServer";
inline constexpr const char *kSolidWorks = "SldWorks.Application";
inline constexpr const char *kSolidEdge = "SolidEdge.Application";

class Object;
using ObjectPtr = std::shared_ptr<Object>;

// An automation variant: empty (VT_EMPTY, also "no object"), an omitted
// optional argument, Boolean, integer, double, text or an object.
class Variant
{
public:
    enum class Kind { Empty, Omitted, Bool, Int, Double, String, Object };

    Variant() = default;
    Variant(bool value) : m_value(value) {}
    Variant(int value) : m_value(qint64(value)) {}
    Variant(qint64 value) : m_value(value) {}
    Variant(double value) : m_value(value) {}
    Variant(const QString &value) : m_value(value) {}
    Variant(const char *value) : m_value(QString::fromUtf8(value)) {}
    Variant(ObjectPtr value);

    static Variant omitted();

    Kind kind() const;
    bool isEmpty() const { return kind() == Kind::Empty; }
    // Conversions as the server's variants convert; an impossible one throws Error.
    bool toBool() const;
    qint64 toInt() const;
    double toDouble() const;
    QString toString() const;
    // The object, or nullptr for an empty variant; any other kind throws Error.
    ObjectPtr toObject() const;

    // The value as call records show it: True, False, 12, 1.5, "text",
    // @name (an object), nothing (empty), ~ (omitted).
    QString describe() const;

    bool operator==(const Variant &other) const;

private:
    struct OmittedTag
    {
        bool operator==(const OmittedTag &) const { return true; }
    };
    std::variant<std::monostate, OmittedTag, bool, qint64, double, QString, ObjectPtr> m_value;
};

using Args = QList<Variant>;

enum class CallKind { Get, Put, Call };
QString callKindName(CallKind kind); // "get", "put", "call"

// How a member is addressed: a dispatch id, a name (late binding through
// GetIDsOfNames) or a slot of an early-bound interface (counted from 0,
// IUnknown's three and IDispatch's four included).
class Member
{
public:
    static Member dispId(qint32 id);
    static Member name(const QString &name);
    static Member slot(int slot);

    bool isDispId() const { return m_type == Type::DispId; }
    bool isName() const { return m_type == Type::Name; }
    bool isSlot() const { return m_type == Type::Slot; }
    qint32 id() const { return m_id; }
    const QString &memberName() const { return m_name; }

    // 0x03000101 (dispatch id), Open (name), #261 (slot).
    QString describe() const;
    bool operator==(const Member &other) const;

private:
    enum class Type { DispId, Name, Slot };
    Type m_type = Type::DispId;
    qint32 m_id = 0;
    QString m_name;
};

// An error reported by the automation server (a refused call, a missing
// member, a refused interface query). what() and text() hold the server's text.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &text);
    QString text() const { return QString::fromUtf8(what()); }
};

// One object of a server.
class Object
{
public:
    virtual ~Object();

    virtual Variant invoke(const Member &member, CallKind kind, const Args &args) = 0;
    // QueryInterface for the interface identifier ("{70109AA0-...}", braces
    // included, any case); false when the object refuses it.
    virtual bool supports(const QString &iid) = 0;
    // How call records name the object.
    virtual QString name() const;

    // Dispatch-id calls, the form the Inventor and Solid Edge links use.
    Variant get(qint32 dispId, const Args &args = {});
    void put(qint32 dispId, const Variant &value);
    // A property put with index arguments before the value.
    void put(qint32 dispId, const Args &index, const Variant &value);
    Variant call(qint32 dispId, const Args &args = {});
    // Late-bound calls by name.
    Variant getByName(const QString &name, const Args &args = {});
    Variant callByName(const QString &name, const Args &args = {});
    // A method slot of an early-bound interface.
    Variant callSlot(int slot, const Args &args = {});
    // The object's interface, or Error (E_NOINTERFACE) when it refuses it.
    void require(const QString &iid);
};

// A collection read with its count and its default item (indices from 1, or
// names). The members default to those Inventor's collections answer to.
class Collection
{
public:
    static constexpr qint32 kInventorCount = 0x7F000006;
    static constexpr qint32 kDefaultItem = 0x00000000;

    explicit Collection(ObjectPtr object, Member count = Member::dispId(kInventorCount),
                        Member item = Member::dispId(kDefaultItem), CallKind itemKind = CallKind::Get);
    // Throws Error when the object is empty.
    static Collection from(const Variant &value);

    int count() const;
    ObjectPtr item(const Variant &index) const;
    const ObjectPtr &object() const { return m_object; }

private:
    ObjectPtr m_object;
    Member m_count;
    Member m_item;
    CallKind m_itemKind;
};

// What stands in for the system's class registration and running-object table
// for one or more program identifiers.
class Provider
{
public:
    virtual ~Provider();
    // GetActiveObject: the running instance, nullptr when none runs.
    virtual ObjectPtr activeObject(const QString &progId) = 0;
    // CreateOleObject: a new instance; throws Error when it cannot be made.
    virtual ObjectPtr createObject(const QString &progId) = 0;
};

// Registers `provider` for `progId` (case-insensitive) and returns the one it
// replaces; nullptr removes the entry. The caller keeps ownership.
Provider *registerProvider(const QString &progId, Provider *provider);
Provider *provider(const QString &progId);
// Whether the program can be reached here at all.
bool isAvailable(const QString &progId);

// The running instance of the program, nullptr when there is none (no
// provider, or the provider has none running). Never throws for "not running".
ObjectPtr activeObject(const QString &progId);
// A new instance; nullptr without a provider, Error when the provider
// refuses.
ObjectPtr createObject(const QString &progId);

// "Autodesk Inventor ist auf diesem Rechner nicht verfügbar." and its
// SolidWorks and Solid Edge forms, by program identifier (Apprentice counts as
// Inventor).
QString unavailableText(const QString &progId);
// Where a command would create the application and no provider exists, shows
// unavailableText as an error box and gives false; true when a provider exists.
bool checkAvailable(QWidget *parent, const QString &progId);

// The program's general error display for a CAD command: runs `command`; an
// Error of the server ends it and is shown as an error box with the server's
// text. Steps done before the error stay done. Gives false after an error.
template<typename F>
bool runCommand(QWidget *parent, F &&command);
void showError(QWidget *parent, const Error &error);

template<typename F>
bool runCommand(QWidget *parent, F &&command)
{
    try {
        command();
        return true;
    } catch (const Error &error) {
        showError(parent, error);
        return false;
    }
}

} // namespace zk::automation
