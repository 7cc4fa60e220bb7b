#pragma once

#include "platform/shell/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <functional>

class AccessRights;
class QWidget;
class RecordContext;
struct PExtList;

namespace zk::ini {
class IniFile;
}

// Results of the program starts, as the callers of the Windows shell read
// them: above 32 the program started; 32 and below a Windows error code
// (2 file not found, 3 folder not found, 5 access denied, 8 out of memory,
// 11 bad format, 31 no program for the file).
constexpr int ExecStarted = 42;
constexpr bool ExecSucceeded(int code)
{
    return code > 32;
}

// The German text of a failed start's code; empty for codes without one.
QString ExecErrorText(int code);
// Shown when a start "as administrator" is asked for: this system has no
// elevation that a program could ask for at start.
extern const QString RunAsRefusedText;
extern const QString FileMissingText;      // "Datei nicht existent!"
extern const QString StartFailedText;      // "Fehler! Programm konnte nicht gestartet werden!"

// Every start of an outside program without waiting goes through one
// function, so tests can see what would be started. Returns the previous one;
// an empty function puts the real start (zk::shell::startDetached) back.
using ProgramStarter = std::function<zk::shell::StartResult(
    const QString &program, const QStringList &arguments, const QString &workingFolder, zk::shell::ShowMode mode)>;
ProgramStarter setProgramStarter(ProgramStarter starter);

// Starts a program given as program and arguments (nothing goes through a
// shell) in the folder `Dir`, with show mode `Typ`. A program written as a
// Windows path goes through the path map. An existing document or folder in
// the program's place is opened with the desktop's program for it (the
// arguments do not apply, as with the shell's "open"; no such program: 31).
// A failure shows the German text
// for its code, a line break and the program in a plain box, and returns the
// code; success returns ExecStarted. `fRunAs` is refused with RunAsRefusedText
// (code 5) and starts nothing.
int ExecCommand(const QStringList &command, const QString &Dir, bool fRunAs, int Typ, QWidget *parent = nullptr);

// `ExecPrg`: a command line split into program and arguments the way Windows
// splits it (the program is the first element, quoted or not, with its case
// kept), then started as ExecCommand does.
int ExecPrg(const QString &Command, const QString &Dir, bool fRunAs, int Typ, QWidget *parent = nullptr);

// `ExecPrgWait`: starts the file (a program, else the desktop's program for
// the document) with `Params` split into arguments, in the file's own folder,
// and waits while events are processed until it ends or `TimeOut` ms passed
// (negative: no limit). True when it ended in time (no limit: when it
// started). An empty name gives false; a missing file shows FileMissingText; a
// failed start shows the system's text. A program that runs on past the
// time-out is left running.
bool ExecPrgWait(const QString &Filename, const QString &Params, int WindowState, int TimeOut,
                 QWidget *parent = nullptr);

// `ExecPrgandWait`: starts the command line's program (split as ExecPrg does)
// in the program's own folder and waits for its end without limit. A failed
// start shows StartFailedText, a line break and the command. True when it ran.
bool ExecPrgandWait(const QString &Command, QWidget *parent = nullptr);
// ExecPrgandWait for a command already split into program and arguments.
bool ExecCommandAndWait(const QStringList &command, QWidget *parent = nullptr);

// `GetTemplate`: the template file for a new document of extension `Ext`:
// the "Template" (else "Vorlage") key of section `ExtSection` of the table
// settings when that file exists, else the key `Ext` of the section
// "Template", else the entry's template list. Without `ExtKey` the first entry
// of the list; with it the first entry that names a file `ExtKey` + `Ext` in
// some folder (the whole text when none does). Trimmed; may be empty.
QString GetTemplate(const QString &Ext, const QString &ExtSection, const zk::ini::IniFile *DBIni,
                    const QString &ExtKey, const PExtList *entry);

// The CAD programs' own document handling (Inventor, SolidWorks, Solid Edge),
// which the CAD links provide. Asked before the generic program start.
class CadOpener
{
public:
    virtual ~CadOpener();
    // Opens the file when the extension belongs to a CAD program whose module
    // is switched on; false leaves the file to the generic program start.
    virtual bool openDocument(const QString &ext, const QString &file, const PExtList &entry) = 0;
};

// `ExecwithPrgExt`: opens a record's document with the program configured for
// its extension, over the program's DDE service when it answers, else by
// starting its command line with the file.
class ExtLauncher
{
public:
    explicit ExtLauncher(const AccessRights &rights);

    void setParent(QWidget *parent) { m_parent = parent; }
    // The active mask window and main window; nullptr when no mask is open.
    void setContext(std::function<RecordContext *()> context) { m_context = std::move(context); }
    // The external-program entry of an extension (as PrgExtBox lists it,
    // ".DWG"); nullptr when the extension has none.
    void setExtEntries(std::function<const PExtList *(const QString &ext)> lookup)
    {
        m_extEntry = std::move(lookup);
    }
    // Unset until the CAD links are there; the caller keeps ownership.
    void setCadOpener(CadOpener *opener) { m_cad = opener; }
    // Minimises the application after a start when the entry asks for it.
    void setMinimizeApplication(std::function<void()> minimize) { m_minimize = std::move(minimize); }

    void ExecwithPrgExt(const QString &Ext, const QString &ExtSection, const QString &Filename);

private:
    const AccessRights &m_rights;
    QWidget *m_parent = nullptr;
    std::function<RecordContext *()> m_context;
    std::function<const PExtList *(const QString &)> m_extEntry;
    CadOpener *m_cad = nullptr;
    std::function<void()> m_minimize;
};
