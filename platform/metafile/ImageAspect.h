#pragma once
// `TImageAspect`: a picture control that draws its picture stretched into the
// largest centred rectangle of the picture's aspect ratio. It holds either a
// metafile or a raster picture.

#include "platform/metafile/Metafile.h"

#include <QImage>
#include <QRect>
#include <QWidget>

namespace zk::metafile {

// The largest rectangle of the picture's aspect centred in the control; the
// side that does not fill is truncated, and the free space halved downwards.
QRect aspectRect(QSize control, QSize picture);

class TImageAspect : public QWidget
{
    Q_OBJECT
public:
    explicit TImageAspect(QWidget *parent = nullptr);

    // The picture; with AutoSize on the control takes its size.
    void setPicture(const Metafile &picture);
    void setPicture(const QImage &picture);
    void clearPicture();
    bool hasPicture() const { return !m_metafile.isNull() || !m_image.isNull(); }
    const Metafile &metafile() const { return m_metafile; }
    QImage image() const { return m_image; }
    QSize pictureSize() const;

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    QSize sizeHint() const override;

signals:
    void clicked();
    void entered(); // OnEnter: the mouse came over the control
    void left();    // OnExit

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Metafile m_metafile;
    QImage m_image;
    bool m_autoSize = true;
};

} // namespace zk::metafile
