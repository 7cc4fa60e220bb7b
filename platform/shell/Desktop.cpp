#include "platform/shell/Desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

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

bool isOpenableAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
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
    if (!isOpenableAddress(address))
        return failure(StartNoAssociation, QStringLiteral("%1: only http, https and mailto addresses are opened").arg(address));
    return startHelper(openerProgram(), {address.trimmed()});
}

StartResult sendFilesByMail(const QStringList &localFiles, const QString &subject, const QString &body,
                            const QStringList &recipients)
{
    QStringList args;
    if (!subject.isEmpty())
        args << QStringLiteral("--subject") << subject;
    if (!body.isEmpty())
        args << QStringLiteral("--body") << body;
    for (const QString &file : localFiles) {
        const QFileInfo fi(file);
        if (!fi.isFile())
            return failure(StartFileNotFound, QStringLiteral("%1: file not found").arg(file));
        args << QStringLiteral("--attach") << fi.absoluteFilePath();
    }
    for (const QString &to : recipients) {
        if (!to.isEmpty() && !to.startsWith(QLatin1Char('-')))
            args << to;
    }
    return startHelper(mailProgram(), args);
}

} // namespace zk::shell
