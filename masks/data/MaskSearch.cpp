/*
 * Keeps the search condition in effect, its predecessor and the history.
 */
#include "masks/data/MaskSearch.h"

namespace zk::masks {

void MaskSearch::apply(const QString &where, const QString &order, zk::db::ConditionOrigin origin)
{
    // Must come before SQLWhere is overwritten. After drop() SQLWhere is empty, so the next
    // apply() leaves SQLAlt empty too.
    SQLAlt = SQLWhere;
    SQLWhere = where;
    SQLOrder = order;
    SQLOrigin = origin;
    if (origin == zk::db::ConditionOrigin::Typed)
        SQLTypedHere.insert(where);
    SQLActive = true;
}

void MaskSearch::drop()
{
    SQLActive = false;
    SQLWhere.clear();
}

void MaskSearch::remember(const QString &line)
{
    if (!SQLList.contains(line))
        SQLList << line;
}

bool MaskSearch::fromOutside(const QString &line) const
{
    return SQLList.contains(line) && !SQLTypedHere.contains(line);
}

} // namespace zk::masks
