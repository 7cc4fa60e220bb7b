// The record change of a mask window beside its floors, in one run:
//  - a record folder of 2,000 files whose record's first tab is a one-page
//    PDF: moving the window to that record until its tabs, its tree and the
//    PDF page are shown, beside listing the folder and QPdfDocument loading
//    and rendering that page at the same size (once with QDir's listing,
//    once with the folder's bare entries read by readdir);
//  - a record whose first tab is a 20-megapixel PNG: moving to it until the
//    picture page shows it, beside QImage loading the file alone.
// Each figure is the median of the repeats; the ratio is printed beside it.
//
//   QT_QPA_PLATFORM=offscreen zalkor-bench-recordfiles [--repeat 9]

#include "masks/data/MaskDataSet.h"
#include "masks/recordfiles/RecordFiles.h"
#include "masks/viewerpages/ViewerPages.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/pdf/PdfPageView.h"
#include "platform/pictureview/PictureView.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace zk::test;

namespace {

void writePdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter p(&writer);
    p.drawRect(30, 30, 535, 782);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    p.drawText(60, 90, QStringLiteral("Zeichnung A-1"));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    for (int line = 0; line < 40; ++line)
        p.drawText(60, 130 + line * 16, QStringLiteral("Position %1  Blech 2,0 mm  Werkstoff 1.4301").arg(line + 1));
}

void writePhoto(const QString &path)
{
    // 5472 x 3648: a camera's 20 megapixels, with content that does not pack to nothing
    QImage img(5472, 3648, QImage::Format_RGB32);
    auto *rng = QRandomGenerator::global();
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgb((x * 255) / img.width(), (y * 255) / img.height(), int(rng->bounded(64)) + (x ^ y) % 128);
    }
    img.save(path, "PNG", 50);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

void line(const char *what, double ms, double floorMs)
{
    std::printf("%-58s %9.1f ms   floor %9.1f ms   ratio %.2f\n", what, ms, floorMs, floorMs > 0 ? ms / floorMs : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int repeat = 9;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--repeat")
            repeat = QByteArray(argv[i + 1]).toInt();

    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    MaskFolders folders;
    TestDatabase db(QStringLiteral("sqlite"));
    auto c = db.connect();
    if (!c || !createParts(*c, 3)) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    const QString cad = folders.dir.path() + QStringLiteral("/cad/");
    QDir().mkpath(cad);
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
              QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cad));
    // 2,000 files of other records and A-1's own
    for (int i = 0; i < 1994; ++i) {
        QFile f(cad + QStringLiteral("P-%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 3 ? QStringLiteral("dwg") : QStringLiteral("pdf")));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    writePdf(cad + QStringLiteral("A-1.pdf"));
    for (const char *n : {"A-1.dwg", "A-1_a.dwg", "A-1_b.dwg", "A-1.txt"}) {
        QFile f(cad + QLatin1String(n));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    writePhoto(cad + QStringLiteral("A-3.png"));
    std::printf("record folder: %lld files\n", qint64(QDir(cad).entryList(QDir::Files).size()));

    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    host.values.extensions = {".PDF", ".DWG", ".TXT", ".PNG"};
    host.values.tickedExtensions = host.values.extensions;
    host.values.extPrograms = {PExtList{}, PExtList{}, PExtList{}, PExtList{}};
    // the parts mask with a viewer area and its file tabs, as a user sees it
    const QString maskFile = writePartsMask(folders.maskFolder);
    writeText(maskFile, readText(maskFile) + QStringLiteral("\n[View]\nLeft=720\nTop=8\nHeight=420\nWidth=640\n"
                                                            "[Tab]\nLeft=0\nHeight=22\n"));
    QPointer<TfrmMaske> mask = buildMask(host, maskFile);
    if (!mask)
        return 1;
    mask->setPreview(true);
    mask->resize(1400, 900);
    mask->show();
    zk::masks::recordfiles::RecordFiles files;
    auto *pages = new zk::masks::viewerpages::ViewerPages(*mask);
    files.setViewer([pages](TfrmMaske &, const QString &ext, const QString &file) { pages->show(ext, file); });
    files.wire(*mask);
    if (!mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()))
        return 1;
    auto *data = mask->nxCachedDataSet();
    data->first();
    QCoreApplication::processEvents();

    // From A-2 (no files) one step to the record, then until `shown` says
    // its page is on screen.
    const auto change = [&](bool forward, const std::function<bool()> &shown) {
        data->first();
        data->next();
        QCoreApplication::processEvents();
        pages->forget();
        QElapsedTimer t;
        t.start();
        forward ? data->next() : data->first();
        while (!shown()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (t.elapsed() > 60000) {
                std::fprintf(stderr, "the page did not show: %d tabs, %d nodes, page %d\n", mask->fileTabs()->count(),
                             mask->filesTree()->topLevelItemCount(), mask->viewerPages()->currentIndex());
                std::exit(1);
            }
        }
        mask->viewerPages()->repaint();
        return double(t.nsecsElapsed()) / 1e6;
    };

    QList<double> pdfChange, pdfFloor, pdfRawFloor, pngChange, pngFloor;
    QSize pageSize;
    for (int r = 0; r < repeat; ++r) {
        pdfChange << change(false, [&] {
            return mask->fileTabs()->count() == 3 && mask->filesTree()->topLevelItemCount() == 3 && pages->pdfView()
                   && !pages->pdfView()->pagePicture().isNull() && mask->viewerPages()->currentWidget()->isVisible();
        });
        pageSize = pages->pdfView()->pagePicture().size();
        {
            QElapsedTimer t;
            t.start();
            const QStringList names = QDir(cad).entryList(QDir::Files);
            QPdfDocument doc;
            doc.load(cad + QStringLiteral("A-1.pdf"));
            const QImage img = doc.render(0, pageSize);
            pdfFloor << double(t.nsecsElapsed()) / 1e6;
            if (names.isEmpty() || img.isNull())
                return 1;
        }
        {
            // the barest listing there is: the folder's entries as it holds
            // them, neither sorted nor asked about
            QElapsedTimer t;
            t.start();
            QStringList names;
            if (DIR *dir = ::opendir(QFile::encodeName(cad).constData())) {
                while (const dirent *entry = ::readdir(dir))
                    names << QFile::decodeName(entry->d_name);
                ::closedir(dir);
            }
            QPdfDocument doc;
            doc.load(cad + QStringLiteral("A-1.pdf"));
            const QImage img = doc.render(0, pageSize);
            pdfRawFloor << double(t.nsecsElapsed()) / 1e6;
            if (names.isEmpty() || img.isNull())
                return 1;
        }
        pngChange << change(true, [&] { return pages->pictureView() && mask->fileTabs()->count() == 1 && pages->lastFile().endsWith(QLatin1String("A-3.png")); });
        {
            QElapsedTimer t;
            t.start();
            const QImage img(cad + QStringLiteral("A-3.png"));
            pngFloor << double(t.nsecsElapsed()) / 1e6;
            if (img.isNull())
                return 1;
        }
    }
    std::printf("page picture %dx%d, %d repeats (medians)\n", pageSize.width(), pageSize.height(), repeat);
    line("record change, 2,000 files, PDF page shown", median(pdfChange), median(pdfFloor));
    std::printf("%-58s (QDir listing + QPdfDocument load + render)\n", "");
    line("record change, 2,000 files, PDF page shown", median(pdfChange), median(pdfRawFloor));
    std::printf("%-58s (readdir listing + QPdfDocument load + render)\n", "");
    line("record change, 20-megapixel PNG on the picture page", median(pngChange), median(pngFloor));
    std::printf("%-58s (QImage load)\n", "");
    closeMask(mask);
    return 0;
}
