// The audit log written by the database's triggers (who changed what, also
// for a deleted record, and nobody writing it in another's name), the
// history view "Audit", and "Index fortschreiben" over marked records, all
// or nothing. On SQLite and PostgreSQL.

#include "core/settings/SettingsStore.h"
#include "records/audit/AuditCommands.h"
#include "records/audit/AuditDlg.h"
#include "records/audit/IndexDlg.h"
#include "tests/records/support/maskscene.h"
#include "tests/support/scripteddialogs.h"

#include <platform/auditlog/AuditLog.h>
#include <platform/db/Dialect.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace zk::test;

namespace {

// A connection acting as `user`: a login of its own on the server (with the
// rights on "Teile" a user has), the program's database user locally.
std::unique_ptr<zk::db::Connection> connectAs(TestDatabase &db, zk::db::Connection &admin, const QString &user)
{
    // Locally there is no login to create, and the user name handed to connect is the one the log
    // is expected to show.
    if (!db.isServer())
        return db.connect(user);
    QString role;
    const zk::db::ConnectionSettings login = db.createLogin(user, QStringLiteral("pw-") + user, &role);
    const zk::db::Dialect &d = admin.dialect();
    // Needs the log table to exist already, so createAuditLog has to run before this function. The
    // log gets SELECT only, which is what the attempt to insert into it later relies on. The right
    // on the sequences lets the user insert rows whose key is drawn from one. The first grant that
    // fails ends the chain, and the null result is caught by the caller's QVERIFY.
    if (!admin.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(role))).ok
        || !admin.exec(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(d.quoteName(zk::audit::auditTableName(QStringLiteral("Teile"))), d.quoteName(role))).ok
        || !admin.exec(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1").arg(d.quoteName(role))).ok)
        return nullptr;
    return db.connect(login);
}

QStringList gridRows(const QTableWidget &grid)
{
    QStringList out;
    // Joins columns 0, 2 and 3: the part's number, the user and the kind of change. Column 1 holds
    // the time, which differs in each run and is left out. All three cells must have an item, as
    // item() gives null for a cell never set.
    for (int r = 0; r < grid.rowCount(); ++r)
        out << grid.item(r, 0)->text() + QLatin1Char(' ') + grid.item(r, 2)->text() + QLatin1Char(' ') + grid.item(r, 3)->text();
    return out;
}

} // namespace

class tst_Audit : public QObject
{
    Q_OBJECT
private slots:
    // The helper supplies the "engine" column, so each test runs once per database engine it
    // lists.
    void triggersWriteWhoChangedWhat_data() { addEngineRows(); }
    void triggersWriteWhoChangedWhat();
    void indexIsWrittenForEveryMarkedRecord_data() { addEngineRows(); }
    void indexIsWrittenForEveryMarkedRecord();
};

void tst_Audit::triggersWriteWhoChangedWhat()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    auto admin = db.connect();
    // This part is created before the log, so its history stays empty. The dialog below opens on
    // it first to show that.
    QVERIFY(admin && createParts(*admin, 1));
    QVERIFY(!zk::audit::hasAuditLog(*admin, QStringLiteral("Teile")));
    QString error;
    QVERIFY2(zk::audit::createAuditLog(*admin, QStringLiteral("Teile"), &error), qPrintable(error));
    QVERIFY(zk::audit::hasAuditLog(*admin, QStringLiteral("Teile")));
    auto anna = connectAs(db, *admin, QStringLiteral("anna"));
    auto bert = connectAs(db, *admin, QStringLiteral("bert"));
    QVERIFY(anna && bert);
    // On the server the log names the login, which need not be the plain name asked for, so the
    // expected name is read from the connection.
    const QString annaName = db.isServer() ? anna->login() : QStringLiteral("anna");
    const QString bertName = db.isServer() ? bert->login() : QStringLiteral("bert");
    const zk::db::Dialect &d = admin->dialect();
    const QString teile = d.quoteName(QStringLiteral("Teile"));
    const QString nummer = d.quoteName(QStringLiteral("Artikelnummer"));
    // RETURNING hands back the key the database gave the new record. The update, the delete and
    // the dialog all find the record by it.
    const zk::db::Result inserted = anna->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('B-7') RETURNING %3")
                                                   .arg(teile, nummer, d.quoteName(QStringLiteral("ZKID"))));
    QVERIFY2(inserted.ok, qPrintable(inserted.error.text));
    const qint64 key = inserted.value().toLongLong();
    // The history is expected newest first, so the pauses keep the times of the three changes
    // apart.
    QTest::qWait(20);
    QVERIFY(bert->exec(QStringLiteral("UPDATE %1 SET %2 = 'B-8' WHERE %3 = ?").arg(teile, nummer, d.quoteName(QStringLiteral("ZKID"))), {key}).ok);
    QTest::qWait(20);
    QVERIFY(anna->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(teile, d.quoteName(QStringLiteral("ZKID"))), {key}).ok);

    // The deleted record's history, typed in by key: newest first.
    zk::audit::TfrmAudit dialog(*admin, QStringLiteral("Teile"), QStringLiteral("Artikelnummer"), 1);
    QCOMPARE(dialog.cxGrid->rowCount(), 0); // the first part was made before the log
    dialog.cxBarEditZKID->setText(QString::number(key));
    // Calls the handler directly instead of clicking the button. By now the record itself is gone,
    // so what it shows can only come from the log.
    QVERIFY(dialog.cxBarEditZKIDPropertiesButtonClick());
    // Each row shows the value after its change: inserted as B-7 by anna, changed to B-8 by bert.
    // The delete shows the last value, B-8, under the name of anna, who deleted it.
    QCOMPARE(gridRows(*dialog.cxGrid), (QStringList{QStringLiteral("B-8 %1 Gelöscht").arg(annaName),
                                                     QStringLiteral("B-8 %1 Geändert").arg(bertName),
                                                     QStringLiteral("B-7 %1 Eingefügt").arg(annaName)}));
    QCOMPARE(dialog.cxGrid->horizontalHeaderItem(1)->text(), QStringLiteral("Audit am"));

    // Runs on the server only, where anna has a login with limited rights: the log table was
    // granted to her for reading, so the insert under bert's name must be refused.
    if (db.isServer()) {
        // Nobody writes the log but the triggers: no row in another's name.
        const zk::db::Result forged = anna->exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('U', ?)")
                                                     .arg(d.quoteName(zk::audit::auditTableName(QStringLiteral("Teile"))),
                                                          d.quoteName(QStringLiteral("Audit Update Type")),
                                                          d.quoteName(QStringLiteral("Audit User ID"))),
                                                 {bertName});
        QVERIFY(!forged.ok);
    }
}

// Three marked parts get one revision row each in the table the settings
// name; a key violation at the second inserts none.
void tst_Audit::indexIsWrittenForEveryMarkedRecord()
{
    QFETCH(QString, engine);
    // Index=Artikelnummer here and Index=Teil in Revision.ini pair the two columns: the part's
    // number ends up in Teil. IndexTabelle names the table that takes the rows.
    MaskScene s(engine, 4, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n[DB]\nIndexTabelle=Revision\n"),
                [](zk::db::Connection &c, const MaskFolders &folders) {
                    writeText(folders.databaseFolder + QStringLiteral("Revision.ini"), QStringLiteral("[DB]\nIndex=Teil\n"));
                    // NAME holds six characters, which matters for the longer user name set below.
                    // The unique index over Teil and ZUSTAND allows a state once per part and
                    // provokes the failure in the second run. If either step fails, the scene is
                    // not ok and the test stops.
                    return c.createTable(QStringLiteral("Revision"), {col("ZKID", "AUTOINC"), col("Teil", "SHORTSTRING(30)"),
                                                                     col("ZUSTAND", "SHORTSTRING(5)"), col("AENDERUNG", "SHORTSTRING(60)"),
                                                                     col("NAME", "SHORTSTRING(6)"), col("DATUM", "DATE")})
                        && c.createIndex(QStringLiteral("Revision"), QStringLiteral("RevisionEindeutig"),
                                         {QStringLiteral("Teil"), QStringLiteral("ZUSTAND")}, true);
                });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    zk::db::Connection *c = s.c.get();
    Settings settings = s.main->settings().settings();
    // Ten characters for a column of six: the name has to be cut to "Maximi" rather than make the
    // insert fail.
    settings.userName = QStringLiteral("Maximilian");
    QVERIFY(s.main->settings().save(settings));
    zk::audit::AuditCommands commands(*s.main, *s.masks);
    {
        const auto mark = [&s](const QList<int> &rows) { s.mark(rows); };
        const auto revisions = [&] {
            const zk::db::Dialect &d = c->dialect();
            // Sorted by part, so the comparison does not depend on the order in which the rows
            // were written.
            const zk::db::Result r = c->exec(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 ORDER BY %1")
                                                 .arg(d.quoteName(QStringLiteral("Teil")), d.quoteName(QStringLiteral("ZUSTAND")),
                                                      d.quoteName(QStringLiteral("AENDERUNG")), d.quoteName(QStringLiteral("NAME")),
                                                      d.quoteName(QStringLiteral("DATUM")), d.quoteName(QStringLiteral("Revision"))));
            QStringList out;
            for (const QVariantList &row : r.rows)
                out << QStringLiteral("%1 %2 %3 %4 %5").arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString(),
                                                           row.at(3).toString(), row.at(4).toDate().toString(Qt::ISODate));
            return out;
        };
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // Starts as true so that the check after the first run also fails if the dialog never
        // opened.
        bool internalEnabled = true;
        const auto runWith = [&](const QString &state) {
            // The runner stands in for the user at the dialog: it notes whether the second field
            // is enabled, fills in state and change, and presses OK. It must be set before the
            // command is triggered.
            commands.setIndexRunner([&](zk::audit::TfrmIndex &dialog) {
                internalEnabled = dialog.IndexEdit2->isEnabled();
                dialog.IndexEdit->setText(state);
                dialog.ChangeEdit->setText(QStringLiteral("Bohrung neu"));
                dialog.OkBtn->click();
            });
            s.trigger("dxBarAddIndex");
        };
        // Rows count from 0, so these are A-3, A-1 and A-4, marked out of order. A-2 stays
        // unmarked and must get no revision.
        mark({2, 0, 3});
        ScriptedDialogs dialogs;
        runWith(QStringLiteral("B"));
        // A successful run shows no message. If one appears, its text is printed as the reason for
        // the failure.
        QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(u'\n')));
        QVERIFY(!internalEnabled);
        QCOMPARE(revisions(), (QStringList{QStringLiteral("A-1 B Bohrung neu Maximi %1").arg(today),
                                           QStringLiteral("A-3 B Bohrung neu Maximi %1").arg(today),
                                           QStringLiteral("A-4 B Bohrung neu Maximi %1").arg(today)}));
        // State "C" for; A-3 has it already from an earlier run.
        QVERIFY(c->exec(QStringLiteral("UPDATE %1 SET %2 = 'C' WHERE %3 = 'A-3'")
                            .arg(c->dialect().quoteName(QStringLiteral("Revision")), c->dialect().quoteName(QStringLiteral("ZUSTAND")),
                                 c->dialect().quoteName(QStringLiteral("Teil"))))
                    .ok);
        // A-2 and A-3. A-2 with state C would be accepted, but A-3 with C already exists and
        // breaks the unique index.
        mark({1, 2});
        runWith(QStringLiteral("C"));
        // The double has counted since before the first run, which showed nothing, so this one
        // message belongs to the second.
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY(dialogs.texts().first().startsWith(QStringLiteral("Der Index wurde nicht fortgeschrieben:")));
        // Still the three rows of the first run. Four would mean that A-2 was kept although A-3
        // failed.
        QCOMPARE(revisions().size(), 3);
    }
}

QTEST_MAIN(tst_Audit)
#include "tst_audit.moc"
