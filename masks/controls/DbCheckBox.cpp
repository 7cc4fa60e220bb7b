/*
 * Shows a field of Boolean, number or text type as a check box and writes each accepted toggle at
 * once instead of waiting for the focus to leave. A toggle enters through nextCheckState, which
 * asks for edit state, flips the box and calls updateRecord; that leads to controlToData. The way
 * back is dataToControl, which has to read every form controlToData writes.
 */
#include "masks/controls/DbCheckBox.h"

#include "platform/text/Strings.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace zk::masks {

DbCheckBox::DbCheckBox(QWidget *parent)
    : DataWidget<QCheckBox>(parent)
{
    // The click event runs after the box (and its field) changed.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onClick)
            onClick(this);
    });
}

void DbCheckBox::setCaptionAlignment(int alignment)
{
    m_captionAlignment = alignment;
    // Right-to-left layout puts the box on the right and so the caption on its left. Value 2 keeps
    // the normal order and is centred in paintEvent.
    setLayoutDirection(alignment == 0 ? Qt::RightToLeft : Qt::LeftToRight);
    update();
}

void DbCheckBox::dataToControl()
{
    const DataSource *s = dataSource();
    if (!s || !s->isOpen())
        return; // without a record the box keeps the state it was given
    const int i = s->fieldIndex(dataField());
    if (i < 0)
        return;
    const QVariant v = s->value(i);
    bool on = false;
    // A null value leaves the box unchecked, so it looks the same as a stored false or 0.
    if (v.isValid() && !v.isNull()) {
        switch (s->field(i).type) {
        case FieldType::Boolean:
            on = v.toBool();
            break;
        case FieldType::Integer:
        case FieldType::LargeInt:
        case FieldType::AutoInc:
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::Bcd:
            // Any number but zero checks the box, so 1, -1 and 0.5 all do.
            on = v.toDouble() != 0;
            break;
        default:
            on = TextToBool(v.toString().trimmed());
            break;
        }
    }
    setChecked(on);
}

bool DbCheckBox::controlToData()
{
    // The source is not null here: updateRecord has checked it and its edit state before the call.
    DataSource *s = dataSource();
    const int i = s->fieldIndex(dataField());
    // Reported as success, as there is no field to write; otherwise the input would stay pending.
    if (i < 0)
        return true;
    switch (s->field(i).type) {
    case FieldType::Boolean:
        return s->setValue(dataField(), isChecked());
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        return s->setValue(dataField(), isChecked() ? 1 : 0);
    default:
        return s->setText(dataField(), isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

void DbCheckBox::nextCheckState()
{
    // Comes before the flip, because entering edit state may refill the box from the field and
    // undo it. When it is refused the box keeps its state.
    if (!beginChange())
        return;
    QCheckBox::nextCheckState();
    setPendingInput(true);
    // If the source refuses the value, it stays pending and is tried again when the focus leaves.
    updateRecord();
}

void DbCheckBox::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyPress(event))
        return;
    QCheckBox::keyPressEvent(event);
}

void DbCheckBox::paintEvent(QPaintEvent *event)
{
    if (m_captionAlignment != 2) {
        QCheckBox::paintEvent(event);
        return;
    }
    // Box and caption centred together in the control.
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QSize content = sizeHint();
    // A control 200 wide with content 80 wide starts drawing at 60. At a width of 50 the offset is
    // held at 0 and the rectangle cut to 50, so it stays inside the control.
    const int dx = qMax(0, (width() - content.width()) / 2);
    opt.rect = QRect(dx, 0, qMin(width(), content.width()), height());
    p.drawControl(QStyle::CE_CheckBox, opt);
}

} // namespace zk::masks
