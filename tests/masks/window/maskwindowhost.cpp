#include "maskwindowhost.h"

#include "masks/MaskDlg.h"
#include "platform/db/Connection.h"

namespace zk::test {

MaskWindowHost::MaskWindowHost(zk::db::Connection *connection, const QString &databaseFolder,
                               const QString &userFolder)
    : db(connection)
{
    values.databaseFolder = databaseFolder;
    values.userFolder = userFolder;
    values.databaseUser = QStringLiteral("tester");
    values.databaseAlias = QStringLiteral("Testdaten");
}

bool MaskWindowHost::tableExists(const QString &table)
{
    return db && db->tableExists(table);
}

QString MaskWindowHost::checkIniMacro(const QString &text, const QString &, TfrmMaske &, bool safe)
{
    QString out = text;
    out.replace(QLatin1String("%USER"), QLatin1String("tester"), Qt::CaseInsensitive);
    if (safe && out.contains(QLatin1String("%NUM"), Qt::CaseInsensitive))
        out.replace(QLatin1String("%NUM"), QString::number(++macroCounter), Qt::CaseInsensitive);
    return out;
}

void MaskWindowHost::showCalculationError(const QString &error)
{
    calculationErrors << error;
    StandaloneMaskFrame::showCalculationError(error);
}

void MaskWindowHost::showMaskWindow(TfrmMaske *window)
{
    window->showMaximized();
}

} // namespace zk::test
