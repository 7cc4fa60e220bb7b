// The viewers beside their floors, in one run:
//  - a 200-page PDF: the first page shown in the PDF viewer's page view,
//    beside one `pdftoppm -f 1 -l 1 -scale-to N` run;
//  - 200 records, each with its own PDF: the slide page until its last
//    thumbnail is drawn, beside 200 such pdftoppm runs (process start
//    included); meanwhile the longest time the event loop did not turn;
//  - a 20-megapixel photo opened in the picture editor and turned by 90
//    degrees, beside QImage reading and turning it alone.
//
//   QT_QPA_PLATFORM=offscreen zalkor-bench-viewers [--records 200] [--pages 200]

#include "cad/viewers/PixelViewerDlg.h"
#include "cad/viewers/SlidePage.h"
#include "platform/pdf/PdfPageView.h"
#include "platform/pdf/PdfPicture.h"
#include "tests/cad/viewers/listrecords.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Each page is a frame, two headings, forty text lines and a filled ellipse. The seed goes into
// the heading, the quantities and the ellipse's hue, so files of different seeds differ in
// content: seed 10 gives hue 370 % 360 = 10. The painter is declared after the writer and so is
// destroyed first, which ends the document; the file is complete when the function returns.
void writePdf(const QString &path, int pages, int seed)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one painter unit is one point, so the coordinates and the pen width
    // below are in points.
    writer.setResolution(72);
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer already stands on its first page when painting begins; a call for i = 0 would
        // leave a blank page in front.
        if (i)
            writer.newPage();
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(30, 30, 535, 782);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        p.drawText(60, 90, QStringLiteral("Zeichnung %1, Blatt %2").arg(seed).arg(i + 1));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        for (int line = 0; line < 40; ++line)
            p.drawText(60, 130 + line * 16, QStringLiteral("Position %1  Blech 2,0 mm  Werkstoff 1.4301  Menge %2").arg(line + 1).arg((seed + line) % 17 + 1));
        p.setBrush(QColor::fromHsv((seed * 37) % 360, 120, 220));
        p.drawEllipse(QPointF(400, 700), 80, 50);
    }
}

// Draws page 1 as a PNG whose longer side has scaleTo pixels, and returns the wall time in
// milliseconds from before the process starts until it has ended. A non-zero exit code is reported
// on stderr, but the time is still returned.
double pdftoppm(const QString &pdf, int scaleTo, const QString &outBase)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-scale-to"), QString::number(scaleTo), QStringLiteral("-png"), pdf, outBase});
    // -1 waits without a limit; the default would give up after 30 seconds.
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "pdftoppm failed: %s\n", p.readAllStandardError().constData());
    return t.nsecsElapsed() / 1e6;
}

// The ratio is the viewer's time over the floor's, so 30 ms beside 20 ms prints 1.50 and smaller
// is better.
void line(const char *what, double ms, double floorMs, const char *floorWhat)
{
    std::printf("%-46s %9.1f ms   floor %9.1f ms (%s)   ratio %.2f\n", what, ms, floorMs, floorWhat, ms / floorMs);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int records = 200, pages = 200;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--records"))
            records = args[i + 1].toInt();
        if (args[i] == QLatin1String("--pages"))
            pages = args[i + 1].toInt();
    }
    // The folder and the files written into it are removed when main returns.
    QTemporaryDir dir;
    std::printf("Generating a %d-page PDF, %d record PDFs and a 20-megapixel photo ...\n", pages, records);

    // --- a long PDF: first page shown ------------------------------------------
    const QString big = dir.filePath(QStringLiteral("lang.pdf"));
    writePdf(big, pages, 1);
    {
        zk::pdf::PdfPageView view;
        view.resize(1200, 900);
        view.show();
        // The window is shown and its first events are handled before the clock starts, so setting
        // it up is not part of the time.
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        QPdfDocument doc;
        doc.load(big);
        view.setDocument(&doc);
        const double shown = t.nsecsElapsed() / 1e6;
        const QSize picture = view.pagePicture().size();
        // pdftoppm's -scale-to sets the longer side, so the floor draws the page at the size the
        // view has just used. That is why the view has to run first.
        const int scaleTo = qMax(picture.width(), picture.height());
        const double floorMs = pdftoppm(big, scaleTo, dir.filePath(QStringLiteral("floor1")));
        std::printf("page picture %d x %d\n", picture.width(), picture.height());
        line("200-page PDF, first page shown", shown, floorMs, "one pdftoppm run");
    }

    // --- the slide page of 200 records -------------------------------------------
    QList<zk::test::ListRecords::Row> rows;
    for (int r = 0; r < records; ++r) {
        // The index is both the file name and the row's key: record 0 is 10000.pdf with id 1. The
        // callback given to the page finds the files again by folder and index.
        const QString index = QString::number(10000 + r);
        writePdf(dir.filePath(index + QStringLiteral(".pdf")), 3, r);
        rows.append({qint64(r + 1), index});
    }
    {
        zk::test::ListRecords list(dir.path(), rows);
        zk::viewers::SlidePage page;
        page.resize(1500, 900);
        page.show();
        QApplication::processEvents();
        // The longest pause of the event loop while the pictures fill in.
        QElapsedTimer tick;
        qint64 longest = 0;
        QTimer beat;
        beat.setInterval(5);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            // restart() returns the milliseconds since the previous beat, so longest keeps the
            // widest gap between two beats. The 5 ms interval is part of it: a loop that is never
            // held up still shows about 5.
            longest = qMax(longest, tick.restart());
        });
        QElapsedTimer t;
        t.start();
        // The page gets its work as two callbacks: the first names the PDF files of a record, the
        // second draws a file's first page within a given bound.
        page.build(list, 4, [](zk::viewers::ViewerRecords &r) { return zk::viewers::recordPdfFiles(r.recordFolder(), r.indexValue()); },
                   [](const QString &path, QSize bound) { return zk::pdf::firstPagePicture(path, bound); });
        const double built = t.nsecsElapsed() / 1e6;
        // Started only after build() has returned, so the layout, printed on its own, does not
        // count as a pause. t keeps running, and the time to the last thumbnail therefore includes
        // the layout.
        tick.start();
        beat.start();
        while (!page.allDrawn())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double drawn = t.nsecsElapsed() / 1e6;
        beat.stop();
        const QSize bound = page.grid()->slideGeometry().pictureRect(0).size();
        const int scaleTo = qMax(bound.width(), bound.height());
        QElapsedTimer f;
        f.start();
        // The runs follow one another and share one output name, so each picture replaces the one
        // before. The clock around the loop takes the total; the single times are not used.
        for (const auto &row : rows)
            pdftoppm(dir.filePath(row.index + QStringLiteral(".pdf")), scaleTo, dir.filePath(QStringLiteral("floor2")));
        const double floorMs = f.nsecsElapsed() / 1e6;
        std::printf("slides: %d, thumbnail bound %d x %d, page laid out after %.1f ms\n", page.grid()->count(), bound.width(), bound.height(), built);
        line("200 records' PDFs, last thumbnail drawn", drawn, floorMs, "200 pdftoppm runs");
        std::printf("%-46s %9lld ms\n", "longest event-loop pause while filling in", longest);
    }

    // --- a 20-megapixel photo, turned by 90 degrees ----------------------------------
    const QString photo = dir.filePath(QStringLiteral("foto.jpg"));
    {
        // 5472 x 3648 are 19,961,856 pixels, the 20 megapixels of the heading.
        QImage img(5472, 3648, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, img.width(), img.height());
        g.setColorAt(0, QColor(30, 60, 120));
        g.setColorAt(1, QColor(220, 180, 90));
        p.fillRect(img.rect(), g);
        // The lines differ from one start of the program to the next, but both sides read the same
        // saved file, so the ratio stays fair.
        auto *rng = QRandomGenerator::global();
        for (int i = 0; i < 4000; ++i) {
            p.setPen(QColor::fromRgb(rng->generate()));
            p.drawLine(rng->bounded(img.width()), rng->bounded(img.height()), rng->bounded(img.width()), rng->bounded(img.height()));
        }
        // Painting has to be finished before the image is saved.
        p.end();
        img.save(photo, "JPG", 90);
    }
    // Kept outside the two blocks, so that the editor and its picture are gone before QImage's
    // turn begins.
    double editor = 0, bare = 0;
    {
        zk::viewers::ViewerContext context;
        zk::viewers::TfrmPixelViewer viewer(context);
        viewer.resize(1500, 950);
        viewer.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        viewer.LoadFile(photo);
        viewer.rotate(90);
        editor = t.nsecsElapsed() / 1e6;
        // A quarter turn swaps the sides. The check comes after the clock has stopped and also
        // catches a photo that did not load; it only prints a message.
        if (viewer.picture().size() != QSize(3648, 5472))
            std::fprintf(stderr, "the editor's picture has the wrong size\n");
        viewer.reject();
    }
    {
        QElapsedTimer t;
        t.start();
        // The constructor reads and decodes the file, so the clock has to start before it.
        QImage img(photo);
        const QImage turned = img.transformed(QTransform().rotate(90));
        bare = t.nsecsElapsed() / 1e6;
        if (turned.size() != QSize(3648, 5472))
            std::fprintf(stderr, "QImage's picture has the wrong size\n");
    }
    line("20-MP photo opened and turned by 90 degrees", editor, bare, "QImage alone");
    return 0;
}
