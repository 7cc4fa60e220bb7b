/*
 * Carries out CAD commands for the record of a mask window by calling the Inventor, SolidWorks and
 * Solid Edge functions. A command first works out its file with `recordFile` or `treeFile`,
 * refuses with a message if it is missing, and then talks to the CAD program inside `automation`,
 * which shows a server error and ends the command. The print and PDF commands share `printMarked`:
 * it walks the marked records and calls the `act` function of a `PrintRun` for each drawing found.
 * Where attributes are filled, `act` has `m_link` write the hand-over file for the current record
 * before the CAD program reads it.
 */
#include "cad/cadcommands/MaskCad.h"

#include "cad/handover/HandOver.h"
#include "cad/inventor/ZKInventor.h"
#include "cad/solidworks/RADududidoze.h"
#include "core/mainwindow/MarksKeeper.h"
#include "core/widgets/StatusDlg.h"
#include "masks/buttons/CadLink.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "platform/automation/Automation.h"
#include "platform/fs/SafeName.h"
#include "platform/shell/WindowFinder.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QFileInfo>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace zk::cadcommands {

using namespace zk::cad;

namespace {

constexpr int kInventorAssembly = 12291;
// The main window caption of Inventor (InvGetActiveInfo).
constexpr int kInventorCaption = 2;

const QString kNoMarks = QStringLiteral("Es sind keine Datensätze markiert! Befehl kann nicht ausgeführt werden.");

// A folder of that name does not count as the file.
bool exists(const QString &file)
{
    return !file.isEmpty() && QFileInfo(file).isFile();
}

// The record file as the SolidWorks and Solid Edge messages name it: index value and extension.
QString missingFileText(const TfrmMaske &mask, const QString &ext)
{
    return QStringLiteral("Datei \"") + mask.recordFiles().IndexDatei + ext + QStringLiteral(" nicht vorhanden.");
}

// Runs the command; an error of the automation server ends it and is shown.
template<typename F>
bool automation(TfrmMaske &mask, F &&command)
{
    // False means a server error that was already shown. A command that returns early, after a
    // refusal for example, still counts as completed.
    return zk::automation::runCommand(&mask, std::forward<F>(command));
}

} // namespace

// These defaults stand until a setter replaces them. `m_findRecord` and `m_settings` start empty,
// so the code that calls them tests them first.
MaskCad::MaskCad(zk::masks::CadLink &link)
    : m_link(link)
    , m_bringForward([](const QString &title) { return zk::shell::bringWindowToFront(title); })
    , m_choosePrinter([](QWidget *parent) -> std::optional<SePrinter> {
        // The system's print dialog; Solid Edge prints on the printer chosen there.
        QPrinter printer;
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return SePrinter{printer.printerName(), printer.copyCount(),
                         printer.pageLayout().orientation() == QPageLayout::Landscape};
    })
    , m_askWeight([](QWidget *parent, const QString &file) { return InvSetWeight(parent, file); })
{
}

QString MaskCad::recordFile(const TfrmMaske &mask, const QString &ext)
{
    const QString index = mask.recordFiles().IndexDatei;
    // The index value names a file in the record folder, never another folder.
    if (mask.cadFolder().isEmpty() || !zk::fs::isSafeFileNameComponent(index + ext))
        return {};
    // Plain joining, so the folder has to end with its separator: `D:\cad\`, `4711` and `.iam`
    // give `D:\cad\4711.iam`.
    return mask.cadFolder() + index + ext;
}

QString MaskCad::treeFile(const TfrmMaske &mask, const QString &ext)
{
    // Column 2 of the tree holds the extension and column 1 the file. Both sides are put in upper
    // case, so `.ipt` and `.IPT` match. The focused node goes first, which lets the user choose
    // between several files of one type. The result may not exist; callers test it.
    const QString wanted = ext.toUpper();
    if (QTreeWidget *tree = mask.filesTree()) {
        if (const QTreeWidgetItem *focused = tree->currentItem(); focused && focused->text(2).toUpper() == wanted)
            return focused->text(1);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(2).toUpper() == wanted)
                return (*it)->text(1);
    }
    return recordFile(mask, ext);
}

QString MaskCad::handOverFile(const TfrmMaske &mask)
{
    const zk::masks::MaskSettings s = mask.host().settings();
    return handOverPath(s.userFolder, s.databaseUser);
}

// --- insert and replace ---------------------------------------------------------------------

void MaskCad::InsertToInventor(TfrmMaske &mask, const QString &invExt)
{
    automation(mask, [&] {
        // Asked inside the automation command because the answer comes from Inventor, and before
        // the file is looked up, so a missing assembly is the first thing reported.
        if (InvActiveDocumentType() != kInventorAssembly) {
            zk::ui::message(&mask, QStringLiteral("Keine Zusammenbauzeichnung geladen."));
            return;
        }
        const QString file = treeFile(mask, invExt);
        if (!exists(file)) {
            zk::ui::message(&mask, QStringLiteral("Einzelteil nicht vorhanden."));
            return;
        }
        InvPlaceComponent(file);
        // Reached only after the component was placed, so a refusal or an error leaves the windows
        // in their order.
        ChangetoInvSldWindow(1);
    });
}

void MaskCad::InsertToSolidworks(TfrmMaske &mask, const QString &sldExt, int fileTyp)
{
    // Takes the record's own file and not the linked-files tree, and tests it first, so a missing
    // file never starts SolidWorks.
    const QString file = recordFile(mask, sldExt);
    if (!exists(file)) {
        zk::ui::message(&mask, missingFileText(mask, sldExt));
        return;
    }
    const QString progId = QString::fromLatin1(zk::automation::kSolidWorks);
    // Starting SolidWorks needs it on this computer.
    if (!zk::automation::activeObject(progId) && !zk::automation::checkAvailable(&mask, progId))
        return;
    automation(mask, [&] {
        zk::automation::ObjectPtr app;
        GetSolidWorksApp(true, app);
        if (SwActiveDocumentType() != SwAssembly) {
            zk::ui::message(&mask, QStringLiteral("Kein Zusammenbau geladen."));
            return;
        }
        SwInsertComponent(file, fileTyp);
    });
}

void MaskCad::InsertToSolidEdge(TfrmMaske &mask, const QString &seExt)
{
    const QString file = recordFile(mask, seExt);
    if (!exists(file)) {
        zk::ui::message(&mask, missingFileText(mask, seExt));
        return;
    }
    automation(mask, [&] { SeInsertPart(&mask, file); });
}

void MaskCad::replaceInventor(TfrmMaske &mask, const QString &ext, const QString &missing)
{
    // The file is tested before Inventor is contacted, so the message about a missing file also
    // comes when Inventor is not running.
    const QString file = treeFile(mask, ext);
    if (!exists(file)) {
        zk::ui::message(&mask, missing);
        return;
    }
    automation(mask, [&] { InvReplaceComponents(&mask, file); });
}

void MaskCad::ReplaceInventorIPT(TfrmMaske &mask)
{
    replaceInventor(mask, QStringLiteral(".IPT"), QStringLiteral("Einzelteil nicht vorhanden."));
}

void MaskCad::ReplaceInventorIAM(TfrmMaske &mask)
{
    replaceInventor(mask, QStringLiteral(".IAM"), QStringLiteral("Baugruppe nicht vorhanden."));
}

void MaskCad::ChangetoInvSldWindow(int cadTyp)
{
    if (cadTyp != 1)
        return;
    // The window is found by its title, so the caption is asked from Inventor at each call. An
    // empty text or `ERROR` means there is no title to look for.
    const QString caption = InvGetActiveInfo(kInventorCaption);
    if (!caption.isEmpty() && caption != QLatin1String("ERROR"))
        (void)m_bringForward(caption);
}

// --- the Inventor menu ------------------------------------------------------------------------

void MaskCad::INV_Abwickeln(TfrmMaske &mask)
{
    automation(mask, [&] { InvWriteFlatPatternDwg(&mask, true); });
}

void MaskCad::INV_SaveStl(TfrmMaske &mask)
{
    automation(mask, [&] { InvSaveStl(&mask, true); });
}

void MaskCad::INV_SaveAll(TfrmMaske &mask)
{
    automation(mask, [&] { InvSaveAllExports(&mask); });
}

void MaskCad::INV_SaveDWG(TfrmMaske &mask)
{
    automation(mask, [&] { InvSaveDwgCopy(&mask); });
}

void MaskCad::INV_KundenName(TfrmMaske &mask)
{
    automation(mask, [&] { InvPdfWithoutCustomer(&mask); });
}

void MaskCad::INV_SetiProperties(TfrmMaske &mask)
{
    // The file the mask's viewer shows.
    const QString shown = mask.recordFiles().LastViewerFile;
    // The path was copied beforehand, so the call keeps the same file even if the mask moves on
    // meanwhile.
    automation(mask, [&] { InvUpdateProperties(&mask, shown); });
}

// Asks for the weight, writes it into the configured field and posts the record. If the user was
// already editing, the post also saves their other pending changes.
void MaskCad::INV_Setgewicht(TfrmMaske &mask)
{
    zk::masks::MaskDataSet *data = mask.nxCachedDataSet();
    QString weight;
    if (!automation(mask, [&] { weight = m_askWeight(&mask, mask.recordFiles().IndexDatei); }))
        return;
    // Cancelled or empty: the record stays as it is.
    if (weight.isEmpty() || !data || !data->isOpen())
        return;
    const QString field = settings().weightField;
    const bool wasEditing = data->isEditing();
    // An edit already under way is kept. If the data set refuses to start one without giving an
    // error text, the command ends silently.
    if (!wasEditing && !data->edit()) {
        if (!data->lastError().isEmpty())
            zk::ui::error(&mask, data->lastError());
        return;
    }
    if (!data->setText(field, weight)) {
        zk::ui::error(&mask, data->lastError().isEmpty() ? data->refusedValueText(field, weight) : data->lastError());
        // Only an edit started here is cancelled; one the user had begun stays open with their
        // input.
        if (!wasEditing)
            data->cancel();
        return;
    }
    // The controls follow the record only after the post.
    mask.setUpdatesEnabled(false);
    const bool posted = data->post();
    mask.setUpdatesEnabled(true);
    if (!posted && !data->lastError().isEmpty())
        zk::ui::error(&mask, data->lastError());
}

void MaskCad::INV_FindDataSet(TfrmMaske &mask)
{
    QString key;
    QString table;
    // An empty key means the active document is tied to no record. The search is handed on outside
    // the automation command, once Inventor has answered.
    if (!automation(mask, [&] { InvReadRecordLink(key, table); }) || key.isEmpty())
        return;
    if (m_findRecord)
        m_findRecord({QStringLiteral("FINDREC"), QStringLiteral("ZKID"), key, table});
}

// --- printing the marked records' drawings ---------------------------------------------------------

void MaskCad::printMarked(TfrmMaske &mask, const PrintRun &run)
{
    zk::masks::MaskDataSet *data = mask.nxCachedDataSet();
    if (!data || !data->isOpen())
        return;
    // A copy taken before the loop, because moving the focus from row to row must not change the
    // list being worked through.
    const QList<int> rows = mask.selectedRows();
    if (rows.isEmpty() && run.refuseWithoutMarks) {
        zk::ui::message(&mask, kNoMarks);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool preview = mask.hasPreview();
    // The marks are the user's; back on the record the run started on, but
    // an error leaves the mask where it stopped.
    MarksKeeper marks(mask);
    // Declared outside the block because it is read after it. At the block's end the preview and
    // cursor are put back first, then the progress window goes, and only afterwards does `marks`
    // return to the starting record.
    bool completed = false;
    {
        // The maximum is the last index, as counting starts at 0: five rows give 4, and the last
        // one fills the bar.
        StatusRun progress(&mask, int(rows.size()) - 1, run.caption);
        if (run.preview != Preview::Unchanged)
            mask.setPreview(run.preview == Preview::On);
        // The cursor, the progress window and the preview are put back also after an error.
        struct Restore
        {
            TfrmMaske &mask;
            bool preview;
            ~Restore()
            {
                mask.setPreview(preview);
                QApplication::restoreOverrideCursor();
            }
        } restore{mask, preview};
        completed = automation(mask, [&] {
            for (int i = 0; i < rows.size(); ++i) {
                // Lets the progress window repaint and take a click on its abort button while the
                // loop holds the thread.
                QApplication::processEvents();
                // Leaving the loop here is no error: `completed` becomes true and the mask goes
                // back to the record it started on.
                if (progress.aborted() || !mask.focusRow(rows.at(i)))
                    break;
                // `recordFile` reads the index value held by the mask, so that state has to be
                // refreshed after the focus moved and before the path is built.
                mask.refreshRecordState();
                const QString drawing = recordFile(mask, run.drawingExt);
                if (progress.window())
                    progress.window()->Gauge->setValue(i);
                if (exists(drawing)) {
                    if (!progress.step(i, mask.recordFiles().IndexDatei + run.drawingExt))
                        break;
                    if (!run.act(drawing))
                        break;
                } else {
                    // A missing drawing does not stop the run; the panel shows, for example,
                    // `Keine IDW in 4711 gefunden.` and the next record follows.
                    mask.frame().setPanelText(5, run.missingPrefix + mask.recordFiles().IndexDatei
                                                     + QStringLiteral(" gefunden."));
                }
            }
        });
    }
    if (!completed)
        marks.stayOnRecord();
}

void MaskCad::PrintSolidWorksDraw(TfrmMaske &mask)
{
    const QString handOver = handOverFile(mask);
    const QString progId = QString::fromLatin1(zk::automation::kSolidWorks);
    // The values fill `PrintRun` by position, so their order must match its fields. The function
    // captures by reference, which works because `printMarked` calls it before returning.
    printMarked(mask, {QStringLiteral("Solidworks Zeichnung drucken"), false, Preview::On, QStringLiteral(".SLDDRW"),
                       QStringLiteral("Keine SLDDRW in "), [&](const QString &drawing) {
                           // Written anew for each drawing, since the hand-over file holds one
                           // record at a time; a failure ends the whole run.
                           if (!m_link.WriteCADFile(mask, QString(), drawing))
                               return false;
                           // Starting SolidWorks needs it on this computer.
                           if (!zk::automation::activeObject(progId) && !zk::automation::checkAvailable(&mask, progId))
                               return false;
                           zk::automation::ObjectPtr app;
                           GetSolidWorksApp(true, app);
                           if (!app)
                               return true;
                           SwOpenDocument(drawing, SwDrawing);
                           // The properties have to be in the open drawing before it is printed,
                           // or the sheet would show the old values.
                           SwApplyPropertyFile(drawing, handOver);
                           SwPrintActiveDocument(drawing);
                           SwCloseDocument(drawing);
                           return true;
                       }});
}

void MaskCad::PrintSolidEdgeDraw(TfrmMaske &mask)
{
    // Tested here as well as in `printMarked`, so that the print dialog does not open when there
    // is nothing to print. The chosen printer then serves the whole run.
    if (mask.selectedRows().isEmpty()) {
        zk::ui::message(&mask, kNoMarks);
        return;
    }
    const std::optional<SePrinter> printer = m_choosePrinter(&mask);
    if (!printer)
        return;
    const QString handOver = handOverFile(mask);
    const QString progId = QString::fromLatin1(zk::automation::kSolidEdge);
    printMarked(mask, {QStringLiteral("Solid Edge Zeichnung drucken"), true, Preview::Off, QStringLiteral(".dft"),
                       QStringLiteral("Keine DFT in "), [&](const QString &drawing) {
                           if (!m_link.WriteCADFile(mask, QString(), drawing))
                               return false;
                           if (!zk::automation::activeObject(progId) && !zk::automation::checkAvailable(&mask, progId))
                               return false;
                           SeOpenDocument(drawing);
                           // This call names no drawing, so it relies on the one opened just
                           // before.
                           SeApplyPropertyFile(handOver);
                           SePrintDraft(drawing, *printer);
                           return true;
                       }});
}

void MaskCad::PrintInventorDraw(TfrmMaske &mask)
{
    const QString handOver = handOverFile(mask);
    const bool fill = settings().fillAttributes;
    // Inventor's viewer as the program of drawings prints them itself.
    const zk::masks::MaskSettings ms = mask.host().settings();
    // The two lists run in parallel: with `.IDW` at index 2, the program is `extPrograms[2]`. The
    // size test covers a program list shorter than the extension list.
    const qsizetype idw = ms.extensions.indexOf(QStringLiteral(".IDW"));
    const bool throughShell = idw >= 0 && idw < ms.extPrograms.size()
                           && ms.extPrograms.at(idw).PrgFile.toUpper().contains(QLatin1String("INVRO.EXE"));
    printMarked(mask, {QStringLiteral("Inventor Zeichnung drucken"), true, Preview::Off, QStringLiteral(".idw"),
                       QStringLiteral("Keine IDW in "), [&](const QString &drawing) {
                           if (throughShell) {
                               InvPrintDrawing(&mask, drawing, QString(), true);
                               return true;
                           }
                           // The hand-over file goes to the drawing once it is open, never to
                           // the document that happened to be active before.
                           if (fill && !m_link.WriteCADFile(mask, QString(), drawing))
                               return false;
                           // With filling switched off no hand-over file is written, and the empty
                           // path keeps an older one from being applied.
                           InvPrintDrawing(&mask, drawing, fill ? handOver : QString(), false);
                           return true;
                       }});
}

void MaskCad::MakePDFInventorDraw(TfrmMaske &mask)
{
    const QString handOver = handOverFile(mask);
    const bool fill = settings().fillAttributes;
    // Without marks the loop has no rows and the command ends without a message, as the second
    // value is false. The preview stays as the user set it.
    printMarked(mask, {QStringLiteral("Inventor Zeichnung -> PDF erzeugen"), false, Preview::Unchanged,
                       QStringLiteral(".idw"), QStringLiteral("Keine IDW in "), [&](const QString &drawing) {
                           if (fill && !m_link.WriteCADFile(mask, QString(), drawing))
                               return false;
                           InvDrawingToPdf(&mask, drawing, fill ? handOver : QString());
                           return true;
                       }});
}

} // namespace zk::cadcommands
