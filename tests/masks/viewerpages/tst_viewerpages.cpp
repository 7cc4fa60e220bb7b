// The viewer pages: the page chooser as a table over extension and entry
// flags, and a mask window whose pages show a PDF, a picture, a DXF drawing,
// text, a video and the office page of a format without a viewer, loading a
// file once.

#include "masks/data/MaskDataSet.h"
#include "masks/viewerpages/PageChoice.h"
#include "masks/definition/UserMaskIni.h"
#include "masks/viewerpages/ViewerPages.h"
#include "masks/window/MaskDlg.h"
#include "platform/cadeditor/CadEditorControl.h"
#include "platform/drawing/DWGinfo.h"
#include "platform/db/Connection.h"
#include "platform/pdf/PdfPageView.h"
#include "platform/pictureview/PictureView.h"
#include "platform/video/VideoView.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace zk::masks::viewerpages;
using namespace zk::test;

namespace {

PExtList entryWith(const QString &flags)
{
    PExtList e;
    e.UseIntern = !flags.contains(QLatin1String("extern"));
    e.NoViewer = flags.contains(QLatin1String("noviewer"));
    e.UseAutoVue = flags.contains(QLatin1String("autovue"));
    e.UseShellView = flags.contains(QLatin1String("shell"));
    e.PrgASCII = flags.contains(QLatin1String("ascii"));
    return e;
}

// A 3D view that only notes what the control asked of it.
class NotingView final : public zk::cadeditor::CadView
{
public:
    NotingView(QStringList &log, QWidget *parent)
        : m_widget(new QWidget(parent))
        , m_log(log)
    {
    }
    QWidget *widget() override { return m_widget; }
    bool load(const QString &path, QString *) override
    {
        m_log << QStringLiteral("load ") + path;
        return true;
    }
    void close() override { m_log << QStringLiteral("close"); }
    void fitToSize() override { m_log << QStringLiteral("fit"); }

private:
    QWidget *m_widget;
    QStringList &m_log;
};

void doubleClick(QWidget *widget)
{
    QTest::mouseDClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A parts mask window with its viewer area, on a table of one record. The
// extensions get an entry each; `entries` gives some of them their own.
struct PagesWindow
{
    TestHome home;
    MaskFolders folders;
    // The pages do not touch the database; the window only needs a table to open on.
    TestDatabase db{QStringLiteral("sqlite")};
    std::unique_ptr<zk::db::Connection> connection;
    std::unique_ptr<MaskWindowHost> host;
    QPointer<TfrmMaske> mask;
    QString dir;

    bool open(const QStringList &extensions, const QHash<QString, PExtList> &entries, int records = 1)
    {
        connection = db.connect();
        if (!connection || !createParts(*connection, records))
            return false;
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        host = std::make_unique<MaskWindowHost>(connection.get(), folders.databaseFolder, folders.userFolder);
        host->values.extensions = extensions;
        for (const QString &ext : extensions)
            host->values.extPrograms.append(entries.value(ext));
        mask = buildMask(*host, writePartsMask(folders.maskFolder));
        if (!mask)
            return false;
        mask->setPreview(true);
        mask->resize(800, 600);
        dir = folders.dir.path() + u'/';
        return true;
    }
    ~PagesWindow() { closeMask(mask); }
};

} // namespace

class TestViewerPages : public QObject
{
    Q_OBJECT

private slots:
    void chooser_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("flags"); // "none": no entry
        QTest::addColumn<int>("page");      // -1: the page on view stays
        QTest::addColumn<bool>("office");
        QTest::newRow("pdf") << ".PDF" << "" << int(PdfPage) << false;
        QTest::newRow("pdf lower case is no pdf") << ".pdf" << "" << -1 << false;
        QTest::newRow("jpeg lower case") << ".jpeg" << "" << int(PixelPage) << false;
        QTest::newRow("png without entry") << ".PNG" << "none" << int(PixelPage) << false;
        QTest::newRow("dxf") << ".DXF" << "" << int(DwgPage) << false;
        QTest::newRow("dwg") << ".DWG" << "" << int(DwgPage) << false;
        QTest::newRow("step") << ".STEP" << "" << int(CadEditorPage) << false;
        QTest::newRow("wmf") << ".WMF" << "" << int(VectorPage) << false;
        QTest::newRow("rtf") << ".RTF" << "" << int(TextPage) << false;
        QTest::newRow("txt") << ".TXT" << "" << int(TextPage) << false;
        QTest::newRow("ascii entry") << ".NC" << "ascii" << int(TextPage) << false;
        QTest::newRow("geo any case") << ".geo" << "" << int(GeoPage) << false;
        QTest::newRow("video avi") << ".AVI" << "" << int(VideoPage) << false;
        QTest::newRow("video asf") << ".ASF" << "" << int(VideoPage) << false;
        QTest::newRow("video mpg lower case") << ".mpg" << "" << int(VideoPage) << false;
        QTest::newRow("video mpeg mixed case") << ".Mpeg" << "" << int(VideoPage) << false;
        QTest::newRow("video wmv without entry") << ".WMV" << "none" << int(VideoPage) << false;
        QTest::newRow("video other program") << ".wmv" << "extern" << int(VideoPage) << true;
        QTest::newRow("solidworks") << ".SLDPRT" << "" << int(PixelPage) << false;
        QTest::newRow("no viewer wins") << ".PDF" << "noviewer" << int(DefaultPage) << false;
        QTest::newRow("shell view") << ".PDF" << "shell" << int(VectorPage) << false;
        QTest::newRow("autovue") << ".PDF" << "autovue" << int(OfficePage) << false;
        QTest::newRow("unknown extern") << ".XYZ" << "extern" << -1 << true;
        QTest::newRow("built-in extern keeps viewer") << ".PDF" << "extern" << int(PdfPage) << false;
        QTest::newRow("unknown without entry") << ".XYZ" << "none" << -1 << false;
    }
    void chooser()
    {
        QFETCH(QString, ext);
        QFETCH(QString, flags);
        const PExtList entry = entryWith(flags);
        const Choice c = choosePage(ext, flags == QLatin1String("none") ? nullptr : &entry);
        QTEST(pageOf(c.viewer), "page");
        QTEST(c.officePage, "office");
    }

    void pagesShowFiles()
    {
        PExtList extern_;
        extern_.UseIntern = false;
        extern_.PrgFile = QStringLiteral("/usr/bin/xyzview %FILE");
        PagesWindow window;
        QVERIFY(window.open({".PDF", ".PNG", ".DXF", ".TXT", ".XYZ"}, {{".XYZ", extern_}}));
        QPointer<TfrmMaske> &mask = window.mask;
        auto *pages = new ViewerPages(*mask);
        const QString &dir = window.dir;

        const QString pdf = dir + QStringLiteral("4711.PDF");
        {
            QPdfWriter writer(pdf);
            QPainter p(&writer);
            p.drawText(QPointF(100, 100), QStringLiteral("Zeichnung 4711"));
        }
        pages->show(QStringLiteral(".PDF"), pdf);
        QCOMPARE(pages->currentPage(), int(PdfPage));
        QVERIFY(pages->pdfView());
        QCOMPARE(pages->pdfView()->document()->status(), QPdfDocument::Status::Ready);
        QCOMPARE(pages->pdfView()->pageCount(), 1);

        const QString png = dir + QStringLiteral("4711.png");
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(png));
        pages->show(QStringLiteral(".PNG"), png);
        QCOMPARE(pages->currentPage(), int(PixelPage));
        QCOMPARE(pages->pictureView()->picture().size(), QSize(40, 30));

        const QString dxf = dir + QStringLiteral("4711.dxf");
        writeText(dxf, QStringLiteral("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n50\n31\n0\n"
                                      "0\nENDSEC\n0\nEOF\n"));
        pages->show(QStringLiteral(".DXF"), dxf);
        QCOMPARE(pages->currentPage(), int(DwgPage));
        QVERIFY(pages->drawingView());
        QVERIFY(pages->drawingView()->DBMOD() != -1);

        const QString txt = dir + QStringLiteral("4711.txt");
        QFile f(txt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("St\xfc" "ckliste\r\n")); // Windows-1252 from an old program
        f.write(QByteArray("Ma\xdf 3\r\n"));
        f.close();
        pages->show(QStringLiteral(".TXT"), txt);
        QCOMPARE(pages->currentPage(), int(TextPage));
        QVERIFY(pages->textView()->toPlainText().contains(QStringLiteral("Maß 3")));

        // a TRUMPF file: its text on the user's GEO viewer background (a Windows colour value)
        window.host->values.userFolder = window.folders.userFolder;
        window.host->values.databaseUser = QStringLiteral("tester");
        QVERIFY(zk::masks::UserMaskIni(window.folders.userFolder, QStringLiteral("tester")).setGeoViewerBackground(QStringLiteral("33023")));
        const QString geo = dir + QStringLiteral("4711.geo");
        writeText(geo, QStringLiteral("#~1\nBLECH 2.0\n"));
        pages->show(QStringLiteral(".GEO"), geo);
        QCOMPARE(pages->currentPage(), int(GeoPage));
        auto *geoText = mask->viewerPages()->widget(GeoPage)->findChild<QTextEdit *>();
        QVERIFY(geoText);
        QVERIFY(geoText->isReadOnly());
        QVERIFY(geoText->toPlainText().contains(QStringLiteral("BLECH 2.0")));
        QCOMPARE(geoText->palette().color(QPalette::Base), QColor(255, 128, 0));

        // a format without a viewer: program, folder and state on the office page
        const QString xyz = dir + QStringLiteral("4711.xyz");
        writeText(xyz, QStringLiteral("x"));
        pages->show(QStringLiteral(".XYZ"), xyz);
        QCOMPARE(pages->currentPage(), int(OfficePage));
        QCOMPARE(pages->officeFileText(), QStringLiteral("Datei: .XYZ  <- vorhanden"));
        QCOMPARE(mask->findChild<QLabel *>(QStringLiteral("ViewerPrg"))->text(), QStringLiteral("Programm: xyzview"));
        QCOMPARE(mask->viewerActionButton()->isEnabled(), false); // no program opener wired
        QStringList opened;
        pages->setOpener([&](const QString &ext, const QString &file) { opened << ext + u' ' + file; });
        pages->forget();
        pages->show(QStringLiteral(".XYZ"), xyz);
        QVERIFY(mask->viewerActionButton()->isEnabled());
        mask->viewerActionButton()->click();
        QCOMPARE(opened, QStringList{QStringLiteral(".XYZ ") + xyz});

        // the same file again loads nothing; after forget() it loads
        pages->show(QStringLiteral(".TXT"), txt);
        pages->textView()->setPlainText(QStringLiteral("changed"));
        pages->show(QStringLiteral(".TXT"), txt);
        QCOMPARE(pages->textView()->toPlainText(), QStringLiteral("changed"));
        pages->forget();
        pages->show(QStringLiteral(".TXT"), txt);
        QVERIFY(pages->textView()->toPlainText().contains(QStringLiteral("Stückliste")));
        // a missing file leaves the page on view
        pages->show(QStringLiteral(".PDF"), dir + QStringLiteral("missing.PDF"));
        QCOMPARE(pages->currentPage(), int(TextPage));
    }

    // A click on the PDF page and double clicks on the picture, metafile and
    // drawing pages open the windows for the file on view; a picture format
    // the program's viewers do not show opens in its program instead. STEP
    // files load into the CAD editor page, another record's drawing closed first.
    void pagesOpenWindows()
    {
        PExtList extern_;
        extern_.UseIntern = false;
        PagesWindow window;
        QVERIFY(window.open({".PDF", ".PNG", ".DXF", ".WMF", ".GIF", ".STP", ".SAT"}, {{".GIF", extern_}}));
        QPointer<TfrmMaske> &mask = window.mask;
        mask->show();
        auto *pages = new ViewerPages(*mask);
        QStringList opened;
        ViewerPages::Windows windows;
        windows.pdf = [&](const QString &file) { opened << QStringLiteral("pdf ") + file; };
        windows.picture = [&](const QString &ext, const QString &file) { opened << QStringLiteral("picture ") + ext + u' ' + file; };
        windows.cadEditor = [&](const QString &file) { opened << QStringLiteral("cad ") + file; };
        pages->setWindows(windows);
        pages->setOpener([&](const QString &ext, const QString &file) { opened << QStringLiteral("program ") + ext + u' ' + file; });
        QStringList viewLog;
        zk::cadeditor::CadViewRegistry views;
        views.add({QStringLiteral(".STP")}, [&](QWidget *parent) { return std::make_unique<NotingView>(viewLog, parent); });
        pages->setCadViews(&views);
        const QString &dir = window.dir;

        const QString pdf = dir + QStringLiteral("4711.PDF");
        {
            QPdfWriter writer(pdf);
            QPainter p(&writer);
            p.drawText(QPointF(100, 100), QStringLiteral("4711"));
        }
        pages->show(QStringLiteral(".PDF"), pdf);
        QTest::mouseClick(pages->pdfView()->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(opened, QStringList{QStringLiteral("pdf ") + pdf});

        opened.clear();
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString png = dir + QStringLiteral("4711.png");
        QVERIFY(picture.save(png));
        pages->show(QStringLiteral(".PNG"), png);
        doubleClick(pages->pictureView()->viewport());
        // a format with a program of its own and no built-in viewer goes to that program
        const QString gif = dir + QStringLiteral("4711.gif");
        QVERIFY(picture.save(gif, "PNG"));
        pages->show(QStringLiteral(".GIF"), gif);
        doubleClick(pages->pictureView()->viewport());
        QCOMPARE(opened, (QStringList{QStringLiteral("picture .PNG ") + png, QStringLiteral("program .GIF ") + gif}));

        opened.clear();
        const QString dxf = dir + QStringLiteral("4711.dxf");
        writeText(dxf, QStringLiteral("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n50\n31\n0\n"
                                      "0\nENDSEC\n0\nEOF\n"));
        pages->show(QStringLiteral(".DXF"), dxf);
        doubleClick(pages->drawingView());
        QCOMPARE(opened, QStringList{QStringLiteral("cad ") + dxf});

        // STEP: the CAD editor page loads and fits the file
        const QString stp = dir + QStringLiteral("4711 & 2.stp");
        writeText(stp, QStringLiteral("ISO-10303-21;"));
        pages->show(QStringLiteral(".STP"), stp);
        QCOMPARE(pages->currentPage(), int(CadEditorPage));
        QVERIFY(pages->cadEditor());
        QVERIFY(pages->cadEditor()->isEnabled());
        QCOMPARE(pages->cadEditor()->loadedFile(), stp);
        QCOMPARE(viewLog, (QStringList{QStringLiteral("load ") + stp, QStringLiteral("fit")}));
        const qint64 firstKey = pages->cadEditor()->tag();
        QVERIFY(firstKey > 0);
        // a drawing of another record still in the control is closed before this record's loads
        pages->cadEditor()->setTag(firstKey + 1000);
        viewLog.clear();
        const QString stp2 = dir + QStringLiteral("4712.stp");
        writeText(stp2, QStringLiteral("ISO-10303-21;"));
        pages->show(QStringLiteral(".STP"), stp2);
        QCOMPARE(viewLog, (QStringList{QStringLiteral("close"), QStringLiteral("load ") + stp2, QStringLiteral("fit")}));
        QCOMPARE(pages->cadEditor()->tag(), firstKey);
        // the same record's next file loads without closing
        viewLog.clear();
        pages->show(QStringLiteral(".STP"), stp);
        QCOMPARE(viewLog, (QStringList{QStringLiteral("load ") + stp, QStringLiteral("fit")}));
        // SAT has no reader here: the office page with the open button
        const QString sat = dir + QStringLiteral("4712.sat");
        writeText(sat, QStringLiteral("x"));
        pages->show(QStringLiteral(".SAT"), sat);
        QCOMPARE(pages->currentPage(), int(OfficePage));
    }

    // The page "Inventor": the black panel whose double click is the
    // viewer's own (the file shown in its program; without a file the record
    // message when due) and "Print", which does nothing and so is never
    // enabled. No file's extension chooses the page.
    void inventorPage()
    {
        PagesWindow window;
        QVERIFY(window.open({".IPT"}, {}));
        QPointer<TfrmMaske> &mask = window.mask;
        mask->show();
        auto *pages = new ViewerPages(*mask);
        QStringList opened;
        pages->setOpener([&](const QString &ext, const QString &file) { opened << ext + u' ' + file; });
        int messages = 0;
        mask->setMessageOpener([&](TfrmMaske &) { ++messages; });
        QStackedWidget *view = mask->viewerPages();
        QWidget *panel = mask->inventorPanel();
        QVERIFY(panel);
        QVERIFY(view->widget(InventorPage)->isAncestorOf(panel));
        QCOMPARE(panel->palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(mask->inventorPrintButton()->text(), QStringLiteral("Print"));
        QVERIFY(!mask->inventorPrintButton()->isEnabled());
        const PExtList plain;
        for (const QString &ext : SeededExtensions)
            for (const PExtList *entry : {static_cast<const PExtList *>(nullptr), &plain})
                QVERIFY2(pageOf(choosePage(ext, entry).viewer) != InventorPage, qPrintable(ext));

        view->setCurrentWidget(view->widget(InventorPage));
        // No file yet: only the record message, and only for drawing calls.
        mask->setMessageTrigger(1);
        doubleClick(panel);
        QCOMPARE(messages, 0);
        mask->setMessageTrigger(2);
        doubleClick(panel);
        QCOMPARE(messages, 1);
        QVERIFY(opened.isEmpty());

        const QString ipt = window.dir + QStringLiteral("4711.ipt");
        writeText(ipt, QStringLiteral("part"));
        pages->show(QStringLiteral(".IPT"), ipt);
        view->setCurrentWidget(view->widget(InventorPage));
        doubleClick(panel);
        QCOMPARE(opened, QStringList{QStringLiteral(".IPT ") + ipt});
        QTest::mouseClick(mask->inventorPrintButton(), Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
    }

    // With "DwgViewer > 2002" a drawing goes to the CAD editor page (the
    // viewer control that setting asks for does not exist here); without a
    // view for it, to the office page with its open button.
    void drawingsInTheCadEditorWithDwgView2002()
    {
        PagesWindow window;
        QVERIFY(window.open({".DWG", ".DXF"}, {}));
        window.host->values.dwgView2002 = true;
        window.mask->show();
        auto *pages = new ViewerPages(*window.mask);
        QStringList viewLog;
        zk::cadeditor::CadViewRegistry views;
        views.add({QStringLiteral(".DWG")}, [&](QWidget *parent) { return std::make_unique<NotingView>(viewLog, parent); });
        pages->setCadViews(&views);
        const QString dwg = window.dir + QStringLiteral("4711.DWG");
        writeText(dwg, QStringLiteral("AC1015"));
        pages->show(QStringLiteral(".DWG"), dwg);
        QCOMPARE(pages->currentPage(), int(CadEditorPage));
        QCOMPARE(pages->cadEditor()->loadedFile(), dwg);
        QCOMPARE(viewLog, (QStringList{QStringLiteral("load ") + dwg, QStringLiteral("fit")}));
        QVERIFY(!pages->drawingView());
        const QString dxf = window.dir + QStringLiteral("4711.DXF");
        writeText(dxf, QStringLiteral("0\nEOF\n"));
        pages->show(QStringLiteral(".DXF"), dxf);
        QCOMPARE(pages->currentPage(), int(OfficePage));
        QVERIFY(pages->officeFileText().contains(QStringLiteral("vorhanden")));
    }

    // The DWG page as a record shows it: converted and drawn in full, or the
    // picture stored in the DWG with the quick view on (falling back to the
    // full drawing when there is none); a file that cannot be read shows
    // why and nothing of the record shown before.
    void drawingPage_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QString>("shows"); // drawing, picture, message
        QTest::newRow("dwg 2000") << "sample_2000.dwg" << false << "drawing";
        QTest::newRow("dwg 2018") << "2018_Leader.dwg" << false << "drawing";
        QTest::newRow("quick with picture") << "sample_2000.dwg" << true << "picture";
        QTest::newRow("quick without picture") << "2018_Arc.dwg" << true << "drawing";
        QTest::newRow("damaged") << "" << false << "message";
    }

    void drawingPage()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, fast);
        QFETCH(QString, shows);
        TestHome home;
        MaskFolders folders;
        TestDatabase db(QStringLiteral("sqlite"));
        auto c = db.connect();
        QVERIFY(c);
        QVERIFY(createParts(*c, 1));
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
        host.values.extensions = {".DXF", ".DWG"};
        host.values.extPrograms = {PExtList{}, PExtList{}};
        host.values.fastDwg = fast;
        host.values.drawingBackgroundBlack = true;
        // The viewer beside the fields, as a drawing mask has it.
        const QString maskFile = writePartsMask(folders.maskFolder);
        QFile dbm(maskFile);
        QVERIFY(dbm.open(QIODevice::Append));
        dbm.write("[View]\nLeft=480\nTop=8\nHeight=300\nWidth=400\n");
        dbm.close();
        QPointer<TfrmMaske> mask = buildMask(host, maskFile);
        QVERIFY(mask);
        mask->setPreview(true);
        mask->resize(1000, 700);
        mask->show();
        QVERIFY(QTest::qWaitForWindowExposed(mask));
        auto *pages = new ViewerPages(*mask);
        const QString dir = folders.dir.path() + u'/';

        // Another record's drawing on the page first.
        const QString before = dir + QStringLiteral("4710.DXF");
        QVERIFY(QFile::copy(QStringLiteral(ZALKOR_SOURCE_DIR "/tests/platform/drawing/fixtures/sample_2000.dxf"), before));
        pages->show(QStringLiteral(".DXF"), before);
        QVERIFY(pages->drawingView()->DBMOD() >= 0);

        const QString file = dir + QStringLiteral("4711.DWG");
        if (fixture.isEmpty())
            writeText(file, QStringLiteral("AC1015 keine Zeichnung"));
        else
            QVERIFY(QFile::copy(QStringLiteral(ZALKOR_SOURCE_DIR "/tests/platform/drawing/fixtures/") + fixture, file));
        pages->show(QStringLiteral(".DWG"), file);
        QCOMPARE(pages->currentPage(), int(DwgPage));
        zk::drawing::DWGinfo *view = pages->drawingView();
        QVERIFY(view->isVisible());
        QVERIFY2(view->width() > 200 && view->height() > 150,
                 qPrintable(QStringLiteral("%1x%2").arg(view->width()).arg(view->height())));
        if (shows == QLatin1String("drawing")) {
            QVERIFY2(view->DBMOD() >= 0, qPrintable(view->lastError()));
            QCOMPARE(view->fileName(), file);
            QVERIFY(view->thumbnail().isNull());
        } else if (shows == QLatin1String("picture")) {
            QCOMPARE(view->DBMOD(), -1);
            QVERIFY(!view->thumbnail().isNull());
        } else {
            QCOMPARE(view->DBMOD(), -1);
            QVERIFY(view->failure().contains(QLatin1String("4711.DWG")));
        }
        // What the page shows is not the empty black page.
        const QImage shown = view->grab().toImage();
        int lit = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                lit += shown.pixel(x, y) != qRgb(0, 0, 0);
        QVERIFY2(lit > 100, qPrintable(QString::number(lit)));
        closeMask(mask);
    }

    // Each video extension, in any case, shows the video page with the file
    // loaded at its start, paused on its first picture.
    void videoLoadsPaused_data()
    {
        QTest::addColumn<QString>("ext");
        for (const char *ext : {".ASF", ".mpg", ".MPEG", ".Avi", ".wmv"})
            QTest::newRow(ext) << QString::fromLatin1(ext);
    }
    void videoLoadsPaused()
    {
        QFETCH(QString, ext);
        PagesWindow window;
        QVERIFY(window.open({ext.toUpper()}, {}));
        auto *pages = new ViewerPages(*window.mask);
        // the contents decide how the file is read, not its name
        const QString file = window.dir + QStringLiteral("4711") + ext;
        QVERIFY(QFile::copy(QStringLiteral(ZALKOR_TEST_DATA "/clip.avi"), file));
        pages->show(ext, file);
        QCOMPARE(pages->currentPage(), int(VideoPage));
        zk::video::VideoView *video = pages->videoView();
        QVERIFY(video);
        QCOMPARE(video->file(), file);
        QCOMPARE(video->state(), zk::video::VideoView::State::Paused);
        QTRY_VERIFY(!video->picture().isNull());
        QCOMPARE(video->picture().size(), QSize(32, 24));
        QCOMPARE(video->position(), 0);
        QTest::qWait(300);
        QCOMPARE(video->state(), zk::video::VideoView::State::Paused);
        QCOMPARE(video->position(), 0);
    }

    // The video menu plays, pauses and stops (back to the start, paused); the
    // end of the file does what "Stop" does; a record change and another page
    // stop the video and let go of the file.
    void videoMenu()
    {
        PagesWindow window;
        QVERIFY(window.open({".AVI", ".TXT"}, {}, 2));
        QPointer<TfrmMaske> &mask = window.mask;
        QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
        QVERIFY(mask->nxCachedDataSet()->first());
        auto *pages = new ViewerPages(*mask);
        const QString file = window.dir + QStringLiteral("4711.AVI");
        QVERIFY(QFile::copy(QStringLiteral(ZALKOR_TEST_DATA "/clip.avi"), file));
        pages->show(QStringLiteral(".AVI"), file);
        zk::video::VideoView *video = pages->videoView();
        QVERIFY(video);
        using State = zk::video::VideoView::State;
        QSignalSpy ended(video, &zk::video::VideoView::endOfStream);

        auto *menu = mask->findChild<QMenu *>(QStringLiteral("PopUpVideo"));
        QVERIFY(menu);
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->objectName() + u' ' + a->text();
        QCOMPARE(texts, (QStringList{"dxBarPlay Play", "dxBarPause Pause", "dxBarStop Stop"}));
        auto trigger = [&](const char *name) { mask->findChild<QAction *>(QLatin1String(name))->trigger(); };

        trigger("dxBarPlay");
        QCOMPARE(video->state(), State::Playing);
        QTRY_VERIFY(video->position() > 0);
        trigger("dxBarPause");
        QCOMPARE(video->state(), State::Paused);
        const qint64 pausedAt = video->position();
        QVERIFY(pausedAt > 0);
        QTest::qWait(700);
        QCOMPARE(video->position(), pausedAt);

        trigger("dxBarStop");
        QCOMPARE(video->state(), State::Paused);
        QTRY_COMPARE(video->position(), 0);
        QTest::qWait(300);
        QCOMPARE(video->position(), 0);

        // the clip lasts four seconds; at its end it stands at the start, paused
        trigger("dxBarPlay");
        QTRY_VERIFY(video->position() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QCOMPARE(video->state(), State::Paused);
        QTRY_COMPARE(video->position(), 0);
        QCOMPARE(video->file(), file);
        // and plays again from there
        trigger("dxBarPlay");
        QCOMPARE(video->state(), State::Playing);
        QTRY_VERIFY(video->position() > 0);

        // a record change stops it
        QVERIFY(mask->nxCachedDataSet()->next());
        QCOMPARE(video->state(), State::Disconnected);
        QVERIFY(video->file().isEmpty());
        QVERIFY(video->picture().isNull());

        // shown again it loads again, paused; another page stops it
        pages->show(QStringLiteral(".AVI"), file);
        QCOMPARE(video->state(), State::Paused);
        trigger("dxBarPlay");
        QCOMPARE(video->state(), State::Playing);
        const QString txt = window.dir + QStringLiteral("4711.TXT");
        writeText(txt, QStringLiteral("Stückliste"));
        pages->show(QStringLiteral(".TXT"), txt);
        QCOMPARE(pages->currentPage(), int(TextPage));
        QCOMPARE(video->state(), State::Disconnected);
        pages->show(QStringLiteral(".AVI"), file);
        QCOMPARE(pages->currentPage(), int(VideoPage));
        QCOMPARE(video->state(), State::Paused);
        QTRY_VERIFY(!video->picture().isNull());
        // a page shown by the file tabs (the record message's) stops it as well
        trigger("dxBarPlay");
        mask->viewerPages()->setCurrentIndex(MessagePage);
        QCOMPARE(video->state(), State::Disconnected);
        // and the same file's tab loads it again
        pages->show(QStringLiteral(".AVI"), file);
        QCOMPARE(video->state(), State::Paused);
        QCOMPARE(video->file(), file);
    }

    // A file that is no video gives a German message naming it; the page
    // stays usable for the next file.
    void brokenVideo()
    {
        ScriptedDialogs dialogs;
        PagesWindow window;
        QVERIFY(window.open({".AVI"}, {}));
        auto *pages = new ViewerPages(*window.mask);
        const QString broken = window.dir + QStringLiteral("4711.AVI");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("RIFF") + QByteArray(200, '\x7f'));
        f.close();
        pages->show(QStringLiteral(".AVI"), broken);
        QCOMPARE(pages->currentPage(), int(VideoPage));
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.calls().size(), 1, 10000);
        QCOMPARE(dialogs.calls().at(0).icon, zk::ui::Icon::Error);
        QVERIFY2(dialogs.texts().at(0).startsWith(QStringLiteral("Die Videodatei %1 kann nicht abgespielt werden.").arg(broken)),
                 qPrintable(dialogs.texts().at(0)));
        QCOMPARE(pages->videoView()->state(), zk::video::VideoView::State::Disconnected);
        QTest::qWait(300);
        QCOMPARE(dialogs.calls().size(), 1);

        const QString good = window.dir + QStringLiteral("4712.AVI");
        QVERIFY(QFile::copy(QStringLiteral(ZALKOR_TEST_DATA "/clip.avi"), good));
        pages->show(QStringLiteral(".AVI"), good);
        QTRY_VERIFY(!pages->videoView()->picture().isNull());
        QCOMPARE(dialogs.calls().size(), 1);
    }
};

QTEST_MAIN(TestViewerPages)
#include "tst_viewerpages.moc"
