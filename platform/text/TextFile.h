#pragma once
// Reading and writing whole text files. Files are replaced atomically: a
// failed write leaves the old file as it was.

#include "platform/text/Encoding.h"

#include <QStringList>
#include <optional>

namespace zk::text {

enum class LineEnd {
    CrLf, // Windows
    Lf,
};

// Every line break of the text (CR LF, a lone LF or a lone CR) becomes the
// given line end, as a Windows string list does when it saves itself.
QString convertLineEnds(QStringView text, LineEnd lineEnd = LineEnd::CrLf);

// Reads the whole file. Without an encoding it is detected (detectEncoding);
// the encoding used is stored in *found. A leading UTF-8 byte-order mark is
// never part of the text. Returns nullopt when the file cannot be read (the
// reason in *error).
std::optional<QString> readTextFile(const QString &path,
                                    std::optional<Encoding> encoding = std::nullopt,
                                    Encoding *found = nullptr, QString *error = nullptr);
// The file's lines without their line ends (CR LF, LF or CR); a final line
// break does not add an empty line.
std::optional<QStringList> readTextLines(const QString &path,
                                         std::optional<Encoding> encoding = std::nullopt,
                                         Encoding *found = nullptr, QString *error = nullptr);

// Writes the bytes to the file atomically (QSaveFile). The folder must exist.
[[nodiscard]] bool writeFileAtomic(const QString &path, QByteArrayView bytes, QString *error = nullptr);

// Writes the text with its line breaks made the given line end, in the given
// encoding (by default the form files for outside programs need: Windows-1252
// with CR LF). Characters code page 1252 cannot hold become '?'.
[[nodiscard]] bool writeTextFile(const QString &path, QStringView text,
                   Encoding encoding = Encoding::Windows1252, LineEnd lineEnd = LineEnd::CrLf,
                   QString *error = nullptr);
// Writes every line followed by a line end, as a Windows string list saves.
[[nodiscard]] bool writeTextLines(const QString &path, const QStringList &lines,
                    Encoding encoding = Encoding::Windows1252, LineEnd lineEnd = LineEnd::CrLf,
                    QString *error = nullptr);

} // namespace zk::text
