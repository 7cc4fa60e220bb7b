/*
 * Builds the nesting job as a list of indented XML lines and turns it into bytes at the end.
 * nestingJobBytes calls the section writers in file order, and they share the list and one object
 * counter, so the order of calls fixes both the nesting and the object numbers. Inside a section,
 * Writer objects stand for the open levels. The root element and the part list span several
 * functions: one function opens them with a plain line and another closes them, so no section can
 * be left out or moved alone.
 */
#include "manufacturing/trutops/NestingJob.h"

#include "platform/fs/FileNames.h"
#include "platform/text/TextFile.h"

namespace zk::trutops {

namespace {

// Goes through the value once, character by character, so the "&" of an inserted "&lt;" is not
// escaped again: "a<b&c" gives "a&lt;b&amp;c". An apostrophe may stay, because the attributes are
// written in double quotes.
QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// Appends lines at one indentation level; objects and references open a
// deeper level for what they hold.
class Writer
{
public:
    // Keeps a reference to the caller's list, so the list must outlive the writer and its nested
    // writers, which all append to the same one. The level is the number of blanks before each
    // line.
    Writer(QStringList &lines, int level)
        : m_lines(lines)
        , m_level(level)
    {
    }

    void property(const char *kind, const QString &name, const QString &value)
    {
        // The three texts go in with one arg() call, so a "%1" or "%2" inside a value is kept as
        // text and not taken for a placeholder. The name is not escaped and must be fit for XML as
        // it stands.
        line(QStringLiteral("<%1 name=\"%2\" value=\"%3\"/>").arg(QLatin1String(kind), name, escaped(value)));
    }
    void longValue(const QString &name, const QString &value) { property("long", name, value); }
    void longValue(const QString &name, int value) { property("long", name, QString::number(value)); }
    void doubleValue(const QString &name, const QString &value) { property("double", name, value); }
    void boolValue(const QString &name, bool value)
    {
        property("bool", name, value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void text(const QString &name, const QString &value) { property("UnicodeString", name, value); }
    void enumValue(const QString &name, const QString &value, const QString &type = {})
    {
        // Without a type the name serves as the type too: GrainDirection is written with
        // type="GrainDirection", while Mirror has to pass "MirrorMode".
        line(QStringLiteral("<enum name=\"%1\" type=\"%2\" value=\"%3\"/>")
                 .arg(name, type.isEmpty() ? name : type, escaped(value)));
    }

    // "<class oid=.. type=..>" with the next object number; close with end().
    Writer object(int &counter, const QString &type)
    {
        // Counted up before use: with the counter at the root's 10000, the first object gets
        // 10001, and the counter then holds the last number given out.
        ++counter;
        line(QStringLiteral("<class oid=\"%1\" type=\"%2\">").arg(counter).arg(type));
        // The closing tag is kept by this writer, not by the one returned. end() must therefore be
        // called on the writer that opened the element, which also puts the closing tag at the
        // same indentation as the opening one.
        m_closers << QStringLiteral("</class>");
        return Writer(m_lines, m_level + 1);
    }
    // Opens a property that holds objects: "refcol" for a list of them, "ref" for a single one. It
    // takes no object number; as with object(), the contents go through the returned writer and
    // the closing through this one.
    Writer ref(const QString &name, bool list)
    {
        const QString tag = list ? QStringLiteral("refcol") : QStringLiteral("ref");
        line(QStringLiteral("<%1 name=\"%2\">").arg(tag, name));
        m_closers << QStringLiteral("</%1>").arg(tag);
        return Writer(m_lines, m_level + 1);
    }
    // Closes the element this writer opened last. Each object() or ref() needs exactly one end(),
    // after its contents are complete; a call with nothing open would take from an empty list,
    // which Qt does not allow.
    void end() { line(m_closers.takeLast()); }

    void line(const QString &text) { m_lines << QString(m_level, QLatin1Char(' ')) + text; }

private:
    QStringList &m_lines;
    int m_level;
    QStringList m_closers;
};

// Each pair is the extent in degrees and the start angle of one range. Choice 2 gives a single
// range of 360 degrees from 0, choice 3 four ranges of 0 degrees starting at 0, 90, 180 and 270. A
// number outside 1 to 6 gives no range, and the list of orientations is then written empty.
QList<std::pair<int, int>> orientations(int winkel)
{
    switch (winkel) {
    case 1: return {{0, 0}};
    case 2: return {{360, 0}};
    case 3: return {{0, 0}, {0, 90}, {0, 180}, {0, 270}};
    case 4: return {{0, 0}, {0, 180}};
    case 5: return {{0, 90}, {0, 270}};
    case 6: return {{0, 0}, {0, 90}};
    default: return {};
    }
}

} // namespace

QString clientName(const QString &customer)
{
    return MakeAsciiFileName(customer);
}

// Leaves two elements open: the root "class", which TruTopsJobMaterial closes, and the part list,
// which TruTopsCloseRefcol closes. The parts must follow directly.
void TruTopsJobHeader(QStringList &lines, const QString &jobPath)
{
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")
          << QStringLiteral("<class file-format-version=\"1\" oid=\"10000\" type=\"NestingJob\">");
    Writer root(lines, 1);
    root.longValue(QStringLiteral("JobVersion"), 3);
    root.boolValue(QStringLiteral("EnableSkeletonSeparation"), true);
    root.text(QStringLiteral("OriginalFileName"), jobPath);
    // Written as a plain line instead of through ref(), because the closing tag would be kept in
    // this local writer and be lost when the function returns.
    root.line(QStringLiteral("<refcol name=\"NestingPartList\">"));
}

// Appends one part with its client, orientations and component, and moves the counter on by one
// for each object. With orientation choice 1 and the counter at 10000, the part is 10001, its
// client 10002, the one angle range 10003 and the component 10004; choice 3 uses seven numbers
// instead of four.
void TruTopsNestingParts(QStringList &lines, int &counter, const NestingJobData &job, const NestingPartRow &row,
                         int position)
{
    // Level 2 fits the two elements the header left open: the root at level 0 and the part list at
    // level 1.
    Writer list(lines, 2);
    Writer part = list.object(counter, QStringLiteral("NestingPart"));
    part.boolValue(QStringLiteral("IgnoreMachining"), false);
    part.text(QStringLiteral("Material"), QString());
    part.enumValue(QStringLiteral("Mirror"), row.mirror ? QStringLiteral("Yes") : QStringLiteral("No"),
                   QStringLiteral("MirrorMode"));
    part.boolValue(QStringLiteral("EnableGridFitting"), false);
    part.boolValue(QStringLiteral("ProcessingCanOverlap"), false);
    part.longValue(QStringLiteral("NumberOfSampleParts"), 0);
    part.longValue(QStringLiteral("CommonCutNumberOfPartsY"), 0);
    part.longValue(QStringLiteral("CommonCutNumberOfPartsX"), 0);
    part.boolValue(QStringLiteral("CommonCutSuitable"), false);
    part.longValue(QStringLiteral("Priority"), row.prio);
    {
        Writer clients = part.ref(QStringLiteral("ClientList"), true);
        Writer client = clients.object(counter, QStringLiteral("Client"));
        // Maximum and minimum take the same count, here for the client and below for the whole
        // part, so the two places must change together.
        client.longValue(QStringLiteral("NumberOfPartsMax"), row.anzahl);
        client.longValue(QStringLiteral("NumberOfPartsMin"), row.anzahl);
        client.text(QStringLiteral("OrderNumber"), row.fAuftrag);
        client.text(QStringLiteral("Name"), clientName(row.kunde));
        client.text(QStringLiteral("Comment"), QStringLiteral("0"));
        client.longValue(QStringLiteral("ID"), 1);
        // The first call closes the client object, the second the list around it. Swapped, they
        // would write the closing tags in the wrong order.
        clients.end();
        part.end();
    }
    part.doubleValue(QStringLiteral("RotateAngleIncrement"), QStringLiteral("90"));
    part.enumValue(QStringLiteral("EnableRotating"), QStringLiteral("No"), QStringLiteral("Rotating"));
    part.boolValue(QStringLiteral("RotateToGrainDirection"), row.walzR);
    {
        Writer allowed = part.ref(QStringLiteral("AllowedOrientations"), true);
        for (const auto &[degrees, start] : orientations(row.winkel)) {
            Writer range = allowed.object(counter, QStringLiteral("PartAngleRange"));
            range.longValue(QStringLiteral("Priority"), 1);
            range.doubleValue(QStringLiteral("Degrees"), QString::number(degrees));
            range.doubleValue(QStringLiteral("Start"), QString::number(start));
            allowed.end();
        }
        part.end();
    }
    part.boolValue(QStringLiteral("MiniNest"), false);
    part.text(QStringLiteral("MachineCycleNumber"), QString());
    part.longValue(QStringLiteral("TotalNumberOfPartsMax"), row.anzahl);
    part.longValue(QStringLiteral("TotalNumberOfPartsMin"), row.anzahl);
    {
        Writer component = part.ref(QStringLiteral("ComponentPart"), false);
        Writer c = component.object(counter, QStringLiteral("ComponentPart"));
        // The callback may be unset, and calling an empty std::function throws, so it is tested
        // first; without it the part refers to its GEO file.
        if (job.gmtExists && job.gmtExists(row.datei)) {
            c.text(QStringLiteral("FilePath"), job.gmtFolder);
            c.text(QStringLiteral("Name"), row.datei + QStringLiteral(".GMT"));
        } else {
            c.text(QStringLiteral("FilePath"), job.geoFolder);
            c.text(QStringLiteral("Name"), row.datei + QStringLiteral(".GEO"));
        }
        c.longValue(QStringLiteral("ID"), 0);
        component.end();
        part.end();
    }
    part.text(QStringLiteral("Comment"), row.rnr);
    // The part's index in the job, so the first part has ID 0, whereas the raw sheets below are
    // numbered from 1.
    part.longValue(QStringLiteral("ID"), position);
    list.end();
}

// The single blank matches the indentation at which the header opened the part list.
void TruTopsCloseRefcol(QStringList &lines)
{
    lines << QStringLiteral(" </refcol>");
}

// Appends the list with its one variant: an initial result, the raw sheets, then the nesting
// parameters. The variant stays open throughout, and each block closes its own reference before
// the next one starts.
void TruTopsNestingVariants(QStringList &lines, int &counter, const NestingJobData &job)
{
    // The one line of the file without its level's blank, as TruTops writes it.
    lines << QStringLiteral("<refcol name=\"NestingVariantList\">");
    Writer list(lines, 2);
    Writer variant = list.object(counter, QStringLiteral("NestingVariant"));
    {
        Writer ref = variant.ref(QStringLiteral("NestingResult"), false);
        Writer result = ref.object(counter, QStringLiteral("NestingResult"));
        result.longValue(QStringLiteral("OverallNumberOfSheets"), 0);
        result.doubleValue(QStringLiteral("OverallWaste"), QStringLiteral("100"));
        result.doubleValue(QStringLiteral("NestingTime"), QStringLiteral("0"));
        result.boolValue(QStringLiteral("HasProblems"), false);
        result.enumValue(QStringLiteral("State"), QStringLiteral("Initial"), QStringLiteral("JobState"));
        ref.end();
        variant.end();
    }
    // Without sheets the whole RawSheetList element is left out, not written empty.
    if (!job.sheets.isEmpty()) {
        Writer sheets = variant.ref(QStringLiteral("RawSheetList"), true);
        // Works on a copy, as the job is const and the comment of each sheet still needs the
        // thickness as typed: "1,5" becomes "1.5" here and stays "s=1,5 mm" there.
        const QString dimensionZ = QString(job.thickness).replace(QLatin1Char(','), QLatin1Char('.'));
        for (int i = 0; i < job.sheets.size(); ++i) {
            const RawSheetRow &row = job.sheets.at(i);
            Writer s = sheets.object(counter, QStringLiteral("RawSheet"));
            s.longValue(QStringLiteral("DeductedQuantity"), 0);
            s.text(QStringLiteral("TRGFilename"), QString());
            // The job's material and the sheet's size joined by "-": for a sheet "2500x1250" with
            // the short form "MF" the text ends in "-MF" when materialShort is set, else in
            // "-2500x1250".
            s.text(QStringLiteral("StorageItemDesignation"),
                   job.jobMaterial + QLatin1Char('-') + (job.materialShort ? row.materialKurz : row.material));
            s.text(QStringLiteral("StorageLocation"), QString());
            s.boolValue(QStringLiteral("FlagRemainderSheetManagement"), false);
            s.boolValue(QStringLiteral("Active"), true);
            s.enumValue(QStringLiteral("SheetLoadStrategy"), QStringLiteral("Center"));
            s.enumValue(QStringLiteral("StartingCorner"), QStringLiteral("LowerLeft"));
            s.enumValue(QStringLiteral("GrainDirection"), QStringLiteral("X"));
            s.enumValue(QStringLiteral("NestingDirectionLastSheet"), QStringLiteral("Horizontal"),
                        QStringLiteral("Direction"));
            s.enumValue(QStringLiteral("NestingDirection"), QStringLiteral("Vertical"), QStringLiteral("Direction"));
            for (const char *margin : {"MarginBottom", "MarginTop", "MarginRight", "MarginLeft"})
                s.doubleValue(QLatin1String(margin), QStringLiteral("10"));
            s.doubleValue(QStringLiteral("DimensionZ"), dimensionZ);
            s.doubleValue(QStringLiteral("DimensionY"), row.abmassY);
            s.doubleValue(QStringLiteral("DimensionX"), row.abmassX);
            s.longValue(QStringLiteral("Number"), row.anzahl);
            s.text(QStringLiteral("Material"), job.jobMaterial);
            s.text(QStringLiteral("Comment"), QStringLiteral("s=") + job.thickness + QStringLiteral(" mm"));
            s.longValue(QStringLiteral("ID"), i + 1);
            sheets.end();
        }
        variant.end();
    }
    {
        // The three parameter groups below are objects of their own inside this one. Each takes
        // the next number from the counter, so changing their order also changes their numbers.
        Writer ref = variant.ref(QStringLiteral("NestingParameter"), false);
        Writer p = ref.object(counter, QStringLiteral("NestingParameter"));
        {
            Writer tiles = p.ref(QStringLiteral("TilesParameter"), false);
            Writer t = tiles.object(counter, QStringLiteral("TilesParameter"));
            t.enumValue(QStringLiteral("DeterminationTileSize"), QStringLiteral("PerJob"));
            t.boolValue(QStringLiteral("EnablePositioningDirectionMeander"), false);
            t.doubleValue(QStringLiteral("TileGridY"), QStringLiteral("0"));
            t.doubleValue(QStringLiteral("TileGridX"), QStringLiteral("0"));
            t.boolValue(QStringLiteral("EnableTileGrid"), false);
            tiles.end();
            p.end();
        }
        {
            Writer en = p.ref(QStringLiteral("EnRectParameter"), false);
            Writer e = en.object(counter, QStringLiteral("EnRectParameter"));
            e.enumValue(QStringLiteral("FillExternalSurfaces"), QStringLiteral("DoNotUse"));
            e.enumValue(QStringLiteral("DetermineStartPartBy"), QStringLiteral("Surface"));
            en.end();
            p.end();
        }
        {
            Writer fr = p.ref(QStringLiteral("FrGeoParameter"), false);
            Writer f = fr.object(counter, QStringLiteral("FrGeoParameter"));
            f.enumValue(QStringLiteral("NestFillersUptoNestedHeight"), QStringLiteral("No"),
                        QStringLiteral("FillersUptoNestedHeight"));
            f.enumValue(QStringLiteral("SheetNestingMode"), QStringLiteral("BestSheetSize"));
            f.boolValue(QStringLiteral("EnableBestNestingDirection"), false);
            f.boolValue(QStringLiteral("PreventTiltingOfParts"), false);
            f.boolValue(QStringLiteral("EnableDeathAreaSparing"), false);
            f.boolValue(QStringLiteral("EnableClampSparing"), true);
            f.doubleValue(QStringLiteral("OptimizerTimeLimit"), QStringLiteral("0"));
            f.boolValue(QStringLiteral("EnableOptimizer"), false);
            f.text(QStringLiteral("NestingProfileName"), QStringLiteral("Default"));
            f.doubleValue(QStringLiteral("IdenticalSheetsMinUtilization"), QStringLiteral("65"));
            f.boolValue(QStringLiteral("GenerateIdenticalSheets"), false);
            f.doubleValue(QStringLiteral("NestingResolution"), QStringLiteral("2"));
            fr.end();
            p.end();
        }
        for (const char *name : {"ToolToPartMinDistance", "CommonCutMinEdgeLength", "CommonCutDistanceY",
                                 "CommonCutDistanceX"})
            p.doubleValue(QLatin1String(name), QStringLiteral("0"));
        p.boolValue(QStringLiteral("EnableCommonCut"), true);
        p.boolValue(QStringLiteral("FillInternalSurfaces"), true);
        p.boolValue(QStringLiteral("FillUpLastSheet"), true);
        p.boolValue(QStringLiteral("EnableGrainDirection"), true);
        p.doubleValue(QStringLiteral("WebY"), QStringLiteral("10"));
        p.doubleValue(QStringLiteral("WebX"), QStringLiteral("10"));
        p.doubleValue(QStringLiteral("WebsY"), QStringLiteral("0"));
        p.doubleValue(QStringLiteral("WebsX"), QStringLiteral("0"));
        // Ends the parameter object and then its reference; after this the variant's own level is
        // current again for the properties that follow.
        ref.end();
        variant.end();
    }
    variant.boolValue(QStringLiteral("Winner"), false);
    variant.enumValue(QStringLiteral("NestingProcessor"), QStringLiteral("FrGeo"));
    variant.longValue(QStringLiteral("ID"), 0);
    list.end();
    // Closes the list opened by the plain line at the top of this function, which no writer knows
    // about; list.end() above closes only the variant.
    lines << QStringLiteral(" </refcol>");
}

// Writes the root's remaining properties and closes the root, so it must come last. Its writer
// starts at level 1 again, because the element it continues was opened in TruTopsJobHeader.
void TruTopsJobMaterial(QStringList &lines, int &counter, const NestingJobData &job)
{
    Writer root(lines, 1);
    root.text(QStringLiteral("MaterialDesignation"), job.jobMaterial);
    // Without machine data both the cutting technology and the machine key are left out, and the
    // counter does not move.
    if (job.machineData) {
        root.enumValue(QStringLiteral("CuttingTechnology"), job.cuttingTechnology);
        Writer ref = root.ref(QStringLiteral("MachineKey"), false);
        Writer key = ref.object(counter, QStringLiteral("MachineKey"));
        key.longValue(QStringLiteral("ControlVersion"), 1);
        key.text(QStringLiteral("ControlName"), job.control);
        // The machine type is a QString, so the text overload of longValue is chosen: it is
        // written as given, with no check that it is a number.
        key.longValue(QStringLiteral("MachineType"), job.machineType);
        key.text(QStringLiteral("MachineTruName"), job.controlName);
        key.text(QStringLiteral("MachineName"), job.machineName);
        ref.end();
        root.end();
    }
    QString sheetPath = job.lccFolder;
    // Adds the final backslash only when it is missing, so a folder set with or without it gives
    // the same path; an empty folder becomes a single "\".
    if (!sheetPath.endsWith(QLatin1Char('\\')))
        sheetPath += QLatin1Char('\\');
    root.text(QStringLiteral("SheetPath"), sheetPath);
    root.text(QStringLiteral("BaseSheetName"), job.jobNumber);
    root.text(QStringLiteral("Comment"), QString());
    // The end of the root element, without indentation like its opening line in the header.
    lines << QStringLiteral("</class>");
}

QByteArray nestingJobBytes(const NestingJobData &job)
{
    QStringList lines;
    TruTopsJobHeader(lines, job.jobPath);
    // Must equal the root's oid in TruTopsJobHeader, where it is written out as text; a lower
    // start would give a number twice once enough objects follow.
    int counter = 10000;
    for (int i = 0; i < job.parts.size(); ++i)
        TruTopsNestingParts(lines, counter, job, job.parts.at(i), i);
    TruTopsCloseRefcol(lines);
    TruTopsNestingVariants(lines, counter, job);
    TruTopsJobMaterial(lines, counter, job);
    QByteArray bytes;
    // The last line gets its CR LF too, and no byte-order mark is put in front.
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

bool writeNestingJob(const QString &path, const NestingJobData &job, QString *error)
{
    // The job is built completely in memory before the file is written.
    return zk::text::writeFileAtomic(path, nestingJobBytes(job), error);
}

} // namespace zk::trutops
