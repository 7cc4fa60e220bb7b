// Files dropped onto a record: the names they get (first file, numbered
// ones, kept names, names that would leave the folder), a drop onto a mask
// window's record grid with and without Ctrl, an unconfigured extension
// stopping the drop, and the window tab bar following a drag.

#include "masks/data/MaskDataSet.h"
#include "masks/recordfiles/RecordFiles.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "records/filedrop/FileDrop.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

using namespace zk::filedrop;
using namespace zk::test;

namespace {

// Looks at the folder itself and not below it; a missing folder gives an empty list. The second
// sort replaces the directory listing's own order, which ignores case, with plain character order.
QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    return names;
}

} // namespace

class TestFileDrop : public QObject
{
    Q_OBJECT

private slots:
    void targetName_data()
    {
        // Files put into the folder before the name is asked for.
        QTest::addColumn<QStringList>("present");
        // Handed to the function as a separate statement, not derived from the files on disk by
        // the test.
        QTest::addColumn<bool>("hasFiles");
        QTest::addColumn<bool>("keepName");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("dropped");
        // Relative to the folder; an empty string means that the name is refused.
        QTest::addColumn<QString>("target");
        // The extension comes from the configured ".DWG", not from the dropped file's ".dwg".
        QTest::newRow("first file") << QStringList{} << false << false << "12" << "plan.dwg" << "12.DWG";
        QTest::newRow("second file") << QStringList{"12.dwg"} << true << false << "12" << "plan.dwg" << "12_1.DWG";
        // Numbers 1, 2 and 4 are taken, in mixed case, so the gap at 3 is filled. 12_1.DWG and
        // 12_2.dwg both count as taken whatever the case of their extension.
        QTest::newRow("first free number, any case")
            << QStringList{"12.dwg", "12_1.DWG", "12_2.dwg", "12_4.DWG"} << true << false << "12" << "x.dwg" << "12_3.DWG";
        // A kept name is the base, an underscore and the dropped name with its own extension,
        // which is why ".dwg" stays in lower case here.
        QTest::newRow("keep name") << QStringList{} << false << true << "12" << "plan.dwg" << "12_plan.dwg";
        // Files already present do not add a number to a kept name.
        QTest::newRow("keep name with files") << QStringList{"12.dwg"} << true << true << "12" << "plan.dwg"
                                              << "12_plan.dwg";
        // With keepName the dropped name becomes part of the target path, so parent folders in it
        // are refused instead of being resolved.
        QTest::newRow("dropped name leaves folder") << QStringList{} << false << true << "12" << "../../x.dwg" << "";
        QTest::newRow("dropped name with wildcard") << QStringList{} << false << true << "12" << "*.dwg" << "";
        // The base is checked as well, even though the dropped name is harmless and not used for
        // the target.
        QTest::newRow("base leaves folder") << QStringList{} << false << false << "../../x" << "plan.dwg" << "";
        // A separator is refused in the numbered case too, where hasFiles is set.
        QTest::newRow("base with separator") << QStringList{} << true << false << "a/b" << "plan.dwg" << "";
    }
    void targetName()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, hasFiles);
        QFETCH(bool, keepName);
        QFETCH(QString, base);
        QFETCH(QString, dropped);
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        for (const QString &p : present)
            writeFile(folder + p);
        const QString got = dropTargetName(folder, base, QStringLiteral(".DWG"), hasFiles, keepName, dropped);
        // The function returns a full path. A refused name is an empty string, so the folder must
        // not be put in front of the expected value then.
        QCOMPARE(got, target.isEmpty() ? QString() : folder + target);
    }

    // Drops onto the record grid of a window on "Teile" (A-1 has no files):
    // numbered names, kept names never overwritten, Ctrl taking the extended
    // index file name, an unconfigured extension stopping the drop.
    void dropOnRecord_data() { addEngineRows(); }
    void dropOnRecord()
    {
        QFETCH(QString, engine);
        TestHome home;
        MaskFolders folders;
        TestDatabase db(engine);
        auto c = db.connect();
        QVERIFY(c);
        QVERIFY(createParts(*c, 2));
        const QString cad = folders.dir.path() + QStringLiteral("/cad/");
        const QString nc = folders.dir.path() + QStringLiteral("/nc/<Artikelnummer>/");
        // The section "Teil 1" is chosen by the value of Benennung, the field named by ERWIndex.
        // For record A-1 its pattern E-<Artikelnummer> gives E-A-1.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\nERWIndex=Benennung\n"
                                 "[Teil 1]\nIndex=E-<Artikelnummer>\n")
                      .arg(cad));
        QDir().mkpath(cad);
        MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
        // extPrograms runs parallel to this list, so both need the same length and order: entry 1
        // is .PDF, which keeps dropped names, and entry 2 is .NC, which has a folder of its own.
        // ".XYZ" is left out on purpose for the stopped drop below.
        host.values.extensions = {".DWG", ".PDF", ".NC", ".EML"};
        host.values.tickedExtensions = host.values.extensions;
        host.values.extPrograms = {PExtList{}, PExtList{}, PExtList{}, PExtList{}};
        host.values.extPrograms[1].PrgDragDrop = true;
        host.values.extPrograms[2].PrgPfad = nc;
        QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
        QVERIFY(mask);
        mask->setPreview(true);
        zk::masks::recordfiles::RecordFiles files;
        files.wire(*mask);
        FileDrop drop;
        drop.wire(*mask);
        QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
        // Puts the window on A-1; the refresh then brings its file names up to date. The two
        // comparisons after it check the starting point on which the expected targets rest.
        mask->nxCachedDataSet()->first();
        mask->refreshRecordState();
        QCOMPARE(mask->recordFiles().IndexDatei, QStringLiteral("A-1"));
        QCOMPARE(mask->recordFiles().ErwIndexDatei, QStringLiteral("E-A-1"));

        // The sources lie outside the record's folder, and each holds "content " plus its own
        // name.
        const QString src = folders.dir.path() + QStringLiteral("/quelle/");
        for (const char *n : {"a.dwg", "b.DWG", "c.dwg", "plan.pdf", "brief.eml", "x.nc", "bild.xyz", "d.dwg"})
            writeFile(src + QLatin1String(n), QByteArray("content ") + n);

        // the drop as the grid gets it: Ctrl held takes the extended index file name
        const auto dropOnGrid = [&](const QStringList &names, Qt::KeyboardModifiers modifiers) {
            // The events keep only a pointer to the data, so it has to outlive both of them. A
            // failed check in this lambda leaves the lambda, not the test function.
            QMimeData data;
            QList<QUrl> urls;
            for (const QString &n : names)
                urls << QUrl::fromLocalFile(src + n);
            data.setUrls(urls);
            // An item view receives its drag and drop events at the viewport, not at the view
            // itself.
            QWidget *viewport = mask->recordGrid()->viewport();
            const QPointF at(5, 5);
            QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, modifiers);
            QCoreApplication::sendEvent(viewport, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent dropEvent(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
            // The drop arrives as a move. If it were still a move afterwards, the source would be
            // entitled to remove its files, so the handler has to turn it into a copy.
            dropEvent.setDropAction(Qt::MoveAction);
            QCoreApplication::sendEvent(viewport, &dropEvent);
            QVERIFY(dropEvent.isAccepted());
            // a move offered by the source is made a copy
            QCOMPARE(dropEvent.dropAction(), Qt::CopyAction);
        };

        // A-1 has no files yet, so this one gets the plain name A-1.DWG. The two files of the next
        // drop follow as _1 and _2, which means the number is worked out anew for each file.
        dropOnGrid({"a.dwg"}, Qt::NoModifier);
        dropOnGrid({"b.DWG", "c.dwg"}, Qt::NoModifier);
        QCOMPARE(filesIn(cad), (QStringList{"A-1.DWG", "A-1_1.DWG", "A-1_2.DWG"}));
        QCOMPARE(QFile(cad + QStringLiteral("A-1_2.DWG")).size(), qint64(QByteArray("content c.dwg").size()));
        for (const char *n : {"a.dwg", "b.DWG", "c.dwg"})
            QVERIFY(QFile::exists(src + QLatin1String(n)));
        // the record's tree shows the new files
        QCOMPARE(mask->filesTree()->topLevelItemCount(), 1);
        // One top item with two children accounts for the three files now in the folder.
        QCOMPARE(mask->filesTree()->topLevelItem(0)->childCount(), 2);

        // a kept name is taken once; the second drop copies nothing
        writeFile(cad + QStringLiteral("A-1_plan.PDF"), "older");
        // The existing file differs from the kept name A-1_plan.pdf only in the case of its
        // extension and still blocks it. Its 5 bytes are the word "older", so it was not
        // overwritten.
        QCOMPARE(drop.dropFiles(*mask, {src + QStringLiteral("plan.pdf")}, false), 0);
        QCOMPARE(QFile(cad + QStringLiteral("A-1_plan.PDF")).size(), qint64(5));
        QFile::remove(cad + QStringLiteral("A-1_plan.PDF"));
        // With the older file gone the same drop succeeds once; its own result then blocks the
        // repeat.
        QCOMPARE(drop.dropFiles(*mask, {src + QStringLiteral("plan.pdf")}, false), 1);
        QCOMPARE(drop.dropFiles(*mask, {src + QStringLiteral("plan.pdf")}, false), 0);
        QVERIFY(QFile::exists(cad + QStringLiteral("A-1_plan.pdf")));

        // Ctrl: the extended index file name
        dropOnGrid({"brief.eml"}, Qt::ControlModifier);
        // The extended name replaces the index name, and the configured ".EML" replaces the
        // dropped ".eml".
        QVERIFY(QFile::exists(cad + QStringLiteral("E-A-1.EML")));
        // the extension's own folder, with the record's value put in, is made
        QCOMPARE(drop.dropFiles(*mask, {src + QStringLiteral("x.nc")}, false), 1);
        // The test does not create the nc folder, so the drop has to. Files in the cad folder do
        // not count there, so the name carries no number.
        QVERIFY(QFile::exists(folders.dir.path() + QStringLiteral("/nc/A-1/A-1.NC")));

        // an unconfigured extension stops the drop after what came before it
        {
            // Limited to this block, so that the count of one message refers to this drop alone.
            ScriptedDialogs dialogs;
            // d.dwg is copied, bild.xyz stops the run, and a.dwg behind it is not reached although
            // its extension is configured; hence 1 and not 2.
            QCOMPARE(drop.dropFiles(*mask, {src + QStringLiteral("d.dwg"), src + QStringLiteral("bild.xyz"),
                                            src + QStringLiteral("a.dwg")},
                                    false),
                     1);
            QCOMPARE(dialogs.calls().size(), 1);
            QCOMPARE(dialogs.calls().at(0).text,
                     QStringLiteral("Erweiterung \".XYZ\" wurde nicht definiert. Funktion wird abgebrochen!"));
        }
        // A-1_3.DWG is d.dwg from the stopped drop. An A-1_4.DWG would mean that a.dwg had been
        // copied after the message.
        QCOMPARE(filesIn(cad), (QStringList{"A-1.DWG", "A-1_1.DWG", "A-1_2.DWG", "A-1_3.DWG", "A-1_plan.pdf", "E-A-1.EML"}));
        // nothing landed outside the record's folders
        QCOMPARE(filesIn(folders.dir.path()), QStringList{});
        // The window is closed while the host, the connection and the two wired helpers still
        // exist.
        closeMask(mask);
    }

    // Dragging over the window tab bar turns to the tab under the mouse.
    void tabBarFollowsDrag()
    {
        QMdiArea area;
        // The area has a tab bar only in tabbed view, so the mode must be set before the bar is
        // looked up.
        area.setViewMode(QMdiArea::TabbedView);
        area.addSubWindow(new QWidget)->setWindowTitle(QStringLiteral("eins"));
        area.addSubWindow(new QWidget)->setWindowTitle(QStringLiteral("zwei"));
        // A size and a shown window give the tabs their layout, which tabRect needs further down.
        area.resize(600, 400);
        area.show();
        FileDrop drop(&area);
        auto *bar = area.findChild<QTabBar *>();
        QVERIFY(bar);
        // Start from the first tab, so that ending on the second can only come from the drag.
        bar->setCurrentIndex(0);
        // Plain text and no file URLs: turning to a tab does not depend on what is being dragged.
        QMimeData data;
        data.setText(QStringLiteral("x"));
        const QPoint over = bar->tabRect(1).center();
        QDragEnterEvent enter(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so the result can be checked without waiting. Entering the
        // bar is enough; no move or drop event follows.
        QCoreApplication::sendEvent(bar, &enter);
        QCOMPARE(bar->currentIndex(), 1);
        QCOMPARE(area.activeSubWindow()->windowTitle(), QStringLiteral("zwei"));
    }
};

// The windows, grids and tab bar need the QApplication that this macro creates.
QTEST_MAIN(TestFileDrop)
#include "tst_filedrop.moc"
