#pragma once
// The text label of Label_n sections: transparent; without word wrap it sizes
// itself to its caption (a right-aligned label keeps its right edge).

#include <QLabel>

namespace zk::masks {

class MaskLabel : public QLabel
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TLabel")
public:
    explicit MaskLabel(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    // Text alignment 0 left, 1 right, 2 centred; vertical layout 0 top,
    // 1 centre, 2 bottom.
    void setTextLayout(int alignment, int layout);
    void setWrap(bool wrap);
    // Sizes the label to its caption when it does not wrap.
    void adjustBounds();

private:
    QString m_caption;
    int m_alignment = 0;
};

} // namespace zk::masks
