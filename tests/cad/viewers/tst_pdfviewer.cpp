// The PDF viewer window over PDF files made here: its slide page of all
// records' PDFs, printing the ticked ones in one run, moving the mask on
// close, the export of pages and the printer choices kept per user.

#include "cad/viewers/PdfExportDlg.h"
#include "cad/viewers/PdfViewerDlg.h"
#include "cad/viewers/SlidePage.h"
#include "core/context/Busy.h"
#include "listrecords.h"
#include "platform/ini/IniFile.h"
#include "platform/pdf/PdfPageView.h"
#include "platform/pdf/PdfSearch.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::viewers;
using zk::test::ListRecords;

namespace {

void makePdf(const QString &path, int pages, const QString &word)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(72);
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i)
            writer.newPage();
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(18);
        p.setFont(f);
        p.drawText(QPointF(40, 80), QStringLiteral("%1 Seite %2").arg(word).arg(i + 1));
    }
}

int pageCount(const QString &path)
{
    QPdfDocument doc;
    doc.load(path);
    return doc.pageCount();
}

} // namespace

class tst_PdfViewer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void slidesOfAllRecords();
    void tickedSlidesPrintInOneRun();
    void cancelledPrintDialogPrintsNothing();
    void slideClickShowsItAndCloseMovesTheMask();
    void searchFindsAndStops();
    void exportRefusesToOverwriteWithoutAsking();
    void printerChoicesPerUser();

private:
    ViewerContext context();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ListRecords> m_records;
    std::unique_ptr<zk::test::TestHome> m_home;
    BusyState m_busy;
};

void tst_PdfViewer::init()
{
    m_home = std::make_unique<zk::test::TestHome>();
    m_dir = std::make_unique<QTemporaryDir>();
    // 4711 has its own PDF and a variant, 4712 only a variant, 4713 none, 4714 one.
    makePdf(m_dir->filePath("4711.pdf"), 2, "Zalkor");
    makePdf(m_dir->filePath("4711_A.pdf"), 1, "Variante");
    makePdf(m_dir->filePath("4712_B.pdf"), 3, "Blech");
    makePdf(m_dir->filePath("4714.pdf"), 1, "Welle");
    m_records = std::make_unique<ListRecords>(m_dir->path(), QList<ListRecords::Row>{
        {11, "4711"}, {12, "4712"}, {13, "4713"}, {14, "4714"}, {15, "../4711"}});
}

ViewerContext tst_PdfViewer::context()
{
    ViewerContext c;
    c.busy = &m_busy;
    c.records = m_records.get();
    c.userFolder = m_home->path();
    c.databaseUser = QStringLiteral("meier");
    return c;
}

void tst_PdfViewer::slidesOfAllRecords()
{
    TfrmPDFViewer viewer(context());
    viewer.FFileName = m_dir->filePath("4711.pdf");
    viewer.resize(1000, 700);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QVERIFY(m_busy.isBusy());
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Zalkor PDFViewer - 4711.pdf"));
    QCOMPARE(viewer.viewer()->pageCount(), 2);

    viewer.dxBarLargeButton1Click();
    QCOMPARE(viewer.notebook()->currentWidget(), viewer.slidePage());
    QVERIFY(viewer.printSlidesAction()->isVisible());
    QVERIFY(!viewer.diasPerRow()->isEnabled());
    SlideGrid *grid = viewer.slidePage()->grid();
    // Two for 4711, one for 4712's variant, none for 4713, one for 4714; the
    // index value with a path in it finds nothing outside the folder.
    QCOMPARE(grid->count(), 4);
    QStringList names;
    QList<qint64> keys;
    for (int i = 0; i < grid->count(); ++i) {
        names << QFileInfo(grid->slide(i).path).fileName();
        keys << grid->slide(i).key;
    }
    QCOMPARE(names, (QStringList{"4711.pdf", "4711_A.pdf", "4712_B.pdf", "4714.pdf"}));
    QCOMPARE(keys, (QList<qint64>{11, 11, 12, 14}));
    QCOMPARE(m_records->disabled, 0); // the controls follow the dataset again
    // Four per row: the fifth would start the second row at x 0.
    const SlideGeometry g = grid->slideGeometry();
    QCOMPARE(g.perRow, 4);
    QCOMPARE(g.frameRect(4).x(), 0);
    QCOMPARE(g.frameRect(4).y(), g.height);
    QCOMPARE(g.frameRect(1).x(), g.width - 6);
    QCOMPARE(g.height, qRound((g.width - 6) / 1.4));
    // The pictures arrive from the worker threads.
    QTRY_VERIFY(viewer.slidePage()->allDrawn());
    for (int i = 0; i < grid->count(); ++i)
        QVERIFY(!grid->slide(i).picture.isNull());
    // The "Dias" button switches back.
    viewer.dxBarLargeButton1Click();
    QCOMPARE(viewer.notebook()->currentWidget(), viewer.viewer());
    viewer.reject();
    QVERIFY(!m_busy.isBusy());
}

void tst_PdfViewer::tickedSlidesPrintInOneRun()
{
    zk::test::ScriptedDialogs dialogs;
    TfrmPDFViewer viewer(context());
    viewer.FFileName = m_dir->filePath("4711.pdf");
    viewer.show();
    viewer.dxBarLargeButton1Click();
    SlideGrid *grid = viewer.slidePage()->grid();
    QCOMPARE(grid->count(), 4);
    grid->setChecked(1, false); // 4711_A.pdf not ticked
    const QString out = m_dir->filePath("druck.pdf");
    int dialogsShown = 0;
    viewer.printDialog = [&](QPrinter &printer, QWidget *) {
        ++dialogsShown;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        return true;
    };
    viewer.dxBarBtnPrintClick();
    QCOMPARE(dialogsShown, 1);
    // 4711.pdf (2) + 4712_B.pdf (3) + 4714.pdf (1) in one file.
    QCOMPARE(pageCount(out), 6);
    QVERIFY(dialogs.calls().isEmpty());
    viewer.reject();
}

void tst_PdfViewer::cancelledPrintDialogPrintsNothing()
{
    TfrmPDFViewer viewer(context());
    viewer.FFileName = m_dir->filePath("4711.pdf");
    viewer.show();
    viewer.dxBarLargeButton1Click();
    const QString out = m_dir->filePath("nichts.pdf");
    viewer.printer().setOutputFormat(QPrinter::PdfFormat);
    viewer.printer().setOutputFileName(out);
    viewer.printDialog = [](QPrinter &, QWidget *) { return false; };
    viewer.dxBarBtnPrintClick();
    QVERIFY(!QFile::exists(out));
    viewer.reject();
}

void tst_PdfViewer::slideClickShowsItAndCloseMovesTheMask()
{
    TfrmPDFViewer viewer(context());
    viewer.FFileName = m_dir->filePath("4711.pdf");
    viewer.show();
    viewer.dxBarLargeButton1Click();
    viewer.SelectDia(2);
    QCOMPARE(viewer.notebook()->currentWidget(), viewer.viewer());
    QCOMPARE(viewer.FFileName, m_dir->filePath("4712_B.pdf"));
    QCOMPARE(viewer.Position, 2);
    QCOMPARE(viewer.viewer()->pageCount(), 3);
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Zalkor PDFViewer - 4712_B.pdf"));
    m_records->setPosition(0);
    viewer.reject();
    QCOMPARE(m_records->located, QList<qint64>{12});
    QCOMPARE(m_records->clearedMarkings, 1);
    QCOMPARE(m_records->position(), 1);

    // Without a slide page the mask stays where it is.
    TfrmPDFViewer plain(context());
    plain.FFileName = m_dir->filePath("4714.pdf");
    plain.show();
    plain.reject();
    QCOMPARE(m_records->located.size(), 1);
}

void tst_PdfViewer::searchFindsAndStops()
{
    TfrmPDFViewer viewer(context());
    viewer.FFileName = m_dir->filePath("4712_B.pdf");
    viewer.show();
    viewer.startSearch(QStringLiteral("Blech"));
    QTRY_COMPARE(viewer.search()->count(), 3);
    QTRY_COMPARE(viewer.search()->percent(), 100);
    QCOMPARE(viewer.viewer()->currentSearchResult(), 0);
    // A stopped search keeps what it found and searches no further.
    viewer.startSearch(QStringLiteral("Seite"));
    viewer.bbAbortTextSearchClick();
    QTest::qWait(100);
    QVERIFY(viewer.search()->count() < 3);
    QVERIFY(!viewer.search()->isRunning());
    // A new search after a stop runs to its end.
    viewer.startSearch(QStringLiteral("Seite"));
    QTRY_COMPARE(viewer.search()->count(), 3);
    viewer.reject();
}

void tst_PdfViewer::exportRefusesToOverwriteWithoutAsking()
{
    zk::test::ScriptedDialogs dialogs;
    TfrmPDFViewer viewer(context());
    viewer.FFileName = m_dir->filePath("4711.pdf");
    viewer.show();
    viewer.runOptions = [](TfrmExportOptions &o) { o.sePageZoom->setValue(50); return true; };
    // "plan.tiff" typed is written as plan.tiff, not plan.tiff.tiff.
    viewer.askTiffFile = [&](QWidget *, const QString &proposal) {
        [&] { QCOMPARE(proposal, m_dir->filePath("4711.tiff")); }();
        return m_dir->filePath("plan.tiff");
    };
    QVERIFY(viewer.dxBarButtonExportToTIFFClick());
    QVERIFY(QFile::exists(m_dir->filePath("plan.tiff")));
    QVERIFY(!QFile::exists(m_dir->filePath("plan.tiff.tiff")));
    // "plan" typed becomes plan.tiff, which exists and was not confirmed in the dialog: asked, refused.
    viewer.askTiffFile = [&](QWidget *, const QString &) { return m_dir->filePath("plan"); };
    const qint64 before = QFileInfo(m_dir->filePath("plan.tiff")).size();
    dialogs.answer(zk::ui::Button::No);
    QVERIFY(!viewer.dxBarButtonExportToTIFFClick());
    QVERIFY(dialogs.texts().last().contains("plan.tiff"));
    QCOMPARE(QFileInfo(m_dir->filePath("plan.tiff")).size(), before);
    // PNG into a folder with one of the names taken: asked first.
    QTemporaryDir pngs;
    QFile taken(pngs.filePath("Image_2.png"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    viewer.askFolder = [&](QWidget *) { return pngs.path(); };
    dialogs.answer(zk::ui::Button::No);
    QVERIFY(!viewer.dxBarButtonExportToPNGClick());
    QVERIFY(!QFile::exists(pngs.filePath("Image_1.png")));
    dialogs.answer(zk::ui::Button::Yes);
    QVERIFY(viewer.dxBarButtonExportToPNGClick());
    // A5 at 50 %: 420 x 595 points -> 280 x 397 pixels.
    QCOMPARE(QImage(pngs.filePath("Image_2.png")).size(), QSize(280, 397));
    viewer.reject();
}

void tst_PdfViewer::printerChoicesPerUser()
{
    const QString ini = m_home->path() + "/meier.ini";
    {
        TfrmPDFViewer viewer(context());
        viewer.FFileName = m_dir->filePath("4714.pdf");
        viewer.show();
        viewer.printer().setPageSize(QPageSize(QPageSize::A3));
        viewer.printer().setCopyCount(3);
        viewer.printer().setPageOrientation(QPageLayout::Portrait);
        viewer.reject();
    }
    zk::ini::IniFile written(ini);
    QCOMPARE(written.readInteger("PDF_Print", "PaperIndex", -1), 8); // A3
    QCOMPARE(written.readInteger("PDF_Print", "Copies", -1), 3);
    QCOMPARE(written.readInteger("PDF_Print", "Orientation", -1), 1);
    QVERIFY(written.valueExists("PDF_Print", "PrinterName"));
    QVERIFY(written.valueExists("PDF_Print", "PrinterIndex"));
    // Read back on the next show; a printer that is gone gives a notice naming it.
    written.writeString("PDF_Print", "PrinterName", "Plotter Halle 3");
    QVERIFY(written.save());
    zk::test::ScriptedDialogs dialogs;
    TfrmPDFViewer again(context());
    again.FFileName = m_dir->filePath("4714.pdf");
    again.show();
    QCOMPARE(again.printer().pageLayout().pageSize().id(), QPageSize::A3);
    QCOMPARE(again.printer().copyCount(), 3);
    QCOMPARE(again.printer().pageLayout().orientation(), QPageLayout::Portrait);
    QCOMPARE(dialogs.calls().size(), 1);
    QVERIFY(dialogs.texts().first().contains("\"Plotter Halle 3\""));
    again.reject();
}

QTEST_MAIN(tst_PdfViewer)
#include "tst_pdfviewer.moc"
