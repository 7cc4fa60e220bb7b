#pragma once
// Queries defined inside a report definition: run read-only on the program's
// database, after the same guard every statement from outside the code passes.

#include <platform/report/Engine.h>

namespace zk::db {
class Connection;
}

namespace zk::records {

// A runner for the report's queries on `database`, which must outlive it. A
// query must be one SELECT (or WITH ... SELECT) statement that passes the
// condition guard; it runs in a read-only scope and its rows are read whole.
zk::report::QueryRunner reportQueryRunner(zk::db::Connection &database);

} // namespace zk::records
