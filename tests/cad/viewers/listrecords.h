/*
 * Serves a fixed list of rows as a mask's records. Moves change m_pos, and the index value and key
 * are read from the row it points to, while counters and the located list keep what a viewer asked
 * of the mask.
 */
#pragma once
// A mask's records as a plain list, for the viewer tests: index values, keys
// and one folder; it records what the viewers did to the mask.

#include "cad/viewers/ViewerRecords.h"

#include <QList>
#include <QString>

namespace zk::test {

class ListRecords final : public zk::viewers::ViewerRecords
{
public:
    struct Row
    {
        qint64 key;
        QString index;
    };
    ListRecords(QString folder, QList<Row> rows) : m_folder(std::move(folder)), m_rows(std::move(rows)) {}

    QString indexField() const override { return QStringLiteral("ZEICHNUNG"); }
    int recordCount() const override { return int(m_rows.size()); }
    // An empty list gives false here, and atStart() and atEnd() are then both true.
    bool first() override { m_pos = 0; return !m_rows.isEmpty(); }
    bool next() override
    {
        if (m_pos + 1 >= m_rows.size())
            return false;
        ++m_pos;
        return true;
    }
    bool prior() override
    {
        if (m_pos <= 0)
            return false;
        --m_pos;
        return true;
    }
    bool atEnd() const override { return m_pos >= m_rows.size() - 1; }
    bool atStart() const override { return m_pos <= 0; }
    QString indexValue() const override { return m_rows.value(m_pos).index; }
    qint64 key() const override { return m_rows.value(m_pos).key; }
    QString recordFolder() override { return m_folder + QLatin1Char('/'); }
    // The first row with the key wins. An unknown key leaves both the position and the located
    // list unchanged.
    bool locate(qint64 key) override
    {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].key == key) {
                m_pos = i;
                located << key;
                return true;
            }
        return false;
    }
    void clearMarking() override { ++clearedMarkings; }
    void markCurrentRow() override { ++markedRows; }
    // A balance, not a count: it is back at 0 once each disable has had its enable.
    void disableControls() override { ++disabled; }
    void enableControls() override { --disabled; }
    void refreshMask() override { ++refreshes; }

    int position() const { return m_pos; }
    // Moves without a range check and without an entry in located, so a test can place the mask
    // unnoticed.
    void setPosition(int pos) { m_pos = pos; }

    QList<qint64> located;
    int clearedMarkings = 0;
    int markedRows = 0;
    int disabled = 0;
    int refreshes = 0;

private:
    QString m_folder;
    QList<Row> m_rows;
    int m_pos = 0;
};

} // namespace zk::test
