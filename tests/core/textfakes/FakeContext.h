/*
 * Answers the text helpers' queries from public members that a test fills in beforehand. Field and
 * table names are folded to upper case on lookup, so a helper may ask in any spelling. Clearing
 * mask hides the current record and the table settings together, while the table name, CAD folder
 * and related records still answer.
 */
#pragma once
// Stand-ins for the mask window in the tests of the text helpers: a record
// of named values and an active mask with its table settings.

#include "core/placeholders/RecordContext.h"

#include "platform/ini/IniFile.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QString>

#include <memory>

class FakeRecord : public FieldSource
{
public:
    FakeRecord() = default;
    FakeRecord(std::initializer_list<std::pair<QString, QString>> values)
    {
        for (const auto &[name, value] : values)
            set(name, value);
    }

    void set(const QString &name, const QString &value, const QString &label = QString())
    {
        m_values.insert(name.toUpper(), value);
        // An empty label leaves an earlier one in place, so setting only a new value keeps the
        // label.
        if (!label.isEmpty())
            m_labels.insert(name.toUpper(), label);
    }

    std::optional<QString> fieldText(const QString &name) const override
    {
        // A field stored with empty text returns that text; only an unknown name gives nullopt.
        const auto it = m_values.constFind(name.toUpper());
        if (it == m_values.constEnd())
            return std::nullopt;
        return *it;
    }

    QString displayLabel(const QString &name) const override { return m_labels.value(name.toUpper()); }

private:
    QHash<QString, QString> m_values;
    QHash<QString, QString> m_labels;
};

class FakeContext : public RecordContext
{
public:
    bool mask = true;
    QString table = QStringLiteral("Zeichnungen");
    QString cad;
    QString search;
    QString linkPath; // what writeLinkFile() answers
    int linkWrites = 0;
    FakeRecord record;
    // The lookup folds only the name asked for: an entry stored as "Teile" is never found, because
    // relatedRecord() looks for "TEILE".
    QMap<QString, FakeRecord> related; // by upper-case table name
    std::unique_ptr<zk::ini::IniFile> settings;

    bool hasActiveMask() const override { return mask; }
    QString tableName() const override { return table; }
    QString cadFolder() const override { return cad; }
    const FieldSource *currentRecord() const override { return mask ? &record : nullptr; }
    const FieldSource *relatedRecord(const QString &name) const override
    {
        const auto it = related.constFind(name.toUpper());
        return it == related.constEnd() ? nullptr : &*it;
    }
    const zk::ini::IniFile *tableSettings() const override { return mask ? settings.get() : nullptr; }
    QString writeLinkFile() override
    {
        ++linkWrites;
        return linkPath;
    }
    QString lastSearch() const override { return search; }

    // Table settings from text, kept as a file so that it "exists".
    void setTableSettings(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
        f.close();
        // Made after close(), when the text has left QFile's buffer. Replacing the object
        // invalidates pointers handed out earlier by tableSettings().
        settings = std::make_unique<zk::ini::IniFile>(path);
    }
};
