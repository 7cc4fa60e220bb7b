// TMain's picture commands: the transforms of the "Bild" menu, undo, the
// clipboard, the selection, the mouse modes and the quick select.

#include "tellavo/workbench/TMain.h"

#include "tellavo/dialogs/CropForm.h"
#include "tellavo/dialogs/FormatConversionForm.h"
#include "tellavo/dialogs/Numbers.h"
#include "tellavo/dialogs/ResizeForm.h"
#include "tellavo/imaging/PictureEffects.h"
#include "tellavo/imaging/PictureFormats.h"

#include "platform/picture/PictureOps.h"
#include "platform/pictureview/PictureView.h"
#include "platform/text/German.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

namespace zk::tellavo {

// Changes the shown picture and handles its selection, clipboard and zoom. Edits pass through
// transform(), which hands a picture-to-picture function to runBusy, waits for the worker thread
// and then puts the result into Image1 with FDirty set. Dialog commands read and check their input
// on the UI thread first and give the worker only plain values. Undo and pasting a whole picture
// replace the picture directly through setPicture(). While m_busy is set, transform() refuses to
// start, so edits never overlap.
void TMain::connectPictureCommands()
{
    // The operation is captured by value because the connection outlives this function.
    auto simple = [this](const char *name, std::function<QImage(const QImage &)> operation) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this,
                [this, operation] { transform(operation); });
    };
    simple("NegativeMenu", [](const QImage &i) { return picture::negative(i); });
    simple("FlipHorizontal", [](const QImage &i) { return picture::mirroredHorizontally(i); });
    simple("FlipVertical", [](const QImage &i) { return picture::mirroredVertically(i); });
    simple("SharpenMenu", [](const QImage &i) { return filtered(i, Filter3x3::Sharpen); });
    simple("SmoothMenu", [](const QImage &i) { return filtered(i, Filter3x3::Smooth); });
    simple("BrightnessUp", [](const QImage &i) { return brightnessChanged(i, 3); });
    simple("BrightnessDown", [](const QImage &i) { return brightnessChanged(i, -3); });
    simple("ContrastUp", [](const QImage &i) { return contrastChanged(i, 1.1); });
    // The factor is the reciprocal of the one for "ContrastUp", so one step up and one step down
    // multiply to 1.
    simple("ContrastDown", [](const QImage &i) { return contrastChanged(i, 1 / 1.1); });
    simple("EdgesMenu", [](const QImage &i) { return filtered(i, Filter3x3::Edges); });
    simple("GreyMenu", [](const QImage &i) { return picture::greyscale(i); });
    simple("AutoDeskew", [](const QImage &i) { return deskewed(i); });
}

void TMain::setBusy(bool busy)
{
    // m_busy must change before UpdateMenuState() below, so that the menu state is worked out from
    // the new value.
    m_busy = busy;
    menuBar()->setEnabled(!busy);
    for (QToolBar *bar : findChildren<QToolBar *>())
        bar->setEnabled(!busy);
    Image1->setEnabled(!busy);
    dxBarImageSize->setEnabled(!busy);
    // Qt keeps override cursors on a stack, so each setBusy(true) needs exactly one
    // setBusy(false); runBusy makes the pair.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    UpdateMenuState();
}

void TMain::runBusy(const std::function<void()> &work, bool cancellable)
{
    // Cleared before the start, or a cancel left from an earlier command would stop the new one at
    // its first check.
    m_cancel = false;
    setBusy(true);
    m_stop->setVisible(cancellable);
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    // Connected before the future is set, so the end of the work cannot be missed. The watcher
    // reports it through this thread's event queue, so work that ends just before loop.exec()
    // still quits the loop.
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(work));
    if (!watcher.isFinished())
        loop.exec();
    // Callers let `work` refer to their local variables, so this must not return while the worker
    // still runs.
    watcher.waitForFinished();
    m_stop->setVisible(false);
    setBusy(false);
}

void TMain::transform(const std::function<QImage(const QImage &)> &operation, bool keepUndo)
{
    if (!Image1->hasPicture() || m_busy)
        return;
    // A QImage copy shares its pixels until one side is changed, so holding the old picture for
    // the worker and for undo costs little.
    const QImage before = picture();
    QImage after;
    runBusy([&] { after = operation(before); });
    // A null result means the operation failed: picture, undo copy and FDirty stay as they were.
    if (after.isNull())
        return;
    if (keepUndo)
        FUndoGraphic = before;
    FDirty = true;
    // The zoom is read before the new picture goes in and set again after it, so an edit does not
    // change the magnification.
    const double zoom = Image1->zoom();
    Image1->setPicture(after);
    Image1->setZoom(zoom);
    showSize();
    UpdateMenuState();
}

void TMain::RotateClick(int degrees)
{
    // The fixed turns keep no undo copy.
    transform([degrees](const QImage &i) { return picture::rotatedSteps(i, degrees); }, false);
}

void TMain::RotateAnyClick()
{
    if (!Image1->hasPicture())
        return;
    const auto answer = ui::inputBox(this, QStringLiteral("Drehen"), QStringLiteral("Drehwinkel"), QStringLiteral("45"));
    if (!answer)
        return;
    const auto angle = userNumber(*answer);
    if (!angle) {
        ui::error(this, notNumberMessage(*answer));
        return;
    }
    const double degrees = *angle;
    transform([degrees](const QImage &i) { return picture::rotatedBy(i, degrees, true, Qt::white); });
}

void TMain::GammaClick()
{
    if (!Image1->hasPicture())
        return;
    const auto answer = ui::inputBox(this, QStringLiteral("Gamma"), QStringLiteral("Gammawert (0,1 - 7,0)"),
                                     QStringLiteral("1,0"));
    // A decimal point is no decimal comma: such an answer is ignored.
    if (!answer || answer->contains(QLatin1Char('.')))
        return;
    const auto gamma = userNumber(*answer);
    if (!gamma) {
        ui::error(this, notNumberMessage(*answer));
        return;
    }
    // Both limits are allowed. The check comes after parsing, so text that is no number gets its
    // own message.
    if (*gamma < 0.1 || *gamma > 7.0) {
        ui::error(this, QStringLiteral("Der Gammawert %1 liegt nicht zwischen 0,1 und 7,0.").arg(*answer));
        return;
    }
    const double value = *gamma;
    transform([value](const QImage &i) { return gammaCorrected(i, value); });
}

void TMain::CropMarginsClick()
{
    if (!Image1->hasPicture())
        return;
    TCropForm form(this);
    if (form.exec() != QDialog::Accepted)
        return;
    QString error;
    const auto margins = form.margins(&error);
    if (!margins) {
        ui::error(this, error);
        return;
    }
    // The cut is made here and not inside transform(), because it can yield an error text, which
    // must be shown on the UI thread. transform() then receives the finished picture and only adds
    // the undo copy, FDirty and the redraw.
    const auto cut = marginsCut(picture(), *margins);
    if (const QString *message = std::get_if<QString>(&cut)) {
        ui::error(this, *message);
        return;
    }
    const QImage result = std::get<QImage>(cut);
    transform([result](const QImage &) { return result; });
}

void TMain::FormatConversionClick()
{
    if (!Image1->hasPicture())
        return;
    TFormatConversionForm form(this);
    form.DisableSourceFormat(colourFormatOf(picture()));
    if (form.exec() != QDialog::Accepted)
        return;
    // The choices are copied out of the form first, since the worker thread must not touch
    // widgets.
    const ColourFormat format = form.SelectedFormat();
    const bool quantize = form.QuantizeCB->isChecked();
    const bool dither = form.DitherCB->isChecked();
    transform([=](const QImage &i) { return convertedTo(i, format, quantize, dither); });
}

void TMain::ResizeClick()
{
    // As a slot this can be called without the menu item, so the item's enabled state is checked
    // here too.
    if (!Image1->hasPicture() || !action(QStringLiteral("ResizeMenu"))->isEnabled())
        return;
    const QImage current = picture();
    TResizeForm form(this);
    form.WidthFld->setText(QString::number(current.width()));
    form.HeightFld->setText(QString::number(current.height()));
    const int ownFormat = int(colourFormatOf(current));
    // The list position is used as the ColourFormat value, here and when read back, so the entries
    // must keep the order of the enum. The same holds for FilterCB and ResizeFilter.
    form.DestFormatCB->setCurrentIndex(ownFormat);
    form.AspectFactor = double(current.width()) / current.height();
    if (form.exec() != QDialog::Accepted)
        return;
    const auto width = wholeNumber(form.WidthFld->text());
    const auto height = wholeNumber(form.HeightFld->text());
    if (!width || !height) {
        ui::error(this, notWholeNumberMessage(!width ? form.WidthFld->text() : form.HeightFld->text()));
        return;
    }
    // The product is formed in 64 bits, as 100000 x 100000 would overflow an int. 20000 x 20000 is
    // exactly 400 million and still passes; 20001 x 20000 is refused.
    if (*width < 1 || *height < 1 || qint64(*width) * *height > 400'000'000) {
        ui::error(this, QStringLiteral("Die Größe %1 x %2 ist nicht möglich.").arg(*width).arg(*height));
        return;
    }
    const QSize size(*width, *height);
    const bool interpolated = form.InterpolatedCB->isChecked();
    const auto filter = ResizeFilter(form.FilterCB->currentIndex());
    const int format = form.DestFormatCB->currentIndex();
    // The target format counts only on the interpolated path, and conversion is skipped when it
    // equals the present format.
    transform([=](const QImage &i) {
        if (!interpolated)
            return i.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QImage out = resampled(i, size, filter);
        if (format != ownFormat)
            out = convertedTo(out, ColourFormat(format), true, true);
        return out;
    });
}

void TMain::UndoMenuClick()
{
    if (FUndoGraphic.isNull())
        return;
    // There is one undo step and no redo: the copy is given up as it is shown, so a second call
    // does nothing.
    const QImage undo = FUndoGraphic;
    FUndoGraphic = QImage();
    setPicture(undo);
}

void TMain::CopyMenuClick()
{
    if (Image1->hasPicture())
        QApplication::clipboard()->setImage(picture());
    UpdateMenuState();
}

void TMain::PasteMenuClick()
{
    if (!dirtyCheckPassed())
        return;
    // Fetched after the question above, because the clipboard owns this object and may replace it
    // while a dialog is open.
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    if (!clip || !clip->hasImage())
        return;
    const QImage pasted = qvariant_cast<QImage>(clip->imageData());
    if (pasted.isNull())
        return;
    // With no picture shown this stores a null image, which UndoMenuClick treats as nothing to
    // undo.
    FUndoGraphic = picture();
    FDirty = true;
    // The pasted picture belongs to no file, so the old names must go; CreateHolesClick, for one,
    // then proposes no DXF name.
    FFileName.clear();
    FMultiPageFileName.clear();
    setPicture(pasted);
}

void TMain::CopySelectionClick()
{
    const QRect selection = Image1->selection();
    if (!Image1->hasPicture() || selection.isEmpty())
        return;
    QApplication::clipboard()->setImage(picture::cut(picture(), selection));
    UpdateMenuState();
}

void TMain::PasteSelectionClick()
{
    const QRect selection = Image1->selection();
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    if (!Image1->hasPicture() || selection.isEmpty() || !clip || !clip->hasImage())
        return;
    const QImage insert = qvariant_cast<QImage>(clip->imageData());
    transform([insert, selection](const QImage &i) { return picture::pastedInto(i, insert, selection); });
    // Set again so that the pasted area stays marked.
    Image1->setSelection(selection);
}

void TMain::CropButtonClick()
{
    const QRect selection = Image1->selection();
    if (!Image1->hasPicture() || selection.isEmpty())
        return;
    transform([selection](const QImage &i) { return picture::cut(i, selection); });
    // The rectangle was in the coordinates of the old picture: one starting at x = 100 would no
    // longer fit the cut, which starts at 0.
    Image1->clearSelection();
}

void TMain::selectionChanged(const QRect &selection)
{
    // Empty selections take the other branch, so the clearing done inside quickSelect cannot start
    // a second quick select.
    if (!selection.isEmpty() && action(QStringLiteral("QickSelectMenu"))->isChecked())
        quickSelect(selection);
    else
        updateSelectionCommands();
}

void TMain::updateSelectionCommands()
{
    const QRect selection = Image1->selection();
    const bool present = !selection.isEmpty() && Image1->hasPicture() && !m_busy;
    // Cropping and pasting change the picture and also need "SaveMenu" enabled; copying does not.
    // That item's state must therefore be up to date before this runs.
    action(QStringLiteral("CropButton"))->setEnabled(present && action(QStringLiteral("SaveMenu"))->isEnabled());
    action(QStringLiteral("CopySelection"))->setEnabled(present);
    action(QStringLiteral("PasteSelection"))->setEnabled(present && action(QStringLiteral("SaveMenu"))->isEnabled());
}

void TMain::quickSelect(QRect selection)
{
    // The rectangle as drawn on the screen decides the new zoom.
    const double oldZoom = Image1->zoom() * 100;
    const double width = selection.width() * Image1->zoom();
    const double height = selection.height() * Image1->zoom();
    const QSize view = Image1->viewport()->size();
    // At zoom 0.5 a 398 x 198 selection covers 199 x 99 on the screen. In an 800 x 600 view,
    // across is 800 / 200 * 50 = 200 and down is 600 / 100 * 50 = 300; the smaller, 200 percent,
    // shows the whole selection. The limit of 1000 also bounds the final zoom, and the added 1
    // keeps a tiny divisor from blowing up the result.
    const double across = std::min(1000.0, view.width() / (width + 1) * oldZoom);
    const double down = view.height() / (height + 1) * oldZoom;
    const double zoom = std::min(across, down);
    Image1->clearSelection();
    QApplication::clipboard()->setImage(picture::cut(picture(), selection));
    Image1->setZoom(zoom / 100);
    Image1->centreOn(QRectF(selection).center());
    UpdateMenuState();
}

void TMain::setMouseMode(const QString &item)
{
    using Mode = pictureview::PictureView::MouseMode;
    // Every item but "DragMenu" selects. Quick select has no mode of its own here;
    // selectionChanged tells it apart by its checked item.
    Image1->setMouseMode(item == QLatin1String("DragMenu") ? Mode::Drag : Mode::Select);
    UpdateMenuState();
}

bool TMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QRect selection = Image1->selection();
        if (!selection.isEmpty()) {
            const QSize view = Image1->viewport()->size();
            // The smaller ratio lets the whole selection fit: 200 x 100 in an 800 x 600 view gives
            // min(4, 6) = 4. The selection is not empty here, so neither divisor is zero.
            Image1->setZoom(std::min(view.width() / double(selection.width()), view.height() / double(selection.height())));
            Image1->centreOn(QRectF(selection).center());
            // Returning true keeps the double click from the view; without a selection it goes on
            // as usual.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace zk::tellavo
