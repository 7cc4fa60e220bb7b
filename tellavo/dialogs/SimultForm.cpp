/*
 * Builds a stay-on-top window with a tool bar above a zoomable picture view and turns the tool
 * bar's actions into calls on that view or on the shared printer. The view holds the current
 * picture, so inverting replaces it there, and picture() and printing then work with the inverted
 * one. Fitting the whole picture is put off through m_fitPending, which setPicture() raises and a
 * queued call clears, because a window that is not shown yet has no final size.
 */
#include "tellavo/dialogs/SimultForm.h"

#include "tellavo/dialogs/PicturePrint.h"

#include "platform/picture/PictureOps.h"
#include "platform/pictureview/PictureView.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace zk::tellavo {

// Qt::Window makes this a window of its own even with a parent, which still deletes it. The
// printer is held by reference and must outlive the form.
TSimultForm::TSimultForm(QPrinter &printer, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_printer(printer)
{
    setObjectName(QStringLiteral("SimultForm"));
    auto *bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Fills the member pointer along with the tool bar, so these calls must come before the
    // connections that use the members.
    auto action = [&](QAction *&target, const char *name, const QString &text, const QString &icon) {
        target = bar->addAction(QIcon::fromTheme(icon), text);
        target->setObjectName(QString::fromLatin1(name));
    };
    action(dxBarPrinterSetup, "dxBarPrinterSetup", QStringLiteral("Druckereinstellung"), QStringLiteral("document-print-preview"));
    action(dxBaPrint, "dxBaPrint", QStringLiteral("Drucken"), QStringLiteral("document-print"));
    bar->addSeparator();
    action(dxBarZoomIn, "dxBarZoomIn", QStringLiteral("Zoom +"), QStringLiteral("zoom-in"));
    action(dxBarZoomOut, "dxBarZoomOut", QStringLiteral("Zoom -"), QStringLiteral("zoom-out"));
    bar->addSeparator();
    action(dxBarInvert, "dxBarInvert", QStringLiteral("Ansicht invertieren"), QStringLiteral("color-management"));

    SimultImage = new pictureview::PictureView;
    SimultImage->setObjectName(QStringLiteral("SimultImage"));
    SimultImage->setBackgroundRole(QPalette::Base);
    SimultImage->setMouseMode(pictureview::PictureView::MouseMode::Drag);
    // Mouse events arrive at the viewport, not at the widget around it, so the filter has to sit
    // there.
    SimultImage->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(SimultImage, 1);

    connect(dxBarInvert, &QAction::triggered, this, &TSimultForm::dxBarInvertClick);
    connect(dxBarZoomIn, &QAction::triggered, this, &TSimultForm::dxBarZoomInClick);
    connect(dxBarZoomOut, &QAction::triggered, this, &TSimultForm::dxBarZoomOutClick);
    connect(dxBaPrint, &QAction::triggered, this, &TSimultForm::dxBaPrintClick);
    connect(dxBarPrinterSetup, &QAction::triggered, this, &TSimultForm::dxBarPrinterSetupClick);
}

void TSimultForm::setPicture(const QImage &picture)
{
    SimultImage->setPicture(picture);
    // Whole page: fitted once the window has its size.
    m_fitPending = true;
    // While the form is hidden the flag simply stays set and showEvent() queues the fit.
    if (isVisible())
        QTimer::singleShot(0, this, [this] { SimultImage->fitWhole(); m_fitPending = false; });
}

QImage TSimultForm::picture() const
{
    return SimultImage->picture();
}

void TSimultForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_fitPending)
        QTimer::singleShot(0, this, [this] { SimultImage->fitWhole(); m_fitPending = false; });
}

void TSimultForm::dxBarInvertClick()
{
    if (!SimultImage->hasPicture())
        return;
    // The zoom is read before the exchange and set again after it, so inverting keeps the user's
    // scale. FUndoGraphic receives the picture from before.
    FUndoGraphic = SimultImage->picture();
    const double zoom = SimultImage->zoom();
    SimultImage->setPicture(picture::negative(FUndoGraphic));
    SimultImage->setZoom(zoom);
}

void TSimultForm::dxBarZoomInClick()
{
    SimultImage->setZoom(SimultImage->zoom() + 0.05);
}

void TSimultForm::dxBarZoomOutClick()
{
    SimultImage->setZoom(SimultImage->zoom() - 0.05);
}

void TSimultForm::dxBaPrintClick()
{
    printPictureWithOptions(this, m_printer, SimultImage->picture(), QStringLiteral("Simulation"));
}

void TSimultForm::dxBarPrinterSetupClick()
{
    printerSetup(this, m_printer);
}

bool TSimultForm::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the event here, so the view does not handle the double click as well.
    if (watched == SimultImage->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        dxBarInvertClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zk::tellavo
