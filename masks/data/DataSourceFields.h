#pragma once
// The current record of a data source as the core's text helpers read it
// (field references, macros).

#include "core/placeholders/RecordContext.h"

#include <QPointer>

namespace zk::masks {

class DataSource;

class DataSourceFields : public FieldSource
{
public:
    explicit DataSourceFields(DataSource *source = nullptr);
    void setSource(DataSource *source);
    DataSource *source() const { return m_source; }

    std::optional<QString> fieldText(const QString &name) const override;
    QString displayLabel(const QString &name) const override;

private:
    QPointer<DataSource> m_source;
};

} // namespace zk::masks
