#pragma once
// The picture of Image_n sections: the picture file stretched to the control
// keeping its proportions, centred, drawn over what lies behind it.

#include <QImage>
#include <QWidget>

namespace zk::masks {

class MaskImage : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TImage")
public:
    explicit MaskImage(QWidget *parent = nullptr);
    // Loads the picture; false (and an empty picture) when it cannot be read.
    bool load(const QString &fileName);
    const QImage &image() const { return m_image; }
    // Where the picture is drawn within the control.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

} // namespace zk::masks
