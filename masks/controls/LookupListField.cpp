/*
 * Binds an editable combo box to a field. Typed text is adjusted to the letter case and becomes
 * pending, while pick() takes a value from a drop-down and calls updateRecord() at once. If
 * openPopup is set, it replaces the combo box's own list.
 */
#include "masks/controls/LookupListField.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace zk::masks {

LookupListField::LookupListField(bool pickList, QWidget *parent)
    : DataWidget<QComboBox>(parent)
    , m_pickList(pickList)
{
    setEditable(true);
    // Without this, Return would add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_charCase == 1 || m_charCase == 2) {
            const QString c = m_charCase == 1 ? text.toUpper() : text.toLower();
            if (c != text) {
                // Replacing the text moves the cursor to the end, so its position is restored.
                const int pos = lineEdit()->cursorPosition();
                lineEdit()->setText(c);
                lineEdit()->setCursorPosition(pos);
            }
        }
        if (!filling())
            setPendingInput(true);
    });
}

void LookupListField::dataToControl()
{
    const DataSource *s = dataSource();
    setEditText(s ? s->text(dataField()) : QString());
}

bool LookupListField::pick(const QString &text)
{
    // A read-only pick list refuses typing, not a choice from its list.
    const bool readOnly = controlReadOnly();
    // The lock is lifted until updateRecord() is done and restored even when the change is
    // refused, so the code between must not return early.
    if (readOnly)
        setControlReadOnly(false);
    bool ok = dataSource() && beginChange();
    if (ok) {
        setEditText(text);
        setPendingInput(true);
        ok = updateRecord();
    }
    if (readOnly)
        setControlReadOnly(true);
    return ok;
}

void LookupListField::showPopup()
{
    if (openPopup)
        openPopup();
    else
        QComboBox::showPopup();
}

bool LookupListField::controlToData() { return dataSource()->setText(dataField(), currentText()); }

void LookupListField::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyPress(event))
        return;
    // A refused key is accepted, so it does not travel on to the parent.
    if (isEditingKey(event) && !beginChange()) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace zk::masks
