/*
 * Copies records of a mask window in two ways. DatasetCopy takes over the current record into a
 * new, unsaved one and leaves the list of its files with the mask; once that record is posted, the
 * callback set in wire runs DBCopyFiles, which copies the files under the new index.
 * DatensatzWiederVerwendungClick instead posts a copy of each selected record at once, with one
 * field set to an entered value, and then searches for the results. The connections made in wire
 * keep a pointer to this object, so it must outlive the windows it was wired to.
 */
#include "masks/recordcopy/RecordCopy.h"

#include "core/context/Busy.h"
#include "core/placeholders/Placeholders.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/RecordSet.h"
#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zk::masks {

namespace {

// Reads the names under Felder of the given section; without table settings the list is empty and
// nothing is left out.
QStringList settingsList(const TfrmMaske &mask, const QString &section)
{
    QStringList list;
    if (const zk::ini::IniFile *ini = mask.tableSettings())
        FillString(ini->readString(section, QStringLiteral("Felder")), list);
    return list;
}

// QStringList::contains compares case by default, but field names from the settings may be written
// in another case than the table's.
bool containsName(const QStringList &names, const QString &name)
{
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The file list shown before a copy: the files by name, all ticked.
bool showFileList(TfrmMaske &mask, QStringList &files)
{
    // Nothing to choose from counts as agreed, not as a cancel.
    if (files.isEmpty())
        return true;
    QDialog dialog(&mask);
    dialog.setWindowTitle(QStringLiteral("Dateien kopieren"));
    auto *list = new QListWidget(&dialog);
    for (const QString &f : std::as_const(files)) {
        auto *item = new QListWidgetItem(FileBaseName(f) + FileExtension(f), list);
        // The list shows only the file name; the full path travels with the item and is what goes
        // back to the caller.
        item->setData(Qt::UserRole, f);
        item->setCheckState(Qt::Checked);
    }
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    QPushButton *all = buttons->addButton(QStringLiteral("Alle markieren"), QDialogButtonBox::ActionRole);
    QObject::connect(all, &QPushButton::clicked, list, [list] {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Checked);
    });
    QPushButton *remove = buttons->addButton(QStringLiteral("Markierte Dateien löschen"), QDialogButtonBox::ActionRole);
    QObject::connect(remove, &QPushButton::clicked, list, [list] {
        // Runs from the end so that taking an item does not shift those still to be checked.
        // takeItem hands over ownership, hence the delete; the files on disk are not touched.
        for (int i = list->count() - 1; i >= 0; --i)
            if (list->item(i)->checkState() == Qt::Checked)
                delete list->takeItem(i);
    });
    // A double click ticks exactly the files of the clicked file's extension.
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [list](QListWidgetItem *clicked) {
        const QString ext = FileExtension(clicked->text());
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(FileExtension(list->item(i)->text()).compare(ext, Qt::CaseInsensitive) == 0
                                             ? Qt::Checked
                                             : Qt::Unchecked);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached only after OK, so a cancel leaves the caller's list as it was.
    files.clear();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            files << list->item(i)->data(Qt::UserRole).toString();
    return true;
}

} // namespace

void RecordCopy::wire(TfrmMaske &mask)
{
    TfrmMaske *window = &mask;
    if (QMenu *menu = mask.recordMenu()) {
        const struct
        {
            const char *text;
            bool files;
        } items[] = {{"Datensatz kopieren (Kopfdaten + Dateien)", true}, {"Datensatz kopieren (nur Kopfdaten)", false}};
        // Fetched before the loop so that both entries go above the old first one, in the order of
        // the array. In an empty menu it is null, and insertAction then appends.
        QAction *first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
        for (const auto &item : items) {
            auto *action = new QAction(QString::fromUtf8(item.text), menu);
            menu->insertAction(first, action);
            const bool files = item.files;
            // The window is the connection's context object, so the connection ends with the
            // window. The flag is captured as a copy because the array is gone when the action
            // fires.
            QObject::connect(action, &QAction::triggered, window, [this, window, files] { DatasetCopy(*window, files); });
        }
    }
    if (QAction *reuse = mask.reuseAction())
        QObject::connect(reuse, &QAction::triggered, window, [this, window] { DatensatzWiederVerwendungClick(*window); });
    // Files are copied only after the post, when the new record's index value is settled.
    mask.setCopiedRecordPosted([this](TfrmMaske &m) { DBCopyFiles(m, true); });
}

// Collects the texts and file paths first and inserts afterwards, because after the insert the
// data source stands on the new record. The new record is left open for the user to finish and
// post.
void RecordCopy::DatasetCopy(TfrmMaske &mask, bool CopyFiles)
{
    DataSource *data = mask.MainDataSource();
    if (!data || !data->isOpen())
        return;
    const zk::ini::IniFile *ini = mask.tableSettings();
    QList<QPair<QString, QString>> values;
    const QStringList counters = mask.numbering().ZaehlerFelder;
    for (int i = 0; i < data->fieldCount(); ++i) {
        const FieldDef &f = data->field(i);
        const bool changeKept = f.type == FieldType::Date || f.type == FieldType::Time || f.type == FieldType::DateTime
            || f.type == FieldType::AutoInc;
        // A date, time or AutoInc field is left out when the Change section gives it a value other
        // than "0". Without an entry it counts as "0" and is copied like the rest.
        if (changeKept && ini && ini->readString(QStringLiteral("Change"), f.name, QStringLiteral("0")) != QLatin1String("0"))
            continue;
        // Counter fields of the numbering are left out so that the copy does not repeat the
        // source's numbers.
        if (containsName(counters, f.name))
            continue;
        values.append({f.name, data->text(f.name)});
    }
    const QStringList skipped = settingsList(mask, QStringLiteral("noCopy"));
    values.removeIf([&](const auto &p) { return containsName(skipped, p.first); });
    QTreeWidget *tree = mask.filesTree();
    // An empty tree may just not be filled yet, so the frame is refreshed before the files are
    // read from it.
    if (tree && tree->topLevelItemCount() == 0)
        mask.frame().refresh();
    QStringList files;
    if (CopyFiles && tree) {
        tree->expandAll();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = tree->topLevelItem(i);
            // The path is taken from column 1, for the top items and one level of children below
            // them.
            files << top->text(1);
            for (int c = 0; c < top->childCount(); ++c)
                files << top->child(c)->text(1);
        }
    }
    if (!data->insert())
        return;
    if (!data->isEditing() && !data->insert())
        return;
    // Dropped whatever the settings say: the copy must not take over the source's key or its link
    // to a parent.
    values.removeIf([](const auto &p) {
        return p.first.compare(QLatin1String("ZKID"), Qt::CaseInsensitive) == 0
            || p.first.compare(QLatin1String("ZKParent"), Qt::CaseInsensitive) == 0;
    });
    // Presets of the new record keep their values.
    for (const auto &[name, text] : std::as_const(values))
        if (data->isNull(name))
            data->setText(name, text);
    // Only remembered here. For a copy without files an empty list is handed over, which also
    // clears a list left from before.
    mask.setFilesToCopy(CopyFiles ? files : QStringList(), CopyFiles);
}

// Copies the remembered files to names built from the new record's index value, then clears the
// list. With ShowDialog the user can first choose the files and is told the outcome; without it
// the whole list is copied with no question or message.
void RecordCopy::DBCopyFiles(TfrmMaske &mask, bool ShowDialog)
{
    // A copy of the mask's list, since the dialog below may shorten it.
    QStringList files = mask.recordFiles().CopyFileListe;
    if (files.isEmpty()) {
        mask.setFilesToCopy({}, false);
        if (ShowDialog)
            zk::ui::information(&mask, QStringLiteral("Keine Dateien zum kopieren vorhanden!"));
        return;
    }
    bool copy = true;
    // A file list set from outside takes the place of the built-in dialog; both may change the
    // files and return false on cancel.
    if (ShowDialog)
        copy = m_fileList ? m_fileList(mask, files) : showFileList(mask, files);
    QStringList update;
    if (copy) {
        const MaskSettings settings = mask.host().settings();
        // The new record's own index value: the record change has not run yet.
        const DataSource *data = mask.MainDataSource();
        const QString index = data && data->hasField(mask.recordFiles().IndexFeld) ? data->text(mask.recordFiles().IndexFeld)
                                                                                   : mask.recordFiles().IndexDatei;
        QStringList failed;
        for (const QString &source : std::as_const(files)) {
            // The entry is found by the extension in any case; the copy keeps
            // the case the file has, which this file system tells apart.
            QString ext = FileExtension(source);
            QString folder = mask.cadFolder();
            // The two lists belong together by position, so the loop stops at the end of the
            // shorter one. An entry without a path leaves the mask's own folder in force, and when
            // several entries match, the last one wins.
            for (int i = 0; i < settings.extensions.size() && i < settings.extPrograms.size(); ++i)
                if (settings.extensions.at(i).compare(ext, Qt::CaseInsensitive) == 0
                    && !settings.extPrograms.at(i).PrgPfad.isEmpty()) {
                    folder = Parameter(settings.extPrograms.at(i).PrgPfad, QString(), &mask);
                    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
                        folder += u'/';
                }
            const QString name = FileBaseName(source) + FileExtension(source);
            // Whatever follows the first underscore stays part of the new name: with index B200,
            // "A100_2.dwg" becomes "B200_2.dwg" and "A100.dwg" becomes "B200.dwg". This has to
            // come after the folder search, which needs the bare extension.
            if (const qsizetype underscore = name.indexOf(u'_'); underscore >= 0)
                ext = name.mid(underscore);
            const QString target = zk::fs::localPath(folder + index + ext);
            // An existing file keeps its place; a copy that fails is reported.
            if (QFileInfo::exists(target) || !QFile::copy(zk::fs::localPath(source), target))
                failed << name;
        }
        if (ShowDialog) {
            if (!failed.isEmpty())
                zk::ui::warning(&mask, QStringLiteral("Datensatz kopiert, aber diese Dateien wurden nicht kopiert:\n")
                                           + failed.join(u'\n'));
            // With an update step set, the user is asked whether to run it; otherwise a plain
            // success message appears, and only if no file failed.
            if (m_cadUpdate) {
                if (zk::ui::question(&mask, QStringLiteral("Datensatz kopiert.\nSollen jetzt die iProperties, "
                                                           "Referenzen aktuallisiert werden?"))
                    == zk::ui::Button::Yes)
                    update = files;
            } else if (failed.isEmpty()) {
                zk::ui::information(&mask, QStringLiteral("Datensatz kopiert."));
            }
        }
    }
    // Cleared after a cancel as well, so that a later post does not offer the same files again.
    // The update runs afterwards on its own list.
    mask.setFilesToCopy({}, false);
    if (!update.isEmpty())
        m_cadUpdate(mask, update);
}

// Asks for a new value for the field of the grid's current column, then posts one copy of each
// selected record with that value. Afterwards a search shows the new records together with others
// that already hold the value, and the new ones are selected.
void RecordCopy::DatensatzWiederVerwendungClick(TfrmMaske &mask)
{
    QTableView *grid = mask.recordGrid();
    DataSource *data = mask.MainDataSource();
    MaskDataSet *records = mask.nxCachedDataSet();
    if (!grid || !data || !records || !data->isOpen())
        return;
    // The grid's column number is used directly as the field number, so the columns must stand in
    // the order of the data source's fields.
    const int column = grid->currentIndex().column();
    if (column < 0 || column >= data->fieldCount())
        return;
    const FieldDef field = data->field(column);
    if (field.type != FieldType::String && field.type != FieldType::Integer && field.type != FieldType::LargeInt)
        return;
    QString value = data->text(field.name);
    QString caption = grid->model()->headerData(column, Qt::Horizontal).toString();
    if (caption.isEmpty())
        caption = field.name;
    // Each copy would get the same entered value, so the field that identifies a record is
    // refused.
    if (field.name.compare(mask.recordFiles().IndexFeld, Qt::CaseInsensitive) == 0) {
        zk::ui::error(&mask, QStringLiteral("Feld \"") + field.name
                                 + QStringLiteral("\" ist ein Indexfeld!\nFuntion wird abgebrochen."));
        return;
    }
    const std::optional<QString> answer = zk::ui::dialogs().input(
        &mask, QStringLiteral("Datensätze wiederverwenden:"), caption, value, zk::ui::Echo::Normal);
    if (!answer)
        return;
    value = *answer;

    QAction *mark = mask.reuseAction();
    // Marks the action as running until the last line sets it back to 0. Below this point errors
    // leave the loop with break instead of return, so that the mark and the cursor are always
    // reset.
    mark->setData(1);
    BusyGuard busy(mask.host().busyState());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList skipped = settingsList(mask, QStringLiteral("noreUse"));
    const int keyField = data->fieldIndex(QStringLiteral("ZKID"));
    // The selection is turned into keys before the first insert, because row numbers may shift as
    // records are added. Without a ZKID field the list stays empty and no copy is made.
    QList<qint64> keys;
    for (int row : mask.selectedRows())
        if (keyField >= 0)
            keys << data->rowValue(row, keyField).toLongLong();
    QList<qint64> made;
    bool failed = false;
    for (qint64 key : std::as_const(keys)) {
        // A selected record that can no longer be found is passed over and does not count as a
        // failure.
        if (!records->locate(key))
            continue;
        QList<QPair<QString, QString>> values;
        // Read anew for each record, since locate has just moved the data source onto it. AutoInc
        // fields are left out because the database assigns them.
        for (int i = 0; i < data->fieldCount(); ++i)
            if (data->field(i).type != FieldType::AutoInc && !containsName(skipped, data->field(i).name))
                values.append({data->field(i).name, data->text(data->field(i).name)});
        if (!data->insert()) {
            failed = true;
            break;
        }
        // Only empty fields are filled, so presets made by the insert remain.
        for (const auto &[name, text] : std::as_const(values))
            if (data->isNull(name))
                data->setText(name, text);
        // Set last and without a null check, so the entered value replaces both the copied text
        // and a preset.
        data->setText(field.name, value);
        // The key comes from the insert itself, so another user's records
        // never mix in.
        if (!data->post()) {
            failed = true;
            break;
        }
        if (const std::optional<qint64> made_ = records->records().lastInsertKey())
            made.prepend(*made_);
        mask.SetFieldsdefaultColor();
    }
    // After a failure the search is left out, but the copies posted before it stay in the table.
    if (!failed && !made.isEmpty()) {
        const zk::db::Dialect &d = records->records().connection().dialect();
        QStringList list;
        for (qint64 k : std::as_const(made))
            list << QString::number(k);
        // With new keys 12 and 11, field Projekt and value P7 the condition reads: Where ((ZKID in
        // (12,11)) or (Projekt = 'P7')). A single key is compared with "=" instead. The outer
        // brackets keep the lock condition added below valid for both halves.
        QString where = QStringLiteral("Where ((ZKID ") + (made.size() == 1 ? QStringLiteral("= ") + list.first()
                                                                            : QStringLiteral("in (") + list.join(u',') + u')')
            + QStringLiteral(") or (") + field.name + QStringLiteral(" = ") + d.stringLiteral(value) + QStringLiteral("))");
        // A null lock counts as not locked, so it has to be tested on its own; a comparison with
        // null would drop the record.
        if (data->hasField(QStringLiteral("ZKLock")))
            where += QStringLiteral(" and (ZKLock is null or ZKLock = ") + d.booleanLiteral(false) + u')';
        if (mask.runCondition(where, QString(), false)) {
            mask.setSearchFields(QStringLiteral("ZKID,ZKLock,") + field.name);
            if (m_markSearched)
                m_markSearched();
            mask.frame().setSqlButtonDown(true);
            grid->clearSelection();
            // The search has reloaded the rows, so the new records are found again by key. Rows
            // that match only by the field value stay unselected.
            for (int row = 0; row < data->recordCount(); ++row)
                if (made.contains(data->rowValue(row, data->fieldIndex(QStringLiteral("ZKID"))).toLongLong()))
                    grid->selectionModel()->select(grid->model()->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    QGuiApplication::restoreOverrideCursor();
    mark->setData(0);
}

} // namespace zk::masks
