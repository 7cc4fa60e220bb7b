// The NC machine and TruTops machine pages of the settings dialog. Apply,
// delete and reorder change the settings file at once, through the store.
#include "core/settingsui/ConfigDlg.h"

#include "core/widgets/ReorderList.h"

#include <platform/ui/Dialogs.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Ignores case and returns the first matching row, or -1. Both apply methods use it to tell a
// changed machine from a new one: "laser1" typed for a listed "LASER1" updates that row instead of
// adding a second.
int findName(const QListWidget *list, const QString &name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

// Replaces the rows with the list's signals blocked, so no click handler runs on a half-filled
// list. The caller has to load the fields for the chosen row itself.
void TfrmConfig::fillMachineList(QListWidget *list, const QStringList &names)
{
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(names);
}

// Reads the names in row order. The store gets this list with each save or delete, so the rows on
// screen decide the order it is given.
QStringList TfrmConfig::machineNames(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// ---------------------------------------------------------------------------
// NC machines

void TfrmConfig::PrgListClick()
{
    const auto [name, m] = m_store->ncMachineAt(PrgList->currentRow());
    CNCEdit->setText(name);
    if (name.isEmpty())
        return;
    NCPrg->setText(m.program);
    NCStartDir->setText(m.startFolder);
    NCVorlage->setText(m.templateFile);
    NCPrgExt->setText(m.programExt);
    NCERPExt->setText(m.erpExt);
    NCLstExt->setText(m.listExt);
    NCProgPfad->setText(m.ncFolder);
    NCAutoPfad->setChecked(m.autoFolder);
    cbNCCopyCad->setChecked(m.copyCad);
    cbNCWarning->setChecked(m.warn);
    // A stored mode outside the box's items selects nothing: with four modes, 0 to 3 are taken
    // over, while 4 or -2 give -1.
    PrgShowStart->setCurrentIndex(m.show >= 0 && m.show < PrgShowStart->count() ? m.show : -1);
    NCDDEService->setText(m.ddeService);
    NCDDETopic->setText(m.ddeTopic);
    NCDDETitel->setText(m.ddeTitle);
    NCDDEItem->setText(m.ddeItem);
    NCDDEOpen->setText(m.ddeOpen);
    NCDDEInsert->setText(m.ddeInsert);
    NCDDENew->setText(m.ddeNew);
    NCDDEReturn->setChecked(m.ddeReturn);
    NCDDEESC->setChecked(m.ddeEsc);
    // Comes last, because setting the fields above can raise the flag through change handlers.
    CNCChange = false;
}

// Finds or adds the row, builds the record from the fields and saves it under the row's name.
// After a failed save the method stops early, so the change flag stays as it was.
void TfrmConfig::UebernehmenClick()
{
    const QString name = CNCEdit->text().trimmed();
    if (name.isEmpty())
        return;
    // Checked before the list is touched, so a refused name leaves no row behind.
    if (refuseReservedName(name, NameOwner::NcMachine))
        return;
    int i = findName(PrgList, name);
    if (i < 0) {
        const PExtList *entry = extEntry(NCPrgExt->text().trimmed());
        // The question is the last test, so it appears only for a machine without a program whose
        // extension has an entry with one. Yes fills the fields, not the record; the code below
        // then reads them like typed values.
        if (entry && NCPrg->text().isEmpty() && !entry->PrgFile.isEmpty()
            && zk::ui::question(this, QStringLiteral("Es wurde keine NC-Programm definiert, soll das CAD-Programm "
                                                     "übernommen werden?"))
                   == zk::ui::Button::Yes) {
            NCPrg->setText(entry->PrgFile);
            NCVorlage->setText(entry->PrgTemplate);
            NCStartDir->setText(entry->PrgStartDir);
            NCDDEService->setText(entry->PrgDDEService);
            NCDDETopic->setText(entry->PrgDDETopic);
            NCDDETitel->setText(entry->PrgDDETitel);
            NCDDEItem->setText(entry->PrgDDEItem);
            NCDDEOpen->setText(entry->PrgDDEOpen);
            NCDDEInsert->setText(entry->PrgDDEInsert);
            NCDDENew->setText(entry->PrgDDENew);
            NCDDEReturn->setChecked(entry->PrgDDEReturn);
            NCDDEESC->setChecked(entry->PrgDDEESC);
        }
        // With no mode chosen, a new machine gets 3, "Maximieren" in kShowModes.
        if (PrgShowStart->currentIndex() < 0)
            PrgShowStart->setCurrentIndex(3);
        PrgList->addItem(name);
        i = PrgList->count() - 1;
    }
    {
        // Selecting must not reload the machine over the edits being stored.
        const QSignalBlocker block(PrgList);
        PrgList->setCurrentRow(i);
    }
    // The list's spelling names the section, so list and section agree.
    const QString section = PrgList->item(i)->text();
    NcMachine m;
    m.program = NCPrg->text();
    m.startFolder = NCStartDir->text();
    m.templateFile = NCVorlage->text();
    m.programExt = NCPrgExt->text();
    m.erpExt = NCERPExt->text();
    m.listExt = NCLstExt->text();
    m.ncFolder = NCProgPfad->text();
    m.autoFolder = NCAutoPfad->isChecked();
    m.copyCad = cbNCCopyCad->isChecked();
    m.warn = cbNCWarning->isChecked();
    m.show = PrgShowStart->currentIndex();
    m.ddeService = NCDDEService->text();
    m.ddeTopic = NCDDETopic->text();
    m.ddeTitle = NCDDETitel->text();
    m.ddeItem = NCDDEItem->text();
    m.ddeOpen = NCDDEOpen->text();
    m.ddeInsert = NCDDEInsert->text();
    m.ddeNew = NCDDENew->text();
    m.ddeReturn = NCDDEReturn->isChecked();
    m.ddeEsc = NCDDEESC->isChecked();
    QString error;
    if (!reportStoreError(m_store->saveNcMachine(machineNames(PrgList), section, m, &error), error))
        return;
    m_store->copyToStandardFolder();
    CNCChange = false;
}

// Takes the name before the row goes, since the store needs it to remove the machine. The closing
// click call loads the row that is current now, which the blocked list did not report.
void TfrmConfig::PrgListDelete()
{
    const int i = PrgList->currentRow();
    if (i < 0)
        return;
    const QString name = PrgList->item(i)->text();
    {
        const QSignalBlocker block(PrgList);
        delete PrgList->takeItem(i);
    }
    QString error;
    if (!reportStoreError(m_store->removeNcMachine(machineNames(PrgList), name, &error), error))
        return;
    PrgListClick();
}

// The two row numbers are not needed: the whole order is read back from the list and saved.
void TfrmConfig::PrgListMoved(int, int)
{
    QString error;
    reportStoreError(m_store->saveNcMachineList(machineNames(PrgList), &error), error);
}

// ---------------------------------------------------------------------------
// TruTops machines

void TfrmConfig::clearTruTopsMachineFields()
{
    TCMasch->clear();
    // The box is editable and can hold text that matches no item, so index and text are both
    // reset.
    TCTyp->setCurrentIndex(-1);
    TCTyp->setEditText(QString());
    // This also removes the values the page is built with, such as "L49".
    for (QLineEdit *e : {TCControl, TCMaschname, TCControlName, TCMachineType, TCGeoDir, TCGmtDir, TCJobDir, TCLCCDir})
        e->clear();
}

void TfrmConfig::TCMaschListClick()
{
    const int i = TCMaschList->currentRow();
    if (i < 0) {
        // No machine chosen: no field may keep another machine's values.
        clearTruTopsMachineFields();
        m_tcChange = false;
        return;
    }
    // The row is used as an index into the store, so rows and stored machines must keep the same
    // order.
    const QString listed = m_store->truTopsMachineNameAt(i);
    TCMasch->setText(listed);
    if (listed.isEmpty())
        return;
    const TruTopsMachine m = m_store->truTopsMachine(listed);
    // The stored name may be spelled differently from the listed one; the field ends up with the
    // stored spelling.
    TCMasch->setText(m.name);
    TCTyp->setEditText(m.type);
    TCControl->setText(m.control);
    TCMaschname->setText(m.machineName);
    TCControlName->setText(m.controlName);
    TCMachineType->setText(m.machineType);
    TCGeoDir->setText(m.geoDir);
    TCGmtDir->setText(m.gmtDir);
    TCJobDir->setText(m.jobDir);
    TCLCCDir->setText(m.lccDir);
    m_tcChange = false;
}

void TfrmConfig::BtnTCMaschClick()
{
    const QString typed = TCMasch->text().trimmed();
    if (typed.isEmpty())
        return;
    if (refuseReservedName(typed, NameOwner::TruTopsMachine))
        return;
    int i = findName(TCMaschList, typed);
    {
        // Covers adding as well as selecting; otherwise a row change could load stored values over
        // the typed ones before they are read below.
        const QSignalBlocker block(TCMaschList);
        if (i < 0) {
            TCMaschList->addItem(typed);
            i = TCMaschList->count() - 1;
        }
        TCMaschList->setCurrentRow(i);
    }
    // Section and name can differ in case: "LASER1" typed for the row "Laser1" is saved as the
    // name in section "Laser1".
    const QString section = TCMaschList->item(i)->text();
    TruTopsMachine m;
    m.name = TCMasch->text();
    m.type = TCTyp->currentText();
    m.control = TCControl->text();
    m.machineName = TCMaschname->text();
    m.controlName = TCControlName->text();
    m.machineType = TCMachineType->text();
    m.geoDir = TCGeoDir->text();
    m.gmtDir = TCGmtDir->text();
    m.jobDir = TCJobDir->text();
    m.lccDir = TCLCCDir->text();
    QString error;
    if (!reportStoreError(m_store->saveTruTopsMachine(machineNames(TCMaschList), section, m, &error), error))
        return;
    m_store->copyToStandardFolder();
    m_tcChange = false;
}

void TfrmConfig::TCMaschListDelete()
{
    const int i = TCMaschList->currentRow();
    if (i < 0)
        return;
    const QString name = m_store->truTopsMachineNameAt(i);
    {
        const QSignalBlocker block(TCMaschList);
        // Prefers the row that carries the store's name; the current row is used when that name is
        // empty or not listed.
        const int row = name.isEmpty() ? i : findName(TCMaschList, name);
        delete TCMaschList->takeItem(row >= 0 ? row : i);
    }
    QString error;
    reportStoreError(m_store->removeTruTopsMachine(machineNames(TCMaschList), name, &error), error);
    TCMaschListClick();
}
