#include "masks/controls/MaskBtn.h"

TMaskBtn::TMaskBtn(QWidget *parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
}
