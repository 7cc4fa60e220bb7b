#pragma once

#include <QListWidget>

// A list box whose items are reordered by dragging one onto another (the
// dragged item takes the place of the item under the mouse) and that accepts
// the selected items of a partner list dropped onto it. It reports what moved
// so the owner can store the new order.
class ReorderList : public QListWidget
{
    Q_OBJECT
public:
    explicit ReorderList(QWidget *parent = nullptr);

    // Lists whose items may be dropped here (moved to the end of this list).
    void addPartner(QListWidget *partner) { m_partners.append(partner); }
    void setReorderEnabled(bool on) { m_reorder = on; }

signals:
    void itemMoved(int from, int to);
    void itemsReceived(QListWidget *from);
    void deletePressed();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool accepts(QObject *source) const;

    QList<QListWidget *> m_partners;
    bool m_reorder = true;
};
