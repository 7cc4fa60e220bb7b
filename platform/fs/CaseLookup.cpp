/*
 * Rebuilds a path component by component from the names that really exist on disk. Each step
 * extends the part resolved so far, and a folder is listed only when the exact name is missing, so
 * paths that are right as given cost little.
 */
#include "platform/fs/CaseLookup.h"

#include <QDir>
#include <QFileInfo>

namespace zk::fs {

namespace {

bool existsNoFollow(const QString &path)
{
    // A dangling symlink still occupies the name.
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

} // namespace

QString resolveCase(const QString &path)
{
    if (path.isEmpty() || existsNoFollow(path))
        return path;

    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'));
    QString current = absolute ? QStringLiteral("/") : QString();
    bool first = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty()) {
            if (i == parts.size() - 1 && i > 0)
                current += QLatin1Char('/'); // keep a trailing slash
            // Empty parts come from a leading or doubled slash; "a//b" continues as "a/b".
            continue;
        }
        const QString join = (first || current.endsWith(QLatin1Char('/'))) ? current : current + QLatin1Char('/');
        first = false;
        const QString candidate = join + part;
        // The listing below leaves out "." and "..", so they are taken over unchecked.
        if (part == QLatin1String(".") || part == QLatin1String("..") || existsNoFollow(candidate)) {
            current = candidate;
            continue;
        }
        const QDir dir(join.isEmpty() ? QStringLiteral(".") : join);
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                QDir::Name);
        QString found;
        for (const QString &name : names) {
            if (name.compare(part, Qt::CaseInsensitive) == 0) {
                found = name;
                break;
            }
        }
        if (found.isEmpty()) {
            // Keep the rest as given.
            QStringList rest = parts.mid(i);
            // With only "/data/abc" present, "/DATA/ABC/New.DWG" becomes "/data/abc/New.DWG":
            // resolved folders keep their real case, the rest its given one.
            return join + rest.join(QLatin1Char('/'));
        }
        current = join + found;
    }
    return current;
}

} // namespace zk::fs
