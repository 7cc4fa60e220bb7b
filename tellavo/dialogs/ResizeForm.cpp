/*
 * Asks for a new picture size, with optional interpolation, filter and target format. Leaving one
 * size field recalculates the other through follow() while the aspect ratio box is checked, using
 * AspectFactor as width divided by height. The interpolation box decides whether the filter and
 * format controls are enabled.
 */
#include "tellavo/dialogs/ResizeForm.h"

#include "tellavo/dialogs/Numbers.h"
#include "tellavo/imaging/PictureFormats.h"

#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zk::tellavo {

TResizeForm::TResizeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ResizeForm"));
    setWindowTitle(QStringLiteral("Vergrößen"));
    WidthFld = new QLineEdit;
    WidthFld->setObjectName(QStringLiteral("WidthFld"));
    HeightFld = new QLineEdit;
    HeightFld->setObjectName(QStringLiteral("HeightFld"));
    Aspectratio = new QCheckBox(QStringLiteral("Seitenverhälnis beachten"));
    Aspectratio->setObjectName(QStringLiteral("Aspectratio"));
    Aspectratio->setChecked(true);
    InterpolatedCB = new QCheckBox(QStringLiteral("&Interpoliert"));
    InterpolatedCB->setObjectName(QStringLiteral("InterpolatedCB"));
    FilterCB = new QComboBox;
    FilterCB->setObjectName(QStringLiteral("FilterCB"));
    FilterCB->addItems({QStringLiteral("Triangle"), QStringLiteral("Hermite"), QStringLiteral("Bell"),
                        QStringLiteral("B-Spline"), QStringLiteral("Lanczos3"), QStringLiteral("Mitchell")});
    DestFormatCB = new QComboBox;
    DestFormatCB->setObjectName(QStringLiteral("DestFormatCB"));
    DestFormatCB->addItems(resizeFormatNames());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Breite"), WidthFld);
    form->addRow(QStringLiteral("&Höhe"), HeightFld);
    form->addRow(QString(), Aspectratio);
    form->addRow(QString(), InterpolatedCB);
    m_filterLabel = new QLabel(QStringLiteral("&Filter"));
    // A label added as a widget gets no buddy from the form layout, so its shortcut is linked by
    // hand. The label is kept because it is disabled along with its box.
    m_filterLabel->setBuddy(FilterCB);
    form->addRow(m_filterLabel, FilterCB);
    m_formatLabel = new QLabel(QStringLiteral("&Ziel Format"));
    m_formatLabel->setBuddy(DestFormatCB);
    form->addRow(m_formatLabel, DestFormatCB);

    auto *buttons = okCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(InterpolatedCB, &QCheckBox::toggled, this, &TResizeForm::InterpolatedCBClick);
    // editingFinished fires on Return or when the field loses focus, not on each key, so
    // half-typed numbers are not converted.
    connect(WidthFld, &QLineEdit::editingFinished, this, &TResizeForm::WidthFldExit);
    connect(HeightFld, &QLineEdit::editingFinished, this, &TResizeForm::HeightFldExit);
    FilterCB->setCurrentIndex(0);
    // toggled has not fired yet, so this call brings the four dependent controls in line with the
    // unchecked box.
    InterpolatedCBClick();
}

void TResizeForm::InterpolatedCBClick()
{
    const bool on = InterpolatedCB->isChecked();
    for (QWidget *widget : {static_cast<QWidget *>(FilterCB), static_cast<QWidget *>(m_filterLabel),
                            static_cast<QWidget *>(DestFormatCB), static_cast<QWidget *>(m_formatLabel)})
        widget->setEnabled(on);
}

// Height is width divided by the factor: with 1.5, a width of 300 gives a height of 200. A factor
// of 0 does no harm to the division's user, as follow() returns before using the result.
void TResizeForm::WidthFldExit()
{
    follow(WidthFld, HeightFld, 1 / AspectFactor);
}

// The reverse direction: with a factor of 1.5, a height of 200 gives a width of 300.
void TResizeForm::HeightFldExit()
{
    follow(HeightFld, WidthFld, AspectFactor);
}

// Writes only to the target. setText() does not emit editingFinished, so the two fields cannot
// keep triggering each other.
void TResizeForm::follow(QLineEdit *source, QLineEdit *target, double factor)
{
    // Without a positive factor there is no ratio to keep, and both fields stay independent.
    if (!Aspectratio->isChecked() || AspectFactor <= 0)
        return;
    const auto value = wholeNumber(source->text());
    // Empty text also counts as no number and brings the message; the target keeps its old text.
    if (!value) {
        ui::error(this, notWholeNumberMessage(source->text()));
        return;
    }
    // Halves go to the even neighbour.
    target->setText(QString::number(qint64(std::nearbyint(*value * factor))));
}

} // namespace zk::tellavo
