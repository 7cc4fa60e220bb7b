// The CAD start of a mask's record: the record's file made from a template,
// the hand-over file written first, the program started or the running
// program's document opened and named, a file in use; every refusal. With no
// provider for the programs (not running) and with the scripted stand-in.
// On SQLite and PostgreSQL.

#include "cad/cadstart/CadStart.h"
#include "core/launch/Launch.h"
#include "masks/buttons/CadLink.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/fs/FileLock.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/automationstandin.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

#include <optional>

using namespace zk::test;
using zk::cad::CadStart;

namespace {

// The CAD link's hand-over file and window change, recorded; the hand-over
// file holds one property, for the programs that read it back.
class RecordingCadLink : public zk::masks::CadLink
{
public:
    // Holds the calls in the order they arrive. start() compares the whole list, so a window
    // change logged before the hand-over file would fail just as a missing call would.
    QStringList calls;
    // Empty until StartScene::build() sets it. WriteCADFile writes to this path, so no start may
    // run before build() has filled it in.
    QString handOverFile;
    // Stands in for writing the record's values: it logs what it was asked for and writes the same
    // single property each time. That fixed pair is what the expected program calls carry later,
    // for example AddCustomInfo("MENGE", "Text", "5").
    bool WriteCADFile(TfrmMaske &, const QString &userProperties, const QString &fileName) override
    {
        calls << QStringLiteral("WriteCADFile %1|%2").arg(userProperties, fileName);
        // One line for the property's name and one for its value, each ended by CR LF.
        // openKeepsTheActiveDocument() writes three such pairs in the same layout.
        writeText(handOverFile, QStringLiteral("MENGE\r\n5\r\n"));
        return true;
    }
    // This call and closeLink() leave no trace in the log, so no test here notices whether they
    // happen.
    void DDEVerbinden(TfrmMaske &, const QString &, const QString &, const QString &, bool) override {}
    void closeLink(TfrmMaske &) override {}
    // The index is the position of the extension in the host's list, which build() fills from
    // kPrograms: ".ipt" gives "ChangeWindow 0".
    void ChangeWindow(TfrmMaske &, int extensionIndex) override
    {
        calls << QStringLiteral("ChangeWindow %1").arg(extensionIndex);
    }
};

// A running Inventor: its documents open any file as @doc, a part.
const QString kInventorRunning = QStringLiteral(
    "running Inventor.Application @app\n"
    "@app get 0x03000101 = @doc\n"
    "@app get 0x03000102 = 12290\n"
    "@app get 0x03000103 = @docs\n"
    "@app get 0x0300010A = \"Autodesk Inventor\"\n"
    "@docs call 0x03000302 (*, True) = @doc\n"
    "@doc is {70109AA1-63C1-11D2-B78B-0060B0EC020B} {29F0D463-C114-11D2-B77F-0060B0F159EF}\n"
    "@doc get 0x0300021F = @sets\n"
    "@sets get 0 (4) = @user\n"
    "@user get 0x7F000006 = 0\n");
// A running SolidWorks: a file opens through its open-options object (DocumentSpecification).
const QString kSolidWorksRunning = QStringLiteral(
    "running SldWorks.Application @sw\n"
    "@sw is {83A33D22-27C5-11CE-BFD4-00400513BB57}\n"
    "@sw call #261 (*) = @spec\n"
    "@sw call #262 (@spec) = @swdoc\n"
    "@sw call #7 = @swdoc\n");
// A running Solid Edge with a document of two custom properties.
const QString kSolidEdgeRunning = QStringLiteral(
    "running SolidEdge.Application @se\n"
    "@se get 21 = @sedocs\n"
    "@se get 2 = @sedoc\n"
    "@sedoc get 52 = @sets\n"
    "@sets call 0 (\"Custom\") = @custom\n"
    "@custom get 1 = 2\n");

// The programs' entries: extension, program, templates ("%T" the template
// folder). The programs are scripts that note their arguments and stay a
// moment, as a program being waited for does.
struct Program
{
    // Compared exactly, case included, when build() looks for the entry whose templates are to be
    // replaced.
    const char *ext;
    // The bare file name. build() writes a script of this name into the bin folder, and refusals()
    // deletes it there to make the program missing.
    const char *exe;
    // Templates separated by semicolons. Without a key the tests expect the first one; an Inventor
    // start with key "BLECH" expects the one with that base name. An empty text means that no
    // template is configured.
    const char *templates;
};
// The order counts: ".ipt" must stay first, because the opener tests pass extPrograms.first() and
// the window change is checked by index. ".STP" is listed but ".STL" is not, and neutralMenus()
// needs both facts. Adding ".ipn", ".sldasm" or ".dft" would break the refusals for undefined
// extensions.
const Program kPrograms[] = {
    {".ipt", "Inventor.exe", "%T/Norm.ipt;%T/BLECH.ipt"},
    {".iam", "Inventor.exe", "%T/Norm.iam"},
    {".sldprt", "SldWorks.exe", "%T/Norm.sldprt;%T/BLECH.sldprt"},
    {".par", "Edge.exe", "%T/Norm.par"},
    {".STP", "Inventor.exe", ""},
};

// One test's world: database, folders, configured programs, open mask and the start under test.
// build() must succeed before anything else is used. Whatever would leave the process is caught in
// `outside` or by the waiting scripts, and started() reads both.
struct StartScene
{
    // `link` is declared before `start`, so it already exists when `start` is built on it.
    // Swapping the two members would hand over an object not yet constructed.
    explicit StartScene(const QString &engine) : db(engine), start(link) {}
    // The body runs before the members are destroyed, so the mask is closed while its host and the
    // connection are still alive.
    ~StartScene()
    {
        closeMask(mask);
        // The starter set by build() captures this scene. Left in place, it would point to a
        // destroyed object in the next test.
        setProgramStarter(previous);
    }

    // `templates`: replaces the template list of `ext` when set.
    bool build(const QString &ext = QString(), const std::optional<QString> &templates = std::nullopt)
    {
        // The order below matters: the tables, the templates and the table's ini file must exist
        // before the mask opens. The mask takes the ini settings in as it opens, which is why
        // tests that rewrite Teile.ini close and reopen it.
        c = db.connect();
        if (!c || !createParts(*c, 2))
            return false;
        // Ends in a slash, as do `cad` and `bin`, so file names are appended directly. Code that
        // needs the folder without the slash has to cut it off.
        root = folders.dir.path() + QLatin1Char('/');
        // Only the path is set; the folder is not created here. Tests that put a file into it
        // create it first.
        cad = root + QStringLiteral("cad/");
        bin = root + QStringLiteral("bin/");
        QDir().mkpath(root + QStringLiteral("Vorlagen"));
        QDir().mkpath(bin);
        // Each template holds its own base name in lower case, so the content of a made file tells
        // which template it came from: "BLECH.ipt" holds "blech", "Norm.par" holds "norm".
        for (const char *t : {"Norm.ipt", "BLECH.ipt", "Norm.iam", "Norm.sldprt", "BLECH.sldprt", "Norm.par",
                              "Variante.ipt"})
            writeText(root + QStringLiteral("Vorlagen/") + QLatin1String(t),
                      QString::fromLatin1(t).section(QLatin1Char('.'), 0, 0).toLower());
        for (const char *exe : {"Inventor.exe", "SldWorks.exe", "Edge.exe"}) {
            const QString path = bin + QLatin1String(exe);
            // The script appends each argument as a line to the file "waited" in the root folder
            // and then sleeps two seconds. Appending keeps the notes of several runs in one scene.
            writeText(path, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"%1waited\"\nsleep 2\n").arg(root));
            // Without the execute right the script could not be run, and the rows that expect a
            // "wait" entry would fail.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Index names the field that gives the record's file its name, so the first record's files
        // are called "A-1" plus extension. CadPath is the record folder.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cad));
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        for (const Program &p : kPrograms) {
            PExtList entry;
            // The pieces are joined with +, not with arg(), so the "%1" stays in the command as
            // the place for the file. For the part entry the result is "<bin>Inventor.exe" "%1",
            // both quoted so that spaces in a path do no harm.
            entry.PrgFile = QLatin1Char('"') + bin + QLatin1String(p.exe) + QStringLiteral("\" \"%1\"");
            // An override that is set but empty differs from one that is not set: the first
            // removes the templates of `ext`, the second keeps the configured list.
            QString list = QLatin1String(p.ext) == ext && templates ? *templates : QLatin1String(p.templates);
            // The folder goes in without a final slash because the entries bring their own:
            // "%T/Norm.ipt" becomes "<root>Vorlagen/Norm.ipt".
            entry.PrgTemplate = list.replace(QStringLiteral("%T"), root + QStringLiteral("Vorlagen"));
            // Two parallel lists: an extension and its program share one index, so both must grow
            // together in each pass.
            host->values.extensions << QLatin1String(p.ext);
            host->values.extPrograms << entry;
        }
        host->values.userFolder = folders.userFolder;
        host->values.databaseUser = QStringLiteral("TESTER");
        // User folder plus database user plus ".cad", matching the two host values set just above.
        // The programs' properties come from this file, so a different name here would leave the
        // expected MENGE calls out.
        link.handOverFile = folders.userFolder + QStringLiteral("TESTER.cad");
        // The last step that depends on the files above. On failure build() returns before it has
        // replaced the program starter.
        mask = openMask(*host, writePartsMask(folders.maskFolder));
        if (!mask)
            return false;
        // "Benennung" supplies the second half of Inventor's display name: record "A-1" with "Teil
        // 1" gives "A-1 - Teil 1".
        start.setSettings([] {
            zk::cad::CadStartSettings s;
            s.iptField = QStringLiteral("Benennung");
            return s;
        });
        // Records the hand-over to the start by extension instead of carrying it out. SolidWorks
        // takes this way when it is not running.
        start.setOpenWithExtension([this](const QString &e, const QString &, const QString &file) {
            outside << QStringLiteral("ExecwithPrgExt %1 %2").arg(e, file);
        });
        // Replaces the starter for the whole process and keeps the former one for the destructor.
        // Starts made through it only leave an entry, while programs that are waited for bypass it
        // and run the script for real.
        previous = setProgramStarter([this](const QString &program, const QStringList &arguments, const QString &,
                                            zk::shell::ShowMode) {
            // The program is cut down to its file name, so expectations need not know the
            // temporary folder: "start Inventor.exe <cad>A-1.ipt".
            outside << QStringLiteral("start %1 %2").arg(QFileInfo(program).fileName(), arguments.join(u' '));
            return zk::shell::StartResult{};
        });
        return true;
    }
    // What the programs were started with and waited for.
    QStringList started() const
    {
        // The recorded starts come first and the waited ones after them, so the result shows no
        // order between the two kinds.
        QStringList all = outside;
        const QString waited = fileText(root + QStringLiteral("waited"));
        // The scripts write one line per argument, which gives "wait <path>" for a program started
        // with a single file. Skipping empty parts drops the end after the last line break, and
        // also a run without arguments.
        if (waited != QLatin1String("<missing>"))
            for (const QString &line : waited.split(u'\n', Qt::SkipEmptyParts))
                all << QStringLiteral("wait ") + line;
        return all;
    }

    // Gives "<missing>" for a file that cannot be opened, which keeps it apart from an empty file.
    // Expected contents use the same word for "no file was made".
    static QString fileText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }

    // The members are declared in the order they depend on each other and are destroyed in
    // reverse: the host goes before the connection it was given, and the connection before its
    // database.
    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    // A guarded pointer: it turns null when the mask is deleted. Some tests close the mask and
    // assign a reopened one, which the destructor then closes.
    QPointer<TfrmMaske> mask;
    RecordingCadLink link;
    CadStart start;
    // Starts through the replaced starter and hand-overs by extension, in the order they happened.
    // Waited programs are not in here; started() adds them.
    QStringList outside;
    // Valid only after build() has run to its end, since it is set in build()'s last step.
    ProgramStarter previous;
    QString root, cad, bin;
};

} // namespace

// Qt Test runs each slot once per row of the matching "_data" slot. Each row names a database
// engine, and each slot builds a fresh StartScene, so no state passes from row to row.
class TestCadStart : public QObject
{
    Q_OBJECT

private slots:
    void start_data();
    void start();
    // The slot has no cases of its own, so its rows are just the engines; the test body fetches
    // only "engine".
    void solidEdgeStartsWithTheRecordsFile_data() { addEngineRows(); }
    void solidEdgeStartsWithTheRecordsFile();
    void variantFileFromTheExtendedIndex_data() { addEngineRows(); }
    void variantFileFromTheExtendedIndex();
    void refusals_data();
    void refusals();
    void neutralMenus_data() { addEngineRows(); }
    void neutralMenus();
    void neutralToSolidEdge_data();
    void neutralToSolidEdge();
    void openByExtension_data();
    void openByExtension();
    void openKeepsTheActiveDocument_data() { addEngineRows(); }
    void openKeepsTheActiveDocument();
    void startKeepsTheDocumentShownFirst_data();
    void startKeepsTheDocumentShownFirst();
};

void TestCadStart::start_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("ext");    // the program by its extension
    QTest::addColumn<bool>("running");   // the stand-in's program runs; else no provider
    QTest::addColumn<int>("code");       // 0 the file exists, 2 it is missing, 32 it is in use
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("templates"); // "-": as configured
    QTest::addColumn<bool>("ownHint");   // the status-bar hint names the record
    QTest::addColumn<QString>("name");   // the record's file in the record folder
    QTest::addColumn<QString>("content"); // the file afterwards
    QTest::addColumn<QStringList>("outside"); // programs started or handed the file; "%C" the record folder
    QTest::addColumn<QStringList>("messages"); // "%R" the root folder
    QTest::addColumn<bool>("changeWindow");
    QTest::addColumn<QStringList>("calls"); // the program's opens, names and properties

    const QStringList none;
    const QStringList noTemplate{QStringLiteral("Keine Zeichnungsvorlage definiert.")};
    const QString inventorInUse = QStringLiteral("Datei A-1.ipt ist von einem anderen User gespeert");
    const QString swInUse =
        QStringLiteral("Datei A-1.sldprt ist von einem anderen User gesperrt oder von Ihnen in Bearbeitung.");
    const QString seInUse =
        QStringLiteral("Datei A-1.par ist von einem anderen User gesperrt oder von Ihnen in Bearbeitung.");
    // Expected entry of the replaced starter. arg() fills only the numbered places, so "%C"
    // survives until start() puts the record folder in.
    auto start = [](const char *exe, const QString &name) {
        return QStringList{QStringLiteral("start %1 %C%2").arg(QLatin1String(exe), name)};
    };
    // The two calls a running Inventor must get, in this order: open the file, then set the
    // display name. The display name has no extension, as in "A-1_BLECH - Teil 1" for
    // "A-1_BLECH.ipt".
    auto inventor = [](const QString &name, const QString &display) {
        return QStringList{QStringLiteral("@docs call 0x03000302(\"%C%1\", True)").arg(name),
                           QStringLiteral("@doc put 0x03000201(\"%1\")").arg(display)};
    };
    // The file goes in through the open-options call, and then the property from the hand-over
    // file is added to the opened document.
    auto solidworks = [](const QString &name) {
        return QStringList{QStringLiteral("@sw call #261(\"%C%1\")").arg(name),
                           QStringLiteral("@swdoc call AddCustomInfo(\"MENGE\", \"Text\", \"5\")")};
    };
    // The file is opened through the documents object, then MENGE is written into the custom
    // properties.
    const QStringList seOpened{QStringLiteral("@sedocs call Open(\"%CA-1.par\")"),
                               QStringLiteral("@custom call 0x00000008(\"MENGE\", \"5\")")};
    engineRows([&](const QString &e) {
        // Begins a row named "<engine>: <name>" and already fills the engine column, so the values
        // streamed below start with the extension. It returns a reference so that the streaming
        // can go on.
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(e), name) << e; };
        // Inventor not running: the program is started with the file.
        row("Inventor, none, exists") << ".ipt" << false << 0 << "" << "-" << false << "A-1.ipt" << "old"
                                      << start("Inventor.exe", "A-1.ipt") << none << false << none;
        row("Inventor, none, missing") << ".ipt" << false << 2 << "" << "-" << false << "A-1.ipt" << "norm"
                                       << start("Inventor.exe", "A-1.ipt") << none << false << none;
        // A key does two things for Inventor: it is joined to the file name with an underscore and
        // it picks the template with that base name, so the new file holds "blech" and not "norm".
        row("Inventor, none, missing, key") << ".ipt" << false << 2 << "BLECH" << "-" << false << "A-1_BLECH.ipt"
                                            << "blech" << start("Inventor.exe", "A-1_BLECH.ipt") << none << false
                                            << none;
        // Without a template nothing is made and nothing started.
        row("Inventor, none, missing, no template") << ".ipt" << false << 2 << "" << "" << false << "A-1.ipt"
                                                    << "<missing>" << none << noTemplate << false << none;
        // A template that is configured but not on the disk gets its own message with the full
        // path, unlike an empty list. Again no file is made and nothing is started.
        row("Inventor, none, missing, template gone")
            << ".ipt" << false << 2 << "" << "%T/Fehlt.ipt" << false << "A-1.ipt" << "<missing>" << none
            << QStringList{"Zeichnungsvorlage \"%R/Vorlagen/Fehlt.ipt\" nicht gefunden!"} << false << none;
        // For Inventor a file in use does not stop the start: the message appears and the program
        // is still started with the file. SolidWorks and Solid Edge stop at the message.
        row("Inventor, none, in use") << ".ipt" << false << 32 << "" << "-" << false << "A-1.ipt" << "old"
                                      << start("Inventor.exe", "A-1.ipt") << QStringList{inventorInUse} << false
                                      << none;
        // When the status bar already names the record, the file in use counts as the user's own:
        // no message, and the program's window is brought up as well.
        row("Inventor, none, in use by me") << ".ipt" << false << 32 << "" << "-" << true << "A-1.ipt" << "old"
                                            << start("Inventor.exe", "A-1.ipt") << none << true << none;
        // A new assembly is made once, with no second file beside it.
        row("Inventor, none, new assembly") << ".iam" << false << 2 << "" << "-" << false << "A-1.iam" << "norm"
                                            << start("Inventor.exe", "A-1.iam") << none << false << none;
        // Inventor running: its document is opened and named, nothing started.
        row("Inventor, running, exists") << ".ipt" << true << 0 << "" << "-" << false << "A-1.ipt" << "old" << none
                                         << none << false << inventor("A-1.ipt", "A-1 - Teil 1");
        // A missing file is made from the template first and then opened in the running program,
        // so the calls are the same as for an existing file.
        row("Inventor, running, missing") << ".ipt" << true << 2 << "" << "-" << false << "A-1.ipt" << "norm" << none
                                          << none << false << inventor("A-1.ipt", "A-1 - Teil 1");
        row("Inventor, running, missing, key") << ".ipt" << true << 2 << "BLECH" << "-" << false << "A-1_BLECH.ipt"
                                               << "blech" << none << none << false
                                               << inventor("A-1_BLECH.ipt", "A-1_BLECH - Teil 1");
        row("Inventor, running, missing, no template")
            << ".ipt" << true << 2 << "" << "" << false << "A-1.ipt" << "<missing>" << none << noTemplate << false
            << QStringList{"@doc put 0x03000201(\"A-1 - Teil 1\")"};
        // With Inventor running, a file in use ends at the message: no open, no display name, no
        // start.
        row("Inventor, running, in use") << ".ipt" << true << 32 << "" << "-" << false << "A-1.ipt" << "old" << none
                                         << QStringList{inventorInUse} << false << none;
        // The hint "A-1" also covers the key's file "A-1_BLECH.ipt". With Inventor running only
        // the window changes, without any open.
        row("Inventor, running, in use by me") << ".ipt" << true << 32 << "BLECH" << "-" << true << "A-1_BLECH.ipt"
                                               << "old" << none << none << true << none;
        // SolidWorks not running: the file goes to the program start by extension.
        row("SolidWorks, none, exists") << ".sldprt" << false << 0 << "" << "-" << false << "A-1.sldprt" << "old"
                                        << QStringList{"ExecwithPrgExt .sldprt %CA-1.sldprt"} << none << false
                                        << none;
        // For SolidWorks the key changes only the file name. The content is "norm", from the first
        // template, although a BLECH.sldprt exists beside it.
        row("SolidWorks, none, missing, key")
            << ".sldprt" << false << 2 << "BLECH" << "-" << false << "A-1_BLECH.sldprt" << "norm"
            << QStringList{"ExecwithPrgExt .sldprt %CA-1_BLECH.sldprt"} << none << false << none;
        row("SolidWorks, none, missing, no template") << ".sldprt" << false << 2 << "" << "" << false << "A-1.sldprt"
                                                      << "<missing>" << none << noTemplate << false << none;
        // Nothing is handed over here, unlike the same case for Inventor, which still starts.
        row("SolidWorks, none, in use") << ".sldprt" << false << 32 << "" << "-" << false << "A-1.sldprt" << "old"
                                        << none << QStringList{swInUse} << false << none;
        // The user's own file in use: nothing, not even its window.
        row("SolidWorks, none, in use by me") << ".sldprt" << false << 32 << "" << "-" << true << "A-1.sldprt"
                                              << "old" << none << none << false << none;
        row("SolidWorks, running, exists") << ".sldprt" << true << 0 << "" << "-" << false << "A-1.sldprt" << "old"
                                           << none << none << false << solidworks("A-1.sldprt");
        // The new file is made from the template before SolidWorks is asked to open it, and it
        // gets the property like an existing one.
        row("SolidWorks, running, missing") << ".sldprt" << true << 2 << "" << "-" << false << "A-1.sldprt"
                                            << "norm" << none << none << false << solidworks("A-1.sldprt");
        // Solid Edge not running: started with the file and waited for.
        row("Solid Edge, none, exists") << ".par" << false << 0 << "" << "-" << false << "A-1.par" << "old"
                                        << QStringList{"wait %CA-1.par"} << none << false << none;
        // The entry is "wait" and not "start": Solid Edge is run as a real process, so the
        // script's own note is the evidence.
        row("Solid Edge, none, missing") << ".par" << false << 2 << "" << "-" << false << "A-1.par" << "norm"
                                         << QStringList{"wait %CA-1.par"} << none << false << none;
        row("Solid Edge, none, missing, no template") << ".par" << false << 2 << "" << "" << false << "A-1.par"
                                                      << "<missing>" << none << noTemplate << false << none;
        // The missing "wait" entry shows that the check for a file in use comes before the program
        // is run.
        row("Solid Edge, none, in use") << ".par" << false << 32 << "" << "-" << false << "A-1.par" << "old" << none
                                        << QStringList{seInUse} << false << none;
        // With Solid Edge running no process is started. The file is opened there and the property
        // written directly.
        row("Solid Edge, running, exists") << ".par" << true << 0 << "" << "-" << false << "A-1.par" << "old" << none
                                           << none << false << seOpened;
        // As with SolidWorks, the user's own file in use leads to nothing: no message, no open and
        // no window change.
        row("Solid Edge, running, in use by me") << ".par" << true << 32 << "" << "-" << true << "A-1.par" << "old"
                                                 << none << none << false << none;
    });
}

// Prepares the state the row describes, calls the one start that fits the extension and then
// checks every visible effect: preview, file content, programs, messages, link calls, automation
// calls, status hint and the files in the folder.
void TestCadStart::start()
{
    QFETCH(QString, engine);
    QFETCH(QString, ext);
    QFETCH(bool, running);
    QFETCH(int, code);
    QFETCH(QString, key);
    QFETCH(QString, templates);
    QFETCH(bool, ownHint);
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(QStringList, outside);
    QFETCH(QStringList, messages);
    QFETCH(bool, changeWindow);
    QFETCH(QStringList, calls);

    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    // "-" becomes an unset override and keeps the configured list; any other text replaces it, so
    // "" leaves the extension without a template.
    QVERIFY(s.build(ext, templates == QLatin1String("-") ? std::nullopt : std::optional<QString>(templates)));
    const QString file = s.cad + name;
    QDir().mkpath(s.cad);
    zk::fs::FileLock lock;
    // Both code 0 and code 32 need the file. Finding "old" in it afterwards shows that no template
    // was copied over it.
    if (code != 2)
        writeText(file, QStringLiteral("old"));
    if (code == 32) {
        // Held from before the start until after it, so that the start meets a file in use. If it
        // could not be locked the row would prove nothing, hence the check.
        lock = zk::fs::holdInUse(file);
        QVERIFY(lock.isLocked());
    }
    // "A-1" is the open record and "B-7" another one. With "B-7" a file in use belongs to someone
    // else, and the same value later shows whether the start changed the hint.
    s.mask->frame().setStatusHint(ownHint ? QStringLiteral("A-1") : QStringLiteral("B-7"));
    // Switched on beforehand, because the check after the start would otherwise say nothing.
    s.mask->setPreview(true);
    // Left empty when the program is not running, so no provider is installed. When set, it must
    // live until its log has been read at the end.
    std::optional<AutomationStandIn> standIn;
    QString filter;
    if (ext == QLatin1String(".ipt") || ext == QLatin1String(".iam")) {
        if (running)
            standIn.emplace(kInventorRunning);
        // Keeps only the opens and display names from the log. The property queries the start also
        // makes are left out, so the expected lists stay short.
        filter = QStringLiteral("0x03000302|put 0x03000201");
    } else if (ext == QLatin1String(".sldprt")) {
        if (running)
            standIn.emplace(kSolidWorksRunning);
        filter = QStringLiteral("#261|AddCustomInfo");
    } else {
        if (running)
            standIn.emplace(kSolidEdgeRunning);
        // The bracket is escaped because the text is a regular expression. It limits the match to
        // the call itself with its argument list.
        filter = QStringLiteral("Open|0x00000008\\(");
    }
    ScriptedDialogs dialogs;

    if (ext == QLatin1String(".sldprt"))
        s.start.StartSolidworks(*s.mask, ext, key);
    else if (ext == QLatin1String(".par"))
        s.start.StartSolidEdge(*s.mask, ext);
    else
        s.start.StartInventor(*s.mask, ext, key);

    // Released before the file is read back, so the content check does not depend on the lock.
    // Rows that never locked anything pass here too.
    lock.release();
    QVERIFY(s.mask->hasPreview()); // back on however the start ended
    QCOMPARE(StartScene::fileText(file), content);
    for (QString &o : outside)
        o.replace(QStringLiteral("%C"), s.cad);
    QCOMPARE(s.started(), outside);
    // The messages are written with "%R/Vorlagen", so the slash at the end of the root is cut off
    // to avoid a double one.
    for (QString &m : messages)
        m.replace(QStringLiteral("%R"), s.root.chopped(1));
    QCOMPARE(dialogs.texts(), messages);
    // Expected first in every row, including those that end with a file in use or without a
    // template: the hand-over file is written before either is found out.
    QStringList link{QStringLiteral("WriteCADFile |") + file};
    // The index comes from the host's list, as the start is expected to pass it. For ".ipt" that
    // is 0.
    if (changeWindow)
        link << QStringLiteral("ChangeWindow %1").arg(s.host->values.extensions.indexOf(ext));
    QCOMPARE(s.link.calls, link);
    if (standIn) {
        for (QString &c : calls)
            c.replace(QStringLiteral("%C"), s.cad);
        // An exact comparison after filtering: an extra open or a changed order fails as well as a
        // missing call.
        QCOMPARE(standIn->log().filter(QRegularExpression(filter)), calls);
    }
    // The status-bar hint names the record after a start; Solid Edge, a file
    // in use and an Inventor start refused for want of a template leave it.
    const bool refused = !running && outside.isEmpty() && (ext == QLatin1String(".ipt") || ext == QLatin1String(".iam"));
    // Says whether the start leaves the hint as it was. Code 32 with "B-7" set must still show
    // "B-7"; code 0 for ".ipt" must have changed it to "A-1". With ownHint the text is "A-1"
    // either way.
    const bool left = ext == QLatin1String(".par") || code == 32 || refused;
    QCOMPARE(s.mask->frame().statusHint(),
             left && !ownHint ? QStringLiteral("B-7") : QStringLiteral("A-1"));
    // Nothing beside the record's file: no second copy of a new assembly.
    const QStringList present = QDir(s.cad).entryList(QDir::Files);
    // At most one, not exactly one, since rows without a usable template leave the folder empty.
    QVERIFY2(present.size() <= 1, qPrintable(present.join(u',')));
}

void TestCadStart::solidEdgeStartsWithTheRecordsFile()
{
    QFETCH(QString, engine);
    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // An index value with a dot: the file made and the file Solid Edge is
    // started with are the same one.
    QVERIFY(s.mask->MainDataSource()->edit());
    // The dot is the point of this test: code that treats ".A" as an extension would shorten the
    // name to "4711" and make or start another file.
    QVERIFY(s.mask->MainDataSource()->setText(QStringLiteral("Artikelnummer"), QStringLiteral("4711.A")));
    QVERIFY(s.mask->MainDataSource()->post());
    // The file names are worked out from the record's state, so the new index has to be taken in
    // before the start. The next line confirms that the whole value arrived.
    s.mask->refreshRecordState();
    QCOMPARE(s.mask->recordFiles().IndexDatei, QStringLiteral("4711.A"));
    ScriptedDialogs dialogs;
    s.start.StartSolidEdge(*s.mask, QStringLiteral(".par"));
    QVERIFY(dialogs.texts().isEmpty());
    // Neither build() nor this test creates the record folder, so the file also shows that the
    // start copes with a folder that is not there yet.
    QCOMPARE(StartScene::fileText(s.cad + QStringLiteral("4711.A.par")), QStringLiteral("norm"));
    QCOMPARE(s.started(), QStringList{QStringLiteral("wait ") + s.cad + QStringLiteral("4711.A.par")});
}

void TestCadStart::variantFileFromTheExtendedIndex()
{
    QFETCH(QString, engine);
    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    // The record's "Benennung" ("Teil 1") names its section: the variant's
    // file name, its template and its user-property list.
    QVERIFY(s.build());
    // Replaces the ini file from build(). ERWIndex points to "Benennung", whose value "Teil 1"
    // selects the section. In it "<Artikelnummer>-V" becomes "A-1-V", and the ".ipt" entries name
    // the template and the property list.
    writeText(s.folders.databaseFolder + QStringLiteral("Teile.ini"),
              QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\nERWIndex=Benennung\n"
                             "[Teil 1]\nIndex=<Artikelnummer>-V\n.ipt=%2Vorlagen/Variante.ipt\n"
                             ".ipt-Properties=%2props.txt\n")
                  .arg(s.cad, s.root));
    // The open mask still works with the old settings. It is closed and opened again so that the
    // new ini file takes effect; the mask file is the one build() wrote.
    closeMask(s.mask);
    s.mask = openMask(*s.host, s.folders.maskFolder + QStringLiteral("teile.dbm"));
    QVERIFY(s.mask);
    QCOMPARE(s.mask->recordFiles().ErwIndexDatei, QStringLiteral("A-1-V"));
    ScriptedDialogs dialogs;
    // The key "X" only asks for the variant and does not show up in its name. The extension in
    // capitals finds the ".ipt" entries all the same, and the file keeps its spelling:
    // "A-1-V.IPT".
    s.start.StartInventor(*s.mask, QStringLiteral(".IPT"), QStringLiteral("X"));
    QVERIFY(dialogs.texts().isEmpty());
    QCOMPARE(StartScene::fileText(s.cad + QStringLiteral("A-1-V.IPT")), QStringLiteral("variante"));
    // The path of the section's property list goes to the link as its first value, which is empty
    // in the plain starts.
    QCOMPARE(s.link.calls, QStringList{QStringLiteral("WriteCADFile %1props.txt|%2A-1-V.IPT").arg(s.root, s.cad)});
    QCOMPARE(s.outside, QStringList{QStringLiteral("start Inventor.exe %1A-1-V.IPT").arg(s.cad)});
    // Without a key the record's own file is meant, from the general template.
    s.start.StartInventor(*s.mask, QStringLiteral(".ipt"));
    // The section's template belongs to the variant only: the same record started without a key
    // gets "norm" from the configured list.
    QCOMPARE(StartScene::fileText(s.cad + QStringLiteral("A-1.ipt")), QStringLiteral("norm"));
}

void TestCadStart::refusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    const QString denied =
        QStringLiteral("Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!");
    // The situation column is a set of words that refusals() looks for: "right" refuses the right,
    // "closed" closes the table, "noprogram" removes the program. Empty means that the extension
    // or the key is what causes the refusal.
    engineRows([&](const QString &e) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(e), name) << e; };
        row("Inventor, no right") << "right" << ".ipt" << "" << denied;
        row("Inventor, no table") << "closed" << ".ipt" << "" << "Keine Datenbank aktiv.";
        // Inventor asks for the right first, the others for the table.
        row("Inventor, no right, no table") << "right closed" << ".ipt" << "" << denied;
        // The counterpart of the row above: with both faults present, the message shows which
        // check comes first for SolidWorks.
        row("SolidWorks, no right, no table") << "right closed" << ".sldprt" << "" << "Keine Datenbank aktiv.";
        row("Solid Edge, no right") << "right" << ".par" << "" << denied;
        // ".ipn" is not in kPrograms, so the start knows the program family but has no entry for
        // the extension.
        row("Inventor, extension not defined") << "" << ".ipn" << "" << "Inventor Erweiterung \".ipn\" wurde nicht definiert";
        row("SolidWorks, extension not defined") << "" << ".sldasm" << ""
                                                 << "Solidworks Erweiterung \".sldasm\" wurde nicht definiert";
        row("Solid Edge, extension not defined") << "" << ".dft" << ""
                                                 << "SolidEdge Erweiterung \".dft\" wurde nicht definiert";
        // The entry for the extension is still there; only the program file it points to has been
        // removed.
        row("Inventor, program missing") << "noprogram" << ".ipt" << "" << "Inventor wurde nicht gefunden.";
        row("SolidWorks, program missing") << "noprogram" << ".sldprt" << "" << "Solidworks wurde nicht gefunden.";
        row("Solid Edge, program missing") << "noprogram" << ".par" << "" << "SolidEdge wurde nicht gefunden.";
        // A key or index value never leads out of the record folder.
        row("Inventor, key with a folder") << "" << ".ipt" << "../../etc/x"
                                           << "Der Dateiname \"A-1_../../etc/x.ipt\" des Datensatzes ist ungültig.";
        // The key is a\b. The backslash is refused whatever the platform, including systems where
        // it would be an ordinary character in a file name.
        row("SolidWorks, key with a separator") << "" << ".sldprt" << "a\\b"
                                                << "Der Dateiname \"A-1_a\\b.sldprt\" des Datensatzes ist ungültig.";
    });
}

void TestCadStart::refusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, situation);
    QFETCH(QString, ext);
    QFETCH(QString, key);
    QFETCH(QString, message);
    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // Searched for as a word, because "right closed" has to set up both faults in one row.
    if (situation.contains(QLatin1String("right")))
        s.host->refusedRights.insert(5);
    // Closed only after the mask was opened, since build() needs a working table.
    if (situation.contains(QLatin1String("closed")))
        s.mask->nxCachedDataSet()->close();
    if (situation == QLatin1String("noprogram")) {
        const QString exe = ext == QLatin1String(".sldprt") ? QStringLiteral("SldWorks.exe")
                            : ext == QLatin1String(".par")  ? QStringLiteral("Edge.exe")
                                                            : QStringLiteral("Inventor.exe");
        // Checked, because if the script were still there the start would go on and the row would
        // test something else.
        QVERIFY(QFile::remove(s.bin + exe));
    }
    ScriptedDialogs dialogs;
    // All three programs appear to be running, so the empty log below shows that each refusal
    // comes before any contact with a program. It also means that a missing program file is
    // refused even while the program runs.
    AutomationStandIn standIn(kInventorRunning + kSolidWorksRunning + kSolidEdgeRunning);
    if (ext == QLatin1String(".sldprt") || ext == QLatin1String(".sldasm"))
        s.start.StartSolidworks(*s.mask, ext, key);
    else if (ext == QLatin1String(".par") || ext == QLatin1String(".dft"))
        s.start.StartSolidEdge(*s.mask, ext);
    else
        s.start.StartInventor(*s.mask, ext, key);
    QCOMPARE(dialogs.texts(), QStringList{message});
    QCOMPARE(s.started(), QStringList());
    // A refusal comes before the hand-over file is written, unlike a missing template or a file in
    // use, where start() expects that call.
    QVERIFY(s.link.calls.isEmpty());
    QVERIFY(standIn.log().isEmpty());
    QVERIFY(!QFileInfo::exists(s.root + QStringLiteral("etc")));
}

void TestCadStart::neutralMenus()
{
    QFETCH(QString, engine);
    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    s.start.fillNeutralMenus(*s.mask);
    s.start.fillNeutralMenus(*s.mask); // once only
    // Turns a menu into lines of the form "name=text data keytip". A menu that is not found gives
    // an empty list, so the comparison fails instead of crashing.
    auto actions = [&](const char *name) {
        QStringList out;
        if (auto *menu = qobject_cast<QMenu *>(s.mask->FindComponent(QLatin1String(name))))
            for (QAction *a : menu->actions())
                out << QStringLiteral("%1=%2 %3 %4")
                           .arg(a->objectName(), a->text(), a->data().toString(), a->property("KeyTip").toString());
        return out;
    };
    // Six entries after two fills: the second call added nothing. The Inventor entries carry the
    // extension in capitals and no KeyTip, which is why each line ends in a space.
    QCOMPARE(actions("PopupMenuIPT"),
             (QStringList{"dxBarIPT_STP=.stp öffnen .STP ", "dxBarIPT_STEP=.step öffnen .STEP ",
                          "dxBarIPT_STL=.stl öffnen .STL ", "dxBarIPT_IGS=.igs öffnen .IGS ",
                          "dxBarIPT_IGES=.iges öffnen .IGES ", "dxBarIPT_SAT=.sat öffnen .SAT "}));
    // For Solid Edge the data is the extension of the neutral file and the KeyTip that of the
    // target, so ".stp .par" turns a STEP file into a part.
    QCOMPARE(actions("PopupMenuPAR"),
             (QStringList{"dxBarPar_STP=.stp öffnen .stp .par", "dxBarPar_STEP=.step öffnen .step .par",
                          "dxBarPar_SAT=.sat öffnen .sat .par", "dxBarPar_IGS=.igs öffnen .igs .par",
                          "dxBarPar_IGES=.iges öffnen .iges .par", "dxBarPar_JT=.jt öffnen .jt .par"}));
    QCOMPARE(actions("PopupMenuPSM").size(), 6);
    QCOMPARE(actions("PopupMenuPSM").last(), QStringLiteral("dxBarPsm_JT=.jt öffnen .jt .psm"));
    // Assemblies offer three formats only; the other Solid Edge menus have six.
    QCOMPARE(actions("PopupMenuASM"), (QStringList{"dxBarASM_STP=.stp öffnen .stp .asm",
                                                   "dxBarASM_STEP=.step öffnen .step .asm",
                                                   "dxBarASM_JT=.jt öffnen .jt .asm"}));
    // The record's neutral file of an Inventor button goes to Inventor, its
    // record message first when drawing calls show it.
    auto *ipt = qobject_cast<QMenu *>(s.mask->FindComponent(QStringLiteral("PopupMenuIPT")));
    QDir().mkpath(s.cad);
    writeText(s.cad + QStringLiteral("A-1.STP"), QStringLiteral("step"));
    QStringList shown;
    // The opener is replaced so that showing the record's message leaves an entry and opens no
    // window.
    s.mask->setMessageOpener([&](TfrmMaske &) { shown << QStringLiteral("message"); });
    s.mask->setMessageTrigger(2);
    AutomationStandIn standIn(kInventorRunning);
    ScriptedDialogs dialogs;
    ipt->actions().first()->trigger();
    QCOMPARE(shown, QStringList{QStringLiteral("message")});
    QVERIFY(dialogs.texts().isEmpty());
    // The file name ends in ".STP" as in the action's data, which is also how the file was created
    // above.
    QVERIFY(standIn.log().contains(QStringLiteral("@docs call 0x03000302(\"%1A-1.STP\", True)").arg(s.cad)));
    // The imported model carries the base name of its source.
    QVERIFY(standIn.log().contains(QStringLiteral("@doc put 0x03000202(\"%1A-1\")").arg(s.cad)));
    // A button without its extension in the list is refused by name.
    ipt->actions().at(2)->trigger();
    // The third action is ".STL", which kPrograms does not list. The comparison covers all
    // messages so far, so the STP entry before it must have stayed silent.
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Inventor Erweiterung \".STL\" wurde nicht definiert")});
}

void TestCadStart::neutralToSolidEdge_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");  // the menu's button
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("overwrite");  // the answer to the question
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("messages"); // the question first when asked
    QTest::addColumn<bool>("handOver");
    QTest::addColumn<QStringList>("calls"); // "%C" the record folder
    // Only the ".psm" target is ever asked about, so its name can stand in the text. The question
    // comes before any other message in the expected list.
    const QString question = QStringLiteral(
        "Achtung!\nDie Datei \"A-1.psm\" ist bereits vorhanden.\nSoll die Datei überschrieben werden?");
    // The order of a conversion: open the neutral file on the target's template, save it under the
    // target name, then write the properties.
    const QStringList converted{
        "@sedocs call OpenWithTemplate(\"%CA-1.jt\", \"%RVorlagen/Norm.par\", ~)",
        "@sedoc call 0x00000023(\"%CA-1.psm\", False, \".psm\", False, False, ~, ~, ~, ~)",
        "@custom call 0x00000008(\"MENGE\", \"5\")"};
    engineRows([&](const QString &e) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(e), name) << e; };
        // An existing target is kept on "No": nothing written, nothing asked of Solid Edge.
        row("exists, No") << "dxBarPsm_JT" << true << false << true << QStringList{question} << false
                          << QStringList();
        // Solid Edge would be started: without the program here, said so.
        row("exists, Yes, no Solid Edge")
            << "dxBarPsm_JT" << true << true << false
            << QStringList{question, "Solid Edge ist auf diesem Rechner nicht verfügbar."} << true << QStringList();
        // No target exists, so no question is asked. The `false` in the answer column is not used
        // in this row.
        row("new, running") << "dxBarPsm_JT" << false << false << true << QStringList() << true << converted;
        // The ini file written by the test has a template for ".psm" only, and kPrograms has no
        // ".asm" entry. The lack is found before the hand-over file is written.
        row("no template") << "dxBarASM_JT" << false << false << true
                           << QStringList{"Keine Zeichnungsvorlage definiert."} << false << QStringList();
    });
}

void TestCadStart::neutralToSolidEdge()
{
    QFETCH(QString, engine);
    QFETCH(QString, button);
    QFETCH(bool, targetExists);
    QFETCH(bool, overwrite);
    QFETCH(bool, running);
    QFETCH(QStringList, messages);
    QFETCH(bool, handOver);
    QFETCH(QStringList, calls);
    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // The sheet-metal target's template comes from the table settings.
    writeText(s.folders.databaseFolder + QStringLiteral("Teile.ini"),
              QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n[Template]\n.psm=%2Vorlagen/Norm.par\n")
                  .arg(s.cad, s.root));
    // Reopened so that the mask takes in the rewritten settings. The menus are filled afterwards
    // because they belong to the new mask.
    closeMask(s.mask);
    s.mask = openMask(*s.host, s.folders.maskFolder + QStringLiteral("teile.dbm"));
    QVERIFY(s.mask);
    s.start.fillNeutralMenus(*s.mask);
    QDir().mkpath(s.cad);
    writeText(s.cad + QStringLiteral("A-1.jt"), QStringLiteral("jt"));
    if (targetExists)
        writeText(s.cad + QStringLiteral("A-1.psm"), QStringLiteral("old"));
    // Gives the viewer the path of the neutral file, as if the page were showing it; the
    // conversion is expected to open this very file.
    s.mask->viewerPages()->setProperty("hint", s.cad + QStringLiteral("A-1.jt"));
    std::optional<AutomationStandIn> standIn;
    if (running)
        standIn.emplace(kSolidEdgeRunning);
    ScriptedDialogs dialogs;
    // An answer is laid ready only when the question will come, that is when the target already
    // exists.
    if (targetExists)
        dialogs.answer(overwrite ? zk::ui::Button::Yes : zk::ui::Button::No);
    // The action is found by the object name that fillNeutralMenus() gave it. It is checked first,
    // because triggering a null pointer would crash the run.
    auto *action = s.mask->findChild<QAction *>(button);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(dialogs.texts(), messages);
    // Exactly one hand-over file or none: "No" and a missing template stop before it, while a
    // Solid Edge that is not available is noticed only afterwards.
    QCOMPARE(s.link.calls.size(), handOver ? 1 : 0);
    if (standIn) {
        for (QString &c : calls)
            c.replace(QStringLiteral("%C"), s.cad).replace(QStringLiteral("%R"), s.root);
        QCOMPARE(standIn->log().filter(QRegularExpression(QStringLiteral("OpenWithTemplate|0x00000023|0x00000008\\("))),
                 calls);
    }
    // Holds for "Yes" too: in that row Solid Edge is not available, so nothing has replaced the
    // existing file.
    if (targetExists)
        QCOMPARE(StartScene::fileText(s.cad + QStringLiteral("A-1.psm")), QStringLiteral("old"));
}

void TestCadStart::openByExtension_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("module");
    // The expected return value of openDocument(). False means that the opener did not take the
    // file and leaves it to the caller's generic start.
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("calls"); // "%F" the file
    const QStringList none;
    const QStringList inventor{"@docs call 0x03000302(\"%F\", True)", "@doc put 0x03000201(\"A-1 - Teil 1\")"};
    engineRows([&](const QString &e) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(e), name) << e; };
        // Opening starts the program when it does not run: without the
        // program here the command says so and starts nothing else.
        row("part, no Inventor") << ".ipt" << false << true << true
                                 << QStringList{"Autodesk Inventor ist auf diesem Rechner nicht verfügbar."} << none;
        row("SolidWorks part, no SolidWorks") << ".sldprt" << false << true << true
                                              << QStringList{"SolidWorks ist auf diesem Rechner nicht verfügbar."}
                                              << none;
        row("Solid Edge part, no Solid Edge") << ".par" << false << true << true
                                              << QStringList{"Solid Edge ist auf diesem Rechner nicht verfügbar."}
                                              << none;
        row("part, running") << ".ipt" << true << true << true << none << inventor;
        // The extension is matched without regard to case, and a drawing is treated like a part:
        // opened and given the display name.
        row("drawing, running") << ".IDW" << true << true << true << none << inventor;
        row("SolidWorks part, running") << ".sldprt" << true << true << true << none
                                        << QStringList{"@sw call #261(\"%F\")",
                                                       "@swdoc call AddCustomInfo(\"MENGE\", \"Text\", \"5\")"};
        row("Solid Edge part, running") << ".par" << true << true << true << none
                                        << QStringList{"@sedocs call Open(\"%F\")",
                                                       "@custom call 0x00000008(\"MENGE\", \"5\")"};
        // The module off, or another program's file: the generic start.
        row("module off") << ".ipt" << false << false << false << none << none;
        // Inventor, SolidWorks and Solid Edge all run in this row, and still none of them is asked
        // to take the file.
        row("drawing of another program") << ".dwg" << true << true << false << none << none;
    });
}

void TestCadStart::openByExtension()
{
    QFETCH(QString, engine);
    QFETCH(QString, ext);
    QFETCH(bool, running);
    QFETCH(bool, module);
    QFETCH(bool, handled);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, calls);
    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    const QString file = s.cad + QStringLiteral("A-1") + ext;
    QDir().mkpath(s.cad);
    writeText(file, QStringLiteral("model"));
    // The hand-over file of the record, as the caller wrote it.
    writeText(s.link.handOverFile, QStringLiteral("MENGE\r\n5\r\n"));
    // The opener asks for the mask and the settings through callbacks, so it sees their current
    // values. Both the scene and the mask must outlive it.
    zk::cad::CadLinksOpener opener([&s] { return s.mask.data(); }, [module] {
        zk::cad::CadStartSettings c;
        c.iptField = QStringLiteral("Benennung");
        // The switch under test: when it is off, openDocument() must decline even a part file.
        c.inventorModule = module;
        return c;
    });
    std::optional<AutomationStandIn> standIn;
    if (running)
        standIn.emplace(kInventorRunning + kSolidWorksRunning + kSolidEdgeRunning);
    ScriptedDialogs dialogs;
    // The entry passed is the one for ".ipt" in every row, so the choice of program has to come
    // from the extension alone.
    QCOMPARE(opener.openDocument(ext, file, s.host->values.extPrograms.first()), handled);
    QCOMPARE(dialogs.texts(), messages);
    if (standIn) {
        for (QString &c : calls)
            c.replace(QStringLiteral("%F"), file);
        // One filter serves all three programs, so an open sent to the wrong one would show up in
        // the list and fail the row.
        QCOMPARE(standIn->log().filter(QRegularExpression(
                     QStringLiteral("0x03000302|put 0x03000201|#261|AddCustomInfo|Open|0x00000008\\("))),
                 calls);
    }
    // Neither the replaced starter nor a waited script was used, so the opener works through
    // automation alone.
    QCOMPARE(s.started(), QStringList());
}

// Opening a part by its extension while another record's document is active:
// the record's values go into the part just opened; the other document keeps
// its properties, its tie to its own record included.
void TestCadStart::openKeepsTheActiveDocument()
{
    QFETCH(QString, engine);
    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    const QString file = s.cad + QStringLiteral("A-1.ipt");
    QDir().mkpath(s.cad);
    writeText(file, QStringLiteral("model"));
    // Three pairs of name and value: DATENBANK is Teile, ZKID is 1 and MENGE is 5. The first two
    // tie a document to its record.
    writeText(s.link.handOverFile, QStringLiteral("DATENBANK\r\nTeile\r\nZKID\r\n1\r\nMENGE\r\n5\r\n"));
    zk::cad::CadLinksOpener opener([&s] { return s.mask.data(); }, [] { return zk::cad::CadStartSettings{}; });
    // At first the active document is @other, tied to record 2 by its ZKID. Opening the file
    // returns @new and, through the "then" part, also makes it the active one. Values written
    // before the open, or to a document fetched too early, would therefore land in @other.
    AutomationStandIn standIn(QStringLiteral(
        "running Inventor.Application @app\n"
        "@app get 0x03000101 = @other\n"
        "@app get 0x03000102 = 12290\n"
        "@app get 0x03000103 = @docs\n"
        "@docs call 0x03000302 (*, True) = @new then @app 0x03000101 = @new\n"
        "@other get 0x0300021F = @osets\n"
        "@osets get 0 (4) = @ouser\n"
        "@ouser get 0x7F000006 = 2\n"
        "@ouser get 0 (1) = @op1\n@op1 get 0x03001D02 = \"DATENBANK\"\n@op1 get 0x03001D03 = \"Teile\"\n"
        "@ouser get 0 (2) = @op2\n@op2 get 0x03001D02 = \"ZKID\"\n@op2 get 0x03001D03 = \"2\"\n"
        "@new is {70109AA1-63C1-11D2-B78B-0060B0EC020B} {29F0D463-C114-11D2-B77F-0060B0F159EF}\n"
        "@new get 0x0300021F = @nsets\n"
        "@nsets get 0 (4) = @nuser\n"
        "@nuser get 0x7F000006 = 0\n"));
    ScriptedDialogs dialogs;
    QVERIFY(opener.openDocument(QStringLiteral(".ipt"), file, s.host->values.extPrograms.first()));
    QCOMPARE(dialogs.texts(), QStringList());
    // No write to either property of the other document: DATENBANK and ZKID still name record 2.
    QCOMPARE(standIn.log(QStringLiteral("op1")).filter(QStringLiteral(" put ")), QStringList());
    QCOMPARE(standIn.log(QStringLiteral("op2")).filter(QStringLiteral(" put ")), QStringList());
    QCOMPARE(standIn.log(QStringLiteral("other")).filter(QStringLiteral(" call ")), QStringList());
    // The new document has no properties yet, so all three are added, in the order of the
    // hand-over file. The value stands before the name in each call.
    QCOMPARE(standIn.log(QStringLiteral("nuser")).filter(QStringLiteral(" call ")),
             (QStringList{QStringLiteral("@nuser call 0x03001B03(\"Teile\", \"DATENBANK\", 0)"),
                          QStringLiteral("@nuser call 0x03001B03(\"1\", \"ZKID\", 0)"),
                          QStringLiteral("@nuser call 0x03001B03(\"5\", \"MENGE\", 0)")}));
}

void TestCadStart::startKeepsTheDocumentShownFirst_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("ownFirst"); // Inventor shows the record's file first
    engineRows([&](const QString &e) {
        QTest::addRow("%s: another record's document first", qPrintable(e)) << e << false;
        QTest::addRow("%s: the record's file first", qPrintable(e)) << e << true;
    });
}

// Inventor started with the record's file: its values go into that file's
// document only, never into another record's that Inventor shows first.
void TestCadStart::startKeepsTheDocumentShownFirst()
{
    QFETCH(QString, engine);
    QFETCH(bool, ownFirst);
    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    const QString file = s.cad + QStringLiteral("A-1.ipt");
    QDir().mkpath(s.cad);
    writeText(file, QStringLiteral("model"));
    // "creatable" instead of "running": Inventor is not up when the start begins, so the start has
    // to go through the program starter. The first document already has the two tie properties,
    // with ZKID 2, and its path is filled in from the row.
    AutomationStandIn standIn(QStringLiteral(
        "creatable Inventor.Application @app\n"
        "@app get 0x03000101 = @first\n"
        "@app get 0x03000102 = 12290\n"
        "@app get 0x03000103 = @docs\n"
        "@docs call 0x03000302 (*, True) = @new then @app 0x03000101 = @new\n"
        "@first get 0x03000202 = \"%1\"\n"
        "@first get 0x0300021F = @fsets\n"
        "@fsets get 0 (4) = @fuser\n"
        "@fuser get 0x7F000006 = 2\n"
        "@fuser get 0 (1) = @fp1\n@fp1 get 0x03001D02 = \"DATENBANK\"\n@fp1 get 0x03001D03 = \"Teile\"\n"
        "@fuser get 0 (2) = @fp2\n@fp2 get 0x03001D02 = \"ZKID\"\n@fp2 get 0x03001D03 = \"2\"\n"
        "@new is {70109AA1-63C1-11D2-B78B-0060B0EC020B} {29F0D463-C114-11D2-B77F-0060B0F159EF}\n"
        "@new get 0x0300021F = @nsets\n"
        "@nsets get 0 (4) = @nuser\n"
        "@nuser get 0x7F000006 = 0\n")
                                  .arg(ownFirst ? file : s.cad + QStringLiteral("A-2.ipt")));
    // The started program is up when the start returns.
    setProgramStarter([&](const QString &program, const QStringList &arguments, const QString &, zk::shell::ShowMode) {
        // This starter replaces the one from build() but keeps its form of entry, so started()
        // still works. Its predecessor is not stored, because the scene's destructor puts back the
        // one from before build().
        s.outside << QStringLiteral("start %1 %2").arg(QFileInfo(program).fileName(), arguments.join(u' '));
        // Done inside the starter, so that Inventor can be reached as soon as the start call
        // returns and the rest of the start finds it running.
        standIn.setRunning(QStringLiteral("Inventor.Application"), true);
        return zk::shell::StartResult{};
    });
    ScriptedDialogs dialogs;
    s.start.StartInventor(*s.mask, QStringLiteral(".ipt"), QString());
    QCOMPARE(dialogs.texts(), QStringList());
    QCOMPARE(s.started(), QStringList{QStringLiteral("start Inventor.exe ") + file});
    // When the first document is the record's own file, both tie properties are written; when it
    // is A-2.ipt, neither is. The comparison with !ownFirst covers both rows in one line.
    QCOMPARE(standIn.log(QStringLiteral("fp1")).filter(QStringLiteral(" put ")).isEmpty(), !ownFirst);
    QCOMPARE(standIn.log(QStringLiteral("fp2")).filter(QStringLiteral(" put ")).isEmpty(), !ownFirst);
    // The file opened in the running program takes the values in any case.
    QCOMPARE(standIn.log(QStringLiteral("nuser")).filter(QStringLiteral(" call ")),
             QStringList{QStringLiteral("@nuser call 0x03001B03(\"5\", \"MENGE\", 0)")});
}

// Supplies main() with an application object, which the masks, menus and actions need. The
// generated include after it is required because the test class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestCadStart)
#include "tst_cadstart.moc"
