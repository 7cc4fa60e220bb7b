#pragma once
// What every data-bound control of a mask shares: the binding to one field of
// a data source, the events the mask window hooks (enter, exit, key down and
// up, click, double click), the tag and help values the mask file stores on
// it, and the data-aware editing rules: the control shows the field's value
// whenever the record or the field changes; a change the user starts while
// the record is only browsed first puts the record into edit state (and is
// dropped when that is refused); pending input is written into the field
// when the control is left and before the record is posted.

#include "masks/data/DataSource.h"

#include <QPointer>
#include <QString>

#include <functional>

class QFocusEvent;
class QKeyEvent;
class QWidget;

namespace zk::masks {

class DataControl : public DataLink
{
public:
    explicit DataControl(QWidget *self);
    ~DataControl() override;
    DataControl(const DataControl &) = delete;
    DataControl &operator=(const DataControl &) = delete;

    QWidget *widget() const { return m_self; }
    DataSource *dataSource() const { return m_source; }
    QString dataField() const { return m_field; }
    void setDataBinding(DataSource *source, const QString &field);

    // The events of the control; an empty function is an unbound event.
    std::function<void(QWidget *)> onEnter;
    std::function<void(QWidget *)> onExit;
    std::function<void(QWidget *)> onClick;
    std::function<void(QWidget *)> onDblClick;
    // Returns true when it consumed the key.
    std::function<bool(QWidget *, int key, Qt::KeyboardModifiers)> onKeyDown;
    std::function<void(QWidget *, int key, Qt::KeyboardModifiers)> onKeyUp;

    int tag = 0;
    int helpContext = 0; // the required marker of field editors (Pflicht)
    QString helpKeyword;

    // The control itself refuses typing (the mask file's ReadOnly).
    bool controlReadOnly() const { return m_readOnly; }
    virtual void setControlReadOnly(bool readOnly);
    // The user may change the value: bound to an open source and an existing,
    // modifiable field, and the control is not read-only.
    bool canModify() const;

    // Characters the bound field takes: its column's declared size, 0 when
    // unbounded (or without a field).
    int fieldSize() const;

    bool hasPendingInput() const { return m_modified; }
    // Shows the field's current value again, dropping pending input.
    void refresh();
    bool updateRecord() override;

protected:
    virtual void dataToControl() = 0;
    // Writes pending input; false when the source refused it.
    virtual bool controlToData() { return true; }

    // A user change begins: true when the record is (now) in edit or insert
    // state and the field may be changed.
    bool beginChange();
    void setPendingInput(bool pending) { m_modified = pending; }
    bool filling() const { return m_filling; }

    // Helpers for the widget's event overrides.
    void handleFocusIn(QFocusEvent *event);
    void handleFocusOut(QFocusEvent *event);
    // True when onKeyDown consumed the key.
    bool handleKeyPress(QKeyEvent *event);
    void handleKeyRelease(QKeyEvent *event);
    // Keys that change the text of an editor (characters, deleting, pasting).
    static bool isEditingKey(QKeyEvent *event);

private:
    void connectSource();
    void disconnectSource();

    QWidget *m_self;
    QPointer<DataSource> m_source;
    QString m_field;
    QList<QMetaObject::Connection> m_connections;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_filling = false;
    bool m_focused = false;
};

} // namespace zk::masks
