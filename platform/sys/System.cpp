/*
 * Asks Qt and the POSIX user database about host, user and groups, afresh on each call. The only
 * state kept is the automation probe, which SetOleServerProbe replaces and IsOleServerRunning
 * calls.
 */
#include "platform/sys/System.h"

#include <QSysInfo>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// As a function-local static the probe is built on first use, whatever the initialisation order of
// other files.
std::function<bool(const QString &)> &oleProbe()
{
    static std::function<bool(const QString &)> probe;
    return probe;
}

} // namespace

QString GetComputerNameText()
{
    // NetBIOS names carry no domain and at most 15 characters.
    const QString host = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0);
    // For example, "build-server-012.lan" becomes "BUILD-SERVER-01".
    return host.toUpper().left(15);
}

QString GetUserNameText()
{
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd *found = nullptr;
    // The strings of pw live in buffer, so the name is copied before returning. A user without an
    // entry gives rc 0 and a null found, reported below as ENOENT.
    const int rc = ::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found);
    if (rc == 0 && found && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    throw std::system_error(rc != 0 ? rc : ENOENT, std::generic_category(), "GetUserNameText");
}

QString UserNameOrEmpty() noexcept
{
    try {
        return GetUserNameText();
    } catch (const std::system_error &) {
        return QString();
    }
}

bool IsUserAdmin()
{
    if (::geteuid() == 0)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count < 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count) + 1);
    const int n = ::getgroups(count, groups.data());
    if (n < 0)
        return false;
    groups.resize(static_cast<size_t>(n));
    // getgroups() need not include the effective group, so it is added after the list is cut to
    // its real length.
    groups.push_back(::getegid());
    for (const char *name : {"sudo", "adm", "wheel"}) {
        // A group that does not exist on this system gives null and is skipped.
        if (const struct group *g = ::getgrnam(name)) {
            for (gid_t gid : groups) {
                if (gid == g->gr_gid)
                    return true;
            }
        }
    }
    return false;
}

bool RunningUnderWow64()
{
    return false;
}

bool IsOleServerRunning(const QString &progId)
{
    const auto &probe = oleProbe();
    if (!probe)
        return false;
    try {
        return probe(progId);
    } catch (...) {
        // An exception from the probe counts as not running.
        return false;
    }
}

bool IsWordRunning()
{
    return IsOleServerRunning(QStringLiteral("Word.Application"));
}

void SetOleServerProbe(std::function<bool(const QString &)> probe)
{
    oleProbe() = std::move(probe);
}
