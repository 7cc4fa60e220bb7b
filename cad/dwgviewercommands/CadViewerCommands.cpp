/*
 * Connects the main window's viewer command to the CAD viewer and opens the viewer modally.
 * MaskRecords adapts a mask window to the interface through which the viewer walks records, and
 * viewerEnvironment gathers the settings and services both ways of opening need.
 * OpenCadViewerClick adds the record adapter and works out the drawing from the current record or
 * the chosen file tab; openDrawing takes a given file and leaves the records out. Viewer and
 * adapter are local objects, so they live exactly as long as the modal call.
 */
#include "CadViewerCommands.h"

#include <cad/dwgviewer/CADViewerDlg.h>
#include <core/mainwindow/Morrin.h>
#include <core/settings/SettingsStore.h>
#include <masks/data/MaskDataSet.h>
#include <masks/wiring/MorrinMasks.h>
#include <masks/window/MaskDlg.h>
#include <platform/drawing/DwgConverter.h>
#include <platform/ini/IniFile.h>

#include <QFileInfo>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTreeWidget>

namespace zk::cad::viewer {

namespace {

// The mask window's data set, record folder and linked files as the viewer needs them.
class MaskRecords final : public CadViewerRecords
{
public:
    // Keeps a reference to the mask, which therefore has to outlive this object. The data set is
    // fetched anew in each call that needs it, and a null one is treated as having no records.
    explicit MaskRecords(TfrmMaske &mask) : m_mask(mask) {}

    QString indexField() const override { return m_mask.recordFiles().IndexFeld; }
    QString recordFolder() const override
    {
        // The slash is added here because OpenCadViewerClick appends the file name directly. An
        // empty folder is passed on as empty, so that it does not turn into the root.
        QString f = m_mask.cadFolder();
        if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
            f += QLatin1Char('/');
        return f;
    }
    QString indexValue() const override
    {
        const auto *ds = m_mask.nxCachedDataSet();
        // A closed data set gives an empty text instead of being asked for a value.
        return ds && ds->isOpen() ? ds->value(indexField()).toString() : QString();
    }
    qint64 recordKey() const override
    {
        const auto *ds = m_mask.nxCachedDataSet();
        // -1 stands for no record, be it that the data set or its current key is missing.
        return ds ? ds->currentKey().value_or(-1) : -1;
    }
    int recordCount() const override
    {
        const auto *ds = m_mask.nxCachedDataSet();
        return ds ? ds->recordCount() : 0;
    }
    void first() override
    {
        if (auto *ds = m_mask.nxCachedDataSet())
            ds->first();
    }
    bool prior() override
    {
        auto *ds = m_mask.nxCachedDataSet();
        // Refuses to move from the first row, so the data set is not asked to step in front of it;
        // next() does the same at the other end.
        return ds && !isFirst() && ds->prior();
    }
    bool next() override
    {
        auto *ds = m_mask.nxCachedDataSet();
        return ds && !isLast() && ds->next();
    }
    bool isFirst() const override
    {
        const auto *ds = m_mask.nxCachedDataSet();
        // A row of -1, or no data set, counts as the first too.
        return !ds || ds->currentRow() <= 0;
    }
    bool isLast() const override
    {
        const auto *ds = m_mask.nxCachedDataSet();
        // With 5 records row 4 is the last. An empty set gives 0 - 1 = -1, so it is first and last
        // at once and neither prior() nor next() moves.
        return !ds || ds->currentRow() >= ds->recordCount() - 1;
    }
    bool locate(qint64 key) override
    {
        auto *ds = m_mask.nxCachedDataSet();
        return ds && ds->locate(key);
    }
    void setDisplayUpdates(bool on) override
    {
        // The grid can be null, so this and the next method then do nothing. Whoever switches the
        // updates off has to switch them on again, or the grid stays unpainted.
        if (QTableView *grid = m_mask.recordGrid())
            grid->setUpdatesEnabled(on);
    }
    void clearGridSelection() override
    {
        if (QTableView *grid = m_mask.recordGrid())
            grid->clearSelection();
    }
    QStringList variantFiles() const override
    {
        QTreeWidget *tree = m_mask.filesTree();
        QTreeWidgetItem *focused = tree ? tree->currentItem() : nullptr;
        if (!focused)
            return {};
        // The group: the entry above the focused one, or the whole tree for a top-level entry.
        QStringList files;
        // The function is handed to itself as a parameter because a lambda cannot name itself. An
        // entry comes before its children, so the list follows the order of the tree.
        const auto add = [&](QTreeWidgetItem *item, auto &&self) -> void {
            files << item->text(1);
            for (int i = 0; i < item->childCount(); ++i)
                self(item->child(i), self);
        };
        // The group's own file is left out, the focused entry is included. If a group holds B with
        // child C, and D, focusing D gives the files of B, C and D.
        if (QTreeWidgetItem *group = focused->parent()) {
            for (int i = 0; i < group->childCount(); ++i)
                add(group->child(i), add);
        } else {
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                add(tree->topLevelItem(i), add);
        }
        return files;
    }

private:
    TfrmMaske &m_mask;
};

} // namespace

CadViewerCommands::CadViewerCommands(MorrinMasks &masks) : QObject(&masks), m_masks(masks)
{
    const bool known = m_masks.main().setCommandHandler(QStringLiteral("OpenCadViewer"),
                                                        [this](QAction *) { OpenCadViewerClick(); });
    // An unknown command name stops a debug build here.
    Q_ASSERT_X(known, "CadViewerCommands", "OpenCadViewer");
}

namespace {

// The viewer's settings and services, without records to walk.
CadViewerEnvironment viewerEnvironment(MorrinMasks &masks)
{
    TMorrin &main = masks.main();
    const Settings &s = main.settings().settings();
    const zk::masks::MaskSettings ms = masks.settings();
    CadViewerEnvironment env;
    env.userFolder = ms.userFolder;
    env.databaseUser = ms.databaseUser;
    env.backgroundBlack = s.dwgPreviewBlack;
    env.shxFolder = s.autoCadShx;
    // The settings file may name other converters; reading DWG defaults to the shipped one.
    const ini::IniFile ini(main.settings().filePath());
    env.dwgReader = drawing::parseConverterCommand(ini.readString(QStringLiteral("DWG"), QStringLiteral("DWGLesen"), {}));
    env.dwgWriter = drawing::parseConverterCommand(ini.readString(QStringLiteral("DWG"), QStringLiteral("DWGSchreiben"), {}));
    env.dwfWriter = drawing::parseConverterCommand(ini.readString(QStringLiteral("DWG"), QStringLiteral("DWFSchreiben"), {}));
    env.busy = &masks.busyState();
    // The callback holds the main window by reference, so the environment must not be used after
    // that window is gone.
    env.refreshMask = [&main] { main.Refresh1Click(); };
    return env;
}

} // namespace

void CadViewerCommands::openDrawing(const QString &file)
{
    TMorrin &main = m_masks.main();
    TfrmCADViewer viewer(viewerEnvironment(m_masks), &main);
    viewer.DwgFile = file;
    viewer.CadForm = false;
    // As below, the geometry makes the viewer fill the screen even where maximising has no effect.
    if (QScreen *screen = main.screen())
        viewer.setGeometry(screen->availableGeometry());
    viewer.setWindowState(Qt::WindowMaximized);
    viewer.exec();
}

void CadViewerCommands::OpenCadViewerClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    TMorrin &main = m_masks.main();
    // Declared before the viewer and so destroyed after it: env.records points here and stays
    // valid for the viewer's whole life.
    MaskRecords records(*mask);
    CadViewerEnvironment env = viewerEnvironment(m_masks);
    env.records = &records;
    TfrmCADViewer viewer(env, &main);
    // Folder "D:/cad/" and index value "4711" give "D:/cad/4711.dwg". This is the default that a
    // chosen file tab may replace.
    viewer.DwgFile = records.recordFolder() + records.indexValue() + QStringLiteral(".dwg");
    // With the file tab ".DWG" or ".DXF" chosen, the drawing on the mask's viewer page is shown instead.
    if (QTabBar *tabs = mask->fileTabs(); tabs && tabs->currentIndex() >= 0) {
        // Tab texts can carry "&" as a shortcut mark; without removing it "&.dwg" would not
        // compare equal to ".DWG".
        const QString tab = tabs->tabText(tabs->currentIndex()).remove(QLatin1Char('&')).trimmed().toUpper();
        const QString shown = mask->recordFiles().LastViewerFile;
        // While no file has been shown on the viewer page, the record's own drawing stays
        // selected.
        if ((tab == QLatin1String(".DWG") || tab == QLatin1String(".DXF")) && !shown.isEmpty())
            viewer.DwgFile = shown;
    }
    viewer.CadForm = true;
    // Maximised; the geometry also holds where no window manager maximises.
    if (QScreen *screen = main.screen())
        viewer.setGeometry(screen->availableGeometry());
    viewer.setWindowState(Qt::WindowMaximized);
    viewer.exec();
}

} // namespace zk::cad::viewer
