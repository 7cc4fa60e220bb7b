/*
 * Lets the user choose a rotation angle while a reduced copy of the picture turns along. The text
 * field leads: the quick buttons and the spin box write into it, and its change handler sets the
 * spin box and redraws the preview. The caller hands over the picture with setPreview and reads
 * the result from angle() and antialias() after the dialog closes. Every showing puts the controls
 * back to zero, so an angle set before the dialog is shown is lost.
 */
#include "cad/viewers/RotateDlg.h"

#include "platform/picture/PictureOps.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zk::viewers {

namespace {
constexpr int kPreviewWidth = 320;
}

TfrmRotate::TfrmRotate(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Drehung Vorschau"));
    auto *layout = new QVBoxLayout(this);
    m_view = new QLabel(this);
    // The 20 extra pixels leave a margin of 10 on each side of a preview that fills its 320 pixel
    // square.
    m_view->setFixedSize(kPreviewWidth + 20, kPreviewWidth + 20);
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setStyleSheet(QStringLiteral("background: white; border: 1px solid #888;"));
    layout->addWidget(m_view, 0, Qt::AlignHCenter);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Winkel:"), this));
    Winkel = new QLineEdit(QStringLiteral("0"), this);
    Winkel->setMaximumWidth(60);
    row->addWidget(Winkel);
    UpDown1 = new QSpinBox(this);
    UpDown1->setRange(-359, 359);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    row->addWidget(UpDown1);
    CheckBox1 = new QCheckBox(QStringLiteral("Antialiasing"), this);
    row->addWidget(CheckBox1);
    row->addStretch(1);
    layout->addLayout(row);
    auto *quick = new QHBoxLayout;
    for (int a : {45, -45, 90, -90, 180, 0}) {
        auto *b = new QPushButton(QStringLiteral("%1°").arg(a), this);
        connect(b, &QPushButton::clicked, this, [this, a] { Winkel->setText(QString::number(a)); });
        quick->addWidget(b);
    }
    layout->addLayout(quick);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(Winkel, &QLineEdit::textChanged, this, [this](const QString &text) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        // Without the blocker the spin box would write its value back into the field during
        // typing: after 45, a lone "-" does not parse, the spin box goes to 0, and the "-" would
        // be replaced by "0".
        const QSignalBlocker block(UpDown1);
        UpDown1->setValue(ok ? v : 0);
        updatePreview();
    });
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int v) { Winkel->setText(QString::number(v)); });
    connect(CheckBox1, &QCheckBox::toggled, this, &TfrmRotate::updatePreview);
}

void TfrmRotate::setPreview(const QImage &picture)
{
    // Later turns work on this reduced copy, which keeps them quick for large pictures. A null
    // picture is kept as it is and empties the preview.
    m_original = picture.isNull() ? picture : picture.scaledToWidth(kPreviewWidth, Qt::FastTransformation);
    updatePreview();
}

int TfrmRotate::angle() const
{
    // Read from the spin box, not from the text, so the result stays within -359 to 359 and is 0
    // for text that is not a whole number.
    return UpDown1->value();
}

bool TfrmRotate::antialias() const
{
    return CheckBox1->isChecked();
}

void TfrmRotate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts from no turn.
    {
        // The three resets would otherwise each set off their handlers; blocked, they lead to the
        // single redraw below.
        const QSignalBlocker b1(Winkel), b2(UpDown1), b3(CheckBox1);
        Winkel->setText(QStringLiteral("0"));
        UpDown1->setValue(0);
        CheckBox1->setChecked(false);
    }
    updatePreview();
}

void TfrmRotate::updatePreview()
{
    bool ok = false;
    const int a = Winkel->text().trimmed().toInt(&ok);
    // The turn starts from m_original each time, not from m_shown, so angles do not add up and
    // quality is not lost from one change to the next.
    m_shown = zk::picture::rotatedBy(m_original, ok ? a : 0, false);
    if (m_shown.isNull()) {
        m_view->clear();
        return;
    }
    // Turning can change the proportions, so the result is fitted into the square again: 640 by
    // 320 becomes 320 by 160. The check box decides how smoothly this scaling is done.
    m_view->setPixmap(QPixmap::fromImage(m_shown.scaled(QSize(kPreviewWidth, kPreviewWidth), Qt::KeepAspectRatio,
                                                        CheckBox1->isChecked() ? Qt::SmoothTransformation : Qt::FastTransformation)));
}

} // namespace zk::viewers
