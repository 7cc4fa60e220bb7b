#pragma once
// The data label of DBLabel_n sections: shows a field's value, transparent,
// fixed in size; a double click reaches the mask window's handler.

#include "masks/controls/DataControl.h"

#include <QLabel>

namespace zk::masks {

class DbLabel : public QLabel, public DataControl
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TcxDBLabel")
public:
    explicit DbLabel(QWidget *parent = nullptr);

protected:
    void dataToControl() override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace zk::masks
