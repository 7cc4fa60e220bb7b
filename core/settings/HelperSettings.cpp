/*
 * Copies what the text helpers need out of the settings value, so later changes to that value do
 * not reach a helper's copy.
 */
#include "core/settings/HelperSettings.h"

#include "platform/sys/System.h"
#include "core/settings/Settings.h"

HelperSettings HelperSettingsFrom(const Settings &settings, const QString &userFolder)
{
    HelperSettings s;
    s.databaseFolder = settings.databaseFolder;
    s.dbUser = settings.databaseUser;
    s.userName = settings.userName;
    s.userKurz = settings.userShortName;
    s.userEmail = settings.userEmail;
    s.userTelefon = settings.userPhone;
    s.userFax = settings.userFax;
    s.userPosition = settings.userPosition;
    s.userFolder = userFolder;
    s.useMacroOption = settings.useMacros;
    // Comes from the system, unlike userName and dbUser, and may differ from both.
    s.loginUser = UserNameOrEmpty();
    return s;
}
