/*
 * Offers six colour formats as radio buttons, with two check boxes for quantizing and dithering.
 * Buttons and ColourFormat values are tied together by position alone: buttons() fixes the order,
 * and both disabling and reading a format index into it.
 */
#include "tellavo/dialogs/FormatConversionForm.h"

#include "tellavo/dialogs/Numbers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zk::tellavo {

TFormatConversionForm::TFormatConversionForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormatConversionForm"));
    setWindowTitle(QStringLiteral("Format Konvertierung"));
    BlackWhiteRB = new QRadioButton(QStringLiteral("&Schwarz Weis"));
    Gray16RB = new QRadioButton(QStringLiteral("16 &Graustufen"));
    Gray256RB = new QRadioButton(QStringLiteral("256 G&raustufen"));
    Color16RB = new QRadioButton(QStringLiteral("16 &Farben"));
    Color256RB = new QRadioButton(QStringLiteral("256 F&arben"));
    TrueColorRB = new QRadioButton(QStringLiteral("&True Color"));
    QuantizeCB = new QCheckBox(QStringLiteral("&Quantize"));
    DitherCB = new QCheckBox(QStringLiteral("Floyd Steinberg &Dither"));

    auto *box = new QGroupBox;
    auto *boxLayout = new QVBoxLayout(box);
    // The group makes the buttons exclusive. None is checked here, so a new form reports true
    // colour.
    auto *group = new QButtonGroup(this);
    const char *names[] = {"BlackWhiteRB", "Gray16RB", "Gray256RB", "Color16RB", "Color256RB", "TrueColorRB"};
    int id = 0;
    for (QRadioButton *button : buttons()) {
        button->setObjectName(QString::fromLatin1(names[id]));
        // The id is raised only after the name at the same index was used, so names[] must keep
        // the order of buttons().
        group->addButton(button, id++);
        boxLayout->addWidget(button);
    }
    QuantizeCB->setObjectName(QStringLiteral("QuantizeCB"));
    DitherCB->setObjectName(QStringLiteral("DitherCB"));

    auto *dialogButtons = okCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(QuantizeCB);
    layout->addWidget(DitherCB);
    layout->addWidget(dialogButtons);
}

// Position equals the numeric ColourFormat value, so a change in the enum's order must be repeated
// here. The pointers are null until the constructor has created the buttons.
std::array<QRadioButton *, 6> TFormatConversionForm::buttons() const
{
    return {BlackWhiteRB, Gray16RB, Gray256RB, Color16RB, Color256RB, TrueColorRB};
}

void TFormatConversionForm::DisableSourceFormat(ColourFormat format)
{
    // The value is used directly as an index and must lie in 0 to 5; 3 disables Color16RB.
    // Disabling does not uncheck a button.
    buttons()[std::size_t(format)]->setEnabled(false);
}

ColourFormat TFormatConversionForm::SelectedFormat() const
{
    const auto all = buttons();
    // Tests positions 0 to 4 only; position 5 and no selection at all both end in the return
    // below.
    for (int format = 0; format < 5; ++format) {
        if (all[std::size_t(format)]->isChecked())
            return ColourFormat(format);
    }
    return ColourFormat::TrueColour;
}

} // namespace zk::tellavo
