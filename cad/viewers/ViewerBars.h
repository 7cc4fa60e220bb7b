#pragma once
// Bar helpers shared by the viewer windows (internal to the room).

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QToolBar>

namespace zk::viewers::detail {

// A bar button with a theme icon and, where given, a hint.
inline QAction *barAction(QToolBar *bar, const QString &text, const QString &icon, const QString &hint = {})
{
    QAction *a = bar->addAction(QIcon::fromTheme(icon), text);
    a->setObjectName(text);
    if (!hint.isEmpty())
        a->setToolTip(hint);
    return a;
}

// The hourglass while a step runs.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace zk::viewers::detail
