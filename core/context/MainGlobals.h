#pragma once
// Start-up values of the main window unit and the routines that find them.
// The values themselves live in the program's AppContext.

#include <QString>
#include <QStringList>

// Zalkor's version as the intro, the about box and the caption show it: the
// first three numbers of the product version joined by "." and the fourth.
struct ProductVersion
{
    QString text;
    QString buildNumber;
};

// The version from the four numbers of a product version (major, minor,
// release, build).
ProductVersion ProductVersionFrom(int major, int minor, int release, int build);
// The version compiled in by the build system.
ProductVersion ProductVersionFromBuild();

// The settings file a command line asks for: a first argument other than
// exactly "OPEN" names it by its file name with the extension ".ini" (its
// folder is dropped: the file always lies in the user folder); otherwise
// `current` stays. `arguments` are the program's arguments without the
// program itself.
QString SettingsFileFromArguments(const QStringList &arguments, const QString &current = QStringLiteral("Zalkor.ini"));

// "Count" of section "Lastopen" in LastSets.ini of the user folder; 0 when the
// file or the key is missing.
int LastSetsCount(const QString &userFolder);

// Maximum of the intro's progress bar: one step of 25 per mask of the last run
// and 185 for the start-up steps.
constexpr int IntroProgressMaximum(int lastSetsCount)
{
    return lastSetsCount * 25 + 185;
}
