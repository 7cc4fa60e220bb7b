/*
 * Answers a mask window's calls in place of the main window: table checks and single values go to
 * the given connection, while labels and shared searches are handed straight back to the mask that
 * asked. The constructor fills the settings once. The connection is borrowed and must outlive the
 * host; with a null one no table exists and no value is found.
 */
#include "maskwindowhost.h"

#include "core/placeholders/Placeholders.h"
#include "masks/window/MaskDlg.h"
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

QString MaskWindowHost::labelMacros(const QString &caption, TfrmMaske &mask)
{
    return mask.checkIniMacro(caption, QString(), true);
}

void MaskWindowHost::runSharedSearch(TfrmMaske &mask, const QString &table, const QString &condition)
{
    mask.runSearchHere(table, condition);
}

QString MaskWindowHost::expandMacros(const MarkedText &text, const QString &, TfrmMaske &, bool safe)
{
    MarkedText out = text.replaceCodes({QStringLiteral("%USER")}, [](int) { return QStringLiteral("tester"); });
    // Without `safe` the "%NUM" codes stay in the text and the counter stands still. The first
    // code replaced gives 1, the next 2, across calls and masks.
    if (safe)
        out = out.replaceCodes({QStringLiteral("%NUM")}, [this](int) { return QString::number(++macroCounter); });
    return out.text();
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

std::optional<QString> MaskWindowHost::readFieldValue(const QString &table, const QString &field,
                                                      const QString &keyField, const QString &key)
{
    return db ? zk::masks::readFieldValueFrom(*db, table, field, keyField, key) : std::nullopt;
}

} // namespace zk::test
