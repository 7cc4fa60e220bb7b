#pragma once

#include <QPoint>
#include <QRect>
#include <QStringList>

class QListWidget;
class QObject;
class QPainter;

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

// --- any control -------------------------------------------------------------
// The routines below take any control and act only on a list box; for other
// controls they do nothing and answer with nothing (no items, not selected,
// index -1, an empty rectangle).

QStringList ListItems(QObject *box);
bool ListItemSelected(QObject *box, int index);
void SetListItemSelected(QObject *box, int index, bool selected);
int ListItemIndex(QObject *box);
void SetListItemIndex(QObject *box, int index);
bool ListMultiSelect(QObject *box);
int ListSelCount(QObject *box);
// The entry at the point (viewport coordinates); -1 where there is none.
int ListItemAtPos(QObject *box, const QPoint &point);
QRect ListItemRect(QObject *box, int index);
int ListFirstSelection(QObject *box);

// Focuses the box when it can take the focus and selects the entry at `index`
// (-1 becomes 0, past the end the last entry): in a multi-select box it is
// selected, else it becomes the current entry. An empty box only takes the focus.
void SelectListItem(QObject *box, int index);

enum class DragState { Enter, Move, Leave };

// Whether a drag over the box at `point` may drop there. From another control,
// any widget is accepted. Inside the box: never when `sorted`; otherwise when
// the box is single-select or has exactly one selected entry, has a current
// entry, and the point lies on another existing entry. The drop mark follows
// the entry under the point (the box's property "Tag" holds its number + 1, 0
// for none) and goes when the drag leaves.
bool ListBoxDragOver(QObject *box, QObject *source, const QPoint &point, DragState state, bool sorted);
// The entry that carries the drop mark; -1 for none.
int ListDropMark(QObject *box);
// Draws the drop mark (a focus rectangle around the marked entry) onto the
// box's viewport; a list box calls it from its paint event.
void PaintListDropMark(QListWidget *box, QPainter &painter);
