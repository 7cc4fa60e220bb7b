#include "core/widgets/ListBoxMoves.h"

#include <QListWidget>

#include <algorithm>

void MoveSelectedListItems(QListWidget *source, QListWidget *target)
{
    QList<int> rows;
    for (QListWidgetItem *item : source->selectedItems())
        rows.append(source->row(item));
    if (rows.isEmpty())
        return;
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
    QListWidgetItem *item = list->takeItem(from);
    list->insertItem(index, item);
    list->setCurrentRow(index);
    list->clearSelection();
    item->setSelected(true);
    return true;
}
