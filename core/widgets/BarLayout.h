#pragma once
// A window's bar layout (a viewer's, the text editor's) kept in Menu.ini in
// the user folder, in a section of its own, so the main window's layout there
// stays untouched.

#include <QString>

class QMainWindow;

namespace zk::widgets {

void loadBarLayout(QMainWindow &window, const QString &menuIni, const QString &section);
void saveBarLayout(const QMainWindow &window, const QString &menuIni, const QString &section);

} // namespace zk::widgets
