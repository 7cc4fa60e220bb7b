#pragma once
// A Qt widget bound to a field: the widget, its data-control part, and the
// focus handling every field control shares (entering and leaving the field
// reach the mask's enter and exit handlers; leaving writes the input back).

#include "masks/controls/DataControl.h"

#include <QFocusEvent>
#include <QWidget>

namespace zk::masks {

template<typename Widget>
class DataWidget : public Widget, public DataControl
{
public:
    explicit DataWidget(QWidget *parent = nullptr)
        : Widget(parent)
        , DataControl(this)
    {
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        Widget::focusInEvent(event);
        handleFocusIn(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        Widget::focusOutEvent(event);
        handleFocusOut(event);
    }
};

} // namespace zk::masks
