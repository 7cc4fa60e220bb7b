/*
 * Sets up the tables of the mask field tests and repeats a test object for each engine.
 * runPerEngine() stores the engine's name before each QTest run, and currentEngine() hands it to
 * the test code. The constructor of MaskTestDatabase stops at the first step that fails and keeps
 * an error text, which makes isValid() false.
 */
#include "tests/masks/support/masktestdb.h"

#include "platform/db/ColumnType.h"
#include "platform/db/Connection.h"

#include <QTest>

#include <cstdio>

namespace zk::test {

namespace {

QString g_engine;

zk::db::ColumnDef column(const char *name, const char *type)
{
    return {QString::fromUtf8(name), zk::db::ColumnType::parse(QString::fromUtf8(type)), false};
}

// The date is bound as a value, so no engine has to parse a date literal.
const QString kResetPart = QStringLiteral(
    "UPDATE Teile SET Artikelnummer = 'AB1234', Benennung = 'Winkel', Werkstoff = 'S235JR', Dicke = 2.5, "
    "Erstellt = ?, Oberflaeche = 'verzinkt', Freigegeben = NULL, ZKLock = NULL, Email = 'info@example.com', "
    "Bemerkung = NULL WHERE ZKID = 1");

} // namespace

MaskTestDatabase::MaskTestDatabase(const QString &engine)
    : m_db(engine)
{
    if (!m_db.isValid()) {
        m_error = m_db.error();
        return;
    }
    m_connection = m_db.connect();
    if (!m_connection) {
        m_error = m_db.error();
        return;
    }
    zk::db::Connection &c = *m_connection;
    // The order matters: resetPart() is an UPDATE and needs the record inserted just before it,
    // which gets ZKID 1 in the new table.
    const bool ok =
        c.createTable(QStringLiteral("Teile"),
                      {column("ZKID", "AUTOINC"), column("ZKLock", "BOOLEAN"), column("Artikelnummer", "SHORTSTRING(30)"),
                       column("Benennung", "SHORTSTRING(60)"), column("Werkstoff", "SHORTSTRING(30)"),
                       column("Dicke", "DECIMAL(8,2)"), column("Erstellt", "DATE"), column("Freigegeben", "BOOLEAN"),
                       column("Oberflaeche", "SHORTSTRING(30)"), column("Email", "SHORTSTRING(60)"),
                       column("Bemerkung", "MEMO")})
        && exec(QStringLiteral("INSERT INTO Teile (Artikelnummer) VALUES ('AB1234')")) && resetPart()
        && c.createTable(QStringLiteral("Positionen"),
                         {column("ZKID", "AUTOINC"), column("ZKParent", "INTEGER"),
                          column("Artikelnummer", "SHORTSTRING(30)"), column("Pos", "INTEGER"),
                          column("Menge", "INTEGER")});
    // exec() stores its own error text; a failed createTable() leaves none here, so the general
    // text fills in.
    if (!ok && m_error.isEmpty())
        m_error = QStringLiteral("Die Tabellen der Maskentests konnten nicht angelegt werden.");
}

QVariant MaskTestDatabase::stored(const QString &field)
{
    const zk::db::Result r = m_connection->exec(QStringLiteral("SELECT ") + m_connection->dialect().quoteName(field)
                                                + QStringLiteral(" FROM Teile WHERE ZKID = 1"));
    // A failed query or a missing record gives this marker, which cannot be mistaken for a NULL
    // field.
    return r && !r.rows.isEmpty() ? r.value() : QVariant(QStringLiteral("<kein Datensatz>"));
}

bool MaskTestDatabase::exec(const QString &sql, const QVariantList &values)
{
    const zk::db::Result r = m_connection->exec(sql, values);
    // The text stays after later successes, so isValid() remains false from here on.
    if (!r)
        m_error = r.error.text + QLatin1Char('\n') + sql;
    return bool(r);
}

bool MaskTestDatabase::resetPart()
{
    return exec(kResetPart, {QDate(2024, 3, 1)});
}

QString currentEngine()
{
    return g_engine;
}

int runPerEngine(QObject &test, int argc, char **argv)
{
    int failures = 0;
    for (const QString &engine : databaseEngines()) {
        g_engine = engine;
        std::printf("--- engine: %s\n", qPrintable(engine));
        // Flushing keeps the engine's heading ahead of the output of its run.
        std::fflush(stdout);
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}

} // namespace zk::test
