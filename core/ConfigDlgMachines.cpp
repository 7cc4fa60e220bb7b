// The NC machine and TruTops machine lists of the settings store: each list
// is a count and numbered names in one section, each machine a section of its
// own. Apply, delete and reorder write the settings file at once.
#include "core/ConfigDlg.h"
#include "core/ConfigPaths.h"
#include "core/Morvutil.h"

#include "core/ReorderList.h"

#include <platform/fs/PathMap.h>
#include <platform/ini/IniFile.h>
#include <platform/ui/Dialogs.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const QString kPrgMasch = QStringLiteral("PrgMasch");
const QString kTCMasch = QStringLiteral("TCMasch");
// Holds the highest index, not the number of machines: three machines are stored as 2, an empty
// list as -1.
const QString kMaxMasch = QStringLiteral("MaxMasch");

// Numbers start at 0 and equal the list row, so row 0 is Maschine-0. The click and delete handlers
// rely on this when they read a name by row.
QString itemKey(int i)
{
    return QStringLiteral("Maschine-%1").arg(i);
}

QString localFolder(const QString &raw) { return ConfigLocalFolder(raw); }
QString localPath(const QString &raw) { return ConfigLocalFile(raw); }

// Gives the first row whose text matches without regard to case, or -1. The apply handlers take -1
// as the sign to add a new machine.
int findName(const QListWidget *list, const QString &name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Tells the delete handlers which sections must survive although a machine carries their name. The
// comparison ignores case, and a name starting with a dot counts as fixed too.
bool isFixedSection(const QString &name)
{
    static const QStringList fixed = {QStringLiteral("Configuration"), QStringLiteral("Inventor"), QStringLiteral("PrgExt"),
                                      QStringLiteral("PrgMasch"), QStringLiteral("TCMasch"), QStringLiteral("SuchDlg"),
                                      QStringLiteral("MemoDlg"), QStringLiteral("Batch"), QStringLiteral("ExportAsm"),
                                      QStringLiteral("INVBatch"), QStringLiteral("PathMap")};
    return fixed.contains(name, Qt::CaseInsensitive) || name.startsWith(QLatin1Char('.'));
}

} // namespace

void TfrmConfig::fillMachineList(const zk::ini::IniFile &ini, const QString &section, QListWidget *list) const
{
    // Clearing and refilling would otherwise send selection signals while the list is half built.
    const QSignalBlocker block(list);
    list->clear();
    const int max = ini.readInteger(section, kMaxMasch, -1);
    const int keys = int(ini.readSection(section).size());
    // The number of keys caps the loop, so a damaged MaxMasch of 1000000 in a section with 4 keys
    // ends after i = 4. Three machines give MaxMasch 2 and 4 keys, so i runs from 0 to 2. Without
    // MaxMasch the default -1 leaves the list empty.
    for (int i = 0; i <= max && i <= keys; ++i) {
        const QString name = ini.readString(section, itemKey(i)).trimmed();
        if (!name.isEmpty())
            list->addItem(name);
    }
}

// Makes the section mirror the widget, numbering the names by row and then removing surplus
// numbers. The callers must still store the result with saveSettings.
void TfrmConfig::writeMachineList(zk::ini::IniFile &ini, const QString &section, const QListWidget *list) const
{
    const int count = list->count();
    ini.writeInteger(section, kMaxMasch, count - 1);
    for (int i = 0; i < count; ++i)
        ini.writeString(section, itemKey(i), list->item(i)->text());
    // Overwriting alone would leave old names behind when the list shrinks. Going from three
    // machines to two writes Maschine-0 and Maschine-1, and Maschine-2 is deleted here because 2
    // >= 2.
    for (const QString &key : ini.readSection(section)) {
        if (!key.startsWith(QLatin1String("Maschine-"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // Nine is the length of "Maschine-", so "Maschine-12" gives 12. A key whose rest is no
        // number clears ok and is kept.
        const int n = key.mid(9).toInt(&ok);
        if (ok && n >= count)
            ini.deleteKey(section, key);
    }
}

// ---------------------------------------------------------------------------
// NC machines

void TfrmConfig::PrgListClick()
{
    // The name is looked up in the file by row, not taken from the list item. File and widget must
    // therefore have the same order, which writeMachineList ensures before a reload.
    const int i = PrgList->currentRow();
    std::unique_ptr<zk::ini::IniFile> ini = openSettings();
    const QString name = i >= 0 ? ini->readString(kPrgMasch, itemKey(i)).trimmed() : QString();
    CNCEdit->setText(name);
    if (name.isEmpty())
        return;
    auto str = [&](const char *key) { return ini->readString(name, QLatin1String(key)); };
    // The defaults count for machines stored without the key: AutoPfad, CopyCad and NCEsc then
    // read as on, WarnMsg and NCReturn as off.
    auto flag = [&](const char *key, bool def) { return ini->readBool(name, QLatin1String(key), def); };
    NCPrg->setText(str("Programm"));
    NCStartDir->setText(localFolder(str("StartDir")));
    NCVorlage->setText(localPath(str("Vorlage")));
    NCPrgExt->setText(str("PrgExt"));
    NCERPExt->setText(str("ErpExt"));
    NCLstExt->setText(str("LstExt"));
    NCProgPfad->setText(localFolder(str("NCPfad")));
    NCAutoPfad->setChecked(flag("AutoPfad", true));
    cbNCCopyCad->setChecked(flag("CopyCad", true));
    cbNCWarning->setChecked(flag("WarnMsg", false));
    const int show = ini->readInteger(name, QStringLiteral("Show"), 1);
    // A stored number outside the combo's entries selects nothing instead of a wrong entry.
    // UebernehmenClick replaces that -1 by a default when it adds a machine.
    PrgShowStart->setCurrentIndex(show >= 0 && show < PrgShowStart->count() ? show : -1);
    NCDDEService->setText(str("NCService"));
    NCDDETopic->setText(str("NCTopic"));
    NCDDETitel->setText(str("NCTitel"));
    NCDDEItem->setText(str("NCItem"));
    NCDDEOpen->setText(str("NCOpen"));
    NCDDEInsert->setText(str("NCInsert"));
    NCDDENew->setText(str("NCNew"));
    NCDDEReturn->setChecked(flag("NCReturn", false));
    NCDDEESC->setChecked(flag("NCEsc", true));
    // Cleared after the fields are filled, so a mark set by the filling itself is dropped too.
    CNCChange = false;
}

void TfrmConfig::UebernehmenClick()
{
    const QString name = CNCEdit->text().trimmed();
    if (name.isEmpty())
        return;
    // Checked before the list, the fields or the file are touched, so a refused name leaves
    // everything as it was.
    if (refuseReservedName(name, NameOwner::NcMachine))
        return;
    // A name already listed updates that machine; one that differs merely in case counts as the
    // same machine.
    int i = findName(PrgList, name);
    if (i < 0) {
        // The user is asked when the machine is new, its program field is empty and the entry for
        // its extension names a program. The question stands last in the condition, so it appears
        // only if there is something to take over.
        const PExtList *entry = extEntry(NCPrgExt->text().trimmed());
        if (entry && NCPrg->text().isEmpty() && !entry->PrgFile.isEmpty()
            && zk::ui::question(this, QStringLiteral("Es wurde keine NC-Programm definiert, soll das CAD-Programm "
                                                     "übernommen werden?"))
                   == zk::ui::Button::Yes) {
            // A Yes overwrites the template, start folder and DDE fields as well, even if they
            // were filled in. The extensions, the NC path and the three options above them stay as
            // typed.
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
        // A new machine must not be stored with -1, so the entry at index 3 is the default. An
        // existing machine keeps its empty choice.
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
    std::unique_ptr<zk::ini::IniFile> ini = openSettings();
    writeMachineList(*ini, kPrgMasch, PrgList);
    // Erasing first drops keys that are not written below. A field added to PrgListClick must
    // therefore be written here as well, or its stored value is lost at the next apply.
    ini->eraseSection(section);
    auto str = [&](const char *key, const QString &v) { ini->writeString(section, QLatin1String(key), v); };
    auto flag = [&](const char *key, bool v) { ini->writeBool(section, QLatin1String(key), v); };
    str("Programm", NCPrg->text());
    str("StartDir", NCStartDir->text());
    str("Vorlage", NCVorlage->text());
    str("PrgExt", NCPrgExt->text());
    str("ErpExt", NCERPExt->text());
    str("LstExt", NCLstExt->text());
    str("NCPfad", NCProgPfad->text());
    flag("AutoPfad", NCAutoPfad->isChecked());
    flag("CopyCad", cbNCCopyCad->isChecked());
    flag("WarnMsg", cbNCWarning->isChecked());
    ini->writeInteger(section, QStringLiteral("Show"), PrgShowStart->currentIndex());
    str("NCService", NCDDEService->text());
    str("NCTopic", NCDDETopic->text());
    str("NCTitel", NCDDETitel->text());
    str("NCItem", NCDDEItem->text());
    str("NCOpen", NCDDEOpen->text());
    str("NCInsert", NCDDEInsert->text());
    str("NCNew", NCDDENew->text());
    flag("NCReturn", NCDDEReturn->isChecked());
    flag("NCEsc", NCDDEESC->isChecked());
    // After a failed save CNCChange stays as it is, so the edits are not marked as stored, and
    // copyToAppData does not run.
    if (!saveSettings(*ini, this))
        return;
    copyToAppData();
    CNCChange = false;
}

void TfrmConfig::PrgListDelete()
{
    const int i = PrgList->currentRow();
    if (i < 0)
        return;
    const QString name = PrgList->item(i)->text();
    std::unique_ptr<zk::ini::IniFile> ini = openSettings();
    // A list entry that names one of the program's own sections is only
    // taken off the list; the section it would erase stays.
    if (!isFixedSection(name))
        ini->eraseSection(name);
    {
        // Removing the row can move the selection. A reload at that moment would read by the new
        // row from a file that still has the old numbers.
        const QSignalBlocker block(PrgList);
        // takeItem hands the item over to the caller, who has to delete it.
        delete PrgList->takeItem(i);
    }
    // Closes the gap: after deleting row 1 of three, the former Maschine-2 is stored as
    // Maschine-1.
    writeMachineList(*ini, kPrgMasch, PrgList);
    if (!saveSettings(*ini, this))
        return;
    // The signal was blocked, so the fields are reloaded here for the row that is current now,
    // once the file matches the list.
    PrgListClick();
}

void TfrmConfig::PrgListMoved(int, int)
{
    // The widget already has the new order, so renumbering the list section is enough. Machine
    // sections are found by name and need no change.
    std::unique_ptr<zk::ini::IniFile> ini = openSettings();
    writeMachineList(*ini, kPrgMasch, PrgList);
    saveSettings(*ini, this);
}

// ---------------------------------------------------------------------------
// TruTops machines

void TfrmConfig::clearTruTopsMachineFields()
{
    TCMasch->clear();
    TCTyp->setCurrentIndex(-1);
    // The type box also takes free text, so its text is emptied along with its index.
    TCTyp->setEditText(QString());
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
    std::unique_ptr<zk::ini::IniFile> ini = openSettings();
    const QString listed = ini->readString(kTCMasch, itemKey(i)).trimmed();
    TCMasch->setText(listed);
    if (listed.isEmpty())
        return;
    // The remaining fields are read from the section named by this value, not by the list entry.
    // BtnTCMaschClick stores the name in this key for that reason.
    const QString name = ini->readString(listed, QStringLiteral("TCMasch"));
    TCMasch->setText(name);
    auto str = [&](const char *key) { return ini->readString(name, QLatin1String(key)); };
    // Set as text rather than by index, so a type that is not among the combo's entries still
    // shows.
    TCTyp->setEditText(str("TCTyp"));
    TCControl->setText(str("TCControl"));
    TCMaschname->setText(str("TCMaschname"));
    TCControlName->setText(str("TCControlName"));
    TCMachineType->setText(str("TCMachineType"));
    // This one goes through localPath and gets no trailing "/", unlike the three folders below.
    TCGeoDir->setText(localPath(str("TCGeoDir")));
    TCGmtDir->setText(localFolder(str("TCGmtDir")));
    TCJobDir->setText(localFolder(str("TCJobDir")));
    TCLCCDir->setText(localFolder(str("TCLCCDir")));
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
        // Adding and selecting both happen under the blocker, as a reload would replace the typed
        // values before they are stored.
        const QSignalBlocker block(TCMaschList);
        if (i < 0) {
            TCMaschList->addItem(typed);
            i = TCMaschList->count() - 1;
        }
        TCMaschList->setCurrentRow(i);
    }
    // The list's spelling wins: typing "laser" while "Laser" is listed stores to section "Laser",
    // so no second section arises.
    const QString section = TCMaschList->item(i)->text();
    std::unique_ptr<zk::ini::IniFile> ini = openSettings();
    writeMachineList(*ini, kTCMasch, TCMaschList);
    // Starts from an empty section, so every field the click handler reads has to be written again
    // below.
    ini->eraseSection(section);
    auto str = [&](const char *key, const QString &v) { ini->writeString(section, QLatin1String(key), v); };
    str("TCMasch", TCMasch->text());
    str("TCTyp", TCTyp->currentText());
    str("TCControl", TCControl->text());
    str("TCMaschname", TCMaschname->text());
    str("TCControlName", TCControlName->text());
    str("TCMachineType", TCMachineType->text());
    str("TCGeoDir", TCGeoDir->text());
    str("TCGmtDir", TCGmtDir->text());
    str("TCJobDir", TCJobDir->text());
    str("TCLCCDir", TCLCCDir->text());
    if (!saveSettings(*ini, this))
        return;
    copyToAppData();
    m_tcChange = false;
}

void TfrmConfig::TCMaschListDelete()
{
    const int i = TCMaschList->currentRow();
    if (i < 0)
        return;
    std::unique_ptr<zk::ini::IniFile> ini = openSettings();
    // Here the file, not the widget, says which section belongs to the row.
    const QString name = ini->readString(kTCMasch, itemKey(i)).trimmed();
    if (!name.isEmpty() && !isFixedSection(name))
        ini->eraseSection(name);
    // The whole list section goes and is rebuilt from the widget by writeMachineList.
    ini->eraseSection(kTCMasch);
    {
        const QSignalBlocker block(TCMaschList);
        // Looks for the row by the name just erased, so list and file lose the same machine. The
        // selected row is the fallback when the file has no name for it or the list lacks that
        // name.
        const int row = name.isEmpty() ? i : findName(TCMaschList, name);
        delete TCMaschList->takeItem(row >= 0 ? row : i);
    }
    writeMachineList(*ini, kTCMasch, TCMaschList);
    saveSettings(*ini, this);
    // Loads the machine now selected; after the last one is deleted no row is current and the
    // fields are emptied.
    TCMaschListClick();
}
