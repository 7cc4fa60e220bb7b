// The viewers' walk over a mask window's records on SQLite and PostgreSQL:
// index values, keys and the record folder as the mask has them, and the PDF
// viewer's close moving the mask to the record of the slide shown last.

#include "cad/viewers/MaskViewerRecords.h"
#include "cad/viewers/PdfViewerDlg.h"
#include "cad/viewers/SlidePage.h"
#include "core/context/Busy.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

using namespace zk::test;
using namespace zk::viewers;

class tst_MaskViewerRecords : public QObject
{
    Q_OBJECT
private slots:
    void walksTheMask_data()
    {
        QTest::addColumn<QString>("engine");
        engineRows([](const QString &e) { QTest::newRow(qPrintable(e)) << e; });
    }
    void walksTheMask();
};

void tst_MaskViewerRecords::walksTheMask()
{
    QFETCH(QString, engine);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 3));
    const QString files = folders.dir.path() + QStringLiteral("/teile/");
    QDir().mkpath(files);
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
              QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=") + files + QStringLiteral("\n"));
    // A-2 has a PDF of its own; have none.
    {
        QPdfWriter writer(files + QStringLiteral("A-2.pdf"));
        QPainter p(&writer);
        p.drawText(100, 100, QStringLiteral("A-2"));
    }
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    ScriptedDialogs dialogs;
    QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
    QVERIFY(mask);
    QVERIFY(mask->runCondition(QStringLiteral("Where ZKID > 0"), QStringLiteral("ORDER BY ZKID"), true));
    int refreshed = 0;
    MaskViewerRecords records(*mask, [&] { ++refreshed; });
    QCOMPARE(records.indexField(), QStringLiteral("Artikelnummer"));
    QCOMPARE(records.recordCount(), 3);
    QVERIFY(records.first());
    QVERIFY(records.atStart());
    QCOMPARE(records.indexValue(), QStringLiteral("A-1"));
    QCOMPARE(records.key(), 1);
    QCOMPARE(records.recordFolder(), files);
    QVERIFY(!records.prior());
    QVERIFY(records.next());
    QCOMPARE(records.indexValue(), QStringLiteral("A-2"));
    QVERIFY(records.next());
    QVERIFY(records.atEnd());
    QVERIFY(!records.next());
    QCOMPARE(records.key(), 3);

    // The PDF viewer's slides over the mask, and its close on the slide's record.
    BusyState busy;
    ViewerContext context;
    context.busy = &busy;
    context.records = &records;
    context.userFolder = folders.userFolder;
    context.databaseUser = QStringLiteral("tester");
    TfrmPDFViewer viewer(context);
    viewer.FFileName = files + QStringLiteral("A-2.pdf");
    viewer.show();
    viewer.dxBarLargeButton1Click();
    QCOMPARE(viewer.slidePage()->grid()->count(), 1);
    QCOMPARE(viewer.slidePage()->grid()->slide(0).key, 2);
    QVERIFY(records.locate(3));
    viewer.SelectDia(0);
    viewer.reject();
    QCOMPARE(mask->nxCachedDataSet()->currentKey(), std::optional<qint64>(2));
    QVERIFY(!mask->nxCachedDataSet()->controlsDisabled());
    QCOMPARE(dialogs.texts(), QStringList());
    closeMask(mask);
}

QTEST_MAIN(tst_MaskViewerRecords)
#include "tst_maskviewerrecords.moc"
