#pragma once
// The panel of Panel_n sections: a coloured area with a caption in its
// middle, raised or lowered bevels outside and inside, and an optional
// single-line border. It does not size itself to its content.

#include <QColor>
#include <QWidget>

namespace zk::masks {

class MaskPanel : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TPanel")
public:
    // Bevel edges: 0 none, 1 lowered, 2 raised, 3 space.
    enum Bevel { None = 0, Lowered = 1, Raised = 2, Space = 3 };

    explicit MaskPanel(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setBevels(int outer, int inner, int width);
    void setBorderStyle(int style, bool ctl3D); // 0 none, 1 single line
    int bevelOuter() const { return m_outer; }
    int bevelInner() const { return m_inner; }
    int borderStyle() const { return m_borderStyle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAlignMargin();
    QString m_caption;
    QColor m_color = Qt::black;
    int m_outer = 0;
    int m_inner = 0;
    int m_bevelWidth = 1;
    int m_borderStyle = 0;
    bool m_ctl3D = true;
};

} // namespace zk::masks
