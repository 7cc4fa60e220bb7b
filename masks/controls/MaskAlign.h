#pragma once
// Alignment of controls inside their parent, as the mask file's Alignment,
// Align and Ausrichtung keys ask for it: 0 none, 1 top, 2 bottom, 3 left,
// 4 right, 5 the rest of the parent (client), 6 custom (left as placed).
// Aligned controls are laid out in that order of kinds: the top ones from the
// top edge down (ordered by their position, then by creation), the bottom
// ones from the bottom edge up, then left and right, and a client control
// takes what is left. Hidden controls take no room. The layout is redone
// whenever the parent is resized.

class QWidget;

namespace zk::masks {

enum class Align { None = 0, Top = 1, Bottom = 2, Left = 3, Right = 4, Client = 5, Custom = 6 };

// Sets the control's alignment (numbers outside 0..6 count as none) and lays
// out its parent.
void setAlign(QWidget *control, int alignment);
int alignOf(const QWidget *control);
// Lays out the aligned children of the parent again.
void realign(QWidget *parent);
// Extra room the parent keeps free at its edges for aligned children.
void setAlignMargin(QWidget *parent, int margin);

} // namespace zk::masks
