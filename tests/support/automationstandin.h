#pragma once
// The scripted stand-in of the CAD programs' automation servers. Created from
// a script, it registers itself as the provider of every program identifier
// the script names (zk::automation::registerProvider) and puts the previous
// providers back when destroyed. Every call of the code under test is
// recorded in order; the answers come from the script; calls can write the
// files the script names, so the caller's own file steps (existence checks,
// renames, copies) run on real files.
//
// Script form, one statement a line; `#` starts a comment line:
//
//   running   <ProgID> @app      the program runs: GetActiveObject gives @app
//   creatable <ProgID> @app      not running; CreateObject gives @app, which
//                                then runs
//   @obj is {IID} {IID} ...      the interfaces @obj grants (without an `is`
//                                line an object grants every interface)
//   @obj <kind> <member> [(<args>)] <outcome> ...
//
// <kind> is get, put or call. <member> is a dispatch id (0x03000101 or a
// decimal number), #<n> for a slot of an early-bound interface, or a name
// (Open, AddCustomInfo) for a late-bound call. <args>, when given, must match
// the call's arguments: values separated by commas, `*` matches any one
// argument, a last `...` any rest. Values: 12, -1, 1.5, True, False,
// "text" (\" and \\ inside), @name (an object, made on first mention),
// nothing (empty), ~ (an omitted argument).
//
// Outcomes, in any order:
//   = <value>             the result (get, call)
//   ! "text"              the call fails: zk::automation::Error with the text
//   > <file>              writes the file (content "stand-in"; a ".bmp"
//                         file gets a 1x1 bitmap), its folder made: $<n> is the n-th argument (from 1) as a path,
//                         $<n>.<member> the value last put into that member of
//                         the object passed as argument n, "path" a literal
//   then @obj <member> = <value>
//                         afterwards a get of that member of @obj (no
//                         arguments) gives the value
//
// Rules are tried in script order; the first that matches answers. Without a
// matching rule a get gives the value last put into that member with the same
// index arguments, else it fails with "Mitglied nicht gefunden: ..."; a put is
// stored; a call gives nothing. A put also replaces what a rule's `= value`
// would give, for a get with the same arguments.
//
// Objects outlive the stand-in as references kept by the code under test do:
// a call on one after the stand-in is gone fails as a call on a program that
// has ended ("Der RPC-Server ist nicht verfügbar.").
//
// Records look like `@docs call 0x03000302("/r/4711.ipt", True)`, `@doc put
// 0x03000201("4711 - Welle")` (the value last), `@doc query {29F0D463-...}`,
// `GetActiveObject Inventor.Application`, `CreateObject SldWorks.Application`.
//
// Example (a running Inventor with a part open):
//
//   running Inventor.Application @app
//   @app get 0x03000101 = @doc
//   @app get 0x03000102 = 12290
//   @app get 0x03000103 = @docs
//   @docs call 0x03000302 (*, True) = @doc > $1 then @app 0x03000101 = @doc
//   @doc is {70109AA1-63C1-11D2-B78B-0060B0EC020B} {29F0D463-C114-11D2-B77F-0060B0F159EF}
//   @doc call 0x0300020A ! "Speichern nicht möglich"

#include "platform/automation/Automation.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zk::test {

class AutomationStandIn
{
public:
    // Throws std::runtime_error naming the line when the script is malformed.
    explicit AutomationStandIn(const QString &script);
    ~AutomationStandIn();
    AutomationStandIn(const AutomationStandIn &) = delete;
    AutomationStandIn &operator=(const AutomationStandIn &) = delete;

    // Every call so far, in order.
    QStringList log() const;
    // The calls on one object (name without @), in order.
    QStringList log(const QString &object) const;
    void clearLog();

    // The object of that name (without @); made when it does not exist yet.
    zk::automation::ObjectPtr object(const QString &name);
    // The value last put into a member (no index arguments); empty when none.
    zk::automation::Variant stored(const QString &object, const zk::automation::Member &member) const;
    // Starts or ends the program of a ProgID named in the script.
    void setRunning(const QString &progId, bool running);
    // Hears every call as it is recorded, before it is answered (a test
    // presses a button while the program works).
    void onCall(std::function<void(const QString &record)> observer);

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

} // namespace zk::test
