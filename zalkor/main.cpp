// Zalkor: the single-instance guard, then the main block of the application
// core, then the message loop.

#include "cad/cadcommands/CadCommands.h"
#include "cad/cadcommands/MaskCad.h"
#include "cad/cadstart/CadStart.h"
#include "cad/ddelink/MaskCadLink.h"
#include "cad/inventormasks/MaskInventorHost.h"
#include "platform/fs/Folders.h"
#include "core/mainwindow/Morrin.h"
#include "core/placeholders/Placeholders.h"
#include "core/settings/SettingsStore.h"
#include "core/app/ProgramStartup.h"
#include "core/app/SingleInstance.h"
#include "masks/buttons/LinkedMasks.h"
#include "masks/buttons/MaskCommandWiring.h"
#include "masks/buttons/MaskCommands.h"
#include "manufacturing/boostexport/BoostCommands.h"
#include "manufacturing/nccommands/NcCommands.h"
#include "manufacturing/wicam/WicamCommands.h"
#include "manufacturing/trutopsexport/TruTopsCommands.h"
#include "masks/lookup/FieldLookUp.h"
#include "masks/lookup/LookUpListDialog.h"
#include "masks/recordcopy/RecordCopy.h"
#include "masks/recordfiles/RecordFiles.h"
#include "masks/viewerpages/ViewerPages.h"
#include "records/messages/MessageCommands.h"
#include "records/messages/MessagePage.h"
#include "records/references/ReferenceCommands.h"
#include "records/filedrop/FileDrop.h"
#include "masks/reporting/MaskReports.h"
#include "platform/db/Connection.h"
#include "platform/dde/Client.h"
#include "platform/text/Encoding.h"
#include "records/ddeserver/DdeCommands.h"
#include "records/edittools/EditTools.h"
#include "records/erp/ErpCommands.h"
#include "records/filecopy/CopyFileDlg.h"
#include "records/filecopy/FileCopyCommands.h"
#include "records/mail/MailCommands.h"
#include "records/officelinks/OfficeLinks.h"
#include "records/recordtools/RecordTools.h"
#include "records/audit/AuditCommands.h"
#include "records/batchprint/BatchPrint.h"
#include "records/links/LinkCommands.h"
#include "platform/ui/Dialogs.h"
#include "records/lookup/ListDataDlg.h"
#include "masks/userorder/UserOrder.h"
#include "masks/window/MaskDlg.h"
#include "cad/dwgviewercommands/CadViewerCommands.h"
#include "masks/wiring/MorrinMasks.h"
#include "cad/viewercommands/ViewerCommands.h"
#include "records/export/MorrinExports.h"
#include "records/reports/MorrinReports.h"
#include "records/search/SearchCommands.h"

#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zalkor"));
    QApplication::setOrganizationName(QStringLiteral("Ostrand"));

    // The interface is German: Qt's own dialogs (file choosers, standard
    // buttons) speak it too, whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    // Before any window: a second start brings the running Zalkor forward and ends.
    SingleInstanceGuard guard;
    if (guard.acquire() == SingleInstanceGuard::Outcome::AlreadyRunning) {
        // Started by the desktop for a link file: the running program opens it.
        const QStringList args = app.arguments().mid(1);
        if (args.size() > 1 && args.first() == QLatin1String("OPEN")) {
            zk::dde::Client client;
            if (client.connectTo(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem")))
                (void)client.execute(zk::text::encodeWindows1252(QStringLiteral("OPEN ") + args.mid(1).join(QLatin1Char(' '))));
        }
        return 0;
    }
    ProgramStartup startup(app.arguments().mid(1));
    startup.createWindows();
    // The main window closes itself (and is deleted then) before the loop ends.
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, startup.mainWindow(), &TMorrin::BringToFront);
    // The mask windows: built, restored from the last run and driven by the
    // main window's mask commands.
    MorrinMasks masks(*startup.mainWindow());
    // The record search: the search dialog (one for the run) and the search
    // commands of the main window and its SQL bar.
    zk::search::SearchCommands search(masks);
    // The DDE topic "ZKSystem": other programs drive the active mask.
    zk::ddeserver::DdeCommands ddeCommands(masks);
    startup.mainWindow()->setDdeCommandHandler(&ddeCommands);
    // Link files of the marked records: e-mail, desktop and "%LINK".
    zk::links::LinkCommands linkCommands(masks);
    // The ERP client and connector commands.
    zk::erp::ErpCommands erpCommands(masks);
    // Reports of the active mask (preview, print, designer, picker) and the
    // exports of its record grid.
    MorrinReports reports(*startup.mainWindow(), masks);
    MorrinExports exports(*startup.mainWindow(), masks);
    // Batch edit, replace and recalculation of the marked records.
    zk::edittools::EditTools editTools(*startup.mainWindow(), masks);
    // The files of the marked records by e-mail.
    zk::mail::MailCommands mail(*startup.mainWindow(), masks);
    // The revision index and the audit view.
    zk::audit::AuditCommands audit(*startup.mainWindow(), masks);
    // Copy and move of the marked records' files.
    zk::filecopy::FileCopyCommands fileCopy(*startup.mainWindow(), masks);
    // The record to the desktop's calendar and word processor.
    zk::officelinks::OfficeLinks officeLinks(*startup.mainWindow(), masks);
    // Clipboard copy and paste of a record, file information, deleting drawings.
    zk::recordtools::RecordTools recordTools(*startup.mainWindow(), masks);
    // The mask buttons' commands and the CAD link they open drawings through;
    // the main window's F3, Ctrl+F3, F4 and new-window commands go through
    // the same dispatcher.
    zk::masks::DataModuleOrderTable orders(*startup.mainWindow()->dataModule());
    zk::cad::MaskCadLink cadLink(orders);
    cadLink.setMinimizeApplication([&startup] { startup.mainWindow()->showMinimized(); });
    ddeCommands.setCadLink(&cadLink);
    // The Inventor link reads its settings, the hand-over file and the active
    // mask's record through this host.
    zk::cad::MaskInventorHost inventorHost(masks, startup.mainWindow()->settings(), cadLink);
    zk::cad::setInventorHost(&inventorHost);
    // Printing drawings through the CAD program: one, a list, or all records.
    zk::batchprint::BatchPrint batchPrint(masks, cadLink);
    zk::masks::MaskCommands commands;
    commands.setCadLink(&cadLink);
    commands.setSearchDialog([&search](TfrmMaske &mask, const QString &field, bool adjust) {
        search.searchInMask(mask, field, adjust);
    });
    zk::masks::LinkedMasks links(masks, *startup.mainWindow()->MainAdvOfficeMDITabSet, orders);
    links.setBoostOrderKey([&startup] { return startup.mainWindow()->settings().settings().boost.orderNo; });
    links.setMarkSearchedColumns([&search] { search.searchDialog().ChangeBrowserTitel(); });
    commands.setLinks(&links);
    commands.setRecordMessage([](TfrmMaske &mask) { mask.OpenDataSetMessage(); });
    // Reports and e-mail of the mask buttons.
    zk::masks::MaskReports maskReports([&startup] {
        const Settings &s = startup.mainWindow()->settings().settings();
        return zk::masks::MaskReports::Settings{s.reportsFolder, s.userName, s.databaseUser, s.userShortName};
    });
    commands.setReportCommands([&maskReports](TfrmMaske &mask, const QString &ext) { maskReports.runReport(mask, ext); },
                               [&maskReports](TfrmMaske &mask, const QString &ext) { maskReports.sendMail(mask, ext); });
    // The NC programs of the mask's NC command (F6), the machine transfer and
    // the main window's "Datei auf DNC transferieren" and "TextEditor öffnen".
    zk::nc::NcCommands ncCommands(*startup.mainWindow(), masks, &cadLink);
    ncCommands.setInsert([&ddeCommands](TfrmMaske &mask, const QString &command, const NcMachine &machine) {
        ddeCommands.CADDDEInsert(mask, command, machine.ddeService, machine.ddeEsc, machine.ddeReturn, machine.ddeItem,
                                 machine.ddeTopic);
    });
    // The program menu's e-mail is the main window's; the side-file menu's
    // "Info" the file information box of the record tools.
    ncCommands.setMail([&mail](TfrmMaske &, const QString &) { mail.SendenanExecute(); });
    ncCommands.setFileInfo([&recordTools](const QString &file) { recordTools.MSGFileInfo(file); });
    commands.setNcLink(&ncCommands);
    ncCommands.installMainWindowCommands();
    // "Boost - Teile" and "Boost - Auftrag" on the active mask.
    zk::boost::BoostCommands boostCommands(*startup.mainWindow(), masks, orders);
    boostCommands.installMainWindowCommands();
    // The WiCAM PN4000 part and nesting exports and the program start.
    zk::wicam::WicamCommands wicam(*startup.mainWindow(), masks, orders);
    wicam.installMainWindowCommands();
    // The TruTops GEO and nesting exports of the menu "TruTops".
    zk::trutops::TruTopsCommands truTops(*startup.mainWindow(), masks, orders);
    truTops.installMainWindowCommands();
    zk::masks::MaskCommandWiring wiring(*startup.mainWindow(), masks, commands);
    // The record's CAD file in Inventor, SolidWorks or Solid Edge, and those
    // programs' documents when a file is opened by its extension.
    auto cadStartSettings = [&startup] {
        const Settings &s = startup.mainWindow()->settings().settings();
        zk::cad::CadStartSettings c;
        c.iptField = s.inventor.iptField;
        c.fillAttributes = s.inventor.fillAttributes;
        c.inventorModule = s.inventorModule;
        c.solidworksModule = s.solidworksModule;
        c.solidEdgeModule = s.solidEdgeModule;
        return c;
    };
    zk::cad::CadStart cadStart(cadLink);
    cadStart.setSettings(cadStartSettings);
    zk::cad::CadLinksOpener cadOpener([&masks] { return masks.activeMask(); }, cadStartSettings);
    wiring.setCadOpener(&cadOpener);
    wiring.alsoWire([&cadStart](TfrmMaske &mask) { cadStart.fillNeutralMenus(mask); });
    cadStart.setOpenWithExtension([&wiring](const QString &ext, const QString &, const QString &file) {
        wiring.openWithExtension(ext, file);
    });
    // Field look-ups: EXEC, EXTDB and SHOW (in the record search's look-up list).
    zk::masks::lookup::LookUpListDialog lookUpList;
    zk::masks::lookup::FieldLookUps lookUps;
    lookUps.setList(&lookUpList);
    lookUps.setShowRunner([](TfrmMaske &mask, const QString &file, const QString &sql, const QVariantList &values,
                             const QString &index, bool popup) {
        zk::db::Connection *db = mask.host().database();
        if (!db)
            return;
        zk::lookup::TfrmListData list(mask, &mask);
        list.LstFile = file;
        list.lbIndexName->setText(QStringLiteral("Feld: ") + index);
        QString error;
        if (!list.openQuery(*db, sql, values, true, &error)) {
            zk::ui::error(&mask, error);
            return;
        }
        if (!popup && list.rowCount() < 2)
            list.copyWithoutShowing();
        else
            list.exec();
    });
    wiring.alsoWire([&lookUps](TfrmMaske &mask) {
        mask.setLookUpHandler([&lookUps](TfrmMaske &m, QWidget *control) { lookUps.FeldLookUp(m, control); });
    });
    // The record grid's copy and re-use commands.
    zk::masks::RecordCopy recordCopy;
    recordCopy.setMarkSearchedColumns([&search] { search.searchDialog().ChangeBrowserTitel(); });
    recordCopy.setFileListDialog([&startup](TfrmMaske &, QStringList &files) {
        zk::filecopy::TfrmDBFileCopyDlg dialog(files, startup.mainWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        files = dialog.files();
        return true;
    });
    // After a copy with files, each copied document is opened in Inventor
    // with the new record's properties, and a drawing's references re-pointed,
    // once the new record is the mask's current one.
    recordCopy.setCadUpdate([&cadStart, &startup](TfrmMaske &mask, const QStringList &files) {
        QPointer<TfrmMaske> window(&mask);
        QTimer::singleShot(0, &mask, [window, files, &cadStart, &startup] {
            for (const QString &file : files) {
                if (!window)
                    return;
                const QString ext = FileExtension(file).toLower();
                cadStart.StartInventor(*window, ext);
                QAction *references = startup.mainWindow()->action(QStringLiteral("InventorReplaceIDWReferenzBtn"));
                if (ext == QLatin1String(".idw") && references && references->isEnabled())
                    references->trigger();
            }
        });
    });
    wiring.alsoWire([&recordCopy](TfrmMaske &mask) { recordCopy.wire(mask); });
    // The record grid's memo window.
    wiring.alsoWire([&recordTools](TfrmMaske &mask) {
        mask.setMemoEditor([&recordTools](TfrmMaske &m, zk::masks::DataSource &data, const QString &field) {
            recordTools.editMemo(m, data, field);
        });
    });
    // A double click on a grid cell searches: the record grid opens the search
    // dialog on the cell's field and text, a detail grid searches at once.
    wiring.alsoWire([&search](TfrmMaske &mask) {
        mask.setGridSearchHandler([&search](TfrmMaske &window, const QString &field, const QString &text, bool runNow) {
            if (runNow)
                search.searchGridCell(window, field, text);
            else
                search.searchGridValue(window, field, text);
        });
    });
    // The picture editor and the CAD editor of the main window's menu.
    zk::viewercommands::ViewerCommands viewers(masks);
    // The DWG/DXF viewer of "CadViewer öffnen".
    zk::cad::viewer::CadViewerCommands cadViewer(masks);
    ddeCommands.setMarkSearchedColumns([&search] { search.searchDialog().ChangeBrowserTitel(); });
    ddeCommands.setOpenDrawing([&cadViewer](const QString &file) { cadViewer.openDrawing(file); });
    // The main window's CAD commands: "Zeichnung Importieren", the mask's
    // insert, replace and print in Inventor, SolidWorks and Solid Edge and the
    // Inventor commands; "Datensatz suchen" goes to the command server.
    zk::cadcommands::MaskCad maskCad(cadLink);
    maskCad.setSettings([&startup] {
        const auto &inventor = startup.mainWindow()->settings().settings().inventor;
        return zk::cadcommands::MaskCadSettings{inventor.fillAttributes, inventor.weightField};
    });
    maskCad.setFindRecord([&ddeCommands, &startup](const QStringList &lines) {
        QTimer::singleShot(0, startup.mainWindow(), [&ddeCommands, lines] { ddeCommands.execute(lines); });
    });
    zk::cadcommands::CadCommands cadCommands(masks, maskCad);
    cadCommands.setViewer([&cadViewer](const QString &file) { cadViewer.openDrawing(file); });
    cadCommands.setCadStart(&cadStart);
    // "Batchbearbeitung" and "Baugruppe exportieren": the Inventor batch over
    // the marked records and the assembly's archive.
    cadCommands.setInventorBatch([&cadLink, &cadCommands, &startup](TfrmMaske &mask) {
        zk::cad::openInvBatch(&mask, mask, cadLink, startup.mainWindow()->settings().filePath(), zk::fs::commonFolder(),
                              [&cadCommands, &mask] { cadCommands.replaceIdwReferences(mask); });
    });
    cadCommands.setAssemblyExport([&startup](TfrmMaske &mask, const QString &assembly) {
        zk::cad::openExportAsm(&mask, mask, assembly, startup.mainWindow()->settings().filePath());
    });
    // A preview of the NC program window opens its file in the viewer window
    // of its kind (the drawing viewer, the PDF, picture and metafile windows,
    // the CAD editor), other files in the program of their extension.
    ncCommands.setOpenFile([&wiring](const QString &ext, const QString &file) { wiring.openWithExtension(ext, file); });
    zk::nc::NcCommands::ViewerWindows ncViewers;
    ncViewers.pdf = [&viewers](const QString &file, QWidget *parent) { viewers.openPdf(file, parent); };
    ncViewers.picture = [&viewers](const QString &ext, const QString &file, QWidget *parent) {
        viewers.openPicture(ext, file, parent);
    };
    ncViewers.drawing = [&cadViewer](const QString &file, QWidget *) { cadViewer.openDrawing(file); };
    ncViewers.cadEditor = [&viewers](const QString &file, QWidget *parent) { viewers.openCadEditor(file, parent); };
    ncCommands.setViewerWindows(std::move(ncViewers));
    // The record's files in the file tabs and the linked-files tree.
    // The viewer pages show the file a tab or node chose.
    zk::masks::recordfiles::RecordFiles recordFiles;
    recordFiles.setOpener([&wiring](const QString &ext, const QString &file) { wiring.openWithExtension(ext, file); });
    recordFiles.setFileInfo([&recordTools](const QString &file) { recordTools.MSGFileInfo(file); });
    recordFiles.setViewer([](TfrmMaske &mask, const QString &ext, const QString &file) {
        if (auto *pages = zk::masks::viewerpages::ViewerPages::of(mask))
            pages->show(ext, file);
    });
    // The tab menu's "Export" writes the drawing of the CAD editor page.
    recordFiles.setExporter([](TfrmMaske &mask, const QString &format) {
        auto *pages = zk::masks::viewerpages::ViewerPages::of(mask);
        return pages ? pages->exportDrawing(format) : QString();
    });
    wiring.alsoWire([&recordFiles, &wiring, &viewers](TfrmMaske &mask) {
        auto *pages = new zk::masks::viewerpages::ViewerPages(mask);
        pages->setOpener([&wiring, &mask](const QString &ext, const QString &file) {
            // a message left for whoever opens the drawing comes first
            if (mask.messageTrigger() == 0 || mask.messageTrigger() == 2)
                mask.OpenDataSetMessage();
            wiring.openWithExtension(ext, file);
        });
        // the pages' clicks open the viewer windows
        viewers.wire(mask);
        recordFiles.wire(mask);
        // the record message behind the tab "INFO"
        (new zk::records::messages::MessagePage(mask))->read();
    });
    // "Information erstellen": the record message's dialog.
    zk::records::messages::MessageCommands messageCommands(masks);
    wiring.alsoWire([&messageCommands](TfrmMaske &mask) { messageCommands.wire(mask); });
    // "Externe Referenz": the record's references to files elsewhere.
    zk::references::ReferenceCommands references(masks);
    references.setOpener([&wiring](const QString &ext, const QString &file) { wiring.openWithExtension(ext, file); });
    wiring.alsoWire([&references](TfrmMaske &mask) { references.wire(mask); });
    // Files dropped onto a record grid become the record's files.
    zk::filedrop::FileDrop fileDrop(startup.mainWindow()->MainAdvOfficeMDITabSet);
    wiring.alsoWire([&fileDrop](TfrmMaske &mask) { fileDrop.wire(mask); });
    wiring.alsoWire([&linkCommands](TfrmMaske &mask) {
        mask.setLinkFileWriter([&linkCommands](TfrmMaske &m) { return linkCommands.writeLinkFile(m); });
    });
    // The neutral-format buttons follow the record's file tabs, so after them.
    wiring.alsoWire([&cadCommands](TfrmMaske &mask) { cadCommands.wireNeutralButtons(mask); });
    startup.presentIntro();
    startup.finish();
    return app.exec();
}
