// The look-up list: a plain mapping and one through another table's index
// field, missing fields, the edit right, the copy without the dialog for
// fewer than two rows, and Enter in the grid. On SQLite and PostgreSQL.

#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"

#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "records/lookup/ListDataDlg.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace zk::test;
using zk::lookup::TfrmListData;

namespace {

// A mask on "Teile" (two parts) and the look-up rows of "Werkstoff".
struct Scene
{
    // Each early return leaves mask null, so ok() turns false and a test stops there before
    // value() follows that pointer.
    explicit Scene(const QString &engine)
        : db(engine)
    {
        if (!db.isValid())
            return;
        c = db.connect();
        // Both tables come from the same helper. Lager serves only as the other table that a
        // mapping line can go through.
        if (!c || !createParts(*c, 2) || !createParts(*c, 3, QStringLiteral("Lager")))
            return;
        if (!c->createTable(QStringLiteral("Werkstoff"), {col("ZKID", "AUTOINC"), col("Name", "SHORTSTRING(30)"),
                                                           col("Artikelnummer", "SHORTSTRING(30)")}))
            return;
        const zk::db::Dialect &d = c->dialect();
        // The insert order fixes the row order, because open() sorts by the automatic ZKID: row 0
        // is S235JR with A-3, row 1 is DC01 with A-2.
        for (const auto &[name, number] : {std::pair{"S235JR", "A-3"}, std::pair{"DC01", "A-2"}})
            if (!c->exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                             .arg(d.quoteName(QStringLiteral("Werkstoff")), d.quoteName(QStringLiteral("Name")),
                                  d.quoteName(QStringLiteral("Artikelnummer"))),
                         {QLatin1String(name), QLatin1String(number)})
                     .ok)
                return;
        // The index field named here is what a mapping such as "Lager:Benennung" matches the
        // look-up row's value against.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        writeText(folders.databaseFolder + QStringLiteral("Lager.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        mask = buildMask(*host, writePartsMask(folders.maskFolder));
        // The copies go into the current record, so the mask is put on the first one, whose
        // Benennung is "Teil 1".
        if (mask && mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()))
            mask->nxCachedDataSet()->first();
    }
    // The mask is closed in the destructor's body, while the host and the connection it works on
    // still exist; the members go only afterwards.
    ~Scene() { closeMask(mask); }
    bool ok() const { return mask && mask->nxCachedDataSet() && mask->nxCachedDataSet()->isOpen(); }
    QString value(const char *field) const { return mask->MainDataSource()->value(QLatin1String(field)).toString(); }

    // The look-up file with these mapping lines.
    QString lookupFile(const QString &lines) const
    {
        // All calls share one path, so a later mapping takes the place of the earlier one.
        const QString path = folders.databaseFolder + QStringLiteral("Werkstoff.lst");
        writeText(path, QStringLiteral("[READ]\n") + lines);
        return path;
    }
    // The condition goes into the SQL as it stands, so the caller quotes its names with the
    // dialect. Without ORDER BY the server could return the rows in another order, and tests that
    // pick a row by position would fail.
    bool open(TfrmListData &list, const QString &condition = {}) const
    {
        const zk::db::Dialect &d = c->dialect();
        QString sql = QStringLiteral("SELECT * FROM ") + d.quoteName(QStringLiteral("Werkstoff"));
        if (!condition.isEmpty())
            sql += QStringLiteral(" WHERE ") + condition;
        return list.openQuery(*c, sql + QStringLiteral(" ORDER BY ") + d.quoteName(QStringLiteral("ZKID")));
    }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    // Declared after db and before host: members are destroyed in reverse, so the host goes before
    // the connection it holds a plain pointer to, and the connection before its database.
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    QPointer<TfrmMaske> mask;
};

} // namespace

// Each test runs once per engine row and builds its own Scene, so no test depends on the records
// another one changed.
class TestListData : public QObject
{
    Q_OBJECT
private slots:
    void copyByMapping_data() { addEngineRows(); }
    void copyByMapping();
    void missingFieldsAndRights_data() { addEngineRows(); }
    void missingFieldsAndRights();
    void copyWithoutTheDialog_data() { addEngineRows(); }
    void copyWithoutTheDialog();
};

void TestListData::copyByMapping()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    TfrmListData list(*s.mask);
    // Traced for row 1 (DC01, A-2): Benennung takes "DC01" directly, Zeichnungsnummer takes the
    // Benennung of Lager's A-2, and Menge keeps its "1" because there is no table Fehlt.
    list.LstFile = s.lookupFile(QStringLiteral("Benennung=Name\nZeichnungsnummer=Lager:Benennung\nMenge=Fehlt:Menge\n"));
    QVERIFY(s.open(list));
    QCOMPARE(list.rowCount(), 2);
    list.show();
    // The line with the unknown table is counted too; it drops out only when the copy is made.
    QCOMPARE(list.readList().size(), 3);
    // The second row (DC01, A-2); Enter in the grid copies like OK.
    list.cxDBGrid->setCurrentIndex(list.cxDBGrid->model()->index(1, 0));
    QTest::keyClick(list.cxDBGrid, Qt::Key_Return);
    QCOMPARE(list.result(), int(QDialog::Accepted));
    // The copy leaves the record in edit without posting it, which is why cancel() below can take
    // it back.
    QVERIFY(s.mask->MainDataSource()->isEditing());
    QCOMPARE(s.value("Benennung"), QStringLiteral("DC01"));
    // Through Lager's index field Artikelnummer: the Benennung of A-2.
    QCOMPARE(s.value("Zeichnungsnummer"), QStringLiteral("Teil 2"));
    // A table that does not exist copies nothing for its line.
    QCOMPARE(s.value("Menge"), QStringLiteral("1"));
    // An unknown table is passed over silently, unlike an unknown field, which is reported in the
    // next test.
    QCOMPARE(dialogs.texts(), QStringList());

    // The find panel narrows the rows; the copy takes a row it shows.
    s.mask->MainDataSource()->cancel();
    TfrmListData found(*s.mask);
    found.LstFile = s.lookupFile(QStringLiteral("Benennung=Name\n"));
    QVERIFY(s.open(found));
    found.show();
    found.findPanel->setText(QStringLiteral("dc"));
    // "dc" matches DC01 whatever the case and leaves S235JR out. With the filter on, DC01 is row
    // 0; a copy that took row 0 of the whole query would write S235JR.
    QCOMPARE(found.cxDBGrid->model()->rowCount(), 1);
    QVERIFY(found.OkBtnClick());
    QCOMPARE(s.value("Benennung"), QStringLiteral("DC01"));
}

void TestListData::missingFieldsAndRights()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    {
        TfrmListData list(*s.mask);
        // Three cases in one file: a target field the mask's table lacks, a source field the
        // look-up table lacks, and a line that is right.
        list.LstFile = s.lookupFile(QStringLiteral("Farbe=Name\nBenennung=Dichte\nZeichnungsnummer=Name\n"));
        QVERIFY(s.open(list));
        list.FormShow();
        QVERIFY(list.OkBtnClick());
        // One message for each bad line, in the order of the file. OkBtnClick() still returned
        // true, so a bad line does not stop the copy.
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("Feld \"Farbe\" existiert nicht in der Tabelle:Teile"),
                                               QStringLiteral("Feld \"Dichte\" existiert nicht in der Zuordnungstabelle!")}));
        // The other line is still copied (the first row: S235JR).
        QCOMPARE(s.value("Zeichnungsnummer"), QStringLiteral("S235JR"));
        // Without this the record would still be in edit from the first copy, and the check below
        // that the refused copy starts no edit would fail.
        s.mask->MainDataSource()->cancel();
    }
    dialogs.clear();
    // Refused only now, since the copy above needs the right.
    s.host->refusedRights.insert(3);
    TfrmListData list(*s.mask);
    list.LstFile = s.lookupFile(QStringLiteral("Benennung=Name\n"));
    QVERIFY(s.open(list));
    list.show();
    // A refused copy returns false and keeps the list open, and the record is neither put into
    // edit nor changed.
    QVERIFY(!list.OkBtnClick());
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Sie haben für die Option keine Berechtigung. Kontaktieren Sie "
                                                         "Ihren Systemadministrator!")});
    QVERIFY(list.isVisible());
    QVERIFY(!s.mask->MainDataSource()->isEditing());
    QCOMPARE(s.value("Benennung"), QStringLiteral("Teil 1"));
}

void TestListData::copyWithoutTheDialog()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    const zk::db::Dialect &d = s.c->dialect();
    {
        // One row: copied at once.
        TfrmListData list(*s.mask);
        list.LstFile = s.lookupFile(QStringLiteral("Benennung=Name\n"));
        QVERIFY(s.open(list, d.quoteName(QStringLiteral("Name")) + QStringLiteral(" = 'DC01'")));
        QCOMPARE(list.rowCount(), 1);
        QVERIFY(list.copyWithoutShowing());
        QVERIFY(!list.isVisible());
        QCOMPARE(s.value("Benennung"), QStringLiteral("DC01"));
    }
    {
        // No row: the values written are empty.
        TfrmListData list(*s.mask);
        list.LstFile = s.lookupFile(QStringLiteral("Benennung=Name\n"));
        QVERIFY(s.open(list, d.quoteName(QStringLiteral("Name")) + QStringLiteral(" = 'Gold'")));
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(list.copyWithoutShowing());
        // The record still holds "DC01" from the block above, as nothing cancelled it. An empty
        // value therefore shows that the copy wrote one and did not just skip the field.
        QCOMPARE(s.value("Benennung"), QString());
    }
    QCOMPARE(dialogs.texts(), QStringList());
}

QTEST_MAIN(TestListData)
#include "tst_listdata.moc"
