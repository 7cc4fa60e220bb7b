#pragma once
// The shape of Shape_n sections: rectangle, square, rounded rectangle or
// square, ellipse or circle, filled and outlined.

#include <QColor>
#include <QWidget>

namespace zk::masks {

class MaskShape : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TShape")
public:
    // 0 rectangle, 1 square, 2 rounded rectangle, 3 rounded square, 4 ellipse, 5 circle.
    explicit MaskShape(int kind, QWidget *parent = nullptr);
    int kind() const { return m_kind; }
    void setColors(const QColor &fill, const QColor &outline);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_kind;
    QColor m_fill = Qt::white;
    QColor m_outline = Qt::black;
};

} // namespace zk::masks
