/*
 * Asks for a text, a font file and a rotation, and leaves the values in its public widgets for the
 * caller to read after acceptance. The constructor lists the fonts of the given folder and
 * preselects a default. From then on each change of text or font runs updateOk(), which allows OK
 * only when both are present.
 */
#include "DWGTextDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace zk::cad::viewer {

TfrmDWGText::TfrmDWGText(const QString &layer, const QString &shxFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDWGText"));
    setWindowTitle(QStringLiteral("Text erstellen unter Layer: %1").arg(layer));
    auto *form = new QFormLayout(this);
    TextEingabe = new QLineEdit(this);
    Schriftart = new QComboBox(this);
    Rotation = new QSpinBox(this);
    Rotation->setRange(0, 360);
    form->addRow(QStringLiteral("Text eingabe:"), TextEingabe);
    form->addRow(QStringLiteral("Schriftart:"), Schriftart);
    form->addRow(QStringLiteral("Text drehen um:"), Rotation);
    auto *buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("&Abbruch"), this);
    OKBtn->setEnabled(false);
    OKBtn->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(BitBtn2);
    form->addRow(buttons);
    // Files in the order the folder gives them, no hidden names, no folders.
    const QStringList files = QDir(shxFolder).entryList({QStringLiteral("*.shx"), QStringLiteral("*.SHX")},
                                                        QDir::Files, QDir::Unsorted);
    for (const QString &f : files)
        if (!f.startsWith(QLatin1Char('.')))
            Schriftart->addItem(f.toUpper());
    // findText() gives -1 when the font is absent; the box then shows no choice and OK stays
    // disabled until the user picks one.
    Schriftart->setCurrentIndex(Schriftart->findText(QStringLiteral("MONOTXT.SHX")));
    // Connected after the list is filled, so filling it doesn't trigger updateOk(); the text is
    // still empty and OK already disabled.
    connect(TextEingabe, &QLineEdit::textChanged, this, &TfrmDWGText::updateOk);
    connect(Schriftart, &QComboBox::currentIndexChanged, this, &TfrmDWGText::updateOk);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    TextEingabe->setFocus();
}

void TfrmDWGText::updateOk()
{
    OKBtn->setEnabled(!TextEingabe->text().isEmpty() && Schriftart->currentIndex() >= 0);
}

} // namespace zk::cad::viewer
