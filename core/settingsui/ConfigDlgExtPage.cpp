// The external-program table of the settings store and its page "Externe
// Programme": list, entries, seeding, lookup helpers and the template order.
#include "core/settingsui/ConfigDlg.h"

#include "core/widgets/ReorderList.h"
#include "core/widgets/TemplateDlg.h"

#include <platform/fs/CaseLookup.h>
#include <platform/fs/PathMap.h>
#include <platform/ini/IniFile.h>
#include <platform/ini/ValueList.h>
#include <platform/shell/ChildProcess.h>
#include <platform/shell/CommandLine.h>
#include <platform/ui/Dialogs.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// The Inventor read-only viewer: with it as the program of a model or
// drawing extension, the Inventor commands that change documents are off.
const QString kInventorViewer = QStringLiteral("INVENTORVIEW.EXE");

// ReadExtArray looks extensions up in this list with exact case, so an entry must be spelled as
// the list rows are: leading dot, upper case. A row named ".idw" would not get its template menu
// refreshed.
const QStringList kTemplateMenus = {QStringLiteral(".IDW"), QStringLiteral(".SLDPRT"), QStringLiteral(".SLDASM"),
                                    QStringLiteral(".SLDDRW"), QStringLiteral(".DFT")};




// An exclusive QButtonGroup does not let its checked button be switched off, so exclusivity is
// lifted for the change and then put back as it was. While it is lifted, checking one button does
// not uncheck its neighbours; a caller that wants a single choice has to clear the others first,
// as extToControls does.
void setChecked(QAbstractButton *b, bool on)
{
    if (QButtonGroup *g = b->group()) {
        const bool exclusive = g->exclusive();
        g->setExclusive(false);
        b->setChecked(on);
        g->setExclusive(exclusive);
    } else {
        b->setChecked(on);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Lookups used by the rest of the program

int TfrmConfig::extIndex(const QString &extension) const
{
    // The row found here doubles as the index into ExtPrg, which holds one entry per row in the
    // same order. With two rows of the same name, the upper one wins.
    for (int i = 0; i < PrgExtBox->count(); ++i)
        if (PrgExtBox->item(i)->text().compare(extension, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pointer leads into ExtPrg and becomes invalid when ReadExtArray clears that list, so use it
// at once and do not keep it. The size check matters while the widget already has a row that
// ExtPrg does not, as between adding a row and the next ReadExtArray.
const PExtList *TfrmConfig::extEntry(const QString &extension) const
{
    const int i = extIndex(extension);
    return i >= 0 && i < ExtPrg.size() ? &ExtPrg.at(i) : nullptr;
}

// Reads the tick from the widget, not from the store, so a tick just changed on the page counts
// before it is saved.
bool TfrmConfig::extActive(const QString &extension) const
{
    const int i = extIndex(extension);
    return i >= 0 && PrgExtBox->item(i)->checkState() == Qt::Checked;
}

// Tells whether the internal viewer is on offer for the extension; CheckInternExt tells whether
// its entry has chosen it. The comparison here respects case, unlike the row lookup.
bool TfrmConfig::CheckIntern(const QString &extension) const
{
    return SeededExtensions.contains(extension);
}

bool TfrmConfig::CheckInternExt(const QString &extension) const
{
    const PExtList *e = extEntry(extension);
    return e && e->UseIntern;
}

bool TfrmConfig::ExtCanExport(const QString &extension) const
{
    return ExportableExtensions.contains(extension, Qt::CaseInsensitive);
}

// The position returned is also the index into PrgIconList, so both lists have to keep the same
// order. -1 means there is no drag icon of its own.
int TfrmConfig::ExtInIconList(const QString &extension) const
{
    for (int i = 0; i < DragIconExtensions.size(); ++i)
        if (DragIconExtensions.at(i).compare(extension, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pixmap is cleared first, so an empty command line or a program that cannot be resolved
// leaves the icon blank instead of showing the previous one. Just the first part of the command
// line counts: for "/opt/cad/run %FILE" the icon is that of /opt/cad/run, after mapping to a local
// path.
void TfrmConfig::ExtractPrgIcon(const QString &commandLine)
{
    PrgIco->clear();
    const QStringList parts = zk::shell::splitCommandLine(commandLine);
    if (parts.isEmpty())
        return;
    int code = 0;
    const QString program = zk::shell::resolveProgram(zk::fs::pathMap().toLocal(parts.first()), &code);
    if (code != 0)
        return;
    const QIcon icon = QFileIconProvider().icon(QFileInfo(program));
    PrgIco->setPixmap(icon.pixmap(32, 32));
}

// ---------------------------------------------------------------------------
// The list as the store holds it

QList<SettingsStore::ExtListItem> TfrmConfig::extListItems() const
{
    // Built from the widget, so row order and ticks are taken as they stand on the page. The save
    // and delete handlers change the widget first and call this afterwards.
    QList<SettingsStore::ExtListItem> list;
    for (int i = 0; i < PrgExtBox->count(); ++i)
        list.append({PrgExtBox->item(i)->text(), PrgExtBox->item(i)->checkState() == Qt::Checked});
    return list;
}

// Fills just the rows. ExtPrg still holds the old entries afterwards, so ReadExtArray has to run
// before an entry is looked up by its row.
void TfrmConfig::showExtList(const Settings &values)
{
    // Clearing and refilling would otherwise emit currentRowChanged and run PrgExtBoxClick on a
    // half-built list.
    const QSignalBlocker block(PrgExtBox);
    PrgExtBox->clear();
    for (const Settings::ExtProgram &p : values.extPrograms) {
        auto *item = new QListWidgetItem(p.extension, PrgExtBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(p.active ? Qt::Checked : Qt::Unchecked);
    }
}

// Rebuilds the lists that run parallel to the rows, ExtPrg and SmallImageList, from the stored
// settings. It has to run after each change of row count or order, or row i shows the entry of
// another extension. Edits still in the page's fields are not included, as the store is the
// source.
void TfrmConfig::ReadExtArray()
{
    SmallImageList.clear();
    ExtPrg.clear();
    const Settings &values = m_store->settings();
    QMimeDatabase mimes;
    for (int i = 0; i < PrgExtBox->count(); ++i) {
        const QString ext = PrgExtBox->item(i)->text();
        const PExtList *stored = values.extEntry(ext);
        // A row without a stored entry gets a default one, so ExtPrg still gains exactly one
        // element per row and the indexes stay in step.
        const PExtList entry = stored ? *stored : PExtList();
        ExtPrg.append(entry);

        // The upper bound is checked too, because PrgIconList may hold fewer icons than there are
        // names in DragIconExtensions.
        const int dragIcon = ExtInIconList(ext);
        QIcon icon = dragIcon >= 0 && dragIcon < PrgIconList.size() ? PrgIconList.at(dragIcon) : QIcon();
        if (icon.isNull()) {
            // No file needs to exist: ".PDF" becomes the made-up name "x.pdf", and the type is
            // found from the ending alone. The theme's icon for that type is used, or the more
            // general one if the theme lacks it.
            const QMimeType type = mimes.mimeTypeForFile(QStringLiteral("x") + ext.toLower(), QMimeDatabase::MatchExtension);
            icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        }
        SmallImageList.append(icon);
        PrgExtBox->item(i)->setIcon(icon);

        if (kTemplateMenus.contains(ext, Qt::CaseSensitive)) {
            QStringList templates;
            // A menu is filled just when the field holds a ';', that is, when there is something
            // to choose from. A single template such as "a.idw" passes an empty list, which also
            // replaces the choices left from an earlier entry.
            if (entry.PrgTemplate.contains(QLatin1Char(';')))
                for (const QString &t : zk::ini::splitList(entry.PrgTemplate))
                    if (!t.isEmpty())
                        templates << t;
            host().setTemplateMenu(ext, templates);
        }
    }
    // Has to come after the loop, since the rule looks its entries up in the refilled ExtPrg.
    applyInventorViewerRule();
}

// Switches the Inventor commands on or off by the program entered for the matching extension. An
// extension that has no row leaves its commands in the state they were in.
void TfrmConfig::applyInventorViewerRule()
{
    const QList<QPair<QString, QStringList>> rules = {
        {QStringLiteral(".IPT"), {QStringLiteral("InventorAddIPTtoIam"), QStringLiteral("InventorReplaceIPT")}},
        {QStringLiteral(".IAM"), {QStringLiteral("InventorAddIamtoIam"), QStringLiteral("InventorReplaceIAM")}},
        {QStringLiteral(".IDW"), {QStringLiteral("InventorReplaceIDWReferenzBtn")}},
    };
    for (const auto &[ext, commands] : rules) {
        const PExtList *e = extEntry(ext);
        if (!e)
            continue;
        // The command line is searched in upper case for the viewer's name, so folder, quotes,
        // arguments and spelling do not matter: "C:\Inv\InventorView.exe %FILE" matches.
        const bool viewer = e->PrgFile.toUpper().contains(kInventorViewer);
        for (const QString &c : commands)
            host().setCommandEnabled(c, !viewer);
    }
}

// ---------------------------------------------------------------------------
// The page

void TfrmConfig::extToControls(const PExtList &e)
{
    // Filling the fields from code raises neither textEdited nor clicked, the signals that mark an
    // entry as changed, so showing an entry does not count as an edit.
    edPrgFilename->setText(e.PrgFile);
    edPrgTemplates->setText(e.PrgTemplate);
    edPrgFilePath->setText(e.PrgPfad);
    // All viewer buttons are cleared first, because the setChecked helper suspends the group's
    // exclusivity and the previous choice would stay checked. An entry with none of the flags set
    // leaves the group without a choice.
    for (QAbstractButton *b : ViewerGroup->buttons())
        setChecked(b, false);
    const QList<QPair<QRadioButton *, bool>> viewer = {{rbUseIntern, e.UseIntern},     {rbUseAutoVue, e.UseAutoVue},
                                                       {rbNoViewer, e.NoViewer},       {rbUseShellView, e.UseShellView},
                                                       {rbNothing, e.Nothing},         {rbAsciiFormat, e.PrgASCII}};
    for (const auto &[rb, on] : viewer)
        if (on)
            setChecked(rb, true);
    UseShell->setChecked(e.UseShell);
    PrgChangeWin->setChecked(e.PrgChangeWin);
    PrgClose->setChecked(e.PrgClose);
    PrgOpenOnes->setChecked(e.PrgOpenOnes);
    PrgDragDrop->setChecked(e.PrgDragDrop);
    PrgZoomExt->setChecked(e.PrgZoomExt);
    PrgAlwaysOn->setChecked(e.PrgAlwaysOn);
    PrgZKMinimize->setChecked(e.PrgZKMinimize);
    // A stored value outside the box's entries is shown as no selection. btnExtUebernehmenClick
    // replaces that blank before it saves.
    PrgShow->setCurrentIndex(e.PrgShow >= 0 && e.PrgShow < PrgShow->count() ? e.PrgShow : -1);
    PrgDDEService->setText(e.PrgDDEService);
    PrgDDETopic->setText(e.PrgDDETopic);
    PrgDDETitel->setText(e.PrgDDETitel);
    PrgDDEItem->setText(e.PrgDDEItem);
    PrgDDEOpen->setText(e.PrgDDEOpen);
    PrgDDENew->setText(e.PrgDDENew);
    PrgDDEQuit->setText(e.PrgDDEQuit);
    PrgDDEInsert->setText(e.PrgDDEInsert);
    PrgDDESave->setText(e.PrgDDESave);
    PrgDDEPrint->setText(e.PrgDDEPrint);
    PrgDDEUtil->setText(e.PrgDDEUtil);
    PrgDDEReturn->setChecked(e.PrgDDEReturn);
    PrgDDEEsc->setChecked(e.PrgDDEESC);
    PrgDDEWait->setValue(e.PrgDDEWait);
}

// The reverse of extToControls; a field added to one has to be added to the other. The result
// starts from a default entry, not from the stored one, so a value without a control here would be
// lost on the next save.
PExtList TfrmConfig::extFromControls() const
{
    PExtList e;
    e.PrgFile = edPrgFilename->text();
    e.PrgTemplate = edPrgTemplates->text();
    e.PrgPfad = edPrgFilePath->text();
    e.UseIntern = rbUseIntern->isChecked();
    e.UseAutoVue = rbUseAutoVue->isChecked();
    e.NoViewer = rbNoViewer->isChecked();
    e.Nothing = rbNothing->isChecked();
    e.UseShellView = rbUseShellView->isChecked();
    e.PrgASCII = rbAsciiFormat->isChecked();
    e.UseShell = UseShell->isChecked();
    e.PrgChangeWin = PrgChangeWin->isChecked();
    e.PrgClose = PrgClose->isChecked();
    e.PrgOpenOnes = PrgOpenOnes->isChecked();
    e.PrgDragDrop = PrgDragDrop->isChecked();
    e.PrgZoomExt = PrgZoomExt->isChecked();
    e.PrgAlwaysOn = PrgAlwaysOn->isChecked();
    e.PrgZKMinimize = PrgZKMinimize->isChecked();
    // No selection gives -1, which fits into qint8 and is shown as no selection again by
    // extToControls.
    e.PrgShow = qint8(PrgShow->currentIndex());
    e.PrgDDEService = PrgDDEService->text();
    e.PrgDDETopic = PrgDDETopic->text();
    e.PrgDDETitel = PrgDDETitel->text();
    e.PrgDDEItem = PrgDDEItem->text();
    e.PrgDDEOpen = PrgDDEOpen->text();
    e.PrgDDENew = PrgDDENew->text();
    e.PrgDDEQuit = PrgDDEQuit->text();
    e.PrgDDEInsert = PrgDDEInsert->text();
    e.PrgDDESave = PrgDDESave->text();
    e.PrgDDEPrint = PrgDDEPrint->text();
    e.PrgDDEUtil = PrgDDEUtil->text();
    e.PrgDDEReturn = PrgDDEReturn->isChecked();
    e.PrgDDEESC = PrgDDEEsc->isChecked();
    e.PrgDDEWait = PrgDDEWait->value();
    return e;
}

// Shows the entry of the current row. Runs on a row change, and PrgExtBoxDelete calls it directly
// because the list's signals are blocked there.
void TfrmConfig::PrgExtBoxClick()
{
    PrgIco->clear();
    const int i = PrgExtBox->currentRow();
    // Without a current row the name becomes empty, and the method ends before it reads an entry.
    PrgExt->setText(i >= 0 ? PrgExtBox->item(i)->text() : QString());
    if (PrgExt->text().isEmpty())
        return;
    PrgExtDesc->setText(FileTypeDescription(PrgExt->text()));
    // A row that has no entry in ExtPrg yet leaves the fields as they are instead of reading past
    // the end.
    if (i < ExtPrg.size())
        extToControls(ExtPrg.at(i));
    if (!edPrgFilename->text().isEmpty())
        ExtractPrgIcon(edPrgFilename->text());
    // The internal viewer can be picked just for the seeded extensions; for others the button is
    // greyed out.
    rbUseIntern->setEnabled(CheckIntern(PrgExt->text()));
    // Reset last, because filling PrgDDEWait raises valueChanged, and its handler sets the flag if
    // the box has the focus.
    ExtChange = false;
}

// Returns true when the name must not be used; the user has been told by then, so callers simply
// leave. Extensions, NC machines and TruTops machines each become a section of the same settings
// file, so a name has to be unique across all three lists. The owner's own list is skipped, which
// lets an existing entry be saved again under its name.
bool TfrmConfig::refuseReservedName(const QString &name, NameOwner owner)
{
    // Returns true so that each check can report and leave in one statement. The message quotes
    // the section in its existing spelling, which may differ in case from the name typed.
    auto refuse = [this, &name](const QString &section) {
        zk::ui::error(this, QStringLiteral("Der Name \"%1\" ist in der Einstellungsdatei bereits als Abschnitt [%2] "
                                           "vergeben und kann nicht verwendet werden.")
                                .arg(name, section));
        return true;
    };
    // Square brackets enclose a section header and '=' parts key from value in an ini file, so a
    // name holding one of them could not be read back as written.
    if (name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('='))) {
        zk::ui::error(this, QStringLiteral("Der Name \"%1\" darf die Zeichen [, ] und = nicht enthalten.").arg(name));
        return true;
    }
    for (const QString &fixed : SettingsStore::ReservedSections)
        if (fixed.compare(name, Qt::CaseInsensitive) == 0)
            return refuse(fixed);
    if (owner != NameOwner::Extension && extIndex(name) >= 0)
        return refuse(PrgExtBox->item(extIndex(name))->text());
    // Returns the row's own text for the message; an empty string means no hit.
    auto inList = [&name](const QListWidget *list) -> QString {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
                return list->item(i)->text();
        return {};
    };
    // Example: an NC machine called "M1" may be saved again although PrgList holds it, but is
    // refused if TCMaschList has "m1".
    if (owner != NameOwner::NcMachine)
        if (const QString hit = inList(PrgList); !hit.isEmpty())
            return refuse(hit);
    if (owner != NameOwner::TruTopsMachine)
        if (const QString hit = inList(TCMaschList); !hit.isEmpty())
            return refuse(hit);
    return false;
}

void TfrmConfig::btnExtUebernehmenClick()
{
    // An extension typed without its dot gets one, so the section is ".X".
    const QString ext = NormaliseExtension(PrgExt->text());
    if (ext.isEmpty())
        return;
    // Checked before the list is touched, so a refused name leaves no new row behind.
    if (refuseReservedName(ext, NameOwner::Extension))
        return;
    PrgExt->setText(ext);
    int i = extIndex(ext);
    {
        // Without the blocker, setCurrentRow would run PrgExtBoxClick, which loads the stored
        // entry into the fields and so overwrites the user's input before extFromControls reads
        // it.
        const QSignalBlocker block(PrgExtBox);
        if (i < 0) {
            auto *item = new QListWidgetItem(ext, PrgExtBox);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            i = PrgExtBox->count() - 1;
        }
        // Applying an entry also activates it, even if its tick had been removed.
        PrgExtBox->item(i)->setCheckState(Qt::Checked);
        PrgExtBox->setCurrentRow(i);
    }
    if (PrgShow->currentIndex() < 0)
        PrgShow->setCurrentIndex(3);

    QString error;
    // The row's text is passed, not the typed one, so an existing extension keeps its spelling. If
    // saving fails, ExtChange stays set and the input still counts as pending.
    if (!reportStoreError(m_store->saveExtProgram(extListItems(), PrgExtBox->item(i)->text(), extFromControls(), &error),
                          error))
        return;
    ReadExtArray();
    ExtChange = false;
    m_store->copyToStandardFolder();
}

void TfrmConfig::PrgExtBoxDelete()
{
    const int i = PrgExtBox->currentRow();
    if (i < 0)
        return;
    // Copied before the item is deleted, since the store needs the name afterwards.
    const QString ext = PrgExtBox->item(i)->text();
    {
        // Removing the row moves the current row. With signals on, PrgExtBoxClick would run while
        // ExtPrg still holds the deleted entry: after taking row 2, the former row 3 would show
        // the entry of the deleted one.
        const QSignalBlocker block(PrgExtBox);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete PrgExtBox->takeItem(i);
    }
    QString error;
    if (!reportStoreError(m_store->removeExtProgram(extListItems(), ext, &error), error))
        return;
    ReadExtArray();
    // Called by hand because the signal was blocked, and after ReadExtArray so that row and entry
    // match again.
    PrgExtBoxClick();
}

// The positions are not needed: the whole list is saved in its new order, and ReadExtArray then
// lines the entries up with the moved rows.
void TfrmConfig::PrgExtBoxMoved(int, int)
{
    QString error;
    if (!reportStoreError(m_store->saveExtList(extListItems(), &error), error))
        return;
    ReadExtArray();
}

// Proposes a default program for the typed extension. If there is none, the program field keeps
// its content. Nothing is saved here; the flag makes the proposal a pending change, as setText
// alone does not raise textEdited.
void TfrmConfig::BtnFindExtClick()
{
    const QString ext = NormaliseExtension(PrgExt->text());
    rbUseIntern->setEnabled(CheckIntern(ext));
    PrgExt->setText(ext);
    const std::optional<QString> command = DefaultProgramForExtension(ext);
    if (!command)
        return;
    edPrgFilename->setText(*command);
    ExtractPrgIcon(*command);
    ExtChange = true;
}

// Resets the controls alone. The stored entry stays as it is until the change is applied.
void TfrmConfig::btnDefaultValueClick()
{
    for (QLineEdit *e : {edPrgFilename, edPrgTemplates, edPrgFilePath, PrgDDEService, PrgDDETopic, PrgDDETitel,
                         PrgDDEItem, PrgDDEOpen, PrgDDENew, PrgDDEQuit, PrgDDEInsert, PrgDDESave, PrgDDEPrint, PrgDDEUtil})
        e->clear();
    // Goes through the helper because a plain setChecked(false) has no effect on the checked
    // button of an exclusive group.
    setChecked(rbUseShellView, false);
    for (QCheckBox *c : {UseShell, PrgChangeWin, PrgOpenOnes, PrgZKMinimize})
        c->setChecked(true);
    for (QCheckBox *c : {PrgZoomExt, PrgClose, PrgDragDrop, PrgDDEReturn, PrgDDEEsc})
        c->setChecked(false);
    PrgShow->setCurrentIndex(1);
    ExtChange = true;
}

void TfrmConfig::edPrgTemplatesButtonClick()
{
    const QString ext = NormaliseExtension(PrgExt->text());
    const QAction *button = edPrgTemplates->actions().value(0);
    const QString title = button ? button->toolTip() : QString();
    // Both spellings are listed, since file names may differ in case: ".IDW" gives "*.idw *.IDW".
    const QString filter = ext.isEmpty() ? QString() : QStringLiteral("*") + ext.toLower() + QLatin1Char(' ')
                                                           + QStringLiteral("*") + ext;
    // The field may hold several templates parted by ';'; the dialog starts at the first of them.
    const QString start = zk::fs::resolveCase(edPrgTemplates->text().section(QLatin1Char(';'), 0, 0));
    QStringList files;
    // Just these three extensions accept several templates at once; the others take a single file.
    if (ext == QLatin1String(".IDW") || ext == QLatin1String(".DFT") || ext == QLatin1String(".SLDDRW"))
        files = QFileDialog::getOpenFileNames(this, title, start, filter);
    else if (const QString f = QFileDialog::getOpenFileName(this, title, start, filter); !f.isEmpty())
        files << f;
    if (files.isEmpty())
        return;
    chooseTemplates(files);
}

// A single file goes straight into the field. Several are first put in order in TfrmTemplate, and
// its text then replaces the whole field, so templates chosen earlier are not added to.
void TfrmConfig::chooseTemplates(const QStringList &files)
{
    if (files.isEmpty())
        return;
    if (files.size() == 1) {
        edPrgTemplates->setText(files.first());
        ExtChange = true;
        return;
    }
    TfrmTemplate dlg(this);
    dlg.setTemplates(files);
    // Cancelling the order keeps the templates chosen before.
    if (dlg.exec() != QDialog::Accepted)
        return;
    edPrgTemplates->setText(dlg.templateText());
    ExtChange = true;
}

// Asks separately for each page with unsaved input and applies it through that page's own button
// handler. The flags are cleared at the end whatever the answer, so a "no" drops the edit and the
// question does not come back.
void TfrmConfig::ApplyPendingChanges()
{
    const QString question = QStringLiteral("Sollen die Änderungen Übernommen werden?");
    if (ExtChange && zk::ui::question(this, question) == zk::ui::Button::Yes)
        btnExtUebernehmenClick();
    if (CNCChange && zk::ui::question(this, question) == zk::ui::Button::Yes)
        UebernehmenClick();
    if (m_tcChange && zk::ui::question(this, question) == zk::ui::Button::Yes)
        BtnTCMaschClick();
    ExtChange = false;
    CNCChange = false;
    m_tcChange = false;
}
