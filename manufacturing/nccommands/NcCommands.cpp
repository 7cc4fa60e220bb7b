/*
 * Ties the NC program window, the text editor and the machine transfer to the main window and the
 * masks. The main window's two commands start from installMainWindowCommands(): one sends a picked
 * file, the other opens the active mask's .rtf document. For a mask, choose() wraps rights,
 * viewers, mail and editing into callbacks, runs the program window modally and fills a Choice,
 * which transfer() then needs to find the file for the machine. Settings are fetched when a
 * command runs, so a change counts from the next call.
 */
#include "manufacturing/nccommands/NcCommands.h"

#include "core/launch/Launch.h"
#include "core/mainwindow/Morrin.h"
#include "core/placeholders/Placeholders.h"
#include "core/rights/Rights.h"
#include "core/settings/SettingsStore.h"
#include "manufacturing/dnc/DncCommand.h"
#include "manufacturing/nceditor/EditorDlg.h"
#include "manufacturing/ncprograms/ProgrammDlg.h"
#include "masks/buttons/CadLink.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextEdit>

namespace zk::nc {

NcCommands::NcCommands(TMorrin &main, MorrinMasks &masks, zk::masks::CadLink *cad)
    : m_main(main)
    , m_masks(masks)
    , m_cad(cad)
{
}

NcCommands::~NcCommands() = default;

QString NcCommands::userIni() const
{
    // Folder and user name are joined as they stand, so userFolder has to end with its separator.
    const zk::masks::MaskSettings s = m_masks.settings();
    return s.userFolder + s.databaseUser + QStringLiteral(".Ini");
}

void NcCommands::installMainWindowCommands()
{
    const bool dnc = m_main.setCommandHandler(QStringLiteral("dxBarDNCTransfer"), [this](QAction *) {
        const zk::ini::IniFile ini(userIni());
        const QString last = ini.readString(QStringLiteral("DNC"), QStringLiteral("LastOpen"));
        const QString file = QFileDialog::getOpenFileName(&m_main, QString(), last);
        if (file.isEmpty())
            return;
        transferFile(file);
        // The ini file is opened again here because the transfer lies between reading and writing.
        // Only the folder is kept: for "C:/nc/a.txt" LastOpen becomes "C:/nc".
        zk::ini::IniFile out(userIni());
        out.writeString(QStringLiteral("DNC"), QStringLiteral("LastOpen"), QFileInfo(file).path());
        if (!out.save())
            qWarning("Zalkor: the last transfer folder could not be kept in %s", qPrintable(userIni()));
    });
    const bool editor = m_main.setCommandHandler(QStringLiteral("OpenEditor"), [this](QAction *) {
        TfrmMaske *mask = m_masks.activeMask();
        if (!mask)
            return;
        const QString folder = zk::fs::localPath(mask->cadFolder());
        const QString base = mask->recordFiles().IndexDatei;
        // The name comes from the record, so it must be a single file name component; otherwise it
        // could lead out of the mask's folder. The command then ends without a message.
        if (!zk::fs::isSafeFileNameComponent(base + QStringLiteral(".rtf")))
            return;
        TfrmEditor editor(userIni(), &m_main);
        editor.setPlainText(false);
        editor.setOpenFolder(folder);
        const QString file = QDir(folder).filePath(base + QStringLiteral(".rtf"));
        // An existing document is shown, so "Speichern" never empties it.
        if (QFileInfo::exists(file))
            (void)editor.DateiOeffnen(file);
        // DateiOeffnen() has set a name of its own ending in ".RTF", so the real one is put back
        // after it.
        editor.SetFileName(file);
        editor.RichEdit1->document()->setModified(false);
        editor.showMaximized();
        editor.exec();
    });
    // The handlers are registered outside the assertion because Q_ASSERT evaluates nothing in
    // release builds.
    Q_ASSERT(dnc && editor);
}

void NcCommands::transferFile(const QString &file)
{
    zk::dnc::transferFile(&m_main, m_main.settings().settings().serial, file, zk::dnc::PortMessage::Quoted);
}

bool NcCommands::editText(QWidget *parent, const QString &file, const QFont &font, bool richText,
                          const std::function<bool()> &deleteAllowed)
{
    TfrmEditor editor(userIni(), parent);
    // This has to come before DateiOeffnen(), which decides by it whether the content is read as
    // RTF or as plain text.
    editor.setPlainText(!richText);
    editor.RichEdit1->setFont(font);
    editor.setOpenFolder(QFileInfo(file).path());
    editor.setDeleteAllowed(deleteAllowed);
    // A file that cannot be accessed is not loaded; the editor then starts empty and saving writes
    // to that name.
    if (zk::fs::fileAccessCode(file) == zk::fs::AccessOk)
        (void)editor.DateiOeffnen(file);
    // Without this, "part.nc" would be saved as "part.RTF", the name DateiOeffnen() leaves behind.
    editor.SetFileName(file);
    editor.RichEdit1->document()->setModified(false);
    editor.showMaximized();
    editor.exec();
    // True once a save in this window has succeeded, even if later changes were dropped on
    // closing.
    return editor.Filegespeichert;
}

// The callbacks hold plain pointers to the mask and this object, which is enough because the
// window lives only within this call. Handlers that were not set stay empty in the host. `choice`
// is written only when the outcome is Chosen.
zk::masks::NcLink::Outcome NcCommands::choose(TfrmMaske &mask, const QString &dwg, const QString &folder, const QString &cadFile,
                                   const std::function<void()> &beforeShow, Choice &choice)
{
    TfrmMaske *m = &mask;
    ProgrammHost host;
    host.hasRight = [m](AccessRight right) { return m->host().checkForAccess(m->tableName(), int(right)); };
    host.expand = [m](const QString &text, const QString &file) { return Parameter(text, file, m); };
    host.closeCadLink = [this, m](bool newWindow) {
        const zk::masks::MaskSettings s = m_masks.settings();
        const int entry = m->extensionEntry();
        // An index outside the list counts as "not once". With entry -1 the link is closed; with a
        // valid entry whose PrgOpenOnes is set it stays open, unless a new window is wanted.
        const bool once = entry >= 0 && entry < s.extPrograms.size() && s.extPrograms.at(entry).PrgOpenOnes;
        if ((!once || newWindow) && m_cad)
            m_cad->closeLink(*m);
    };
    if (m_insert)
        host.insert = [this, m](const zk::nc::Machine &machine, const QString &file) {
            m_insert(*m, Parameter(machine.settings.ddeInsert, file, m), machine.settings);
        };
    if (m_mail)
        host.mail = [this, m](const QString &file) { m_mail(*m, file); };
    if (m_open)
        host.openFile = m_open;
    if (m_windows.pdf)
        host.openPdf = [this](const QString &file) { m_windows.pdf(file, QApplication::activeWindow()); };
    if (m_windows.picture)
        host.openPicture = [this](const QString &ext, const QString &file) {
            m_windows.picture(ext, file, QApplication::activeWindow());
        };
    if (m_windows.drawing)
        host.openDrawing = [this](const QString &file) { m_windows.drawing(file, QApplication::activeWindow()); };
    if (m_windows.cadEditor)
        host.openCadEditor = [this](const QString &file) { m_windows.cadEditor(file, QApplication::activeWindow()); };
    if (m_fileInfo)
        host.fileInfo = m_fileInfo;
    host.editText = [this, m](const QString &file, const QFont &font, bool rich) {
        return editText(QApplication::activeWindow(), file, font, rich, [m] {
            if (m->host().checkForAccess(m->tableName(), int(AccessRight::DeleteNcPrograms)))
                return true;
            zk::ui::warning(m, AccessDeniedText);
            return false;
        });
    };
    TfrmProgramm window(m_main.settings(), host, &mask);
    // Checked before beforeShow(), so the caller's preparation does not run for a window that will
    // not appear.
    if (window.NcPrg.isEmpty())
        return Outcome::NoMachines;
    if (beforeShow)
        beforeShow();
    window.PrgDWG = dwg;
    window.PrgPfad = folder;
    window.CadDatei = cadFile;
    if (window.exec() != QDialog::Accepted)
        return Outcome::Cancelled;
    // Accepting without a valid machine row counts as cancelled and keeps the at() calls below
    // within range.
    if (window.PrgIndex < 0 || window.PrgIndex >= window.NcPrg.size())
        return Outcome::Cancelled;
    choice.program = window.ProgrammDatei;
    choice.machine = window.NcPrg.at(window.PrgIndex).name;
    choice.settings = window.NcPrg.at(window.PrgIndex).settings;
    return Outcome::Chosen;
}

bool NcCommands::dncModule() const
{
    return m_main.settings().settings().dncModule;
}

void NcCommands::transfer(TfrmMaske &mask, const Choice &choice)
{
    const Settings::Serial &serial = m_main.settings().settings().serial;
    const QFileInfo program(choice.program);
    // The file sent is the chosen program with its last extension replaced: "/nc/A.1.mpf" with
    // listExt ".lst" gives "/nc/A.1.lst". listExt must bring its own dot.
    const QString list = program.path() + QLatin1Char('/') + program.completeBaseName() + choice.settings.listExt;
    const QString local = zk::fs::localPath(list);
    if (zk::fs::fileAccessCode(local) != zk::fs::AccessOk) {
        zk::ui::error(&mask, QStringLiteral("Kein NC Programm gefunden."));
        return;
    }
    // The three ways below are independent; with several switched on, one call copies the file,
    // then starts the program, then uses the port.
    if (serial.readIn && !serial.folder.isEmpty()) {
        const QString target = zk::fs::localPath(serial.folder);
        QDir().mkpath(target);
        QFile::copy(local, QDir(target).filePath(QFileInfo(local).fileName())); // an existing copy stays
    }
    if (serial.program) {
        const QStringList command = BuildCommand(serial.programFile, local, &mask);
        ExecCommand(command, program.path(), false, 1, &mask);
    }
    if (serial.port) {
        zk::masks::MaskFrame &frame = mask.frame();
        zk::dnc::transferForMask(&mask, serial, local, [&frame](const QString &text) { frame.setPanelText(6, text); });
    }
}

} // namespace zk::nc
