#include "core/widgets/ReorderList.h"

#include "core/widgets/ListBoxMoves.h"

#include <QDropEvent>
#include <QKeyEvent>

ReorderList::ReorderList(QWidget *parent)
    : QListWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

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
    if (!accepts(source)) {
        event->ignore();
        return;
    }
    if (source == this) {
        // Inside the list only a drop onto another item means anything.
        QListWidgetItem *under = itemAt(event->position().toPoint());
        if (!under || row(under) == currentRow()) {
            event->ignore();
            return;
        }
    }
    event->acceptProposedAction();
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
    if (source == this) {
        const int from = currentRow();
        QListWidgetItem *under = itemAt(event->position().toPoint());
        const int to = under ? row(under) : -1;
        if (MoveFocusedListItem(this, to))
            emit itemMoved(from, to);
        return;
    }
    auto *other = static_cast<QListWidget *>(source);
    MoveSelectedListItems(other, this);
    emit itemsReceived(other);
}

void ReorderList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && currentRow() >= 0) {
        emit deletePressed();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
