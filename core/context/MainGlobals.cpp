/*
 * Derives start-up values from the build's version text, the command line and LastSets.ini.
 */
#include "core/context/MainGlobals.h"

#include "core/context/version.h"

#include "platform/ini/IniFile.h"

#include <QFileInfo>

ProductVersion ProductVersionFrom(int major, int minor, int release, int build)
{
    return {QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release), QString::number(build)};
}

ProductVersion ProductVersionFromBuild()
{
    const QStringList parts = QStringLiteral(ZALKOR_VERSION_TEXT).split(QLatin1Char('.'));
    // A missing or non-numeric part counts as 0, so "3.1" gives "3.1.0".
    auto number = [&](int i) { return i < parts.size() ? parts.at(i).toInt() : 0; };
    return ProductVersionFrom(number(0), number(1), number(2), ZALKOR_BUILD_NUMBER);
}

QString SettingsFileFromArguments(const QStringList &arguments, const QString &current)
{
    if (arguments.isEmpty() || arguments.first() == QLatin1String("OPEN"))
        return current;
    // Both separators count, so a Windows path names the same file here.
    QString name = arguments.first();
    // Without a separator both searches give -1, and mid(0) keeps the whole name.
    name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (name.isEmpty())
        return current;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot is no extension: "C:\a\work.cfg" gives "work.ini", but ".work" gives
    // ".work.ini".
    if (dot > 0)
        name.truncate(dot);
    return name + QStringLiteral(".ini");
}

int LastSetsCount(const QString &userFolder)
{
    const zk::ini::IniFile ini(userFolder + QStringLiteral("LastSets.ini"));
    // A negative count becomes 0, which keeps IntroProgressMaximum at 185 or more.
    return qMax(0, ini.readInteger(QStringLiteral("Lastopen"), QStringLiteral("Count"), 0));
}
