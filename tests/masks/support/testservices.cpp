#include "tests/masks/support/testservices.h"

#include "masks/MaskDlg.h"
#include "tests/masks/support/sqlitedatasource.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace zk::test {

TestServices::TestServices(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool TestServices::tableExists(const QString &table)
{
    const QStringList tables = QSqlDatabase::database(m_connection).tables();
    for (const QString &t : tables) {
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TestServices::showMaskWindow(TfrmMaske *window)
{
    attachDataSource(window);
    window->show();
}

void TestServices::attachDataSource(TfrmMaske *window)
{
    shownWindows << window->definitionFile();
    auto *source = new SqliteDataSource(m_connection);
    window->setMainDataSource(source);
    if (openTables) {
        zk::masks::DbmFile file;
        file.load(window->definitionFile());
        const QString table = zk::masks::MaskDefinition::read(file).datenBank.tabelle;
        window->Tabelle = table;
        source->open(table, where);
    }
}

QString TestServices::checkIniMacro(const QString &text, const QString &, TfrmMaske &, bool)
{
    QString out = text;
    out.replace(QLatin1String("%DATE"), fixedDate, Qt::CaseInsensitive);
    return out;
}

std::optional<QString> TestServices::checkForMacro(const QString &typed)
{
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
    return checkIniMacro(caption, QString(), mask, true);
}

bool TestServices::openUrl(const QString &address)
{
    openedUrls << address;
    return true;
}

std::optional<QString> TestServices::readFieldValue(const QString &table, const QString &field,
                                                    const QString &keyField, const QString &key)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ?").arg(field, table, keyField));
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toString();
}

} // namespace zk::test
