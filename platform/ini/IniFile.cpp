/*
 * Reads, edits and writes INI files so that untouched lines keep their own bytes unless the
 * encoding is switched. Parsing splits the bytes into sections of lines, and lookups go through
 * two indexes of folded names, one for sections and one for the keys of each section, in which the
 * first occurrence wins. Code that inserts or removes lines or sections must keep these positions
 * in step. Writers change only the memory and set m_modified; save() and saveAs() produce the
 * file. A failed load leaves an empty document that save() will not write over the file.
 */
#include "platform/ini/IniFile.h"

#include "platform/text/German.h"

#include <QFile>
#include <limits>
#include <optional>

namespace zk::ini {

namespace {

// The blanks Windows removes around names and values.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x1A;
}

// The result is a view into the caller's text, so that text must outlive it; code that keeps the
// result copies it with toString().
QStringView trimmed(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

QString fold(QStringView name) { return trimmed(name).toString().toCaseFolded(); }

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool hasLineBreak(QStringView s) { return s.contains(u'\n') || s.contains(u'\r'); }

bool validKey(QStringView key)
{
    // Such a key would not read back as written: "a=b" would be split at its first "=", a leading
    // ";" makes a comment, and a leading "[" can make a header.
    const QStringView k = trimmed(key);
    return !k.isEmpty() && !k.contains(u'=') && !k.startsWith(u';') && !k.startsWith(u'[')
           && !hasLineBreak(k);
}

bool validSection(QStringView section) { return !section.contains(u']') && !hasLineBreak(section); }

// Each line break (CR LF, CR or LF) becomes one blank.
QString oneLine(const QString &value)
{
    if (!hasLineBreak(value))
        return value;
    QString out = text::convertLineEnds(value, LineEnd::Lf);
    out.replace(u'\n', u' ');
    return out;
}

// Reads "[-+]digits", "[-+]$hex" or "[-+]0xhex" as a Delphi string-to-integer
// conversion does.
std::optional<int> toInteger(QStringView s)
{
    // The whole text must be a number. One stray character, as in "12mm", gives no value, and
    // readInteger then returns its default.
    s = trimmed(s);
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.front() == u'-';
        s = s.sliced(1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.sliced(1);
    } else if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        base = 16;
        s = s.sliced(2);
    }
    if (s.isEmpty())
        return std::nullopt;
    qint64 v = 0;
    int digits = 0;
    for (QChar c : s) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        // Only significant digits count towards the limit of eight, so "$0000000012" is still
        // accepted as 18.
        if (d == 0 && v == 0 && digits == 0)
            continue; // leading zeros do not count
        v = v * base + d;
        ++digits;
        // The bound lets 2147483648 pass, because with a minus sign it is the smallest int; the
        // range check at the end refuses it without one. Stopping here also keeps long input from
        // overflowing v.
        if (base == 10 && v > qint64(1) << 31)
            return std::nullopt;
        if (base == 16 && digits > 8)
            return std::nullopt;
    }
    if (base == 16) {
        // Hex digits are taken as a 32-bit pattern, so "$FFFFFFFF" is -1 and "-$1" is -1 too.
        // Negating the unsigned value avoids signed overflow for "$80000000".
        const auto bits = static_cast<quint32>(v);
        const qint32 wrapped = static_cast<qint32>(bits);
        return negative ? qint32(0u - bits) : wrapped;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

} // namespace

// The index holds line positions within this section, so it must be rebuilt whenever lines are
// removed.
void IniFile::Section::reindex()
{
    // From the back, so that the first occurrence of a key wins.
    keys.clear();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].key.isEmpty())
            keys.insert(fold(lines[i].key), i);
    }
}

IniFile::IniFile()
{
    // Section 0 has no header and takes the lines before the first one. It always exists:
    // m_sections.last() relies on that, and eraseSection never removes it.
    m_sections.append(Section());
}

IniFile::IniFile(const QString &path, Encoding fallback)
    : IniFile()
{
    load(path, fallback);
}

bool IniFile::load(const QString &path, Encoding fallback)
{
    m_fileName = path;
    m_error.clear();
    m_loadFailed = false;
    QFile file(path);
    // A missing file is no error. It loads as an empty document, and save() creates it once
    // something has been written.
    if (!file.exists()) {
        loadFromBytes({}, fallback);
        m_existed = false;
        return true;
    }
    m_existed = true;
    QByteArray bytes;
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        bytes = file.readAll();
        // A read that breaks off midway counts as a failure, so a partial file is never parsed as
        // if it were complete.
        ok = file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        // loadFromBytes clears m_loadFailed, so the failure has to be recorded after this call.
        loadFromBytes({}, fallback);
        m_error = file.errorString();
        m_loadFailed = true;
        return false;
    }
    loadFromBytes(bytes, fallback);
    return true;
}

void IniFile::loadFromBytes(QByteArrayView bytes, Encoding fallback)
{
    m_modified = false;
    m_loadFailed = false;
    m_uniformLineEnds = false;
    // Pure ASCII, which includes an empty file, gives no hint of its encoding, so the caller's
    // fallback decides how umlauts written later are stored.
    m_encoding = isAscii(bytes) ? fallback : text::detectEncoding(bytes);
    const qsizetype nl = bytes.indexOf('\n');
    // The first line break sets the style for new lines; without any break it is CR LF.
    m_lineEnd = nl > 0 && bytes[nl - 1] == '\r' ? LineEnd::CrLf
                : nl >= 0                       ? LineEnd::Lf
                                                : LineEnd::CrLf;
    parse(bytes);
}

// Split into lines on the bytes, so that each line can keep its own bytes and
// be read in its own encoding.
void IniFile::parse(QByteArrayView bytes)
{
    m_sections.clear();
    m_sections.append(Section());
    // Left in place, the byte order mark would become part of the first line and hide a "[" there.
    // toBytes() puts it back.
    if (m_encoding != Encoding::Windows1252 && text::hasUtf8Bom(bytes))
        bytes = bytes.sliced(3);
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        Line line;
        if (nl < 0) {
            line.raw = bytes.sliced(start).toByteArray();
            start = bytes.size();
        } else {
            // "a=1" with CR LF is split into raw "a=1" and an eol of both characters. A last line
            // without a break keeps an empty eol, which toBytes() uses to recognise it.
            qsizetype end = nl;
            if (end > start && bytes[end - 1] == '\r')
                --end;
            line.raw = bytes.sliced(start, end - start).toByteArray();
            line.eol = QString::fromLatin1(bytes.sliced(end, nl + 1 - end));
            start = nl + 1;
        }
        // The choice is made line by line, so one badly encoded line in a UTF-8 file is still
        // readable and does not affect the others.
        line.text = m_encoding == Encoding::Windows1252 || !text::isValidUtf8(line.raw)
                        ? text::decodeWindows1252(line.raw)
                        : QString::fromUtf8(line.raw);
        line.unchanged = true;
        const QStringView t = trimmed(line.text);
        if (t.startsWith(u'[')) {
            // The last bracket closes the name, so "[a]b]" is section "a]b". Text behind it is
            // ignored but stays in the header line. Without a closing bracket the line is treated
            // like any other.
            const qsizetype close = t.lastIndexOf(u']');
            if (close > 0) {
                Section s;
                s.name = trimmed(t.sliced(1, close - 1)).toString();
                s.hasHeader = true;
                s.header = line;
                m_sections.append(s);
                continue;
            }
        }
        if (!t.isEmpty() && !t.startsWith(u';')) {
            const qsizetype eq = line.text.indexOf(u'=');
            if (eq >= 0) {
                const QStringView key = trimmed(QStringView(line.text).first(eq));
                if (!key.isEmpty()) {
                    line.key = key.toString();
                    qsizetype vs = eq + 1;
                    while (vs < line.text.size() && isBlank(line.text[vs]))
                        ++vs;
                    // Where the value begins in the line, so that writeString can keep what
                    // precedes it. "Breite =  12" gives 10, and a new value leaves "Breite =  "
                    // untouched.
                    line.valueStart = vs;
                    line.value = trimmed(QStringView(line.text).sliced(eq + 1)).toString();
                }
            }
        }
        // Comments, blank lines and lines without "=" are stored too, with an empty key, so they
        // survive saving.
        m_sections.last().lines.append(line);
    }
    for (Section &s : m_sections)
        s.reindex();
    reindex();
}

void IniFile::reindex()
{
    m_index.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        const Section &s = m_sections[i];
        if (s.hasHeader) {
            const QString f = fold(s.name);
            // A later section of the same name stays in the list and is written back, but lookups
            // by name do not reach it.
            if (!m_index.contains(f))
                m_index.insert(f, i);
        }
    }
}

QByteArray IniFile::toBytes() const
{
    const QByteArray fileEol = m_lineEnd == LineEnd::CrLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    // The mark belongs only at the start of the file, so single lines are encoded as plain UTF-8.
    const Encoding lineEncoding = m_encoding == Encoding::Utf8Bom ? Encoding::Utf8 : m_encoding;
    QByteArray out;
    if (m_encoding == Encoding::Utf8Bom)
        out += QByteArrayLiteral("\xEF\xBB\xBF");
    // Finds the file's final line, since a line without a break may keep that state only at the
    // very end. If "a=1" ended the file and a key was added behind it, "a=1" now gets a break.
    const Line *last = nullptr;
    for (const Section &s : m_sections) {
        if (s.hasHeader)
            last = &s.header;
        if (!s.lines.isEmpty())
            last = &s.lines.last();
    }
    auto put = [&](const Line &line) {
        out += line.unchanged ? line.raw : text::encode(line.text, lineEncoding);
        if (line.generated)
            out += fileEol;
        else if (line.eol.isEmpty())
            out += &line == last ? QByteArray() : fileEol; // the file's end stays as it was
        else
            out += m_uniformLineEnds ? fileEol : line.eol.toLatin1();
    };
    for (const Section &s : m_sections) {
        if (s.hasHeader)
            put(s.header);
        for (const Line &line : s.lines)
            put(line);
    }
    return out;
}

bool IniFile::save()
{
    // Without changes the file is not touched, and the call succeeds even when no file name is
    // set.
    if (!m_modified)
        return true;
    if (m_fileName.isEmpty()) {
        m_error = QStringLiteral("no file name");
        return false;
    }
    if (m_loadFailed) {
        m_error = QStringLiteral("the file could not be read, so it is not overwritten");
        return false;
    }
    QString error;
    // On failure m_modified stays set, so a later save() tries again.
    if (!text::writeFileAtomic(m_fileName, toBytes(), &error)) {
        m_error = error;
        return false;
    }
    m_modified = false;
    m_existed = true;
    return true;
}

bool IniFile::saveAs(const QString &path)
{
    QString error;
    // Unlike save(), this writes without changes and after a failed load as well. Name and flags
    // move to the new path only once the writing has succeeded.
    if (!text::writeFileAtomic(path, toBytes(), &error)) {
        m_error = error;
        return false;
    }
    m_fileName = path;
    m_loadFailed = false;
    m_modified = false;
    m_existed = true;
    return true;
}

void IniFile::setEncoding(Encoding encoding)
{
    if (encoding != m_encoding) {
        m_encoding = encoding;
        m_modified = true;
        // Every line is written anew in the encoding asked for.
        for (Section &s : m_sections) {
            s.header.unchanged = false;
            for (Line &line : s.lines)
                line.unchanged = false;
        }
    }
}

void IniFile::setLineEnd(LineEnd lineEnd)
{
    m_lineEnd = lineEnd;
    // From now on the breaks stored with the lines are ignored. The document counts as modified
    // even if the style is the same, because single lines may have differed from it.
    m_uniformLineEnds = true;
    m_modified = true;
}

// The pointer leads into m_sections and is no longer valid once a section is added or removed.
const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const auto it = m_index.constFind(fold(name));
    return it == m_index.cend() ? nullptr : &m_sections[*it];
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    const auto it = m_index.constFind(fold(name));
    return it == m_index.cend() ? nullptr : &m_sections[*it];
}

const IniFile::Line *IniFile::findLine(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const auto it = s->keys.constFind(fold(key));
    return it == s->keys.cend() ? nullptr : &s->lines[*it];
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const Line *line = findLine(section, key);
    return line ? line->value : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Line *line = findLine(section, key);
    if (!line)
        return defaultValue;
    return toInteger(line->value).value_or(defaultValue);
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any number other than 0 is true. A word such as "true" is not a number and gives the
    // default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString &section, const QString &key, double defaultValue) const
{
    const Line *line = findLine(section, key);
    if (!line)
        return defaultValue;
    return text::parseDecimal(line->value).value_or(defaultValue);
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    const Section *s = findSection(section);
    if (!s)
        return keys;
    for (qsizetype i = 0; i < s->lines.size(); ++i) {
        const Line &l = s->lines[i];
        // Lists a repeated key once, at the line the index points to, which is the one readString
        // uses.
        if (!l.key.isEmpty() && s->keys.value(fold(l.key)) == i)
            keys.append(l.key);
    }
    return keys;
}

QList<QPair<QString, QString>> IniFile::readSectionValues(const QString &section) const
{
    QList<QPair<QString, QString>> values;
    const Section *s = findSection(section);
    if (!s)
        return values;
    for (qsizetype i = 0; i < s->lines.size(); ++i) {
        const Line &l = s->lines[i];
        if (!l.key.isEmpty() && s->keys.value(fold(l.key)) == i)
            values.append({l.key, l.value});
    }
    return values;
}

QStringList IniFile::readSections() const
{
    QStringList names;
    for (qsizetype i = 1; i < m_sections.size(); ++i) {
        // Section 0 is left out by starting at 1, and repeated names are dropped because the index
        // knows only the first.
        if (m_index.value(fold(m_sections[i].name)) == i)
            names.append(m_sections[i].name);
    }
    return names;
}

bool IniFile::sectionExists(const QString &section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findLine(section, key) != nullptr;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &rawValue)
{
    if (!validKey(key) || !validSection(section))
        return false;
    // Reading trims values, so the stored value is trimmed as well; otherwise the comparison below
    // would see a change where none would be read back.
    const QString value = trimmed(oneLine(rawValue)).toString();
    Section *s = findSection(section);
    if (!s) {
        // A blank line between the last section and the new one.
        Section &tail = m_sections.last();
        const Line *lastLine = !tail.lines.isEmpty() ? &tail.lines.last()
                               : tail.hasHeader      ? &tail.header
                                                     : nullptr;
        // Nothing is added when a blank line is already there or the document is still empty, so a
        // new file begins with its header.
        if (lastLine && !trimmed(lastLine->text).isEmpty()) {
            Line blank;
            blank.generated = true;
            tail.lines.append(blank);
        }
        Section fresh;
        fresh.name = trimmed(section).toString();
        fresh.hasHeader = true;
        fresh.header.text = u'[' + fresh.name + u']';
        fresh.header.generated = true;
        // Appending may move the sections in memory, so tail and lastLine must not be used after
        // this, and s is fetched anew.
        m_sections.append(fresh);
        m_index.insert(fold(section), m_sections.size() - 1);
        s = &m_sections.last();
    }
    const auto it = s->keys.constFind(fold(key));
    if (it != s->keys.cend()) {
        Line &line = s->lines[*it];
        // Writing the value already present leaves m_modified alone, so save() does not rewrite
        // the file for it.
        if (line.value == value)
            return true;
        line.text = line.text.left(line.valueStart) + value;
        line.unchanged = false;
        line.value = value;
        m_modified = true;
        return true;
    }
    // A new key goes behind the last key, above trailing blanks and comments: after "a=1", "b=2"
    // and a blank line it is inserted at 2. In a section without keys it comes directly below the
    // header.
    qsizetype at = 0;
    for (qsizetype i = 0; i < s->lines.size(); ++i) {
        if (!s->lines[i].key.isEmpty())
            at = i + 1;
    }
    Line line;
    line.key = trimmed(key).toString();
    line.text = line.key + u'=' + value;
    line.valueStart = line.key.size() + 1;
    line.value = value;
    line.generated = true;
    s->lines.insert(at, line);
    s->keys.insert(fold(key), at); // only non-key lines follow, no index moves
    m_modified = true;
    return true;
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    return writeString(section, key, text::formatFloat(value));
}

void IniFile::eraseSection(const QString &section)
{
    const QString f = fold(section);
    bool erased = false;
    // Goes backwards so that a removal does not shift sections still to be checked. All sections
    // of the name go, or a hidden duplicate would come to light.
    for (qsizetype i = m_sections.size() - 1; i >= 1; --i) {
        if (fold(m_sections[i].name) == f) {
            m_sections.removeAt(i);
            erased = true;
        }
    }
    if (erased) {
        reindex();
        m_modified = true;
    }
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    const QString f = fold(key);
    const qsizetype before = s->lines.size();
    // Repeated keys are removed together, since otherwise the next one would take over as the
    // key's value.
    s->lines.removeIf([&](const Line &l) { return !l.key.isEmpty() && fold(l.key) == f; });
    if (s->lines.size() != before) {
        s->reindex();
        m_modified = true;
    }
}

QStringList IniFile::readList(const QString &section, const QString &countKey,
                              const QString &prefix, const QString &missing) const
{
    QStringList items;
    const Section *s = findSection(section);
    if (!s)
        return items;
    int count = readInteger(section, countKey, 0);
    // Each item needs a line of its own, so a larger count is wrong and could build a huge list.
    // With count 50 and only items 1 and 3 in a short section, the list gets three entries, the
    // second being `missing`. A negative count gives an empty list.
    if (count > s->lines.size()) {
        // Cut a count that cannot be true to the highest item present.
        int highest = 0;
        const QString p = fold(prefix);
        for (const Line &l : s->lines) {
            const QString k = fold(l.key);
            if (!l.key.isEmpty() && k.startsWith(p)) {
                bool ok = false;
                const int n = QStringView(k).sliced(p.size()).toInt(&ok);
                if (ok && n <= count && n > highest)
                    highest = n;
            }
        }
        count = highest;
    }
    for (int i = 1; i <= count; ++i)
        items.append(readString(section, prefix + QString::number(i), missing));
    return items;
}

bool IniFile::writeList(const QString &section, const QString &countKey, const QString &prefix,
                        const QStringList &items)
{
    // Checked before anything is changed, so that no later write is refused and leaves the list
    // half written.
    if (!validKey(countKey) || !validKey(prefix + u'1') || !validSection(section))
        return false;
    // The old count must be read before it is overwritten. When a list shrinks from 5 items to 3,
    // it tells the last loop to delete items 4 and 5.
    const int old = sectionExists(section) ? readInteger(section, countKey, 0) : 0;
    writeInteger(section, countKey, int(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        writeString(section, prefix + QString::number(i + 1), items[i]);
    for (qsizetype i = items.size() + 1; i <= old; ++i)
        deleteKey(section, prefix + QString::number(i));
    return true;
}

QStringList IniFile::numberedSections(const QString &prefix) const
{
    QStringList names;
    // Counting ends at the first gap: with sections 1, 2 and 4 only two names are returned,
    // spelled as in the file.
    for (int i = 1;; ++i) {
        const Section *s = findSection(prefix + QString::number(i));
        if (!s)
            break;
        names.append(s->name);
    }
    return names;
}

} // namespace zk::ini
