/*
 * Shows the batch choices and carries them between the settings file, the controls and the runner
 * handed in by the caller. Showing the dialog loads the file into the controls through setOptions;
 * OK gathers them with options(), runs the batch and writes them back only when the runner returns
 * true. The list positions in the controls are the stored numbers, so their order has to agree
 * with InvBatchOptions and the functions that interpret it.
 */
#include "cad/invbatch/InvBatchDlg.h"

#include "core/widgets/RadioGroup.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using zk::cad::invbatch::InvBatchOptions;

TfrmInvBatch::TfrmInvBatch(QString settingsFile, Runner run, QWidget *parent)
    : QDialog(parent)
    , m_settingsFile(std::move(settingsFile))
    , m_run(std::move(run))
{
    setObjectName(QStringLiteral("frmInvBatch"));
    setWindowTitle(QStringLiteral("Inventor Batchmanager"));

    // The position is stored as rgExt and read by extension(): moving an entry would change the
    // meaning of saved settings.
    rgExt = new RadioGroup(QStringLiteral("Dokumententyp"),
                           {QStringLiteral(".ipt"), QStringLiteral(".iam"), QStringLiteral(".idw")}, this, 3);
    cbPropertiesExt = new QCheckBox(QStringLiteral("iProperties aktualisieren"), this);
    cbIDWReferenz = new QCheckBox(QStringLiteral("IDW Referenz aktualisieren"), this);
    cbINVOpen = new QCheckBox(QStringLiteral("Dokument öffnen"), this);
    cbInventorPrint = new QCheckBox(QStringLiteral("Dokument drucken"), this);
    cbThumbnail = new QCheckBox(QStringLiteral("Vorschau erzeugen"), this);
    // Positions 1 to 4 pick elements 0 to 3 of kViewOrientations; position 0 gives orientation 0.
    rbAlign = new RadioGroup(QStringLiteral("Ausrichten"),
                             {QStringLiteral("nicht ausrichten"), QStringLiteral("Isometrich Rechtsoben"),
                              QStringLiteral("Isometrich Linksoben"), QStringLiteral("Isometrich Untenrechts"),
                              QStringLiteral("Isometrich Linksunten")},
                             this);
    cmbResolution = new QComboBox(this);
    // The order must match previewSize, which goes by index and does not read these texts: the
    // third entry is index 2, 1920 by 1200.
    cmbResolution->addItems({QStringLiteral("800x600"), QStringLiteral("1024x768"), QStringLiteral("1920x1200 (HD)"),
                             QStringLiteral("3840x2400 (4K)")});
    cbRemoveBackground = new QCheckBox(QStringLiteral("Hintergrund entfernen"), this);
    cbInventorSave = new QCheckBox(QStringLiteral("Dokument speichern"), this);
    cbInvPDFSave = new QCheckBox(QStringLiteral("PDF erzeugen"), this);
    cbInventorClose = new QCheckBox(QStringLiteral("Dokument schliessen"), this);
    // Every document is opened and closed again: these two are not a choice.
    for (QCheckBox *fixed : {cbINVOpen, cbInventorClose}) {
        fixed->setChecked(true);
        fixed->setEnabled(false);
    }
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    // With this off and "Abbruch" as default, the Enter key cancels even while OK has the focus,
    // so the batch is not started by accident.
    btnOK->setAutoDefault(false);
    btnCancel->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmInvBatch::OKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(rgExt, &RadioGroup::itemIndexChanged, this, [this] { rgExtClick(); });

    auto *preview = new QGroupBox(QStringLiteral("Vorschau"), this);
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->addWidget(cbThumbnail);
    previewLayout->addWidget(rbAlign);
    auto *resolution = new QFormLayout;
    resolution->addRow(QStringLiteral("Auflösung"), cmbResolution);
    previewLayout->addLayout(resolution);
    previewLayout->addWidget(cbRemoveBackground);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rgExt);
    for (QCheckBox *box : {cbPropertiesExt, cbIDWReferenz, cbINVOpen, cbInventorPrint})
        layout->addWidget(box);
    layout->addWidget(preview);
    for (QCheckBox *box : {cbInventorSave, cbInvPDFSave, cbInventorClose})
        layout->addWidget(box);
    layout->addLayout(buttons);
    // Has to come last, since setOptions touches controls that must exist by then. Until the
    // dialog is shown, options() returns these defaults.
    setOptions(InvBatchOptions());
}

// Reads the file at each showing, so choices set by a caller beforehand are overwritten.
void TfrmInvBatch::showEvent(QShowEvent *event)
{
    setOptions(InvBatchOptions::read(zk::ini::IniFile(m_settingsFile)));
    QDialog::showEvent(event);
}

void TfrmInvBatch::rgExtClick()
{
    // Only the enabled state changes, not the check: going from ".idw" to ".ipt" and back keeps
    // it. A check left on for another type is saved, but referenceStep() ignores it.
    cbIDWReferenz->setEnabled(rgExt->itemIndex() == 2);
}

InvBatchOptions TfrmInvBatch::options() const
{
    InvBatchOptions o;
    o.ext = rgExt->itemIndex();
    o.propertiesExt = cbPropertiesExt->isChecked();
    o.idwReferenz = cbIDWReferenz->isChecked();
    o.inventorPrint = cbInventorPrint->isChecked();
    o.thumbnail = cbThumbnail->isChecked();
    o.align = rbAlign->itemIndex();
    o.resolution = cmbResolution->currentIndex();
    o.removeBackground = cbRemoveBackground->isChecked();
    o.inventorSave = cbInventorSave->isChecked();
    o.pdfSave = cbInvPDFSave->isChecked();
    return o;
}

void TfrmInvBatch::setOptions(const InvBatchOptions &o)
{
    rgExt->setItemIndex(o.ext);
    cbPropertiesExt->setChecked(o.propertiesExt);
    cbIDWReferenz->setChecked(o.idwReferenz);
    cbInventorPrint->setChecked(o.inventorPrint);
    cbThumbnail->setChecked(o.thumbnail);
    rbAlign->setItemIndex(o.align);
    cmbResolution->setCurrentIndex(o.resolution);
    cbRemoveBackground->setChecked(o.removeBackground);
    cbInventorSave->setChecked(o.inventorSave);
    cbInvPDFSave->setChecked(o.pdfSave);
    // Called directly, so the enabled state is right even if setting the index gave no change
    // signal.
    rgExtClick();
}

void TfrmInvBatch::OKClick()
{
    // Taken before the run, because the batch handles window messages while it works; what is
    // saved is what was run. `m_run` must hold a function, as calling an empty one throws.
    const InvBatchOptions chosen = options();
    // An abort by the user counts as success in runInvBatch, so those choices are saved too; after
    // an error the file stays as it was.
    if (!m_run(chosen))
        return reject();
    zk::ini::IniFile ini(m_settingsFile);
    chosen.write(ini);
    // A failed save is reported, but the dialog still closes as accepted because the batch itself
    // has run.
    if (!ini.save())
        zk::ui::error(this, QStringLiteral("Datei \"%1\" konnte nicht gespeichert werden.").arg(m_settingsFile));
    accept();
}
