#include "manufacturing/boostexport/BoostTables.h"

#include "core/data/UserTables.h"
#include "platform/db/Connection.h"

#include <QSqlField>

namespace zk::boost {

using zk::db::ColumnDef;
using zk::db::ColumnKind;
using zk::db::ColumnType;

namespace {

ScratchColumn text(const char *name, int width, const QString &caption = {}, const QString &hint = {})
{
    return {QLatin1String(name), ColumnUse::Text, width, caption, hint, QString()};
}

ScratchColumn flag(const char *name, bool initial, const QString &caption = {}, const QString &hint = {})
{
    return {QLatin1String(name), ColumnUse::Flag, 0, caption, hint, initial};
}

ScratchColumn yesNo(const char *name, bool initial, const QString &caption, const QString &hint = {})
{
    ScratchColumn c = flag(name, initial, caption, hint);
    c.yesNo = true;
    return c;
}

ScratchColumn number(const char *name, const QVariant &initial, const QString &caption = {}, const QString &hint = {})
{
    return {QLatin1String(name), ColumnUse::Number, 0, caption, hint, initial};
}

ScratchColumn key()
{
    return {QStringLiteral("ZKID"), ColumnUse::Key, 0, QString(), QString(), QVariant()};
}

ScratchTable table(const zk::db::Connection &c, const QString &name, QList<ScratchColumn> columns)
{
    return {name, zk::data::orderTableSchema(c), std::move(columns)};
}

ColumnType typeOf(ColumnUse use)
{
    switch (use) {
    case ColumnUse::Text: return ColumnType::of(ColumnKind::Memo);
    case ColumnUse::Flag: return ColumnType::of(ColumnKind::Boolean);
    case ColumnUse::Number: return ColumnType::of(ColumnKind::Integer);
    case ColumnUse::Key: return ColumnType::of(ColumnKind::AutoInc);
    }
    return {};
}

bool failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

int ScratchTable::indexOf(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const ScratchColumn &ScratchTable::column(const QString &name) const
{
    const int i = indexOf(name);
    Q_ASSERT(i >= 0);
    return columns.at(i);
}

QString ScratchTable::quoted(const zk::db::Connection &c) const
{
    return schema.isEmpty() ? c.dialect().quoteName(name) : c.dialect().quoteName(schema, name);
}

ScratchTable boostPartsTable(const zk::db::Connection &c, const QString &user)
{
    return table(c, QStringLiteral("TCBoostParts_") + user,
                 {flag("Active", true, QStringLiteral("->")),
                  text("Klasse", 20, QStringLiteral("Klasse")),
                  text("PartNo", 21, QStringLiteral("Teile-Nr.")),
                  text("PartNoExt", 50, QStringLiteral("Teile-Nr. extern")),
                  text("Description", 50, QStringLiteral("Bezeichnung")),
                  text("DrawingNo", 50, QStringLiteral("Zeichnungs-Nr.")),
                  text("CustomerName", 50, QStringLiteral("Kunde")),
                  text("CustomerNo", 50),
                  text("Version", 8, QStringLiteral("Version")),
                  text("BoostVersion", 8),
                  text("Note", 250, QStringLiteral("Bemerkung")),
                  text("Material", 21, QStringLiteral("Material")),
                  text("CADFilename", 0),
                  flag("DeleteAfterOrder", false, QStringLiteral("###"), QStringLiteral("Teil aus Boost löschen nach Auftrag")),
                  flag("BendPart", false, QStringLiteral("Biegeteil")),
                  text("FileExt", 12, QStringLiteral("Ext.")),
                  text("Blechdicke", 6, QStringLiteral("BDicke")),
                  number("DBRecID", QVariant()),
                  key()});
}

ScratchTable boostExtTable(const zk::db::Connection &c, const QString &user)
{
    return table(c, QStringLiteral("TCBoostPExt_") + user,
                 {number("ZKParent", QVariant()), text("FExt", 12), key()});
}

ScratchTable boostOrderTable(const zk::db::Connection &c, const QString &user)
{
    return table(c, QStringLiteral("TCBoostOrder_") + user,
                 {text("OrderNo", 20, QStringLiteral("OrderNo")),
                  text("Auftrag", 20, QStringLiteral("Auftrag")),
                  text("JobName", 20, QStringLiteral("JobName")),
                  text("APos", 5, QStringLiteral("Pos")),
                  text("Category", 35, QStringLiteral("Komm"), QStringLiteral("Kommision")),
                  text("CustomerOrderNo", 25, QStringLiteral("FAuftrag")),
                  text("CustomerName", 50, QStringLiteral("Kunde")),
                  text("PartNo", 21, QStringLiteral("Teile Nr.")),
                  text("PartNoExt", 50, QStringLiteral("Teile Nr. extern")),
                  text("DueDate", 20, QStringLiteral("Endtermin")),
                  number("Priority", 1, QStringLiteral("Prio")),
                  number("DesiredQuantity", 1, QStringLiteral("Anzahl")),
                  number("Status", 30),
                  text("Material", 35),
                  flag("PartNoInDB", true),
                  yesNo("RotationPermissionF", true, QStringLiteral("Drehbar")),
                  yesNo("RollingDirection", false, QStringLiteral("Walz"), QStringLiteral("Walzrichtung beachten")),
                  flag("Active", true, QStringLiteral("->")),
                  key()});
}

bool recreateTable(zk::db::Connection &c, const ScratchTable &t, QString *error)
{
    if (!zk::data::tableIsOwn(c, t.name, t.schema, error))
        return false;
    QList<ColumnDef> defs;
    for (const ScratchColumn &col : t.columns)
        defs << ColumnDef{col.name, typeOf(col.use), false};
    if (!c.dropTable(t.name, t.schema) || !c.createTable(t.name, defs, t.schema))
        return failWith(error, QStringLiteral("Die Tabelle %1 kann nicht angelegt werden: %2")
                                   .arg(t.name, c.lastError().text));
    return true;
}

void dropTable(zk::db::Connection &c, const ScratchTable &t)
{
    QString ignored;
    if (zk::data::tableIsOwn(c, t.name, t.schema, &ignored))
        (void)c.dropTable(t.name, t.schema);
}

std::optional<qint64> insertRow(zk::db::Connection &c, const ScratchTable &t, const QVariantMap &values,
                                QString *error)
{
    const zk::db::Dialect &d = c.dialect();
    QStringList names, marks;
    QVariantList bound;
    for (const ScratchColumn &col : t.columns) {
        if (col.use == ColumnUse::Key)
            continue;
        QVariant v = col.initial;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().compare(col.name, Qt::CaseInsensitive) == 0)
                v = it.value();
        names << d.quoteName(col.name);
        marks << QStringLiteral("?");
        bound << v;
    }
    const std::optional<qint64> id = c.insertReturning(QLatin1String("INSERT INTO ") + t.quoted(c) + QLatin1String(" (")
                                                           + names.join(QLatin1String(", "))
                                                           + QLatin1String(") VALUES (") + marks.join(QLatin1String(", "))
                                                           + u')',
                                                       bound);
    if (!id)
        failWith(error, QStringLiteral("Die Zeile kann nicht in %1 geschrieben werden: %2").arg(t.name, c.lastError().text));
    return id;
}

bool updateValue(zk::db::Connection &c, const ScratchTable &t, qint64 zkid, const QString &column,
                 const QVariant &value, QString *error)
{
    const zk::db::Dialect &d = c.dialect();
    const zk::db::Result r = c.exec(QLatin1String("UPDATE ") + t.quoted(c) + QLatin1String(" SET ") + d.quoteName(column)
                                        + QLatin1String(" = ? WHERE ") + d.quoteName(QStringLiteral("ZKID"))
                                        + QLatin1String(" = ?"),
                                    {value, zkid});
    if (!r)
        return failWith(error, QStringLiteral("Der Wert %1 kann nicht in %2 geschrieben werden: %3")
                                   .arg(column, t.name, r.error.text));
    return true;
}

std::optional<QList<QVariantMap>> readRows(zk::db::Connection &c, const ScratchTable &t, bool activeOnly,
                                           QString *error)
{
    const zk::db::Dialect &d = c.dialect();
    QString sql = QLatin1String("SELECT * FROM ") + t.quoted(c);
    QVariantList values;
    if (activeOnly) {
        sql += QLatin1String(" WHERE ") + d.quoteName(QStringLiteral("Active")) + QLatin1String(" = ?");
        values << true;
    }
    sql += QLatin1String(" ORDER BY ") + d.quoteName(QStringLiteral("ZKID"));
    const zk::db::Result r = c.exec(sql, values);
    if (!r) {
        failWith(error, QStringLiteral("Die Tabelle %1 kann nicht gelesen werden: %2").arg(t.name, r.error.text));
        return std::nullopt;
    }
    // The engine's column names (folded on the server) back to the table's own.
    QList<int> target;
    for (int i = 0; i < r.columns.count(); ++i)
        target << t.indexOf(r.columns.fieldName(i));
    QList<QVariantMap> rows;
    for (const QVariantList &row : r.rows) {
        QVariantMap m;
        for (int i = 0; i < row.size() && i < target.size(); ++i)
            if (target.at(i) >= 0) {
                const ScratchColumn &col = t.columns.at(target.at(i));
                m.insert(col.name, col.use == ColumnUse::Flag && !row.at(i).isNull() ? QVariant(row.at(i).toBool())
                                                                                     : row.at(i));
            }
        rows << m;
    }
    return rows;
}

QString cellText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (value.typeId() == QMetaType::Double) {
        const double v = value.toDouble();
        if (v == double(qint64(v)))
            return QString::number(qint64(v));
    }
    return value.toString();
}

} // namespace zk::boost
