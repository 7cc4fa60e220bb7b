#pragma once
// What the text and date fields of a mask share: a line edit bound to a field
// that asks the data source before a change starts, hands keys, focus and
// double clicks to the data-control handling, and selects its whole text when
// it is entered.

#include "masks/controls/DataWidget.h"

#include <QLineEdit>

namespace zk::masks {

class DbLineEdit : public DataWidget<QLineEdit>
{
    Q_OBJECT
public:
    explicit DbLineEdit(QWidget *parent = nullptr);

    void setControlReadOnly(bool readOnly) override;

protected:
    // A key the field itself acts on before the line edit sees it (the date
    // field's drop-down); true when it was used.
    virtual bool fieldKey(QKeyEvent *event);
    // After the user edited the text, before the input counts as pending.
    virtual void textEditedByUser() {}

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace zk::masks
