#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace zk::ini {
class IniFile;
}

// The numbered rights of the rights file; the number is the position of the
// right's flag in a group's flag string (counted from 1).
enum class AccessRight : int {
    OpenTable = 1,
    InsertRecord = 2,
    EditRecord = 3,
    DeleteRecord = 4,
    OpenInCad = 5,
    DeleteFiles = 6,
    UseNcPrograms = 7,
    DeleteNcPrograms = 8,
    OpenWithProgram = 9,
    RunButtonProgram = 11,
    SendFiles = 12,
    ExportAssembly = 13,
    CopyMoveFiles = 14,
    DesignReports = 15,
    PrintReports = 16,
};

// Shown by every caller that is refused a right.
extern const QString AccessDeniedText;
// Shown when the sign-in password is wrong or the prompt was cancelled.
extern const QString WrongPasswordText;

// The name whose rights are read. In server mode it is the login the server
// authenticated, so a name typed into the settings cannot borrow another
// user's (or the administrator's) rights; in local mode it is the database
// user name of the settings.
QString RightsUserName(bool serverMode, const QString &authenticatedLogin, const QString &configuredUser);

// Whether the typed password matches the "PW" value of the rights file. The
// value is either an argon2 hash as libsodium's crypto_pwhash_str writes it
// (it starts with "$argon2") or the password in clear text; both compare case
// sensitively.
bool RightsPasswordMatches(const QString &stored, const QString &typed);

// The rights file "ZalkorSec.dat" of the database folder and what the main
// window keeps of it for the signed-in user. The file is only read, never
// written.
class AccessRights
{
public:
    static const QString FileName; // "ZalkorSec.dat"

    // The rights file of a database folder (with or without trailing separator).
    static QString RightsFilePath(const QString &databaseFolder);

    void setRightsFile(const QString &path) { m_file = path; }
    QString rightsFile() const { return m_file; }
    // Whether the rights file exists now (its name found without regard to case).
    bool rightsFileExists() const;

    // The sign-in reading for `user`: fills Admin, GroupAccess and StartSetup
    // and, when the user has a password, asks for it. A wrong or cancelled
    // password shows WrongPasswordText and gives false; the caller then ends
    // the start-up.
    [[nodiscard]] bool ReadAtSignIn(const QString &user, QWidget *parent = nullptr);

    // Whether the signed-in user holds right `Flag` on table `Tabelle`. Reads
    // the rights file anew on every call; shows nothing. A rights file that
    // exists but cannot be read (at sign-in or now) refuses every right.
    bool CheckForAccess(const QString &Tabelle, int Flag) const;
    bool CheckForAccess(const QString &Tabelle, AccessRight right) const
    {
        return CheckForAccess(Tabelle, int(right));
    }

    bool Admin = false;
    QStringList GroupAccess;
    bool StartSetup = true;

private:
    // The rights file as it is now, parsed; nullptr when it cannot be read.
    const zk::ini::IniFile *currentRights() const;

    QString m_file;
    bool m_unreadable = false; // the file was there at sign-in but could not be read
    // The last content read and its parsed form: a run of checks (the commands
    // of a window) reads the file each time but parses it only when it changed.
    mutable QByteArray m_parsedBytes;
    mutable std::shared_ptr<const zk::ini::IniFile> m_parsed;
};

// Whether a group's flag string grants right `flag`: a string shorter than 15
// characters is read with "111111" appended; the right is granted when the
// character at its position is a digit other than "0". A position beyond the
// end, a position below 1 or any other character refuses.
bool FlagStringGrants(const QString &flags, int flag);
