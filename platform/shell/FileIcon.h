#pragma once

#include <QString>

class QIcon;

// The icon of the file's type (by its name; the file need not exist) into `icon`;
// false and `icon` unchanged when there is none.
bool GetFileIcon(const QString &fileName, QIcon &icon);
