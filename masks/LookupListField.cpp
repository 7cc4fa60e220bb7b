/*
 * Edits a data field through a combo box whose text can be typed freely. The data source fills the
 * edit text, typing marks it as pending, and controlToData() writes the current text back.
 */
#include "masks/LookupListField.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace zk::masks {

LookupListField::LookupListField(bool pickList, QWidget *parent)
    : QComboBox(parent)
    , DataControl(this)
    , m_pickList(pickList)
{
    setEditable(true);
    // Without this, Enter would add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!filling())
            setPendingInput(true);
    });
}

void LookupListField::dataToControl()
{
    const DataSource *s = dataSource();
    setEditText(s ? s->text(dataField()) : QString());
}

bool LookupListField::controlToData() { return dataSource()->setText(dataField(), currentText()); }

void LookupListField::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyPress(event))
        return;
    // A key that would edit is swallowed when beginChange() refuses the change.
    if (isEditingKey(event) && !beginChange()) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void LookupListField::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    handleFocusIn(event);
}

void LookupListField::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    handleFocusOut(event);
}

} // namespace zk::masks
