/*
 * Shows a picture file scaled to fit; load fills the image, and each repaint works out its place
 * from the current size, so resizing needs no extra step.
 */
#include "masks/controls/MaskImage.h"

#include <QImageReader>
#include <QPainter>

namespace zk::masks {

MaskImage::MaskImage(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool MaskImage::load(const QString &fileName)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    m_image = reader.read();
    update();
    return !m_image.isNull();
}

QRect MaskImage::pictureRect() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    // A 200 x 100 picture in a 100 x 100 control becomes 100 x 50 at (0, 25).
    const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
}

void MaskImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(pictureRect(), m_image);
}

} // namespace zk::masks
