#pragma once
// The files WiCAM PN4000 runs unattended: the script "Zalkor.scr", the part
// loop "Zalkor_Parts.lop" and the nesting loop "Zalkor_Nest.lop", as lines
// (the callers write them in Windows-1252 with CR LF). Keys stand padded so
// that "=" keeps its column; values follow as they are, with CR and LF made
// blanks so that no value can start a line of its own.

#include <QList>
#include <QString>
#include <QStringList>

namespace zk::wicam {

inline const QString kScriptFile = QStringLiteral("Zalkor.scr");
inline const QString kPartLoopFile = QStringLiteral("Zalkor_Parts.lop");
inline const QString kNestLoopFile = QStringLiteral("Zalkor_Nest.lop");

// What the blocks take from the dialog and the settings.
struct LoopSettings
{
    QString machineEntry;   // the dialog's machine entry ("0007 TruPunch 5000")
    int materialNumber = 0; // the chosen material's WiCAM number
    QString thickness;      // the dialog's sheet thickness text
    QString inputFormat;    // PNInputFormat; empty: the file format
    int archiveNumber = -1; // the archive chosen in the settings; -1: none
};

// `WicamWriteScript`: line 1 "START_3D" or "START_2D", line 2 the loop file
// (its path as WiCAM on Windows sees it).
QStringList scriptLines(bool threeD, const QString &loopFileWindows);

// The part loop's four header lines.
QStringList partLoopHeader();

struct PartBlock
{
    QString geometryFolder; // the record folder as WiCAM sees it (ending in "\")
    QString partName;
    QString machineNumber;  // the first four characters of the machine entry
    QString fileFormat;
    QString layer;
    QString rotation;
    QString preAngle;
    QString partMenu;       // "Stanzen" or anything else
    bool machining = true;
};

// Whether a file format gets the 2D block (DWG or DXF in any letter case).
bool is2DFormat(const QString &fileFormat);
// `WicamAppend2DPart`, which hands 3D formats to `WicamAppend3DPart`.
QStringList partBlock(const PartBlock &part, const LoopSettings &settings);

struct NestingHead
{
    QString jobNumber;
    QString project;
    QString customer;
};
// The nesting loop's header and nesting block.
QStringList nestingHead(const NestingHead &head, const LoopSettings &settings);

struct OrderRow
{
    QString Datei, FAuftrag, APos, RNR, Auftrag, Anzahl, AnzahlMax, Rotation, Mirror;
};
// `WicamAppendOrders`: the order block numbered `order` (at least three digits).
QStringList orderBlock(int order, const OrderRow &row, const LoopSettings &settings);

struct SheetRow
{
    QString Material, AbmassX, AbmassY, Anzahl;
};
// The sheet list and the nesting call that close the nesting loop.
QStringList nestingTail(const QList<SheetRow> &sheets);

} // namespace zk::wicam
