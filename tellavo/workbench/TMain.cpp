/*
 * Builds and runs the main window: a picture view, one QAction per command shared by menus and
 * tool bars, and a status bar. Loading runs from OpenMenuClick or firstShow through LoadFile and
 * loadPage to setPicture, which refreshes the size text and the commands. FFileName is the file
 * that saving writes to, FDirty marks unsaved work, and FMultiPageFileName is filled while a file
 * of several pages is open. OpenMenuClick and closeEvent ask through dirtyCheckPassed before
 * unsaved work is given up. UpdateMenuState derives the enabled commands from the picture, the
 * clipboard, DiaExt, the undo picture and m_busy.
 */
#include "tellavo/workbench/TMain.h"

#include "tellavo/dialogs/AboutBox.h"
#include "tellavo/dialogs/FilePrompt.h"
#include "tellavo/dialogs/LochDialog.h"
#include "tellavo/dialogs/PicturePrint.h"
#include "tellavo/dialogs/SimultForm.h"
#include "tellavo/imaging/PictureFormats.h"
#include "tellavo/workbench/PictureSource.h"

#include "platform/picture/PictureFile.h"
#include "platform/pictureview/PictureView.h"
#include "platform/text/German.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace zk::tellavo {

namespace {

// One row of the command table. The name becomes the QAction's object name and its key in
// m_actions; connections, menus and tool bars find the command by it, so a renamed row needs the
// same change at each of those uses.
struct ActionSpec
{
    const char *name;
    const char *text;
    // Shortcut and icon may be empty but not null, since createActions reads their first character
    // to see whether there is one.
    const char *shortcut;
    const char *icon;
    bool checkable = false;
};

// Every command of the window, by component name.
const ActionSpec actionSpecs[] = {
    {"OpenMenu", "Ö&ffnen", "Ctrl+O", "document-open"},
    {"SaveMenu", "&Speichern", "Ctrl+S", "document-save"},
    {"SaveAsMenu", "Speichern &als...", "", "document-save-as"},
    {"PrintMenu", "&Drucken", "", "document-print"},
    {"PrintSetupMenu", "D&rucker Setup", "", "document-print-preview"},
    {"ScanMenu", "S&cannen ...", "", "scanner"},
    {"SelectScannerMenu", "Scanner auswählen", "", ""},
    {"ExitMenu", "B&eenden", "", "application-exit"},
    {"UndoMenu", "&Zurück", "Ctrl+Z", "edit-undo"},
    {"CopyMenu", "&Kopieren", "Ctrl+C", "edit-copy"},
    {"PasteMenu", "&Einfügen", "Ctrl+V", "edit-paste"},
    {"CopySelection", "Auswahl kopieren", "", "edit-select"},
    {"PasteSelection", "In Auswahl einfügen", "", ""},
    {"CropButton", "Auswahl als neues Bild", "", "transform-crop"},
    {"AntiAliasedMenu", "Ant&i aliased", "", "", true},
    {"DragMenu", "&Ziehen", "", "transform-move", true},
    {"QickSelectMenu", "&Schnellauswahl", "", "zoom-select", true},
    {"SelectMenu", "&Auswahl", "", "select-rectangular", true},
    {"ActualSizeMenu", "&Aktuelle Größe", "", "zoom-original"},
    {"FullPageMenu", "&Ganze Seite", "", "zoom-fit-best"},
    {"FitWidthMenu", "In Breite einpassen", "", "zoom-fit-width"},
    {"FitHeightMenu", "In Höhe einpassen", "", "zoom-fit-height"},
    {"Rotate90", "&90 Grad", "", "object-rotate-right"},
    {"Rotate180", "&180 Grad", "", ""},
    {"Rotate270", "270 Grad", "", "object-rotate-left"},
    {"RotateAny", "&Beliebig", "", ""},
    {"FlipHorizontal", "&Horizontal", "", "object-flip-horizontal"},
    {"FlipVertical", "&Vertical", "", "object-flip-vertical"},
    {"AutoDeskew", "Auto. Ausrichten", "", ""},
    {"NegativeMenu", "&Negativ", "", ""},
    {"CropMargins", "&Ränder abschneiden", "", ""},
    {"SharpenMenu", "&Schärfe", "", ""},
    {"SmoothMenu", "&Glätten", "", ""},
    {"BrightnessUp", "Helligkeit &erhöhen", "", "brightness-high"},
    {"BrightnessDown", "Helligkeit &verringern", "", "brightness-low"},
    {"ContrastUp", "&Erhöhen", "", ""},
    {"ContrastDown", "&Verringern", "", ""},
    {"EdgesMenu", "&Kanten erkennen", "", ""},
    {"GammaMenu", "&Gamma ...", "", ""},
    {"GreyMenu", "Umwandeln in Graustufen", "", ""},
    {"FormatMenu", "F&ormat Umwandlung", "", ""},
    {"ResizeMenu", "&Größe verändern", "", ""},
    {"Einstellung", "Einstellung", "", "configure"},
    {"Simulation", "Simulation", "", "", true},
    {"CreateHoles", "Generiere Lochbild", "", "run-build"},
    {"AboutMenu", "&Info", "", "help-about"},
    {"dxBarZoomIn", "Zoom +", "", "zoom-in"},
    {"dxBarZoomOut", "Zoom -", "", "zoom-out"},
};

// The commands that follow "Speichern" (besides the named submenus' items).
const char *followSave[] = {"Einstellung", "Simulation", "SaveAsMenu", "Rotate90", "Rotate180", "Rotate270",
                            "RotateAny", "FlipHorizontal", "FlipVertical", "BrightnessUp", "BrightnessDown",
                            "ContrastUp", "ContrastDown", "AutoDeskew", "SharpenMenu", "SmoothMenu", "CropMargins",
                            "GammaMenu", "GreyMenu", "FormatMenu", "EdgesMenu", "NegativeMenu", "ResizeMenu",
                            "PrintMenu"};

// Removes one surrounding pair of quotes. The length test matters for a lone quote, which is start
// and end at once and stays as it is.
QString stripQuotes(QString text)
{
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}

} // namespace

// The order of the steps matters: createActions connects to Image1, createMenus and createBars
// look the actions up, and UpdateMenuState needs the submenus made by createMenus. The file named
// by the first argument is only remembered here; firstShow loads it.
TMain::TMain(const QStringList &arguments, const QString &settingsFolder, QWidget *parent)
    : QMainWindow(parent), m_settingsFolder(settingsFolder)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Zalkor Tellavo"));
    Programmpfad = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    if (!arguments.isEmpty())
        m_argument = stripQuotes(arguments.constFirst());

    Image1 = new pictureview::PictureView;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setBackgroundRole(QPalette::Base);
    // A scroll area gets its mouse events through the viewport, so the filter has to sit there and
    // not on the view itself.
    Image1->viewport()->installEventFilter(this);
    setCentralWidget(Image1);

    LochDialog = new TLochDialog(m_settingsFolder, this);

    createActions();
    createMenus();
    createBars();

    connect(Image1, &pictureview::PictureView::zoomChanged, this, [this](double zoom) {
        // The box holds whole percents. Unblocked, a fitted zoom of 0.3337 would show as 33 and
        // come back through ZoomFaktorChange as 0.33, undoing the exact fit.
        const QSignalBlocker blocker(dxBarZoomFaktor);
        dxBarZoomFaktor->setValue(qRound(zoom * 100));
    });
    connect(Image1, &pictureview::PictureView::selectionChanged, this, &TMain::selectionChanged);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TMain::UpdateMenuState);
    action(QStringLiteral("QickSelectMenu"))->setChecked(true);
    // setChecked emits toggled but not triggered, and the mode actions are connected to triggered,
    // so the starting mode has to be set by hand.
    setMouseMode(QStringLiteral("QickSelectMenu"));
    UpdateMenuState();
}

TMain::~TMain() = default;

// A name that is not in the table gives a null pointer, and the callers here use the result
// without a test, so the spelling must match actionSpecs exactly.
QAction *TMain::action(const QString &name) const
{
    return m_actions.value(name);
}

// Creates all actions of the table first and connects them afterwards, because the connections
// look their action up by name.
void TMain::createActions()
{
    for (const ActionSpec &spec : actionSpecs) {
        auto *act = new QAction(QString::fromUtf8(spec.text), this);
        act->setObjectName(QString::fromLatin1(spec.name));
        if (*spec.shortcut)
            act->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut)));
        // A desktop theme that lacks the icon yields an empty one, and the command then shows its
        // text alone.
        if (*spec.icon)
            act->setIcon(QIcon::fromTheme(QString::fromLatin1(spec.icon)));
        act->setCheckable(spec.checkable);
        m_actions.insert(act->objectName(), act);
    }
    // The slots can do without a parameter although triggered carries the checked state, since Qt
    // drops surplus signal arguments.
    auto on = [this](const char *name, auto slot) { connect(action(QString::fromLatin1(name)), &QAction::triggered, this, slot); };
    on("OpenMenu", &TMain::OpenMenuClick);
    on("SaveMenu", &TMain::SaveMenuClick);
    on("SaveAsMenu", &TMain::SaveAsMenuClick);
    on("PrintMenu", &TMain::PrintMenuClick);
    on("PrintSetupMenu", &TMain::PrintSetupMenuClick);
    on("ScanMenu", &TMain::ScanMenuClick);
    on("SelectScannerMenu", &TMain::SelectScannerMenuClick);
    on("ExitMenu", &TMain::ExitMenuClick);
    on("UndoMenu", &TMain::UndoMenuClick);
    on("CopyMenu", &TMain::CopyMenuClick);
    on("PasteMenu", &TMain::PasteMenuClick);
    on("CopySelection", &TMain::CopySelectionClick);
    on("PasteSelection", &TMain::PasteSelectionClick);
    on("CropButton", &TMain::CropButtonClick);
    on("RotateAny", &TMain::RotateAnyClick);
    on("GammaMenu", &TMain::GammaClick);
    on("CropMargins", &TMain::CropMarginsClick);
    on("FormatMenu", &TMain::FormatConversionClick);
    on("ResizeMenu", &TMain::ResizeClick);
    on("Einstellung", &TMain::EinstellungClick);
    on("CreateHoles", &TMain::CreateHolesClick);
    on("AboutMenu", &TMain::AboutMenuClick);
    on("dxBarZoomIn", &TMain::ZoomInClick);
    on("dxBarZoomOut", &TMain::ZoomOutClick);
    // The angle is captured by value, because the loop variable is long gone when the command is
    // chosen.
    for (int degrees : {90, 180, 270})
        connect(action(QStringLiteral("Rotate%1").arg(degrees)), &QAction::triggered, this,
                [this, degrees] { RotateClick(degrees); });

    action(QStringLiteral("AntiAliasedMenu"))->setChecked(true);
    action(QStringLiteral("Simulation"))->setChecked(true);
    // An action group is exclusive by default, so checking one mouse mode unchecks the other two.
    auto *mouseModes = new QActionGroup(this);
    for (const char *name : {"DragMenu", "QickSelectMenu", "SelectMenu"}) {
        QAction *act = action(QString::fromLatin1(name));
        mouseModes->addAction(act);
        // Captures only the pointer, which is enough because it points to a string literal that
        // lives as long as the program.
        connect(act, &QAction::triggered, this, [this, name] { setMouseMode(QString::fromLatin1(name)); });
    }
    connect(action(QStringLiteral("ActualSizeMenu")), &QAction::triggered, this, [this] { Image1->setZoom(1.0); });
    connect(action(QStringLiteral("FullPageMenu")), &QAction::triggered, Image1, &pictureview::PictureView::fitWhole);
    connect(action(QStringLiteral("FitWidthMenu")), &QAction::triggered, Image1, &pictureview::PictureView::fitWidth);
    connect(action(QStringLiteral("FitHeightMenu")), &QAction::triggered, Image1, &pictureview::PictureView::fitHeight);
    // Connected after the initial check mark was set above, so setSmoothing is first called when
    // the user changes the setting.
    connect(action(QStringLiteral("AntiAliasedMenu")), &QAction::toggled, Image1, &pictureview::PictureView::setSmoothing);
    connectPictureCommands();
}

// Fills the menu bar and the view's context menu from the finished actions. Menus and tool bars
// hold the same QAction objects, so enabling or checking a command in one place shows everywhere.
void TMain::createMenus()
{
    // A "|" stands for a separator. Entries appear in calling order, so a menu is filled by
    // several calls where a submenu has to sit between its commands.
    auto add = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (QByteArray(name) == "|")
                menu->addSeparator();
            else
                menu->addAction(action(QString::fromLatin1(name)));
        }
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Datei"));
    add(file, {"OpenMenu", "SaveMenu", "SaveAsMenu", "|", "PrintMenu", "PrintSetupMenu", "|", "ScanMenu",
               "SelectScannerMenu", "|", "ExitMenu"});
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    add(edit, {"UndoMenu", "|", "CopyMenu", "PasteMenu", "|", "CopySelection", "PasteSelection", "CropButton"});
    QMenu *view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    add(view, {"AntiAliasedMenu"});
    QMenu *mouse = view->addMenu(QStringLiteral("&Maus modus"));
    add(mouse, {"DragMenu", "QickSelectMenu", "SelectMenu"});
    add(view, {"|", "ActualSizeMenu", "FullPageMenu", "FitWidthMenu", "FitHeightMenu"});

    QMenu *picture = menuBar()->addMenu(QStringLiteral("Bil&d"));
    // Kept as a member because UpdateMenuState switches the submenu as a whole and the context
    // menu below shows it again.
    m_rotateMenu = picture->addMenu(QStringLiteral("&Drehen"));
    add(m_rotateMenu, {"Rotate90", "Rotate180", "Rotate270", "RotateAny"});
    m_flipMenu = picture->addMenu(QStringLiteral("Sp&iegeln"));
    add(m_flipMenu, {"FlipHorizontal", "FlipVertical"});
    add(picture, {"AutoDeskew", "NegativeMenu", "CropMargins", "SharpenMenu", "SmoothMenu"});
    m_brightnessMenu = picture->addMenu(QStringLiteral("&Helligkeit"));
    add(m_brightnessMenu, {"BrightnessUp", "BrightnessDown"});
    m_contrastMenu = picture->addMenu(QStringLiteral("&Kontrast"));
    add(m_contrastMenu, {"ContrastUp", "ContrastDown"});
    add(picture, {"EdgesMenu", "GammaMenu", "GreyMenu", "FormatMenu", "ResizeMenu"});

    QMenu *holes = menuBar()->addMenu(QStringLiteral("&Lochbild"));
    add(holes, {"Einstellung", "Simulation", "|", "CreateHoles"});
    QMenu *info = menuBar()->addMenu(QStringLiteral("&Info"));
    add(info, {"AboutMenu"});

    // The context menu of the view: undo, zoom, rotate and flip.
    Image1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Makes a new action each time, since a widget lists the same action only once and a shared
    // separator would appear in just one place.
    auto separator = [this] {
        auto *s = new QAction(this);
        s->setSeparator(true);
        return s;
    };
    // menuAction brings the existing submenus in, so their entries need no second list here.
    Image1->addActions({action(QStringLiteral("UndoMenu")), separator(), action(QStringLiteral("dxBarZoomIn")),
                        action(QStringLiteral("dxBarZoomOut")), separator(), m_rotateMenu->menuAction(),
                        m_flipMenu->menuAction()});
}

// Creates the tool bars and the status bar. Both number boxes get their range and start value
// before valueChanged is connected, so building the window triggers neither PageChange nor
// ZoomFaktorChange.
void TMain::createBars()
{
    auto bar = [this](const QString &name, const QString &title) {
        QToolBar *b = addToolBar(title);
        // saveState tells tool bars apart by object name, so each bar needs a name of its own.
        b->setObjectName(name);
        b->setMovable(false);
        return b;
    };
    QToolBar *fileBar = bar(QStringLiteral("FileBar"), QStringLiteral("Datei"));
    fileBar->addAction(action(QStringLiteral("OpenMenu")));
    fileBar->addAction(action(QStringLiteral("SaveMenu")));
    fileBar->addSeparator();
    fileBar->addAction(action(QStringLiteral("PrintMenu")));
    fileBar->addAction(action(QStringLiteral("PrintSetupMenu")));
    fileBar->addSeparator();
    fileBar->addWidget(new QLabel(QStringLiteral(" Bild: ")));
    dxPageUpDown = new QSpinBox;
    dxPageUpDown->setObjectName(QStringLiteral("dxPageUpDown"));
    // A single page until LoadFile sets the range from the page count of the file.
    dxPageUpDown->setRange(1, 1);
    fileBar->addWidget(dxPageUpDown);
    connect(dxPageUpDown, &QSpinBox::valueChanged, this, &TMain::PageChange);

    QToolBar *mouseBar = bar(QStringLiteral("MouseBar"), QStringLiteral("Maus"));
    mouseBar->addAction(action(QStringLiteral("DragMenu")));
    mouseBar->addAction(action(QStringLiteral("QickSelectMenu")));
    mouseBar->addAction(action(QStringLiteral("SelectMenu")));
    mouseBar->addSeparator();
    mouseBar->addAction(action(QStringLiteral("CopySelection")));

    QToolBar *zoomBar = bar(QStringLiteral("ZoomBar"), QStringLiteral("Zoom"));
    zoomBar->addWidget(new QLabel(QStringLiteral(" Zoom: ")));
    zoomBar->addAction(action(QStringLiteral("dxBarZoomIn")));
    zoomBar->addAction(action(QStringLiteral("dxBarZoomOut")));
    dxBarZoomFaktor = new QSpinBox;
    dxBarZoomFaktor->setObjectName(QStringLiteral("dxBarZoomFaktor"));
    // setValue clamps to this range, which ZoomInClick and ZoomOutClick rely on when they add or
    // subtract 10.
    dxBarZoomFaktor->setRange(1, 1000);
    dxBarZoomFaktor->setSingleStep(10);
    dxBarZoomFaktor->setValue(100);
    dxBarZoomFaktor->setSuffix(QStringLiteral("%"));
    // Without this, typing 150 would zoom to 1, 15 and 150 in turn; now the value counts once the
    // entry is finished.
    dxBarZoomFaktor->setKeyboardTracking(false);
    zoomBar->addWidget(dxBarZoomFaktor);
    connect(dxBarZoomFaktor, &QSpinBox::valueChanged, this, &TMain::ZoomFaktorChange);
    zoomBar->addSeparator();
    zoomBar->addAction(action(QStringLiteral("FitWidthMenu")));
    zoomBar->addSeparator();
    zoomBar->addAction(action(QStringLiteral("FitHeightMenu")));
    zoomBar->addSeparator();
    zoomBar->addAction(action(QStringLiteral("BrightnessUp")));
    zoomBar->addAction(action(QStringLiteral("BrightnessDown")));
    zoomBar->addSeparator();
    zoomBar->addAction(action(QStringLiteral("CreateHoles")));
    zoomBar->widgetForAction(action(QStringLiteral("CreateHoles")))->setObjectName(QStringLiteral("CreateHolesButton"));
    // widgetForAction returns a plain QWidget, and the button style needs the QToolButton type;
    // the test covers a bar that uses another widget for the action.
    if (auto *button = qobject_cast<QToolButton *>(zoomBar->widgetForAction(action(QStringLiteral("CreateHoles")))))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // Status bar: size (a click opens the resize dialog), file, date, progress.
    dxBarImageSize = new QToolButton;
    dxBarImageSize->setObjectName(QStringLiteral("dxBarImageSize"));
    dxBarImageSize->setAutoRaise(true);
    connect(dxBarImageSize, &QToolButton::clicked, this, &TMain::ResizeClick);
    dxBarStatusFile = new QLabel;
    dxBarStatusFile->setObjectName(QStringLiteral("dxBarStatusFile"));
    dxBarStatusDate = new QLabel;
    dxBarStatusDate->setObjectName(QStringLiteral("dxBarStatusDate"));
    dxBarProgress = new QProgressBar;
    dxBarProgress->setObjectName(QStringLiteral("dxBarProgress"));
    dxBarProgress->setFixedWidth(400);
    dxBarProgress->setValue(0);
    dxBarProgress->setTextVisible(false);
    m_stop = new QPushButton(QStringLiteral("Abbruch"));
    m_stop->setObjectName(QStringLiteral("Abbruch"));
    m_stop->setVisible(false);
    // The button only raises a flag. It stops nothing by itself: the running command has to look
    // at m_cancel and end of its own accord.
    connect(m_stop, &QPushButton::clicked, this, [this] { m_cancel = true; });
    statusBar()->addWidget(new QLabel(QStringLiteral("Größe:")));
    statusBar()->addWidget(dxBarImageSize);
    statusBar()->addWidget(new QLabel(QStringLiteral("Datei:")));
    // The stretch of 1 gives the file name the width left over by its neighbours, which suits long
    // paths.
    statusBar()->addWidget(dxBarStatusFile, 1);
    statusBar()->addWidget(new QLabel(QStringLiteral("Erstellt:")));
    statusBar()->addWidget(dxBarStatusDate);
    statusBar()->addPermanentWidget(new QLabel(QStringLiteral("Status:")));
    statusBar()->addPermanentWidget(dxBarProgress);
    statusBar()->addPermanentWidget(m_stop);
}

// An empty folder would make this a path in the current directory, which is why writeBarLayout
// tests the folder first.
QString TMain::menuIniFile() const
{
    return QDir(m_settingsFolder).filePath(QStringLiteral("Menu.ini"));
}

// Qt sends a show event each time the window appears again, but the argument file must load only
// once. The flag is set before firstShow runs, so a further show event during the load does not
// start it over.
void TMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        firstShow();
    }
}

// Handles the file given on the command line once the window is visible, so that messages and the
// page question appear over it. The name and DiaExt are set even when no such file exists; only
// the loading depends on the file.
void TMain::firstShow()
{
    if (!m_argument.isEmpty()) {
        FFileName = m_argument;
        const QString suffix = QFileInfo(m_argument).suffix();
        // Builds the extension in upper case with its dot, at most 8 characters: "photo.jpg" gives
        // ".JPG". UpdateMenuState compares it with ".WMF".
        DiaExt = suffix.isEmpty() ? QString() : (QLatin1Char('.') + suffix.toUpper()).left(8);
        if (QFileInfo(m_argument).isFile())
            LoadFile(m_argument);
    }
    UpdateMenuState();
}

// The view holds the current picture; the window keeps no second one that could get out of step.
QImage TMain::picture() const
{
    return Image1->picture();
}

// Shows a picture and brings everything that depends on it up to date. It touches neither FDirty
// nor the file names, so callers set those themselves, as LoadFile does. fitWhole changes the
// zoom, which reaches the zoom box through the zoomChanged connection.
void TMain::setPicture(const QImage &picture)
{
    Image1->setPicture(picture);
    // The old selection refers to the picture that was just replaced.
    Image1->clearSelection();
    // A new picture is shown whole, centred in the view.
    Image1->fitWhole();
    showSize();
    UpdateMenuState();
}

// Shows for example "Größe (640 x 480)", and nothing when there is no picture. The arguments are
// filled in one after the other, label first.
void TMain::showSize()
{
    const QImage shown = picture();
    dxBarImageSize->setText(shown.isNull() ? QString()
                                           : QStringLiteral("%1 (%2 x %3)").arg(QStringLiteral("Größe")).arg(shown.width()).arg(shown.height()));
}

// Loads the first page and, for several pages, asks whether to hold all of them in memory. Without
// that, m_frames stays empty and PageChange reads each page from the file when it is wanted.
void TMain::LoadFile(const QString &fileName)
{
    FFileName = fileName;
    PageResult first = loadPage(fileName, 0);
    if (!first.error.isEmpty()) {
        ui::error(this, first.error);
        return;
    }
    // A reader that reports no page count still leaves the page box with one valid page.
    const int pages = std::max(1, first.pageCount);
    {
        // FMultiPageFileName still belongs to the previous file at this point, so an unblocked
        // change of the box would make PageChange load a page of that file.
        const QSignalBlocker blocker(dxPageUpDown);
        dxPageUpDown->setRange(1, pages);
        dxPageUpDown->setValue(1);
    }
    m_frames.clear();
    m_frame = 0;
    if (pages > 1
        && ui::question(this, QStringLiteral("Die Datei enthält %1 Bilder.\nSollen alle Bilder in den Speicher geladen werden?\n")
                                  .arg(pages)) == ui::Button::Yes) {
        // The first page is already in memory, so the loop starts with the second.
        m_frames << first.image;
        for (int page = 1; page < pages; ++page) {
            const PageResult next = loadPage(fileName, page);
            if (!next.error.isEmpty()) {
                ui::error(this, next.error);
                break;
            }
            m_frames << next.image;
        }
    }
    setPicture(first.image);
    dxBarStatusFile->setText(QStringLiteral("Datei %1").arg(fileName));
    // A filled name enables PageChange and, in dirtyCheckPassed, turns off the question about
    // unsaved work. For a single page it is cleared, which restores that question.
    FMultiPageFileName = pages != 1 ? fileName : QString();
    FDirty = false;
}

// Recomputes the state of all commands from scratch: first everything on, then the exceptions off.
// It can therefore be called at any time and in any order, and the clipboard's dataChanged signal
// calls it too. A command without a rule below stays enabled whenever m_busy is false.
void TMain::UpdateMenuState()
{
    // While a long command runs the window takes no other command.
    for (QAction *act : std::as_const(m_actions))
        act->setEnabled(!m_busy);
    if (m_busy)
        return;
    const bool hasPicture = Image1->hasPicture();
    // mimeData may be null, hence the test before hasImage below.
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    action(QStringLiteral("CopyMenu"))->setEnabled(hasPicture);
    action(QStringLiteral("PasteMenu"))->setEnabled(clip && clip->hasImage());
    // False only for a start argument ending in .wmf in any case; the saving and editing commands
    // then go grey together. With an empty DiaExt it is true.
    const bool save = DiaExt.compare(QLatin1String(".WMF"), Qt::CaseInsensitive) != 0;
    action(QStringLiteral("SaveMenu"))->setEnabled(save);
    action(QStringLiteral("CreateHoles"))->setEnabled(hasPicture);
    for (const char *name : followSave)
        action(QString::fromLatin1(name))->setEnabled(save);
    for (QMenu *menu : {m_rotateMenu, m_flipMenu, m_brightnessMenu, m_contrastMenu})
        menu->setEnabled(save);
    // Undo needs a stored picture as well as a file type that may be edited.
    action(QStringLiteral("UndoMenu"))->setEnabled(save && !FUndoGraphic.isNull());
    updateSelectionCommands();
}

// Returns true when the caller may give up the current picture. A file of several pages is never
// asked about, whatever FDirty says.
bool TMain::dirtyCheckPassed()
{
    if (!FDirty || !FMultiPageFileName.isEmpty())
        return true;
    switch (ui::questionYesNoCancel(this, QStringLiteral("Bild noch nicht gespeichert. Jetzt speichern?"))) {
    case ui::Button::Yes:
        SaveMenuClick();
        // FDirty is cleared only by a successful save. If the user answers Yes but then leaves the
        // file dialog empty, it is still set, the result is false and the calling command stops.
        return !FDirty;
    case ui::Button::No:
        return true;
    // Cancel, or any other way out of the question, keeps the picture.
    default:
        return false;
    }
}

// Asks about unsaved work before the file dialog appears, so an aborted question costs no file
// choice. The dialog starts in the folder of the current file, if there is one.
void TMain::OpenMenuClick()
{
    if (!dirtyCheckPassed())
        return;
    FileRequest request;
    request.caption = QStringLiteral("Bild öffnen");
    request.folder = FFileName.isEmpty() ? QString() : QFileInfo(FFileName).absolutePath();
    request.filter = openFilter();
    const QString fileName = askFile(this, request);
    if (fileName.isEmpty())
        return;
    LoadFile(fileName);
    if (FFileName != fileName || picture().isNull())
        return;
    dxBarStatusFile->setText(QStringLiteral("Dateiname %1").arg(fileName));
    // Not every file system records when a file was created; the time of the last change then
    // takes its place.
    const QDateTime created = QFileInfo(fileName).birthTime().isValid() ? QFileInfo(fileName).birthTime()
                                                                        : QFileInfo(fileName).lastModified();
    dxBarStatusDate->setText(QStringLiteral("Erstellt am %1").arg(text::formatDate(created.toLocalTime().date())));
    UpdateMenuState();
}

// Writes the shown picture to FFileName. A failure returns before FDirty is cleared, and
// dirtyCheckPassed reads that as not saved.
void TMain::SaveMenuClick()
{
    if (!Image1->hasPicture())
        return;
    if (FFileName.isEmpty()) {
        // Without a name the work goes to SaveAsMenuClick, which calls back here once FFileName is
        // set. It returns early on an empty choice, so the two cannot call each other endlessly.
        SaveAsMenuClick();
        return;
    }
    QString error;
    if (!picture::savePicture(picture(), FFileName, &error, tiffCompressionFor(picture()))) {
        ui::error(this, error);
        return;
    }
    showSize();
    {
        // Narrowing the range moves the box from page 3, say, to 1. Unblocked, that would call
        // PageChange and replace the picture on screen by the first page.
        const QSignalBlocker blocker(dxPageUpDown);
        dxPageUpDown->setRange(1, 1);
    }
    FDirty = false;
}

// Chooses the name and leaves the writing to SaveMenuClick. Every earlier return leaves FDirty as
// it was, so a caller still sees the work as unsaved.
void TMain::SaveAsMenuClick()
{
    FileRequest request;
    request.kind = FileRequest::Kind::Save;
    request.caption = QStringLiteral("Bild speichern unter...");
    request.name = FFileName;
    request.filter = saveFilter();
    const QString fileName = askFile(this, request);
    if (fileName.isEmpty())
        return;
    FFileName = fileName;
    if (QFileInfo(fileName).suffix().isEmpty()) {
        ui::message(this, QStringLiteral("Bitte Dateierweiterung definieren."));
        return;
    }
    if (QFileInfo::exists(fileName)
        && ui::question(this, QStringLiteral("Datei %1\nüberschreiben?").arg(fileName)) != ui::Button::Yes)
        return;
    SaveMenuClick();
}

// Passes the same m_printer as PrintSetupMenuClick; the file name becomes part of the title text.
void TMain::PrintMenuClick()
{
    printPictureWithOptions(this, m_printer, picture(), QStringLiteral("Zalkor 18 ") + FFileName);
}

void TMain::PrintSetupMenuClick()
{
    printerSetup(this, m_printer);
}

// Goes through closeEvent, so the menu command is subject to the same checks as the window's close
// button.
void TMain::ExitMenuClick()
{
    close();
}

// Refuses to close while a command is running or when the user keeps an unsaved picture. Ignoring
// the event leaves the window open with nothing written.
void TMain::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    // An unsaved picture is not lost without asking.
    if (Image1->hasPicture() && FDirty && FMultiPageFileName.isEmpty()) {
        if (!dirtyCheckPassed()) {
            event->ignore();
            return;
        }
    }
    // Has to run while the window is still on screen: isVisible of the bars turns false as soon as
    // their window is hidden.
    writeBarLayout();
    if (SimultForm)
        SimultForm->close();
    event->accept();
}

// Stores the place of each tool bar in Menu.ini, both as readable values and as Qt's own state.
// Without a settings folder, or when it cannot be created, nothing is written and closing goes on.
void TMain::writeBarLayout() const
{
    if (m_settingsFolder.isEmpty() || !QDir().mkpath(m_settingsFolder))
        return;
    QSettings ini(menuIniFile(), QSettings::IniFormat);
    // Drops the old groups first; otherwise a "Bar3" from a layout with more bars would remain.
    ini.clear();
    int index = 0;
    for (QToolBar *bar : findChildren<QToolBar *>()) {
        ini.beginGroup(QStringLiteral("Bar%1").arg(index++));
        ini.setValue(QStringLiteral("Name"), bar->objectName());
        ini.setValue(QStringLiteral("Caption"), bar->windowTitle());
        ini.setValue(QStringLiteral("Visible"), bar->isVisible());
        // The number is Qt's ToolBarArea value, not a position; Left and Top hold that.
        ini.setValue(QStringLiteral("DockingStyle"), int(toolBarArea(bar)));
        ini.setValue(QStringLiteral("Left"), bar->x());
        ini.setValue(QStringLiteral("Top"), bar->y());
        ini.endGroup();
    }
    // saveState returns raw bytes, and Base64 keeps them plain text in the ini file.
    ini.setValue(QStringLiteral("Layout/State"), saveState().toBase64());
}

// Opens the one dialog object made in the constructor and waits until it is closed.
void TMain::EinstellungClick()
{
    LochDialog->exec();
}

void TMain::AboutMenuClick()
{
    TAboutBox box(this);
    box.exec();
}

// Steps by 10 points, so 95 becomes 105; the box stops at 1000.
void TMain::ZoomInClick()
{
    dxBarZoomFaktor->setValue(dxBarZoomFaktor->value() + 10);
    // setValue emits nothing when the box already stands at its limit. The direct call applies the
    // value in that case too, for instance when the view's zoom lies beyond the range of the box.
    ZoomFaktorChange();
}

// The counterpart of ZoomInClick: from 5 the result would be -5, which the box raises to 1, a zoom
// of 0.01.
void TMain::ZoomOutClick()
{
    dxBarZoomFaktor->setValue(dxBarZoomFaktor->value() - 10);
    ZoomFaktorChange();
}

// Dividing by 100.0 keeps the fraction; integer division would turn 90 percent into 0. The view's
// zoomChanged answer is written to the box with signals blocked, so the two do not call each other
// in a circle.
void TMain::ZoomFaktorChange()
{
    Image1->setZoom(dxBarZoomFaktor->value() / 100.0);
}

// Shows the page chosen in the box, which counts from 1 while loadPage and m_frames count from 0.
// Files with one page have an empty FMultiPageFileName and end at the first test.
void TMain::PageChange()
{
    const int page = dxPageUpDown->value();
    if (!Image1->hasPicture() || FMultiPageFileName.isEmpty() || page < 1 || page > dxPageUpDown->maximum())
        return;
    // Fewer than two frames means that the pages were not taken into memory, so the page is read
    // from the file. If that fails, the previous picture stays on screen.
    if (m_frames.size() < 2) {
        const PageResult loaded = loadPage(FMultiPageFileName, page - 1);
        if (!loaded.error.isEmpty()) {
            ui::error(this, loaded.error);
            return;
        }
        setPicture(loaded.image);
    } else {
        m_frame = page - 1;
        setPicture(m_frames.at(m_frame));
    }
}

} // namespace zk::tellavo
