#pragma once
#include "platform/db/ColumnType.h"

#include <QList>
#include <QString>

namespace zk::db {
class Connection;
}

namespace zk::data {

// The per-user tables beside the data: the user's table in the user database with
// its nested tables (server mode only), and the order table (in server mode in the
// same schema: the users may create tables only there, outside every search path).

// --- user database ---------------------------------------------------------

// The user database is this schema on the server.
inline const QString kUserSchema = QStringLiteral("zkuser");
// The layout version of the user table; an older table is dropped and created anew.
constexpr int kUserTableBuilt = 4;

struct TableLayout
{
    QString name; // the nested table's name ("ZKChat"); empty for the main table
    QList<zk::db::ColumnDef> columns;
};

// The main table (ZKID, CreateTime, Built) and the nested tables ZKChat, ZKSQL and
// ZKConfig, in this order.
QList<TableLayout> userTableLayouts();

enum class UserTableOutcome {
    Existing,  // the table was there with the current layout
    Created,   // there was none
    Recreated, // an older layout was dropped, history included
    Completed, // nested tables that were missing were added
    Failed,
};

// Creates the schema of the user database unless it exists. False (the reason in
// *error) when it is missing and this login may not create it.
bool ensureUserSchema(zk::db::Connection &connection, QString *error);

// CreateUserTable for the user table `validUser` (GetValidZKUser of the login name)
// in the user database: reads its Built value, drops and creates it when that is
// below kUserTableBuilt, creates it when missing (with its one row: the creation
// time and Built) and adds missing nested tables. Everything that changes tables
// runs in one transaction. Failed with the reason in *error.
UserTableOutcome createUserTable(zk::db::Connection &connection, const QString &validUser, QString *error);

// Whether `table` in `schema` is missing or belongs to the connection's login (always
// in local mode). False with the German reason in *error when another login made it:
// tables of a shared schema are used only by the login that owns them.
bool tableIsOwn(zk::db::Connection &connection, const QString &table, const QString &schema, QString *error);

// The statement of the search-history query: all rows of the nested table ZKSQL,
// newest first.
QString userSearchHistorySql(const zk::db::Connection &connection, const QString &validUser);

// --- order table -------------------------------------------------------------

// "ZKOrder_" and the database user name as the settings hold it.
QString orderTableName(const QString &databaseUser);
// The 23 columns of the order table, in order.
QList<zk::db::ColumnDef> orderTableColumns();
// The index of the order table on (ZKID, CadID); the dialect puts the table's name
// in front, since index names are shared by all tables of a schema.
inline const QString kOrderIndex = QStringLiteral("IPrimary");
// "SELECT * FROM" the quoted table.
QString orderTableSql(const zk::db::Connection &connection, const QString &table);
// The order table's schema: kUserSchema on the server, none (the main database) in
// local mode.
QString orderTableSchema(const zk::db::Connection &connection);
// Drops the order table (a missing one is no error) and creates it empty with its
// index, all in one transaction. False with the reason in *error.
bool recreateOrderTable(zk::db::Connection &connection, const QString &table, QString *error);

} // namespace zk::data
