/*
 * Keeps one user's abbreviations in a SQLite table, reached over a named Qt connection that
 * belongs to one object. The constructor only fixes the names; open() registers the connection and
 * creates folder, file and table as needed. setMacro() opens on demand, but lookup() on a closed
 * table simply finds nothing. Rules for lengths and unique keys sit in the table definition, so
 * they also hold for rows written by a model on database().
 */
#include "core/macros/MacroTable.h"

#include "platform/fs/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace zk::macros {

QString MacroTable::defaultFile(const QString &userFolder)
{
    QString folder = userFolder.isEmpty() ? zk::fs::userFolder() : userFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("Makros.sqlite");
}

// Trims first, then replaces: " eva-m " becomes "eva_m". Umlauts count as letters and stay.
QString MacroTable::tableNameFor(const QString &dbUser)
{
    QString name = dbUser.trimmed();
    for (QChar &c : name) {
        if (!c.isLetterOrNumber() && c != u'_')
            c = u'_';
    }
    return name.isEmpty() ? QStringLiteral("Makros") : name;
}

MacroTable::MacroTable(const QString &file, const QString &dbUser)
    : m_file(file)
    , m_table(tableNameFor(dbUser))
{
    // Qt's connection names are global to the process, and adding a name again would replace the
    // first connection; the running number keeps several objects apart.
    static std::atomic<int> serial{0};
    m_connection = QStringLiteral("zk_macros_%1").arg(++serial);
}

MacroTable::~MacroTable()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            // This handle must be gone before removeDatabase() below, as Qt requires that no copy
            // of the connection is left; hence the inner block.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// Quoting makes names valid that SQL would not take bare, such as "4711" or "group".
QString MacroTable::quotedTable() const
{
    QString name = m_table;
    name.replace(u'"', QStringLiteral("\"\""));
    return u'"' + name + u'"';
}

QSqlDatabase MacroTable::database() const
{
    // `false` keeps Qt from opening a closed connection by itself; otherwise isOpen() would change
    // what it tests.
    return QSqlDatabase::database(m_connection, false);
}

bool MacroTable::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && database().isOpen();
}

bool MacroTable::open(QString *error)
{
    if (isOpen())
        return true;
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    // An earlier failed open leaves the connection registered, so it is used again.
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? database()
                                                           : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_file);
    if (!db.open())
        return fail(db.lastError().text());
    QSqlQuery query(db);
    // SQLite does not enforce VARCHAR lengths, so the CHECKs do. NOCASE makes "abc" and "ABC" the
    // same key, for ASCII letters only. The table name goes in first; it holds no "%", so the
    // later arg() calls cannot hit it.
    const QString create = QStringLiteral(
                               "CREATE TABLE IF NOT EXISTS %1 ("
                               "\"Key\" VARCHAR(%2) NOT NULL COLLATE NOCASE PRIMARY KEY CHECK (length(\"Key\") BETWEEN 1 AND %2), "
                               "\"Value\" VARCHAR(%3) CHECK (\"Value\" IS NULL OR length(\"Value\") <= %3))")
                               .arg(quotedTable())
                               .arg(KeyLength)
                               .arg(ValueLength);
    if (!query.exec(create))
        return fail(query.lastError().text());
    return true;
}

// Reads row by row until a key matches as a whole. An entry without text gives an empty string,
// not nullopt; a closed table or a failed query gives nullopt.
std::optional<QString> MacroTable::lookup(const QString &key) const
{
    if (!isOpen() || key.isEmpty())
        return std::nullopt;
    // Compared here rather than in SQL: SQLite folds only ASCII letters, and
    // "Ä" must find "ä".
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT \"Key\", \"Value\" FROM %1").arg(quotedTable())))
        return std::nullopt;
    while (query.next()) {
        if (query.value(0).toString().compare(key, Qt::CaseInsensitive) == 0)
            return query.value(1).toString();
    }
    return std::nullopt;
}

// A key equal under NOCASE is replaced along with its spelling: storing "abc" over "ABC" leaves
// "abc". Empty or overlong values fail on the CHECKs. Key and text are bound, so quotes in them
// need no care.
bool MacroTable::setMacro(const QString &key, const QString &value, QString *error)
{
    if (!isOpen() && !open(error))
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (\"Key\", \"Value\") VALUES (?, ?)").arg(quotedTable()));
    query.addBindValue(key);
    query.addBindValue(value);
    if (query.exec())
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace zk::macros
