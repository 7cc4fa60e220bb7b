#include "masks/controls/OfficePager.h"

#include <QTabBar>

namespace zk::masks {

OfficePage::OfficePage(QWidget *parent)
    : QWidget(parent)
{
}

OfficePager::OfficePager(QWidget *parent)
    : QTabWidget(parent)
{
    setDocumentMode(false);
}

void OfficePager::setLook(const PagerLook &look)
{
    m_look = look;
    applyLook();
}

void OfficePager::applyLook()
{
    tabBar()->setFont(m_look.font);
    for (int i = 0; i < count(); ++i)
        tabBar()->setTabTextColor(i, m_look.color.isValid() ? m_look.color : QColor(Qt::black));
}

void OfficePager::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    tabBar()->setTabTextColor(index, m_look.color.isValid() ? m_look.color : QColor(Qt::black));
}

void OfficePager::addPage(OfficePage *page, const QString &caption, int pageIndex)
{
    // The page joins at the end and the first page becomes the active one;
    // then the page moves to its position, the active page staying active.
    const int index = addTab(page, caption);
    setCurrentIndex(0);
    const int at = qBound(0, pageIndex, index);
    if (at != index)
        tabBar()->moveTab(index, at);
}

void OfficePager::setTabPos(int tabPos)
{
    static const TabPosition positions[] = {North, South, West, East};
    setTabPosition(tabPos >= 0 && tabPos < 4 ? positions[tabPos] : North);
}

} // namespace zk::masks
