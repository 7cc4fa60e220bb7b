#pragma once
// Process-wide values of the main window unit. They are set once on the main
// thread while the program starts (version, folders, settings file, login)
// and read by every subsystem afterwards.

#include <QString>
#include <QStringList>

// Zalkor's version as the intro, the about box and the caption show it: the
// first three numbers of the product version joined by "." and the fourth.
extern QString ProductVersionText;
extern QString BuildNumber;

// The per-user folder ($XDG_DATA_HOME/Zalkor/) and the common folder (the
// user folder when the shared one is missing), both ending in "/".
extern QString UserFolder;
extern QString CommonFolder;

// File name (no folder) of the settings file in the user folder.
extern QString SettingsIniFile;

// The login name made a valid table name: the user's table in the user database.
extern QString ValidUser;

// The start did not complete: the database folder was missing, the first
// connection failed or the password was refused. The first show then restores
// nothing and the close keeps LastSets.ini.
extern bool StartFailed;

// Sets ProductVersionText and BuildNumber from the four numbers of a product
// version (major, minor, release, build).
void SetProductVersion(int major, int minor, int release, int build);
// The version compiled in by the build system.
void SetProductVersionFromBuild();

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
