#include "masks/controls/MaskBtn.h"
#include "masks/window/MaskDlg.h"

void TfrmMaske::setButtonHandler(ButtonHandler handler)
{
    m_buttonHandler = std::move(handler);
    for (TMaskBtn *button : findChildren<TMaskBtn *>())
        button->setEnabled(hasButtonHandler());
}

void TfrmMaske::maskButtonClicked(TMaskBtn &button)
{
    if (m_buttonHandler)
        m_buttonHandler(button);
}
