/*
 * Builds the function through which a report definition gets its rows from the database. The
 * runner first checks the text of the statement, then opens a read-only scope and copies the whole
 * result into a table in memory. A refusal or database error on the way ends in a null data set,
 * with the reason in `error`.
 */
#include "records/reports/ReportQueries.h"

#include <platform/db/ConditionGuard.h>
#include <platform/db/Connection.h>
#include <platform/db/Query.h>
#include <platform/db/ReadOnlyScope.h>

#include <QRegularExpression>
#include <QSqlRecord>

namespace zk::records {

zk::report::QueryRunner reportQueryRunner(zk::db::Connection &database)
{
    zk::db::Connection *db = &database;
    return [db](const QString &sql, QString *error) -> std::unique_ptr<zk::report::DataSet> {
        const auto fail = [error](const QString &text) -> std::unique_ptr<zk::report::DataSet> {
            if (error)
                *error = text;
            return nullptr;
        };
        static const QRegularExpression select(QStringLiteral("^\\s*(select|with)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (!select.match(sql).hasMatch())
            return fail(QStringLiteral("nur Abfragen mit SELECT sind erlaubt"));
        const zk::db::ConditionCheck check = zk::db::checkCondition(sql, db->engine());
        if (!check)
            return fail(check.reason);
        // Declared before the query and so destroyed after it: the query ends while the scope is
        // still in force.
        zk::db::ReadOnlyScope scope(*db);
        if (!scope.isActive())
            return fail(db->lastError().text);
        zk::db::Query q = db->query(sql);
        if (!q.isOk())
            return fail(q.error().text);
        const QSqlRecord rec = q.record();
        QStringList fields;
        for (int i = 0; i < rec.count(); ++i)
            fields.append(rec.fieldName(i));
        auto set = std::make_unique<zk::report::TableDataSet>(fields, QList<QVariantList>{});
        while (q.next()) {
            QVariantList row;
            row.reserve(fields.size());
            for (int i = 0; i < fields.size(); ++i)
                row.append(q.value(i));
            set->appendRow(row);
        }
        // next() returns false at the end and on an error alike; without this second test a partly
        // read result would pass as complete.
        if (!q.isOk())
            return fail(q.error().text);
        return set;
    };
}

} // namespace zk::records
