/*
 * Binds three main window actions to the WiCAM exports. Triggering one looks up the active mask
 * window, builds a fresh WicamContext from the current settings and passes both to the export
 * function; without an active mask nothing happens.
 */
#include "manufacturing/wicam/WicamCommands.h"

#include "core/mainwindow/Morrin.h"
#include "core/settings/SettingsStore.h"
#include "manufacturing/wicam/WicamExport.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"

#include <QAction>

namespace zk::wicam {

WicamCommands::WicamCommands(TMorrin &main, MorrinMasks &masks, zk::masks::OrderTable &orders)
    : m_main(main)
    , m_masks(masks)
    , m_orders(orders)
{
}

WicamContext WicamCommands::context() const
{
    WicamContext c;
    c.settings = m_main.settings().settings().wicam;
    const zk::masks::MaskSettings s = m_masks.settings();
    c.databaseUser = s.databaseUser;
    c.userFolder = s.userFolder;
    c.orders = &m_orders;
    c.parent = &m_main;
    c.notice = [this](const QString &text) { m_main.setStatusNotice(text); };
    return c;
}

void WicamCommands::installMainWindowCommands()
{
    // Wraps an export function as an action handler. The handler keeps `this` and builds the
    // context when triggered, so settings changed after installation take effect.
    auto run = [this](void (*command)(TfrmMaske &, WicamContext &)) {
        return [this, command](QAction *) {
            TfrmMaske *mask = m_masks.activeMask();
            if (!mask)
                return;
            WicamContext c = context();
            command(*mask, c);
        };
    };
    const bool parts = m_main.setCommandHandler(QStringLiteral("dxBarWicamParts"), run(&CreateWicamPartLoop));
    const bool nesting = m_main.setCommandHandler(QStringLiteral("dxBarWicamNesting"), run(&CreateWicamNestingLoop));
    const bool pn = m_main.setCommandHandler(QStringLiteral("dxBarPN4000"), run(&startWicamOnRecord));
    Q_ASSERT(parts && nesting && pn);
    // Q_ASSERT drops out of builds without debug checks, which would leave the flags unread.
    Q_UNUSED(parts)
    Q_UNUSED(nesting)
    Q_UNUSED(pn)
}

} // namespace zk::wicam
