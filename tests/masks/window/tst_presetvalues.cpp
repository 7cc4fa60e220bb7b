// Record values carried into a field preset of the table settings stay data:
// the main window's macros expand the codes the preset itself holds (a
// counter there draws), never codes that a field value put into it brings
// along. Through the main window's masks on SQLite and PostgreSQL.

#include "maskfixture.h"

#include "core/context/AppContext.h"
#include "core/macros/Counter.h"
#include "core/mainwindow/Morrin.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

using namespace zk::test;

namespace {

// NUMMER of a counter file; -1 when it cannot be read.
int counterNumber(const QString &path)
{
    const std::optional<CounterState> state = ReadCounter(path);
    return state ? state->number : -1;
}

} // namespace

class TestPresetValues : public QObject
{
    Q_OBJECT

private slots:
    void recordValuesStayData_data();
    void recordValuesStayData();
};

void TestPresetValues::recordValuesStayData_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("value");      // Benennung of the records; "%W" names the value's counter file
    QTest::addColumn<int>("counterBefore");  // NUMMER of the value's counter file; -1: no such file
    engineRows([](const QString &e) {
        QTest::addRow("%s: counter in the value, no file", qPrintable(e)) << e << QStringLiteral("%NUM\"%W\"") << -1;
        QTest::addRow("%s: counter in the value, file", qPrintable(e)) << e << QStringLiteral("%NUM\"%W\"") << 5;
        QTest::addRow("%s: ordinary code in the value", qPrintable(e)) << e << QStringLiteral("von %DBUSER") << -1;
    });
}

void TestPresetValues::recordValuesStayData()
{
    QFETCH(QString, engine);
    QFETCH(QString, value);
    QFETCH(int, counterBefore);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 2));
    const QString valueCounter = folders.dir.path() + QStringLiteral("/w.ini");
    const QString presetCounter = folders.dir.path() + QStringLiteral("/v.ini");
    value.replace(QLatin1String("%W"), valueCounter);
    if (counterBefore >= 0)
        writeText(valueCounter, QStringLiteral("[CADNUMMER]\nNUMMER=%1\nUP=1\n").arg(counterBefore));
    const zk::db::Dialect &d = c->dialect();
    QVERIFY(c->exec(QStringLiteral("UPDATE ") + d.quoteName(QStringLiteral("Teile")) + QStringLiteral(" SET ")
                        + d.quoteName(QStringLiteral("Benennung")) + QStringLiteral(" = ?"),
                    {value}));
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
              QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n[Default]\nZeichnungsnummer=<Benennung>/%NUM\"")
                  + presetCounter + QStringLiteral("\"\n"));
    writePartsMask(folders.maskFolder);
    ScriptedDialogs dialogs;

    QPointer<TMorrin> main = new TMorrin;
    auto masks = std::make_unique<MorrinMasks>(*main);
    plugMasks(*masks, c.get(), folders.databaseFolder, main->context().userFolder);
    QVERIFY(masks->buildMask(folders.maskFolder + QStringLiteral("teile.dbm"), QString()));
    TfrmMaske *mask = masks->activeMask();
    QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
    QCOMPARE(mask->nxCachedDataSet()->text(QStringLiteral("Benennung")), value);

    const std::optional<QString> preset =
        mask->checkForEnter(QStringLiteral("Zeichnungsnummer"), QStringLiteral("Default"));
    // the preset's own counter drew its first number, the value came in as it stands
    QVERIFY(preset);
    QCOMPARE(*preset, value + QStringLiteral("/1"));
    QCOMPARE(counterNumber(presetCounter), 1);
    if (counterBefore < 0)
        QVERIFY(!QFile::exists(valueCounter));
    else
        QCOMPARE(counterNumber(valueCounter), counterBefore);
    QCOMPARE(dialogs.texts(), QStringList());

    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete main.data();
}

QTEST_MAIN(TestPresetValues)
#include "tst_presetvalues.moc"
