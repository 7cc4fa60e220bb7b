/*
 * Edits a field's RTF in a text edit. dataToControl() loads the field into the document and
 * controlToData() writes the document back as RTF. Keys, input methods and pasted content each ask
 * beginChange() before they alter the text. If loading fails, m_unreadable locks the control and
 * keeps the error message shown in it from being stored.
 */
#include "masks/controls/DbRichEdit.h"

#include "platform/rtf/Rtf.h"

#include <QKeyEvent>
#include <QTextBlock>

namespace zk::masks {

DbRichEdit::DbRichEdit(QWidget *parent)
    : DataWidget<QTextEdit>(parent)
{
    setAcceptRichText(true);
    setScrollBars(0);
    // textChanged also fires when the program sets the text, so filling() must keep a load from
    // counting as user input.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!filling())
            setPendingInput(true);
    });
}

void DbRichEdit::setScrollBars(int scrollBars)
{
    // The wrap mode follows the horizontal bar: 3 shows both bars and turns wrapping off, 2 shows
    // only the vertical bar and wraps at the widget's width.
    setHorizontalScrollBarPolicy(scrollBars == 1 || scrollBars == 3 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(scrollBars == 2 || scrollBars == 3 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Without a horizontal scroll bar long lines wrap.
    setLineWrapMode(scrollBars == 1 || scrollBars == 3 ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
}

void DbRichEdit::setControlReadOnly(bool readOnly)
{
    DataControl::setControlReadOnly(readOnly);
    // Lifting read-only does not unlock a memo whose text failed to load.
    setReadOnly(readOnly || m_unreadable);
}

// Lines are text blocks here, so a long paragraph wrapped over several rows counts as one.
int DbRichEdit::caretLine() const { return textCursor().blockNumber(); }

QString DbRichEdit::lineText(int line) const
{
    const QTextBlock b = document()->findBlockByNumber(line);
    return b.isValid() ? b.text() : QString();
}

void DbRichEdit::dataToControl()
{
    const DataSource *s = dataSource();
    const QString value = s ? s->text(dataField()) : QString();
    QString error;
    m_unreadable = !zk::rtf::loadMemo(value, document(), &error);
    // The message replaces whatever the failed load left in the document.
    if (m_unreadable)
        document()->setPlainText(QStringLiteral("Feld %1: %2").arg(dataField(), error));
    setReadOnly(controlReadOnly() || m_unreadable);
    document()->setModified(false);
}

bool DbRichEdit::controlToData()
{
    if (m_unreadable)
        return true; // the stored text stays as it is
    // An empty document is stored as an empty string, because its RTF form would not be empty.
    if (document()->isEmpty())
        return dataSource()->setText(dataField(), QString());
    return dataSource()->setText(dataField(), zk::rtf::writeRtf(*document()));
}

void DbRichEdit::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyPress(event))
        return;
    // Return, Enter and Tab insert text in a memo, so they are tested in addition to
    // isEditingKey().
    const bool editing = isEditingKey(event) || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                         || event->key() == Qt::Key_Tab;
    if (editing && !beginChange()) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void DbRichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!beginChange())
        return;
    QTextEdit::inputMethodEvent(event);
}

// Paste and drop arrive here, so this check also covers changes made without a key press.
void DbRichEdit::insertFromMimeData(const QMimeData *source)
{
    if (!beginChange())
        return;
    QTextEdit::insertFromMimeData(source);
}

void DbRichEdit::keyReleaseEvent(QKeyEvent *event)
{
    QTextEdit::keyReleaseEvent(event);
    handleKeyRelease(event);
}

// The base class runs first, so a handler that calls caretLine() sees where the click put the
// caret.
void DbRichEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (onClick)
        onClick(this);
}

void DbRichEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTextEdit::mouseDoubleClickEvent(event);
    if (onDblClick)
        onDblClick(this);
}

} // namespace zk::masks
