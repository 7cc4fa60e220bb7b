#include "manufacturing/ncprograms/NcPrograms.h"

#include "core/settings/SettingsStore.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/FileMask.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace zk::nc {

namespace {

QString withSlash(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString folderOf(const QString &file)
{
    return file.left(file.lastIndexOf(QLatin1Char('/')) + 1);
}

QString baseOf(const QString &file)
{
    const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool sameFolder(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

// The names of a folder in upper case, mapped to their own spelling; only
// those that begin with `prefix` (without regard to case). One pass over the
// folder serves all 27 variants, however many files it holds.
QHash<QString, QString> namesBeginningWith(const QString &folder, const QString &prefix)
{
    QHash<QString, QString> names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    const QString upperPrefix = prefix.toUpper();
    // Most names of a full folder belong to other drawings: an ASCII prefix is
    // compared on the raw bytes before anything is decoded.
    const QByteArray rawPrefix = QFile::encodeName(prefix);
    const bool ascii = std::all_of(rawPrefix.begin(), rawPrefix.end(), [](char c) { return uchar(c) < 0x80; });
    while (const dirent *entry = ::readdir(dir)) {
        if (ascii && ::strncasecmp(entry->d_name, rawPrefix.constData(), size_t(rawPrefix.size())) != 0)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (name.size() < prefix.size() || !name.startsWith(upperPrefix, Qt::CaseInsensitive))
            continue;
        const QString upper = name.toUpper();
        // Two spellings of one name: the first in name order counts, as the
        // case-insensitive look-up of the file helpers takes it.
        auto it = names.find(upper);
        if (it == names.end() || name < it.value())
            names.insert(upper, name);
    }
    ::closedir(dir);
    return names;
}

// namesBeginningWith() kept per folder and prefix while the folder's change
// time stays: a file made, removed or renamed in it changes that time, so a
// window listing the same drawing again reads no folder twice (a folder of
// thousands of programs costs a millisecond to read).
QHash<QString, QString> cachedNamesBeginningWith(const QString &folder, const QString &prefix)
{
    struct Entry
    {
        qint64 mtime = -1;
        qint64 ctime = -1;
        QHash<QString, QString> names;
    };
    static QMutex mutex;
    static QHash<QString, Entry> cache;
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    const qint64 mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const qint64 ctime = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    const QString key = folder + QChar(0) + prefix.toUpper();
    // A folder changed within the last seconds may change again within the
    // same tick of a coarse clock (network shares): it is read anew.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    const bool settled = now - std::max(mtime, ctime) > 2000000000LL;
    QMutexLocker lock(&mutex);
    auto it = cache.find(key);
    if (settled && it != cache.end() && it->mtime == mtime && it->ctime == ctime)
        return it->names;
    if (cache.size() > 256)
        cache.clear();
    Entry entry{mtime, ctime, namesBeginningWith(folder, prefix)};
    cache.insert(key, entry);
    return entry.names;
}

// The files of the folder with the base name and one of the extensions
// (any extension when the list is empty).
QStringList filesWithBase(const QString &folder, const QString &base, const QStringList &extensions)
{
    QStringList out;
    if (!zk::fs::isSafeFileNameComponent(base))
        return out;
    for (const QString &name : zk::fs::entriesMatching(folder, base + QStringLiteral(".*"))) {
        const QString path = folder + name;
        if (QFileInfo(path).isDir())
            continue;
        if (!extensions.isEmpty()) {
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const QString ext = dot < 0 ? QString() : name.mid(dot);
            if (!extensions.contains(ext, Qt::CaseInsensitive))
                continue;
        }
        out << path;
    }
    return out;
}

// The extensions a delete may take in the record folder.
QStringList programExtensions(const Machine &machine)
{
    QStringList out;
    for (const QString &ext : {machine.settings.programExt, machine.settings.erpExt, machine.settings.listExt,
                               QStringLiteral(".TOL")})
        if (!ext.isEmpty())
            out << ext;
    return out;
}

} // namespace

QList<Machine> readMachines(const SettingsStore &store)
{
    QList<Machine> out;
    for (const QString &name : store.settings().ncMachines) {
        if (name.trimmed().isEmpty())
            continue;
        // the NC program window reads a missing "NCEsc" as off
        Machine m{name.trimmed(), store.ncMachine(name.trimmed(), false)};
        for (QString *ext : {&m.settings.programExt, &m.settings.erpExt, &m.settings.listExt})
            *ext = ext->left(4);
        out << m;
    }
    return out;
}

const QStringList &variantLetters()
{
    static const QStringList letters = [] {
        QStringList l{QString()};
        for (char c = 'A'; c <= 'Z'; ++c)
            l << QString(QLatin1Char(c));
        return l;
    }();
    return letters;
}

bool Drawing::isUsable() const
{
    return zk::fs::isSafeFileNameComponent(baseName);
}

QString programFolder(const Machine &machine, const Drawing &drawing, const FolderExpander &expand)
{
    QString folder;
    if (machine.settings.autoFolder)
        folder = withSlash(drawing.recordFolder) + machine.name;
    else
        folder = expand ? expand(machine.settings.ncFolder, drawing.baseName) : machine.settings.ncFolder;
    if (folder.isEmpty())
        return folder;
    // A template such as "%CADPATH\NC" doubles the separator its folder brings.
    return withSlash(QDir::cleanPath(zk::fs::localPath(folder)));
}

QString programFileName(const Drawing &drawing, const QString &letter, const Machine &machine)
{
    return (drawing.baseName + letter + machine.settings.programExt).toUpper();
}

QList<Variant> scanVariants(const QString &folder, const Drawing &drawing, const Machine &machine)
{
    QList<Variant> out;
    const bool folderThere = !folder.isEmpty() && QFileInfo(folder).isDir();
    const QHash<QString, QString> names =
        folderThere && drawing.isUsable() ? cachedNamesBeginningWith(folder, drawing.baseName)
                                          : QHash<QString, QString>{};
    for (const QString &letter : variantLetters()) {
        Variant v;
        v.letter = letter;
        const QString name = programFileName(drawing, letter, machine);
        const auto it = names.find(name);
        v.file = folder + (it == names.end() ? name : it.value());
        if (!drawing.isUsable())
            v.access = zk::fs::InvalidName;
        else if (!folderThere)
            v.access = zk::fs::PathNotFound;
        else if (it == names.end())
            v.access = zk::fs::FileNotFound;
        else
            v.access = zk::fs::fileAccessCode(v.file);
        out << v;
    }
    return out;
}

QList<Program> findPrograms(const QList<Machine> &machines, const Drawing &drawing, const FolderExpander &expand)
{
    QList<Program> out;
    if (!drawing.isUsable())
        return out;
    for (int m = 0; m < machines.size(); ++m) {
        const QString folder = programFolder(machines.at(m), drawing, expand);
        for (const Variant &v : scanVariants(folder, drawing, machines.at(m)))
            if (v.exists())
                out << Program{m, v.file, v.access == zk::fs::FileInUse};
    }
    return out;
}

QStringList filesOfProgram(const QString &program, const Machine &machine, const Drawing &drawing)
{
    const QString folder = folderOf(program);
    const bool recordFolder = sameFolder(folder, zk::fs::localPath(drawing.recordFolder));
    return filesWithBase(folder, baseOf(program), recordFolder ? programExtensions(machine) : QStringList{});
}

QStringList filesOfAllVariants(const QString &program, const Machine &machine, const Drawing &drawing)
{
    QStringList out;
    if (!drawing.isUsable())
        return out;
    const QString folder = folderOf(program);
    for (const QString &letter : variantLetters())
        out << filesOfProgram(folder + drawing.baseName + letter + machine.settings.programExt, machine, drawing);
    out.removeDuplicates();
    return out;
}

QStringList deleteFiles(const QStringList &files)
{
    QStringList failed;
    for (const QString &file : files)
        if (!QFile::remove(file))
            failed << file;
    return failed;
}

bool copyToNewFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        ok = !chunk.isEmpty() || in.atEnd();
        ok = ok && out.write(chunk) == chunk.size();
    }
    ok = ok && in.error() == QFileDevice::NoError && out.flush();
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        out.remove();
        return false;
    }
    out.setPermissions(in.permissions());
    return true;
}

QString companionFile(const QString &file)
{
    return folderOf(file) + baseOf(file) + QStringLiteral(".TOL");
}

} // namespace zk::nc
