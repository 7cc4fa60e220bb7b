/*
 * Writes a link file for the active mask and sends it by mail or puts it on the desktop.
 * BuiltZKXFile stores the mask's definition file and table with a where condition that selects
 * either the marked records or the current search. Both commands first have it write the file to
 * the link folder, then go on with the path it returns. Errors travel back as a message in
 * LinkWrite, and the click handlers show them.
 */
#include "records/links/LinkCommands.h"

#include "core/mainwindow/Morrin.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/fs/SpecialFolders.h"
#include "platform/shell/Desktop.h"
#include "platform/ui/Dialogs.h"
#include "records/links/ZkxFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace zk::links {

namespace {

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Each object takes one override cursor off the stack when it ends; a copy would take off a
    // second one it never set.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QString withSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

// On failure ok stays false, file stays empty and message holds the text for the user; nothing is
// shown from here.
LinkWrite BuiltZKXFile(TfrmMaske &mask, const QString &folder)
{
    LinkWrite result;
    zk::masks::MaskDataSet *data = mask.nxCachedDataSet();
    if (!data || !data->isOpen()) {
        result.message = QStringLiteral("Keine Datenbank aktiv!");
        return result;
    }
    QString where;
    const QList<int> rows = mask.selectedRows();
    // A key list is built just for a real part of the records. With 3 of 120 marked the link names
    // those 3; with none or all 120 marked it carries the condition of the active search, or an
    // empty one without a search.
    if (!rows.isEmpty() && rows.size() != data->recordCount()) {
        WaitCursor wait;
        const int keyField = data->fieldIndex(QStringLiteral("ZKID"));
        QList<qint64> keys;
        for (const int row : rows) {
            bool ok = false;
            // Without a ZKID field ok stays false for every row, so no key is collected and the
            // message below is returned.
            const qint64 key = keyField < 0 ? 0 : data->rowValue(row, keyField).toLongLong(&ok);
            if (ok) // a group row has no key
                keys << key;
        }
        // Stops before a condition is built from an empty list, which happens when just group rows
        // are marked.
        if (keys.isEmpty()) {
            result.message = QStringLiteral("Unter den markierten Zeilen ist kein Datensatz.");
            return result;
        }
        where = keyListWhere(keys);
    } else {
        where = mask.search().SQLActive ? mask.search().SQLWhere : QString();
    }
    // The name is made from the table and the current record's index name, even if other rows are
    // marked.
    const QString file = zkxFileName(withSeparator(folder), mask.tableName(), mask.recordFiles().IndexDatei);
    QString error;
    if (!writeZkx(file, {mask.definitionFile(), mask.tableName(), where, QString()}, &error)) {
        result.message = QStringLiteral("Die Verknüpfung \"%1\" kann nicht geschrieben werden: %2")
                             .arg(QDir::toNativeSeparators(file), error);
        return result;
    }
    result.ok = true;
    result.file = file;
    return result;
}

LinkCommands::LinkCommands(MorrinMasks &masks)
    : m_masks(masks)
{
    TMorrin &main = masks.main();
    // The handlers hold this object, so it has to exist as long as the commands can be triggered.
    bool known = main.setCommandHandler(QStringLiteral("dxBarSendZKXEmail"), [this](QAction *) { dxBarSendZKXEmailClick(); });
    Q_ASSERT_X(known, "LinkCommands", "dxBarSendZKXEmail");
    known = main.setCommandHandler(QStringLiteral("dxBarSendZKXDesktop"), [this](QAction *) { dxBarSendZKXDesktopClick(); });
    Q_ASSERT_X(known, "LinkCommands", "dxBarSendZKXDesktop");
    // Q_ASSERT_X disappears in builds without assertions, where the variable would count as
    // unused.
    Q_UNUSED(known)
}

QString LinkCommands::linkFolder() const
{
    // The empty case is decided before withSeparator, which would turn an empty folder into "/",
    // the root.
    return m_folder.isEmpty() ? withSeparator(QDir::tempPath()) : withSeparator(m_folder);
}

// Gives the path alone: an empty string means the link was not written, and the reason in message
// is dropped.
QString LinkCommands::writeLinkFile(TfrmMaske &mask)
{
    const LinkWrite written = BuiltZKXFile(mask, linkFolder());
    return written.file;
}

void LinkCommands::dxBarSendZKXEmailClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    const LinkWrite written = BuiltZKXFile(*mask, linkFolder());
    if (!written.ok) {
        zk::ui::warning(mask, written.message);
        return;
    }
    // Runs only with a completely written link. The mail program is handed the path, so the file
    // is not deleted here.
    const zk::shell::StartResult started = zk::shell::sendFilesByMail({written.file}, QStringLiteral("Zalkor Pro Nachricht"));
    if (!started.ok())
        zk::ui::error(mask, QStringLiteral("Das E-Mail-Programm konnte nicht gestartet werden: ") + started.errorString);
}

// Goes by way of the link folder: the link is written there first and then copied, so that file
// remains beside the one on the desktop.
void LinkCommands::dxBarSendZKXDesktopClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    QString target;
    {
        WaitCursor wait;
        const LinkWrite written = BuiltZKXFile(*mask, linkFolder());
        if (!written.ok) {
            zk::ui::warning(mask, written.message);
            return;
        }
        // A function set in m_desktop takes precedence over the system's desktop folder.
        const QString desktop = m_desktop ? m_desktop() : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        target = withSeparator(desktop) + QFileInfo(written.file).fileName();
        QDir().mkpath(desktop);
        // QFile::copy does not overwrite, so an earlier link of the same name has to go first.
        if (QFileInfo::exists(target))
            QFile::remove(target);
        if (desktop.isEmpty() || !QFile::copy(written.file, target)) {
            zk::ui::error(mask, QStringLiteral("Die Verknüpfung \"%1\" konnte nicht auf den Desktop kopiert werden.")
                                    .arg(QFileInfo(written.file).fileName()));
            return;
        }
    }
    // Comes after the inner block, whose end has already taken the hourglass away. target is
    // declared outside the block so that its name is still at hand.
    zk::ui::message(mask, QStringLiteral("Eine neu Desktop Verknüpfung \"") + QFileInfo(target).fileName()
                              + QStringLiteral("\" wurde angelegt."));
}

} // namespace zk::links
