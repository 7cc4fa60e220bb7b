/*
 * Reads the bytes of a definition file twice: into an ini object that answers for single values by
 * section and key, and into lists that keep the lines of each section in file order. Both are
 * replaced on every load, so nothing of the previous file remains.
 */
#include "masks/definition/DbmFile.h"

#include "platform/text/Encoding.h"

#include <QFile>

namespace zk::masks {

bool DbmFile::load(const QString &path)
{
    m_fileName = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened leaves the object empty, although m_fileName already names
        // the new path.
        m_ini = zk::ini::IniFile();
        m_rawSections.clear();
        return false;
    }
    loadFromBytes(file.readAll(), path);
    return true;
}

void DbmFile::loadFromBytes(QByteArrayView bytes, const QString &path)
{
    m_fileName = path;
    m_ini = zk::ini::IniFile();
    m_ini.loadFromBytes(bytes, zk::text::Encoding::Windows1252);
    parseLines(zk::text::decodeDetected(bytes));
}

void DbmFile::parseLines(const QString &text)
{
    m_rawSections.clear();
    QStringList *current = nullptr;
    QList<QString> seen;
    const QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                  .replace(u'\r', u'\n')
                                  .split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.contains(u']')) {
            // The last bracket ends the name: "[ Fields ]" gives "fields" and "[a[1]]" gives
            // "a[1]".
            const QString name = line.mid(1, line.lastIndexOf(u']') - 1).trimmed().toCaseFolded();
            if (seen.contains(name)) {
                current = nullptr; // the first section of a name is the one that counts
            } else {
                seen << name;
                m_rawSections.append({name, {}});
                // Points into the list, whose growth may move its elements; it stays valid because
                // it is set anew after every append.
                current = &m_rawSections.last().second;
            }
            continue;
        }
        // Lines before the first section, or in a repeated one, have no list to go to and are
        // dropped.
        if (!current || line.isEmpty() || line.startsWith(u';'))
            continue;
        current->append(line);
    }
}

QString DbmFile::text(const QString &section, const QString &key, const QString &defaultValue) const
{
    return m_ini.readString(section, key, defaultValue);
}

int DbmFile::integer(const QString &section, const QString &key, int defaultValue) const
{
    return m_ini.readInteger(section, key, defaultValue);
}

bool DbmFile::boolean(const QString &section, const QString &key, bool defaultValue) const
{
    return m_ini.readBool(section, key, defaultValue);
}

MaskColor DbmFile::color(const QString &section, const QString &key, const QString &defaultText) const
{
    // The default is used twice: as the text for a missing key and as the fallback given to
    // parseOr().
    return MaskColor::parseOr(m_ini.readString(section, key, defaultText), defaultText);
}

zk::ini::FontStyle DbmFile::fontStyle(const QString &section, const QString &key) const
{
    return zk::ini::parseFontStyle(m_ini.readString(section, key, QString()));
}

QStringList DbmFile::sectionLines(const QString &section) const
{
    // Must fold the name exactly as parseLines() does, or the comparison fails. An unknown section
    // gives the same empty list as one without lines.
    const QString folded = section.trimmed().toCaseFolded();
    for (const auto &s : m_rawSections) {
        if (s.first == folded)
            return s.second;
    }
    return {};
}

} // namespace zk::masks
