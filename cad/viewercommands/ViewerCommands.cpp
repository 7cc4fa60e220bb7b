/*
 * Opens the viewer and editor windows, either from the main window's commands on the active mask
 * or from callbacks wired into a mask's viewer pages. Windows are modal: they are built, given a
 * file and run to their end within one call. Each starts from a context built from the main
 * window, to which the mask's paths may add a record walker. The CAD views registered in the
 * constructor serve both the editor windows and the masks' pages, so this object has to outlive
 * them.
 */
#include "cad/viewercommands/ViewerCommands.h"

#include "cad/cadeditor/CadEditorDlg.h"
#include "cad/viewercommands/DrawingCadView.h"
#include "cad/viewercommands/ShapeCadView.h"
#include "cad/viewers/MaskViewerRecords.h"
#include "cad/viewers/PdfViewerDlg.h"
#include "cad/viewers/PixelViewerDlg.h"
#include "cad/viewers/VectorViewerDlg.h"
#include "core/context/AppContext.h"
#include "core/mainwindow/Morrin.h"
#include "core/settings/SettingsStore.h"
#include "masks/viewerpages/ViewerPages.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedWidget>

namespace zk::viewercommands {

namespace {
// The destructor clears the handlers of these names, so a command connected in the constructor
// belongs here as well; its handler captures `this`.
constexpr const char *kCommands[] = {"OpenPixelViewer", "OpenCadEditor"};
}

ViewerCommands::ViewerCommands(MorrinMasks &masks)
    : m_masks(masks)
    , m_main(&masks.main())
{
    registerDrawingView(m_views);
    registerShapeView(m_views);
    TMorrin &main = masks.main();
    bool known = main.setCommandHandler(QStringLiteral("OpenPixelViewer"), [this](QAction *) { OpenPixelViewerClick(); });
    Q_ASSERT(known);
    known = main.setCommandHandler(QStringLiteral("OpenCadEditor"), [this](QAction *) { OpenCadEditorClick(); });
    Q_ASSERT(known);
    Q_UNUSED(known);
}

ViewerCommands::~ViewerCommands()
{
    // The pointer turns null when the main window is destroyed first; its handlers are then gone
    // with it and there is nothing to clear.
    if (!m_main)
        return;
    for (const char *name : kCommands)
        (void)m_main->setCommandHandler(QLatin1String(name), {});
}

zk::viewers::ViewerContext ViewerCommands::context() const
{
    TMorrin &main = m_masks.main();
    zk::viewers::ViewerContext context;
    // A pointer to the main window's own flag, so the viewers share one busy state with it.
    // `records` is not set here; callers that want record walking add it.
    context.busy = &main.context().busy;
    context.userFolder = main.context().userFolder;
    context.commonFolder = main.context().commonFolder;
    context.databaseUser = main.settings().settings().databaseUser;
    return context;
}

void ViewerCommands::OpenPixelViewerClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    TMorrin &main = m_masks.main();
    // Opened for one new picture, not for the records: it does not walk the mask.
    zk::viewers::TfrmPixelViewer viewer(context(), &main);
    // No separator is inserted, so CadPath must already end with one: "D:/cad/" and "4711" give
    // "D:/cad/4711.tif".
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
    // The path comes from the page stack's "hint" property. A mask without viewer pages still gets
    // the editor, with fCadFile left as constructed.
    if (QStackedWidget *view = mask->viewerPages())
        editor.fCadFile = view->property("hint").toString();
    editor.exec();
}

void ViewerCommands::wire(TfrmMaske &mask)
{
    auto *pages = zk::masks::viewerpages::ViewerPages::of(mask);
    if (!pages)
        return;
    // The callbacks can be called after the mask has been destroyed; the guarded pointer is then
    // null and they do nothing, where a plain reference would dangle.
    QPointer<TfrmMaske> window(&mask);
    zk::masks::viewerpages::ViewerPages::Windows windows;
    windows.pdf = [this, window](const QString &file) {
        if (window)
            PDFDblClick(*window, file);
    };
    windows.picture = [this, window](const QString &ext, const QString &file) {
        if (window)
            WmfImageClick(*window, ext, file);
    };
    windows.cadEditor = [this, window](const QString &file) {
        if (window)
            DwginfoClick(*window, file);
    };
    pages->setWindows(std::move(windows));
    // The pages get the address of the registry, not a copy, just as the callbacks above hold
    // `this`.
    pages->setCadViews(&m_views);
}

void ViewerCommands::PDFDblClick(TfrmMaske &mask, const QString &file)
{
    // The window walks the mask's records for its slide page and moves the
    // mask to the record shown last.
    zk::viewers::MaskViewerRecords records(mask, [this] { m_masks.refresh(); });
    // The context holds only a pointer to `records`, so `records` is declared before the viewer
    // and destroyed after it.
    zk::viewers::ViewerContext c = context();
    c.records = &records;
    zk::viewers::TfrmPDFViewer viewer(c, &mask);
    viewer.FFileName = file;
    viewer.exec();
}

void ViewerCommands::WmfImageClick(TfrmMaske &mask, const QString &ext, const QString &file)
{
    zk::viewers::MaskViewerRecords records(mask, [this] { m_masks.refresh(); });
    zk::viewers::ViewerContext c = context();
    // A file named in a memo field is no record's picture: the window does not walk the records.
    if (!mask.recordFiles().MemoObject)
        c.records = &records;
    // The mask's data controls stay still while the window walks its records.
    records.disableControls();
    // Declared after `records`, the guard runs before that object is destroyed. It also enables
    // the controls again if opening the window throws.
    const auto enable = qScopeGuard([&records] { records.enableControls(); });
    showPictureWindow(ext, file, c, &mask);
}

void ViewerCommands::showPictureWindow(const QString &ext, const QString &file, zk::viewers::ViewerContext c,
                                       QWidget *parent)
{
    // Takes the window as soon as it is made, so it is deleted on return or on an exception
    // instead of staying with its parent. The typed pointers are needed because the load calls
    // belong to the concrete classes, not to QDialog.
    std::unique_ptr<QDialog> window;
    if (ext.compare(QLatin1String(".WMF"), Qt::CaseInsensitive) == 0) {
        auto *viewer = new zk::viewers::TfrmVectorViewer(c, parent);
        window.reset(viewer);
        viewer->loadFile(file);
    } else {
        auto *viewer = new zk::viewers::TfrmPixelViewer(c, parent);
        window.reset(viewer);
        static const QStringList partFormats = {".IPT", ".IAM", ".IPN", ".IDE", ".IDW", ".SLDPRT", ".SLDASM", ".SLDDRW"};
        // The suffix goes after the full name: "Welle.ipt" looks for "Welle.iptZK". If that file
        // is missing, the window still opens, with no picture loaded.
        if (partFormats.contains(ext, Qt::CaseInsensitive)) {
            // A part file shows the preview picture its program wrote beside it.
            const QString preview = file + QStringLiteral("ZK");
            if (QFileInfo::exists(preview))
                viewer->LoadFile(preview);
        } else {
            viewer->LoadFile(file);
        }
    }
    window->setWindowState(Qt::WindowMaximized);
    window->exec();
}

void ViewerCommands::DwginfoClick(TfrmMaske &mask, const QString &file)
{
    openCadEditor(file, &mask);
}

void ViewerCommands::openPdf(const QString &file, QWidget *parent)
{
    // The context carries no records, so the bar that belongs to walking them is hidden.
    zk::viewers::TfrmPDFViewer viewer(context(), parent);
    viewer.FFileName = file;
    viewer.hideDiasBar();
    viewer.exec();
}

void ViewerCommands::openPicture(const QString &ext, const QString &file, QWidget *parent)
{
    showPictureWindow(ext, file, context(), parent);
}

void ViewerCommands::openCadEditor(const QString &file, QWidget *parent)
{
    // Unlike the main window's command, this path opens no editor without a file; DwginfoClick
    // comes through here too.
    if (file.isEmpty())
        return;
    zk::cadeditor::TfrmCadEditor editor(m_views, parent);
    editor.fCadFile = file;
    editor.exec();
}

} // namespace zk::viewercommands
