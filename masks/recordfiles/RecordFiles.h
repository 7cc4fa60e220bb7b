#pragma once
// The files of a mask window's current record in its tab set `Tab` and its
// tree `TreeList`: rebuilt on every record change, choosing a tab or a node
// shows the file, and the tree's and the tabs' menus rename, copy, delete,
// send and drag the files out. RecordFiles wires every mask window; one
// RecordFilesView per window does the work.

#include "masks/recordfiles/RecordFileScan.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QIcon;
class QMenu;
class QTreeWidgetItem;
class TfrmMaske;

namespace zk::masks::recordfiles {

class RecordFilesView : public QObject
{
    Q_OBJECT
public:
    explicit RecordFilesView(TfrmMaske &mask);

    // The window's view, nullptr when the window is not wired.
    static RecordFilesView *of(const TfrmMaske &mask);

    // Tabs and tree anew for the current record (the record change calls it).
    // The folder is listed off the UI thread; when the listing takes longer
    // than a moment the window goes on and rebuilt() comes with the files.
    void rebuild();
    // What lists a record's files; scanRecordFiles unless set (a test sets a
    // slow one). Runs on a worker thread.
    using Scanner = std::function<RecordFileSet(const QString &folder, const QString &index,
                                                const QString &extendedIndex, const QList<ExtensionRule> &rules)>;
    void setScanner(Scanner scanner) { m_scanner = std::move(scanner); }
    // The rule of each ticked extension of the settings, in list order.
    QList<ExtensionRule> extensionRules() const;
    // Shows the current tab's file; `fromTree`: the tree's focused node chose it.
    void TabClick(bool fromTree);
    // What shows the chosen file on a viewer page: the tab's extension, the
    // file's path. Without it the window shows page 0.
    using Viewer = std::function<void(TfrmMaske &, const QString &extension, const QString &file)>;
    void setViewer(Viewer viewer) { m_viewer = std::move(viewer); }
    // What opens a file in the program of its extension (double click);
    // without it the double click only expands a node.
    using Opener = std::function<void(const QString &extension, const QString &file)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    // What shows the information box of a file (the tab menu's "Info");
    // without it the entry is disabled.
    using FileInfo = std::function<void(const QString &file)>;
    void setFileInfo(FileInfo fileInfo);

    // Shows a file from outside the record (an external reference): its
    // upper-cased extension becomes the only tab when the settings list it,
    // and the viewer shows the file as a click on that tab does. False (tabs
    // empty, viewer unchanged) when the extension is not in the list.
    bool showOutsideFile(const QString &path);

    // The tab menu's "Export": writes the drawing on view as the record's
    // file of the format and gives its path (empty when nothing was written).
    // Unset, the submenu is disabled.
    using Exporter = std::function<QString(TfrmMaske &, const QString &format)>;
    void setExporter(Exporter exporter) { m_exporter = std::move(exporter); }
    // The export of the tab menu: the written file gets its tab and node
    // and is shown.
    void exportTabFile(const QString &format);
    // The tab menu brought in line with the current tab, as it opens.
    void updateTabMenu();

    // The full path of the file chosen for the viewer (the viewer hint).
    QString viewerHint() const { return m_viewerHint; }
    // The extension whose tab every record shows first; empty: none.
    QString markedExtension() const { return m_marked; }
    void setMarkedExtension(const QString &ext) { m_marked = ext; }

    // --- commands on the tree's focused node or selection ---------------------
    void deleteFocused();
    // The in-place editor on the focused node; renameNode() does the move.
    void startRename();
    bool renameNode(QTreeWidgetItem *node, const QString &newName);
    void copyFocused();
    // "Windows Eingenschaften": what this desktop offers for the file.
    void showProperties();
    void sendSelected();
    void expandAll(bool expand);
    // The tab menu's "Datei löschen".
    void eraseTabFile();
    // The tab menu's "Info": the information of the current tab's file, when
    // the file is there (also when another program holds it).
    void tabFileInfo();
    // The selected nodes' files.
    QStringList selectedFiles() const;

    QMenu *treeMenu() const { return m_treeMenu; }
    QMenu *tabMenu() const { return m_tabMenu; }
    QMenu *exportMenu() const { return m_exportMenu; }

signals:
    void rebuilt();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TfrmMaske &m_mask;
    // The window's parts, held apart so that events of their destruction are
    // told apart without asking the half-destroyed window.
    QPointer<QObject> m_tabBar;
    QPointer<QObject> m_treeWidget;
    QPointer<QObject> m_treeViewport;
    QString m_viewerHint;
    QString m_marked;
    bool m_renaming = false;
    bool m_filling = false;
    QPoint m_pressPos;
    QMenu *m_treeMenu = nullptr;
    QMenu *m_tabMenu = nullptr;
    QAction *m_markAction = nullptr;
    QAction *m_infoAction = nullptr;
    QMenu *m_exportMenu = nullptr;
    Viewer m_viewer;
    Exporter m_exporter;
    Opener m_opener;
    FileInfo m_fileInfo;
    Scanner m_scanner;
    quint64 m_generation = 0;

    void applyListing(const RecordFileSet &set);
    void fillTree(const RecordFileSet &set);
    void addNode(const FileNode &node, bool expanded);
    void selectRecordNode();
    void treeSelectionChanged();
    void treeDoubleClick(QTreeWidgetItem *node);
    void startDrag();
    QTreeWidgetItem *focusedNode() const;
    QString tabFile() const;
    bool hasRight(int right);
    void showPage(int page);
};

// The document folder an extension's entry names (`PrgPfad`) for the mask's
// record, with trailing "/": the record's values put in, through the path
// map and the case-insensitive lookup. Empty when the entry names none;
// nullopt when a value put in would move the path elsewhere.
std::optional<QString> extensionFolder(const TfrmMaske &mask, const QString &prgPfad);

// The extension's icon as the settings' extension list and the linked-files
// tree show it: the desktop's icon of its file type.
QIcon extensionIcon(const QString &ext);

// The data role of a tree node's state image: 191 marks the node of the file
// on view, -1 every other.
inline constexpr int StateImageRole = Qt::UserRole + 1;

// Wires every mask window it is given.
class RecordFiles
{
public:
    RecordFiles();
    ~RecordFiles();
    void wire(TfrmMaske &mask);
    void setViewer(RecordFilesView::Viewer viewer) { m_viewer = std::move(viewer); }
    void setOpener(RecordFilesView::Opener opener) { m_opener = std::move(opener); }
    void setFileInfo(RecordFilesView::FileInfo fileInfo) { m_fileInfo = std::move(fileInfo); }
    void setExporter(RecordFilesView::Exporter exporter) { m_exporter = std::move(exporter); }

private:
    RecordFilesView::Viewer m_viewer;
    RecordFilesView::Opener m_opener;
    RecordFilesView::FileInfo m_fileInfo;
    RecordFilesView::Exporter m_exporter;
};

} // namespace zk::masks::recordfiles
