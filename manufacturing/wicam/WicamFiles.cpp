/*
 * Reads WiCAM's own text files for the export dialogs: materials, machines and the sheet pool.
 * Paths are derived from the WiCAM drive, and the layout of a material or pool file is chosen by
 * the version in its first line. A missing file, an unset drive or an unknown version ends in an
 * empty list, not in an error.
 */
#include "manufacturing/wicam/WicamFiles.h"

#include "platform/fs/CaseLookup.h"
#include "platform/text/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace zk::wicam {

namespace {

// An empty path and an unreadable file look alike to the callers: no lines.
QStringList linesOf(const QString &path)
{
    if (path.isEmpty())
        return {};
    return zk::text::readTextLines(zk::fs::resolveCase(path)).value_or(QStringList());
}

// Characters `from` to `to` (counted from 1) of a line, trimmed; `to` -1: to the end.
QString columns(const QString &line, int from, int to)
{
    // Columns 24 to 29 become mid(23, 6). A line that ends earlier gives what is there, or an
    // empty text.
    return (to < 0 ? line.mid(from - 1) : line.mid(from - 1, to - from + 1)).trimmed();
}

// Without a WiCAM drive there are no files: a path of its own would be
// looked for wherever the program runs.
QString onDrive(const QString &drive, const char *path)
{
    // The drive is joined as it stands and must end in a slash: "W:/" gives
    // "W:/u/pn/gfiles/Matcfg".
    return drive.isEmpty() ? QString() : drive + QLatin1String(path);
}

} // namespace

QString materialFile(const QString &drive)
{
    return onDrive(drive, "u/pn/gfiles/Matcfg");
}

QString machineFolder(const QString &drive)
{
    return onDrive(drive, "u/pn/Machine/");
}

QString sheetPoolFile(const QString &drive)
{
    return onDrive(drive, "u/pn/gfiles/GMPool");
}

MaterialList readMaterialFile(const QString &path)
{
    MaterialList list;
    const QStringList lines = linesOf(path);
    if (lines.isEmpty())
        return list;
    const QString version = lines.first().trimmed();
    if (version == QLatin1String("3.000")) {
        // This version has two head lines, then one material per line; newLayout stays false.
        for (int i = 2; i < lines.size(); ++i) {
            const QString entry = lines.at(i).trimmed();
            if (!entry.isEmpty())
                list.entries << entry;
        }
        return list;
    }
    int size = 0;
    if (version == QLatin1String("VERSION  1.00"))
        size = 11;
    else if (version == QLatin1String("VERSION  2.00"))
        size = 21;
    else
        return list;
    list.newLayout = true;
    // Records start after the four head lines; one cut short still counts
    // when its eighth line is there.
    for (int start = 4; start + 7 < lines.size(); start += size) {
        const QString a = lines.at(start).trimmed();
        const QString b = lines.at(start + 1).trimmed();
        const QString c = lines.at(start + 7).trimmed();
        // The first field leads the entry because materialNumber reads the number from its first
        // three characters: "12" followed by blanks gives 12.
        const QString text = a + QStringLiteral("  ") + b.rightJustified(10, u' ') + QStringLiteral("  ")
            + c.rightJustified(20, u' ');
        if (!text.trimmed().isEmpty())
            list.entries << text;
    }
    return list;
}

// `newLayout` must come from the same list as the entry, since the number sits at the start in one
// layout and in columns 24 to 29 in the other.
std::optional<int> materialNumber(const QString &entry, bool newLayout)
{
    const QString part = newLayout ? entry.left(3).trimmed() : columns(entry, 24, 29);
    bool ok = false;
    const int n = part.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Returns a list position, not a material number: the first entry containing the text, else the
// first entry, and -1 for an empty list.
int proposedMaterial(const QStringList &entries, const QString &material)
{
    if (entries.isEmpty())
        return -1;
    if (!material.isEmpty())
        for (int i = 0; i < entries.size(); ++i)
            if (entries.at(i).contains(material, Qt::CaseSensitive))
                return i;
    return 0;
}

QStringList readMachines(const QString &folder)
{
    QStringList machines;
    if (folder.isEmpty())
        return machines;
    const QDir dir(zk::fs::resolveCase(folder));
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        if (!name.contains(QLatin1String("machine_")))
            continue;
        // "machine_" has eight characters, so "machine_0012" gives "0012"; "0000" is left out.
        const QString number = name.mid(8);
        if (number.size() != 4 || number == QLatin1String("0000"))
            continue;
        const QStringList lines = linesOf(dir.filePath(name) + QStringLiteral("/config/MACHINE__NAME_.TXT"));
        // The second line of the file supplies the name. Without it the entry is the number and a
        // blank.
        machines << number + u' ' + lines.value(1);
    }
    return machines;
}

QList<SheetFormat> readSheetPool(const QString &path)
{
    QList<SheetFormat> pool;
    const QStringList lines = linesOf(path);
    if (lines.isEmpty())
        return pool;
    const QString version = lines.first().trimmed();
    struct Layout
    {
        // Lines and columns count from 1 within a record; a `to` of -1 runs to the end of the
        // line.
        int size, countLine, countFrom, countTo, sizeLine, xFrom, xTo, yFrom, yTo;
    };
    Layout l{};
    if (version.contains(QLatin1String("5.")))
        l = {31, 27, 40, 46, 29, 14, 24, 26, 36};
    else if (version.contains(QLatin1String("3.")))
        l = {28, 24, 35, 41, 26, 14, 24, 26, 36};
    else if (version.contains(QLatin1String("2.")))
        l = {10, 9, 1, 10, 7, 16, 26, 29, -1};
    else
        return pool;
    for (int start = 1; start < lines.size(); start += l.size) {
        auto line = [&](int n) { return lines.value(start + n - 1); };
        SheetFormat f;
        f.MatName = line(1).trimmed();
        f.Anzahl = columns(line(l.countLine), l.countFrom, l.countTo);
        f.AbX = columns(line(l.sizeLine), l.xFrom, l.xTo);
        f.AbY = columns(line(l.sizeLine), l.yFrom, l.yTo);
        pool << f;
    }
    return pool;
}

} // namespace zk::wicam
