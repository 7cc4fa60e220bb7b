#pragma once
// The tabbed pager of PageControl_n sections and its pages (Page_n). All
// pagers of a mask share one look for their tab captions (the mask window's
// AdvOfficePageMask); the pager section read last decides it.

#include <QColor>
#include <QFont>
#include <QTabWidget>
#include <QWidget>

namespace zk::masks {

struct PagerLook
{
    QFont font;
    QColor color;
};

class OfficePage : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TAdvOfficePage")
public:
    explicit OfficePage(QWidget *parent = nullptr);
};

class OfficePager : public QTabWidget
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TAdvOfficePager")
public:
    explicit OfficePager(QWidget *parent = nullptr);

    void setLook(const PagerLook &look);
    const PagerLook &look() const { return m_look; }
    // Adds the page and makes the first page active; the new page then moves
    // to the position (clamped to the pages there are).
    void addPage(OfficePage *page, const QString &caption, int pageIndex);
    // 0 top, 1 bottom, 2 left, 3 right.
    void setTabPos(int tabPos);

protected:
    void tabInserted(int index) override;

private:
    void applyLook();
    PagerLook m_look;
};

} // namespace zk::masks
