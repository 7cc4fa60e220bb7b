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
#include <QTest>

#include <optional>

using namespace zk::test;
using zk::cad::CadStart;

namespace {

// The CAD link's hand-over file and window change, recorded.
class RecordingCadLink : public zk::masks::CadLink
{
public:
    QStringList calls;
    bool writeFails = false;
    bool WriteCADFile(TfrmMaske &, const QString &userProperties, const QString &fileName) override
    {
        calls << QStringLiteral("WriteCADFile %1|%2").arg(userProperties, fileName);
        return !writeFails;
    }
    void DDEVerbinden(TfrmMaske &, const QString &, const QString &, const QString &, bool) override {}
    void closeLink(TfrmMaske &) override {}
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
    "@doc is {70109AA1-63C1-11D2-B78B-0060B0EC020B} {29F0D463-C114-11D2-B77F-0060B0F159EF}\n");

struct StartScene
{
    explicit StartScene(const QString &engine) : db(engine), start(link) {}
    ~StartScene()
    {
        closeMask(mask);
        setProgramStarter(previous);
    }

    // `templates`: the entry's template list, "%T" standing for the template folder.
    bool build(const QString &templates, const QString &tableIniExtra = QString())
    {
        c = db.connect();
        if (!c || !createParts(*c, 2))
            return false;
        root = folders.dir.path() + QLatin1Char('/');
        cad = root + QStringLiteral("cad/");
        bin = root + QStringLiteral("bin/");
        QDir().mkpath(root + QStringLiteral("Vorlagen"));
        QDir().mkpath(bin);
        writeText(root + QStringLiteral("Vorlagen/Norm.ipt"), QStringLiteral("norm"));
        writeText(root + QStringLiteral("Vorlagen/BLECH.ipt"), QStringLiteral("blech"));
        writeText(root + QStringLiteral("Vorlagen/Variante.ipt"), QStringLiteral("variante"));
        writeText(bin + QStringLiteral("Inventor.exe"), QStringLiteral("#!/bin/sh\n"));
        QFile::setPermissions(bin + QStringLiteral("Inventor.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n%2").arg(cad, tableIniExtra));
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        PExtList inventor;
        inventor.PrgFile = QLatin1Char('"') + bin + QStringLiteral("Inventor.exe\" \"%1\"");
        inventor.PrgTemplate = QString(templates).replace(QStringLiteral("%T"), root + QStringLiteral("Vorlagen"));
        host->values.extensions = {QStringLiteral(".ipt"), QStringLiteral(".iam")};
        host->values.extPrograms = {inventor, inventor};
        host->values.userFolder = folders.userFolder;
        host->values.databaseUser = QStringLiteral("TESTER");
        mask = openMask(*host, writePartsMask(folders.maskFolder));
        if (!mask)
            return false;
        start.setSettings([] {
            zk::cad::CadStartSettings s;
            s.iptField = QStringLiteral("Benennung");
            return s;
        });
        previous = setProgramStarter([this](const QString &program, const QStringList &arguments, const QString &,
                                            zk::shell::ShowMode) {
            started << (QStringList{program} + arguments).join(u'|');
            return zk::shell::StartResult{};
        });
        return true;
    }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    QPointer<TfrmMaske> mask;
    RecordingCadLink link;
    CadStart start;
    QStringList started;
    ProgramStarter previous;
    QString root, cad, bin;
};

QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

} // namespace

class TestCadStart : public QObject
{
    Q_OBJECT

private slots:
    void startInventor_data();
    void startInventor();
    void variantFileFromTheExtendedIndex_data() { addEngineRows(); }
    void variantFileFromTheExtendedIndex();
    void refusals_data();
    void refusals();
    void neutralMenu_data() { addEngineRows(); }
    void neutralMenu();
    void openByExtension_data();
    void openByExtension();
};

void TestCadStart::startInventor_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("running");   // the stand-in's Inventor runs; else no provider
    QTest::addColumn<int>("code");       // 0 the file exists, 2 it is missing, 32 it is in use
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("templates");
    QTest::addColumn<bool>("ownHint");   // the status-bar hint names the record
    QTest::addColumn<QString>("name");   // the record's file in the record folder
    QTest::addColumn<QString>("content"); // the file afterwards
    QTest::addColumn<bool>("startsProgram");
    QTest::addColumn<QStringList>("messages"); // "%R" the root folder
    QTest::addColumn<bool>("changeWindow");
    QTest::addColumn<QStringList>("inventor"); // opens and renames; "%C" the record folder

    const QString list = QStringLiteral("%T/Norm.ipt;%T/BLECH.ipt");
    const QStringList none;
    const QStringList noTemplate{QStringLiteral("Keine Zeichnungsvorlage definiert.")};
    const QString inUse = QStringLiteral("Datei A-1.ipt ist von einem anderen User gespeert");
    auto opened = [](const QString &name, const QString &display) {
        return QStringList{QStringLiteral("@docs call 0x03000302(\"%C%1\", True)").arg(name),
                           QStringLiteral("@doc put 0x03000201(\"%1\")").arg(display)};
    };
    engineRows([&](const QString &e) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(e), name) << e; };
        // Inventor not running: the program is started with the file.
        row("none, exists") << false << 0 << "" << list << false << "A-1.ipt" << "old" << true << none << false << none;
        row("none, missing") << false << 2 << "" << list << false << "A-1.ipt" << "norm" << true << none << false
                              << none;
        row("none, missing, key") << false << 2 << "BLECH" << list << false << "A-1_BLECH.ipt" << "blech" << true
                                   << none << false << none;
        // Without a template nothing is made and nothing started.
        row("none, missing, no template") << false << 2 << "" << "" << false << "A-1.ipt" << "<missing>" << false
                                           << noTemplate << false << none;
        row("none, missing, template gone") << false << 2 << "" << "%T/Fehlt.ipt" << false << "A-1.ipt"
                                             << "<missing>" << false
                                             << QStringList{"Zeichnungsvorlage \"%R/Vorlagen/Fehlt.ipt\" nicht gefunden!"}
                                             << false << none;
        row("none, in use") << false << 32 << "" << list << false << "A-1.ipt" << "old" << true << QStringList{inUse}
                             << false << none;
        row("none, in use by me") << false << 32 << "" << list << true << "A-1.ipt" << "old" << true << none << true
                                   << none;
        // Inventor running: its document is opened and named, nothing started.
        row("running, exists") << true << 0 << "" << list << false << "A-1.ipt" << "old" << false << none << false
                                << opened("A-1.ipt", "A-1 - Teil 1");
        row("running, missing") << true << 2 << "" << list << false << "A-1.ipt" << "norm" << false << none << false
                                 << opened("A-1.ipt", "A-1 - Teil 1");
        row("running, missing, key") << true << 2 << "BLECH" << list << false << "A-1_BLECH.ipt" << "blech" << false
                                      << none << false << opened("A-1_BLECH.ipt", "A-1_BLECH - Teil 1");
        row("running, missing, no template") << true << 2 << "" << "" << false << "A-1.ipt" << "<missing>" << false
                                              << noTemplate << false
                                              << QStringList{"@doc put 0x03000201(\"A-1 - Teil 1\")"};
        row("running, in use") << true << 32 << "" << list << false << "A-1.ipt" << "old" << false
                                << QStringList{inUse} << false << none;
        row("running, in use by me") << true << 32 << "BLECH" << list << true << "A-1_BLECH.ipt" << "old" << false
                                      << none << true << none;
    });
}

void TestCadStart::startInventor()
{
    QFETCH(QString, engine);
    QFETCH(bool, running);
    QFETCH(int, code);
    QFETCH(QString, key);
    QFETCH(QString, templates);
    QFETCH(bool, ownHint);
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(bool, startsProgram);
    QFETCH(QStringList, messages);
    QFETCH(bool, changeWindow);
    QFETCH(QStringList, inventor);

    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(templates));
    const QString file = s.cad + name;
    QDir().mkpath(s.cad);
    zk::fs::FileLock lock;
    if (code != 2)
        writeText(file, QStringLiteral("old"));
    if (code == 32) {
        lock = zk::fs::holdInUse(file);
        QVERIFY(lock.isLocked());
    }
    s.mask->frame().setStatusHint(ownHint ? QStringLiteral("A-1") : QStringLiteral("B-7"));
    std::optional<AutomationStandIn> standIn;
    if (running)
        standIn.emplace(kInventorRunning);
    ScriptedDialogs dialogs;

    s.start.StartInventor(*s.mask, QStringLiteral(".ipt"), key);

    lock.release();
    QCOMPARE(fileText(file), content);
    QCOMPARE(s.started, startsProgram ? QStringList{s.bin + QStringLiteral("Inventor.exe|") + file} : QStringList());
    for (QString &m : messages)
        m.replace(QStringLiteral("%R"), s.root.chopped(1));
    QCOMPARE(dialogs.texts(), messages);
    QStringList link{QStringLiteral("WriteCADFile |") + file};
    if (changeWindow)
        link << QStringLiteral("ChangeWindow 0");
    QCOMPARE(s.link.calls, link);
    if (standIn) {
        QStringList calls = standIn->log().filter(QRegularExpression(QStringLiteral("0x03000302|put 0x03000201")));
        for (QString &i : inventor)
            i.replace(QStringLiteral("%C"), s.cad);
        QCOMPARE(calls, inventor);
    }
    // The status-bar hint names the record after a start; a file in use by
    // another user and a start refused for want of a template leave it.
    const bool untouched = (code == 32 && !ownHint) || (!running && !startsProgram);
    QCOMPARE(s.mask->frame().statusHint(), untouched ? QStringLiteral("B-7") : QStringLiteral("A-1"));
    // No assembly side copy and nothing else beside the record's file.
    QStringList present = QDir(s.cad).entryList(QDir::Files);
    QVERIFY2(present.size() <= 1, qPrintable(present.join(u',')));
}

void TestCadStart::variantFileFromTheExtendedIndex()
{
    QFETCH(QString, engine);
    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    // The record's "Benennung" ("Teil 1") names its section: the variant's
    // file name, its template and its user-property list.
    QVERIFY(s.build(QStringLiteral("%T/Norm.ipt")));
    writeText(s.folders.databaseFolder + QStringLiteral("Teile.ini"),
              QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\nERWIndex=Benennung\n"
                             "[Teil 1]\nIndex=<Artikelnummer>-V\n.ipt=%2Vorlagen/Variante.ipt\n"
                             ".ipt-Properties=%2props.txt\n")
                  .arg(s.cad, s.root));
    closeMask(s.mask);
    s.mask = openMask(*s.host, s.folders.maskFolder + QStringLiteral("teile.dbm"));
    QVERIFY(s.mask);
    QCOMPARE(s.mask->recordFiles().ErwIndexDatei, QStringLiteral("A-1-V"));
    ScriptedDialogs dialogs;
    s.start.StartInventor(*s.mask, QStringLiteral(".IPT"), QStringLiteral("X"));
    QVERIFY(dialogs.texts().isEmpty());
    QCOMPARE(fileText(s.cad + QStringLiteral("A-1-V.IPT")), QStringLiteral("variante"));
    QCOMPARE(s.link.calls, QStringList{QStringLiteral("WriteCADFile %1props.txt|%2A-1-V.IPT").arg(s.root, s.cad)});
    QCOMPARE(s.started.size(), 1);
    // Without a key the record's own file is meant, from the general template.
    s.start.StartInventor(*s.mask, QStringLiteral(".ipt"));
    QCOMPARE(fileText(s.cad + QStringLiteral("A-1.ipt")), QStringLiteral("norm"));
}

void TestCadStart::refusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    engineRows([&](const QString &e) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(e), name) << e; };
        row("no right") << "right" << ".ipt" << ""
                         << "Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!";
        row("no table") << "closed" << ".ipt" << "" << "Keine Datenbank aktiv.";
        row("extension not defined") << "" << ".ipn" << "" << "Inventor Erweiterung \".ipn\" wurde nicht definiert";
        row("program missing") << "noprogram" << ".ipt" << "" << "Inventor wurde nicht gefunden.";
        row("key with a folder") << "" << ".ipt" << "../../etc/x"
                                  << "Der Dateiname \"A-1_../../etc/x.ipt\" des Datensatzes ist ungültig.";
        row("key with a separator") << "" << ".ipt" << "a\\b"
                                     << "Der Dateiname \"A-1_a\\b.ipt\" des Datensatzes ist ungültig.";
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
    QVERIFY(s.build(QStringLiteral("%T/Norm.ipt")));
    if (situation == QLatin1String("right"))
        s.host->refusedRights.insert(5);
    if (situation == QLatin1String("closed"))
        s.mask->nxCachedDataSet()->close();
    if (situation == QLatin1String("noprogram"))
        QVERIFY(QFile::remove(s.bin + QStringLiteral("Inventor.exe")));
    ScriptedDialogs dialogs;
    AutomationStandIn standIn(kInventorRunning);
    s.start.StartInventor(*s.mask, ext, key);
    QCOMPARE(dialogs.texts(), QStringList{message});
    QVERIFY(s.started.isEmpty());
    QVERIFY(s.link.calls.isEmpty());
    QVERIFY(standIn.log().isEmpty());
    QVERIFY(!QFileInfo::exists(s.root + QStringLiteral("etc")));
}

void TestCadStart::neutralMenu()
{
    QFETCH(QString, engine);
    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(QStringLiteral("%T/Norm.ipt")));
    s.host->values.extensions << QStringLiteral(".STP");
    s.host->values.extPrograms << s.host->values.extPrograms.first();
    s.start.fillNeutralMenus(*s.mask);
    s.start.fillNeutralMenus(*s.mask); // once only
    auto *menu = qobject_cast<QMenu *>(s.mask->FindComponent(QStringLiteral("PopupMenuIPT")));
    QVERIFY(menu);
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << a->objectName() + QLatin1Char('=') + a->text();
    QCOMPARE(captions, (QStringList{"dxBarIPT_STP=.stp öffnen", "dxBarIPT_STEP=.step öffnen",
                                    "dxBarIPT_STL=.stl öffnen", "dxBarIPT_IGS=.igs öffnen",
                                    "dxBarIPT_IGES=.iges öffnen", "dxBarIPT_SAT=.sat öffnen"}));
    // The record's neutral file of the button goes to Inventor, its record
    // message first when drawing calls show it.
    writeText(s.cad + QStringLiteral("A-1.STP"), QStringLiteral("step"));
    QStringList shown;
    s.mask->setMessageOpener([&](TfrmMaske &) { shown << QStringLiteral("message"); });
    s.mask->setMessageTrigger(2);
    AutomationStandIn standIn(kInventorRunning);
    ScriptedDialogs dialogs;
    menu->actions().first()->trigger();
    QCOMPARE(shown, QStringList{QStringLiteral("message")});
    QVERIFY(dialogs.texts().isEmpty());
    QVERIFY(standIn.log().contains(QStringLiteral("@docs call 0x03000302(\"%1A-1.STP\", True)").arg(s.cad)));
    // The imported model carries the base name of its source.
    QVERIFY(standIn.log().contains(QStringLiteral("@doc put 0x03000202(\"%1A-1\")").arg(s.cad)));
    // A button without its extension in the list is refused by name.
    menu->actions().at(2)->trigger();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Inventor Erweiterung \".STL\" wurde nicht definiert")});
}

void TestCadStart::openByExtension_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("module");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("inventor"); // "%F" the file
    const QStringList none;
    engineRows([&](const QString &e) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(e), name) << e; };
        // Opening starts Inventor when it does not run: without the program
        // here the command says so and starts nothing else.
        row("part, no Inventor") << ".ipt" << false << true << true
                                 << QStringList{"Autodesk Inventor ist auf diesem Rechner nicht verfügbar."} << none;
        row("part, running") << ".ipt" << true << true << true << none
                             << QStringList{"@docs call 0x03000302(\"%F\", True)",
                                            "@doc put 0x03000201(\"A-1 - Teil 1\")"};
        row("drawing, running") << ".IDW" << true << true << true << none
                                << QStringList{"@docs call 0x03000302(\"%F\", True)",
                                               "@doc put 0x03000201(\"A-1 - Teil 1\")"};
        // The module off, or another program's file: the generic start.
        row("module off") << ".ipt" << false << false << false << none << none;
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
    QFETCH(QStringList, inventor);
    StartScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(QStringLiteral("%T/Norm.ipt")));
    const QString file = s.cad + QStringLiteral("A-1") + ext;
    QDir().mkpath(s.cad);
    writeText(file, QStringLiteral("model"));
    zk::cad::CadLinksOpener opener([&s] { return s.mask.data(); }, [module] {
        zk::cad::CadStartSettings c;
        c.iptField = QStringLiteral("Benennung");
        c.inventorModule = module;
        return c;
    });
    std::optional<AutomationStandIn> standIn;
    if (running)
        standIn.emplace(kInventorRunning);
    ScriptedDialogs dialogs;
    QCOMPARE(opener.openDocument(ext, file, s.host->values.extPrograms.first()), handled);
    QCOMPARE(dialogs.texts(), messages);
    if (standIn) {
        for (QString &i : inventor)
            i.replace(QStringLiteral("%F"), file);
        QCOMPARE(standIn->log().filter(QRegularExpression(QStringLiteral("0x03000302|put 0x03000201"))), inventor);
    }
    QVERIFY(s.started.isEmpty());
}

QTEST_MAIN(TestCadStart)
#include "tst_cadstart.moc"
