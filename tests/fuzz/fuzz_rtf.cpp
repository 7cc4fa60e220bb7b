// Memo fields hold RTF written by other programs and other users. Reading
// never crashes or hangs (the reader's budget stops it), and what the writer
// makes of the result reads back to the same text.
#include "FuzzCheck.h"

#include "platform/rtf/Rtf.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Memo fields are text; RTF is 7-bit, anything else arrives as Latin-1 here.
    const QString rtf = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    QString error;
    if (!zk::rtf::readRtf(rtf, &doc, &error))
        return 0;
    const QString written = zk::rtf::writeRtf(doc);
    QTextDocument again;
    FUZZ_CHECK(zk::rtf::readRtf(written, &again, &error));
    FUZZ_CHECK(again.toPlainText() == doc.toPlainText());
    (void)zk::rtf::plainText(rtf, 100);
    return 0;
}
