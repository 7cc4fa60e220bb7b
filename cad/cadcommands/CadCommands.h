#pragma once
// The main window's CAD commands on the active mask window: "Zeichnung
// Importieren" and the Inventor, SolidWorks and Solid Edge menus. Buttons
// that serve several file types share a handler and hand it the extension
// (the action's data), a template key ("KeyTip") and, for the SolidWorks
// insert, the document type ("Tag"). A command whose window is not there
// stays disabled.

#include <QObject>
#include <QString>

#include <functional>

class MorrinMasks;
class QAction;
class TfrmMaske;

namespace zk::cad {
class CadStart;
}

namespace zk::cadcommands {

class MaskCad;

class CadCommands : public QObject
{
    Q_OBJECT
public:
    // Hands the main window its commands; both must outlive it.
    CadCommands(MorrinMasks &masks, MaskCad &cad);

    // The CAD start of the load buttons (and their template entries); they
    // are served once it is set. It must outlive the commands.
    void setCadStart(zk::cad::CadStart *start);
    // What shows a drawing in the DWG/DXF viewer (the import window's preview click).
    void setViewer(std::function<void(const QString &file)> open) { m_openViewer = std::move(open); }
    // The Inventor batch window over the mask's marked records, shown modally;
    // "Batchbearbeitung" is served once it is set.
    void setInventorBatch(std::function<void(TfrmMaske &mask)> run);
    // The assembly export window for the record's assembly file, shown
    // modally; "Baugruppe exportieren" is served once it is set.
    void setAssemblyExport(std::function<void(TfrmMaske &mask, const QString &assemblyFile)> run);

    // The mask's neutral-format buttons follow its record; the main window's
    // load buttons follow the active mask.
    void wireNeutralButtons(TfrmMaske &mask);

    void ZeichnungImportieren1Click();
    void InventorAddIPTtoIamClick(const QAction *sender);
    void InventorBatchClick();
    void ExportASMBtnClick();
    void InventorReplaceIDWReferenzBtnClick();
    // The same for `mask` without showing a server error: the error ends the
    // caller (the Inventor batch stops at it).
    void replaceIdwReferences(TfrmMaske &mask);
    void SWsldprtInsrtClick(const QAction *sender);
    void SolidEdgeInsertParClick(const QAction *sender);

private:
    void serve(const char *name, std::function<void(TfrmMaske &mask, const QAction *sender)> command);

    MorrinMasks &m_masks;
    MaskCad &m_cad;
    std::function<void(const QString &)> m_openViewer;
    std::function<void(TfrmMaske &)> m_inventorBatch;
    std::function<void(TfrmMaske &, const QString &)> m_assemblyExport;
};

} // namespace zk::cadcommands
