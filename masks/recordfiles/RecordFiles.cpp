/*
 * Keeps a mask's file tabs, linked-files tree and viewer in step with the current record. A record
 * change clears all three, lists the folder on a worker thread and fills them on the GUI thread;
 * selecting a node or a tab then ends in TabClick, which settles the file on view and calls the
 * viewer. That file's path is shared through m_viewerHint and the notebook's "hint" property.
 * m_filling and m_renaming tell the user's edits from the code's own changes, and m_generation
 * drops listings of earlier records. Handlers have to be set on RecordFiles before wire(), which
 * passes them to the view.
 */
#include "masks/recordfiles/RecordFiles.h"

#include "core/context/Busy.h"
#include "masks/recordfiles/RecordFileOps.h"
#include "masks/window/MaskDlg.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/FileNames.h"
#include "platform/fs/PathMap.h"
#include "platform/shell/ShellExecute.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QMimeDatabase>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QSemaphore>
#include <QThreadPool>
#include <QTreeWidget>

#include <memory>

namespace zk::masks::recordfiles {

namespace {

// The view is stored on its mask under this property, which is how of() finds it and how wire()
// sees that a mask is already served.
const char *const kViewProperty = "zkRecordFilesView";
// How long a record change waits for its folder's listing before it lets the
// window go on and shows the files when they come.
constexpr int kListingWaitMs = 400;
const QString kNoRight = QStringLiteral(
    "Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!");

// The tree items are the only store of the nodes once they are filled: later steps read the file
// from PathColumn and match ExtColumn against the tab texts.
enum Column { NameColumn = 0, PathColumn = 1, ExtColumn = 2, FolderColumn = 3 };

QTreeWidgetItem *makeItem(const FileNode &n)
{
    auto *item = new QTreeWidgetItem;
    item->setText(NameColumn, n.name);
    item->setText(PathColumn, n.path);
    item->setText(ExtColumn, n.extension);
    item->setText(FolderColumn, n.folder);
    // The item has to be editable for editItem() to work; a click does not start an edit because
    // the tree's edit triggers are switched off.
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    return item;
}

// Draws a node's state image in front of its own: the marker of the file on view.
class StateImageDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Room for the 16 pixel marker with one pixel on either side.
    static constexpr int kWidth = 18;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // 191 is the value TabClick stores on the node whose path is the file on view; the other
        // visible nodes get -1.
        if (index.data(StateImageRole).toInt() != 191) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget *view = option.widget;
        const QIcon marker = (view ? view->style() : QApplication::style())->standardIcon(QStyle::SP_MediaPlay);
        marker.paint(painter, QRect(option.rect.left() + 1, option.rect.top() + (option.rect.height() - 16) / 2, 16, 16));
        // The rest of the node is drawn by the base class in a rectangle that starts 18 pixels
        // further right, so icon and name do not cover the marker.
        QStyleOptionViewItem rest = option;
        rest.rect.setLeft(option.rect.left() + kWidth);
        QStyledItemDelegate::paint(painter, rest, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The marked node asks for the extra width too, otherwise its name would be cut short by
        // as much as paint() shifts it.
        if (index.data(StateImageRole).toInt() == 191)
            size.rwidth() += kWidth;
        return size;
    }
};

// The extensions whose drawing the CAD editor page can write anew.
bool canExport(const QString &ext, bool dwgView2002)
{
    // The comparison is case-sensitive, so an extension has to be written in capitals as here. DWG
    // and DXF count only with the dwgView2002 setting, the other formats regardless of it.
    static const QStringList drawings = {".DWG", ".DXF"};
    static const QStringList others = {".DWF", ".IGES", ".IGS", ".STP", ".STEP", ".SAT"};
    return others.contains(ext) || (dwgView2002 && drawings.contains(ext));
}

// The nodes in the order the tree shows them, descending only into expanded nodes.
QList<QTreeWidgetItem *> visibleNodes(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> out;
    // A std::function because the lambda calls itself; a parent is put out before its children,
    // which gives the order from top to bottom.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *i) {
        out << i;
        if (i->isExpanded())
            for (int c = 0; c < i->childCount(); ++c)
                walk(i->child(c));
    };
    for (int t = 0; t < tree->topLevelItemCount(); ++t)
        walk(tree->topLevelItem(t));
    return out;
}

// The picture shown beside the cursor while files are dragged out: the
// file's icon at 16 x 16 and the names, on a transparent ground.
QPixmap dragPicture(const QString &text, const QIcon &icon, const QColor &textColour)
{
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    // Many dragged names are cut with an ellipsis at 600 pixels, which bounds the picture's width:
    // 16 for the icon, 4 as a gap, the text and 2 to spare.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, 600);
    QPixmap picture(16 + 4 + metrics.horizontalAdvance(shown) + 2, qMax(16, metrics.height()) + 2);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    if (!icon.isNull())
        icon.paint(&p, QRect(0, (picture.height() - 16) / 2, 16, 16));
    p.setFont(font);
    p.setPen(textColour);
    // The text starts at 20, behind the 16 pixel icon and the 4 pixel gap.
    p.drawText(QRect(20, 0, picture.width() - 20, picture.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    return picture;
}


} // namespace

RecordFilesView::RecordFilesView(TfrmMaske &mask)
    : QObject(&mask)
    , m_mask(mask)
{
    // Stored as a plain QObject pointer; of() casts it back and yields null for a mask without a
    // view.
    mask.setProperty(kViewProperty, QVariant::fromValue<QObject *>(this));
    connect(&mask, &TfrmMaske::recordChanged, this, &RecordFilesView::rebuild);
    QTabBar *tab = mask.fileTabs();
    QTreeWidget *tree = mask.filesTree();
    if (tab) {
        // Fires for tab changes by the user and by code alike. Code that wants to move the tab
        // without loading a file blocks the tab bar's signals first.
        connect(tab, &QTabBar::currentChanged, this, [this] { TabClick(false); });
        tab->setContextMenuPolicy(Qt::DefaultContextMenu);
        m_tabBar = tab;
        tab->installEventFilter(this);
        tab->setAcceptDrops(true);
    }
    if (!tree)
        return;
    m_treeWidget = tree;
    m_treeViewport = tree->viewport();
    // Renaming starts only through startRename(), so a double click stays free for opening the
    // file.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setItemDelegateForColumn(NameColumn, new StateImageDelegate(tree));
    // Mouse and context menu events arrive at the viewport and keys at the tree itself, so both
    // need the filter.
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);
    connect(tree, &QTreeWidget::itemSelectionChanged, this, &RecordFilesView::treeSelectionChanged);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { treeDoubleClick(item); });
    // itemChanged also comes when code fills a node or sets its state image in the name column.
    // Only a change made while m_renaming is set and m_filling is not counts as a name typed by
    // the user.
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (column != NameColumn || !m_renaming || m_filling)
            return;
        renameNode(item, item->text(NameColumn));
    });

    m_treeMenu = new QMenu(tree);
    m_treeMenu->addAction(QStringLiteral("alle aufklappen"), this, [this] { expandAll(true); })
        ->setObjectName(QStringLiteral("dxBarTreeExpand"));
    m_treeMenu->addAction(QStringLiteral("alle zuklappen"), this, [this] { expandAll(false); })
        ->setObjectName(QStringLiteral("dxBarTreeCollapse"));
    m_treeMenu->addSeparator();
    m_treeMenu->addAction(QStringLiteral("umbenennen"), this, &RecordFilesView::startRename)
        ->setObjectName(QStringLiteral("dxBarTreeRename"));
    m_treeMenu->addAction(QStringLiteral("kopieren"), this, &RecordFilesView::copyFocused)
        ->setObjectName(QStringLiteral("dxBarTreeCopy"));
    m_treeMenu->addAction(QStringLiteral("löschen"), this, &RecordFilesView::deleteFocused)
        ->setObjectName(QStringLiteral("dxBarTreeErase"));
    m_treeMenu->addAction(QStringLiteral("Windows Eingenschaften"), this, &RecordFilesView::showProperties)
        ->setObjectName(QStringLiteral("dxBarTreeEigenschaften"));
    m_treeMenu->addSeparator();
    m_treeMenu->addAction(QStringLiteral("Senden an..."), this, &RecordFilesView::sendSelected)
        ->setObjectName(QStringLiteral("dxBarTreeSendTo"));

    m_tabMenu = new QMenu(tab);
    m_infoAction = m_tabMenu->addAction(QStringLiteral("Info"), this, &RecordFilesView::tabFileInfo);
    m_infoAction->setObjectName(QStringLiteral("FileTabInfo"));
    m_infoAction->setEnabled(false);
    m_tabMenu->addAction(QStringLiteral("Datei löschen"), this, &RecordFilesView::eraseTabFile)
        ->setObjectName(QStringLiteral("EraseTabFile"));
    m_exportMenu = m_tabMenu->addMenu(QStringLiteral("Export"));
    m_exportMenu->setObjectName(QStringLiteral("dxBarSubItemExport"));
    // The order matters: the two statements after the loop reach DWG and PDF by their positions 2
    // and 3.
    for (const auto &[name, format] : {std::pair{"dxBarBtnExportSTL", ".STL"}, std::pair{"dxBarBtnExportDXF", ".DXF"},
                                       std::pair{"dxBarBtnExportDwg", ".DWG"}, std::pair{"dxBarBtnExportPDF", ".PDF"}}) {
        // The format is captured as its own string and is both the action's text and the extension
        // that exportTabFile() looks for among the tabs.
        QAction *a = m_exportMenu->addAction(QLatin1String(format), this,
                                             [this, f = QString::fromLatin1(format)] { exportTabFile(f); });
        a->setObjectName(QLatin1String(name));
    }
    // No writer of DWG exists here; the PDF export is not offered at all.
    m_exportMenu->actions().at(2)->setEnabled(false);
    m_exportMenu->actions().at(3)->setVisible(false);
    m_markAction = m_tabMenu->addAction(QStringLiteral("Markieren"));
    m_markAction->setObjectName(QStringLiteral("Mark"));
    m_markAction->setCheckable(true);
    // triggered comes only from the user's choice, so the setChecked() in updateTabMenu() does not
    // change the mark. The mark is kept as the tab's text, not its position, because the next
    // record may have other tabs.
    connect(m_markAction, &QAction::triggered, this, [this](bool down) {
        QTabBar *t = m_mask.fileTabs();
        m_marked = down && t && t->currentIndex() >= 0 ? t->tabText(t->currentIndex()) : QString();
    });
}

RecordFilesView *RecordFilesView::of(const TfrmMaske &mask)
{
    return qobject_cast<RecordFilesView *>(mask.property(kViewProperty).value<QObject *>());
}

QList<ExtensionRule> RecordFilesView::extensionRules() const
{
    const MaskSettings s = m_mask.host().settings();
    QList<ExtensionRule> rules;
    for (const QString &e : s.tickedExtensions) {
        ExtensionRule r;
        r.extension = e;
        // extPrograms runs parallel to extensions, so the position in one is used in the other. An
        // extension that is not listed, or lies beyond the end of the shorter list, keeps the
        // defaults: no program folder and not always on.
        const qsizetype at = s.extensions.indexOf(e);
        if (at >= 0 && at < s.extPrograms.size()) {
            const PExtList &entry = s.extPrograms.at(at);
            r.alwaysOn = entry.PrgAlwaysOn;
            // a value that would lead elsewhere leaves the extension without its folder
            r.programFolder = extensionFolder(m_mask, entry.PrgPfad).value_or(QString());
        }
        rules << r;
    }
    return rules;
}

void RecordFilesView::rebuild()
{
    QTabBar *tab = m_mask.fileTabs();
    QTreeWidget *tree = m_mask.filesTree();
    if (!tab || !tree)
        return;
    // a listing still running for an earlier record is of no use any more
    const quint64 generation = ++m_generation;
    // The values are read here, on the GUI thread, and passed to the worker as copies, so it does
    // not need the mask.
    const QString index = m_mask.recordFiles().IndexDatei;
    const QString folder = m_mask.cadFolder();
    {
        // Removing tabs one by one would otherwise fire currentChanged and run TabClick for tabs
        // that are about to go.
        const QSignalBlocker blockTabs(tab);
        while (tab->count() > 0)
            tab->removeTab(0);
        // Clearing the tree can change its selection; the flag makes treeSelectionChanged() ignore
        // that.
        m_filling = true;
        tree->clear();
        m_filling = false;
    }
    m_viewerHint.clear();
    showPage(0);
    // Listeners get rebuilt() here as well, so an empty record also ends with the signal, with
    // bare tabs and tree and page 0 on show.
    if (index.isEmpty() || folder.isEmpty() || !m_mask.hasPreview()) {
        emit rebuilt();
        return;
    }
    // Until the listing is applied the hint is the record's path without an extension, for example
    // folder + "12".
    m_viewerHint = folder + index;
    if (QStackedWidget *view = m_mask.viewerPages())
        view->setProperty("hint", m_viewerHint);

    // The folder is listed on a worker: a local folder answers within the
    // wait and the record shows its files at once; a slow share leaves the
    // window free, and its files come when the listing does.
    struct Listing
    {
        // The release after the scan and the acquire below order the two threads: whoever gets the
        // semaphore sees a complete set.
        QSemaphore done;
        RecordFileSet set;
        bool applied = false;
    };
    // Shared by this call and the worker's callbacks, since a slow listing outlives this function.
    auto job = std::make_shared<Listing>();
    const Scanner scan = m_scanner ? m_scanner : Scanner(scanRecordFiles);
    // The mask may be closed while the worker still runs; the pointer then turns null and the
    // result is dropped.
    QPointer<RecordFilesView> self(this);
    // Runs on the GUI thread, at most once with effect. A listing of 50 ms is applied by the
    // direct call below, and the queued call finds `applied` set. One of 3 s misses the wait and
    // is applied by the queued call, unless another rebuild() has raised m_generation by then.
    auto finished = [self, job, generation] {
        if (!job->applied && self && self->m_generation == generation) {
            job->applied = true;
            self->applyListing(job->set);
        }
    };
    QThreadPool::globalInstance()->start(
        [job, scan, folder, index, extended = m_mask.recordFiles().ErwIndexDatei, rules = extensionRules(), finished] {
            job->set = scan(folder, index, extended, rules);
            job->done.release();
            // Posted to the application object rather than the view, which may be gone by then;
            // the queue brings it to the GUI thread.
            QMetaObject::invokeMethod(qApp, finished, Qt::QueuedConnection);
        });
    // This blocks the GUI thread for at most kListingWaitMs. A timeout is no failure, it leaves
    // the work to the queued call.
    if (job->done.tryAcquire(1, kListingWaitMs))
        finished();
}

void RecordFilesView::applyListing(const RecordFileSet &set)
{
    QTabBar *tab = m_mask.fileTabs();
    if (!tab || !m_mask.filesTree())
        return;
    {
        // QTabBar makes the first added tab current by itself. With signals blocked and the index
        // put back to -1, no file is loaded before the tree is filled.
        const QSignalBlocker blockTabs(tab);
        for (const QString &t : set.tabs)
            tab->addTab(t);
        tab->setCurrentIndex(-1);
    }
    fillTree(set);
    if (tab->count() > 0) {
        // The marked extension keeps its tab from record to record; a record without it falls back
        // to the first tab.
        const int marked = m_marked.isEmpty() ? -1 : int(set.tabs.indexOf(m_marked));
        {
            const QSignalBlocker blockTabs(tab);
            tab->setCurrentIndex(marked >= 0 ? marked : 0);
        }
        // The record's node is chosen first, then TabClick moves on to the node of the current tab
        // if there is one. Signals were blocked for the tab, so TabClick has to be called by hand,
        // and it runs just once.
        selectRecordNode();
        TabClick(false);
    } else {
        selectRecordNode();
    }
    emit rebuilt();
}

void RecordFilesView::fillTree(const RecordFileSet &set)
{
    QTreeWidget *tree = m_mask.filesTree();
    // With 2 each node opens as it is added; with 1 selectRecordNode() opens just the record's own
    // node.
    const bool expandAll = m_mask.host().settings().treeListExpand == 2;
    for (const FileNode &n : set.nodes)
        addNode(n, expandAll);
}

void RecordFilesView::addNode(const FileNode &n, bool expanded)
{
    QTreeWidget *tree = m_mask.filesTree();
    // Covers the item changes and any selection change while the node goes in, so neither a rename
    // nor a file load is started.
    m_filling = true;
    QTreeWidgetItem *item = makeItem(n);
    const QIcon icon = extensionIcon(n.extension);
    item->setIcon(NameColumn, icon);
    for (const FileNode &v : n.variants) {
        QTreeWidgetItem *child = makeItem(v);
        child->setIcon(NameColumn, icon);
        item->addChild(child);
    }
    tree->addTopLevelItem(item);
    // Only after the item is in the tree: QTreeWidgetItem ignores setExpanded() on an item without
    // a view.
    item->setExpanded(expanded);
    m_filling = false;
}

void RecordFilesView::updateTabMenu()
{
    QTabBar *tab = m_mask.fileTabs();
    const QString current = tab && tab->currentIndex() >= 0 ? tab->tabText(tab->currentIndex()) : QString();
    // Called right before the menu opens, so the tick and the export entry fit the tab that is
    // current at that moment.
    m_markAction->setChecked(!current.isEmpty() && m_marked == current);
    m_exportMenu->menuAction()->setEnabled(m_exporter && !current.isEmpty()
                                           && canExport(current, m_mask.host().settings().dwgView2002));
}

void RecordFilesView::exportTabFile(const QString &format)
{
    QTabBar *tab = m_mask.fileTabs();
    if (!m_exporter || !tab)
        return;
    // An empty result means nothing was written, and tabs and tree stay as they are.
    const QString written = m_exporter(m_mask, format);
    if (written.isEmpty())
        return;
    int at = -1;
    for (int i = 0; i < tab->count(); ++i)
        if (tab->tabText(i) == format)
            at = i;
    if (at < 0) {
        {
            // The first tab added to an empty bar becomes current at once; blocked here so that
            // the file is loaded only after its node exists.
            const QSignalBlocker block(tab);
            at = tab->addTab(format);
        }
        const QString folder = QFileInfo(written).absolutePath() + u'/';
        // The folder is listed afresh so the new file is found. The image is the format's position
        // in the settings' list, or -1 if it is not listed.
        addNode(fileNode(FolderListing(folder), folder, m_mask.recordFiles().IndexDatei, format,
                         int(m_mask.host().settings().extensions.indexOf(format))),
                m_mask.host().settings().treeListExpand == 2);
    }
    // the same file again is shown anew: it was just written
    if (tab->currentIndex() == at)
        TabClick(false);
    else
        tab->setCurrentIndex(at);
}

void RecordFilesView::selectRecordNode()
{
    QTreeWidget *tree = m_mask.filesTree();
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    const QString index = m_mask.recordFiles().IndexDatei;
    const QString extended = m_mask.recordFiles().ErwIndexDatei;
    // Only nodes on show are searched, so a variant under a closed node is not found by name here.
    const QList<QTreeWidgetItem *> nodes = visibleNodes(tree);
    QTreeWidgetItem *found = nullptr;
    for (QTreeWidgetItem *n : nodes)
        if (n->text(NameColumn).contains(index)) {
            found = n;
            break;
        }
    // The extended index is a second choice, tried only when no node holds the index value.
    if (!found && !extended.isEmpty())
        for (QTreeWidgetItem *n : nodes)
            if (n->text(NameColumn).contains(extended)) {
                found = n;
                break;
            }
    if (!found)
        return;
    if (found->childCount() > 0 && m_mask.host().settings().treeListExpand == 1)
        found->setExpanded(true);
    // If the main file is missing but variants exist, the first variant stands in: without
    // "12.DWG", the node "12_A.DWG" below it is taken.
    if (!QFileInfo::exists(found->text(PathColumn)) && found->childCount() > 0) {
        found->setExpanded(true);
        found = found->child(0);
    }
    // Selecting must not run treeSelectionChanged(); applyListing() calls TabClick itself when
    // there are tabs.
    const QSignalBlocker block(tree);
    tree->setCurrentItem(found);
}

QTreeWidgetItem *RecordFilesView::focusedNode() const
{
    QTreeWidget *tree = m_mask.filesTree();
    return tree ? tree->currentItem() : nullptr;
}

void RecordFilesView::treeSelectionChanged()
{
    if (m_filling)
        return;
    // Moving to another node ends a pending rename, so later changes to the name column are not
    // taken for one.
    m_renaming = false;
    QTreeWidgetItem *node = focusedNode();
    QTabBar *tab = m_mask.fileTabs();
    if (!node || !tab)
        return;
    // Set before TabClick(true), which keeps the hint it finds and does not search for a node.
    m_viewerHint = node->text(PathColumn);
    // Stays -1 when no tab bears the node's extension; TabClick then sees no extension and shows
    // page 0.
    int at = -1;
    for (int i = 0; i < tab->count(); ++i)
        if (tab->tabText(i) == node->text(ExtColumn))
            at = i;
    {
        // Were the signal let through, TabClick(false) would run and jump from the chosen node,
        // say a variant, to the first node of that extension.
        const QSignalBlocker block(tab);
        tab->setCurrentIndex(at);
    }
    TabClick(true);
}

// Both ways of choosing a file meet here. From the tree the node and hint are already settled;
// from a tab the first visible node of its extension is looked up and made current. Then the
// marker, the notebook's hint and the viewer follow.
void RecordFilesView::TabClick(bool fromTree)
{
    // While the host is busy the call is dropped, not put off.
    if (m_mask.host().busyState().isBusy())
        return;
    QTabBar *tab = m_mask.fileTabs();
    QTreeWidget *tree = m_mask.filesTree();
    if (!tab || !tree)
        return;
    const QString ext = tab->currentIndex() >= 0 ? tab->tabText(tab->currentIndex()) : QString();
    // the record message's tab shows its page, no file
    if (ext == QLatin1String("INFO")) {
        showPage(11);
        return;
    }
    if (!fromTree && !ext.isEmpty()) {
        QTreeWidgetItem *node = nullptr;
        for (QTreeWidgetItem *n : visibleNodes(tree))
            if (n->text(ExtColumn).contains(ext)) {
                node = n;
                break;
            }
        if (node) {
            // As in selectRecordNode(), a missing main file gives way to its first variant.
            if (!QFileInfo::exists(node->text(PathColumn)) && node->childCount() > 0) {
                node->setExpanded(true);
                node = node->child(0);
            }
            // Keeps the selection from calling back into TabClick through treeSelectionChanged().
            const QSignalBlocker block(tree);
            tree->setCurrentItem(node);
            m_viewerHint = node->text(PathColumn);
        } else {
            // A tab without a node names the record's own file of its
            // extension, the whole index value kept: "12.5" is not "12".
            m_viewerHint = m_mask.cadFolder() + m_mask.recordFiles().IndexDatei + ext;
        }
    }
    // the node of the file on view gets the state image that marks it
    for (QTreeWidgetItem *n : visibleNodes(tree))
        n->setData(NameColumn, StateImageRole, n->text(PathColumn) == m_viewerHint ? 191 : -1);
    // the main window's commands read the file on view from the notebook's hint
    if (QStackedWidget *view = m_mask.viewerPages())
        view->setProperty("hint", m_viewerHint);
    // This comes after the hint and the marker are set, so those are right even when no preview is
    // shown.
    if (!m_mask.hasPreview() || ext.isEmpty()) {
        showPage(0);
        return;
    }
    if (m_viewer)
        m_viewer(m_mask, ext, m_viewerHint);
}

bool RecordFilesView::showOutsideFile(const QString &path)
{
    QTabBar *tab = m_mask.fileTabs();
    if (!tab)
        return false;
    const QString suffix = QFileInfo(path).suffix();
    // Written in capitals to look like a configured extension: "plan.dwg" gives ".DWG". The check
    // against the list ignores case.
    const QString ext = suffix.isEmpty() ? QString() : u'.' + suffix.toUpper();
    const bool listed = !ext.isEmpty() && m_mask.host().settings().extensions.contains(ext, Qt::CaseInsensitive);
    {
        const QSignalBlocker blockTabs(tab);
        // The tabs go before the list is consulted, so the bar is left empty when the extension is
        // not listed and the result is false. The tree is not touched.
        while (tab->count() > 0)
            tab->removeTab(0);
        if (listed)
            tab->setCurrentIndex(tab->addTab(ext));
    }
    if (!listed)
        return false;
    m_viewerHint = path;
    if (QStackedWidget *view = m_mask.viewerPages())
        view->setProperty("hint", m_viewerHint);
    // The viewer is called directly and not through TabClick, which would look for a node of the
    // record instead of this path.
    if (!m_mask.hasPreview())
        showPage(0);
    else if (m_viewer)
        m_viewer(m_mask, ext, path);
    return true;
}

void RecordFilesView::showPage(int page)
{
    if (QStackedWidget *view = m_mask.viewerPages())
        view->setCurrentIndex(page);
}

void RecordFilesView::treeDoubleClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // A node can stand for a missing main file that only has variants; it opens to show them
    // instead of starting a program.
    if (!QFileInfo::exists(node->text(PathColumn))) {
        node->setExpanded(true);
        return;
    }
    if (m_opener)
        m_opener(node->text(ExtColumn), node->text(PathColumn));
}

// The right is asked for the mask's table: deleting passes 6 and sending 12. A refusal is already
// reported here, so callers just return.
bool RecordFilesView::hasRight(int right)
{
    if (m_mask.host().checkForAccess(m_mask.tableName(), right))
        return true;
    zk::ui::warning(&m_mask, kNoRight);
    return false;
}

void RecordFilesView::deleteFocused()
{
    QTreeWidgetItem *node = focusedNode();
    if (!node || !hasRight(6))
        return;
    const QString path = node->text(PathColumn);
    // A file that is already gone ends quietly and one in use is reported; any other code goes on
    // to the question, and a removal that fails is reported with the system's reason.
    const int code = zk::fs::fileAccessCode(path);
    if (code == zk::fs::FileNotFound)
        return;
    if (code == zk::fs::FileInUse) {
        zk::ui::error(&m_mask, QStringLiteral("Datei ist in Benutzung und kann nicht gelöscht werden!"));
        return;
    }
    if (zk::ui::question(&m_mask, QStringLiteral("Möchten Sie die Datei \"%1\" wirklich unwiederruflich löschen?")
                                      .arg(node->text(NameColumn)),
                         {}, zk::ui::Button::No)
        != zk::ui::Button::Yes)
        return;
    QFile file(path);
    // Gives the owner write permission first, so a read-only file can be removed where that mark
    // would forbid it.
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    if (!file.remove())
        zk::ui::error(&m_mask, QStringLiteral("Die Datei \"%1\" konnte nicht gelöscht werden: %2")
                                   .arg(node->text(NameColumn), file.errorString()));
    // Runs after a failed removal too, not only after a successful one.
    m_mask.refreshRecordState();
}

void RecordFilesView::startRename()
{
    QTreeWidgetItem *node = focusedNode();
    QTreeWidget *tree = m_mask.filesTree();
    if (!node || !tree)
        return;
    // Has to be set before the editor opens, as the itemChanged handler takes the typed name only
    // while it is set.
    m_renaming = true;
    tree->editItem(node, NameColumn);
}

bool RecordFilesView::renameNode(QTreeWidgetItem *node, const QString &newName)
{
    // The name column may already hold the typed name, so the old name is read from the path
    // column, which still names the file on disk.
    const QString path = node->text(PathColumn);
    if (QFileInfo(path).fileName() == newName)
        return true;
    QString target;
    const QString error = renameInFolder(path, newName, &target);
    // Both branches write to the name column; without the flag that would come back as another
    // rename.
    m_filling = true;
    if (error.isEmpty()) {
        node->setText(NameColumn, newName);
        // The path has to follow the name, because opening, deleting and sending read only the
        // path column. Variants below the node keep their own names.
        node->setText(PathColumn, target);
    } else {
        // the node keeps the file it stands for
        node->setText(NameColumn, QFileInfo(path).fileName());
    }
    m_filling = false;
    m_renaming = false;
    if (!error.isEmpty())
        zk::ui::error(&m_mask, error);
    return error.isEmpty();
}

QStringList RecordFilesView::selectedFiles() const
{
    QStringList out;
    // Nodes without a file on disk are left out, so sending and dragging get existing paths only.
    if (QTreeWidget *tree = m_mask.filesTree())
        for (QTreeWidgetItem *i : tree->selectedItems())
            if (QFileInfo::exists(i->text(PathColumn)))
                out << i->text(PathColumn);
    return out;
}

void RecordFilesView::copyFocused()
{
    QTreeWidgetItem *node = focusedNode();
    if (!node || !QFileInfo::exists(node->text(PathColumn)))
        return;
    // The clipboard takes ownership of the data, hence release().
    QApplication::clipboard()->setMimeData(fileListMimeData({node->text(PathColumn)}).release());
}

void RecordFilesView::showProperties()
{
    QTreeWidgetItem *node = focusedNode();
    if (!node || !QFileInfo::exists(node->text(PathColumn)))
        return;
    ShowFileProperties(node->text(PathColumn));
}

void RecordFilesView::sendSelected()
{
    if (!hasRight(12))
        return;
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    // The archive bears the record's index value, so index "12.5" is sent as "12.5.zip".
    const QString error = sendAsArchive(m_mask.recordFiles().IndexDatei, files);
    if (!error.isEmpty())
        zk::ui::error(&m_mask, error);
}

void RecordFilesView::expandAll(bool expand)
{
    if (QTreeWidget *tree = m_mask.filesTree())
        expand ? tree->expandAll() : tree->collapseAll();
}

QString RecordFilesView::tabFile() const
{
    QTabBar *tab = m_mask.fileTabs();
    if (!tab || tab->currentIndex() < 0 || m_viewerHint.isEmpty())
        return {};
    // The hint is the file of the current tab: a node's file, the record's
    // file of the tab's extension or an outside file shown alone. "INFO"
    // names no file. The tab writes the extension in capitals, the file on
    // disk may differ in case.
    if (!m_viewerHint.endsWith(tab->tabText(tab->currentIndex()), Qt::CaseInsensitive))
        return {};
    return zk::fs::resolveCase(m_viewerHint);
}

void RecordFilesView::setFileInfo(FileInfo fileInfo)
{
    m_fileInfo = std::move(fileInfo);
    // The menu entry starts disabled and follows the handler; passing an empty one disables it
    // again.
    m_infoAction->setEnabled(bool(m_fileInfo));
}

void RecordFilesView::tabFileInfo()
{
    const QString file = tabFile();
    if (!m_fileInfo || file.isEmpty())
        return;
    // A file in use can still be asked about, unlike in eraseTabFile(), which goes on only with
    // AccessOk.
    const int code = zk::fs::fileAccessCode(file);
    if (code == zk::fs::AccessOk || code == zk::fs::FileInUse)
        m_fileInfo(file);
}

void RecordFilesView::eraseTabFile()
{
    if (!hasRight(6))
        return;
    // This deletes the file on view, which need not be the tree's current node.
    const QString file = tabFile();
    if (file.isEmpty() || zk::fs::fileAccessCode(file) != zk::fs::AccessOk)
        return;
    if (zk::ui::question(&m_mask, QStringLiteral("Datei %1 wirklich löschen?").arg(QFileInfo(file).fileName()))
        != zk::ui::Button::Yes)
        return;
    if (QFile::remove(file))
        m_mask.refreshRecordState();
    else
        zk::ui::error(&m_mask, QStringLiteral("Die Datei \"%1\" konnte nicht gelöscht werden.").arg(QFileInfo(file).fileName()));
}

void RecordFilesView::startDrag()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    // Qt deletes the QDrag itself once the drag is over; it also takes over the mime data.
    auto *drag = new QDrag(m_mask.filesTree());
    drag->setMimeData(fileListMimeData(files).release());
    // beside the cursor: the file's icon and the names of what is dragged
    QStringList names;
    QTreeWidgetItem *focused = focusedNode();
    // A single file is labelled with the current node's text, several with their file names joined
    // by commas.
    if (files.size() == 1 && focused)
        names << focused->text(NameColumn);
    else
        for (const QString &f : files)
            names << QFileInfo(f).fileName();
    const QIcon icon = focused ? extensionIcon(focused->text(ExtColumn)) : QIcon();
    drag->setPixmap(dragPicture(names.join(u','), icon, m_mask.palette().color(QPalette::WindowText)));
    // A negative hot spot puts the picture 8 pixels to the right of and below the cursor, so it
    // does not cover the drop target.
    drag->setHotSpot(QPoint(-8, -8));
    // Blocks until the drop. Moving is not among the offered actions, so a target is asked only to
    // copy or link.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

bool RecordFilesView::eventFilter(QObject *watched, QEvent *event)
{
    // Other objects and destroy events go straight to the base class, so the widget casts below
    // are not tried on a widget being torn down.
    if (!watched || (watched != m_treeViewport && watched != m_treeWidget && watched != m_tabBar)
        || event->type() == QEvent::Destroy)
        return QObject::eventFilter(watched, event);
    // The casts give null when the widget is gone, and each branch checks for that.
    auto *tree = qobject_cast<QTreeWidget *>(m_treeWidget.data());
    auto *tab = qobject_cast<QTabBar *>(m_tabBar.data());
    if (tree && watched == m_treeViewport) {
        // A press is only noted and still passed on, so the tree selects as usual before a drag
        // can begin.
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton)
                m_pressPos = e->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            auto *e = static_cast<QMouseEvent *>(event);
            // A null point stands for "no press noted". A drag begins only after the cursor has
            // moved by the platform's start distance, so a slightly shaky click remains a click.
            if ((e->buttons() & Qt::LeftButton) && !m_pressPos.isNull()
                && (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared before the drag starts, as startDrag() returns only after the drop and
                // later moves must not begin a second one.
                m_pressPos = {};
                startDrag();
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu) {
            m_treeMenu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
    } else if (tree && watched == tree && event->type() == QEvent::KeyRelease) {
        auto *e = static_cast<QKeyEvent *>(event);
        // while a name is edited the editor, not the tree, gets the keys
        if (e->key() == Qt::Key_Delete) {
            deleteFocused();
            return true;
        }
    } else if (tab && watched == tab) {
        if (event->type() == QEvent::ContextMenu) {
            // Has to come before exec(), which shows the menu and waits for the choice.
            updateTabMenu();
            m_tabMenu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        // dragging files over a tab turns to it
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *e = static_cast<QDropEvent *>(event);
            // tabAt() gives -1 beside the tabs, which leaves the current one. Turning to another
            // fires currentChanged and so loads that tab's file.
            const int at = tab->tabAt(e->position().toPoint());
            if (at >= 0 && at != tab->currentIndex())
                tab->setCurrentIndex(at);
            // The event is ignored because the tab bar itself accepts no drop.
            e->ignore();
            return event->type() == QEvent::DragMove;
        }
    }
    return QObject::eventFilter(watched, event);
}

QIcon extensionIcon(const QString &ext)
{
    // Kept for the program's run, as one look-up serves all nodes of an extension. The key is the
    // spelling as given, so ".DWG" and ".dwg" are two entries.
    static QHash<QString, QIcon> icons;
    auto it = icons.constFind(ext);
    if (it != icons.constEnd())
        return *it;
    // Only the ending of the made-up name counts, ".DWG" being looked up as "x.dwg"; no such file
    // has to exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + ext.toLower(), QMimeDatabase::MatchExtension);
    // A theme without an icon for the exact type falls back to the one for its general kind.
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    icons.insert(ext, icon);
    return icon;
}

// Three outcomes have to be kept apart: no value when the field replacement refuses the path, an
// empty string when the extension has no folder of its own, and otherwise a local folder ending in
// a delimiter.
std::optional<QString> extensionFolder(const TfrmMaske &mask, const QString &prgPfad)
{
    if (prgPfad.isEmpty())
        return QString();
    // record values put in stay one folder level each
    const auto folder = mask.replaceFieldInPath(prgPfad);
    if (!folder)
        return std::nullopt;
    if (folder->isEmpty())
        return QString();
    // The order matters: the path is first mapped to a local one, since only that can be matched
    // with the names on disk, and the delimiter comes last because callers append file names
    // directly.
    return AddPathDelimiter(zk::fs::resolveCase(zk::fs::pathMap().toLocal(*folder)));
}

RecordFiles::RecordFiles()
{
    // copies sent in an earlier run have been read by now
    clearSendFolder();
}

RecordFiles::~RecordFiles()
{
    // Clears at the end of the run as well, so sent copies do not remain until the next start.
    clearSendFolder();
}

void RecordFiles::wire(TfrmMaske &mask)
{
    // A mask that already has its view is left alone; a second one would connect every signal
    // twice.
    if (RecordFilesView::of(mask))
        return;
    // Owned by the mask through the QObject parent, so it is not deleted here.
    auto *view = new RecordFilesView(mask);
    view->setViewer(m_viewer);
    view->setOpener(m_opener);
    view->setFileInfo(m_fileInfo);
    view->setExporter(m_exporter);
    // The handlers are set before this call because it may show a file at once. It is needed
    // because the view did not yet exist when the mask's current record was loaded.
    view->rebuild();
}

} // namespace zk::masks::recordfiles
