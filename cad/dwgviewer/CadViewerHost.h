#pragma once
// What the DWG/DXF viewer needs from outside: the settings it reads, the
// user's folder, and, when it walks the records of a mask window, that
// window's data set, record folder and linked files. The program fills it
// when "CadViewer öffnen" (or another caller) creates the viewer.

#include <platform/drawing/DwgConverter.h>

#include <QString>
#include <QStringList>
#include <functional>

class BusyState;

namespace zk::cad::viewer {

// The records of the mask window the viewer walks.
class CadViewerRecords
{
public:
    virtual ~CadViewerRecords() = default;
    virtual QString indexField() const = 0;   // IndexFeld; empty when the mask has none
    virtual QString recordFolder() const = 0; // CadPath, ending in "/"
    virtual QString indexValue() const = 0;   // the current record's index value as text
    virtual qint64 recordKey() const = 0;     // ZKID
    virtual int recordCount() const = 0;
    virtual void first() = 0;
    // Move one record; false (and no move) when there is none: the data
    // set reports its beginning or its end.
    virtual bool prior() = 0;
    virtual bool next() = 0;
    virtual bool isFirst() const = 0;
    virtual bool isLast() const = 0;
    virtual bool locate(qint64 key) = 0;
    virtual void setDisplayUpdates(bool on) = 0;
    virtual void clearGridSelection() = 0;
    // The files of the side strip: the group of the focused entry of the
    // mask's linked-files tree, in tree order (full paths); empty without a
    // focused entry.
    virtual QStringList variantFiles() const = 0;
};

struct CadViewerEnvironment
{
    QString userFolder;   // ending in "/"
    QString databaseUser; // names the per-user INI and the hand-over file
    bool backgroundBlack = true; // "Vorschau Hintergrund schwarz"
    QString shxFolder;           // "DWG Fontpfad"
    // DWG to DXF; empty: the shipped converter (node and converter/dwg2dxf.mjs).
    drawing::ConverterCommand dwgReader;
    drawing::ConverterCommand dwgWriter; // DXF to DWG; empty: saving as DWG says it cannot
    drawing::ConverterCommand dwfWriter;
    CadViewerRecords *records = nullptr; // the active mask window, when there is one
    BusyState *busy = nullptr;           // the main window's busy flag
    std::function<void()> refreshMask;   // the main window's refresh of the active mask

    QString userIni() const { return userFolder + databaseUser + QStringLiteral(".Ini"); }
};

} // namespace zk::cad::viewer
