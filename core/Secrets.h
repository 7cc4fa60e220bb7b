#pragma once

#include <QString>

#include <optional>

// Passwords the program keeps in its files (the database login, outside-server
// logins, the ERP login) are sealed with a key that only the current user can
// read: a random key in a file of mode 0600 in the user's config folder.
// A sealed value is "ZKENC1:" followed by base64 of nonce and ciphertext, so a
// value without that prefix is recognised as an old clear-text password.
class Secrets
{
public:
    static const QString Prefix; // "ZKENC1:"

    // $XDG_CONFIG_HOME/Zalkor/secret.key unless a test set another path.
    static QString keyFilePath();
    static void setKeyFilePath(const QString &path); // empty: back to the default

    static bool isProtected(const QString &stored);

    // The sealed form of a clear value; an empty value stays empty. Fails only
    // when the key file cannot be read or created (error holds a German text).
    static std::optional<QString> protect(const QString &clear, QString *error = nullptr);

    // The clear value of a stored value: a sealed value is opened, anything else
    // is taken as the clear password itself. Fails when a sealed value cannot be
    // opened (another user's key, a damaged value).
    static std::optional<QString> reveal(const QString &stored, QString *error = nullptr);
};
