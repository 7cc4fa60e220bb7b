/*
 * Copies the user and database fields from the settings dialog's controls into a plain value, so
 * the text helpers work on a snapshot that later edits in the dialog do not change.
 */
#include "core/HelperSettings.h"

#include "core/ConfigDlg.h"
#include "core/Morvutil.h"

#include <QCheckBox>
#include <QLineEdit>

#include <system_error>

HelperSettings HelperSettingsFromConfig(const TfrmConfig &config)
{
    HelperSettings s;
    s.databaseFolder = config.beDBPfad->text();
    s.dbUser = config.edDBUser->text();
    s.userName = config.edUserName->text();
    s.userKurz = config.edUsernameKurz->text();
    s.userEmail = config.edUserEmail->text();
    s.userTelefon = config.edUserTelefon->text();
    s.userFax = config.edUserFAX->text();
    s.userPosition = config.edUserPosition->text();
    s.userFolder = config.context().userFolder;
    s.useMacroOption = config.cbUseMakroOption->isChecked();
    // A failed logon name lookup must not stop a helper, so it yields an empty name.
    try {
        s.loginUser = GetUserNameText();
    } catch (const std::system_error &) {
        s.loginUser.clear();
    }
    return s;
}
