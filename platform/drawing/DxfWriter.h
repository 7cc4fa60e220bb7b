#pragma once
// Writes a Document as ASCII DXF of one of the versions the export offers:
// version number 0 AutoCAD 2.5 (AC1002), 1 2.6 (AC1003), 2 9 (AC1004),
// 3 10 (AC1006), 4 11/12 (AC1009), 5 13 (AC1012), 6 14 (AC1014),
// 7 2000/2002 (AC1015); -1 the version the drawing was read in, capped at 7.
//
// Types a version does not know are written as what it knows: before R13
// LWPOLYLINE becomes POLYLINE with VERTEX records, ELLIPSE and SPLINE become
// polylines through their points, MTEXT becomes one TEXT per line; before R14
// a HATCH becomes its boundary polylines. DIMENSION is written as an INSERT
// of its block, LEADER and multileader as polylines and MTEXT, IMAGE as its
// frame. Text is Windows-1252 with CR LF line ends, characters outside the
// code page as \U+XXXX.

#include <QByteArray>
#include <QSet>
#include <QString>

namespace zk::drawing {

class Document;

struct WriteOptions
{
    int version = 7;
    int precision = 6; // decimal places of numbers
    // When set, top-level entities of other layers are left out (names upper case).
    bool filterLayers = false;
    QSet<QString> layers;
};

// The ACADVER text of a version number ("AC1015" for 7).
QString dxfVersionName(int version);
// Version number 0 to 7 of an ACADVER text; 7 for anything newer, -1 when unknown.
int dxfVersionNumber(const QString &acadver);

QByteArray writeDxf(const Document &doc, const WriteOptions &options);
// Writes atomically; false with a German message in *error on failure.
bool writeDxfFile(const Document &doc, const QString &path, const WriteOptions &options, QString *error = nullptr);

} // namespace zk::drawing
