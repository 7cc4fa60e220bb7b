#pragma once
// The SolidWorks link (`RADududidoze`): free routines over SolidWorks'
// automation server ("SldWorks.Application"), called through the slots of
// its early-bound interfaces and, for custom properties, late bound by name.
// The module keeps one reference to the application, set by
// GetSolidWorksApp and released by ReleaseSolidWorksApp (and at the end of
// the program).
//
// Errors of the server (zk::automation::Error) are not caught here: they end
// the caller's command. Without a provider SolidWorks is not running and
// cannot be started: the routines then find nothing and do nothing.

#include "platform/automation/Automation.h"

#include <QString>

namespace zk::cad {

// The interfaces the link asks its objects for.
inline constexpr const char *kSwApplicationIid = "{83A33D22-27C5-11CE-BFD4-00400513BB57}";
inline constexpr const char *kSwModelDocIid = "{B90793FB-EF3D-4B80-A5C4-99959CDB6CEB}";
inline constexpr const char *kSwOldModelDocIid = "{83A33D46-27C5-11CE-BFD4-00400513BB57}";
inline constexpr const char *kSwAssemblyDocIid = "{83A33D35-27C5-11CE-BFD4-00400513BB57}";
inline constexpr const char *kSwDocSpecificationIid = "{2FC5EA82-B937-4719-814F-2103AA157F35}";

// SolidWorks document types.
enum SwDocumentType : int { SwPart = 1, SwAssembly = 2, SwDrawing = 3 };

// Looks for a running SolidWorks and keeps it; with `create` and none
// running, starts a new one and makes it visible. `app` is emptied first and
// gets what was found; without `create` and without SolidWorks it stays
// empty and the kept reference is left as it was.
void GetSolidWorksApp(bool create, zk::automation::ObjectPtr &app);
// Drops the kept reference, before a fresh look-up.
void ReleaseSolidWorksApp();
// The kept reference; nullptr when none.
zk::automation::ObjectPtr connectedSolidWorks();

// Opens an existing file in a running SolidWorks (none is started).
// `documentType` is not used.
void SwOpenDocument(const QString &fileName, int documentType);
// -1 without a connected SolidWorks, 0 without an active document, else the
// active document's type.
int SwActiveDocumentType();
// Fills the active document's custom properties from the hand-over file,
// starting SolidWorks when none runs: each key deleted, then added as text
// with its value (the first of a key wins, empty values included), then a
// rebuild. The number of entries handled; 0 when no SolidWorks is reachable.
// `fileName` is not used. A file that cannot be read throws Error.
int SwApplyPropertyFile(const QString &fileName, const QString &handOverPath);
// Adds the file as a component of the active assembly and closes the file's
// own document window again. `documentType` is not used.
void SwInsertComponent(const QString &fileName, int documentType);
// Prints the active document. `fileName` is not used.
void SwPrintActiveDocument(const QString &fileName);
// Closes the document of that file.
void SwCloseDocument(const QString &fileName);

} // namespace zk::cad
