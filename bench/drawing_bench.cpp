// Drawing engine benchmark: each step beside its floor, measured in one run.
//
//   zalkor-bench-drawing [--sizes 10000,100000,1000000] [--repeat 3] [--no-ezdxf] [--folder DIR]
//
// For every size a DXF of that many entities (lines, polylines with arcs,
// circles, arcs, texts on eight layers) is generated into a temporary folder:
//  - read: our reader to a ready document, against a scanner that only splits
//    the group-code/value pairs (the floor), and python3-ezdxf reading the
//    same file;
//  - memory: resident memory the document adds, against the file size.
// For the 100,000-entity drawing at 1600 x 1000 pixels:
//  - the first full redraw (display list built), a full redraw, and a redraw
//    of a window of 1 % of the extents' area, against QPainter drawing the
//    renderer's own flattened segments from one flat array (the floor).
// And the DWG converter on two drawings (reported, no aim).

#include <platform/drawing/DisplayList.h>
#include <platform/drawing/Document.h>
#include <platform/drawing/DwgConverter.h>
#include <platform/drawing/DxfReader.h>
#include <platform/drawing/DxfWriter.h>
#include <platform/drawing/Renderer.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string_view>

using namespace zk::drawing;

namespace {

// Reading does not stop or restart the timer, so a second call gives the longer time since the
// same start.
double ms(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The second number in statm is the count of resident pages, taken here as 4 KiB each: 1,200 pages
// give 4,800. An unreadable file gives 0.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

// The same drawing for every run: entities spread over 10,000 x 6,000 units.
Document generate(int count)
{
    Document doc;
    doc.version = QStringLiteral("AC1015");
    // The spaces have to exist before modelSpace() is used below to pick the block that takes the
    // entities.
    doc.ensureSpaces();
    for (int i = 0; i < 8; ++i) {
        const int l = doc.layerIndex(QStringLiteral("LAYER_%1").arg(i));
        doc.layers[std::size_t(l)].color = std::int16_t(1 + i);
    }
    // The fixed seed repeats the same numbers in each run. The order of the draws matters too: one
    // more call of rng shifts all entities after it.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> x(0, 10000), y(0, 6000), small(1, 40), angle(0, 360);
    // This reference is held through the whole loop, so nothing in the loop may add a block to the
    // document.
    auto &block = doc.blocks[std::size_t(doc.modelSpace())];
    block.entities.reserve(std::size_t(count));
    std::uint64_t handle = 0x100;
    for (int i = 0; i < count; ++i) {
        Entity e;
        e.handle = handle++;
        e.layer = 1 + i % 8;
        const double px = x(rng), py = y(rng);
        // Of every 20 entities 10 are lines, 4 polylines, 3 circles, 2 arcs and 1 a text; 100,000
        // entities thus hold 50,000 lines and 5,000 texts.
        const int kind = i % 20;
        if (kind < 10) {
            e.type = EntityType::Line;
            e.v[0] = px; e.v[1] = py; e.v[3] = px + small(rng); e.v[4] = py + small(rng);
        } else if (kind < 14) {
            e.type = EntityType::LwPolyline;
            e.flags = EntityFlag::Closed;
            const double s = small(rng);
            // Four values for each corner of a square with side s. The 0.4 at the second corner
            // bends the side from there to the third, which gives the polyline its arc.
            const std::vector<double> pool = {px, py, 0, 0, px + s, py, 0, 0.4, px + s, py + s, 0, 0, px, py + s, 0, 0};
            // Must be read before the insert below, while the pool's size is still the index of
            // this polyline's first value. Each polyline begins 16 values after the one before.
            e.poolBegin = std::uint32_t(block.pool.size());
            e.poolCount = std::uint32_t(pool.size());
            block.pool.insert(block.pool.end(), pool.begin(), pool.end());
        } else if (kind < 17) {
            e.type = EntityType::Circle;
            e.v[0] = px; e.v[1] = py; e.v[3] = small(rng) / 2;
        } else if (kind < 19) {
            e.type = EntityType::Arc;
            // The two angles are drawn independently, so the second can be smaller than the first
            // and the arc then passes through 0 degrees.
            e.v[0] = px; e.v[1] = py; e.v[3] = small(rng) / 2; e.v[4] = angle(rng); e.v[5] = angle(rng);
        } else {
            e.type = EntityType::Text;
            e.v[0] = px; e.v[1] = py; e.v[6] = 2.5; e.v[8] = 1;
            e.text = doc.addString(QStringLiteral("Teil %1").arg(i));
        }
        block.entities.push_back(e);
    }
    // The counter now stands one past the last handle used, so the seed is free: 100,000 entities
    // from 0x100 on give "187a0".
    doc.setHeaderValue(QStringLiteral("HANDSEED"), QString::number(qulonglong(handle), 16));
    doc.touch();
    return doc;
}

// The floor of reading: split every line pair, parse the group code, keep a checksum.
std::size_t scan(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = f.size();
    // Mapping the file spares a copy into a buffer, which keeps the floor close to the bare cost
    // of walking over the bytes.
    const uchar *map = f.map(0, size);
    std::string_view data(reinterpret_cast<const char *>(map), std::size_t(size));
    std::size_t pos = 0, pairs = 0, sum = 0;
    while (pos < data.size()) {
        std::size_t nl = data.find('\n', pos);
        // A last line without a line feed ends the scan, and a pair it belongs to is not counted.
        if (nl == std::string_view::npos)
            break;
        int code = 0;
        // Only digits count, so the padding and a carriage return drop out: "  10" followed by a
        // carriage return gives 10. A minus sign is skipped as well, which touches nothing but the
        // checksum.
        for (std::size_t i = pos; i < nl; ++i)
            if (data[i] >= '0' && data[i] <= '9')
                code = code * 10 + (data[i] - '0');
        pos = nl + 1;
        nl = data.find('\n', pos);
        if (nl == std::string_view::npos)
            break;
        sum += std::size_t(code) + (nl - pos);
        pos = nl + 1;
        ++pairs;
    }
    f.unmap(const_cast<uchar *>(map));
    // The result depends on both the pairs and the checksum, so the compiler cannot drop the
    // parsing as unused work.
    return pairs + (sum & 1);
}

// Takes the fastest run, the one least disturbed by other work on the machine. The clock runs
// until f returns, so the destruction of f's own locals is part of the time.
template <typename F>
double best(int repeat, F &&f)
{
    double b = 1e300;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        b = std::min(b, ms(t));
    }
    return b;
}

// Python takes the time itself around readfile, so starting the interpreter and importing ezdxf
// are left out. The result is -1 when Python cannot be started, the script fails, or 30 minutes
// pass.
double ezdxfMs(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, time, ezdxf\nt = time.perf_counter()\nezdxf.readfile(sys.argv[1])\n"
                            "print((time.perf_counter() - t) * 1000)"),
             path});
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitCode() != 0)
        return -1;
    return p.readAllStandardOutput().trimmed().toDouble();
}

// The renderer's flattened segments of the whole drawing, in one array.
std::vector<double> flatSegments(const DisplayList &list)
{
    std::vector<double> seg;
    for (const Run &r : list.runs) {
        const double *p = list.points.data() + std::size_t(r.begin) * 2;
        // A run that is not open gets one more step to lead back to its start. With 4 points n is
        // 5, and at k = 4 the index j wraps to 0, giving the segment from point 3 to point 0. With
        // 2 points that step would only draw the same line again, so it is left out.
        const std::uint32_t n = r.count + (r.kind != Run::Open && r.count > 2 ? 1 : 0);
        for (std::uint32_t k = 1; k < n; ++k) {
            const std::uint32_t j = k == r.count ? 0 : k;
            seg.insert(seg.end(), {p[2 * k - 2], p[2 * k - 1], p[2 * j], p[2 * j + 1]});
        }
    }
    return seg;
}

double floorDraw(const std::vector<double> &seg, const Viewport &vp, QImage &img)
{
    QElapsedTimer t;
    t.start();
    QPainter p(&img);
    p.fillRect(img.rect(), Qt::black);
    const double s = vp.scale();
    // These offsets put the viewport's centre in the middle of the image; y is subtracted below
    // because image rows count downwards. With 1600 x 1000 pixels, centre (5000, 3000) and scale
    // 0.16, bx is 0 and by is 980, so the centre lands on (800, 500).
    const double bx = vp.size().width() / 2 - vp.center().x() * s;
    const double by = vp.size().height() / 2 + vp.center().y() * s;
    QVector<QLineF> lines;
    lines.reserve(qsizetype(seg.size() / 4));
    for (std::size_t i = 0; i < seg.size(); i += 4)
        lines.push_back(QLineF(seg[i] * s + bx, by - seg[i + 1] * s, seg[i + 2] * s + bx, by - seg[i + 3] * s));
    // Width 0 is Qt's cosmetic pen, one pixel wide at any scale.
    p.setPen(QPen(Qt::white, 0));
    p.drawLines(lines);
    // Ends the painter before the clock is read, so that whatever it still has to finish is in the
    // time.
    p.end();
    return ms(t);
}

} // namespace

// Runs three independent parts in turn: reading for each size, redraws of the 100,000-entity
// drawing, and the DWG converter. The first two share the DXF files in one folder. An option that
// needs a value is ignored when it comes last, and so is an unknown one.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QList<int> sizes = {10000, 100000, 1000000};
    int repeat = 3;
    bool ezdxf = true;
    QString folder; // keeps the generated drawings when given
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--sizes") && i + 1 < argc) {
            sizes.clear();
            for (const QString &s : QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(',')))
                sizes << s.toInt();
        } else if (a == QLatin1String("--repeat") && i + 1 < argc) {
            repeat = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        } else if (a == QLatin1String("--no-ezdxf")) {
            ezdxf = false;
        } else if (a == QLatin1String("--folder") && i + 1 < argc) {
            folder = QString::fromLocal8Bit(argv[++i]);
        }
    }
    QTemporaryDir temporary;
    const QDir dir(folder.isEmpty() ? temporary.path() : folder);
    std::printf("%-10s %12s %12s %8s %12s %8s %10s %10s %6s\n", "entities", "file MB", "scanner ms", "", "reader ms",
                "x scan", "ezdxf ms", "x faster", "mem x");
    for (int n : sizes) {
        const QString path = dir.filePath(QStringLiteral("bench-%1.dxf").arg(n));
        // A file already in the folder is taken as it is. After a change to generate, a folder
        // given with --folder has to be emptied, or the old drawings are measured.
        if (!QFile::exists(path)) {
            const Document doc = generate(n);
            QString error;
            if (!writeDxfFile(doc, path, WriteOptions{}, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
        const double fileMb = double(QFile(path).size()) / (1 << 20);
        // Writes to a volatile variable must take place, so the scans cannot be optimised away.
        volatile std::size_t sink = 0;
        const double scanMs = best(repeat, [&] { sink = sink + scan(path); });
        long memKb = 0;
        const double readMs = best(repeat, [&] {
            const long before = residentKb();
            Document doc;
            const ReadResult r = readDxfFile(path, doc);
            if (!r.ok)
                std::fprintf(stderr, "%s\n", qPrintable(r.error));
            // Taken while doc is still alive. The largest growth counts because later runs may
            // reuse memory the allocator kept from earlier ones: growths of 300 MB and then 5 MB
            // are reported as 300.
            memKb = std::max(memKb, residentKb() - before);
        });
        // Run once only, unlike the reader and the scanner; -1 marks it as skipped or failed, and
        // the speed ratio is then printed as 0.
        const double ezMs = ezdxf ? ezdxfMs(path) : -1;
        std::printf("%-10d %12.1f %12.1f %8s %12.1f %8.2f %10.0f %10.1f %6.2f\n", n, fileMb, scanMs, "", readMs,
                    readMs / scanMs, ezMs, ezMs > 0 ? ezMs / readMs : 0.0, double(memKb) / 1024 / fileMb);
    }

    // Redraws of the 100,000-entity drawing.
    {
        const QString path = dir.filePath(QStringLiteral("bench-100000.dxf"));
        // Missing when --sizes leaves out 100000, so the drawing is made here in that case.
        if (!QFile::exists(path)) {
            QString error;
            writeDxfFile(generate(100000), path, WriteOptions{}, &error);
        }
        Document doc;
        readDxfFile(path, doc);
        QImage img(1600, 1000, QImage::Format_RGB32);
        Viewport vp;
        vp.setSize(QSizeF(1600, 1000));
        Renderer r;
        RenderOptions o;
        QElapsedTimer t;
        t.start();
        // The list comes first because the view is fitted to its extents. It is read again further
        // down, so r and doc must stay unchanged until the end of this block.
        const DisplayList &list = r.displayList(doc, doc.modelSpace(), vp.rotation());
        vp.fit(list.extents(), 0);
        {
            // The painter has its own scope so that it is finished before the first time is taken.
            QPainter p(&img);
            r.draw(doc, doc.modelSpace(), p, vp, o);
        }
        const double first = ms(t);
        const double full = best(repeat, [&] {
            QPainter p(&img);
            r.draw(doc, doc.modelSpace(), p, vp, o);
        });
        // Read before the window redraws below, which replace this count.
        const std::size_t fullItems = r.lastItemsDrawn();
        const std::vector<double> seg = flatSegments(list);
        // floorDraw returns its own time, so the minimum is kept here without best, which would
        // also count the freeing of the line array.
        double floorFull = 1e300;
        for (int i = 0; i < repeat; ++i)
            floorFull = std::min(floorFull, floorDraw(seg, vp, img));
        // A window of 1 % of the area (a tenth of width and height) in the middle.
        Viewport zoomed = vp;
        const QRectF e = list.extents();
        // A twentieth on each side of the centre makes a tenth of the width: extents from 0 to
        // 10,000 give 4,500 to 5,500. A tenth of the height as well makes 1 % of the area.
        zoomed.fit(QRectF(e.center().x() - e.width() / 20, e.center().y() - e.height() / 20, e.width() / 10,
                          e.height() / 10),
                   0);
        const double zoom = best(repeat, [&] {
            QPainter p(&img);
            r.draw(doc, doc.modelSpace(), p, zoomed, o);
        });
        const std::size_t zoomItems = r.lastItemsDrawn();
        double floorZoom = 1e300;
        // The floor still goes through all segments of the drawing, also those outside the window;
        // it does no selection of its own.
        for (int i = 0; i < repeat; ++i)
            floorZoom = std::min(floorZoom, floorDraw(seg, zoomed, img));
        std::printf("\nredraw of 100,000 entities at 1600 x 1000 (%zu segments)\n", seg.size() / 4);
        std::printf("  first full redraw (display list built) %9.1f ms\n", first);
        std::printf("  full redraw                            %9.1f ms   floor %9.1f ms   x %.2f   items %zu\n", full,
                    floorFull, full / floorFull, fullItems);
        std::printf("  1 %% window redraw                      %9.1f ms   floor %9.1f ms   x %.2f   items %zu\n", zoom,
                    floorZoom, zoom / floorZoom, zoomItems);
    }

    // The DWG converter (one process per file, cache off).
    std::printf("\nDWG converter (node, one process per file)\n");
    for (const char *name : {"sample_2000.dwg", "2018_Leader.dwg"}) {
        const QString dwg = QStringLiteral(ZALKOR_SOURCE_TREE "/tests/platform/drawing/fixtures/") + QLatin1String(name);
        DwgConverter conv;
        double b = 1e300;
        for (int i = 0; i < repeat; ++i) {
            // A new, empty folder for each run, so no run can be answered from the cache of the
            // one before.
            QTemporaryDir cache;
            conv.setCacheFolder(cache.path());
            QElapsedTimer t;
            t.start();
            const ConvertResult c = conv.toDxf(dwg);
            if (!c.ok) {
                std::printf("  %-18s %s\n", name, qPrintable(c.error));
                break;
            }
            b = std::min(b, ms(t));
        }
        // The folders of the loop were deleted with their QTemporaryDir, so the converter needs a
        // new one. The first call fills it without being timed, and the second measures the answer
        // from the cache.
        QTemporaryDir cache;
        conv.setCacheFolder(cache.path());
        conv.toDxf(dwg);
        QElapsedTimer t;
        t.start();
        conv.toDxf(dwg);
        std::printf("  %-18s %8.1f ms   again from the cache %6.2f ms\n", name, b, ms(t));
    }
    return 0;
}
