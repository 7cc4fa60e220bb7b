/*
 * Answers the mask window's requests from preset values, records some of them for the tests to
 * inspect, and passes table checks and field reads to the test database. Showing a window first
 * attaches its data source, so the window already has its data when it appears. Label captions
 * take the same expansion path as other texts.
 */
#include "tests/masks/support/testservices.h"

#include "core/placeholders/Placeholders.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"

namespace zk::test {

TestServices::TestServices(zk::db::Connection &connection)
    : m_connection(connection)
{
}

bool TestServices::tableExists(const QString &table)
{
    return m_connection.tableExists(table);
}

void TestServices::showMaskWindow(TfrmMaske *window)
{
    attachDataSource(window);
    window->show();
}

void TestServices::attachDataSource(TfrmMaske *window)
{
    // The file is recorded even when openTables is false; the window then has a data source, but
    // no table name is set here.
    shownWindows << window->definitionFile();
    auto *source = new zk::masks::MaskDataSet(m_connection, window);
    window->setMainDataSource(source);
    if (openTables) {
        zk::masks::DbmFile file;
        file.load(window->definitionFile());
        const QString table = zk::masks::MaskDefinition::read(file).datenBank.tabelle;
        window->setTableName(table);
        source->open(table, where);
    }
}

QString TestServices::expandMacros(const MarkedText &text, const QString &, TfrmMaske &, bool)
{
    // There is just one code in the list, so the callback ignores its index.
    return text.replaceCodes({QStringLiteral("%DATE")}, [this](int) { return fixedDate; }).text();
}

std::optional<QString> TestServices::checkForMacro(const QString &typed)
{
    // Only the typed text is lowered, so keys in abbreviations must be lower case: "MFG" finds
    // "mfg" but not "Mfg".
    const auto it = abbreviations.constFind(typed.toLower());
    if (it == abbreviations.cend())
        return std::nullopt;
    return *it;
}

QString TestServices::labelMacros(const QString &caption, TfrmMaske &mask)
{
    labelCaptions << caption;
    if (onLabelMacro)
        onLabelMacro(mask);
    return expandMacros(MarkedText(caption), QString(), mask, true);
}

void TestServices::runSharedSearch(TfrmMaske &mask, const QString &table, const QString &condition)
{
    mask.runSearchHere(table, condition);
}

bool TestServices::openUrl(const QString &address)
{
    openedUrls << address;
    return true;
}

std::optional<QString> TestServices::readFieldValue(const QString &table, const QString &field,
                                                    const QString &keyField, const QString &key)
{
    return zk::masks::readFieldValueFrom(m_connection, table, field, keyField, key);
}

} // namespace zk::test
