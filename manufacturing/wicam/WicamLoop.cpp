/*
 * Turns parts, orders and sheets into the text lines of WiCAM's script, part loop and nesting
 * loop; nothing is written to disk here, each function returns its lines. A part loop is
 * partLoopHeader once, then one partBlock per part, which picks the 2D or 3D block by file format.
 * A nesting loop is nestingHead, which brings the same header itself, then the orderBlocks, then
 * nestingTail, which closes what nestingHead opened. LoopSettings is handed to both loops, so the
 * archive a part is written to and the one an order reads from agree only when both get the same
 * settings. Texts from outside pass through loopValue on their way into a line.
 */
#include "manufacturing/wicam/WicamLoop.h"

#include "manufacturing/camexport/LoopValue.h"

namespace zk::wicam {

using zk::cam::loopValue;

namespace {

// The archive number of the blocks: the archive chosen in the settings, else
// the machine number handed in.
QString archiveOf(const LoopSettings &s, const QString &machineNumber)
{
    // Zero counts as a chosen archive; only a negative number falls back to the machine number.
    // With archiveNumber 3 the result is "3", without padding; with -1 and machine number "0007"
    // it is "0007", with its leading zeros.
    return s.archiveNumber >= 0 ? QString::number(s.archiveNumber) : loopValue(machineNumber);
}

// Pads to three digits but cuts nothing off: 7 after "ORDER_" gives "ORDER_007", 1000 gives
// "ORDER_1000". From 1000 on the keys are therefore one character longer and "=" moves with them.
QString numbered(const QString &prefix, int n)
{
    return prefix + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// Appends in place to the list of the calling block, so its position in the file is the position
// of the call. Both part blocks share it. The values beginning with "*" are written literally;
// nothing is filled in for them here.
void headerBlock(QStringList &l)
{
    l << QStringLiteral("CREATE_NEW_HEADER    = YES") << QStringLiteral("HEADER_LINE_10       = *DATE")
      << QStringLiteral("HEADER_LINE_11       = *MAT") << QStringLiteral("HEADER_LINE_20       = *NAME")
      << QStringLiteral("HEADER_LINE_21       = ");
}

// Builds the block of a flat drawing. Unlike block3D it states the thickness from the settings,
// names the layer to keep and lets the settings override the input format. The lines are commands
// in sequence: read, prepare, create the part, write the NC model; keep that order when adding
// keys.
QStringList block2D(const PartBlock &p, const LoopSettings &s)
{
    const QString name = loopValue(p.partName);
    const QString format = loopValue(p.fileFormat);
    QStringList l;
    // The file name is always part name, dot and the part's own format, so partName must come
    // without extension. An inputFormat in the settings changes only INPUT_GEO_FORMAT: with part
    // "A1", format "dxf" and inputFormat "X", the file stays "A1.dxf" and the format line says
    // "X".
    l << QStringLiteral("#") << QStringLiteral("PART_START") << QStringLiteral("#")
      << QStringLiteral("READ_GEOMETRY        = YES")
      << QStringLiteral("INPUT_GEO_PATH       = ") + loopValue(p.geometryFolder)
      << QStringLiteral("INPUT_GEO_FILE       = ") + name + u'.' + format
      << QStringLiteral("INPUT_GEO_FORMAT     = ") + (s.inputFormat.isEmpty() ? format : loopValue(s.inputFormat))
      << QStringLiteral("#") << QStringLiteral("PREPARE_GEOMETRY     = YES") << QStringLiteral("DELETE_COLOR         = *")
      << QStringLiteral("KEEP_LAYER_01        = ") + loopValue(p.layer);
    // Without machining, the contour checks here and the PREPARE_PART step further down are both
    // left out; the part and its NC model are still created.
    if (p.machining)
        l << QStringLiteral("GEO_MENU_01          = 10,1101") << QStringLiteral("#")
          << QStringLiteral("CHECK_GEOMETRY       = YES") << QStringLiteral("OPEN_OUTSIDE_CONTOUR = YES")
          << QStringLiteral("OPEN_CONTOUR         = NO") << QStringLiteral("CONTOUR_EXIST        = YES")
          << QStringLiteral("MULTIPLE_PART        = YES") << QStringLiteral("PART_IN_PART         = YES");
    // The machine entry is cut to five characters, so "0007 TruPunch 5000" gives "0007 " with the
    // blank. The archive lines work with four characters instead.
    l << QStringLiteral("#") << QStringLiteral("CREATE_NEW_PART      = YES")
      << QStringLiteral("MACHINE_NO           = ") + loopValue(s.machineEntry.left(5))
      << QStringLiteral("MATERIAL_NO          = ") + QString::number(s.materialNumber)
      << QStringLiteral("THICKNESS            = ") + loopValue(s.thickness)
      << QStringLiteral("NESTING_ROTATION     = ") + loopValue(p.rotation)
      << QStringLiteral("NESTING_PRE_ANGLE    = ") + loopValue(p.preAngle) << QStringLiteral("#");
    headerBlock(l);
    l << QStringLiteral("#");
    // The comparison is exact: only "Stanzen" in this spelling gets 20,1315. An empty text or
    // "stanzen" gets 20,1316.
    if (p.machining)
        l << QStringLiteral("PREPARE_PART         = YES")
          << (p.partMenu == QLatin1String("Stanzen") ? QStringLiteral("PART_MENU_01         = 20,1315")
                                                     : QStringLiteral("PART_MENU_01         = 20,1316"));
    l << QStringLiteral("#") << QStringLiteral("WRITE_NC_MODEL       = YES")
      << QStringLiteral("OUTPUT_NC_ARCHIV     = ") + archiveOf(s, p.machineNumber)
      << QStringLiteral("OUTPUT_NC_FILE       = ") + name << QStringLiteral("OUTPUT_NC_FILE_ERR   = ") + name + QStringLiteral(".err")
      << QStringLiteral("#") << QStringLiteral("CREATE_NEW_ORDER     = NO") << QStringLiteral("#") << QStringLiteral("PART_END");
    return l;
}

// Builds the block of a 3D model, which is unfolded before the flat part is made. The layer, the
// inputFormat and the thickness of the settings are not used: both thickness lines say LAST. The
// condition lines come before the read command.
QStringList block3D(const PartBlock &p, const LoopSettings &s)
{
    const QString name = loopValue(p.partName);
    const QString format = loopValue(p.fileFormat);
    const QString material = QString::number(s.materialNumber);
    QStringList l;
    l << QStringLiteral("#") << QStringLiteral("PART_START") << QStringLiteral("#")
      << QStringLiteral("CHECK_CONDITION        = YES") << QStringLiteral("IF_INPUT_IS_NEWER      = YES")
      << QStringLiteral("IF_NOT_EXIST_IN_AR     = YES") << QStringLiteral("#")
      << QStringLiteral("READ_3D_GEOMETRY       = YES") << QStringLiteral("INPUT_3D_MODE          = UNFOLD")
      << QStringLiteral("INPUT_3D_PATH          = ") + loopValue(p.geometryFolder)
      << QStringLiteral("INPUT_3D_FILE          = ") + name + u'.' + format
      << QStringLiteral("INPUT_3D_FORMAT        = ") + format << QStringLiteral("#");
    // Machining adds the whole bending part, the step to 2D and the contour checks in one go. The
    // bend lines must precede CREATE_NEW_PART below. The material number appears in both, which is
    // why it is formatted once at the top.
    if (p.machining)
        l << QStringLiteral("CREATE_NEW_BEND_PART      = YES") << QStringLiteral("BEND_MATERIAL_NO          = ") + material
          << QStringLiteral("BEND_THICKNESS            = LAST") << QStringLiteral("#")
          << QStringLiteral("PREPARE_BEND_PART            = YES") << QStringLiteral("BEND_PART_MENU_01         = 81,P3DUNFOLD")
          << QStringLiteral("BEND_PART_MENU_02         = 81,P3DTR2D") << QStringLiteral("#")
          << QStringLiteral("PREPARE_GEOMETRY     = YES") << QStringLiteral("GEO_MENU_01          = 10,1101")
          << QStringLiteral("DELETE_COLOR              = 54,4") << QStringLiteral("#")
          << QStringLiteral("CHECK_GEOMETRY       = YES") << QStringLiteral("OPEN_OUTSIDE_CONTOUR = YES")
          << QStringLiteral("OPEN_CONTOUR         = NO") << QStringLiteral("CONTOUR_EXIST        = YES")
          << QStringLiteral("MULTIPLE_PART        = YES") << QStringLiteral("PART_IN_PART         = YES")
          << QStringLiteral("COLLISION_OUTSIDE_CONTOUR = YES") << QStringLiteral("#");
    l << QStringLiteral("CREATE_NEW_PART      = YES")
      << QStringLiteral("MACHINE_NO           = ") + loopValue(s.machineEntry.left(5))
      << QStringLiteral("MATERIAL_NO          = ") + material << QStringLiteral("THICKNESS            = LAST")
      << QStringLiteral("NESTING_ROTATION     = ") + loopValue(p.rotation)
      << QStringLiteral("NESTING_PRE_ANGLE    = ") + loopValue(p.preAngle) << QStringLiteral("#");
    headerBlock(l);
    l << QStringLiteral("#");
    // The 3D block uses one fixed procedure and menu here; partMenu has a say only in the 2D
    // block.
    if (p.machining)
        l << QStringLiteral("PREPARE_PART         = YES") << QStringLiteral("PART_PROCEDURE_01         = FPR001")
          << QStringLiteral("PART_MENU_01              = 20,1708");
    l << QStringLiteral("#") << QStringLiteral("WRITE_NC_MODEL       = YES")
      << QStringLiteral("OUTPUT_NC_ARCHIV     = ") + archiveOf(s, p.machineNumber)
      << QStringLiteral("OUTPUT_NC_FILE         = ") + name
      << QStringLiteral("OUTPUT_NC_FILE_ERR     = ") + name + QStringLiteral(".err") << QStringLiteral("#")
      << QStringLiteral("CREATE_NEW_ORDER     = NO") << QStringLiteral("#") << QStringLiteral("PART_END");
    return l;
}

} // namespace

QStringList scriptLines(bool threeD, const QString &loopFileWindows)
{
    return {threeD ? QStringLiteral("START_3D") : QStringLiteral("START_2D"),
            QStringLiteral("START_AUTOLOOP       :  ") + loopValue(loopFileWindows)};
}

// Belongs once at the start of a loop file. partBlock does not add it, whereas nestingHead already
// contains it, so a caller must not put it before nestingHead again.
QStringList partLoopHeader()
{
    return {QStringLiteral("#"), QStringLiteral("HEADER_START"), QStringLiteral("#"), QStringLiteral("HEADER_END")};
}

// Expects the format without a dot: "DXF" and "dxf" are 2D, while ".dxf" and an empty text are not
// and so get the 3D block.
bool is2DFormat(const QString &fileFormat)
{
    const QString f = fileFormat.toLower();
    return f == QLatin1String("dwg") || f == QLatin1String("dxf");
}

// The choice rests on the part's own format; an inputFormat in the settings has no influence on
// it.
QStringList partBlock(const PartBlock &part, const LoopSettings &settings)
{
    return is2DFormat(part.fileFormat) ? block2D(part, settings) : block3D(part, settings);
}

// Leaves the nesting block open after NESTING_START; it is complete only once nestingTail has
// added NESTING_END. The order blocks belong between the two, after ADD_PART_FROM_ARCHIV.
QStringList nestingHead(const NestingHead &head, const LoopSettings &s)
{
    return partLoopHeader()
        + QStringList{QStringLiteral("#"),
                      QStringLiteral("NESTING_START"),
                      QStringLiteral("#"),
                      QStringLiteral("CREATE_NEW_NESTING    = YES"),
                      QStringLiteral("MACHINE_NO            = ") + loopValue(s.machineEntry.left(5)),
                      QStringLiteral("MATERIAL_NO           = ") + QString::number(s.materialNumber),
                      QStringLiteral("THICKNESS             = ") + loopValue(s.thickness),
                      QStringLiteral("ADD_PART_FROM_ARCHIV  = YES"),
                      QStringLiteral("#"),
                      QStringLiteral("CREATE_NESTING_INFO   = YES"),
                      QStringLiteral("NESTING_INFO_001      = ") + loopValue(head.jobNumber),
                      QStringLiteral("NESTING_INFO_002      = ") + loopValue(head.project),
                      QStringLiteral("NESTING_INFO_003      = ") + loopValue(head.customer),
                      QStringLiteral("#")};
}

// The number is part of every key, so the caller has to give each order of a file its own. An
// order row carries no machine number, so the archive fallback is cut from the machine entry: four
// characters, "0007", because a fifth would bring the blank along. This is the same value the part
// blocks use as machineNumber.
QStringList orderBlock(int order, const OrderRow &r, const LoopSettings &s)
{
    const QString p = numbered(QStringLiteral("ORDER_"), order);
    return {p + QStringLiteral("_NC_FILE    = ") + loopValue(r.Datei),
            p + QStringLiteral("_NC_ARCHIV  = ") + archiveOf(s, s.machineEntry.left(4)),
            p + QStringLiteral("_NUMBER     = ") + loopValue(r.FAuftrag),
            p + QStringLiteral("_POSITION   = ") + loopValue(r.APos),
            p + QStringLiteral("_REMARK     = ") + loopValue(r.RNR),
            p + QStringLiteral("_REMARK_1   = ") + loopValue(r.Auftrag),
            p + QStringLiteral("_AMOUNT     = ") + loopValue(r.Anzahl),
            p + QStringLiteral("_MAX_AMOUNT = ") + loopValue(r.AnzahlMax),
            p + QStringLiteral("_NEST_ROT   = ") + loopValue(r.Rotation),
            p + QStringLiteral("_NEST_MIRR  = ") + loopValue(r.Mirror),
            QStringLiteral("#")};
}

// Numbers the sheets from 1 in list order, so the first is PLAT_001. An empty list still yields
// ADD_PLAT and the nesting call, only without sheets. The archive of a sheet is fixed at 90 and
// does not follow the archive of the settings.
QStringList nestingTail(const QList<SheetRow> &sheets)
{
    QStringList l{QStringLiteral("ADD_PLAT              = YES")};
    for (int i = 0; i < sheets.size(); ++i) {
        const SheetRow &s = sheets.at(i);
        const QString p = numbered(QStringLiteral("PLAT_"), i + 1);
        l << p + QStringLiteral("_NAME         = ") + loopValue(s.Material) << p + QStringLiteral("_ARCHIV       = 90")
          << p + QStringLiteral("_XDIM         = ") + loopValue(s.AbmassX)
          << p + QStringLiteral("_YDIM         = ") + loopValue(s.AbmassY)
          << p + QStringLiteral("_AMOUNT       = ") + loopValue(s.Anzahl) << QStringLiteral("#");
    }
    l << QStringLiteral("NESTING_FUNCTION      = YES") << QStringLiteral("NEST_MENU_01          = 20,1513")
      << QStringLiteral("NESTING_END");
    return l;
}

} // namespace zk::wicam
