/*
 * Runs the options dialog, checks the two sizes, then opens the print job and draws the picture
 * scaled into the rectangle that placePicture() returns. Each check that fails returns before the
 * painter begins, so no job is started for bad input.
 */
#include "tellavo/dialogs/PicturePrint.h"

#include "tellavo/dialogs/Numbers.h"
#include "tellavo/dialogs/PrintOptionForm.h"

#include "platform/ui/Dialogs.h"

#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace zk::tellavo {

bool printPictureWithOptions(QWidget *parent, QPrinter &printer, const QImage &picture, const QString &title)
{
    if (picture.isNull())
        return false;
    TPrintOptionForm form(parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Both sizes are parsed whatever the mode, since placePicture() takes both.
    const auto width = userNumber(form.WidthFld->text());
    if (!width) {
        ui::error(parent, notNumberMessage(form.WidthFld->text()));
        return false;
    }
    const auto height = userNumber(form.HeightFld->text());
    if (!height) {
        ui::error(parent, notNumberMessage(form.HeightFld->text()));
        return false;
    }
    // The title must be set before begin(), which starts the job.
    printer.setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer)) {
        ui::error(parent, QStringLiteral("Der Drucker \"%1\" kann nicht drucken.").arg(printer.printerName()));
        return false;
    }
    // Dots per metre become dots per inch: 3780 gives about 96. Zero stands for a picture without
    // a resolution.
    const double dpi = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() * 0.0254 : 0.0;
    // The painter's origin is the corner of the printable area, so the rectangle is moved to start
    // at 0, 0 and keeps only its size.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
        -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    const QRectF target = placePicture(picture.size(), dpi, page, printer.resolution(), form.SelectedPrintMode(),
                                       *width, *height);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    painter.end();
    return true;
}

// The dialog writes accepted choices into the caller's printer, so they apply to later jobs; its
// result is not needed.
void printerSetup(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Druckereinstellung"));
    dialog.exec();
}

} // namespace zk::tellavo
