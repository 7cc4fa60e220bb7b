/*
 * Turns DWG files into DXF by starting an outside program, and keeps the results so that an
 * unchanged drawing need not be converted twice. The DwgConverter constructor picks a default
 * command and cache folder; toDxf() then checks the file, looks in the cache, and otherwise lets
 * run() write a temporary file that is renamed into place. argumentsFor() and run() also serve
 * runWriteConverter(), which goes the other way and uses no cache. Two further functions read
 * version marks straight from a file's first bytes and start no program.
 */
#include "DwgConverter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifndef ZALKOR_SOURCE_TREE
#define ZALKOR_SOURCE_TREE ""
#endif

namespace zk::drawing {

namespace {

// The order is the order of preference: dwgConverterScript() takes the first path that passes, so
// an installed script wins over the one in the source tree.
QStringList scriptCandidates()
{
    const QString app = QCoreApplication::applicationDirPath();
    return {
        app + QStringLiteral("/../share/zalkor/converter/dwg2dxf.mjs"),
        app + QStringLiteral("/converter/dwg2dxf.mjs"),
        QStringLiteral(ZALKOR_SOURCE_TREE "/platform/drawing/converter/dwg2dxf.mjs"),
    };
}

bool packagesInstalled(const QFileInfo &script)
{
    return QFileInfo(script.absolutePath() + QStringLiteral("/node_modules")).isDir();
}

// Why no converter is at hand, in words a user can act on.
QString missingConverter(const QString &drawing)
{
    // Node.js is asked for first, because without it installed packages would not help; missing
    // packages come next, and the hint at the settings is left for the rest.
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("Die Zeichnung %1 kann nicht gelesen werden: Für DWG-Zeichnungen ist kein "
                              "Umwandlungsprogramm eingestellt, und das mitgelieferte braucht Node.js, das nicht "
                              "installiert ist.")
            .arg(drawing);
    for (const QString &c : scriptCandidates())
        if (QFileInfo(c).isFile() && !packagesInstalled(QFileInfo(c)))
            return QStringLiteral("Die Zeichnung %1 kann nicht gelesen werden: Dem mitgelieferten "
                                  "DWG-Umwandlungsprogramm %2 fehlen seine npm-Pakete (\"make run\" oder "
                                  "scripts/install-deps.sh richtet sie ein).")
                .arg(drawing, QDir::toNativeSeparators(QFileInfo(c).absolutePath()));
    return QStringLiteral("Die Zeichnung %1 kann nicht gelesen werden: Für DWG-Zeichnungen ist kein "
                          "Umwandlungsprogramm eingestellt (Einstellungen, \"DWG lesen\").")
        .arg(drawing);
}

} // namespace

QString dwgConverterScript()
{
    for (const QString &c : scriptCandidates()) {
        const QFileInfo fi(c);
        // A script without its packages is passed over, so a later candidate that is complete can
        // still be taken.
        if (fi.isFile() && packagesInstalled(fi))
            return fi.canonicalFilePath();
    }
    return {};
}

ConverterCommand defaultDwgConverter()
{
    ConverterCommand c;
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString script = dwgConverterScript();
    if (node.isEmpty() || script.isEmpty())
        return c;
    c.program = node;
    c.arguments = {script, QStringLiteral("%1"), QStringLiteral("%2")};
    return c;
}

ConverterCommand parseConverterCommand(const QString &commandLine)
{
    ConverterCommand c;
    const QStringList words = QProcess::splitCommand(commandLine.trimmed());
    if (words.isEmpty())
        return c;
    c.program = words.front();
    // With a bare program name this list is empty, and argumentsFor() then appends both paths.
    c.arguments = words.mid(1);
    return c;
}

namespace {

// Fills the placeholders, then appends a path whose placeholder occurred nowhere, input before
// output. The arguments {"-q", "%1"} with a.dwg and b.dxf become {"-q", "a.dwg", "b.dxf"}.
QStringList argumentsFor(const ConverterCommand &command, const QString &input, const QString &output)
{
    QStringList args;
    bool in = false, out = false;
    for (QString a : command.arguments) {
        in = in || a.contains(QLatin1String("%1"));
        out = out || a.contains(QLatin1String("%2"));
        // Paths go in whole as one argument each; nothing runs through a shell.
        a.replace(QLatin1String("%1"), input).replace(QLatin1String("%2"), output);
        args << a;
    }
    if (!in)
        args << input;
    if (!out)
        args << output;
    return args;
}

// `shown` is the user's file the messages name.
bool run(const ConverterCommand &command, const QString &input, const QString &output, const QString &shown,
         int timeoutMs, QString *error)
{
    QProcess p;
    p.setProgram(command.program);
    p.setArguments(argumentsFor(command, input, output));
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("Das Umwandlungsprogramm %1 für %2 kann nicht gestartet werden.")
                     .arg(command.program, shown);
        return false;
    }
    // This gives an end of input to a converter that reads its standard input, which could
    // otherwise wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // The short second wait lets the killed process end before p is destroyed.
        p.waitForFinished(2000);
        *error = QStringLiteral("Das Umwandlungsprogramm hat die Zeichnung %1 nicht in der erwarteten Zeit umgewandelt.")
                     .arg(shown);
        return false;
    }
    // An exit code of 0 is not enough: a program that left no output file has failed too.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo(output).isFile()) {
        const QString detail = QString::fromUtf8(p.readAllStandardError()).trimmed().left(500);
        *error = QStringLiteral("Die Zeichnung %1 konnte nicht umgewandelt werden.").arg(shown);
        if (!detail.isEmpty())
            *error += QLatin1Char('\n') + detail;
        return false;
    }
    return true;
}

} // namespace

DwgConverter::DwgConverter() : m_command(defaultDwgConverter())
{
    m_cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (m_cache.isEmpty())
        m_cache = QDir::homePath() + QStringLiteral("/.cache/zalkor");
    m_cache += QStringLiteral("/dwg");
}

ConvertResult DwgConverter::toDxf(const QString &dwgPath)
{
    ConvertResult r;
    const QFileInfo fi(dwgPath);
    if (!fi.isFile()) {
        r.error = QStringLiteral("Die Zeichnung %1 ist nicht vorhanden.").arg(dwgPath);
        return r;
    }
    if (m_command.program.isEmpty()) {
        r.error = missingConverter(dwgPath);
        return r;
    }
    // The key holds path, size and time stamp: a changed file is converted anew.
    const QByteArray key = QCryptographicHash::hash(
        (fi.absoluteFilePath() + QLatin1Char('|') + QString::number(fi.size()) + QLatin1Char('|')
         + QString::number(fi.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') + m_command.program
         + m_command.arguments.join(QLatin1Char(' ')))
            .toUtf8(),
        QCryptographicHash::Sha1).toHex();
    QDir().mkpath(m_cache);
    QFile::setPermissions(m_cache, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The program and its arguments went into the key as well, so after setCommand() with another
    // converter the older result is not picked up.
    const QString target = m_cache + QLatin1Char('/') + QString::fromLatin1(key) + QStringLiteral(".dxf");
    // An empty file does not count as a cached result and is converted again.
    if (QFileInfo(target).isFile() && QFileInfo(target).size() > 0) {
        r.ok = true;
        r.fromCache = true;
        r.dxfPath = target;
        return r;
    }
    // Written beside the target, so that an unfinished conversion does not show up under the
    // cached name and the rename stays within one folder.
    const QString part = target + QStringLiteral(".part.dxf");
    // A leftover from an earlier run must go first, or run() could take it for the output of this
    // one.
    QFile::remove(part);
    if (!run(m_command, fi.absoluteFilePath(), part, dwgPath, m_timeoutMs, &r.error)) {
        QFile::remove(part);
        return r;
    }
    // QFile::rename() does not overwrite, and an empty target may still be there.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        r.error = QStringLiteral("Die umgewandelte Zeichnung kann nicht abgelegt werden (%1).").arg(target);
        return r;
    }
    r.ok = true;
    r.dxfPath = target;
    return r;
}

bool looksLikeDwg(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(6);
    // For "AC1015" the part after "AC1" is "015", read as 15 and accepted. A file shorter than six
    // bytes is refused.
    return head.size() == 6 && head.startsWith("AC1") && head.mid(3).toInt() > 0;
}

int drawingVersionNumber(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QByteArray version;
    const QByteArray head = f.read(6);
    if (head.startsWith("AC1") || head.startsWith("MC0")) {
        version = head;
    } else {
        // DXF: $ACADVER in the header, near the start.
        f.seek(0);
        const QByteArray start = head + f.read(1 << 16);
        const qsizetype at = start.indexOf("$ACADVER");
        if (at < 0)
            return f.size() > 0 ? 4 : -1; // a DXF without version is of release 12 or older
        const QList<QByteArray> lines = start.mid(at).split('\n');
        if (lines.size() < 3)
            return -1;
        version = lines[2].trimmed();
    }
    static const char *const names[] = {"AC1002", "AC1003", "AC1004", "AC1006", "AC1009", "AC1012", "AC1014",
                                        "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"};
    // The position in the table is the result: "AC1009" gives 4, "AC1015" gives 7 and "AC1032"
    // gives 12. Reordering the names would change the numbers.
    for (int i = 0; i < int(std::size(names)); ++i)
        if (version == names[i])
            return i;
    if (version == "AC1001" || version == "AC1008" || version == "AC1007")
        return 4;
    if (version == "AC2.10" || version == "AC1.50" || version == "AC1.40" || version == "MC0.0")
        return 0;
    return -1;
}

bool runWriteConverter(const ConverterCommand &command, const QString &input, const QString &output,
                       const QString &format, QString *error)
{
    // run() writes through its error pointer without asking, so it gets a local string; the
    // caller's pointer may be null.
    QString e;
    if (command.program.isEmpty()) {
        e = QStringLiteral("Zalkor schreibt keine %1-Dateien selbst. Bitte tragen Sie in den Einstellungen ein "
                           "Umwandlungsprogramm für %1 ein.")
                .arg(format);
    } else if (run(command, input, output, output, 120000, &e)) {
        return true;
    }
    if (error)
        *error = e;
    return false;
}

} // namespace zk::drawing
