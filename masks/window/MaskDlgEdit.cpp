// Record editing in a mask window: the handlers of the cached dataset's
// events (rights, the record lock, numbering from the counter file, the
// texts of failed posts, deleting a record and its files, the reload after a
// post), the lock display and the data-state handler that mirrors the state
// on the main window.
#include "masks/window/MaskDlg.h"

#include "core/context/Busy.h"
#include "core/macros/Counter.h"
#include "core/rights/Rights.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskFrame.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileMask.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/text/Encoding.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

using namespace zk::masks;

namespace {

// The field is optional: recordLocked treats a table without it as unlocked, and BuiltLockBtn then
// shows no lock button.
const QString kLockField = QStringLiteral("ZKLock");

// Panel 5 keeps a calculation error notice; other notices go.
bool keepsNotice(const QString &text)
{
    // A case-sensitive substring test. A matching text survives clearNotice and BuiltLockBtn's
    // first clearing, but not a direct setPanelText such as the one after a failed post.
    return text.contains(QLatin1String("Fehler"));
}

QString lockedText()
{
    return QStringLiteral("Datensatz ist gesperrt! Änderungen nicht möglich...");
}

} // namespace

// The mark is an integer kept in the action's data; no action or 0 means off. While it is on, an
// insert keeps the grid selection, a post draws no number and the work after a post is skipped.
bool TfrmMaske::reusingRecords() const
{
    return DatensatzWiederVerwendung && DatensatzWiederVerwendung->data().toInt() != 0;
}

void TfrmMaske::clearReuseMark()
{
    if (DatensatzWiederVerwendung)
        DatensatzWiederVerwendung->setData(0);
}

// No data source or no lock field counts as unlocked, so callers need no check of their own.
bool TfrmMaske::recordLocked() const
{
    return m_dataSource && m_dataSource->hasField(kLockField) && m_dataSource->value(kLockField).toBool();
}

void TfrmMaske::clearNotice()
{
    // The status bar belongs to the main window and is shared by the masks, so only the active one
    // may change it.
    if (!frame().isActive(*this))
        return;
    if (!keepsNotice(frame().panelText(5)))
        frame().setPanelText(5, QString());
}

// --- insert ---------------------------------------------------------------------------

bool TfrmMaske::nxCachedDataSetBeforeInsert()
{
    // The second argument names the right: 2 for inserting, 3 for changing, 4 for deleting.
    // Returning false refuses the operation, after the user has been told why.
    if (!m_host.checkForAccess(m_table.Tabelle, 2)) {
        zk::ui::error(this, AccessDeniedText);
        return false;
    }
    if (!reusingRecords() && DBMainTableView)
        DBMainTableView->clearSelection();
    InsertPreparation();
    return true;
}

void TfrmMaske::nxCachedDataSetNewRecord()
{
    // A preview only: the counter is read, not advanced. CadNummerVergabe draws the real number at
    // the post, so it can differ from the one shown here if someone else draws in between.
    if (m_numbering.Zaehlerdatei.isEmpty())
        return;
    const std::optional<CounterState> counter = ReadCounter(m_numbering.Zaehlerdatei);
    if (!counter)
        return;
    // With prefix "A" and a stored number of 41 the panel shows "A42". The prefix is taken raw
    // here; macros are expanded and the length is cut only at the post.
    m_numbering.NextIndexDatei = counter->prefix + QString::number(counter->number + 1);
    if (frame().isActive(*this)) {
        frame().setPanelText(5, QStringLiteral("Nächste Nummer: ") + m_numbering.NextIndexDatei);
        frame().repaintStatusBar();
    }
}

void TfrmMaske::nxCachedDataSetAfterInsert()
{
    NewRecordRules();
    CheckMultiPfad();
    CarryValues();
    // Dropping files is off while a new record is open; the handlers before post and before cancel
    // turn it on again.
    if (frame().isActive(*this))
        frame().setFileDropEnabled(false);
    // Remembers how the record was opened. The handler after the post and the reload timer read
    // this value instead of asking the data source for its current state.
    LastState = zk::masks::DataState::Insert;
}

// --- edit -------------------------------------------------------------------------------

bool TfrmMaske::nxCachedDataSetBeforeEdit()
{
    // The record's own lock field decides, whichever window is active.
    if (recordLocked()) {
        zk::ui::error(this, lockedText());
        return false;
    }
    // The lock is tested before the right, so a locked record gives the lock message even to a
    // user who may not edit at all.
    if (!m_host.checkForAccess(m_table.Tabelle, 3)) {
        zk::ui::error(this, AccessDeniedText);
        return false;
    }
    // a message left for whoever changes the record comes first
    if (DataSetMessage == 5 || DataSetMessage == 6)
        OpenDataSetMessage();
    return true;
}

void TfrmMaske::nxCachedDataSetAfterEdit()
{
    EditPresets();
    LastState = zk::masks::DataState::Edit;
}

// --- post --------------------------------------------------------------------------------

bool TfrmMaske::nxCachedDataSetBeforePost()
{
    if (frame().isActive(*this))
        frame().setFileDropEnabled(true);
    // Runs before numbering, so the calculations see the number fields as they stand before
    // CadNummerVergabe fills them.
    CalculateFields();
    // A number is drawn only for a new record that is due one and is not reusing another. If the
    // counter cannot be read or drawn, the false result stops the post and the record stays open.
    if (!reusingRecords() && m_numbering.due()
        && m_dataSource->state() == zk::masks::DataState::Insert)
        return CadNummerVergabe();
    return true;
}

void TfrmMaske::nxCachedDataSetAfterPost()
{
    // While records are reused, everything below is left out: the file copy, the resets and the
    // reload.
    if (reusingRecords())
        return;
    SetFieldsdefaultColor();
    m_numbering.NextIndexDatei.clear();
    // The key is stored now because the reload runs later; ReloadDataSetTimerTimer uses it to find
    // the new record again.
    if (LastState == zk::masks::DataState::Insert)
        m_lastInsertKey = m_dataSet->records().lastInsertKey();
    // The files of a record copy go to the posted record's names.
    if (m_files.CopyFilesAfterPost && m_copyFiles)
        m_copyFiles(*this);
    // Cleared only after the copy hook has run, since the hook may still need the list.
    m_files.CopyFileListe.clear();
    m_files.CopyFilesAfterPost = false;
    m_numbering.settle();
    m_presetsApplied = false;
    clearReuseMark();
    clearNotice();
    // The reload is left to a timer, so it runs from the event loop once this handler has returned
    // and does not reopen the dataset in the middle of its own post.
    if (LastState == zk::masks::DataState::Edit || LastState == zk::masks::DataState::Insert)
        ReloadDataSetTimer->start();
}

void TfrmMaske::nxCachedDataSetPostError()
{
    m_numbering.NextIndexDatei.clear();
    // Clears the panel without asking keepsNotice, so a calculation error notice goes as well.
    if (frame().isActive(*this))
        frame().setPanelText(5, QString());
    clearReuseMark();
    const zk::db::PostError e = m_dataSet->postFailure();
    switch (e.kind) {
    // Up to two messages: the general notice, then the detailed text if there is one.
    case zk::db::PostFailure::Duplicate:
        zk::ui::error(this, e.notice);
        if (!e.text.isEmpty())
            zk::ui::error(this, e.text);
        break;
    case zk::db::PostFailure::RequiredMissing:
        // The notice alone: the post is abandoned without a second message.
        // The user is taken to the field, on whichever page it lies.
        zk::ui::error(this, e.notice);
        focusField(e.field);
        break;
    case zk::db::PostFailure::Conflict:
        zk::ui::error(this, zk::db::conflictText());
        break;
    // The failure's own text is preferred, then the dataset's last error. If both are empty no
    // message appears, but the field is still focused.
    default: {
        const QString text = e.text.isEmpty() ? m_dataSet->lastError() : e.text;
        if (!text.isEmpty())
            zk::ui::error(this, text);
        focusField(e.field);
        break;
    }
    }
}

// --- cancel ---------------------------------------------------------------------------------

void TfrmMaske::nxCachedDataSetBeforeCancel()
{
    if (frame().isActive(*this))
        frame().setFileDropEnabled(true);
    m_numbering.NextIndexDatei.clear();
    // Has to happen before the cancel, while the state still tells an insert from an edit; presets
    // are taken back only for an insert.
    if (m_dataSource->state() == zk::masks::DataState::Insert)
        CancelPresets();
}

void TfrmMaske::nxCachedDataSetAfterCancel()
{
    SetFieldsdefaultColor();
    clearReuseMark();
    clearNotice();
    if (m_files.CopyFilesAfterPost)
        m_files.CopyFileListe.clear();
    m_files.CopyFilesAfterPost = false;
    m_numbering.settle();
    m_presetsApplied = false;
}

// --- delete -----------------------------------------------------------------------------------

bool TfrmMaske::nxCachedDataSetBeforeDelete()
{
    // Nothing is removed in this handler. It checks, asks, and notes in LastCadFile which files
    // may go; nxCachedDataSetAfterDelete offers them once the record itself is gone.
    if (!m_host.checkForAccess(m_table.Tabelle, 4)) {
        zk::ui::error(this, AccessDeniedText);
        return false;
    }
    // A locked record is protected against deletion as against changes.
    if (recordLocked()) {
        zk::ui::error(this, QStringLiteral("Datensatz ist gesperrt! Löschen nicht möglich..."));
        return false;
    }
    // a message left for whoever deletes the record comes first
    if (DataSetMessage == 4 || DataSetMessage == 6)
        OpenDataSetMessage();
    // Drops a name left from an earlier delete, so that files of another record are not offered
    // afterwards.
    m_files.LastCadFile.clear();
    // An index value that is no plain file name (a path, "..", a wildcard) names no files.
    const QString cadFile = m_table.CadPath.isEmpty() ? QString() : zk::fs::safeChildPath(m_table.CadPath, m_files.IndexDatei);
    // The count includes this record, so 1 means that nobody shares the files. A higher count, or
    // -1 when counting failed, leaves LastCadFile empty and the files untouched.
    if (!cadFile.isEmpty() && ((TreeList && TreeList->topLevelItemCount() > 0) || !filesOfRecord().isEmpty())) {
        // Only a record that alone holds its index value takes its files along.
        if (recordsWithIndex({m_files.IndexDatei}) == 1)
            m_files.LastCadFile = cadFile;
    }
    // No is the preselected answer. On refusal the noted file name is cleared again, because no
    // delete follows that would use it up.
    if (zk::ui::ask(this, zk::ui::Icon::Question, QStringLiteral("Datensatz wirklich löschen?"), QString(),
                    zk::ui::Button::Yes | zk::ui::Button::No, zk::ui::Button::No)
        != zk::ui::Button::Yes) {
        m_files.LastCadFile.clear();
        zk::ui::error(this, QStringLiteral("Datensatz löschen wurde abgebrochen!"));
        return false;
    }
    return true;
}

void TfrmMaske::nxCachedDataSetAfterDelete()
{
    if (!m_files.LastCadFile.isEmpty()) {
        // Copied and cleared before the question, so the name is used once whatever the answer.
        const QString file = m_files.LastCadFile;
        m_files.LastCadFile.clear();
        if (zk::ui::ask(this, zk::ui::Icon::Warning,
                        QStringLiteral("Soll die Datei ") + file + QStringLiteral(".*  auch gelöscht werden?"),
                        QString(), zk::ui::Button::Yes | zk::ui::Button::No, zk::ui::Button::No)
            == zk::ui::Button::Yes) {
            if (!deleteRecordFiles(file))
                zk::ui::message(this, QStringLiteral("Konnte die Datei nicht löschen."));
        }
    }
    if (DBMainTableView)
        DBMainTableView->viewport()->update();
    // The old record's id is dropped first, so the data change handler does not run with the id of
    // a deleted record.
    fRecZKID = -1;
    MainDataSourceDataChange(QString());
}

// The files of the record being deleted, as base names and extensions: the
// index value with any extension, and its variants with "_" and a suffix.
QStringList TfrmMaske::filesOfRecord() const
{
    // An index value holding a path or wildcard could match foreign files, so it yields an empty
    // list instead of a search.
    if (m_table.CadPath.isEmpty() || !zk::fs::isSafeFileNameComponent(m_files.IndexDatei))
        return {};
    const QString folder = zk::fs::resolveCase(m_table.CadPath);
    QStringList names = zk::fs::entriesMatching(folder, m_files.IndexDatei + QStringLiteral(".*"));
    names += zk::fs::entriesMatching(folder, m_files.IndexDatei + QStringLiteral("_*.*"));
    QStringList files;
    for (const QString &n : std::as_const(names)) {
        // Folders are left out, and a name that matches both patterns is listed once.
        if (QFileInfo(QDir(folder).filePath(n)).isFile() && !files.contains(n))
            files << n;
    }
    return files;
}

// Whether a file named after `base` (its name without the last extension)
// belongs to another record: a record whose index value is longer than this
// record's and is the file's base, or begins the base before a "_" or ".".
bool TfrmMaske::fileOfAnotherRecord(const QString &base) const
{
    QStringList candidates;
    // With index value "A1" and base "A1_2.b", the stops are "A1", "A1_2" and "A1_2.b". The first
    // is no longer than the index value and is dropped, the other two become candidates. The end
    // of the base is tested first, so at(i) is not read past it.
    for (qsizetype i = m_files.IndexDatei.size(); i <= base.size(); ++i) {
        if (i == base.size() || base.at(i) == u'_' || base.at(i) == u'.') {
            const QString prefix = base.left(i);
            if (prefix.size() > m_files.IndexDatei.size())
                candidates << prefix;
        }
    }
    // A failed count gives -1, which also reads as "belongs to another record", so in doubt the
    // file is kept. Without candidates no query is made.
    return !candidates.isEmpty() && recordsWithIndex(candidates) != 0;
}

bool TfrmMaske::deleteRecordFiles(const QString &lastCadFile)
{
    // The argument is folder plus index value without an extension, so it is split again into the
    // folder to search and the start of the file names.
    const QString folder = zk::fs::resolveCase(QFileInfo(lastCadFile).path());
    const QString index = QFileInfo(lastCadFile).fileName();
    if (!zk::fs::isSafeFileNameComponent(index))
        return false;
    bool ok = true;
    // The record's own files first; only a failure here is reported.
    const QStringList own = zk::fs::entriesMatching(folder, index + QStringLiteral(".*"));
    for (const QString &name : own) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo(path).isFile())
            continue;
        // "A1.dwg" has the base "A1", equal to the index value, and is removed without a query.
        // "A1.b.dwg" has the base "A1.b" and is first checked against other records. A dot in
        // first place does not count as the start of an extension.
        const QString base = name.left(name.lastIndexOf(u'.') > 0 ? name.lastIndexOf(u'.') : name.size());
        if (base.compare(index, Qt::CaseInsensitive) != 0 && fileOfAnotherRecord(base))
            continue;
        // One failure does not stop the loop; the remaining files are still tried and the caller
        // shows a single message.
        if (!QFile::remove(path))
            ok = false;
    }
    // Then its variants, silently: never those of another record.
    const QStringList variants = zk::fs::entriesMatching(folder, index + QStringLiteral("_*.*"));
    for (const QString &name : variants) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo(path).isFile())
            continue;
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString base = dot > 0 ? name.left(dot) : name;
        if (fileOfAnotherRecord(base))
            continue;
        // The result is ignored on purpose of the rule above: a variant that cannot be removed
        // does not change what the caller reports.
        QFile::remove(path);
    }
    return ok;
}

// The number of records of the table whose index field holds one of the
// values; the values are bound, never written into the statement.
int TfrmMaske::recordsWithIndex(const QStringList &values) const
{
    zk::db::Connection *db = m_host.database();
    // -1 means that counting was impossible, as opposed to 0 for no match. Callers depend on the
    // difference: one tests for exactly 1, the other for anything but 0.
    if (!db || values.isEmpty() || !m_dataSet)
        return -1;
    const zk::db::RecordSet &records = m_dataSet->records();
    const int field = records.fieldIndex(m_files.IndexFeld);
    if (field < 0)
        return -1;
    // The column's kind decides how values are bound: as strings for text columns, as integers for
    // the others.
    const zk::db::ColumnKind kind = records.field(field).type.kind;
    const bool text = kind == zk::db::ColumnKind::String || kind == zk::db::ColumnKind::Memo;
    QStringList marks;
    QVariantList bound;
    for (const QString &v : values) {
        if (text) {
            bound << v;
        } else {
            // For a number column "17" is bound as 17, while "A1_2" does not convert and is
            // skipped.
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            if (!ok)
                continue; // no number: no record of a number field holds it
            bound << n;
        }
        // One mark for each bound value; skipped values get none, so the two lists stay equally
        // long.
        marks << QStringLiteral("?");
    }
    // All values were skipped, so no record can match. Going on would build an empty IN list,
    // which is not valid SQL in general.
    if (bound.isEmpty())
        return 0;
    // Two values give "IN (?, ?)". Table and column names cannot be bound, so they come from the
    // record set and are quoted by the dialect.
    const zk::db::Dialect &d = db->dialect();
    const zk::db::Result r = db->exec(QStringLiteral("SELECT COUNT(*) FROM ") + d.quoteName(records.table())
                                          + QStringLiteral(" WHERE ") + d.quoteName(records.field(field).name)
                                          + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + u')',
                                      bound);
    return r ? r.value().toInt() : -1;
}

// --- scroll -------------------------------------------------------------------------------------

void TfrmMaske::nxCachedDataSetBeforeScroll()
{
    // Applies only to a mask without a CAD folder that is showing the image page; otherwise the
    // viewer stays as it is.
    if (m_table.CadPath.isEmpty() && View && View->currentWidget() == PixelImage) {
        // Removing tabs one by one would emit a current-tab change each time; blocking the signals
        // keeps handlers from reacting to half-emptied tabs.
        Tab->blockSignals(true);
        while (Tab->count() > 0)
            Tab->removeTab(0);
        Tab->blockSignals(false);
        m_files.LastViewerFile.clear();
        View->setCurrentIndex(0);
    }
}

// --- reload after a post --------------------------------------------------------------------------

void TfrmMaske::ReloadDataSetTimerTimer()
{
    // Stopped first, so that one post leads to one reload.
    ReloadDataSetTimer->stop();
    // The window may have begun to close, or the table been closed, between the post and this
    // tick.
    if (m_closing || !m_dataSet || !m_dataSet->isOpen())
        return;
    dxBarReloadClick();
    if (LastState == zk::masks::DataState::Insert && m_lastInsertKey) {
        // The record the insert made, by the key it returned, also outside the search.
        const qint64 key = *m_lastInsertKey;
        // The new record may lie outside the current search and then cannot be located. The table
        // is reopened with a condition such as "Where ZKID = 57", which becomes the current
        // search.
        if (!m_dataSet->locate(key)) {
            const QString where = QStringLiteral("Where ZKID = ") + QString::number(key);
            m_search.SQLWhere = where;
            if (m_dataSet->open(m_table.Tabelle, where, QString())) {
                m_search.SQLActive = true;
                if (frame().isActive(*this))
                    frame().setSqlButtonDown(true);
            }
        }
    }
    // The key serves one reload only; a later one must not jump back to this record.
    m_lastInsertKey.reset();
    refreshRecordState();
    if (frame().isActive(*this))
        frame().refresh();
}

// --- numbering ---------------------------------------------------------------------------------------

bool TfrmMaske::CadNummerVergabe()
{
    // Without a CAD folder or number fields there is nothing to fill in, so the post goes on and
    // the counter is not touched.
    if (m_table.CadPath.isEmpty() || m_numbering.ZaehlerFelder.isEmpty())
        return true;
    m_numbering.NummerVergebenString = false;
    // the prefix, expanded and cut to ten characters of the system code page
    QString error;
    // Only the prefix is used from this read; the number comes from the draw below.
    const std::optional<CounterState> state = ReadCounter(m_numbering.Zaehlerdatei, &error);
    if (!state) {
        zk::ui::error(this, error);
        return false;
    }
    QString prefix = checkIniMacro(state->prefix, QString(), true);
    // The round trip first settles characters the code page cannot hold, then the length is cut: a
    // prefix of twelve characters loses its last two.
    prefix = zk::text::decodeWindows1252(zk::text::encodeWindows1252(prefix)).left(10);
    // the number, drawn under the counter file's lock
    const std::optional<int> drawn = DrawCounter(m_numbering.Zaehlerdatei, CounterStep::Up, &error, &m_host.busyState());
    if (!drawn) {
        zk::ui::error(this, error);
        return false;
    }
    m_numbering.Cadnummer = *drawn;
    m_numbering.NummerVergeben = true;
    // A field missing from the table is reported by name, but the other fields are still filled
    // and the post is not stopped.
    for (const auto &[name, text] : m_numbering.fieldTexts(prefix, m_numbering.Cadnummer)) {
        if (m_dataSource->hasField(name))
            m_dataSource->setText(name, text);
        else
            zk::ui::error(this, QStringLiteral("Feld \"") + name + QStringLiteral("\" nicht gefunden"));
    }
    return true;
}

// --- lock display -------------------------------------------------------------------------------------

void TfrmMaske::BuiltLockBtn()
{
    MaskFrame &f = frame();
    if (!f.isActive(*this))
        return;
    const bool hasLock = m_dataSource && m_dataSource->isOpen() && m_dataSource->hasField(kLockField);
    // Starts with the button released; it is pressed below only if the record is locked, so the
    // previous record's state does not linger.
    f.setLockButton(hasLock, false);
    if (!keepsNotice(f.panelText(5)))
        f.setPanelText(5, QString());
    f.setPanelLook(5, MaskFrame::PanelLook::Normal);
    f.setPanelVisible(5, true);
    if (hasLock) {
        const bool down = recordLocked();
        f.setLockButton(true, down);
        // The lock text replaces even a kept error notice. It lacks the word keepsNotice looks
        // for, so the next unlocked record clears it.
        if (down) {
            f.setPanelText(5, QStringLiteral("Der Datensatz ist GESPERRT!!!"));
            f.setPanelLook(5, MaskFrame::PanelLook::Alarm);
        }
    }
}

// --- data state --------------------------------------------------------------------------------------------

void TfrmMaske::MainDataSourceStateChange()
{
    // State changes during busy work or while closing are not shown.
    if (m_host.busyState().isBusy() || m_closing)
        return;
    // Reset before the test for the active window, so it also takes effect for a mask in the
    // background.
    NoConfirmDatasetFileDelete = false;
    MaskFrame &f = frame();
    if (!f.isActive(*this))
        return;
    // A missing data source is shown like a closed table.
    const zk::masks::DataState state = m_dataSource ? m_dataSource->state() : zk::masks::DataState::Inactive;
    // Panel 2 is hidden during an insert and while the table is closed.
    f.setPanelVisible(2, state == zk::masks::DataState::Browse || state == zk::masks::DataState::Edit);
    const bool editing = state == zk::masks::DataState::Edit || state == zk::masks::DataState::Insert;
    // The record commands are off during both edit and insert, and come back with the next state
    // change that leaves them.
    f.setRecordCommandsEnabled(!editing);
    switch (state) {
    case zk::masks::DataState::Inactive:
        f.setPanelText(4, QStringLiteral("Tabelle : Geschlossen"));
        f.setPanelLook(4, MaskFrame::PanelLook::Normal);
        break;
    case zk::masks::DataState::Browse:
        f.setPanelText(4, QStringLiteral("Tabelle : Blättern"));
        f.setPanelLook(4, MaskFrame::PanelLook::Normal);
        break;
    case zk::masks::DataState::Edit:
        f.setPanelText(4, QStringLiteral("Tabelle : Bearbeiten"));
        f.setPanelLook(4, MaskFrame::PanelLook::RedText);
        break;
    case zk::masks::DataState::Insert:
        f.setPanelText(4, QStringLiteral("Tabelle : Einfügen"));
        f.setPanelLook(4, MaskFrame::PanelLook::RedText);
        break;
    }
}

// --- the record set commands of the main window ---------------------------------------------------------------

void TfrmMaske::datasetAction(DatasetAction action)
{
    MaskDataSet *data = m_dataSet;
    if (!data || !data->isOpen())
        return;
    // Results of the calls are not examined here; the handlers before insert, edit and delete tell
    // the user themselves when they refuse.
    switch (action) {
    case DatasetAction::First:
        data->first();
        break;
    case DatasetAction::Prior:
        data->prior();
        break;
    case DatasetAction::Next:
        data->next();
        break;
    case DatasetAction::Last:
        data->last();
        break;
    case DatasetAction::Insert:
        data->insert();
        break;
    case DatasetAction::Edit:
        data->edit();
        break;
    case DatasetAction::Post:
        data->post();
        break;
    case DatasetAction::Cancel:
        data->cancel();
        break;
    case DatasetAction::Delete:
        data->remove();
        break;
    }
    // Brings the grid's selection back in line with the dataset after the command, also after a
    // refused one. A negative row means no current record and leaves the selection alone.
    if (DBMainTableView && data->currentRow() >= 0)
        DBMainTableView->selectRow(data->currentRow());
}
