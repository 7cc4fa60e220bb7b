// The CAD hand-over file and the stamp picture of a mask's current record:
// the exact bytes for a record with an order row of the user's own, for one
// without (rows made from the marked records and dropped again), for memos,
// date-times, values with line breaks and a sub-table with a locked row; on
// SQLite and PostgreSQL.

#include "cad/handover/HandOver.h"
#include "core/data/OrderQuery.h"
#include "core/data/UserTables.h"
#include "masks/controls/LookupListField.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/userorder/UserOrder.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "tests/cad/support/testordertable.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QImage>
#include <QTest>

using namespace zk::test;

namespace {

// Quoted by the connection's own dialect, so the INSERT statements put together by hand below name
// their columns correctly on either engine.
QString q(zk::db::Connection &c, const char *name)
{
    return c.dialect().quoteName(QLatin1String(name));
}

// ZKID is an AUTOINC column and is left out of the inserts, so the ids follow the order of the
// inserts: B-1 gets 1 and B-2 gets 2, then Winkel 1, gesperrt 2 and Lasche 3. The expected lines
// in goldenBytes_data contain these ids, so a new row belongs at the end. The first failing
// statement gives false.
bool createSheets(zk::db::Connection &c)
{
    if (!c.createTable(QStringLiteral("Blech"),
                       {col("ZKID", "AUTOINC"), col("ZKLock", "BOOLEAN"), col("Artikelnummer", "SHORTSTRING(30)"),
                        col("ArtikelStammNR", "SHORTSTRING(30)"), col("Notiz", "MEMO"), col("Geaendert", "DATETIME"),
                        col("Menge", "INTEGER")}))
        return false;
    if (!c.createTable(QStringLiteral("Positionen"), {col("ZKID", "AUTOINC"), col("ZKLock", "BOOLEAN"),
                                                      col("Teil", "SHORTSTRING(30)"), col("Anzahl", "INTEGER")}))
        return false;
    // ArtikelStammNR gets no value here and stays null; the file is expected to carry its name
    // followed by an empty line.
    const QString blech = QStringLiteral("INSERT INTO ") + q(c, "Blech") + QStringLiteral(" (") + q(c, "ZKLock") + u','
        + q(c, "Artikelnummer") + u',' + q(c, "Notiz") + u',' + q(c, "Geaendert") + u',' + q(c, "Menge")
        + QStringLiteral(") VALUES (?, ?, ?, ?, ?)");
    // The note has blanks at its start, a blank and a tab before the CR LF, and a second line, of
    // which "Erste Zeile" is to remain. The time has one-digit parts to check the padding: 8, 7
    // and 6 become 08:07:06.
    if (!c.exec(blech, {false, QStringLiteral("B-1"), QStringLiteral("  Erste Zeile \t\r\nzweite Zeile"),
                        QDateTime(QDate(2024, 3, 5), QTime(8, 7, 6)), 5}))
        return false;
    // A lone line feed instead of CR LF, an empty date-time and the quantity 1: three cases in one
    // record, checked by the test row for B-2.
    if (!c.exec(blech, {false, QStringLiteral("B-2"), QStringLiteral("eins\nzwei"), QVariant(), 1}))
        return false;
    const QString pos = QStringLiteral("INSERT INTO ") + q(c, "Positionen") + QStringLiteral(" (") + q(c, "ZKLock")
        + u',' + q(c, "Teil") + u',' + q(c, "Anzahl") + QStringLiteral(") VALUES (?, ?, ?)");
    // The locked row lies between the two free ones, so leaving it out shows in the ids 1 and 3 as
    // well as in the numbering. Lasche has no Anzahl, which gives the empty value in the last row.
    return c.exec(pos, {false, QStringLiteral("Winkel"), 4}) && c.exec(pos, {true, QStringLiteral("gesperrt"), 9})
        && c.exec(pos, {false, QStringLiteral("Lasche"), QVariant()});
}

// The last line gets its CR LF too. One byte is written per character, so the "ü" in the property
// values has to reach the file as Latin-1, not as a two-byte UTF-8 sequence.
QByteArray crlf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += l.toLatin1() + "\r\n";
    return bytes;
}

} // namespace

// goldenBytes runs the whole way from a table through an open mask to the written file and
// compares it byte for byte. stampPicture needs no database and looks at single pixels.
// userRowsCutAndNumbered checks the order rows that are made from marked records, before any file
// is written.
class TestHandOver : public QObject
{
    Q_OBJECT

private slots:
    void goldenBytes_data();
    void goldenBytes();
    void stampPicture();
    void userRowsCutAndNumbered_data() { addEngineRows(); }
    void userRowsCutAndNumbered();
};

void TestHandOver::goldenBytes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("record");  // Artikelnummer of the current record
    QTest::addColumn<QString>("order");   // "user": an order row loaded by the user; "none": rows made for the file
    // True binds two controls of the mask to Positionen, which adds the lines of "sub" behind the
    // record's own fields.
    QTest::addColumn<bool>("subTable");
    QTest::addColumn<QString>("properties"); // the user-property list; empty: none given
    // Names and values in turn, without line ends; crlf() adds those for the byte comparison.
    QTest::addColumn<QStringList>("lines");

    // Field names as the engine reports them: PostgreSQL keeps them folded to lower case.
    auto fields = [](const QString &engine, QStringList pairs) {
        // Steps by two so that just the names are lowered: "Artikelnummer", "B-1" becomes
        // "artikelnummer", "B-1". The list is a copy, so b1 serves both engines, and it must hold
        // an even number of entries.
        for (int i = 0; i < pairs.size(); i += 2)
            if (engine == QLatin1String("postgresql"))
                pairs[i] = pairs[i].toLower();
        return pairs;
    };
    // A date-time takes two pairs, the date alone under the name with an underscore added and then
    // the full value under the plain name. The note is cut at its CR LF and trimmed.
    const QStringList b1 = {"ZKID", "1", "ZKLock", "False", "Artikelnummer", "B-1", "ArtikelStammNR", "",
                            "Notiz", "Erste Zeile", "Geaendert_", "05.03.2024", "Geaendert",
                            "05.03.2024 08:07:06", "Menge", "5"};
    // Rows are numbered downwards: Winkel, the first of two, has the suffix -2 and Lasche -1. The
    // first and last free rows then follow once more as BOF and EOF. An empty value has its line
    // in the numbered part, but the EOF part ends without ANZAHL. These names are in capitals on
    // both engines, so the list doesn't go through fields().
    const QStringList sub = {"ZKID-2", "1", "ZKLOCK-2", "False", "TEIL-2", "Winkel", "ANZAHL-2", "4",
                             "ZKID-1", "3", "ZKLOCK-1", "False", "TEIL-1", "Lasche", "ANZAHL-1", "",
                             "ZKID-BOF", "1", "ZKLOCK-BOF", "False", "TEIL-BOF", "Winkel", "ANZAHL-BOF", "4",
                             "ZKID-EOF", "3", "ZKLOCK-EOF", "False", "TEIL-EOF", "Lasche"};
    engineRows([&](const QString &e) {
        const QStringList b1Fields = fields(e, b1);
        // The order lines repeat the row that goldenBytes inserts into the order table. HALBEMENGE
        // is half the quantity with a decimal comma, 5 / 2 = "2,5".
        QTest::addRow("%s: order row of the user", qPrintable(e))
            << e << "B-1" << "user" << false << ""
            << QStringList{"DATENBANK", "Blech", "INDEXDATEI", "B-1", "AUFTRAG", "4711", "FAUFTRAG", "F-9",
                           "POSITION", "3", "MENGE", "5", "HALBEMENGE", "2,5"}
                   + b1Fields;
        // A row made from the record has no order number, production order or position, so those
        // three values are empty, while MENGE is the record's own 5.
        QTest::addRow("%s: no order: rows from the marked record", qPrintable(e))
            << e << "B-1" << "none" << false << ""
            << QStringList{"DATENBANK", "Blech", "INDEXDATEI", "B-1", "AUFTRAG", "", "FAUFTRAG", "", "POSITION", "",
                           "MENGE", "5", "HALBEMENGE", "2,5"}
                   + b1Fields;
        // A lone line feed becomes a blank, "eins zwei", where CR LF would have ended the value.
        // With quantity 1 there is no HALBEMENGE pair at all. The empty date-time shows day zero,
        // 30.12.1899, in the date-only line but an empty value in the full one.
        QTest::addRow("%s: line feeds, empty date-time, quantity 1", qPrintable(e))
            << e << "B-2" << "none" << false << ""
            << QStringList{"DATENBANK", "Blech", "INDEXDATEI", "B-2", "AUFTRAG", "", "FAUFTRAG", "", "POSITION", "",
                           "MENGE", "1"}
                   + fields(e, {"ZKID", "2", "ZKLock", "False", "Artikelnummer", "B-2", "ArtikelStammNR", "", "Notiz",
                                "eins zwei", "Geaendert_", "30.12.1899", "Geaendert", "", "Menge", "1"});
        QTest::addRow("%s: sub-table of two rows and a locked one", qPrintable(e))
            << e << "B-1" << "user" << true << ""
            << QStringList{"DATENBANK", "Blech", "INDEXDATEI", "B-1", "AUFTRAG", "4711", "FAUFTRAG", "F-9",
                           "POSITION", "3", "MENGE", "5", "HALBEMENGE", "2,5"}
                   + b1Fields + sub;
        // Names in list order, each with the value of the first line of its
        // name, file placeholders and then field references put in; a line
        // without "=" gives two empty lines. A property may share a field's name.
        QTest::addRow("%s: user-property list", qPrintable(e))
            << e << "B-1" << "user" << false
            << "Zeichnung=%FILENAME\r\nTitel=Blech <Artikelnummer> für %FILE\r\nohne Gleichheitszeichen\r\n"
               "Zeichnung=zweiter Wert\r\nMenge=<Menge> Stück\r\nLeer=\r\n"
            << QStringList{"DATENBANK", "Blech", "INDEXDATEI", "B-1", "AUFTRAG", "4711", "FAUFTRAG", "F-9",
                           "POSITION", "3", "MENGE", "5", "HALBEMENGE", "2,5",
                           "Zeichnung", "4711", "Titel", "Blech B-1 für C:\\CAD\\4711.ipt", "", "",
                           "Zeichnung", "4711", "Menge", "5 Stück", "Leer", ""}
                   + b1Fields;
    });
}

// The setup has a fixed order: tables and the ini file first, then the mask on one record, then
// the order row and the sub-table, and the writer last, since it takes its values from all of
// these.
void TestHandOver::goldenBytes()
{
    QFETCH(QString, engine);
    QFETCH(QString, record);
    QFETCH(QString, order);
    QFETCH(bool, subTable);
    QFETCH(QString, properties);
    QFETCH(QStringList, lines);

    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createSheets(*c));
    // Names the column whose value identifies a record. It has to be on disk before the mask opens
    // the table, because IndexDatei below is expected to come from it.
    writeText(folders.databaseFolder + QStringLiteral("Blech.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    // The same name is given to the order table below and shows again in ZKOrder_tester and in the
    // file tester.cad.
    host.values.databaseUser = QStringLiteral("tester");
    QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder, QStringLiteral("Blech")));
    QVERIFY(mask);
    // The filter leaves one record, which is therefore the current one. The record numbers of the
    // test rows contain no apostrophe, so they can stand in the text as they are.
    QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Blech"), QStringLiteral("WHERE Artikelnummer = '") + record + u'\'',
                                   QString()));
    mask->refreshRecordState();
    // Checked before writing, so a mistake in the setup shows here and not as a wrong INDEXDATEI
    // line.
    QCOMPARE(mask->recordFiles().IndexDatei, record);

    TestOrderTable orders(*c, QStringLiteral("tester"));
    if (order == QLatin1String("user")) {
        // The linked-mask command loaded an order: its row for the record is used.
        QVERIFY(orders.CreateZKOrder(false));
        // With a schema the table name must be qualified by it; an empty schema means the plain
        // quoted name.
        const QString table = orders.schema().isEmpty() ? q(*c, "ZKOrder_tester")
                                                        : c->dialect().quoteName(orders.schema(), QStringLiteral("ZKOrder_tester"));
        QVERIFY(c->exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + q(*c, "CadID") + u','
                            + q(*c, "Auftrag") + u',' + q(*c, "FAuftrag") + u',' + q(*c, "Pos") + u','
                            + q(*c, "Menge") + QStringLiteral(") VALUES (?, ?, ?, ?, ?)"),
                        {record, QStringLiteral("4711"), QStringLiteral("F-9"), QStringLiteral("3"), 5}));
        // The row came in by plain SQL and not through CreateUserOrder, so the mark that the order
        // is filled is set by hand.
        orders.query.tag = OrderQuery::kTagFilled;
    }
    zk::masks::MaskDataSet *positions = nullptr;
    if (subTable) {
        positions = new zk::masks::MaskDataSet(*c, mask);
        QVERIFY(positions->open(QStringLiteral("Positionen")));
        // Two controls on the same sub-table write it once.
        for (int i = 0; i < 2; ++i) {
            // The binding names Teil alone, yet the expected lines hold all four columns of
            // Positionen: a control brings in its whole table, not its field.
            auto *control = new zk::masks::LookupListField(false, mask);
            control->setDataBinding(positions, QStringLiteral("Teil"));
        }
    }

    // Stays empty for the test rows without properties, which stands for no list given; the CAD
    // path passed to the writer is then empty too.
    QString propertyList;
    if (!properties.isEmpty()) {
        propertyList = folders.dir.path() + QStringLiteral("/Eigenschaften.txt");
        writeText(propertyList, properties);
    }

    ScriptedDialogs dialogs;
    zk::cad::HandOverWriter writer(orders);
    // The CAD path feeds the placeholders: %FILENAME becomes 4711, without folder and extension,
    // and %FILE the full C:\CAD\4711.ipt.
    QVERIFY(writer.WriteCADFile(*mask, propertyList, properties.isEmpty() ? QString() : QStringLiteral("C:\\CAD\\4711.ipt")));
    QFile file(folders.userFolder + QStringLiteral("tester.cad"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Compared as lines first, since a failure then names the first index that differs. The last
    // CR LF leaves an empty piece after the split, hence the extra empty string.
    QCOMPARE(QString::fromLatin1(bytes).split(QStringLiteral("\r\n")), lines + QStringList{QString()});
    QCOMPARE(bytes, crlf(lines));
    // A temporary order is dropped after use; the user's own stays.
    QCOMPARE(orders.exists(), order == QLatin1String("user"));
    // Holds in both cases: the writer leaves the query closed even where the user's order table
    // itself stays.
    QVERIFY(!orders.query.isOpen());
    // The stamp picture comes from the same WriteCADFile call; no separate step asks for it.
    QVERIFY(QFile::exists(folders.userFolder + QStringLiteral("AStempel.bmp")));
    QCOMPARE(dialogs.texts(), QStringList());
    closeMask(mask);
}

void TestHandOver::stampPicture()
{
    const QImage withRow = zk::cad::stampPicture(zk::cad::OrderValues{QStringLiteral("4711"), QStringLiteral("F-9"),
                                                                      QStringLiteral("3"), 5});
    const QImage empty = zk::cad::stampPicture(std::nullopt);
    QCOMPARE(withRow.size(), QSize(230, 100));
    for (const QImage &image : {withRow, empty}) {
        // The four corners belong to the frame of the 230 x 100 picture, whose last pixel is (229,
        // 99). Row 31 holds the dividing line: black at x = 100, but still white at x = 4 beside
        // the frame.
        for (const QPoint &p : {QPoint(0, 0), QPoint(229, 0), QPoint(229, 99), QPoint(0, 99), QPoint(100, 31)})
            QCOMPARE(QColor(image.pixel(p)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(4, 31)), QColor(Qt::white));
    }
    // Without an order row only the lines and the frame show.
    auto inked = [](const QImage &image, const QRect &r) {
        // Counts the pixels that aren't pure white, so the grey edges of smoothed text count too.
        // QRect's bottom() and right() lie inside the rectangle, which is why both loops run to
        // <=.
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += QColor(image.pixel(x, y)) != QColor(Qt::white);
        return n;
    };
    // The two areas stay one pixel inside the frame and leave out the rows around the line: the
    // upper one covers y 1 to 28, the lower one y 33 to 98, both x 1 to 228.
    QCOMPARE(inked(empty, QRect(1, 1, 228, 28)), 0);
    QCOMPARE(inked(empty, QRect(1, 33, 228, 66)), 0);
    // With a row it is enough that something is drawn in both areas; the exact pixels depend on
    // the fonts of the machine.
    QVERIFY(inked(withRow, QRect(1, 1, 228, 28)) > 0);
    QVERIFY(inked(withRow, QRect(1, 33, 228, 66)) > 0);
    // Saved as a Windows bitmap.
    QTemporaryDir dir;
    const QString path = zk::cad::stampPath(dir.path() + u'/');
    QVERIFY(withRow.save(path, "BMP"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(2), QByteArray("BM"));
}

// Marks both records of a small table, has CreateUserOrder turn them into order rows and reads
// these back from the order query.
void TestHandOver::userRowsCutAndNumbered()
{
    QFETCH(QString, engine);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(c->createTable(QStringLiteral("Teile"), {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                                     col("Menge", "INTEGER"), col("Anzahl", "INTEGER"),
                                                     col("Kunde", "SHORTSTRING(30)")}));
    const QString insert = QStringLiteral("INSERT INTO ") + q(*c, "Teile") + QStringLiteral(" (") + q(*c, "Artikelnummer")
        + u',' + q(*c, "Menge") + u',' + q(*c, "Anzahl") + u',' + q(*c, "Kunde") + QStringLiteral(") VALUES (?, ?, ?, ?)");
    // Menge and Anzahl differ, so the result tells which of them was taken. The apostrophe in
    // Kunde has to survive the way through SQL.
    QVERIFY(c->exec(insert, {QStringLiteral("KURZ"), 3, 7, QStringLiteral("Kunde's")}));
    // An index value of 21 characters, and an empty Menge beside a filled Anzahl: the 7 must not
    // step in for it.
    QVERIFY(c->exec(insert, {QStringLiteral("EIN-SEHR-LANGER-INDEX"), QVariant(), 7, QString()}));
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
    QVERIFY(mask);
    QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
    // CreateUserOrder works on marked records, so both are marked first; the two rows checked
    // below follow from that.
    mask->selectAll();
    TestOrderTable orders(*c, QStringLiteral("tester"));
    QVERIFY(zk::masks::CreateUserOrder(*mask, orders, true));
    QVERIFY(orders.isZKOrderActive(true));
    const zk::db::Result &rows = orders.query.rows();
    QCOMPARE(rows.rows.size(), 2);
    // Compares without regard to case because PostgreSQL reports lower-case names. An unknown
    // column gives an invalid QVariant, which also counts as null; the check of row 0 just before
    // shows that Menge does exist.
    auto value = [&rows](int row, const char *name) {
        for (int i = 0; i < rows.columns.count(); ++i)
            if (rows.columns.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return rows.rows.at(row).at(i);
        return QVariant();
    };
    QCOMPARE(value(0, "CadID").toString(), QStringLiteral("KURZ"));
    QCOMPARE(value(0, "Auftrag").toString(), QStringLiteral("1000"));
    // Menge wins over Anzahl; a record without Menge leaves the row's empty.
    QCOMPARE(value(0, "Menge").toInt(), 3);
    QVERIFY(value(1, "Menge").isNull());
    QCOMPARE(value(0, "Kunde").toString(), QStringLiteral("Kunde's"));
    QCOMPARE(value(0, "AuftragsMenge").toInt(), 1);
    // The index value is cut to the column's 15 characters.
    QCOMPARE(value(1, "CadID").toString(), QStringLiteral("EIN-SEHR-LANGER"));
    // Row numbers from the clock rise from row to row.
    QVERIFY(value(1, "RNR").toLongLong() > value(0, "RNR").toLongLong());
    // A fixed time with 5 milliseconds goes in, so the calculation is checked apart from the
    // running clock.
    QCOMPARE(zk::masks::orderRowNumber(QDateTime(QDate(2024, 3, 5), QTime(8, 7, 6, 5))), Q_INT64_C(100946310));
    closeMask(mask);
}

QTEST_MAIN(TestHandOver)
#include "tst_handover.moc"
