#include "cad/cadcommands/CadCommands.h"

#include "cad/cadcommands/MaskImport.h"
#include "core/mainwindow/Morrin.h"
#include "core/settings/SettingsStore.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/ini/IniFile.h"

namespace zk::cadcommands {

CadCommands::CadCommands(MorrinMasks &masks) : QObject(&masks), m_masks(masks)
{
    const bool known = m_masks.main().setCommandHandler(QStringLiteral("ZeichnungImportieren1"),
                                                        [this](QAction *) { ZeichnungImportieren1Click(); });
    Q_ASSERT_X(known, "CadCommands", "ZeichnungImportieren1");
}

void CadCommands::ZeichnungImportieren1Click()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    const zk::ini::IniFile ini(m_masks.main().settings().filePath());
    ImportOptions options;
    options.dwgWriterCommand = ini.readString(QStringLiteral("DWG"), QStringLiteral("DWGSchreiben"), {});
    options.openViewer = m_openViewer;
    (void)importDrawing(*mask, options);
}

} // namespace zk::cadcommands
