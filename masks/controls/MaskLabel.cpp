/*
 * Shows a caption as plain text without its accelerator marks and keeps the raw caption for
 * reading back. adjustBounds relies on the text, wrap and alignment already set, so it comes last.
 */
#include "masks/controls/MaskLabel.h"

#include "masks/definition/MaskText.h"

namespace zk::masks {

MaskLabel::MaskLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void MaskLabel::setCaption(const QString &caption)
{
    m_caption = caption;
    setText(withoutAccelerators(caption));
}

void MaskLabel::setTextLayout(int alignment, int layout)
{
    m_alignment = alignment;
    Qt::Alignment a = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    a |= layout == 1 ? Qt::AlignVCenter : layout == 2 ? Qt::AlignBottom : Qt::AlignTop;
    setAlignment(a);
}

void MaskLabel::setWrap(bool wrap) { setWordWrap(wrap); }

void MaskLabel::adjustBounds()
{
    if (wordWrap())
        return;
    const QSize hint = sizeHint();
    // Taken before the resize: x 10 and width 100 give 110, so a hint of 40 moves the label to 70.
    const int right = x() + width();
    resize(hint);
    if (m_alignment == 1)
        move(right - hint.width(), y());
}

} // namespace zk::masks
