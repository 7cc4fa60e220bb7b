#pragma once
// The mask window's cached dataset (nxCachedDataSet): the data source every
// control of the mask binds to, over a record set of the program's database,
// with the dataset events the mask window handles. Each event is a function
// the window sets; a "before" event that returns false stops the operation
// (it has told the user why) and the dataset stays as it was.
//
// Order of one edit cycle: beforeInsert, newRecord, afterInsert (or
// beforeEdit, afterEdit); beforePost, then the required fields are checked,
// the record is written and afterPost runs, or postError on failure (the
// record stays in its edit or insert state); beforeCancel, afterCancel.
// Moving to another record posts a pending edit first, then beforeScroll
// runs. A delete asks beforeDelete, removes the record and runs afterDelete.

#include "masks/data/RecordSetSource.h"
#include "platform/db/ConditionGuard.h"

#include <functional>
#include <memory>

namespace zk::db {
class Connection;
}

namespace zk::masks {

class MaskDataSet : public RecordSetSource
{
    Q_OBJECT
public:
    // The record set lives and dies with the dataset; it must not outlive
    // the connection.
    explicit MaskDataSet(zk::db::Connection &connection, QObject *parent = nullptr);
    ~MaskDataSet() override;

    zk::db::RecordSet &records() const { return *m_owned; }

    // --- open --------------------------------------------------------------------
    // Opens the table with the WHERE and ORDER lines. beforeOpen runs first,
    // afterOpen once it is open.
    bool open(const QString &table, const QString &whereLine = {}, const QString &orderLine = {},
              zk::db::ConditionOrigin origin = zk::db::ConditionOrigin::Typed);
    // Runs the query again and goes back to the current record (the reload).
    bool reload();
    // The record grid's sort line and filter: the query runs again with
    // them, back on the current record when it is still selected; grids
    // count the rows again. False (and the previous state kept) on failure.
    bool applyOrder(const QString &orderLine, zk::db::ConditionOrigin origin = zk::db::ConditionOrigin::Typed);
    bool applyFilter(const QString &condition, const QVariantList &values);
    void close();
    // The query's lines: "SELECT * FROM ..." and, when set, the WHERE and ORDER lines.
    QStringList sqlLines() const;
    QString table() const;

    // --- moving ----------------------------------------------------------------
    bool first();
    bool prior();
    bool next();
    bool last();
    // Goes to the record with that key when the selection holds it.
    bool locate(qint64 key);
    std::optional<qint64> currentKey() const;
    bool setCurrentRow(int row) override;

    // Deletes the current record (a record being inserted is cancelled).
    bool remove();

    // Why the last post failed: a required field left empty (its field is
    // the first empty one), or what the record set reported.
    zk::db::PostError postFailure() const;

    // --- events ------------------------------------------------------------------
    std::function<void()> beforeOpen;
    std::function<void()> afterOpen;
    std::function<bool()> beforeInsert;
    std::function<void()> newRecord;
    std::function<void()> afterInsert;
    std::function<bool()> beforeEdit;
    std::function<void()> afterEdit;
    std::function<bool()> beforePost;
    std::function<void()> afterPost;
    // The post failed (postFailure() says why); the handler tells the user.
    std::function<void()> postError;
    std::function<void()> beforeCancel;
    std::function<void()> afterCancel;
    std::function<bool()> beforeDelete;
    std::function<void()> afterDelete;
    std::function<void()> beforeScroll;
    // A bound control's input cannot be taken (lastError() names field and
    // value); the post stopped and the record stays in its state.
    std::function<void(DataLink *link, const QString &text)> refusedInput;
    // Shows a failure no handler reported (a required field left empty, a
    // failed delete).
    std::function<void(const QString &text)> showError;

    // A program, not the user, fills the record: controls do not follow and
    // the insert preparation stops early (the dataset's controls disabled).
    bool controlsDisabled() const { return m_controlsDisabled > 0; }
    void disableControls() { ++m_controlsDisabled; }
    void enableControls() { m_controlsDisabled = qMax(0, m_controlsDisabled - 1); }

protected:
    bool doEdit() override;
    bool doInsert() override;
    bool doBeforePost() override;
    bool doPost() override;
    void doCancel() override;
    void inputRefused(DataLink *link) override;

private:
    bool report(const QString &text);

    std::unique_ptr<zk::db::RecordSet> m_owned;
    int m_controlsDisabled = 0;
    QString m_requiredMissing; // the first empty required field while postError runs
};

} // namespace zk::masks
