/*
 * Turns a data-set link into a small text file and back, and builds the two strings that go with
 * one: the file's path and a WHERE line made of record keys. Reader and writer agree on line order
 * and encoding, but the writer puts out three lines, so the order line of a file written here
 * reads back empty.
 */
#include "records/links/ZkxFile.h"

#include "platform/text/TextFile.h"

#include <QStringList>

namespace zk::links {

std::optional<ZkxLink> readZkx(const QString &path)
{
    const std::optional<QStringList> lines = zk::text::readTextLines(path, zk::text::Encoding::Windows1252);
    if (!lines)
        return std::nullopt;
    ZkxLink link;
    // QStringList::value gives an empty string past the end, so a short file needs no length
    // check.
    link.maskFile = lines->value(0).trimmed();
    link.table = lines->value(1).trimmed();
    link.whereLine = lines->value(2).trimmed();
    link.orderLine = lines->value(3).trimmed();
    return link;
}

bool writeZkx(const QString &path, const ZkxLink &link, QString *error)
{
    return zk::text::writeTextLines(path, {link.maskFile, link.table, link.whereLine}, zk::text::Encoding::Windows1252,
                                    zk::text::LineEnd::CrLf, error);
}

QString zkxFileName(const QString &folder, const QString &table, const QString &indexValue)
{
    QString safe;
    safe.reserve(indexValue.size());
    for (const QChar c : indexValue) {
        // The index value "A/7:b" becomes "A_7_b", and with the table "T" the file is
        // "T-A_7_b.zkx".
        const bool bad = c < QLatin1Char(' ') || QStringLiteral("/\\:*?\"<>|").contains(c);
        safe += bad ? QLatin1Char('_') : c;
    }
    // "." and ".." alone would name a folder, not a file part.
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe.fill(QLatin1Char('_'));
    return folder + table + QLatin1Char('-') + safe + QStringLiteral(".zkx");
}

QString keyListWhere(const QList<qint64> &keys)
{
    if (keys.isEmpty())
        return {};
    QStringList parts;
    for (const qint64 key : keys)
        parts << QString::number(key);
    return QStringLiteral("WHERE ZKID in (") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace zk::links
