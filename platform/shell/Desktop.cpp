/*
 * Hands files, addresses and new mails to helper programs of the desktop. Each helper is chosen
 * from the set override, an environment variable or a default, and startHelper() starts it
 * detached after checking that it can be found. Addresses first pass normalizedAddress(), which
 * re-encodes what it accepts and returns an empty text for the rest, so openAddress() and
 * UrlToOpen() share one filter. The overrides are process-wide, so a setter affects later calls
 * from anywhere.
 */
#include "platform/shell/Desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace zk::shell {

namespace {

QString &openerOverride()
{
    static QString program;
    return program;
}

QString &mailerOverride()
{
    static QString program;
    return program;
}

// An environment variable that is set but empty counts as unset.
QString chosen(const QString &set, const char *variable, const char *fallback)
{
    if (!set.isEmpty())
        return set;
    const QString env = qEnvironmentVariable(variable);
    return env.isEmpty() ? QString::fromLatin1(fallback) : env;
}

StartResult failure(int code, const QString &text)
{
    StartResult r;
    r.code = code;
    r.errorString = text;
    return r;
}

StartResult startHelper(const QString &program, const QStringList &arguments)
{
    int code = Started;
    // Whatever the reason the helper cannot be resolved, the caller sees 31; the other codes come
    // from the start itself.
    if (resolveProgram(program, &code).isEmpty())
        return failure(StartNoAssociation, QStringLiteral("%1: no such program").arg(program));
    return startDetached(program, arguments);
}

} // namespace

QString openerProgram()
{
    return chosen(openerOverride(), "ZALKOR_OPENER", "xdg-open");
}

void setOpenerProgram(const QString &program)
{
    openerOverride() = program;
}

QString mailProgram()
{
    return chosen(mailerOverride(), "ZALKOR_MAILER", "xdg-email");
}

void setMailProgram(const QString &program)
{
    mailerOverride() = program;
}

namespace {

bool isOneWord(const QString &text)
{
    for (const QChar c : text) {
        // Format characters such as a zero-width space are invisible but not blanks, so they are
        // tested by category.
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    }
    return true;
}

// One plain mail address: no second address, no header fields hidden in it.
bool isMailAddress(const QString &address)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[^@\\s,;:<>()\\[\\]\"\\\\/?&%=]+@[^@\\s,;:<>()\\[\\]\"\\\\/?&%=]+$"));
    return isOneWord(address) && pattern.match(address).hasMatch();
}

QString normalizedMailto(const QUrl &url)
{
    if (url.hasFragment() || !url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    // Decoded before the check, so a hidden separator is seen: a@b%2Cc@d becomes a@b,c@d and
    // fails.
    const QString to = url.path(QUrl::FullyDecoded);
    if (!isMailAddress(to))
        return {};
    QUrlQuery kept;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        const QString name = key.toLower();
        // One field outside the two refuses the whole address instead of being dropped, and so
        // does a repeat: Subject=x&subject=y fails on the second, as names are compared in lower
        // case.
        if ((name != QLatin1String("subject") && name != QLatin1String("body")) || kept.hasQueryItem(name))
            return {};
        kept.addQueryItem(name, value);
    }
    QUrl result;
    result.setScheme(QStringLiteral("mailto"));
    // The address was decoded above, so it is set as plain text and encoded anew.
    result.setPath(to, QUrl::DecodedMode);
    if (!kept.isEmpty())
        result.setQuery(kept);
    return result.isValid() ? result.toString(QUrl::FullyEncoded) : QString();
}

} // namespace

QString normalizedAddress(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty() || !isOneWord(text))
        return {};
    // StrictMode makes malformed text invalid, where the default mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return normalizedMailto(url);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    // An address such as http:/path names no server.
    if (url.host().isEmpty())
        return {};
    QUrl result = url;
    result.setScheme(scheme);
    return result.toString(QUrl::FullyEncoded);
}

bool isOpenableAddress(const QString &address)
{
    return !normalizedAddress(address).isEmpty();
}

StartResult openDocument(const QString &localPath)
{
    const QFileInfo fi(localPath);
    if (localPath.isEmpty() || !fi.exists())
        return failure(StartFileNotFound, QStringLiteral("%1: file not found").arg(localPath));
    // An absolute path never starts with "-", so the opener cannot read it as an option.
    return startHelper(openerProgram(), {fi.absoluteFilePath()});
}

StartResult openAddress(const QString &address)
{
    const QString normalized = normalizedAddress(address);
    if (normalized.isEmpty())
        return failure(StartNoAssociation, QStringLiteral("%1: only http, https and mailto addresses are opened").arg(address));
    return startHelper(openerProgram(), {normalized});
}

std::optional<QString> UrlToOpen(const QString &Url)
{
    QString url = Url.trimmed();
    if (url.isEmpty())
        return std::nullopt;
    // Only a real mail address becomes "mailto:"; "a@b" inside some other text
    // (a file path, an address with a scheme) stays what it is.
    static const QRegularExpression mail(QStringLiteral("^[^@\\s:/\\\\<>\"]+@[^@\\s:/\\\\<>\"]+\\.[^@\\s:/\\\\<>\".]+$"));
    if (url.contains(QLatin1Char('@')) && mail.match(url).hasMatch())
        url = QStringLiteral("mailto:") + url;
    else if (url.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        url = QStringLiteral("http://") + url;
    // What goes on is the parsed, encoded address, never the text as it stood.
    const QString normalized = normalizedAddress(url);
    if (normalized.isEmpty())
        return std::nullopt;
    return normalized;
}

bool OpenUrl(const QString &Url)
{
    const std::optional<QString> url = UrlToOpen(Url);
    // openAddress() normalises once more, so its rule also holds for callers that skip
    // UrlToOpen().
    return url && openAddress(*url).ok();
}

StartResult sendFilesByMail(const QStringList &localFiles, const QString &subject, const QString &body,
                            const QStringList &recipients, const QStringList &copyRecipients)
{
    QStringList args;
    if (!subject.isEmpty())
        args << QStringLiteral("--subject") << subject;
    if (!body.isEmpty())
        args << QStringLiteral("--body") << body;
    for (const QString &file : localFiles) {
        const QFileInfo fi(file);
        // A folder is refused as well as a missing file, and since this returns before the start,
        // one bad entry means no mail opens at all.
        if (!fi.isFile())
            return failure(StartFileNotFound, QStringLiteral("%1: file not found").arg(file));
        args << QStringLiteral("--attach") << fi.absoluteFilePath();
    }
    for (const QString &cc : copyRecipients) {
        if (!cc.isEmpty() && !cc.startsWith(QLatin1Char('-')))
            args << QStringLiteral("--cc") << cc;
    }
    // Recipients go last as bare arguments without an option name, which is why a leading - could
    // turn one into an option.
    for (const QString &to : recipients) {
        if (!to.isEmpty() && !to.startsWith(QLatin1Char('-')))
            args << to;
    }
    return startHelper(mailProgram(), args);
}

} // namespace zk::shell
