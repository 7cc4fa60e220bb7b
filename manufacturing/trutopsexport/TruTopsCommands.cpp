/*
 * Connects two main window commands to the GEO and nesting exports. Each run takes the active mask
 * and hands the export a freshly built host with callbacks into the main window; without an active
 * mask nothing happens.
 */
#include "manufacturing/trutopsexport/TruTopsCommands.h"

#include "core/mainwindow/Morrin.h"
#include "core/settings/SettingsStore.h"
#include "manufacturing/trutopsexport/TruTopsGeoExport.h"
#include "manufacturing/trutopsexport/TruTopsHost.h"
#include "manufacturing/trutopsexport/TruTopsNestingExport.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/shell/Desktop.h"

#include <QAction>

namespace zk::trutops {

TruTopsCommands::TruTopsCommands(TMorrin &main, MorrinMasks &masks, zk::masks::OrderTable &orders)
    : m_main(main)
    , m_masks(masks)
    , m_orders(orders)
{
}

void TruTopsCommands::installMainWindowCommands()
{
    // The handlers keep copies of this lambda, which holds this, so the object must outlive them.
    // The user folder is read when a command runs, the settings and machines only when the export
    // asks for them.
    auto host = [this] {
        TruTopsHost h;
        h.settings = [this] { return m_main.settings().settings(); };
        h.machine = [this](const QString &name) { return m_main.settings().truTopsMachine(name); };
        h.userFolder = m_masks.settings().userFolder;
        h.reload = [this] {
            if (QAction *reload = m_main.action(QStringLiteral("dxBarReload")))
                reload->trigger();
        };
        h.openFile = [](const QString &file) { (void)zk::shell::openDocument(file); };
        return h;
    };
    const bool geo = m_main.setCommandHandler(QStringLiteral("dxBarTrumpfGeos"), [this, host](QAction *) {
        if (TfrmMaske *mask = m_masks.activeMask())
            CreateTruTopsGeo(*mask, host());
    });
    const bool nesting = m_main.setCommandHandler(QStringLiteral("dxBarTruTopsNesting"), [this, host](QAction *) {
        if (TfrmMaske *mask = m_masks.activeMask())
            CreateTruTopsNesting(*mask, host(), m_orders);
    });
    // The handlers are set outside the assertion because Q_ASSERT drops its expression in release
    // builds.
    Q_ASSERT(geo && nesting);
}

} // namespace zk::trutops
