/*
 * Builds the options dialog shown before a PDF export and the progress window shown during it. The
 * options dialog only collects values in public widgets, which the caller reads after it was
 * accepted. The progress window has no loop of its own: the running export has to call setProgress
 * to keep it painted.
 */
#include "cad/viewers/PdfExportDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zk::viewers {

TfrmExportOptions::TfrmExportOptions(Kind kind, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Export Optionen"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *form = new QFormLayout(this);
    if (kind == Kind::Bitmaps) {
        // Created for Bitmaps only. For File the pointer stays null, so callers must know the kind
        // before they read it.
        teFilePrefix = new QLineEdit(QStringLiteral("Image_"), this);
        form->addRow(QStringLiteral("Dateiname prefix:"), teFilePrefix);
    }
    sePageZoom = new QSpinBox(this);
    sePageZoom->setRange(10, 500);
    // A percentage; the export divides it by 100, so 150 becomes a zoom of 1.5.
    sePageZoom->setValue(100);
    sePageZoom->setSuffix(QStringLiteral(" %"));
    form->addRow(QStringLiteral("Seitenzoom:"), sePageZoom);
    cbOpenAfterExport = new QCheckBox(kind == Kind::Bitmaps ? QStringLiteral("Verzeichnis nach Export öffnen")
                                                            : QStringLiteral("Öffnen nach dem Export"),
                                      this);
    form->addRow(cbOpenAfterExport);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

TfrmProgress::TfrmProgress(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Exportieren.."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    label = new QLabel(QStringLiteral("Bitte warten Sie, während das Dokument exportiert wird ..."), this);
    bar = new QProgressBar(this);
    bar->setRange(0, 100);
    layout->addWidget(label);
    layout->addWidget(bar);
}

void TfrmProgress::setProgress(int percent)
{
    bar->setValue(percent);
    // The export blocks the event loop, so the bar is repainted from here. Mouse and key events
    // are held back, which keeps the user from starting another action in the middle of an export;
    // they stay queued for later.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace zk::viewers
