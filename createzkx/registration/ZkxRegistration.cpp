/*
 * Turns a folder name into a file type registration in one chain of steps, run by
 * registerZkxType(). It checks the program, writes the registry values, then the MIME package and
 * its database, then the desktop entry, and finally makes that entry the default. The first
 * failing step ends the chain, and the message in *error comes from the step itself or from the
 * helpers writeFile() and runTool(). The order matters, because each desktop tool works on files
 * written just before it.
 */
#include "createzkx/registration/ZkxRegistration.h"

#include "platform/sys/Registry.h"
#include "platform/text/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zk::createzkx {

namespace {

const QString kProgram = QStringLiteral("Zalkor");
const QString kClasses = QStringLiteral("Software\\Classes\\");

// An empty XDG_DATA_HOME counts like an unset one and leads to the folder below the home
// directory.
QString dataHome()
{
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : set;
}

// Runs a helper program of the desktop; false with its output when it fails.
bool runTool(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess p;
    // Merges error output into standard output, so the readAll() below also returns what the tool
    // wrote to stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("Das Programm \"%1\" kann nicht gestartet werden.").arg(program);
        return false;
    }
    // Covers three failures: no end within 60 seconds, a crash, and a non-zero exit code. A tool
    // still running at that point is killed when p is destroyed.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("Das Programm \"%1\" meldet einen Fehler: %2")
                     .arg(program, QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    return true;
}

bool writeFile(const QString &path, const QString &text, QString *error)
{
    QString why;
    // The folder is created first. If that already fails, nothing is written and "why" stays
    // empty, so the message ends after the path.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())
        || !zk::text::writeTextFile(path, text, zk::text::Encoding::Utf8, zk::text::LineEnd::Lf, &why)) {
        *error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden. %2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace

QString withTrailingSeparator(const QString &folder)
{
    // Empty input stays empty instead of becoming "/", the root folder; registerZkxType() depends
    // on this to reject it. " /opt/zalkor " becomes "/opt/zalkor/".
    const QString trimmed = folder.trimmed();
    if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char('/')))
        return trimmed;
    return trimmed + QLatin1Char('/');
}

QString defaultZalkorFolder()
{
    return withTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString desktopExec(const QString &folder)
{
    // A quoted argument escapes '"', '`', '$' and '\' with a backslash; the
    // key's value then escapes every backslash once more, and '%' is doubled.
    QString quoted;
    for (const QChar c : withTrailingSeparator(folder) + kProgram) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // The two replacements must follow the loop, since they also have to double the backslashes it
    // added. A folder "/opt/a$b" first becomes "/opt/a\$b/Zalkor" and then "/opt/a\\$b/Zalkor".
    // The "%f" is appended afterwards, so its percent sign stays single and remains a field code.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QStringLiteral("\" OPEN %f");
}

QList<QPair<QString, QString>> registryValues(const QString &folder)
{
    const QString program = QDir::toNativeSeparators(withTrailingSeparator(folder) + kProgram);
    return {
        {kClasses + QStringLiteral(".zkx"), QStringLiteral("Zalkor.Dataset")},
        {kClasses + QStringLiteral("Zalkor.Dataset\\DefaultIcon"), QLatin1Char('"') + program + QStringLiteral("\",0")},
        {kClasses + QStringLiteral("Zalkor.Dataset\\Shell\\open\\command"), QLatin1Char('"') + program + QLatin1Char('"')},
        {kClasses + QStringLiteral("Zalkor.Dataset\\Shell\\open\\ddeexec"), QStringLiteral("open %1")},
        {kClasses + QStringLiteral("Zalkor.Dataset\\Shell\\open\\ddeexec\\application"), QStringLiteral("Zalkor")},
        {kClasses + QStringLiteral("Zalkor.Dataset\\Shell\\open\\ddeexec\\topic"), QStringLiteral("ZKSystem")},
    };
}

bool registerZkxType(const QString &typed, QString *error)
{
    const QString folder = withTrailingSeparator(typed);
    const QFileInfo program(folder + kProgram);
    // The empty folder is tested on its own because the path would then be just "Zalkor", looked
    // up in the current directory.
    if (folder.isEmpty() || !program.isFile() || !program.isExecutable()) {
        *error = QStringLiteral("Im Ordner \"%1\" gibt es kein Programm Zalkor.").arg(typed.trimmed());
        return false;
    }
    // The type's entries, as the shell of the program's first home keeps them.
    for (const auto &[key, value] : registryValues(folder)) {
        if (!WriteRegString(RegRoot::CurrentUser, key, QString(), value)) {
            *error = QStringLiteral("Der Schlüssel \"%1\" kann nicht geschrieben werden.").arg(key);
            return false;
        }
    }
    const QString data = dataHome();
    const QString mimeFile = data + QStringLiteral("/mime/packages/zalkor-zkx.xml");
    // The type name is spelled out here and in the desktop entry below; both must stay equal to
    // kMimeType, which xdg-mime receives.
    const QString mime = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-zkx\">\n"
        "    <comment>Zalkor Datensatz-Verknüpfung</comment>\n"
        "    <glob pattern=\"*.zkx\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n");
    if (!writeFile(mimeFile, mime, error))
        return false;
    // Rebuilds the database from the packages folder, so the XML file has to be in place already.
    if (!runTool(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")}, error))
        return false;
    // A single arg() call does not scan the text it inserts, so the "%f" and "%%" from
    // desktopExec() arrive unchanged.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Zalkor\n"
                                         "Comment=Datensatz-Verknüpfung in Zalkor öffnen\n"
                                         "Exec=%1\n"
                                         "MimeType=application/x-zkx;\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n")
                              .arg(desktopExec(folder));
    if (!writeFile(data + QStringLiteral("/applications/") + kDesktopEntry, entry, error))
        return false;
    // Comes last because it refers to the entry by file name only.
    return runTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), kDesktopEntry, kMimeType}, error);
}

} // namespace zk::createzkx
