#pragma once

#include <QString>

class TfrmConfig;

// The settings the text helpers read, taken from the settings store when a
// helper runs (the main window fills it from TfrmConfig's controls; the names
// in the comments are those controls).
struct HelperSettings
{
    QString databaseFolder; // beDBPfad
    QString dbUser;         // edDBUser
    QString userName;       // edUserName
    QString userKurz;       // edUsernameKurz
    QString userEmail;      // edUserEmail
    QString userTelefon;    // edUserTelefon
    QString userFax;        // edUserFAX
    QString userPosition;   // edUserPosition
    QString loginUser;      // the system's logon name of the user
    QString userFolder;     // the user folder, for the macro table
    bool useMacroOption = false; // cbUseMakroOption ("Makros aktivieren")
};

// The helpers' settings as the settings store holds them now, with the
// system's logon name of the user (empty when the system cannot tell it).
HelperSettings HelperSettingsFromConfig(const TfrmConfig &config);
