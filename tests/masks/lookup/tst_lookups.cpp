// Field look-ups: EXEC with its hand-back file, EXTDB against an outside
// PostgreSQL server through QPSQL and through QODBC (the SQL Server and Oracle
// paths, over odbc-postgresql), with record values that hold quotes, and the
// statement's references bound or escaped. The mask runs on SQLite and
// PostgreSQL.

#include "core/settings/Secrets.h"
#include "masks/controls/DbMaskEdit.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/lookup/ExternalDatabase.h"
#include "masks/lookup/FieldLookUp.h"
#include "masks/lookup/LookUpList.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QTest>

using namespace zk::test;
using zk::masks::lookup::FieldLookUps;

namespace {

// The list dialog's stand-in: records the rows shown and picks one.
class PickingList : public zk::masks::lookup::LookUpList
{
public:
    // Row index that pick hands back. The tests use 0 for the first row and -1 for a cancelled
    // list.
    int answer = 0;
    int shown = 0;
    QStringList firstColumn;
    // Answers at once, without a window. The rows are copied as strings during the call, because
    // the model is only borrowed by reference. A second call would append to firstColumn instead
    // of replacing it.
    int pick(TfrmMaske &, QAbstractItemModel &rows, const Request &) override
    {
        ++shown;
        for (int r = 0; r < rows.rowCount(); ++r)
            firstColumn << rows.data(rows.index(r, 0)).toString();
        return answer;
    }
};

// One mask on the parts table with a look-up file attached to its Artikelnummer field. build has
// to return true before data() or edit is used, as both rest on an open mask.
struct LookUpScene
{
    explicit LookUpScene(const QString &engine)
        : db(engine)
    {
    }
    // The mask is closed in the body, before the members are destroyed. They then go in reverse
    // order of declaration, so the host leaves before the connection, and the connection before
    // its database.
    ~LookUpScene() { closeMask(mask); }

    // Sets up the scene step by step and returns false at the first step that fails, so callers
    // wrap it in QVERIFY. Both settings files are written before the mask is opened.
    bool build(const QString &lookUpIni)
    {
        c = db.connect();
        if (!c || !createParts(*c, 1))
            return false;
        const QString benennung = QStringLiteral("O'Neil's Winkel");
        // There is no WHERE, so whichever record the mask stands on carries the two quotes. The
        // value is bound, so it needs no doubling here, and the dialect quotes the names because
        // the same statement runs on both engines.
        if (!c->exec(QStringLiteral("UPDATE ") + c->dialect().quoteName(QStringLiteral("Teile")) + QStringLiteral(" SET ")
                         + c->dialect().quoteName(QStringLiteral("Benennung")) + QStringLiteral(" = ?"),
                     {benennung}))
            return false;
        // The [LookUp] entry ties the field Artikelnummer to artikel.lkp, the file that receives
        // each test's own look-up text.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n[LookUp]\nArtikelnummer=artikel.lkp\n"));
        writeText(folders.databaseFolder + QStringLiteral("artikel.lkp"), lookUpIni);
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        mask = openMask(*host, writePartsMask(folders.maskFolder));
        if (!mask)
            return false;
        // The cast gives null when the field has no editor or one of another type, and build then
        // reports failure.
        edit = qobject_cast<zk::masks::DbMaskEdit *>(mask->editorOfField(QStringLiteral("Artikelnummer")));
        return edit != nullptr;
    }

    zk::masks::DataSource &data() const { return *mask->MainDataSource(); }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    QPointer<TfrmMaske> mask;
    // Plain pointer taken from the mask's editors. Unlike the QPointer above it does not turn null
    // by itself, so it must not be used once the mask is closed.
    zk::masks::DbMaskEdit *edit = nullptr;
};

} // namespace

class TestLookUps : public QObject
{
    Q_OBJECT

private slots:
    // The ODBC drivers of the SQL Server and Oracle paths lead to PostgreSQL
    // here; the driver manager reads their list once per program.
    void initTestCase()
    {
        // The directory belongs to the test object and not to this function, so the path placed in
        // the environment stays valid for the whole run.
        QVERIFY(m_odbc.isValid());
        // Both section names load the same PostgreSQL ODBC library. The path is fixed, so the
        // MSSQL and Ora rows need the library installed in exactly this place.
        writeText(m_odbc.path() + QStringLiteral("/odbcinst.ini"),
                  QStringLiteral("[FreeTDS]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n"
                                 "[Oracle]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n"));
        // unixODBC looks for odbcinst.ini in the folder this variable names. It has to be set
        // before the first ODBC connection of the program.
        qputenv("ODBCSYSINI", QFile::encodeName(m_odbc.path()));
    }
    void statement_data();
    void statement();
    void externalDatabase_data();
    void externalDatabase();
    void showBindsTheTypedText_data();
    void showBindsTheTypedText();
    void execHandBack_data() { addEngineRows(); }
    void execHandBack();

private:
    QTemporaryDir m_odbc;
};

void TestLookUps::statement_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("values");
    // The literal is replaced together with its own quotes: '<Name>' becomes a bare ?, and O'Neil
    // travels unchanged as a value.
    QTest::newRow("reference as a literal is bound")
        << QStringList{"SELECT * FROM a WHERE n = '<Name>'"} << "SELECT * FROM a WHERE n = ?" << QStringList{"O'Neil"};
    // Here the reference is only part of the literal, so no placeholder can stand for it. Its
    // quote is doubled instead, O'Neil becoming O''Neil, and nothing is bound.
    QTest::newRow("reference inside a literal is escaped")
        << QStringList{"SELECT * FROM a WHERE n LIKE '%<Name>%'"} << "SELECT * FROM a WHERE n LIKE '%O''Neil%'"
        << QStringList{};
    // The lines are joined with line feeds. <Nix> has no value and stays as written, '<Nr>' is
    // bound as 7, and the empty third line ends the statement, so ORDER BY 1 never reaches it.
    QTest::newRow("missing field stays, empty line ends")
        << QStringList{"SELECT <Nix> FROM a", "WHERE k = '<Nr>'", "", "ORDER BY 1"} << "SELECT <Nix> FROM a\nWHERE k = ?"
        << QStringList{"7"};
}

void TestLookUps::statement()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, sql);
    QFETCH(QStringList, values);
    // The callback returns no value for an unknown field, which differs from a field with empty
    // text. That difference is what keeps <Nix> in the statement.
    const auto out = zk::masks::lookup::externalStatement(lines, [](const QString &f) -> std::optional<QString> {
        if (f == QLatin1String("Name"))
            return QStringLiteral("O'Neil");
        if (f == QLatin1String("Nr"))
            return QStringLiteral("7");
        return std::nullopt;
    });
    QCOMPARE(out.sql, sql);
    QStringList bound;
    // The values are compared in order, since ? placeholders are filled by position.
    for (const QVariant &v : out.values)
        bound << v.toString();
    QCOMPARE(bound, values);
}

void TestLookUps::externalDatabase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("where"); // the look-up's condition on the record's Benennung
    QTest::addColumn<bool>("popup");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected"); // Zeichnungsnummer afterwards
    QTest::addColumn<bool>("sealed");      // the look-up file holds the password protected
    // Each engine gets nine rows: two for each of the three drivers, one cancelled list and two
    // with a protected password. The engine is the mask's database; the driver is the way to the
    // outside server.
    engineRows([](const QString &e) {
        for (const char *driver : {"PG", "MSSQL", "Ora"}) {
            QTest::addRow("%s: %s, bound value with a quote", qPrintable(e), driver)
                << e << driver << "name = '<Benennung>'" << false << 0 << "Z-100" << false;
            QTest::addRow("%s: %s, escaped value with a quote", qPrintable(e), driver)
                << e << driver << "name LIKE '%<Benennung>%'" << true << 0 << "Z-100" << false;
        }
        // LIKE '%' matches both outside rows, so there is something to pick from. The answer -1
        // must still leave Zeichnungsnummer empty.
        QTest::addRow("%s: PG, cancelled", qPrintable(e)) << e << "PG" << "name LIKE '%'" << true << -1 << "" << false;
        for (const char *driver : {"PG", "MSSQL"})
            QTest::addRow("%s: %s, protected password", qPrintable(e), driver)
                << e << driver << "name = '<Benennung>'" << false << 0 << "Z-100" << true;
    });
}

void TestLookUps::externalDatabase()
{
    QFETCH(QString, engine);
    QFETCH(QString, driver);
    QFETCH(QString, where);
    QFETCH(bool, popup);
    QFETCH(int, answer);
    QFETCH(QString, expected);
    QFETCH(bool, sealed);
    // The outside server: a PostgreSQL database of its own.
    TestDatabase erp(QStringLiteral("postgresql"));
    QVERIFY2(erp.isValid(), qPrintable(erp.error()));
    std::unique_ptr<zk::db::Connection> e = erp.connect();
    QVERIFY(e);
    // This table exists only in the outside database, so a Z-100 in the mask can only have come
    // over the look-up's own connection.
    QVERIFY(e->exec(QStringLiteral("CREATE TABLE erp (nr varchar(20), name varchar(60))")));
    QVERIFY(e->exec(QStringLiteral("INSERT INTO erp VALUES ('Z-100', ?), ('Z-200', 'Lasche')"),
                    {QStringLiteral("O'Neil's Winkel")}));
    const zk::db::ConnectionSettings s = erp.settings();
    // Splits at the last colon: localhost:5433 gives localhost and 5433. Without a colon
    // lastIndexOf returns -1, the whole text is the host, and the port falls back to 5432.
    const qsizetype colon = s.serverName.lastIndexOf(u':');
    const QString host = colon < 0 ? s.serverName : s.serverName.left(colon);
    const QString port = colon < 0 ? QStringLiteral("5432") : s.serverName.mid(colon + 1);
    // libpq takes these as defaults where a connection names no host or port of its own. They hold
    // for the whole process and are set anew for each row.
    qputenv("PGHOST", host.toUtf8());
    qputenv("PGPORT", port.toUtf8());
    // SQL Server notation puts the port behind a comma, as in localhost,5433. The other drivers
    // get the bare host.
    const QString server = driver == QLatin1String("MSSQL") ? host + u',' + port : host;
    LookUpScene scene(engine);
    QVERIFY2(scene.db.isValid(), qPrintable(scene.db.error()));
    QString password = s.password;
    if (sealed) {
        // Protected under the same name, LookUp, that the row is meant to exercise. The check on
        // isProtected makes sure the file really holds the protected form and not the plain
        // password.
        const std::optional<QString> protectedPassword = Secrets::protect(s.password, QStringLiteral("LookUp"));
        QVERIFY(protectedPassword && Secrets::isProtected(*protectedPassword));
        password = *protectedPassword;
    }
    // One arg call fills all eight markers in a single pass. Chained calls would search inserted
    // text again, so a password containing %5 would be damaged. SQL and SQL1 are two lines of one
    // statement.
    QVERIFY(scene.build(QStringLiteral("[LookUp]\nAction=EXTDB\n[ExtDB]\nDriverID=%1\nDataBase=%2\nUser_Name=%3\n"
                                       "Password=%4\nServer=%5\nPort=%6\nSQL=SELECT nr, name FROM erp\n"
                                       "SQL1=WHERE %7\nINDEX=nr\nPOPUP=%8\n[READ]\nZeichnungsnummer=nr\n")
                            .arg(driver, erp.databaseName(), s.login, password, server, port, where,
                                 popup ? QStringLiteral("1") : QStringLiteral("0"))));
    // Declared before the look-up object, which gets only its address, so the list outlives it.
    PickingList list;
    list.answer = answer;
    FieldLookUps lookUps;
    lookUps.setList(&list);
    ScriptedDialogs dialogs;
    lookUps.FeldLookUp(*scene.mask, scene.edit);
    // No message may have appeared, on a cancel either.
    QCOMPARE(dialogs.texts(), QStringList());
    // With POPUP=0 the single match is taken without asking, so the list must not have been shown.
    QCOMPARE(list.shown, popup ? 1 : 0);
    // Only the quoted name matches, so one row is listed. The cancelled row lists both records and
    // is left out here.
    if (popup && answer >= 0)
        QCOMPARE(list.firstColumn, QStringList{"Z-100"});
    // A successful look-up writes the field but does not post, which is why the record is still
    // being edited afterwards.
    QCOMPARE(scene.data().text(QStringLiteral("Zeichnungsnummer")), expected);
    // A cancel takes back what the look-up wrote, and only that.
    QCOMPARE(scene.data().isEditing(), answer >= 0);
    QCOMPARE(scene.data().text(QStringLiteral("Artikelnummer")), QStringLiteral("A-1"));
}

void TestLookUps::showBindsTheTypedText_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter"); // SHOW's SQL key
    QTest::addColumn<int>("rows");
    // The table holds A-1, A-2 and B-1. The pattern a-* finds two of them whatever the case, and
    // A-1 finds one. Pasted into the statement, the third text would make the condition true for
    // all three rows; bound, it matches none. With the filter off, the typed text is ignored and
    // three rows come back.
    engineRows([](const QString &e) {
        QTest::addRow("%s: asterisk, any case", qPrintable(e)) << e << "a-*" << 1 << 2;
        QTest::addRow("%s: exact text", qPrintable(e)) << e << "A-1" << 1 << 1;
        QTest::addRow("%s: hostile text", qPrintable(e)) << e << "x' or '1'='1" << 1 << 0;
        QTest::addRow("%s: no filter", qPrintable(e)) << e << "nichts" << 0 << 3;
    });
}

void TestLookUps::showBindsTheTypedText()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(int, rows);
    LookUpScene scene(engine);
    QVERIFY2(scene.db.isValid(), qPrintable(scene.db.error()));
    QVERIFY(scene.build(QStringLiteral("[LookUp]\nAction=Show\n[SHOW]\nDB=Teile\nINDEX=Artikelnummer\nSQL=%1\n").arg(filter)));
    QVERIFY(scene.c->exec(QStringLiteral("INSERT INTO ") + scene.c->dialect().quoteName(QStringLiteral("Teile")) + QStringLiteral(" (")
                          + scene.c->dialect().quoteName(QStringLiteral("Artikelnummer")) + QStringLiteral(") VALUES ('A-2'), ('B-1')")));
    scene.edit->setText(typed);
    // Starts at -1 so that a runner that was never called cannot pass for a statement that found
    // no rows.
    int found = -1;
    FieldLookUps lookUps;
    // Takes the place of the window that would show the rows and runs the statement it is given. A
    // failed check in here leaves only the lambda, but found then stays -1 and the comparison
    // below fails too.
    lookUps.setShowRunner([&](TfrmMaske &, const QString &file, const QString &sql, const QVariantList &values,
                              const QString &index, bool popup) {
        QCOMPARE(file, scene.folders.databaseFolder + QStringLiteral("artikel.lkp"));
        QCOMPARE(index, QStringLiteral("Artikelnummer"));
        QVERIFY(popup);
        const zk::db::Result r = scene.c->exec(sql, values);
        QVERIFY2(r, qPrintable(r.error.text));
        found = int(r.rows.size());
    });
    ScriptedDialogs dialogs;
    lookUps.FeldLookUp(*scene.mask, scene.edit);
    QCOMPARE(found, rows);
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestLookUps::execHandBack()
{
    QFETCH(QString, engine);
    LookUpScene scene(engine);
    QVERIFY2(scene.db.isValid(), qPrintable(scene.db.error()));
    const QString handBack = scene.folders.dir.path() + QStringLiteral("/handback.ini");
    const QString script = scene.folders.dir.path() + QStringLiteral("/erp.sh");
    const QString argsFile = scene.folders.dir.path() + QStringLiteral("/args.txt");
    // The script writes each argument on a line of its own, which shows where one argument ends,
    // and then writes the hand-back file. The %s is no marker for arg, so only %1 and %2 are
    // replaced.
    writeText(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n"
                                     "printf '[Werte]\\nNr=Z-9\\nText=a, b ,c\\nLeer=\\nFehlt=x\\n' > '%2'\n")
                          .arg(argsFile, handBack));
    // A newly written file is not executable, and without this bit the script could not be
    // started.
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    // Under [READ] the mask's field stands left and the key of the hand-back file right, so
    // Zeichnungsnummer receives Nr. GibtsNicht is not a field of the table and has to be reported.
    QVERIFY(scene.build(QStringLiteral("[LookUp]\nAction=exec\n[Extern]\nExec=%1 --teil %FILE\nFile=%2\nSECTION=Werte\n"
                                       "[READ]\nZeichnungsnummer=Nr\nBenennung=Text\nDicke=Leer\nGibtsNicht=Fehlt\n")
                            .arg(script, handBack)));
    scene.edit->setText(QStringLiteral("A-1 \"x\" y"));
    ScriptedDialogs dialogs;
    FieldLookUps lookUps;
    // The results are checked right after this call, so it must not return before the program has
    // ended and its file has been read.
    lookUps.FeldLookUp(*scene.mask, scene.edit);
    // The field's text reached the program as one argument, its quotes dropped.
    QCOMPARE(readText(argsFile), QStringLiteral("--teil\nA-1 x y\n"));
    QCOMPARE(scene.data().text(QStringLiteral("Zeichnungsnummer")), QStringLiteral("Z-9"));
    // Commas and the spaces around them must survive. A reader such as QSettings would split this
    // value into a list.
    QCOMPARE(scene.data().text(QStringLiteral("Benennung")), QStringLiteral("a, b ,c"));
    // The hand-back file is removed after reading, so a later look-up cannot pick up old values.
    QVERIFY(!QFile::exists(handBack));
    // The unknown field is reported once, by name and with the look-up file's path, and it did not
    // stop the other fields from being written.
    QCOMPARE(dialogs.texts(),
             QStringList{QStringLiteral("Fehler!\nFolgende Felder existieren nicht in der Tabelle Teile:\nFeldname: "
                                        "GibtsNicht\nBitte korrigieren Sie die Einstellungen in der Datei :")
                         + scene.folders.databaseFolder + QStringLiteral("artikel.lkp")});
}

// Supplies main with one QApplication and one pass over the class. The engines are data rows here,
// not separate runs.
QTEST_MAIN(TestLookUps)
#include "tst_lookups.moc"
