#pragma once
// A viewer's bar layout kept in Menu.ini in the user folder, in a section of
// its own, so the main window's layout there stays untouched.

#include <QString>

class QMainWindow;

namespace zk::viewers::detail {

void loadBarLayout(QMainWindow &window, const QString &menuIni, const QString &section);
void saveBarLayout(const QMainWindow &window, const QString &menuIni, const QString &section);

} // namespace zk::viewers::detail
