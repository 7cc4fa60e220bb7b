#pragma once

#include <QString>

#include <optional>

// Passwords the program keeps in its files (the database login, outside-server
// logins, the ERP login) are sealed with a key that only the current user can
// read: a random key in a file of mode 0600 in the user's config folder.
// A sealed value is "ZKENC2:" followed by base64 of nonce and ciphertext. It is
// bound to the name of the place it is kept under (the settings key), so a value
// copied to another key does not open there. Values of the older form "ZKENC1:"
// (not bound to a name) still open and are rewritten at the next save; a value
// without either prefix is an old clear-text password.
class Secrets
{
public:
    static const QString Prefix;    // "ZKENC2:", what protect() writes
    static const QString OldPrefix; // "ZKENC1:", still read

    // $XDG_CONFIG_HOME/Zalkor/secret.key unless a test set another path.
    static QString keyFilePath();
    static void setKeyFilePath(const QString &path); // empty: back to the default

    // Sealed, in either form.
    static bool isProtected(const QString &stored);
    // Sealed in the current form; anything else is rewritten at the next save.
    static bool isCurrent(const QString &stored);

    // The sealed form of a clear value for the place `name`; an empty value stays
    // empty. Fails only when the key file cannot be read or created (error holds a
    // German text).
    static std::optional<QString> protect(const QString &clear, const QString &name, QString *error = nullptr);

    // The clear value of a stored value: a sealed value is opened, anything else
    // is taken as the clear password itself. Fails when a sealed value cannot be
    // opened (another user's key, a replaced key, another name, a damaged value).
    static std::optional<QString> reveal(const QString &stored, const QString &name, QString *error = nullptr);

    // A key file that others could read counts as known to them: it is replaced by
    // a new key, so every password sealed with it must be entered again. The German
    // notice of that replacement, once; empty when nothing was replaced since the
    // last call.
    static QString takeKeyNotice();
};
