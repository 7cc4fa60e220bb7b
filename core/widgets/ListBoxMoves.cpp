/*
 * Moves items between and within list boxes by taking them out and inserting the same item objects
 * again. The query functions accept any object, cast it to QListWidget and return a neutral result
 * if that fails. For dragging, ListBoxDragOver stores the row under the mouse in the property
 * "Tag" and asks for a repaint; PaintListDropMark then reads it through ListDropMark and draws the
 * frame.
 */
#include "core/widgets/ListBoxMoves.h"

#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

void MoveSelectedListItems(QListWidget *source, QListWidget *target)
{
    QList<int> rows;
    for (QListWidgetItem *item : source->selectedItems())
        rows.append(source->row(item));
    if (rows.isEmpty())
        return;
    // The selection comes in no guaranteed order. Sorted rows are taken from the bottom up, so
    // that removing one does not shift those still to come, and prepending restores the order:
    // from A B C D with rows 1 and 3, D is taken, then B, giving B, D.
    std::sort(rows.begin(), rows.end());
    const int first = rows.first();
    QList<QListWidgetItem *> moved;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        moved.prepend(source->takeItem(*it));
    for (QListWidgetItem *item : moved) {
        item->setSelected(false);
        target->addItem(item);
    }
    if (source->count() > 0) {
        // With rows 3 and 4 of five items moved, three remain and min(3, 2) selects the new last
        // row.
        const int near = std::min(first, source->count() - 1);
        source->setCurrentRow(near);
        source->item(near)->setSelected(true);
    }
}

void MoveAllListItems(QListWidget *source, QListWidget *target)
{
    while (source->count() > 0) {
        QListWidgetItem *item = source->takeItem(0);
        item->setSelected(false);
        target->addItem(item);
    }
}

bool MoveFocusedListItem(QListWidget *list, int index)
{
    const int from = list->currentRow();
    if (from < 0 || index < 0 || index >= list->count() || index == from)
        return false;
    // index is the position after the removal: moving A in A B C D to 2 leaves B C D and then
    // gives B C A D. The last index of the old list becomes an append.
    QListWidgetItem *item = list->takeItem(from);
    list->insertItem(index, item);
    list->setCurrentRow(index);
    list->clearSelection();
    item->setSelected(true);
    return true;
}

namespace {

QListWidget *listBox(QObject *box)
{
    return qobject_cast<QListWidget *>(box);
}

bool multiSelect(const QListWidget *list)
{
    const QAbstractItemView::SelectionMode mode = list->selectionMode();
    return mode == QAbstractItemView::MultiSelection || mode == QAbstractItemView::ExtendedSelection;
}

// Storing the row plus 1 makes a property that was never set read as "no mark". An unchanged row
// returns early, which saves repaints during the many move events of a drag.
void setDropMark(QListWidget *list, int index)
{
    if (list->property("Tag").toInt() == index + 1)
        return;
    list->setProperty("Tag", index + 1);
    list->viewport()->update();
}

} // namespace

QStringList ListItems(QObject *box)
{
    QStringList items;
    if (QListWidget *list = listBox(box))
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
    return items;
}

bool ListItemSelected(QObject *box, int index)
{
    QListWidget *list = listBox(box);
    return list && index >= 0 && index < list->count() && list->item(index)->isSelected();
}

void SetListItemSelected(QObject *box, int index, bool selected)
{
    QListWidget *list = listBox(box);
    if (list && index >= 0 && index < list->count())
        list->item(index)->setSelected(selected);
}

int ListItemIndex(QObject *box)
{
    QListWidget *list = listBox(box);
    return list ? list->currentRow() : -1;
}

void SetListItemIndex(QObject *box, int index)
{
    if (QListWidget *list = listBox(box))
        list->setCurrentRow(index);
}

bool ListMultiSelect(QObject *box)
{
    QListWidget *list = listBox(box);
    return list && multiSelect(list);
}

int ListSelCount(QObject *box)
{
    QListWidget *list = listBox(box);
    return list ? int(list->selectedItems().size()) : 0;
}

int ListItemAtPos(QObject *box, const QPoint &point)
{
    QListWidget *list = listBox(box);
    QListWidgetItem *item = list ? list->itemAt(point) : nullptr;
    return item ? list->row(item) : -1;
}

QRect ListItemRect(QObject *box, int index)
{
    QListWidget *list = listBox(box);
    if (!list || index < 0 || index >= list->count())
        return {};
    return list->visualItemRect(list->item(index));
}

int ListFirstSelection(QObject *box)
{
    QListWidget *list = listBox(box);
    // A null list ends the loop at once and leads to -1.
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return i;
    return -1;
}

void SelectListItem(QObject *box, int index)
{
    QListWidget *list = listBox(box);
    if (!list)
        return;
    if (list->isEnabled() && list->isVisible() && list->focusPolicy() != Qt::NoFocus)
        list->setFocus();
    if (list->count() == 0)
        return;
    // Must follow the check for an empty box, since std::clamp is undefined when the upper limit
    // is below the lower one.
    index = std::clamp(index, 0, list->count() - 1);
    // Other selected entries of a multi-select box stay selected.
    if (multiSelect(list))
        list->item(index)->setSelected(true);
    else
        list->setCurrentRow(index);
}

bool ListBoxDragOver(QObject *box, QObject *source, const QPoint &point, DragState state, bool sorted)
{
    QListWidget *list = listBox(box);
    if (!list)
        return false;
    // A null source, as in a drag from another application, fails the cast and is refused. This
    // branch never touches the mark.
    if (source != box)
        return qobject_cast<QWidget *>(source) != nullptr;
    // Reached only when source is the box, so a caller clearing the mark has to pass the box as
    // its own source.
    if (state == DragState::Leave) {
        setDropMark(list, -1);
        return false;
    }
    const int under = ListItemAtPos(list, point);
    // The mark follows the mouse even where the drop is refused below.
    setDropMark(list, under);
    if (sorted)
        return false;
    const int current = list->currentRow();
    return (!multiSelect(list) || list->selectedItems().size() == 1) && current >= 0 && under >= 0 && under != current;
}

int ListDropMark(QObject *box)
{
    QListWidget *list = listBox(box);
    return list ? list->property("Tag").toInt() - 1 : -1;
}

void PaintListDropMark(QListWidget *box, QPainter &painter)
{
    // Without a mark, or with one past the end of the list, the rectangle is empty and nothing is
    // drawn.
    const QRect rect = ListItemRect(box, ListDropMark(box));
    if (rect.isEmpty())
        return;
    QStyleOptionFocusRect option;
    option.initFrom(box);
    option.rect = rect;
    box->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, box);
}
