/*
 * Translates paths between Windows and local form by swapping the longest matching prefix. add()
 * brings both sides of a mapping into a normal form first, and the lookups depend on it: a prefix
 * of two characters is taken for a drive, a longer one for a share. localPath() joins the parts
 * for callers, running a path through the one shared map and then through the lookup that ignores
 * case.
 */
#include "platform/fs/PathMap.h"

#include "platform/fs/CaseLookup.h"

#include <QDir>

#include <algorithm>

namespace zk::fs {

namespace {

QString slashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool isDrive(const QString &p)
{
    return p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter() && p.at(0).unicode() < 128;
}

// Does `path` start with `prefix` so that the prefix ends on a component boundary?
bool hasPrefix(const QString &path, const QString &prefix, Qt::CaseSensitivity cs)
{
    if (!path.startsWith(prefix, cs))
        return false;
    // "/mnt/x" is thus no prefix of "/mnt/xy". A prefix that itself ends in a slash, such as the
    // root folder, needs no further boundary.
    return path.size() == prefix.size() || path.at(prefix.size()) == QLatin1Char('/')
        || prefix.endsWith(QLatin1Char('/'));
}

} // namespace

bool PathMap::isWindowsPath(const QString &path)
{
    return isDrive(path) || path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))
        || path.startsWith(QLatin1String("\\/")) || path.startsWith(QLatin1String("/\\"));
}

QString PathMap::normalisePrefix(const QString &prefix)
{
    QString p = slashes(prefix.trimmed());
    if (p.size() == 1 && p.at(0).isLetter() && p.at(0).unicode() < 128)
        p += QLatin1Char(':');
    while (p.size() > 2 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    // Only a whole drive can be mapped: "x", "x:" and "x:\" all become "X:", while "X:\dir" is
    // refused with an empty text.
    if (isDrive(p))
        return p.size() == 2 || p == p.left(2) + QLatin1Char('/') ? p.left(1).toUpper() + QLatin1Char(':') : QString();
    if (p.startsWith(QLatin1String("//"))) {
        const QStringList parts = p.mid(2).split(QLatin1Char('/'));
        // Server and share at least, and no empty or relative components.
        if (parts.size() < 2)
            return QString();
        for (const QString &part : parts) {
            if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
                return QString();
        }
        return p;
    }
    return QString();
}

bool PathMap::add(const QString &windowsPrefix, const QString &localFolder)
{
    const QString prefix = normalisePrefix(windowsPrefix);
    QString local = slashes(localFolder.trimmed());
    if (prefix.isEmpty() || !QDir::isAbsolutePath(local))
        return false;
    // Cleaning drops a trailing slash, so toLocal can simply append a rest that begins with one.
    // Only the root folder keeps its slash.
    local = QDir::cleanPath(local);
    for (Entry &e : m_entries) {
        // Each prefix is held once whatever its case, so adding it again redirects the existing
        // entry.
        if (e.windowsPrefix.compare(prefix, Qt::CaseInsensitive) == 0) {
            e.localFolder = local;
            return true;
        }
    }
    m_entries.append({prefix, local});
    return true;
}

void PathMap::clear()
{
    m_entries.clear();
}

QString PathMap::toLocal(const QString &path) const
{
    const QString p = slashes(path);
    const Entry *best = nullptr;
    for (const Entry &e : m_entries) {
        const bool drive = e.windowsPrefix.size() == 2;
        // "X:file" (drive-relative) is read as "X:\file".
        const bool match = drive ? p.startsWith(e.windowsPrefix, Qt::CaseInsensitive)
                                 : hasPrefix(p, e.windowsPrefix, Qt::CaseInsensitive);
        // The most specific mapping wins whatever the order of adding: "//srv/cad/old" beats
        // "//srv/cad" for a file below both.
        if (match && (!best || e.windowsPrefix.size() > best->windowsPrefix.size()))
            best = &e;
    }
    if (!best)
        return p;
    // With "X:" mapped to "/mnt/x", "X:\dir\a.dwg" leaves "/dir/a.dwg" here and ends as
    // "/mnt/x/dir/a.dwg".
    QString rest = p.mid(best->windowsPrefix.size());
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    // Joining the root folder and the rest would double the slash, giving "//dir".
    if (best->localFolder == QLatin1String("/"))
        return rest.isEmpty() ? QStringLiteral("/") : rest;
    return best->localFolder + rest;
}

QString PathMap::toWindows(const QString &localPath) const
{
    const QString p = slashes(localPath);
    const Entry *best = nullptr;
    for (const Entry &e : m_entries) {
        // Local names are compared with regard to case, unlike Windows prefixes. When two prefixes
        // share one local folder, the one added first is used, as only a longer folder replaces
        // it.
        if (hasPrefix(p, e.localFolder, Qt::CaseSensitive) && (!best || e.localFolder.size() > best->localFolder.size()))
            best = &e;
    }
    QString result = p;
    if (best) {
        // A mapping of the root folder keeps the whole path as the rest.
        QString rest = best->localFolder == QLatin1String("/") ? p : p.mid(best->localFolder.size());
        // The mapped folder itself becomes "X:\", because a bare "X:" means the current folder on
        // that drive. A share name needs no such ending.
        if (rest.isEmpty() && best->windowsPrefix.size() == 2)
            rest = QStringLiteral("/");
        result = best->windowsPrefix + rest;
    }
    result.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return result;
}

PathMap &pathMap()
{
    static PathMap map;
    return map;
}

QString localPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    return resolveCase(pathMap().toLocal(path));
}

} // namespace zk::fs
