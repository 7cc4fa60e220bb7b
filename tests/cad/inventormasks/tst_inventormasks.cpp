// Values taken from an Inventor document go into the mask's current record
// only when the document's tie names that record, and only through the
// record set (lock, rights and old values checked).

#include "cad/inventormasks/MaskInventorHost.h"
#include "masks/buttons/CadLink.h"
#include "masks/recordfiles/RecordFiles.h"
#include "tests/cad/support/inventorscript.h"
#include "tests/records/support/maskscene.h"
#include "tests/support/automationstandin.h"
#include "tests/support/scripteddialogs.h"

#include <QTest>

using namespace zk::test;

namespace {

// Writes the current record's index value as the hand-over file, as the real
// link writes its fields.
class IndexCadLink final : public zk::masks::CadLink
{
public:
    // One entry for each hand-over, in the order of the calls; the batch test compares it with
    // what the reference step read back.
    QStringList written;
    // The index comes from the mask itself and both string arguments are ignored, so the file
    // tells which record was current at the moment of the call. The result is always true, so the
    // batch never meets a failed hand-over here.
    bool WriteCADFile(TfrmMaske &mask, const QString &, const QString &) override
    {
        const QString index = mask.recordFiles().IndexDatei;
        written << index;
        writeText(zk::cad::maskHandOverFile(mask), index);
        return true;
    }
    void DDEVerbinden(TfrmMaske &, const QString &, const QString &, const QString &, bool) override {}
    void closeLink(TfrmMaske &) override {}
    void ChangeWindow(TfrmMaske &, int) override {}
};

} // namespace

// Each test builds its own MaskScene from the engine of its row, so no records, locks or dialogs
// pass from one row to the next.
class TestInventorMasks : public QObject
{
    Q_OBJECT

private slots:
    void writeBack_data();
    void writeBack();
    void batchOverMarkedRecords_data() { zk::test::addEngineRows(); }
    void batchOverMarkedRecords();
};

// Crosses every engine with six cases. Two must write, four must refuse, and an empty message
// stands for success, so a single column carries both the expected result and the expected dialog.
void TestInventorMasks::writeBack_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("message"); // empty: written
    // Compared in full with the dialog's text, so it must stay letter for letter what the program
    // shows.
    const QString mismatch = QStringLiteral("Fokusierter Datensatz im Zalkor entspricht nicht der geladener Inventor Datei.");
    engineRows([&](const QString &e) {
        QTest::addRow("%s: the current record", qPrintable(e)) << e << "Teile" << "1" << false << "";
        // Upper case in the table name and a blank before the key still name record 1; a plain
        // string comparison of the tie would refuse this row.
        QTest::addRow("%s: table named in other case", qPrintable(e)) << e << "TEILE" << " 1" << false << "";
        QTest::addRow("%s: another record", qPrintable(e)) << e << "Teile" << "2" << false << mismatch;
        QTest::addRow("%s: another table", qPrintable(e)) << e << "Auftrag" << "1" << false << mismatch;
        QTest::addRow("%s: no tie", qPrintable(e)) << e << "" << "" << false << mismatch;
        // The tie is right in this row, so the refusal comes from the record's lock and brings a
        // message of its own.
        QTest::addRow("%s: locked record", qPrintable(e))
            << e << "Teile" << "1" << true << "Datensatz ist gesperrt! Änderungen nicht möglich...";
    });
}

// Calls writeBackToMask once with the row's tie, then checks the outcome in four places: the
// return value, the dialogs, the table itself and the mask's record set.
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
                    // The scene's table gets its three target columns here, before the mask works
                    // with it. With three decimal places, 1234.57 and 0.556 are stored without
                    // rounding, which the comparisons further down depend on.
                    for (const char *field : {"Laenge", "Breite", "Flaeche"}) {
                        if (!c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                        .arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(QLatin1String(field)),
                                             d.columnTypeSql(zk::db::ColumnType::decimal(12, 3)))))
                            return false;
                    }
                    // Without a lock the setup ends here with true. The UPDATE has no WHERE
                    // clause, so in the locked case both records are locked, not just the current
                    // one.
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
    // A refusal shows exactly one dialog, a successful write none at all.
    QCOMPARE(dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Read over the connection and not through the mask, so this is what really reached the table.
    // Sorting by ZKID puts the current record in row 0 and the other one in row 1.
    const zk::db::Result rows = s.c->exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %5")
                                              .arg(s.q("Laenge"), s.q("Breite"), s.q("Flaeche"), s.q("Teile"), s.q("ZKID")));
    QVERIFY(rows);
    QCOMPARE(rows.rows.size(), 2);
    QVERIFY(rows.value(1, 0).isNull()); // the other record never changes
    if (message.isEmpty()) {
        QCOMPARE(rows.value(0, 0).toDouble(), 1234.57);
        QCOMPARE(rows.value(0, 1).toDouble(), 450.0);
        QCOMPARE(rows.value(0, 2).toDouble(), 0.556);
        // The mask must show the new value as well; a write that went past the record set could
        // fill the table and leave this one stale.
        QCOMPARE(s.mask->MainDataSource()->value(QStringLiteral("Laenge")).toDouble(), 1234.57);
    } else {
        QVERIFY(rows.value(0, 0).isNull());
    }
    // Holds for both outcomes: a refused write must not leave the record set in an open edit.
    QCOMPARE(s.mask->MainDataSource()->state(), zk::masks::DataState::Browse);
}

// The batch over the mask: the marked records in the order of marking, each
// made current with its own hand-over file before its drawings (the main
// drawing, then its variant) are worked on.
void TestInventorMasks::batchOverMarkedRecords()
{
    QFETCH(QString, engine);
    QTemporaryDir cadDir;
    const QString cad = cadDir.path() + QLatin1Char('/');
    // A-1 has a main drawing and a variant. A-2 has a drawing too, but its record stays unmarked,
    // and A-3.ipt lies beside its drawing; neither may turn up among the opened files.
    for (const char *name : {"A-1.idw", "A-1_X.idw", "A-2.idw", "A-3.idw", "A-3.ipt"})
        writeText(cad + QLatin1String(name), QStringLiteral("x"));
    MaskScene s(engine, 3, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cad));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // Copied into locals so that the settings function below captures the two strings by value and
    // not the scene.
    const QString databaseFolder = s.folders.databaseFolder, userFolder = s.folders.userFolder;
    s.masks->setSettingsSource([=] {
        zk::masks::MaskSettings settings;
        settings.databaseFolder = databaseFolder;
        settings.userFolder = userFolder;
        settings.databaseUser = QStringLiteral("tester");
        settings.extensions = {QStringLiteral(".IPT"), QStringLiteral(".IDW")};
        settings.tickedExtensions = settings.extensions;
        // Two empty entries, as many as there are extensions.
        settings.extPrograms = {PExtList{}, PExtList{}};
        return settings;
    });
    zk::masks::recordfiles::RecordFiles files;
    files.wire(*s.mask);
    // Positions 2 and 0 are A-3 and A-1. Marking them against the table's order makes a batch that
    // simply walks the table fail.
    s.mark({2, 0});

    IndexCadLink link;
    QStringList referenced;
    // The callback reads the hand-over file while the batch is running. Reading it afterwards
    // would show only the last record; here a file left over from A-3 would appear in the place of
    // A-1. A file that can't be opened adds an empty string, which fails the comparison.
    zk::cad::MaskInvBatchHost host(*s.mask, link, [&] {
        QFile handOver(zk::cad::maskHandOverFile(*s.mask));
        referenced << (handOver.open(QIODevice::ReadOnly) ? QString::fromUtf8(handOver.readAll()) : QString());
    });
    AutomationStandIn standIn(runningInventorScript(12292));
    // Switched on before the run so that the last check can tell whether the batch leaves the
    // preview on.
    s.mask->setPreview(true);
    zk::cad::invbatch::InvBatchOptions options;
    options.idwReferenz = true;
    QVERIFY(zk::cad::invbatch::runInvBatch(nullptr, host, options, QString()));
    QStringList opened;
    // The text between the first two quotation marks is the path, so a call such as
    // Open("/tmp/x/A-3.idw") gives A-3.idw.
    for (const QString &call : standIn.log(QStringLiteral("docs")))
        opened << QFileInfo(call.section(QLatin1Char('"'), 1, 1)).fileName();
    // Each drawing opened for its references, then for the batch's own steps.
    QCOMPARE(opened, (QStringList{"A-3.idw", "A-3.idw", "A-1.idw", "A-1.idw", "A-1_X.idw", "A-1_X.idw"}));
    // A-1 appears twice because the step runs once per drawing, for A-1.idw and again for
    // A-1_X.idw.
    QCOMPARE(referenced, (QStringList{"A-3", "A-1", "A-1"}));
    QCOMPARE(link.written, (QStringList{"A-3", "A-1", "A-1"}));
    QVERIFY(s.mask->hasPreview());
}

QTEST_MAIN(TestInventorMasks)
#include "tst_inventormasks.moc"
