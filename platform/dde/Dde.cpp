/*
 * Turns a DDE service and topic into one socket path in the private folder, with a readable name
 * when it fits and a hashed one when it does not.
 */
#include "platform/dde/Dde.h"

#include "platform/fs/Folders.h"

#include <QCryptographicHash>
#include <QFile>

namespace zk::dde {

namespace {

// Works on UTF-8 bytes, so one letter can give several escapes: "Ä" is folded to "ä" and becomes
// "%C3%A4".
QString encodeName(const QString &name)
{
    const QByteArray utf8 = name.toLower().toUtf8();
    QString out;
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_')
            out.append(QLatin1Char(c));
        else
            out.append(QLatin1Char('%') + QStringLiteral("%1").arg(u, 2, 16, QLatin1Char('0')).toUpper());
    }
    return out;
}

// sockaddr_un holds 108 bytes, and QLocalServer first binds in a temporary
// folder "<path>.XXXXXX/s" beside the final name before renaming it.
constexpr int kMaxSocketPath = 96;

} // namespace

QString socketPath(const QString &service, const QString &topic)
{
    const QString folder = zk::fs::privateTempFolder(); // ends in "/"
    if (folder.isEmpty())
        return {};
    QString name = QStringLiteral("zalkor-dde-") + encodeName(service) + QLatin1Char('-') + encodeName(topic);
    if (QFile::encodeName(folder + name).size() > kMaxSocketPath) {
        // The zero byte keeps "ab"/"c" apart from "a"/"bc". The hashed name has 35 characters
        // however long the two names are.
        const QByteArray key = service.toLower().toUtf8() + '\0' + topic.toLower().toUtf8();
        name = QStringLiteral("zalkor-dde-")
               + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    }
    return folder + name;
}

} // namespace zk::dde
