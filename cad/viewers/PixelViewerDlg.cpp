/*
 * Shows one picture in an editor window with menus, toolbars and a status bar, and lets the user
 * change, print, scan, save and step through pictures. Edits take the picture from the view,
 * compute a new image and hand it to setPicture, which feeds the undo history and refreshes the
 * menus; LoadFile starts that history anew. Stepping follows the records of the mask until the
 * thumbnail page is built, and from then on Position in its grid. FFileName, DiaExt, Position and
 * Verschoben carry the state between these parts. FormShow must run after buildUi and FFileName
 * are in place, and FormClose settles records and settings once at the end.
 */
#include "cad/viewers/PixelViewerDlg.h"

#include "core/widgets/BarLayout.h"
#include "cad/viewers/EffectsDlg.h"
#include "cad/viewers/RotateDlg.h"
#include "cad/viewers/SlidePage.h"
#include "cad/viewers/ViewerBars.h"
#include "cad/viewers/ViewerRecords.h"
#include "core/context/Busy.h"
#include "core/launch/Launch.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/SafeName.h"
#include "platform/ini/IniFile.h"
#include "platform/picture/PictureFile.h"
#include "platform/picture/PictureHistory.h"
#include "platform/picture/PictureOps.h"
#include "platform/pictureview/PictureView.h"
#include "platform/scan/Scanner.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zk::viewers {

using detail::barAction;
using detail::WaitCursor;

namespace {

// The bar layout goes to this section of the menu ini file, the window's own values to the next
// section of the user's ini file.
const QString kLayoutSection = QStringLiteral("PixelViewer");
const QString kOwnSection = QStringLiteral("PixelDLG");
// Compared directly with DiaExt, so it needs the leading dot and capitals that FormShow gives that
// field.
const QString kWmf = QStringLiteral(".WMF");

QString saveFilter()
{
    return QStringLiteral("JPEG (*.jpg *.jpeg);;GIF (*.gif);;TIFF (*.tif *.tiff);;PCX (*.pcx);;PNG (*.png);;BMP (*.bmp);;"
                          "TGA (*.tga);;PXM (*.pxm);;PPM (*.ppm);;PGM (*.pgm);;PBM (*.pbm);;JPEG 2000 (*.jp2);;J2K (*.j2k);;"
                          "DCX (*.dcx)");
}

// Accepts more than saveFilter offers: ICO, PSD and WebP files can be chosen here but have no
// entry for saving. The first entry is the one the dialog starts with.
QString openFilter()
{
    return QStringLiteral("Allgemeine Bilddateien (*.jpg *.jpeg *.gif *.tif *.tiff *.png *.bmp *.pcx *.dcx *.tga *.pxm *.ppm "
                          "*.pgm *.pbm *.jp2 *.j2k *.ico *.psd *.webp);;Alle Dateien (*.*);;JPEG (*.jpg *.jpeg);;"
                          "TIFF (*.tif *.tiff);;PNG (*.png);;BMP (*.bmp);;GIF (*.gif);;PCX (*.pcx);;DCX (*.dcx);;TGA (*.tga);;"
                          "JPEG 2000 (*.jp2 *.j2k)");
}

// One picture from the scanner on a worker thread; the window keeps painting
// and "Abbruch" stops the scan.
QImage scanOffThread(QWidget *parent, const QString &device)
{
    // Shared by two threads, hence atomic: this thread sets it, the scan reads it through the
    // pointer. Like result and device it is used by reference in the worker, so the function must
    // not return before the worker has ended.
    std::atomic<bool> cancel{false};
    zk::scan::ScanResult result;
    QEventLoop loop;
    QThread *worker = QThread::create([&] { result = zk::scan::scan(device, &cancel); });
    // Connected before start(). The signal comes from another thread and is queued, so a scan that
    // ends before loop.exec() still ends the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // The range 0 to 0 gives a moving bar without a percentage, as the length of a scan is not
    // known.
    QProgressDialog progress(QStringLiteral("Scannen ..."), QStringLiteral("Abbruch"), 0, 0, parent);
    progress.setWindowModality(Qt::WindowModal);
    // In milliseconds: a scan that ends sooner shows no progress window at all.
    progress.setMinimumDuration(300);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&] { cancel = true; });
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is emitted shortly before the thread has really ended. Waiting makes result
    // complete to read and allows the delete, since destroying a running QThread aborts the
    // program.
    worker->wait();
    delete worker;
    // An error is reported here and the image is returned all the same, so callers only have to
    // test for a null image.
    if (!result.error.isEmpty())
        zk::ui::error(parent, result.error);
    return result.image;
}

} // namespace

TfrmPixelViewer::TfrmPixelViewer(const ViewerContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_history(std::make_unique<zk::picture::PictureHistory>())
{
    setWindowTitle(QStringLiteral("Bildeditor"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    resize(1200, 850);
    // The methods reach this dialog, the print dialog, the scan and the modal option windows
    // through these function members, so a replacement has to keep their meaning: an empty name is
    // a cancel, false is a cancel, a null image means no scan.
    askSaveName = [](QWidget *parent, const QString &proposal) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Speichern &als..."), proposal, saveFilter());
    };
    printDialog = [](QPrinter &printer, QWidget *parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    acquire = scanOffThread;
    runDialog = [](QDialog &dialog) { return dialog.exec() == QDialog::Accepted; };
    buildUi();
    // Needs the bars, so it follows buildUi. FormClose writes the same section back.
    zk::widgets::loadBarLayout(*m_frame, m_context.menuIniFile(), kLayoutSection);
    // Once after creation the picture is fitted to the view's width.
    QTimer::singleShot(100, this, [this] { ImageENVect1->fitWidth(); });
}

TfrmPixelViewer::~TfrmPixelViewer() = default;

QImage TfrmPixelViewer::picture() const
{
    return ImageENVect1->picture();
}

// Captions serve as keys here, including the "&" and umlauts. UpdateMenuStates and
// updateNavigation use the result without a null test, so a caption changed in buildUi must be
// changed there as well. With equal captions the first one added wins.
QAction *TfrmPixelViewer::action(const QString &caption) const
{
    for (QAction *a : m_actions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Any name other than the three tested gives the text of the size label.
QString TfrmPixelViewer::statusText(const QString &item) const
{
    if (item == QLatin1String("Datei"))
        return dxBarStatusFile->text();
    if (item == QLatin1String("Erstellt"))
        return dxBarStatusDate->text();
    if (item == QLatin1String("Position"))
        return dxBarStatusPosition->text();
    return dxBarImageSize->text();
}

// Builds the pages first, then the actions, then what looks actions up by caption. Signals are
// connected after the initial values of the spin boxes are set, so none of those values triggers a
// load or a zoom.
void TfrmPixelViewer::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new QMainWindow(this);
    // QMainWindow makes itself a window; here it is the dialog's inner frame
    // that carries the bars.
    m_frame->setWindowFlags(Qt::Widget);
    layout->addWidget(m_frame);

    ImageENVect1 = new zk::pictureview::PictureView(m_frame);
    m_slides = new SlidePage(m_frame);
    DiaNoteBook = new QStackedWidget(m_frame);
    DiaNoteBook->addWidget(ImageENVect1);
    DiaNoteBook->addWidget(m_slides);
    m_frame->setCentralWidget(DiaNoteBook);
    connect(m_slides, &SlidePage::slideClicked, this, &TfrmPixelViewer::SelectDia);

    // Creates a menu entry, puts it on a toolbar too unless bar is null, and registers it in
    // m_actions, which is what lets action() find it. The slot may be a member function or a
    // lambda.
    auto add = [this](QMenu *menu, QToolBar *bar, const QString &caption, const QString &icon, auto slot,
                      const QKeySequence &key = {}) {
        QAction *a = menu->addAction(QIcon::fromTheme(icon), caption);
        a->setShortcut(key);
        if (bar)
            bar->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        m_actions << a;
        return a;
    };
    QMenuBar *menus = m_frame->menuBar();
    QMenu *file = menus->addMenu(QStringLiteral("&Datei"));
    QMenu *edit = menus->addMenu(QStringLiteral("&Bearbeiten"));
    QMenu *viewMenu = menus->addMenu(QStringLiteral("&Ansicht"));
    QMenu *image = menus->addMenu(QStringLiteral("Bil&d"));
    auto bar = [this](const QString &name) {
        auto *b = new QToolBar(name, m_frame);
        // QMainWindow tells toolbars apart by object name when it saves and restores their
        // arrangement, so these names should stay stable.
        b->setObjectName(name);
        m_frame->addToolBar(Qt::TopToolBarArea, b);
        return b;
    };
    QToolBar *fileBar = bar(QStringLiteral("File Menu"));
    QToolBar *diaBar = bar(QStringLiteral("Dia Menu"));
    QToolBar *zoomBar = bar(QStringLiteral("Zoom Menu"));
    QToolBar *mouseBar = bar(QStringLiteral("MausMenu"));

    add(file, fileBar, QStringLiteral("Ö&ffnen"), QStringLiteral("document-open"), [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Ö&ffnen"), QFileInfo(FFileName).absolutePath(), openFilter());
        if (!chosen.isEmpty() && LoadFile(chosen))
            UpdateMenuStates();
    }, QKeySequence(QStringLiteral("Ctrl+O")));
    QAction *save = add(file, fileBar, QStringLiteral("&Speichern"), QStringLiteral("document-save"), [this] { SaveMenuClick(); },
                        QKeySequence(QStringLiteral("Ctrl+S")));
    QAction *saveAs = add(file, nullptr, QStringLiteral("Speichern &als..."), QStringLiteral("document-save-as"), [this] { SaveAsMenuClick(); });
    file->addSeparator();
    QAction *printA = add(file, fileBar, QStringLiteral("&Drucken"), QStringLiteral("document-print"), &TfrmPixelViewer::PrintMenuClick);
    QAction *preview = add(file, nullptr, QStringLiteral("Druckvorschau"), QStringLiteral("document-print-preview"), [this] {
        QPrintPreviewDialog dialog(&m_printer, this);
        dialog.setWindowTitle(QStringLiteral("Druckvorschau"));
        dialog.setWindowState(Qt::WindowMaximized);
        // The preview asks for a repaint whenever its page settings change, so the page is
        // measured and the picture fetched anew on each call. The fitting is the same as in
        // PrintMenuClick, which keeps preview and print alike.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *printer) {
            QPainter p(printer);
            const QRect page = p.viewport();
            const int margin = printer->resolution(); // one inch
            const QRect room = page.adjusted(margin, margin, -margin, -margin);
            const QImage img = picture();
            const QSize fitted = img.size().scaled(room.size(), Qt::KeepAspectRatio);
            p.drawImage(QRect(QPoint(room.x() + (room.width() - fitted.width()) / 2, room.y() + (room.height() - fitted.height()) / 2), fitted), img);
        });
        dialog.exec();
    });
    add(file, nullptr, QStringLiteral("D&rucker Setup"), QStringLiteral("document-properties"), [this] {
        QPageSetupDialog dialog(&m_printer, this);
        dialog.exec();
    });
    file->addSeparator();
    add(file, fileBar, QStringLiteral("S&cannen ..."), QStringLiteral("scanner"), &TfrmPixelViewer::ScanMenuClick);
    add(file, nullptr, QStringLiteral("Scanner auswählen"), QStringLiteral("scanner"), &TfrmPixelViewer::chooseScanner);
    add(file, fileBar, QStringLiteral("Holvex"), QStringLiteral("system-run"), &TfrmPixelViewer::btnHolvexClick);
    file->addSeparator();
    add(file, nullptr, QStringLiteral("B&eenden"), QStringLiteral("application-exit"), &TfrmPixelViewer::ExitMenuClick);

    add(edit, nullptr, QStringLiteral("&Zurück"), QStringLiteral("edit-undo"), &TfrmPixelViewer::UndoMenuClick, QKeySequence(QStringLiteral("Ctrl+Z")));
    add(edit, nullptr, QStringLiteral("Wiederherstellen"), QStringLiteral("edit-redo"), &TfrmPixelViewer::RedoMenuClick);
    edit->addSeparator();
    QAction *cutA = add(edit, nullptr, QStringLiteral("Ausschneiden"), QStringLiteral("edit-cut"), &TfrmPixelViewer::CutSelectionClick,
                        QKeySequence(Qt::Key_Delete));
    add(edit, nullptr, QStringLiteral("&Kopieren"), QStringLiteral("edit-copy"), &TfrmPixelViewer::CopyMenuClick, QKeySequence(QStringLiteral("Ctrl+C")));
    add(edit, nullptr, QStringLiteral("&Einfügen als neues Bild"), QStringLiteral("edit-paste"), &TfrmPixelViewer::PasteMenuClick,
        QKeySequence(QStringLiteral("Ctrl+V")));
    add(edit, nullptr, QStringLiteral("In Auswahl einfügen"), QStringLiteral("edit-paste"), &TfrmPixelViewer::PasteSelectionClick);

    // Makes one handler for each mouse mode. The mode is captured by value because the handler
    // outlives this call.
    auto mode = [this](zk::pictureview::PictureView::MouseMode m) {
        return [this, m] { ImageENVect1->setMouseMode(m); UpdateMenuStates(); };
    };
    add(viewMenu, mouseBar, QStringLiteral("&Ziehen"), QStringLiteral("transform-browse"), mode(zk::pictureview::PictureView::MouseMode::Drag));
    add(viewMenu, mouseBar, QStringLiteral("&Auswahl"), QStringLiteral("zoom-select"), mode(zk::pictureview::PictureView::MouseMode::Zoom));
    add(viewMenu, mouseBar, QStringLiteral("&Schnellauswahl"), QStringLiteral("select-rectangular"), mode(zk::pictureview::PictureView::MouseMode::Select));
    viewMenu->addSeparator();
    add(viewMenu, zoomBar, QStringLiteral("&Ganze Seite"), QStringLiteral("zoom-fit-best"), [this] { ImageENVect1->fitWhole(); });
    add(viewMenu, zoomBar, QStringLiteral("In Breite einpassen"), QStringLiteral("zoom-fit-width"), [this] { ImageENVect1->fitWidth(); });
    add(viewMenu, zoomBar, QStringLiteral("In Höhe einpassen"), QStringLiteral("zoom-fit-height"), [this] { ImageENVect1->fitHeight(); });
    dxBarZoomFaktor = new QSpinBox(zoomBar);
    // In percent, so the view gets factors from 0.01 to 200. The minus and plus buttons rely on
    // the box to clamp: from 5 % a step of minus 10 ends at 1 %.
    dxBarZoomFaktor->setRange(1, 20000);
    dxBarZoomFaktor->setSingleStep(10);
    dxBarZoomFaktor->setValue(100);
    dxBarZoomFaktor->setPrefix(QStringLiteral("Zoom: "));
    dxBarZoomFaktor->setSuffix(QStringLiteral(" %"));
    zoomBar->addAction(QIcon::fromTheme(QStringLiteral("zoom-out")), QStringLiteral("Zoom: -"), this,
                       [this] { dxBarZoomFaktor->setValue(dxBarZoomFaktor->value() - 10); });
    zoomBar->addWidget(dxBarZoomFaktor);
    zoomBar->addAction(QIcon::fromTheme(QStringLiteral("zoom-in")), QStringLiteral("Zoom: +"), this,
                       [this] { dxBarZoomFaktor->setValue(dxBarZoomFaktor->value() + 10); });
    connect(dxBarZoomFaktor, &QSpinBox::valueChanged, this, [this](int percent) {
        // Leaves the view alone when it already shows this rounded percentage. A fitted factor of
        // 0.3333 appears as 33, and the value 33 must not turn it into 0.33; 34 does set 0.34.
        if (std::lround(ImageENVect1->zoom() * 100) != percent)
            ImageENVect1->setZoom(percent / 100.0);
    });
    connect(ImageENVect1, &zk::pictureview::PictureView::zoomChanged, this, [this](double zoom) {
        // Without the blocker the rounded value would come back to the view as a new zoom. A
        // factor beyond the range of the box is clamped in the display only.
        const QSignalBlocker block(dxBarZoomFaktor);
        dxBarZoomFaktor->setValue(int(std::lround(zoom * 100)));
    });
    add(viewMenu, zoomBar, QStringLiteral("Stempel"), QStringLiteral("insert-image"), &TfrmPixelViewer::dxBarStempelClick);
    QAction *navigator = add(viewMenu, zoomBar, QStringLiteral("Navigator"), QStringLiteral("zoom-select"), [this](bool on) {
        ImageENVect1->setNavigatorVisible(on);
    });
    // Only a checkable action passes its new state with triggered; otherwise the handler would get
    // false on every click.
    navigator->setCheckable(true);

    QMenu *turn = image->addMenu(QStringLiteral("&Drehen"));
    QAction *r90 = add(turn, nullptr, QStringLiteral("&90 Grad"), QStringLiteral("object-rotate-right"), [this] { rotate(90); });
    QAction *r180 = add(turn, nullptr, QStringLiteral("&180 Grad"), QStringLiteral("object-flip-vertical"), [this] { rotate(180); });
    QAction *r270 = add(turn, nullptr, QStringLiteral("270 Grad"), QStringLiteral("object-rotate-left"), [this] { rotate(270); });
    QAction *any = add(image, nullptr, QStringLiteral("&Beliebig Drehen"), QStringLiteral("transform-rotate"), &TfrmPixelViewer::RotateDLGClick);
    QMenu *mirror = image->addMenu(QStringLiteral("Sp&iegeln"));
    QAction *fh = add(mirror, nullptr, QStringLiteral("&Horizontal"), QStringLiteral("object-flip-horizontal"), [this] { flip(true); });
    QAction *fv = add(mirror, nullptr, QStringLiteral("&Vertical"), QStringLiteral("object-flip-vertical"), [this] { flip(false); });
    QAction *neg = add(image, nullptr, QStringLiteral("&Negativ"), QStringLiteral("color-mode-invert-image"), &TfrmPixelViewer::NegativeMenuClick);
    QAction *grey = add(image, nullptr, QStringLiteral("Umwandeln in Graustufen"), QStringLiteral("color-mode-black-white"),
                        &TfrmPixelViewer::ConvertToGrayMenuClick);
    QAction *effects = add(image, nullptr, QStringLiteral("Effekte"), QStringLiteral("draw-brush"), &TfrmPixelViewer::dxBarEffectsClick);
    // These are enabled exactly when the picture can be saved. Submenu titles are listed beside
    // their entries, because the titles also hang in the context menu of the view. The cut action
    // gets a further condition in UpdateMenuStates.
    m_followSave = {printA, preview, saveAs, turn->menuAction(), r90, r180, r270, any, mirror->menuAction(), fh, fv, neg, grey, effects, cutA};
    Q_UNUSED(save);

    QAction *prev = barAction(diaBar, QStringLiteral("Vorher:"), QStringLiteral("go-previous"));
    QAction *next = barAction(diaBar, QStringLiteral("Nächstes:"), QStringLiteral("go-next"));
    QAction *list = barAction(diaBar, QStringLiteral("Dialiste:"), QStringLiteral("view-list-icons"));
    connect(prev, &QAction::triggered, this, &TfrmPixelViewer::dxBarPreviousClick);
    connect(next, &QAction::triggered, this, &TfrmPixelViewer::dxBarNextClick);
    connect(list, &QAction::triggered, this, &TfrmPixelViewer::dxBarListeClick);
    // These three are not made by add, so they must be registered by hand; without it
    // updateNavigation would get null pointers from action().
    m_actions << prev << next << list;
    dxBarDias = new QSpinBox(diaBar);
    dxBarDias->setRange(1, 12);
    dxBarDias->setValue(4);
    dxBarDias->setPrefix(QStringLiteral("Dias: "));
    diaBar->addWidget(dxBarDias);
    m_pageCounter = new QSpinBox(diaBar);
    m_pageCounter->setPrefix(QStringLiteral("Bild: "));
    // One page until LoadFile knows the page count of the file.
    m_pageCounter->setRange(1, 1);
    diaBar->addWidget(m_pageCounter);
    // The box counts from 1, loadPicture from 0: "Bild: 3" loads index 2. The page is read from
    // disk and makes no undo step; if it cannot be read, the present picture stays.
    connect(m_pageCounter, &QSpinBox::valueChanged, this, [this](int page) {
        const zk::picture::LoadResult r = zk::picture::loadPicture(FFileName, page - 1);
        if (!r.image.isNull())
            setPicture(r.image, false);
    });

    // Context menu of the picture.
    ImageENVect1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The lookup works only after the entries above have been added. The submenus are shared with
    // the menu bar, so their enabled state holds in both places.
    ImageENVect1->addActions({action(QStringLiteral("&Zurück")), turn->menuAction(), mirror->menuAction()});

    QStatusBar *status = m_frame->statusBar();
    dxBarStatusFile = new QLabel(QStringLiteral("Datei: "), status);
    dxBarStatusDate = new QLabel(status);
    dxBarStatusPosition = new QLabel(status);
    // Stays hidden until dxBarListeClick builds the thumbnails, since a position refers to their
    // grid.
    dxBarStatusPosition->hide();
    dxBarImageSize = new QLabel(QStringLiteral("Größe: "), status);
    dxBarProgress = new QProgressBar(status);
    dxBarProgress->setRange(0, 100);
    dxBarProgress->setMaximumWidth(150);
    dxBarProgress->setFormat(QStringLiteral("Status: %p%"));
    status->addWidget(dxBarStatusFile, 1);
    status->addWidget(dxBarStatusDate);
    status->addWidget(dxBarStatusPosition);
    status->addWidget(dxBarImageSize);
    status->addWidget(dxBarProgress);

    // The stamp is read from disk again when it is placed, so a file that has gone or become
    // unreadable meanwhile leaves the picture untouched. A placed stamp can be undone.
    connect(ImageENVect1, &zk::pictureview::PictureView::stampPlaced, this, [this](QPoint at) {
        const QImage stamp(QDir(m_context.userFolder).filePath(QStringLiteral("AStempel.bmp")));
        if (!stamp.isNull())
            setPicture(zk::picture::stamped(picture(), stamp, at), true);
    });
    // Selection and clipboard both decide which entries are enabled and both change without any
    // method of this class being called, the clipboard even from other programs.
    connect(ImageENVect1, &zk::pictureview::PictureView::selectionChanged, this, [this] { UpdateMenuStates(); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateMenuStates(); });
}

// The one place that puts a picture into the view. Edits pass remember as true; loading, paging,
// undo and redo pass false because they must not add an undo step.
void TfrmPixelViewer::setPicture(const QImage &img, bool remember)
{
    // Must come before the view gets the new picture, or the history would store the result
    // instead of the state to return to. The first picture has no predecessor and pushes nothing.
    if (remember && ImageENVect1->hasPicture())
        m_history->push(ImageENVect1->picture());
    ImageENVect1->setPicture(img);
    dxBarImageSize->setText(QStringLiteral("Größe: ") + QStringLiteral("(%1 x %2)").arg(img.width()).arg(img.height()));
    dxBarProgress->setValue(0);
    // Comes last, because it reads the history and the view that were just changed.
    UpdateMenuStates();
}

// Reads the first page of a file and starts a new history for it. On failure it reports the error
// and returns false, with the view and its undo steps as they were.
bool TfrmPixelViewer::LoadFile(const QString &file)
{
    WaitCursor wait;
    FFileName = file;
    // Resetting the counter and changing its range would otherwise run its handler and load a page
    // a second time. The blocker lasts to the end of the method and so covers both calls.
    const QSignalBlocker block(m_pageCounter);
    m_pageCounter->setValue(1);
    const zk::picture::LoadResult r = zk::picture::loadPicture(file);
    if (r.image.isNull()) {
        // Takes the wait cursor away while the message is open and sets it again afterwards, so
        // that the override stack is balanced when wait goes out of scope.
        QApplication::restoreOverrideCursor();
        zk::ui::error(this, r.error);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return false;
    }
    // A page count of 0 still gives the range 1 to 1, because the counter must never reach page 0.
    m_pageCounter->setRange(1, qMax(1, r.pageCount));
    // Done only after a successful read; older steps belong to the previous file and undo would
    // bring back its picture.
    m_history->clear();
    setPicture(r.image, false);
    dxBarStatusFile->setText(QStringLiteral("Datei: ") + file);
    return true;
}

// Rebuilds both labels from FFileName. It is called after saving too, when the file may just have
// come into being. If the file does not exist the date label is emptied, so no date of an earlier
// file remains.
void TfrmPixelViewer::ShowFileInfo()
{
    dxBarStatusFile->setText(QStringLiteral("Datei: ") + FFileName);
    const QDateTime created = QFileInfo::exists(FFileName) ? GetFileTimeStamp(1, FFileName) : QDateTime();
    dxBarStatusDate->setText(created.isValid() ? QStringLiteral("Erstellt am: %1").arg(created.toString(QStringLiteral("dd.MM.yyyy")))
                                               : QString());
}

// Show events also arrive when the window is restored or shown again; the flag lets FormShow run
// for the first one only.
void TfrmPixelViewer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Prepares the state that depends on FFileName and the records; it does not load the picture.
// IndexFeld and DiaExt have to be set before the two update calls, which read them.
void TfrmPixelViewer::FormShow()
{
    // Held in a member, so the busy state outlasts this method and ends in FormClose.
    if (m_context.busy)
        m_busy = std::make_unique<BusyGuard>(*m_context.busy);
    Verschoben = false;
    DiaNoteBook->setCurrentWidget(ImageENVect1);
    IndexFeld = m_context.records ? m_context.records->indexField() : QString();
    // Keeps the dot and turns to capitals: "plan.tiff" gives ".TIFF", a name without suffix gives
    // an empty text. A ".wmf" file thereby matches kWmf, which turns saving and editing off. The
    // same value later selects the files of other records.
    DiaExt = QFileInfo(FFileName).suffix().isEmpty() ? QString() : (QLatin1Char('.') + QFileInfo(FFileName).suffix()).toUpper();
    updateNavigation();
    ShowFileInfo();
    UpdateMenuStates();
    ImageENVect1->setMouseMode(zk::pictureview::PictureView::MouseMode::Zoom);
    // Without a user folder there is no ini file to read and the member keeps its value; FormClose
    // makes the same test before writing.
    if (!m_context.userFolder.isEmpty()) {
        const zk::ini::IniFile ini(m_context.userIniFile());
        m_multiWidth = ini.readInteger(kOwnSection, QStringLiteral("MultiWidth"), 145);
    }
}

// Works out every state afresh from history, clipboard, selection and picture, so it can be called
// at any time after buildUi and as often as needed. Several edit handlers have no picture test of
// their own and rely on it.
void TfrmPixelViewer::UpdateMenuStates()
{
    action(QStringLiteral("&Zurück"))->setEnabled(m_history->canUndo());
    action(QStringLiteral("Wiederherstellen"))->setEnabled(m_history->canRedo());
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    const bool bitmap = clip && clip->hasImage();
    action(QStringLiteral("&Einfügen als neues Bild"))->setEnabled(bitmap);
    action(QStringLiteral("In Auswahl einfügen"))->setEnabled(bitmap && !ImageENVect1->selection().isEmpty());
    const bool saveable = DiaExt != kWmf && ImageENVect1->hasPicture();
    action(QStringLiteral("&Speichern"))->setEnabled(saveable);
    // Sets the cut action as well, so the last line of this method, which also asks for a
    // selection, must stay behind the loop. With a JPG and no selection the loop enables it and
    // the last line disables it again.
    for (QAction *a : m_followSave)
        a->setEnabled(saveable);
    action(QStringLiteral("&Kopieren"))->setEnabled(!ImageENVect1->selection().isEmpty());
    action(QStringLiteral("Ausschneiden"))->setEnabled(saveable && !ImageENVect1->selection().isEmpty());
}

// Has two modes: with the thumbnails built the limits come from Position and the grid, before that
// from the start and end of the records. Call it after a move, since it reads the place already
// reached.
void TfrmPixelViewer::updateNavigation()
{
    QAction *next = action(QStringLiteral("Nächstes:"));
    QAction *prev = action(QStringLiteral("Vorher:"));
    QAction *list = action(QStringLiteral("Dialiste:"));
    ViewerRecords *records = m_context.records;
    const bool walk = !IndexFeld.isEmpty() && records;
    if (m_slides->isBuilt()) {
        // With five slides the last Position is 4, and 4 < 4 turns the button off. An empty grid
        // gives 0 < -1, which is off too.
        next->setEnabled(Position < m_slides->grid()->count() - 1);
        prev->setEnabled(Position > 0);
        list->setEnabled(true);
    } else {
        // walk comes first so that records is not touched when it is null.
        next->setEnabled(walk && !records->atEnd());
        prev->setEnabled(walk && !records->atStart());
        // Only at the start: a step through the records ends the offer of a list.
        list->setEnabled(walk && !Verschoben);
    }
    // The number is read once, when the list is built, so changing it later would have no effect.
    dxBarDias->setEnabled(!m_slides->isBuilt());
}

// Position counts from 0 and is shown from 1: the first of eight slides reads "Position 1 von 8".
void TfrmPixelViewer::showPosition()
{
    dxBarStatusPosition->setText(QStringLiteral("Position %1 von %2").arg(Position + 1).arg(m_slides->grid()->count()));
}

// Writes the picture to FFileName. Without a name it hands over to SaveAsMenuClick, which comes
// back here with a name that is not empty, so the two cannot call each other endlessly.
bool TfrmPixelViewer::SaveMenuClick()
{
    if (FFileName.isEmpty())
        return SaveAsMenuClick();
    QString error;
    WaitCursor wait;
    if (!zk::picture::savePicture(picture(), FFileName, &error)) {
        // As in LoadFile, the cursor is lifted for the message and set again for the guard.
        QApplication::restoreOverrideCursor();
        zk::ui::error(this, error);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return false;
    }
    ShowFileInfo();
    return true;
}

// Returns false for no picture, for a cancelled dialog and for a failed write; the caller cannot
// tell these apart, but only the last one has shown a message.
bool TfrmPixelViewer::SaveAsMenuClick()
{
    if (!ImageENVect1->hasPicture())
        return false;
    const QString chosen = askSaveName(this, FFileName);
    if (chosen.isEmpty())
        return false;
    FFileName = chosen;
    return SaveMenuClick();
}

// Uses the printer member shared with the preview and the page setup, so settings made in one of
// them hold for the others while the window exists.
void TfrmPixelViewer::PrintMenuClick()
{
    if (!ImageENVect1->hasPicture())
        return;
    m_printer.setDocName(QStringLiteral("ZalkorPro 9 - ") + FFileName);
    if (!printDialog(m_printer, this))
        return;
    WaitCursor wait;
    // The print job ends when this painter is destroyed. As it is declared after wait, that
    // happens before the cursor is restored.
    QPainter p(&m_printer);
    const QRect page = p.viewport();
    const int margin = m_printer.resolution(); // one inch each side
    const QRect room = page.adjusted(margin, margin, -margin, -margin);
    const QImage img = picture();
    // Fits the picture into the room with its proportions kept, enlarging small ones too. A
    // picture of 1200 x 800 in a room of 1800 x 2700 becomes 1800 x 1200; the next offset is (2700
    // - 1200) / 2 = 750, which centres it vertically.
    const QSize fitted = img.size().scaled(room.size(), Qt::KeepAspectRatio);
    // Without this hint a small picture enlarged to the page would print in hard blocks.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(room.x() + (room.width() - fitted.width()) / 2, room.y() + (room.height() - fitted.height()) / 2), fitted), img);
}

void TfrmPixelViewer::chooseScanner()
{
    QString error;
    const QList<zk::scan::Device> devices = zk::scan::devices(&error);
    if (devices.isEmpty()) {
        zk::ui::information(this, error.isEmpty() ? QStringLiteral("Es wurde kein Scanner gefunden.") : error);
        return;
    }
    QStringList labels;
    int current = 0;
    // Finds the row to preselect. If the remembered scanner is not among the devices, or none was
    // chosen yet, the first row stays current.
    for (int i = 0; i < devices.size(); ++i) {
        labels << devices[i].label();
        if (devices[i].name == scanner)
            current = i;
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("Scanner auswählen"), QStringLiteral("Scanner:"), labels, current, false, &ok);
    // The list is not editable, so the text is one of the labels and indexOf finds it. The device
    // name is stored, not the label, because the scan works with the name.
    if (ok)
        scanner = devices.at(labels.indexOf(chosen)).name;
}

// The fallback without records is the folder of the current file; absolutePath() has no slash at
// its end, so one is added.
QString TfrmPixelViewer::recordFolder() const
{
    return m_context.records ? m_context.records->recordFolder() : QFileInfo(FFileName).absolutePath() + QLatin1Char('/');
}

// Takes the scanner chosen earlier or else the first device found, for this scan only: the member
// stays empty. The scan is shown before a file name is asked for, so cancelling the save dialog
// keeps it in the editor.
void TfrmPixelViewer::ScanMenuClick()
{
    QString device = scanner;
    if (device.isEmpty()) {
        QString error;
        const QList<zk::scan::Device> devices = zk::scan::devices(&error);
        if (devices.isEmpty()) {
            zk::ui::information(this, error.isEmpty() ? QStringLiteral("Es wurde kein Scanner gefunden.") : error);
            return;
        }
        device = devices.first().name;
    }
    const QImage scanned = acquire(this, device);
    // A null image means a cancelled or failed scan; picture and file name then stay as they are.
    if (!scanned.isNull()) {
        setPicture(scanned, true);
        ImageENVect1->fitWidth();
        if (!FFileName.isEmpty() && QFileInfo::exists(FFileName)) {
            // The record's picture exists: the scan goes beside it under the next free number.
            const QString index = m_context.records ? m_context.records->indexValue() : QFileInfo(FFileName).completeBaseName();
            const QString ext = QLatin1Char('.') + QFileInfo(FFileName).suffix();
            // The index value comes from the record and becomes part of a file name. If it cannot
            // stand as a single name component, for instance because it holds a path separator,
            // the current name remains the proposal.
            if (zk::fs::isSafeFileNameComponent(index + ext))
                FFileName = zk::picture::nextFreeName(recordFolder(), index, ext);
        }
        const QString chosen = askSaveName(this, FFileName);
        if (!chosen.isEmpty()) {
            FFileName = chosen;
            // The result can be ignored, as SaveMenuClick shows its own error.
            SaveMenuClick();
        }
    }
    UpdateMenuStates();
}

void TfrmPixelViewer::btnHolvexClick()
{
    // Tellavo lies in the common folder, or beside this program where the
    // build and the installation put it. Only a program is started; a file
    // of that name that is none is left alone.
    QStringList candidates;
    // An empty folder would make QDir look in the current directory, so these candidates are left
    // out then.
    if (!m_context.commonFolder.isEmpty())
        candidates << QDir(m_context.commonFolder).filePath(QStringLiteral("Tellavo.exe"))
                   << QDir(m_context.commonFolder).filePath(QStringLiteral("Tellavo"));
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tellavo"));
    // The first match wins, so the common folder goes before the program's own. isFile() is needed
    // because directories can count as executable too.
    const auto found = std::find_if(candidates.cbegin(), candidates.cend(), [](const QString &path) {
        return QFileInfo(path).isFile() && QFileInfo(path).isExecutable();
    });
    if (found == candidates.cend())
        return;
    const QString program = *found;
    // Tellavo reads the file from disk: it gets the picture as last saved.
    ExecCommand({program, FFileName}, QFileInfo(FFileName).absolutePath(), false, 3, this);
}

// Only hands the stamp to the view; the picture changes later, when the view emits stampPlaced.
// The user folder is tested because an empty one would lead to the current directory.
void TfrmPixelViewer::dxBarStempelClick()
{
    const QString file = QDir(m_context.userFolder).filePath(QStringLiteral("AStempel.bmp"));
    if (m_context.userFolder.isEmpty() || !QFileInfo(file).isFile())
        return;
    const QImage stamp(file);
    // A file can exist and still not be readable as a picture.
    if (!stamp.isNull())
        ImageENVect1->setStamp(stamp);
}

// Called with 90, 180 or 270 from the menu. It makes no picture test because its entries are
// disabled without a picture; the same holds for flip, negative and greyscale.
void TfrmPixelViewer::rotate(int degrees)
{
    setPicture(zk::picture::rotatedSteps(picture(), degrees), true);
}

void TfrmPixelViewer::RotateDLGClick()
{
    if (!ImageENVect1->hasPicture())
        return;
    // Created on first use and kept for later calls; the window is its parent and deletes it.
    if (!m_rotate)
        m_rotate = new TfrmRotate(this);
    // Set on each call, since the picture may have changed since the window was last open.
    m_rotate->setPreview(picture());
    if (!runDialog(*m_rotate))
        return;
    // Turns the picture itself by the chosen angle, not the preview.
    setPicture(zk::picture::rotatedBy(picture(), m_rotate->angle(), m_rotate->antialias()), true);
}

void TfrmPixelViewer::flip(bool horizontal)
{
    setPicture(horizontal ? zk::picture::mirroredHorizontally(picture()) : zk::picture::mirroredVertically(picture()), true);
}

void TfrmPixelViewer::NegativeMenuClick()
{
    setPicture(zk::picture::negative(picture()), true);
}

void TfrmPixelViewer::ConvertToGrayMenuClick()
{
    setPicture(zk::picture::greyscale(picture()), true);
}

// The window works on the picture it is given and changes nothing here until it is accepted; then
// apply computes the result from the picture in the view as one undo step.
void TfrmPixelViewer::dxBarEffectsClick()
{
    if (!ImageENVect1->hasPicture())
        return;
    TfrmEffects dialog(picture(), this);
    if (!runDialog(dialog))
        return;
    // Set only after the option window has closed, so that window has the normal cursor.
    WaitCursor wait;
    setPicture(dialog.apply(picture()), true);
}

// The history takes the current picture and returns the earlier one. setPicture gets false,
// because pushing here would turn the undo itself into a new undo step; redo works the same way.
void TfrmPixelViewer::UndoMenuClick()
{
    if (!m_history->canUndo())
        return;
    setPicture(m_history->undo(picture()), false);
}

void TfrmPixelViewer::RedoMenuClick()
{
    if (!m_history->canRedo())
        return;
    setPicture(m_history->redo(picture()), false);
}

// Leaves the picture and its history unchanged. Unlike cutting, it does not convert the copied
// part to another format.
void TfrmPixelViewer::CopyMenuClick()
{
    const QRect sel = ImageENVect1->selection();
    if (sel.isEmpty())
        return;
    QApplication::clipboard()->setImage(zk::picture::cut(picture(), sel));
    UpdateMenuStates();
}

void TfrmPixelViewer::CutSelectionClick()
{
    const QRect sel = ImageENVect1->selection();
    if (sel.isEmpty())
        return;
    // The colour only: a cut picture keeps no alpha.
    QApplication::clipboard()->setImage(zk::picture::cut(picture(), sel).convertToFormat(QImage::Format_RGB32));
    // Follows the copy to the clipboard, which has to be taken from the picture while the area is
    // still filled. The rectangle was read at the start, so both steps use the same area.
    setPicture(zk::picture::cleared(picture(), sel), true);
    ImageENVect1->clearSelection();
}

void TfrmPixelViewer::PasteMenuClick()
{
    const QImage clip = QApplication::clipboard()->image();
    if (clip.isNull())
        return;
    // Replaces the whole picture, and undo brings the former one back.
    setPicture(clip, true);
}

// Needs both a picture on the clipboard and a selection as its target; the menu state asks for the
// same, but the clipboard can change in between.
void TfrmPixelViewer::PasteSelectionClick()
{
    const QImage clip = QApplication::clipboard()->image();
    const QRect sel = ImageENVect1->selection();
    if (clip.isNull() || sel.isEmpty())
        return;
    setPicture(zk::picture::pastedInto(picture(), clip, sel), true);
}

void TfrmPixelViewer::dxBarNextClick()
{
    step(true);
}

void TfrmPixelViewer::dxBarPreviousClick()
{
    step(false);
}

void TfrmPixelViewer::step(bool forward)
{
    WaitCursor wait;
    // Set before the move: it ends the offer of the thumbnail list and makes FormClose refresh the
    // mask.
    Verschoben = true;
    if (m_slides->isBuilt()) {
        // At the first slide a step back gives -1 and at the last one a step on gives count();
        // both fail the range test and Position stays.
        const int to = Position + (forward ? 1 : -1);
        if (to >= 0 && to < m_slides->grid()->count()) {
            Position = to;
            // With the thumbnails in front only Position moves and no file is read.
            if (DiaNoteBook->currentWidget() == ImageENVect1) {
                FFileName = m_slides->grid()->slide(Position).path;
                LoadFile(FFileName);
            }
        }
        showPosition();
    } else if (m_context.records) {
        const QString file = stepToRecordFile(*m_context.records, forward, DiaExt);
        // An empty name means there is no file to go to, so the current picture and name remain.
        if (!file.isEmpty()) {
            FFileName = file;
            if (DiaNoteBook->currentWidget() == ImageENVect1)
                LoadFile(file);
        }
    }
    updateNavigation();
    ShowFileInfo();
    ImageENVect1->fitWidth();
}

// Brings the thumbnails to the front and builds them on the first call only; later calls show the
// same grid. From then on stepping goes through the grid instead of the records.
void TfrmPixelViewer::dxBarListeClick()
{
    // SelectDia returns to this page after a thumbnail has been clicked.
    SavePage = DiaNoteBook->currentIndex();
    DiaNoteBook->setCurrentWidget(m_slides);
    if (m_slides->isBuilt() || !m_context.records)
        return;
    dxBarStatusPosition->show();
    // A copy for the lambda, which then does not depend on the window or on later changes to
    // DiaExt.
    const QString ext = DiaExt;
    m_slides->build(
        *m_context.records, dxBarDias->value(),
        [ext](ViewerRecords &r) {
            // Each record gives one slide at most; a record without a matching file gives an empty
            // list and so no slide.
            const QString file = recordFile(r.recordFolder(), r.indexValue(), ext);
            return file.isEmpty() ? QStringList() : QStringList{file};
        },
        [](const QString &path, QSize bound) { return zk::picture::loadScaled(path, bound); });
    // The grid starts at its first slide. Verschoben is set so that the mask is brought up to date
    // on closing, and updateNavigation now finds the list built and switches to grid limits.
    Position = 0;
    Verschoben = true;
    updateNavigation();
}

// Ignores calls while another page is in front and indexes outside the grid. It loads the slide's
// file, makes its index the new Position, and goes back to the page that was open before the list.
void TfrmPixelViewer::SelectDia(int index)
{
    if (DiaNoteBook->currentWidget() != m_slides || index < 0 || index >= m_slides->grid()->count())
        return;
    FFileName = m_slides->grid()->slide(index).path;
    LoadFile(FFileName);
    Position = index;
    m_slides->grid()->setCurrent(index);
    DiaNoteBook->setCurrentIndex(SavePage);
    ImageENVect1->fitWidth();
    showPosition();
    ShowFileInfo();
    // Comes after Position is set, as the buttons for the neighbours depend on it.
    updateNavigation();
}

// Offers to save only a picture that has no file name yet, such as a pasted or scanned one.
// Cancelling that dialog does not keep the window open.
void TfrmPixelViewer::ExitMenuClick()
{
    if (FFileName.isEmpty() && ImageENVect1->hasPicture())
        SaveAsMenuClick();
    reject();
}

// QDialog sends accepting, rejecting and closing through done, so the cleanup has one place. It
// runs before the base class hides the window.
void TfrmPixelViewer::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// The flag makes a second call do nothing, so records are moved and settings written once. All
// steps that need records are skipped when there are none.
void TfrmPixelViewer::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    // Ends the busy state now and not with the object, which may live on after the window has
    // closed. It also ends before the mask is refreshed.
    m_busy.reset();
    ViewerRecords *records = m_context.records;
    SlideGrid *grid = m_slides->grid();
    bool refresh = Verschoben;
    if (records && m_slides->isBuilt()) {
        // An empty list has no record to go to, and count() - 1 would be -1. The refresh is
        // dropped as well, although building the list had set Verschoben.
        if (grid->count() == 0) {
            refresh = false;
        } else {
            records->clearMarking();
            // Keeps the index inside the grid: Position 7 with five slides gives 4. The key of
            // that slide then leads the mask to its record.
            const int at = qMin(Position, grid->count() - 1);
            records->locate(grid->slide(at).key);
        }
    }
    // Without a built list this runs only if the user stepped through the records.
    if (records && refresh)
        records->refreshMask();
    zk::widgets::saveBarLayout(*m_frame, m_context.menuIniFile(), kLayoutSection);
    // Widths of 30 or less are not written, so the value already in the file stays: 145 is stored,
    // 30 is not.
    if (!m_context.userFolder.isEmpty() && m_multiWidth > 30) {
        zk::ini::IniFile ini(m_context.userIniFile());
        ini.writeInteger(kOwnSection, QStringLiteral("MultiWidth"), m_multiWidth);
        // A failed write is only logged; closing goes on.
        if (!ini.save())
            qWarning("Zalkor: the picture editor's settings could not be saved");
    }
}

} // namespace zk::viewers
