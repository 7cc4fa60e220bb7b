#pragma once
// The temporary folder and the desktop's well-known folders by their Windows ids.

#include <QString>

class QWidget;

// The per-user private temporary folder (mode 0700) with a delimiter; empty on
// failure. The name of zk::fs::privateTempFolder the program's routines call it by.
QString GetTempDir();

// Shell folder ids (CSIDL) the program may ask for; others give an empty text.
enum ShellFolderId : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,
    CSIDL_MYMUSIC = 0x000d,
    CSIDL_MYVIDEO = 0x000e,
    CSIDL_DESKTOPDIRECTORY = 0x0010,
    CSIDL_FONTS = 0x0014,
    CSIDL_APPDATA = 0x001a,
    CSIDL_LOCAL_APPDATA = 0x001c,
    CSIDL_INTERNET_CACHE = 0x0020,
    CSIDL_COMMON_APPDATA = 0x0023,
    CSIDL_MYPICTURES = 0x0027,
    CSIDL_PROFILE = 0x0028,
};
// The folder's path without a trailing delimiter. The owner window is not needed here.
QString GetSpecialFolderPath(QWidget *owner, int folderId);
