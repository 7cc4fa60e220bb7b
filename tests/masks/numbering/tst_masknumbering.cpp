// Counter numbering of a mask window: when the table settings configure it,
// where the counter file lies and what a drawn number writes into each field.
#include "masks/data/MaskNumbering.h"
#include "masks/definition/TableIni.h"

#include <QTest>

using namespace zk::masks;

// The two table-driven tests configure a fresh MaskNumbering from each row and read back its
// public members or the texts it would write. configure() takes the counter file name, a list of
// field name and suffix pairs, and the database folder. The last test sets the flags that due()
// looks at and has settle() take them back. Registering the list as a meta type lets the rows
// carry it through QFETCH.
Q_DECLARE_METATYPE(QList<CounterField>)

class TestMaskNumbering : public QObject
{
    Q_OBJECT
private slots:
    void configure_data();
    void configure();
    void fieldTexts_data();
    void fieldTexts();
    void dueUntilNumbered();
};

void TestMaskNumbering::configure_data()
{
    QTest::addColumn<QString>("counterFile");
    QTest::addColumn<QList<CounterField>>("fields");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("fieldItems");

    // The second field has an empty suffix, so its expected item is the bare name, while the first
    // becomes name, plus sign and suffix: "Artikelnummer+-A".
    const QList<CounterField> two{{QStringLiteral("Artikelnummer"), QStringLiteral("-A")},
                                  {QStringLiteral("Zeichnungs nummer"), QString()}};
    QTest::newRow("no counter file") << QString() << two << false << QString() << QStringList();
    // Numbering needs both a file and a field, yet the path is resolved to /db/Teile.cnt even when
    // the field list is empty.
    QTest::newRow("counter file without fields")
        << QStringLiteral("Teile.cnt") << QList<CounterField>() << false << QStringLiteral("/db/Teile.cnt")
        << QStringList();
    QTest::newRow("bare name lies in the database folder")
        << QStringLiteral("Teile.cnt") << two << true << QStringLiteral("/db/Teile.cnt")
        << QStringList{QStringLiteral("Artikelnummer+-A"), QStringLiteral("Zeichnungs nummer")};
    QTest::newRow("a path stays where it points")
        << QStringLiteral("/zaehler/Teile.cnt") << two << true << QStringLiteral("/zaehler/Teile.cnt")
        << QStringList{QStringLiteral("Artikelnummer+-A"), QStringLiteral("Zeichnungs nummer")};
}

void TestMaskNumbering::configure()
{
    QFETCH(QString, counterFile);
    QFETCH(QList<CounterField>, fields);
    QFETCH(bool, configured);
    QFETCH(QString, path);
    QFETCH(QStringList, fieldItems);

    MaskNumbering n;
    // A table opened before had its own counter: nothing of it stays.
    n.configure(QStringLiteral("Alt.cnt"), {{QStringLiteral("Alt"), QString()}}, QStringLiteral("/alt/"));
    // In the row without a counter file the path must come back empty, not as /alt/Alt.cnt.
    n.configure(counterFile, fields, QStringLiteral("/db/"));
    QCOMPARE(n.Dateizaehler, configured);
    // No number has been given yet, so due() depends on the configuration alone.
    QCOMPARE(n.due(), configured);
    QCOMPARE(n.Zaehlerdatei, path);
    QCOMPARE(n.ZaehlerFelder, fieldItems);
}

void TestMaskNumbering::fieldTexts_data()
{
    QTest::addColumn<QList<CounterField>>("fields");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("texts"); // name=text

    QTest::newRow("suffix after the number")
        << QList<CounterField>{{QStringLiteral("Nummer"), QStringLiteral("-A")}} << QStringLiteral("T")
        << QStringList{QStringLiteral("Nummer=T42-A")};
    // The plus also joins name and suffix in the stored items, so a suffix with its own plus must
    // still come out whole: 42 and "+1" give "42+1".
    QTest::newRow("suffix that holds a plus")
        << QList<CounterField>{{QStringLiteral("Nummer"), QStringLiteral("+1")}} << QString()
        << QStringList{QStringLiteral("Nummer=42+1")};
    QTest::newRow("several fields, one without suffix")
        << QList<CounterField>{{QStringLiteral("Zeichnungs nummer"), QString()}, {QStringLiteral("Kurz"), QStringLiteral("_K")}}
        << QStringLiteral("Z-") << QStringList{QStringLiteral("Zeichnungs nummer=Z-42"), QStringLiteral("Kurz=Z-42_K")};
}

void TestMaskNumbering::fieldTexts()
{
    QFETCH(QList<CounterField>, fields);
    QFETCH(QString, prefix);
    QFETCH(QStringList, texts);

    MaskNumbering n;
    n.configure(QStringLiteral("Teile.cnt"), fields, QStringLiteral("/db/"));
    QStringList actual;
    // The lists are compared in order, so the texts must follow the order of the configured
    // fields.
    for (const auto &[name, text] : n.fieldTexts(prefix, 42))
        actual << name + u'=' + text;
    QCOMPARE(actual, texts);
}

void TestMaskNumbering::dueUntilNumbered()
{
    MaskNumbering n;
    n.configure(QStringLiteral("Teile.cnt"), {{QStringLiteral("Nummer"), QString()}}, QStringLiteral("/db/"));
    // The flags are raised one at a time, which proves that either alone stops due() and that
    // settle() clears each.
    n.NummerVergeben = true;
    QVERIFY(!n.due());
    n.settle();
    QVERIFY(n.due());
    n.NummerVergebenString = true;
    QVERIFY(!n.due());
    n.settle();
    QVERIFY(n.due());
}

// Nothing here needs a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestMaskNumbering)
#include "tst_masknumbering.moc"
