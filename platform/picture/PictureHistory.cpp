/*
 * Two stacks surround the picture shown, which the caller holds: undo() and redo() put it on one
 * stack and take the last picture off the other.
 */
#include "platform/picture/PictureHistory.h"

namespace zk::picture {

void PictureHistory::push(const QImage &before)
{
    m_undo.append(before);
    while (m_undo.size() > m_limit)
        m_undo.removeFirst();
    m_redo.clear();
}

QImage PictureHistory::undo(const QImage &current)
{
    if (m_undo.isEmpty())
        return current;
    m_redo.append(current);
    return m_undo.takeLast();
}

QImage PictureHistory::redo(const QImage &current)
{
    if (m_redo.isEmpty())
        return current;
    // Needs no limit check, since it only refills a place that undo() emptied.
    m_undo.append(current);
    return m_redo.takeLast();
}

void PictureHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

} // namespace zk::picture
