#pragma once

#include <QString>

struct Settings;

// The settings the text helpers read, taken from the settings store's value
// when a helper runs.
struct HelperSettings
{
    QString databaseFolder; // DatenbankPfad
    QString dbUser;         // DatenbankUser
    QString userName;       // UserName
    QString userKurz;       // UserNameKurz
    QString userEmail;      // UserEMail
    QString userTelefon;    // UserTelefon
    QString userFax;        // UserFAX
    QString userPosition;   // UserPosition
    QString loginUser;      // the system's logon name of the user
    QString userFolder;     // the user folder, for the macro table
    bool useMacroOption = false; // Macros ("Makros aktivieren")
};

// The helpers' settings of a value, with the system's logon name of the user
// (empty when the system cannot tell it).
HelperSettings HelperSettingsFrom(const Settings &settings, const QString &userFolder);
