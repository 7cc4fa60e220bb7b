#pragma once

#include <QString>

#include <optional>

namespace zk::ini {
class IniFile;
}

// The current row of a data set, as the text helpers read it: field values by
// name (names compare without regard to case) and their display labels.
class FieldSource
{
public:
    virtual ~FieldSource();

    // The field's value as text; nullopt when the data set has no such field
    // or the value cannot be read.
    virtual std::optional<QString> fieldText(const QString &name) const = 0;
    // The field's display label; empty when it has none or the field is absent.
    virtual QString displayLabel(const QString &name) const;
};

// What the text helpers need of the active mask window and of the main
// window. The mask window implements it; a default-constructed one stands for
// "no mask window open", where every mask value is empty.
class RecordContext
{
public:
    virtual ~RecordContext();

    virtual bool hasActiveMask() const { return false; }
    // The active mask's table name without extension.
    virtual QString tableName() const { return {}; }
    // The active mask's record folder (its CAD folder).
    virtual QString cadFolder() const { return {}; }
    // The current record of the active mask; nullptr when there is none.
    virtual const FieldSource *currentRecord() const { return nullptr; }
    // The related record of a table of the active mask (its repository query
    // of that table); nullptr when the mask has none for that table.
    virtual const FieldSource *relatedRecord(const QString &table) const { return nullptr; }
    // The active mask's table settings file, kept open by the mask; nullptr
    // when there is no active mask.
    virtual const zk::ini::IniFile *tableSettings() const { return nullptr; }
    // Writes the data-set link file of the active mask and its marked records
    // and returns its path; empty when it could not be written.
    virtual QString writeLinkFile() { return {}; }
    // The main window's last search text.
    virtual QString lastSearch() const { return {}; }
};
