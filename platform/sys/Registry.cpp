/*
 * Keeps registry-style string values in QSettings files. The first two parts of a key path, after
 * an optional leading "Software", choose the file, and the remaining parts are nested groups
 * inside it. Reading and writing derive the file in the same way, but a read gives up with an
 * empty string at the first missing file, group or value.
 */
#include "platform/sys/Registry.h"

#include "platform/fs/CaseLookup.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {

// The unnamed value of a key, as the settings file names it.
const QString kDefaultValue = QStringLiteral("Default");

QStringList keyParts(const QString &keyPath)
{
    // Both kinds of slash separate and empty parts vanish: "\Software\Org\App\\Sub" gives Org,
    // App, Sub.
    QStringList parts = QString(keyPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'),
                                                                                           Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    return parts;
}

} // namespace

bool WriteRegString(RegRoot root, const QString &keyPath, const QString &valueName, const QString &value)
{
    const QStringList parts = keyParts(keyPath);
    if (parts.size() < 2)
        return false;
    const QSettings::Scope scope = root == RegRoot::CurrentUser ? QSettings::UserScope : QSettings::SystemScope;
    // This temporary object only computes the path that Qt uses for the organisation and
    // application.
    const QString fileName = QSettings(QSettings::NativeFormat, scope, parts.at(0), parts.at(1)).fileName();
    QString found = zk::fs::resolveCase(fileName);
    // The first write to a key finds no file yet; the computed name is then used and the file is
    // created.
    if (!QFileInfo(found).isFile())
        found = fileName;
    QSettings settings(found, QSettings::IniFormat);
    for (qsizetype i = 2; i < parts.size(); ++i)
        settings.beginGroup(parts.at(i));
    settings.setValue(valueName.isEmpty() ? kDefaultValue : valueName, value);
    // Without this the write would happen later, and status() could not report its failure.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString ReadRegString(RegRoot root, const QString &keyPath, const QString &valueNameGiven)
{
    const QStringList parts = keyParts(keyPath);
    const QString valueName = valueNameGiven.isEmpty() ? kDefaultValue : valueNameGiven;
    if (parts.size() < 2)
        return QString();
    // Registry names ignore case; the settings file of "ostrand\zalkor" is Ostrand/Zalkor.conf.
    const QSettings::Scope scope = root == RegRoot::CurrentUser ? QSettings::UserScope : QSettings::SystemScope;
    const QString fileName = QSettings(QSettings::NativeFormat, scope, parts.at(0), parts.at(1)).fileName();
    const QString found = zk::fs::resolveCase(fileName);
    if (!QFileInfo(found).isFile())
        return QString();
    QSettings settings(found, QSettings::IniFormat);
    // Returns the stored spelling, which the later calls need to address the entry; empty means
    // not found.
    auto findName = [](const QStringList &names, const QString &wanted) {
        for (const QString &n : names) {
            if (n.compare(wanted, Qt::CaseInsensitive) == 0)
                return n;
        }
        return QString();
    };
    for (qsizetype i = 2; i < parts.size(); ++i) {
        // childGroups() lists only the level below the current group, so the path is matched one
        // level at a time.
        const QString group = findName(settings.childGroups(), parts.at(i));
        if (group.isEmpty())
            return QString();
        settings.beginGroup(group);
    }
    const QString key = findName(settings.childKeys(), valueName);
    return key.isEmpty() ? QString() : settings.value(key).toString();
}
