#pragma once
#include <QString>

namespace zk::fs {

// The per-user data folder: $XDG_DATA_HOME/Zalkor/ (default ~/.local/share/Zalkor/).
// Ends in "/". Not created here; the main window creates it with its subfolders.
QString userFolder();

// The common data folder: the first entry of $XDG_DATA_DIRS + "/Zalkor/"
// (default /usr/local/share/Zalkor/), or userFolder() when that folder is missing.
// Ends in "/".
QString commonFolder();

// The per-user private folder for temporary files, mode 0700, ending in "/":
// $XDG_RUNTIME_DIR/zalkor when the runtime folder is usable, else
// <system temp>/zalkor-<uid>. Created when missing. An existing folder is used only
// when it is a real folder (not a symlink) owned by the user; its mode is tightened
// to 0700. Returns an empty text (and the reason in *error) when no safe folder exists.
QString privateTempFolder(QString *error = nullptr);

} // namespace zk::fs
