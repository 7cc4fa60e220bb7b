/*
 * Shows the bound field's text in a label, empty without a data source, and passes double clicks
 * to onDblClick.
 */
#include "masks/controls/DbLabel.h"

namespace zk::masks {

DbLabel::DbLabel(QWidget *parent)
    : QLabel(parent)
    , DataControl(this)
{
    // Keeps Qt from rendering a value that looks like markup.
    setTextFormat(Qt::PlainText);
}

void DbLabel::dataToControl()
{
    const DataSource *s = dataSource();
    setText(s ? s->text(dataField()) : QString());
}

void DbLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    if (onDblClick)
        onDblClick(this);
}

} // namespace zk::masks
