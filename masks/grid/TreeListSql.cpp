/*
 * Builds the statement texts of a tree table, turns named parameters into positional ones, and
 * moves a node under another parent in the database. The move first walks up the parents from the
 * target to rule out a cycle, then writes with an UPDATE that only matches while the expected old
 * parent is still stored. A refusal comes back with its reason and a text.
 */
#include "masks/grid/TreeListSql.h"

#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"

#include <QSet>

namespace zk::masks::grid {

TreeListStatements treeListStatements(const QString &table, const QStringList &fields)
{
    QStringList names;
    for (const QString &f : fields) {
        if (f != QLatin1String("ZKID"))
            names << f;
    }
    const QString q = QLatin1Char('"') + table + QLatin1Char('"');
    const QString sep = QStringLiteral(", \r");
    QStringList params;
    QStringList sets;
    for (const QString &n : names) {
        params << QStringLiteral(":new$") + n;
        sets << n + QStringLiteral(" = :new$") + n;
    }
    TreeListStatements s;
    s.deleteSql = QStringLiteral("delete from ") + q + QStringLiteral(" where ZKID = :old$ZKID");
    s.insertSql = QStringLiteral("Insert into ") + q + QStringLiteral("\r\n(") + names.join(sep) + QStringLiteral(")\r\nVALUES (")
        + params.join(sep) + QLatin1Char(')');
    s.updateSql = QStringLiteral("UPDATE ") + q + QStringLiteral(" SET \r\n") + sets.join(sep)
        + QStringLiteral("\r\nWhere ZKID = :old$ZKID\r");
    return s;
}

PositionalSql toPositional(const QString &namedSql)
{
    PositionalSql out;
    const QString &s = namedSql;
    // Null while outside quotes, else the character that closes the quoted part. A doubled quote
    // closes and reopens at once, so 'a'':b' is copied whole.
    QChar quote;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            out.sql += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out.sql += c;
            continue;
        }
        if (c == u':' && i + 1 < s.size() && (s.at(i + 1).isLetter() || s.at(i + 1) == u'_')) {
            qsizetype j = i + 1;
            while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == u'_' || s.at(j) == u'$'))
                ++j;
            // A = :new$B becomes A = ? with the name new$B. A name used twice is listed twice, one
            // entry for each place replaced.
            out.names << s.mid(i + 1, j - i - 1);
            out.sql += u'?';
            i = j - 1;
            continue;
        }
        out.sql += c;
    }
    return out;
}

MoveResult moveTreeNode(zk::db::Connection &db, const QString &table, qint64 key, std::optional<qint64> oldParent,
                        std::optional<qint64> newParent)
{
    const zk::db::Dialect &d = db.dialect();
    const QString t = d.quoteName(table);
    const QString id = d.quoteName(QStringLiteral("ZKID"));
    const QString parent = d.quoteName(QStringLiteral("ZKParent"));
    if (newParent && *newParent == key)
        return {MoveRefusal::OwnDescendant, QStringLiteral("Ein Knoten kann nicht unter sich selbst verschoben werden.")};
    // Walk up from the new parent: meeting the node means the target lies below it.
    if (newParent) {
        zk::db::Query up = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(parent, t, id));
        // Ends the walk when stored parents already form a ring that does not contain the node;
        // without it the loop would not stop.
        QSet<qint64> seen;
        std::optional<qint64> at = newParent;
        // Moving 3 under 7, with 7 under 5 and 5 under 3, visits 7, 5 and 3 and is refused.
        while (at) {
            if (*at == key)
                return {MoveRefusal::OwnDescendant,
                        QStringLiteral("Ein Knoten kann nicht unter einen seiner eigenen Unterknoten verschoben werden.")};
            if (seen.contains(*at))
                break;
            seen.insert(*at);
            if (!up.exec({*at}))
                return {MoveRefusal::Failed, up.error().text};
            if (!up.next()) {
                // Only a missing target is refused. A gap higher up just ends the chain, since the
                // node was not met on the way.
                if (*at == *newParent)
                    return {MoveRefusal::Missing, QStringLiteral("Der Zielknoten existiert nicht mehr.")};
                break;
            }
            const QVariant p = up.value(0);
            at = p.isNull() || !p.isValid() ? std::nullopt : std::optional<qint64>(p.toLongLong());
            up.finish();
        }
    }
    QString sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND ").arg(t, parent, id);
    QVariantList values{newParent ? QVariant(*newParent) : QVariant(), key};
    // An equals test against NULL never holds, so a node expected at the top needs IS NULL.
    if (oldParent) {
        sql += parent + QStringLiteral(" = ?");
        values << *oldParent;
    } else {
        sql += parent + QStringLiteral(" IS NULL");
    }
    const zk::db::Result r = db.exec(sql, values);
    if (!r.ok)
        return {MoveRefusal::Failed, r.error.text};
    if (r.rowsAffected == 0)
        return {MoveRefusal::Conflict, zk::db::conflictText()};
    return {};
}

} // namespace zk::masks::grid
