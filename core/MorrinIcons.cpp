/*
 * Supplies the icon for a command from its name, drawing most pictures in code instead of loading
 * image files. MorrinIcon looks the name up in a table whose entries either ask the Qt style for a
 * standard icon or call one of the painters. The painters describe a picture in fractions of its
 * size, and drawnIcon runs each of them once per pixel size. Names outside the table get a badge
 * with the first letter of their caption, coloured by the prefix of the name. Icons are not cached
 * here, so each call builds a new one, and a running QApplication is needed for style, font and
 * pixmaps.
 */
#include "core/MorrinIcons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <functional>

namespace {

using Painter = std::function<void(QPainter &, qreal size)>;

// Runs the painter for 16, 24 and 32 pixels and collects the results in one icon, so Qt can pick a
// drawn size instead of scaling a single picture. The painter gets the size as a qreal, which
// keeps its divisions from being cut to whole numbers.
QIcon drawnIcon(const Painter &paint)
{
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        // A new pixmap has undefined content, so it must be filled before painting; transparent
        // lets the toolbar show around the shape.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint(p, size);
        // Painting has to be finished before the pixmap is handed on, as the painter is still
        // active on it until then.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// A rounded badge with one to three letters.
QIcon badge(const QString &text, const QColor &color)
{
    return drawnIcon([text, color](QPainter &p, qreal s) {
        // Half a pixel of inset keeps the outline whole. At 16 pixels the rectangle runs from 0.5
        // to 15.5, and the pen of width 1, centred on that edge, covers 0 to 16 without being
        // clipped.
        const QRectF r(0.5, 0.5, s - 1, s - 1);
        // Runs from top to bottom, from a lighter to a darker shade of the same colour, so one
        // base colour is enough for a badge.
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, color.lighter(125));
        g.setColorAt(1, color.darker(115));
        p.setPen(QPen(color.darker(160), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, s / 5, s / 5);
        QFont f = QApplication::font();
        f.setBold(true);
        // Longer texts get a smaller font so that they fit the badge. At 32 pixels one character
        // is 23 high, two are 16 and three are 12, with fractions cut off. An empty text takes the
        // first case and leaves a plain coloured badge.
        f.setPixelSize(int(text.size() <= 1 ? s * 0.72 : text.size() == 2 ? s * 0.5 : s * 0.38));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, text);
    });
}

// Draws a lens with a handle; a text in extra is placed inside the lens to tell search variants
// apart.
QIcon magnifier(const QColor &color, const QString &extra = {})
{
    return drawnIcon([color, extra](QPainter &p, qreal s) {
        p.setPen(QPen(color.darker(130), s / 8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(0xe8, 0xf4, 0xff));
        p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.55, s * 0.55));
        p.setPen(QPen(color.darker(150), s / 6, Qt::SolidLine, Qt::RoundCap));
        // The lens has its centre at 0.375 and a radius of 0.275, so its rim reaches about 0.57 in
        // both directions at the lower right. Starting the handle at 0.6 with a round, thick pen
        // lets it touch the rim without crossing the glass.
        p.drawLine(QPointF(s * 0.6, s * 0.6), QPointF(s * 0.9, s * 0.9));
        if (!extra.isEmpty()) {
            QFont f = QApplication::font();
            f.setBold(true);
            f.setPixelSize(int(s * 0.4));
            p.setFont(f);
            p.setPen(color.darker(170));
            // Uses the rectangle of the lens, so the text stays centred in the glass. Change both
            // together.
            p.drawText(QRectF(s * 0.1, s * 0.1, s * 0.55, s * 0.55), Qt::AlignCenter, extra);
        }
    });
}

QIcon padlock()
{
    return drawnIcon([](QPainter &p, qreal s) {
        p.setPen(QPen(QColor(0x6d, 0x4c, 0x41), s / 10));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, starting at three o'clock and going
        // counterclockwise, so 0 and 180 * 16 give the upper half of the ellipse.
        p.drawArc(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.5), 0, 180 * 16);
        // The half ellipse ends at mid height, 0.08 + 0.5 / 2 = 0.33, which is where the two
        // straight legs have to begin.
        p.drawLine(QPointF(s * 0.28, s * 0.33), QPointF(s * 0.28, s * 0.45));
        p.drawLine(QPointF(s * 0.72, s * 0.33), QPointF(s * 0.72, s * 0.45));
        p.setPen(QPen(QColor(0x8d, 0x6e, 0x00), 1));
        p.setBrush(QColor(0xff, 0xc1, 0x07));
        // Drawn last so that the body, starting at 0.42, covers the ends of the legs, which reach
        // down to 0.45.
        p.drawRoundedRect(QRectF(s * 0.15, s * 0.42, s * 0.7, s * 0.5), s / 10, s / 10);
    });
}

// Draws a page with a coloured label band; the colour shows the program family and the text the
// kind of file.
QIcon sheetIcon(const QColor &color, const QString &text)
{
    return drawnIcon([color, text](QPainter &p, qreal s) {
        QPainterPath page;
        // The step from 0.62 at the top to 0.27 on the right side cuts off the upper right corner,
        // which makes the shape read as a sheet of paper.
        page.moveTo(s * 0.18, s * 0.05);
        page.lineTo(s * 0.62, s * 0.05);
        page.lineTo(s * 0.84, s * 0.27);
        page.lineTo(s * 0.84, s * 0.95);
        page.lineTo(s * 0.18, s * 0.95);
        page.closeSubpath();
        p.setPen(QPen(QColor(0x60, 0x6c, 0x78), 1));
        p.setBrush(Qt::white);
        p.drawPath(page);
        // Without this the band would get the grey outline of the page.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The band begins at 0.08, left of the page edge at 0.18, and ends at 0.78, inside the
        // right edge at 0.84, so it looks like a tab stuck onto the sheet.
        p.drawRect(QRectF(s * 0.08, s * 0.5, s * 0.7, s * 0.34));
        QFont f = QApplication::font();
        f.setBold(true);
        // Three characters at 32 pixels are drawn 9 high, four or more 7 high, so that longer
        // labels stay within the band.
        f.setPixelSize(int(s * (text.size() > 3 ? 0.24 : 0.3)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(s * 0.08, s * 0.5, s * 0.7, s * 0.34), Qt::AlignCenter, text);
    });
}

// Asks the style that is set at the time of the call. Icons fetched earlier do not follow a later
// change of style.
QIcon standard(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

// One colour per family. The table and the prefix rules at the end of MorrinIcon share the CAD,
// CAM and neutral colours, so a command without its own entry still matches its group.
const QColor kInventor(0xe6, 0x7e, 0x22);
const QColor kSolidWorks(0xc0, 0x39, 0x2b);
const QColor kSolidEdge(0x27, 0xae, 0x60);
const QColor kData(0x29, 0x80, 0xb9);
const QColor kReport(0x8e, 0x44, 0xad);
const QColor kCam(0x16, 0xa0, 0x85);
const QColor kTool(0x7f, 0x8c, 0x8d);

} // namespace

// An exact table entry wins and ignores the caption. Otherwise the caption gives the letter and
// the name's prefix gives the colour, so the call yields an icon for unknown names too.
QIcon MorrinIcon(const QString &name, const QString &caption)
{
    // Built once, at the first call. The entries are functions rather than icons, so building the
    // table draws nothing and a call pays for the one picture it asks for. Keys are case-sensitive
    // and must match the command names exactly, as with "InventorLoadIPT" and "InventorLoadiam".
    // If a name is entered twice, the later entry replaces the earlier one.
    static const QHash<QString, std::function<QIcon()>> table = {
        // data set
        {QStringLiteral("DataSetFirst"), [] { return standard(QStyle::SP_MediaSkipBackward); }},
        {QStringLiteral("DataSetPrior"), [] { return standard(QStyle::SP_MediaSeekBackward); }},
        {QStringLiteral("DataSetNext"), [] { return standard(QStyle::SP_MediaSeekForward); }},
        {QStringLiteral("DataSetLast"), [] { return standard(QStyle::SP_MediaSkipForward); }},
        {QStringLiteral("DataSetInsert"), [] { return badge(QStringLiteral("+"), QColor(0x2e, 0x9e, 0x44)); }},
        {QStringLiteral("DataSetDelete"), [] { return badge(QStringLiteral("−"), QColor(0xc6, 0x28, 0x28)); }},
        {QStringLiteral("DataSetEdit"), [] { return badge(QStringLiteral("✎"), kData); }},
        {QStringLiteral("DataSetPost"), [] { return standard(QStyle::SP_DialogApplyButton); }},
        {QStringLiteral("DataSetCancel"), [] { return standard(QStyle::SP_DialogCancelButton); }},
        {QStringLiteral("DataSetRefresh1"), [] { return standard(QStyle::SP_BrowserReload); }},
        {QStringLiteral("dxBarReload"), [] { return badge(QStringLiteral("⟳"), kData); }},
        {QStringLiteral("EditAllValues1"), [] { return badge(QStringLiteral("✎✎"), kData); }},
        {QStringLiteral("dxBarButton_ReplaceAll"), [] { return badge(QStringLiteral("A→B"), kData); }},
        {QStringLiteral("Allemarkieren1"), [] { return badge(QStringLiteral("☰"), kData); }},
        {QStringLiteral("dxLockBtn"), [] { return padlock(); }},
        {QStringLiteral("dxBarAudit"), [] { return badge(QStringLiteral("Au"), QColor(0x5d, 0x6d, 0x7e)); }},
        {QStringLiteral("dxBarCalc"), [] { return badge(QStringLiteral("Σ"), QColor(0x34, 0x49, 0x5e)); }},
        {QStringLiteral("Informationerstellen1"), [] { return standard(QStyle::SP_MessageBoxInformation); }},
        {QStringLiteral("dxBarDBClipPaste"), [] { return badge(QStringLiteral("⇩"), kTool); }},
        {QStringLiteral("dxBarDBClipCopy"), [] { return badge(QStringLiteral("❐"), kTool); }},
        {QStringLiteral("dxBarSendMSG"), [] { return badge(QStringLiteral("✉"), QColor(0xf3, 0x9c, 0x12)); }},
        {QStringLiteral("dxBarBtnSendSQL"), [] { return badge(QStringLiteral("✉?"), QColor(0xf3, 0x9c, 0x12)); }},
        // files and masks
        {QStringLiteral("Open"), [] { return standard(QStyle::SP_DialogOpenButton); }},
        {QStringLiteral("OpenMaske"), [] { return standard(QStyle::SP_FileDialogDetailedView); }},
        {QStringLiteral("CloseMaskItem"), [] { return standard(QStyle::SP_DialogCloseButton); }},
        {QStringLiteral("FileExitItem"), [] { return standard(QStyle::SP_TitleBarCloseButton); }},
        {QStringLiteral("Sendenan"), [] { return badge(QStringLiteral("@"), QColor(0xd3, 0x54, 0x00)); }},
        // search
        {QStringLiteral("Datensatzsuchen1"), [] { return magnifier(kData); }},
        {QStringLiteral("DatensatzSuchenFeld1"), [] { return magnifier(kData, QStringLiteral("F")); }},
        {QStringLiteral("Suchalle"), [] { return magnifier(kData, QStringLiteral("*")); }},
        {QStringLiteral("dxBarVorschau"), [] { return badge(QStringLiteral("V"), QColor(0x16, 0x6a, 0x8f)); }},
        {QStringLiteral("dxBarBtnFlipOrder"), [] { return badge(QStringLiteral("⇅"), kData); }},
        {QStringLiteral("dxBarBtnSQL"), [] { return badge(QStringLiteral("SQL"), QColor(0x1a, 0x52, 0x76)); }},
        // drawings
        {QStringLiteral("CadInfo1"), [] { return standard(QStyle::SP_FileDialogInfoView); }},
        {QStringLiteral("dxBarExtReferenz"), [] { return badge(QStringLiteral("↗"), kTool); }},
        {QStringLiteral("dxBarBtnSchedule"), [] { return badge(QStringLiteral("31"), QColor(0x2c, 0x7b, 0xe5)); }},
        {QStringLiteral("dxBarBtnWinword"), [] { return badge(QStringLiteral("W"), QColor(0x2b, 0x57, 0x9a)); }},
        // reports
        {QStringLiteral("dxBarFR3"), [] { return sheetIcon(kReport, QStringLiteral("FR3")); }},
        {QStringLiteral("dxBarOpenReport"), [] { return sheetIcon(kReport, QStringLiteral("RPT")); }},
        {QStringLiteral("DruckVorschau"), [] { return magnifier(kReport); }},
        {QStringLiteral("Drucken1"), [] { return badge(QStringLiteral("P"), kReport); }},
        // CAD programs
        {QStringLiteral("InventorLoadIPT"), [] { return sheetIcon(kInventor, QStringLiteral("IPT")); }},
        {QStringLiteral("InventorLoadiam"), [] { return sheetIcon(kInventor, QStringLiteral("IAM")); }},
        {QStringLiteral("InventorLoadidw"), [] { return sheetIcon(kInventor, QStringLiteral("IDW")); }},
        {QStringLiteral("InventorLoadIPN"), [] { return sheetIcon(kInventor, QStringLiteral("IPN")); }},
        {QStringLiteral("SWLoadSLDPRT"), [] { return sheetIcon(kSolidWorks, QStringLiteral("PRT")); }},
        {QStringLiteral("SWLoadSldAsm"), [] { return sheetIcon(kSolidWorks, QStringLiteral("ASM")); }},
        {QStringLiteral("SWLoadSlddrw"), [] { return sheetIcon(kSolidWorks, QStringLiteral("DRW")); }},
        {QStringLiteral("SolidEdgeLoadPart"), [] { return sheetIcon(kSolidEdge, QStringLiteral("PAR")); }},
        {QStringLiteral("SolidEdgeLoadAsm"), [] { return sheetIcon(kSolidEdge, QStringLiteral("ASM")); }},
        {QStringLiteral("SolidEdgeLoadDft"), [] { return sheetIcon(kSolidEdge, QStringLiteral("DFT")); }},
        {QStringLiteral("SolidEdgeLoadPsm"), [] { return sheetIcon(kSolidEdge, QStringLiteral("PSM")); }},
        {QStringLiteral("InventorAddIPTtoIam"), [] { return badge(QStringLiteral("+T"), kInventor); }},
        {QStringLiteral("InventorAddIamtoIam"), [] { return badge(QStringLiteral("+B"), kInventor); }},
        {QStringLiteral("InventorReplaceIPT"), [] { return badge(QStringLiteral("⇄T"), kInventor); }},
        {QStringLiteral("InventorReplaceIAM"), [] { return badge(QStringLiteral("⇄B"), kInventor); }},
        {QStringLiteral("InventorReplaceIDWReferenzBtn"), [] { return badge(QStringLiteral("↗"), kInventor); }},
        {QStringLiteral("PrintInventorFile"), [] { return sheetIcon(kInventor, QStringLiteral("PRN")); }},
        {QStringLiteral("dxBarCreatePDFfromIDW"), [] { return sheetIcon(kInventor, QStringLiteral("PDF")); }},
        {QStringLiteral("InventorBatch"), [] { return badge(QStringLiteral("≡"), kInventor); }},
        {QStringLiteral("ExportASMBtn"), [] { return badge(QStringLiteral("⇪"), kInventor); }},
        {QStringLiteral("INV_SaveAll"), [] { return badge(QStringLiteral("⤺"), kInventor); }},
        {QStringLiteral("INV_Abwicklung"), [] { return badge(QStringLiteral("▭"), kInventor); }},
        {QStringLiteral("INV_Gewicht"), [] { return badge(QStringLiteral("kg"), kInventor); }},
        {QStringLiteral("INV_iProperties"), [] { return badge(QStringLiteral("iP"), kInventor); }},
        {QStringLiteral("INV_Stl"), [] { return sheetIcon(kInventor, QStringLiteral("STL")); }},
        {QStringLiteral("INV_SaveDWG"), [] { return sheetIcon(kInventor, QStringLiteral("DWG")); }},
        {QStringLiteral("INV_Kundenname"), [] { return badge(QStringLiteral("K−"), kInventor); }},
        {QStringLiteral("INV_Findrec"), [] { return magnifier(kInventor); }},
        {QStringLiteral("SWsldprtInsrt"), [] { return badge(QStringLiteral("+T"), kSolidWorks); }},
        {QStringLiteral("SWSldasmInsert"), [] { return badge(QStringLiteral("+B"), kSolidWorks); }},
        {QStringLiteral("SWPrintAll"), [] { return sheetIcon(kSolidWorks, QStringLiteral("PRN")); }},
        {QStringLiteral("SolidEdgeInsertPar"), [] { return badge(QStringLiteral("+T"), kSolidEdge); }},
        {QStringLiteral("SolidEdgeInsertAsm"), [] { return badge(QStringLiteral("+B"), kSolidEdge); }},
        {QStringLiteral("SolidEdgeInsertPsm"), [] { return badge(QStringLiteral("+S"), kSolidEdge); }},
        {QStringLiteral("SolidEdgePrintDft"), [] { return sheetIcon(kSolidEdge, QStringLiteral("PRN")); }},
        {QStringLiteral("QuorStueckliste"), [] { return badge(QStringLiteral("≡"), kCam); }},
        {QStringLiteral("QuorFertigungsauftrag"), [] { return badge(QStringLiteral("FA"), kCam); }},
        {QStringLiteral("QuorRessource"), [] { return badge(QStringLiteral("R"), kCam); }},
        // help
        {QStringLiteral("HelpAbout"), [] { return standard(QStyle::SP_MessageBoxInformation); }},
        {QStringLiteral("HelpItem"), [] { return standard(QStyle::SP_DialogHelpButton); }},
        {QStringLiteral("ZalkorHomepage1"), [] { return standard(QStyle::SP_DriveNetIcon); }},
        {QStringLiteral("Einstellungen2"), [] { return standard(QStyle::SP_ComputerIcon); }},
        {QStringLiteral("dxBarDBConnect"), [] { return standard(QStyle::SP_DriveHDIcon); }},
    };
    if (const auto it = table.constFind(name); it != table.cend())
        return (*it)();

    // The CAD and CAM families get their colour, the rest a neutral badge.
    QString letters;
    // Takes the first letter or digit and skips signs before it, so "&Drucken" gives "D". A
    // caption with neither leaves the text empty, and badge then draws a plain coloured square.
    for (const QChar c : caption)
        if (c.isLetterOrNumber()) {
            letters += c.toUpper();
            break;
        }
    // The prefixes are compared with regard to case. An unlisted name such as "INV_Test" with the
    // caption "prüfen" becomes a "P" in the Inventor colour.
    if (name.startsWith(QLatin1String("Inventor")) || name.startsWith(QLatin1String("INV_"))
        || name == QLatin1String("PrintInventorFile") || name == QLatin1String("dxBarCreatePDFfromIDW")
        || name == QLatin1String("ExportASMBtn"))
        return badge(letters, kInventor);
    // Two capital letters are the whole test, so another command whose name starts with "SW" would
    // take this colour as well.
    if (name.startsWith(QLatin1String("SW")))
        return badge(letters, kSolidWorks);
    if (name.startsWith(QLatin1String("SolidEdge")))
        return badge(letters, kSolidEdge);
    // The CAM commands have no common prefix, so several prefixes and two full names are listed. A
    // new command of this group needs its own condition here or an entry in the table, or it ends
    // up with the neutral colour.
    if (name.startsWith(QLatin1String("dxBarWicam")) || name.startsWith(QLatin1String("dxBarTru"))
        || name.startsWith(QLatin1String("dxBarTrumpf")) || name.startsWith(QLatin1String("dxBarBoost"))
        || name == QLatin1String("dxBarPN4000") || name == QLatin1String("dxBarDNCTransfer"))
        return badge(letters, kCam);
    return badge(letters, kTool);
}
