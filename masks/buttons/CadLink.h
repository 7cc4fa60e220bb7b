#pragma once
// What the mask's commands need of the CAD links: the hand-over file of the
// current record and the DDE conversation with the program of the mask's
// extension. The masks never include the CAD code; it implements this
// interface and the program hands it to the commands at start.

#include <QString>

class TfrmMaske;

namespace zk::masks {

class CadLink
{
public:
    virtual ~CadLink();

    // `WriteCADFile`: the hand-over file and the stamp picture of the mask's
    // current record. `userProperties` is a list of extra properties (may be
    // empty), `fileName` the file the hand-over is for (its placeholders).
    // False when the file could not be written; the user has been told.
    virtual bool WriteCADFile(TfrmMaske &mask, const QString &userProperties, const QString &fileName) = 0;
    // `DDEVerbinden`: (re)opens the mask's conversation with the service and
    // topic, with an Escape first when asked. Nothing while the program is busy
    // or without a service.
    virtual void DDEVerbinden(TfrmMaske &mask, const QString &service, const QString &topic, const QString &item,
                              bool sendEsc) = 0;
    // Closes the mask's conversation and forgets the program window found.
    virtual void closeLink(TfrmMaske &mask) = 0;
    // `ChangeWindow`: brings the program of the extension entry forward and
    // minimises the main program, as the entry asks.
    virtual void ChangeWindow(TfrmMaske &mask, int extensionIndex) = 0;
};

} // namespace zk::masks
