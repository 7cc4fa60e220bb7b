#pragma once
// What the Inventor link needs of the program around it: the [Inventor]
// settings, the hand-over file, the active mask's record for values taken
// from a document, and the main window's reload and file refresh. The
// program installs one at start; without one the link works with the
// settings' defaults and writes nothing back.

#include "core/settings/Settings.h"

#include <QList>
#include <QString>

#include <utility>

class QWidget;

namespace zk::cad {

class InventorHost
{
public:
    virtual ~InventorHost();

    virtual Settings::Inventor inventorSettings() const = 0;
    // Keeps the suffix of the DWG copy in the settings (the form shows it).
    virtual void keepExportDwgName(const QString &suffix) = 0;
    // The hand-over file in the user folder (database user + ".cad").
    virtual QString handOverFile() const = 0;
    // Writes the hand-over file of the active mask's current record; false
    // when it could not (the user has been told).
    virtual bool writeHandOver(QWidget *parent) = 0;
    // Writes the values (field, number) into the active mask's current record,
    // only when the document's tie (table, key) names exactly that record;
    // through the mask's record set, which checks right 3, the record's lock
    // and the old values. False when nothing was written (the user has been
    // told why).
    virtual bool writeBack(QWidget *parent, const QString &table, const QString &key,
                           const QList<std::pair<QString, double>> &values) = 0;
    // The main window's "neu Laden" of the active mask.
    virtual void reloadMask() = 0;
    // The active mask's record files shown anew.
    virtual void refreshRecordFiles() = 0;
};

InventorHost *inventorHost();
// Installs the host (nullptr: none); the caller keeps ownership.
void setInventorHost(InventorHost *host);

// "Fokusierter Datensatz im Zalkor entspricht nicht der geladener Inventor Datei."
extern const QString RecordMismatchText;

} // namespace zk::cad
