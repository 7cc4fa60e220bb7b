/*
 * Serves the commands that work on the active mask's current record: copying and pasting it as
 * text, showing a file's properties, deleting its drawings, and editing a memo field. The
 * constructor binds four command names of the main window to methods of RecordTools; each of these
 * asks for the active mask anew and gives up quietly when there is none. The work on text and
 * files sits in free functions that know nothing of masks, so the methods only check state and
 * rights, call them and report the outcome. Pasting needs a record already in edit, while the memo
 * window may start an edit itself, which editMemo then ends.
 */
#include "records/recordtools/RecordTools.h"

#include "core/mainwindow/Morrin.h"
#include "core/rights/Rights.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "records/recordtools/MemoDlg.h"
#include "core/settings/SettingsStore.h"

#include <platform/fs/FileMask.h>
#include <platform/fs/FileOps.h>
#include <platform/ini/IniFile.h>
#include <platform/shell/ShellExecute.h>
#include <platform/text/German.h>
#include <platform/ui/Dialogs.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTreeWidget>

namespace zk::recordtools {

namespace {

constexpr int RightDelete = 6;
const QString NoRightText = QStringLiteral(
    "Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!");

// Side files of a record that hold no drawing: the record message, the
// external references and the order data the CAD add-ins write.
bool isSideFile(const QString &name)
{
    // Compared with the lower-cased name, so a new ending has to be entered here in lower case or
    // it will not match.
    static const QStringList endings = {QStringLiteral(".zkmsg"), QStringLiteral(".link"), QStringLiteral(".txt")};
    const QString lower = name.toLower();
    for (const QString &e : endings) {
        if (lower.endsWith(e))
            return true;
    }
    return false;
}

} // namespace

QString clipboardText(const zk::masks::DataSource &record)
{
    QStringList lines;
    for (const QString &name : record.fieldNames())
        lines << name + QLatin1Char('=') + record.text(name);
    return lines.join(QStringLiteral("\r\n"));
}

QStringList pasteClipboardText(zk::masks::DataSource &record, const QString &text, const QStringList &counters)
{
    QStringList refused;
    if (!record.isEditing())
        return refused;
    // CR LF stands first in the pattern so that it counts as one break; with "\r" first,
    // "A=1\r\nB=2" would yield an empty line between the two.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Covers both a line without "=" (-1) and one that starts with it (0), which has no field
        // name.
        if (eq <= 0)
            continue;
        // Only the first "=" separates: "Info=a=b" has it at 4, which gives the name "Info" and
        // the value "a=b".
        const QString name = line.left(eq);
        // These fields identify, lock or number the record, so values copied from another record
        // must not reach them. They are skipped without being reported as refused.
        if (name.compare(QLatin1String("ZKID"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("ZKLock"), Qt::CaseInsensitive) == 0
            || counters.contains(name, Qt::CaseInsensitive) || !record.hasField(name))
            continue;
        // A refused value does not end the loop; the fields after it are still set, and those set
        // before it keep their new values.
        if (!record.setText(name, line.mid(eq + 1)))
            refused << name;
    }
    return refused;
}

QString fileInfoText(const QString &file)
{
    const QFileInfo info(file);
    const QString date = QStringLiteral("dd.MM.yyyy");
    QStringList lines;
    lines << QStringLiteral("Pfad\t\t = \t") + QDir::toNativeSeparators(info.path()) + QLatin1Char('\t');
    lines << QStringLiteral("Datei\t\t=\t") + info.fileName() + QLatin1Char('\t');
    lines << QString();
    // Not every file system records a creation time; the time of the last change then stands in
    // for it.
    const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    lines << QStringLiteral("Erstellt am\t = \t") + created.toString(date) + QLatin1Char('\t');
    lines << QStringLiteral("Geändert am\t = \t") + info.lastModified().toString(date) + QLatin1Char('\t');
    lines << QStringLiteral("Letzter Zugriff\t = \t") + info.lastRead().toString(date) + QLatin1Char('\t');
    lines << QString();
    // Whole-number division rounds down: 1535 bytes show as 1 KB and 1023 bytes as 0 KB.
    lines << QStringLiteral("Dateigröße\t = \t")
            + (info.isFile() ? QString::number(info.size() / 1024) + QStringLiteral(" KB ") : QStringLiteral("Datei im Zugriff"));
    return lines.join(QLatin1Char('\n'));
}

bool deleteRecordDrawings(const QString &folder, const QString &index, QStringList *deleted)
{
    // The index becomes part of a file pattern. An empty one would give ".*", a wildcard would
    // match the files of other records, and a separator would point into another folder, so
    // nothing is deleted for these.
    if (index.trimmed().isEmpty() || zk::fs::hasWildcards(index) || index.contains(QLatin1Char('/'))
        || index.contains(QLatin1Char('\\')))
        return false;
    bool any = false;
    // The dot belongs to the pattern: for the index "A1" it takes "A1.dwg" but not "A1_2.dwg".
    for (const QString &name : zk::fs::entriesMatching(folder, index + QStringLiteral(".*"))) {
        const QString path = QDir(folder).filePath(name);
        if (name.startsWith(QLatin1Char('.')) || !QFileInfo(path).isFile() || isSideFile(name))
            continue;
        // Files removed before the failing one stay removed and are already named in `deleted`,
        // although the result is false.
        if (!QFile::remove(path))
            return false;
        any = true;
        if (deleted)
            *deleted << name;
    }
    return any;
}

RecordTools::RecordTools(TMorrin &main, MorrinMasks &masks) : m_main(main), m_masks(masks)
{
    // The handlers keep a pointer to this object, so it has to live as long as the main window can
    // call them.
    auto serve = [this](const char *name, void (RecordTools::*slot)()) {
        const bool known = m_main.setCommandHandler(QLatin1String(name), [this, slot](QAction *) { (this->*slot)(); });
        // A name the main window does not know stops a debug build here.
        Q_ASSERT_X(known, "RecordTools", name);
    };
    serve("dxBarDBClipCopy", &RecordTools::dxBarDBClipCopyClick);
    serve("dxBarDBClipPaste", &RecordTools::dxBarDBClipPasteClick);
    serve("CadInfo1", &RecordTools::CadInfo1Click);
    serve("EraseCad", &RecordTools::EraseCadExecute);
}

void RecordTools::dxBarDBClipCopyClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    zk::masks::DataSource *record = mask ? mask->MainDataSource() : nullptr;
    if (!record || !record->isOpen())
        return;
    QGuiApplication::clipboard()->setText(clipboardText(*record));
}

void RecordTools::dxBarDBClipPasteClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    zk::masks::DataSource *record = mask ? mask->MainDataSource() : nullptr;
    // Pasting does not open an edit itself; the user must have started one, and posting the pasted
    // values is left to the user as well.
    if (!record || !record->isEditing())
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList refused = pasteClipboardText(*record, text, mask->numbering().ZaehlerFelder);
    QGuiApplication::restoreOverrideCursor();
    if (!refused.isEmpty())
        zk::ui::warning(&m_main, QStringLiteral("Diese Felder konnten den Wert aus der Zwischenablage nicht übernehmen: %1")
                                     .arg(refused.join(QStringLiteral(", "))));
}

void RecordTools::MSGFileInfo(const QString &file) { zk::ui::message(&m_main, fileInfoText(file)); }

void RecordTools::editMemo(TfrmMaske &mask, zk::masks::DataSource &record, const QString &field)
{
    if (!record.hasField(field))
        return;
    const SettingsStore &store = m_main.settings();
    const zk::ini::IniFile ini(store.filePath());
    const QString fontName = ini.readString(QStringLiteral("MemoDlg"), QStringLiteral("FName"), QStringLiteral("Arial"));
    // A missing entry reads as "10"; text that is not a number becomes 0, which the call below
    // turns into 10 as well.
    const int fontSize = ini.readString(QStringLiteral("MemoDlg"), QStringLiteral("FontSize"), QStringLiteral("10")).toInt();
    // Read before the window exists, because its buttons and OK can start an edit; afterwards the
    // two cases could not be told apart.
    const bool wasEditing = record.isEditing();
    QPointer<TfrmMaske> alive(&mask);
    QPointer<zk::masks::DataSource> guarded(&record);
    TfrmCadMemo dialog(record, field, {store.settings().userName, store.settings().userShortName}, fontName,
                       fontSize > 0 ? fontSize : 10, &mask);
    const bool ok = m_runMemo ? m_runMemo(dialog) : dialog.exec() == QDialog::Accepted;
    // An edit that was open before the window came up stays open with the new text in it, neither
    // posted nor dropped.
    if (!alive || !guarded || wasEditing || !record.isEditing())
        return;
    // An edit the window started is finished here: posted after OK, else dropped.
    if (!ok) {
        record.cancel();
        return;
    }
    if (!record.post() && !record.lastError().isEmpty())
        zk::ui::error(&m_main, record.lastError());
}

void RecordTools::CadInfo1Click()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    if (!mask->nxCachedDataSet() || !mask->nxCachedDataSet()->isOpen()) {
        zk::ui::error(&m_main, QStringLiteral("Keine Datenbank aktiv."));
        return;
    }
    const QTreeWidget *tree = mask->filesTree();
    const QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
    // Column 1 is used as the file's path; a node whose text there is not an existing file does
    // nothing.
    if (item && QFileInfo(item->text(1)).isFile())
        ShowFileProperties(item->text(1));
}

void RecordTools::EraseCadExecute()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    if (!mask->nxCachedDataSet() || !mask->nxCachedDataSet()->isOpen()) {
        zk::ui::error(&m_main, QStringLiteral("Keine Datenbank aktiv!"));
        return;
    }
    // The right is checked for the mask's own table, before the user is asked anything.
    if (!m_main.Rights.CheckForAccess(mask->tableName(), RightDelete)) {
        zk::ui::warning(&m_main, NoRightText);
        return;
    }
    const QString index = mask->recordFiles().IndexDatei;
    if (index.trimmed().isEmpty())
        return;
    if (zk::ui::question(&m_main, QStringLiteral("Alle Zeichnungen/Dokumente ") + index + QStringLiteral(".* löschen?"))
        != zk::ui::Button::Yes)
        return;
    // False also covers the case that no file matched, so the error message appears then too. The
    // refresh follows either outcome, since a failed run may have removed some files.
    if (deleteRecordDrawings(mask->cadFolder(), index))
        zk::ui::information(&m_main, QStringLiteral("Zeichnungen/Dokumente wurden gelöscht."));
    else
        zk::ui::error(&m_main, QStringLiteral("Konnte Zeichnung/Dokumente nicht löschen."));
    // The mask rebuilds its view of the record's files.
    mask->refreshRecordState();
}

} // namespace zk::recordtools
