/*
 * Paints a push button whose glyph and caption stand where its Margin and Layout put them. A
 * button without an icon is left entirely to the style; otherwise paintEvent draws the bare face,
 * asks placeGlyph for two rectangles inside the style's contents area and draws icon and text into
 * them. placeGlyph is plain arithmetic on sizes and needs no widget.
 */
#include "masks/controls/MaskBtn.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

TMaskBtn::TMaskBtn(QWidget *parent)
    : QPushButton(parent)
{
    // In a dialog a push button is auto-default, and Enter could then trigger its command.
    setAutoDefault(false);
}

void TMaskBtn::paintEvent(QPaintEvent *event)
{
    // Without a glyph there is nothing to place: the caption sits where the
    // style puts it.
    if (icon().isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    const QIcon glyph = option.icon;
    // The face alone; glyph and caption are placed by the button's own settings.
    option.text.clear();
    // With text and icon both empty the style draws neither, so they do not appear twice; the
    // copies taken above are what gets drawn later.
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect face = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSize textSize = caption.isEmpty() ? QSize() : option.fontMetrics.size(Qt::TextShowMnemonic, caption);
    const zk::masks::GlyphPlacement at = zk::masks::placeGlyph(face, option.iconSize, textSize, Margin, Layout);
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : underMouse() ? QIcon::Active : QIcon::Normal;
    // a pressed face moves its contents as the style says
    const QPoint shift = isDown() ? QPoint(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this))
                                  : QPoint();
    glyph.paint(&p, at.glyph.translated(shift), Qt::AlignCenter, mode, isChecked() ? QIcon::On : QIcon::Off);
    if (!caption.isEmpty())
        style()->drawItemText(&p, at.text.translated(shift), Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                              isEnabled(), caption, QPalette::ButtonText);
}

namespace zk::masks {

GlyphPlacement placeGlyph(const QRect &face, QSize glyph, QSize text, int margin, int layout, int spacing)
{
    const bool across = layout == 0 || layout == 1; // glyph and caption side by side
    // With nothing on one side there is nothing to space.
    if (text.isEmpty() || glyph.isEmpty())
        spacing = 0;
    const int room = across ? face.width() : face.height();
    const int used = across ? glyph.width() + spacing + text.width() : glyph.height() + spacing + text.height();
    // A face 100 wide with glyph 16, spacing 4 and caption 40 uses 60, which leaves an edge of 20:
    // glyph at 20, caption at 40. An empty caption arrives as QSize(), width -1, so used is 15 and
    // the edge 42, still the centre for the glyph. Content larger than the face gives a negative
    // edge and spills over both sides.
    const int edge = margin < 0 ? (room - used) / 2 : margin;

    GlyphPlacement out;
    out.glyph.setSize(glyph);
    out.text.setSize(text);
    if (across) {
        const int glyphTop = face.top() + (face.height() - glyph.height() + 1) / 2;
        const int textTop = face.top() + (face.height() - text.height() + 1) / 2;
        if (layout == 1 && margin >= 0) {
            // QRect::right() is left + width - 1, hence the + 1. With a face from 0 to 99, margin
            // 5 and glyph 16 the glyph starts at 79, and a caption 40 wide starts at 35.
            const int glyphLeft = face.right() + 1 - edge - glyph.width();
            out.glyph.moveTo(glyphLeft, glyphTop);
            out.text.moveTo(glyphLeft - spacing - text.width(), textTop);
        } else if (layout == 1) {
            // centred, the caption first
            out.text.moveTo(face.left() + edge, textTop);
            out.glyph.moveTo(face.left() + edge + text.width() + spacing, glyphTop);
        } else {
            out.glyph.moveTo(face.left() + edge, glyphTop);
            out.text.moveTo(face.left() + edge + glyph.width() + spacing, textTop);
        }
    } else {
        const int glyphLeft = face.left() + (face.width() - glyph.width() + 1) / 2;
        const int textLeft = face.left() + (face.width() - text.width() + 1) / 2;
        if (layout == 3 && margin >= 0) {
            const int glyphTop = face.bottom() + 1 - edge - glyph.height();
            out.glyph.moveTo(glyphLeft, glyphTop);
            out.text.moveTo(textLeft, glyphTop - spacing - text.height());
        } else if (layout == 3) {
            out.text.moveTo(textLeft, face.top() + edge);
            out.glyph.moveTo(glyphLeft, face.top() + edge + text.height() + spacing);
        } else {
            out.glyph.moveTo(glyphLeft, face.top() + edge);
            out.text.moveTo(textLeft, face.top() + edge + glyph.height() + spacing);
        }
    }
    return out;
}

} // namespace zk::masks
