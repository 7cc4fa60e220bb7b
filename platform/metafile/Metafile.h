#pragma once
// A Windows metafile as a vector picture. The file is handed to `wmf2svg`
// (an argument list, never a shell) in the user's private temporary folder;
// the SVG it writes is drawn by QSvgRenderer. Safe to use from any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;

namespace zk::metafile {

class Metafile
{
public:
    Metafile() = default;

    // Reads and converts the file; isNull() and error() tell when it failed.
    static Metafile load(const QString &path);
    // The same from SVG text (a picture already converted).
    static Metafile fromSvg(const QByteArray &svg);

    bool isNull() const { return !m_renderer; }
    QString error() const { return m_error; }
    // The picture's own size in pixels (96 per inch).
    QSize size() const { return m_size; }
    QByteArray svg() const { return m_svg; }

    // Stretched into the rectangle.
    void paint(QPainter &painter, const QRectF &target) const;
    // A picture of the given size, on white.
    QImage toImage(QSize size) const;

private:
    std::shared_ptr<QSvgRenderer> m_renderer;
    QByteArray m_svg;
    QSize m_size;
    QString m_error;
};

// The program that converts; tests may point it elsewhere.
void setConverter(const QString &program);
QString converter();

} // namespace zk::metafile
