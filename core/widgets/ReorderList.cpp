/*
 * Turns drag events into either a reorder inside the list or a transfer from a registered partner.
 * The enter, move and drop handlers first ask accepts() about the source; ListBoxDragOver then
 * judges the position and keeps the mark that paintEvent draws. dropEvent moves the items itself
 * and emits the signal afterwards, so receivers see the new order.
 */
#include "core/widgets/ReorderList.h"

#include "core/widgets/ListBoxMoves.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QPainter>

ReorderList::ReorderList(QWidget *parent)
    : QListWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // InternalMove would refuse drops from partner lists.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// Partnership works one way: a partner may drop here, but this list may drop there only if it is
// registered there too.
bool ReorderList::accepts(QObject *source) const
{
    if (source == this)
        return m_reorder;
    for (QListWidget *p : m_partners)
        if (p == source)
            return true;
    return false;
}

void ReorderList::dragEnterEvent(QDragEnterEvent *event)
{
    if (accepts(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReorderList::dragMoveEvent(QDragMoveEvent *event)
{
    QObject *source = event->source();
    // Inside the list only a drop onto another item means anything; the
    // drop mark shows the item the dragged one would take the place of.
    if (!accepts(source)
        || !ListBoxDragOver(this, source, event->position().toPoint(), DragState::Move, !m_reorder)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void ReorderList::dragLeaveEvent(QDragLeaveEvent *event)
{
    // The list names itself as source because ListBoxDragOver clears the mark only for a drag from
    // its own box.
    ListBoxDragOver(this, this, {}, DragState::Leave, false);
    QListWidget::dragLeaveEvent(event);
}

void ReorderList::paintEvent(QPaintEvent *event)
{
    // The items are painted first so that the mark lies on top of them.
    QListWidget::paintEvent(event);
    QPainter painter(viewport());
    PaintListDropMark(this, painter);
}

void ReorderList::dropEvent(QDropEvent *event)
{
    QObject *source = event->source();
    if (!accepts(source)) {
        event->ignore();
        return;
    }
    // The move is done here; a copy action keeps the view from removing the
    // dragged items a second time.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The mark is a row number, so it is cleared before the move shifts the rows.
    ListBoxDragOver(this, this, {}, DragState::Leave, false);
    if (source == this) {
        // Read before the move, which makes the target row current. A drop on empty space gives -1
        // for the target, so nothing moves and no signal is sent.
        const int from = currentRow();
        QListWidgetItem *under = itemAt(event->position().toPoint());
        const int to = under ? row(under) : -1;
        if (MoveFocusedListItem(this, to))
            emit itemMoved(from, to);
        return;
    }
    // accepts() lets through only this list and registered QListWidgets, so the cast holds.
    auto *other = static_cast<QListWidget *>(source);
    MoveSelectedListItems(other, this);
    emit itemsReceived(other);
}

void ReorderList::keyPressEvent(QKeyEvent *event)
{
    // The key is only reported; removing the item is left to the receiver.
    if (event->key() == Qt::Key_Delete && currentRow() >= 0) {
        emit deletePressed();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
