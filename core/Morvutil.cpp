/*
 * Offers file, shell, settings, date and text helpers that keep Windows conventions on top of Qt
 * and POSIX. Paths in Windows or local notation go through the path map and case lookup of zk::fs
 * before Qt opens them, so callers need not convert them first. Failures mostly come back as a
 * code, an empty string, an invalid date or false; the user name lookup and the two functions that
 * gather and mail files throw instead. The state shared between calls is one replaceable probe for
 * running OLE servers. Starting programs and opening documents goes through zk::shell.
 */
#include "core/Morvutil.h"

#include "platform/fs/SafeName.h"

#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/FileMask.h"
#include "platform/fs/Folders.h"
#include "platform/fs/Mounts.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/shell/ChildProcess.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Desktop.h"
#include "platform/shell/WindowFinder.h"
#include "platform/text/German.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// The success value of ShellExecuteWait; Windows returns an instance handle above 32.
constexpr int kShellSuccess = 42;

// The path is appended directly, hence the blank at the end.
const char *const kFileNotFoundText = "Das System kann die angegebene Datei nicht finden: ";

// Gives "/a" for "/a/b" and "/" for "/a". A path without "/" gives an empty string, which
// GetFileTimeStamp reads as the current folder.
QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The folder part of a path including its last "/", as Windows' ExtractFilePath.
QString folderWithDelimiter(const QString &path)
{
    // "/a/b.txt" gives "/a/", a bare "b.txt" gives an empty string. A backslash does not count, so
    // the path must be in local notation already.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// Returned by reference so that SetOleServerProbe and IsOleServerRunning work on the same object.
// Being local to the function, it is built at first use and does not depend on the order of static
// initialisation.
std::function<bool(const QString &)> &oleProbe()
{
    static std::function<bool(const QString &)> probe;
    return probe;
}

// Copies a file over an existing one without ever leaving a half-written target;
// keeps the source's permissions and last write time, as Windows' copy does.
bool copyOverwriting(const QString &source, const QString &target)
{
    const QFileInfo src(source);
    const QFileInfo dst(target);
    // Canonical paths see through symbolic links. The exists() test comes first because a missing
    // target has an empty canonical path, which would equal that of a missing source.
    if (dst.exists() && src.canonicalFilePath() == dst.canonicalFilePath())
        return false; // a file cannot be copied onto itself
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    // QSaveFile normally writes a temporary file beside the target and renames it in commit(). The
    // fallback writes into the target itself where the folder does not admit a new file.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Copies in pieces of 1 MiB, so a large file never has to fit into memory. A return before
    // commit() destroys the QSaveFile uncommitted, which discards its temporary file.
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(buffer) != buffer.size())
            return false;
    }
    if (!out.commit())
        return false;
    // Permissions and time are set after commit(), because the rename puts a new file in the
    // target's place. Failing to set them does not change the result: the content has arrived.
    QFile::setPermissions(target, in.permissions());
    QFile written(target);
    if (written.open(QIODevice::ReadWrite))
        written.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
    return true;
}

// The extension must bring its own dot. A dot counts only behind the last "/": "/a.b/c" with
// ".txt" becomes "/a.b/c.txt", while "/a.b/c.doc" becomes "/a.b/c.txt" too.
QString changeExtension(const QString &path, const QString &extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > slash ? path.left(dot) : path;
    return base + extension;
}

// Expects a name without folders, since a dot in a folder name would count as well. The last dot
// decides: "a.tar.gz" gives ".gz". The dot is included, as changeExtension needs it.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

int FileAccessCode(const QString &fileName)
{
    if (fileName.isEmpty())
        return zk::fs::FileNotFound;
    return zk::fs::fileAccessCode(zk::fs::localPath(fileName));
}

namespace {

// Splits by notation: a name with a slash, a backslash or a Windows drive goes to FileAccessCode,
// anything else is searched in PATH.
int programAccessCode(const QString &program)
{
    if (program.isEmpty())
        return zk::fs::FileNotFound;
    if (!program.contains(QLatin1Char('/')) && !program.contains(QLatin1Char('\\'))
        && !zk::fs::PathMap::isWindowsPath(program)) {
        // A bare name is found the way the system starts it: through PATH.
        const QString found = QStandardPaths::findExecutable(program);
        return found.isEmpty() ? int(zk::fs::FileNotFound) : zk::fs::fileAccessCode(found);
    }
    return FileAccessCode(program);
}

} // namespace

int ProgramFileAccessCode(const QString &commandLine)
{
    // The program as the command line is started: its first element, quotes removed.
    const int code = programAccessCode(zk::shell::splitCommandLine(commandLine).value(0));
    if (code == zk::fs::AccessOk)
        return code;
    // An unquoted Windows path with blanks ("C:\Program Files\x\cad.exe /p") reaches
    // up to the first ".exe".
    const qsizetype exe = commandLine.toLower().indexOf(QLatin1String(".exe"));
    if (exe < 0)
        return code;
    // In the example above the first try sees only "C:\Program". Here ".exe" is found at index 22,
    // and left(26) keeps the extension while dropping " /p".
    return programAccessCode(StripDoubleQuotes(commandLine.left(exe + 4)).trimmed());
}

// An empty path stays empty; a "/" added to it would turn "no folder" into the root folder. Either
// kind of slash at the end is accepted as it is.
QString AddPathDelimiter(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

// " pdf " becomes ".pdf" and ".pdf" stays. Blank text becomes empty rather than a lone dot.
QString EnsureLeadingDot(const QString &extension)
{
    const QString text = extension.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('.')))
        return text;
    return QLatin1Char('.') + text;
}

// Removes each quote in the text, not just an enclosing pair.
QString StripDoubleQuotes(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char('"'));
    return result;
}

QString StripInvalidFileChars(const QString &text)
{
    return zk::fs::stripInvalidFileChars(text);
}

QString ReplaceAllText(const QString &text, const QString &search, const QString &replacement)
{
    // An empty search text would match at every position, so it is taken as "nothing to replace".
    if (search.isEmpty())
        return text;
    // QString::replace continues after each inserted text, so nothing is scanned twice.
    QString result = text;
    return result.replace(search, replacement, Qt::CaseSensitive);
}

// The whole text must equal one of the words, ignoring case but not blanks: "JA" is true, while "
// ja", "2" and an empty text are false.
bool TextToBool(const QString &text)
{
    static const char *const trueWords[] = {"True", "t", "y", "yes", "1", "Ja", "Wahr"};
    for (const char *word : trueWords) {
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Keeps ASCII letters and digits, transcribes accented letters and ligatures, and turns most other
// signs into "_". The dot is such a sign too: "Größe 5.pdf" becomes "Groesse_5_pdf", so an
// extension has to be split off before and added again afterwards.
QString MakeAsciiFileName(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // Going by code points keeps a surrogate pair together as one character instead of two halves.
    for (const char32_t cp : text.toUcs4()) {
        if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) {
            result += QChar(char16_t(cp));
            continue;
        }
        // A character that gets no entry below keeps this empty text and so vanishes from the
        // name.
        const char *out = "";
        if (cp <= 127) {
            out = "_";
        } else if (cp <= 255) {
            // The cases are Latin-1 code points. Letters with a diaeresis gain an "e" (196 gives
            // "Ae", 235 gives "ee"), other accents are simply dropped.
            switch (cp) {
            case 129: case 141: case 143: case 144: case 157:
                out = "_";
                break;
            case 185: out = "1"; break;
            case 188: out = "1_4"; break;
            case 189: out = "1_2"; break;
            case 190: out = "3_4"; break;
            case 192: case 193: case 194: case 195: case 197: out = "A"; break;
            case 196: out = "Ae"; break;
            case 214: out = "Oe"; break;
            case 220: out = "Ue"; break;
            case 198: out = "AE"; break;
            case 199: out = "C"; break;
            case 200: case 201: case 202: out = "E"; break;
            case 203: out = "Ee"; break;
            case 207: out = "Ie"; break;
            case 204: case 205: case 206: out = "I"; break;
            case 208: out = "D"; break;
            case 209: out = "N"; break;
            case 210: case 211: case 212: case 213: case 216: out = "O"; break;
            case 215: out = "x"; break;
            case 217: case 218: case 219: out = "U"; break;
            case 221: out = "Y"; break;
            case 223: out = "ss"; break;
            case 224: case 225: case 226: case 227: case 229: out = "a"; break;
            case 228: case 230: out = "ae"; break;
            case 231: out = "c"; break;
            case 232: case 233: case 234: out = "e"; break;
            case 235: out = "ee"; break;
            case 239: out = "ie"; break;
            case 236: case 237: case 238: out = "i"; break;
            case 241: out = "n"; break;
            case 242: case 243: case 244: case 245: case 248: out = "o"; break;
            case 246: out = "oe"; break;
            case 249: case 250: case 251: out = "u"; break;
            case 252: out = "ue"; break;
            case 253: out = "y"; break;
            case 255: out = "ye"; break;
            case 222: case 240: case 247: case 254: case 186: case 187: case 191:
                out = "_";
                break;
            default:
                // 160-184: blanks, signs and symbols; 128-159 otherwise vanish.
                out = (cp >= 160 && cp <= 184) ? "_" : "";
                break;
            }
        } else {
            // These are the Unicode values of the characters that Windows-1252 places in the range
            // 128-159, such as 8364 for the euro sign.
            switch (cp) {
            case 338: out = "OE"; break;
            case 339: out = "oe"; break;
            case 352: out = "S"; break;
            case 353: out = "s"; break;
            case 376: out = "Y"; break;
            case 381: out = "Z"; break;
            case 382: out = "z"; break;
            case 8482: out = "TM"; break;
            case 402: case 710: case 732: case 8211: case 8212: case 8216: case 8217: case 8218: case 8220:
            case 8221: case 8222: case 8224: case 8225: case 8226: case 8230: case 8240: case 8249: case 8250:
            case 8364:
                out = "_";
                break;
            default:
                break;
            }
        }
        result += QLatin1String(out);
    }
    // One pass is not enough: "a - b" has become "a___b", the first pass leaves "a__b" and only
    // the second gives "a_b".
    while (result.contains(QLatin1String("__")))
        result.replace(QLatin1String("__"), QLatin1String("_"));
    return result;
}

namespace {

// Reads "d.m" or "d.m.y" with the day-month-year order of the German short date
// format, as the Windows date conversion does: one- or two-digit years fall into
// the hundred years that begin 50 years before today.
QDate parseShortDate(const QString &text, const QDate &today)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 2 || parts.size() > 3)
        return QDate();
    std::vector<int> numbers;
    for (const QString &part : parts) {
        // An empty part comes from two separators in a row, as in "1..24", and makes the whole
        // date invalid.
        if (part.isEmpty() || part.size() > 4)
            return QDate();
        bool ok = false;
        numbers.push_back(part.toInt(&ok));
        if (!ok)
            return QDate();
    }
    int year = today.year();
    if (numbers.size() == 3) {
        year = numbers[2];
        // The length of the text decides, not its value: "05" is completed, "0005" stays the year
        // 5. With today in 2025 the threshold is 1975 and 1900 is added first: "75" gives 1975 and
        // stays, "74" gives 1974, lies below the threshold and becomes 2074.
        if (parts[2].size() <= 2) {
            const int threshold = today.year() - 50;
            year += threshold / 100 * 100;
            if (year < threshold)
                year += 100;
        }
    }
    if (year < 1)
        return QDate();
    // A day that does not exist, such as 31.2., gives an invalid QDate, which the caller tests.
    return QDate(year, numbers[1], numbers[0]);
}

} // namespace

// Completes what was typed into a full date, in place. Separators are unified first, then a plain
// run of digits is divided by its length, then parseShortDate reads the result. Unreadable input
// becomes today's date when fallBack is 1 and an empty text for other values; text that is empty
// from the start stays empty. An invalid today stands for the current date.
void CompleteDateText(QString &text, int fallBack, QDate today)
{
    if (text.isEmpty())
        return;
    if (!today.isValid())
        today = QDate::currentDate();
    const QChar separator = QLatin1Char('.');

    QString s = text;
    int count = 0;
    for (QChar &c : s) {
        // Any character but a digit counts as a separator, so "5-3" and "5/3" read as "5.3". In
        // "5. 3" the blank becomes a second separator, and the empty part between them makes the
        // date unreadable.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            c = separator;
            ++count;
        }
    }
    // Closing separators must go, and leave the count, so that "5." is treated as the plain day
    // "5". Input made of separators alone shrinks to nothing and reaches case 0 below, which means
    // today.
    while (s.endsWith(separator)) {
        s.chop(1);
        --count;
    }
    if (count == 0) {
        switch (s.size()) {
        case 0:
            s = zk::text::formatDate(today);
            break;
        case 1:
        case 2:
            // A day alone belongs to the current month: "7" typed in March becomes "7.3", and the
            // parser adds the current year.
            s += separator + QString::number(today.month());
            break;
        case 4:
            s.insert(2, separator);
            break;
        case 6:
        case 8:
            // The later position goes first, so that the earlier one is not shifted: "050325"
            // becomes "0503.25", then "05.03.25".
            s.insert(4, separator);
            s.insert(2, separator);
            break;
        default:
            // Other lengths stay undivided, and the parser rejects them as a single part.
            break;
        }
    }
    const QDate date = parseShortDate(s, today);
    if (date.isValid())
        text = zk::text::formatDate(date);
    else
        text = fallBack == 1 ? zk::text::formatDate(today) : QString();
}

quint8 IsoWeekOfYear(const QDate &date)
{
    // 0 is no ISO week, so it can stand for an invalid date or one outside 1900 to 3999.
    if (!date.isValid() || date < QDate(1900, 1, 1) || date > QDate(3999, 12, 31))
        return 0;
    // Early January may belong to the last week of the year before: 1 January 2021 gives 53.
    return static_cast<quint8>(date.weekNumber());
}

quint8 IsoWeekOfYear(const QDateTime &dateTime)
{
    return IsoWeekOfYear(dateTime.date());
}

qint64 TimeDiffMilliseconds(const QDateTime &later, const QDateTime &earlier)
{
    // The receiver is the earlier time, so the result is positive when the arguments are in the
    // order their names say. Qt returns 0 if either one is invalid.
    return earlier.msecsTo(later);
}

// Kind 1 asks for the creation time, 2 for the last access and 3 for the last change. The name may
// contain wildcards in its last part; then the first match answers. An unknown kind or a missing
// file gives an invalid time.
QDateTime GetFileTimeStamp(int kind, const QString &fileName)
{
    if (kind < 1 || kind > 3 || fileName.isEmpty())
        return QDateTime();
    const QString local = zk::fs::pathMap().toLocal(fileName);
    QString path;
    // Without a "/" lastIndexOf returns -1, and the + 1 makes the whole text the name.
    const QString name = local.mid(local.lastIndexOf(QLatin1Char('/')) + 1);
    if (zk::fs::hasWildcards(name)) {
        const QString folder = zk::fs::resolveCase(parentOf(local).isEmpty() ? QStringLiteral(".") : parentOf(local));
        const QStringList matches = zk::fs::entriesMatching(folder, name);
        if (matches.isEmpty())
            return QDateTime();
        path = folder + QLatin1Char('/') + matches.first();
    } else {
        path = zk::fs::resolveCase(local);
    }
    const QFileInfo fi(path);
    if (!fi.exists())
        return QDateTime();
    QDateTime stamp;
    switch (kind) {
    case 1:
        stamp = fi.birthTime();
        // Not all file systems record a creation time; the last change stands in for it.
        if (!stamp.isValid())
            stamp = fi.lastModified();
        break;
    case 2:
        stamp = fi.lastRead();
        break;
    default:
        stamp = fi.lastModified();
        break;
    }
    stamp = stamp.toLocalTime();
    // Cuts to whole seconds: 12:00:03.750 becomes 12:00:03.000.
    return stamp.addMSecs(-stamp.time().msec());
}

int GetDriveKind(const QString &path)
{
    // Network notation is answered first, from the text alone, without a look at the file system.
    if (path.contains(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//")))
        return zk::fs::DriveRemote;
    if (path.isEmpty())
        return zk::fs::DriveNoRoot;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) {
        // Windows asks the root of the drive; here it is the drive's mount point.
        const QString root = zk::fs::pathMap().toLocal(path.left(2) + QLatin1Char('\\'));
        // A drive letter that does not map to an absolute local path counts as a drive without a
        // root.
        if (!QDir::isAbsolutePath(root))
            return zk::fs::DriveNoRoot;
        return zk::fs::driveKindOf(root);
    }
    return zk::fs::driveKindOf(QFileInfo(path).absoluteFilePath());
}

QString GetTempDir()
{
    return zk::fs::privateTempFolder();
}

QString GetEnvVar(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // A variable that is not set gives an empty string, the same as one set to nothing.
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

// Translates the Windows folder numbers into the desktop's standard folders. A number without a
// case here gives an empty string, so callers must expect one.
QString GetSpecialFolderPath(QWidget *owner, int folderId)
{
    Q_UNUSED(owner);
    auto location = [](QStandardPaths::StandardLocation l) { return QStandardPaths::writableLocation(l); };
    // The data folders come from the same place as the user and common folders.
    const QString userFolder = zk::fs::userFolder();
    // The ".." is appended without a slash, so the user folder has to end with "/":
    // "/x/share/app/" becomes "/x/share".
    const QString dataHome = QDir::cleanPath(userFolder + QLatin1String(".."));
    QString result;
    switch (folderId) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        result = location(QStandardPaths::DesktopLocation);
        break;
    case CSIDL_PERSONAL:
        result = location(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_MYMUSIC:
        result = location(QStandardPaths::MusicLocation);
        break;
    case CSIDL_MYVIDEO:
        result = location(QStandardPaths::MoviesLocation);
        break;
    case CSIDL_MYPICTURES:
        result = location(QStandardPaths::PicturesLocation);
        break;
    case CSIDL_FONTS:
        result = location(QStandardPaths::FontsLocation);
        break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        result = dataHome;
        break;
    case CSIDL_COMMON_APPDATA: {
        const QString common = zk::fs::commonFolder();
        // If the common folder is the user folder itself, there is no shared place to name and the
        // answer is empty.
        result = common == userFolder ? QString() : QDir::cleanPath(common + QLatin1String(".."));
        break;
    }
    case CSIDL_INTERNET_CACHE:
        result = location(QStandardPaths::GenericCacheLocation);
        break;
    case CSIDL_PROFILE:
        result = QDir::homePath();
        break;
    default:
        break;
    }
    return result;
}

QString GetComputerNameText()
{
    // NetBIOS names carry no domain and at most 15 characters.
    const QString host = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0);
    // The cut comes last because upper case can lengthen a text ("ß" becomes "SS").
    // "workstation-number-7.lan" gives "WORKSTATION-NUM".
    return host.toUpper().left(15);
}

QString GetUserNameText()
{
    // Holds the strings that the passwd entry points to, so it must live until the name has been
    // copied into the QString.
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd *found = nullptr;
    const int rc = ::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found);
    if (rc == 0 && found && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    // A return code of 0 without an entry means that the user is unknown, which is reported as
    // ENOENT.
    throw std::system_error(rc != 0 ? rc : ENOENT, std::generic_category(), "GetUserNameText");
}

// Counts as administrator: the effective root user and members of one of the groups named below.
// If the groups cannot be read, the answer is no.
bool IsUserAdmin()
{
    if (::geteuid() == 0)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count < 0)
        return false;
    // The call with size 0 only asked for the number of groups. The extra element keeps the buffer
    // non-empty when that number is 0.
    std::vector<gid_t> groups(static_cast<size_t>(count) + 1);
    const int n = ::getgroups(count, groups.data());
    if (n < 0)
        return false;
    groups.resize(static_cast<size_t>(n));
    // POSIX leaves open whether getgroups lists the effective group, so it is added here; a
    // duplicate does no harm.
    groups.push_back(::getegid());
    for (const char *name : {"sudo", "adm", "wheel"}) {
        // getgrnam may reuse its storage at the next call, so each entry is compared before the
        // next name is looked up. A group that does not exist on the system is skipped.
        if (const struct group *g = ::getgrnam(name)) {
            for (gid_t gid : groups) {
                if (gid == g->gr_gid)
                    return true;
            }
        }
    }
    return false;
}

bool RunningUnderWow64()
{
    return false;
}

// Without a probe, or when the probe throws, the server counts as not running, so the caller gets
// an answer and no exception.
bool IsOleServerRunning(const QString &progId)
{
    const auto &probe = oleProbe();
    if (!probe)
        return false;
    try {
        return probe(progId);
    } catch (...) {
        return false;
    }
}

bool IsWordRunning()
{
    return IsOleServerRunning(QStringLiteral("Word.Application"));
}

// Replaces the previous probe; an empty function takes it away again.
void SetOleServerProbe(std::function<bool(const QString &)> probe)
{
    oleProbe() = std::move(probe);
}

// Maps a registry path to a settings file: after an optional "Software", the first two parts
// select the file, further parts are nested groups and valueName is the key. Whatever is missing
// gives an empty string, so an absent value looks like an empty one.
QString ReadRegString(RegRoot root, const QString &keyPath, const QString &valueName)
{
    QStringList parts = QString(keyPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'),
                                                                                           Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.size() < 2 || valueName.isEmpty())
        return QString();
    // Registry names ignore case; the settings file of "ostrand\zalkor" is Ostrand/Zalkor.conf.
    const QSettings::Scope scope = root == RegRoot::CurrentUser ? QSettings::UserScope : QSettings::SystemScope;
    // This temporary object serves only to learn where Qt would keep the file. The file is then
    // opened by its path, which also leaves out Qt's fallback to other settings files.
    const QString fileName = QSettings(QSettings::NativeFormat, scope, parts.at(0), parts.at(1)).fileName();
    const QString found = zk::fs::resolveCase(fileName);
    if (!QFileInfo(found).isFile())
        return QString();
    QSettings settings(found, QSettings::IniFormat);
    // Returns the name as it is spelled in the file, because beginGroup and value need that
    // spelling.
    auto findName = [](const QStringList &names, const QString &wanted) {
        for (const QString &n : names) {
            if (n.compare(wanted, Qt::CaseInsensitive) == 0)
                return n;
        }
        return QString();
    };
    // Starts at 2, as parts 0 and 1 have chosen the file. Each beginGroup makes childGroups list
    // the next level down.
    for (qsizetype i = 2; i < parts.size(); ++i) {
        const QString group = findName(settings.childGroups(), parts.at(i));
        if (group.isEmpty())
            return QString();
        settings.beginGroup(group);
    }
    const QString key = findName(settings.childKeys(), valueName);
    return key.isEmpty() ? QString() : settings.value(key).toString();
}

bool GetFileIcon(const QString &fileName, QIcon &icon)
{
    // The type is taken from the name alone, so the file need not exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(zk::fs::localPath(fileName), QMimeDatabase::MatchExtension);
    QIcon found = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    // The file icon provider belongs to Qt Widgets and is asked only if the application object is
    // a QApplication. On failure the caller's icon stays unchanged.
    if (found.isNull() && qobject_cast<QApplication *>(QCoreApplication::instance()))
        found = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    if (found.isNull())
        return false;
    icon = found;
    return true;
}

void ShowFileProperties(const QString &fileName)
{
    const QString local = zk::fs::localPath(fileName);
    const QFileInfo fi(local);
    // A folder is opened itself; for anything else the folder around it is opened.
    zk::shell::openDocument(fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath());
}

bool DeleteFolderTree(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QString local = zk::fs::localPath(folder);
    const QFileInfo fi(local);
    // A link is removed as a link; the folder it points to stays.
    if (fi.isSymLink())
        return QFile::remove(fi.absoluteFilePath());
    const QString target = fi.canonicalFilePath();
    if (target.isEmpty() || !fi.isDir())
        return false;
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    // Refuses the root, the home folder and each folder above it. The added "/" compares whole
    // names: "/home/u" is not taken for a parent of "/home/u1". Both paths are canonical, so links
    // and ".." do not disturb the comparison.
    if (target == QLatin1String("/") || target == home || home.startsWith(target + QLatin1Char('/')))
        return false;
    // On failure Qt goes on deleting what it can, so false may still mean that part of the tree is
    // gone.
    return QDir(target).removeRecursively();
}

// Mode 0 copies and overwrites, 1 moves without overwriting, 2 deletes, 3 copies to the target's
// name with the extension of each source. It stops at the first failure, and files handled before
// that stay as they are. No match at all counts as failure.
bool FileOpByMask(const QString &sourceMask, const QString &target, int mode)
{
    if (mode < 0 || mode > 3)
        return false;
    const QString source = QFileInfo(zk::fs::pathMap().toLocal(sourceMask)).absoluteFilePath();
    const QString mask = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    const QString folder = zk::fs::resolveCase(parentOf(source));
    const QStringList matches = zk::fs::entriesMatching(folder, mask);
    if (matches.isEmpty())
        return false;

    const QString targetLocal = zk::fs::pathMap().toLocal(target);
    // Modes 0 and 1 use only the folder part: "/out" gives "/", so a target folder needs its
    // closing "/".
    QString targetFolder = folderWithDelimiter(targetLocal);
    if (!targetFolder.isEmpty())
        targetFolder = AddPathDelimiter(zk::fs::resolveCase(targetFolder));
    const QString sourceFolder = AddPathDelimiter(folder);

    for (const QString &name : matches) {
        const QString from = sourceFolder + name;
        // Hidden files and folders are passed over without counting as failures.
        if (name.startsWith(QLatin1Char('.')) || QFileInfo(from).isDir())
            continue;
        bool ok = false;
        switch (mode) {
        case 0:
            ok = copyOverwriting(from, targetFolder + name);
            break;
        case 1: {
            const QString to = targetFolder + name;
            // QFile::rename refuses an existing target and copies across file systems.
            ok = !QFileInfo(to).exists() && !QFileInfo(to).isSymLink() && QFile::rename(from, to);
            break;
        }
        case 2:
            ok = QFile::remove(from);
            break;
        case 3:
            // With the target "/out/plan.x" the source "a.dxf" goes to "/out/plan.dxf". Sources
            // with equal extensions share one target, and the last one remains.
            ok = copyOverwriting(from, zk::fs::resolveCase(changeExtension(targetLocal, extensionOf(name))));
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// First turns verb and file into a program with arguments, then starts it. Addresses and documents
// go to the desktop's opener, programs start directly. Returns kShellSuccess or one of the start
// codes of zk::shell.
int ShellExecuteWait(QWidget *owner, const QString &verb, const QString &file, const QString &parameters,
                     const QString &folder, int showMode, bool wait, int timeoutMs)
{
    Q_UNUSED(owner);
    using namespace zk::shell;
    const QString how = verb.trimmed().toLower();
    const QString what = file.trimmed();
    if (what.isEmpty())
        return StartFileNotFound;
    const ShowMode mode = showModeFromInt(showMode);
    const QString workingFolder = folder.trimmed().isEmpty() ? QString() : zk::fs::localPath(folder.trimmed());

    QString program;
    QStringList arguments;
    bool helper = true; // the program is the desktop's opener or the print command
    const qsizetype colon = what.indexOf(QLatin1Char(':'));
    // The colon of "C:\x" stands at index 1 and so does not make an address, while that of
    // "mailto:" at index 6 does. A slash before the colon marks a path, as in "/tmp/a:b".
    const bool looksLikeAddress = colon > 1 && !what.left(colon).contains(QLatin1Char('/'))
        && !what.left(colon).contains(QLatin1Char('\\'));
    if (looksLikeAddress) {
        const QString address = normalizedAddress(what);
        if ((how.isEmpty() || how == QLatin1String("open")) && !address.isEmpty()) {
            program = openerProgram();
            arguments = {address};
        } else {
            return StartNoAssociation;
        }
    } else {
        // A bare program name is looked up in PATH, not in the current folder.
        const bool bareName = !what.contains(QLatin1Char('/')) && !what.contains(QLatin1Char('\\'));
        const QString local = bareName ? what : zk::fs::localPath(what);
        const QFileInfo fi(local);
        if (how == QLatin1String("properties")) {
            if (!fi.exists())
                return StartFileNotFound;
            ShowFileProperties(local);
            return kShellSuccess;
        }
        if (how.isEmpty() || how == QLatin1String("open") || how == QLatin1String("runas")) {
            // "runas" would raise the rights on Windows; here the program starts as the user.
            int code = Started;
            const bool bare = !local.contains(QLatin1Char('/'));
            const QString resolved = resolveProgram(local, &code);
            // A bare name that was resolved is accepted as a program. A path must also be a
            // program file; otherwise it is treated as a document below.
            if (code == Started && (bare || isProgramFile(resolved))) {
                program = resolved;
                arguments = splitArguments(parameters);
                helper = false;
            } else if (fi.exists()) {
                program = openerProgram();
                arguments = {fi.absoluteFilePath()};
            } else {
                // Started here means that the name was resolved but is neither a program nor an
                // existing file.
                return code == Started ? int(StartFileNotFound) : code;
            }
        } else if (how == QLatin1String("explore")) {
            if (!fi.isDir())
                return StartFileNotFound;
            program = openerProgram();
            arguments = {fi.absoluteFilePath()};
        } else if (how == QLatin1String("print")) {
            // A folder exists but cannot be printed, which is reported as access denied rather
            // than as not found.
            if (!fi.isFile())
                return fi.exists() ? int(StartAccessDenied) : zk::fs::fileAccessCode(local);
            program = QStringLiteral("lp");
            arguments = {fi.absoluteFilePath()};
        } else {
            return StartNoAssociation;
        }
    }

    int code = Started;
    // Checked before the start, so that a missing helper is not mistaken for a missing document.
    if (helper && resolveProgram(program, &code).isEmpty())
        return StartNoAssociation; // no opener or print command installed
    // A timeout of 0 starts without waiting even when wait is set.
    if (wait && timeoutMs != 0) {
        const WaitResult r = startAndWait(program, arguments, workingFolder, mode, timeoutMs);
        // Once the program has started the result is success; neither its exit code nor an expired
        // timeout shows in it.
        return r.outcome == WaitResult::Outcome::FailedToStart ? r.startCode : kShellSuccess;
    }
    const StartResult r = startDetached(program, arguments, workingFolder, mode);
    return r.ok() ? kShellSuccess : r.code;
}

// Returns true once the program has been seen ready in ten polls in a row, and false if it does
// not start or ends before that.
bool StartProgramAndWaitIdle(const QString &program, const QString &parameters, const QString &workingFolder)
{
    using namespace zk::shell;
    // The program sees what a Windows program would see of: "program" "parameters".
    const QString commandLine = QLatin1Char('"') + program.trimmed() + QLatin1String("\" \"") + parameters.trimmed()
        + QLatin1Char('"');
    QStringList parts = splitCommandLine(commandLine);
    if (parts.isEmpty())
        return false;
    const QString path = zk::fs::localPath(parts.takeFirst());
    const QString folder = workingFolder.trimmed().isEmpty() ? QString() : zk::fs::localPath(workingFolder.trimmed());
    ChildProcess child;
    if (child.start(path, parts, folder, ShowMode::Show) != Started)
        return false;
    // Where no windows can be seen, a program that keeps running through the
    // polls counts as idle.
    const bool canSeeWindows = hasX11Display();
    int answered = 0;
    // A poll without a window sets the count back to 0. Ten good polls take at least about 600 ms,
    // 50 for each wait and 10 for each sleep. The loop has no time limit of its own.
    while (answered < 10) {
        if (child.waitForExit(50))
            return false;
        if (!canSeeWindows || processHasWindow(child.pid())) {
            ++answered;
            QThread::msleep(10);
        } else {
            answered = 0;
        }
    }
    return true; // the child keeps running; its end is collected in the background
}

void WaitProcessingMessages(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // Without an application object there are no events to process, so a plain sleep is enough.
    if (!QCoreApplication::instance()) {
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    // Pending events are handled once even for 0 milliseconds. Handlers run during the wait, so
    // the caller's state may have changed when it returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qint64 left = milliseconds - clock.elapsed();
    while (left > 0) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        // A loop can end early, so the rest is measured again: after 30 of 100 ms another 70 are
        // waited.
        left = milliseconds - clock.elapsed();
    }
}

// The caller owns the result, which is null for an empty list. One missing file throws, so an
// incomplete list is not handed out.
std::unique_ptr<QMimeData> GetFilesDataObject(const QString &folder, const QStringList &fileNames)
{
    if (fileNames.isEmpty())
        return nullptr;
    const QString base = AddPathDelimiter(folder);
    QList<QUrl> urls;
    for (const QString &name : fileNames) {
        const QString local = zk::fs::localPath(base + name);
        const QFileInfo fi(local);
        if (!fi.exists())
            throw ShellError(std::string(kFileNotFoundText) + local.toStdString());
        urls.append(QUrl::fromLocalFile(fi.absoluteFilePath()));
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

void SendFilesToMailRecipient(const QStringList &fileNames, const QString &folder)
{
    // Uses the same check as the data object, so a missing file throws before a mail program is
    // started.
    const std::unique_ptr<QMimeData> data = GetFilesDataObject(folder, fileNames);
    if (!data)
        return;
    QStringList files;
    for (const QUrl &url : data->urls())
        files.append(url.toLocalFile());
    const zk::shell::StartResult r = zk::shell::sendFilesByMail(files);
    // Tested before the general failure, to give a missing mail program its own message.
    if (r.code == zk::shell::StartNoAssociation)
        throw ShellError("Es wurde kein E-Mail-Programm gefunden.");
    if (!r.ok())
        throw ShellError(r.errorString.toStdString());
}
