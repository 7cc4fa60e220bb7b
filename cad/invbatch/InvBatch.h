#pragma once
// The Inventor batch: a chosen set of Inventor steps over the files of one
// document type (.ipt, .iam or .idw) of every marked record, in the shared
// progress window with "Abbruch".

#include "masks/recordfiles/RecordFileScan.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace zk::ini {
class IniFile;
}

namespace zk::cad::invbatch {

// The dialog's choices, section [INVBatch] of the settings file.
struct InvBatchOptions
{
    int ext = 2; // rgExt: 0 ".ipt", 1 ".iam", 2 ".idw"
    bool propertiesExt = false;
    bool idwReferenz = false;
    bool inventorPrint = false;
    bool thumbnail = false;
    int align = 0;      // rbAlign: 0 unchanged, 1..4 the isometric views
    int resolution = 1; // cmbResolution: 800x600, 1024x768, 1920x1200, 3840x2400
    bool removeBackground = false;
    bool inventorSave = false;
    bool pdfSave = false;

    QString extension() const; // ".ipt", ".iam", ".idw"
    // The drawing-reference step runs only for drawings, whatever its check.
    bool referenceStep() const { return idwReferenz && ext == 2; }

    static InvBatchOptions read(const zk::ini::IniFile &ini);
    void write(zk::ini::IniFile &ini) const;
};

// Picture size of a resolution index; an unknown index gives the default's.
QSize previewSize(int resolution);
// Camera orientation of an alignment index; 0 for "nicht ausrichten" or unknown.
int viewOrientation(int align);

// The files of one record the batch works on, in tree order: the first node
// of the extension (compared in upper case) with its variants, and the nodes
// after it while they have the extension too.
QStringList batchFiles(const QList<zk::masks::recordfiles::FileNode> &nodes, const QString &extension);

// What the batch asks of the program around it: the marked records of the
// active mask and their files, the hand-over file and the drawing-reference
// command.
class InvBatchHost
{
public:
    virtual ~InvBatchHost();
    // Keys of the marked data rows in the grid's order of marking.
    virtual QList<qint64> markedKeys() = 0;
    // Makes the record current (the mask shows it and its files); false when
    // the mask does not hold it any more.
    virtual bool focusRecord(qint64 key) = 0;
    // The linked files of the current record.
    virtual QList<zk::masks::recordfiles::FileNode> recordFiles() = 0;
    // Writes the hand-over file of the current record; false when it failed
    // (the user has been told).
    virtual bool writeHandOver() = 0;
    virtual QString handOverFile() const = 0;
    // The main window's drawing-reference command on the active document.
    virtual void replaceDrawingReferences() = 0;
    virtual bool preview() const = 0;
    virtual void setPreview(bool on) = 0;
};

// The companion program that applies a hand-over file to a file:
// "ZKInventor.exe" in the common folder, used when it exists.
QString companionProgram(const QString &commonFolder);
// Its arguments for one file: /P, the file, the hand-over file.
QStringList companionArguments(const QString &file, const QString &handOverFile);

// Runs the batch. True when it ended without error (also after "Abbruch"):
// only then may the settings be written. An error of Inventor or of the
// companion's start ends it and has been shown.
bool runInvBatch(QWidget *parent, InvBatchHost &host, const InvBatchOptions &options, const QString &companion);

} // namespace zk::cad::invbatch
