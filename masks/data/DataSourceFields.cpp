/*
 * Answers field lookups by name from a data source, which it doesn't own and which may be missing
 * or destroyed.
 */
#include "masks/data/DataSourceFields.h"

#include "masks/data/DataSource.h"

namespace zk::masks {

DataSourceFields::DataSourceFields(DataSource *source)
    : m_source(source)
{
}

void DataSourceFields::setSource(DataSource *source) { m_source = source; }

std::optional<QString> DataSourceFields::fieldText(const QString &name) const
{
    // The QPointer turns null once the source is destroyed. No value means no such field; an empty
    // text means a null one.
    if (!m_source || !m_source->isOpen() || !m_source->hasField(name))
        return std::nullopt;
    return m_source->text(name);
}

QString DataSourceFields::displayLabel(const QString &name) const
{
    if (!m_source)
        return {};
    const int i = m_source->fieldIndex(name);
    return i < 0 ? QString() : m_source->displayLabel(i);
}

} // namespace zk::masks
