/*
 * Turns a command name into an icon by trying three sources in turn: a themed icon, a drawn sheet
 * with a file type, and a lettered badge. MorrinIcon sets up the theme, then consults two constant
 * tables keyed by command name, and falls back to the badge when neither gives a result. The drawn
 * icons go through drawnIcon, which runs one paint routine for several pixel sizes. ProgramIcon
 * uses the same drawing path but neither the tables nor the theme. Pixmaps are created here, so a
 * running GUI application is required.
 */
#include "core/mainwindow/MorrinIcons.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace zk::mainwindow {

namespace {

using Painter = std::function<void(QPainter &, qreal size)>;

// Calls the paint routine afresh for each size instead of scaling one picture, so one-pixel
// outlines stay one pixel wide. The routine must therefore derive its coordinates from the size it
// is given.
QIcon drawnIcon(const Painter &paint)
{
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        // A new pixmap has undefined content, so it is cleared before drawing; the corners around
        // the shape stay transparent.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint(p, size);
        // Painting has to end before the pixmap is handed to the icon, because a pixmap should not
        // be copied while a painter is still active on it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// A rounded badge with one to three letters.
QIcon badge(const QString &text, const QColor &color)
{
    return drawnIcon([text, color](QPainter &p, qreal s) {
        // The half-pixel inset puts the one-pixel outline exactly on whole pixels. At size 16 the
        // rectangle runs from 0.5 to 15.5, so the pen covers the first and the last pixel row
        // without blurring.
        const QRectF r(0.5, 0.5, s - 1, s - 1);
        // The gradient runs straight down, from a lighter shade at the top to a darker one at the
        // bottom. Both shades and the outline come from the one colour passed in.
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, color.lighter(125));
        g.setColorAt(1, color.darker(115));
        p.setPen(QPen(color.darker(160), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, s / 5, s / 5);
        QFont f = QApplication::font();
        f.setBold(true);
        // More letters get a smaller font so that they fit the same width. The result is cut to
        // whole pixels: at size 16 one letter gets 11, two get 8 and three get 6; at size 32 these
        // are 23, 16 and 12. Empty text takes the first branch and leaves a plain badge.
        f.setPixelSize(int(text.size() <= 1 ? s * 0.72 : text.size() == 2 ? s * 0.5 : s * 0.38));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, text);
    });
}

// Draws a white page with a cut upper right corner and lays a coloured band with the text across
// its lower half. The page must be drawn first, since the band covers part of it.
QIcon sheetIcon(const QColor &color, const QString &text)
{
    return drawnIcon([color, text](QPainter &p, qreal s) {
        // The coordinates are fractions of the size. The corner is cut at 45 degrees, as the line
        // goes 0.22 to the right and 0.22 down; at size 32 that is about 7 pixels each way.
        // closeSubpath adds the left edge.
        QPainterPath page;
        page.moveTo(s * 0.18, s * 0.05);
        page.lineTo(s * 0.62, s * 0.05);
        page.lineTo(s * 0.84, s * 0.27);
        page.lineTo(s * 0.84, s * 0.95);
        page.lineTo(s * 0.18, s * 0.95);
        page.closeSubpath();
        p.setPen(QPen(QColor(0x60, 0x6c, 0x78), 1));
        p.setBrush(Qt::white);
        p.drawPath(page);
        // Without a pen the band gets no outline. It starts at 0.08, left of the page edge at
        // 0.18, and so sticks out of the sheet on that side.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRect(QRectF(s * 0.08, s * 0.5, s * 0.7, s * 0.34));
        QFont f = QApplication::font();
        f.setBold(true);
        // Texts of up to three characters get the larger font, which is what the entries of
        // fileTypeGlyphs use: 4 pixels at size 16, 7 at 24 and 9 at 32. A longer text would get 7
        // at size 32.
        f.setPixelSize(int(s * (text.size() > 3 ? 0.24 : 0.3)));
        p.setFont(f);
        // The pen must be set again here, because text is drawn with the pen and NoPen would leave
        // it invisible.
        p.setPen(Qt::white);
        p.drawText(QRectF(s * 0.08, s * 0.5, s * 0.7, s * 0.34), Qt::AlignCenter, text);
    });
}

// Family colours. The first three are used both by the file type sheets and by the badges, so a
// family keeps its colour in either form; the other two appear on badges only.
const QColor kInventor(0xe6, 0x7e, 0x22);
const QColor kSolidWorks(0xc0, 0x39, 0x2b);
const QColor kSolidEdge(0x27, 0xae, 0x60);
const QColor kCam(0x16, 0xa0, 0x85);
const QColor kTool(0x7f, 0x8c, 0x8d);

// The freedesktop icon of each command whose meaning a standard icon carries.
const QHash<QString, QString> &themeNames()
{
    // Built at the first call and kept until the program ends, so handing out a reference is fine.
    // The keys must match the command names exactly, including case; a renamed command without a
    // matching entry here gets no error, only a drawn icon. Several commands may share one icon
    // name, but a key should occur once, since a later entry replaces an earlier one.
    static const QHash<QString, QString> names = {
        // data set
        {QStringLiteral("DataSetFirst"), QStringLiteral("go-first")},
        {QStringLiteral("DataSetPrior"), QStringLiteral("go-previous")},
        {QStringLiteral("DataSetNext"), QStringLiteral("go-next")},
        {QStringLiteral("DataSetLast"), QStringLiteral("go-last")},
        {QStringLiteral("DataSetInsert"), QStringLiteral("list-add")},
        {QStringLiteral("DataSetDelete"), QStringLiteral("edit-delete")},
        {QStringLiteral("DataSetEdit"), QStringLiteral("document-edit")},
        {QStringLiteral("DataSetPost"), QStringLiteral("document-save")},
        {QStringLiteral("DataSetCancel"), QStringLiteral("dialog-cancel")},
        {QStringLiteral("DataSetRefresh1"), QStringLiteral("view-refresh")},
        {QStringLiteral("dxBarReload"), QStringLiteral("document-revert")},
        {QStringLiteral("EditAllValues1"), QStringLiteral("edit-rename")},
        {QStringLiteral("dxBarButton_ReplaceAll"), QStringLiteral("edit-find-replace")},
        {QStringLiteral("Allemarkieren1"), QStringLiteral("edit-select-all")},
        {QStringLiteral("dxLockBtn"), QStringLiteral("object-locked")},
        {QStringLiteral("dxBarAudit"), QStringLiteral("view-history")},
        {QStringLiteral("dxBarCalc"), QStringLiteral("accessories-calculator")},
        {QStringLiteral("dxBarAddIndex"), QStringLiteral("format-list-ordered")},
        {QStringLiteral("Informationerstellen1"), QStringLiteral("documentinfo")},
        {QStringLiteral("dxBarDBClipPaste"), QStringLiteral("edit-paste")},
        {QStringLiteral("dxBarDBClipCopy"), QStringLiteral("edit-copy")},
        {QStringLiteral("dxBarSendMSG"), QStringLiteral("mail-message-new")},
        {QStringLiteral("dxBarBtnSendSQL"), QStringLiteral("mail-send")},
        {QStringLiteral("dxBarSendZKXEmail"), QStringLiteral("mail-attachment")},
        {QStringLiteral("dxBarSendZKXDesktop"), QStringLiteral("user-desktop")},
        {QStringLiteral("dxBarBtnSchedule"), QStringLiteral("appointment-new")},
        {QStringLiteral("dxBarBtnWinword"), QStringLiteral("x-office-document")},
        // files and masks
        {QStringLiteral("Open"), QStringLiteral("document-open")},
        {QStringLiteral("OpenMaske"), QStringLiteral("folder-open")},
        {QStringLiteral("CloseMaskItem"), QStringLiteral("document-close")},
        {QStringLiteral("FileExitItem"), QStringLiteral("application-exit")},
        {QStringLiteral("Sendenan"), QStringLiteral("mail-send")},
        {QStringLiteral("NeuMaskeffnen1"), QStringLiteral("window-new")},
        {QStringLiteral("Reiterumbenennen1"), QStringLiteral("edit-rename")},
        // search
        {QStringLiteral("Datensatzsuchen1"), QStringLiteral("edit-find")},
        {QStringLiteral("DatensatzSuchenFeld1"), QStringLiteral("view-filter")},
        {QStringLiteral("Suchalle"), QStringLiteral("system-search")},
        {QStringLiteral("dxBarVorschau"), QStringLiteral("view-preview")},
        {QStringLiteral("dxBarBtnFlipOrder"), QStringLiteral("view-sort-descending")},
        {QStringLiteral("dxBarBtnSQL"), QStringLiteral("code-context")},
        {QStringLiteral("dxBarBtnSQLEdit"), QStringLiteral("document-edit")},
        {QStringLiteral("dxBarBtnSQLLoad"), QStringLiteral("document-open")},
        {QStringLiteral("dxBarBtnSqlSave"), QStringLiteral("document-save-as")},
        {QStringLiteral("dxBarSQLClean"), QStringLiteral("edit-clear")},
        {QStringLiteral("dxBarBtnPrev"), QStringLiteral("go-previous")},
        {QStringLiteral("dxBarButton4"), QStringLiteral("go-next")},
        // drawings
        {QStringLiteral("Zeichnungladen1"), QStringLiteral("document-open")},
        {QStringLiteral("CADInsert"), QStringLiteral("insert-image")},
        {QStringLiteral("CadDDEUtil"), QStringLiteral("system-run")},
        {QStringLiteral("OpenNewWindow"), QStringLiteral("window-new")},
        {QStringLiteral("CadInfo1"), QStringLiteral("document-properties")},
        {QStringLiteral("ZeichnungImportieren1"), QStringLiteral("document-import")},
        {QStringLiteral("EraseCad"), QStringLiteral("edit-delete")},
        {QStringLiteral("Zeichnungdrucken1"), QStringLiteral("document-print")},
        {QStringLiteral("Seriendruck1"), QStringLiteral("document-print-direct")},
        {QStringLiteral("dxBarExtReferenz"), QStringLiteral("insert-link")},
        // reports
        {QStringLiteral("dxBarFR3"), QStringLiteral("document-edit")},
        {QStringLiteral("dxBarOpenReport"), QStringLiteral("document-open")},
        {QStringLiteral("DruckVorschau"), QStringLiteral("document-print-preview")},
        {QStringLiteral("Drucken1"), QStringLiteral("document-print")},
        // CAD programs: what is done, where a standard icon says it
        {QStringLiteral("InventorAddIPTtoIam"), QStringLiteral("list-add")},
        {QStringLiteral("InventorAddIamtoIam"), QStringLiteral("list-add")},
        {QStringLiteral("InventorReplaceIPT"), QStringLiteral("document-replace")},
        {QStringLiteral("InventorReplaceIAM"), QStringLiteral("document-replace")},
        {QStringLiteral("InventorReplaceIDWReferenzBtn"), QStringLiteral("insert-link")},
        {QStringLiteral("PrintInventorFile"), QStringLiteral("document-print")},
        {QStringLiteral("dxBarCreatePDFfromIDW"), QStringLiteral("application-pdf")},
        {QStringLiteral("InventorBatch"), QStringLiteral("run-build")},
        {QStringLiteral("ExportASMBtn"), QStringLiteral("document-export")},
        {QStringLiteral("INV_SaveAll"), QStringLiteral("document-save-all")},
        {QStringLiteral("INV_Gewicht"), QStringLiteral("measure")},
        {QStringLiteral("INV_iProperties"), QStringLiteral("document-properties")},
        {QStringLiteral("INV_Stl"), QStringLiteral("document-export")},
        {QStringLiteral("INV_SaveDWG"), QStringLiteral("document-export")},
        {QStringLiteral("INV_Kundenname"), QStringLiteral("edit-clear")},
        {QStringLiteral("INV_Findrec"), QStringLiteral("edit-find")},
        {QStringLiteral("SWsldprtInsrt"), QStringLiteral("list-add")},
        {QStringLiteral("SWSldasmInsert"), QStringLiteral("list-add")},
        {QStringLiteral("SWPrintAll"), QStringLiteral("document-print")},
        {QStringLiteral("SolidEdgeInsertPar"), QStringLiteral("list-add")},
        {QStringLiteral("SolidEdgeInsertAsm"), QStringLiteral("list-add")},
        {QStringLiteral("SolidEdgeInsertPsm"), QStringLiteral("list-add")},
        {QStringLiteral("SolidEdgePrintDft"), QStringLiteral("document-print")},
        // manufacturing and the ERP connector
        {QStringLiteral("NCProgrammladen1"), QStringLiteral("document-open")},
        {QStringLiteral("dxBarDNCTransfer"), QStringLiteral("document-send")},
        {QStringLiteral("dxBarWicamParts"), QStringLiteral("run-build")},
        {QStringLiteral("dxBarWicamNesting"), QStringLiteral("run-build")},
        {QStringLiteral("dxBarTrumpfGeos"), QStringLiteral("run-build")},
        {QStringLiteral("dxBarTruTopsNesting"), QStringLiteral("run-build")},
        {QStringLiteral("dxBarPN4000"), QStringLiteral("run-build")},
        {QStringLiteral("dxBarBoostTeile"), QStringLiteral("document-export")},
        {QStringLiteral("dxBarBoostAuftrag"), QStringLiteral("document-export")},
        {QStringLiteral("QuorStueckliste"), QStringLiteral("view-list-tree")},
        {QStringLiteral("QuorFertigungsauftrag"), QStringLiteral("document-new")},
        {QStringLiteral("QuorRessource"), QStringLiteral("games-config-custom")},
        // exports and the database
        {QStringLiteral("DatensatzinExcel"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("alsTextspeichern1"), QStringLiteral("text-plain")},
        {QStringLiteral("alsXLSSpeichern"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("alsXlsXSpeichern"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("alsHTMLspeichern1"), QStringLiteral("text-html")},
        {QStringLiteral("alsXMLSpeichern"), QStringLiteral("text-xml")},
        {QStringLiteral("dxBarDBConnect"), QStringLiteral("network-connect")},
        {QStringLiteral("DatensaetzeImportieren"), QStringLiteral("document-import")},
        {QStringLiteral("DatensaetzeExportieren"), QStringLiteral("document-export")},
        {QStringLiteral("dxBarMoveCopyFile"), QStringLiteral("edit-copy")},
        // options, windows, help
        {QStringLiteral("Einstellungen2"), QStringLiteral("configure")},
        {QStringLiteral("OpenCadViewer"), QStringLiteral("view-preview")},
        {QStringLiteral("OpenCadEditor"), QStringLiteral("draw-freehand")},
        {QStringLiteral("dxBarRTFEdit"), QStringLiteral("document-edit")},
        {QStringLiteral("OpenPixelViewer"), QStringLiteral("insert-image")},
        {QStringLiteral("OpenEditor"), QStringLiteral("text-plain")},
        {QStringLiteral("Makrosndern1"), QStringLiteral("code-context")},
        {QStringLiteral("WindowCascade"), QStringLiteral("window-duplicate")},
        {QStringLiteral("WindowTileHorizontal"), QStringLiteral("view-split-left-right")},
        {QStringLiteral("WindowTileVertical"), QStringLiteral("view-split-top-bottom")},
        {QStringLiteral("WindowClose"), QStringLiteral("window-close")},
        {QStringLiteral("WindowMinimizeItem"), QStringLiteral("window-minimize")},
        {QStringLiteral("Allevergrern1"), QStringLiteral("window-maximize")},
        {QStringLiteral("HelpAbout"), QStringLiteral("help-about")},
        {QStringLiteral("HelpItem"), QStringLiteral("help-contents")},
        {QStringLiteral("ZalkorHomepage1"), QStringLiteral("internet-web-browser")},
        {QStringLiteral("dxBarSupport"), QStringLiteral("help-feedback")},
    };
    return names;
}

// The CAD programs' open commands name a file type; no standard icon does.
const QHash<QString, std::pair<QColor, QString>> &fileTypeGlyphs()
{
    // Holds the band colour and the text for sheetIcon. MorrinIcon asks this table only after the
    // themed lookup has failed, so an entry here has no effect while the same name has an
    // available icon in themeNames.
    static const QHash<QString, std::pair<QColor, QString>> glyphs = {
        {QStringLiteral("InventorLoadIPT"), {kInventor, QStringLiteral("IPT")}},
        {QStringLiteral("InventorLoadiam"), {kInventor, QStringLiteral("IAM")}},
        {QStringLiteral("InventorLoadidw"), {kInventor, QStringLiteral("IDW")}},
        {QStringLiteral("InventorLoadIPN"), {kInventor, QStringLiteral("IPN")}},
        {QStringLiteral("INV_Abwicklung"), {kInventor, QStringLiteral("ABW")}},
        {QStringLiteral("SWLoadSLDPRT"), {kSolidWorks, QStringLiteral("PRT")}},
        {QStringLiteral("SWLoadSldAsm"), {kSolidWorks, QStringLiteral("ASM")}},
        {QStringLiteral("SWLoadSlddrw"), {kSolidWorks, QStringLiteral("DRW")}},
        {QStringLiteral("SolidEdgeLoadPart"), {kSolidEdge, QStringLiteral("PAR")}},
        {QStringLiteral("SolidEdgeLoadAsm"), {kSolidEdge, QStringLiteral("ASM")}},
        {QStringLiteral("SolidEdgeLoadDft"), {kSolidEdge, QStringLiteral("DFT")}},
        {QStringLiteral("SolidEdgeLoadPsm"), {kSolidEdge, QStringLiteral("PSM")}},
    };
    return glyphs;
}

} // namespace

void UseProgramIconTheme()
{
    // MorrinIcon calls this function for each icon, so the flag keeps the repeated calls cheap. It
    // also means that a later call does not bring the theme back if other code changes it. The
    // flag has no locking, and icons are expected to be made on the GUI thread.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Breeze, from the program's own share folder when it brings one, else
    // the system's: the same icons on every desktop, whatever its theme.
    QStringList paths = QIcon::themeSearchPaths();
    // The path is relative to the folder of the executable, not to the current directory: a
    // program in /opt/app/bin looks in /opt/app/bin/../share/zalkor/icons. The application object
    // must exist by now, because applicationDirPath depends on it.
    const QString own = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zalkor/icons");
    for (const QString &p : {own, QStringLiteral("/usr/share/icons")})
        if (!paths.contains(p))
            paths.prepend(p);
    QIcon::setThemeSearchPaths(paths);
    // From here on, QIcon::hasThemeIcon and QIcon::fromTheme look names up in this theme instead
    // of the one the desktop has chosen.
    QIcon::setThemeName(QStringLiteral("breeze"));
}

QString MorrinIconName(const QString &commandName)
{
    // An unknown command gives an empty string, and the table is not changed by the lookup. A name
    // returned here does not prove that the icon is installed, and the theme is not set up by this
    // call; MorrinIcon takes care of both.
    return themeNames().value(commandName);
}

QIcon MorrinIcon(const QString &name, const QString &caption)
{
    // Must come before the lookups below, which would otherwise ask the desktop's theme.
    UseProgramIconTheme();
    const QString themeName = MorrinIconName(name);
    // Availability is checked because fromTheme gives an empty icon for a name it cannot find.
    // When the icon is missing, the command goes on to the drawn forms: "dxBarWicamParts" maps to
    // "run-build", and without that icon it ends as a badge in kCam.
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    // For example, "SWLoadSlddrw" has no themed name and becomes a sheet with a kSolidWorks band
    // reading "DRW".
    if (const auto it = fileTypeGlyphs().constFind(name); it != fileTypeGlyphs().cend())
        return sheetIcon(it->first, it->second);

    // Without a fitting icon: a badge with the caption's first letter, in the
    // colour of the command's family.
    QString letters;
    // Takes the first letter or digit and skips what stands before it, such as the "&" of a menu
    // shortcut: "&Anordnen" gives "A", "3D-Ansicht" gives "3". A caption without either leaves the
    // text empty, and the badge is drawn without a letter.
    for (const QChar c : caption)
        if (c.isLetterOrNumber()) {
            letters += c.toUpper();
            break;
        }
    // The families are told apart by the start of the command name, with case counting. A new
    // command gets its family colour only if its name begins in one of the ways tested here and
    // below.
    if (name.startsWith(QLatin1String("Inventor")) || name.startsWith(QLatin1String("INV_")))
        return badge(letters, kInventor);
    // This prefix is only two letters long, so any command name beginning with "SW" takes this
    // colour, whatever it does.
    if (name.startsWith(QLatin1String("SW")))
        return badge(letters, kSolidWorks);
    if (name.startsWith(QLatin1String("SolidEdge")))
        return badge(letters, kSolidEdge);
    // "dxBarTru" covers both "dxBarTrumpfGeos" and "dxBarTruTopsNesting". The last name is
    // compared as a whole, so a longer name that merely starts with it would not match.
    if (name.startsWith(QLatin1String("dxBarWicam")) || name.startsWith(QLatin1String("dxBarTru"))
        || name.startsWith(QLatin1String("dxBarBoost")) || name == QLatin1String("dxBarPN4000"))
        return badge(letters, kCam);
    // Whatever matched no family ends here, such as the "DataSet" and "Quor" commands when their
    // themed icons are missing. The function thus has a drawn result for unknown names too.
    return badge(letters, kTool);
}

// Repeats the rounded shape of the badge with fixed colours and a drawn letter, so it depends on
// no font and no installed theme. Each call draws the icon anew.
QIcon ProgramIcon()
{
    return drawnIcon([](QPainter &p, qreal s) {
        const QRectF r(0.5, 0.5, s - 1, s - 1);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x3d, 0xae, 0xe9));
        g.setColorAt(1, QColor(0x1d, 0x5f, 0x9e));
        p.setPen(QPen(QColor(0x15, 0x46, 0x75), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, s / 5, s / 5);
        // A "Z" of three strokes.
        p.setPen(QPen(Qt::white, qMax(1.5, s / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Both coordinates lie symmetrically around the centre: at size 32 they are 8.64 and
        // 23.36. The pen is then 4 pixels wide and at size 16 it is 2; the lower limit of 1.5
        // would matter only below 12 pixels.
        const qreal a = s * 0.27, b = s * 0.73;
        // The order of the points makes the letter: top left to top right, diagonally down to
        // bottom left, then to bottom right. Swapping the middle two would draw an "N" instead.
        const QPointF zee[4] = {{a, a}, {b, a}, {a, b}, {b, b}};
        // A polyline is neither closed nor filled, so the gradient brush that is still set does
        // not show between the strokes.
        p.drawPolyline(zee, 4);
    });
}

} // namespace zk::mainwindow
