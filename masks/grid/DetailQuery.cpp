#include "masks/grid/DetailQuery.h"

#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"

namespace zk::masks::grid {

DetailQuery::DetailQuery(zk::db::Connection &db, const QString &table, const DetailDb &settings, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_table(table)
    , m_settings(settings)
    , m_records(std::make_unique<zk::db::RecordSet>(db))
{
}

DetailQuery::~DetailQuery() = default;

bool DetailQuery::open(const QVariant &masterValue)
{
    m_master = masterValue;
    m_records->close();
    m_records->setFlipOrder(m_settings.flipOrder);
    // The sort only when the table has the field; the first open tells.
    QStringList fields;
    const QSqlRecord columns = m_db.record(m_table);
    for (int i = 0; i < columns.count(); ++i)
        fields << columns.fieldName(i);
    m_lines = detailQueryLines(m_db.dialect(), m_table, m_settings, fields);
    QString order;
    if (m_lines.size() > 1 && m_lines.last().startsWith(QLatin1String("ORDER BY ")))
        order = m_lines.last();
    if (!m_settings.index.isEmpty()) {
        if (!m_records->setFilter(m_settings.index + QStringLiteral(" = ?"), {masterValue}))
            return false;
    }
    return m_records->open(m_table, {}, order);
}

bool DetailQuery::follow(const QVariant &masterValue)
{
    if (m_settings.index.isEmpty() || !m_records->isOpen())
        return true;
    if (masterValue == m_master && masterValue.isValid())
        return true;
    m_master = masterValue;
    const bool ok = m_records->setFilter(m_settings.index + QStringLiteral(" = ?"), {masterValue});
    emit followed();
    return ok;
}

QString DetailQuery::lastError() const { return m_records->lastError().text; }

} // namespace zk::masks::grid
