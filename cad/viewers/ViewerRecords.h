#pragma once
// What a record viewer needs of the mask window it walks (`CadForm`): the
// records of its dataset in order, each record's index value and folder, and
// the mask positioned on the record shown last when the viewer closes. The
// program hands in MaskViewerRecords over the active mask window; a viewer
// opened for one file gets none.

#include <QString>
#include <QtGlobal>

namespace zk::viewers {

class ViewerRecords
{
public:
    virtual ~ViewerRecords();

    // The mask's index field (`IndexFeld`).
    virtual QString indexField() const = 0;
    virtual int recordCount() const = 0;
    // Moving; false when there is no record there (the position stays).
    virtual bool first() = 0;
    virtual bool next() = 0;
    virtual bool prior() = 0;
    // The dataset's end and beginning: the last and the first record are current.
    virtual bool atEnd() const = 0;
    virtual bool atStart() const = 0;
    // The current record's index value, its key (`ZKID`) and the folder of its
    // files (as the mask sets it for the record), ending with a separator.
    virtual QString indexValue() const = 0;
    virtual qint64 key() const = 0;
    virtual QString recordFolder() = 0;
    // Goes to the record with that key; false when the selection lacks it.
    virtual bool locate(qint64 key) = 0;
    // The record grid's marking.
    virtual void clearMarking() = 0;
    virtual void markCurrentRow() = 0;
    // The mask's controls stop (and start again) following the dataset.
    virtual void disableControls() = 0;
    virtual void enableControls() = 0;
    // The main window refreshes the mask after a viewer moved its record.
    virtual void refreshMask() = 0;
};

// disableControls() for a scope.
class ControlsPause
{
public:
    explicit ControlsPause(ViewerRecords *records) : m_records(records)
    {
        if (m_records)
            m_records->disableControls();
    }
    ~ControlsPause()
    {
        if (m_records)
            m_records->enableControls();
    }
    ControlsPause(const ControlsPause &) = delete;
    ControlsPause &operator=(const ControlsPause &) = delete;

private:
    ViewerRecords *m_records;
};

} // namespace zk::viewers
