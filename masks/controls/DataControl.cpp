/*
 * Moves values between one field of a data source and a widget, in both directions. Signals of the
 * source lead to refresh, which has the subclass fill the widget; a user's change goes through
 * beginChange, is marked as pending and reaches the field in updateRecord through the subclass's
 * controlToData. The pending, filling and focus flags keep the two directions apart, so a fill is
 * not taken for input and enter and exit events stay paired.
 */
#include "masks/controls/DataControl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace zk::masks {

DataControl::DataControl(QWidget *self)
    : m_self(self)
{
}

DataControl::~DataControl()
{
    // The source holds a plain link to this object, which must go before the object does. A source
    // destroyed earlier has already cleared the QPointer, and removeLink is skipped.
    disconnectSource();
}

void DataControl::setDataBinding(DataSource *source, const QString &field)
{
    // Must run while m_source still names the old source, or the link would stay there. Pending
    // input for the old field is not written; the refresh below drops it.
    disconnectSource();
    m_source = source;
    m_field = field;
    connectSource();
    refresh();
}

void DataControl::connectSource()
{
    if (!m_source)
        return;
    m_source->addLink(this);
    m_connections << QObject::connect(m_source, &DataSource::dataChanged, m_self, [this](const QString &field) {
        // An empty name stands for the whole record. Otherwise case is ignored: a change of "NAME"
        // refreshes a control bound to "Name".
        if (field.isEmpty() || field.compare(m_field, Qt::CaseInsensitive) == 0)
            refresh();
    });
    m_connections << QObject::connect(m_source, &DataSource::fieldsChanged, m_self, [this] { refresh(); });
    m_connections << QObject::connect(m_source, &DataSource::stateChanged, m_self, [this](DataState state) {
        // Leaving edit state (post or cancel) ends any pending input.
        if (state == DataState::Browse || state == DataState::Inactive)
            refresh();
    });
}

void DataControl::disconnectSource()
{
    for (const auto &c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    if (m_source)
        m_source->removeLink(this);
}

void DataControl::setControlReadOnly(bool readOnly) { m_readOnly = readOnly; }

bool DataControl::canModify() const
{
    if (m_readOnly || !m_source || !m_source->isOpen())
        return false;
    const int i = m_source->fieldIndex(m_field);
    return i >= 0 && !m_source->field(i).readOnly;
}

int DataControl::fieldSize() const
{
    const int i = m_source ? m_source->fieldIndex(m_field) : -1;
    return i >= 0 && m_source->field(i).type == FieldType::String ? m_source->field(i).size : 0;
}

void DataControl::refresh()
{
    // Widgets may emit change signals while they are filled; handlers test this flag to ignore
    // them. The pending mark is cleared last, so one set during the fill does not survive.
    m_filling = true;
    dataToControl();
    m_filling = false;
    m_modified = false;
}

bool DataControl::updateRecord()
{
    if (!m_modified)
        return true;
    // Outside edit state there is nothing to write into: the input is given up and reported as
    // success. A write the source refuses keeps the mark instead, so the next call tries again.
    if (!m_source || !m_source->isEditing()) {
        m_modified = false;
        return true;
    }
    const bool ok = controlToData();
    if (ok)
        m_modified = false;
    return ok;
}

bool DataControl::beginChange()
{
    if (!canModify())
        return false;
    if (m_source->isEditing())
        return true;
    // edit() may show the record again (the engine re-reads it); the key that
    // started the change is applied afterwards.
    return m_source->edit();
}

void DataControl::handleFocusIn(QFocusEvent *event)
{
    // After a drop-down or a switch to another window m_focused is still set, because
    // handleFocusOut ignored that loss; coming back therefore raises no second enter event.
    if (event->reason() == Qt::PopupFocusReason || m_focused)
        return;
    m_focused = true;
    if (onEnter)
        onEnter(m_self);
}

void DataControl::handleFocusOut(QFocusEvent *event)
{
    // A drop-down taking the focus is no exit; neither is the window losing it.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (!m_focused)
        return;
    m_focused = false;
    // Written before onExit, so the exit handler finds the new value in the field. A refusal does
    // not hold the focus; the input stays pending.
    updateRecord();
    if (onExit)
        onExit(m_self);
}

bool DataControl::handleKeyPress(QKeyEvent *event)
{
    if (onKeyDown && onKeyDown(m_self, event->key(), event->modifiers())) {
        event->accept();
        return true;
    }
    return false;
}

void DataControl::handleKeyRelease(QKeyEvent *event)
{
    if (onKeyUp)
        onKeyUp(m_self, event->key(), event->modifiers());
}

bool DataControl::isEditingKey(QKeyEvent *event)
{
    // Shortcuts are tested before the modifiers, since most of them hold Ctrl: Ctrl+V is true
    // here, Ctrl+C ends as false at the modifier test. A plain "a" is true, while Tab is false
    // because its text is not printable.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteStartOfWord)
        || event->matches(QKeySequence::DeleteEndOfWord))
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = event->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

} // namespace zk::masks
