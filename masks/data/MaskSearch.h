#pragma once
// The search state of a mask window: the condition in effect on its table,
// the one before it, the fields the search form showed and the lines the user
// can choose again. The window owns it; other code reads it through the
// window and changes it through the window's methods.

#include "platform/db/ConditionGuard.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace zk::masks {

struct MaskSearch
{
    QString SQLWhere; // the WHERE line in effect (or last tried)
    QString SQLAlt;   // the WHERE line before the last search
    bool SQLActive = false;
    QString SQLFelder; // the fields of the search form, kept with the search
    QString SQLOrder;
    // Where SQLWhere and SQLOrder came from; a reopen checks them the same way.
    zk::db::ConditionOrigin SQLOrigin = zk::db::ConditionOrigin::Typed;
    QStringList SQLList; // the search history of the table
    // The lines the user typed and ran in this session; any other line of
    // SQLList (the history file, another user's search) is a condition from
    // outside when chosen again.
    QSet<QString> SQLTypedHere;

    // A condition that opened: the previous one becomes SQLAlt.
    void apply(const QString &where, const QString &order, zk::db::ConditionOrigin origin);
    // No condition in effect.
    void drop();
    // Adds the line to the history unless it is there already.
    void remember(const QString &line);
    // A line of the history the user did not type in this session.
    [[nodiscard]] bool fromOutside(const QString &line) const;
};

} // namespace zk::masks
