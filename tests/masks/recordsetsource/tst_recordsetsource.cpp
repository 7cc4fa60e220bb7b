// The mask's data source over the record set: the field list of the mask,
// German texts into typed values, states, and a failed post's text.
#include "masks/data/RecordSetSource.h"
#include "platform/db/Connection.h"
#include "tests/support/testdatabase.h"

#include <QSignalSpy>
#include <QTest>

using namespace zk::masks;
using namespace zk::db;

// Parsing is checked alone against a table of entries. The second test takes its rows from
// addEngineRows() and works on a real table, with two connections and a RecordSet under the
// source.
class TestRecordSetSource : public QObject
{
    Q_OBJECT
private slots:
    void tempFieldEntries_data();
    void tempFieldEntries();
    void editsThroughTheRecordSet_data() { zk::test::addEngineRows(); }
    void editsThroughTheRecordSet();
};

void TestRecordSetSource::tempFieldEntries_data()
{
    // An entry reads name, slash, edit mask, backslash, label, comma, flag. The doubled backslash
    // in the literals is a single character in the entry.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("required");
    QTest::newRow("all parts") << QStringLiteral("Artikelnummer/>LL-000;1;_\\Art.-Nr.,1") << QStringLiteral("Artikelnummer")
                               << QStringLiteral(">LL-000;1;_") << QStringLiteral("Art.-Nr.") << true;
    // The mask "!99,9;1;_" holds a comma itself, so the flag cannot be split off at the first
    // comma of the entry: that would cut the mask to "!99".
    QTest::newRow("comma inside the edit mask") << QStringLiteral("Dicke/!99,9;1;_\\Dicke mm,0") << QStringLiteral("Dicke")
                                               << QStringLiteral("!99,9;1;_") << QStringLiteral("Dicke mm") << false;
    // QString() equals an empty string in the comparison, so this row does not tell null from
    // empty.
    QTest::newRow("empty parts") << QStringLiteral("Kunde/\\,0") << QStringLiteral("Kunde") << QString() << QString() << false;
    QTest::newRow("flag with blanks") << QStringLiteral("Kunde/\\Kunde, 1") << QStringLiteral("Kunde") << QString()
                                      << QStringLiteral("Kunde") << true;
    // "ja" is not a number and counts as not required; the name and label before it still apply.
    QTest::newRow("flag no integer") << QStringLiteral("Kunde/\\Kunde,ja") << QStringLiteral("Kunde") << QString()
                                     << QStringLiteral("Kunde") << false;
    QTest::newRow("only the name") << QStringLiteral("Kunde") << QStringLiteral("Kunde") << QString() << QString() << false;
}

void TestRecordSetSource::tempFieldEntries()
{
    QFETCH(QString, entry);
    const TempFieldEntry e = parseTempField(entry);
    // QTEST fetches the expected value from the named column of the current row, so only the entry
    // needs a QFETCH.
    QTEST(e.name, "name");
    QTEST(e.editMask, "mask");
    QTEST(e.displayLabel, "label");
    QTEST(e.required, "required");
}

void TestRecordSetSource::editsThroughTheRecordSet()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    // The second connection plays the other user and reads back what really reached the table.
    ZK_CONNECT(other, db, QStringLiteral("other"));
    QVERIFY(c->createTable(QStringLiteral("Teile"),
                           {{QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc)},
                            {QStringLiteral("Benennung"), ColumnType::string(60)},
                            {QStringLiteral("Dicke"), ColumnType::decimal(8, 2)},
                            {QStringLiteral("Erstellt"), ColumnType::of(ColumnKind::Date)},
                            {QStringLiteral("ZKLock"), ColumnType::of(ColumnKind::Boolean)}}));
    // The first record of the new table gets ZKID 1, which the later statements rely on. The
    // columns not named here start as NULL.
    QVERIFY(c->exec(QStringLiteral("INSERT INTO Teile (Benennung) VALUES ('Winkel')")).ok);

    RecordSet rs(*c);
    RecordSetSource source(&rs);
    // Both spies are attached before the first open, so its signals are recorded too.
    QSignalSpy states(&source, &DataSource::stateChanged);
    QSignalSpy fields(&source, &DataSource::fieldsChanged);
    QCOMPARE(source.state(), DataState::Inactive);
    QVERIFY(rs.open(QStringLiteral("Teile")));
    QCOMPARE(source.state(), DataState::Browse);
    QVERIFY(fields.count() >= 1);
    QCOMPARE(source.fieldCount(), 5);
    QCOMPARE(source.field(source.fieldIndex(QStringLiteral("ZKID"))).type, FieldType::AutoInc);
    QVERIFY(source.field(source.fieldIndex(QStringLiteral("ZKID"))).readOnly);
    QCOMPARE(source.field(source.fieldIndex(QStringLiteral("Dicke"))).type, FieldType::Bcd);
    QCOMPARE(source.field(source.fieldIndex(QStringLiteral("Erstellt"))).type, FieldType::Date);
    QCOMPARE(source.field(source.fieldIndex(QStringLiteral("ZKLock"))).type, FieldType::Boolean);
    QCOMPARE(source.field(source.fieldIndex(QStringLiteral("Benennung"))).size, 60);

    // The mask's field list applies now and after the next open.
    source.ReadFieldProps({QStringLiteral("Benennung/>L<\\Bezeichnung,1"), QStringLiteral("Fehlt/\\x,1")});
    // Round one checks the list on the set that is already open. The open at its end rebuilds the
    // fields, and round two checks that the list was applied again. The reference b is fetched
    // anew in each round, because a reopen may replace the definitions.
    for (int round = 0; round < 2; ++round) {
        const FieldDef &b = source.field(source.fieldIndex(QStringLiteral("Benennung")));
        QCOMPARE(source.displayLabel(source.fieldIndex(QStringLiteral("Benennung"))), QStringLiteral("Bezeichnung"));
        QCOMPARE(b.editMask, QStringLiteral(">L<"));
        QVERIFY(b.required);
        QVERIFY(rs.open(QStringLiteral("Teile")));
    }

    // German texts become typed values and reach the table.
    QVERIFY(source.edit());
    QCOMPARE(source.state(), DataState::Edit);
    QVERIFY(source.setText(QStringLiteral("Dicke"), QStringLiteral("1,5")));
    QVERIFY(source.setText(QStringLiteral("Erstellt"), QStringLiteral("05.03.2024")));
    QVERIFY(source.setText(QStringLiteral("ZKLock"), QStringLiteral("True")));
    // The AutoInc field is read-only, so its text is refused, and the post below still succeeds
    // with the other three values.
    QVERIFY(!source.setText(QStringLiteral("ZKID"), QStringLiteral("9")));
    QVERIFY2(source.post(), qPrintable(source.lastError()));
    QCOMPARE(source.state(), DataState::Browse);
    const Result r = other->exec(QStringLiteral("SELECT Dicke, Erstellt, ZKLock FROM Teile WHERE ZKID = 1"));
    QCOMPARE(r.value(0, 0).toDouble(), 1.5);
    // The first ten characters are the date, even if the engine's value carries a time after it.
    QCOMPARE(r.value(0, 1).toString().left(10), QStringLiteral("2024-03-05"));
    QVERIFY(r.value(0, 2).toBool());
    QCOMPARE(source.text(QStringLiteral("Dicke")), QStringLiteral("1,5"));
    QCOMPARE(source.text(QStringLiteral("Erstellt")), QStringLiteral("05.03.2024"));

    // Another user's change of the same field: the post fails with the German
    // text and the record stays in edit state.
    QVERIFY(source.edit());
    QVERIFY(source.setText(QStringLiteral("Benennung"), QStringLiteral("mein")));
    // This update must come after edit() and before post(): the source still works from 'Winkel'
    // while the table already holds 'fremd'.
    QVERIFY(other->exec(QStringLiteral("UPDATE Teile SET Benennung = 'fremd' WHERE ZKID = 1")).ok);
    QVERIFY(!source.post());
    QCOMPARE(source.lastError(), conflictText());
    QCOMPARE(source.lastPostError().kind, PostFailure::Conflict);
    QCOMPARE(source.state(), DataState::Edit);
    QCOMPARE(source.text(QStringLiteral("Benennung")), QStringLiteral("mein"));
    // Cancelling goes back to the value read earlier, 'Winkel'. Only the refresh below fetches
    // 'fremd' from the table.
    source.cancel();
    QCOMPARE(source.text(QStringLiteral("Benennung")), QStringLiteral("Winkel"));
    QVERIFY(rs.refresh());
    QCOMPARE(source.text(QStringLiteral("Benennung")), QStringLiteral("fremd"));

    const QList<DataState> expected = {DataState::Browse, DataState::Edit, DataState::Browse, DataState::Edit,
                                       DataState::Browse};
    QList<DataState> seen;
    for (const QList<QVariant> &s : states)
        seen << s.first().value<DataState>();
    // Reopening passes through Inactive; only the editing states matter here.
    seen.removeAll(DataState::Inactive);
    // std::unique merges neighbours only, so Inactive has to be removed first. The three opens
    // then leave Browse, Browse, Browse side by side, which shrink to the first Browse of the
    // expected list.
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    QCOMPARE(seen, expected);
}

QTEST_GUILESS_MAIN(TestRecordSetSource)
#include "tst_recordsetsource.moc"
