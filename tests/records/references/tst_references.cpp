// External references: the reference file as the other releases read it, and
// the window "Referenz" opened by the main window's check button: drops,
// the tree by extension, removal, the viewer, and the window following the
// mask's record (closed on leaving it, opened for a record with references).

#include "core/mainwindow/Morrin.h"
#include "masks/data/MaskDataSet.h"
#include "masks/recordfiles/RecordFiles.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"
#include "records/references/ReferenceCommands.h"
#include "records/references/ReferenceFile.h"
#include "records/references/ReferenceWindow.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace zk::references;
using namespace zk::test;

namespace {

// "EXT[name,name] EXT[...]": the tree in one line.
QString shape(QTreeWidget *tree)
{
    QStringList out;
    for (int t = 0; t < tree->topLevelItemCount(); ++t) {
        QTreeWidgetItem *g = tree->topLevelItem(t);
        QStringList names;
        for (int c = 0; c < g->childCount(); ++c)
            names << g->child(c)->text(0);
        out << g->text(0) + u'[' + names.join(u',') + u']';
    }
    return out.join(u' ');
}

QTreeWidgetItem *node(QTreeWidget *tree, const QString &name)
{
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// A main window with its masks on "Teile" (records A-1 ... A-3, files in
// cad/), the record files wired and the command "Externe Referenz".
struct Scene
{
    explicit Scene(const QString &engine) : db(engine)
    {
        c = db.connect();
        if (!c || !createParts(*c, 3))
            return;
        cad = folders.dir.path() + QStringLiteral("/cad/");
        QDir().mkpath(cad);
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cad));
        main = new TMorrin;
        masks = std::make_unique<MorrinMasks>(*main);
        plugMasks(*masks, c.get(), folders.databaseFolder, folders.userFolder);
        const QString databaseFolder = folders.databaseFolder, userFolder = folders.userFolder;
        masks->setSettingsSource([databaseFolder, userFolder] {
            zk::masks::MaskSettings s;
            s.databaseFolder = databaseFolder;
            s.userFolder = userFolder;
            s.databaseUser = QStringLiteral("tester");
            s.extensions = {QStringLiteral(".PDF"), QStringLiteral(".DWG")};
            s.tickedExtensions = s.extensions;
            s.extPrograms = {PExtList{}, PExtList{}};
            s.extPrograms[1].PrgFile = QStringLiteral("cadprog %1");
            return s;
        });
        commands = std::make_unique<ReferenceCommands>(*masks);
        commands->setOpener([this](const QString &ext, const QString &file) { opened << ext + u' ' + file; });
        mask = masks->buildMask(writePartsMask(folders.maskFolder), QString());
        if (!mask)
            return;
        mask->setPreview(true);
        files.wire(*mask);
        commands->wire(*mask);
        zk::masks::recordfiles::RecordFilesView::of(*mask)->setViewer(
            [this](TfrmMaske &, const QString &ext, const QString &file) { shown << ext + u' ' + file; });
        if (!mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()))
            return;
        mask->nxCachedDataSet()->first();
        mask->refreshRecordState();
        ok = mask->recordFiles().IndexDatei == QLatin1String("A-1");
    }
    ~Scene()
    {
        if (commands && commands->window())
            commands->window()->close();
        commands.reset();
        if (main)
            main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete main.data();
    }
    TfrmReferenz *open()
    {
        main->action(QStringLiteral("dxBarExtReferenz"))->trigger();
        return commands->window();
    }
    bool buttonDown() const
    {
        return main->ReferenzOpen && main->action(QStringLiteral("dxBarExtReferenz"))->isChecked();
    }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    QString cad;
    QPointer<TMorrin> main;
    std::unique_ptr<MorrinMasks> masks;
    std::unique_ptr<ReferenceCommands> commands;
    zk::masks::recordfiles::RecordFiles files;
    QPointer<TfrmMaske> mask;
    QStringList shown, opened;
    bool ok = false;
};

} // namespace

class TestReferences : public QObject
{
    Q_OBJECT

private slots:
    // The file in the Windows code page with CR LF; a path that code page
    // cannot hold makes the file UTF-8, and both read back unchanged.
    void referenceFileBytes_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("code page") << QStringList{"/srv/lief/plan.pdf", "/srv/Maß ä.dwg"}
                                   << QByteArray("/srv/lief/plan.pdf\r\n/srv/Ma\xDF \xE4.dwg\r\n");
        QTest::newRow("beyond the code page") << QStringList{"/srv/Ω.pdf", "/srv/ä.dwg"}
                                              << QByteArray("\xEF\xBB\xBF/srv/\xCE\xA9.pdf\r\n/srv/\xC3\xA4.dwg\r\n");
        QTest::newRow("empty") << QStringList{} << QByteArray();
    }
    void referenceFileBytes()
    {
        QFETCH(QStringList, paths);
        QTemporaryDir dir;
        const QString file = referenceFilePath(dir.path() + u'/', QStringLiteral("4711"));
        QCOMPARE(file, dir.path() + QStringLiteral("/4711.link"));
        QVERIFY(writeReferenceFile(file, paths));
        QTEST(readFile(file), "bytes");
        QCOMPARE(readReferenceFile(file), paths);
        // an index file name that would leave the folder has no reference file
        QCOMPARE(referenceFilePath(dir.path() + u'/', QStringLiteral("../4711")), QString());
        QCOMPARE(referenceFilePath(QString(), QStringLiteral("4711")), QString());
    }

    void window_data() { addEngineRows(); }
    void window()
    {
        QFETCH(QString, engine);
        Scene s(engine);
        QVERIFY(s.ok);
        const QString ext = s.folders.dir.path() + QStringLiteral("/lieferant/");
        for (const char *n : {"plan.pdf", "PLAN2.Pdf", "rahmen.dwg", "notiz.xyz"})
            writeFile(ext + QLatin1String(n));
        const QString link = s.cad + QStringLiteral("A-1.link");

        // no reference file: an empty tree, the button down; a second click
        // keeps the one window
        QPointer<TfrmReferenz> w = s.open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Referenz A-1"));
        QCOMPARE(w->tree()->topLevelItemCount(), 0);
        QVERIFY(s.buttonDown());
        QCOMPARE(s.open(), w.data());
        QVERIFY(s.buttonDown());
        QCOMPARE(s.main->findChildren<TfrmReferenz *>().size(), 1);

        // dropped files are written at once; a missing one stays listed but
        // unseen; extensions that differ in case share one heading
        w->dropFiles({ext + QStringLiteral("plan.pdf"), ext + QStringLiteral("rahmen.dwg")});
        QCOMPARE(readFile(link), (ext + QStringLiteral("plan.pdf\r\n") + ext + QStringLiteral("rahmen.dwg\r\n")).toUtf8());
        w->dropFiles({ext + QStringLiteral("PLAN2.Pdf"), ext + QStringLiteral("fehlt.dwg"), ext + QStringLiteral("notiz.xyz")});
        QCOMPARE(readReferenceFile(link).size(), 5);
        QCOMPARE(shape(w->tree()), QStringLiteral(".PDF[plan.pdf,PLAN2.Pdf] .DWG[rahmen.dwg] .XYZ[notiz.xyz]"));

        // a click shows the file in the mask's viewer under its extension's only tab
        w->nodeClicked(node(w->tree(), QStringLiteral("PLAN2.Pdf")));
        QCOMPARE(s.shown.constLast(), QStringLiteral(".PDF ") + ext + QStringLiteral("PLAN2.Pdf"));
        QCOMPARE(s.mask->fileTabs()->count(), 1);
        QCOMPARE(s.mask->fileTabs()->tabText(0), QStringLiteral(".PDF"));
        QCOMPARE(w->pathText(), QDir::toNativeSeparators(ext + QStringLiteral("PLAN2.Pdf")));
        // an extension the settings do not list: the message, the viewer unchanged
        {
            ScriptedDialogs dialogs;
            const int before = s.shown.size();
            w->nodeClicked(node(w->tree(), QStringLiteral("notiz.xyz")));
            QCOMPARE(dialogs.calls().size(), 1);
            QCOMPARE(dialogs.calls().at(0).icon, zk::ui::Icon::Error);
            QCOMPARE(dialogs.calls().at(0).text,
                     QStringLiteral("Die Erweiterung \".xyz\" wurde in der Einstellung nicht gefunden.\nBitte fügen "
                                    "Sie die Erweiterung unter \"Optionen -> Einstellungen -> Externen Programme\" ein."));
            QCOMPARE(s.shown.size(), before);
        }
        // a double click opens only what has a program; an extension node opens nothing
        w->nodeDoubleClicked(node(w->tree(), QStringLiteral("plan.pdf")));
        w->nodeDoubleClicked(node(w->tree(), QStringLiteral(".DWG")));
        w->nodeDoubleClicked(node(w->tree(), QStringLiteral("rahmen.dwg")));
        QCOMPARE(s.opened, QStringList{QStringLiteral(".DWG ") + ext + QStringLiteral("rahmen.dwg")});

        // removing: one file, then a whole extension after asking
        w->tree()->setCurrentItem(node(w->tree(), QStringLiteral("rahmen.dwg")));
        w->removeFocused();
        w->tree()->setCurrentItem(node(w->tree(), QStringLiteral("notiz.xyz")));
        w->removeFocused();
        {
            ScriptedDialogs dialogs;
            dialogs.answer(zk::ui::Button::Yes);
            w->tree()->setCurrentItem(node(w->tree(), QStringLiteral(".PDF")));
            w->removeFocused();
            QCOMPARE(dialogs.calls().at(0).text, QStringLiteral("Alle \".PDF\" Referenzen aus der Liste entfernen?"));
        }
        QCOMPARE(w->tree()->topLevelItemCount(), 0);
        // the unreachable reference is still listed: the empty tree closes the
        // window and keeps the file with it
        QCOMPARE(w->linkList(), QStringList{ext + QStringLiteral("fehlt.dwg")});
        w->removeFocused();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
        QVERIFY(!s.buttonDown());
        QCOMPARE(readReferenceFile(link), QStringList{ext + QStringLiteral("fehlt.dwg")});
    }

    // Moving to another record closes the window, which writes the file of
    // the record it was opened for (removing the last reference and closing
    // deletes that file); a record with a reference file shows its window.
    void followsTheRecord_data() { addEngineRows(); }
    void followsTheRecord()
    {
        QFETCH(QString, engine);
        Scene s(engine);
        QVERIFY(s.ok);
        const QString plan = s.folders.dir.path() + QStringLiteral("/plan.pdf");
        const QString rahmen = s.folders.dir.path() + QStringLiteral("/rahmen.dwg");
        writeFile(plan);
        writeFile(rahmen);
        QVERIFY(writeReferenceFile(s.cad + QStringLiteral("A-1.link"), {plan}));
        QVERIFY(writeReferenceFile(s.cad + QStringLiteral("A-3.link"), {rahmen}));
        QPointer<TfrmReferenz> w = s.open();
        QVERIFY(w);
        QCOMPARE(shape(w->tree()), QStringLiteral(".PDF[plan.pdf]"));
        w->tree()->setCurrentItem(node(w->tree(), QStringLiteral("plan.pdf")));
        w->removeFocused();
        QVERIFY(QFile::exists(s.cad + QStringLiteral("A-1.link")));

        // A-2 has no references: the window goes, and with it A-1's file
        s.mask->nxCachedDataSet()->next();
        QCOMPARE(s.mask->recordFiles().IndexDatei, QStringLiteral("A-2"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
        QVERIFY(!s.commands->window());
        QVERIFY(!s.buttonDown());
        QVERIFY(!QFile::exists(s.cad + QStringLiteral("A-1.link")));
        QVERIFY(!QFile::exists(s.cad + QStringLiteral("A-2.link")));
        // the window's place is kept for the next one
        const QString ini = QFile::exists(s.folders.userFolder + QStringLiteral("tester.Ini"))
                                ? readText(s.folders.userFolder + QStringLiteral("tester.Ini"))
                                : QString();
        QVERIFY2(ini.contains(QStringLiteral("[ReferenzDLG]")), qPrintable(ini));
        QVERIFY(ini.contains(QStringLiteral("Width=")));

        // A-3 has: its window opens by itself, the button down
        s.mask->nxCachedDataSet()->next();
        w = s.commands->window();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Referenz A-3"));
        QCOMPARE(shape(w->tree()), QStringLiteral(".DWG[rahmen.dwg]"));
        QVERIFY(s.buttonDown());
        // a file dropped there belongs to A-3 however the user moves on
        w->dropFiles({plan});
        s.mask->nxCachedDataSet()->prior();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
        QVERIFY(!s.commands->window());
        QCOMPARE(readReferenceFile(s.cad + QStringLiteral("A-3.link")), (QStringList{rahmen, plan}));
        QVERIFY(!QFile::exists(s.cad + QStringLiteral("A-2.link")));
        QCOMPARE(s.main->findChildren<TfrmReferenz *>().size(), 0);
    }
};

QTEST_MAIN(TestReferences)
#include "tst_references.moc"
