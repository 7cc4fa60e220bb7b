#pragma once
// Free-standing utility routines used by every subsystem: file access codes, file
// operations over masks, program starts, small text helpers, date completion, the
// ISO week, folders, the registry read and the mail hand-off.
//
// Paths: the routines accept the program's local form ("/" separators) and the
// Windows form found in INI files and records ("X:\dir\file", "\\server\share\x");
// the latter goes through the path map of platform/fs. File names are looked up
// without regard to case. A folder returned "with a delimiter" ends in "/".
// All routines run on the main thread and keep no state between calls.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QIcon;
class QMimeData;
class QWidget;

// A failing desktop call of GetFilesDataObject and SendFilesToMailRecipient; the
// caller's error handling shows what() to the user.
class ShellError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// 0 when the file can be opened for reading, else a Windows error code: 2 missing
// (also for an empty name), 3 folder missing, 5 denied, 32 in use (an exclusive
// advisory lock held by another open, see zk::fs::fileAccessCode), 123 invalid name.
int FileAccessCode(const QString &fileName);

// FileAccessCode of the program part of a command line: its first element as the
// command-line splitter reads it (quotes removed, so a quoted path that does not
// exist gives 2 like an unquoted one; a bare name is looked up in PATH). When that
// is not usable and the line holds ".exe", the text up to and including the first
// ".exe" counts instead, so an unquoted path with blanks still finds its program.
int ProgramFileAccessCode(const QString &commandLine);

// The path with "/" added unless it already ends in "/" or "\"; empty stays empty.
QString AddPathDelimiter(const QString &path);
// Trimmed; empty stays empty; otherwise a "." in front unless it begins with one.
QString EnsureLeadingDot(const QString &extension);
QString StripDoubleQuotes(const QString &text);
// Removes / \ : * ? " < > |.
QString StripInvalidFileChars(const QString &text);
// Every occurrence replaced, case-sensitively, left to right; inserted text is not
// scanned again; an empty search text leaves the text unchanged.
QString ReplaceAllText(const QString &text, const QString &search, const QString &replacement);
// True for "True", "t", "y", "yes", "1", "Ja", "Wahr" in any case.
bool TextToBool(const QString &text);
// Transliterates to A-Z, a-z, 0-9 and "_" (umlauts spelled out, accents dropped,
// "__" collapsed); characters outside Latin-1 and the Windows-1252 extras vanish.
QString MakeAsciiFileName(const QString &text);

// Completes a typed date in place: "5" -> the 5th of the current month, "0503" ->
// 05.03. of this year, "050324" -> 05.03.2024, "5.3." -> 05.03. of this year; the
// result is written as dd.MM.yyyy. A text that is no date becomes today's date when
// fallBack is 1, else empty; an empty text stays empty. `today` defaults to the
// current date (tests pass a fixed one). Two-digit years fall into the 100 years
// starting 50 years before today.
void CompleteDateText(QString &text, int fallBack, QDate today = QDate());

// ISO 8601 week 1..53; 0 outside 1900-01-01..3999-12-31.
quint8 IsoWeekOfYear(const QDate &date);
quint8 IsoWeekOfYear(const QDateTime &dateTime);

// later - earlier in milliseconds, all of it (hours and days included, negative
// when `later` is the earlier time).
qint64 TimeDiffMilliseconds(const QDateTime &later, const QDateTime &earlier);

// Local time of the file to whole seconds: kind 1 creation (the birth time where the
// file system keeps one, else the last write), 2 last access, 3 last write. The name
// may hold wildcards; the first match in name order counts. Invalid when no file
// matches or the kind is unknown (the original's -1).
QDateTime GetFileTimeStamp(int kind, const QString &fileName);

// 4 remote for a path with "\\" in it, a UNC path or a network mount (nfs, cifs,
// sshfs, ...); 5 CD/DVD; 2 removable; 3 fixed; 1 for an empty path or a drive
// letter the path map does not know.
int GetDriveKind(const QString &path);

// The per-user private temporary folder (mode 0700) with a delimiter; empty on failure.
QString GetTempDir();
QString GetEnvVar(const QString &name);

// Shell folder ids (CSIDL) the program may ask for; others give an empty text.
enum ShellFolderId : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,
    CSIDL_MYMUSIC = 0x000d,
    CSIDL_MYVIDEO = 0x000e,
    CSIDL_DESKTOPDIRECTORY = 0x0010,
    CSIDL_FONTS = 0x0014,
    CSIDL_APPDATA = 0x001a,
    CSIDL_LOCAL_APPDATA = 0x001c,
    CSIDL_INTERNET_CACHE = 0x0020,
    CSIDL_COMMON_APPDATA = 0x0023,
    CSIDL_MYPICTURES = 0x0027,
    CSIDL_PROFILE = 0x0028,
};
// The folder's path without a trailing delimiter. The owner window is not needed here.
QString GetSpecialFolderPath(QWidget *owner, int folderId);

// The host name without domain, upper case, at most 15 characters.
QString GetComputerNameText();
// The login name of the user running the program; throws std::system_error when the
// system cannot tell it.
QString GetUserNameText();
// uid 0, or a member of the group sudo, adm or wheel.
bool IsUserAdmin();
// Always false: there is no 32-bit emulation layer to detect here.
bool RunningUnderWow64();

// Whether an automation server of the ProgID runs. The CAD automation layer answers
// this once it is wired in (SetOleServerProbe); until then the answer is false.
bool IsOleServerRunning(const QString &progId);
bool IsWordRunning();
void SetOleServerProbe(std::function<bool(const QString &progId)> probe);

// The registry of the program is QSettings in native format: a key
// "Software\<Organisation>\<Application>[\sub\keys]" is the settings file of that
// organisation and application (CurrentUser: $XDG_CONFIG_HOME, LocalMachine: the
// system folders), sub keys are groups. Names are matched without regard to case.
enum class RegRoot { CurrentUser, LocalMachine };
QString ReadRegString(RegRoot root, const QString &keyPath, const QString &valueName);

// The icon of the file's type (by its name; the file need not exist) into `icon`;
// false and `icon` unchanged when there is none.
bool GetFileIcon(const QString &fileName, QIcon &icon);

// No properties dialog exists on this desktop: opens the folder that holds the file.
void ShowFileProperties(const QString &fileName);

// Deletes the folder with all its contents, silently. Refuses (false) an empty path,
// "/", the home folder and every folder that contains the home folder. A symlink is
// removed itself; nothing is deleted through it.
bool DeleteFolderTree(const QString &folder);

// For every file matching the mask (folder and Windows mask; folders and names
// beginning with "." skipped): mode 0 copies it into the target's folder,
// overwriting; 1 moves it there (fails when the target exists; works across file
// systems); 2 deletes it; 3 copies it to the target's name with the file's own
// extension. Stops at the first failure. False when nothing matched or an operation
// failed, true otherwise (also when every match was skipped).
bool FileOpByMask(const QString &sourceMask, const QString &target, int mode);

// Starts a file with a shell verb: "open" (or empty) and "runas" start a program with
// the parameters split as Windows splits them, or open a document or an http, https
// or mailto address with the desktop; "print" prints a document (lp); "explore"
// opens a folder; "properties" as ShowFileProperties. With `wait`, waits at most
// timeoutMs (negative: without limit) for the started process, which is left
// running when the time passes. Returns 42 (greater than 32) on success, else the
// Windows code: 2 file not found, 3 path not found, 5 denied, 8, 11 bad format,
// 31 no program for it. "runas" cannot raise rights here and starts normally.
int ShellExecuteWait(QWidget *owner, const QString &verb, const QString &file, const QString &parameters,
                     const QString &folder, int showMode, bool wait, int timeoutMs);

// Starts "program" "parameters" (both quoted, as one command line) and blocks until
// the program is idle: still running after ten polls of 50 ms in a row in which it
// showed a top-level window (X11), or simply still running after them where no
// window can be seen (offscreen, no X11). False when it ended first or did not start.
bool StartProgramAndWaitIdle(const QString &program, const QString &parameters, const QString &workingFolder);

// Processes pending events at least once, then goes on processing them until at
// least `milliseconds` have passed. Event handlers may run re-entrantly meanwhile.
void WaitProcessingMessages(int milliseconds);

// The files (names relative to the folder) as one data object for drag and drop or
// the clipboard: file URLs of the local paths. An empty list gives no object.
// Throws ShellError when a file does not exist.
std::unique_ptr<QMimeData> GetFilesDataObject(const QString &folder, const QStringList &fileNames);

// Opens a new message of the desktop's mail program with the files (names relative
// to the folder) attached. Throws ShellError when a file does not exist or there is
// no mail program.
void SendFilesToMailRecipient(const QStringList &fileNames, const QString &folder);
