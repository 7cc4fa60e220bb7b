#pragma once
// The slide page of the viewers: one cell per file of the mask's records, in
// rows of N, each a raised frame with the file's picture fitted into it and,
// where the viewer prints slides, a check box captioned with the file name.
// Cells are drawn, not made of child widgets, so a page of hundreds of
// records appears at once; pictures arrive later (setPicture) and fill in.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

namespace zk::viewers {

struct Slide
{
    QString path;
    qint64 key = 0; // the record's ZKID
    QImage picture; // null until drawn
    bool checked = true;
    bool failed = false; // the file could not be drawn
};

// Cell width W = scroll width / N (rounded), height H = (W - 6) / 1.4 (rounded);
// cell i starts at x = (i mod N) * (W - 6), y = (i div N) * H.
struct SlideGeometry
{
    int perRow = 4;
    int width = 0;  // W
    int height = 0; // H

    static SlideGeometry of(int scrollWidth, int perRow);
    QRect frameRect(int index) const;   // W - 5 by H + 1
    QRect pictureRect(int index) const; // 2 pixels inside: W - 9 by H - 3
    int contentHeight(int count) const;
};

class SlideGrid : public QWidget
{
    Q_OBJECT
public:
    explicit SlideGrid(QWidget *parent = nullptr);

    void setGeometryOfSlides(const SlideGeometry &geometry);
    const SlideGeometry &slideGeometry() const { return m_geometry; }
    // Check boxes on the slides (the PDF viewer's printing).
    void setCheckable(bool on);
    bool checkable() const { return m_checkable; }

    int add(const Slide &slide);
    void clear();
    int count() const { return int(m_slides.size()); }
    const Slide &slide(int index) const { return m_slides.at(index); }
    void setPicture(int index, const QImage &picture);
    void setChecked(int index, bool checked);
    // The slide shown as current (a frame of its own colour); -1 for none.
    void setCurrent(int index);
    int current() const { return m_current; }
    int slideAt(QPoint pos) const;
    QRect checkRect(int index) const;

    QSize sizeHint() const override;

signals:
    void slideClicked(int index);
    void slideEntered(int index);
    void checkToggled(int index, bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void updateHeight();

    SlideGeometry m_geometry;
    QList<Slide> m_slides;
    bool m_checkable = false;
    int m_current = -1;
    int m_hover = -1;
};

} // namespace zk::viewers
