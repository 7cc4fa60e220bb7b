#include "platform/sys/Registry.h"

#include "platform/fs/CaseLookup.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

QString ReadRegString(RegRoot root, const QString &keyPath, const QString &valueName)
{
    QStringList parts = QString(keyPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'),
                                                                                           Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.size() < 2 || valueName.isEmpty())
        return QString();
    // Registry names ignore case; the settings file of "ostrand\zalkor" is Ostrand/Zalkor.conf.
    const QSettings::Scope scope = root == RegRoot::CurrentUser ? QSettings::UserScope : QSettings::SystemScope;
    const QString fileName = QSettings(QSettings::NativeFormat, scope, parts.at(0), parts.at(1)).fileName();
    const QString found = zk::fs::resolveCase(fileName);
    if (!QFileInfo(found).isFile())
        return QString();
    QSettings settings(found, QSettings::IniFormat);
    auto findName = [](const QStringList &names, const QString &wanted) {
        for (const QString &n : names) {
            if (n.compare(wanted, Qt::CaseInsensitive) == 0)
                return n;
        }
        return QString();
    };
    for (qsizetype i = 2; i < parts.size(); ++i) {
        const QString group = findName(settings.childGroups(), parts.at(i));
        if (group.isEmpty())
            return QString();
        settings.beginGroup(group);
    }
    const QString key = findName(settings.childKeys(), valueName);
    return key.isEmpty() ? QString() : settings.value(key).toString();
}
