#pragma once
// `TFormatConversionForm` ("Format Konvertierung"): the colour format a
// picture is converted to, with quantizing and dithering.

#include "tellavo/imaging/PictureFormats.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QRadioButton;

namespace zk::tellavo {

class TFormatConversionForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFormatConversionForm(QWidget *parent = nullptr);

    // The picture's own format cannot be chosen.
    void DisableSourceFormat(ColourFormat format);
    // The first selected of the five reduced formats, else true colour.
    ColourFormat SelectedFormat() const;

    QRadioButton *BlackWhiteRB = nullptr;
    QRadioButton *Gray16RB = nullptr;
    QRadioButton *Gray256RB = nullptr;
    QRadioButton *Color16RB = nullptr;
    QRadioButton *Color256RB = nullptr;
    QRadioButton *TrueColorRB = nullptr;
    QCheckBox *QuantizeCB = nullptr;
    QCheckBox *DitherCB = nullptr;

private:
    std::array<QRadioButton *, 6> buttons() const;
};

} // namespace zk::tellavo
