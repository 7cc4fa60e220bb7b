/*
 * Shows one PDF in a dialog with search, zoom, printing and export, and offers a second stacked
 * page with slides of the PDFs found through the records. The viewer's document is changed only in
 * loadFile, which replaces the search, loads the file and then refreshes title, buttons and page
 * controls. The status bar follows the view's signals and is guarded against sending its own
 * updates back. Search and slide printing share one progress bar and one abort button. On closing,
 * done runs FormClose, which moves the records to the chosen slide and saves the printer choices.
 */
#include "cad/viewers/PdfViewerDlg.h"

#include "cad/viewers/PdfExportDlg.h"
#include "cad/viewers/PrintChoice.h"
#include "cad/viewers/SlidePage.h"
#include "cad/viewers/ViewerBars.h"
#include "cad/viewers/ViewerRecords.h"
#include "core/context/Busy.h"
#include "platform/pdf/PageGeometry.h"
#include "platform/pdf/PdfExport.h"
#include "platform/pdf/PdfPageView.h"
#include "platform/pdf/PdfPicture.h"
#include "platform/pdf/PdfSearch.h"
#include "platform/shell/Desktop.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfLink>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zk::viewers {

using detail::barAction;

namespace {

const QString kPrintSection = QStringLiteral("PDF_Print");
// Pages go to the printer at no more than this resolution; finer adds only size.
constexpr int kPrintDpi = 300;

} // namespace

TfrmPDFViewer::TfrmPDFViewer(const ViewerContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_document(std::make_unique<QPdfDocument>())
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    resize(1200, 850);
    // These four function members hold the modal steps of printing and export. The code below
    // calls them instead of opening the dialogs itself, so a step can be replaced without changing
    // that code.
    printDialog = [](QPrinter &printer, QWidget *parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    askFolder = [](QWidget *parent) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Ordner für die Bilder wählen"));
    };
    askTiffFile = [](QWidget *parent, const QString &proposal) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Speichern unter"), proposal,
                                            QStringLiteral("TIFF - Dateiformat (*.tiff)"));
    };
    runOptions = [](TfrmExportOptions &options) { return options.exec() == QDialog::Accepted; };
    buildUi();
    // Needs the widgets from buildUi. No document is loaded yet, so this disables the document
    // actions and hides the status bar.
    UpdateViewerControls();
}

// The document is a member and would be destroyed before QDialog deletes its child widgets.
// Without the explicit deletes the view and the search would outlive it and hold a dangling
// pointer.
TfrmPDFViewer::~TfrmPDFViewer()
{
    // The view and the search refer to the document; they go first.
    delete m_search;
    m_search = nullptr;
    delete dxPDFViewer1;
    dxPDFViewer1 = nullptr;
}

void TfrmPDFViewer::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bars = new QHBoxLayout;
    dxRibbon1 = new QToolBar(QStringLiteral("Home"), this);
    dxRibbon1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bars->addWidget(dxRibbon1, 1);
    m_diasBar = new QToolBar(QStringLiteral("Dias"), this);
    m_diasBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bars->addWidget(m_diasBar);
    layout->addLayout(bars);

    dxPDFViewer1 = new zk::pdf::PdfPageView(this);
    dxPDFViewer1->setDocument(m_document.get());

    // Datei
    QAction *open = barAction(dxRibbon1, QStringLiteral("Öffnen"), QStringLiteral("document-open"), QStringLiteral("PDF Datei öffnen"));
    connect(open, &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("PDF Datei öffnen"),
                                                          QFileInfo(FFileName).absolutePath(), QStringLiteral("PDF (*.pdf *.PDF)"));
        if (!file.isEmpty()) {
            // Set before loadFile, because the window title is taken from FFileName and not from
            // the argument.
            FFileName = file;
            loadFile(file);
        }
    });
    QAction *printAction = barAction(dxRibbon1, QStringLiteral("&Drucken"), QStringLiteral("document-print"));
    connect(printAction, &QAction::triggered, this, &TfrmPDFViewer::print);
    dxRibbon1->addSeparator();
    // Suchen
    QAction *find = barAction(dxRibbon1, QStringLiteral("Suchen"), QStringLiteral("edit-find"), QStringLiteral("Text suchen"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_findPanel->show();
        m_findText->setFocus();
        m_findText->selectAll();
    });
    dxRibbon1->addSeparator();
    // Werkzeuge
    QAction *select = barAction(dxRibbon1, QStringLiteral("Auswählen"), QStringLiteral("edit-select-text"));
    QAction *hand = barAction(dxRibbon1, QStringLiteral("Hand"), QStringLiteral("transform-browse"));
    select->setCheckable(true);
    hand->setCheckable(true);
    select->setChecked(true);
    // A click has already flipped the checkable action when this runs. Setting both states
    // explicitly keeps exactly one tool checked, even when the active tool is clicked again.
    connect(select, &QAction::triggered, this, [this, select, hand] {
        dxPDFViewer1->setTool(zk::pdf::PdfPageView::Tool::Select);
        select->setChecked(true);
        hand->setChecked(false);
    });
    connect(hand, &QAction::triggered, this, [this, select, hand] {
        dxPDFViewer1->setTool(zk::pdf::PdfPageView::Tool::Hand);
        select->setChecked(false);
        hand->setChecked(true);
    });
    QAction *selectAll = barAction(dxRibbon1, QStringLiteral("Alles auswählen"), QStringLiteral("edit-select-all"));
    connect(selectAll, &QAction::triggered, this, [this] { dxPDFViewer1->selectAll(); });
    QAction *copy = barAction(dxRibbon1, QStringLiteral("Kopieren"), QStringLiteral("edit-copy"));
    connect(copy, &QAction::triggered, this, [this] { dxPDFViewer1->copySelection(); });
    QAction *rotateLeft = barAction(dxRibbon1, QStringLiteral("Links drehen"), QStringLiteral("object-rotate-left"));
    connect(rotateLeft, &QAction::triggered, this, [this] { dxPDFViewer1->rotateCounterClockwise(); });
    QAction *rotateRight = barAction(dxRibbon1, QStringLiteral("Rechts drehen"), QStringLiteral("object-rotate-right"));
    connect(rotateRight, &QAction::triggered, this, [this] { dxPDFViewer1->rotateClockwise(); });
    dxRibbon1->addSeparator();
    // Navigation
    QAction *firstPage = barAction(dxRibbon1, QStringLiteral("Erste Seite"), QStringLiteral("go-first"));
    connect(firstPage, &QAction::triggered, this, [this] { dxPDFViewer1->setPage(0); });
    QAction *prevPage = barAction(dxRibbon1, QStringLiteral("Vorherige Seite"), QStringLiteral("go-previous"));
    connect(prevPage, &QAction::triggered, this, [this] { dxPDFViewer1->setPage(dxPDFViewer1->page() - 1); });
    QAction *nextPage = barAction(dxRibbon1, QStringLiteral("Nächste Seite"), QStringLiteral("go-next"));
    connect(nextPage, &QAction::triggered, this, [this] { dxPDFViewer1->setPage(dxPDFViewer1->page() + 1); });
    QAction *lastPage = barAction(dxRibbon1, QStringLiteral("Letzte Seite"), QStringLiteral("go-last"));
    connect(lastPage, &QAction::triggered, this, [this] { dxPDFViewer1->setPage(dxPDFViewer1->pageCount() - 1); });
    QAction *zoomIn = barAction(dxRibbon1, QStringLiteral("Vergrößern"), QStringLiteral("zoom-in"));
    // Zooming in multiplies and zooming out divides by the same 1.25, so one step each way returns
    // to the starting zoom.
    connect(zoomIn, &QAction::triggered, this, [this] { dxPDFViewer1->setZoomFactor(dxPDFViewer1->zoomFactor() * 1.25); });
    QAction *zoomOut = barAction(dxRibbon1, QStringLiteral("Verkleinern"), QStringLiteral("zoom-out"));
    connect(zoomOut, &QAction::triggered, this, [this] { dxPDFViewer1->setZoomFactor(dxPDFViewer1->zoomFactor() / 1.25); });
    auto *zoomMenu = new QMenu(this);
    // z is captured by value because the handlers run long after the loop has ended.
    for (int z : {10, 25, 50, 75, 100, 125, 150, 200, 400, 500})
        connect(zoomMenu->addAction(QStringLiteral("%1 %").arg(z)), &QAction::triggered, this,
                [this, z] { dxPDFViewer1->setZoomFactor(z / 100.0); });
    QAction *zoomFixed = barAction(dxRibbon1, QStringLiteral("Zoom"), QStringLiteral("zoom"));
    zoomFixed->setMenu(zoomMenu);
    // The zoom action has no handler of its own, so a plain click has to open the menu at once.
    if (auto *b = qobject_cast<QToolButton *>(dxRibbon1->widgetForAction(zoomFixed)))
        b->setPopupMode(QToolButton::InstantPopup);
    QAction *actual = barAction(dxRibbon1, QStringLiteral("Tatsächliche Größe"), QStringLiteral("zoom-original"));
    connect(actual, &QAction::triggered, this, [this] { dxPDFViewer1->setZoomFactor(1.0); });
    QAction *whole = barAction(dxRibbon1, QStringLiteral("Ganze Seite"), QStringLiteral("zoom-fit-best"));
    connect(whole, &QAction::triggered, this, [this] { dxPDFViewer1->setZoomMode(zk::pdf::PdfPageView::ZoomMode::WholePage); });
    QAction *width = barAction(dxRibbon1, QStringLiteral("Seitenbreite"), QStringLiteral("zoom-fit-width"));
    connect(width, &QAction::triggered, this, [this] { dxPDFViewer1->setZoomMode(zk::pdf::PdfPageView::ZoomMode::PageWidth); });
    dxRibbon1->addSeparator();
    // Export
    QAction *png = barAction(dxRibbon1, QStringLiteral("Export PNG"), QStringLiteral("image-x-generic"));
    connect(png, &QAction::triggered, this, &TfrmPDFViewer::dxBarButtonExportToPNGClick);
    QAction *tiff = barAction(dxRibbon1, QStringLiteral("Export TIFF"), QStringLiteral("image-tiff"));
    connect(tiff, &QAction::triggered, this, &TfrmPDFViewer::dxBarButtonExportToTIFFClick);
    // The actions that make sense only with a loaded document; UpdateViewerControls switches them
    // together. "Öffnen" is left out so that a file can be opened at any time. A new document
    // action must be added here too.
    m_documentActions = {printAction, find, select, hand, selectAll, copy, rotateLeft, rotateRight, firstPage, prevPage,
                         nextPage, lastPage, zoomIn, zoomOut, zoomFixed, actual, whole, width, png, tiff};

    // Dias
    dxBarLargeButton1 = barAction(m_diasBar, QStringLiteral("Dias"), QStringLiteral("view-list-icons"));
    connect(dxBarLargeButton1, &QAction::triggered, this, &TfrmPDFViewer::dxBarLargeButton1Click);
    dxBarDiasAnz = new QSpinBox(this);
    dxBarDiasAnz->setRange(1, 25);
    dxBarDiasAnz->setValue(4);
    dxBarDiasAnz->setPrefix(QStringLiteral("Dias: "));
    m_diasBar->addWidget(dxBarDiasAnz);
    dxBarBtnPrint = barAction(m_diasBar, QStringLiteral("Drucken"), QStringLiteral("document-print"));
    // Visible only while the slides are shown, where it prints the ticked ones. The ribbon's own
    // print action handles the open document.
    dxBarBtnPrint->setVisible(false);
    connect(dxBarBtnPrint, &QAction::triggered, this, &TfrmPDFViewer::dxBarBtnPrintClick);
    // Slides are built from the records, so without records both controls stay disabled.
    dxBarLargeButton1->setEnabled(m_context.records != nullptr);
    dxBarDiasAnz->setEnabled(m_context.records != nullptr);

    // Find panel with the search progress.
    m_findPanel = new QWidget(this);
    auto *find1 = new QHBoxLayout(m_findPanel);
    find1->setContentsMargins(6, 2, 6, 2);
    find1->addWidget(new QLabel(QStringLiteral("Suchen:"), m_findPanel));
    m_findText = new QLineEdit(m_findPanel);
    find1->addWidget(m_findText, 1);
    auto *nextHit = new QPushButton(QStringLiteral("Weiter"), m_findPanel);
    auto *prevHit = new QPushButton(QStringLiteral("Zurück"), m_findPanel);
    find1->addWidget(nextHit);
    find1->addWidget(prevHit);
    // Besides the search this bar also shows the progress of printing, so the find panel has to be
    // visible during a slide print.
    cxBarEditItem4 = new QProgressBar(m_findPanel);
    cxBarEditItem4->setRange(0, 100);
    cxBarEditItem4->setMaximumWidth(200);
    find1->addWidget(cxBarEditItem4);
    bbAbortTextSearch = new QPushButton(QStringLiteral("Abbruch"), m_findPanel);
    bbAbortTextSearch->setEnabled(false);
    find1->addWidget(bbAbortTextSearch);
    auto *closeFind = new QPushButton(QStringLiteral("Schließen"), m_findPanel);
    find1->addWidget(closeFind);
    m_findPanel->hide();
    layout->addWidget(m_findPanel);
    // Enter on an unchanged text with hits steps to the next one. A changed text, or one without
    // hits, starts a new search.
    connect(m_findText, &QLineEdit::returnPressed, this, [this] {
        if (m_search->text() == m_findText->text() && m_search->count() > 0) {
            m_currentHit = (m_currentHit + 1) % m_search->count();
            dxPDFViewer1->setCurrentSearchResult(m_currentHit);
        } else {
            startSearch(m_findText->text());
        }
    });
    connect(nextHit, &QPushButton::clicked, this, [this] {
        const int n = m_search->count();
        if (n > 0) {
            // Wraps around at the end: with 5 hits, hit 4 is followed by 0.
            m_currentHit = (m_currentHit + 1) % n;
            dxPDFViewer1->setCurrentSearchResult(m_currentHit);
        }
    });
    connect(prevHit, &QPushButton::clicked, this, [this] {
        const int n = m_search->count();
        if (n > 0) {
            // Adding n keeps the left side of % from going negative: with 5 hits, going back from
            // 0 gives (0 - 1 + 5) % 5 = 4.
            m_currentHit = (m_currentHit - 1 + n) % n;
            dxPDFViewer1->setCurrentSearchResult(m_currentHit);
        }
    });
    connect(closeFind, &QPushButton::clicked, this, [this] {
        m_search->stop();
        m_findPanel->hide();
    });
    connect(bbAbortTextSearch, &QPushButton::clicked, this, &TfrmPDFViewer::bbAbortTextSearchClick);
    // Called once the view, the progress bar and the abort button exist, because newSearch
    // attaches to the view and its handlers use the other two. From here on m_search is not null
    // until the destructor.
    newSearch();

    DiaNotebook = new QStackedWidget(this);
    // Added first so that the view has index 0, which FormShow selects. The stack takes over as
    // parent of both pages.
    DiaNotebook->addWidget(dxPDFViewer1);
    m_slides = new SlidePage(this);
    // The ticks choose what dxBarBtnPrintClick prints; a click on a slide opens it through
    // SelectDia.
    m_slides->grid()->setCheckable(true);
    DiaNotebook->addWidget(m_slides);
    connect(m_slides, &SlidePage::slideClicked, this, &TfrmPDFViewer::SelectDia);
    layout->addWidget(DiaNotebook, 1);

    // Status bar: page navigation and zoom.
    dxRibbonStatusBar1 = new QWidget(this);
    auto *status = new QHBoxLayout(dxRibbonStatusBar1);
    status->setContentsMargins(6, 2, 6, 2);
    status->addWidget(new QLabel(QStringLiteral("Seite"), dxRibbonStatusBar1));
    m_pageItem = new QSpinBox(dxRibbonStatusBar1);
    status->addWidget(m_pageItem);
    m_pageCount = new QLabel(dxRibbonStatusBar1);
    status->addWidget(m_pageCount);
    status->addStretch(1);
    m_zoomLabel = new QLabel(dxRibbonStatusBar1);
    status->addWidget(m_zoomLabel);
    tbZoom = new QSlider(Qt::Horizontal, dxRibbonStatusBar1);
    tbZoom->setRange(10, 500);
    tbZoom->setSingleStep(5);
    tbZoom->setPageStep(5);
    tbZoom->setFixedWidth(220);
    status->addWidget(tbZoom);
    layout->addWidget(dxRibbonStatusBar1);

    // The field counts pages from 1, the view from 0. While FLockCount is above 0 the change comes
    // from UpdatePageControls and must not move the view.
    connect(m_pageItem, &QSpinBox::valueChanged, this, [this](int value) {
        if (FLockCount == 0)
            dxPDFViewer1->setPage(value - 1);
    });
    connect(dxPDFViewer1, &zk::pdf::PdfPageView::currentPageChanged, this, [this] { UpdatePageControls(); });
    // The slider only mirrors the view here. Its signals are blocked, since its own handler would
    // round the zoom to a step of 5 and set it again: a zoom of 1.56 would turn into 1.55.
    connect(dxPDFViewer1, &zk::pdf::PdfPageView::zoomFactorChanged, this, [this](double zoom) {
        const int percent = int(std::lround(zoom * 100));
        m_zoomLabel->setText(QStringLiteral("%1%").arg(percent));
        const QSignalBlocker block(tbZoom);
        tbZoom->setValue(percent);
    });
    // Rounds to the nearest multiple of 5 by integer division: 12 gives 14 / 5 * 5 = 10, and 13
    // gives 15 / 5 * 5 = 15. Both ends of the range, 10 and 500, map to themselves.
    connect(tbZoom, &QSlider::valueChanged, this, [this](int value) {
        // Steps of 5.
        const int stepped = (value + 2) / 5 * 5;
        m_zoomLabel->setText(QStringLiteral("%1%").arg(stepped));
        dxPDFViewer1->setZoomFactor(stepped / 100.0);
    });
}

// Replaces the search object instead of reusing it, so no hits or signals of the old search can
// reach the new one. The connections are made again each time because the old ones ended with the
// deleted object. m_currentHit isn't touched; callers set it to -1 themselves.
void TfrmPDFViewer::newSearch()
{
    delete m_search;
    m_search = new zk::pdf::PdfSearch(this);
    m_search->setDocument(m_document.get());
    // The view must be given the new object at once, as the one it had before is already deleted.
    dxPDFViewer1->setSearch(m_search);
    connect(m_search, &zk::pdf::PdfSearch::progress, this, [this](int percent) {
        cxBarEditItem4->setValue(percent);
        // Both tests are needed: the button goes off at 100 percent and also when progress is
        // reported by a search that no longer runs.
        bbAbortTextSearch->setEnabled(percent < 100 && m_search->isRunning());
    });
    connect(m_search, &zk::pdf::PdfSearch::hitsChanged, this, [this] {
        // The first hit is shown as soon as it is found.
        if (m_currentHit < 0 && m_search->count() > 0) {
            // Only the step from -1 to 0 happens here. Later hits leave the current one alone, so
            // the view doesn't jump while the user is already stepping through the results.
            m_currentHit = 0;
            dxPDFViewer1->setCurrentSearchResult(0);
        }
    });
}

void TfrmPDFViewer::hideDiasBar()
{
    m_diasBar->hide();
}

void TfrmPDFViewer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events also come when a hidden or minimized window returns. Loading again then would
    // throw away the page, zoom and search.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmPDFViewer::FormShow()
{
    // The guard lives in a member so that the busy state lasts while the window is open; FormClose
    // releases it.
    if (m_context.busy)
        m_busy = std::make_unique<BusyGuard>(*m_context.busy);
    loadFile(FFileName);
    // The printer choices are kept in the user's ini file, so without a user folder they are
    // neither loaded nor saved.
    if (!m_context.userFolder.isEmpty())
        loadPrintChoice(m_printer, m_context.userIniFile(), kPrintSection, this);
    DiaNotebook->setCurrentIndex(0);
}

void TfrmPDFViewer::loadFile(const QString &file)
{
    // The old search is removed before the document it works on is closed. The current hit is
    // reset with it, since its index belongs to the old results.
    newSearch();
    m_currentHit = -1;
    m_document->close();
    // An empty name is no error: the old document is closed and the viewer stays empty.
    if (!file.isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QPdfDocument::Error error = m_document->load(file);
        // Restored before the error message, which would otherwise appear under the wait cursor.
        QApplication::restoreOverrideCursor();
        if (error != QPdfDocument::Error::None) {
            // After a failed load the document is closed again, and the code below still runs, so
            // the controls show the empty state.
            m_document->close();
            zk::ui::error(this, QStringLiteral("Die PDF-Datei \"%1\" kann nicht geöffnet werden.").arg(QDir::toNativeSeparators(file)));
        }
    }
    m_printer.setDocName(QFileInfo(file).fileName());
    // Whole pages after every load.
    dxPDFViewer1->setZoomMode(zk::pdf::PdfPageView::ZoomMode::WholePage);
    cxBarEditItem4->setValue(0);
    UpdateViewerControls();
}

void TfrmPDFViewer::UpdateViewerControls()
{
    // Both conditions matter: a document that is ready but has no pages offers nothing to print,
    // search or export.
    const bool loaded = m_document->status() == QPdfDocument::Status::Ready && m_document->pageCount() > 0;
    const QString name = QFileInfo(FFileName).fileName();
    setWindowTitle(loaded && !name.isEmpty() ? QStringLiteral("Zalkor PDFViewer - ") + name : QStringLiteral("Zalkor PDFViewer"));
    for (QAction *a : m_documentActions)
        a->setEnabled(loaded);
    tbZoom->setEnabled(loaded);
    dxRibbonStatusBar1->setVisible(loaded);
    UpdatePageControls();
}

void TfrmPDFViewer::UpdatePageControls()
{
    // Setting the range or the value can emit valueChanged, which would send the view to another
    // page. The counter mutes that handler; being a counter, it would also stand nested calls.
    ++FLockCount;
    const int pages = m_document->pageCount();
    m_pageItem->setEnabled(pages > 0);
    // The upper limit is at least 1, so without a document the disabled field shows a valid 1. On
    // page index 2 of 10 it shows 3.
    m_pageItem->setRange(1, qMax(1, pages));
    m_pageItem->setValue(qBound(1, dxPDFViewer1->page() + 1, qMax(1, pages)));
    m_pageCount->setText(QStringLiteral(" von %1").arg(pages));
    --FLockCount;
}

void TfrmPDFViewer::startSearch(const QString &text)
{
    // hitsChanged shows the first hit only while this is negative, so it has to be reset before
    // the search starts.
    m_currentHit = -1;
    cxBarEditItem4->setValue(0);
    newSearch();
    m_search->start(text);
    // Asked after start, so a search that isn't running by then leaves the button disabled.
    bbAbortTextSearch->setEnabled(m_search->isRunning());
}

void TfrmPDFViewer::bbAbortTextSearchClick()
{
    // The one abort button stops a running search or a running print.
    bbAbortTextSearch->setProperty("printAbort", true);
    m_search->stop();
    bbAbortTextSearch->setEnabled(false);
}

void TfrmPDFViewer::dxBarLargeButton1Click()
{
    // The button toggles: from the slides it leads back to the viewer and brings the ribbon back
    // in place of the slide print button.
    if (DiaNotebook->currentWidget() == m_slides) {
        DiaNotebook->setCurrentWidget(dxPDFViewer1);
        dxRibbon1->show();
        dxBarBtnPrint->setVisible(false);
        return;
    }
    DiaNotebook->setCurrentWidget(m_slides);
    dxRibbon1->hide();
    dxBarBtnPrint->setVisible(true);
    // The slides are built once per window. Later clicks only switch pages and keep the slides and
    // their ticks.
    if (m_slides->isBuilt() || !m_context.records)
        return;
    // The number of slides is read only for this one build, so changing it later would have no
    // effect.
    dxBarDiasAnz->setEnabled(false);
    Position = 0;
    ViewerRecords &records = *m_context.records;
    // The slide page gets the two PDF-specific steps as functions: how to find the files of a
    // record, and how to draw a file's first page within the given size.
    m_slides->build(
        records, dxBarDiasAnz->value(),
        [](ViewerRecords &r) { return recordPdfFiles(r.recordFolder(), r.indexValue()); },
        [](const QString &path, QSize bound) { return zk::pdf::firstPagePicture(path, bound); });
    // Remembers that the build went through the records, so FormClose has to put them on a
    // definite slide's record. Until a slide is clicked that is slide 0, from Position above.
    Verschoben = true;
}

void TfrmPDFViewer::SelectDia(int index)
{
    // Guards the slide access below against an index outside the grid.
    if (index < 0 || index >= m_slides->grid()->count())
        return;
    dxRibbon1->show();
    dxBarBtnPrint->setVisible(false);
    FFileName = m_slides->grid()->slide(index).path;
    // Kept for FormClose, which moves the records to this slide's record when the window closes.
    Position = index;
    m_slides->grid()->setCurrent(index);
    loadFile(FFileName);
    DiaNotebook->setCurrentWidget(dxPDFViewer1);
}

void TfrmPDFViewer::print()
{
    if (!FFileName.isEmpty())
        printFiles({FFileName}, true);
}

// Prints all files as one job, reading them from disk into a document of its own each time, so the
// viewer's page and search stay untouched. Returns false for an empty list, a cancelled dialog, a
// printer that can't be started or a failed page change. A file that can't be loaded is reported
// and left out without changing the result.
bool TfrmPDFViewer::printFiles(const QStringList &files, bool showDialog)
{
    if (files.isEmpty())
        return false;
    // The job is named after the first file, before the dialog opens.
    m_printer.setDocName(QFileInfo(files.first()).fileName());
    if (showDialog && !printDialog(m_printer, this))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPainter painter;
    // If the printer can't be started, ok is false and the loop below is never entered.
    bool ok = painter.begin(&m_printer);
    bool firstPage = true;
    // A 1200 dpi printer gets pictures at 300 dpi, while one with 203 dpi keeps its 203.
    const int dpi = qMin(m_printer.resolution(), kPrintDpi);
    for (int f = 0; ok && f < files.size(); ++f) {
        QPdfDocument doc;
        if (doc.load(files[f]) != QPdfDocument::Error::None) {
            // The wait cursor is lifted for the message and set again, so the single restore at
            // the end still matches.
            QApplication::restoreOverrideCursor();
            zk::ui::error(this, QStringLiteral("Die PDF-Datei \"%1\" kann nicht gedruckt werden.").arg(QDir::toNativeSeparators(files[f])));
            QApplication::setOverrideCursor(Qt::WaitCursor);
            continue;
        }
        for (int page = 0; page < doc.pageCount(); ++page) {
            // The painter starts on a fresh sheet, so newPage is called only between pages.
            // firstPage runs on across the files: the job has no blank first sheet, and each
            // further file starts on a new one.
            if (!firstPage && !m_printer.newPage()) {
                ok = false;
                break;
            }
            firstPage = false;
            const QRect target = painter.viewport();
            const QSizeF points = doc.pagePointSize(page);
            // The smaller ratio fits the whole page and keeps its proportions. A page 600 by 800
            // points on an area 4800 by 7200 gives min(8, 9) = 8, so it covers 4800 by 6400.
            const double fit = qMin(target.width() / points.width(), target.height() / points.height());
            const QSizeF onPaper = points * fit;
            // Pictures at the printer's resolution (at most kPrintDpi).
            const double zoom = onPaper.width() / m_printer.resolution() * dpi
                                / (points.width() * zk::pdf::PageGeometry::kPixelsPerPoint);
            const QImage picture = zk::pdf::renderPage(doc, page, zoom, 0);
            // Centres the page: 6400 units on a height of 7200 leave 400 above and below.
            // drawImage then scales the picture up to this rectangle.
            const QRectF rect(target.x() + (target.width() - onPaper.width()) / 2,
                              target.y() + (target.height() - onPaper.height()) / 2, onPaper.width(), onPaper.height());
            painter.drawImage(rect, picture);
        }
        // The bar follows the files; "Abbruch" stops before the next one.
        cxBarEditItem4->setValue((f + 1) * 100 / files.size());
        // Printing blocks the event loop, so this is where a click on "Abbruch" gets through. The
        // button's handler sets the flag that is read next. Pages already drawn remain in the job,
        // and ok stays true.
        QApplication::processEvents();
        if (bbAbortTextSearch->property("printAbort").toBool())
            break;
    }
    if (painter.isActive())
        painter.end();
    QApplication::restoreOverrideCursor();
    return ok;
}

void TfrmPDFViewer::dxBarBtnPrintClick()
{
    if (!m_slides->isBuilt())
        return;
    SlideGrid *grid = m_slides->grid();
    if (grid->count() == 0) {
        cxBarEditItem4->hide();
        return;
    }
    QStringList ticked;
    // Files are printed in grid order, not in the order in which they were ticked.
    for (int i = 0; i < grid->count(); ++i) {
        if (grid->slide(i).checked)
            ticked << grid->slide(i).path;
    }
    if (ticked.isEmpty())
        return;
    // One run: the print dialog once, then every ticked file as pages of one job.
    m_findPanel->show();
    cxBarEditItem4->show();
    cxBarEditItem4->setRange(0, 100);
    // Cleared first, because an earlier abort of a search leaves the flag set and the print would
    // then stop after its first file.
    bbAbortTextSearch->setProperty("printAbort", false);
    bbAbortTextSearch->setEnabled(true);
    printFiles(ticked, true);
    bbAbortTextSearch->setEnabled(false);
    bbAbortTextSearch->setProperty("printAbort", false);
    m_findPanel->hide();
}

bool TfrmPDFViewer::dxBarButtonExportToPNGClick()
{
    return runExport(false);
}

bool TfrmPDFViewer::dxBarButtonExportToTIFFClick()
{
    return runExport(true);
}

// Both exports run through here: options, target, export with progress, then the result. Leaving
// at any question returns false without a message, and only a finished export returns true.
bool TfrmPDFViewer::runExport(bool tiff)
{
    if (m_document->pageCount() == 0)
        return false;
    TfrmExportOptions options(tiff ? TfrmExportOptions::Kind::File : TfrmExportOptions::Kind::Bitmaps, this);
    if (!runOptions(options))
        return false;
    const bool openAfter = options.cbOpenAfterExport->isChecked();
    // Pages are exported in the rotation the user sees, given in quarter turns, with the
    // percentage turned into a factor: 150 becomes 1.5.
    const zk::pdf::ExportOptions how{options.sePageZoom->value() / 100.0, dxPDFViewer1->quarterTurns()};
    QString target;
    zk::pdf::ExportResult result;
    if (tiff) {
        const QFileInfo source(FFileName);
        // The proposal is the document's folder and name with the new ending: plan.v2.pdf becomes
        // plan.v2.tiff, since completeBaseName drops only the last suffix.
        const QString typed = askTiffFile(this, source.absoluteDir().filePath(source.completeBaseName() + QStringLiteral(".tiff")));
        if (typed.isEmpty())
            return false;
        target = zk::pdf::tiffFileName(typed);
        // The save dialog asked about the name typed; a name it did not see is asked about here.
        if (target != typed && QFileInfo::exists(target)
            && zk::ui::question(this, QStringLiteral("Die Datei \"%1\" ist schon vorhanden. Überschreiben?").arg(QDir::toNativeSeparators(target)),
                                {}, zk::ui::Button::No) != zk::ui::Button::Yes)
            return false;
        // Canonical paths resolve symbolic links and relative parts, so the document is recognised
        // even when the target spells its path differently.
        if (QFileInfo(target).canonicalFilePath() == QFileInfo(FFileName).canonicalFilePath()) {
            zk::ui::error(this, QStringLiteral("Die Datei \"%1\" ist das Dokument selbst und wird nicht überschrieben.").arg(QDir::toNativeSeparators(target)));
            return false;
        }
        // The progress window lives only in this block, so it is gone before an error is shown or
        // the result is opened.
        TfrmProgress progress(this);
        progress.show();
        // The callback returns true after each step, which lets the export go on; the progress
        // window offers no way to cancel.
        result = zk::pdf::exportPagesToTiff(*m_document, target, how, [&](int p) { progress.setProgress(p); return true; });
    } else {
        target = askFolder(this);
        if (target.isEmpty())
            return false;
        // This branch uses Kind::Bitmaps, the only kind for which teFilePrefix exists.
        const QString prefix = options.teFilePrefix->text();
        TfrmProgress progress(this);
        progress.show();
        result = zk::pdf::exportPagesToPng(
            *m_document, target, prefix, how, [&](int p) { progress.setProgress(p); return true; },
            [this](const QStringList &existing) {
                QStringList names;
                // At most five names are listed to keep the question short: with 7 existing files
                // it shows 5 and then "…". Anything but a yes counts as a no.
                for (const QString &f : existing.mid(0, 5))
                    names << QFileInfo(f).fileName();
                if (existing.size() > 5)
                    names << QStringLiteral("…");
                return zk::ui::question(this, QStringLiteral("Diese Dateien sind schon vorhanden:\n%1\nÜberschreiben?").arg(names.join('\n')),
                                        {}, zk::ui::Button::No) == zk::ui::Button::Yes;
            });
    }
    if (!result.ok) {
        // A failure without a text, such as one that needs no explanation, ends silently.
        if (!result.error.isEmpty())
            zk::ui::error(this, result.error);
        return false;
    }
    if (openAfter)
        zk::shell::openDocument(target);
    return true;
}

// accept and reject both end here, and QDialog turns the closing of a visible window into reject.
// FormClose therefore runs before the dialog is hidden and its result is set.
void TfrmPDFViewer::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmPDFViewer::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
}

void TfrmPDFViewer::FormClose()
{
    // Makes a second call harmless, so the records are moved and the printer choices saved only
    // once.
    if (m_closed)
        return;
    m_closed = true;
    m_search->stop();
    m_busy.reset();
    SlideGrid *grid = m_slides->grid();
    // Without a slide build the records were not moved by this window and stay where they are. An
    // empty grid has no key to go to.
    if (Verschoben && grid->count() > 0 && m_context.records) {
        // Keeps the index valid if the grid has fewer slides than Position assumes: position 3
        // with 2 slides becomes 1.
        if (Position >= grid->count())
            Position = grid->count() - 1;
        const qint64 key = grid->slide(Position).key;
        // The old marking is cleared before the move, so it doesn't stay on a row that is no
        // longer current.
        m_context.records->clearMarking();
        m_context.records->locate(key);
    }
    // A failed save is only logged, so it can't keep the window from closing.
    if (!m_context.userFolder.isEmpty() && !savePrintChoice(m_printer, m_context.userIniFile(), kPrintSection))
        qWarning("Zalkor: the printer choices could not be saved");
}

} // namespace zk::viewers
