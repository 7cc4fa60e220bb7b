#pragma once
// Writes a ZIP archive of deflated entries, each read from a file on disk in
// blocks. UTF-8 names; entries up to 4 GiB (no ZIP64).

#include <QFile>
#include <QString>

namespace zk::zip {

class ZipWriter
{
public:
    // Creates (replaces) the archive file.
    explicit ZipWriter(const QString &archive);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    bool isOpen() const { return m_file.isOpen(); }
    // Adds the file under the entry name; false (and errorString()) on failure.
    bool addFile(const QString &entryName, const QString &path);
    // Writes the central directory and closes the archive.
    bool finish();
    QString errorString() const { return m_error; }

private:
    QFile m_file;
    QByteArray m_central;
    int m_entries = 0;
    QString m_error;
    bool fail(const QString &error);
};

} // namespace zk::zip
