/*
 * Builds the text of a table's delete, insert and modify statements without running them.
 * buildUpdateSql first drops the key from the fields, then fills the insert and modify statements
 * through generatedFieldList. Table names pass through quoted, field names in the lists go in as
 * they are, and values appear as :old$ and :new$ parameter names.
 */
#include "platform/db/UpdateSql.h"

#include "platform/db/Dialect.h"

namespace zk::db {

namespace {

const QString kSeparator = QStringLiteral(", \r");

// Doubles embedded quotes so that a name cannot end its own quoting: a"b becomes "a""b".
QString quoted(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace

// For A and B with prefix ":new$" and assign set, gives "A = :new$A", the separator, then "B =
// :new$B"; no fields give an empty string.
QString generatedFieldList(const QStringList &fields, const QString &prefix, bool assign)
{
    QString list;
    for (const QString &f : fields) {
        if (assign)
            list += f + QLatin1String(" = ") + prefix + f;
        else
            list += prefix + f;
        list += kSeparator;
    }
    if (!list.isEmpty())
        list.chop(kSeparator.size());
    return list;
}

UpdateSql buildUpdateSql(const QString &table, const QStringList &fields, const SqlUpdateConfig &sqlUpdate,
                         bool auditLog)
{
    QStringList own;
    for (const QString &f : fields) {
        if (f.compare(kKeyField, Qt::CaseInsensitive) != 0)
            own << f;
    }
    const QString t = quoted(table);
    UpdateSql sql;
    sql.deleteLines << QLatin1String("Delete from ") + t + QLatin1String(" where ZKID = :old$ZKID");

    // Both lists are made from own, so each column lines up with its value.
    sql.insertLines << QLatin1String("Insert into ") + t
                    << QLatin1Char('(') + generatedFieldList(own, QString(), false) + QLatin1Char(')')
                    << QLatin1String("VALUES (") + generatedFieldList(own, QStringLiteral(":new$"), false)
                           + QLatin1Char(')');

    sql.modifyLines << QLatin1String("UPDATE ") + t + QLatin1String(" SET ")
                    << generatedFieldList(own, QStringLiteral(":new$"), true)
                    << QStringLiteral("Where ZKID = :old$ZKID;\r");

    if (sqlUpdate.isSet()) {
        // With key field Grp and field X, the added statement sets X = :new$X where Grp =
        // :old$Grp, so records are matched by the key value from before the edit.
        const QString key = sqlUpdate.keyField.isEmpty() ? kKeyField : sqlUpdate.keyField;
        sql.modifyLines << QLatin1String("UPDATE ") + t + QLatin1String(" SET ")
                        << generatedFieldList(sqlUpdate.fields, QStringLiteral(":new$"), true)
                        << QLatin1String("Where ") + key + QLatin1String(" = :old$") + key + QLatin1String(";\r");
        if (auditLog) {
            // Only this record's entries: the newest one is the copy the second
            // statement made of it. Other records' and other users' entries stay.
            const QString log = quoted(Dialect::nestedName(table, kAuditLogName));
            const QString time = quoted(kAuditTimeField);
            sql.modifyLines << QLatin1String("DELETE FROM ") + log + QLatin1String(" where ZKID = :old$ZKID and ")
                                   + time + QLatin1String(" in (Select Max(") + time + QLatin1String(") from ")
                                   + log + QLatin1String(" where ZKID = :old$ZKID)");
        }
    }
    return sql;
}

} // namespace zk::db
