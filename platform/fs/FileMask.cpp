/*
 * Matches names against Windows-style masks and lists folders. matchesFileMask folds case and
 * tries the plain pattern first, then the two special endings ".*" and "."; entriesMatching
 * applies it to each entry of a folder. fileNamesIn stands apart and reads the folder directly,
 * without a mask.
 */
#include "platform/fs/FileMask.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

namespace zk::fs {

namespace {

// name[i..] against mask[j..], by dynamic programming over both positions.
bool plainMatch(const QString &name, const QString &mask)
{
    const qsizetype n = name.size();
    const qsizetype m = mask.size();
    // row[i] = name[i..] matches mask[j..] for the current j, computed from j = m down.
    std::vector<char> next(static_cast<size_t>(n + 1), 0);
    std::vector<char> row(static_cast<size_t>(n + 1), 0);
    // Past the end of the mask only the empty rest of the name matches.
    next[static_cast<size_t>(n)] = 1;
    for (qsizetype j = m - 1; j >= 0; --j) {
        const QChar c = mask.at(j);
        // Runs downwards because "*" reads row[i + 1], which must already belong to this mask
        // position.
        for (qsizetype i = n; i >= 0; --i) {
            const auto ui = static_cast<size_t>(i);
            bool r = false;
            if (c == QLatin1Char('*')) {
                // The star either ends here (next[i]) or takes one more character and stays (row[i
                // + 1]).
                r = next[ui] || (i < n && row[ui + 1]);
            } else if (c == QLatin1Char('?')) {
                // One character, or none where the name ends or its extension begins.
                r = (i < n && next[ui + 1]) || ((i == n || name.at(i) == QLatin1Char('.')) && next[ui]);
            } else {
                r = i < n && name.at(i) == c && next[ui + 1];
            }
            row[ui] = r ? 1 : 0;
        }
        std::swap(row, next);
    }
    // The last swap left the row for j = 0 in next; entry 0 stands for the whole name against the
    // whole mask.
    return next[0] != 0;
}

} // namespace

bool matchesFileMask(const QString &name, const QString &mask)
{
    const QString n = name.toCaseFolded();
    const QString m = mask.toCaseFolded();
    if (m.isEmpty())
        return false;
    if (plainMatch(n, m))
        return true;
    // "4711.*" fails on "4711" above for lack of a dot; without its last two characters it
    // matches.
    if (m.endsWith(QLatin1String(".*")))
        return plainMatch(n, m.chopped(2));
    // "*." is tried as "*", but only on names without a dot, so "a.txt" stays out.
    if (m.endsWith(QLatin1Char('.')) && m != QLatin1String(".") && m != QLatin1String(".."))
        return !n.contains(QLatin1Char('.')) && plainMatch(n, m.chopped(1));
    return false;
}

bool hasWildcards(const QString &text)
{
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

QStringList entriesMatching(const QString &folder, const QString &mask)
{
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList result;
    for (const QString &name : names) {
        if (matchesFileMask(name, mask))
            result.append(name);
    }
    return result;
}

QStringList fileNamesIn(const QString &folder)
{
    QStringList names;
    const QByteArray local = QFile::encodeName(folder);
    DIR *dir = ::opendir(local.constData());
    if (!dir)
        return names;
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        bool file = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // what the entry stands for: a link is a file when its target is
            struct stat info;
            // Flag 0 makes fstatat follow links; a dangling link fails and is left out.
            file = ::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (file)
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    // readdir returns entries in no particular order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace zk::fs
