/*
 * Turns a metafile on disk into a drawable picture by running an external converter and parsing
 * the SVG it writes. Loading runs through checks, a temporary folder, the process and fromSvg, and
 * blocks the calling thread meanwhile; any failure ends in a null picture with a German message.
 * Copies of a picture share one renderer.
 */
#include "platform/metafile/Metafile.h"

#include "platform/fs/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>

namespace zk::metafile {

namespace {

// Guards g_converter. converter() returns a copy, so the lock is not held while the program runs.
QMutex g_converterMutex;
QString g_converter = QStringLiteral("wmf2svg");

constexpr int kConvertTimeoutMs = 20000;

QString cannotShow(const QString &path, const QString &why)
{
    QString text = QStringLiteral("Die Vektordatei \"%1\" kann nicht angezeigt werden.").arg(QDir::toNativeSeparators(path));
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    return text;
}

} // namespace

void setConverter(const QString &program)
{
    QMutexLocker lock(&g_converterMutex);
    g_converter = program;
}

QString converter()
{
    QMutexLocker lock(&g_converterMutex);
    return g_converter;
}

Metafile Metafile::load(const QString &path)
{
    Metafile result;
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) {
        result.m_error = cannotShow(path, QStringLiteral("Die Datei ist nicht vorhanden oder nicht lesbar."));
        return result;
    }
    QString why;
    const QString base = zk::fs::privateTempFolder(&why);
    if (base.isEmpty()) {
        result.m_error = cannotShow(path, why);
        return result;
    }
    // The folder and the SVG in it are deleted when this object goes out of scope, so the result
    // has to be read into memory before load() returns.
    QTemporaryDir work(QDir(base).filePath(QStringLiteral("wmf-XXXXXX")));
    if (!work.isValid()) {
        result.m_error = cannotShow(path, work.errorString());
        return result;
    }
    const QString out = work.filePath(QStringLiteral("picture.svg"));
    QProcess process;
    process.setProgram(converter());
    process.setArguments({QStringLiteral("-o"), out, path});
    // Merged, so that readAll() below also picks up what the converter wrote to its error output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted()) {
        result.m_error = cannotShow(path, QStringLiteral("Das Programm \"%1\" kann nicht gestartet werden.").arg(converter()));
        return result;
    }
    if (!process.waitForFinished(kConvertTimeoutMs)) {
        // The killed process is waited for, so that it has ended before the QProcess and then the
        // folder are destroyed.
        process.kill();
        process.waitForFinished();
        result.m_error = cannotShow(path, QStringLiteral("Die Umwandlung dauert zu lange."));
        return result;
    }
    QFile svg(out);
    // The file is opened last, only after a normal exit with code 0. The converter's own output
    // becomes the reason shown; if it printed nothing, the message has just its first line.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !svg.open(QIODevice::ReadOnly)) {
        result.m_error = cannotShow(path, QString::fromLocal8Bit(process.readAll()).trimmed());
        return result;
    }
    // This replaces the whole result, so an error text can only be set after it.
    result = fromSvg(svg.readAll());
    if (result.isNull())
        result.m_error = cannotShow(path, {});
    return result;
}

Metafile Metafile::fromSvg(const QByteArray &svg)
{
    Metafile result;
    // The renderer is stored only once it has proved valid, so a null picture never carries SVG
    // data or a size.
    auto renderer = std::make_shared<QSvgRenderer>(svg);
    if (!renderer->isValid())
        return result;
    result.m_svg = svg;
    result.m_size = renderer->defaultSize();
    result.m_renderer = std::move(renderer);
    return result;
}

void Metafile::paint(QPainter &painter, const QRectF &target) const
{
    if (m_renderer)
        m_renderer->render(&painter, target);
}

QImage Metafile::toImage(QSize size) const
{
    if (!m_renderer || size.isEmpty())
        return {};
    // A new QImage has undefined pixels and this format has no alpha, hence the white fill before
    // drawing. The picture is stretched to the full size, whatever its proportions.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    m_renderer->render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace zk::metafile
