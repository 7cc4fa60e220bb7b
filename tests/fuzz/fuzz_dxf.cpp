// DXF drawings from other programs and users. Whatever the bytes, reading
// ends with a drawing or a German message, never a crash; a drawing read is
// drawn, and written as DXF of release 12 and 2000 it reads back.
#include "FuzzCheck.h"

#include "platform/drawing/Document.h"
#include "platform/drawing/DxfReader.h"
#include "platform/drawing/DxfWriter.h"
#include "platform/drawing/Renderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>

using namespace zk::drawing;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    Document doc;
    const ReadResult r = readDxf(bytes, doc, QStringLiteral("fuzz.dxf"));
    if (!r.ok) {
        FUZZ_CHECK(!r.error.isEmpty());
        return 0;
    }
    QImage img(64, 48, QImage::Format_RGB32);
    QPainter p(&img);
    Renderer renderer;
    Viewport view;
    view.setSize(QSizeF(64, 48));
    for (const Layout &layout : doc.layouts) {
        view.fit(renderer.displayList(doc, layout.block, view.rotation()).extents());
        renderer.draw(doc, layout.block, p, view, RenderOptions{});
    }
    for (const int version : {4, 7}) {
        WriteOptions o;
        o.version = version;
        Document back;
        const ReadResult again = readDxf(writeDxf(doc, o), back, QStringLiteral("again.dxf"));
        FUZZ_CHECK(again.ok);
    }
    return 0;
}
