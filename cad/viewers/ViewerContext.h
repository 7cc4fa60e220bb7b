#pragma once
// What the program hands every viewer window besides its file: the busy state
// it holds while shown, the mask's records it walks (none when opened for one
// file), and the folders and user whose files the viewers read and write.

#include <QString>

class BusyState;

namespace zk::viewers {

class ViewerRecords;

struct ViewerContext
{
    BusyState *busy = nullptr;          // held from show to close
    ViewerRecords *records = nullptr;   // `CadForm`: the active mask's records
    QString userFolder;                 // Menu.ini, AStempel.bmp, the per-user INI
    QString commonFolder;               // Tellavo.exe
    QString databaseUser;               // names the per-user INI

    // The per-user INI: user folder, database user name, ".ini".
    QString userIniFile() const;
    // Menu.ini in the user folder.
    QString menuIniFile() const;
};

} // namespace zk::viewers
