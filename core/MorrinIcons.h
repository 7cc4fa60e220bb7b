#pragma once

#include <QIcon>
#include <QString>

// The icons of the main window's commands, by the command's name: Qt's
// standard icons where one fits, otherwise small badges drawn here. A name
// without an icon of its own gets a neutral badge with its first letter.
QIcon MorrinIcon(const QString &commandName, const QString &caption);
