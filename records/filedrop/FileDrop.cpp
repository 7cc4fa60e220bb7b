/*
 * Takes files dropped on a mask's record grid and copies them under names built from the record's
 * index name. One event filter serves the grids and the tab bar: wire stores the mask as a
 * property on the grid's viewport, and eventFilter finds it there again. A drop goes through
 * localFiles to dropFiles, which picks the folder per extension and asks dropTargetName for a free
 * name. Over the tab bar a drag just switches windows.
 */
#include "records/filedrop/FileDrop.h"

#include "masks/recordfiles/RecordFileScan.h"
#include "masks/recordfiles/RecordFiles.h"
#include "masks/window/MaskDlg.h"
#include "platform/fs/SafeName.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMimeData>
#include <QSet>
#include <QTabBar>
#include <QTableView>
#include <QTreeWidget>

namespace zk::filedrop {

namespace {

// The viewport property that leads from the watched widget back to its mask; wire sets it and
// eventFilter reads it.
const char *const kMaskProperty = "zkFileDropMask";

// Keeps existing local files; folders and web addresses are left out, and so is missing mime data,
// which gives an empty list.
QStringList localFiles(const QMimeData *data)
{
    QStringList out;
    if (!data)
        return out;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            out << url.toLocalFile();
    return out;
}

// The hourglass while the drop copies.
struct WaitCursor
{
    // Override cursors form a stack, so each set needs exactly one restore.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// For base 4711 and ".DWG" the result is 4711.DWG first, then 4711_1.DWG, 4711_2.DWG. With
// keepName a dropped plan.dwg becomes 4711_plan.dwg. Nothing is created here, the name is only
// worked out.
QString dropTargetName(const QString &folder, const QString &base, const QString &ext, bool hasFilesOfExt,
                       bool keepName, const QString &droppedName)
{
    if (!zk::fs::isSafeFileNameComponent(base))
        return {};
    QString name;
    if (keepName) {
        if (!zk::fs::isSafeFileNameComponent(droppedName))
            return {};
        name = base + u'_' + droppedName;
    } else if (!hasFilesOfExt) {
        name = base + ext;
    } else {
        // Read once before the loop, which ends at the first gap: with _1 and _3 present, n
        // becomes 2.
        const zk::masks::recordfiles::FolderListing listing(folder);
        for (int n = 1;; ++n) {
            name = base + u'_' + QString::number(n) + ext;
            if (listing.find(name).isEmpty())
                break;
        }
    }
    // The parts were checked alone; the joined name, extension included, is checked again before
    // it is appended to the folder.
    return zk::fs::isSafeFileNameComponent(name) ? folder + name : QString();
}

FileDrop::FileDrop(QMdiArea *tabs)
    : m_area(tabs)
{
    // The tab bar may not exist yet, so wire tries again for each mask.
    followTabBar();
}

void FileDrop::followTabBar()
{
    // the area makes its tab bar when it turns to tabs; found once it exists
    if (m_tabBar || !m_area)
        return;
    m_tabBar = m_area->findChild<QTabBar *>();
    if (m_tabBar) {
        m_tabBar->setAcceptDrops(true);
        m_tabBar->installEventFilter(this);
    }
}

void FileDrop::wire(TfrmMaske &mask)
{
    followTabBar();
    QTableView *grid = mask.recordGrid();
    if (!grid)
        return;
    grid->setAcceptDrops(true);
    grid->viewport()->setAcceptDrops(true);
    // The viewport, not the table view itself, receives the drag events of a scroll area, so the
    // property and the filter both go there.
    grid->viewport()->setProperty(kMaskProperty, QVariant::fromValue<QObject *>(&mask));
    grid->viewport()->installEventFilter(this);
}

int FileDrop::dropFiles(TfrmMaske &mask, const QStringList &files, bool extended)
{
    const auto &names = mask.recordFiles();
    // The extended name needs Ctrl and must not be empty; otherwise the normal index name is used.
    // When that is empty too, the numbering's next name takes its place.
    QString base = extended && !names.ErwIndexDatei.isEmpty() ? names.ErwIndexDatei : names.IndexDatei;
    if (base.isEmpty())
        base = mask.numbering().NextIndexDatei;
    if (base.isEmpty() || files.isEmpty())
        return 0;
    const auto settings = mask.host().settings();
    // the extensions the record has files of, by the tree's top nodes
    QSet<QString> present;
    if (QTreeWidget *tree = mask.filesTree())
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            present.insert(tree->topLevelItem(i)->text(2).toUpper());
    // Counts the finished copies; files left out because their target exists or the copy failed
    // are not in it.
    int copied = 0;
    {
        WaitCursor wait;
        for (const QString &file : files) {
            // The last suffix counts, in upper case: "plan.v2.dwg" gives ".DWG". A file without a
            // suffix has no extension to look up and ends the drop.
            const QString suffix = QFileInfo(file).suffix();
            const QString ext = suffix.isEmpty() ? QString() : u'.' + suffix.toUpper();
            const qsizetype at = ext.isEmpty() ? -1 : settings.extensions.indexOf(ext);
            if (at < 0) {
                // The hourglass is taken off for the message and set again afterwards, so that the
                // destructor of wait still finds one to remove. Files copied before the break
                // stay.
                QApplication::restoreOverrideCursor();
                zk::ui::message(&mask, QStringLiteral("Erweiterung \"%1\" wurde nicht definiert. Funktion wird abgebrochen!")
                                           .arg(ext.isEmpty() ? QFileInfo(file).fileName() : ext));
                QApplication::setOverrideCursor(Qt::WaitCursor);
                break;
            }
            // The position in the extension list is also the position in extPrograms; beyond its
            // end a default entry is used.
            const PExtList entry = at < settings.extPrograms.size() ? settings.extPrograms.at(at) : PExtList{};
            // No value means there is no usable folder and ends the drop with a message; an empty
            // one stands for the record's own folder.
            const auto own = zk::masks::recordfiles::extensionFolder(mask, entry.PrgPfad);
            const QString folder = own ? (own->isEmpty() ? mask.cadFolder() : *own) : QString();
            if (folder.isEmpty() || !QDir().mkpath(folder)) {
                QApplication::restoreOverrideCursor();
                zk::ui::error(&mask, QStringLiteral("Konnte den Dokumentenpfad \"%1\" nicht anlegen!.\nFunktion wird abgebrochen")
                                         .arg(folder.isEmpty() ? entry.PrgPfad : folder));
                QApplication::setOverrideCursor(Qt::WaitCursor);
                break;
            }
            const QString target = dropTargetName(folder, base, ext, present.contains(ext), entry.PrgDragDrop,
                                                  QFileInfo(file).fileName());
            // an existing file (in any case) is never overwritten; the dropped one is left out
            if (target.isEmpty()
                || !zk::masks::recordfiles::FolderListing(folder).find(QFileInfo(target).fileName()).isEmpty()
                || !QFile::copy(file, target))
                continue;
            // Lets the next file of the same drop see this one: two DWG files on a record without
            // any become 4711.DWG and 4711_1.DWG.
            present.insert(ext);
            ++copied;
        }
    }
    // Runs even if a file stopped the loop, so the mask shows what was copied before it.
    mask.refreshRecordState();
    return copied;
}

bool FileDrop::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // The enter and move events derive from QDropEvent, so the cast holds for the three types let
    // through above.
    auto *e = static_cast<QDropEvent *>(event);
    if (watched == m_tabBar) {
        // dragging over the window tab bar turns to the tab under the mouse
        const int at = m_tabBar->tabAt(e->position().toPoint());
        if (at >= 0 && at != m_tabBar->currentIndex())
            m_tabBar->setCurrentIndex(at);
        e->ignore();
        // Enter and move end here; a drop is passed on to the tab bar's own handling.
        return type != QEvent::Drop;
    }
    auto *mask = qobject_cast<TfrmMaske *>(watched->property(kMaskProperty).value<QObject *>());
    if (!mask)
        return QObject::eventFilter(watched, event);
    const QStringList files = localFiles(e->mimeData());
    if (files.isEmpty()) {
        e->ignore();
        return true;
    }
    // a move offered by the source is made a copy: the dropped file stays where it was
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // Enter and move merely signal that the files are accepted; copying waits for the drop itself.
    // Ctrl chooses the extended index name.
    if (type == QEvent::Drop)
        dropFiles(*mask, files, e->modifiers().testFlag(Qt::ControlModifier));
    return true;
}

} // namespace zk::filedrop
