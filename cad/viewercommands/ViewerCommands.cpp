#include "cad/viewercommands/ViewerCommands.h"

#include "cad/cadeditor/CadEditorDlg.h"
#include "cad/viewercommands/DrawingCadView.h"
#include "cad/viewers/PixelViewerDlg.h"
#include "core/context/AppContext.h"
#include "core/mainwindow/Morrin.h"
#include "core/settings/SettingsStore.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"

#include <QAction>
#include <QStackedWidget>

namespace zk::viewercommands {

namespace {
constexpr const char *kCommands[] = {"OpenPixelViewer", "OpenCadEditor"};
}

ViewerCommands::ViewerCommands(MorrinMasks &masks)
    : m_masks(masks)
{
    registerDrawingView(m_views);
    TMorrin &main = masks.main();
    bool known = main.setCommandHandler(QStringLiteral("OpenPixelViewer"), [this](QAction *) { OpenPixelViewerClick(); });
    Q_ASSERT(known);
    known = main.setCommandHandler(QStringLiteral("OpenCadEditor"), [this](QAction *) { OpenCadEditorClick(); });
    Q_ASSERT(known);
    Q_UNUSED(known);
}

ViewerCommands::~ViewerCommands()
{
    for (const char *name : kCommands)
        (void)m_masks.main().setCommandHandler(QLatin1String(name), {});
}

void ViewerCommands::OpenPixelViewerClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    TMorrin &main = m_masks.main();
    zk::viewers::ViewerContext context;
    context.busy = &main.context().busy;
    context.userFolder = main.context().userFolder;
    context.commonFolder = main.context().commonFolder;
    context.databaseUser = main.settings().settings().databaseUser;
    // Opened for one new picture, not for the records: it does not walk the mask.
    zk::viewers::TfrmPixelViewer viewer(context, &main);
    viewer.FFileName = mask->table().CadPath + mask->recordFiles().IndexDatei + QStringLiteral(".tif");
    viewer.setWindowState(Qt::WindowMaximized);
    viewer.exec();
}

void ViewerCommands::OpenCadEditorClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    zk::cadeditor::TfrmCadEditor editor(m_views, &m_masks.main());
    if (QStackedWidget *view = mask->viewerPages())
        editor.fCadFile = view->property("hint").toString();
    editor.exec();
}

} // namespace zk::viewercommands
