#include "tests/masks/support/masktestdb.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace zk::test {

bool createMaskTestDatabase(const QString &connectionName, const QString &file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(file);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    return q.exec(QStringLiteral(
               "CREATE TABLE Teile (ZKID INTEGER PRIMARY KEY, ZKLock BOOLEAN, Artikelnummer VARCHAR(30), "
               "Benennung VARCHAR(60), Werkstoff VARCHAR(30), Dicke DECIMAL(8,2), Erstellt DATE, "
               "Freigegeben BOOLEAN, Oberflaeche VARCHAR(30), Email VARCHAR(60), Bemerkung MEMO)"))
           && q.exec(QStringLiteral(
               "INSERT INTO Teile (Artikelnummer, Benennung, Werkstoff, Dicke, Erstellt, Oberflaeche, Email) "
               "VALUES ('AB1234', 'Winkel', 'S235JR', 2.5, '2024-03-01', 'verzinkt', 'info@example.com')"))
           && q.exec(QStringLiteral("CREATE TABLE Positionen (ZKID INTEGER PRIMARY KEY, ZKParent INTEGER, "
                                    "Artikelnummer VARCHAR(30), Pos INTEGER, Menge INTEGER)"));
}

} // namespace zk::test
