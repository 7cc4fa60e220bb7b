// Command 2 of the mask buttons ("NC Programm &laden", F6): the record's NC
// program picked in the program window goes to the machine transfer (DNC
// module) or is opened in the machine's NC system through DDE or its
// command line, after the record got the machine's presets.
#include "masks/buttons/MaskCommands.h"

#include "core/launch/Launch.h"
#include "core/placeholders/Placeholders.h"
#include "masks/buttons/CadLink.h"
#include "masks/buttons/NcLink.h"
#include "masks/data/DataSource.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/shell/ChildProcess.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zk::masks {

NcLink::~NcLink() = default;

namespace {

constexpr int kRightEdit = 3;
constexpr char16_t kEscape = 27;

// Case and outer blanks do not count: " Ja " becomes "ja" and is true. Text outside the list, the
// empty text included, is false.
bool isTrueText(const QString &text)
{
    static const QStringList yes = {"true", "t", "y", "yes", "1", "ja", "wahr"};
    return yes.contains(text.trimmed().toLower());
}

// "D:\dwg" becomes "D:/dwg/". An empty folder stays empty, since a lone slash would turn the file
// name appended to it into a path at the root.
QString withSlash(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The machine's presets of the table settings: each key a field, each value
// a preset text; a value the field does not take is passed over.
void applyMachinePresets(TfrmMaske &mask, const QString &machine)
{
    const zk::ini::IniFile *ini = mask.tableSettings();
    DataSource *data = mask.MainDataSource();
    if (!ini || !data || !ini->sectionExists(machine))
        return;
    // Asked before the first field is touched: without the right the record stays as it is, and
    // the caller still goes on to open the program.
    if (!mask.host().checkForAccess(mask.tableName(), kRightEdit))
        return;
    for (const auto &[key, raw] : ini->readSectionValues(machine)) {
        Q_UNUSED(raw);
        const int index = data->fieldIndex(key);
        if (index < 0 || data->field(index).readOnly)
            continue;
        // The text comes from checkForEnter, not from the raw value of the section. No result
        // counts as an empty text, which clears a text field and sets a Boolean one to false; only
        // "ERROR" skips the field.
        const QString value = mask.checkForEnter(key, machine).value_or(QString());
        if (value == QLatin1String("ERROR"))
            continue;
        // Edit state begins with the first field that is really written, so a section without a
        // usable key leaves the record untouched. A refused edit ends the loop, as the remaining
        // fields would be refused too.
        if (!data->isEditing() && !data->edit())
            break;
        if (data->field(index).type == FieldType::Boolean)
            data->setValue(key, isTrueText(value));
        else
            data->setText(key, value);
    }
    // This also posts a record that was already in edit state before the presets were applied.
    if (data->isEditing())
        data->post();
}

} // namespace

// Needs m_nc to be set, as it is used without a check; m_cad may be null, and its steps are then
// skipped. The order matters: the file is chosen, the conversation connected, the configuration
// checked, and only then are files copied and the record changed.
void MaskCommands::loadNcProgram(TfrmMaske &mask)
{
    if (mask.isRecordLocked()) {
        zk::ui::warning(&mask, QStringLiteral("Datensatz ist gesperrt! Aufruf der Programme nicht möglich."));
        return;
    }
    const QString dwg = mask.recordFiles().IndexDatei;
    const QString folder = mask.cadFolder();
    const QString cadFile = withSlash(folder) + dwg + mask.cadExtension();
    NcLink::Choice choice;
    // By the contract of choose this callback runs only once machines are there, so without them
    // neither the message appears nor the CAD file is written.
    const NcLink::Outcome outcome = m_nc->choose(mask, dwg, folder, cadFile, [&] {
        // a message left for whoever calls the record's programs comes first
        showRecordMessage(mask, {1, 2});
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The name comes from the record and becomes part of cadFile, so the file is written only
        // when the name passes as a single file name component.
        if (m_cad && zk::fs::isSafeFileNameComponent(dwg))
            m_cad->WriteCADFile(mask, QString(), cadFile);
        QApplication::restoreOverrideCursor();
    }, choice);
    if (outcome == NcLink::Outcome::NoMachines) {
        zk::ui::error(&mask, QStringLiteral("Es sind keine Maschinen angelegt."));
        return;
    }
    if (outcome != NcLink::Outcome::Chosen)
        return;
    const NcMachine &m = choice.settings;
    if (m_cad) {
        // The machine names the conversation's service and topic; the Escape
        // on connecting and its item are those of the mask's CAD extension.
        const MaskSettings settings = mask.host().settings();
        const int at = mask.extensionEntry();
        // An entry outside the list, such as -1, gives a default PExtList instead of an access out
        // of range.
        const PExtList entry = at >= 0 && at < settings.extPrograms.size() ? settings.extPrograms.at(at) : PExtList{};
        m_cad->DDEVerbinden(mask, m.ddeService, m.ddeTopic, entry.PrgDDEItem, entry.PrgDDEESC);
    }
    QString program = choice.program;
    // QFile::copy creates no folders, so the program's folder must exist before the copies below.
    QDir().mkpath(QFileInfo(program).path());

    // With the DNC module the command ends here: presets, DDE commands and status hint belong to
    // the way through the machine's NC system.
    if (m_nc->dncModule()) {
        m_nc->transfer(mask, choice);
        return;
    }

    // Built here only to find out whether the NC system's program exists, before a file or the
    // record is changed. The command that runs is built again at the end, because the program path
    // may change in between.
    const QStringList nc = BuildCommand(m.program, program, &mask);
    int resolved = 0;
    if (!nc.isEmpty())
        zk::shell::resolveProgram(zk::fs::localPath(nc.first()), &resolved);
    if (nc.isEmpty() || resolved == zk::fs::FileNotFound || resolved == zk::fs::PathNotFound) {
        zk::ui::error(&mask, QStringLiteral("Es wurde keine CAD-Programm Konfiguriert"));
        return;
    }
    int access = zk::fs::fileAccessCode(program);
    const int drawing = zk::fs::fileAccessCode(zk::fs::localPath(cadFile));
    // The program is missing but its drawing exists, even if in use. Either the drawing is copied
    // to the program's path, or the path moves to the drawing's folder: "D:\dwg", "A1" and ".nc"
    // give "D:/dwg/A1.nc". If that file is accessible, it is opened instead of created.
    if (access == zk::fs::FileNotFound && (drawing == zk::fs::AccessOk || drawing == zk::fs::FileInUse)) {
        if (m.copyCad)
            QFile::copy(zk::fs::localPath(cadFile), program); // never over an existing file
        else
            program = zk::fs::localPath(withSlash(folder) + dwg + m.programExt);
        if (zk::fs::fileAccessCode(program) == zk::fs::AccessOk)
            access = zk::fs::AccessOk;
    }
    // Must come before the commands below, which put values of the record into their templates and
    // should find the presets there.
    applyMachinePresets(mask, choice.machine);

    bool carried = false;
    switch (access) {
    case zk::fs::FileNotFound: {
        const QString templ = zk::fs::localPath(m.templateFile);
        // Without an accessible template the NC system is told to create the file (ddeNew); with
        // one, the template's copy is opened like an existing program.
        if (m.templateFile.isEmpty() || zk::fs::fileAccessCode(templ) != zk::fs::AccessOk) {
            carried = mask.CallDDE(ddeCommand(m.ddeNew, program, mask), m.ddeItem, m.ddeReturn);
        } else {
            QFile::copy(templ, program);
            carried = mask.CallDDE(ddeCommand(m.ddeOpen, program, mask), m.ddeItem, m.ddeReturn);
        }
        break;
    }
    case zk::fs::FileInUse:
        carried = mask.CallDDE(QString(kEscape), m.ddeItem, false);
        zk::ui::warning(&mask, QStringLiteral("Datei %1 ist von einem anderen User gesperrt oder von Ihnen in Bearbeitung.")
                                   .arg(QFileInfo(program).fileName()));
        break;
    case zk::fs::AccessOk:
        carried = mask.CallDDE(ddeCommand(m.ddeOpen, program, mask), m.ddeItem, m.ddeReturn);
        break;
    default:
        break;
    }
    // The command line serves when DDE did not carry the command, and for access codes the switch
    // does not handle, as carried is then still false.
    if (!carried)
        ExecCommand(BuildCommand(m.program, program, &mask), zk::fs::localPath(FileFolder(m.startFolder)), false,
                    m.show, &mask);
    else if (m_cad)
        m_cad->ChangeWindow(mask, mask.extensionEntry());
    // Only the last extension is dropped: "A1.v2.nc" shows as "A1.v2".
    mask.frame().setStatusHint(QFileInfo(program).completeBaseName());
}

} // namespace zk::masks
