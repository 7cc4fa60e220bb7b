/*
 * Fills configured texts, such as command lines, presets and paths, with record values and file
 * details. ReplaceFieldMarked puts in the field references first, then Placeholders replaces the %
 * codes; MarkedText carries along which characters came from outside. The second step skips marked
 * characters, so a record value that looks like a code stays data. BuildCommand runs both steps,
 * TablePreset leaves the second to its caller, and PathFromMarked checks a path by the same marks.
 */
#include "core/placeholders/Placeholders.h"

#include "platform/fs/SpecialFolders.h"
#include "core/placeholders/RecordContext.h"

#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/ValueList.h"
#include "platform/shell/CommandLine.h"

// ---------------------------------------------------------------- MarkedText

void MarkedText::appendConfigured(QStringView part)
{
    // Text and marks grow by the same count, because the other methods index both with one
    // position.
    m_text += part;
    m_value.insert(m_value.size(), part.size(), false);
}

void MarkedText::appendValue(QStringView part)
{
    m_text += part;
    m_value.insert(m_value.size(), part.size(), true);
}

// A negative or too long length means the rest; a start at or past the end copies nothing. The
// marks travel with the characters, so replaceCodes keeps their origin.
void MarkedText::append(const MarkedText &other, qsizetype from, qsizetype length)
{
    if (length < 0 || from + length > other.size())
        length = other.size() - from;
    if (length <= 0)
        return;
    m_text += QStringView(other.m_text).mid(from, length);
    m_value += other.m_value.mid(from, length);
}

// Positions past the end are ignored. An empty range counts as configured, so PathFromMarked lets
// empty components pass, as in a leading or doubled separator.
bool MarkedText::isConfigured(qsizetype from, qsizetype length) const
{
    for (qsizetype i = from; i < from + length && i < size(); ++i) {
        if (m_value.at(i))
            return false;
    }
    return true;
}

// One outside character within the code is enough to refuse it: a configured "%" followed by a
// value "TEMP" is no match.
bool MarkedText::configuredMatch(qsizetype index, QStringView code) const
{
    if (index < 0 || index + code.size() > size())
        return false;
    if (QStringView(m_text).mid(index, code.size()).compare(code, Qt::CaseInsensitive) != 0)
        return false;
    return isConfigured(index, code.size());
}

// A hit that contains outside characters is passed over by one position, not by the length of the
// code, so an overlapping configured hit is still found.
qsizetype MarkedText::indexOfConfigured(QStringView code, qsizetype from) const
{
    for (qsizetype i = m_text.indexOf(code, from, Qt::CaseInsensitive); i >= 0;
         i = m_text.indexOf(code, i + 1, Qt::CaseInsensitive)) {
        if (isConfigured(i, code.size()))
            return i;
    }
    return -1;
}

// Walks the source once and builds a new text. At "%FILENAME" the first matching code wins and i
// moves on by its 9 characters; the value goes to the result, which is not searched. Codes must
// start with "%", since no other character is tested, and must not be empty, or i would stand
// still.
MarkedText MarkedText::replaceCodes(const QStringList &codes, const std::function<QString(int)> &valueOf) const
{
    MarkedText result;
    qsizetype i = 0;
    while (i < size()) {
        int found = -1;
        if (m_text.at(i) == u'%' && isConfigured(i)) {
            for (int n = 0; n < codes.size(); ++n) {
                if (configuredMatch(i, codes.at(n))) {
                    found = n;
                    break;
                }
            }
        }
        if (found < 0) {
            result.append(*this, i, 1);
            ++i;
            continue;
        }
        result.appendValue(valueOf(found));
        i += codes.at(found).size();
    }
    return result;
}

// -------------------------------------------------------------- ReplaceField

bool ScanFieldReferences(QStringView text, const std::function<void(QStringView)> &plain,
                         const std::function<bool(const QString &name, QStringView whole)> &reference)
{
    // For "a<b>c<d" plain gets "a", reference gets "b" and "<b>", and the last "<" finds no ">",
    // so the loop ends and the tail "c<d" goes out as plain text.
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'<', pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'>', open + 1);
        if (close < 0)
            break;
        plain(text.mid(pos, open - pos));
        if (!reference(text.mid(open + 1, close - open - 1).toString(), text.mid(open, close - open + 1)))
            return false;
        pos = close + 1;
    }
    plain(text.mid(pos));
    return true;
}

MarkedText ReplaceFieldMarked(const QString &Feld, const FieldSource *dataset, const RecordContext *context)
{
    MarkedText result;
    ScanFieldReferences(
        Feld, [&result](QStringView piece) { result.appendConfigured(piece); },
        [&](const QString &name, QStringView whole) {
            // The first colon parts table from field: "T:a:b" asks the related record of T for
            // "a:b". Without context, record or field, the reference disappears.
            const qsizetype colon = name.indexOf(u':');
            if (colon >= 0) {
                const FieldSource *related = context ? context->relatedRecord(name.left(colon)) : nullptr;
                const std::optional<QString> value = related ? related->fieldText(name.mid(colon + 1)) : std::nullopt;
                result.appendValue(value.value_or(QString()));
            } else {
                const std::optional<QString> value = dataset ? dataset->fieldText(name) : std::nullopt;
                // An unfilled reference goes back as configured text, so % codes inside its
                // brackets can still be expanded later.
                if (value && !value->isEmpty())
                    result.appendValue(*value);
                else
                    result.appendConfigured(whole);
            }
            return true;
        });
    return result;
}

QString ReplaceField(const QString &Feld, const FieldSource *dataset, const RecordContext *context)
{
    return ReplaceFieldMarked(Feld, dataset, context).text();
}

void FillString(const QString &Value, QStringList &Liste)
{
    Liste = zk::ini::splitList(Value);
}

// ------------------------------------------------------------- file names

namespace {

qsizetype lastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

// The dot must lie behind the last separator, here and in FileExtension: "v1.2/plan" has no
// extension and stays whole.
QString withoutTableExtension(const QString &table)
{
    const qsizetype sep = lastSeparator(table);
    const qsizetype dot = table.lastIndexOf(u'.');
    return dot > sep ? table.left(dot) : table;
}

} // namespace

QString FileBaseName(const QString &file)
{
    const QString name = file.mid(lastSeparator(file) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.left(dot) : name;
}

QString FileFolder(const QString &file)
{
    return file.left(lastSeparator(file) + 1);
}

QString FileExtension(const QString &file)
{
    const qsizetype sep = lastSeparator(file);
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot > sep ? file.mid(dot) : QString();
}

// With the share "//srv/cad" mapped to "/mnt/cad", "/mnt/cad/x/a.dwg" becomes "\\srv\cad\x\a.dwg".
// Windows paths are made local first, so both kinds are compared with the same folders.
QString UncPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    const QString local = zk::fs::PathMap::isWindowsPath(path) ? zk::fs::pathMap().toLocal(path) : path;
    const zk::fs::PathMap::Entry *best = nullptr;
    const QList<zk::fs::PathMap::Entry> entries = zk::fs::pathMap().entries();
    for (const zk::fs::PathMap::Entry &e : entries) {
        if (!e.windowsPrefix.startsWith(QLatin1String("//")))
            continue;
        const QString &folder = e.localFolder;
        // The slash test keeps "/mnt/cad2/a.dwg" from counting as a file below "/mnt/cad".
        const bool inside = local == folder
            || (local.startsWith(folder)
                && (folder.endsWith(u'/') || local.at(folder.size()) == u'/'));
        if (inside && (!best || folder.size() > best->localFolder.size()))
            best = &e;
    }
    if (!best)
        return path;
    // For a share mapped to "/" the path keeps its leading slash, which is the separator after the
    // prefix.
    QString rest = best->localFolder == QLatin1String("/") ? local : local.mid(best->localFolder.size());
    QString result = best->windowsPrefix + rest;
    result.replace(u'/', u'\\');
    return result;
}

// ------------------------------------------------------------- Placeholders

namespace {

// The values are positions in Placeholders::Names, so both must change together. The order also
// decides in valueOf which codes can take the link file.
enum PlaceholderIndex {
    PhFileName,
    PhOne,
    PhUncFile,
    PhFile,
    PhLink,
    PhTemp,
    PhTableName,
    PhUncCadPath,
    PhCadPath,
    PhUncDir,
    PhDir,
    PhExt,
    PhLastSearch,
};

} // namespace

const QStringList Placeholders::Names = {
    QStringLiteral("%FILENAME"),  QStringLiteral("%1"),         QStringLiteral("%UNCFILE"),
    QStringLiteral("%FILE"),      QStringLiteral("%LINK"),      QStringLiteral("%TEMP"),
    QStringLiteral("%TABLENAME"), QStringLiteral("%UNCCADPATH"), QStringLiteral("%CADPATH"),
    QStringLiteral("%UNCDIR"),    QStringLiteral("%DIR"),       QStringLiteral("%EXT"),
    QStringLiteral("%LASTSEARCH"),
};

Placeholders::Placeholders(RecordContext *context, const QString &file)
    : m_context(context)
    , m_file(file)
{
}

// m_link stays unset until first asked for. An empty result is stored too, so without a mask or
// after a failed write nothing is tried again for this object.
QString Placeholders::linkFile()
{
    if (!m_link) {
        const bool mask = m_context && m_context->hasActiveMask();
        m_link = mask ? m_context->writeLinkFile() : QString();
    }
    return *m_link;
}

QString Placeholders::valueOf(int index, bool useLink)
{
    // %FILENAME, %1, %UNCFILE and %FILE come before %LINK and keep the given file; %UNCDIR, %DIR
    // and %EXT come after it and describe the link file.
    const QString file = useLink && index > PhLink ? linkFile() : m_file;
    const bool mask = m_context && m_context->hasActiveMask();
    switch (index) {
    case PhFileName:
        return FileBaseName(file);
    case PhOne:
    case PhFile:
        return file;
    case PhUncFile:
        return UncPath(file);
    case PhLink:
        return linkFile();
    case PhTemp:
        return GetTempDir();
    case PhTableName:
        return mask ? withoutTableExtension(m_context->tableName()) : QString();
    case PhUncCadPath:
        return mask ? UncPath(m_context->cadFolder()) : QString();
    case PhCadPath:
        return mask ? m_context->cadFolder() : QString();
    case PhUncDir: {
        const QString folder = FileFolder(file);
        // Returned early, or the step below would turn an empty folder into a lone backslash.
        if (folder.isEmpty())
            return folder;
        QString unc = UncPath(folder);
        if (!unc.endsWith(u'\\') && !unc.endsWith(u'/'))
            unc += u'\\';
        return unc;
    }
    case PhDir:
        return FileFolder(file);
    case PhExt:
        return FileExtension(file);
    case PhLastSearch:
        return m_context ? m_context->lastSearch() : QString();
    }
    return QString();
}

MarkedText Placeholders::expand(const MarkedText &text)
{
    if (text.indexOfConfigured(u"%") < 0)
        return text;
    // Decided for the whole text before replacing, so in "%DIR %LINK" the folder is already that
    // of the link file.
    const bool useLink = text.indexOfConfigured(Names.at(PhLink)) >= 0;
    return text.replaceCodes(Names, [&](int found) { return valueOf(found, useLink); });
}

QString Placeholders::expand(const QString &text)
{
    return expand(MarkedText(text)).text();
}

QString Parameter(const QString &DDECommando, const QString &Datei, RecordContext *context)
{
    return Placeholders(context, Datei).expand(DDECommando);
}

// With "plans/", the value "7" and ".dwg", the component "7.dwg" is checked as a whole, while a
// value "a/b" fails at its slash.
std::optional<QString> PathFromMarked(const MarkedText &text)
{
    const QString &path = text.text();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        const bool end = i == path.size();
        if (!end && path.at(i) != u'/' && path.at(i) != u'\\')
            continue;
        if (!end && !text.isConfigured(i))
            return std::nullopt;
        const QString component = path.mid(start, i - start);
        if (component == QLatin1String(".."))
            return std::nullopt;
        if (!text.isConfigured(start, i - start) && !zk::fs::isSafeFileNameComponent(component))
            return std::nullopt;
        start = i + 1;
    }
    return path;
}

// The template "view %1" with the file "C:\my plans\a.dwg" gives two elements, as the split comes
// before the values. An element whose values are empty stays as an empty argument. %LINK affects
// the codes of its own element, while the shared object keeps the link file to one write.
QStringList BuildCommand(const QString &commandTemplate, const QString &file, RecordContext *context,
                         const FieldSource *record)
{
    const QStringList parts = zk::shell::splitCommandLine(commandTemplate);
    Placeholders placeholders(context, file);
    QStringList result;
    result.reserve(parts.size());
    for (const QString &part : parts) {
        const MarkedText withFields = record ? ReplaceFieldMarked(part, record, context) : MarkedText(part);
        result.append(placeholders.expand(withFields).text());
    }
    return result;
}

std::optional<QString> TablePreset(const zk::ini::IniFile &settings, const QString &section, const QString &field,
                                   const FieldSource *dataset, const RecordContext *context,
                                   const std::function<QString(const MarkedText &)> &codes)
{
    // "ERROR" as the default tells a missing key from an empty preset.
    const QString value = settings.readString(section, field, QStringLiteral("ERROR")).trimmed();
    if (value == QLatin1String("ERROR"))
        return std::nullopt;
    const MarkedText filled = value.contains(u'<') ? ReplaceFieldMarked(value, dataset, context) : MarkedText(value);
    // The preset as written is tested, not the filled text, so a "%" that came with a field value
    // does not call codes.
    if (value.contains(u'%'))
        return codes(filled);
    return filled.text();
}
