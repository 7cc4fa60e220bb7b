#pragma once
// The registration of the data-set link type .zkx for the signed-in user, so
// that the desktop opens a link in Zalkor: the shell's registry entries of
// the type, a freedesktop MIME type "application/x-zkx" for "*.zkx", a
// desktop entry that starts "<folder>Zalkor OPEN <file>" (a running Zalkor
// gets the path handed on), and that entry made the type's default
// application. Everything lies under $XDG_DATA_HOME and $XDG_CONFIG_HOME: no
// administrator rights are needed.

#include <QString>
#include <QStringList>

namespace zk::createzkx {

// The MIME type and the desktop entry's file name.
inline const QString kMimeType = QStringLiteral("application/x-zkx");
inline const QString kDesktopEntry = QStringLiteral("zalkor-dataset.desktop");

// The folder typed, with a trailing separator added when it has none.
QString withTrailingSeparator(const QString &folder);

// The folder the field starts with: the one this program lies in (it is
// built and installed beside Zalkor).
QString defaultZalkorFolder();

// The value of the desktop entry's Exec key for Zalkor in `folder`: the
// program quoted as the desktop entry format asks, "OPEN" and the file.
QString desktopExec(const QString &folder);

// The six registry values of the type: key, value.
QList<QPair<QString, QString>> registryValues(const QString &folder);

// Registers the type for Zalkor in `folder`. Nothing is written when the
// folder has no Zalkor program. False with the reason in `error` (German,
// naming the key or file) when a step fails; the steps before stay.
bool registerZkxType(const QString &folder, QString *error);

} // namespace zk::createzkx
