/*
 * Defines the interfaces' destructors out of line and defaults display labels to empty.
 */
#include "core/placeholders/RecordContext.h"

FieldSource::~FieldSource() = default;

QString FieldSource::displayLabel(const QString &) const
{
    return {};
}

RecordContext::~RecordContext() = default;
