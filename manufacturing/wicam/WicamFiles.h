#pragma once
// The files of the WiCAM PN4000 installation that the WiCAM exports read, all
// under the WiCAM drive: the material list "u/pn/gfiles/Matcfg", the machine
// folders "u/pn/Machine/machine_NNNN" and the sheet pool "u/pn/gfiles/GMPool".
// A missing or short file gives an empty list, never an error.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zk::wicam {

struct MaterialList
{
    QStringList entries;
    bool newLayout = false; // one of the "VERSION" layouts (HelpKeyword "NEU")
};

// Reads the material file in its layouts "3.000", "VERSION  1.00" and
// "VERSION  2.00" (by its first line, trimmed).
MaterialList readMaterialFile(const QString &path);
// The WiCAM material number of an entry: characters 24 to 29 of a "3.000"
// entry, the first three characters of a "VERSION" entry, trimmed; nullopt
// when that is no integer.
std::optional<int> materialNumber(const QString &entry, bool newLayout);
// The entry proposed for a material: the first entry containing `material`
// (case-sensitive), else the first entry; -1 for an empty list.
int proposedMaterial(const QStringList &entries, const QString &material);

// The machines of the machine folder ("u/pn/Machine/"): for each entry named
// "machine_" and four digits other than "0000", the digits, a blank and the
// second line of its "config/MACHINE__NAME_.TXT" (empty when missing), in
// name order.
QStringList readMachines(const QString &machineFolder);

// One sheet format of the sheet pool (`PNMat`).
struct SheetFormat
{
    QString MatName;
    QString AbX;
    QString AbY;
    QString Anzahl;
    bool operator==(const SheetFormat &) const = default;
};

// Reads the sheet pool in the layout its first line names ("5.", "3." or
// "2.", tried in that order); records with an empty name are kept, as in the
// pool, but offer no choice.
QList<SheetFormat> readSheetPool(const QString &path);

// Local paths of the files under the WiCAM drive (a local folder ending in "/").
QString materialFile(const QString &drive);
QString machineFolder(const QString &drive);
QString sheetPoolFile(const QString &drive);

} // namespace zk::wicam
