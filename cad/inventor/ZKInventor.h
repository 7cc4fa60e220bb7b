#pragma once
// The Inventor link (`ZKInventor`): free routines over Inventor's automation
// server ("Inventor.Application"), called late bound by the dispatch ids of
// InventorMembers.h. The link keeps no state: every routine gets the
// application anew and drops every reference before it returns. Errors of the
// server (zk::automation::Error) are not caught here: they end the caller's
// command, which shows them (zk::automation::runCommand).
//
// Without a provider for "Inventor.Application" Inventor is not running: the
// routines give their "nothing" value or show "Inventor ist nicht geladen!"
// where a command needs it.

#include "platform/automation/Automation.h"

#include <QString>

class QWidget;

namespace zk::cad {

// The message of the commands that need a running Inventor.
extern const QString InventorNotLoadedText; // "Inventor ist nicht geladen!"

// The running application, or with `create` a new visible one; nullptr when
// neither is possible. Shows nothing.
zk::automation::ObjectPtr GetInventorApp(bool create);
bool IsInventorRunning();
// 12290 part, 12291 assembly, 12292 drawing, another number of the server;
// -1 without a running Inventor or without an active document.
int InvActiveDocumentType();
// "ERROR" without a running Inventor; selector 0 the active document's full
// file name, 1 its display name, 2 the main window's caption, 3 the further
// application string; any other selector an empty text.
QString InvGetActiveInfo(int selector);
// Opens an existing file (a missing one is ignored): through the shell's
// "open" verb, or in the running Inventor (with `create` one is started). A
// neutral file (.stp, .step, .stl, .igs, .iges, .sat) opened in Inventor
// carries the base name of its source as its full file name. The document
// opened in Inventor; nullptr when none was (missing file, no Inventor, the shell).
zk::automation::ObjectPtr InvOpenDocument(const QString &fileName, bool create, bool throughShell);
// Sets the active part's or assembly's display name; nothing for an empty
// text, no Inventor or another document.
void InvSetDisplayName(const QString &text);

// With `CadTyp` 1 brings the running Inventor's main window (found by its
// caption) to the front; other values do nothing visible.
void ChangetoInvSldWindow(int CadTyp);

// Properties and record values.
// Fills the active document's user-defined properties from the hand-over
// file; the number of properties added. `fileName` is not used.
int InvApplyPropertyFile(const QString &fileName, const QString &handOverPath);
// The same for the given document.
int InvApplyPropertyFileTo(const zk::automation::ObjectPtr &doc, const QString &handOverPath);
// The same, but only when Inventor's active document is that file (another
// record's document is left alone); -1 when it is not.
int InvApplyPropertyFileIfActive(const QString &fileName, const QString &handOverPath);
// The mask's property update for the record's CAD file.
void InvUpdateProperties(QWidget *parent, const QString &cadFile);
// The tie of the active document to its record: key and table; empty when
// there is none.
void InvReadRecordLink(QString &recordKey, QString &tableName);
// Asks for a new weight of the active part or assembly; the confirmed text.
QString InvSetWeight(QWidget *parent, const QString &fileName);
// The mass of the active part or assembly in kilograms.
double InvGetMass();

// Exports and drawing output.
void InvWriteFlatPatternDwg(QWidget *parent, bool reportFailure);
void InvSaveAllExports(QWidget *parent);
void InvSaveStl(QWidget *parent, bool showSuccess);
void InvSaveDwgCopy(QWidget *parent);
void InvPdfWithoutCustomer(QWidget *parent);
void InvPrintDrawing(QWidget *parent, const QString &drawingFile, const QString &handOverPath, bool throughShell);
void InvDrawingToPdf(QWidget *parent, const QString &drawingFile, const QString &handOverPath);

// Assembly insert, replace and drawing references.
void InvPlaceComponent(const QString &fileName);
void InvReplaceComponents(QWidget *parent, const QString &fileName);
bool InvReplaceDrawingReferences(QWidget *parent, const QString &drawingFile, const QString &newBaseName);

} // namespace zk::cad
