/*
 * Adds an edit mask and a letter case to the bound line edit. With a mask the stored value is
 * derived from the displayed text; without one it is the text itself.
 */
#include "masks/controls/DbMaskEdit.h"

namespace zk::masks {

DbMaskEdit::DbMaskEdit(QWidget *parent)
    : DbLineEdit(parent)
{
}

// The refresh comes last so that the field's value is shown again under the new mask.
void DbMaskEdit::setEditMask(const QString &mask)
{
    m_maskText = mask;
    m_mask = convertEditMask(mask);
    setInputMask(m_mask.qtMask);
    refresh();
}

void DbMaskEdit::setCharCase(int charCase) { m_charCase = charCase; }

QString DbMaskEdit::valueText() const
{
    return m_mask.isEmpty() ? text() : m_mask.valueFromDisplay(displayText());
}

void DbMaskEdit::dataToControl()
{
    const DataSource *s = dataSource();
    // No more characters than the column holds (an edit mask sets its own).
    if (m_mask.isEmpty())
        setMaxLength(fieldSize() > 0 ? fieldSize() : 32767);
    // The length limit must be set before this, since setText() cuts to it.
    setText(s ? s->text(dataField()) : QString());
    setCursorPosition(0);
}

bool DbMaskEdit::controlToData()
{
    return dataSource()->setText(dataField(), valueText());
}

void DbMaskEdit::textEditedByUser()
{
    if (m_charCase == 1 || m_charCase == 2) {
        const QString t = text();
        const QString c = m_charCase == 1 ? t.toUpper() : t.toLower();
        if (c != t) {
            // setText() moves the cursor to the end, so its position is put back. It emits no
            // textEdited, so this does not call itself.
            const int pos = cursorPosition();
            setText(c);
            setCursorPosition(pos);
        }
    }
}

} // namespace zk::masks
