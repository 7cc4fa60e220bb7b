/*
 * Keeps the table that says which program handles files of an extension, and fills it from the
 * desktop's own defaults. ReadExtEntry and WriteExtEntry move one PExtList between memory and the
 * ini section named after the extension, using matching keys. DefaultProgramForExtension runs a
 * chain: extension to MIME type, MIME type to desktop file ID, ID to file, file to Exec line, Exec
 * line to a "%FILE" command. A step that finds nothing returns an empty value, and the chain then
 * tries the next MIME type. Nothing is cached, so each lookup asks the desktop again.
 */
#include "core/settings/ExtPrg.h"

#include <platform/ini/IniFile.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

// Entries are spelled as NormaliseExtension returns them, so a text must pass through it before an
// exact lookup here. Variants such as ".TIF" and ".TIFF" are separate entries; one does not imply
// the other.
const QStringList SeededExtensions = {
    QStringLiteral(".DWG"),    QStringLiteral(".DXF"),    QStringLiteral(".WMF"),   QStringLiteral(".BMP"),
    QStringLiteral(".JPG"),    QStringLiteral(".PCX"),    QStringLiteral(".TGA"),   QStringLiteral(".GIF"),
    QStringLiteral(".TIF"),    QStringLiteral(".TIFF"),   QStringLiteral(".PNG"),   QStringLiteral(".JPEG"),
    QStringLiteral(".AFI"),    QStringLiteral(".DCX"),    QStringLiteral(".PCC"),   QStringLiteral(".VST"),
    QStringLiteral(".RTF"),    QStringLiteral(".TXT"),    QStringLiteral(".IPT"),   QStringLiteral(".IAM"),
    QStringLiteral(".IDW"),    QStringLiteral(".IDE"),    QStringLiteral(".IPN"),   QStringLiteral(".MP3"),
    QStringLiteral(".WAV"),    QStringLiteral(".MPG"),    QStringLiteral(".MPEG"),  QStringLiteral(".AVI"),
    QStringLiteral(".WMV"),    QStringLiteral(".ASF"),    QStringLiteral(".GMT"),   QStringLiteral(".GEO"),
    QStringLiteral(".TMT"),    QStringLiteral(".TAF"),    QStringLiteral(".SLDPRT"), QStringLiteral(".SLDASM"),
    QStringLiteral(".SLDDRW"), QStringLiteral(".STP"),    QStringLiteral(".STEP"),  QStringLiteral(".PDF"),
    QStringLiteral(".DWF"),    QStringLiteral(".SAT"),    QStringLiteral(".IGES"),  QStringLiteral(".IGS"),
};

// Every entry here also stands in SeededExtensions.
const QStringList ExportableExtensions = {
    QStringLiteral(".DWG"),  QStringLiteral(".DXF"), QStringLiteral(".DWF"),  QStringLiteral(".IGES"),
    QStringLiteral(".IGS"),  QStringLiteral(".STP"), QStringLiteral(".STEP"), QStringLiteral(".SAT"),
};

// Order matters: ".IPT" has index 0 and ".PDF" index 8. An insertion in the middle would shift the
// number of each later icon, so new extensions belong at the end.
const QStringList DragIconExtensions = {
    QStringLiteral(".IPT"),  QStringLiteral(".IAM"),    QStringLiteral(".IDW"), QStringLiteral(".SLDPRT"),
    QStringLiteral(".SLDASM"), QStringLiteral(".SLDDRW"), QStringLiteral(".DWG"), QStringLiteral(".DXF"),
    QStringLiteral(".PDF"),  QStringLiteral(".STL"),    QStringLiteral(".STP"), QStringLiteral(".STEP"),
    QStringLiteral(".IGS"),  QStringLiteral(".IGES"),   QStringLiteral(".PAR"), QStringLiteral(".PSM"),
    QStringLiteral(".ASM"),  QStringLiteral(".DFT"),    QStringLiteral(".JT"),
};

// Applying it twice changes nothing. Only a leading dot is looked for, so "tar.gz" gives
// ".TAR.GZ", and a lone "." stays ".".
QString NormaliseExtension(const QString &text)
{
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty() || t.startsWith(QLatin1Char('.')))
        return t;
    return QLatin1Char('.') + t;
}

// The defaults below repeat the initialisers of PExtList and must stay equal to them; otherwise a
// missing section would read differently from a fresh entry. PrgStartDir has no key and stays
// empty.
PExtList ReadExtEntry(const zk::ini::IniFile &ini, const QString &ext)
{
    PExtList e;
    auto str = [&](const char *key) { return ini.readString(ext, QLatin1String(key), QString()); };
    auto flag = [&](const char *key, bool def) { return ini.readBool(ext, QLatin1String(key), def); };
    e.PrgFile = str("Program");
    e.PrgTemplate = str("Template");
    e.PrgPfad = str("PrgPath");
    e.UseIntern = flag("UseIntern", true);
    e.UseAutoVue = flag("UseAutoVue", false);
    e.UseShell = flag("UseShell", false);
    e.NoViewer = flag("NoViewer", false);
    e.Nothing = flag("Nothing", false);
    e.UseShellView = flag("UseShellView", false);
    e.PrgOpenOnes = flag("PrgOpenOnes", true);
    e.PrgZKMinimize = flag("PrgMinimize", true);
    e.PrgChangeWin = flag("PrgChangeWin", true);
    e.PrgClose = flag("PrgClose", true);
    e.PrgDragDrop = flag("PrgDragDrop", false);
    e.PrgDDEWait = ini.readInteger(ext, QStringLiteral("PrgDDEWait"), 4);
    e.PrgAlwaysOn = flag("AlwaysOn", false);
    e.PrgASCII = flag("AsciiExt", false);
    e.PrgDDEService = str("DDEService");
    e.PrgDDETopic = str("DDETopic");
    e.PrgDDETitel = str("DDETitel");
    e.PrgDDEItem = str("DDEItem");
    e.PrgDDEOpen = str("DDEOpen");
    e.PrgDDENew = str("DDENew");
    e.PrgDDEQuit = str("DDEQuit");
    e.PrgDDEInsert = str("DDEInsert");
    e.PrgDDESave = str("DDESave");
    e.PrgDDEPrint = str("DDEPrint");
    e.PrgDDEUtil = str("DDEUtil");
    e.PrgDDEReturn = flag("DDEReturn", false);
    e.PrgDDEESC = flag("DDEESC", true);
    // Clamping comes before the narrowing to qint8: a stored 300 becomes 127, where a bare cast
    // would wrap it to 44.
    e.PrgShow = qint8(qBound(-128, ini.readInteger(ext, QStringLiteral("Show"), 1), 127));
    e.PrgZoomExt = flag("ZoomExt", false);
    return e;
}

// PrgStartDir is not written, yet the defaulted operator== compares it. An entry with a start
// folder therefore differs from the same entry written and read back.
void WriteExtEntry(zk::ini::IniFile &ini, const QString &ext, const PExtList &e)
{
    // Erasing first also drops keys that this function does not write. Values equal to their
    // default are written out too, so the section is complete afterwards.
    ini.eraseSection(ext);
    // The key names here and in ReadExtEntry form pairs. A key renamed on one side only would make
    // the reader fall back to its default.
    auto str = [&](const char *key, const QString &v) { ini.writeString(ext, QLatin1String(key), v); };
    auto flag = [&](const char *key, bool v) { ini.writeBool(ext, QLatin1String(key), v); };
    str("Program", e.PrgFile);
    str("Template", e.PrgTemplate);
    str("PrgPath", e.PrgPfad);
    flag("UseIntern", e.UseIntern);
    flag("UseAutoVue", e.UseAutoVue);
    flag("UseShell", e.UseShell);
    flag("NoViewer", e.NoViewer);
    flag("Nothing", e.Nothing);
    flag("UseShellView", e.UseShellView);
    flag("AsciiExt", e.PrgASCII);
    flag("PrgOpenOnes", e.PrgOpenOnes);
    flag("PrgMinimize", e.PrgZKMinimize);
    flag("PrgChangeWin", e.PrgChangeWin);
    flag("PrgClose", e.PrgClose);
    flag("PrgDragDrop", e.PrgDragDrop);
    ini.writeInteger(ext, QStringLiteral("PrgDDEWait"), e.PrgDDEWait);
    flag("AlwaysOn", e.PrgAlwaysOn);
    str("DDEService", e.PrgDDEService);
    str("DDETopic", e.PrgDDETopic);
    str("DDETitel", e.PrgDDETitel);
    str("DDEItem", e.PrgDDEItem);
    str("DDEOpen", e.PrgDDEOpen);
    str("DDENew", e.PrgDDENew);
    str("DDEQuit", e.PrgDDEQuit);
    str("DDEInsert", e.PrgDDEInsert);
    str("DDESave", e.PrgDDESave);
    str("DDEPrint", e.PrgDDEPrint);
    str("DDEUtil", e.PrgDDEUtil);
    flag("DDEReturn", e.PrgDDEReturn);
    flag("DDEESC", e.PrgDDEESC);
    ini.writeInteger(ext, QStringLiteral("Show"), e.PrgShow);
    flag("ZoomExt", e.PrgZoomExt);
}

// ---------------------------------------------------------------------------
// The desktop's default programs

namespace {

// Returns an invalid type for an unknown extension, so callers need only test isValid(). The file
// "x.pdf" made up for ".pdf" need not exist, because MatchExtension looks at the name alone.
QMimeType mimeTypeOf(const QString &extension)
{
    const QString ext = NormaliseExtension(extension);
    // Rejects both the empty text and a lone ".", which NormaliseExtension lets through.
    if (ext.size() < 2)
        return {};
    QMimeDatabase db;
    // Names of the desktop's globs are mostly lower case; try both spellings.
    QMimeType type = db.mimeTypeForFile(QStringLiteral("x") + ext.toLower(), QMimeDatabase::MatchExtension);
    if (type.isDefault())
        type = db.mimeTypeForFile(QStringLiteral("x") + ext, QMimeDatabase::MatchExtension);
    // Qt reports an unmatched name as the valid default type application/octet-stream. It is
    // turned into an invalid one here, or the search would go on for a program for arbitrary
    // binary data.
    return type.isDefault() ? QMimeType() : type;
}

// The order is the precedence: findDesktopFile takes the first hit, so an entry in the user's own
// data folder wins over a system-wide one with the same ID.
QStringList applicationFolders()
{
    QStringList dirs;
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!home.isEmpty())
        dirs << home + QStringLiteral("/applications");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // An unset and an empty variable are treated alike, with the two standard system folders
    // taking their place.
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &d : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << d + QStringLiteral("/applications");
    return dirs;
}

// A desktop file ID "vendor-app.desktop" may also lie as "vendor/app.desktop".
QString findDesktopFile(const QString &id)
{
    for (const QString &dir : applicationFolders()) {
        QString candidate = dir + QLatin1Char('/') + id;
        if (QFile::exists(candidate))
            return candidate;
        QString rel = id;
        // Each dash is tried alone, starting from the unchanged ID: "a-b-c.desktop" gives
        // "a/b-c.desktop", then "a-b/c.desktop", never "a/b/c.desktop". The condition dash > 0
        // ends the loop when no dash is left and also when the ID begins with one.
        for (qsizetype dash = rel.indexOf(QLatin1Char('-')); dash > 0; dash = rel.indexOf(QLatin1Char('-'), dash + 1)) {
            QString nested = rel;
            nested[dash] = QLatin1Char('/');
            if (QFile::exists(dir + QLatin1Char('/') + nested))
                return dir + QLatin1Char('/') + nested;
        }
    }
    return {};
}

// Returns the first Exec value as it is written, with escapes and field codes still in it;
// DesktopExecToCommand resolves those. An unreadable file and a missing key both give an empty
// string.
QString desktopExecLine(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as those for additional actions, can have Exec keys of their own,
            // so only lines under the main group count.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // Splitting at the first "=" keeps later ones in the value: "Exec=app --mode=x %f" yields
        // "app --mode=x %f". The whole key is compared, so "TryExec" does not match.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == QLatin1String("Exec"))
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

// Blocks the caller until xdg-mime ends, for up to five seconds before it is killed and one more
// to collect it. An empty result stands for a failed start, a timeout, an error exit and no
// default alike.
QString queryDefaultDesktopId(const QString &mimeType)
{
    QProcess p;
    p.setProgram(QStringLiteral("xdg-mime"));
    p.setArguments({QStringLiteral("query"), QStringLiteral("default"), mimeType});
    p.start();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    // Should the answer list several IDs, as in "a.desktop;b.desktop", only the first is used.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().section(QLatin1Char(';'), 0, 0);
}

} // namespace

QString DesktopExecToCommand(const QString &exec)
{
    // Escapes of the desktop file's string type come first.
    QString value;
    // Taking the escaped character with ++i keeps pairs together: in \\s the two backslashes are
    // one pair, so the s after them is plain text and not a space. A single backslash at the end
    // is copied as it is.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            const QChar n = exec.at(++i);
            switch (n.unicode()) {
            case 's': value += QLatin1Char(' '); break;
            case 'n': value += QLatin1Char('\n'); break;
            case 't': value += QLatin1Char('\t'); break;
            case 'r': value += QLatin1Char('\r'); break;
            default:
                // Inside quotes \" \` \$ \\ stay as written for the argument splitter.
                value += QLatin1Char('\\');
                value += n;
            }
            continue;
        }
        value += c;
    }

    QString out;
    bool hasFile = false;
    // Field codes are replaced in a second pass over the unescaped text. "viewer %i -n %U" becomes
    // "viewer  -n %FILE" here and "viewer -n %FILE" once simplified() has closed the gap left by
    // %i. A "%" at the very end is kept.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('%') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar code = value.at(++i);
        switch (code.unicode()) {
        case '%':
            out += QLatin1Char('%');
            break;
        case 'f': case 'F': case 'u': case 'U':
            // Only the first file code yields the placeholder; further ones are dropped, so the
            // file is not passed twice.
            if (!hasFile)
                out += QStringLiteral("%FILE");
            hasFile = true;
            break;
        default:
            break; // %i %c %k and the deprecated codes carry nothing for us
        }
    }
    out = out.simplified();
    if (!hasFile)
        out += QStringLiteral(" %FILE");
    return out;
}

std::optional<QString> DefaultProgramForExtension(const QString &extension)
{
    const QMimeType type = mimeTypeOf(extension);
    if (!type.isValid())
        return std::nullopt;
    // The type's direct parents serve as fallbacks after the type itself, so a special text format
    // can still find the editor set for text/plain. Each candidate costs one run of xdg-mime.
    QStringList candidates{type.name()};
    candidates += type.parentMimeTypes();
    for (const QString &mime : candidates) {
        const QString id = queryDefaultDesktopId(mime);
        if (id.isEmpty())
            continue;
        // A default may name an entry that is not installed in the searched folders. That leads on
        // to the next candidate and does not end the search.
        const QString file = findDesktopFile(id);
        if (file.isEmpty())
            continue;
        const QString exec = desktopExecLine(file);
        if (!exec.isEmpty())
            return DesktopExecToCommand(exec);
    }
    return std::nullopt;
}

QString FileTypeDescription(const QString &extension)
{
    const QMimeType type = mimeTypeOf(extension);
    return type.isValid() ? type.comment() : QString();
}
