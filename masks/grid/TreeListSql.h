#pragma once
// The statements of a tree-list field's detail table, generated from its
// fields in field order without ZKID, kept as text with named parameters
// (":new$Name", ":old$ZKID") as they are shown, and run with positional
// binding. And the one change the tree makes itself: moving a node under
// another one (ZKParent), checked like a record's post.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace zk::db {
class Connection;
}

namespace zk::masks::grid {

struct TreeListStatements
{
    QString deleteSql;
    QString insertSql;
    QString updateSql;
};

// From the fields of the detail table `table`, in field order; the field
// named exactly "ZKID" is left out of the lists.
TreeListStatements treeListStatements(const QString &table, const QStringList &fields);

// A statement with named parameters (":new$Name", ":Name") as the engine
// takes it: "?" in their place, the names in order in `names`. Names within
// quotes stay text. Table and field names are quoted through the dialect
// where `quote` is set.
struct PositionalSql
{
    QString sql;
    QStringList names;
};
PositionalSql toPositional(const QString &namedSql);

// Why a move was refused.
enum class MoveRefusal { None, OwnDescendant, Conflict, Missing, Failed };

struct MoveResult
{
    MoveRefusal refusal = MoveRefusal::None;
    QString text; // German, for the user
    bool ok() const { return refusal == MoveRefusal::None; }
};

// Moves the node `key` under `newParent` (nullopt: to the top) in `table`:
// refused when the new parent is the node itself or one of its
// descendants (no cycles in ZKParent), and written only while the node's
// ZKParent still is `oldParent` (another user moved it first: Conflict).
MoveResult moveTreeNode(zk::db::Connection &db, const QString &table, qint64 key,
                        std::optional<qint64> oldParent, std::optional<qint64> newParent);

} // namespace zk::masks::grid
