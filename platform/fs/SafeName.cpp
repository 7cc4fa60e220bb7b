/*
 * Checks, joins and filters file names that are made from data. The filter removes more characters
 * than the check refuses, among them quotes and angle brackets, yet what it leaves can still fail
 * the check, so free text goes through the filter first and then through safeChildPath.
 */
#include "platform/fs/SafeName.h"

namespace zk::fs {

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool isWindowsInvalid(QChar c)
{
    static const QString invalid = QStringLiteral("/\\:*?\"<>|");
    return isControl(c) || invalid.contains(c);
}

} // namespace

bool isSafeFileNameComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // "C:x" is refused here, but "ab:c" passes, since only a single ASCII letter before the colon
    // makes a drive.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() && name.at(0).unicode() < 0x80)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('*') || c == QLatin1Char('?')
            || isControl(c))
            return false;
    }
    return true;
}

QString safeChildPath(const QString &folder, const QString &name)
{
    if (!isSafeFileNameComponent(name))
        return QString();
    // An empty folder yields the bare name, so only an empty result means refusal.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString stripInvalidFileChars(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!isWindowsInvalid(c))
            result += c;
    }
    return result;
}

} // namespace zk::fs
