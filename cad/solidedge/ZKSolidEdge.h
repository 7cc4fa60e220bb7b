#pragma once
// The Solid Edge link (`ZKSolidEdge`): free routines over Solid Edge's
// automation server ("SolidEdge.Application"), called by dispatch id and,
// for "Open" and "OpenWithTemplate", late bound by name. The module keeps one
// reference to the application, set by GetSolidEdgeApp and released by
// ReleaseSolidEdgeApp (and at the end of the program).
//
// Errors of the server (zk::automation::Error) are not caught here, except
// while looking for a running Solid Edge, reading the active document's type
// and deleting custom properties: they end the caller's command. Without a
// provider Solid Edge is not running and cannot be started.

#include "platform/automation/Automation.h"

#include <QString>

class QWidget;

namespace zk::cad {

inline constexpr const char *kSeApplicationIid = "{DED89DB0-45B6-11CE-B307-0800363A1E02}";
inline constexpr const char *kSeAssemblyDocIid = "{00C6BF00-483B-11CE-951A-08003601BE52}";

// The active document's type of an assembly.
inline constexpr int kSeAssemblyType = 3;

// Looks for a running Solid Edge and keeps it; with `create` and none
// running, starts a new one. `app` gets the kept reference (which a failed
// look-up without `create` leaves as it was).
void GetSolidEdgeApp(bool create, zk::automation::ObjectPtr &app);
void ReleaseSolidEdgeApp();

// Opens an existing file, starting Solid Edge when needed.
void SeOpenDocument(const QString &fileName);
// Turns an existing neutral file into a new document made from the template,
// saved as `targetFile`, starting Solid Edge when needed.
void SeOpenWithTemplate(const QString &sourceFile, const QString &targetFile, const QString &templateFile,
                        const QString &targetExtension);
// -1 without a connected Solid Edge or when the type cannot be read.
int SeActiveDocumentType();
// Adds the file to the active assembly of a running Solid Edge; "Keine Aktive
// Baugruppe geladen!" when another document is active; nothing without one.
void SeInsertPart(QWidget *parent, const QString &fileName);
// Fills the active document's custom property set from the hand-over file
// (entries with a value; the first of a key wins); the entries added, 0
// without a running Solid Edge. A file that cannot be read throws Error.
int SeApplyPropertyFile(const QString &handOverPath);

// What SePrintDraft prints on.
struct SePrinter
{
    QString name;
    int copies = 1;
    bool landscape = false;
};
// Prints the active draft of a running Solid Edge and closes it, saving it
// under `fileName`; nothing without one.
void SePrintDraft(const QString &fileName, const SePrinter &printer);

} // namespace zk::cad
