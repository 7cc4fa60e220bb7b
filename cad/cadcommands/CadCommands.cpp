/*
 * Binds the main window's named CAD actions to handlers that run on whichever mask window is
 * active at the click. `serve` does the binding and looks the mask up at each trigger, so without
 * an active mask nothing happens. The constructor binds what needs just `m_masks` and `m_cad`; the
 * load, batch and assembly export commands follow when their setters receive what they depend on.
 * Many commands go straight to `MaskCad`, while import, batch, export and the drawing reference
 * change make their own checks here first.
 */
#include "cad/cadcommands/CadCommands.h"

#include "cad/cadcommands/MaskCad.h"
#include "cad/cadcommands/MaskImport.h"
#include "cad/cadcommands/NeutralButtons.h"
#include "cad/cadstart/CadStart.h"
#include "cad/handover/HandOver.h"
#include "cad/inventor/ZKInventor.h"
#include "core/mainwindow/Morrin.h"
#include "core/rights/Rights.h"
#include "core/settings/SettingsStore.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/automation/Automation.h"
#include "platform/fs/FileAccess.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace zk::cadcommands {

namespace {

QString description(const QAction *sender)
{
    return sender ? sender->data().toString() : QString();
}

// The path with the extension of its file name (from its last dot) replaced.
QString withExtension(const QString &path, const QString &ext)
{
    // Inventor names its documents with either separator.
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // A dot before the last separator belongs to a folder: in `C:\a.b\part` the separator is at 6
    // and the dot at 4, so the extension is appended to the whole path. With neither present both
    // are -1, which takes the same branch. An empty `ext` strips: `C:\x\part.idw` gives
    // `C:\x\part`.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + ext;
}

} // namespace

// `masks` becomes the QObject parent and so deletes this object.
CadCommands::CadCommands(MorrinMasks &masks, MaskCad &cad)
    : QObject(&masks)
    , m_masks(masks)
    , m_cad(cad)
{
    serve("ZeichnungImportieren1", [this](TfrmMaske &, const QAction *) { ZeichnungImportieren1Click(); });
    // The handler ignores the mask it is given because the click method asks for the active one
    // itself; the sender's data tells which file type to insert.
    for (const char *name : {"InventorAddIPTtoIam", "InventorAddIamtoIam"})
        serve(name, [this](TfrmMaske &, const QAction *sender) { InventorAddIPTtoIamClick(sender); });
    serve("InventorReplaceIPT", [this](TfrmMaske &mask, const QAction *) { m_cad.ReplaceInventorIPT(mask); });
    serve("InventorReplaceIAM", [this](TfrmMaske &mask, const QAction *) { m_cad.ReplaceInventorIAM(mask); });
    serve("INV_Abwicklung", [this](TfrmMaske &mask, const QAction *) { m_cad.INV_Abwickeln(mask); });
    serve("INV_Findrec", [this](TfrmMaske &mask, const QAction *) { m_cad.INV_FindDataSet(mask); });
    serve("INV_Gewicht", [this](TfrmMaske &mask, const QAction *) { m_cad.INV_Setgewicht(mask); });
    serve("INV_iProperties", [this](TfrmMaske &mask, const QAction *) { m_cad.INV_SetiProperties(mask); });
    serve("INV_Kundenname", [this](TfrmMaske &mask, const QAction *) { m_cad.INV_KundenName(mask); });
    serve("INV_SaveAll", [this](TfrmMaske &mask, const QAction *) { m_cad.INV_SaveAll(mask); });
    serve("INV_SaveDWG", [this](TfrmMaske &mask, const QAction *) { m_cad.INV_SaveDWG(mask); });
    serve("INV_Stl", [this](TfrmMaske &mask, const QAction *) { m_cad.INV_SaveStl(mask); });
    serve("PrintInventorFile", [this](TfrmMaske &mask, const QAction *) { m_cad.PrintInventorDraw(mask); });
    serve("dxBarCreatePDFfromIDW", [this](TfrmMaske &mask, const QAction *) { m_cad.MakePDFInventorDraw(mask); });
    serve("InventorReplaceIDWReferenzBtn",
          [this](TfrmMaske &, const QAction *) { InventorReplaceIDWReferenzBtnClick(); });
    for (const char *name : {"SWsldprtInsrt", "SWSldasmInsert"})
        serve(name, [this](TfrmMaske &, const QAction *sender) { SWsldprtInsrtClick(sender); });
    serve("SWPrintAll", [this](TfrmMaske &mask, const QAction *) { m_cad.PrintSolidWorksDraw(mask); });
    for (const char *name : {"SolidEdgeInsertPar", "SolidEdgeInsertAsm", "SolidEdgeInsertPsm"})
        serve(name, [this](TfrmMaske &, const QAction *sender) { SolidEdgeInsertParClick(sender); });
    serve("SolidEdgePrintDft", [this](TfrmMaske &mask, const QAction *) { m_cad.PrintSolidEdgeDraw(mask); });
    // Another mask window becomes the active one: the load buttons offer its menus.
    connect(m_masks.main().MainAdvOfficeMDITabSet, &QMdiArea::subWindowActivated, this, [this] {
        // Qt also emits this signal with a null window when no subwindow is active; without an
        // active mask the buttons stay as last set.
        if (TfrmMaske *mask = m_masks.activeMask())
            applyNeutralButtons(m_masks.main(), *mask, true);
    });
}

void CadCommands::wireNeutralButtons(TfrmMaske &mask)
{
    // Call this once per mask, since each call adds another connection. The captured pointer is
    // the signal's sender, so the connection ends with that window and the pointer is not used
    // after it. A record change in a background mask passes false as the last argument.
    TfrmMaske *window = &mask;
    connect(window, &TfrmMaske::recordChanged, this,
            [this, window] { applyNeutralButtons(m_masks.main(), *window, m_masks.activeMask() == window); });
}

void CadCommands::serve(const char *name, std::function<void(TfrmMaske &, const QAction *)> command)
{
    // The mask is looked up when the action fires, not when it is bound, so a command follows the
    // user from window to window.
    const bool known = m_masks.main().setCommandHandler(QLatin1String(name), [this, command](QAction *sender) {
        if (TfrmMaske *mask = m_masks.activeMask())
            command(*mask, sender);
    });
    // Stops a debug build on a name the main window does not accept; release builds leave the
    // assert out.
    Q_ASSERT_X(known, "CadCommands", name);
}

void CadCommands::setCadStart(zk::cad::CadStart *start)
{
    if (!start)
        return;
    // Description: the extension; key tip: the template key of a template entry.
    const auto keyTip = [](const QAction *sender) { return sender ? sender->property("KeyTip").toString() : QString(); };
    for (const char *name : {"InventorLoadIPT", "InventorLoadiam", "InventorLoadidw", "InventorLoadIPN"})
        serve(name, [start, keyTip](TfrmMaske &mask, const QAction *sender) {
            start->StartInventor(mask, description(sender), keyTip(sender));
        });
    for (const char *name : {"SWLoadSLDPRT", "SWLoadSldAsm", "SWLoadSlddrw"})
        serve(name, [start, keyTip](TfrmMaske &mask, const QAction *sender) {
            start->StartSolidworks(mask, description(sender), keyTip(sender));
        });
    for (const char *name : {"SolidEdgeLoadPart", "SolidEdgeLoadAsm", "SolidEdgeLoadDft", "SolidEdgeLoadPsm"})
        serve(name, [start](TfrmMaske &mask, const QAction *sender) { start->StartSolidEdge(mask, description(sender)); });
}

void CadCommands::setInventorBatch(std::function<void(TfrmMaske &)> run)
{
    // Stored before the test, so an empty function also clears an earlier one. The handler reads
    // the member at the click, which is why `InventorBatchClick` tests it again.
    m_inventorBatch = std::move(run);
    if (m_inventorBatch)
        serve("InventorBatch", [this](TfrmMaske &, const QAction *) { InventorBatchClick(); });
}

void CadCommands::setAssemblyExport(std::function<void(TfrmMaske &, const QString &)> run)
{
    m_assemblyExport = std::move(run);
    if (m_assemblyExport)
        serve("ExportASMBtn", [this](TfrmMaske &, const QAction *) { ExportASMBtnClick(); });
}

void CadCommands::ZeichnungImportieren1Click()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    // Read at each click, so a changed setting counts from the next import on. A missing entry
    // leaves the command empty.
    const zk::ini::IniFile ini(m_masks.main().settings().filePath());
    ImportOptions options;
    options.dwgWriterCommand = ini.readString(QStringLiteral("DWG"), QStringLiteral("DWGSchreiben"), {});
    options.openViewer = m_openViewer;
    (void)importDrawing(*mask, options);
}

void CadCommands::InventorAddIPTtoIamClick(const QAction *sender)
{
    if (TfrmMaske *mask = m_masks.activeMask())
        m_cad.InsertToInventor(*mask, description(sender));
}

void CadCommands::SWsldprtInsrtClick(const QAction *sender)
{
    if (TfrmMaske *mask = m_masks.activeMask())
        m_cad.InsertToSolidworks(*mask, description(sender), sender ? sender->property("Tag").toInt() : 0);
}

void CadCommands::SolidEdgeInsertParClick(const QAction *sender)
{
    if (TfrmMaske *mask = m_masks.activeMask())
        m_cad.InsertToSolidEdge(*mask, description(sender));
}

void CadCommands::InventorBatchClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask || !m_inventorBatch)
        return;
    if (mask->selectedRows().isEmpty()) {
        zk::ui::message(mask, QStringLiteral("Es sind keine Datensätze markiert! Befehl kann nicht ausgeführt werden."));
        return;
    }
    m_inventorBatch(*mask);
}

void CadCommands::ExportASMBtnClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask || !m_assemblyExport)
        return;
    // The right comes before the file test, so a user without it gets the same refusal whether or
    // not an assembly exists.
    if (!mask->host().checkForAccess(mask->tableName(), int(AccessRight::ExportAssembly))) {
        zk::ui::warning(mask, AccessDeniedText);
        return;
    }
    const QString assembly = MaskCad::recordFile(*mask, QStringLiteral(".iam"));
    // The path is empty when the mask has no record folder or the index value is no plain file
    // name. Of the access codes only the not-found one stops the export.
    if (assembly.isEmpty() || zk::fs::fileAccessCode(assembly) == zk::fs::FileNotFound) {
        zk::ui::message(mask, QStringLiteral("Keine Baugruppe vorhanden."));
        return;
    }
    m_assemblyExport(*mask, assembly);
}

void CadCommands::InventorReplaceIDWReferenzBtnClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    zk::automation::runCommand(mask, [&] { replaceIdwReferences(*mask); });
}

void CadCommands::replaceIdwReferences(TfrmMaske &mask)
{
    const QString active = zk::cad::InvGetActiveInfo(0);
    if (active.isEmpty() || active == QLatin1String("ERROR"))
        return;
    const QString handOver = MaskCad::handOverFile(mask);
    // The hand-over file is the one written last, maybe for another record:
    // it never replaces the tie of a document that belongs to a different one.
    QString docKey;
    QString docTable;
    zk::cad::InvReadRecordLink(docKey, docTable);
    // A document without a key is not tied to a record yet, so there is nothing to compare and it
    // takes the hand-over data as it is.
    if (!docKey.isEmpty()) {
        QString fileKey;
        QString fileTable;
        if (const auto pairs = zk::cad::readHandOverPairs(handOver)) {
            // Walking backwards and overwriting leaves the value of the first pair of each name.
            // With ZKID 5 before ZKID 9 in the file, 9 is stored first and then replaced by 5.
            for (auto it = pairs->crbegin(); it != pairs->crend(); ++it) {
                if (it->first.compare(QLatin1String("ZKID"), Qt::CaseInsensitive) == 0)
                    fileKey = it->second;
                else if (it->first.compare(QLatin1String("DATENBANK"), Qt::CaseInsensitive) == 0)
                    fileTable = it->second;
            }
        }
        // An unreadable hand-over file leaves `fileKey` empty, which differs from the non-empty
        // `docKey` and so refuses too. Keys must match exactly, table names regardless of case.
        if (fileKey != docKey || fileTable.compare(docTable, Qt::CaseInsensitive) != 0) {
            zk::ui::warning(&mask, QStringLiteral("Das aktive Inventor Dokument \"%1\" gehört zum Datensatz %2 der "
                                                  "Tabelle \"%3\", die Übergabedatei zum Datensatz %4 der Tabelle "
                                                  "\"%5\".\nIDW Referenz wird nicht geändert.")
                                   .arg(active, docKey, docTable, fileKey, fileTable));
            return;
        }
    }
    // The active document is changed from here on: the returns below leave the references alone,
    // but the properties are already applied.
    zk::cad::InvApplyPropertyFile(active, handOver);
    // The record's part or assembly, an extension the index value carries replaced.
    const QString record = MaskCad::recordFile(mask, QString());
    if (record.isEmpty())
        return;
    // With an empty extension `recordFile` gives folder plus index value; an index value of
    // `4711.ipt` becomes `4711`, so both tests below start from the bare name.
    const QString base = withExtension(record, QString());
    if (!QFileInfo::exists(base + QStringLiteral(".ipt")) && !QFileInfo::exists(base + QStringLiteral(".iam")))
        return;
    // The drawing of the active document; an active drawing names itself.
    if (zk::cad::InvReplaceDrawingReferences(&mask, withExtension(active, QStringLiteral(".idw")), base))
        TMorrin::DialogBoxAutoClose(QStringLiteral("Information"), QStringLiteral("IDW Referenz geändert"), 1);
}

} // namespace zk::cadcommands
