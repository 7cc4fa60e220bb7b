#include "core/launch/Launch.h"

#include "core/settings/ExtPrg.h"
#include "core/placeholders/Placeholders.h"
#include "core/placeholders/RecordContext.h"
#include "core/rights/Rights.h"

#include "platform/dde/Client.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Desktop.h"
#include "platform/shell/WindowFinder.h"
#include "platform/text/Encoding.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QThread>

const QString RunAsRefusedText = QStringLiteral(
    "Das Starten als Administrator (\"Ausführen als\") ist auf diesem System nicht möglich.");
const QString FileMissingText = QStringLiteral("Datei nicht existent!");
const QString StartFailedText = QStringLiteral("Fehler! Programm konnte nicht gestartet werden!");

namespace {

// Waits for the started program while the windows keep painting. Timers and
// posted work go on; clicks and keys wait, so nothing the user does starts a
// second program or closes the mask this one works for. False when the
// deadline passed first (the program runs on; the reaper collects it later).
bool waitForProgram(zk::shell::ChildProcess &process, const QDeadlineTimer &deadline)
{
    for (;;) {
        if (process.waitForExit(10))
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

ProgramStarter &installedStarter()
{
    static ProgramStarter starter;
    return starter;
}

zk::shell::StartResult startProgram(const QString &program, const QStringList &arguments, const QString &folder,
                                    zk::shell::ShowMode mode)
{
    const ProgramStarter &starter = installedStarter();
    if (starter)
        return starter(program, arguments, folder, mode);
    return zk::shell::startDetached(program, arguments, folder, mode);
}

// A program or folder named in the settings: Windows paths go through the path
// map; a bare name is left for the search in PATH.
QString localProgram(const QString &program)
{
    if (program.contains(u'/') || program.contains(u'\\') || zk::fs::PathMap::isWindowsPath(program))
        return zk::fs::localPath(program);
    return program;
}

QString localFolder(const QString &folder)
{
    return folder.trimmed().isEmpty() ? QString() : zk::fs::localPath(folder.trimmed());
}

} // namespace

CadOpener::~CadOpener() = default;

QString ExecErrorText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("Zuwenig Speicher, ausführbare Datei war zerstört, Relokationswerte waren ungültig");
    case 2:
        return QStringLiteral("Datei wurde nicht gefunden.");
    case 3:
        return QStringLiteral("Verzeichnis wurde nicht gefunden.");
    case 5:
        return QStringLiteral("Fehler beim gemeinsamen Zugriff auf eine Datei im Netz oder Fehler beim Zugriff "
                              "auf eine gesperrte Datei im Netz.");
    case 6:
        return QStringLiteral("Bibliothek forderte separate Datensegmente für jede Task an.");
    case 8:
        return QStringLiteral("Zuwenig Speicher, um die Anwendung zu starten.");
    case 10:
        return QStringLiteral("Falsche Windows-Version.");
    case 11:
        return QStringLiteral("Ungültige ausführbare Datei. Entweder keine Windows-Anwendung oder Fehler in der "
                              "EXE-Datei.");
    case 12:
        return QStringLiteral("Anwendung für ein anderes Betriebssystem.");
    case 13:
        return QStringLiteral("Anwendung für MS-DOS 4.0.");
    case 14:
        return QStringLiteral("Typ der ausführbaren Datei unbekannt.");
    case 15:
        return QStringLiteral("Versuch, eine Real-Mode-Anwendung (für eine frühere Windows-Version) zu laden.");
    case 16:
        return QStringLiteral("Versuch, eine zweite Instanz einer ausführbaren Datei mit mehreren Datensegmenten "
                              "die nicht als nur lesbar gekennzeichnet waren, zu laden.");
    case 19:
        return QStringLiteral("Versuch, eine komprimierte ausführbare Datei zu laden. Die Datei muß dekomprimiert "
                              "werden, bevor sie geladen werden kann.");
    case 20:
        return QStringLiteral("Ungültige dynamische Linkbibliothek (DLL). Eine der DLLs, die benötigt wurde, um "
                              "die Anwendung auszuführen, war beschädigt.");
    default:
        return QString();
    }
}

ProgramStarter setProgramStarter(ProgramStarter starter)
{
    ProgramStarter previous = std::move(installedStarter());
    installedStarter() = std::move(starter);
    return previous;
}

namespace {

// With `asDocument` the program is a file named by record data: it is only ever
// opened with the desktop's program for it, never run, whatever its mode bits say
// (a share mounted with file_mode=0755 marks every file executable).
int execCommand(const QStringList &command, const QString &Dir, int Typ, QWidget *parent, bool asDocument)
{
    const QString program = command.isEmpty() ? QString() : command.first();
    int code = zk::shell::StartFileNotFound;
    if (!program.trimmed().isEmpty()) {
        const QString local = localProgram(program);
        const QString folder = localFolder(Dir);
        const zk::shell::ShowMode mode = zk::shell::showModeFromInt(Typ);
        const QFileInfo info(local);
        zk::shell::StartResult started;
        if (local.contains(u'/') && info.exists() && (asDocument || info.isDir() || !info.isExecutable())) {
            // A document or folder opens with the desktop's program for it,
            // as the shell's "open" does; like there, parameters do not apply.
            const QString opener = zk::shell::openerProgram();
            int found = zk::shell::Started;
            if (zk::shell::resolveProgram(opener, &found).isEmpty())
                started.code = zk::shell::StartNoAssociation;
            else
                started = startProgram(opener, QStringList{info.absoluteFilePath()}, folder, mode);
        } else if (asDocument) {
            started.code = zk::shell::StartFileNotFound;
        } else {
            started = startProgram(local, command.mid(1), folder, mode);
        }
        if (started.ok())
            return ExecStarted;
        code = started.code;
    }
    // Codes above 32 would read as success to the callers.
    if (code > 32)
        code = zk::shell::StartOutOfMemory;
    zk::ui::message(parent, ExecErrorText(code) + u'\n' + program);
    return code;
}

} // namespace

int ExecCommand(const QStringList &command, const QString &Dir, bool fRunAs, int Typ, QWidget *parent)
{
    if (fRunAs) {
        zk::ui::warning(parent, RunAsRefusedText);
        return zk::shell::StartAccessDenied;
    }
    return execCommand(command, Dir, Typ, parent, false);
}

int ExecPrg(const QString &Command, const QString &Dir, bool fRunAs, int Typ, QWidget *parent)
{
    return ExecCommand(zk::shell::splitCommandLine(Command), Dir, fRunAs, Typ, parent);
}

bool ExecPrgWait(const QString &Filename, const QString &Params, int WindowState, int TimeOut, QWidget *parent)
{
    if (Filename.trimmed().isEmpty())
        return false;
    const QString file = zk::fs::localPath(Filename.trimmed());
    const QFileInfo info(file);
    if (!info.exists()) {
        zk::ui::message(parent, FileMissingText);
        return false;
    }
    QString program = file;
    QStringList arguments = zk::shell::splitArguments(Params);
    if (info.isDir() || !info.isExecutable()) {
        // A document: the desktop's program for it opens it.
        program = zk::shell::openerProgram();
        arguments = QStringList{file};
    }
    zk::shell::ChildProcess process;
    const int code = process.start(program, arguments, info.absolutePath(), zk::shell::showModeFromInt(WindowState));
    if (code != zk::shell::Started) {
        const QString text = ExecErrorText(code);
        zk::ui::error(parent, text.isEmpty() ? process.errorString() : text + u'\n' + program);
        return false;
    }
    // The deadline is monotonic, so a clock change or a counter wrap does not
    // shorten or stretch the wait.
    return waitForProgram(process,
                          TimeOut < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(TimeOut));
}

bool ExecPrgandWait(const QString &Command, QWidget *parent)
{
    return ExecCommandAndWait(zk::shell::splitCommandLine(Command), parent);
}

bool ExecCommandAndWait(const QStringList &command, QWidget *parent)
{
    const QString program = command.isEmpty() ? QString() : localProgram(command.first());
    int code = zk::shell::StartFileNotFound;
    if (!program.isEmpty()) {
        const QString resolved = zk::shell::resolveProgram(program, &code);
        zk::shell::ChildProcess process;
        if (code == zk::shell::Started
            && process.start(resolved, command.mid(1), QFileInfo(resolved).absolutePath(),
                             zk::shell::ShowMode::ShowNormal)
                   == zk::shell::Started) {
            // No limit: the wait ends with the program.
            waitForProgram(process, QDeadlineTimer(QDeadlineTimer::Forever));
            return true;
        }
    }
    zk::ui::error(parent, StartFailedText + u'\n' + command.join(u' '));
    return false;
}

QString GetTemplate(const QString &Ext, const QString &ExtSection, const zk::ini::IniFile *DBIni,
                    const QString &ExtKey, const PExtList *entry)
{
    const QString section = ExtSection.isEmpty() ? QStringLiteral("ERROR") : ExtSection;
    const QString fallback = entry ? entry->PrgTemplate : QString();
    QString result;
    if (DBIni) {
        const QString candidate = DBIni
                                      ->readString(section, QStringLiteral("Template"),
                                                   DBIni->readString(section, QStringLiteral("Vorlage")))
                                      .trimmed();
        if (!candidate.isEmpty() && QFileInfo(zk::fs::localPath(candidate)).isFile())
            result = candidate;
        else
            result = DBIni->readString(QStringLiteral("Template"), Ext, fallback);
    } else {
        result = fallback;
    }

    if (ExtKey.isEmpty()) {
        const qsizetype semicolon = result.indexOf(u';');
        if (semicolon >= 0)
            result.truncate(semicolon);
    } else {
        QStringList items;
        FillString(result, items);
        const QString wanted = ExtKey + Ext;
        for (const QString &item : std::as_const(items)) {
            const qsizetype at = item.indexOf(wanted, 0, Qt::CaseInsensitive);
            if (at > 0 && (item.at(at - 1) == u'\\' || item.at(at - 1) == u'/')) {
                result = item;
                break;
            }
        }
    }
    return result.trimmed();
}

// ------------------------------------------------------------ ExtLauncher

ExtLauncher::ExtLauncher(const AccessRights &rights)
    : m_rights(rights)
{
}

void ExtLauncher::ExecwithPrgExt(const QString &Ext, const QString &ExtSection, const QString &Filename)
{
    RecordContext *context = m_context ? m_context() : nullptr;
    const bool mask = context && context->hasActiveMask();
    if (!m_rights.CheckForAccess(mask ? context->tableName() : QString(), AccessRight::OpenWithProgram)) {
        zk::ui::warning(m_parent, AccessDeniedText);
        return;
    }
    const PExtList *entry = m_extEntry ? m_extEntry(Ext) : nullptr;
    if (!entry)
        return;

    // A service nobody offers fails at once; that only shows below as a
    // command that did not go through.
    zk::dde::Client dde;
    const bool connected = !entry->PrgDDEService.isEmpty() && dde.connectTo(entry->PrgDDEService, entry->PrgDDETopic);

    QString file = Filename;
    if (!file.isEmpty()) {
        const QString folder = QFileInfo(zk::fs::localPath(file)).absolutePath();
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);
    }

    const zk::ini::IniFile *settings = mask ? context->tableSettings() : nullptr;
    const QString templateFile = GetTemplate(Ext, ExtSection, settings, QString(), entry);
    if (!ExtSection.isEmpty()) {
        if (!templateFile.isEmpty()) {
            const QString templateName = templateFile.mid(
                std::max(templateFile.lastIndexOf(u'/'), templateFile.lastIndexOf(u'\\')) + 1);
            file = FileFolder(file) + FileBaseName(file) + u'_' + templateName;
        } else {
            file = settings ? settings->readString(ExtSection, QStringLiteral("Open"),
                                                   settings->readString(ExtSection, QStringLiteral("Öffnen")))
                            : QString();
        }
    }
    if (file.isEmpty())
        return;

    QString command = Parameter(entry->PrgDDEOpen, file, context);
    if (entry->PrgDDEReturn)
        command += u'\n';

    const QString localFile = zk::fs::localPath(file);
    if (!templateFile.isEmpty() && zk::fs::fileAccessCode(localFile) == zk::fs::FileNotFound) {
        const QString localTemplate = zk::fs::localPath(templateFile);
        if (zk::fs::fileAccessCode(localTemplate) == zk::fs::AccessOk) {
            QFile::remove(localFile);
            QFile::copy(localTemplate, localFile);
        }
    }

    // Windows file names never hold a double quote, so the programs' DDE
    // macros put file names between quotes as they are; such a name could
    // end the quoted part early and add commands. It goes to the program's
    // command line instead, where it stays one argument.
    bool sent = false;
    if (connected && !file.contains(u'"')) {
        const QByteArray bytes = zk::text::encodeWindows1252(command);
        sent = entry->PrgDDEItem.isEmpty() ? dde.execute(bytes) : dde.poke(entry->PrgDDEItem, bytes);
    }
    dde.close();

    if (sent) {
        const QString title = Parameter(entry->PrgDDETitel, file, context);
        // Without a window system there is no window to bring forward.
        if (!title.isEmpty() && zk::shell::hasX11Display()) {
            for (int attempt = 0; attempt < 101; ++attempt) {
                if (zk::shell::bringWindowToFront(title))
                    break;
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                QThread::msleep(10);
            }
        }
        QCoreApplication::processEvents();
        return;
    }

    const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const auto restore = qScopeGuard([cursor] {
        if (cursor)
            QGuiApplication::restoreOverrideCursor();
        QCoreApplication::processEvents();
    });

    if (m_cad && m_cad->openDocument(Ext, file, *entry))
        return;
    // The command line is split before the file goes into its argument, so a
    // file name with blanks or quotes stays one argument.
    const QStringList commandLine = BuildCommand(entry->PrgFile, file, context);
    // A command whose program is the record's file itself ("%1"), or any path put
    // in from the record, opens that file as a document.
    const QStringList configured = zk::shell::splitCommandLine(entry->PrgFile);
    const bool programFromRecord = !commandLine.isEmpty() && configured.value(0) != commandLine.first();
    const int code = execCommand(commandLine, entry->PrgPfad, entry->PrgShow, m_parent, programFromRecord);
    if (ExecSucceeded(code) && entry->PrgZKMinimize && m_minimize)
        m_minimize();
}
