#pragma once
// `TPrintOptionForm` ("Print Options"): how a picture is placed on the page,
// and the width and height in inches for the modes that take them.

#include "tellavo/imaging/PicturePlacement.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace zk::tellavo {

class TPrintOptionForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintOptionForm(QWidget *parent = nullptr);

    // The mode of the selected button; whole page when none is.
    PrintMode SelectedPrintMode() const;

    QRadioButton *FullPageRB = nullptr;
    QRadioButton *OriginalSizeRB = nullptr;
    QRadioButton *StetchToPageRB = nullptr;
    QRadioButton *SpecificWidthRB = nullptr;
    QRadioButton *SpecificHeightRB = nullptr;
    QRadioButton *SpecificWidthAndHeightRB = nullptr;
    QLineEdit *WidthFld = nullptr;
    QLineEdit *HeightFld = nullptr;

public slots:
    // The size fields, their labels and up-down buttons are enabled only for
    // the modes that read them.
    void RadioButtonClick();

private:
    std::array<QRadioButton *, 6> buttons() const;

    QLabel *m_widthLabel = nullptr;
    QLabel *m_heightLabel = nullptr;
    QWidget *m_widthUpDown = nullptr;
    QWidget *m_heightUpDown = nullptr;
};

} // namespace zk::tellavo
