// PDF documents made here with QPdfWriter: opening, search, the page view's
// rotation, selection and hits, and the page exports.

#include "platform/pdf/PageGeometry.h"
#include "platform/pdf/PdfExport.h"
#include "platform/pdf/PdfPageView.h"
#include "platform/pdf/PdfPicture.h"
#include "platform/pdf/PdfSearch.h"
#include "platform/picture/PictureFile.h"

#include <QApplication>
#include <QClipboard>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::pdf;

namespace {

// A4 pages; each page has a black square in its top left corner and the text
// "Seite n Zalkorplan" below it.
QString makePdf(const QString &path, int pages)
{
    // At 72 dots per inch and without margins one painter unit is one PDF point, so the
    // coordinates drawn here are the page points the tests calculate with.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts on its first page; a new page before the first drawing would leave a
        // blank one in front.
        if (i > 0)
            writer.newPage();
        p.fillRect(QRectF(0, 0, 60, 60), Qt::black);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(20);
        p.setFont(f);
        p.drawText(QPointF(100, 200), QStringLiteral("Seite %1 Zalkorplan").arg(i + 1));
    }
    p.end();
    return path;
}

// A threshold rather than pure black, so that smoothing or colour conversion in rendering doesn't
// matter.
bool isDark(QRgb c)
{
    return qGray(c) < 60;
}

} // namespace

// The tests share one three-page document, made once before the first of them and only read
// afterwards. Each export test writes into a temporary folder of its own, so file names and folder
// listings don't get mixed up.
class tst_Pdf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void opensWithPageCount();
    void searchFindsTextOnEveryPage();
    void geometry_data();
    void geometry();
    void rotationTurnsThePicture();
    void pngExportHasThePageSize();
    void pngExportAsksBeforeOverwriting();
    void tiffExportWritesAllPages();
    void tiffName_data();
    void tiffName();
    void viewSelectsCopiesAndMarksHits();
    void firstPageThumbnail();

private:
    // Holds plan.pdf for the lifetime of the test object. No test may create fehlt.pdf here, as
    // two of them rely on its absence.
    QTemporaryDir m_dir;
    QString m_pdf;
};

void tst_Pdf::initTestCase()
{
    m_pdf = makePdf(m_dir.filePath(QStringLiteral("plan.pdf")), 3);
}

void tst_Pdf::opensWithPageCount()
{
    QPdfDocument doc;
    QCOMPARE(doc.load(m_pdf), QPdfDocument::Error::None);
    QCOMPARE(doc.pageCount(), 3);
    QPdfDocument bad;
    QVERIFY(bad.load(m_dir.filePath(QStringLiteral("fehlt.pdf"))) != QPdfDocument::Error::None);
}

void tst_Pdf::searchFindsTextOnEveryPage()
{
    QPdfDocument doc;
    doc.load(m_pdf);
    PdfSearch search;
    search.setDocument(&doc);
    // Connected before the start, so that the opening 0 is recorded as well.
    QSignalSpy progress(&search, &PdfSearch::progress);
    search.start(QStringLiteral("zalkorPLAN")); // without regard to case
    // The search goes on after start() returns; QTRY_VERIFY keeps the event loop running until it
    // is done.
    QTRY_VERIFY(!search.isRunning());
    QCOMPARE(search.count(), 3);
    for (int page = 0; page < 3; ++page) {
        QCOMPARE(search.hitsOnPage(page).size(), 1);
        // hitsOnPage() gives indices into the whole hit list, which hit() resolves; the hit then
        // names its page, counted from 0.
        QCOMPARE(search.hit(search.hitsOnPage(page).first()).page, page);
    }
    QList<int> percents;
    for (const auto &args : progress)
        percents << args.first().toInt();
    // One report at the start and one after each page, cut down to whole percent: 2 of 3 pages is
    // 66.67 and reported as 66.
    QCOMPARE(percents, (QList<int>{0, 33, 66, 100}));
    // The hit's outline lies over the text (x from 100 points on, baseline 200).
    const QRectF box = search.hit(0).bounds.first().boundingRect();
    QVERIFY(box.left() > 100 && box.left() < 350);
    QVERIFY(box.top() > 170 && box.bottom() < 210);
    // A new search replaces the old result: the three hits from before must be gone.
    search.start(QStringLiteral("Nirgendwo"));
    QTRY_VERIFY(!search.isRunning());
    QCOMPARE(search.count(), 0);
    // Stopped at once: no page searched, nothing found.
    search.start(QStringLiteral("Seite"));
    // No event loop runs between start and stop. The wait afterwards gives any step still queued
    // the chance to run, which would show up in the count or the percentage.
    search.stop();
    QTest::qWait(50);
    QCOMPARE(search.count(), 0);
    QCOMPARE(search.percent(), 0);
}

void tst_Pdf::geometry_data()
{
    QTest::addColumn<int>("turns");
    QTest::addColumn<QPointF>("pixel"); // where page point (10, 20) lands at zoom 0.75 (1 px per point)
    QTest::addColumn<QSize>("size");
    QTest::newRow("0") << 0 << QPointF(10, 20) << QSize(100, 200);
    // A clockwise quarter turn maps (x, y) to (height - y, x): (10, 20) on the 100 x 200 page
    // becomes (200 - 20, 10) = (180, 10), and the sides swap.
    QTest::newRow("90") << 1 << QPointF(180, 10) << QSize(200, 100);
    QTest::newRow("180") << 2 << QPointF(90, 180) << QSize(100, 200);
    QTest::newRow("270") << 3 << QPointF(20, 90) << QSize(200, 100);
    // Negative turns wrap around, so -1 must equal 3: (y, width - x) = (20, 100 - 10) = (20, 90).
    QTest::newRow("-90") << -1 << QPointF(20, 90) << QSize(200, 100);
}

void tst_Pdf::geometry()
{
    QFETCH(int, turns);
    QFETCH(QPointF, pixel);
    QFETCH(QSize, size);
    const PageGeometry g(QSizeF(100, 200), 0.75, turns);
    QCOMPARE(g.pixelSize(), size);
    QCOMPARE(g.toPixels(QPointF(10, 20)), pixel);
    // toPoints() has to undo toPixels() for every rotation, as mouse positions are only useful
    // once turned back into page points.
    QCOMPARE(g.toPoints(pixel), QPointF(10, 20));
}

void tst_Pdf::rotationTurnsThePicture()
{
    QPdfDocument doc;
    doc.load(m_pdf);
    const QSizeF points = doc.pagePointSize(0);
    for (int turns = 0; turns < 4; ++turns) {
        const QImage img = renderPage(doc, 0, 0.75, turns);
        const PageGeometry g(points, 0.75, turns);
        // Point (30, 30) is the centre of the 60-point square, so a rounding error of a pixel
        // can't miss it.
        QCOMPARE(img.size(), g.pixelSize());
        // The black square at the page's top left lands where the geometry says.
        const QPoint mark = g.toPixels(QPointF(30, 30)).toPoint();
        QVERIFY2(isDark(img.pixel(mark)), qPrintable(QString::number(turns)));
        // The opposite corner must be light, which rules out a picture that is dark all over.
        const QPoint opposite = g.toPixels(QPointF(points.width() - 30, points.height() - 30)).toPoint();
        QVERIFY(!isDark(img.pixel(opposite)));
    }
}

void tst_Pdf::pngExportHasThePageSize()
{
    QPdfDocument doc;
    doc.load(m_pdf);
    QTemporaryDir out;
    QList<int> reported;
    // The braces hold the zoom and the quarter turns. The progress callback returns true to go on;
    // the last, empty argument means nobody is asked about existing files.
    const ExportResult r = exportPagesToPng(doc, out.path(), QStringLiteral("Image_"), {1.0, 0},
                                            [&](int p) { reported << p; return true; }, {});
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.files, (QStringList{out.filePath("Image_1.png"), out.filePath("Image_2.png"), out.filePath("Image_3.png")}));
    QCOMPARE(reported, (QList<int>{0, 33, 66, 100}));
    // A4 is 595 x 842 points: 793 x 1123 pixels at 100 %.
    const QImage first(out.filePath("Image_1.png"));
    QCOMPARE(first.size(), QSize(793, 1123));
    // Half size with one quarter turn: 842 points give 842 * 0.5 * 96 / 72 = 561 pixels, now the
    // width, and 595 give 396.67, rounded to 397, now the height.
    const ExportResult half = exportPagesToPng(doc, out.path(), QStringLiteral("Halb_"), {0.5, 1}, {}, {});
    QVERIFY(half.ok);
    QCOMPARE(QImage(out.filePath("Halb_2.png")).size(), QSize(561, 397));
}

void tst_Pdf::pngExportAsksBeforeOverwriting()
{
    QPdfDocument doc;
    doc.load(m_pdf);
    QTemporaryDir out;
    // Only the second page's file exists. Page 1 could be written without conflict, so its absence
    // after the refusal shows that the question comes before any page is written.
    QFile old(out.filePath("Image_2.png"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("alt");
    old.close();
    QStringList asked;
    const ExportResult refused = exportPagesToPng(doc, out.path(), QStringLiteral("Image_"), {}, {},
                                                  [&](const QStringList &existing) { asked = existing; return false; });
    QVERIFY(refused.cancelled);
    QCOMPARE(asked, QStringList{out.filePath("Image_2.png")});
    QVERIFY(!QFile::exists(out.filePath("Image_1.png")));
    // The three bytes of "alt" are still there, so refusing leaves the old file untouched.
    QCOMPARE(QFileInfo(old).size(), 3);
    const ExportResult agreed = exportPagesToPng(doc, out.path(), QStringLiteral("Image_"), {}, {},
                                                 [](const QStringList &) { return true; });
    QVERIFY(agreed.ok);
    // 793 pixels is A4 at 100 %, which also pins down the zoom of default export options.
    QCOMPARE(QImage(out.filePath("Image_2.png")).width(), 793);
    // Stopped by the progress: the pages not reached are not written.
    QTemporaryDir stop;
    // The callback agrees to 0 and refuses the 33 reported after the first page, so exactly
    // S_1.png has been written by then.
    const ExportResult stopped = exportPagesToPng(doc, stop.path(), QStringLiteral("S_"), {}, [](int p) { return p == 0; }, {});
    QVERIFY(stopped.cancelled);
    QVERIFY(QFile::exists(stop.filePath("S_1.png")));
    QVERIFY(!QFile::exists(stop.filePath("S_2.png")));
}

void tst_Pdf::tiffExportWritesAllPages()
{
    QPdfDocument doc;
    doc.load(m_pdf);
    QTemporaryDir out;
    const QString file = out.filePath("plan.tiff");
    const ExportResult r = exportPagesToTiff(doc, file, {0.5, 0}, {});
    QVERIFY2(r.ok, qPrintable(r.error));
    // Pages are counted from 0 here, so 2 reads the last one; a file with only the first page
    // would fail.
    const zk::picture::LoadResult back = zk::picture::loadPicture(file, 2);
    QCOMPARE(back.pageCount, 3);
    QCOMPARE(back.image.size(), PageGeometry(doc.pagePointSize(2), 0.5, 0).pixelSize());
    // A stopped export leaves no file.
    const QString stopped = out.filePath("halb.tiff");
    QVERIFY(exportPagesToTiff(doc, stopped, {}, [](int p) { return p < 50; }).cancelled);
    QVERIFY(!QFile::exists(stopped));
    // Hidden files are listed too, so a temporary file left behind by the stopped export would be
    // noticed.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.tiff"});
}

void tst_Pdf::tiffName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "/x/plan" << "/x/plan.tiff";
    QTest::newRow("tiff") << "/x/plan.tiff" << "/x/plan.tiff";
    // A TIFF ending is kept as typed, whatever its case. Any other ending counts as part of the
    // name and gets .tiff appended, not replaced.
    QTest::newRow("TIF") << "/x/plan.TIF" << "/x/plan.TIF";
    QTest::newRow("other") << "/x/plan.pdf" << "/x/plan.pdf.tiff";
}

void tst_Pdf::tiffName()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QCOMPARE(tiffFileName(typed), written);
}

void tst_Pdf::viewSelectsCopiesAndMarksHits()
{
    QPdfDocument doc;
    doc.load(m_pdf);
    PdfPageView view;
    view.resize(600, 800);
    view.setDocument(&doc);
    view.show();
    // The whole-page zoom depends on the viewport's real size, so the window has to be on screen
    // before it is measured.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.pageCount(), 3);
    QCOMPARE(view.zoomMode(), PdfPageView::ZoomMode::WholePage);
    // Whole page: the page fits the viewport.
    QVERIFY(view.pageRect().height() <= view.viewport()->height());
    // The lower bound makes sure the page fills the viewport instead of merely being small. Height
    // is the limit: A4 at 800 pixels high is about 565 wide, less than the 600 available.
    QVERIFY(view.pageRect().height() >= view.viewport()->height() - 20);

    view.selectAll();
    QVERIFY(view.selectedText().contains(QStringLiteral("Seite 1 Zalkorplan")));
    QVERIFY(view.copySelection());
    QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("Zalkorplan")));

    // Dragging over the text with the select tool marks it.
    view.clearSelection();
    // Must match the zoom given to g, or the points worked out below miss the text.
    view.setZoomFactor(1.0);
    const PageGeometry g(doc.pagePointSize(0), 1.0, 0);
    // Height 192 is 8 points above the baseline at 200, so the drag runs through the letters.
    // Adding the page rectangle's corner turns page pixels into viewport positions.
    const QPoint from = view.pageRect().topLeft() + g.toPixels(QPointF(104, 192)).toPoint();
    const QPoint to = view.pageRect().topLeft() + g.toPixels(QPointF(280, 192)).toPoint();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view.viewport(), (from + to) / 2);
    QTest::mouseMove(view.viewport(), to);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
    QVERIFY2(view.selectedText().contains(QStringLiteral("Zalkor")), qPrintable(view.selectedText()));

    // A search hit on page 3 takes the view there and is drawn over the text.
    view.clearSelection();
    PdfSearch search;
    search.setDocument(&doc);
    search.start(QStringLiteral("Zalkorplan"));
    QTRY_COMPARE(search.count(), 3);
    view.setSearch(&search);
    // Created just before the jump, so that the count of 1 covers this page change alone.
    QSignalSpy pages(&view, &PdfPageView::currentPageChanged);
    view.setCurrentSearchResult(2);
    QCOMPARE(view.page(), 2);
    QCOMPARE(pages.count(), 1);
    const QRectF hit = search.hit(2).bounds.first().boundingRect();
    // g was made for page 1 but fits here as well, since all pages are A4 and the zoom is
    // unchanged. The page rectangle is read again because the view has moved.
    const QPoint inHit = view.pageRect().topLeft() + g.toPixels(hit).center().toPoint();
    const QImage shot = view.viewport()->grab().toImage();
    // Where the hit lies the view shows the current hit's orange, not plain paper.
    QPoint probe = inHit;
    bool orange = false;
    // The hit's centre may fall on a letter stroke, so up to 41 pixels along the row are tried
    // until one shows the highlight.
    for (int dx = -20; dx <= 20 && !orange; ++dx) {
        const QColor c = shot.pixelColor(probe + QPoint(dx, 0));
        // White paper fails on its high blue, black text on its low red.
        orange = c.red() > 200 && c.green() > 100 && c.green() < 230 && c.blue() < 140;
    }
    QVERIFY(orange);

    // Rotation keeps the view on the page and turns it.
    const QSize before = view.pagePicture().size();
    view.rotateClockwise();
    QCOMPARE(view.quarterTurns(), 1);
    // Width and height swapped exactly means that the zoom stayed the same through the turn.
    QCOMPARE(view.pagePicture().size(), before.transposed());
}

void tst_Pdf::firstPageThumbnail()
{
    const QImage thumb = firstPagePicture(m_pdf, QSize(200, 200));
    QCOMPARE(thumb.height(), 200);
    // A4 fitted into 200 x 200 is limited by its height: 200 * 595 / 842 is about 141 wide, with
    // one pixel allowed for rounding.
    QVERIFY(qAbs(thumb.width() - 141) <= 1);
    QVERIFY(firstPagePicture(m_dir.filePath("fehlt.pdf"), QSize(200, 200)).isNull());
}

// The view, the clipboard and the fonts need a full application object, not just a core one.
QTEST_MAIN(tst_Pdf)
#include "tst_pdf.moc"
