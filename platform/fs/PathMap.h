#pragma once
#include <QList>
#include <QString>

namespace zk::fs {

// Maps the Windows drive letters and UNC shares found in INI files and records
// ("X:\dir\file", "\\server\share\dir") to local mount points, and back again for
// files written for Windows-side CAM systems. The settings fill the program-wide map
// (pathMap()); like the rest of the program it is used from the main thread only.
class PathMap
{
public:
    struct Entry
    {
        QString windowsPrefix; // normalised: "X:" or "//server/share[/...]"
        QString localFolder;   // absolute, without trailing "/"
    };

    // Adds or replaces a mapping. The prefix is a drive ("X", "X:", "x:\") or a UNC
    // prefix ("\\server\share", "//server/share/sub"); the local folder must be absolute.
    // Returns false (and changes nothing) when either is not of that form.
    bool add(const QString &windowsPrefix, const QString &localFolder);
    void clear();
    QList<Entry> entries() const { return m_entries; }

    // Windows form to local form: backslashes become slashes, and the longest mapped
    // prefix (compared without regard to case, on a component boundary) is replaced by
    // its local folder. An unmapped drive path keeps its "X:/..." form and so never
    // names an existing local file; local paths pass through with slashes.
    QString toLocal(const QString &path) const;

    // Local form to Windows form: the longest local folder that contains the path is
    // replaced by its Windows prefix; all slashes become backslashes.
    QString toWindows(const QString &localPath) const;

    // True when the text starts like a Windows path: a drive letter and a colon, or two
    // leading (back)slashes.
    static bool isWindowsPath(const QString &path);

    // The normalised prefix (see Entry), or an empty text when `prefix` is not a drive
    // or UNC prefix.
    static QString normalisePrefix(const QString &prefix);

private:
    QList<Entry> m_entries;
};

// The program-wide map that the settings fill.
PathMap &pathMap();

// The path as the program uses it: mapped through pathMap() and then looked up
// without regard to case (resolveCase), so "X:\Zeich\4711.DWG" finds ".../zeich/4711.dwg".
QString localPath(const QString &path);

} // namespace zk::fs
