#pragma once
// A mask definition file (.dbm) held in memory: Windows profile text whose
// section and key names are matched without regard to case. The file is read
// once; the program never writes it. A file with a UTF-8 byte-order mark or
// valid UTF-8 bytes is read as UTF-8, any other as Windows-1252.
//
// The typed readers follow the value types of mask files: integers are
// decimal or hexadecimal ("$1F", "0x1F"), Booleans are integers (0 false,
// anything else true), colours are names or numbers (MaskColor), font styles
// are the letters B, I, U and S. Text that is no value of the type gives the
// default.

#include "masks/definition/MaskColor.h"
#include "platform/ini/FontStyle.h"
#include "platform/ini/IniFile.h"

#include <QString>
#include <QStringList>

namespace zk::masks {

class DbmFile
{
public:
    DbmFile() = default;

    // Reads the file; false when it is missing or cannot be read.
    bool load(const QString &path);
    // Takes the content from memory (tests; the mask path stays as given).
    void loadFromBytes(QByteArrayView bytes, const QString &path = QString());

    QString fileName() const { return m_fileName; }

    bool hasSection(const QString &section) const { return m_ini.sectionExists(section); }
    bool hasKey(const QString &section, const QString &key) const { return m_ini.valueExists(section, key); }

    QString text(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    int integer(const QString &section, const QString &key, int defaultValue) const;
    bool boolean(const QString &section, const QString &key, bool defaultValue) const;
    MaskColor color(const QString &section, const QString &key, const QString &defaultText) const;
    zk::ini::FontStyle fontStyle(const QString &section, const QString &key) const;

    // Every line of the first section of that name, trimmed, without empty
    // lines and comment lines (";"); a line holding "=" is kept whole.
    QStringList sectionLines(const QString &section) const;

    const zk::ini::IniFile &ini() const { return m_ini; }

private:
    void parseLines(const QString &text);

    QString m_fileName;
    zk::ini::IniFile m_ini;
    QList<QPair<QString, QStringList>> m_rawSections; // folded name, lines
};

} // namespace zk::masks
