/*
 * Decides what the signed-in user may do, from a rights file in INI form. Once the object knows
 * its file, ReadAtSignIn must run first, as it fills the admin flag, the groups and m_unreadable
 * that CheckForAccess later judges by. CheckForAccess combines these with the flags of the wanted
 * table, fetched through currentRights, so edited flags count without a new sign-in while the
 * user's groups stay as read at sign-in.
 */
#include "core/rights/Rights.h"

#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/ValueList.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

const QString AccessDeniedText = QStringLiteral(
    "Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!");
const QString WrongPasswordText = QStringLiteral("Falsches Passwort, Programm wird in paar Sekunden beendet!");

const QString AccessRights::FileName = QStringLiteral("ZalkorSec.dat");

namespace {

// A group without a key for the table refuses everything.
const QString kAbsentFlags = QStringLiteral("000000000000000000");

// The administrator may save the file as UTF-8 with or without byte-order
// mark; both read the same (an invalid UTF-8 file falls back to 1252).
bool loadRights(zk::ini::IniFile &ini, const QString &path)
{
    return ini.load(zk::fs::localPath(path), zk::text::Encoding::Utf8);
}

} // namespace

QString RightsUserName(bool serverMode, const QString &authenticatedLogin, const QString &configuredUser)
{
    return serverMode ? authenticatedLogin : configuredUser;
}

// A stored text starting with "$argon2" is checked as a hash, other texts byte by byte, so case
// matters.
bool RightsPasswordMatches(const QString &stored, const QString &typed)
{
    const QByteArray typedBytes = typed.toUtf8();
    if (stored.startsWith(QLatin1String("$argon2"))) {
        if (sodium_init() < 0)
            return false;
        const QByteArray hash = stored.toLatin1();
        return crypto_pwhash_str_verify(hash.constData(), typedBytes.constData(),
                                        quint64(typedBytes.size())) == 0;
    }
    const QByteArray storedBytes = stored.toUtf8();
    // sodium_memcmp takes one length for both buffers, so the sizes must agree first.
    if (storedBytes.size() != typedBytes.size())
        return false;
    return sodium_memcmp(storedBytes.constData(), typedBytes.constData(), size_t(storedBytes.size())) == 0;
}

QString AccessRights::RightsFilePath(const QString &databaseFolder)
{
    if (databaseFolder.isEmpty())
        return FileName;
    const QChar last = databaseFolder.back();
    if (last == u'/' || last == u'\\')
        return databaseFolder + FileName;
    return databaseFolder + u'/' + FileName;
}

bool AccessRights::rightsFileExists() const
{
    if (m_file.isEmpty())
        return false;
    return QFileInfo(zk::fs::localPath(m_file)).isFile();
}

// Returns false only for a missing or wrong password answer; the fields then stay filled and
// FormShow starts ExitTimer. True also covers an unreadable file, whose refusal follows in
// CheckForAccess.
bool AccessRights::ReadAtSignIn(const QString &user, QWidget *parent)
{
    GroupAccess.clear();
    StartSetup = true;
    Admin = false;
    m_unreadable = false;
    if (!rightsFileExists())
        return true;

    zk::ini::IniFile ini;
    if (!loadRights(ini, m_file)) {
        // A rights file that is there but cannot be read grants nothing.
        m_unreadable = true;
        return true;
    }
    m_unreadable = false;
    const QString admin = ini.readString(QStringLiteral("CONFIG"), QStringLiteral("ADMIN")).trimmed();
    // Case and outer blanks do not count. Without the test for an empty ADMIN, an empty user name
    // would match it.
    Admin = !admin.isEmpty() && admin.toUpper() == user.trimmed().toUpper();
    // An empty name would read the lines above the first section.
    if (user.trimmed().isEmpty())
        return true;
    GroupAccess = zk::ini::splitList(ini.readString(user, QStringLiteral("Gruppe")));
    StartSetup = ini.readBool(user, QStringLiteral("Setup"), true);

    const QString password = ini.readString(user, QStringLiteral("PW"));
    if (password.isEmpty())
        return true;
    const std::optional<QString> typed = zk::ui::passwordBox(
        parent, QStringLiteral("Zalkor - Paßwort"), QStringLiteral("Bitte Paßwort eingeben:"));
    if (typed && RightsPasswordMatches(password, *typed))
        return true;
    zk::ui::error(parent, WrongPasswordText);
    return false;
}

// The result belongs to m_parsed and is replaced when the bytes differ, so a caller must not keep
// it past the next call.
const zk::ini::IniFile *AccessRights::currentRights() const
{
    // Read as loadRights() reads it; the bytes decide whether it changed, so a
    // file rewritten within the same second at the same size counts at once.
    QFile file(zk::fs::localPath(m_file));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return nullptr;
    if (!m_parsed || bytes != m_parsedBytes) {
        auto ini = std::make_shared<zk::ini::IniFile>();
        ini->loadFromBytes(bytes, zk::text::Encoding::Utf8);
        m_parsed = std::move(ini);
        m_parsedBytes = bytes;
    }
    return m_parsed.get();
}

bool FlagStringGrants(const QString &flags, int flag)
{
    QString padded = flags;
    // "000" becomes "000111111": flags 1 to 3 are refused, 4 to 9 granted, and 10 lies past the
    // end. kAbsentFlags is long enough to skip this, so a missing key refuses.
    if (padded.size() < 15)
        padded += QStringLiteral("111111");
    if (flag < 1 || flag > padded.size())
        return false;
    const QChar c = padded.at(flag - 1);
    return c >= u'1' && c <= u'9';
}

bool AccessRights::CheckForAccess(const QString &Tabelle, int Flag) const
{
    if (Admin)
        return true;
    if (!rightsFileExists())
        return true;
    // An unreadable file also leaves the groups empty, so this test must leave that case to the
    // refusal below.
    if (GroupAccess.isEmpty() && !m_unreadable)
        return true;
    if (m_unreadable)
        return false;
    const zk::ini::IniFile *ini = currentRights();
    if (!ini)
        return false;
    for (const QString &group : GroupAccess) {
        if (group.trimmed().isEmpty())
            continue; // an empty list item names no section
        // Rights of several groups add up: one granting group is enough, and a refusal in another
        // does not undo it.
        if (FlagStringGrants(ini->readString(group, Tabelle, kAbsentFlags), Flag))
            return true;
    }
    return false;
}
