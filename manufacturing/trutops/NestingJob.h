#pragma once
// The TruTops nesting job file: an XML object graph of type "NestingJob",
// one element a line, each line indented by one blank per level. Written in
// UTF-8 without byte-order mark and with CR LF line ends, as the file's
// declaration says.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zk::trutops {

// One active nesting row.
struct NestingPartRow
{
    QString datei;    // the drawing's base name
    int anzahl = 0;   // parts to nest
    int prio = 5;
    bool mirror = false;
    bool walzR = false; // keep the rolling direction
    int winkel = 1;     // orientation choice 1..6
    QString fAuftrag;
    QString kunde;
    QString rnr;
};

// One raw sheet row.
struct RawSheetRow
{
    QString material;     // "2500x1250"
    QString materialKurz; // "MF"
    QString abmassX;
    QString abmassY;
    int anzahl = 0;
};

// Everything the job file is written from. Folders and the job path are
// Windows paths, as TruTops reads them.
struct NestingJobData
{
    QString jobPath;      // OriginalFileName
    QString jobNumber;    // BaseSheetName
    QString jobMaterial;  // MapTrumpfMaterial(MaterialThicknessText(...))
    QString thickness;    // the thickness as typed
    QList<NestingPartRow> parts;
    QList<RawSheetRow> sheets;
    bool machineData = true;   // "Maschinendaten übergeben"
    bool materialShort = true; // "Material Kurzbezeichnung verwenden"
    QString cuttingTechnology; // TCTyp: "Laser" or "Stanzen"
    QString control;           // TCControl
    QString machineType;       // TCMachineType
    QString controlName;       // TCControlName
    QString machineName;       // TCMaschname
    QString geoFolder;         // TCGeoDir, ending in "\"
    QString gmtFolder;         // TCGmtDir, ending in "\"
    QString lccFolder;         // TCLCCDir
    // Whether the part's GMT file exists; the part then refers to it instead
    // of its GEO file.
    std::function<bool(const QString &datei)> gmtExists;
};

// The writers, in the order the job file needs them; all append lines to one
// list and share the object counter (the root is 10000, each further object
// the next number).
void TruTopsJobHeader(QStringList &lines, const QString &jobPath);
void TruTopsNestingParts(QStringList &lines, int &counter, const NestingJobData &job, const NestingPartRow &row,
                         int position);
void TruTopsCloseRefcol(QStringList &lines);
void TruTopsNestingVariants(QStringList &lines, int &counter, const NestingJobData &job);
void TruTopsJobMaterial(QStringList &lines, int &counter, const NestingJobData &job);

// The whole file as its bytes.
QByteArray nestingJobBytes(const NestingJobData &job);

// Writes the file under a temporary name in its folder and renames it, so a
// reader never sees half a job.
[[nodiscard]] bool writeNestingJob(const QString &path, const NestingJobData &job, QString *error = nullptr);

// The client name of a customer: letters, digits and "_" only
// ("Müller & Söhne" -> "Mueller_Soehne").
QString clientName(const QString &customer);

} // namespace zk::trutops
