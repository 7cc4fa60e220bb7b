#include "masks/controls/DbLineEdit.h"

#include <QKeyEvent>
#include <QTimer>

namespace zk::masks {

DbLineEdit::DbLineEdit(QWidget *parent)
    : DataWidget<QLineEdit>(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (filling())
            return;
        textEditedByUser();
        setPendingInput(true);
    });
}

void DbLineEdit::setControlReadOnly(bool readOnly)
{
    DataControl::setControlReadOnly(readOnly);
    setReadOnly(readOnly);
}

bool DbLineEdit::fieldKey(QKeyEvent *)
{
    return false;
}

void DbLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyPress(event) || fieldKey(event))
        return;
    // A record that cannot be changed swallows the key.
    if (isEditingKey(event) && !beginChange()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DbLineEdit::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    handleKeyRelease(event);
}

void DbLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!beginChange())
        return;
    QLineEdit::inputMethodEvent(event);
}

void DbLineEdit::focusInEvent(QFocusEvent *event)
{
    DataWidget::focusInEvent(event);
    // The whole text is selected when the field is entered, not when its own
    // drop-down gives the focus back.
    if (event->reason() != Qt::PopupFocusReason)
        QTimer::singleShot(0, this, [this] { selectAll(); });
}

void DbLineEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (onDblClick)
        onDblClick(this);
}

} // namespace zk::masks
