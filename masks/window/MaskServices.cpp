#include "masks/window/MaskServices.h"

#include "core/placeholders/Placeholders.h"
#include "masks/window/MaskDlg.h"
#include "platform/ini/IniFile.h"
#include "platform/shell/Desktop.h"

namespace zk::masks {

MaskServices::~MaskServices() = default;

QString MaskServices::checkIniMacro(const QString &text, const QString &field, TfrmMaske &mask, bool safe)
{
    return expandMacros(MarkedText(text), field, mask, safe);
}

QString MaskServices::replaceField(const QString &text, TfrmMaske &mask)
{
    return ReplaceField(text, mask.currentRecord(), &mask);
}

std::optional<QString> MaskServices::replaceFieldInPath(const QString &text, TfrmMaske &mask)
{
    return PathFromMarked(ReplaceFieldMarked(text, mask.currentRecord(), &mask));
}

std::optional<QString> MaskServices::checkForEnter(const QString &field, TfrmMaske &mask, const QString &section)
{
    if (!mask.tableSettings())
        return std::nullopt;
    return TablePreset(*mask.tableSettings(), section, field, mask.currentRecord(), &mask,
                       [&](const MarkedText &text) { return expandMacros(text, field, mask, true); });
}

QString MaskServices::labelMacros(const QString &caption, TfrmMaske &mask)
{
    return checkIniMacro(caption, QString(), mask, true);
}

void MaskServices::runSharedSearch(TfrmMaske &mask, const QString &table, const QString &condition)
{
    if (!table.isEmpty() && table.compare(mask.tableName(), Qt::CaseInsensitive) != 0
        && !mask.Datenbankoeffnen(table, QString(), QString()))
        return;
    mask.rememberSearch(condition);
    // Another user's condition: checked as one over the table's own columns.
    mask.runCondition(condition, {}, false, zk::db::ConditionOrigin::Outside);
}

bool MaskServices::openUrl(const QString &address)
{
    return zk::shell::openAddress(address).ok();
}

} // namespace zk::masks
