#pragma once

class QListWidget;

// Moving items between and inside list boxes, shared by the order dialogs and
// the list pages of the settings dialog. Items keep their data and check state.

// Moves the selected items, in their order, to the end of target and selects the
// item near the first one moved in source; nothing happens without a selection.
void MoveSelectedListItems(QListWidget *source, QListWidget *target);

// Appends all items of source to target and empties source.
void MoveAllListItems(QListWidget *source, QListWidget *target);

// Moves the current item to index and selects it there. An index below 0, not
// below the item count or equal to the current position does nothing; returns
// whether something moved.
bool MoveFocusedListItem(QListWidget *list, int index);
