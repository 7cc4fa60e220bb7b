#pragma once
// The buttons that open a record's neutral CAD file (STEP, STL, IGES, SAT,
// JT) in Inventor or as a Solid Edge part, sheet-metal part or assembly:
// the mask's menus show the buttons of the neutral files the record has, and
// the main window's load buttons offer those menus as drop-downs.

#include <QSet>
#include <QString>
#include <QStringList>

class TMorrin;
class TfrmMaske;

namespace zk::cadcommands {

struct NeutralButtonState
{
    bool inventorMenu = false;  // InventorLoadIPT offers PopupMenuIPT
    bool solidEdgeMenus = false; // SolidEdgeLoadPart, -Psm, -Asm offer PopupMenuPAR, -PSM, -ASM
    QSet<QString> shown;         // the mask's buttons shown (dxBarIPT_STP, ...)
};

// The state for the record's file tabs (".STP", ".DWG", ...) in tab order.
NeutralButtonState neutralButtons(const QStringList &tabExtensions);

// Applies the state of the mask's current record: the buttons of its four
// menus shown or hidden, and, while the mask is the active one, the main
// window's load buttons given its menus as drop-downs (or none).
void applyNeutralButtons(TMorrin &main, TfrmMaske &mask, bool active);

} // namespace zk::cadcommands
