#pragma once
// The bevel of Bevel_n sections: a lowered box, frame or line.

#include <QWidget>

namespace zk::masks {

class MaskBevel : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TBevel")
public:
    // 0 box, 1 frame, 2 top line, 3 bottom line, 4 left line, 5 right line, 6 spacer.
    explicit MaskBevel(int shape, QWidget *parent = nullptr);
    int shape() const { return m_shape; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_shape;
};

} // namespace zk::masks
