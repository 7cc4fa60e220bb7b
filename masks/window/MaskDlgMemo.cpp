// Memo fields: the memo editor opened by a double click, and memos used as
// reference lists (first line a table, further lines index values of its
// records) whose line under the caret shows that record's files in the
// mask's file tabs.
#include "masks/window/MaskDlg.h"

#include "core/context/Busy.h"
#include "platform/fs/FileNames.h"
#include "masks/definition/MaskText.h"
#include "masks/controls/DbRichEdit.h"
#include "masks/controls/RTFEditor.h"
#include "masks/data/RecordSetSource.h"
#include "masks/grid/DetailQuery.h"
#include "masks/gridview/DetailGrid.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>

using namespace zk::masks;

namespace {

// A folder from a settings file in local form, with its trailing separator.
QString localFolder(const QString &folder)
{
    // An empty setting stays empty instead of becoming a path, so callers can use isEmpty() to
    // tell that no folder is configured.
    if (folder.isEmpty())
        return {};
    return AddPathDelimiter(zk::fs::pathMap().toLocal(folder));
}

bool fileExists(const QString &path)
{
    // DBMemoClick() builds its names in upper case, so the path must go through resolveCase()
    // first; otherwise a file stored as "a12.dwg" would be missed on a file system that tells case
    // apart.
    return !path.isEmpty() && QFileInfo(zk::fs::resolveCase(path)).isFile();
}

// A file exists whose name is `base` followed by any extension.
bool anyExtensionExists(const QString &base)
{
    const QFileInfo info(base);
    const QDir dir(zk::fs::resolveCase(info.path()));
    if (!dir.exists())
        return false;
    // The dot belongs to the prefix: base "A12" finds "a12.dwg" but not "A123.dwg".
    const QString prefix = info.fileName() + u'.';
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString &n : names) {
        if (n.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

void TfrmMaske::DBDblMemoClick(QWidget *memo)
{
    auto *edit = qobject_cast<DbRichEdit *>(memo);
    if (!edit || !edit->dataSource())
        return;
    // The control then holds a message instead of the memo's content. It is shown as an error and
    // no editor opens, so the message cannot be saved over the field.
    if (edit->unreadable()) {
        zk::ui::error(this, edit->toPlainText());
        return;
    }
    editMemoField(edit->dataSource(), edit->dataField(), QString());
}

// Edits the memo in a modal window and posts the record as soon as the user accepts. An empty
// title keeps the editor's own. Nothing is written on cancel.
void TfrmMaske::editMemoField(DataSource *data, const QString &field, const QString &title)
{
    if (!data || !data->hasField(field))
        return;
    auto *editor = new TfrmRTFEditor(this);
    editor->aDataSet = data;
    editor->aFieldName = field;
    if (!title.isEmpty())
        editor->setWindowTitle(title);
    editor->loadText(data->text(field));
    // exec() runs an event loop in which this window or the data source can be destroyed. Both are
    // watched, and neither may be used afterwards until the check below has passed.
    QPointer<TfrmMaske> self(this);
    QPointer<DataSource> guarded(data);
    const int result = editor->exec();
    const QString rtf = editor->rtfText();
    delete editor;
    if (!self || result != QDialog::Accepted || !guarded)
        return;
    // A refusal that leaves no error text ends silently, here and at the post below.
    if (!data->edit()) {
        if (!data->lastError().isEmpty())
            zk::ui::error(this, data->lastError());
        return;
    }
    if (!data->setText(field, rtf) || !data->post()) {
        if (!data->lastError().isEmpty())
            zk::ui::error(this, data->lastError());
    }
}

// An installed m_memoEditor takes the place of the built-in editor. It receives references, so a
// null data source goes to editMemoField() instead, which returns without doing anything.
void TfrmMaske::openMemo(DataSource *data, const QString &field)
{
    if (m_memoEditor && data)
        m_memoEditor(*this, *data, field);
    else
        editMemoField(data, field, QStringLiteral("Memofeld: ") + field);
}

namespace {

// One row of a detail query as a data source for the memo window; its post
// runs the query's handlers around it, as a post from the grid does.
class DetailRowSource final : public RecordSetSource
{
public:
    // Works on the query's own record set, not on a copy, so the query must outlive this object.
    explicit DetailRowSource(zk::masks::grid::DetailQuery *query)
        : RecordSetSource(&query->records())
        , m_query(query)
    {
    }

protected:
    // The handler is told about the post but cannot stop it, as the answer is always true.
    bool doBeforePost() override
    {
        if (m_query->beforePost)
            m_query->beforePost(m_query->records());
        return true;
    }
    // afterPost runs only once the record has really been written.
    bool doPost() override
    {
        if (!RecordSetSource::doPost())
            return false;
        if (m_query->afterPost)
            m_query->afterPost(m_query->records());
        return true;
    }

private:
    zk::masks::grid::DetailQuery *m_query;
};

} // namespace

void TfrmMaske::editDetailMemo(zk::masks::gridview::DetailGridModel *model, const QModelIndex &index)
{
    // The row for new entries has no record behind it, so there is no memo to open.
    if (!model || !index.isValid() || model->isNewItemRow(index.row()))
        return;
    // Lives on the stack, so the editor behind openMemo() must be done with it on return.
    // editMemoField() meets this because it is modal.
    DetailRowSource source(model->query());
    // Grid rows and record rows are counted differently, so the grid row has to be translated
    // first.
    if (!source.setCurrentRow(model->recordRow(index.row())))
        return;
    openMemo(&source, model->fieldAt(index.column()));
    // The whole row is announced, not just the memo's cell, because the handlers around the post
    // may have changed other fields.
    emit model->dataChanged(model->index(index.row(), 0), model->index(index.row(), model->columnCount() - 1));
}

// Keys move the caret too, so a key release is handled like a click, whichever key it was.
void TfrmMaske::DBMemoKeyUp(QWidget *memo, int, Qt::KeyboardModifiers) { DBMemoClick(memo); }

void TfrmMaske::ClearTree()
{
    if (TreeList)
        TreeList->clear();
}

// Turns the memo line under the caret into a base path, looks for files with the ticked extensions
// and rebuilds the file tabs from the hits. Text selected in the memo can name a further file in
// the mask's own folder.
void TfrmMaske::DBMemoClick(QWidget *memo)
{
    auto *edit = qobject_cast<QTextEdit *>(memo);
    if (!edit)
        return;
    const MaskSettings settings = m_host.settings();
    if (m_dataSource && m_dataSource->isEditing() && settings.editPreview)
        return;
    if (!FPreview || !ViewPanel || ViewPanel->isHidden())
        return;

    QTextDocument *doc = edit->document();
    const QTextCursor caret = edit->textCursor();
    const int a = caret.blockNumber();
    const QString lineAsWritten = doc->findBlockByNumber(a).text();
    const QString x = lineAsWritten.trimmed().toUpper();
    // MemoFile holds the path from the last call, so more clicks or key releases on the same line
    // do not rebuild the tabs.
    if (x.isEmpty() || m_files.MemoFile.contains(x))
        return;
    const QString table = doc->findBlockByNumber(0).text().trimmed();
    // Names from the memo become file names: each must stay one name.
    if (!zk::fs::isSafeFileNameComponent(x) || !zk::fs::isSafeFileNameComponent(table))
        return;

    const QString settingsFile = zk::fs::resolveCase(AddPathDelimiter(m_table.DBPfad) + withoutExtension(table) + QStringLiteral(".ini"));
    zk::ini::IniFile s;
    s.load(settingsFile, zk::text::Encoding::Windows1252);
    m_files.MemoFile = localFolder(s.readString(QStringLiteral("DatenBank"), QStringLiteral("CadPath")).toUpper()) + x;

    // The second way to a folder is tried only if the line has no file of any extension in the
    // CadPath folder.
    if (s.valueExists(QStringLiteral("Multipfad"), QStringLiteral("Feld")) && !anyExtensionExists(m_files.MemoFile)) {
        const QString indexField = s.readString(QStringLiteral("Datenbank"), QStringLiteral("Index"), QStringLiteral("ZKID"));
        // The part before the first underscore is the index value: "A12_1" looks up the record
        // "A12". Without an underscore the whole line is used.
        const QString key = x.section(u'_', 0, 0);
        if (m_host.tableExists(table)) {
            const auto v = m_host.readFieldValue(table, s.readString(QStringLiteral("Multipfad"), QStringLiteral("Feld")),
                                                 indexField, key);
            // The value read from the record is itself a key in the Multipfad section, whose entry
            // names the folder. The untrimmed line is used as the file name here, so it needs its
            // own check; the one above covered only the trimmed form.
            if (v && !v->isEmpty() && zk::fs::isSafeFileNameComponent(lineAsWritten))
                m_files.MemoFile = localFolder(s.readString(QStringLiteral("Multipfad"), *v)) + lineAsWritten;
        }
    }

    const QString b = withoutExtension(m_files.MemoFile);
    const QString selection = caret.selectedText().trimmed();
    const QString ownFolder = localFolder(m_table.CadPath);
    const bool selectionUsable = !selection.isEmpty() && zk::fs::isSafeFileNameComponent(selection) && !ownFolder.isEmpty();
    const auto selectedFile = [&](const QString &ext) { return ownFolder + selection + ext; };

    bool anyFile = false;
    bool mainFile = false;
    for (const QString &e : settings.tickedExtensions) {
        if (fileExists(b + e)) {
            anyFile = mainFile = true;
            break;
        }
        if (selectionUsable && fileExists(selectedFile(e))) {
            anyFile = true;
            break;
        }
    }
    // The first loop stops at its first hit, which may be the selection's file. With .dwg and .pdf
    // ticked, a selection that has a .dwg ends it before the line's own .pdf is seen, so the line
    // is searched once more by itself.
    if (!mainFile) {
        for (const QString &e : settings.tickedExtensions) {
            if (fileExists(b + e)) {
                mainFile = true;
                break;
            }
        }
    }
    // Without any hit the tabs of the former line stay as they are.
    if (anyFile) {
        while (Tab->count() > 0)
            Tab->removeTab(0);
        m_files.LastViewerFile.clear();
    }
    if (!ownFolder.isEmpty() && QFileInfo(zk::fs::resolveCase(ownFolder)).isDir() && mainFile) {
        BusyGuard busy(m_host.busyState());
        // Adding the first tab to an empty tab bar selects it and emits currentChanged; the
        // blocker holds this back while the tabs are being built.
        const QSignalBlocker block(Tab);
        ClearTree();
        for (const QString &e : settings.tickedExtensions) {
            // The line's own file goes before the selected one, so an extension gets one tab at
            // most.
            if (fileExists(b + e)) {
                m_files.MemoObject = true;
                Tab->addTab(e);
                // The hint is the path without extension here but the full file name in the branch
                // below; the last matching extension decides which one remains.
                View->setProperty("hint", b);
            } else if (selectionUsable && fileExists(selectedFile(e))) {
                View->setProperty("hint", selectedFile(e));
                Tab->addTab(e);
            }
        }
    }
    if (Tab->count() > 0)
        Tab->setCurrentIndex(0);
}
