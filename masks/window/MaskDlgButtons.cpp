/*
 * Installs one shared click handler for the mask's buttons, enables each existing button according
 * to its Tag, and forwards clicks while a handler is set.
 */
#include "masks/controls/MaskBtn.h"
#include "masks/window/MaskDlg.h"

void TfrmMaske::setButtonHandler(ButtonHandler handler, ButtonFilter serves)
{
    m_buttonHandler = std::move(handler);
    m_buttonServes = std::move(serves);
    for (TMaskBtn *button : findChildren<TMaskBtn *>())
        button->setEnabled(servesButton(button->Tag));
}

void TfrmMaske::maskButtonClicked(TMaskBtn &button)
{
    if (m_buttonHandler)
        m_buttonHandler(button);
}
