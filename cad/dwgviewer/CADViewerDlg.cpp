/*
 * A dialog that shows one CAD drawing and lets the user zoom, draw, measure, print, export and
 * walk through the drawings of a record set. The first show leads to OpenDrawing, which creates
 * the drawing control on first use and fills the layer list; from then on a list row number is
 * also the layer index in the control. The drawing tools are loops that wait for picks and go on
 * while their button is checked. Records are walked directly or, once the slide list is built,
 * through its stored files and keys. Closing goes through done and closeQuery, which save the
 * layout, close the drawing and put the record position back.
 */
#include "CADViewerDlg.h"

#include "AttributeUpdate.h"
#include "DWGExportDlg.h"
#include "DWGTextDlg.h"
#include "PrintDlg.h"

#include <core/context/Busy.h>
#include <core/widgets/RadioGroup.h>
#include <core/widgets/StatusDlg.h>
#include <platform/drawing/Aci.h>
#include <platform/drawing/DWGinfo.h>
#include <platform/fs/CaseLookup.h>
#include <platform/fs/FileAccess.h>
#include <platform/fs/SafeName.h>
#include <platform/ini/IniFile.h>
#include <platform/text/German.h>
#include <platform/ui/Dialogs.h>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zk::cad::viewer {

namespace {

// Holds the wait cursor for a scope, so every early return gives the old one back. Qt stacks
// override cursors, so nesting works, as when PrintAllClick calls printDrawing.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The fallback name is tried only when the icon theme lacks the first one; the result can still be
// a null icon.
QIcon themed(const char *name, const char *fallback = nullptr)
{
    QIcon i = QIcon::fromTheme(QLatin1String(name));
    if (i.isNull() && fallback)
        i = QIcon::fromTheme(QLatin1String(fallback));
    return i;
}

// Pictures of the layer switches: on, off, thawed, frozen.
QIcon layerIcon(int which)
{
    switch (which) {
    case 29: return themed("layer-visible-on", "view-visible");
    case 30: return themed("layer-visible-off", "view-hidden");
    case 31: return themed("weather-clear", "object-unlocked");
    default: return themed("weather-snow", "object-locked");
    }
}

// The layer description "name,colour,state" taken apart.
struct LayerInfo
{
    QString name;
    // The sign carries the on/off switch: a positive number is a layer that is on, and the
    // magnitude is the colour shown in the swatch.
    int colour = 7;
    // 64 is read as thawed and any other number as frozen.
    int state = 64;
};

// "Walls,-3,64" gives the name Walls, colour 3 switched off, and thawed. A missing or unreadable
// number becomes 0, which then counts as off or frozen; the defaults of LayerInfo do not survive
// this call.
LayerInfo parseLayer(const QString &description)
{
    LayerInfo l;
    const QStringList parts = description.split(QLatin1Char(','));
    l.name = parts.value(0);
    l.colour = parts.value(1).trimmed().toInt();
    l.state = parts.value(2).left(5).trimmed().toInt();
    return l;
}

QString numberError(const QString &text)
{
    return QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(text);
}

// Each entry: on/off and thaw/freeze pictures, the colour swatch, the name.
class LayerDelegate : public QStyledItemDelegate
{
public:
    // Holds a reference to the viewer's pointer, not a copy: buildUi creates the delegate before
    // the first drawing has created the control, and the delegate must see it once it exists.
    LayerDelegate(drawing::DWGinfo *&control, QObject *parent) : QStyledItemDelegate(parent), m_control(control) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A negative DBMOD stands for "no drawing open" throughout this dialog. The layers cannot
        // be asked for then, so the row is painted as plain text.
        if (!m_control || m_control->DBMOD() < 0) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        p->save();
        if (option.state & QStyle::State_Selected)
            p->fillRect(option.rect, option.palette.highlight());
        QString d;
        // The row serves as the layer index. This holds because OpenDrawing adds the layers in
        // index order; sorting or filtering the list would show the wrong states.
        m_control->GetLayerByIndex(d, index.row());
        const LayerInfo l = parseLayer(d);
        const QRect r = option.rect;
        layerIcon(l.colour > 0 ? 29 : 30).paint(p, QRect(r.left(), r.top(), 16, r.height()));
        layerIcon(l.state == 64 ? 31 : 32).paint(p, QRect(r.left() + 16, r.top(), 16, r.height()));
        const QRect swatch(r.left() + 35, r.top() + 2, 16, r.height() - 4);
        p->setPen(option.palette.color(QPalette::WindowText));
        p->setBrush(Qt::NoBrush);
        p->drawRect(swatch);
        // The magnitude is used so that a layer switched off keeps its colour in the swatch.
        // Colour 0 leaves the swatch empty.
        const int c = std::abs(l.colour);
        if (c > 0)
            p->fillRect(swatch.adjusted(1, 1, 0, 0), TfrmCADViewer::layerColor(c));
        p->setPen(option.palette.color((option.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                 : QPalette::Text));
        p->drawText(QRect(r.left() + 54, r.top(), r.width() - 54, r.height()), Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data().toString());
        p->restore();
    }

private:
    drawing::DWGinfo *&m_control;
};

// Layer colours changed for a print come back on every path out of it.
class PrintColours
{
public:
    explicit PrintColours(TfrmCADViewer &viewer) : m_viewer(viewer) {}
    // Runs when the scope ends, which is after the print call has returned, so the colours on the
    // page are those of the pen table.
    ~PrintColours()
    {
        if (m_active)
            m_viewer.restoreAfterPrint();
    }
    bool apply()
    {
        // Set before the pen table is applied, so that a table that fails halfway is also undone.
        m_active = true;
        return m_viewer.applyPenTable();
    }

private:
    TfrmCADViewer &m_viewer;
    bool m_active = false;
};

} // namespace

TfrmCADViewer::TfrmCADViewer(const CadViewerEnvironment &environment, QWidget *parent)
    : QDialog(parent), m_env(environment)
{
    // File names are appended to this folder directly, so it must end in a slash. An empty folder
    // stays empty; a slash there would point to the root.
    if (!m_env.userFolder.isEmpty() && !m_env.userFolder.endsWith(QLatin1Char('/')))
        m_env.userFolder += QLatin1Char('/');
    setObjectName(QStringLiteral("frmCADViewer"));
    setWindowTitle(QStringLiteral("CAD Betrachter"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    buildUi();
    PrintDialog = new TfrmDWGPrint(m_env.userFolder, this);
    // The bar layout is shared with the other windows' bars in Menu.ini.
    const ini::IniFile menu(m_env.userFolder + QStringLiteral("Menu.ini"));
    // The state is binary, so it is kept as Base64 in the text file; done() writes it the same
    // way. Restoring has to follow buildUi, because Qt matches the saved entries to the bars by
    // object name.
    const QByteArray state = QByteArray::fromBase64(
        menu.readString(QStringLiteral("CADViewer"), QStringLiteral("Bars"), {}).toLatin1());
    if (!state.isEmpty() && m_frame->restoreState(state)) {
        const QList<QToolBar *> bars = m_frame->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
        // DiaListClick hides the bars, and a dialog closed from the slide page saves them that
        // way. A hidden first bar is taken as the sign of this and all of them are shown again,
        // since the commands would otherwise stay out of reach.
        if (!bars.isEmpty() && bars.front()->isHidden())
            for (QToolBar *bar : bars)
                bar->show();
    }
}

TfrmCADViewer::~TfrmCADViewer()
{
    // Covers a viewer destroyed without going through done(). After a normal close this call
    // returns at once, because closeQuery runs its body a single time.
    closeQuery();
}

QColor TfrmCADViewer::AciToColor(int n)
{
    return drawing::AciToColor(n);
}

QColor TfrmCADViewer::layerColor(int colour)
{
    return drawing::aciColor(colour);
}

// Creates the actions first and then hands the same objects to the menus, bars and status bar, so
// enabling, checking or renaming an action shows everywhere at once. The signals are connected
// last, when all the widgets they use exist.
void TfrmCADViewer::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_frame = new QMainWindow(this);
    // A QMainWindow is a window of its own by default. The plain widget flag makes it a child
    // inside the dialog's layout, which gives the dialog docking bars and a status bar.
    m_frame->setWindowFlags(Qt::Widget);
    outer->addWidget(m_frame);

    const auto action = [this](const QString &name, const QString &text, const char *icon = nullptr,
                               const QString &key = {}) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        if (icon)
            a->setIcon(themed(icon));
        if (!key.isEmpty())
            a->setShortcut(QKeySequence(key));
        return a;
    };
    dxOpen = action(QStringLiteral("dxOpen"), QStringLiteral("&Öffnen"), "document-open");
    SaveBtn = action(QStringLiteral("SaveBtn"), QStringLiteral("&Speichern (*.dwg)"), "document-save");
    dxCopyClip = action(QStringLiteral("dxCopyClip"), QStringLiteral("&Kopieren"), "edit-copy");
    dxBackground = action(QStringLiteral("dxBackground"), QStringLiteral("Hintergrund"), "color-fill");
    dxBackground->setCheckable(true);
    dxRegen = action(QStringLiteral("dxRegen"), QStringLiteral("Zeichnung aktualisieren"), "view-refresh");
    dxZoom = action(QStringLiteral("dxZoom"), QStringLiteral("Zoom Fenster"), "zoom-select");
    dxZoomIn = action(QStringLiteral("dxZoomIn"), QStringLiteral("Zoom In"), "zoom-in");
    dxZoomOut = action(QStringLiteral("dxZoomOut"), QStringLiteral("Zoom out"), "zoom-out");
    dxPan = action(QStringLiteral("dxPan"), QStringLiteral("Pan"), "transform-move");
    dxZoomback = action(QStringLiteral("dxZoomback"), QStringLiteral("Zoom zurück"), "zoom-previous");
    dxZoomGrenzen = action(QStringLiteral("dxZoomGrenzen"), QStringLiteral("Zoom Grenzen"), "zoom-fit-best");
    dxModelspace = action(QStringLiteral("dxModelspace"), QStringLiteral("Modelbereich"));
    dxPaperspace = action(QStringLiteral("dxPaperspace"), QStringLiteral("Papierbereich"));
    dxModelspace->setCheckable(true);
    dxPaperspace->setCheckable(true);
    // The group is exclusive, so checking one space unchecks the other; code that calls setChecked
    // on one of them relies on this.
    auto *spaces = new QActionGroup(this);
    spaces->addAction(dxModelspace);
    spaces->addAction(dxPaperspace);
    dxRotateX = action(QStringLiteral("dxRotateX"), QStringLiteral("X"));
    dxRotateY = action(QStringLiteral("dxRotateY"), QStringLiteral("Y"));
    dxRotateZ = action(QStringLiteral("dxRotateZ"), QStringLiteral("Z"));
    LayerANBtn = action(QStringLiteral("LayerANBtn"), QStringLiteral("Layer An/Aus"));
    LayerFrBtn = action(QStringLiteral("LayerFrBtn"), QStringLiteral("Layer Tauen/Frieren"));
    // A checkable action flips its check mark before it emits triggered, so LayerSwitch reads the
    // state the user wants and not the old one.
    LayerANBtn->setCheckable(true);
    LayerFrBtn->setCheckable(true);
    AlleLayerAn = action(QStringLiteral("AlleLayerAn"), QStringLiteral("Alle &ein"));
    AlleLayerAus = action(QStringLiteral("AlleLayerAus"), QStringLiteral("Alle &aus"));
    AlleLayerFrieren = action(QStringLiteral("AlleLayerFrieren"), QStringLiteral("Alle frieren"));
    AlleLayerTauen = action(QStringLiteral("AlleLayerTauen"), QStringLiteral("Alle tauen"));
    AlleLayerAn->setIcon(layerIcon(29));
    AlleLayerAus->setIcon(layerIcon(30));
    AlleLayerTauen->setIcon(layerIcon(31));
    AlleLayerFrieren->setIcon(layerIcon(32));
    dxLeftBtn = action(QStringLiteral("dxLeftBtn"), QStringLiteral("Vorher"), "go-previous");
    dxRightBtn = action(QStringLiteral("dxRightBtn"), QStringLiteral("Nächstes"), "go-next");
    dxDiaList = action(QStringLiteral("dxDiaList"), QStringLiteral("Dias auflisten"), "view-list-icons");
    dxCloseBtn = action(QStringLiteral("dxCloseBtn"), QStringLiteral("&Beenden"), "application-exit", QStringLiteral("F4"));
    dxPrintBtn = action(QStringLiteral("dxPrintBtn"), QStringLiteral("&Drucken"), "document-print", QStringLiteral("Ctrl+P"));
    dxBarPrintall = action(QStringLiteral("dxBarPrintall"), QStringLiteral("Drucken &alle"));
    dxPrintSetupBtn = action(QStringLiteral("dxPrintSetupBtn"), QStringLiteral("Seite Einrichten..."), "document-print-preview");
    DXFExport = action(QStringLiteral("DXFExport"), QStringLiteral("D&XF"), nullptr, QStringLiteral("F12"));
    dxBarDxfExportall = action(QStringLiteral("dxBarDxfExportall"), QStringLiteral("alle in DXF"));
    DWFExport = action(QStringLiteral("DWFExport"), QStringLiteral("&DWF"));
    dxBarAttribBtn = action(QStringLiteral("dxBarAttribBtn"), QStringLiteral("Attribute aktualisieren..."));

    // The checked tool is the state the drawing loops test. Since the group allows one checked
    // action, choosing another tool or the default makes the running loop's condition false.
    m_tools = new QActionGroup(this);
    m_tools->setExclusive(true);
    const auto tool = [&](const QString &name, const QString &text, const QString &hint, const char *icon) {
        QAction *a = action(name, text, icon);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setCheckable(true);
        m_tools->addAction(a);
        return a;
    };
    dxDefault = tool(QStringLiteral("dxDefault"), QStringLiteral("Default"), QStringLiteral("Default"), "edit-select");
    dxDrawLine = tool(QStringLiteral("dxDrawLine"), QStringLiteral("Linie"), QStringLiteral("Linie Zeichnen"), "draw-line");
    dxDrawPolyLine = tool(QStringLiteral("dxDrawPolyLine"), QStringLiteral("Polylinie"), QStringLiteral("Polylinie Zeichnen"), "draw-polyline");
    dxDrawRect = tool(QStringLiteral("dxDrawRect"), QStringLiteral("Rechteck"), QStringLiteral("Rechteck Zeichnen"), "draw-rectangle");
    dxDrawCircle = tool(QStringLiteral("dxDrawCircle"), QStringLiteral("Kreis"), QStringLiteral("Kreis Zeichnen"), "draw-circle");
    dxDrawText = tool(QStringLiteral("dxDrawText"), QStringLiteral("Text"), QStringLiteral("Text einfügen"), "draw-text");
    dxChangeText = tool(QStringLiteral("dxChangeText"), QStringLiteral("Text ändern"), QStringLiteral("Text ändern"), "edit-rename");
    dxDelete = tool(QStringLiteral("dxDelete"), QStringLiteral("Element Löschen"), QStringLiteral("Element Löschen"), "edit-delete");
    dxMeasure = tool(QStringLiteral("dxMeasure"), QStringLiteral("Messen"), QStringLiteral("Messen von Startpunkt bis Endpunkt"), "measure");
    dxMeasureLine = tool(QStringLiteral("dxMeasureLine"), QStringLiteral("Messen"), QStringLiteral("Messen Linie"), "kruler-west");
    dxDefault->setChecked(true);

    // Menus.
    QMenu *file = m_frame->menuBar()->addMenu(QStringLiteral("&Datei"));
    file->addAction(dxOpen);
    file->addAction(SaveBtn);
    QMenu *saveAs = file->addMenu(QStringLiteral("Speichern &als... (*.dwg)"));
    // The number is passed to SaveDWG as the target version, with -1 for the current one. From 0
    // to 7 it matches the position in the name table of ShowDrawingInfo: 4 is "11/12" in both
    // places.
    const std::pair<const char *, int> versions[] = {
        {"Aktuelle Version", -1}, {"AutoCAD 2000/2002", 7}, {"AutoCAD 14", 6}, {"AutoCAD 13", 5}, {"AutoCAD 11 / 12", 4},
        {"AutoCAD 10", 3},        {"AutoCAD 9", 2},         {"AutoCAD 2.6", 1}, {"AutoCAD 2.5", 0}};
    int n = 1;
    for (const auto &[caption, version] : versions) {
        QAction *a = saveAs->addAction(QString::fromUtf8(caption));
        a->setObjectName(QStringLiteral("dxSaveButton%1").arg(n++));
        a->setData(version);
        // The version is copied into the lambda under its own name, because the loop variable is
        // gone by the time the entry is clicked.
        connect(a, &QAction::triggered, this, [this, version = version] { SaveAsClick(version); });
        dxSaveButtons.push_back(a);
    }
    QMenu *exportMenu = file->addMenu(QStringLiteral("&Exportieren"));
    exportMenu->addAction(DXFExport);
    exportMenu->addAction(dxBarDxfExportall);
    exportMenu->addAction(DWFExport);
    file->addAction(dxCopyClip);
    file->addSeparator();
    file->addAction(dxPrintBtn);
    file->addAction(dxBarPrintall);
    file->addAction(dxPrintSetupBtn);
    file->addSeparator();
    file->addAction(dxBarAttribBtn);
    file->addSeparator();
    file->addAction(dxCloseBtn);
    QMenu *view = m_frame->menuBar()->addMenu(QStringLiteral("&Ansicht"));
    for (QAction *a : {dxZoom, dxZoomIn, dxZoomOut, dxPan, dxZoomback, dxZoomGrenzen, dxRegen, dxBackground})
        view->addAction(a);
    QMenu *draw = m_frame->menuBar()->addMenu(QStringLiteral("&Zeichnen"));
    draw->addActions(m_tools->actions());

    // Bars.
    QToolBar *fileBar = m_frame->addToolBar(QStringLiteral("File Menu"));
    // Bars are saved and restored by object name, so renaming one loses its stored position for
    // existing users.
    fileBar->setObjectName(QStringLiteral("FileMenu"));
    for (QAction *a : {dxOpen, SaveBtn, dxCopyClip, dxPrintBtn, DXFExport, dxCloseBtn})
        fileBar->addAction(a);
    QToolBar *viewBar = m_frame->addToolBar(QStringLiteral("View"));
    viewBar->setObjectName(QStringLiteral("ViewMenu"));
    for (QAction *a : {dxZoom, dxZoomIn, dxZoomOut, dxPan, dxZoomback, dxZoomGrenzen, dxRegen, dxBackground})
        viewBar->addAction(a);
    viewBar->addSeparator();
    viewBar->addWidget(new QLabel(QStringLiteral(" Schritt "), viewBar));
    dx3DStepp = new QSpinBox(viewBar);
    dx3DStepp->setObjectName(QStringLiteral("dx3DStepp"));
    dx3DStepp->setRange(1, 360);
    dx3DStepp->setValue(20);
    viewBar->addWidget(dx3DStepp);
    for (QAction *a : {dxRotateX, dxRotateY, dxRotateZ})
        viewBar->addAction(a);
    QToolBar *navBar = m_frame->addToolBar(QStringLiteral("Navigation"));
    navBar->setObjectName(QStringLiteral("Navigation"));
    navBar->addAction(dxLeftBtn);
    navBar->addAction(dxRightBtn);
    navBar->addWidget(new QLabel(QStringLiteral(" Dias pro Zeile "), navBar));
    dxDias = new QSpinBox(navBar);
    dxDias->setObjectName(QStringLiteral("dxDias"));
    // The lower limit of 1 matters: DiaListClick divides the page width by this value.
    dxDias->setRange(1, 20);
    dxDias->setValue(4);
    navBar->addWidget(dxDias);
    navBar->addAction(dxDiaList);
    QToolBar *drawBar = new QToolBar(QStringLiteral("Drawing Menu"), m_frame);
    drawBar->setObjectName(QStringLiteral("DrawingMenu"));
    drawBar->addActions(m_tools->actions());
    drawBar->addSeparator();
    drawBar->addAction(dxBarAttribBtn);
    m_frame->addToolBar(Qt::LeftToolBarArea, drawBar);

    // Pages "DWG" and "DiaListe".
    Notebook = new QStackedWidget(m_frame);
    auto *dwgPage = new QWidget(Notebook);
    dwgPage->setObjectName(QStringLiteral("DWG"));
    auto *pageLayout = new QHBoxLayout(dwgPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, dwgPage);
    auto *layerPanel = new QWidget(Splitter1);
    auto *lp = new QVBoxLayout(layerPanel);
    lp->setContentsMargins(2, 2, 2, 2);
    lp->addWidget(new QLabel(QStringLiteral("Layer:"), layerPanel));
    ListBox = new QListWidget(layerPanel);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setItemDelegate(new LayerDelegate(DwgInfo, ListBox));
    lp->addWidget(ListBox);
    auto *layerBar = new QToolBar(layerPanel);
    layerBar->addAction(LayerANBtn);
    layerBar->addAction(LayerFrBtn);
    lp->addWidget(layerBar);
    auto *allBar = new QToolBar(layerPanel);
    for (QAction *a : {AlleLayerAn, AlleLayerAus, AlleLayerFrieren, AlleLayerTauen})
        allBar->addAction(a);
    allBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    lp->addWidget(allBar);
    CadPanel = new QWidget(Splitter1);
    CadPanel->setObjectName(QStringLiteral("CadPanel"));
    auto *cp = new QVBoxLayout(CadPanel);
    cp->setContentsMargins(0, 0, 0, 0);
    MultiScrollBox = new QScrollArea(Splitter1);
    MultiScrollBox->setObjectName(QStringLiteral("MultiScrollBox"));
    // The contents keep the size they are given, so a strip taller than the pane gets a scroll bar
    // instead of being squeezed.
    MultiScrollBox->setWidgetResizable(false);
    // Stays hidden until BuiltThumbs has files to show. done() also reads this visibility to
    // decide whether the width of the strip is worth storing.
    MultiScrollBox->hide();
    Splitter1->setStretchFactor(1, 1);
    // Widths of the layer list, the drawing and the preview strip. showEvent replaces the third
    // with the stored one.
    Splitter1->setSizes({200, 1000, 145});
    pageLayout->addWidget(Splitter1);
    Notebook->addWidget(dwgPage);
    auto *diaPage = new QWidget(Notebook);
    diaPage->setObjectName(QStringLiteral("DiaListe"));
    auto *dl = new QVBoxLayout(diaPage);
    dl->setContentsMargins(0, 0, 0, 0);
    Scroll = new QScrollArea(diaPage);
    Scroll->setObjectName(QStringLiteral("Scroll"));
    dl->addWidget(Scroll);
    Notebook->addWidget(diaPage);
    m_frame->setCentralWidget(Notebook);

    // Status bar.
    QStatusBar *status = m_frame->statusBar();
    auto *modelButton = new QToolButton(status);
    modelButton->setDefaultAction(dxModelspace);
    modelButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *paperButton = new QToolButton(status);
    paperButton->setDefaultAction(dxPaperspace);
    paperButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    status->addWidget(modelButton);
    status->addWidget(paperButton);
    status->addWidget(new QLabel(QStringLiteral("Papierbereich:"), status));
    dxBarLayout = new QComboBox(status);
    dxBarLayout->setObjectName(QStringLiteral("dxBarLayout"));
    dxBarLayout->setMinimumWidth(120);
    status->addWidget(dxBarLayout);
    dxBarCordinates = new QLabel(status);
    dxCadVersion = new QLabel(status);
    dxFilename = new QLabel(status);
    dxCreateDate = new QLabel(status);
    dxPosition = new QLabel(status);
    // Shown from DiaListClick on, since a position means nothing before there is a slide list.
    dxPosition->hide();
    for (QLabel *l : {dxBarCordinates, dxCadVersion, dxFilename, dxCreateDate, dxPosition})
        status->addWidget(l);

    // Wiring: one slot per command.
    connect(dxOpen, &QAction::triggered, this, [this] {
        // The file dialog starts in the folder of the current drawing; a cancelled dialog returns
        // an empty name and changes nothing.
        const QString f = QFileDialog::getOpenFileName(this, QString(), QFileInfo(DwgFile).path(),
                                                       QStringLiteral("AutoCAD (*.dwg *.dxf *.DWG *.DXF)"));
        if (!f.isEmpty())
            OpenDrawing(f);
    });
    connect(SaveBtn, &QAction::triggered, this, [this] {
        WaitCursor wait;
        // Writes over the current file, with the same -1 that the entry "Aktuelle Version" uses.
        if (DwgInfo && !DwgInfo->SaveDWG(DwgFile, -1, true))
            ui::error(this, DwgInfo->lastError());
    });
    connect(dxCopyClip, &QAction::triggered, this, [this] {
        if (DwgInfo)
            DwgInfo->CopyToClipboard();
    });
    connect(dxBackground, &QAction::triggered, this, [this] {
        // The button flips its own check mark on each click while this flips the colour. The two
        // stay in step because OpenDrawing sets both from the same setting.
        if (DwgInfo)
            DwgInfo->setBackgroundBlack(!DwgInfo->BackgroundBlack());
    });
    connect(dxRegen, &QAction::triggered, this, &TfrmCADViewer::regen);
    connect(dxZoom, &QAction::triggered, this, [this] { ZoomPanByPoints(2); });
    connect(dxPan, &QAction::triggered, this, [this] { ZoomPanByPoints(1); });
    connect(dxZoomIn, &QAction::triggered, this, [this] {
        if (DwgInfo)
            DwgInfo->ZoomFactor(0.5);
    });
    connect(dxZoomOut, &QAction::triggered, this, [this] {
        if (DwgInfo)
            DwgInfo->ZoomFactor(2.0);
    });
    connect(dxZoomback, &QAction::triggered, this, [this] {
        if (DwgInfo)
            DwgInfo->ZoomPrevious();
    });
    connect(dxZoomGrenzen, &QAction::triggered, this, [this] {
        if (DwgInfo) {
            DwgInfo->ZoomExtents();
            regen();
        }
    });
    connect(dxModelspace, &QAction::triggered, this, [this] {
        if (!DwgInfo)
            return;
        // TILEMODE 1 is model space in AutoCAD drawings and 0 is paper space. The variable is
        // passed as text, value first and name second.
        DwgInfo->SetDWGSystemVariable(QStringLiteral("1"), QStringLiteral("TILEMODE"));
        DwgInfo->ZoomExtents();
        regen();
    });
    // Shared by the paper space button and the layout box. A choice in the box does not touch the
    // button, so the button is checked here. The layout is chosen before the switch to paper
    // space, so that the zoom to extents works on the right sheet.
    const auto paper = [this] {
        if (!DwgInfo)
            return;
        dxPaperspace->setChecked(true);
        DwgInfo->SetLayout(dxBarLayout->currentText());
        DwgInfo->SetDWGSystemVariable(QStringLiteral("0"), QStringLiteral("TILEMODE"));
        dxPaperspace->setText(dxBarLayout->currentText());
        DwgInfo->ZoomExtents();
        regen();
    };
    connect(dxPaperspace, &QAction::triggered, this, paper);
    // activated comes from a choice by the user and not from changes in code, so refilling the box
    // in ShowDrawingInfo does not switch the drawing to paper space.
    connect(dxBarLayout, &QComboBox::activated, this, paper);
    connect(dxRotateX, &QAction::triggered, this, [this] {
        if (DwgInfo) {
            DwgInfo->RotateForward(dx3DStepp->value());
            regen();
        }
    });
    connect(dxRotateY, &QAction::triggered, this, [this] {
        if (DwgInfo) {
            DwgInfo->RotateRight(dx3DStepp->value());
            regen();
        }
    });
    connect(dxRotateZ, &QAction::triggered, this, [this] {
        if (DwgInfo) {
            DwgInfo->RotateCounterClockwise(dx3DStepp->value());
            regen();
        }
    });
    // Clearing the list also emits this signal, with row -1, which readLayerButtons ignores.
    connect(ListBox, &QListWidget::currentRowChanged, this, &TfrmCADViewer::readLayerButtons);
    connect(LayerANBtn, &QAction::triggered, this, [this] { LayerSwitch(LayerANBtn); });
    connect(LayerFrBtn, &QAction::triggered, this, [this] { LayerSwitch(LayerFrBtn); });
    connect(AlleLayerAn, &QAction::triggered, this, [this] { AllLayers(QStringLiteral("ON")); });
    connect(AlleLayerAus, &QAction::triggered, this, [this] { AllLayers(QStringLiteral("OFF")); });
    connect(AlleLayerFrieren, &QAction::triggered, this, [this] { AllLayers(QStringLiteral("FROZEN")); });
    connect(AlleLayerTauen, &QAction::triggered, this, [this] { AllLayers(QStringLiteral("THAW")); });
    connect(dxLeftBtn, &QAction::triggered, this, [this] { NavigateClick(false); });
    connect(dxRightBtn, &QAction::triggered, this, [this] { NavigateClick(true); });
    connect(dxDiaList, &QAction::triggered, this, &TfrmCADViewer::DiaListClick);
    connect(dxCloseBtn, &QAction::triggered, this, &QDialog::close);
    connect(dxPrintBtn, &QAction::triggered, this, [this] {
        // Option index 1 in the print dialog prints the current view; any other choice prints the
        // whole drawing.
        printDrawing(true, PrintDialog->Option->itemIndex() != 1);
    });
    connect(dxBarPrintall, &QAction::triggered, this, &TfrmCADViewer::PrintAllClick);
    connect(dxPrintSetupBtn, &QAction::triggered, this, [this] { PrintDialog->exec(); });
    connect(DXFExport, &QAction::triggered, this, &TfrmCADViewer::DxfExportClick);
    connect(dxBarDxfExportall, &QAction::triggered, this, &TfrmCADViewer::DxfExportAllClick);
    connect(DWFExport, &QAction::triggered, this, &TfrmCADViewer::DwfExportClick);
    connect(dxBarAttribBtn, &QAction::triggered, this, &TfrmCADViewer::UpdateAttributes);
    // Tools start after a running pick has ended, so one tool never runs inside another.
    const std::pair<QAction *, void (TfrmCADViewer::*)()> tools[] = {
        {dxDrawLine, &TfrmCADViewer::DrawLine},       {dxDrawPolyLine, &TfrmCADViewer::DrawPolyLine},
        {dxDrawRect, &TfrmCADViewer::DrawRect},       {dxDrawCircle, &TfrmCADViewer::DrawCircle},
        {dxDrawText, &TfrmCADViewer::DrawText},       {dxChangeText, &TfrmCADViewer::ChangeText},
        {dxDelete, &TfrmCADViewer::DeleteElement},    {dxMeasure, &TfrmCADViewer::Measure},
        {dxMeasureLine, &TfrmCADViewer::MeasureLine}};
    for (const auto &[a, run] : tools)
        connect(a, &QAction::triggered, this, [this, run = run] {
            if (DwgInfo && DwgInfo->pickActive()) {
                DwgInfo->cancelPick();
                // The zero timer runs the new tool from the event loop after this slot has
                // returned, which lets the cancelled pick return to its own loop first. That loop
                // finds its button unchecked and ends without resetting the new tool.
                QTimer::singleShot(0, this, [this, run] { (this->*run)(); });
                return;
            }
            (this->*run)();
        });
    connect(dxDefault, &QAction::triggered, this, [this] {
        if (DwgInfo)
            DwgInfo->cancelPick();
    });
    resize(1200, 800);
}

// Prepares the dialog when it is shown: splitter, busy guard, extension and commands, then the
// drawing and last the preview strip.
void TfrmCADViewer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events also come when a minimised window returns. A guard that is already held means
    // the setup has run, and repeating it would open the starting drawing again and lose the
    // user's place.
    if (m_busy)
        return;
    const ini::IniFile ini(m_env.userIni());
    const int strip = ini.readInteger(QStringLiteral("CADViewDLG"), QStringLiteral("MultiWidth"), 145);
    QList<int> sizes = Splitter1->sizes();
    // The drawing pane pays for a wider strip and keeps at least 100 pixels. With panes of 200,
    // 1000 and 145 and a stored strip of 245, the drawing gets 1000 + 145 - 245 = 900.
    if (sizes.size() == 3)
        Splitter1->setSizes({sizes[0], std::max(100, sizes[1] + sizes[2] - strip), strip});
    if (m_env.busy)
        m_busy = std::make_unique<BusyGuard>(*m_env.busy);
    Verschoben = false;
    Notebook->setCurrentIndex(0);
    IndexFeld = m_env.records ? m_env.records->indexField() : QString();
    // "plan.dwg" gives ".DWG". The extension of the first drawing is kept for the whole session:
    // recordDrawing appends it to the index value of each record, and BuiltThumbs compares the
    // variant files with it. A file without a suffix gives an empty text instead of a lone dot.
    DiaExt = QFileInfo(DwgFile).suffix().isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(DwgFile).suffix().toUpper();
    DiaExt = DiaExt.left(8);
    SaveBtn->setEnabled(DiaExt == QLatin1String(".DWG"));
    // Walking needs the index field, the mask and the records together; otherwise the viewer shows
    // its one drawing and the slide and arrow commands stay off.
    const bool walk = !IndexFeld.isEmpty() && CadForm && m_env.records;
    for (QAction *a : {dxDiaList, dxLeftBtn, dxRightBtn})
        a->setEnabled(walk);
    dxDias->setEnabled(walk);
    // Other extensions open nothing here, so the control may not exist afterwards. This is why the
    // commands test DwgInfo before they use it.
    if (DiaExt == QLatin1String(".DWG") || DiaExt == QLatin1String(".BAK") || DiaExt == QLatin1String(".DXF"))
        OpenDrawing(DwgFile);
    if (walk)
        BuiltThumbs();
}

// Shows a drawing in the one control of the dialog, whatever asked for it: the file dialog, the
// arrows, a slide, a preview or a batch run. The previous drawing is closed first, so after a
// failure no drawing is open and DBMOD is what the batch runs check.
void TfrmCADViewer::OpenDrawing(const QString &name)
{
    // Record drawings are named the Windows way (".dwg" for "X.DWG"); the file
    // system here tells the cases apart.
    const QString file = fs::resolveCase(name);
    // One control serves all drawings, so the converter, the writers, the menu and the signals are
    // set once, on the first call.
    if (!DwgInfo) {
        DwgInfo = new drawing::DWGinfo(CadPanel);
        DwgInfo->setObjectName(QStringLiteral("DwgInfo"));
        CadPanel->layout()->addWidget(DwgInfo);
        // Without a configured program the converter keeps the command it already has.
        if (!m_env.dwgReader.program.isEmpty())
            DwgInfo->converter().setCommand(m_env.dwgReader);
        DwgInfo->setDwgWriter(m_env.dwgWriter);
        DwgInfo->setDwfWriter(m_env.dwfWriter);
        DwgInfo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(DwgInfo, &drawing::DWGinfo::OnMouseMove, this, [this](int x, int y) {
            dxBarCordinates->setText(QStringLiteral("X: %1 - Y: %2").arg(x).arg(y));
        });
        connect(DwgInfo, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
            QMenu menu(this);
            for (QAction *a : {dxZoom, dxZoomGrenzen, dxPan, dxZoomback, dxPrintBtn})
                menu.addAction(a);
            menu.exec(DwgInfo->mapToGlobal(at));
        });
    }
    if (DwgInfo->DBMOD() >= 0)
        DwgInfo->Close();
    DwgInfo->setBackgroundBlack(m_env.backgroundBlack);
    // The button is checked for the light background, the opposite of the flag passed to the
    // control.
    dxBackground->setChecked(!m_env.backgroundBlack);
    QString fonts = m_env.shxFolder;
    if (!fonts.isEmpty() && !fonts.endsWith(QLatin1Char('/')))
        fonts += QLatin1Char('/');
    DwgInfo->SetFontPaths(fonts);
    bool opened = false;
    {
        WaitCursor wait;
        DwgInfo->setRightMouseMenu(false);
        DwgInfo->setMaximumCircleSegments(0);
        DwgInfo->setDisplayLinetypes(1);
        opened = DwgInfo->Open(file, false);
    }
    if (opened) {
        m_frame->statusBar()->clearMessage();
        // Changed on success only, so after a failed open the name still belongs to the last
        // drawing shown, unless the caller had already set it.
        DwgFile = file;
        ListBox->clear();
        // The list must follow the index order of the control, because the row is used as the
        // layer index when painting, switching and printing.
        for (int i = 0; i < DwgInfo->GetLayerCount(); ++i) {
            QString d;
            DwgInfo->GetLayerByIndex(d, i);
            ListBox->addItem(d.section(QLatin1Char(','), 0, 0));
        }
        if (ListBox->count() > 0)
            ListBox->setCurrentRow(0);
        DwgInfo->CreateNewDWG(m_env.userFolder + QStringLiteral("red.dxf"));
        ShowDrawingInfo();
        DwgInfo->DisplayAndWait();
        DwgInfo->ZoomExtents();
        DwgInfo->Regen();
    } else if (!DwgInfo->lastError().isEmpty()) {
        // No message box for a drawing that cannot be opened; the status bar says why.
        m_frame->statusBar()->showMessage(DwgInfo->lastError());
    }
    Notebook->setCurrentIndex(0);
    // The drawing starts in model space even when it was saved in paper space, overriding the
    // state ShowDrawingInfo has just read.
    DwgInfo->SetDWGSystemVariable(QStringLiteral("1"), QStringLiteral("TILEMODE"));
    dxModelspace->setChecked(true);
}

void TfrmCADViewer::ShowDrawingInfo()
{
    if (!DwgInfo)
        return;
    dxFilename->setText(QStringLiteral("Datei: ") + DwgFile);
    const QFileInfo fi(DwgFile);
    // This date is displayed when the file does not exist.
    QDate created(1899, 12, 29);
    if (fi.exists())
        created = (fi.birthTime().isValid() ? fi.birthTime() : fi.lastModified()).toLocalTime().date();
    dxCreateDate->setText(QStringLiteral("Erstellt am: %1").arg(text::formatDate(created)));
    // Releases after 2000 by their year; an unknown one shows no version
    // rather than that of the drawing before.
    static const char *const names[] = {"2.5", "2.6", "9", "10", "11/12", "13", "14", "15", "2004", "2007", "2010", "2013", "2018"};
    const int v = DwgInfo->GetDWGVersion(DwgFile);
    // The version is the position in the table: 7 gives "15" and 8 gives "2004". The range test
    // guards the array against negative numbers and against values past its end.
    if (v >= 0 && v < int(std::size(names)))
        dxCadVersion->setText(QStringLiteral("AutoCAD ") + QLatin1String(names[v]));
    else
        dxCadVersion->setText(QStringLiteral("AutoCAD"));
    QString tile;
    DwgInfo->GetDWGSystemVariable(tile, QStringLiteral("TILEMODE"));
    // The variable arrives as text. An empty or unreadable answer becomes 0 and counts as paper
    // space.
    dxModelspace->setChecked(tile.toDouble() != 0);
    dxPaperspace->setChecked(tile.toDouble() == 0);
    dxBarLayout->clear();
    for (int i = 0; i < DwgInfo->GetLayoutCount(); ++i) {
        QString name;
        DwgInfo->GetLayoutByIndex(name, i);
        dxBarLayout->addItem(name);
    }
    QString current;
    DwgInfo->GetCurrentLayout(current);
    dxPaperspace->setText(current.isEmpty() ? QStringLiteral("Papierbereich") : current);
    // In a box that is not editable this selects the matching entry. A name that is not in the
    // list changes nothing.
    dxBarLayout->setCurrentText(current);
}

void TfrmCADViewer::regen()
{
    if (DwgInfo)
        DwgInfo->Regen();
}

// Mode 2 zooms to a window and mode 1 pans. Both wait for two points, and cancelling either one
// leaves the view alone.
void TfrmCADViewer::ZoomPanByPoints(int mode)
{
    if (!DwgInfo || DwgInfo->DBMOD() < 0)
        return;
    drawing::Point3 a, b;
    if (!DwgInfo->GetPoint(a, 0, {}))
        return;
    // The second argument chooses the rubber band drawn from the first point: 2 a rectangle for
    // the window, 1 a line for panning, 0 none.
    if (!DwgInfo->GetPoint(b, mode == 2 ? 2 : 1, a))
        return;
    if (mode == 2)
        DwgInfo->ZoomWindow(a.x, a.y, b.x, b.y);
    else
        DwgInfo->Pan(a.x - b.x, a.y - b.y);
}

QString TfrmCADViewer::currentLayer() const
{
    return ListBox->currentItem() ? ListBox->currentItem()->text() : QString();
}

// Sets both switches from the control's own data for the current row. It is called after each
// change as well, so the buttons show what the control accepted rather than what was asked for.
void TfrmCADViewer::readLayerButtons()
{
    if (!DwgInfo || ListBox->currentRow() < 0)
        return;
    QString d;
    DwgInfo->GetLayerByIndex(d, ListBox->currentRow());
    const LayerInfo l = parseLayer(d);
    // setChecked does not emit triggered, so updating the buttons does not start LayerSwitch and
    // change the layer again.
    LayerANBtn->setChecked(l.colour > 0);
    LayerFrBtn->setChecked(l.state == 64);
    LayerANBtn->setIcon(layerIcon(LayerANBtn->isChecked() ? 29 : 30));
    LayerFrBtn->setIcon(layerIcon(LayerFrBtn->isChecked() ? 31 : 32));
    // The delegate reads layer states from the control and the items hold nothing but names, so
    // the list would not notice a change by itself.
    ListBox->viewport()->update();
}

// Writes the new check state of the clicked button to the current layer. The clicked action must
// already have been toggled, as Qt does before emitting triggered.
void TfrmCADViewer::LayerSwitch(QAction *which)
{
    if (!DwgInfo || !ListBox->currentItem())
        return;
    const QString layer = currentLayer();
    if (which == LayerANBtn)
        DwgInfo->SetLayerState(layer, LayerANBtn->isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF"));
    else
        DwgInfo->SetLayerState(layer, LayerFrBtn->isChecked() ? QStringLiteral("THAW") : QStringLiteral("FROZEN"));
    regen();
    readLayerButtons();
}

void TfrmCADViewer::AllLayers(const QString &state)
{
    if (!DwgInfo)
        return;
    QStringList names;
    for (int i = 0; i < ListBox->count(); ++i)
        names << ListBox->item(i)->text();
    // All names go in one call, separated by commas as in "0,Walls,Text", instead of one call per
    // layer.
    DwgInfo->SetLayerState(names.join(QLatin1Char(',')), state);
    readLayerButtons();
    regen();
}

// --- drawing tools -----------------------------------------------------------------

void TfrmCADViewer::setDefaultTool()
{
    // Checks the button without emitting triggered. A running tool is therefore not interrupted;
    // its loop ends when it next tests its own button.
    dxDefault->setChecked(true);
}

bool TfrmCADViewer::pickFor(QAction *tool, drawing::Point3 &point, int rubberBand, const drawing::Point3 &base)
{
    // The call waits for the user, and other commands can run meanwhile. After it the tool may no
    // longer be the checked one, which is why the button is asked again below.
    if (DwgInfo->GetPoint(point, rubberBand, base))
        return true;
    // A cancelled pick ends a repeating tool, unless another tool took over meanwhile.
    if (tool->isChecked())
        setDefaultTool();
    return false;
}

// The counterpart of pickFor for choosing an entity: false tells the tool to return, with the
// default tool checked unless another one has taken over.
bool TfrmCADViewer::selectFor(QAction *tool, QString &handle)
{
    if (DwgInfo->Select(handle, false))
        return true;
    if (tool->isChecked())
        setDefaultTool();
    return false;
}

void TfrmCADViewer::DrawLine()
{
    while (DwgInfo && dxDrawLine->isChecked()) {
        drawing::Point3 a, b;
        if (!pickFor(dxDrawLine, a, 0, {}))
            return;
        // A cancelled end point drops this one line and the loop asks for a new start; cancelling
        // the start point ends the tool.
        if (DwgInfo->GetPoint(b, 1, a))
            DwgInfo->CreateLine(-1, a.x, a.y, a.z, b.x, b.y, b.z);
        regen();
    }
}

// Draws separate connected lines, not one polyline entity, so each piece can be deleted by itself.
// It runs once: the first cancelled point ends the chain and returns to the default tool.
void TfrmCADViewer::DrawPolyLine()
{
    if (!DwgInfo)
        return;
    drawing::Point3 a, b;
    if (DwgInfo->GetPoint(a, 0, {}) && DwgInfo->GetPoint(b, 1, a)) {
        DwgInfo->CreateLine(-1, a.x, a.y, a.z, b.x, b.y, b.z);
        regen();
        drawing::Point3 c;
        while (DwgInfo->GetPoint(c, 1, b)) {
            DwgInfo->CreateLine(-1, b.x, b.y, b.z, c.x, c.y, c.z);
            regen();
            // The end of this piece is the start of the next one and the anchor of the next rubber
            // band.
            b = c;
        }
    }
    if (dxDrawPolyLine->isChecked())
        setDefaultTool();
}

void TfrmCADViewer::DrawRect()
{
    while (DwgInfo && dxDrawRect->isChecked()) {
        drawing::Point3 a, b;
        // Cancelling either corner ends the tool, unlike DrawLine, where a cancelled second point
        // starts over.
        if (!pickFor(dxDrawRect, a, 0, {}) || !pickFor(dxDrawRect, b, 2, a))
            return;
        // Each side starts at height 0 and ends at the height of the second corner.
        DwgInfo->CreateLine(-1, a.x, a.y, 0, b.x, a.y, b.z);
        DwgInfo->CreateLine(-1, b.x, a.y, 0, b.x, b.y, b.z);
        DwgInfo->CreateLine(-1, b.x, b.y, 0, a.x, b.y, b.z);
        DwgInfo->CreateLine(-1, a.x, b.y, 0, a.x, a.y, b.z);
        regen();
    }
}

void TfrmCADViewer::DrawCircle()
{
    // The last radius is offered again for the next circle while the tool stays active; choosing
    // the tool anew starts with an empty box.
    m_lastRadius.clear();
    while (DwgInfo && dxDrawCircle->isChecked()) {
        drawing::Point3 c;
        if (!pickFor(dxDrawCircle, c, 0, {}))
            return;
        const std::optional<QString> r =
            ui::inputBox(this, QStringLiteral("Kreis"), QStringLiteral("Bitte geben Sie den Radius ein:"), m_lastRadius);
        // A cancelled box skips this circle and keeps the tool running, while a text that is no
        // number reports the error and ends the tool.
        if (r) {
            m_lastRadius = *r;
            const std::optional<double> radius = text::parseNumber(*r);
            if (!radius) {
                ui::error(this, numberError(*r));
                setDefaultTool();
                return;
            }
            DwgInfo->CreateCircle(-1, c.x, c.y, c.z, *radius);
        }
        regen();
    }
}

void TfrmCADViewer::DrawText()
{
    // Runs on each of the returns below, so the default tool comes back after an error, a
    // cancelled pick and a finished text alike, except when another tool has been chosen
    // meanwhile.
    const auto finish = qScopeGuard([this] {
        if (dxDrawText->isChecked())
            setDefaultTool();
    });
    if (!DwgInfo)
        return;
    QString folder = m_env.shxFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The font folder is checked before any point is picked, since the dialog takes its fonts from
    // there and the user would otherwise pick in vain.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ui::error(this, QStringLiteral("Konnte AutoCAD SHX Fontpfad nicht finden, bitte überprüfen Sie die Einstellungen!"));
        return;
    }
    drawing::Point3 a, b;
    if (!DwgInfo->GetPoint(a, 0, {}) || !DwgInfo->GetPoint(b, 1, a))
        return;
    // The text height is the vertical distance of the two picks; their horizontal distance does
    // not matter. Picks at y = 10 and y = 12.5 give a height of 2.5, whether the second lies above
    // or below.
    const double height = std::fabs(b.y - a.y);
    TfrmDWGText dialog(currentLayer(), folder, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The style has to be set up before CreateText refers to it by name. The same name is used for
    // each text with the font chosen in the dialog.
    DwgInfo->CreateTextStyle(QStringLiteral("T1"), dialog.Schriftart->currentText());
    const QString handle = DwgInfo->CreateText(dxModelspace->isChecked() ? 1 : 0, dialog.TextEingabe->text(),
                                               QStringLiteral("T1"), a.x, a.y, a.z, height, dialog.Rotation->value(),
                                               QStringLiteral("L"));
    // The new text is put on the layer selected in the list. That layer is then switched on,
    // because the text would stay invisible on a layer that is off.
    DwgInfo->SetEntityLayerByHandle(currentLayer(), handle);
    DwgInfo->SetLayerState(currentLayer(), QStringLiteral("ON"));
    regen();
}

void TfrmCADViewer::ChangeText()
{
    if (!DwgInfo)
        return;
    QString handle, type;
    if (!selectFor(dxChangeText, handle))
        return;
    DwgInfo->GetEntityType(type);
    // Entities other than plain TEXT are refused without a message, and the default tool comes
    // back.
    if (type != QLatin1String("TEXT")) {
        setDefaultTool();
        return;
    }
    QString value;
    DwgInfo->GetTextValueByHandle(value, handle);
    // The box starts with the present text. Cancelling gives no value, which differs from
    // confirming an empty text: the latter is written.
    const std::optional<QString> changed =
        ui::inputBox(this, QStringLiteral("Text ändern:"), QStringLiteral("Bitte geben Sie den neuen Text ein"), value);
    if (changed) {
        DwgInfo->SetTextValueByHandle(*changed, handle);
        regen();
    }
}

void TfrmCADViewer::DeleteElement()
{
    // The button is tested on each round, so several elements can be deleted in turn until a
    // selection is cancelled or another tool is chosen.
    while (DwgInfo && dxDelete->isChecked()) {
        QString handle;
        if (!selectFor(dxDelete, handle))
            return;
        DwgInfo->DeleteEntity(handle);
        regen();
    }
}

void TfrmCADViewer::Measure()
{
    while (DwgInfo && dxMeasure->isChecked()) {
        drawing::Point3 a, b;
        if (!pickFor(dxMeasure, a, 0, {}))
            return;
        if (DwgInfo->GetPoint(b, 1, a))
            ui::information(this, QStringLiteral("Abstand vom Startpunkt\nRichtung in X = %1\nRichtung in Y = %2")
                                      .arg(text::formatFixed(b.x - a.x, 2), text::formatFixed(b.y - a.y, 2)));
    }
}

void TfrmCADViewer::MeasureLine()
{
    while (DwgInfo && dxMeasureLine->isChecked()) {
        QString handle;
        if (!selectFor(dxMeasureLine, handle))
            return;
        double x1, y1, z1, x2, y2, z2;
        DwgInfo->GetLineInfoByHandle(x1, y1, z1, x2, y2, z2, handle);
        // The length is measured in the XY plane and the heights do not enter it: differences of 3
        // and 4 give 5.
        ui::information(this, QStringLiteral("Linie ist \"%1\" mm lang.")
                                  .arg(text::formatFixed(std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2)), 2)));
    }
}

void TfrmCADViewer::UpdateAttributes()
{
    if (!DwgInfo)
        return;
    WaitCursor wait;
    // The hand-over file is named after the database user and lies in the user folder, whose
    // closing slash was added by the constructor. The case is resolved because the name on disk
    // may be written differently.
    const QString path = fs::resolveCase(m_env.userFolder + m_env.databaseUser + QStringLiteral(".Cad"));
    QString error;
    const std::optional<HandOverValues> values = readHandOverFile(path, &error);
    if (!values) {
        ui::error(this, error);
        return;
    }
    updateAttributes(*DwgInfo, *values);
    regen();
}

// --- printing ------------------------------------------------------------------------

bool TfrmCADViewer::applyPenTable()
{
    // Two passes over the pens: all 255 widths are checked before the first is set, so a bad entry
    // stops the print with the control's pen widths unchanged.
    const PenTable table = PrintDialog->table();
    for (int pen = 1; pen <= 255; ++pen) {
        const std::optional<double> w = table.width(pen);
        if (!w) {
            ui::error(this, numberError(table.widthText(pen)));
            return false;
        }
    }
    // Hidden so that the print colours do not flash up on the screen; restoreAfterPrint shows the
    // control again.
    DwgInfo->hide();
    for (int pen = 1; pen <= 255; ++pen)
        DwgInfo->SetPenWidthInMillimetres(pen, *table.width(pen));
    // Holds the old colour for each list row, in row order, for restoreAfterPrint. In monochrome
    // it stays empty, and no layer colour is changed or put back.
    ColorList.clear();
    if (!table.monochrome) {
        for (int i = 0; i < ListBox->count(); ++i) {
            QString d;
            DwgInfo->GetLayerByIndex(d, i);
            // A layer that is off has a negative colour; the pen table is indexed by the
            // magnitude, so -3 uses pen 3.
            const int c = std::abs(parseLayer(d).colour);
            // Added even when the number lies outside the pen table. Skipping a row would shift
            // the later entries, and the colours would return to the wrong layers.
            ColorList.append(c);
            if (c >= 1 && c <= 255)
                DwgInfo->SetLayerColor(ListBox->item(i)->text(), table.color(c));
        }
    }
    DwgInfo->update();
    DwgInfo->setMonochrome(table.monochrome);
    return true;
}

void TfrmCADViewer::restoreAfterPrint()
{
    if (!DwgInfo)
        return;
    DwgInfo->setMonochrome(false);
    // The loop stops at the shorter of the two lists, so a failed pen table, which leaves no
    // colours behind, restores none.
    for (int i = 0; i < ColorList.size() && i < ListBox->count(); ++i)
        if (ColorList[i] >= 1)
            DwgInfo->SetLayerColor(ListBox->item(i)->text(), ColorList[i]);
    // Emptied so that a later restore cannot put the colours of this drawing onto the layers of
    // another.
    ColorList.clear();
    regen();
    DwgInfo->show();
}

// Applies the pen table, prints and lets the guard object undo it. False can mean no open drawing,
// a bad pen table or a print that did not succeed; for the pen table the user has already seen a
// message.
bool TfrmCADViewer::printDrawing(bool withDialog, bool wholeDrawing)
{
    if (!DwgInfo || DwgInfo->DBMOD() < 0)
        return false;
    WaitCursor wait;
    PrintColours colours(*this);
    if (!colours.apply())
        return false;
    const int rotation = PrintDialog->Rotate->itemIndex() == 1 ? 90 : 0;
    return wholeDrawing ? DwgInfo->Print(rotation, withDialog) : DwgInfo->PrintCurrentView(rotation, withDialog);
}

// Builds the current record's file from its index value and the session's extension: "4711" and
// ".DWG" give "4711.DWG", which may resolve to "4711.dwg" on disk. The result is empty when there
// are no records or the name yields no path inside the record folder, so callers test for that
// before using it.
QString TfrmCADViewer::recordDrawing() const
{
    if (!m_env.records)
        return {};
    const QString name = m_env.records->indexValue() + DiaExt;
    const QString path = fs::safeChildPath(m_env.records->recordFolder(), name);
    return path.isEmpty() ? path : fs::resolveCase(path);
}

void TfrmCADViewer::PrintAllClick()
{
    CadViewerRecords *rec = m_env.records;
    if (!rec)
        return;
    WaitCursor wait;
    rec->first();
    const int count = rec->recordCount();
    // The run is given the last index, not the count, because the steps below are numbered from 0.
    StatusRun run(this, count - 1, QStringLiteral("Dialist wird aufgebaut..."));
    for (int i = 0; i < count; ++i) {
        run.window()->setWindowTitle(QStringLiteral("Alle Zeichnungen ausdrucken"));
        // A false return ends the run here, with the drawings printed so far left as they are.
        if (!run.step(i, rec->indexValue()))
            break;
        const QString file = recordDrawing();
        // Records whose drawing is missing or cannot be read are passed over without a message, so
        // gaps in the folder do not stop the batch.
        if (!file.isEmpty() && fs::fileAccessCode(file) == 0) {
            OpenDrawing(file);
            // A printer that cannot be reached, or a pen table that does not
            // apply, fails every drawing alike: said once, and the run ends.
            if (DwgInfo->DBMOD() >= 0 && !printDrawing(false, true)) {
                // A pen table error has already been shown by applyPenTable and leaves this text
                // empty, so the user does not get a second box.
                if (!DwgInfo->lastError().isEmpty())
                    ui::error(this, QStringLiteral("Die Zeichnung %1 wurde nicht gedruckt: %2").arg(file, DwgInfo->lastError()));
                break;
            }
        }
        if (!rec->next())
            break;
    }
}

// --- export -----------------------------------------------------------------------------

bool TfrmCADViewer::exportDxf(const QString &file, int version, const QSet<QString> &layers)
{
    WaitCursor wait;
    // The filter writes a copy: the drawing shown keeps every entity.
    return DwgInfo && DwgInfo->SaveDXF(file, version, 6, &layers);
}

void TfrmCADViewer::DxfExportClick()
{
    if (!DwgInfo || DwgInfo->DBMOD() < 0)
        return;
    TfrmDwgExport dialog(m_env.userIni(), this);
    QStringList layers;
    for (int i = 0; i < ListBox->count(); ++i)
        layers << ListBox->item(i)->text();
    const QFileInfo fi(DwgFile);
    // The proposed target lies beside the drawing. completeBaseName cuts off the last suffix only,
    // so "A.1.dwg" becomes "A.1.DXF".
    dialog.prepare(layers, fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".DXF"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString file = dialog.Exportname->text();
    if (exportDxf(file, dialog.version(), dialog.tickedLayers()))
        ui::information(this, QStringLiteral("Zeichnung %1 erstellt.").arg(file));
    else
        ui::error(this, QStringLiteral("Fehler beim erstellen von %1").arg(file));
}

void TfrmCADViewer::DxfExportAllClick()
{
    CadViewerRecords *rec = m_env.records;
    if (!rec)
        return;
    rec->first();
    TfrmDwgExport dialog(m_env.userIni(), this);
    QStringList layers;
    for (int i = 0; i < ListBox->count(); ++i)
        layers << ListBox->item(i)->text();
    // No file name is proposed because each record supplies its own; the path field is locked and
    // the folder alone is chosen.
    dialog.prepare(layers, QString(QLatin1String("")));
    dialog.ExportPath->setEnabled(false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Every drawing goes into the one folder chosen; the ticks chosen at OK
    // hold for layers of the same name in every drawing, new layers are written.
    const QString folder = dialog.selectedFolder();
    // The ticks are stored under upper case names, since layer names in AutoCAD do not depend on
    // case and may be written differently from drawing to drawing.
    QMap<QString, bool> ticks;
    for (int i = 0; i < dialog.LayerListe->count(); ++i)
        ticks.insert(dialog.LayerListe->item(i)->text().toUpper(), dialog.LayerListe->item(i)->checkState() == Qt::Checked);
    const int version = dialog.version();
    const int count = rec->recordCount();
    StatusRun run(this, count - 1);
    for (int i = 0; i < count; ++i) {
        run.window()->setWindowTitle(QStringLiteral("Alle Zeichnungen exportieren"));
        if (!run.step(i, rec->indexValue()))
            break;
        const QString file = recordDrawing();
        // The index value becomes a file name here. If it does not give a path inside the chosen
        // folder, the target is empty and the record is skipped.
        const QString target = fs::safeChildPath(folder, rec->indexValue() + QStringLiteral(".dxf"));
        if (!file.isEmpty() && !target.isEmpty() && QDir::isAbsolutePath(target) && fs::fileAccessCode(file) == 0) {
            // Opening the drawing refills the layer list, so the loop below sees the layers of
            // this drawing and not those the dialog was prepared with.
            OpenDrawing(file);
            QSet<QString> chosen;
            for (int l = 0; l < ListBox->count(); ++l) {
                const QString name = ListBox->item(l)->text().toUpper();
                // A layer unknown to the dialog defaults to true. With WALLS unticked and TEXT
                // ticked, a drawing with the layers Walls, Text and Door exports TEXT and DOOR.
                if (ticks.value(name, true))
                    chosen.insert(name);
            }
            exportDxf(target, version, chosen);
        }
        if (!rec->next())
            break;
    }
}

void TfrmCADViewer::DwfExportClick()
{
    if (!DwgInfo || DwgInfo->DBMOD() < 0)
        return;
    const QFileInfo fi(DwgFile);
    QFileDialog dialog(this, QStringLiteral("AutoCAD DWF Export"), fi.path(), QStringLiteral("AutoCAD *.dwf (*.dwf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the user types a name without an extension.
    dialog.setDefaultSuffix(QStringLiteral("dwf"));
    dialog.selectFile(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".dwf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (!DwgInfo->SaveAsDWF(dialog.selectedFiles().front()))
        ui::error(this, DwgInfo->lastError());
}

void TfrmCADViewer::SaveAsClick(int version)
{
    if (!DwgInfo || DwgInfo->DBMOD() < 0)
        return;
    const QFileInfo fi(DwgFile);
    QFileDialog dialog(this, QStringLiteral("Zeichnung speichern unter..."), fi.path(),
                       QStringLiteral("AutoCAD *.dwg (*.dwg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("dwg"));
    dialog.selectFile(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".dwg"));
    // Switched on for version 7 alone. The guard below sets it back on every way out, including a
    // cancelled dialog, so the choice does not carry over to the next save.
    DwgInfo->SetA2KObjectsInDWG(version == 7);
    const auto again = qScopeGuard([this] { DwgInfo->SetA2KObjectsInDWG(true); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (!DwgInfo->SaveDWG(dialog.selectedFiles().front(), version, true))
        ui::error(this, DwgInfo->lastError());
}

// --- record navigation, slides, side strip -------------------------------------------------

void TfrmCADViewer::updateNavigation()
{
    // A slide list takes precedence over the records. With five slides the right arrow works up to
    // position 3 and the left one from position 1; an empty list disables both.
    if (DiaList) {
        dxRightBtn->setEnabled(Position < int(DiaList->size()) - 1);
        dxLeftBtn->setEnabled(Position > 0);
    } else if (m_env.records) {
        dxRightBtn->setEnabled(!m_env.records->isLast());
        dxLeftBtn->setEnabled(!m_env.records->isFirst());
    }
    // The number of slides per row is fixed once the list has been built, so the field stays off
    // from then on.
    dxDias->setEnabled(!DiaList && dxDiaList->isEnabled());
}

void TfrmCADViewer::NavigateClick(bool forward)
{
    WaitCursor wait;
    // Tells closeQuery that the record position may have changed and that the mask needs
    // refreshing.
    Verschoben = true;
    if (DiaList) {
        const int before = Position;
        if (forward && Position < int(DiaList->size()) - 1)
            ++Position;
        else if (!forward && Position > 0)
            --Position;
        // At either end the position stays put and the drawing is not loaded again.
        if (Position != before)
            OpenDrawing((*DiaList)[std::size_t(Position)].file);
        updateNavigation();
        dxPosition->setText(QStringLiteral("Position %1 von %2").arg(Position + 1).arg(DiaList->size()));
    } else if (CadViewerRecords *rec = m_env.records) {
        const bool moved = forward ? rec->next() : rec->prior();
        updateNavigation();
        // When the new record has no readable drawing, the previous one stays on screen although
        // the record has moved.
        if (moved) {
            const QString file = recordDrawing();
            if (!file.isEmpty() && fs::fileAccessCode(file) == 0) {
                // Set ahead of the call so that the line written by ShowDrawingInfo names this
                // record's file even when opening fails.
                DwgFile = file;
                OpenDrawing(file);
            }
        }
    }
    ShowDrawingInfo();
}

// Switches to the slide page and, on the first call, fills it with one small drawing control per
// record that has a drawing. The record key is stored with each slide, because the walk moves the
// record set away from where the user was.
void TfrmCADViewer::DiaListClick()
{
    // The search goes through all levels, so the two bars under the layer list are hidden too;
    // SelectDia shows the same set again.
    for (QToolBar *bar : m_frame->findChildren<QToolBar *>())
        bar->hide();
    Notebook->setCurrentIndex(1);
    // The list is built once per session. Later calls just show the page, even if the first run
    // was stopped early.
    if (DiaList)
        return;
    CadViewerRecords *rec = m_env.records;
    if (!rec)
        return;
    dxDias->setEnabled(false);
    dxPosition->show();
    rec->setDisplayUpdates(false);
    // Turns the display of the records on again on every way out of the method.
    const auto updatesOn = qScopeGuard([rec] { rec->setDisplayUpdates(true); });
    const int perRow = dxDias->value();
    // The page width is shared out with a minimum of 40 pixels: 1000 pixels and four per row give
    // 250, and the height becomes 244 / 1.4, rounded to 174.
    const int a = std::max(40, Scroll->viewport()->width() / perRow);
    const int h = int(std::lround((a - 6) / 1.4));
    // Has no parent until setWidget hands it to the scroll area, which then owns it together with
    // the slides on it.
    auto *canvas = new QWidget;
    rec->first();
    const int count = rec->recordCount();
    StatusRun run(this, count - 1, QStringLiteral("Dialist wird aufgebaut..."));
    Scroll->setEnabled(false);
    DiaList.emplace();
    Position = 0;
    // Blocks SelectDia while the loop runs, since the status window can let clicks through and
    // opening a drawing then would disturb the walk.
    m_buildingSlides = true;
    int column = 0, top = 0;
    for (int i = 0; i < count; ++i) {
        if (!run.step(i, rec->indexValue()))
            break;
        const QString file = recordDrawing();
        if (!file.isEmpty() && fs::fileAccessCode(file) == 0) {
            auto *frame = new QFrame(canvas);
            frame->setFrameShape(QFrame::Panel);
            frame->setFrameShadow(QFrame::Raised);
            // The frames are one pixel larger than their spacing, so neighbours share a border
            // line: at a width of 250 they stand 244 apart and are 245 wide.
            frame->setGeometry(column * (a - 6), top, a - 5, h + 1);
            auto *slide = new drawing::DWGinfo(frame);
            slide->setGeometry(2, 2, a - 9, h - 3);
            slide->setBackgroundBlack(m_env.backgroundBlack);
            // The settings from here on are reduced compared with those of OpenDrawing, as many
            // drawings are loaded at once and shown small.
            slide->setVectorList(false);
            slide->setRightMouseMenu(false);
            slide->setMaximumCircleSegments(1);
            slide->setDisplayLinetypes(0);
            slide->Open(file, true);
            slide->Display();
            slide->setToolTip(file);
            // A copy for the click handler, because Position goes on counting and would be the
            // same number for all slides later.
            const int tag = Position;
            connect(slide, &drawing::DWGinfo::OnClick, this, [this, tag] { SelectDia(tag); });
            DiaList->push_back(Slide{file, rec->recordKey()});
            ++Position;
            if (++column >= perRow) {
                column = 0;
                top += h;
            }
        }
        if (!rec->next())
            break;
    }
    m_buildingSlides = false;
    // top is the upper edge of the row in progress, so one more row height is added for it.
    canvas->resize(Scroll->viewport()->width(), top + h + 2);
    Scroll->setWidget(canvas);
    Scroll->setEnabled(true);
    Verschoben = true;
    dxPosition->setText(QStringLiteral("Position %1 von %2").arg(std::min(Position, int(DiaList->size()))).arg(DiaList->size()));
}

void TfrmCADViewer::SelectDia(int slide)
{
    // Rejects clicks during the build and numbers outside the list, which would read past its end.
    if (m_buildingSlides || !DiaList || slide < 0 || slide >= int(DiaList->size()))
        return;
    for (QToolBar *bar : m_frame->findChildren<QToolBar *>())
        bar->show();
    // OpenDrawing also turns the notebook back to the drawing page, so the slide list needs no
    // switch of its own here.
    OpenDrawing((*DiaList)[std::size_t(slide)].file);
    Position = slide;
    dxPosition->setText(QStringLiteral("Position %1 von %2").arg(Position + 1).arg(DiaList->size()));
    updateNavigation();
    ShowDrawingInfo();
}

// Fills the strip beside the drawing with small previews of the record's variant files. Without
// such files the strip stays hidden.
void TfrmCADViewer::BuiltThumbs()
{
    if (!m_env.records)
        return;
    const QStringList files = m_env.records->variantFiles();
    if (files.isEmpty())
        return;
    WaitCursor wait;
    MultiScrollBox->show();
    // Takes the handle and 20 pixels off the pane width so that the previews fit beside a scroll
    // bar, with a minimum of 60. A pane of 145 with a handle of 5 gives 120, and the height is 120
    // / 1.3, rounded to 92.
    const int w = std::max(60, Splitter1->sizes().value(2, 145) - Splitter1->handleWidth() - 20);
    const int h = int(std::lround(w / 1.3));
    auto *canvas = new QWidget;
    MultiScrollBox->setEnabled(false);
    StatusRun run(this, int(files.size()) - 1);
    int top = 0;
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files[i];
        // The first missing file ends the strip, and the files after it are not looked at.
        if (!QFileInfo::exists(file))
            break;
        if (!run.step(i, QFileInfo(file).fileName()))
            break;
        auto *frame = new QFrame(canvas);
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Raised);
        frame->setGeometry(10, top, w, h + 5);
        auto *label = new QLabel(QFileInfo(file).fileName(), canvas);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(10, top + h + 8, w, 16);
        auto *thumb = new drawing::DWGinfo(canvas);
        thumb->setGeometry(15, top + 1, w - 10, h - 1);
        thumb->setBackgroundBlack(m_env.backgroundBlack);
        thumb->setVectorList(false);
        thumb->setMaximumCircleSegments(1);
        thumb->setDisplayLinetypes(0);
        thumb->Open(file, true);
        thumb->setToolTip(file);
        // The name is captured by value, so the click still finds it after the list of files is
        // gone.
        connect(thumb, &drawing::DWGinfo::OnClick, this, [this, file] { SelectThumbnail(file); });
        // One step covers the frame of h + 5 and the label, which starts at h + 8 and is 16 high,
        // leaving one pixel before the next preview.
        top += h + 25;
        // Stops before the first file with another extension, so the strip shows the leading run
        // of files of the session's type.
        if (i + 1 < files.size() && QLatin1Char('.') + QFileInfo(files[i + 1]).suffix().toUpper() != DiaExt)
            break;
    }
    canvas->resize(w + 20, top + h);
    MultiScrollBox->setWidget(canvas);
    MultiScrollBox->setEnabled(true);
}

void TfrmCADViewer::SelectThumbnail(const QString &file)
{
    WaitCursor wait;
    // Shows a variant of the same record, so neither the record position nor the slide position is
    // touched.
    OpenDrawing(file);
}

// --- closing -------------------------------------------------------------------------------------

void TfrmCADViewer::closeQuery()
{
    // Reached from done() and again from the destructor. The flag is set before any work, so a
    // second call cannot close the drawing or move the records twice.
    if (m_closed)
        return;
    m_closed = true;
    if (DwgInfo) {
        // A tool may still be waiting for a point; its pick has to end before the drawing under it
        // is closed.
        DwgInfo->cancelPick();
        if (DwgInfo->DBMOD() >= 0) {
            DwgInfo->CloseRedLine();
            DwgInfo->Close();
        }
    }
    // The busy state is lifted before the records are moved and the mask is refreshed, not when
    // the object is destroyed.
    m_busy.reset();
    CadViewerRecords *rec = m_env.records;
    if (DiaList && rec) {
        if (DiaList->empty())
            return;
        // After the build Position equals the number of slides until one is selected, so it is
        // limited to the last: with 5 slides, 5 becomes 4. The records then return to the key
        // stored for that slide.
        const std::size_t at = std::min(std::size_t(Position), DiaList->size() - 1);
        rec->clearGridSelection();
        rec->locate((*DiaList)[at].key);
        DiaList.reset();
    }
    if (Verschoben && m_env.refreshMask)
        m_env.refreshMask();
}

void TfrmCADViewer::closeEvent(QCloseEvent *event)
{
    // QDialog answers the close with reject(), which calls done(), so the saving there also covers
    // the window's close button.
    QDialog::closeEvent(event);
}

void TfrmCADViewer::done(int result)
{
    // The sizes and visibility are read while the dialog is still on screen: QDialog::done at the
    // end hides it, and isVisible would then be false for the strip.
    const QList<int> sizes = Splitter1->sizes();
    // A strip dragged almost shut is not stored, so it does not come back too narrow to be noticed
    // next time.
    if (MultiScrollBox->isVisible() && sizes.value(2) > 30) {
        ini::IniFile ini(m_env.userIni());
        ini.writeInteger(QStringLiteral("CADViewDLG"), QStringLiteral("MultiWidth"), sizes.value(2));
        if (!ini.save())
            ui::error(this, QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(m_env.userIni(), ini.errorString()));
    }
    closeQuery();
    ini::IniFile menu(m_env.userFolder + QStringLiteral("Menu.ini"));
    menu.writeString(QStringLiteral("CADViewer"), QStringLiteral("Bars"),
                     QString::fromLatin1(m_frame->saveState().toBase64()));
    // A failed save is reported, but the dialog still closes.
    if (!menu.save())
        ui::error(this, QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                            .arg(menu.fileName(), menu.errorString()));
    QDialog::done(result);
}

} // namespace zk::cad::viewer
