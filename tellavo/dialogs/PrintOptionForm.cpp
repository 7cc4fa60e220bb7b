/*
 * Lets the user pick one of six placement modes and type a width and height. The checked radio
 * button is the only record of the mode: SelectedPrintMode() derives it on demand, and
 * RadioButtonClick() uses that answer to enable the size controls the mode needs. The texts of the
 * size fields are not checked here; whoever runs the dialog parses them after it closes.
 */
#include "tellavo/dialogs/PrintOptionForm.h"

#include "tellavo/dialogs/Numbers.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zk::tellavo {

namespace {

// The up-down control beside a size field: whole inches from 1 to 24.
QWidget *upDown(QLineEdit *field)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Builds the upper button first, then the lower one, each keeping its own step.
    for (int step : {1, -1}) {
        auto *button = new QToolButton;
        button->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setFixedHeight(12);
        button->setAutoRepeat(true);
        // The field is the context object, so the connection ends with it and the captured pointer
        // is not used afterwards.
        QObject::connect(button, &QToolButton::clicked, field, [field, step] {
            // Text that is no whole number counts as just outside the range: up gives 0 + 1 = 1,
            // down gives 25 - 1 = 24.
            const int value = wholeNumber(field->text()).value_or(step > 0 ? 0 : 25);
            // Stepping stops at the ends, so 24 stays 24 on up. A typed 100 becomes 24 on down,
            // because 99 is clamped.
            field->setText(QString::number(std::clamp(value + step, 1, 24)));
        });
        layout->addWidget(button);
    }
    return widget;
}

} // namespace

TPrintOptionForm::TPrintOptionForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintOptionForm"));
    setWindowTitle(QStringLiteral("Print Options"));
    FullPageRB = new QRadioButton(QStringLiteral("Ganze Seite (Seitenverhältnis beachten)"));
    OriginalSizeRB = new QRadioButton(QStringLiteral("Originalgröße (basierend auf der Grafikauflösung)"));
    StetchToPageRB = new QRadioButton(QStringLiteral("Auf Seite strecken (Seitenverhältnis ignorieren)"));
    SpecificWidthRB = new QRadioButton(QStringLiteral("Spezifische Breite (Achtung Seitenverhältnis)"));
    SpecificHeightRB = new QRadioButton(QStringLiteral("Spezifische Höhe (Berücksichtigung des Seitenverhältnisses)"));
    SpecificWidthAndHeightRB = new QRadioButton(QStringLiteral("Spezifische Breite und Höhe (Seitenverhältnis ignorieren)"));
    // One button is checked from the start, so the form opens with a defined mode.
    FullPageRB->setChecked(true);

    auto *layout = new QVBoxLayout(this);
    auto *group = new QButtonGroup(this);
    // Names are matched to buttons() by position, so both lists must keep the same order.
    const char *names[] = {"FullPageRB", "OriginalSizeRB", "StetchToPageRB", "SpecificWidthRB", "SpecificHeightRB",
                           "SpecificWidthAndHeightRB"};
    int index = 0;
    for (QRadioButton *button : buttons()) {
        button->setObjectName(QString::fromLatin1(names[index++]));
        group->addButton(button);
        layout->addWidget(button);
        // clicked comes from the user, not from setChecked(). Code that selects a mode itself must
        // call RadioButtonClick() afterwards to update the size controls.
        connect(button, &QRadioButton::clicked, this, &TPrintOptionForm::RadioButtonClick);
    }

    WidthFld = new QLineEdit(QStringLiteral("5"));
    WidthFld->setObjectName(QStringLiteral("WidthFld"));
    HeightFld = new QLineEdit(QStringLiteral("3"));
    HeightFld->setObjectName(QStringLiteral("HeightFld"));
    m_widthLabel = new QLabel(QStringLiteral("Breite"));
    m_heightLabel = new QLabel(QStringLiteral("Höhe"));
    m_widthUpDown = upDown(WidthFld);
    m_heightUpDown = upDown(HeightFld);
    auto *sizes = new QGridLayout;
    sizes->addWidget(m_widthLabel, 0, 0);
    sizes->addWidget(WidthFld, 0, 1);
    sizes->addWidget(m_widthUpDown, 0, 2);
    sizes->addWidget(m_heightLabel, 1, 0);
    sizes->addWidget(HeightFld, 1, 1);
    sizes->addWidget(m_heightUpDown, 1, 2);
    sizes->setColumnStretch(3, 1);
    layout->addLayout(sizes);

    auto *dialogButtons = okCancelButtons(this);
    layout->addWidget(dialogButtons);
    // Sets the first enabled state; with the whole page selected, both size rows start disabled.
    // It must come last, as it uses the fields, labels and up-down controls created above.
    RadioButtonClick();
}

// Valid only once the constructor has created all six buttons; before that the pointers are null.
std::array<QRadioButton *, 6> TPrintOptionForm::buttons() const
{
    return {FullPageRB, OriginalSizeRB, StetchToPageRB, SpecificWidthRB, SpecificHeightRB, SpecificWidthAndHeightRB};
}

PrintMode TPrintOptionForm::SelectedPrintMode() const
{
    if (OriginalSizeRB->isChecked())
        return PrintMode::OriginalSize;
    if (StetchToPageRB->isChecked())
        return PrintMode::StretchToPage;
    if (SpecificWidthRB->isChecked())
        return PrintMode::SpecificWidth;
    if (SpecificHeightRB->isChecked())
        return PrintMode::SpecificHeight;
    if (SpecificWidthAndHeightRB->isChecked())
        return PrintMode::SpecificWidthAndHeight;
    // Reached for the whole-page button and also when no button is checked.
    return PrintMode::FullPage;
}

void TPrintOptionForm::RadioButtonClick()
{
    const PrintMode mode = SelectedPrintMode();
    // Width and height are decided separately, so the mode with both sizes enables both rows,
    // while a single-size mode enables one and disables the other.
    const bool width = mode == PrintMode::SpecificWidth || mode == PrintMode::SpecificWidthAndHeight;
    const bool height = mode == PrintMode::SpecificHeight || mode == PrintMode::SpecificWidthAndHeight;
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QWidget *w : {static_cast<QWidget *>(WidthFld), static_cast<QWidget *>(m_widthLabel), m_widthUpDown})
        w->setEnabled(width);
    for (QWidget *w : {static_cast<QWidget *>(HeightFld), static_cast<QWidget *>(m_heightLabel), m_heightUpDown})
        w->setEnabled(height);
}

} // namespace zk::tellavo
