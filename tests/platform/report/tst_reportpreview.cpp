// The preview window: opens at 150% on the first page, walks the pages,
// finds texts over page ends, and exports what it shows.

#include "reporttestdata.h"

#include <platform/report/PreviewWindow.h>
#include <platform/report/Report.h>

#include <QComboBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::report;

// Each test sets up its own chain: a table is filled in memory, bound to the loaded layout as
// "DB", the report is prepared, and only then is a window built on it. The report gets the table
// by address, so the table is declared first and is destroyed after report and window. Two tests
// use a hundred rows to get more than one page.
class tst_ReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void opensAt150AndWalksPages();
    void findsOverPagesAndStopsAtTheEnd();
    void exportsThePreparedPages();
};

namespace {
// Each row must follow the column order given below; i = 3 yields "Stahl", "Teil 3", 3, false, an
// empty string and "N3".
TableDataSet manyParts(int count)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("Stahl"), QStringLiteral("Teil %1").arg(i), i, false, QString(), QStringLiteral("N%1").arg(i)});
    return TableDataSet({QStringLiteral("Material"), QStringLiteral("Name"), QStringLiteral("Menge"),
                         QStringLiteral("Lager"), QStringLiteral("Bild"), QStringLiteral("Nr")},
                        rows);
}
} // namespace

void tst_ReportPreview::opensAt150AndWalksPages()
{
    TableDataSet data = manyParts(100);
    Report report;
    QVERIFY(report.load(QStringLiteral(ZALKOR_TEST_DATA "/all-bands.fr3")));
    report.setDataSet(QStringLiteral("DB"), &data);
    QCOMPARE(report.prepare(), Outcome::Done);
    PreviewWindow w(report);
    QCOMPARE(w.zoom(), 1.5);
    QCOMPARE(w.currentPage(), 0);
    QVERIFY(w.pageCount() >= 2);
    auto *box = w.findChild<QSpinBox *>(QStringLiteral("pageBox"));
    QVERIFY(box);
    // The box counts from 1 but currentPage() from 0, so entering pageCount() selects index
    // pageCount() - 1.
    box->setValue(w.pageCount());
    QCOMPARE(w.currentPage(), w.pageCount() - 1);
    w.showPage(99);
    QCOMPARE(w.currentPage(), w.pageCount() - 1);
    // A number below the range is clamped: -3 lands on page 0.
    w.showPage(-3);
    QCOMPARE(w.currentPage(), 0);
    auto *zoom = w.findChild<QComboBox *>(QStringLiteral("zoomBox"));
    zoom->setCurrentIndex(0);
    QCOMPARE(w.zoom(), 0.25);
}

void tst_ReportPreview::findsOverPagesAndStopsAtTheEnd()
{
    TableDataSet data = manyParts(100);
    Report report;
    QVERIFY(report.load(QStringLiteral(ZALKOR_TEST_DATA "/all-bands.fr3")));
    report.setDataSet(QStringLiteral("DB"), &data);
    QCOMPARE(report.prepare(), Outcome::Done);
    PreviewWindow w(report);
    // Lower case on purpose: the search must match "Teil 99" regardless of case.
    QVERIFY(w.findNext(QStringLiteral("teil 99")));
    QVERIFY(w.currentPage() > 0);
    const int page = w.currentPage();
    // "Summe" is only in the group footer, after the last part.
    QVERIFY(w.findNext(QStringLiteral("Summe")));
    QVERIFY(w.currentPage() >= page);
    // The search goes on behind the last hit and does not wrap round, so a second try fails.
    QVERIFY(!w.findNext(QStringLiteral("Summe")));
    QVERIFY(!w.findNext(QStringLiteral("gibt es nicht")));
}

void tst_ReportPreview::exportsThePreparedPages()
{
    QTemporaryDir dir;
    TableDataSet data = zk::test::partsList(dir);
    Report report;
    QVERIFY(report.load(QStringLiteral(ZALKOR_TEST_DATA "/all-bands.fr3")));
    report.setDataSet(QStringLiteral("DB"), &data);
    QCOMPARE(report.prepare(), Outcome::Done);
    PreviewWindow w(report);
    const QString file = dir.filePath(QStringLiteral("vorschau.pdf"));
    // Format index 0 must yield a PDF, which the file's first five bytes prove.
    QVERIFY(w.exportFile(0, file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(5) == "%PDF-");
}

QTEST_MAIN(tst_ReportPreview)
#include "tst_reportpreview.moc"
