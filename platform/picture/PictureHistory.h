#pragma once
// Undo and redo of whole pictures for the picture editor. Each step keeps the
// picture as it was before; QImage shares unchanged data, and the history
// keeps at most `limit` steps so a large photo cannot fill the memory.

#include <QImage>
#include <QList>

namespace zk::picture {

class PictureHistory
{
public:
    explicit PictureHistory(int limit = 16) : m_limit(limit) {}

    // `before` is the picture the change replaced; the redo steps are dropped.
    void push(const QImage &before);
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    // The picture to show after undo, given the one shown now.
    QImage undo(const QImage &current);
    QImage redo(const QImage &current);
    void clear();

private:
    int m_limit;
    QList<QImage> m_undo;
    QList<QImage> m_redo;
};

} // namespace zk::picture
