#pragma once
// A mask window as the main window sees it: a plain widget with a table, a
// data-set state, rows of field values and a record grid selection, and a
// record of what the main window asked of it.

#include "core/mainwindow/MaskHost.h"

#include "platform/ini/IniFile.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class FakeMask : public QWidget, public MaskChild
{
public:
    explicit FakeMask(const QString &table, const QString &maskFile = QStringLiteral("/masks/TEST.DBM"))
        : m_table(table)
        , m_maskFile(maskFile.toUpper())
        , m_definition(maskFile)
        , m_record(this)
    {
        setObjectName(QStringLiteral("frmMaske_") + table);
    }

    // --- what the test sets ---
    QString title;
    QString cadPath;
    DataState state = DataState::Browse;
    QStringList fields;
    std::unique_ptr<zk::ini::IniFile> settings;
    QList<QHash<QString, QString>> rows; // field name (lower case) -> value
    QList<int> selection;
    // The record grid follows the current record, as the mask window's does:
    // making a row current leaves it the only one marked.
    bool gridFollows = false;

    // --- what the main window did ---
    QString caption;
    int refreshed = 0;
    int selectAllCalls = 0;
    int reopened = 0;
    QList<DatasetAction> datasetActions;
    QStringList searches;

    // --- MaskChild ---
    QWidget *maskWidget() override { return this; }
    QString tableName() const override { return m_table; }
    QString cadFolder() const override { return cadPath; }
    QString maskFile() const override { return m_maskFile; }
    QString definitionFile() const override { return m_definition; }
    QString maskTitle() const override { return title; }
    QString databaseFolder() const override { return {}; }
    QString tableSettingsFile() const override { return {}; }
    QString tabCaption() const override { return caption.isEmpty() ? m_table : caption; }
    void setTabCaption(const QString &c) override { caption = c; }
    DataState dataState() const override { return state; }
    bool hasField(const QString &name) const override { return fields.contains(name, Qt::CaseInsensitive); }
    const zk::ini::IniFile *tableSettings() const override { return settings.get(); }
    const FieldSource *currentRecord() const override { return m_current >= 0 ? &m_record : nullptr; }
    QList<int> selectedRows() const override { return selection; }
    bool focusRow(int row) override
    {
        if (row < 0 || row >= rows.size())
            return false;
        m_current = row;
        if (gridFollows)
            selection = {row};
        return true;
    }
    void selectAll() override { ++selectAllCalls; }
    int currentRow() const override { return m_current; }
    void markRows(const QList<int> &marked) override { selection = marked; }
    void refreshRecordState() override { ++refreshed; }
    void reopenQuery() override { ++reopened; }
    void datasetAction(DatasetAction a) override { datasetActions << a; }
    void runSearch(const QString &table, const QString &condition) override { searches << table + u'|' + condition; }

private:
    class Record : public FieldSource
    {
    public:
        explicit Record(const FakeMask *mask)
            : m_mask(mask)
        {
        }
        std::optional<QString> fieldText(const QString &name) const override
        {
            const QHash<QString, QString> &row = m_mask->rows.at(m_mask->m_current);
            const auto it = row.constFind(name.toLower());
            if (it == row.cend())
                return std::nullopt;
            return *it;
        }

    private:
        const FakeMask *m_mask;
    };

    QString m_table;
    QString m_maskFile;
    QString m_definition;
    Record m_record;
    int m_current = -1;
};
