/*
 * Takes a mask's marked rows and current row on construction; the destructor restores the record
 * before the marks, because moving disturbs marks.
 */
#include "core/mainwindow/MarksKeeper.h"

#include "core/mainwindow/MaskHost.h"

MarksKeeper::MarksKeeper(MaskChild &mask)
    : m_mask(mask)
    , m_rows(mask.selectedRows())
    , m_current(mask.currentRow())
{
}

MarksKeeper::~MarksKeeper()
{
    if (m_current >= 0) {
        if (m_current != m_mask.currentRow())
            m_mask.focusRow(m_current);
        // The run read other records' folders and files.
        m_mask.refreshRecordState();
    }
    m_mask.markRows(m_rows);
}
