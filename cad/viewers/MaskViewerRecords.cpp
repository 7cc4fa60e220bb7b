/*
 * Lets a viewer walk the records of a mask window through its cached dataset. The dataset is
 * fetched anew in each call that needs it, and while it is null the mask counts as an empty set:
 * no records, start and end both reached, every move refused. Marking goes to the record grid, and
 * the refresh is left to a callback.
 */
#include "cad/viewers/MaskViewerRecords.h"

#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace zk::viewers {

// The mask is held by reference, so it must outlive this object.
MaskViewerRecords::MaskViewerRecords(TfrmMaske &mask, std::function<void()> refresh)
    : m_mask(mask)
    , m_refresh(std::move(refresh))
{
}

QString MaskViewerRecords::indexField() const
{
    return m_mask.recordFiles().IndexFeld;
}

int MaskViewerRecords::recordCount() const
{
    const auto *ds = m_mask.nxCachedDataSet();
    return ds ? ds->recordCount() : 0;
}

bool MaskViewerRecords::first()
{
    auto *ds = m_mask.nxCachedDataSet();
    return ds && ds->first();
}

bool MaskViewerRecords::next()
{
    auto *ds = m_mask.nxCachedDataSet();
    // Tested first so that a move from the last row is refused without touching the dataset.
    if (!ds || atEnd())
        return false;
    return ds->next();
}

bool MaskViewerRecords::prior()
{
    auto *ds = m_mask.nxCachedDataSet();
    if (!ds || atStart())
        return false;
    return ds->prior();
}

bool MaskViewerRecords::atEnd() const
{
    const auto *ds = m_mask.nxCachedDataSet();
    // With 5 records row 4 is the end. An empty set compares against -1, so row -1 or 0 counts as
    // the end too.
    return !ds || ds->currentRow() >= ds->recordCount() - 1;
}

bool MaskViewerRecords::atStart() const
{
    const auto *ds = m_mask.nxCachedDataSet();
    return !ds || ds->currentRow() <= 0;
}

QString MaskViewerRecords::indexValue() const
{
    const auto *ds = m_mask.nxCachedDataSet();
    return ds ? ds->value(indexField()).toString() : QString();
}

qint64 MaskViewerRecords::key() const
{
    const auto *ds = m_mask.nxCachedDataSet();
    // 0 stands for no current key, so callers can't tell it from a real key of 0.
    return ds ? ds->currentKey().value_or(0) : 0;
}

QString MaskViewerRecords::recordFolder()
{
    // The folder may depend on the record (a path field); the mask sets it.
    m_mask.CheckMultiPfad();
    return m_mask.table().CadPath;
}

bool MaskViewerRecords::locate(qint64 key)
{
    auto *ds = m_mask.nxCachedDataSet();
    return ds && ds->locate(key);
}

void MaskViewerRecords::clearMarking()
{
    if (QTableView *grid = m_mask.recordGrid(); grid && grid->selectionModel())
        grid->selectionModel()->clearSelection();
}

void MaskViewerRecords::markCurrentRow()
{
    const auto *ds = m_mask.nxCachedDataSet();
    // A negative row means no current record, and the grid's selection is then left as it is.
    if (QTableView *grid = m_mask.recordGrid(); grid && ds && ds->currentRow() >= 0)
        grid->selectRow(ds->currentRow());
}

void MaskViewerRecords::disableControls()
{
    if (auto *ds = m_mask.nxCachedDataSet())
        ds->disableControls();
}

void MaskViewerRecords::enableControls()
{
    if (auto *ds = m_mask.nxCachedDataSet())
        ds->enableControls();
}

void MaskViewerRecords::refreshMask()
{
    // Calling an empty std::function would throw, so a missing callback simply means no refresh.
    if (m_refresh)
        m_refresh();
}

} // namespace zk::viewers
