#pragma once

#include <QIcon>
#include <QString>

namespace zk::mainwindow {

// The icons of the main window's commands, by the command's name: the
// freedesktop icon of the program's theme (Breeze) that fits the command;
// a drawn glyph only where none fits (a CAD file type), else a neutral badge
// with the caption's first letter.
QIcon MorrinIcon(const QString &commandName, const QString &caption);
// The freedesktop icon name of the command; empty when none fits.
QString MorrinIconName(const QString &commandName);
// Makes Breeze the icon theme, found beside the program or in the system's
// icon folder, so the program looks the same on every desktop. Runs once.
void UseProgramIconTheme();
// The program's own icon: the main window and every mask window carry it.
QIcon ProgramIcon();

} // namespace zk::mainwindow
