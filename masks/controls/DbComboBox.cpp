/*
 * Binds an editable combo box to a field, either with free text or restricted to its list. The box
 * stays editable in both cases so that it can show a stored value the list lacks; for a fixed list
 * the line edit is locked and keyPressEvent does the choosing through typeAhead. Keys and the
 * drop-down first ask beginChange for edit state, then mark the input as pending, and updateRecord
 * writes the shown text later.
 */
#include "masks/controls/DbComboBox.h"

#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

namespace zk::masks {

DbComboBox::DbComboBox(QWidget *parent)
    : DataWidget<QComboBox>(parent)
{
    // Must come first: a combo box has a line edit, used by the connections and by setFixedList
    // below, only while it is editable.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(15);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!filling())
            setPendingInput(true);
    });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (!filling())
            setPendingInput(true);
    });
    setFixedList(true);
}

void DbComboBox::setFixedList(bool fixed)
{
    m_fixedList = fixed;
    lineEdit()->setReadOnly(fixed || controlReadOnly());
    if (completer()) {
        completer()->setCaseSensitivity(Qt::CaseInsensitive);
        completer()->setCompletionMode(QCompleter::PopupCompletion);
    }
}

void DbComboBox::setControlReadOnly(bool readOnly)
{
    DataControl::setControlReadOnly(readOnly);
    // Works out the line edit's lock again from both conditions, so that lifting read-only does
    // not open a fixed list to typing.
    setFixedList(m_fixedList);
}

void DbComboBox::dataToControl()
{
    const DataSource *s = dataSource();
    const QString value = s ? s->text(dataField()) : QString();
    // Set before the text, or a limit left from a shorter field would cut the new value. Size 0
    // means unbounded and gives 32767.
    if (lineEdit())
        lineEdit()->setMaxLength(fieldSize() > 0 ? fieldSize() : 32767);
    // The match ignores case: a stored "stahl" selects the item "Stahl", and setEditText then puts
    // the stored spelling back. Without a match the index is -1.
    const int i = findText(value, Qt::MatchFixedString);
    setCurrentIndex(i);
    // A value that is not in the list is still shown as it is stored.
    setEditText(value);
}

bool DbComboBox::controlToData()
{
    return dataSource()->setText(dataField(), currentText());
}

void DbComboBox::showPopup()
{
    // The list opens only once the record is in edit state, so a choice made in it can be written.
    if (!beginChange())
        return;
    QComboBox::showPopup();
}

void DbComboBox::typeAhead(const QString &text)
{
    // Keys typed in quick succession form one prefix; a longer pause starts a new one. With
    // "Stahl" and "Stein" in the list, "s" and "t" select "Stahl" and a following "e" selects
    // "Stein". Without a match the selection stays.
    if (!m_typedTimer.isValid() || m_typedTimer.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_typedTimer.restart();
    m_typed += text;
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(m_typed, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            setPendingInput(true);
            return;
        }
    }
}

void DbComboBox::keyPressEvent(QKeyEvent *event)
{
    // The combo box has the focus and hands keys to its line edit itself.
    if (handleKeyPress(event))
        return;
    const bool listKey = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down
                         || event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (isEditingKey(event) || listKey) {
        if (!beginChange()) {
            // The refused key is accepted all the same, so that it does not travel on to the
            // parent widget.
            event->accept();
            return;
        }
        // The locked line edit would ignore these keys, so they are handled here: Backspace and
        // Delete empty the value, others search the list. Arrow and page keys go on to QComboBox,
        // whose activated signal marks the input.
        if (m_fixedList && !listKey) {
            if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
                setCurrentIndex(-1);
                setEditText(QString());
            } else {
                typeAhead(event->text());
            }
            // Setting the index or text from code emits neither textEdited nor activated, so the
            // mark has to be set by hand.
            setPendingInput(true);
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void DbComboBox::keyReleaseEvent(QKeyEvent *event)
{
    QComboBox::keyReleaseEvent(event);
    handleKeyRelease(event);
}

} // namespace zk::masks
