// The mask's CAD commands on running CAD programs: the file a command takes
// (linked-files tree or record), the refusals, the print run over the marked
// records with a missing drawing, the weight written only when confirmed,
// and what each command does where no CAD program can be reached.

#include "cad/cadcommands/MaskCad.h"
#include "cad/cadcommands/NeutralButtons.h"
#include "cad/ddelink/MaskCadLink.h"
#include "cad/solidworks/RADududidoze.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "tests/cad/support/inventorscript.h"
#include "tests/cad/support/testordertable.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/automationstandin.h"
#include "tests/support/progresswindow.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

using namespace zk::test;
using zk::cadcommands::MaskCad;

namespace {

// Has to match the text of the print commands to the letter.
const QString kNoMarks = QStringLiteral("Es sind keine Datensätze markiert! Befehl kann nicht ausgeführt werden.");

// The mask frame's status panel, every text it was given.
class RecordingHost : public MaskWindowHost
{
public:
    using MaskWindowHost::MaskWindowHost;
    // In the order they were set, repeated texts included.
    QStringList statusTexts;
    void setPanelText(int index, const QString &text) override
    {
        // Only panel 5 is recorded, and clearing it adds nothing to the list.
        if (index == 5 && !text.isEmpty())
            statusTexts << text;
        // Passed on in each case, so the window behaves as it would without the recording.
        MaskWindowHost::setPanelText(index, text);
    }
};

// The mask "Teile" over with its record folder.
struct Scene
{
    // Leaves early when the database cannot be reached or the table not be created. The mask then
    // stays null and ok() is false, which each test using a scene checks first.
    explicit Scene(const QString &engine) : db(engine)
    {
        c = db.connect();
        if (!c || !createParts(*c, 3))
            return;
        // Ends in a slash because the tests append file names to it directly.
        cadFolder = folders.dir.path() + QStringLiteral("/cad/");
        QDir().mkpath(cadFolder);
        // Written before the mask is opened below, since the mask takes its index field and its
        // record folder from these settings.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cadFolder));
        // The host gets the bare connection; the scene keeps owning it.
        host = std::make_unique<RecordingHost>(c.get(), folders.databaseFolder, folders.userFolder);
        host->values.userFolder = folders.userFolder;
        host->values.databaseUser = QStringLiteral("tester");
        orders = std::make_unique<TestOrderTable>(*c, QStringLiteral("tester"));
        link = std::make_unique<zk::cad::MaskCadLink>(*orders);
        cad = std::make_unique<MaskCad>(*link);
        // Opened last, when the settings file and the host it needs are there.
        mask = openMask(*host, writePartsMask(folders.maskFolder));
    }
    // The mask is closed before the members go, because it still uses the host and the connection.
    ~Scene() { closeMask(mask); }

    // Also asks for the name A-1, so a test can rely on the first record being current and on the
    // index field having been read.
    bool ok() const { return mask && mask->recordFiles().IndexDatei == QLatin1String("A-1"); }
    void file(const QString &name) const { writeFile(cadFolder + name); }
    // Adds to the marks already there, since the selection is not cleared first. A test that needs
    // an empty selection has to clear it itself.
    void mark(const QList<int> &rows) const
    {
        QTableView *grid = mask->recordGrid();
        // Whole rows are selected, as the commands work on records and not on single cells.
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Moving the focus is followed by a refresh so that the record's file name belongs to the new
    // row: after goTo(1) it is A-2.
    void goTo(int row) const
    {
        mask->focusRow(row);
        mask->refreshRecordState();
    }

    TestHome home;
    // From here on the order matters: members are destroyed from the bottom up, so MaskCad goes
    // before its link, the host before the connection, and the connection before the database.
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<RecordingHost> host;
    std::unique_ptr<TestOrderTable> orders;
    std::unique_ptr<zk::cad::MaskCadLink> link;
    std::unique_ptr<MaskCad> cad;
    // Not owned: the pointer turns null by itself once the mask is deleted.
    QPointer<TfrmMaske> mask;
    QString cadFolder;
};

void engineColumn()
{
    QTest::addColumn<QString>("engine");
}

} // namespace

// The CAD programs are played by an AutomationStandIn. Its script says which program runs and what
// it answers, its log holds the calls that reached it. Most tests therefore check three things:
// the messages, the log, and the state the mask is left in.
class TestMaskCad : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        zk::cad::ReleaseSolidEdgeApp();
        zk::cad::ReleaseSolidWorksApp();
    }
    void fileFromTreeOrRecord_data();
    void fileFromTreeOrRecord();
    void insertIntoAssembly_data();
    void insertIntoAssembly();
    void printMarkedDrafts_data();
    void printMarkedDrafts();
    void printMarkedDrawings_data();
    void printMarkedDrawings();
    void printRefusals_data();
    void printRefusals();
    void weightOnlyWhenConfirmed_data();
    void weightOnlyWhenConfirmed();
    void withoutProvider_data();
    void withoutProvider();
    void neutralButtons_data();
    void neutralButtons();
};

// Also supplies the rows of printMarkedDrafts and printRefusals, which need nothing but the
// engine.
void TestMaskCad::fileFromTreeOrRecord_data()
{
    engineColumn();
    engineRows([](const QString &e) { QTest::newRow(qPrintable(e)) << e; });
}

// Three sources in order of preference: the focused node if its extension fits, then a node of the
// tree with that extension, then the name made from the record.
void TestMaskCad::fileFromTreeOrRecord()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    QTreeWidget *tree = s.mask->filesTree();
    tree->clear();
    // With an empty tree the name is put together from folder, index value and extension, in the
    // spelling that was asked for. The file does not have to exist.
    QCOMPARE(MaskCad::treeFile(*s.mask, QStringLiteral(".IPT")), s.cadFolder + QStringLiteral("A-1.IPT"));
    // A focused ".pdf" node and an ".IPT" variant further down: the variant's file.
    auto *pdf = new QTreeWidgetItem(tree, {"A-1.pdf", s.cadFolder + "A-1.pdf", ".PDF", s.cadFolder});
    // The columns are name, full path, extension and folder. The extension is in capitals while
    // the path is not, so the tests below show which of them is compared and which is returned.
    auto *main = new QTreeWidgetItem(tree, {"A-1.ipt", s.cadFolder + "A-1.ipt", ".IPT", s.cadFolder});
    auto *variant = new QTreeWidgetItem(main, {"A-1_B.ipt", s.cadFolder + "A-1_B.ipt", ".IPT", s.cadFolder});
    tree->setCurrentItem(pdf);
    // The focused node is a ".pdf", so the tree is searched from the top: A-1.ipt is met before
    // its child A-1_B.ipt. ".ipt" finds the ".IPT" column, so case does not count.
    QCOMPARE(MaskCad::treeFile(*s.mask, QStringLiteral(".ipt")), s.cadFolder + QStringLiteral("A-1.ipt"));
    // The focused node when it has the extension.
    tree->setCurrentItem(variant);
    // Now the focus wins although A-1.ipt still stands further up.
    QCOMPARE(MaskCad::treeFile(*s.mask, QStringLiteral(".IPT")), s.cadFolder + QStringLiteral("A-1_B.ipt"));
    // An index value that would leave the record folder names no file.
    s.mask->setIndexDatei(QStringLiteral("../A-1"));
    // Joined as it is, the value would give a path one level above the record folder; the empty
    // string tells the caller that there is no file.
    QCOMPARE(MaskCad::recordFile(*s.mask, QStringLiteral(".par")), QString());
}

// The type is what the program answers for its active document. The rows treat 2 as an assembly in
// SolidWorks and 3 in Solid Edge, so the two numberings must not be mixed. 0 in the SolidWorks row
// means that no document is open.
void TestMaskCad::insertIntoAssembly_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    engineRows([](const QString &e) {
        QTest::addRow("%s: SolidWorks assembly", qPrintable(e)) << e << "SolidWorks" << 2 << QString();
        QTest::addRow("%s: SolidWorks part", qPrintable(e)) << e << "SolidWorks" << 1 << "Kein Zusammenbau geladen.";
        QTest::addRow("%s: SolidWorks without document", qPrintable(e))
            << e << "SolidWorks" << 0 << "Kein Zusammenbau geladen.";
        QTest::addRow("%s: Solid Edge assembly", qPrintable(e)) << e << "Solid Edge" << 3 << QString();
        QTest::addRow("%s: Solid Edge part", qPrintable(e))
            << e << "Solid Edge" << 1 << "Keine Aktive Baugruppe geladen!";
    });
}

// Runs the insert twice on one scene, first without the file and then with it. The file check
// comes first, so the first pass gives the same message whatever the type of the row is.
void TestMaskCad::insertIntoAssembly()
{
    QFETCH(QString, engine);
    QFETCH(QString, program);
    QFETCH(int, type);
    QFETCH(QString, message);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    const bool sw = program == QLatin1String("SolidWorks");
    const QString ext = sw ? QStringLiteral(".sldasm") : QStringLiteral(".asm");
    const QString file = s.cadFolder + QStringLiteral("A-1") + ext;
    ScriptedDialogs dialogs;
    // Missing: the record's file is named, nothing reaches the program.
    {
        // Both programs are running, so only the missing file can stop the insert. The empty log
        // proves that the check comes before the first call.
        AutomationStandIn standIn(QStringLiteral("running SldWorks.Application @app\nrunning SolidEdge.Application @app\n"));
        if (sw)
            s.cad->InsertToSolidworks(*s.mask, ext, 2);
        else
            s.cad->InsertToSolidEdge(*s.mask, ext);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Datei \"A-1") + ext + QStringLiteral(" nicht vorhanden.")});
        QVERIFY(standIn.log().isEmpty());
    }
    dialogs.clear();
    s.file(QStringLiteral("A-1") + ext);
    // For type 0 the line that hands out the active document is left out, and the program has none
    // to offer. Solid Edge gets the type as a value of the application instead, so its script
    // keeps the same lines.
    const QString script = sw ? QStringLiteral("running SldWorks.Application @app\n%1"
                                               "@asm call #92 = %2\n@app call #261 = @spec\n")
                                    .arg(type ? QStringLiteral("@app call #7 = @asm\n") : QString())
                                    .arg(type)
                              : QStringLiteral("running SolidEdge.Application @app\n@app get 76 = %1\n"
                                               "@app get 2 = @asm\n@asm get 16390 = @occ\n")
                                    .arg(type);
    AutomationStandIn standIn(script);
    if (sw)
        s.cad->InsertToSolidworks(*s.mask, ext, 2);
    else
        s.cad->InsertToSolidEdge(*s.mask, ext);
    QCOMPARE(dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // The insert has to hand over the full path of the record's file, not just its name.
    const QString added = sw ? QStringLiteral("@asm call #58(\"%1\", 0, 0, 0, 0, 0, 0)").arg(file)
                             : QStringLiteral("@occ call 0x00000004(\"%1\", ~)").arg(file);
    // The log also holds the reads that came before, so the call is searched for. It must be there
    // exactly when no message is expected.
    QCOMPARE(standIn.log().contains(added), message.isEmpty());
}

void TestMaskCad::printMarkedDrafts_data()
{
    fileFromTreeOrRecord_data();
}

// Three records are marked and the second has no drawing. The run has to report that one, go on to
// the third, and leave the mask as it found it.
void TestMaskCad::printMarkedDrafts()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    s.file(QStringLiteral("A-1.dft"));
    s.file(QStringLiteral("A-3.dft"));
    // Starts on the second record. Had it started on the first or the last, a run that simply
    // stayed where it began or ended could pass for one that returned.
    s.goTo(1);
    s.mark({0, 1, 2});
    s.mask->setPreview(true);
    // Answers in place of the printer dialog, so the run goes on without a user.
    s.cad->setPrinterChoice([](QWidget *) { return zk::cad::SePrinter{QStringLiteral("Plotter"), 1, false}; });
    AutomationStandIn standIn(QStringLiteral("running SolidEdge.Application @app\n"
                                             "@app get 21 = @docs\n@app get 2 = @draft\n"
                                             "@draft get 52 = @sets\n@sets call 0 = @custom\n@custom get 1 = 0\n"));
    ScriptedDialogs dialogs;
    s.cad->PrintSolidEdgeDraw(*s.mask);
    QCOMPARE(dialogs.texts(), QStringList());
    // The first and the third drawing, each opened, filled, printed and closed.
    const QString first = s.cadFolder + QStringLiteral("A-1.dft");
    const QString third = s.cadFolder + QStringLiteral("A-3.dft");
    // Compared as a complete list: the order of the records counts, and a try to open A-2.dft
    // would show up as an extra entry.
    QCOMPARE(standIn.log(QStringLiteral("docs")),
             (QStringList{QStringLiteral("@docs call Open(\"%1\")").arg(first),
                          QStringLiteral("@docs call Open(\"%1\")").arg(third)}));
    // Each call carries the path of its own drawing, so a run that stayed on the first document
    // would fail here.
    QCOMPARE(standIn.log(QStringLiteral("draft")).filter(QStringLiteral("0x00000006(True")),
             (QStringList{QStringLiteral("@draft call 0x00000006(True, \"%1\", False)").arg(first),
                          QStringLiteral("@draft call 0x00000006(True, \"%1\", False)").arg(third)}));
    // One call per drawing: two drawings, two calls.
    QCOMPARE(standIn.log(QStringLiteral("custom")).filter(QStringLiteral("0x00000005")).size(), 2);
    // Searched among all recorded texts, because the panel may have moved on by the time the run
    // is over.
    QVERIFY2(s.host->statusTexts.contains(QStringLiteral("Keine DFT in A-2 gefunden.")),
             qPrintable(s.host->statusTexts.join(u'|')));
    // The hand-over file was written for the records printed.
    QVERIFY(QFileInfo::exists(MaskCad::handOverFile(*s.mask)));
    // Back on the record it started on, the preview as it was, no progress window left.
    QCOMPARE(s.mask->recordFiles().IndexDatei, QStringLiteral("A-2"));
    QVERIFY(s.mask->hasPreview());
    QVERIFY(!progressWindow());
    // The marks stay.
    QList<int> marked = s.mask->selectedRows();
    // Sorted first, as the order in which the rows are reported is of no interest.
    std::sort(marked.begin(), marked.end());
    QCOMPARE(marked, (QList<int>{0, 1, 2}));
}

// Three commands, each run to the end and cut short, give six rows per engine. The two preview
// columns differ on purpose where the run switches the preview and has to switch it back.
void TestMaskCad::printMarkedDrawings_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("abort");       // "Abbruch" pressed while the first drawing is worked on
    QTest::addColumn<QString>("ext");      // the drawing file's extension
    QTest::addColumn<QString>("caption");  // the progress window's
    QTest::addColumn<bool>("previewBefore");
    QTest::addColumn<bool>("previewDuring");
    engineRows([&](const QString &e) {
        for (const bool abort : {false, true}) {
            const char *how = abort ? "Abbruch" : "all";
            // The preview is on before and off while the run works: true must come back at the
            // end.
            QTest::addRow("%s: PrintInventorDraw, %s", qPrintable(e), how)
                << e << "PrintInventorDraw" << abort << ".idw" << "Inventor Zeichnung drucken" << true << false;
            QTest::addRow("%s: MakePDFInventorDraw, %s", qPrintable(e), how)
                << e << "MakePDFInventorDraw" << abort << ".idw" << "Inventor Zeichnung -> PDF erzeugen" << false
                << false;
            // The opposite case: this run switches the preview on, and it has to be off again
            // afterwards.
            QTest::addRow("%s: PrintSolidWorksDraw, %s", qPrintable(e), how)
                << e << "PrintSolidWorksDraw" << abort << ".SLDDRW" << "Solidworks Zeichnung drucken" << false << true;
        }
    });
}

// The Inventor and SolidWorks runs over three marked records, the second
// without drawing: the first and third drawing are opened, filled from their
// own record and printed (or made PDF), the second record's status text shows
// between them. "Abbruch" during the first drawing ends the run after it. The
// mask ends on the record it started on, with its preview and its marks.
void TestMaskCad::printMarkedDrawings()
{
    QFETCH(QString, engine);
    QFETCH(QString, command);
    QFETCH(bool, abort);
    QFETCH(QString, ext);
    QFETCH(QString, caption);
    QFETCH(bool, previewBefore);
    QFETCH(bool, previewDuring);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    s.file(QStringLiteral("A-1") + ext);
    s.file(QStringLiteral("A-3") + ext);
    // The start is the record without drawing, so being back on A-2 at the end cannot come from
    // the last drawing worked on.
    s.goTo(1);
    s.mark({0, 1, 2});
    s.mask->setPreview(previewBefore);
    const bool inventor = command != QLatin1String("PrintSolidWorksDraw");
    // Both scripts offer a document whose properties can be filled. In the SolidWorks one, opening
    // and asking for the active document give the same object, so filling and printing land in one
    // log.
    AutomationStandIn standIn(inventor ? runningInventorScript(12292)
                                             + QStringLiteral("@doc get 0x0300021F = @sets\n@sets get 0 (4) = @user\n"
                                                              "@user get 0x7F000006 = 0\n@doc call 0x0300020A > $1\n")
                                       : QStringLiteral("running SldWorks.Application @sw\n"
                                                        "@sw is {83A33D22-27C5-11CE-BFD4-00400513BB57}\n"
                                                        "@sw call #261 (*) = @spec\n@sw call #262 (@spec) = @swdoc\n"
                                                        "@sw call #7 = @swdoc\n"));
    // What the run shows while the first drawing is opened.
    const QString open = inventor ? QStringLiteral("@docs call 0x03000302(") : QStringLiteral("@sw call #261(");
    QString shownCaption;
    std::optional<bool> shownPreview;
    // Called from within the run at each logged call. Preview and progress window are back to
    // normal or gone once the command returns, so this is the place to see them.
    standIn.onCall([&](const QString &record) {
        // The optional also serves as a mark that the first opening has been seen; later calls are
        // passed over, and "Abbruch" is pressed once at most.
        if (shownPreview || !record.startsWith(open))
            return;
        shownPreview = s.mask->hasPreview();
        // Without a progress window the caption stays empty, and the comparison after the run
        // fails.
        if (TfrmStatus *progress = progressWindow()) {
            shownCaption = progress->windowTitle();
            if (abort)
                progress->AbbruchClick();
        }
    });
    ScriptedDialogs dialogs;
    if (command == QLatin1String("PrintInventorDraw"))
        s.cad->PrintInventorDraw(*s.mask);
    else if (command == QLatin1String("MakePDFInventorDraw"))
        s.cad->MakePDFInventorDraw(*s.mask);
    else
        s.cad->PrintSolidWorksDraw(*s.mask);
    QCOMPARE(dialogs.texts(), QStringList());
    QCOMPARE(shownCaption, caption);
    // Still without a value if no drawing was opened, which fails for either expected state.
    QCOMPARE(shownPreview, std::optional<bool>(previewDuring));

    // The expected work: A-1 in each case, A-3 only when the run is not ended early. With
    // "Abbruch" the lists below hold one entry, otherwise two.
    QStringList drawings{s.cadFolder + QStringLiteral("A-1") + ext};
    if (!abort)
        drawings << s.cadFolder + QStringLiteral("A-3") + ext;
    QStringList opened;
    QStringList worked; // printed, or made PDF
    for (const QString &d : drawings) {
        if (inventor) {
            opened << QStringLiteral("@docs call 0x03000302(\"%1\", True)").arg(d);
            // The PDF goes next to its drawing: A-1.idw gives A-1.pdf in the same folder. The path
            // is copied first because replace changes the string it is called on.
            worked << (command == QLatin1String("PrintInventorDraw")
                           ? QStringLiteral("@printer call 0x03004D09()")
                           : QStringLiteral("@doc call 0x0300020A(\"%1\", True)").arg(QString(d).replace(ext, QStringLiteral(".pdf"))));
        } else {
            opened << QStringLiteral("@sw call #261(\"%1\")").arg(d);
            // This call carries no path, so here it is the number of calls that counts.
            worked << QStringLiteral("@swdoc call #241()");
        }
    }
    // Exact and in order, so a drawing opened twice or one too many after "Abbruch" is noticed.
    QCOMPARE(standIn.log().filter(open), opened);
    const QString work = command == QLatin1String("PrintInventorDraw")     ? QStringLiteral("0x03004D09")
                       : command == QLatin1String("MakePDFInventorDraw") ? QStringLiteral("0x0300020A")
                                                                           : QStringLiteral("#241");
    QCOMPARE(standIn.log().filter(work), worked);
    // Each drawing took the record's values once it was open.
    const QString filled = inventor ? QStringLiteral("@user call 0x03001B03(\"Teile\", \"DATENBANK\", 0)")
                                    : QStringLiteral("@swdoc call AddCustomInfo(\"DATENBANK\", \"Text\", \"Teile\")");
    // The table name is the same for all records, so the count shows that each opened drawing was
    // filled once.
    QCOMPARE(standIn.log().filter(filled).size(), drawings.size());
    const QString missing = QStringLiteral("Keine %1 in A-2 gefunden.").arg(inventor ? QStringLiteral("IDW") : QStringLiteral("SLDDRW"));
    // The second record is not reached after "Abbruch", so its text must be absent then.
    QCOMPARE(s.host->statusTexts.contains(missing), !abort);
    // From here on the same holds for a finished and an ended run: record, preview and marks are
    // as before, and the progress window is gone.
    QCOMPARE(s.mask->recordFiles().IndexDatei, QStringLiteral("A-2"));
    QCOMPARE(s.mask->hasPreview(), previewBefore);
    QVERIFY(!progressWindow());
    QList<int> marked = s.mask->selectedRows();
    std::sort(marked.begin(), marked.end());
    QCOMPARE(marked, (QList<int>{0, 1, 2}));
}

void TestMaskCad::printRefusals_data()
{
    fileFromTreeOrRecord_data();
}

// The drawing exists and the program runs, so nothing but the missing marks or the cancelled
// dialog can stop the run.
void TestMaskCad::printRefusals()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    s.file(QStringLiteral("A-1.dft"));
    int asked = 0;
    // No value stands for the cancelled dialog; the counter tells whether it was reached at all.
    s.cad->setPrinterChoice([&asked](QWidget *) -> std::optional<zk::cad::SePrinter> {
        ++asked;
        return std::nullopt;
    });
    AutomationStandIn standIn(QStringLiteral("running SolidEdge.Application @app\n"));
    ScriptedDialogs dialogs;
    // Nothing marked (not even the current row): the message, no printer asked.
    s.mask->recordGrid()->clearSelection();
    // Opening the mask may leave the current row selected, hence the clearing just before. The
    // command must not fall back on the current record.
    s.cad->PrintSolidEdgeDraw(*s.mask);
    QCOMPARE(dialogs.texts(), QStringList{kNoMarks});
    // The marks are checked before the printer is asked for, so the user does not choose one in
    // vain.
    QCOMPARE(asked, 0);
    // The printer dialog cancelled: nothing printed.
    dialogs.clear();
    s.mark({0});
    s.cad->PrintSolidEdgeDraw(*s.mask);
    // One question for the run, and no message after it: cancelling is a decision, not an error.
    QCOMPARE(asked, 1);
    QVERIFY(dialogs.texts().isEmpty());
    QVERIFY(standIn.log().isEmpty());
    // The cancelled run left nothing behind, not even the hand-over file.
    QVERIFY(!QFileInfo::exists(MaskCad::handOverFile(*s.mask)));
}

// An empty answer stands for the cancelled dialog. The other one is written with a decimal comma,
// as a user would type it.
void TestMaskCad::weightOnlyWhenConfirmed_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("answer");
    engineRows([](const QString &e) {
        QTest::addRow("%s: cancelled", qPrintable(e)) << e << QString();
        QTest::addRow("%s: confirmed", qPrintable(e)) << e << QStringLiteral("2,5");
    });
}

void TestMaskCad::weightOnlyWhenConfirmed()
{
    QFETCH(QString, engine);
    QFETCH(QString, answer);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // The settings name the field that takes the weight, here Dicke; the query below reads the
    // same column.
    s.cad->setSettings([] { return zk::cadcommands::MaskCadSettings{true, QStringLiteral("Dicke")}; });
    QString askedFor;
    // Replaces the dialog and keeps the name it was asked with.
    s.cad->setWeightAsker([&](QWidget *, const QString &file) {
        askedFor = file;
        return answer;
    });
    s.cad->INV_Setgewicht(*s.mask);
    // The dialog gets the record's name without folder and extension.
    QCOMPARE(askedFor, QStringLiteral("A-1"));
    // Holds for both answers: neither a saved nor a cancelled weight may leave the record in edit
    // state.
    QCOMPARE(s.mask->nxCachedDataSet()->state(), zk::masks::DataState::Browse);
    // Read through the connection and not from the mask, so a value that is only shown but not
    // saved is noticed. The names are quoted by the dialect because the engines differ in this.
    const QVariant stored = dbValue(*s.c,
                                    QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                        .arg(s.c->dialect().quoteName(QStringLiteral("Dicke")),
                                             s.c->dialect().quoteName(QStringLiteral("Teile")),
                                             s.c->dialect().quoteName(QStringLiteral("Artikelnummer"))),
                                    {QStringLiteral("A-1")});
    if (answer.isEmpty())
        QVERIFY(stored.isNull());
    else
        QCOMPARE(stored.toDouble(), 2.5);
}

// Shows for each command which check comes first when no program can be reached. A row with a file
// has it created, so a missing file cannot be the reason there.
void TestMaskCad::withoutProvider_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("messages");
    const QString notLoaded = QStringLiteral("Inventor ist nicht geladen!");
    engineRows([&](const QString &e) {
        auto row = [&](const char *command, const char *file, const QStringList &messages) {
            QTest::addRow("%s: %s", qPrintable(e), command) << e << QString::fromLatin1(command)
                                                             << QString::fromLatin1(file) << messages;
        };
        // Ends at the missing assembly, although the file is there.
        row("InsertToInventor", "A-1.ipt", {"Keine Zusammenbauzeichnung geladen."});
        row("InsertToSolidworks", "A-1.sldprt", {"SolidWorks ist auf diesem Rechner nicht verfügbar."});
        // This one ends without a message, unlike the same insert for SolidWorks above it.
        row("InsertToSolidEdge", "A-1.par", {});
        // No file is created for this row and the next, and the message is about the part or
        // assembly: the file is checked before the program.
        row("ReplaceInventorIPT", "", {"Einzelteil nicht vorhanden."});
        row("ReplaceInventorIAM", "", {"Baugruppe nicht vorhanden."});
        row("INV_Abwickeln", "", {notLoaded});
        row("INV_SaveStl", "", {notLoaded});
        row("INV_SaveAll", "", {notLoaded});
        // The DWG copy checks its INI setting before it looks for Inventor.
        row("INV_SaveDWG", "", {"DWG ExportIni wurde nicht definiert!\nFunktion wird abgebrochen."});
        row("INV_KundenName", "", {notLoaded});
        // Without a document there is nothing to search for, so it neither reports anything nor
        // calls the record search.
        row("INV_FindDataSet", "", {});
        row("PrintSolidWorksDraw", "A-1.SLDDRW", {"SolidWorks ist auf diesem Rechner nicht verfügbar."});
        row("PrintSolidEdgeDraw", "A-1.dft", {"Solid Edge ist auf diesem Rechner nicht verfügbar."});
    });
}

void TestMaskCad::withoutProvider()
{
    QFETCH(QString, engine);
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QStringList, messages);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    if (!file.isEmpty())
        s.file(file);
    // The print commands refuse when nothing is marked; with one mark they get as far as looking
    // for the program.
    s.mark({0});
    QStringList found;
    s.cad->setFindRecord([&found](const QStringList &lines) { found = lines; });
    // A printer has to be chosen as well, or the Solid Edge run would end silently at the dialog.
    s.cad->setPrinterChoice([](QWidget *) { return zk::cad::SePrinter{}; });
    // Maps the command column to the call, with the extension where the method takes one. The
    // names have to match the rows letter by letter: an unknown one yields an empty function, and
    // calling that throws.
    const QHash<QString, std::function<void(MaskCad &, TfrmMaske &)>> commands = {
        {"InsertToInventor", [](MaskCad &c, TfrmMaske &m) { c.InsertToInventor(m, QStringLiteral(".ipt")); }},
        {"InsertToSolidworks", [](MaskCad &c, TfrmMaske &m) { c.InsertToSolidworks(m, QStringLiteral(".sldprt"), 1); }},
        {"InsertToSolidEdge", [](MaskCad &c, TfrmMaske &m) { c.InsertToSolidEdge(m, QStringLiteral(".par")); }},
        {"ReplaceInventorIPT", [](MaskCad &c, TfrmMaske &m) { c.ReplaceInventorIPT(m); }},
        {"ReplaceInventorIAM", [](MaskCad &c, TfrmMaske &m) { c.ReplaceInventorIAM(m); }},
        {"INV_Abwickeln", [](MaskCad &c, TfrmMaske &m) { c.INV_Abwickeln(m); }},
        {"INV_SaveStl", [](MaskCad &c, TfrmMaske &m) { c.INV_SaveStl(m); }},
        {"INV_SaveAll", [](MaskCad &c, TfrmMaske &m) { c.INV_SaveAll(m); }},
        {"INV_SaveDWG", [](MaskCad &c, TfrmMaske &m) { c.INV_SaveDWG(m); }},
        {"INV_KundenName", [](MaskCad &c, TfrmMaske &m) { c.INV_KundenName(m); }},
        {"INV_FindDataSet", [](MaskCad &c, TfrmMaske &m) { c.INV_FindDataSet(m); }},
        {"PrintSolidWorksDraw", [](MaskCad &c, TfrmMaske &m) { c.PrintSolidWorksDraw(m); }},
        {"PrintSolidEdgeDraw", [](MaskCad &c, TfrmMaske &m) { c.PrintSolidEdgeDraw(m); }},
    };
    ScriptedDialogs dialogs;
    commands.value(command)(*s.cad, *s.mask);
    QCOMPARE(dialogs.texts(), messages);
    // The record search was not called with lines, and no command left a progress window or
    // another record behind.
    QVERIFY(found.isEmpty());
    QVERIFY(!progressWindow());
    QCOMPARE(s.mask->recordFiles().IndexDatei, QStringLiteral("A-1"));
}

// Needs no database and no mask: the function works from the list of file tabs alone. In these
// rows the Inventor menu goes with a dxBarIPT button, and the Solid Edge menus with the ASM, Par
// and Psm ones.
void TestMaskCad::neutralButtons_data()
{
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("inventor");
    QTest::addColumn<bool>("solidEdge");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no neutral file") << QStringList{".DWG", ".PDF"} << false << false << QStringList();
    // ".stp" in lower case counts as well, while ".DWG" adds no button.
    QTest::newRow("STEP") << QStringList{".DWG", ".stp"} << true << true
                          << QStringList{"dxBarASM_STP", "dxBarIPT_STP", "dxBarPar_STP", "dxBarPsm_STP"};
    // The other way round from STL below: JT has buttons for ASM, Par and Psm but none for IPT, so
    // the Inventor menu stays off.
    QTest::newRow("JT: no Inventor") << QStringList{".JT"} << false << true
                                     << QStringList{"dxBarASM_JT", "dxBarPar_JT", "dxBarPsm_JT"};
    QTest::newRow("STL: no Solid Edge") << QStringList{".STL"} << true << false << QStringList{"dxBarIPT_STL"};
    // The tabs are given as SAT, IGS and the buttons expected in alphabetical order, because the
    // test sorts the names before it compares them.
    QTest::newRow("SAT and IGS") << QStringList{".SAT", ".IGS"} << true << true
                                 << QStringList{"dxBarIPT_IGS", "dxBarIPT_SAT", "dxBarPar_IGS", "dxBarPar_SAT",
                                                "dxBarPsm_IGS", "dxBarPsm_SAT"};
}

void TestMaskCad::neutralButtons()
{
    QFETCH(QStringList, tabs);
    QFETCH(bool, inventor);
    QFETCH(bool, solidEdge);
    QFETCH(QStringList, shown);
    const zk::cadcommands::NeutralButtonState state = zk::cadcommands::neutralButtons(tabs);
    QCOMPARE(state.inventorMenu, inventor);
    QCOMPARE(state.solidEdgeMenus, solidEdge);
    // The names are sorted so that the comparison does not depend on the order in which the state
    // returns them; a new expected list has to be written in sorted order too.
    QStringList names = state.shown.values();
    names.sort();
    QCOMPARE(names, shown);
}

QTEST_MAIN(TestMaskCad)
#include "tst_maskcad.moc"
