/*
 * Shows a vector picture in a dialog that zooms and drags it by changing the picture widget's
 * geometry, with a second page of thumbnails for the files of the records. The caller loads the
 * first picture with loadFile before the dialog is shown, because the first show takes the
 * extension for later record files from that path. Stepping moves the records themselves until the
 * slide page is built; from then on it walks the slides and leaves the records alone. Closing
 * after that moves the records to the slide chosen last, and the bar layout is stored in Menu.ini.
 */
#include "cad/viewers/VectorViewerDlg.h"

#include "core/widgets/BarLayout.h"
#include "cad/viewers/SlidePage.h"
#include "cad/viewers/ViewerBars.h"
#include "cad/viewers/ViewerRecords.h"
#include "core/context/Busy.h"
#include "platform/fs/FileOps.h"
#include "platform/metafile/ImageAspect.h"
#include "platform/metafile/Metafile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace zk::viewers {

using detail::barAction;
using detail::WaitCursor;

namespace {

const QString kLayoutSection = QStringLiteral("VectorViewer");

// The thumbnail of a metafile: its picture fitted into the bound.
QImage metafileThumbnail(const QString &path, QSize bound)
{
    // Runs outside the UI thread, so it works only on its arguments. An unreadable or empty
    // picture gives a null image. Small pictures are enlarged as well: with a bound of 100 x 100,
    // both 400 x 200 and 50 x 25 give 100 x 50.
    const zk::metafile::Metafile wmf = zk::metafile::Metafile::load(path);
    if (wmf.isNull() || wmf.size().isEmpty())
        return {};
    return wmf.toImage(wmf.size().scaled(bound, Qt::KeepAspectRatio));
}

} // namespace

// The context is copied, but its busy and records pointers still belong to the caller. Both must
// outlive the dialog, since FormClose still uses the records.
TfrmVectorViewer::TfrmVectorViewer(const ViewerContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setWindowTitle(QStringLiteral("Vektor Viewer"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 800);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new QMainWindow(this);
    // QMainWindow makes itself a window; here it is the dialog's inner frame
    // that carries the bars.
    m_frame->setWindowFlags(Qt::Widget);
    layout->addWidget(m_frame);

    auto *mainBar = new QToolBar(QStringLiteral("Main Menu"), m_frame);
    mainBar->setObjectName(QStringLiteral("Main Menu"));
    QAction *exitAction = barAction(mainBar, QStringLiteral("B&eenden"), QStringLiteral("application-exit"));
    connect(exitAction, &QAction::triggered, this, &QDialog::reject);
    dxBarColor = barAction(mainBar, QStringLiteral("Hintergrundfarbe"), QStringLiteral("color-fill"));
    dxBarColor->setCheckable(true);
    connect(dxBarColor, &QAction::toggled, this, &TfrmVectorViewer::dxBarColorClick);

    auto *diaBar = new QToolBar(QStringLiteral("Dia Menu"), m_frame);
    diaBar->setObjectName(QStringLiteral("Dia Menu"));
    Links = barAction(diaBar, QStringLiteral("Vorher:"), QStringLiteral("go-previous"));
    Rechts = barAction(diaBar, QStringLiteral("Nächstes:"), QStringLiteral("go-next"));
    Liste = barAction(diaBar, QStringLiteral("Dialiste:"), QStringLiteral("view-list-icons"));
    DiasproZeile = new QSpinBox(diaBar);
    DiasproZeile->setRange(1, 12);
    DiasproZeile->setValue(4);
    DiasproZeile->setPrefix(QStringLiteral("Dias: "));
    diaBar->addWidget(DiasproZeile);
    connect(Links, &QAction::triggered, this, &TfrmVectorViewer::LinksClick);
    connect(Rechts, &QAction::triggered, this, &TfrmVectorViewer::RechtsClick);
    connect(Liste, &QAction::triggered, this, &TfrmVectorViewer::ListeClick);

    auto *zoomBar = new QToolBar(QStringLiteral("Zoom Menu"), m_frame);
    zoomBar->setObjectName(QStringLiteral("Zoom Menu"));
    Pan = barAction(zoomBar, QStringLiteral("&Zentriert"), QStringLiteral("transform-move"));
    Pan->setCheckable(true);
    Pan->setChecked(true);
    QAction *whole = barAction(zoomBar, QStringLiteral("&Ganze Seite"), QStringLiteral("zoom-fit-best"));
    connect(whole, &QAction::triggered, this, &TfrmVectorViewer::Grenzen1Click);
    Faktor = new QSpinBox(zoomBar);
    Faktor->setRange(1, 1000);
    Faktor->setValue(100);
    Faktor->setPrefix(QStringLiteral("Zoomfaktor: "));
    zoomBar->addWidget(Faktor);
    QAction *plus = barAction(zoomBar, QStringLiteral("Zoom: +"), QStringLiteral("zoom-in"));
    QAction *minus = barAction(zoomBar, QStringLiteral("Zoom: -"), QStringLiteral("zoom-out"));
    connect(plus, &QAction::triggered, this, &TfrmVectorViewer::PlusClick);
    connect(minus, &QAction::triggered, this, &TfrmVectorViewer::MinusClick);

    for (QToolBar *bar : {mainBar, diaBar, zoomBar}) {
        m_frame->addToolBar(Qt::TopToolBarArea, bar);
        m_bars << bar;
    }

    // "Status Menu I".
    QStatusBar *status = m_frame->statusBar();
    dxBarStatusFile = new QLabel(QStringLiteral("Datei:"), status);
    dxBarStatusDate = new QLabel(QStringLiteral("Erstellt:"), status);
    dxBarStatusPosition = new QLabel(QStringLiteral("Position:"), status);
    dxBarImageSize = new QLabel(QStringLiteral("Größe:"), status);
    status->addWidget(dxBarStatusFile, 1);
    status->addWidget(dxBarStatusDate);
    status->addWidget(dxBarStatusPosition);
    status->addWidget(dxBarImageSize);

    DiaNoteBook = new QStackedWidget(m_frame);
    DiaNoteBook->setAutoFillBackground(true);
    m_diaPage = new QWidget(DiaNoteBook);
    m_diaPage->setObjectName(QStringLiteral("Dia"));
    // The picture sits on its page without a layout, so its geometry is free: zooming can make it
    // larger than the page and dragging can move it partly out of view.
    VectorImg = new zk::metafile::TImageAspect(m_diaPage);
    VectorImg->installEventFilter(this);
    m_slides = new SlidePage(DiaNoteBook);
    // The picture page is added first and so has index 0, which is also the initial SavePage.
    // Closing without ever opening the slide page therefore selects the picture page.
    DiaNoteBook->addWidget(m_diaPage);
    DiaNoteBook->addWidget(m_slides);
    m_frame->setCentralWidget(DiaNoteBook);
    dxBarColorClick(false);
    m_diaPage->installEventFilter(this);
    connect(m_slides, &SlidePage::slideClicked, this, &TfrmVectorViewer::SelectDia);
    connect(m_slides, &SlidePage::slideEntered, this, [this](int index) {
        // Hovering changes the hint and the status bar but not Position, so closing the dialog
        // still goes to the slide chosen last.
        m_hint = m_slides->grid()->slide(index).path;
        dxBarStatusPosition->setText(QStringLiteral("Position %1 von %2").arg(index + 1).arg(m_slides->grid()->count()));
        ShowViewerFileInfo();
    });

    // The stored layout is applied last, once all three bars are in the frame.
    zk::widgets::loadBarLayout(*m_frame, m_context.menuIniFile(), kLayoutSection);
}

TfrmVectorViewer::~TfrmVectorViewer() = default;

// On failure the error is shown, and the previous picture, hint and tooltip stay as they were.
bool TfrmVectorViewer::loadFile(const QString &path)
{
    WaitCursor wait;
    const zk::metafile::Metafile wmf = zk::metafile::Metafile::load(path);
    if (wmf.isNull()) {
        zk::ui::error(this, wmf.error());
        return false;
    }
    VectorImg->setPicture(wmf);
    m_hint = path;
    VectorImg->setToolTip(path);
    return true;
}

QString TfrmVectorViewer::statusText(const QString &item) const
{
    if (item == QLatin1String("Datei"))
        return dxBarStatusFile->text();
    if (item == QLatin1String("Erstellt"))
        return dxBarStatusDate->text();
    if (item == QLatin1String("Position"))
        return dxBarStatusPosition->text();
    return dxBarImageSize->text();
}

void TfrmVectorViewer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be hidden and shown again; the set-up runs on the first show only, so a later
    // one keeps the page and the zoom.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmVectorViewer::FormShow()
{
    if (m_context.busy)
        m_busy = std::make_unique<BusyGuard>(*m_context.busy);
    Bewegen = false;
    Verschoben = false;
    DiaNoteBook->setCurrentWidget(m_diaPage);
    IndexFeld = m_context.records ? m_context.records->indexField() : QString();
    // The hint "plan.wmf" gives ".WMF". A path without a suffix gives just ".", which is cleared
    // to an empty extension.
    DiaExt = (QLatin1Char('.') + QFileInfo(m_hint).suffix()).toUpper().left(8);
    if (DiaExt == QLatin1String("."))
        DiaExt.clear();
    LastChoice = 0;
    updateNavigation();
    Grenzen1Click();
    ShowViewerFileInfo();
}

void TfrmVectorViewer::updateNavigation()
{
    // The three buttons need an index field, records and the picture page. The number of slides
    // per row is locked once the slides exist, because it is only read when they are built.
    const bool list = !IndexFeld.isEmpty() && m_context.records && DiaNoteBook->currentWidget() == m_diaPage;
    Liste->setEnabled(list);
    Rechts->setEnabled(list);
    Links->setEnabled(list);
    DiasproZeile->setEnabled(!m_slides->isBuilt());
}

void TfrmVectorViewer::ShowViewerFileInfo()
{
    if (m_hint.isEmpty())
        return;
    dxBarStatusFile->setText(QStringLiteral("Datei: ") + m_hint);
    const QSize size = VectorImg->pictureSize();
    dxBarImageSize->setText(QStringLiteral("Größe: ") + QStringLiteral("(%1 x %2)").arg(size.width()).arg(size.height()));
    const QDateTime created = GetFileTimeStamp(1, m_hint);
    dxBarStatusDate->setText(created.isValid() ? QStringLiteral("Erstellt: ") + created.toString(QStringLiteral("dd.MM.yyyy"))
                                               : QStringLiteral("Erstellt:"));
}

// The factor is a step in pixels, not a percentage. With 100, a picture at (0, 0) of 800 x 600
// becomes 1300 x 1100 at (-200, -200), so it grows slightly more to the right and downwards.
void TfrmVectorViewer::PlusClick()
{
    const int f = Faktor->value();
    VectorImg->setAutoSize(false);
    const QRect g = VectorImg->geometry();
    VectorImg->setGeometry(g.x() - 2 * f, g.y() - 2 * f, g.width() + 5 * f, g.height() + 5 * f);
    LastChoice = 0;
}

// With 100, the 1300 x 1100 picture at (-200, -200) becomes 900 x 700 at (0, 0). The size is held
// at 1 or more: a width of 300 would otherwise become -100.
void TfrmVectorViewer::MinusClick()
{
    const int f = Faktor->value();
    VectorImg->setAutoSize(false);
    const QRect g = VectorImg->geometry();
    // Narrower by 4f, not 5f: zooming out undoes zooming in only in part.
    VectorImg->setGeometry(g.x() + 2 * f, g.y() + 2 * f, qMax(1, g.width() - 4 * f), qMax(1, g.height() - 4 * f));
    LastChoice = 1;
}

void TfrmVectorViewer::Grenzen1Click()
{
    VectorImg->setAutoSize(false);
    VectorImg->setGeometry(m_diaPage->rect());
}

void TfrmVectorViewer::wheelEvent(QWheelEvent *event)
{
    if (DiaNoteBook->currentWidget() != m_diaPage) {
        QDialog::wheelEvent(event);
        return;
    }
    // Turned down zooms in, turned up zooms out.
    if (event->angleDelta().y() < 0)
        PlusClick();
    else if (event->angleDelta().y() > 0)
        MinusClick();
}

bool TfrmVectorViewer::eventFilter(QObject *watched, QEvent *event)
{
    // The page already has its new size when this event arrives, so the picture is compared with
    // the old one. A zoomed or dragged picture no longer matches it and keeps its geometry.
    if (watched == m_diaPage && event->type() == QEvent::Resize && DiaNoteBook->currentWidget() == m_diaPage
        && VectorImg->geometry() == QRect(QPoint(0, 0), static_cast<QResizeEvent *>(event)->oldSize())) {
        // A picture fitted to the page stays fitted when the window changes size.
        Grenzen1Click();
    }
    if (watched != VectorImg)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // The right button alone repeats the last zoom direction, LastChoice 0 for in and 1 for
        // out. Every other press starts a drag.
        if (e->buttons() == Qt::RightButton) {
            if (LastChoice == 0)
                PlusClick();
            else
                MinusClick();
            return true;
        }
        // Global coordinates are used because the widget moves under the mouse; local ones would
        // shift along with it.
        m_null = e->globalPosition().toPoint();
        m_startPos = VectorImg->pos();
        // Cleared so that a click without movement leaves the picture where it is when the release
        // applies the offset.
        m_versatz = QPoint();
        Bewegen = true;
        return true;
    }
    case QEvent::MouseMove: {
        if (!Bewegen)
            break;
        auto *e = static_cast<QMouseEvent *>(event);
        m_versatz = e->globalPosition().toPoint() - m_null;
        // With Pan on, the picture follows the mouse. With it off, only the offset is collected
        // and the release moves the picture once.
        if (Pan->isChecked())
            VectorImg->move(m_startPos + m_versatz);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (Bewegen) {
            if (!Pan->isChecked())
                VectorImg->move(m_startPos + m_versatz);
            Bewegen = false;
        }
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmVectorViewer::showPosition()
{
    dxBarStatusPosition->setText(QStringLiteral("Position %1 von %2").arg(Position + 1).arg(m_slides->grid()->count()));
}

void TfrmVectorViewer::RechtsClick()
{
    step(true);
}

void TfrmVectorViewer::LinksClick()
{
    step(false);
}

void TfrmVectorViewer::step(bool forward)
{
    WaitCursor wait;
    Verschoben = true;
    if (m_slides->isBuilt()) {
        // At the first or last slide the position stays, with no wrap-around. With 5 slides, a
        // step forward from Position 4 gives 5, which is rejected.
        const int to = Position + (forward ? 1 : -1);
        if (to >= 0 && to < m_slides->grid()->count()) {
            Position = to;
            if (DiaNoteBook->currentWidget() == m_diaPage)
                loadFile(m_slides->grid()->slide(Position).path);
        }
        showPosition();
    } else if (m_context.records) {
        // An empty result means the end of the records or a record without such a file; the
        // picture shown so far then stays.
        const QString file = stepToRecordFile(*m_context.records, forward, DiaExt);
        if (!file.isEmpty()) {
            m_hint = file;
            if (DiaNoteBook->currentWidget() == m_diaPage)
                loadFile(file);
        }
    }
    ShowViewerFileInfo();
    Grenzen1Click();
    updateNavigation();
}

void TfrmVectorViewer::setAllBarsVisible(bool visible)
{
    for (QToolBar *bar : m_bars)
        bar->setVisible(visible);
}

void TfrmVectorViewer::ListeClick()
{
    // Liste is disabled while the slide page is showing, so this remembers the page to return to
    // and not the slide page itself.
    SavePage = DiaNoteBook->currentIndex();
    setAllBarsVisible(false);
    DiaNoteBook->setCurrentWidget(m_slides);
    // The slides are built once per dialog; later calls only switch to the page. Building walks
    // the records away from where they stood, so Verschoben is set and closing refreshes the mask.
    if (!m_slides->isBuilt() && m_context.records) {
        dxBarStatusPosition->show();
        const QString ext = DiaExt;
        m_slides->build(
            *m_context.records, DiasproZeile->value(),
            [ext](ViewerRecords &r) {
                const QString file = recordFile(r.recordFolder(), r.indexValue(), ext);
                return file.isEmpty() ? QStringList() : QStringList{file};
            },
            metafileThumbnail);
        Position = 0;
        Verschoben = true;
    }
    updateNavigation();
}

void TfrmVectorViewer::SelectDia(int index)
{
    // Clicks that arrive after the page was left, or with an index outside the grid, are ignored.
    if (DiaNoteBook->currentWidget() != m_slides || index < 0 || index >= m_slides->grid()->count())
        return;
    setAllBarsVisible(true);
    WaitCursor wait;
    loadFile(m_slides->grid()->slide(index).path);
    Position = index;
    m_slides->grid()->setCurrent(index);
    DiaNoteBook->setCurrentIndex(SavePage);
    Grenzen1Click();
    showPosition();
    ShowViewerFileInfo();
    updateNavigation();
}

void TfrmVectorViewer::dxBarColorClick(bool down)
{
    QPalette pal = DiaNoteBook->palette();
    // The colour is set on the notebook and the picture page does not fill its own background, so
    // the notebook's colour shows through around the picture.
    pal.setColor(QPalette::Window, down ? Qt::white : Qt::black);
    DiaNoteBook->setPalette(pal);
    m_diaPage->setAutoFillBackground(false);
}

// Accepting, rejecting and closing the window all end here, so the clean-up is done before the
// dialog is hidden.
void TfrmVectorViewer::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmVectorViewer::FormClose()
{
    // Guards against a second run, which would move and refresh the mask again.
    if (m_closed)
        return;
    m_closed = true;
    m_busy.reset();
    ViewerRecords *records = m_context.records;
    SlideGrid *grid = m_slides->grid();
    // A list that was built but stayed empty has no slide to go to, so the records are neither
    // moved nor refreshed.
    const bool emptyList = m_slides->isBuilt() && grid->count() == 0;
    if (records && m_slides->isBuilt() && grid->count() > 0) {
        if (Position >= grid->count())
            Position = grid->count() - 1;
        // The slide's key finds the record, not its position, since a record can have no slide.
        // Locating comes before marking because the mark goes to the current row.
        const qint64 key = grid->slide(Position).key;
        records->clearMarking();
        records->locate(key);
        records->markCurrentRow();
    }
    if (records && Verschoben && !emptyList)
        records->refreshMask();
    // The slide page hides the bars. They are shown again before saving, so that closing from
    // there does not store them as hidden.
    setAllBarsVisible(true);
    DiaNoteBook->setCurrentIndex(SavePage);
    zk::widgets::saveBarLayout(*m_frame, m_context.menuIniFile(), kLayoutSection);
}

} // namespace zk::viewers
