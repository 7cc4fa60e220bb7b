// Tellavo's hole-pattern generator on a 20-megapixel picture whose blocks
// all lie below level 210, pitch 3 (about 2.2 million holes): the time to
// the finished DXF and the simulation picture, beside a floor in the same
// run made of one scanLine pass over every pixel, writing as many
// pre-formatted circle records to a file and filling as many 4 x 4 squares
// in a QImage. Also the growth of the peak memory during generation, which
// stays near the two pictures' size because the DXF is streamed.
//
//   zalkor-bench-tellavo [--width 5472] [--height 3648] [--pitch 3] [--repeat 3]

#include "tellavo/pattern/HoleDxf.h"
#include "tellavo/pattern/HoleGenerator.h"
#include "tellavo/pattern/ToolSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zk::tellavo;

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Levels from 0 to 199 in a diagonal pattern, so every band below 200 is used.
QImage makePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int level = (x / 7 + y / 5) % 200;
            line[x] = qRgb((level & 0x03) << 6, (level & 0x1C) << 3, level & 0xE0);
        }
    }
    return image;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("width"), QStringLiteral("picture width"), QStringLiteral("n"), QStringLiteral("5472")});
    parser.addOption({QStringLiteral("height"), QStringLiteral("picture height"), QStringLiteral("n"), QStringLiteral("3648")});
    parser.addOption({QStringLiteral("pitch"), QStringLiteral("pitch in pixels"), QStringLiteral("n"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("runs"), QStringLiteral("n"), QStringLiteral("3")});
    parser.process(app);
    const int width = parser.value(QStringLiteral("width")).toInt();
    const int height = parser.value(QStringLiteral("height")).toInt();
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());

    ToolSettings settings = ToolSettings::standard();
    settings.pixels = parser.value(QStringLiteral("pitch")).toInt();
    const HoleTools tools = std::get<HoleTools>(prepareTools(settings));

    const QImage picture = makePicture(width, height);
    QTemporaryDir dir;
    const QString dxfPath = dir.filePath(QStringLiteral("holes.dxf"));
    const QString floorPath = dir.filePath(QStringLiteral("floor.dxf"));

    std::vector<double> generation, floor;
    quint32 holes = 0;
    qint64 dxfBytes = 0;
    long memoryGrowth = 0;
    for (int run = 0; run < repeat; ++run) {
        const long before = peakKilobytes();
        QElapsedTimer timer;
        timer.start();
        HoleDxf dxf;
        if (auto error = dxf.BeginDxf(dxfPath)) {
            std::fprintf(stderr, "%s\n", qPrintable(*error));
            return 1;
        }
        QImage simulation = makeSimulationPicture(picture.size(), false);
        holes = CreateHoles(picture, tools, dxf, &simulation).holes;
        if (auto error = dxf.finish()) {
            std::fprintf(stderr, "%s\n", qPrintable(*error));
            return 1;
        }
        generation.push_back(timer.nsecsElapsed() / 1e6);
        memoryGrowth = std::max(memoryGrowth, peakKilobytes() - before);
        dxfBytes = QFileInfo(dxfPath).size();

        // The floor: the same amount of plain work.
        timer.restart();
        quint64 sum = 0;
        for (int y = 0; y < picture.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                sum += line[x] & 0xFF;
        }
        QFile file(floorPath);
        file.open(QIODevice::WriteOnly);
        const QByteArray record("CIRCLE\r\n8\r\nCONTOUR\r\n 10\r\n1234.00\r\n 20\r\n1234.00\r\n 30\r\n0.0\r\n 40\r\n1.50\r\n0\r\n");
        QByteArray chunk;
        for (int i = 0; i < 8192; ++i)
            chunk += record;
        for (quint32 written = 0; written < holes; written += 8192)
            file.write(chunk.constData(), record.size() * std::min<qint64>(8192, holes - written));
        file.close();
        QImage squares(picture.size(), QImage::Format_RGB32);
        squares.fill(Qt::white);
        const int columns = std::max(1, (width - 4) / 3);
        for (quint32 i = 0; i < holes; ++i) {
            const int left = int(i % quint32(columns)) * 3;
            const int top = std::min(height - 4, int(i / quint32(columns)) * 3);
            for (int j = 0; j < 4; ++j) {
                auto *line = reinterpret_cast<QRgb *>(squares.scanLine(top + j)) + left;
                std::fill(line, line + 4, qRgb(0, 0, 0));
            }
        }
        floor.push_back(timer.nsecsElapsed() / 1e6);
        if (sum == 42)
            std::printf(" ");
    }

    const double g = median(generation);
    const double f = median(floor);
    std::printf("picture %d x %d (%.1f MP), pitch %d: %u holes, DXF %.1f MB\n", width, height,
                width * double(height) / 1e6, settings.pixels, holes, dxfBytes / 1e6);
    std::printf("generation (DXF + simulation): %.0f ms   floor: %.0f ms   ratio %.2f   (median of %d)\n", g, f,
                g / f, repeat);
    std::printf("peak memory growth during generation: %.0f MB (pictures %.0f MB each)\n", memoryGrowth / 1024.0,
                picture.sizeInBytes() / 1e6);
    return 0;
}
