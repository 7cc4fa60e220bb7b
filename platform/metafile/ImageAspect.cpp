/*
 * Shows one picture in a widget, fitted without distortion and centred. The picture is held either
 * as a metafile or as a raster image: setting one empties the other, so painting and size queries
 * test the metafile first and fall back to the image. While auto size is on, the widget takes the
 * picture's own size, and a resize to another size ends that mode.
 */
#include "platform/metafile/ImageAspect.h"

#include <QMouseEvent>
#include <QPainter>

namespace zk::metafile {

// The smaller of the two scales decides. A 40x40 picture in a 100x50 control gives sx 2.5 and sy
// 1.25, so the height fills, a becomes 50 and the result is 50x50 at x = 25.
QRect aspectRect(QSize control, QSize picture)
{
    if (picture.isEmpty() || control.isEmpty())
        return {};
    const double sx = double(control.width()) / picture.width();
    const double sy = double(control.height()) / picture.height();
    if (sx > sy) {
        const int a = int(picture.width() * sy);
        return QRect((control.width() - a) / 2, 0, a, control.height());
    }
    const int a = int(picture.height() * sx);
    return QRect(0, (control.height() - a) / 2, control.width(), a);
}

TImageAspect::TImageAspect(QWidget *parent)
    : QWidget(parent)
{
    resize(32, 32);
}

QSize TImageAspect::pictureSize() const
{
    if (!m_metafile.isNull())
        return m_metafile.size();
    return m_image.size();
}

void TImageAspect::setPicture(const Metafile &picture)
{
    m_metafile = picture;
    m_image = QImage();
    if (m_autoSize && hasPicture())
        resize(pictureSize());
    update();
}

void TImageAspect::setPicture(const QImage &picture)
{
    m_image = picture;
    m_metafile = Metafile();
    if (m_autoSize && hasPicture())
        resize(pictureSize());
    update();
}

void TImageAspect::clearPicture()
{
    m_image = QImage();
    m_metafile = Metafile();
    update();
}

void TImageAspect::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on && hasPicture())
        resize(pictureSize());
    update();
}

QSize TImageAspect::sizeHint() const
{
    return hasPicture() ? pictureSize() : QSize(32, 32);
}

void TImageAspect::paintEvent(QPaintEvent *)
{
    if (!hasPicture())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect target = aspectRect(size(), pictureSize());
    if (!m_metafile.isNull())
        m_metafile.paint(p, target);
    else
        p.drawImage(target, m_image);
}

void TImageAspect::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The new picture is stored before resize() is called, so the control's own resizing arrives
    // here with equal sizes and keeps auto size on.
    if (m_autoSize && hasPicture() && size() != pictureSize())
        m_autoSize = false;
    update();
}

void TImageAspect::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the control is no click, even if the press was inside.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void TImageAspect::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit entered();
}

void TImageAspect::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit left();
}

} // namespace zk::metafile
