/*
 * Edits one data field as a line of text, with an optional input mask and forced upper or lower
 * case. dataToControl() fills it from the data source; keys that would edit must first pass
 * beginChange(), after which onTextEdited() marks the input as pending, and controlToData() writes
 * it back.
 */
#include "masks/DbMaskEdit.h"

#include <QKeyEvent>
#include <QTimer>

namespace zk::masks {

DbMaskEdit::DbMaskEdit(QWidget *parent)
    : QLineEdit(parent)
    , DataControl(this)
{
    connect(this, &QLineEdit::textEdited, this, &DbMaskEdit::onTextEdited);
}

void DbMaskEdit::setEditMask(const QString &mask)
{
    m_maskText = mask;
    m_mask = convertEditMask(mask);
    setInputMask(m_mask.qtMask);
    refresh();
}

void DbMaskEdit::setCharCase(int charCase) { m_charCase = charCase; }

void DbMaskEdit::setControlReadOnly(bool readOnly)
{
    DataControl::setControlReadOnly(readOnly);
    setReadOnly(readOnly);
}

QString DbMaskEdit::valueText() const
{
    // With a mask the value is derived from the displayed text, otherwise the text is taken as
    // typed.
    return m_mask.isEmpty() ? text() : m_mask.valueFromDisplay(displayText());
}

void DbMaskEdit::dataToControl()
{
    const DataSource *s = dataSource();
    // No more characters than the column holds (an edit mask sets its own).
    if (m_mask.isEmpty())
        setMaxLength(fieldSize() > 0 ? fieldSize() : 32767);
    // Has to follow setMaxLength(), because QLineEdit cuts new text to the limit in force.
    setText(s ? s->text(dataField()) : QString());
    setCursorPosition(0);
}

bool DbMaskEdit::controlToData()
{
    return dataSource()->setText(dataField(), valueText());
}

void DbMaskEdit::onTextEdited()
{
    if (filling())
        return;
    // 1 forces upper case, 2 lower case; other values leave the text alone.
    if (m_charCase == 1 || m_charCase == 2) {
        const QString t = text();
        const QString c = m_charCase == 1 ? t.toUpper() : t.toLower();
        if (c != t) {
            const int pos = cursorPosition();
            // setText() does not emit textEdited, so this cannot call itself again, but it moves
            // the cursor, which is put back.
            setText(c);
            setCursorPosition(pos);
        }
    }
    setPendingInput(true);
}

void DbMaskEdit::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyPress(event))
        return;
    // A refused change swallows the key.
    if (isEditingKey(event) && !beginChange()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DbMaskEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!beginChange())
        return;
    QLineEdit::inputMethodEvent(event);
}

void DbMaskEdit::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    handleKeyRelease(event);
}

void DbMaskEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The whole text is selected when the editor is entered.
    if (event->reason() != Qt::PopupFocusReason)
        QTimer::singleShot(0, this, [this] { selectAll(); });
    handleFocusIn(event);
}

void DbMaskEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    handleFocusOut(event);
}

void DbMaskEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (onDblClick)
        onDblClick(this);
}

} // namespace zk::masks
