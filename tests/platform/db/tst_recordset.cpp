// The record set behind a mask on both engines: the generated statements, edit,
// insert and delete round trips, the second update of the table settings, a
// table with only ZKID, conflicts between two connections, the German texts of
// failed posts, refused conditions, and windows over a table of 20,000 rows.
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "tests/support/testdatabase.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace zk::db;
using zk::test::TestDatabase;

namespace {

ColumnDef col(const char *name, const char *type, bool notNull = false)
{
    return {QString::fromUtf8(name), ColumnType::parse(QString::fromLatin1(type)), notNull};
}

// "Teile": key, a unique article number, a required name and fields of the
// other kinds a mask edits.
bool createParts(Connection &c)
{
    return c.createTable(QStringLiteral("Teile"),
                         {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                          col("Benennung", "SHORTSTRING(60)", true), col("Werkstoff", "SHORTSTRING(30)"),
                          col("Dicke", "DECIMAL(8,2)"), col("Erstellt", "DATE"), col("Geaendert", "TIMESTAMP"),
                          col("ZKLock", "BOOLEAN"), col("Bemerkung", "MEMO")})
        && c.createIndex(QStringLiteral("Teile"), QStringLiteral("Artikelnummer"), {QStringLiteral("Artikelnummer")},
                         true);
}

qint64 addPart(Connection &c, const QString &artikel, const QString &benennung, const QString &werkstoff = {})
{
    const std::optional<qint64> key = c.insertReturning(
        QLatin1String("INSERT INTO ") + c.dialect().quoteName(QStringLiteral("Teile"))
            + QLatin1String(" (Artikelnummer, Benennung, Werkstoff) VALUES (?, ?, ?)"),
        {artikel, benennung, werkstoff.isNull() ? QVariant() : QVariant(werkstoff)});
    return key.value_or(-1);
}

QVariant fieldOf(Connection &c, qint64 key, const QString &field)
{
    const Result r = c.exec(QLatin1String("SELECT ") + c.dialect().quoteName(field) + QLatin1String(" FROM ")
                                + c.dialect().quoteName(QStringLiteral("Teile")) + QLatin1String(" WHERE ZKID = ?"),
                            {key});
    return r.value();
}

int rowCount(Connection &c, const QString &table)
{
    const Result r = c.exec(QLatin1String("SELECT count(*) FROM ") + c.dialect().quoteName(table));
    return r.ok ? r.value().toInt() : -1;
}

} // namespace

class TestRecordSet : public QObject
{
    Q_OBJECT
private slots:
    void generatedStatements_data();
    void generatedStatements();
    void statementsFollowTheTable_data() { zk::test::addEngineRows(); }
    void statementsFollowTheTable();
    void editInsertDeleteRoundTrip_data() { zk::test::addEngineRows(); }
    void editInsertDeleteRoundTrip();
    void sqlUpdateReachesSiblings_data() { zk::test::addEngineRows(); }
    void sqlUpdateReachesSiblings();
    void onlyKeyTable_data() { zk::test::addEngineRows(); }
    void onlyKeyTable();
    void otherUsersChange_data();
    void otherUsersChange();
    void postErrorTexts_data();
    void postErrorTexts();
    void refusedConditionsNeverRun_data();
    void refusedConditionsNeverRun();
    void badConditionFailsTheOpen_data() { zk::test::addEngineRows(); }
    void badConditionFailsTheOpen();
    void insertOutsideTheSelection_data() { zk::test::addEngineRows(); }
    void insertOutsideTheSelection();
    void fieldPropertiesSurviveReopen_data() { zk::test::addEngineRows(); }
    void fieldPropertiesSurviveReopen();
    void changedColumnsAreReadAgain_data() { zk::test::addEngineRows(); }
    void changedColumnsAreReadAgain();
    void largeTableOpensInWindows_data() { zk::test::addEngineRows(); }
    void largeTableOpensInWindows();
    void windowsFollowTheOrder_data();
    void windowsFollowTheOrder();
};

// --- generated statements ---------------------------------------------------------

void TestRecordSet::generatedStatements_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("sqlUpdateFields");
    QTest::addColumn<QString>("sqlUpdateIndex");
    QTest::addColumn<bool>("auditLog");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("modify");

    const QStringList fields = {QStringLiteral("ZKID"), QStringLiteral("Artikelnummer"), QStringLiteral("Benennung")};
    const QString insert = QStringLiteral("Insert into \"Teile\"\n(Artikelnummer, \rBenennung)\n"
                                          "VALUES (:new$Artikelnummer, \r:new$Benennung)");
    const QString modify = QStringLiteral("UPDATE \"Teile\" SET \nArtikelnummer = :new$Artikelnummer, \r"
                                          "Benennung = :new$Benennung\nWhere ZKID = :old$ZKID;\r");
    QTest::newRow("plain") << fields << QStringList() << QString() << true << insert << modify;
    QTest::newRow("only ZKID: empty lists") << QStringList{QStringLiteral("ZKID")} << QStringList() << QString()
                                            << false << QStringLiteral("Insert into \"Teile\"\n()\nVALUES ()")
                                            << QStringLiteral("UPDATE \"Teile\" SET \n\nWhere ZKID = :old$ZKID;\r");
    QTest::newRow("key on the server in lower case is still the key")
        << QStringList{QStringLiteral("zkid"), QStringLiteral("benennung")} << QStringList() << QString() << false
        << QStringLiteral("Insert into \"Teile\"\n(benennung)\nVALUES (:new$benennung)")
        << QStringLiteral("UPDATE \"Teile\" SET \nbenennung = :new$benennung\nWhere ZKID = :old$ZKID;\r");
    QTest::newRow("SQLUpdate without audit log: no delete")
        << fields << QStringList{QStringLiteral("Benennung")} << QStringLiteral("Artikelnummer") << false << insert
        << modify + QStringLiteral("\nUPDATE \"Teile\" SET \nBenennung = :new$Benennung\n"
                                   "Where Artikelnummer = :old$Artikelnummer;\r");
    QTest::newRow("SQLUpdate with audit log: this record's entry only")
        << fields << QStringList{QStringLiteral("Benennung"), QStringLiteral("Artikelnummer")} << QString() << true
        << insert
        << modify
               + QStringLiteral("\nUPDATE \"Teile\" SET \nBenennung = :new$Benennung, \rArtikelnummer = :new$Artikelnummer\n"
                                "Where ZKID = :old$ZKID;\r\n"
                                "DELETE FROM \"Teile:Audit Log\" where ZKID = :old$ZKID and \"Audit Changed at\" in "
                                "(Select Max(\"Audit Changed at\") from \"Teile:Audit Log\" where ZKID = :old$ZKID)");
}

void TestRecordSet::generatedStatements()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, sqlUpdateFields);
    QFETCH(QString, sqlUpdateIndex);
    QFETCH(bool, auditLog);
    QFETCH(QString, insert);
    QFETCH(QString, modify);
    SqlUpdateConfig config;
    config.fields = sqlUpdateFields;
    if (!sqlUpdateIndex.isEmpty())
        config.keyField = sqlUpdateIndex;
    const UpdateSql sql = buildUpdateSql(QStringLiteral("Teile"), fields, config, auditLog);
    QCOMPARE(sql.deleteText(), QStringLiteral("Delete from \"Teile\" where ZKID = :old$ZKID"));
    QCOMPARE(sql.insertText(), insert);
    QCOMPARE(sql.modifyText(), modify);
}

void TestRecordSet::statementsFollowTheTable()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    RecordSet rs(*c);
    QVERIFY2(rs.open(QStringLiteral("Teile")), qPrintable(rs.lastError().text));
    // Every field in column order, the key left out, names as the engine has them.
    QStringList names = rs.fieldNames();
    QCOMPARE(names.size(), 9);
    QVERIFY(names.first().compare(QLatin1String("ZKID"), Qt::CaseInsensitive) == 0);
    names.removeFirst();
    QCOMPARE(rs.updateSql().insertLines.value(1), QLatin1Char('(') + names.join(QStringLiteral(", \r")) + QLatin1Char(')'));
    QCOMPARE(rs.sqlLines(), QStringList{QStringLiteral("SELECT * FROM \"Teile\"")});
    QVERIFY(!rs.hasAuditLog());
}

// --- round trips --------------------------------------------------------------------

void TestRecordSet::editInsertDeleteRoundTrip()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    const qint64 first = addPart(*c, QStringLiteral("A-100"), QStringLiteral("Winkel"), QStringLiteral("S235JR"));
    QVERIFY(first > 0);
    ZK_CONNECT(other, db, QStringLiteral("other"));

    RecordSet rs(*c);
    QSignalSpy states(&rs, &RecordSet::stateChanged);
    QVERIFY2(rs.open(QStringLiteral("Teile")), qPrintable(rs.lastError().text));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.currentKey(), std::optional<qint64>(first));

    // Insert: typed values go in, the key comes back, the record is current.
    QVERIFY(rs.insert());
    QCOMPARE(rs.state(), RecordState::Insert);
    QVERIFY(rs.setValue(QStringLiteral("Artikelnummer"), QStringLiteral("B-200")));
    QVERIFY(rs.setValue(QStringLiteral("Benennung"), QString::fromUtf8("Gehäusedeckel \"groß\"; 'x'")));
    QVERIFY(rs.setValue(QStringLiteral("Dicke"), 1.5));
    QVERIFY(rs.setValue(QStringLiteral("Erstellt"), QDate(2024, 3, 5)));
    QVERIFY(rs.setValue(QStringLiteral("ZKLock"), true));
    QVERIFY(!rs.setValue(QStringLiteral("ZKID"), 77)); // the key is the engine's
    QVERIFY2(rs.post(), qPrintable(rs.lastPostError().text));
    QCOMPARE(rs.state(), RecordState::Browse);
    const std::optional<qint64> key = rs.lastInsertKey();
    QVERIFY(key && *key > first);
    QCOMPARE(rs.currentKey(), key);
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(fieldOf(*other, *key, QStringLiteral("Benennung")).toString(), QString::fromUtf8("Gehäusedeckel \"groß\"; 'x'"));
    QCOMPARE(fieldOf(*other, *key, QStringLiteral("Dicke")).toDouble(), 1.5);
    QVERIFY(fieldOf(*other, *key, QStringLiteral("Werkstoff")).isNull());
    // Read back typed, the same on both engines.
    QCOMPARE(rs.value(QStringLiteral("Erstellt")), QVariant(QDate(2024, 3, 5)));
    QCOMPARE(rs.value(QStringLiteral("ZKLock")), QVariant(true));
    QCOMPARE(rs.value(QStringLiteral("Dicke")), QVariant(1.5));
    QCOMPARE(rs.value(QStringLiteral("ZKID")), QVariant(qlonglong(*key)));

    // Edit: only what changed is written.
    QVERIFY(rs.locate(first));
    QVERIFY(rs.edit());
    QVERIFY(rs.setValue(QStringLiteral("Werkstoff"), QStringLiteral("1.4301")));
    QVERIFY(rs.setValue(QStringLiteral("Benennung"), QStringLiteral("Winkel")));                  // unchanged
    QCOMPARE(rs.changedFields().size(), 1);
    QVERIFY(rs.changedFields().first().compare(QLatin1String("Werkstoff"), Qt::CaseInsensitive) == 0);
    QCOMPARE(rs.oldValue(rs.fieldIndex(QStringLiteral("Werkstoff"))), QVariant(QStringLiteral("S235JR")));
    QVERIFY2(rs.post(), qPrintable(rs.lastPostError().text));
    QCOMPARE(fieldOf(*other, first, QStringLiteral("Werkstoff")).toString(), QStringLiteral("1.4301"));
    QCOMPARE(rs.value(QStringLiteral("Werkstoff")).toString(), QStringLiteral("1.4301"));

    // Cancel drops the copy.
    QVERIFY(rs.edit());
    QVERIFY(rs.setValue(QStringLiteral("Werkstoff"), QStringLiteral("AlMg3")));
    rs.cancel();
    QCOMPARE(rs.value(QStringLiteral("Werkstoff")).toString(), QStringLiteral("1.4301"));
    QCOMPARE(fieldOf(*other, first, QStringLiteral("Werkstoff")).toString(), QStringLiteral("1.4301"));

    // Delete by key.
    QVERIFY(rs.locate(*key));
    QVERIFY(rs.remove());
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.currentKey(), std::optional<qint64>(first));
    QCOMPARE(rowCount(*other, QStringLiteral("Teile")), 1);
    QVERIFY(!fieldOf(*other, *key, QStringLiteral("ZKID")).isValid());

    const QList<RecordState> expected = {RecordState::Browse, RecordState::Insert, RecordState::Browse,
                                         RecordState::Edit,   RecordState::Browse, RecordState::Edit,
                                         RecordState::Browse};
    QList<RecordState> seen;
    for (const QList<QVariant> &s : states)
        seen << s.first().value<RecordState>();
    QCOMPARE(seen, expected);
}

void TestRecordSet::sqlUpdateReachesSiblings()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(c->createTable(QStringLiteral("Zeichnungen"),
                           {col("ZKID", "AUTOINC"), col("Zeichnungsnummer", "SHORTSTRING(30)"),
                            col("Benennung", "SHORTSTRING(60)"), col("Werkstoff", "SHORTSTRING(30)"),
                            col("Revision", "SHORTSTRING(5)")}));
    const QString t = c->dialect().quoteName(QStringLiteral("Zeichnungen"));
    for (const auto &[nr, rev] : {std::pair{"Z-1", "a"}, {"Z-1", "b"}, {"Z-2", "a"}, {"Z-1", "c"}})
        QVERIFY(c->exec(QLatin1String("INSERT INTO ") + t
                            + QLatin1String(" (Zeichnungsnummer, Benennung, Werkstoff, Revision) VALUES (?, 'alt', 'S235', ?)"),
                        {QString::fromLatin1(nr), QString::fromLatin1(rev)}).ok);
    // The audit log: entries of this record and of another record, one of them newer.
    const QString log = Dialect::nestedName(QStringLiteral("Zeichnungen"), kAuditLogName);
    QVERIFY(c->createTable(log, {col("Audit Changed At", "TIMESTAMP"), col("Audit Update Type", "SHORTSTRING(1)"),
                                 col("ZKID", "INTEGER")}));
    const QString insertLog = QLatin1String("INSERT INTO ") + c->dialect().quoteName(log)
                            + QLatin1String(" VALUES (?, ?, ?)");
    const QDateTime t0(QDate(2024, 5, 1), QTime(8, 0));
    QVERIFY(c->exec(insertLog, {t0, QStringLiteral("I"), 1}).ok);
    QVERIFY(c->exec(insertLog, {t0.addSecs(60), QStringLiteral("U"), 1}).ok);
    QVERIFY(c->exec(insertLog, {t0.addSecs(60), QStringLiteral("U"), 1}).ok); // same newest time twice
    QVERIFY(c->exec(insertLog, {t0.addSecs(3600), QStringLiteral("U"), 3}).ok); // another record, newer

    RecordSet rs(*c);
    SqlUpdateConfig config;
    config.fields = {QStringLiteral("Benennung"), QStringLiteral("Werkstoff")};
    config.keyField = QStringLiteral("Zeichnungsnummer");
    rs.setSqlUpdate(config);
    QVERIFY2(rs.open(QStringLiteral("Zeichnungen"), QStringLiteral("Where ZKID = 1")), qPrintable(rs.lastError().text));
    QVERIFY(rs.hasAuditLog());
    QVERIFY(rs.updateSql().modifyText().contains(QLatin1String("Where Zeichnungsnummer = :old$Zeichnungsnummer;")));
    QVERIFY(rs.edit());
    QVERIFY(rs.setValue(QStringLiteral("Benennung"), QStringLiteral("Konsole")));
    QVERIFY(rs.setValue(QStringLiteral("Revision"), QStringLiteral("d")));
    QVERIFY2(rs.post(), qPrintable(rs.lastPostError().text));

    const Result rows = c->exec(QLatin1String("SELECT ZKID, Benennung, Werkstoff, Revision FROM ") + t
                                + QLatin1String(" ORDER BY ZKID"));
    QCOMPARE(rows.rows.size(), 4);
    const QStringList benennung = {rows.value(0, 1).toString(), rows.value(1, 1).toString(), rows.value(2, 1).toString(),
                                   rows.value(3, 1).toString()};
    QCOMPARE(benennung, (QStringList{QStringLiteral("Konsole"), QStringLiteral("Konsole"), QStringLiteral("alt"),
                                     QStringLiteral("Konsole")}));
    // Revision is not a shared field: only the edited record got it.
    QCOMPARE(rows.value(0, 3).toString(), QStringLiteral("d"));
    QCOMPARE(rows.value(1, 3).toString(), QStringLiteral("b"));

    // Exactly one entry went: the newest of this record. The other record's
    // newer entry stays.
    const Result entries = c->exec(QLatin1String("SELECT ZKID, count(*) FROM ") + c->dialect().quoteName(log)
                                   + QLatin1String(" GROUP BY ZKID ORDER BY ZKID"));
    QCOMPARE(entries.rows.size(), 2);
    QCOMPARE(entries.value(0, 1).toInt(), 2);
    QCOMPARE(entries.value(1, 0).toInt(), 3);
    QCOMPARE(entries.value(1, 1).toInt(), 1);

    // A sibling read afterwards shows the new value.
    QVERIFY(rs.open(QStringLiteral("Zeichnungen"), QStringLiteral("Where Zeichnungsnummer = 'Z-1'"),
                    QStringLiteral("ORDER BY ZKID DESC")));
    QCOMPARE(rs.recordCount(), 3);
    QCOMPARE(rs.value(QStringLiteral("Benennung")).toString(), QStringLiteral("Konsole"));
    QCOMPARE(rs.currentKey(), std::optional<qint64>(4));
}

void TestRecordSet::onlyKeyTable()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(c->createTable(QStringLiteral("Nummern"), {col("ZKID", "AUTOINC")}));
    RecordSet rs(*c);
    QVERIFY2(rs.open(QStringLiteral("Nummern")), qPrintable(rs.lastError().text));
    QCOMPARE(rs.recordCount(), 0);
    QCOMPARE(rs.currentRow(), -1);
    QCOMPARE(rs.updateSql().insertText(), QStringLiteral("Insert into \"Nummern\"\n()\nVALUES ()"));
    QVERIFY(!rs.edit()); // nothing to edit
    for (int i = 1; i <= 2; ++i) {
        QVERIFY(rs.insert());
        QVERIFY2(rs.post(), qPrintable(rs.lastPostError().text));
        QCOMPARE(rs.lastInsertKey(), std::optional<qint64>(i));
    }
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rowCount(*c, QStringLiteral("Nummern")), 2);
    QVERIFY(rs.edit());
    QVERIFY(rs.changedFields().isEmpty());
    QVERIFY(rs.post()); // nothing changed: nothing written
    QVERIFY(rs.first());
    QVERIFY(rs.remove());
    QCOMPARE(rowCount(*c, QStringLiteral("Nummern")), 1);
    QCOMPARE(rs.currentKey(), std::optional<qint64>(2));
}

// --- two users ---------------------------------------------------------------------------

void TestRecordSet::otherUsersChange_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("otherSql"); // what the other user runs on record 1
    QTest::addColumn<bool>("conflict");
    for (const QString &e : zk::test::databaseEngines()) {
        QTest::addRow("%s: same field", qPrintable(e)) << e << QStringLiteral("UPDATE %1 SET Benennung = 'fremd' WHERE ZKID = 1") << true;
        QTest::addRow("%s: same field set to null", qPrintable(e)) << e << QStringLiteral("UPDATE %1 SET Werkstoff = NULL WHERE ZKID = 1") << true;
        QTest::addRow("%s: record deleted", qPrintable(e)) << e << QStringLiteral("DELETE FROM %1 WHERE ZKID = 1") << true;
        QTest::addRow("%s: another field", qPrintable(e)) << e << QStringLiteral("UPDATE %1 SET Bemerkung = 'fremd' WHERE ZKID = 1") << false;
        QTest::addRow("%s: another record", qPrintable(e)) << e << QStringLiteral("UPDATE %1 SET Benennung = 'fremd' WHERE ZKID = 2") << false;
    }
}

void TestRecordSet::otherUsersChange()
{
    QFETCH(QString, engine);
    QFETCH(QString, otherSql);
    QFETCH(bool, conflict);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    ZK_CONNECT(other, db, QStringLiteral("other"));
    QVERIFY(createParts(*c));
    QVERIFY(addPart(*c, QStringLiteral("A-1"), QStringLiteral("Winkel"), QStringLiteral("S235JR")) == 1);
    QVERIFY(addPart(*c, QStringLiteral("A-2"), QStringLiteral("Lasche")) == 2);
    // A date-time with microseconds, which the driver reads to the millisecond:
    // changing it must not look like someone else's change.
    QVERIFY(c->exec(QStringLiteral("UPDATE %1 SET Geaendert = '2024-01-02 03:04:05.123999', Dicke = 2.35 WHERE ZKID = 1")
                        .arg(c->dialect().quoteName(QStringLiteral("Teile"))))
                .ok);

    RecordSet rs(*c);
    QVERIFY2(rs.open(QStringLiteral("Teile"), QStringLiteral("Where ZKID = 1")), qPrintable(rs.lastError().text));
    QVERIFY(rs.edit());
    QVERIFY(rs.setValue(QStringLiteral("Benennung"), QStringLiteral("mein Winkel")));
    QVERIFY(rs.setValue(QStringLiteral("Werkstoff"), QStringLiteral("DC01")));
    QVERIFY(rs.setValue(QStringLiteral("Geaendert"), QDateTime(QDate(2024, 6, 1), QTime(12, 0))));
    QVERIFY(rs.setValue(QStringLiteral("Dicke"), 3.0));

    QVERIFY(other->exec(otherSql.arg(other->dialect().quoteName(QStringLiteral("Teile")))).ok);

    QCOMPARE(rs.post(), !conflict);
    if (conflict) {
        QCOMPARE(rs.lastPostError().kind, PostFailure::Conflict);
        QCOMPARE(rs.lastPostError().text,
                 QString::fromUtf8("Die Änderung kann nicht übernommen werden, weil ein andere Benutzer den Datensatz "
                                   "bereits geändert hat!\nAktualisieren Sie den Datensatz um Änderungen vorzunehmen."));
        // Still in edit state with what was typed; nothing of it was written.
        QCOMPARE(rs.state(), RecordState::Edit);
        QCOMPARE(rs.value(QStringLiteral("Benennung")).toString(), QStringLiteral("mein Winkel"));
        QCOMPARE(rs.value(QStringLiteral("Dicke")).toDouble(), 3.0);
        QVERIFY(fieldOf(*other, 1, QStringLiteral("Benennung")).toString() != QLatin1String("mein Winkel"));
        QVERIFY(fieldOf(*other, 1, QStringLiteral("Dicke")).toDouble() != 3.0);
        rs.cancel();
        QCOMPARE(rs.state(), RecordState::Browse);
    } else {
        QVERIFY2(rs.lastPostError().kind == PostFailure::None, qPrintable(rs.lastPostError().text));
        QCOMPARE(fieldOf(*other, 1, QStringLiteral("Benennung")).toString(), QStringLiteral("mein Winkel"));
        QCOMPARE(fieldOf(*other, 1, QStringLiteral("Dicke")).toDouble(), 3.0);
        // The other user's change of a field this post did not change stays.
        if (otherSql.contains(QLatin1String("Bemerkung")))
            QCOMPARE(fieldOf(*other, 1, QStringLiteral("Bemerkung")).toString(), QStringLiteral("fremd"));
        QCOMPARE(rs.value(QStringLiteral("Bemerkung")), fieldOf(*other, 1, QStringLiteral("Bemerkung")).isNull()
                                                             ? QVariant()
                                                             : QVariant(QStringLiteral("fremd")));
    }
}

void TestRecordSet::postErrorTexts_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("kind");
    for (const QString &e : zk::test::databaseEngines()) {
        QTest::addRow("%s: insert duplicate", qPrintable(e)) << e << true << QStringLiteral("Artikelnummer")
                                                           << QVariant(QStringLiteral("A-1")) << int(PostFailure::Duplicate);
        QTest::addRow("%s: insert without required", qPrintable(e)) << e << true << QStringLiteral("Artikelnummer")
                                                                   << QVariant(QStringLiteral("A-9")) << int(PostFailure::RequiredMissing);
        QTest::addRow("%s: edit to duplicate", qPrintable(e)) << e << false << QStringLiteral("Artikelnummer")
                                                             << QVariant(QStringLiteral("A-1")) << int(PostFailure::Duplicate);
        QTest::addRow("%s: edit required to empty", qPrintable(e)) << e << false << QStringLiteral("Benennung")
                                                                  << QVariant() << int(PostFailure::RequiredMissing);
    }
}

void TestRecordSet::postErrorTexts()
{
    QFETCH(QString, engine);
    QFETCH(bool, insert);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    QVERIFY(addPart(*c, QStringLiteral("A-1"), QStringLiteral("Winkel")) == 1);
    QVERIFY(addPart(*c, QStringLiteral("A-2"), QStringLiteral("Lasche")) == 2);
    RecordSet rs(*c);
    QVERIFY(rs.open(QStringLiteral("Teile"), QStringLiteral("Where ZKID = 2")));
    if (insert) {
        QVERIFY(rs.insert());
        if (kind == int(PostFailure::Duplicate))
            QVERIFY(rs.setValue(QStringLiteral("Benennung"), QStringLiteral("Doppel")));
    } else {
        QVERIFY(rs.edit());
    }
    QVERIFY(rs.setValue(field, value));
    QVERIFY(!rs.post());
    const PostError &e = rs.lastPostError();
    QCOMPARE(int(e.kind), kind);
    if (kind == int(PostFailure::Duplicate)) {
        QCOMPARE(e.notice, QString::fromUtf8("Achtung!!!\nDatensatz existiert bereits, Fehler beim übernehmen."));
        QVERIFY(!e.text.isEmpty()); // the engine's own text follows
        QCOMPARE(e.text, e.dbError.text);
    } else {
        QCOMPARE(e.notice,
                 QString::fromUtf8("Achtung!!!\nDas Pflichtfeld wurde nicht ausgefüllt, Fehler beim übernehmen."));
        QVERIFY(e.text.isEmpty()); // no second message
    }
    // The record keeps its state and the values typed.
    QCOMPARE(rs.state(), insert ? RecordState::Insert : RecordState::Edit);
    QCOMPARE(rs.value(field), value.isValid() ? value : QVariant());
    QCOMPARE(rowCount(*c, QStringLiteral("Teile")), 2);
    // A second attempt after correcting the value succeeds.
    QVERIFY(rs.setValue(field, QStringLiteral("A-3")));
    if (insert && kind == int(PostFailure::RequiredMissing))
        QVERIFY(rs.setValue(QStringLiteral("Benennung"), QStringLiteral("Blech")));
    QVERIFY2(rs.post(), qPrintable(rs.lastPostError().text));
    QCOMPARE(rowCount(*c, QStringLiteral("Teile")), insert ? 3 : 2);
}

// --- conditions ------------------------------------------------------------------------------

void TestRecordSet::refusedConditionsNeverRun_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("filter");
    for (const QString &e : zk::test::databaseEngines()) {
        QTest::addRow("%s: second statement in WHERE", qPrintable(e)) << e << QStringLiteral("Where ZKID = 1; DROP TABLE Teile") << QString() << QString();
        QTest::addRow("%s: comment in WHERE", qPrintable(e)) << e << QStringLiteral("Where ZKID = 1 -- ') OR (1=1") << QString() << QString();
        QTest::addRow("%s: parentheses closed early", qPrintable(e)) << e << QStringLiteral("Where ZKID = 1) OR (1 = 1") << QString() << QString();
        QTest::addRow("%s: second statement in ORDER", qPrintable(e)) << e << QStringLiteral("Where ZKID > 0") << QStringLiteral("ORDER BY 1; DROP TABLE Teile") << QString();
        QTest::addRow("%s: second statement in the filter", qPrintable(e)) << e << QString() << QString() << QStringLiteral("1=1; DROP TABLE Teile");
        QTest::addRow("%s: open literal", qPrintable(e)) << e << QStringLiteral("Where Benennung = 'x") << QString() << QString();
    }
}

void TestRecordSet::refusedConditionsNeverRun()
{
    QFETCH(QString, engine);
    QFETCH(QString, where);
    QFETCH(QString, order);
    QFETCH(QString, filter);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    QVERIFY(addPart(*c, QStringLiteral("A-1"), QStringLiteral("Winkel")) == 1);
    QVERIFY(addPart(*c, QStringLiteral("A-2"), QStringLiteral("Lasche")) == 2);
    RecordSet rs(*c);
    if (filter.isEmpty()) {
        QVERIFY(!rs.open(QStringLiteral("Teile"), where, order));
        QCOMPARE(rs.state(), RecordState::Inactive);
        QCOMPARE(rs.stats().statements, 0);
    } else {
        QVERIFY(rs.open(QStringLiteral("Teile"), QStringLiteral("Where ZKID = 2")));
        rs.resetStats();
        QVERIFY(!rs.setFilter(filter));
        QCOMPARE(rs.stats().statements, 0);
        QVERIFY(rs.filter().isEmpty()); // the previous filter stays
        QCOMPARE(rs.currentKey(), std::optional<qint64>(2));
    }
    QCOMPARE(rs.lastError().kind, ErrorKind::Refused);
    QVERIFY(!rs.lastError().text.isEmpty());
    QVERIFY(c->tableExists(QStringLiteral("Teile")));
    QCOMPARE(rowCount(*c, QStringLiteral("Teile")), 2);
}

void TestRecordSet::badConditionFailsTheOpen()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    QVERIFY(addPart(*c, QStringLiteral("A-1"), QStringLiteral("Winkel")) == 1);
    RecordSet rs(*c);
    // A column the table lacks: the engine's error, nothing open, so the mask can
    // open the table again without the search.
    QVERIFY(!rs.open(QStringLiteral("Teile"), QStringLiteral("Where Fehlt = 1"), QStringLiteral("ORDER BY Benennung")));
    QCOMPARE(rs.state(), RecordState::Inactive);
    QVERIFY(rs.lastError().isError());
    QVERIFY(rs.open(QStringLiteral("Teile"), QString(), QStringLiteral("ORDER BY Benennung")));
    QCOMPARE(rs.sqlLines(), (QStringList{QStringLiteral("SELECT * FROM \"Teile\""), QStringLiteral("ORDER BY Benennung")}));
    QCOMPARE(rs.recordCount(), 1);
    QVERIFY(!rs.open(QStringLiteral("Fehlt")));
    QVERIFY(rs.lastError().text.contains(QLatin1String("Fehlt")));
}

void TestRecordSet::insertOutsideTheSelection()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    QVERIFY(addPart(*c, QStringLiteral("A-1"), QStringLiteral("Winkel")) == 1);
    QVERIFY(addPart(*c, QStringLiteral("A-2"), QStringLiteral("Lasche")) == 2);
    RecordSet rs(*c);
    QVERIFY(rs.open(QStringLiteral("Teile"), QStringLiteral("Where ZKID = 1")));
    QVERIFY(rs.insert());
    QVERIFY(rs.setValue(QStringLiteral("Benennung"), QStringLiteral("Neu")));
    QVERIFY(rs.post());
    // The new record is current although the search does not select it.
    QCOMPARE(rs.currentKey(), std::optional<qint64>(3));
    QCOMPARE(rs.value(QStringLiteral("Benennung")).toString(), QStringLiteral("Neu"));
    QCOMPARE(rs.recordCount(), 2);
    QVERIFY(rs.first());
    QCOMPARE(rs.currentKey(), std::optional<qint64>(1));
    QVERIFY(rs.next());
    QCOMPARE(rs.currentKey(), std::optional<qint64>(3));
    QVERIFY(rs.refresh());
    QCOMPARE(rs.recordCount(), 1);
    // Inside the selection it takes its place in the order.
    QVERIFY(rs.open(QStringLiteral("Teile"), QStringLiteral("Where ZKID > 0"), QStringLiteral("ORDER BY Benennung")));
    QVERIFY(rs.insert());
    QVERIFY(rs.setValue(QStringLiteral("Benennung"), QStringLiteral("Mitte")));
    QVERIFY(rs.post());
    QCOMPARE(rs.recordCount(), 4);
    QCOMPARE(rs.currentRow(), 1); // Lasche, Mitte, Neu, Winkel
    QCOMPARE(rs.currentKey(), std::optional<qint64>(4));
}

void TestRecordSet::fieldPropertiesSurviveReopen()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    RecordSet rs(*c);
    FieldProps props;
    props.displayLabel = QStringLiteral("Bezeichnung");
    props.editMask = QStringLiteral(">LL-000;1;_");
    props.required = true;
    rs.setFieldProps(QStringLiteral("ARTIKELNUMMER"), props);
    rs.setFieldProps(QStringLiteral("Fehlt"), props); // skipped
    for (int round = 0; round < 2; ++round) {
        QVERIFY(rs.open(QStringLiteral("Teile")));
        const FieldInfo &a = rs.field(rs.fieldIndex(QStringLiteral("Artikelnummer")));
        QCOMPARE(a.displayLabel, QStringLiteral("Bezeichnung"));
        QCOMPARE(a.editMask, QStringLiteral(">LL-000;1;_"));
        QVERIFY(a.required);
        QCOMPARE(a.size(), 30);
        QCOMPARE(a.type.kind, ColumnKind::String);
        const FieldInfo &k = rs.field(rs.fieldIndex(QStringLiteral("zkid")));
        QVERIFY(k.key && k.readOnly && !k.required);
        QVERIFY(rs.field(rs.fieldIndex(QStringLiteral("Benennung"))).required); // NOT NULL
        QVERIFY(!rs.field(rs.fieldIndex(QStringLiteral("Werkstoff"))).required);
        QCOMPARE(rs.field(rs.fieldIndex(QStringLiteral("Dicke"))).type.kind, ColumnKind::Decimal);
        rs.close();
    }
}

void TestRecordSet::changedColumnsAreReadAgain()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(c->createTable(QStringLiteral("Teile"), {col("ZKID", "AUTOINC"), col("Benennung", "SHORTSTRING(60)")}));
    {
        RecordSet rs(*c);
        QVERIFY(rs.open(QStringLiteral("Teile")));
        QCOMPARE(rs.fieldCount(), 2);
    }
    // The table is made anew with other columns; the connection stays open.
    QVERIFY(c->dropTable(QStringLiteral("Teile")));
    QVERIFY(c->createTable(QStringLiteral("Teile"), {col("ZKID", "AUTOINC"), col("Werkstoff", "SHORTSTRING(30)"),
                                                     col("Benennung", "SHORTSTRING(60)", true)}));
    QVERIFY(c->exec(QStringLiteral("INSERT INTO Teile (Werkstoff, Benennung) VALUES ('DC01', 'Winkel')")).ok);
    RecordSet rs(*c);
    QVERIFY2(rs.open(QStringLiteral("Teile")), qPrintable(rs.lastError().text));
    QCOMPARE(rs.fieldCount(), 3);
    QCOMPARE(rs.value(QStringLiteral("Werkstoff")).toString(), QStringLiteral("DC01"));
    QVERIFY(rs.field(rs.fieldIndex(QStringLiteral("Benennung"))).required);
    QVERIFY(rs.updateSql().insertText().contains(QLatin1String(":new$")));
}

// --- windows -------------------------------------------------------------------------------

namespace {

// "Liste": 20,000 rows with a key, a group that is empty in every 7th row, a name
// that is never empty (NOT NULL) and a number; made by the engine itself.
bool createList(Connection &c)
{
    if (!c.createTable(QStringLiteral("Liste"), {col("ZKID", "AUTOINC"), col("Gruppe", "SHORTSTRING(10)"),
                                                 col("Name", "SHORTSTRING(10)", true), col("Dicke", "DECIMAL(8,2)")}))
        return false;
    const QString values = QStringLiteral(
        "CASE WHEN i % 7 = 0 THEN NULL ELSE 'G' || (i % 13) END, 'N' || (i % 101), (i % 50) / 10.0");
    QString sql;
    if (c.engine() == Engine::SQLite)
        sql = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                             "INSERT INTO Liste (Gruppe, Name, Dicke) SELECT %1 FROM n").arg(values);
    else
        sql = QStringLiteral("INSERT INTO liste (gruppe, name, dicke) SELECT %1 FROM generate_series(1, 20000) i").arg(values);
    return c.exec(sql).ok;
}

} // namespace

void TestRecordSet::largeTableOpensInWindows()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createList(*c));
    RecordSet rs(*c);
    QVERIFY2(rs.open(QStringLiteral("Liste")), qPrintable(rs.lastError().text));
    QCOMPARE(rs.recordCount(), 20000);
    // One window and one count, not the table.
    QVERIFY2(rs.stats().rowsFetched <= rs.windowSize() + 1, qPrintable(QString::number(rs.stats().rowsFetched)));
    QCOMPARE(rs.stats().counts, 1);
    QCOMPARE(rs.currentKey(), std::optional<qint64>(1));

    rs.resetStats();
    QVERIFY(rs.last());
    QCOMPARE(rs.currentKey(), std::optional<qint64>(20000));
    QVERIFY(rs.stats().rowsFetched <= rs.windowSize());
    QCOMPARE(rs.stats().offsetWindows, 0); // read backwards from the end
    QVERIFY(rs.prior());
    QCOMPARE(rs.currentKey(), std::optional<qint64>(19999));

    // The mask's first open: only the newest record.
    rs.resetStats();
    QVERIFY(rs.open(QStringLiteral("Liste"), QStringLiteral("Where ZKID = 20000")));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.stats().rowsFetched, 1);
    QCOMPARE(rs.stats().counts, 0);

    // Walking through the table keeps only a few windows: memory stays flat.
    rs.setWindowSize(500);
    rs.setWindowsKept(3);
    QVERIFY(rs.open(QStringLiteral("Liste")));
    rs.resetStats();
    int walked = 1;
    while (rs.next())
        ++walked;
    QCOMPARE(walked, 20000);
    QCOMPARE(rs.currentKey(), std::optional<qint64>(20000));
    QCOMPARE(rs.stats().offsetWindows, 0); // every window from its neighbour
    QCOMPARE(rs.stats().rowsFetched, 20000 - 500);
    QCOMPARE(rs.rowValue(0, 0), QVariant(qlonglong(1))); // read again after being dropped

    // A filter keeps the current record: beyond the first page it is read
    // with the page around it; a selection that the first page holds whole
    // costs one statement, whether the record is in it or not.
    rs.setWindowSize(1000);
    QVERIFY(rs.open(QStringLiteral("Liste")));
    QVERIFY(rs.moveTo(14999));
    QVERIFY(rs.setFilter(QStringLiteral("ZKID > ?"), QVariantList{100}));
    QCOMPARE(rs.recordCount(), 19900);
    QCOMPARE(rs.currentKey(), std::optional<qint64>(15000));
    QCOMPARE(rs.rowValue(rs.currentRow(), 0), QVariant(qlonglong(15000)));
    rs.resetStats();
    QVERIFY(rs.setFilter(QStringLiteral("ZKID < ?"), QVariantList{50}));
    QCOMPARE(rs.recordCount(), 49);
    QCOMPARE(rs.currentKey(), std::optional<qint64>(1));
    QCOMPARE(rs.stats().statements, 1);
    QVERIFY(rs.moveTo(9));
    rs.resetStats();
    QVERIFY(rs.setFilter(QStringLiteral("ZKID < ?"), QVariantList{30}));
    QCOMPARE(rs.currentKey(), std::optional<qint64>(10));
    QCOMPARE(rs.stats().statements, 1);
}

void TestRecordSet::windowsFollowTheOrder_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("flip");
    QTest::addColumn<QString>("reference"); // the same order for the check, written out
    for (const QString &e : zk::test::databaseEngines()) {
        QTest::addRow("%s: by key", qPrintable(e)) << e << QString() << QString() << false << QStringLiteral("ORDER BY ZKID");
        QTest::addRow("%s: flipped", qPrintable(e)) << e << QString() << QString() << true << QStringLiteral("ORDER BY ZKID DESC");
        QTest::addRow("%s: empty groups, two fields", qPrintable(e))
            << e << QString() << QStringLiteral("ORDER BY Gruppe, Name DESC") << false
            << QStringLiteral("ORDER BY Gruppe, Name DESC, ZKID");
        QTest::addRow("%s: nulls placed, with a search", qPrintable(e))
            << e << QStringLiteral("Where Dicke > 1") << QStringLiteral("order by Gruppe desc nulls last, Dicke")
            << false << QStringLiteral("ORDER BY Gruppe DESC NULLS LAST, Dicke, ZKID");
        QTest::addRow("%s: flipped sort", qPrintable(e))
            << e << QString() << QStringLiteral("ORDER BY Name") << true << QStringLiteral("ORDER BY Name DESC, ZKID DESC");
        QTest::addRow("%s: expression (no keyset)", qPrintable(e))
            << e << QStringLiteral("Where Gruppe IS NOT NULL") << QStringLiteral("ORDER BY lower(Name), ZKID") << false
            << QStringLiteral("ORDER BY lower(Name), ZKID");
    }
}

void TestRecordSet::windowsFollowTheOrder()
{
    QFETCH(QString, engine);
    QFETCH(QString, where);
    QFETCH(QString, order);
    QFETCH(bool, flip);
    QFETCH(QString, reference);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createList(*c));
    QString referenceWhere = where;
    const Result all = c->exec(QLatin1String("SELECT ZKID FROM Liste ") + referenceWhere + QLatin1Char(' ') + reference);
    QVERIFY2(all.ok, qPrintable(all.error.text));
    QList<qint64> keys;
    for (const QVariantList &row : all.rows)
        keys << row.at(0).toLongLong();
    QVERIFY(keys.size() > 5000);

    RecordSet rs(*c);
    rs.setWindowSize(97);
    rs.setWindowsKept(3);
    rs.setFlipOrder(flip);
    QVERIFY2(rs.open(QStringLiteral("Liste"), where, order), qPrintable(rs.lastError().text));
    QCOMPARE(rs.recordCount(), int(keys.size()));

    // Forward from the start.
    for (int i = 0; i < 1500; ++i) {
        QVERIFY2(rs.currentKey() == keys.at(i),
                 qPrintable(QStringLiteral("row %1: %2 instead of %3").arg(i).arg(rs.currentKey().value_or(-1)).arg(keys.at(i))));
        QVERIFY(rs.next());
    }
    // Backward from the end.
    QVERIFY(rs.last());
    for (int i = int(keys.size()) - 1; i > keys.size() - 1500; --i) {
        QVERIFY2(rs.currentKey() == keys.at(i),
                 qPrintable(QStringLiteral("row %1: %2 instead of %3").arg(i).arg(rs.currentKey().value_or(-1)).arg(keys.at(i))));
        QVERIFY(rs.prior());
    }
    // Jumps, and the rows around them.
    QRandomGenerator rng(4711);
    for (int n = 0; n < 40; ++n) {
        const int pos = int(rng.bounded(quint32(keys.size())));
        QVERIFY(rs.moveTo(pos));
        QCOMPARE(rs.currentKey(), std::optional<qint64>(keys.at(pos)));
        if (pos + 1 < keys.size()) {
            QVERIFY(rs.next());
            QCOMPARE(rs.currentKey(), std::optional<qint64>(keys.at(pos + 1)));
        }
    }
    // Locate by key finds the record's place in the order.
    for (int n = 0; n < 20; ++n) {
        const int pos = int(rng.bounded(quint32(keys.size())));
        QVERIFY(rs.locate(keys.at(pos)));
        QCOMPARE(rs.currentRow(), pos);
        if (pos > 0) {
            QVERIFY(rs.prior());
            QCOMPARE(rs.currentKey(), std::optional<qint64>(keys.at(pos - 1)));
        }
    }
    QVERIFY(!rs.locate(999999));
    // A grid filter and a new sort re-run the query and keep the current record.
    QVERIFY(rs.locate(keys.at(keys.size() / 2)));
    const std::optional<qint64> kept = rs.currentKey();
    QVERIFY(rs.setOrderLine(QStringLiteral("ORDER BY Name DESC")));
    QCOMPARE(rs.currentKey(), kept);
    QCOMPARE(rs.recordCount(), int(keys.size()));
    // A kept record on the new order's first page, the count read beside its place.
    QVERIFY(rs.first());
    const std::optional<qint64> top = rs.currentKey();
    QVERIFY(rs.setOrderLine(QStringLiteral("ORDER BY Name DESC, ZKID")));
    QCOMPARE(rs.currentKey(), top);
    QCOMPARE(rs.currentRow(), 0);
    QCOMPARE(rs.recordCount(), int(keys.size()));
    QVERIFY(rs.last());
    QVERIFY(rs.locate(*kept));
    QVERIFY(rs.setOrderLine(QStringLiteral("ORDER BY Name DESC")));
    QCOMPARE(rs.currentKey(), kept);
    const QString name = rs.value(QStringLiteral("Name")).toString();
    QVERIFY(rs.setFilter(QStringLiteral("Name = '%1'").arg(name)));
    QCOMPARE(rs.currentKey(), kept);
    QVERIFY(rs.recordCount() < 300);
}

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
