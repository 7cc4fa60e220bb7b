/*
 * Shows the files a record refers to in a small tool window, grouped by extension, and keeps the
 * list in the record's reference file. LinkList is the master copy: the tree is rebuilt from it by
 * fillTree after each change and shows only the files that can be reached, so the file is written
 * from LinkList and not from the tree. Dropped files are written at once, removals when the window
 * closes, with m_changed carrying that duty to closeEvent. Clicks pass a file to the mask's viewer
 * or to an external program through m_opener.
 */
#include "records/references/ReferenceWindow.h"

#include "masks/definition/UserMaskIni.h"
#include "masks/recordfiles/RecordFileOps.h"
#include "masks/recordfiles/RecordFiles.h"
#include "masks/window/MaskDlg.h"
#include "platform/fs/FileAccess.h"
#include "platform/shell/ShellExecute.h"
#include "platform/ui/Dialogs.h"
#include "records/references/ReferenceFile.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zk::references {

namespace {

enum Column { NameColumn = 0, PathColumn = 1, ExtColumn = 2, FolderColumn = 3 };
const QString kSection = QStringLiteral("ReferenzDLG");
const QString kNoRight = QStringLiteral(
    "Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!");
constexpr int kDesignTop = 200, kDesignLeft = 300, kDesignWidth = 420, kDesignHeight = 380;

// The hourglass while the block runs.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString upperExtension(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    // Upper case makes "a.dwg" and "b.DWG" one group, ".DWG". Only the last part counts, so
    // "x.tar.gz" gives ".GZ"; a name without an extension gives an empty string.
    return suffix.isEmpty() ? QString() : u'.' + suffix.toUpper();
}

bool referenceExists(const QString &path)
{
    const int code = zk::fs::fileAccessCode(path);
    // A file in use by another program is still there and stays listed; isFile() keeps folders
    // out.
    return (code == zk::fs::AccessOk || code == zk::fs::FileInUse) && QFileInfo(path).isFile();
}

QStringList localFiles(const QMimeData *data)
{
    QStringList out;
    if (!data)
        return out;
    // Only local files can be kept as paths, so web addresses in the dropped data are passed over.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            out << QDir::cleanPath(url.toLocalFile());
    return out;
}

} // namespace

TfrmReferenz::TfrmReferenz(TfrmMaske &mask, const QString &linkFile, const QString &indexFile, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_mask(&mask)
    , m_linkFile(linkFile)
    , m_indexFile(indexFile)
{
    setObjectName(QStringLiteral("frmReferenz"));
    // The window frees itself after closing, so whoever holds a pointer to it has to let go when
    // closed() arrives.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Referenz ") + indexFile);
    if (QFileInfo::exists(linkFile))
        LinkList = readReferenceFile(linkFile);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    auto *remove = new QPushButton(QStringLiteral("Referenz Löschen"), this);
    remove->setObjectName(QStringLiteral("dxBarBtnDelete"));
    bar->addWidget(remove);
    bar->addWidget(new QLabel(QStringLiteral("Pfad:"), this));
    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("dxBarStaticPfad"));
    m_path->setTextFormat(Qt::PlainText);
    bar->addWidget(m_path, 1);
    layout->addLayout(bar);

    cxTreeListReferenz = new QTreeWidget(this);
    cxTreeListReferenz->setObjectName(QStringLiteral("cxTreeListReferenz"));
    cxTreeListReferenz->setColumnCount(4);
    cxTreeListReferenz->setHeaderLabels({QStringLiteral(" Verknüpfte Dateien")});
    cxTreeListReferenz->setHeaderHidden(true);
    // The hidden columns carry each file's full path, extension and folder; the click and menu
    // methods read their data from there.
    for (int c = PathColumn; c <= FolderColumn; ++c)
        cxTreeListReferenz->setColumnHidden(c, true);
    cxTreeListReferenz->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxTreeListReferenz->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxTreeListReferenz->setAcceptDrops(true);
    cxTreeListReferenz->viewport()->setAcceptDrops(true);
    // Drag, drop and context menu events of a scroll area reach its viewport, so a filter on the
    // tree itself would miss them.
    cxTreeListReferenz->viewport()->installEventFilter(this);
    layout->addWidget(cxTreeListReferenz, 1);

    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("Senden an..."), this, &TfrmReferenz::sendSelected)
        ->setObjectName(QStringLiteral("dxBarSendTo"));
    m_menu->addAction(QStringLiteral("Kopieren"), this, &TfrmReferenz::copyFocused)
        ->setObjectName(QStringLiteral("dxBarCopy"));
    m_menu->addAction(QStringLiteral("Eigenschaften"), this, &TfrmReferenz::showProperties)
        ->setObjectName(QStringLiteral("dxBarProperties"));

    connect(remove, &QPushButton::clicked, this, &TfrmReferenz::removeFocused);
    connect(cxTreeListReferenz, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *n) { nodeClicked(n); });
    connect(cxTreeListReferenz, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *n) { nodeDoubleClicked(n); });

    const auto settings = mask.host().settings();
    m_userIni = zk::masks::UserMaskIni::pathFor(settings.userFolder, settings.databaseUser);
    const zk::masks::UserMaskIni ini(m_userIni);
    // Missing entries fall back to the design values. The lower limits keep the window usable: a
    // stored width of 50 becomes 200.
    setGeometry(ini.readInteger(kSection, QStringLiteral("Left"), kDesignLeft),
                ini.readInteger(kSection, QStringLiteral("Top"), kDesignTop),
                qMax(200, ini.readInteger(kSection, QStringLiteral("Width"), kDesignWidth)),
                qMax(150, ini.readInteger(kSection, QStringLiteral("Height"), kDesignHeight)));
    fillTree();
}

QString TfrmReferenz::pathText() const
{
    return m_path->text();
}

void TfrmReferenz::fillTree()
{
    cxTreeListReferenz->setUpdatesEnabled(false);
    cxTreeListReferenz->clear();
    m_path->clear();
    QHash<QString, QTreeWidgetItem *> groups;
    for (const QString &path : std::as_const(LinkList)) {
        // Skipped in the view only; the path stays in LinkList and is shown again once the file
        // can be reached.
        if (!referenceExists(path))
            continue;
        const QString ext = upperExtension(path);
        const QIcon icon = zk::masks::recordfiles::extensionIcon(ext);
        QTreeWidgetItem *group = groups.value(ext);
        // A group is made when its first file turns up: "a.dwg", "b.pdf", "c.DWG" give ".DWG" with
        // a and c, then ".PDF" with b.
        if (!group) {
            group = new QTreeWidgetItem(cxTreeListReferenz);
            group->setText(NameColumn, ext);
            group->setIcon(NameColumn, icon);
            groups.insert(ext, group);
        }
        const QFileInfo fi(path);
        auto *node = new QTreeWidgetItem(group);
        node->setText(NameColumn, fi.fileName());
        node->setText(PathColumn, path);
        // Kept as the file name spells it, unlike the group's text, so a lookup has to convert it
        // first.
        node->setText(ExtColumn, fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix());
        node->setText(FolderColumn, fi.path() + u'/');
        node->setIcon(NameColumn, icon);
    }
    cxTreeListReferenz->setUpdatesEnabled(true);
    cxTreeListReferenz->expandAll();
}

void TfrmReferenz::writeList()
{
    QString error;
    // After a failed write the list in memory stays as it is.
    if (!writeReferenceFile(m_linkFile, LinkList, &error))
        zk::ui::error(this, error);
}

void TfrmReferenz::dropFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    {
        // The inner block ends the hourglass before the tree is rebuilt.
        WaitCursor wait;
        // Paths are appended without a look for duplicates, so a file dropped twice is listed
        // twice.
        for (const QString &p : paths)
            LinkList << p;
        writeList();
        // Set although the list was just written: closing writes it again, which gives a failed
        // write a second try.
        m_changed = true;
    }
    fillTree();
}

void TfrmReferenz::removeFocused()
{
    if (cxTreeListReferenz->topLevelItemCount() == 0) {
        // References to files out of reach (a share offline) are not shown but
        // stay: only an empty list lets the file go. Closing writes the rest.
        if (LinkList.isEmpty() && QFileInfo::exists(m_linkFile) && !QFile::remove(m_linkFile))
            zk::ui::error(this, QStringLiteral("Die Referenzdatei \"%1\" konnte nicht gelöscht werden.").arg(m_linkFile));
        // Goes through closeEvent, which still saves earlier removals if m_changed is set.
        close();
        return;
    }
    QTreeWidgetItem *node = cxTreeListReferenz->currentItem();
    if (!node)
        return;
    // Only file nodes have a parent; a top-level node is an extension group.
    if (node->parent()) {
        // Takes out each entry with this path, so a file listed twice disappears with one click.
        LinkList.removeAll(node->text(PathColumn));
    } else {
        // The group's text is what upperExtension returned for its files, so it can be compared
        // directly below. For files without an extension both are empty.
        const QString ext = node->text(NameColumn);
        if (zk::ui::question(this, QStringLiteral("Alle \"%1\" Referenzen aus der Liste entfernen?").arg(ext), {},
                             zk::ui::Button::No)
            != zk::ui::Button::Yes)
            return;
        // Works on LinkList rather than on the nodes, so entries with this extension that are not
        // shown go too.
        LinkList.removeIf([&](const QString &p) { return upperExtension(p) == ext; });
    }
    // The file on disk is untouched until closeEvent sees this flag.
    m_changed = true;
    fillTree();
}

void TfrmReferenz::nodeClicked(QTreeWidgetItem *node)
{
    if (!node || !node->parent() || !m_mask)
        return;
    const QString path = node->text(PathColumn);
    auto *files = zk::masks::recordfiles::RecordFilesView::of(*m_mask);
    // A click on the path that viewerHint() already reports ends here and does not call
    // showOutsideFile.
    if (path.isEmpty() || !files || path == files->viewerHint())
        return;
    m_path->setText(QDir::toNativeSeparators(path));
    if (!files->showOutsideFile(path))
        zk::ui::error(this, QStringLiteral("Die Erweiterung \"%1\" wurde in der Einstellung nicht gefunden.\n"
                                           "Bitte fügen Sie die Erweiterung unter \"Optionen -> Einstellungen -> "
                                           "Externen Programme\" ein.")
                                .arg(node->text(ExtColumn)));
}

void TfrmReferenz::nodeDoubleClicked(QTreeWidgetItem *node)
{
    if (!node || !node->parent() || !m_mask || !m_opener)
        return;
    // The list search is case-sensitive, hence the upper case; ".dwg" is looked up as ".DWG".
    const QString ext = node->text(ExtColumn).toUpper();
    const auto s = m_mask->host().settings();
    const qsizetype at = s.extensions.indexOf(ext);
    // The extension's position also picks the program from a second list, so it is checked against
    // that list's length. Without a program file nothing is opened.
    if (at < 0 || at >= s.extPrograms.size() || s.extPrograms.at(at).PrgFile.isEmpty())
        return;
    m_opener(ext, node->text(PathColumn));
}

void TfrmReferenz::sendSelected()
{
    if (!m_mask)
        return;
    if (!m_mask->host().checkForAccess(m_mask->tableName(), 12)) {
        zk::ui::warning(this, kNoRight);
        return;
    }
    QStringList files;
    // Group nodes can be selected as well but hold no path; selecting a group alone sends nothing.
    for (QTreeWidgetItem *i : cxTreeListReferenz->selectedItems())
        if (i->parent())
            files << i->text(PathColumn);
    if (files.isEmpty())
        return;
    const QString error = zk::masks::recordfiles::sendAsArchive(m_indexFile, files);
    if (!error.isEmpty())
        zk::ui::error(this, error);
}

void TfrmReferenz::copyFocused()
{
    QTreeWidgetItem *node = cxTreeListReferenz->currentItem();
    if (!node || !node->parent())
        return;
    WaitCursor wait;
    // The clipboard takes ownership of the data, so release() hands it over; otherwise it would be
    // freed twice.
    QApplication::clipboard()->setMimeData(zk::masks::recordfiles::fileListMimeData({node->text(PathColumn)}).release());
}

void TfrmReferenz::showProperties()
{
    QTreeWidgetItem *node = cxTreeListReferenz->currentItem();
    if (!node || !node->parent())
        return;
    WaitCursor wait;
    ShowFileProperties(node->text(PathColumn));
}

void TfrmReferenz::closeEvent(QCloseEvent *event)
{
    // An emptied list removes the file instead of leaving an empty one, so that its existence
    // keeps meaning that the record has references.
    if (m_changed) {
        if (!LinkList.isEmpty())
            writeList();
        else if (QFileInfo::exists(m_linkFile) && !QFile::remove(m_linkFile))
            zk::ui::error(this, QStringLiteral("Die Referenzdatei \"%1\" konnte nicht gelöscht werden.").arg(m_linkFile));
        m_changed = false;
    }
    zk::masks::UserMaskIni ini(m_userIni);
    // geometry() leaves out the window frame, as setGeometry() in the constructor does, so the
    // window does not creep from one opening to the next.
    const QRect g = geometry();
    ini.writeInteger(kSection, QStringLiteral("Top"), g.top());
    ini.writeInteger(kSection, QStringLiteral("Left"), g.left());
    ini.writeInteger(kSection, QStringLiteral("Height"), g.height());
    ini.writeInteger(kSection, QStringLiteral("Width"), g.width());
    // Sent after the file and the position are saved, because a receiver may open the next window
    // at once and that one reads both.
    emit closed();
    QWidget::closeEvent(event);
}

bool TfrmReferenz::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxTreeListReferenz->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Both drag event types derive from QDropEvent, so one cast serves for enter and move.
            auto *e = static_cast<QDropEvent *>(event);
            if (!localFiles(e->mimeData()).isEmpty()) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            // True in either case, so the tree's own drag handling does not see the event and
            // cannot change the answer.
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            const QStringList files = localFiles(e->mimeData());
            if (files.isEmpty())
                return false;
            // Reports a copy even if the source proposed a move, since a source may delete its
            // files after a move and the references would point nowhere.
            e->setDropAction(Qt::CopyAction);
            e->accept();
            dropFiles(files);
            return true;
        }
        case QEvent::ContextMenu:
            // The menu's actions read the tree when chosen: sending takes the selected files,
            // copying and properties the current one.
            m_menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zk::references
