/*
 * Moves whole text files between disk and QString. Reading loads the bytes, decodes them and, for
 * lines, normalizes the breaks before splitting. Writing converts line ends first, then encodes,
 * and both text writers end in writeFileAtomic. Failures are reported by the return value, with
 * the reason in *error if the caller passed one.
 */
#include "platform/text/TextFile.h"

#include <QFile>
#include <QSaveFile>

namespace zk::text {

QString convertLineEnds(QStringView text, LineEnd lineEnd)
{
    const QLatin1String eol = lineEnd == LineEnd::CrLf ? QLatin1String("\r\n") : QLatin1String("\n");
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            // Skips the LF of a CR LF pair so that the pair yields one line end, not two.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += eol;
        } else if (c == u'\n') {
            out += eol;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QString> readTextFile(const QString &path, std::optional<Encoding> encoding,
                                    Encoding *found, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns the bytes it got even when reading fails, so only the error state reveals an
    // incomplete file.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    if (encoding) {
        if (found)
            *found = *encoding;
        return decode(bytes, *encoding);
    }
    return decodeDetected(bytes, found);
}

std::optional<QStringList> readTextLines(const QString &path, std::optional<Encoding> encoding,
                                         Encoding *found, QString *error)
{
    const std::optional<QString> text = readTextFile(path, encoding, found, error);
    if (!text)
        return std::nullopt;
    QString normal = convertLineEnds(*text, LineEnd::Lf);
    if (normal.endsWith(u'\n'))
        normal.chop(1);
    // Tells an empty file from one that holds a single line break: both leave normal empty, but
    // the second has one empty line and split returns it.
    if (normal.isEmpty() && text->isEmpty())
        return QStringList();
    return normal.split(u'\n');
}

bool writeFileAtomic(const QString &path, QByteArrayView bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        if (error)
            *error = file.errorString();
        // Drops the temporary file, so the existing target stays untouched.
        file.cancelWriting();
        return false;
    }
    // The target is replaced only here, and this step can fail although the write succeeded.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeTextFile(const QString &path, QStringView text, Encoding encoding, LineEnd lineEnd,
                   QString *error)
{
    return writeFileAtomic(path, encode(convertLineEnds(text, lineEnd), encoding), error);
}

bool writeTextLines(const QString &path, const QStringList &lines, Encoding encoding,
                    LineEnd lineEnd, QString *error)
{
    const QString eol = lineEnd == LineEnd::CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const QString &line : lines) {
        // Breaks inside an entry are converted too, so such an entry reads back as several lines.
        // An empty list writes no line end at all.
        text += convertLineEnds(line, lineEnd);
        text += eol;
    }
    return writeFileAtomic(path, encode(text, encoding), error);
}

} // namespace zk::text
