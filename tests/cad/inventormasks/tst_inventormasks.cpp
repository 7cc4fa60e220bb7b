// Values taken from an Inventor document go into the mask's current record
// only when the document's tie names that record, and only through the
// record set (lock, rights and old values checked).

#include "cad/inventormasks/MaskInventorHost.h"
#include "tests/records/support/maskscene.h"
#include "tests/support/scripteddialogs.h"

#include <QTest>

using namespace zk::test;

class TestInventorMasks : public QObject
{
    Q_OBJECT

private slots:
    void writeBack_data();
    void writeBack();
};

void TestInventorMasks::writeBack_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("message"); // empty: written
    const QString mismatch = QStringLiteral("Fokusierter Datensatz im Zalkor entspricht nicht der geladener Inventor Datei.");
    engineRows([&](const QString &e) {
        QTest::addRow("%s: the current record", qPrintable(e)) << e << "Teile" << "1" << false << "";
        QTest::addRow("%s: table named in other case", qPrintable(e)) << e << "TEILE" << " 1" << false << "";
        QTest::addRow("%s: another record", qPrintable(e)) << e << "Teile" << "2" << false << mismatch;
        QTest::addRow("%s: another table", qPrintable(e)) << e << "Auftrag" << "1" << false << mismatch;
        QTest::addRow("%s: no tie", qPrintable(e)) << e << "" << "" << false << mismatch;
        QTest::addRow("%s: locked record", qPrintable(e))
            << e << "Teile" << "1" << true << "Datensatz ist gesperrt! Änderungen nicht möglich...";
    });
}

void TestInventorMasks::writeBack()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(bool, locked);
    QFETCH(QString, message);
    MaskScene s(engine, 2, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"),
                [&](zk::db::Connection &c, const MaskFolders &) {
                    const zk::db::Dialect &d = c.dialect();
                    for (const char *field : {"Laenge", "Breite", "Flaeche"}) {
                        if (!c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                        .arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(QLatin1String(field)),
                                             d.columnTypeSql(zk::db::ColumnType::decimal(12, 3)))))
                            return false;
                    }
                    return !locked
                        || bool(c.exec(QStringLiteral("UPDATE %1 SET %2 = ?").arg(d.quoteName(QStringLiteral("Teile")),
                                                                                  d.quoteName(QStringLiteral("ZKLock"))),
                                       {true}));
                });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    const bool written = zk::cad::writeBackToMask(
        nullptr, s.mask, table, key,
        {{QStringLiteral("Laenge"), 1234.57}, {QStringLiteral("Breite"), 450.0}, {QStringLiteral("Flaeche"), 0.556}});
    QCOMPARE(written, message.isEmpty());
    QCOMPARE(dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    const zk::db::Result rows = s.c->exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %5")
                                              .arg(s.q("Laenge"), s.q("Breite"), s.q("Flaeche"), s.q("Teile"), s.q("ZKID")));
    QVERIFY(rows);
    QCOMPARE(rows.rows.size(), 2);
    QVERIFY(rows.value(1, 0).isNull()); // the other record never changes
    if (message.isEmpty()) {
        QCOMPARE(rows.value(0, 0).toDouble(), 1234.57);
        QCOMPARE(rows.value(0, 1).toDouble(), 450.0);
        QCOMPARE(rows.value(0, 2).toDouble(), 0.556);
        QCOMPARE(s.mask->MainDataSource()->value(QStringLiteral("Laenge")).toDouble(), 1234.57);
    } else {
        QVERIFY(rows.value(0, 0).isNull());
    }
    QCOMPARE(s.mask->MainDataSource()->state(), zk::masks::DataState::Browse);
}

QTEST_MAIN(TestInventorMasks)
#include "tst_inventormasks.moc"
