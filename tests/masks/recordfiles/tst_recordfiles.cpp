// The files of a record: the tabs and tree nodes a record folder gives (main
// files, variants, preview pictures, case differences, always-on and
// program-folder extensions), rename refusals, the archive for sending, the
// clipboard's file list, and a mask window whose tabs and tree follow its
// record, on SQLite and PostgreSQL.

#include "masks/data/MaskDataSet.h"
#include "masks/recordfiles/RecordFileOps.h"
#include "masks/recordfiles/RecordFileScan.h"
#include "masks/recordfiles/RecordFiles.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

using namespace zk::masks::recordfiles;
using namespace zk::test;

namespace {

void touch(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// "name[variant, variant]" per node, the tree's shape in one line.
QString shape(const QList<FileNode> &nodes)
{
    QStringList out;
    for (const FileNode &n : nodes) {
        QStringList v;
        for (const FileNode &c : n.variants)
            v << c.name;
        out << n.name + (n.exists ? QString() : QStringLiteral("?")) + u'[' + v.join(u',') + u']';
    }
    return out.join(u' ');
}

// A parts mask with its viewer area on its first record, wired to its files:
// the record folder (`cad`) holds the given files, the settings list the
// extensions (the ticked ones on), and what the viewer is asked to show is
// noted in `shown`.
struct RecordWindow
{
    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    QPointer<TfrmMaske> mask;
    RecordFiles files;
    RecordFilesView *view = nullptr;
    QString cad;
    QStringList shown;
    // set before open(): index values in place of "A-1", "A-2", ... and the
    // extensions whose tab shows without a file
    QStringList indexValues;
    QStringList alwaysOn;

    explicit RecordWindow(const QString &engine)
        : db(engine)
    {
    }
    ~RecordWindow() { closeMask(mask); }

    bool open(int records, std::initializer_list<const char *> names, const QStringList &extensions,
              const QStringList &ticked, int treeListExpand = 0)
    {
        c = db.connect();
        if (!c || !createParts(*c, records))
            return false;
        const zk::db::Dialect &d = c->dialect();
        for (int i = 0; i < indexValues.size(); ++i)
            if (!c->exec(QStringLiteral("UPDATE ") + d.quoteName(QStringLiteral("Teile")) + QStringLiteral(" SET ")
                             + d.quoteName(QStringLiteral("Artikelnummer")) + QStringLiteral(" = ? WHERE ")
                             + d.quoteName(QStringLiteral("Artikelnummer")) + QStringLiteral(" = ?"),
                         {indexValues.at(i), QStringLiteral("A-%1").arg(i + 1)}))
                return false;
        cad = folders.dir.path() + QStringLiteral("/cad/");
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cad));
        for (const char *n : names)
            touch(cad + QLatin1String(n));
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        host->values.extensions = extensions;
        host->values.tickedExtensions = ticked;
        host->values.extPrograms = QList<PExtList>(extensions.size());
        for (const QString &e : alwaysOn)
            host->values.extPrograms[extensions.indexOf(e)].PrgAlwaysOn = true;
        host->values.treeListExpand = treeListExpand;
        mask = buildMask(*host, writePartsMask(folders.maskFolder));
        if (!mask)
            return false;
        mask->setPreview(true);
        files.wire(*mask);
        view = RecordFilesView::of(*mask);
        if (!view)
            return false;
        view->setViewer([this](TfrmMaske &, const QString &ext, const QString &file) {
            shown << ext + u' ' + QFileInfo(file).fileName();
        });
        if (!mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()))
            return false;
        mask->nxCachedDataSet()->first();
        mask->refreshRecordState();
        return true;
    }
};

} // namespace

class TestRecordFiles : public QObject
{
    Q_OBJECT

private slots:
    void tabsAndTree_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("tabs");
        QTest::addColumn<QString>("tree");
        QTest::newRow("main, variants, preview") << QStringList{"4711.dwg", "4711_b.dwg", "4711_a.dwg", "4711_a.dwgZK", "4712.dwg"}
                                                  << ".DWG .TXT" << "4711.dwg[4711_a.dwg,4711_b.dwg]";
        QTest::newRow("case differences") << QStringList{"4711.Pdf", "4711_X.PDF", "4711.DWG"}
                                          << ".DWG .PDF .TXT" << "4711.DWG[] 4711.Pdf[4711_X.PDF]";
        QTest::newRow("variant only") << QStringList{"4711_a.dwg"} << ".DWG .TXT" << "4711.DWG?[4711_a.dwg]";
        QTest::newRow("always on without file") << QStringList{} << ".TXT" << "";
        QTest::newRow("extended index") << QStringList{"E-1.pdf"} << ".PDF .TXT" << "E-1.pdf[]";
        QTest::newRow("other record's files") << QStringList{"47111.dwg", "4711a.dwg", "x4711.dwg"} << ".TXT" << "";
        QTest::newRow("unticked extension") << QStringList{"4711.jpg"} << ".TXT" << "";
    }
    void tabsAndTree()
    {
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        for (const QString &f : files)
            touch(folder + f);
        const QList<ExtensionRule> rules{{QStringLiteral(".DWG"), false, {}}, {QStringLiteral(".PDF"), false, {}},
                                         {QStringLiteral(".TXT"), true, {}}};
        const RecordFileSet set = scanRecordFiles(folder, QStringLiteral("4711"), QStringLiteral("E-1"), rules);
        QTEST(set.tabs.join(u' '), "tabs");
        QTEST(shape(set.nodes), "tree");
        for (const FileNode &n : set.nodes) {
            QCOMPARE(n.folder, folder);
            QCOMPARE(n.path, folder + n.name);
        }
    }

    // An extension's own document folder gives its node, listed there.
    void programFolder()
    {
        QTemporaryDir dir;
        const QString own = dir.path() + QStringLiteral("/own/");
        const QString nc = dir.path() + QStringLiteral("/nc/");
        QDir().mkpath(own);
        touch(nc + QStringLiteral("4711.nc"));
        touch(nc + QStringLiteral("4711_2.nc"));
        ExtensionRule r;
        r.extension = QStringLiteral(".NC");
        r.programFolder = nc;
        const RecordFileSet set = scanRecordFiles(own, QStringLiteral("4711"), QString(), {r});
        QCOMPARE(set.tabs, QStringList{QStringLiteral(".NC")});
        QCOMPARE(shape(set.nodes), QStringLiteral("4711.nc[4711_2.nc]"));
        QCOMPARE(set.nodes.at(0).path, nc + QStringLiteral("4711.nc"));
    }

    void renameRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("existing") << "4711_b.dwg";
        QTest::newRow("existing other case") << "4711_B.DWG";
        QTest::newRow("parent") << "../x";
        QTest::newRow("separator") << "sub/x.dwg";
        QTest::newRow("wildcard") << "4711_*.dwg";
        QTest::newRow("empty") << "";
    }
    void renameRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/rec/4711_a.dwg");
        touch(a, "a");
        touch(dir.path() + QStringLiteral("/rec/4711_b.dwg"), "b");
        QString moved;
        const QString error = renameInFolder(a, name, &moved);
        QVERIFY(!error.isEmpty());
        QVERIFY(moved.isEmpty());
        QVERIFY(QFile::exists(a));
        QCOMPARE(QDir(dir.path() + QStringLiteral("/rec")).entryList(QDir::Files).size(), 2);
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/x")));
    }

    void renameInPlace()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/4711_a.dwg");
        touch(a, "a");
        QString moved;
        QCOMPARE(renameInFolder(a, QStringLiteral("4711_c.dwg"), &moved), QString());
        QCOMPARE(moved, dir.path() + QStringLiteral("/4711_c.dwg"));
        QVERIFY(!QFile::exists(a));
        // a change of case only is the same file, not another one in the way
        QCOMPARE(renameInFolder(moved, QStringLiteral("4711_C.dwg"), &moved), QString());
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/4711_C.dwg")));
    }

    // The archive holds exactly the chosen files, under their own names.
    void archiveHoldsChosenFiles()
    {
        QTemporaryDir dir;
        QStringList chosen;
        for (const char *n : {"4711.dwg", "sub/4711_a.dwg", "4711.pdf"}) {
            touch(dir.path() + u'/' + QLatin1String(n), QByteArray("content of ") + n);
            chosen << dir.path() + u'/' + QLatin1String(n);
        }
        // more than one read block, with content that does not pack to nothing
        QByteArray big;
        for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
            big += QByteArray::number(qint64(i) * 7919 % 100003) + ' ';
        touch(dir.path() + QStringLiteral("/4711_big.stl"), big);
        chosen << dir.path() + QStringLiteral("/4711_big.stl");
        touch(dir.path() + QStringLiteral("/4711.txt"));
        const QString archive = dir.path() + QStringLiteral("/out/4711.zip");
        QDir().mkpath(dir.path() + QStringLiteral("/out"));
        touch(archive, "an old archive");
        QCOMPARE(packFiles(archive, chosen), QString());
        // read back by Info-ZIP's unzip, which checks every entry's CRC
        const auto unzip = [&](const QStringList &args) {
            QProcess p;
            p.start(QStringLiteral("unzip"), args);
            [&] { QVERIFY(p.waitForFinished(30000)); }();
            [&] { QCOMPARE(p.exitCode(), 0); }();
            return p.readAllStandardOutput();
        };
        unzip({QStringLiteral("-tq"), archive});
        QStringList names = QString::fromUtf8(unzip({QStringLiteral("-Z1"), archive})).split(u'\n', Qt::SkipEmptyParts);
        names.sort();
        QCOMPARE(names, (QStringList{"4711.dwg", "4711.pdf", "4711_a.dwg", "4711_big.stl"}));
        QCOMPARE(unzip({QStringLiteral("-p"), archive, QStringLiteral("4711_big.stl")}), big);
        QCOMPARE(unzip({QStringLiteral("-p"), archive, QStringLiteral("4711_a.dwg")}), QByteArray("content of sub/4711_a.dwg"));
        // a file that cannot be read leaves no archive behind
        QVERIFY(!packFiles(archive, {dir.path() + QStringLiteral("/missing.dwg")}).isEmpty());
        QVERIFY(!QFile::exists(archive));
        QVERIFY(!QFile::exists(archive + QStringLiteral(".part")));
    }

    void clipboardFileList()
    {
        const auto data = fileListMimeData({QStringLiteral("/tmp/a b/4711.dwg"), QStringLiteral("/tmp/4711.pdf")});
        QCOMPARE(data->urls().size(), 2);
        QCOMPARE(data->urls().at(0).toLocalFile(), QStringLiteral("/tmp/a b/4711.dwg"));
        QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")),
                 QByteArray("copy\nfile:///tmp/a%20b/4711.dwg\nfile:///tmp/4711.pdf"));
    }

    // The window's tabs and tree follow the record; the marked extension's
    // tab comes first; a delete of the main file keeps its variants.
    void windowFollowsRecord_data() { addEngineRows(); }
    void windowFollowsRecord()
    {
        QFETCH(QString, engine);
        RecordWindow w(engine);
        QVERIFY2(w.db.isValid(), qPrintable(w.db.error()));
        QVERIFY(w.open(3, {"A-1.dwg", "A-1_a.dwg", "A-1.pdf", "A-2.pdf", "A-2.dwg"}, {".DWG", ".PDF", ".TXT"},
                       {".DWG", ".PDF"}));
        QPointer<TfrmMaske> &mask = w.mask;
        RecordFilesView *view = w.view;
        MaskWindowHost &host = *w.host;
        QStringList &shown = w.shown;
        const QString &cad = w.cad;
        QTabBar *tab = mask->fileTabs();
        QTreeWidget *tree = mask->filesTree();
        const auto tabs = [&] {
            QStringList t;
            for (int i = 0; i < tab->count(); ++i)
                t << tab->tabText(i);
            return t.join(u' ');
        };
        QCOMPARE(mask->recordFiles().IndexDatei, QStringLiteral("A-1"));
        QCOMPARE(tabs(), QStringLiteral(".DWG .PDF"));
        QCOMPARE(tab->currentIndex(), 0);
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 1);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("A-1.dwg"));
        QCOMPARE(shown.constLast(), QStringLiteral(".DWG A-1.dwg"));

        // with ".PDF" marked, the next record opens on its PDF
        tab->setCurrentIndex(1);
        QCOMPARE(shown.constLast(), QStringLiteral(".PDF A-1.pdf"));
        view->setMarkedExtension(QStringLiteral(".PDF"));
        mask->nxCachedDataSet()->next();
        QCOMPARE(mask->recordFiles().IndexDatei, QStringLiteral("A-2"));
        QCOMPARE(tabs(), QStringLiteral(".DWG .PDF"));
        QCOMPARE(tab->currentIndex(), 1);
        QCOMPARE(shown.constLast(), QStringLiteral(".PDF A-2.pdf"));
        // a record without files has no tabs and shows page 0
        mask->nxCachedDataSet()->next();
        QCOMPARE(tab->count(), 0);
        QCOMPARE(tree->topLevelItemCount(), 0);
        QCOMPARE(mask->viewerPages()->currentIndex(), 0);

        // deleting the main file keeps its variant, which the tab then shows
        view->setMarkedExtension(QString());
        mask->nxCachedDataSet()->first();
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("A-1.dwg"));
        {
            ScriptedDialogs dialogs;
            dialogs.answer(zk::ui::Button::Yes);
            view->deleteFocused();
            QCOMPARE(dialogs.calls().size(), 1);
            QCOMPARE(dialogs.calls().at(0).text,
                     QStringLiteral("Möchten Sie die Datei \"A-1.dwg\" wirklich unwiederruflich löschen?"));
        }
        QVERIFY(!QFile::exists(cad + QStringLiteral("A-1.dwg")));
        QCOMPARE(tabs(), QStringLiteral(".DWG .PDF"));
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("A-1.DWG"));
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("A-1_a.dwg"));

        // without right 6 nothing is deleted
        host.refusedRights.insert(6);
        {
            ScriptedDialogs dialogs;
            view->deleteFocused();
            QCOMPARE(dialogs.calls().size(), 1);
            QCOMPARE(dialogs.calls().at(0).icon, zk::ui::Icon::Warning);
        }
        QVERIFY(QFile::exists(cad + QStringLiteral("A-1_a.dwg")));

        // a rename onto an existing name keeps the node's file
        QTreeWidgetItem *variant = tree->currentItem();
        {
            ScriptedDialogs dialogs;
            QVERIFY(!view->renameNode(variant, QStringLiteral("A-1.pdf")));
            QCOMPARE(dialogs.calls().size(), 1);
        }
        QCOMPARE(variant->text(1), cad + QStringLiteral("A-1_a.dwg"));
        QVERIFY(view->renameNode(variant, QStringLiteral("A-1_b.dwg")));
        QCOMPARE(variant->text(1), cad + QStringLiteral("A-1_b.dwg"));
        QVERIFY(QFile::exists(cad + QStringLiteral("A-1_b.dwg")));
    }

    // A tab without a node (an extension always on) means the record's own
    // file of that extension: folder, the whole index value, the extension.
    // Cutting the index value at its last dot would show, and let "Datei
    // löschen" take, the file of record "12" for record "12.5".
    void tabWithoutNodeKeepsTheWholeIndex_data() { addEngineRows(); }
    void tabWithoutNodeKeepsTheWholeIndex()
    {
        QFETCH(QString, engine);
        RecordWindow w(engine);
        QVERIFY2(w.db.isValid(), qPrintable(w.db.error()));
        w.indexValues = {QStringLiteral("12"), QStringLiteral("12.5"), QStringLiteral("A.B.C")};
        w.alwaysOn = {QStringLiteral(".TXT")};
        QVERIFY(w.open(3, {"12.txt", "A.B.txt", "A.B.C_a.dwg"}, {".DWG", ".TXT"}, {".DWG", ".TXT"}));
        QTabBar *tab = w.mask->fileTabs();
        struct Case
        {
            const char *index, *tabs, *first, *onTxt, *erased;
        };
        // `first`: the file the record opens on; `onTxt`: what the ".TXT" tab
        // shows; `erased`: the file "Datei löschen" offers there (none: nothing)
        const Case cases[] = {
            {"12", ".TXT", ".TXT 12.txt", ".TXT 12.txt", "12.txt"},
            {"12.5", ".TXT", ".TXT 12.5.TXT", ".TXT 12.5.TXT", nullptr},
            {"A.B.C", ".DWG .TXT", ".DWG A.B.C_a.dwg", ".TXT A.B.C.TXT", nullptr},
        };
        for (const Case &c : cases) {
            const QString index = QLatin1String(c.index);
            if (index != QLatin1String("12"))
                w.mask->nxCachedDataSet()->next();
            QCOMPARE(w.mask->recordFiles().IndexDatei, index);
            QStringList tabs;
            for (int i = 0; i < tab->count(); ++i)
                tabs << tab->tabText(i);
            QCOMPARE(tabs.join(u' '), QLatin1String(c.tabs));
            QCOMPARE(w.shown.constLast(), QLatin1String(c.first));
            tab->setCurrentIndex(tabs.indexOf(QStringLiteral(".TXT")));
            QCOMPARE(w.shown.constLast(), QLatin1String(c.onTxt));
            ScriptedDialogs dialogs;
            if (c.erased)
                dialogs.answer(zk::ui::Button::No);
            w.view->eraseTabFile();
            if (c.erased) {
                QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Datei %1 wirklich löschen?").arg(QLatin1String(c.erased))});
            } else {
                QVERIFY2(dialogs.calls().isEmpty(), qPrintable(dialogs.texts().join(u'|')));
            }
        }
        // every file is still there
        for (const char *n : {"12.txt", "A.B.txt", "A.B.C_a.dwg"})
            QVERIFY(QFile::exists(w.cad + QLatin1String(n)));
    }

    // The node of the file on view carries state image 191, every other -1.
    // The tab menu's export is offered for neutral formats and, with
    // "DwgViewer > 2002", for drawings; a written file gets its tab and node
    // and is shown.
    void markedNodeAndExport()
    {
        RecordWindow w(QStringLiteral("sqlite"));
        QVERIFY(w.open(1, {"A-1.dwg", "A-1_a.dwg", "A-1.stp"}, {".DWG", ".STP", ".STL"}, {".DWG", ".STP"}, 2));
        QPointer<TfrmMaske> &mask = w.mask;
        RecordFilesView *view = w.view;
        const QString &cad = w.cad;
        QTabBar *tab = mask->fileTabs();
        QTreeWidget *tree = mask->filesTree();
        const auto states = [tree] {
            QStringList out;
            for (QTreeWidgetItem *top : tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive))
                out << top->text(0) + u':' + QString::number(top->data(0, StateImageRole).toInt());
            return out.join(u' ');
        };
        QCOMPARE(states(), QStringLiteral("A-1.dwg:191 A-1_a.dwg:-1 A-1.stp:-1"));
        tab->setCurrentIndex(1);
        QCOMPARE(states(), QStringLiteral("A-1.dwg:-1 A-1_a.dwg:-1 A-1.stp:191"));

        // Without an exporter, or on a drawing without "DwgViewer > 2002", no export.
        QMenu *exportMenu = view->exportMenu();
        view->updateTabMenu();
        QVERIFY(!exportMenu->menuAction()->isEnabled());
        QStringList exported;
        view->setExporter([&](TfrmMaske &, const QString &format) {
            exported << format;
            touch(cad + QStringLiteral("A-1") + format);
            return cad + QStringLiteral("A-1") + format;
        });
        view->updateTabMenu();
        QVERIFY(exportMenu->menuAction()->isEnabled());
        tab->setCurrentIndex(0);
        view->updateTabMenu();
        QVERIFY(!exportMenu->menuAction()->isEnabled());
        w.host->values.dwgView2002 = true;
        view->updateTabMenu();
        QVERIFY(exportMenu->menuAction()->isEnabled());
        QStringList offered;
        for (QAction *a : exportMenu->actions())
            if (a->isVisible() && a->isEnabled())
                offered << a->text();
        QCOMPARE(offered, (QStringList{".STL", ".DXF"}));

        exportMenu->actions().at(0)->trigger();
        QCOMPARE(exported, QStringList{".STL"});
        QCOMPARE(tab->count(), 3);
        QCOMPARE(tab->tabText(tab->currentIndex()), QStringLiteral(".STL"));
        QCOMPARE(w.shown.constLast(), QStringLiteral(".STL A-1.STL"));
        QCOMPARE(states(), QStringLiteral("A-1.dwg:-1 A-1_a.dwg:-1 A-1.stp:-1 A-1.STL:191"));
    }

    // A slow folder does not hold the record change: the window goes on with
    // empty tabs and the files come when the listing does; a listing that
    // ends after the user moved on is dropped.
    void slowFolderLeavesWindowFree_data() { addEngineRows(); }
    void slowFolderLeavesWindowFree()
    {
        QFETCH(QString, engine);
        TestHome home;
        MaskFolders folders;
        TestDatabase db(engine);
        auto c = db.connect();
        QVERIFY(c);
        QVERIFY(createParts(*c, 3));
        const QString cad = folders.dir.path() + QStringLiteral("/cad/");
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cad));
        for (const char *n : {"A-1.dwg", "A-1_a.dwg", "A-2.pdf", "A-3.dwg"})
            touch(cad + QLatin1String(n));
        MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
        host.values.extensions = {".DWG", ".PDF"};
        host.values.tickedExtensions = {".DWG", ".PDF"};
        host.values.extPrograms = {PExtList{}, PExtList{}};
        QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
        QVERIFY(mask);
        mask->setPreview(true);
        RecordFiles files;
        files.wire(*mask);
        RecordFilesView *view = RecordFilesView::of(*mask);
        // a share that answers late, the later for A-2
        view->setScanner([](const QString &folder, const QString &index, const QString &extended,
                            const QList<ExtensionRule> &rules) {
            QThread::msleep(index == QLatin1String("A-2") ? 2500 : 1200);
            return scanRecordFiles(folder, index, extended, rules);
        });
        QSignalSpy rebuilt(view, &RecordFilesView::rebuilt);
        QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
        QElapsedTimer t;
        t.start();
        mask->nxCachedDataSet()->first();
        mask->refreshRecordState();
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(mask->fileTabs()->count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(mask->fileTabs()->count(), 1, 10000);
        QCOMPARE(mask->fileTabs()->tabText(0), QStringLiteral(".DWG"));
        QCOMPARE(mask->filesTree()->topLevelItem(0)->childCount(), 1);

        // A-2 is slower than A-3: the user is on A-3 when A-2's files come
        mask->nxCachedDataSet()->next();
        mask->nxCachedDataSet()->next();
        QCOMPARE(mask->recordFiles().IndexDatei, QStringLiteral("A-3"));
        rebuilt.clear();
        QTRY_VERIFY_WITH_TIMEOUT(rebuilt.size() >= 1, 10000);
        QTest::qWait(2000);
        QCOMPARE(rebuilt.size(), 1);
        QCOMPARE(mask->fileTabs()->count(), 1);
        QCOMPARE(mask->fileTabs()->tabText(0), QStringLiteral(".DWG"));
        QCOMPARE(mask->filesTree()->topLevelItem(0)->text(0), QStringLiteral("A-3.dwg"));
        closeMask(mask);
    }
};

QTEST_MAIN(TestRecordFiles)
#include "tst_recordfiles.moc"
