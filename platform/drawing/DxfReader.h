#pragma once
// Reads ASCII DXF (AutoCAD 2.5 to 2018, AC1002 to AC1032) into a Document.
// The whole file is split into group-code/value pairs in one pass over the
// bytes; numbers are read with std::from_chars. A file that breaks off, holds
// a group code that is no number, or a number that is not finite is refused
// with a German sentence naming the file and the line.

#include <QByteArray>
#include <QString>

namespace zk::drawing {

class Document;

struct ReadResult
{
    bool ok = false;
    QString error; // German, names the file and the line
    explicit operator bool() const { return ok; }
};

// `fileName` only goes into the message.
ReadResult readDxf(const QByteArray &bytes, Document &document, const QString &fileName = {});
ReadResult readDxfFile(const QString &path, Document &document);

// True when the bytes look like a DXF file (a group code 0 and "SECTION" or
// "EOF" within the first lines), so DWG and other files are told apart.
bool looksLikeDxf(const QByteArray &head);

} // namespace zk::drawing
