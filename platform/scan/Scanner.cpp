#include "platform/scan/Scanner.h"

#include <QByteArray>
#include <QMutex>

#include <sane/sane.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace zk::scan {

namespace {

QMutex g_mutex; // SANE is not reentrant: one call at a time
bool g_initialised = false;

QString statusText(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

bool ensureInitialised(QString *error)
{
    if (g_initialised)
        return true;
    SANE_Int version = 0;
    const SANE_Status status = sane_init(&version, nullptr);
    if (status != SANE_STATUS_GOOD) {
        if (error)
            *error = QStringLiteral("Die Scanner-Schnittstelle kann nicht gestartet werden: %1").arg(statusText(status));
        return false;
    }
    g_initialised = true;
    // The backends stay loaded for the run: sane_exit() would unload them
    // while the memory they keep is still theirs, and scanners close with
    // their devices when the program ends.
    return true;
}

// Closes the device on every way out.
struct Handle
{
    SANE_Handle h = nullptr;
    ~Handle()
    {
        if (h) {
            sane_cancel(h);
            sane_close(h);
        }
    }
};

} // namespace

QString Device::label() const
{
    QString text = (vendor + QLatin1Char(' ') + model).trimmed();
    if (text.isEmpty())
        return name;
    return text + QStringLiteral(" (") + name + QLatin1Char(')');
}

QList<Device> devices(QString *error)
{
    QMutexLocker lock(&g_mutex);
    QList<Device> list;
    if (!ensureInitialised(error))
        return list;
    const SANE_Device **found = nullptr;
    const SANE_Status status = sane_get_devices(&found, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) {
        if (error)
            *error = QStringLiteral("Die Scanner können nicht ermittelt werden: %1").arg(statusText(status));
        return list;
    }
    for (int i = 0; found && found[i]; ++i) {
        list.append({QString::fromLocal8Bit(found[i]->name), QString::fromLocal8Bit(found[i]->vendor),
                     QString::fromLocal8Bit(found[i]->model), QString::fromLocal8Bit(found[i]->type)});
    }
    return list;
}

ScanResult scan(const QString &deviceName, const std::atomic<bool> *cancel)
{
    QMutexLocker lock(&g_mutex);
    ScanResult result;
    if (!ensureInitialised(&result.error))
        return result;
    Handle device;
    SANE_Status status = sane_open(deviceName.toLocal8Bit().constData(), &device.h);
    if (status != SANE_STATUS_GOOD) {
        device.h = nullptr;
        result.error = QStringLiteral("Der Scanner \"%1\" kann nicht geöffnet werden: %2").arg(deviceName, statusText(status));
        return result;
    }

    // Frames of one picture: a single grey or RGB frame, or red, green and
    // blue one after another.
    int width = 0, height = 0;
    std::vector<uchar> grey, red, green, blue, rgb;
    int depth = 8;
    bool colour = false;
    for (;;) {
        status = sane_start(device.h);
        if (status != SANE_STATUS_GOOD) {
            result.error = QStringLiteral("Der Scanner \"%1\" kann nicht starten: %2").arg(deviceName, statusText(status));
            return result;
        }
        SANE_Parameters p;
        status = sane_get_parameters(device.h, &p);
        if (status != SANE_STATUS_GOOD) {
            result.error = statusText(status);
            return result;
        }
        depth = p.depth;
        width = p.pixels_per_line;
        std::vector<uchar> frame;
        frame.reserve(p.lines > 0 ? size_t(p.lines) * size_t(p.bytes_per_line) : 1 << 20);
        std::vector<SANE_Byte> buffer(64 * 1024);
        // A cancel is honoured only once the frame's first data has arrived:
        // right after the start some backends' reader threads are still
        // setting up their buffers, and stopping such a thread there (they
        // are cancelled at any instruction) can leave the allocator locked
        // for good, so the whole program would hang on its next allocation.
        bool dataArrived = false;
        for (;;) {
            if (dataArrived && cancel && cancel->load()) {
                result.cancelled = true;
                return result;
            }
            SANE_Int got = 0;
            status = sane_read(device.h, buffer.data(), SANE_Int(buffer.size()), &got);
            dataArrived = dataArrived || got > 0;
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD) {
                if (status == SANE_STATUS_CANCELLED)
                    result.cancelled = true;
                else
                    result.error = QStringLiteral("Der Scanner \"%1\" meldet: %2").arg(deviceName, statusText(status));
                return result;
            }
            frame.insert(frame.end(), buffer.begin(), buffer.begin() + got);
        }
        const int bpl = p.bytes_per_line;
        height = bpl > 0 ? int(frame.size() / size_t(bpl)) : 0;
        switch (p.format) {
        case SANE_FRAME_GRAY: grey = std::move(frame); break;
        case SANE_FRAME_RGB: rgb = std::move(frame); colour = true; break;
        case SANE_FRAME_RED: red = std::move(frame); colour = true; break;
        case SANE_FRAME_GREEN: green = std::move(frame); colour = true; break;
        case SANE_FRAME_BLUE: blue = std::move(frame); colour = true; break;
        }
        if (p.last_frame)
            break;
    }
    if (width <= 0 || height <= 0) {
        result.error = QStringLiteral("Der Scanner \"%1\" hat kein Bild geliefert.").arg(deviceName);
        return result;
    }

    // One sample of channel data at pixel x of a line (8-bit value).
    auto sampleAt = [depth](const uchar *line, int x, int channels, int channel) -> int {
        if (depth == 1) {
            const int bit = x * channels + channel;
            return (line[bit / 8] & (0x80 >> (bit % 8))) ? 0 : 255; // 1 is black
        }
        if (depth == 16) {
            quint16 v;
            std::memcpy(&v, line + 2 * (x * channels + channel), 2);
            return v >> 8;
        }
        return line[x * channels + channel];
    };
    auto bytesPerLine = [&](int channels) { return depth == 1 ? (width * channels + 7) / 8 : width * channels * (depth / 8); };

    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            if (!colour) {
                r = g = b = sampleAt(grey.data() + size_t(y) * bytesPerLine(1), x, 1, 0);
            } else if (!rgb.empty()) {
                const uchar *line = rgb.data() + size_t(y) * bytesPerLine(3);
                r = sampleAt(line, x, 3, 0);
                g = sampleAt(line, x, 3, 1);
                b = sampleAt(line, x, 3, 2);
            } else {
                const size_t off = size_t(y) * bytesPerLine(1);
                r = red.size() > off ? sampleAt(red.data() + off, x, 1, 0) : 0;
                g = green.size() > off ? sampleAt(green.data() + off, x, 1, 0) : 0;
                b = blue.size() > off ? sampleAt(blue.data() + off, x, 1, 0) : 0;
            }
            out[x] = qRgb(r, g, b);
        }
    }
    result.image = image;
    return result;
}

} // namespace zk::scan
