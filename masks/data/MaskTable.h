#pragma once
// Which table a mask window shows and where its settings and files lie. Set
// by the window's creation and by every open; other code reads it through
// the window (tableName(), databaseFolder(), cadFolder(), ...).

#include <QString>

namespace zk::masks {

struct MaskTable
{
    QString DBPfad;  // the database folder, ending with a separator
    QString Tabelle; // the table name; the key of all per-table settings
    QString TabCaption; // the caption of the window's tab in the main window
    QString DatenBankini; // the path of the table settings file
    QString MaskTitel;    // the mask file's title
    QString CadPath;      // the folder of the records' files, ending with a separator
};

} // namespace zk::masks
