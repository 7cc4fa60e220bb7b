// The Boost exports from the main window's commands over a real mask: the
// parts file and the production-order and jobs files from a fixture of
// records, files and order lines with a fixed clock, compared byte for byte;
// skipped records, side files, too-long values marked and written whole, a
// value with CR LF, ";" and quotes, each record's own folder (MULTIPFAD);
// OK refused while an active order has no number; the comparison with
// Boost's database through ODBC (PostgreSQL standing in for SQL Server).
// The data database runs on SQLite and PostgreSQL.

#include "core/settings/SettingsStore.h"
#include "manufacturing/boostexport/BoostCommands.h"
#include "manufacturing/boostexport/BoostDatabase.h"
#include "manufacturing/boostexport/BoostDialogs.h"
#include "manufacturing/boostexport/BoostExport.h"
#include "manufacturing/boostexport/BoostPanel.h"
#include "manufacturing/camexport/ScratchModel.h"
#include "masks/data/DataSource.h"
#include "platform/fs/PathMap.h"
#include "platform/text/German.h"
#include "tests/cad/support/testordertable.h"
#include "tests/records/support/maskscene.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"

#include <QAbstractItemDelegate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace zk::test;
using namespace zk::boost;

namespace {

// The 42 milliseconds give the number in the exported file names, so the first free name in an
// empty folder ends in 042.
const QDateTime kClock(QDate(2026, 12, 18), QTime(14, 3, 17, 42));

// ZALKOR_TEST_DATA must be a string literal: the compiler joins it to the slash before
// QStringLiteral sees it. The file name is read as Latin-1, so keep it to plain ASCII.
QString golden(const char *name)
{
    return QStringLiteral(ZALKOR_TEST_DATA "/") + QLatin1String(name);
}

// The parts A-1 .. A-4 with customer, material, note and main article; the
// material table; the drawing files. A-3 has only a backup file.
bool prepareRecords(zk::db::Connection &c, const MaskFolders &f)
{
    // Names go through the dialect's quoting because the same statements run on SQLite and on
    // PostgreSQL. Each column gets an ALTER TABLE of its own, and the first failure ends the
    // preparation with false, which makes the scene unusable for the test.
    const zk::db::Dialect &d = c.dialect();
    for (const char *column : {"Kunde", "Werkstoff", "Bemerkung", "ArtikelStammNr"})
        if (!c.exec(QStringLiteral("ALTER TABLE ") + d.quoteName(QStringLiteral("Teile")) + QStringLiteral(" ADD ")
                    + d.quoteName(QLatin1String(column)) + QStringLiteral(" VARCHAR(200)")))
            return false;
    // The six placeholders are, in order, Kunde, Werkstoff, Bemerkung, ArtikelStammNr, the new
    // Artikelnummer and the old one that finds the record. The rows below must keep this order.
    const QString update = QStringLiteral("UPDATE ") + d.quoteName(QStringLiteral("Teile")) + QStringLiteral(" SET ")
        + d.quoteName(QStringLiteral("Kunde")) + QStringLiteral(" = ?, ") + d.quoteName(QStringLiteral("Werkstoff"))
        + QStringLiteral(" = ?, ") + d.quoteName(QStringLiteral("Bemerkung")) + QStringLiteral(" = ?, ")
        + d.quoteName(QStringLiteral("ArtikelStammNr")) + QStringLiteral(" = ?, ")
        + d.quoteName(QStringLiteral("Artikelnummer")) + QStringLiteral(" = ? WHERE ")
        + d.quoteName(QStringLiteral("Artikelnummer")) + QStringLiteral(" = ?");
    // The first three rows write their own number back unchanged, and only the last one renames:
    // A-4 becomes A-4-EIN-SEHR-LANGER-NAME, 24 characters against the 21 the parts dialog allows.
    // A scene with only two parts runs all four updates too; the last two then match no record,
    // which SQL does not treat as an error.
    const QList<QVariantList> rows = {
        {QStringLiteral("Müller & Söhne"), QStringLiteral("V2A"), QStringLiteral("O'Neil \"A\";\r\nB"),
         QStringLiteral("ST-1"), QStringLiteral("A-1"), QStringLiteral("A-1")},
        {QString(), QStringLiteral("ST"), QString(), QString(), QStringLiteral("A-2"), QStringLiteral("A-2")},
        {QStringLiteral("Kunde 3"), QStringLiteral("ST"), QString(), QString(), QStringLiteral("A-3"), QStringLiteral("A-3")},
        {QStringLiteral("Kunde 4"), QStringLiteral("ST"), QString(), QString(), QStringLiteral("A-4-EIN-SEHR-LANGER-NAME"),
         QStringLiteral("A-4")}};
    for (const QVariantList &r : rows)
        if (!c.exec(update, r))
            return false;
    // The export joins the grade and the thickness in tenths of a millimetre into the material
    // name: V2A with 1.4301 and 1,5 becomes 1.4301-15, and ST with S235 and 2 becomes S235-20.
    // againstBoost depends on these two results.
    if (!c.createTable(QStringLiteral("Werkstoff"), {col("Werkstoff", "SHORTSTRING(30)"), col("Guete", "SHORTSTRING(30)"),
                                                     col("Blechdicke", "SHORTSTRING(10)")}))
        return false;
    // No column names are given, so the values must follow the order of the columns in createTable
    // above.
    const QString insert = QStringLiteral("INSERT INTO ") + d.quoteName(QStringLiteral("Werkstoff"))
        + QStringLiteral(" VALUES (?, ?, ?)");
    if (!c.exec(insert, {QStringLiteral("V2A"), QStringLiteral("1.4301"), QStringLiteral("1,5")})
        || !c.exec(insert, {QStringLiteral("ST"), QStringLiteral("S235"), QStringLiteral("2")}))
        return false;
    // A-1 has several files, so the extension order in the settings has to choose between them.
    // The extension of A-2 is in capitals on disk while the settings have it in small letters.
    return createEntries(f.dir.filePath(QStringLiteral("cad")),
                         QStringLiteral("A-1.dwg A-1.ipt A-1.pdf A-2.DXF A-3.bak A-4-EIN-SEHR-LANGER-NAME.bak "
                                        "A-4-EIN-SEHR-LANGER-NAME.txt"));
}

// Index names the field that identifies a record, and CadPath is the one folder for all drawings.
// partsEachRecordsFolder replaces this file with one that adds folders per customer.
QString tableIni(const MaskFolders &f)
{
    return QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1/\n").arg(f.dir.filePath(QStringLiteral("cad")));
}

// Builds the settings the tests start from; a test changes single values of the returned copy
// before it passes them to Stage::start. The call also creates both import folders on disk,
// because writeImportFile refuses a folder that does not exist.
Settings::Boost boostSettings(const QString &root)
{
    Settings::Boost b;
    b.partsImportFolder = root + QStringLiteral("/import/parts/");
    b.partsImportName = QStringLiteral("MasterDataImp.xml");
    b.orderImportFolder = root + QStringLiteral("/import/orders/");
    b.orderImportName = QStringLiteral("ProdOrderImp.xml");
    b.useDatabase = false;
    // A field name in angle brackets stands for that field's value in the record, so A-1 gets ST-1
    // here. The main article setting further down is a bare field name without brackets.
    b.partNoExt = QStringLiteral("<ArtikelStammNr>");
    b.description = QStringLiteral("<Benennung>");
    b.drawingNo = QStringLiteral("<Zeichnungsnummer>");
    b.customerName = QStringLiteral("<Kunde>");
    b.customerNo = QStringLiteral("<Kunde>");
    b.version = QStringLiteral("<Nix>"); // no such field: empty
    b.note = QStringLiteral("<Bemerkung>");
    b.material = QStringLiteral("<Werkstoff>");
    // The separators are mixed on purpose: comma with blank, and semicolon. For A-1, which has
    // .dwg, .ipt and .pdf, the first entry wins and the row shows A-1.ipt.
    b.extensionOrder = QStringLiteral(".ipt, .dwg;.dxf");
    b.bendToolList = QStringLiteral("BT-1");
    // With this on, a drawing under a mapped folder can be named by its share. Only partsFile adds
    // such a mapping.
    b.cadFileUnc = true;
    b.orderMainArticle = QStringLiteral("ArtikelStammNr");
    QDir().mkpath(b.partsImportFolder);
    QDir().mkpath(b.orderImportFolder);
    return b;
}

// Loads the whole settings, replaces the Boost part and saves them all, so the other settings of
// the main window keep their values. Returns whether saving worked.
bool useSettings(MaskScene &s, const Settings::Boost &b)
{
    Settings all = s.main->settings().settings();
    all.boost = b;
    return s.main->settings().save(all);
}

// Hidden files are listed too, so a leftover temporary file with a leading dot would fail a
// comparison. Sorting by name makes the lists comparable, and a folder that does not exist gives
// an empty list.
QStringList files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The schema is put in front only where the order table has one; an empty schema must not become
// an empty quoted name in the statement.
QString orderTable(zk::db::Connection &c, TestOrderTable &orders)
{
    const zk::db::Dialect &d = c.dialect();
    return orders.schema().isEmpty() ? d.quoteName(orders.tableName()) : d.quoteName(orders.schema(), orders.tableName());
}

// The order lines of the fixture, as a user's chosen order brings them.
bool fillOrders(zk::db::Connection &c, TestOrderTable &orders)
{
    // The table has to exist before the inserts below. Call this after Stage::start, which creates
    // the TestOrderTable object.
    if (!orders.CreateZKOrder(true))
        return false;
    const zk::db::Dialect &d = c.dialect();
    // The nine columns are named, so the order of the values depends on this list and not on the
    // table. CadID holds the number of the record that a line belongs to, and HArtikel its main
    // article.
    const QString insert = QStringLiteral("INSERT INTO ") + orderTable(c, orders)
        + QStringLiteral(" (") + d.quoteName(QStringLiteral("CadID")) + u',' + d.quoteName(QStringLiteral("HArtikel")) + u','
        + d.quoteName(QStringLiteral("OrderNo")) + u',' + d.quoteName(QStringLiteral("Kunde")) + u','
        + d.quoteName(QStringLiteral("Menge")) + u',' + d.quoteName(QStringLiteral("Termin")) + u','
        + d.quoteName(QStringLiteral("FAuftrag")) + u',' + d.quoteName(QStringLiteral("Projekt")) + u','
        + d.quoteName(QStringLiteral("Artikelnummer")) + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // A-1 has the main article ST-1, so its line O-100 is taken and O-199 with ST-9 is left out.
    // A-2 has no main article, so O-200 and O'201 both count whatever HArtikel says. The customer
    // made of two blanks and the missing one both appear as "Intern" in the dialog, and the
    // apostrophe in O'201 tests the quoting on the way to the file.
    const QList<QVariantList> rows = {
        {QStringLiteral("A-1"), QStringLiteral("ST-1"), QStringLiteral("O-100"), QStringLiteral("Müller & Söhne"), 3,
         QStringLiteral("05.03.2024 08:07:06"), QStringLiteral("FA-7"), QStringLiteral("Komm <Süd>"), QStringLiteral("ST-1")},
        // Another main article: not this record's line.
        {QStringLiteral("A-1"), QStringLiteral("ST-9"), QStringLiteral("O-199"), QString(), 1, QString(), QString(),
         QString(), QString()},
        {QStringLiteral("A-2"), QString(), QStringLiteral("O-200"), QStringLiteral("  "), 5,
         QStringLiteral("06.03.2024 09:00:00"), QString(), QString(), QString()},
        {QStringLiteral("A-2"), QStringLiteral("X"), QStringLiteral("O'201"), QString(), 2, QString(), QString(), QString(),
         QString()}};
    for (const QVariantList &r : rows)
        if (!c.exec(insert, r))
            return false;
    // Set only when all rows are in, so a failed insert does not leave an order marked as filled.
    orders.query.tag = OrderQuery::kTagFilled;
    return true;
}

// PostgreSQL as Boost's SQL Server: the schema dbo with the two tables.
struct BoostServer
{
    // Each step returns early on failure and leaves ok false, so a test checks ok before it uses
    // login and reports db.error() if it is not set.
    BoostServer()
        : db(QStringLiteral("postgresql"))
    {
        if (!db.isValid())
            return;
        c = db.connect();
        if (!c)
            return;
        // The contents match what the tests expect. A-1 carries the version "Teil 1", equal to the
        // Benennung of the first record, while A-2 has "alt" and no measurements at all. A-4 has
        // no article, and 1.4301-15 is the only material, so S235-20 is unknown to this server.
        const QStringList sql = {
            QStringLiteral("CREATE SCHEMA dbo"),
            QStringLiteral("CREATE TABLE dbo.Artikel (Name varchar(50), NameExt varchar(50), Bezeichnung varchar(50), "
                           "ZeichnungsNr varchar(50), Version varchar(8), ZeichnungsFile varchar(254), GeoFile varchar(254), "
                           "Bemerkung varchar(250), ErstelltAm timestamp, ErstelltVon varchar(30), GeaendertAm timestamp, "
                           "GeaendertVon varchar(30), Laenge numeric(15,3), Breite numeric(15,3), Flaeche numeric(15,5))"),
            QStringLiteral("CREATE TABLE dbo.Rohmaterial (ID integer, Name varchar(35))"),
            QStringLiteral("INSERT INTO dbo.Artikel VALUES ('A-1', 'ST-1', 'Winkel', 'Z-1', 'Teil 1', 'A-1.ipt', "
                           "'geo\\A-1.geo', 'B', '2024-03-05 08:07:06', 'BOOST', NULL, NULL, 1234.5, 80, 0.0987654)"),
            QStringLiteral("INSERT INTO dbo.Artikel (Name, Version) VALUES ('A-2', 'alt')"),
            QStringLiteral("INSERT INTO dbo.Rohmaterial VALUES (1, '1.4301-15')")};
        for (const QString &s : sql)
            if (!c->exec(s))
                return;
        // SQL Server's connection string wants host and port separated by a comma, but the test
        // database gives them with a colon. "localhost:5433" becomes "localhost,5433", and a name
        // without a port, "localhost", becomes "localhost,5432".
        const zk::db::ConnectionSettings s = db.settings();
        const qsizetype colon = s.serverName.lastIndexOf(u':');
        const QString host = colon < 0 ? s.serverName : s.serverName.left(colon);
        const QString port = colon < 0 ? QStringLiteral("5432") : s.serverName.mid(colon + 1);
        login = {host + u',' + port, db.databaseName(), s.login, s.password};
        ok = true;
    }
    // Declared before the connection, because members are destroyed in reverse order and the
    // connection has to go before its database.
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    BoostLogin login;
    bool ok = false;
};

// The mask over the fixture's records, the Boost settings in the main
// window's store, and the commands on the main window with the fixed clock.
struct Stage
{
    // The scene is built in the initialiser list and calls the lambda to prepare its database and
    // folders. extra is captured by value, so the lambda does not depend on the lifetime of the
    // caller's argument.
    explicit Stage(const QString &engine, int parts = 4, const MaskScene::Prepare &extra = {})
        : s(engine, parts, QString(), [extra](zk::db::Connection &c, const MaskFolders &f) {
            // Written before extra runs, so a test can replace Teile.ini with its own version.
            // extra runs last and only if the records could be prepared.
            writeText(f.databaseFolder + QStringLiteral("Teile.ini"), tableIni(f));
            return prepareRecords(c, f) && (!extra || extra(c, f));
        })
    {
    }
    // The constructor cannot report a failure, so the scene is checked here first. The settings
    // are saved before the commands exist, and the commands take the order table by reference, so
    // it has to be created before them. On false, orders and commands stay null and the test must
    // stop.
    bool start(const Settings::Boost &b)
    {
        if (!s.ok() || !useSettings(s, b))
            return false;
        // The user name becomes the ending of the dialogs' scratch tables, such as
        // TCBoostParts_tester, which the tests look for afterwards.
        orders = std::make_unique<TestOrderTable>(*s.c, QStringLiteral("tester"));
        commands = std::make_unique<BoostCommands>(*s.main, *s.masks, *orders);
        commands->installMainWindowCommands();
        // Without the fixed clock the number in the file names would follow the real milliseconds
        // and change from run to run.
        commands->setClock([] { return kClock; });
        return true;
    }
    QString root() const { return s.folders.dir.path(); }

    // The order of these members matters on destruction: the commands go first, then the order
    // table they refer to, and last the scene with the connection and main window that both use.
    MaskScene s;
    std::unique_ptr<TestOrderTable> orders;
    std::unique_ptr<BoostCommands> commands;
};

} // namespace

// The slots ending in _data add one row per database engine, so QtTest runs each of those tests
// once for SQLite and once for PostgreSQL. boostDatabase has no such slot and runs once, because
// it talks to the Boost server alone.
class TestBoostExport : public QObject
{
    Q_OBJECT

private slots:
    // FreeTDS leads to PostgreSQL's ODBC driver here; the driver manager reads
    // its list once per program.
    void initTestCase()
    {
        // The folder is a member and not a local variable, since QTemporaryDir deletes it on
        // destruction and the driver manager must still find the file when the tests connect.
        QVERIFY(m_odbc.isValid());
        writeText(m_odbc.path() + QStringLiteral("/odbcinst.ini"),
                  QStringLiteral("[FreeTDS]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n"));
        // unixODBC looks for odbcinst.ini in the folder named by this variable, so it must be set
        // before the first connection.
        qputenv("ODBCSYSINI", QFile::encodeName(m_odbc.path()));
    }
    // The path map is shared by the whole program. QtTest calls this after each data row, even a
    // failed one, so a mapping to a deleted temporary folder does not reach the next test.
    void cleanup() { zk::fs::pathMap().clear(); }
    void partsFile_data() { addEngineRows(); }
    void partsFile();
    void partsEachRecordsFolder_data() { addEngineRows(); }
    void partsEachRecordsFolder();
    void ordersFiles_data() { addEngineRows(); }
    void ordersFiles();
    void okNeedsOrderNumbers_data() { addEngineRows(); }
    void okNeedsOrderNumbers();
    void dialogHandlers_data() { addEngineRows(); }
    void dialogHandlers();
    void boostDatabase();
    void againstBoost_data() { addEngineRows(); }
    void againstBoost();

private:
    QTemporaryDir m_odbc;
};

// The dialog runner takes the place of showing the dialog: the lambda acts as the user and stores
// what it sees. The checks stand after the trigger because QVERIFY and QCOMPARE end with a plain
// return, which a lambda with a result does not allow.
void TestBoostExport::partsFile()
{
    QFETCH(QString, engine);
    Stage st(engine);
    const QString root = st.root();
    // The golden file has fixed bytes, but the temporary folder has another name on each run.
    // Mapping the share to it gives the drawings a name that stays the same.
    QVERIFY(zk::fs::pathMap().add(QStringLiteral("\\\\BOOST\\cad"), root + QStringLiteral("/cad")));
    const Settings::Boost b = boostSettings(root);
    QVERIFY2(st.start(b), qPrintable(st.s.db.error()));
    MaskScene &s = st.s;
    TestOrderTable &orders = *st.orders;
    BoostCommands &commands = *st.commands;
    QStringList partNos;
    bool tooLongMarked = false;
    bool refused = false;
    QStringList bendParts;
    // The cast to TfrmBoostPart holds because this runner is used only with the parts command. Row
    // numbers here count from 0, while the dialog's messages count from 1.
    commands.setDialogRunner([&](BoostReviewDialog &d) {
        zk::cam::ScratchModel *m = d.model();
        for (int r = 0; r < m->rowCount(); ++r) {
            partNos << cellText(m->value(r, QStringLiteral("PartNo")));
            bendParts << (m->value(r, QStringLiteral("BendPart")).toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        }
        // The long part number is marked in its cell, and kept whole.
        const int partNo = m->gridColumn(QStringLiteral("PartNo"));
        // The first row is checked as well, to show that the colour belongs to the too-long value
        // and not to the whole column.
        tooLongMarked = m->data(m->index(2, partNo), Qt::BackgroundRole).isValid()
            && !m->data(m->index(0, partNo), Qt::BackgroundRole).isValid()
            && m->markText(2).contains(QStringLiteral("A-4-EIN-SEHR-LANGER-NAME"));
        // OK keeps the dialog open on the marked row until the user shortens
        // the number; the drawing keeps its name.
        static_cast<TfrmBoostPart &>(d).OkBtnClick();
        // A refused OK must leave three things: the result still at Rejected, the faulty row as
        // the current one, and an empty import folder.
        refused = d.result() == QDialog::Rejected && d.currentRow() == 2 && files(b.partsImportFolder).isEmpty();
        // Now 19 characters, so the next OK passes. partNos was filled before and still holds the
        // long number.
        m->setValue(2, QStringLiteral("PartNo"), QStringLiteral("A-4-EIN-SEHR-LANGER"));
        static_cast<TfrmBoostPart &>(d).OkBtnClick();
        return d.result();
    });
    // Must exist before the trigger, since it answers the message boxes that would otherwise wait
    // for a user.
    ScriptedDialogs dialogs;
    // Nothing marked: the user marks all.
    s.mark({});
    // The answer is queued in advance: the question comes up inside trigger, before the dialog
    // runner is called.
    dialogs.answer(zk::ui::Button::Yes);
    s.trigger("dxBarBoostTeile");
    // value() gives an empty string when the message is missing, so the comparison fails instead
    // of reading past the end of the list.
    QCOMPARE(dialogs.texts().value(0), QStringLiteral("Es wurde kein Datensatz Markiert!\nSollen alle Datensätze Markiert werden?"));
    // A-3 has only its backup file; A-4's backup file counts with its text file.
    QCOMPARE(partNos, (QStringList{"A-1", "A-2", "A-4-EIN-SEHR-LANGER-NAME"}));
    QCOMPARE(bendParts, (QStringList{"1", "0", "1"}));
    QVERIFY(tooLongMarked);
    QVERIFY(refused);
    QCOMPARE(dialogs.texts().value(1), QStringLiteral("Zeile 3: \"A-4-EIN-SEHR-LANGER-NAME\" in Spalte \"Teile-Nr.\" ist länger "
                                                      "als 21 Zeichen.\nBitte kürzen oder die Zeile abwählen."));
    // The refused OK used up no number: the file has 042, straight from the clock's milliseconds.
    QCOMPARE(files(b.partsImportFolder), QStringList{QStringLiteral("MasterDataImp042.xml")});
    QCOMPARE(readFile(b.partsImportFolder + QStringLiteral("MasterDataImp042.xml")), readFile(golden("golden-export-parts.xml")));
    // The dialog's tables are gone with it.
    QVERIFY(!s.c->tableExists(QStringLiteral("TCBoostParts_tester"), orders.schema()));
    QVERIFY(!s.c->tableExists(QStringLiteral("TCBoostPExt_tester"), orders.schema()));

    // Every row unticked: no file.
    commands.setDialogRunner([](BoostReviewDialog &d) {
        // The clock has not moved and 042 is taken, so a second file would appear as 043. The list
        // with only 042 therefore proves that nothing was written.
        for (int r = 0; r < d.model()->rowCount(); ++r)
            d.model()->setValue(r, QStringLiteral("Active"), false);
        static_cast<TfrmBoostPart &>(d).OkBtnClick();
        return d.result();
    });
    // Two records are marked this time, so the question about marking all does not come.
    s.mark({0, 1});
    s.trigger("dxBarBoostTeile");
    QCOMPARE(files(b.partsImportFolder), QStringList{QStringLiteral("MasterDataImp042.xml")});
}

// The records keep their files in folders of their own, chosen by Kunde.
void TestBoostExport::partsEachRecordsFolder()
{
    QFETCH(QString, engine);
    // Kunde 3 leads to drei and Kunde 4 to vier. The customer of A-1 is not listed, so that record
    // falls back to CadPath. arg() replaces each %1 in the text with the same folder.
    Stage st(engine, 4, [](zk::db::Connection &, const MaskFolders &f) {
        const QString cad = f.dir.filePath(QStringLiteral("cad"));
        writeText(f.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1/\n[MULTIPFAD]\nFELD=Kunde\n"
                                 "Kunde 3=%1/drei/\nKunde 4=%1/vier/\n")
                      .arg(cad));
        // Here A-3 gets a real drawing, so it is not skipped as it is in partsFile.
        return createEntries(cad, QStringLiteral("drei/A-3.dxf vier/A-4-EIN-SEHR-LANGER-NAME.ipt"));
    });
    const QString root = st.root();
    QVERIFY2(st.start(boostSettings(root)), qPrintable(st.s.db.error()));
    MaskScene &s = st.s;
    BoostCommands &commands = *st.commands;
    QStringList rows;
    // Starts at -1, so the comparison with the mask's record fails if the runner is not called.
    qint64 located = -1;
    commands.setDialogRunner([&](BoostReviewDialog &d) {
        // CADFilename is kept without its extension and FileExt holds it with the dot; only both
        // together give the file's full name.
        for (int r = 0; r < d.model()->rowCount(); ++r)
            rows << cellText(d.model()->value(r, QStringLiteral("CADFilename")))
                    + cellText(d.model()->value(r, QStringLiteral("FileExt")));
        // A double click shows the row's record in the mask.
        located = d.model()->value(1, QStringLiteral("DBRecID")).toLongLong();
        static_cast<TfrmBoostPart &>(d).cxDBGridPartCellDblClick(1);
        return int(QDialog::Rejected);
    });
    ScriptedDialogs dialogs;
    // The order of marking is the order of the dialog's rows: A-3, A-4, A-1. Row 1 of the dialog
    // is therefore the mask's row 3, which the double click has to reach.
    s.mark({2, 3, 0});
    s.trigger("dxBarBoostTeile");
    QCOMPARE(s.mask->MainDataSource()->value(QStringLiteral("ZKID")).toLongLong(), located);
    QCOMPARE(s.mask->recordGrid()->currentIndex().row(), 3);
    const QString cad = root + QStringLiteral("/cad/");
    QCOMPARE(rows, (QStringList{cad + QStringLiteral("drei/A-3.dxf"), cad + QStringLiteral("vier/A-4-EIN-SEHR-LANGER-NAME.ipt"),
                                cad + QStringLiteral("A-1.ipt")}));
    // The runner returned Rejected, so leaving the dialog writes no file although its rows were
    // complete.
    QCOMPARE(files(root + QStringLiteral("/import/parts")), QStringList());
    // Each record was focused in turn, then the one of the double click; the
    // marks stay as the user set them.
    QCOMPARE(s.mask->selectedRows(), (QList<int>{2, 3, 0}));
}

// Follows one order through to its files: the order lines become dialog rows, the rows become one
// production-order file, and each job name becomes a jobs file of its own.
void TestBoostExport::ordersFiles()
{
    QFETCH(QString, engine);
    Stage st(engine);
    const Settings::Boost b = boostSettings(st.root());
    QVERIFY2(st.start(b), qPrintable(st.s.db.error()));
    MaskScene &s = st.s;
    TestOrderTable &orders = *st.orders;
    BoostCommands &commands = *st.commands;
    QVERIFY(fillOrders(*s.c, orders));
    // An earlier file Boost has not taken yet keeps its name.
    writeFile(b.orderImportFolder + QStringLiteral("ProdOrderImp043.xml"), "earlier");
    QStringList shown;
    commands.setDialogRunner([&](BoostReviewDialog &d) {
        zk::cam::ScratchModel *m = d.model();
        for (int r = 0; r < m->rowCount(); ++r)
            shown << cellText(m->value(r, QStringLiteral("OrderNo"))) + u'/' + cellText(m->value(r, QStringLiteral("CustomerName")));
        // Jobs as the user types them: A for the first two, B for the third,
        // which is then left out of the production orders.
        m->setValue(0, QStringLiteral("JobName"), QStringLiteral("A & B"));
        // Rows with the same job name go into one jobs file. These two share one and the third row
        // has its own, so three files are written in all.
        m->setValue(1, QStringLiteral("JobName"), QStringLiteral("A & B"));
        m->setValue(2, QStringLiteral("JobName"), QStringLiteral("C"));
        m->setValue(2, QStringLiteral("Active"), false);
        m->setValue(1, QStringLiteral("RollingDirection"), true);
        static_cast<TfrmBoostOrder &>(d).OkBtnClick();
        return d.result();
    });
    ScriptedDialogs dialogs;
    s.mark({1, 0});
    s.trigger("dxBarBoostAuftrag");
    // A-2 first (selection order), both its lines (no main article); A-1's line of its own main article.
    QCOMPARE(shown, (QStringList{"O-200/Intern", "O'201/Intern", "O-100/Müller & Söhne"}));
    // The message comes once for each job and not for each file: two jobs, two messages. In
    // okNeedsOrderNumbers no job is named and the message does not appear.
    QCOMPARE(dialogs.texts(), (QStringList{"Auftrag wurde an Boost übergeben!", "Auftrag wurde an Boost übergeben!"}));
    QCOMPARE(files(b.orderImportFolder), (QStringList{"ProdOrderImp042.xml", "ProdOrderImp043.xml", "ProdOrderImp044.xml",
                                                      "ProdOrderImp045.xml"}));
    QCOMPARE(readFile(b.orderImportFolder + QStringLiteral("ProdOrderImp042.xml")), readFile(golden("golden-export-orders.xml")));
    QCOMPARE(readFile(b.orderImportFolder + QStringLiteral("ProdOrderImp043.xml")), QByteArray("earlier"));
    QCOMPARE(readFile(b.orderImportFolder + QStringLiteral("ProdOrderImp044.xml")), readFile(golden("golden-export-job-a.xml")));
    // The inactive order is still in its job.
    QVERIFY(readFile(b.orderImportFolder + QStringLiteral("ProdOrderImp045.xml")).contains("<ProductionOrderInJob OrderNo=\"O-100\">"));
    // The user's order stays; the dialog's table goes.
    QVERIFY(orders.exists());
    QVERIFY(!s.c->tableExists(QStringLiteral("TCBoostOrder_tester"), orders.schema()));
}

// Order rows made from the records have no order number until the user types one.
void TestBoostExport::okNeedsOrderNumbers()
{
    // fillOrders is not called here, so the export has to make the order rows from the two marked
    // records itself.
    QFETCH(QString, engine);
    Stage st(engine, 2);
    const Settings::Boost b = boostSettings(st.root());
    QVERIFY2(st.start(b), qPrintable(st.s.db.error()));
    MaskScene &s = st.s;
    TestOrderTable &orders = *st.orders;
    BoostCommands &commands = *st.commands;
    ScriptedDialogs dialogs;
    int firstResult = -1;
    bool marked = false;
    bool materialShown = false;
    QStringList afterRefusal;
    commands.setDialogRunner([&](BoostReviewDialog &d) {
        auto &dlg = static_cast<TfrmBoostOrder &>(d);
        zk::cam::ScratchModel *m = d.model();
        // Leaving early avoids reading rows that do not exist. firstResult then stays at -1 and
        // the test fails in its checks.
        if (m->rowCount() != 2)
            return int(QDialog::Rejected);
        // Only the first row gets a number, so OK has to refuse because of the second.
        m->setValue(0, QStringLiteral("OrderNo"), QStringLiteral("O-1"));
        dlg.OkBtnClick();
        firstResult = d.result();
        const int orderNo = m->gridColumn(QStringLiteral("OrderNo"));
        // refusedRow() gives the key of a row and not its position, so it is compared with key(1),
        // while currentRow() is a position.
        marked = dlg.refusedRow() == m->key(1) && m->data(m->index(1, orderNo), Qt::BackgroundRole).isValid()
            && !m->data(m->index(0, orderNo), Qt::BackgroundRole).isValid() && d.currentRow() == 1;
        // This list gathers the folder's contents after two refusals and then the dialog's result.
        // If nothing was written it ends as the single entry "0", the value of QDialog::Rejected.
        afterRefusal = files(b.orderImportFolder);
        m->setValue(1, QStringLiteral("OrderNo"), QStringLiteral("O-2"));
        // The hidden material with a character the file cannot take: OK
        // shows its column and clears a search that hides the row.
        const int material = m->gridColumn(QStringLiteral("Material"));
        materialShown = d.grid()->isColumnHidden(material);
        // The arrow has no place in Windows-1252, the encoding of the import file. The search for
        // O-2 on the next line hides this row, whose number is O-1, so OK must undo both the
        // hidden column and the search.
        m->setValue(0, QStringLiteral("Material"), QStringLiteral("S235→X"));
        d.SearchEdit->setText(QStringLiteral("O-2"));
        dlg.OkBtnClick();
        materialShown = materialShown && d.result() == QDialog::Rejected && !d.grid()->isColumnHidden(material)
            && d.SearchEdit->text().isEmpty() && d.currentRow() == 0 && d.grid()->currentIndex().column() == material;
        // With a valid value the column is hidden again straight away, without another OK.
        m->setValue(0, QStringLiteral("Material"), QStringLiteral("S235-X"));
        materialShown = materialShown && d.grid()->isColumnHidden(material);
        // A customer order number beyond 25 characters.
        m->setValue(1, QStringLiteral("CustomerOrderNo"), QString(26, u'K'));
        dlg.OkBtnClick();
        afterRefusal += files(b.orderImportFolder);
        afterRefusal << QString::number(d.result());
        m->setValue(1, QStringLiteral("CustomerOrderNo"), QStringLiteral("K-1"));
        dlg.OkBtnClick();
        return d.result();
    });
    s.mark({0, 1});
    s.trigger("dxBarBoostAuftrag");
    QCOMPARE(dialogs.texts().value(0), QStringLiteral("Bitte OrderNo eintragen!"));
    QCOMPARE(firstResult, int(QDialog::Rejected));
    QVERIFY(marked);
    QVERIFY(materialShown);
    QCOMPARE(dialogs.texts().mid(1),
             (QStringList{QStringLiteral("Zeile 1: \"S235→X\" in Spalte \"Material\" enthält das Zeichen \"→\", das die "
                                         "Datei nicht aufnehmen kann.\nBitte das Zeichen ersetzen oder die Zeile abwählen."),
                          QStringLiteral("Zeile 2: \"%1\" in Spalte \"FAuftrag\" ist länger als 25 Zeichen.\nBitte kürzen "
                                         "oder die Zeile abwählen.")
                              .arg(QString(26, u'K'))}));
    QCOMPARE(afterRefusal, QStringList{QStringLiteral("0")});
    // Only the production orders were written, because no row has a job name.
    QCOMPARE(files(b.orderImportFolder).size(), 1);
    // The order rows this export made are dropped again.
    QVERIFY(!orders.exists());
}

// What the grids' clicks do: the drawing's extension decides the bend part,
// the header ticks or clears all, a double click shows the record or copies
// a value into the selected rows.
void TestBoostExport::dialogHandlers()
{
    QFETCH(QString, engine);
    Stage st(engine);
    QVERIFY2(st.start(boostSettings(st.root())), qPrintable(st.s.db.error()));
    MaskScene &s = st.s;
    QStringList seen;
    // One digit per row, 1 for a bend part, so "10" means that A-1 is one and A-2 is not.
    auto bends = [](zk::cam::ScratchModel *m) {
        QString out;
        for (int r = 0; r < m->rowCount(); ++r)
            out += m->value(r, QStringLiteral("BendPart")).toBool() ? u'1' : u'0';
        return out;
    };
    st.commands->setDialogRunner([&](BoostReviewDialog &d) {
        auto &dlg = static_cast<TfrmBoostPart &>(d);
        zk::cam::ScratchModel *m = d.model();
        // A-1 is an Inventor part, A-2 a flat DXF.
        seen << bends(m);
        // Changing A-2 to .ipt turns "10" into "11", and the new extension is stored in the row.
        // Changing it to .DWG brings back "10", so the flag follows the extension in both
        // directions.
        dlg.FileExtChanged(1, QStringLiteral(".ipt"));
        seen << bends(m) + cellText(m->value(1, QStringLiteral("FileExt")));
        dlg.FileExtChanged(1, QStringLiteral(".DWG"));
        seen << bends(m);
        d.setCurrentRow(1); // not a bend part: the header ticks all
        dlg.cxDBGridPartBendHeaderClick();
        seen << bends(m);
        // The current row is now ticked, so the same click clears all of them: "11" becomes "00".
        dlg.cxDBGridPartBendHeaderClick();
        seen << bends(m);
        dlg.cxDBGridPartCellDblClick(1);
        seen << s.mask->MainDataSource()->text(QStringLiteral("Artikelnummer"));
        return int(QDialog::Rejected);
    });
    ScriptedDialogs dialogs;
    s.mark({0, 1});
    // Called directly instead of through the menu, which leads to the same dialog runner.
    st.commands->CreateBoostParts(*s.mask);
    QCOMPARE(seen, (QStringList{"10", "11.ipt", "10", "11", "00", "A-2"}));

    QVERIFY(fillOrders(*s.c, *st.orders));
    QStringList jobs;
    QString shown;
    int quantityAlignment = 0;
    QString dueDate;
    st.commands->setDialogRunner([&](BoostReviewDialog &d) {
        auto &dlg = static_cast<TfrmBoostOrder &>(d);
        zk::cam::ScratchModel *m = d.model();
        const int job = m->gridColumn(QStringLiteral("JobName"));
        m->setValue(0, QStringLiteral("JobName"), QStringLiteral("J1"));
        // The first call replaces the selection and the second adds to it, so rows 0 and 2 are
        // selected and row 1 is not. The double click copies J1 from the clicked cell into the
        // selected ones, which leaves the middle row empty.
        QItemSelectionModel *sel = d.grid()->selectionModel();
        sel->select(d.grid()->model()->index(0, job), QItemSelectionModel::ClearAndSelect);
        sel->select(d.grid()->model()->index(2, job), QItemSelectionModel::Select);
        dlg.cxDBGridPartCellDblClick(0, job);
        for (int r = 0; r < m->rowCount(); ++r)
            jobs << cellText(m->value(r, QStringLiteral("JobName")));
        shown = m->data(m->index(0, m->gridColumn(QStringLiteral("RotationPermissionF"))), Qt::DisplayRole).toString()
            + u'/' + m->data(m->index(0, m->gridColumn(QStringLiteral("RollingDirection"))), Qt::DisplayRole).toString();
        // "Anzahl" centred; the due date's editor has a button for today.
        quantityAlignment = m->data(m->index(0, m->gridColumn(QStringLiteral("DesiredQuantity"))), Qt::TextAlignmentRole).toInt();
        const QModelIndex due = d.grid()->model()->index(0, m->gridColumn(QStringLiteral("DueDate")));
        QAbstractItemDelegate *delegate = d.grid()->itemDelegateForColumn(due.column());
        // The editor is driven through the delegate by hand, in the order a view would use:
        // create, fill, change, write back.
        std::unique_ptr<QWidget> editor(delegate->createEditor(d.grid()->viewport(), QStyleOptionViewItem(), due));
        delegate->setEditorData(editor.get(), due);
        auto *date = editor->findChild<QDateEdit *>();
        // An old date is set first, so the value proves that the button did its work. If the
        // button were missing, 01.01.2020 would be written back and the comparison would fail.
        date->setDate(QDate(2020, 1, 1));
        for (QToolButton *b : editor->findChildren<QToolButton *>())
            if (b->text() == QStringLiteral("Heute"))
                b->click();
        delegate->setModelData(editor.get(), d.grid()->model(), due);
        dueDate = cellText(m->value(0, QStringLiteral("DueDate")));
        return int(QDialog::Rejected);
    });
    s.mark({0, 1});
    st.commands->CreateBoostNesting(*s.mask);
    QCOMPARE(jobs, (QStringList{"J1", "", "J1"}));
    QCOMPARE(shown, QStringLiteral("Ja/Nein"));
    QCOMPARE(quantityAlignment, int(Qt::AlignCenter));
    QCOMPARE(dueDate, zk::text::formatDate(QDate::currentDate()));
}

// Tests the reading side alone, without a mask or dialog, against the server's two tables.
void TestBoostExport::boostDatabase()
{
    BoostServer server;
    QVERIFY2(server.ok, qPrintable(server.db.error()));
    BoostDatabase boost;
    QString error;
    QVERIFY2(boost.open(server.login, &error), qPrintable(error));
    const std::optional<BoostArticle> a = boost.article(QStringLiteral("A-1"));
    QVERIFY(a);
    QCOMPARE(a->version, QStringLiteral("Teil 1"));
    QCOMPARE(a->geoFile, QStringLiteral("geo\\A-1.geo"));
    // Lengths get two decimals, so 1234.5 is shown as 1234.50. The area 0.0987654 is rounded to
    // 0.09877 by its column and shown with three decimals as 0.099. All use a decimal point.
    QCOMPARE(a->length, QStringLiteral("1234.50 mm"));
    QCOMPARE(a->width, QStringLiteral("80.00 mm"));
    QCOMPARE(a->area, QStringLiteral("0.099 m²"));
    QCOMPARE(a->createdAt, QStringLiteral("05.03.2024 08:07:06"));
    // A-2 has no length in the database, and that gives an empty text and not "0.00 mm".
    QCOMPARE(boost.article(QStringLiteral("A-2"))->length, QString());
    // The name is bound, not put into the statement.
    QVERIFY(!boost.article(QStringLiteral("x' OR '1'='1")));
    // The comparison is with a filled optional, so an answer without a value fails as well as a
    // wrong one.
    QCOMPARE(boost.hasMaterial(QStringLiteral("1.4301-15")), std::optional<bool>(true));
    QCOMPARE(boost.hasMaterial(QStringLiteral("S235-20")), std::optional<bool>(false));

    // A password with ";" and braces stays one value of the connection string.
    const zk::db::ConnectionSettings login = server.db.createLogin(QStringLiteral("boostleser"), QStringLiteral("pw;UID=x}{"));
    BoostLogin other = server.login;
    other.user = login.login;
    other.password = QStringLiteral("pw;UID=x}{");
    BoostDatabase second;
    QVERIFY2(second.open(other, &error), qPrintable(error));
    // "pw" is what would remain if the password were cut at the semicolon. Its refusal shows that
    // the server checks the password and that the whole one was sent before.
    other.password = QStringLiteral("pw");
    BoostDatabase wrong;
    QVERIFY(!wrong.open(other, &error));
    QVERIFY(!error.isEmpty());
}

// Compares the dialogs with what Boost already holds: first the parts with version, colour and
// side panel, then the orders whose part may be missing.
void TestBoostExport::againstBoost()
{
    QFETCH(QString, engine);
    BoostServer server;
    QVERIFY2(server.ok, qPrintable(server.db.error()));
    Stage st(engine, 4, [](zk::db::Connection &, const MaskFolders &f) {
        return createEntries(f.dir.filePath(QStringLiteral("server")), QStringLiteral("geo/A-1.geo geo/Thumbnail.png"));
    });
    const QString root = st.root();
    // The thumbnail has to be a real image, so this saves one over the entry that the scene
    // created under the same name.
    QImage thumb(8, 8, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    QVERIFY(thumb.save(root + QStringLiteral("/server/geo/Thumbnail.png")));
    Settings::Boost b = boostSettings(root);
    b.useDatabase = true;
    b.sqlServer = server.login.server;
    b.sqlDatabase = server.login.database;
    b.sqlUser = server.login.user;
    b.sqlPassword = server.login.password;
    // Replaces the unknown field of the common settings, since the comparison needs a version. The
    // first record's Benennung equals the one stored for A-1, and the second differs from A-2's
    // "alt".
    b.version = QStringLiteral("<Benennung>");
    // The database holds geo\A-1.geo relative to this folder, with a backslash. The panel shows it
    // with a slash and finds the thumbnail beside it.
    b.partsServerFolder = root + QStringLiteral("/server/");
    QVERIFY2(st.start(b), qPrintable(st.s.db.error()));
    MaskScene &s = st.s;
    TestOrderTable &orders = *st.orders;
    BoostCommands &commands = *st.commands;
    QStringList rows;
    QStringList panel;
    QString geoText;
    bool picture = false;
    commands.setDialogRunner([&](BoostReviewDialog &d) {
        zk::cam::ScratchModel *m = d.model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << cellText(m->value(r, QStringLiteral("PartNo"))) + u'/'
                    + (m->value(r, QStringLiteral("Active")).toBool() ? QStringLiteral("aktiv") : QStringLiteral("aus")) + u'/'
                    + (m->data(m->index(r, 0), Qt::ForegroundRole).value<QBrush>().color() == Qt::red ? QStringLiteral("rot")
                                                                                                     : QStringLiteral("schwarz"));
        // The panel shows the current row's article, so the row is chosen before the labels are
        // read.
        d.setCurrentRow(0);
        // isVisibleTo asks whether the panel would be seen if the dialog were, so it also works
        // when the dialog is not on screen. If the panel is hidden, the list stays empty and the
        // check fails.
        if (d.plBoost->isVisibleTo(&d))
            panel << d.plBoost->label(QStringLiteral("Teile-Nr.:")) << d.plBoost->label(QStringLiteral("Länge:"))
                  << d.plBoost->label(QStringLiteral("Fläche:")) << d.plBoost->label(QStringLiteral("Importiert am:"));
        geoText = d.plBoost->GeoPanel->toPlainText();
        picture = !d.plBoost->pictureFile().isEmpty();
        return int(QDialog::Rejected);
    });
    ScriptedDialogs dialogs;
    // A-3 is left out because it has no drawing. A-2 and A-4 share the material S235-20, which
    // makes the single warning below meaningful.
    s.mark({0, 1, 3});
    s.trigger("dxBarBoostTeile");
    // A-1 in the same version starts unticked; A-2 in another version ticked and
    // red; A-4, which Boost lacks, ticked.
    QCOMPARE(rows, (QStringList{"A-1/aus/schwarz", "A-2/aktiv/rot", "A-4-EIN-SEHR-LANGER-NAME/aktiv/schwarz"}));
    QCOMPARE(panel, (QStringList{"A-1", "1234.50 mm", "0.099 m²", "05.03.2024 08:07:06"}));
    QCOMPARE(geoText, QStringLiteral("geo/A-1.geo"));
    QVERIFY(picture);
    // One warning for S235-20, asked once for in a row.
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Achtung!\nIm Boost ist das Material \"S235-20\" nicht angelegt.\n"
                                                         "Der Import wird nicht möglich sein.")});

    // Orders: a part Boost does not have starts inactive and red.
    dialogs.clear();
    QVERIFY(fillOrders(*s.c, orders));
    // The server has articles for A-1 and A-2 only, so this extra line is the one whose part is
    // missing there.
    QVERIFY(s.c->exec(QStringLiteral("INSERT INTO ") + orderTable(*s.c, orders) + QStringLiteral(" (")
                      + s.q("CadID") + QStringLiteral(", ") + s.q("OrderNo") + QStringLiteral(") VALUES ('A-3', 'O-300')")));
    // The same list is used again by the next runner and must not keep the parts' rows.
    rows.clear();
    commands.setDialogRunner([&](BoostReviewDialog &d) {
        zk::cam::ScratchModel *m = d.model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << cellText(m->value(r, QStringLiteral("OrderNo"))) + u'/'
                    + (m->value(r, QStringLiteral("Active")).toBool() ? QStringLiteral("aktiv") : QStringLiteral("aus")) + u'/'
                    + (m->value(r, QStringLiteral("PartNoInDB")).toBool() ? QStringLiteral("in Boost") : QStringLiteral("fehlt"));
        return int(QDialog::Rejected);
    });
    // A-3 is marked before A-2, so O-300 comes first although it was inserted last.
    s.mark({2, 1});
    s.trigger("dxBarBoostAuftrag");
    QCOMPARE(rows, (QStringList{"O-300/aus/fehlt", "O-200/aktiv/in Boost", "O'201/aktiv/in Boost"}));
}

// These tests create widgets and need a QApplication, which this macro provides.
QTEST_MAIN(TestBoostExport)
#include "tst_boostexport.moc"
