// The rights file "ZalkorSec.dat" lies in the shared database folder. Any
// content gives answers (a refusal where it cannot be read), never a crash.
#include "core/data/RelayMessage.h"
#include "core/rights/Rights.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/ValueList.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = AccessRights::RightsFilePath(folder.path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    f.close();

    zk::ini::IniFile ini(path);
    const QStringList users = ini.readSections().mid(0, 4);
    (void)RightsFileAdministrator(folder.path());
    for (const QString &user : users) {
        AccessRights rights;
        rights.setRightsFile(path);
        // What the sign-in reads, without its password question.
        rights.GroupAccess = zk::ini::splitList(ini.readString(user, QStringLiteral("Gruppe")));
        for (const QString &group : rights.GroupAccess.mid(0, 4)) {
            for (const QString &table : ini.readSection(group).mid(0, 8)) {
                for (int flag = 0; flag <= 16; ++flag)
                    (void)rights.CheckForAccess(table, flag);
            }
        }
        (void)RightsPasswordMatches(QStringLiteral("klartext"), ini.readString(user, QStringLiteral("PW")).left(64));
    }
    return 0;
}
