/*
 * Decides from a record's file tabs which neutral format buttons a mask shows, and hangs the
 * mask's menus on the main window's load buttons. neutralButtons is the pure part: it turns tab
 * names into a NeutralButtonState by way of the kButtons table. applyNeutralButtons collects the
 * tabs, sets the visibility of the menu actions and then, for the active mask only, gives each
 * load button its menu or takes it away. The two tables link everything by object name, so a name
 * changed there must match the one in the windows.
 */
#include "cad/cadcommands/NeutralButtons.h"

#include "core/mainwindow/Morrin.h"
#include "masks/window/MaskDlg.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace zk::cadcommands {

namespace {

// The main window's load buttons and the mask menu each offers.
const struct
{
    const char *button;
    const char *menu;
    // Picks the flag that allows the drop-down: inventorMenu when true, solidEdgeMenus otherwise.
    bool inventor;
} kLoadButtons[] = {{"InventorLoadIPT", "PopupMenuIPT", true},
                    {"SolidEdgeLoadPart", "PopupMenuPAR", false},
                    {"SolidEdgeLoadPsm", "PopupMenuPSM", false},
                    {"SolidEdgeLoadAsm", "PopupMenuASM", false}};

// The mask's buttons of each neutral extension.
const struct
{
    const char *ext;
    QStringList buttons;
} kButtons[] = {
    {"STP", {"dxBarIPT_STP", "dxBarPar_STP", "dxBarPsm_STP", "dxBarASM_STP"}},
    {"STEP", {"dxBarIPT_STEP", "dxBarPar_STEP", "dxBarPsm_STEP", "dxBarASM_STEP"}},
    {"STL", {"dxBarIPT_STL"}},
    {"IGS", {"dxBarIPT_IGS", "dxBarPar_IGS", "dxBarPsm_IGS"}},
    {"IGES", {"dxBarIPT_IGES", "dxBarPar_IGES", "dxBarPsm_IGES"}},
    {"SAT", {"dxBarIPT_SAT", "dxBarPar_SAT", "dxBarPsm_SAT"}},
    {"JT", {"dxBarPsm_JT", "dxBarPar_JT", "dxBarASM_JT"}},
};

// Tells the actions managed here from others in the same menu, whose visibility is left alone.
bool isNeutralButton(const QString &name)
{
    for (const char *prefix : {"dxBarIPT_", "dxBarPar_", "dxBarPsm_", "dxBarASM_"})
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

} // namespace

// Flags and names add up over the tabs. A tab ".JT" alone gives solidEdgeMenus true, inventorMenu
// false and three shown buttons; ".DWG" is in no table row and changes nothing.
NeutralButtonState neutralButtons(const QStringList &tabExtensions)
{
    NeutralButtonState state;
    for (QString ext : tabExtensions) {
        // Brings a tab text to the table's spelling: " .stp" becomes "STP".
        ext = ext.trimmed().toUpper();
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        for (const auto &b : kButtons) {
            if (ext != QLatin1String(b.ext))
                continue;
            state.solidEdgeMenus = true;
            // JT has no dxBarIPT_ button, so it does not open the Inventor menu by itself, but it
            // keeps the flag an earlier tab has set.
            state.inventorMenu = state.inventorMenu || ext != QLatin1String("JT");
            for (const QString &name : b.buttons)
                state.shown.insert(name);
            // Solid Edge takes no STL: its buttons are plain again.
            if (ext == QLatin1String("STL"))
                state.solidEdgeMenus = false;
        }
    }
    return state;
}

void applyNeutralButtons(TMorrin &main, TfrmMaske &mask, bool active)
{
    QStringList tabs;
    // The '&' that marks a shortcut key in a tab text would keep the extension from matching.
    if (QTabBar *bar = mask.fileTabs())
        for (int i = 0; i < bar->count(); ++i)
            tabs << bar->tabText(i).remove(QLatin1Char('&'));
    const NeutralButtonState state = neutralButtons(tabs);
    for (const auto &load : kLoadButtons) {
        auto *menu = qobject_cast<QMenu *>(mask.FindComponent(QLatin1String(load.menu)));
        bool any = false;
        // A menu the mask lacks leaves any false, and the load button then gets no drop-down.
        if (menu)
            for (QAction *a : menu->actions())
                if (isNeutralButton(a->objectName())) {
                    a->setVisible(state.shown.contains(a->objectName()));
                    any = any || a->isVisible();
                }
        // An inactive mask updates its own menus but must not take the shared load buttons from
        // the active one.
        if (!active)
            continue;
        QAction *button = main.action(QLatin1String(load.button));
        if (!button)
            continue;
        const bool dropDown = any && (load.inventor ? state.inventorMenu : state.solidEdgeMenus);
        // Setting null also drops the menu a previously active mask has left on the button.
        button->setMenu(dropDown ? menu : nullptr);
        // The menu goes with its mask window; the button must not keep it.
        if (dropDown)
            QObject::connect(menu, &QObject::destroyed, button, [button] { button->setMenu(static_cast<QMenu *>(nullptr)); },
                             Qt::UniqueConnection);
        // The popup mode belongs to the tool button, not to the action, so it is set on each bar
        // that shows the action. MenuButtonPopup adds an arrow for the menu and keeps the plain
        // click.
        for (QToolBar *b : main.allBars())
            if (auto *tool = qobject_cast<QToolButton *>(b->widgetForAction(button)))
                tool->setPopupMode(dropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    }
}

} // namespace zk::cadcommands
