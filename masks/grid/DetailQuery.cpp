/*
 * Keeps a record set over one detail table narrowed to the rows of the current master value.
 * open() builds the query text once and passes on only its ORDER BY line; the narrowing goes
 * through applyFilter(), which binds the master's value and the drop-down's own condition.
 * follow() swaps just the master value, while reopen(), which takeLine() and appendLine() also
 * use, runs open() again.
 */
#include "masks/grid/DetailQuery.h"

#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"

namespace zk::masks::grid {

DetailQuery::DetailQuery(zk::db::Connection &db, const QString &table, const DetailDb &settings, QObject *parent, Maker maker)
    : QObject(parent)
    , m_db(db)
    , m_table(table)
    , m_settings(settings)
    , m_maker(maker)
    , m_editable(maker != Maker::PickList)
    , m_records(std::make_unique<zk::db::RecordSet>(db))
{
}

DetailQuery::~DetailQuery() = default;

bool DetailQuery::open(const QVariant &masterValue)
{
    m_master = masterValue;
    if (m_lines.isEmpty()) {
        // The sort only when the table has the field; the first open tells.
        QStringList fields;
        const QSqlRecord columns = m_db.record(m_table);
        for (int i = 0; i < columns.count(); ++i)
            fields << columns.fieldName(i);
        m_lines = m_maker == Maker::Grid ? detailQueryLines(m_db.dialect(), m_table, m_settings, fields)
                                         : lookupQueryLines(m_db.dialect(), m_table, m_settings, fields, m_maker == Maker::PickList);
    }
    m_records->close();
    m_records->setFlipOrder(m_settings.flipOrder);
    QString order;
    for (const QString &line : m_lines) {
        if (line.startsWith(QLatin1String("ORDER BY ")))
            order = line;
    }
    // The filter is set before the table opens, so the first read already has only the master's
    // rows.
    if (!applyFilter())
        return false;
    return m_records->open(m_table, {}, order);
}

bool DetailQuery::reopen()
{
    // The key must be taken before open(), which closes the records.
    const std::optional<qint64> key = m_records->isOpen() ? m_records->currentKey() : std::nullopt;
    const bool ok = open(m_master);
    if (ok && key)
        m_records->locate(*key);
    emit followed();
    return ok;
}

QString DetailQuery::takeLine(int index)
{
    if (index < 0 || index >= m_lines.size())
        return {};
    const QString line = m_lines.takeAt(index);
    reopen();
    return line;
}

bool DetailQuery::appendLine(const QString &line)
{
    m_lines << line;
    return reopen();
}

bool DetailQuery::applyFilter()
{
    QStringList parts;
    QVariantList values;
    if (!m_settings.index.isEmpty()) {
        parts << m_settings.index + QStringLiteral(" = ?");
        values << m_master;
    }
    if (!m_viewFilter.isEmpty()) {
        // The brackets keep an OR inside the drop-down's condition from widening the master's: "A
        // = ? AND (B = ? OR C = ?)". Values are appended in the order of their placeholders.
        parts << u'(' + m_viewFilter + u')';
        values += m_viewValues;
    }
    return m_records->setFilter(parts.join(QStringLiteral(" AND ")), values);
}

bool DetailQuery::setViewFilter(const QString &condition, const QVariantList &values)
{
    const QString previous = m_viewFilter;
    const QVariantList previousValues = m_viewValues;
    m_viewFilter = condition;
    m_viewValues = values;
    if (applyFilter())
        return true;
    m_viewFilter = previous;
    m_viewValues = previousValues;
    return false;
}

bool DetailQuery::follow(const QVariant &masterValue)
{
    if (m_settings.index.isEmpty() || !m_records->isOpen())
        return true;
    // An invalid value does not count as unchanged, so the filter is applied again even when the
    // last one was invalid too.
    if (masterValue == m_master && masterValue.isValid())
        return true;
    m_master = masterValue;
    const bool ok = applyFilter();
    emit followed();
    return ok;
}

QString DetailQuery::lastError() const { return m_records->lastError().text; }

} // namespace zk::masks::grid
