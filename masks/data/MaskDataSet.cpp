/*
 * Wraps one record set in the callbacks of a mask window: an operation asks or informs its
 * handlers, passes the work to the record set or to RecordSetSource, and copies the text of a
 * failure into lastError(). Moving, sorting, filtering and reloading post a pending edit first and
 * stop when that post fails. The overridden editing steps put the handlers around the base class's
 * own steps. After a reload, a new sort line or filter, or a delete, fieldsChanged makes attached
 * grids count their rows again.
 */
#include "masks/data/MaskDataSet.h"

#include "platform/db/RecordSet.h"

namespace zk::masks {

MaskDataSet::MaskDataSet(zk::db::Connection &connection, QObject *parent)
    : RecordSetSource(new zk::db::RecordSet(connection), parent)
{
    // The base class keeps only a guarded pointer to the record set, so ownership is taken here.
    // m_owned is destroyed before the base part, whose pointer then reads null.
    m_owned.reset(recordSet());
}

MaskDataSet::~MaskDataSet() = default;

// The result is false in every case, so a failing step can end with "return report(...)". An empty
// text is stored but not shown.
bool MaskDataSet::report(const QString &text)
{
    setLastError(text);
    if (showError && !text.isEmpty())
        showError(text);
    return false;
}

// --- open ---------------------------------------------------------------------

bool MaskDataSet::open(const QString &table, const QString &whereLine, const QString &orderLine,
                       zk::db::ConditionOrigin origin)
{
    // This handler has already run when the open fails; afterOpen then does not run.
    if (beforeOpen)
        beforeOpen();
    if (!m_owned->open(table, whereLine, orderLine, origin)) {
        setLastError(m_owned->lastError().text);
        return false;
    }
    setLastError(QString());
    if (afterOpen)
        afterOpen();
    return true;
}

bool MaskDataSet::reload()
{
    if (!m_owned->isOpen())
        return false;
    // The edit is posted before the query runs again; a refused post ends the reload before
    // beforeOpen is called.
    if (isEditing() && !post())
        return false;
    if (beforeOpen)
        beforeOpen();
    if (!m_owned->refresh()) {
        setLastError(m_owned->lastError().text);
        return false;
    }
    // The selection was read anew: grids count its rows again.
    emit fieldsChanged();
    if (afterOpen)
        afterOpen();
    return true;
}

// Unlike reload(), a new sort line or filter runs neither beforeOpen nor afterOpen.
bool MaskDataSet::applyOrder(const QString &orderLine, zk::db::ConditionOrigin origin)
{
    if (!m_owned->isOpen() || (isEditing() && !post()))
        return false;
    if (!m_owned->setOrderLine(orderLine, origin)) {
        setLastError(m_owned->lastError().text);
        return false;
    }
    emit fieldsChanged();
    return true;
}

bool MaskDataSet::applyFilter(const QString &condition, const QVariantList &values)
{
    if (!m_owned->isOpen() || (isEditing() && !post()))
        return false;
    if (!m_owned->setFilter(condition, values)) {
        setLastError(m_owned->lastError().text);
        return false;
    }
    emit fieldsChanged();
    return true;
}

void MaskDataSet::close()
{
    m_owned->close();
}

QStringList MaskDataSet::sqlLines() const
{
    return m_owned->sqlLines();
}

QString MaskDataSet::table() const
{
    return m_owned->table();
}

// --- moving ---------------------------------------------------------------------

bool MaskDataSet::setCurrentRow(int row)
{
    if (!isOpen())
        return false;
    if (row == currentRow() && !isEditing())
        return true;
    if (isEditing() && !post())
        return false;
    // When the row asked for is the current one, an edited record is only posted: beforeScroll
    // does not run, as nothing moves.
    if (row == currentRow())
        return true;
    if (beforeScroll)
        beforeScroll();
    return RecordSetSource::setCurrentRow(row);
}

bool MaskDataSet::first()
{
    return recordCount() > 0 && setCurrentRow(0);
}

bool MaskDataSet::last()
{
    return recordCount() > 0 && setCurrentRow(recordCount() - 1);
}

// With 5 records and row 4 current, 4 + 1 < 5 fails and the call returns false without reaching
// setCurrentRow(), so a pending edit stays pending. From row -1 it goes to row 0.
bool MaskDataSet::next()
{
    return currentRow() + 1 < recordCount() && setCurrentRow(currentRow() + 1);
}

bool MaskDataSet::prior()
{
    return currentRow() > 0 && setCurrentRow(currentRow() - 1);
}

// Goes to the record set directly and not through setCurrentRow(), so it has to post and call
// beforeScroll itself. The handler runs before it is known whether the key is found.
bool MaskDataSet::locate(qint64 key)
{
    if (!isOpen())
        return false;
    if (isEditing() && !post())
        return false;
    if (currentKey() == key)
        return true;
    if (beforeScroll)
        beforeScroll();
    return m_owned->locate(key);
}

std::optional<qint64> MaskDataSet::currentKey() const
{
    return m_owned->currentKey();
}

// --- editing ----------------------------------------------------------------------

bool MaskDataSet::doEdit()
{
    if (beforeEdit && !beforeEdit())
        return false;
    if (!RecordSetSource::doEdit())
        return report(lastError());
    if (afterEdit)
        afterEdit();
    return true;
}

bool MaskDataSet::doInsert()
{
    if (beforeInsert && !beforeInsert())
        return false;
    // Inserting leaves the current record, so the scroll handler runs here too, even if the insert
    // then fails.
    if (beforeScroll)
        beforeScroll();
    if (!RecordSetSource::doInsert())
        return report(lastError());
    if (newRecord)
        newRecord();
    if (afterInsert)
        afterInsert();
    return true;
}

bool MaskDataSet::doBeforePost()
{
    if (beforePost && !beforePost())
        return false;
    // The required fields are checked after the handler filled what it fills
    // (numbers, calculated values); an empty one abandons the post with the
    // notice the engine's own refusal gets.
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldDef &f = field(i);
        if (!f.required)
            continue;
        const QVariant v = value(i);
        // A number 0 counts as filled, and so does a string of blanks, because the text is not
        // trimmed.
        if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
            setLastError(zk::db::requiredNotice());
            if (!postError)
                return report(zk::db::requiredNotice());
            // Set only while the handler runs: the record set was never asked to post, so
            // postFailure() has to build its answer from this name.
            m_requiredMissing = f.name;
            postError();
            m_requiredMissing.clear();
            return false;
        }
    }
    return true;
}

zk::db::PostError MaskDataSet::postFailure() const
{
    if (m_requiredMissing.isEmpty())
        return m_owned->lastPostError();
    zk::db::PostError e;
    e.kind = zk::db::PostFailure::RequiredMissing;
    e.notice = zk::db::requiredNotice();
    e.field = m_requiredMissing;
    return e;
}

void MaskDataSet::inputRefused(DataLink *link)
{
    if (refusedInput)
        refusedInput(link, lastError());
    else
        report(lastError());
}

bool MaskDataSet::doPost()
{
    if (!RecordSetSource::doPost()) {
        if (postError)
            postError();
        else
            report(lastError());
        return false;
    }
    if (afterPost)
        afterPost();
    return true;
}

void MaskDataSet::doCancel()
{
    if (beforeCancel)
        beforeCancel();
    RecordSetSource::doCancel();
    if (afterCancel)
        afterCancel();
}

bool MaskDataSet::remove()
{
    if (!isOpen())
        return false;
    // A record not yet stored is dropped without asking beforeDelete, and the call counts as a
    // success.
    if (state() == DataState::Insert) {
        cancel();
        return true;
    }
    if (recordCount() == 0 || currentRow() < 0)
        return false;
    if (beforeDelete && !beforeDelete())
        return false;
    if (beforeScroll)
        beforeScroll();
    if (!m_owned->remove()) {
        const zk::db::PostError &e = m_owned->lastPostError();
        return report(e.text.isEmpty() ? m_owned->lastError().text : e.text);
    }
    // One row fewer: grids count the rows again.
    emit fieldsChanged();
    if (afterDelete)
        afterDelete();
    return true;
}

} // namespace zk::masks
