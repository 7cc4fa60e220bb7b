#pragma once
// The record grid follows the current record: a run that makes each marked
// record current in turn leaves only the last one marked. A MarksKeeper
// around such a run puts the user's marks back when it ends, and the record
// that was current, unless the run says it ends where it stopped.

#include <QList>

class MaskChild;

class MarksKeeper
{
public:
    explicit MarksKeeper(MaskChild &mask);
    ~MarksKeeper();
    MarksKeeper(const MarksKeeper &) = delete;
    MarksKeeper &operator=(const MarksKeeper &) = delete;

    // The marks taken at the start, in selection order.
    const QList<int> &rows() const { return m_rows; }
    // The run ends on the record it reached; only the marks come back.
    void stayOnRecord() { m_current = -1; }

private:
    MaskChild &m_mask;
    QList<int> m_rows;
    int m_current;
};
