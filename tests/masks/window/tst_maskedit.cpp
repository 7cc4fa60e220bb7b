// Record editing through a mask window on SQLite and PostgreSQL: insert,
// edit and delete round trips, the rights and the record lock, another
// user's change, the German texts of failed posts, numbering from the
// counter file, the deletion of a record's files and closing with changes.

#include "maskfixture.h"
#include "maskwindowhost.h"

#include "core/context/Busy.h"
#include "core/macros/Counter.h"
#include "core/rights/Rights.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/definition/UserMaskIni.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "platform/ini/IniFile.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QProcess>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace zk::test;
using zk::ui::Button;

namespace {

// Table and field names go into the SQL text quoted by the connection's own dialect, so the same
// test statements run on both engines with their mixed-case names kept.
QString quoted(zk::db::Connection &c, const char *name)
{
    return c.dialect().quoteName(QString::fromUtf8(name));
}

// One open mask window on "Teile" and everything it needs.
struct Scene
{
    // Passes on to the constructor below with a function that makes the standard table. The row
    // count is captured by value, and the empty mask text keeps the mask file written for that
    // table.
    explicit Scene(const QString &engine, int rows = 3, const QString &ini = QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"))
        : Scene(engine, [rows](zk::db::Connection &c) { return createParts(c, rows); }, ini, QString())
    {
    }
    // A table made by `create` and, when given, a mask file of that text.
    Scene(const QString &engine, const std::function<bool(zk::db::Connection &)> &create, const QString &ini,
          const QString &maskText)
        : db(engine)
    {
        // A failed step just returns and leaves `mask` null. ok() is then false, and the test
        // reports the database's error text instead of going on with a half-built scene.
        if (!db.isValid())
            return;
        c = db.connect();
        if (!c || !create(*c))
            return;
        // The ini file names the index field and, in some tests, folders and a counter. It is
        // written before the window is built and the table opened, so both find it.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), ini);
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        maskFile = writePartsMask(folders.maskFolder);
        // The standard mask is written in either case because that call also gives the path; a
        // text of the test's own then replaces its contents.
        if (!maskText.isEmpty())
            writeText(maskFile, maskText);
        mask = buildMask(*host, maskFile);
        // The whole table, on its first record.
        if (mask && mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()))
            mask->nxCachedDataSet()->first();
    }
    // The window is closed here, in the body, while the host and the connection are still alive;
    // the members are freed afterwards.
    ~Scene() { closeMask(mask); }

    // Has to be checked before data(), which follows the pointer without asking.
    bool ok() const { return mask && mask->nxCachedDataSet() && mask->nxCachedDataSet()->isOpen(); }
    zk::masks::MaskDataSet &data() const { return *mask->nxCachedDataSet(); }
    int count() const
    {
        // Counts in the database itself, not in the rows the mask has loaded, so it shows what was
        // really written.
        return dbValue(*c, QStringLiteral("SELECT COUNT(*) FROM ") + quoted(*c, "Teile")).toInt();
    }
    // Reads one stored value past the mask. The tests tell two empty results apart: the value is
    // not valid when no record has the key, and null when the record is there but the field is
    // empty.
    QVariant column(const char *name, qint64 key) const
    {
        return dbValue(*c, QStringLiteral("SELECT ") + quoted(*c, name) + QStringLiteral(" FROM ") + quoted(*c, "Teile")
                               + QStringLiteral(" WHERE ") + quoted(*c, "ZKID") + QStringLiteral(" = ?"),
                       {key});
    }

    // Members are freed from the last to the first: the host before its connection, the connection
    // before its database, the database before the folders. A new member must be placed with that
    // in mind.
    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    QString maskFile;
    QPointer<TfrmMaske> mask;
};

} // namespace

// A test with a `_data` partner runs once for each of its rows, so also once per database engine.
// Records are changed through datasetAction(), as the main window's commands would do it, and the
// outcome is read back from the data set, the dialogs and the database.
class TestMaskEdit : public QObject
{
    Q_OBJECT

private slots:

    void insertEditDelete_data() { addEngineRows(); }
    void insertEditDelete();
    void insertOutsideTheSearch_data() { addEngineRows(); }
    void insertOutsideTheSearch();
    void rightsRefused_data();
    void rightsRefused();
    void lockedRecord_data() { addEngineRows(); }
    void lockedRecord();
    void changedByAnotherUser_data() { addEngineRows(); }
    void changedByAnotherUser();
    void postErrorTexts_data();
    void postErrorTexts();
    void counterNumbering_data();
    void counterNumbering();
    void failedPostKeepsItsNumber_data() { addEngineRows(); }
    void failedPostKeepsItsNumber();
    void twoProgramsNumberApart_data() { addEngineRows(); }
    void twoProgramsNumberApart();
    void deleteRecordFiles_data();
    void deleteRecordFiles();
    void recordFilesStayInTheirFolder_data();
    void recordFilesStayInTheirFolder();
    void recordFolderFromPattern_data();
    void recordFolderFromPattern();
    void closeWithChanges_data();
    void closeWithChanges();
    void stateOnTheMainWindow_data() { addEngineRows(); }
    void stateOnTheMainWindow();
    void badValuesRefused_data();
    void badValuesRefused();
    void requiredFieldOnAnotherPage_data() { addEngineRows(); }
    void requiredFieldOnAnotherPage();
    void gridStaysOnTheEditedRecord_data() { addEngineRows(); }
    void gridStaysOnTheEditedRecord();
    void findPanelFindsAndIsRemembered_data() { addEngineRows(); }
    void findPanelFindsAndIsRemembered();
};

// --- round trips ----------------------------------------------------------------------------------

void TestMaskEdit::insertEditDelete()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    zk::masks::MaskDataSet &data = s.data();

    // insert
    s.mask->datasetAction(MaskChild::DatasetAction::Insert);
    // The state shows that a new record was begun; nothing is in the table until the post, after
    // which the count rises from 3 to 4.
    QCOMPARE(data.state(), zk::masks::DataState::Insert);
    QVERIFY(data.setText(QStringLiteral("Artikelnummer"), QStringLiteral("N-1")));
    QVERIFY(data.setText(QStringLiteral("Benennung"), QStringLiteral("Neues Teil")));
    s.mask->datasetAction(MaskChild::DatasetAction::Post);
    QCOMPARE(data.state(), zk::masks::DataState::Browse);
    QCOMPARE(s.count(), 4);
    // The key is the one the insert returned. It has a value just because the post succeeded,
    // which the state and the count have shown before.
    const qint64 key = *data.records().lastInsertKey();
    QCOMPARE(s.column("Benennung", key).toString(), QStringLiteral("Neues Teil"));
    // the reload after the post comes back to the new record
    QVERIFY(s.mask->reloadTimer()->isActive());
    // The post starts a timer for the reload, and the macro runs the event loop until it has
    // fired. Going on at once would let the reload fall into the edit that follows.
    QTRY_VERIFY(!s.mask->reloadTimer()->isActive());
    QCOMPARE(data.currentKey(), std::optional<qint64>(key));
    // "N-1" is the new Artikelnummer, the index field of the ini file: the record's file name
    // follows the record the reload came back to.
    QCOMPARE(s.mask->recordFiles().IndexDatei, QStringLiteral("N-1"));

    // edit
    s.mask->datasetAction(MaskChild::DatasetAction::Edit);
    QCOMPARE(data.state(), zk::masks::DataState::Edit);
    QVERIFY(data.setText(QStringLiteral("Benennung"), QStringLiteral("Geändert")));
    s.mask->datasetAction(MaskChild::DatasetAction::Post);
    QCOMPARE(data.state(), zk::masks::DataState::Browse);
    QCOMPARE(s.column("Benennung", key).toString(), QStringLiteral("Geändert"));
    // The same wait as after the insert, so that the delete meets a settled record.
    QTRY_VERIFY(!s.mask->reloadTimer()->isActive());

    // delete, after the question; the record has no files to offer
    dialogs.answer(Button::Yes);
    // The answer is laid ready before the action, since the question is asked and answered inside
    // this call.
    s.mask->datasetAction(MaskChild::DatasetAction::Delete);
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Datensatz wirklich löschen?")});
    QCOMPARE(s.count(), 3);
    // Not valid means that the record itself is gone; a field that was merely emptied would give a
    // null value.
    QVERIFY(!s.column("ZKID", key).isValid());
    // The grid must lose the row too, without a reload being asked for here.
    QCOMPARE(s.mask->recordGrid()->model()->rowCount(), 3);

    // a delete answered No keeps the record and says so
    dialogs.clear();
    // Clearing drops the text of the first delete, so the comparison below holds just the messages
    // of this one. It has two: the question and the notice that the delete was broken off.
    dialogs.answer(Button::No);
    s.mask->datasetAction(MaskChild::DatasetAction::Delete);
    QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("Datensatz wirklich löschen?"),
                                           QStringLiteral("Datensatz löschen wurde abgebrochen!")}));
    QCOMPARE(s.count(), 3);
}

void TestMaskEdit::insertOutsideTheSearch()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // One of the three records matches. The record inserted next has another Benennung, so running
    // this condition again would not find it.
    QVERIFY(s.mask->runCondition(QStringLiteral("Where Benennung = 'Teil 1'")));
    QCOMPARE(s.data().recordCount(), 1);

    s.mask->datasetAction(MaskChild::DatasetAction::Insert);
    QVERIFY(s.data().setText(QStringLiteral("Benennung"), QStringLiteral("Außerhalb")));
    s.mask->datasetAction(MaskChild::DatasetAction::Post);
    // Until the reload has run, the mask still holds the rows of the old search.
    QTRY_VERIFY(!s.mask->reloadTimer()->isActive());
    // Exactly the new record, found by the key its insert returned.
    QCOMPARE(s.data().recordCount(), 1);
    QCOMPARE(s.data().text(QStringLiteral("Benennung")), QStringLiteral("Außerhalb"));
    // The old condition is not kept: the search now names the new record's key, and it stays
    // switched on, so the user can see why a single record is shown.
    QCOMPARE(s.mask->search().SQLWhere, QStringLiteral("Where ZKID = %1").arg(*s.data().currentKey()));
    QVERIFY(s.mask->search().SQLActive);
    QCOMPARE(dialogs.texts(), QStringList());
}

// --- refusals -------------------------------------------------------------------------------------------

void TestMaskEdit::rightsRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("action");
    engineRows([](const QString &e) {
        // The numbers are the rights the mask asks its services for: 2 to insert, 3 to edit, 4 to
        // delete. The action travels as an int and is turned back into its type by the test.
        QTest::addRow("%s: insert", qPrintable(e)) << e << 2 << int(MaskChild::DatasetAction::Insert);
        QTest::addRow("%s: edit", qPrintable(e)) << e << 3 << int(MaskChild::DatasetAction::Edit);
        QTest::addRow("%s: delete", qPrintable(e)) << e << 4 << int(MaskChild::DatasetAction::Delete);
    });
}

void TestMaskEdit::rightsRefused()
{
    QFETCH(QString, engine);
    QFETCH(int, right);
    QFETCH(int, action);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // Just this one right is refused, so an action that asked for a different right would go
    // through and fail the test.
    s.host->refusedRights = {right};
    s.mask->datasetAction(MaskChild::DatasetAction(action));
    // One text and no other: the refused delete does not even ask whether the record should go.
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!")});
    QCOMPARE(s.data().state(), zk::masks::DataState::Browse);
    QCOMPARE(s.count(), 3);
}

void TestMaskEdit::lockedRecord()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // The lock is set by SQL on the mask's own connection but past its data set, so the mask does
    // not know of it until the reload below.
    QVERIFY(s.c->exec(QStringLiteral("UPDATE ") + quoted(*s.c, "Teile") + QStringLiteral(" SET ") + quoted(*s.c, "ZKLock")
                      + QStringLiteral(" = ? WHERE ") + quoted(*s.c, "ZKID") + QStringLiteral(" = 1"),
                      {true}));
    QVERIFY(s.mask->dxBarReloadClick());
    // Brings panel 5 and the lock button up to date for the current record right away.
    s.mask->BuiltLockBtn();
    QCOMPARE(s.host->panelText(5), QStringLiteral("Der Datensatz ist GESPERRT!!!"));
    QCOMPARE(s.host->panelLook(5), zk::masks::MaskFrame::PanelLook::Alarm);
    QVERIFY(s.host->lockButtonDown());
    ScriptedDialogs dialogs;

    // even with every right, a locked record is neither changed nor deleted
    s.mask->datasetAction(MaskChild::DatasetAction::Edit);
    // The edit does not start at all, so there is nothing the user could type and lose at the
    // post.
    QCOMPARE(s.data().state(), zk::masks::DataState::Browse);
    s.mask->datasetAction(MaskChild::DatasetAction::Delete);
    // Each action gives its own refusal, and the delete question is missing: the lock is looked at
    // before the user is asked.
    QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("Datensatz ist gesperrt! Änderungen nicht möglich..."),
                                           QStringLiteral("Datensatz ist gesperrt! Löschen nicht möglich...")}));
    QCOMPARE(s.count(), 3);

    // the next record is not locked: the notice goes
    QVERIFY(s.data().next());
    // The notice is cleared some time after the move to the next record, hence the repeated check.
    QTRY_COMPARE(s.host->panelText(5), QString());
    QVERIFY(!s.host->lockButtonDown());
}

// --- failed posts -----------------------------------------------------------------------------------------

void TestMaskEdit::changedByAnotherUser()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // A second connection to the same database plays the other user, so its change reaches the
    // mask through the database alone.
    std::unique_ptr<zk::db::Connection> other = s.db.connect(QStringLiteral("other"));
    QVERIFY2(other, qPrintable(s.db.error()));
    ScriptedDialogs dialogs;

    // The order matters: the edit starts while the record still says "Teil 1", and the other
    // change comes before the post. Were the record changed first and loaded again, there would be
    // no conflict.
    s.mask->datasetAction(MaskChild::DatasetAction::Edit);
    QVERIFY(s.data().setText(QStringLiteral("Benennung"), QStringLiteral("Mein Stand")));
    // meanwhile another user changes the same field
    QVERIFY(other->exec(QStringLiteral("UPDATE ") + quoted(*other, "Teile") + QStringLiteral(" SET ")
                        + quoted(*other, "Benennung") + QStringLiteral(" = ? WHERE ") + quoted(*other, "ZKID")
                        + QStringLiteral(" = 1"),
                        {QStringLiteral("Fremder Stand")}));
    s.mask->datasetAction(MaskChild::DatasetAction::Post);

    QCOMPARE(dialogs.texts(), QStringList{zk::db::conflictText()});
    // The check above compares the dialog with the function that supplies its text; this one holds
    // the text itself to its exact wording.
    QCOMPARE(zk::db::conflictText(),
             QStringLiteral("Die Änderung kann nicht übernommen werden, weil ein andere Benutzer den Datensatz bereits "
                            "geändert hat!\nAktualisieren Sie den Datensatz um Änderungen vorzunehmen."));
    // Neither side is overwritten: the user keeps the edit and the typed text, while the table
    // keeps the other user's value.
    QCOMPARE(s.data().state(), zk::masks::DataState::Edit);
    QCOMPARE(s.data().text(QStringLiteral("Benennung")), QStringLiteral("Mein Stand"));
    QCOMPARE(s.column("Benennung", 1).toString(), QStringLiteral("Fremder Stand"));
    // A reload now would throw away what the user typed, so a failed post must not start one.
    QVERIFY(!s.mask->reloadTimer()->isActive());
}

void TestMaskEdit::postErrorTexts_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("engineText"); // the engine's own text follows the notice
    engineRows([](const QString &e) {
        // "A-2" is the number of the second record, so the unique index refuses it. The notice is
        // followed by the engine's own text, which makes two messages.
        QTest::addRow("%s: duplicate key", qPrintable(e)) << e << QStringLiteral("Artikelnummer")
                                                          << QStringLiteral("A-2") << true;
        // An empty text stands for the missing value, and the notice alone is expected.
        QTest::addRow("%s: required value missing", qPrintable(e))
            << e << QStringLiteral("Benennung") << QString() << false;
    });
}

// The table is made here and not by a Scene, because the test needs a required column and a unique
// index. Each row breaks one of the two and expects the post to fail with the record still open.
void TestMaskEdit::postErrorTexts()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, engineText);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(c->createTable(QStringLiteral("Teile"), {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                                     col("Benennung", "SHORTSTRING(60)", true),
                                                     col("Zeichnungsnummer", "SHORTSTRING(30)")}));
    // The last argument makes the index unique, which the duplicate key row relies on.
    QVERIFY(c->createIndex(QStringLiteral("Teile"), QStringLiteral("Nummer"), {QStringLiteral("Artikelnummer")}, true));
    for (int i = 1; i <= 2; ++i)
        QVERIFY(c->exec(QStringLiteral("INSERT INTO ") + quoted(*c, "Teile") + QStringLiteral(" (") + quoted(*c, "Artikelnummer")
                        + QStringLiteral(", ") + quoted(*c, "Benennung") + QStringLiteral(") VALUES (?, ?)"),
                        {QStringLiteral("A-%1").arg(i), QStringLiteral("Teil %1").arg(i)}));
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    ScriptedDialogs dialogs;
    QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
    QVERIFY(mask);
    QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));

    mask->datasetAction(MaskChild::DatasetAction::Insert);
    QVERIFY(mask->MainDataSource()->setText(QStringLiteral("Artikelnummer"), QStringLiteral("A-9")));
    QVERIFY(mask->MainDataSource()->setText(QStringLiteral("Benennung"), QStringLiteral("Teil 9")));
    // Both fields got good values first, and one of them is now replaced by the row's value. So
    // exactly one rule is broken: with "A-2" the Benennung is still "Teil 9", and with an empty
    // Benennung the number is still "A-9".
    QVERIFY(mask->MainDataSource()->setText(field, value));
    mask->datasetAction(MaskChild::DatasetAction::Post);

    const QStringList texts = dialogs.texts();
    if (engineText) {
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0), QStringLiteral("Achtung!!!\nDatensatz existiert bereits, Fehler beim übernehmen."));
        // The wording differs between the engines, so it just has to be there.
        QVERIFY(!texts.at(1).isEmpty());
    } else {
        QCOMPARE(texts, QStringList{QStringLiteral("Achtung!!!\nDas Pflichtfeld wurde nicht ausgefüllt, Fehler beim übernehmen.")});
    }
    QCOMPARE(mask->MainDataSource()->state(), zk::masks::DataState::Insert);
    QCOMPARE(dbValue(*c, QStringLiteral("SELECT COUNT(*) FROM ") + quoted(*c, "Teile")).toInt(), 2);
    // The record is still being inserted. Without the cancel, closing would meet unsaved changes
    // and no answer is laid ready for that question.
    mask->MainDataSource()->cancel();
    closeMask(mask);
}

// --- numbering ----------------------------------------------------------------------------------------------

void TestMaskEdit::counterNumbering_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("counter"); // empty: the table has no counter file
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("stored");
    engineRows([](const QString &e) {
        // From 41 the next number is 42, shown as "Z42". The field list adds "-A" to the
        // Zeichnungsnummer, which gives "Z42-A", and 42 is kept in the counter file.
        QTest::addRow("%s: prefix and suffix", qPrintable(e))
            << e << QStringLiteral("[CADNUMMER]\nNUMMER=41\nPREFIX=Z\n") << QStringLiteral("Z42") << QStringLiteral("Z42-A") << 42;
        // The prefix has twelve letters. The preview shows it whole, but the written number keeps
        // the first ten, "ABCDEFGHIJ", before the 8.
        QTest::addRow("%s: long prefix cut when written", qPrintable(e))
            << e << QStringLiteral("[CADNUMMER]\nNUMMER=7\nPREFIX=ABCDEFGHIJKL\n") << QStringLiteral("ABCDEFGHIJKL8")
            << QStringLiteral("ABCDEFGHIJ8-A") << 8;
        // The "-" means that the ini file names a counter but no such file exists yet: the numbers
        // then start at 1 and the file is made.
        QTest::addRow("%s: new counter file", qPrintable(e)) << e << QStringLiteral("-") << QStringLiteral("1")
                                                             << QStringLiteral("1-A") << 1;
        // An empty counter leaves the ini file without a counter, so no number is shown or
        // written.
        QTest::addRow("%s: no counter", qPrintable(e)) << e << QString() << QString() << QString() << 0;
    });
}

void TestMaskEdit::counterNumbering()
{
    QFETCH(QString, engine);
    QFETCH(QString, counter);
    QFETCH(QString, preview);
    QFETCH(QString, written);
    QFETCH(int, stored);
    MaskFolders folders;
    // The counter lines are added just for rows that use one. In the field list the text after "+"
    // is appended to the number, so Zeichnungsnummer gets "-A" at its end and Artikelnummer gets
    // the bare number.
    const QString ini = QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1/Ablage\n").arg(folders.dir.path())
                      + (counter.isEmpty() ? QString()
                                           : QStringLiteral("DATEIZAEHLER=zaehler.ini\nFelder=Zeichnungsnummer+-A, Artikelnummer\n"));
    Scene s(engine, 2, ini);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // The scene has folders of its own. The counter lies in the scene's database folder, while the
    // local `folders` merely supply the CadPath.
    const QString counterFile = s.folders.databaseFolder + QStringLiteral("zaehler.ini");
    if (!counter.isEmpty() && counter != QLatin1String("-"))
        writeText(counterFile, counter);
    QVERIFY(s.mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
    ScriptedDialogs dialogs;

    s.mask->datasetAction(MaskChild::DatasetAction::Insert);
    // The next number is announced as soon as the insert starts; the fields get theirs by the time
    // the post has succeeded.
    QCOMPARE(s.host->panelText(5), preview.isEmpty() ? QString() : QStringLiteral("Nächste Nummer: ") + preview);
    QCOMPARE(s.mask->numbering().NextIndexDatei, preview);
    QVERIFY(s.data().setText(QStringLiteral("Benennung"), QStringLiteral("Nummeriert")));
    s.mask->datasetAction(MaskChild::DatasetAction::Post);
    QCOMPARE(dialogs.texts(), QStringList());
    QCOMPARE(s.data().state(), zk::masks::DataState::Browse);
    const qint64 key = *s.data().records().lastInsertKey();
    QCOMPARE(s.column("Zeichnungsnummer", key).toString(), written);
    // Two characters are cut off, the "-A" of the first field: "Z42-A" becomes "Z42", the bare
    // number that Artikelnummer must hold.
    if (!written.isEmpty())
        QCOMPARE(s.column("Artikelnummer", key).toString(), written.chopped(2));
    // The announced number has been used, so both the panel and the mask's memory of it are
    // cleared.
    QCOMPARE(s.host->panelText(5), QString());
    QCOMPARE(s.mask->numbering().NextIndexDatei, QString());
    if (counter.isEmpty()) {
        // A table without a counter must not get a counter file as a by-product of an insert.
        QVERIFY(!QFileInfo::exists(counterFile));
    } else {
        QCOMPARE(ReadCounter(counterFile)->number, stored);
        // an edited record draws no number
        QTRY_VERIFY(!s.mask->reloadTimer()->isActive());
        s.mask->datasetAction(MaskChild::DatasetAction::Edit);
        QVERIFY(s.data().setText(QStringLiteral("Benennung"), QStringLiteral("Nochmal")));
        s.mask->datasetAction(MaskChild::DatasetAction::Post);
        // Still the number from the insert: an edit that drew one would have moved it on, from 42
        // to 43 in the first row.
        QCOMPARE(ReadCounter(counterFile)->number, stored);
    }
}

void TestMaskEdit::failedPostKeepsItsNumber()
{
    QFETCH(QString, engine);
    MaskFolders folders;
    Scene s(engine, 1,
            QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1/Ablage\nDATEIZAEHLER=zaehler.ini\nFelder=Zeichnungsnummer\n")
                .arg(folders.dir.path()));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    const QString counterFile = s.folders.databaseFolder + QStringLiteral("zaehler.ini");
    // The file appears after the scene has opened the table, and the insert still finds it: 7 is
    // stored, so 8 is announced.
    writeText(counterFile, QStringLiteral("[CADNUMMER]\nNUMMER=7\n"));
    ScriptedDialogs dialogs;
    s.mask->datasetAction(MaskChild::DatasetAction::Insert);
    QCOMPARE(s.host->panelText(5), QStringLiteral("Nächste Nummer: 8"));
    // Made required after the insert has begun, with the field still empty, so that the first post
    // has to fail.
    s.data().setRequired(QStringLiteral("Benennung"), true);
    s.mask->datasetAction(MaskChild::DatasetAction::Post);
    QCOMPARE(dialogs.texts(), QStringList{zk::db::requiredNotice()});
    QCOMPARE(s.data().state(), zk::masks::DataState::Insert);
    // the preview goes, the number drawn stays the record's
    QCOMPARE(s.host->panelText(5), QString());
    QCOMPARE(s.mask->numbering().NextIndexDatei, QString());
    // The number was already put into the record before the post failed, and it stays there for
    // the next try.
    QCOMPARE(s.data().text(QStringLiteral("Zeichnungsnummer")), QStringLiteral("8"));
    // The counter has moved from 7 to 8 although nothing was saved. The number is taken, so
    // another program cannot be given the same one.
    QCOMPARE(ReadCounter(counterFile)->number, 8);
    QVERIFY(s.data().setText(QStringLiteral("Benennung"), QStringLiteral("Jetzt")));
    s.mask->datasetAction(MaskChild::DatasetAction::Post);
    QCOMPARE(s.data().state(), zk::masks::DataState::Browse);
    QCOMPARE(s.column("Zeichnungsnummer", *s.data().records().lastInsertKey()).toString(), QStringLiteral("8"));
    // The second post uses the 8 the record holds. Drawing again would store 9 and leave a gap.
    QCOMPARE(ReadCounter(counterFile)->number, 8);
}

// Two real processes insert into one table and share one counter file, so that the drawing of
// numbers is tested across programs and not just within one.
void TestMaskEdit::twoProgramsNumberApart()
{
    QFETCH(QString, engine);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    {
        // The block ends this connection's life before the programs start, so the test itself
        // holds nothing open on the table while they write.
        ZK_CONNECT(c, db);
        QVERIFY(createParts(*c, 0));
    }
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
              QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1/Ablage\nDATEIZAEHLER=zaehler.ini\n"
                             "Felder=Zeichnungsnummer\n")
                  .arg(folders.dir.path()));
    const QString maskFile = writePartsMask(folders.maskFolder);
    // The worker takes a database name for a server and a folder for SQLite, both in the same
    // argument.
    const QString target = db.isServer() ? db.databaseName() : db.settings().folder;
    // ZALKOR_BINARY_DIR is a text set by the build and joined to the path at compile time, so the
    // worker program must have been built in that tree.
    const QString worker = QStringLiteral(ZALKOR_BINARY_DIR "/tests/masks/window/maskinsertworker");
    QList<QProcess *> processes;
    for (int i = 0; i < 2; ++i) {
        // The test object is the parent, so a process is still freed when a failed check leaves
        // the function early.
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::MergedChannels);
        // Both programs share the database, its folder and the mask file, but each has a user
        // folder of its own, "0/" or "1/". Each inserts 200 records.
        p->start(worker, {engine, target, folders.databaseFolder, folders.userFolder + QString::number(i) + u'/',
                          maskFile, QStringLiteral("200")});
        processes << p;
    }
    // Waiting starts after both programs are running; waiting inside the loop above would run them
    // one after the other and test nothing.
    for (QProcess *p : processes) {
        // Up to four minutes for each program. The result is also false when the program could not
        // be started.
        const bool finished = p->waitForFinished(240000);
        // Read once: the program's output is the message of either failure.
        const QByteArray output = p->readAll();
        QVERIFY2(finished, output.constData());
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, output.constData());
        delete p;
    }
    ZK_CONNECT(c, db);
    // Twice 200 records, so no insert got lost.
    QCOMPARE(dbValue(*c, QStringLiteral("SELECT COUNT(*) FROM ") + quoted(*c, "Teile")).toInt(), 400);
    // As many different numbers as records means that no number was given twice.
    QCOMPARE(dbValue(*c, QStringLiteral("SELECT COUNT(DISTINCT ") + quoted(*c, "Zeichnungsnummer") + QStringLiteral(") FROM ")
                             + quoted(*c, "Teile"))
                 .toInt(),
             400);
    // There was no counter file, so the numbers began at 1. Ending at 400 for 400 records shows
    // that none was skipped either.
    QCOMPARE(ReadCounter(folders.databaseFolder + QStringLiteral("zaehler.ini"))->number, 400);
}

// --- the record's files ---------------------------------------------------------------------------------------

void TestMaskEdit::deleteRecordFiles_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("otherRecords"); // index values of further records
    QTest::addColumn<int>("answer");                // to "Soll die Datei ... gelöscht werden?"
    QTest::addColumn<QStringList>("left");
    engineRows([](const QString &e) {
        // For the record "A-1" these are two files of its own name, two variants with "_" after
        // the name, and "A-11.dxf", which begins the same way but belongs to another number.
        const QStringList files{QStringLiteral("A-1.dxf"), QStringLiteral("A-1.pdf"), QStringLiteral("A-1_B.dxf"),
                                QStringLiteral("A-1_X.pdf"), QStringLiteral("A-11.dxf")};
        QTest::addRow("%s: own files and variants", qPrintable(e))
            << e << files << QStringList() << int(Button::Yes) << QStringList{QStringLiteral("A-11.dxf")};
        // "A-1_B" is now the index of a record itself, so its drawing stays, while "A-1_X.pdf" has
        // no such record and goes with "A-1".
        QTest::addRow("%s: a variant that is another record's", qPrintable(e))
            << e << files << QStringList{QStringLiteral("A-1_B")} << int(Button::Yes)
            << QStringList{QStringLiteral("A-11.dxf"), QStringLiteral("A-1_B.dxf")};
        // Answering No to the second question keeps the files; the record has been confirmed for
        // deletion all the same.
        QTest::addRow("%s: files kept", qPrintable(e)) << e << files << QStringList() << int(Button::No) << files;
    });
}

void TestMaskEdit::deleteRecordFiles()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, files);
    QFETCH(QStringList, otherRecords);
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    MaskFolders folders;
    const QString ablage = folders.dir.path() + QStringLiteral("/Ablage/");
    Scene s(engine, 2, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(ablage));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // Each file holds its own name as text; what matters is which of them are still there at the
    // end.
    for (const QString &f : files)
        writeText(ablage + f, f);
    // These records have just an index value. They are written past the mask, which loads them
    // with the reload below.
    for (const QString &index : otherRecords)
        QVERIFY(s.c->exec(QStringLiteral("INSERT INTO ") + quoted(*s.c, "Teile") + QStringLiteral(" (")
                          + quoted(*s.c, "Artikelnummer") + QStringLiteral(") VALUES (?)"),
                          {index}));
    QVERIFY(s.mask->dxBarReloadClick());
    // Works out the current record's file name and folder at once, so that the delete starts from
    // a known state.
    s.mask->refreshRecordState();
    QCOMPARE(s.mask->recordFiles().IndexDatei, QStringLiteral("A-1"));
    ScriptedDialogs dialogs;
    // The answers are used in order: the first for the record, the second for its files.
    dialogs.answer(Button::Yes).answer(Button(answer));
    s.mask->datasetAction(MaskChild::DatasetAction::Delete);
    QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("Datensatz wirklich löschen?"),
                                           QStringLiteral("Soll die Datei ") + ablage
                                               + QStringLiteral("A-1.*  auch gelöscht werden?")}));
    QStringList remaining = QDir(ablage).entryList(QDir::Files);
    remaining.sort();
    // Both lists are sorted because neither the folder's order nor the order in the table above is
    // part of what is tested.
    left.sort();
    QCOMPARE(remaining, left);
}

void TestMaskEdit::recordFilesStayInTheirFolder_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("index"); // of the record that is deleted
    engineRows([](const QString &e) {
        // With ".pdf" added and read from the record's folder, this would lead to the file the
        // test puts into the neighbouring folder.
        QTest::addRow("%s: a way out of the folder", qPrintable(e)) << e << QStringLiteral("../draussen/Angebot");
        QTest::addRow("%s: an absolute path", qPrintable(e)) << e << QStringLiteral("/tmp/Angebot");
        // Taken as a file mask this would match the files of "A-1" and "A-2" alike; the question
        // mark in the next row would as well.
        QTest::addRow("%s: a star", qPrintable(e)) << e << QStringLiteral("A-*");
        QTest::addRow("%s: a question mark", qPrintable(e)) << e << QStringLiteral("A-?");
    });
}

// An index value is a file's base name, never a path or a mask: deleting its
// record must not remove files of another folder or of other records.
void TestMaskEdit::recordFilesStayInTheirFolder()
{
    QFETCH(QString, engine);
    QFETCH(QString, index);
    MaskFolders folders;
    const QString ablage = folders.dir.path() + QStringLiteral("/Ablage/");
    const QString draussen = folders.dir.path() + QStringLiteral("/draussen/");
    Scene s(engine, 2, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(ablage));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    const QStringList ownFolder{QStringLiteral("A-1.dxf"), QStringLiteral("A-2.pdf"), QStringLiteral("A-1_B.dxf")};
    for (const QString &f : ownFolder)
        writeText(ablage + f, f);
    // The file outside the record's folder, which the first row's index value points at. It must
    // still exist at the end.
    writeText(draussen + QStringLiteral("Angebot.pdf"), QStringLiteral("Angebot"));
    // The value is stored directly, as a record from elsewhere might hold it, and the reload then
    // brings it into the mask.
    QVERIFY(s.c->exec(QStringLiteral("UPDATE ") + quoted(*s.c, "Teile") + QStringLiteral(" SET ")
                      + quoted(*s.c, "Artikelnummer") + QStringLiteral(" = ? WHERE ") + quoted(*s.c, "ZKID")
                      + QStringLiteral(" = 1"),
                      {index}));
    QVERIFY(s.mask->dxBarReloadClick());
    s.mask->refreshRecordState();
    // The value is kept as it was stored; it is not altered on the way, so the delete really has
    // to deal with it.
    QCOMPARE(s.mask->recordFiles().IndexDatei, index);
    // The linked-files tree shows a node, as it does for a record with files.
    s.mask->filesTree()->addTopLevelItem(new QTreeWidgetItem(QStringList{index + QStringLiteral(".pdf")}));
    ScriptedDialogs dialogs;
    // One answer is enough, because the question about the files should not come; if it did, its
    // text would show in the comparison below.
    dialogs.answer(Button::Yes);
    s.mask->datasetAction(MaskChild::DatasetAction::Delete);
    // One of the two records is left: an unusable index value does not keep the record from being
    // deleted.
    QCOMPARE(s.count(), 1);
    // The record goes, and no file is offered for deletion.
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Datensatz wirklich löschen?")});
    QStringList remaining = QDir(ablage).entryList(QDir::Files);
    remaining.sort();
    QStringList expected = ownFolder;
    expected.sort();
    QCOMPARE(remaining, expected);
    QVERIFY(QFile::exists(draussen + QStringLiteral("Angebot.pdf")));
}

void TestMaskEdit::recordFolderFromPattern_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("value");  // of the field the folder pattern names
    QTest::addColumn<QString>("folder"); // below the test folder; empty: the table's folder
    engineRows([](const QString &e) {
        // The value fills the place named <Benennung>, so "Kunde A" gives "Ablage/Kunde A/". The
        // rows after this one have values that cannot be a folder name of one level and expect the
        // table's folder.
        QTest::addRow("%s: a customer folder", qPrintable(e)) << e << QStringLiteral("Kunde A") << QStringLiteral("Ablage/Kunde A/");
        // Put into the pattern this would read "Ablage/../", which is the test folder itself and
        // no longer below Ablage.
        QTest::addRow("%s: a way up", qPrintable(e)) << e << QStringLiteral("..") << QString();
        QTest::addRow("%s: a way up and down", qPrintable(e)) << e << QStringLiteral("../../draussen") << QString();
        QTest::addRow("%s: an absolute path", qPrintable(e)) << e << QStringLiteral("/tmp") << QString();
        QTest::addRow("%s: a drive", qPrintable(e)) << e << QStringLiteral("C:") << QString();
        QTest::addRow("%s: a wildcard", qPrintable(e)) << e << QStringLiteral("K*") << QString();
    });
}

// A record value fills one level of the configured folder pattern and never
// leads out of it; otherwise the record keeps the table's folder.
void TestMaskEdit::recordFolderFromPattern()
{
    QFETCH(QString, engine);
    QFETCH(QString, value);
    QFETCH(QString, folder);
    MaskFolders folders;
    const QString root = folders.dir.path() + QStringLiteral("/");
    const QString table = root + QStringLiteral("Tabelle/");
    // The folder used when the pattern cannot be filled is made beforehand.
    QDir().mkpath(table);
    // %1 is the table's own folder and %2 the root of the pattern. The field in angle brackets is
    // replaced by the record's value, here its Benennung.
    Scene s(engine, 2,
            QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n[MULTIPFAD]\nFELD=Benennung\nMULTIPFAD=%2Ablage/<Benennung>/\n")
                .arg(table, root));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // The current record gets the value past the mask; the reload and the refresh below make the
    // mask work out the folder from it.
    QVERIFY(s.c->exec(QStringLiteral("UPDATE ") + quoted(*s.c, "Teile") + QStringLiteral(" SET ")
                      + quoted(*s.c, "Benennung") + QStringLiteral(" = ? WHERE ") + quoted(*s.c, "ZKID")
                      + QStringLiteral(" = 1"),
                      {value}));
    QVERIFY(s.mask->dxBarReloadClick());
    s.mask->refreshRecordState();
    QCOMPARE(s.mask->recordFiles().IndexDatei, QStringLiteral("A-1"));
    // An empty expectation means the fallback, the table's folder; otherwise the expected folder
    // is counted from the test's root.
    QCOMPARE(s.mask->cadFolder(), folder.isEmpty() ? table : root + folder);
    // Working out a folder must not create one outside the pattern as a side effect.
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("draussen")));
}

// --- closing --------------------------------------------------------------------------------------------------

void TestMaskEdit::closeWithChanges_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("stored");
    engineRows([](const QString &e) {
        // Yes posts the open edit before the window goes, so the typed text is stored; with No the
        // value from the table's creation, "Teil 1", remains.
        QTest::addRow("%s: saved", qPrintable(e)) << e << int(Button::Yes) << QStringLiteral("Beim Schließen");
        QTest::addRow("%s: dropped", qPrintable(e)) << e << int(Button::No) << QStringLiteral("Teil 1");
    });
}

void TestMaskEdit::closeWithChanges()
{
    QFETCH(QString, engine);
    QFETCH(int, answer);
    QFETCH(QString, stored);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    s.mask->datasetAction(MaskChild::DatasetAction::Edit);
    QVERIFY(s.data().setText(QStringLiteral("Benennung"), QStringLiteral("Beim Schließen")));
    dialogs.answer(Button(answer));
    // The window closes with either answer, since both settle what happens to the edit.
    QVERIFY(s.mask->close());
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Änderungen speichern?")});
    // Read through the scene's connection, which is still open although the window has been
    // closed.
    QCOMPARE(s.column("Benennung", 1).toString(), stored);
}

// --- the main window while a record is edited -------------------------------------------------------------------

void TestMaskEdit::stateOnTheMainWindow()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // Has the current state reported now, so that the panel's text for browsing can be checked
    // before anything is done.
    s.mask->MainDataSourceStateChange();
    QCOMPARE(s.host->panelText(4), QStringLiteral("Tabelle : Blättern"));
    // Calls made while the window was being built are dropped; the list checked at the end starts
    // with the edit.
    s.host->recordCommands.clear();

    s.mask->datasetAction(MaskChild::DatasetAction::Edit);
    QCOMPARE(s.host->panelText(4), QStringLiteral("Tabelle : Bearbeiten"));
    QCOMPARE(s.host->panelLook(4), zk::masks::MaskFrame::PanelLook::RedText);
    QVERIFY(s.host->panelVisible(2));
    s.mask->datasetAction(MaskChild::DatasetAction::Cancel);
    QCOMPARE(s.host->panelText(4), QStringLiteral("Tabelle : Blättern"));
    s.mask->datasetAction(MaskChild::DatasetAction::Insert);
    QCOMPARE(s.host->panelText(4), QStringLiteral("Tabelle : Einfügen"));
    // Panel 2 was visible for the edit of a stored record and has to be hidden for a new one.
    QVERIFY(!s.host->panelVisible(2));
    s.mask->datasetAction(MaskChild::DatasetAction::Cancel);
    // The record commands are switched off when an edit or insert starts and on again when it is
    // cancelled, which makes two pairs.
    QCOMPARE(s.host->recordCommands, (QList<bool>{false, true, false, true}));
    // Both changes were cancelled, so the table still has its three records.
    QCOMPARE(s.count(), 3);
}

// --- what the user typed and the field cannot take --------------------------------------------------------

namespace {

// "Teile" with a field of each kind; the required Benennung, the date, the
// number and the short text lie on the second page of a pager.
bool createTypedParts(zk::db::Connection &c)
{
    // Benennung alone is required. Kurz holds five characters, and that limit must reach its
    // editor as well.
    if (!c.createTable(QStringLiteral("Teile"), {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                                 col("Benennung", "SHORTSTRING(60)", true), col("Datum", "DATE"),
                                                 col("Menge", "INTEGER"), col("Kurz", "SHORTSTRING(5)")}))
        return false;
    // Datum, Menge and Kurz are left empty. The tests rely on that: a field that is still null
    // after a refused post shows that nothing was written.
    return bool(c.exec(QStringLiteral("INSERT INTO ") + quoted(c, "Teile") + QStringLiteral(" (") + quoted(c, "Artikelnummer")
                       + QStringLiteral(", ") + quoted(c, "Benennung") + QStringLiteral(") VALUES ('A-1', 'Teil 1')")));
}

// The sections are numbered, but their controls are addressed by other names: the pager is
// AdvOfficePager1 and its pages are AdvOfficePage1 and AdvOfficePage2. PageIndex counts from 0, so
// "Werte" is index 1. Artikelnummer is alone on the first page, which lets the tests see whether a
// failed post turns to the second.
const QString kPagedMask = QStringLiteral(
    "[DatenBank]\nTabelle=Teile.db\nTitel=Teile\n\n"
    "[PageControl_1]\nParent=Maske\nLeft=0\nTop=40\nHeight=200\nWidth=500\n"
    "[Page_1]\nParent=AdvOfficePager1\nName=Kopf\nPageIndex=0\n"
    "[Page_2]\nParent=AdvOfficePager1\nName=Werte\nPageIndex=1\n"
    "[Field_1]\nName=Artikelnummer\nParent=AdvOfficePage1\nLeft=10\nTop=10\nWidth=120\nHeight=22\n"
    "[Field_2]\nName=Benennung\nParent=AdvOfficePage2\nLeft=10\nTop=10\nWidth=200\nHeight=22\n"
    "[Field_3]\nName=Datum\nTyp=2\nParent=AdvOfficePage2\nLeft=10\nTop=40\nWidth=120\nHeight=22\n"
    "[Field_4]\nName=Menge\nParent=AdvOfficePage2\nLeft=10\nTop=70\nWidth=120\nHeight=22\n"
    "[Field_5]\nName=Kurz\nParent=AdvOfficePage2\nLeft=10\nTop=100\nWidth=120\nHeight=22\n"
    "[Browser]\nLeft=0\nTop=250\nHeight=200\nWidth=700\nAusrichtung=2\n");

QLineEdit *editorOf(TfrmMaske &mask, const QString &field)
{
    // Null when the field has no editor or one of another kind, so a test should check the result
    // before it types.
    return qobject_cast<QLineEdit *>(mask.editorOfField(field));
}

QTabWidget *pagerOf(TfrmMaske &mask)
{
    return qobject_cast<QTabWidget *>(mask.FindComponent(QStringLiteral("AdvOfficePager1")));
}

} // namespace

void TestMaskEdit::badValuesRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");  // typed into the field's editor
    QTest::addColumn<QString>("value");  // else set as the record's value
    QTest::addColumn<QString>("message");
    engineRows([](const QString &e) {
        // The three places are filled with value, field and reason. The rows build the whole
        // sentence, so a message that names the wrong field would fail.
        const QString refused = QStringLiteral("Der Wert \"%1\" kann nicht in das Feld \"%2\" übernommen werden: %3.");
        // The shape is right, but February has no 31st day: the date must be checked against the
        // calendar and not just for its digits and dots.
        QTest::addRow("%s: no such day", qPrintable(e))
            << e << QStringLiteral("Datum") << QStringLiteral("31.02.2024") << QString()
            << refused.arg(QStringLiteral("31.02.2024"), QStringLiteral("Datum"), QStringLiteral("kein gültiges Datum"));
        QTest::addRow("%s: letters for a date", qPrintable(e))
            << e << QStringLiteral("Datum") << QStringLiteral("abc") << QString()
            << refused.arg(QStringLiteral("abc"), QStringLiteral("Datum"), QStringLiteral("kein gültiges Datum"));
        QTest::addRow("%s: letters for a number", qPrintable(e))
            << e << QStringLiteral("Menge") << QStringLiteral("abc") << QString()
            << refused.arg(QStringLiteral("abc"), QStringLiteral("Menge"), QStringLiteral("keine ganze Zahl"));
        // The editor takes no more than five characters; a value set by a
        // program is refused by the record set before anything is written.
        QTest::addRow("%s: text longer than its column", qPrintable(e))
            << e << QStringLiteral("Kurz") << QString() << QStringLiteral("sieben!")
            << QStringLiteral("Der Text im Feld \"Kurz\" ist 7 Zeichen lang; das Feld fasst höchstens 5 Zeichen.");
    });
}

void TestMaskEdit::badValuesRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Scene s(engine, createTypedParts, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"), kPagedMask);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QLineEdit *editor = editorOf(*s.mask, field);
    QVERIFY(editor);
    // The limit of five comes from the column of the table; the mask file does not state it.
    QCOMPARE(editorOf(*s.mask, QStringLiteral("Kurz"))->maxLength(), 5);
    // Begins on the first page, where none of the tested fields lies, so that it must be the
    // failed post that turns the page.
    pagerOf(*s.mask)->setCurrentIndex(0);

    s.mask->datasetAction(MaskChild::DatasetAction::Edit);
    // Typed text goes through the editor as a user's would. A row without it sets the value on the
    // data set, past the editor and its length limit.
    if (!typed.isEmpty()) {
        editor->selectAll();
        QTest::keyClicks(editor, typed);
    } else {
        QVERIFY(s.data().setText(field, value));
    }
    s.mask->datasetAction(MaskChild::DatasetAction::Post);

    // Said in German, naming field and value; the user is back in the field,
    // its page shown, and the edit is kept with what was typed.
    QCOMPARE(dialogs.texts().size(), 1);
    // Compared in lower case, so capitals in the message, as in the field's name, do not decide
    // the test.
    QCOMPARE(dialogs.texts().at(0).toLower(), message.toLower());
    QCOMPARE(s.data().state(), zk::masks::DataState::Edit);
    QCOMPARE(pagerOf(*s.mask)->currentIndex(), 1);
    // Asked of the window and not of the application: the window remembers its focused child even
    // when it is not the active one.
    QCOMPARE(s.mask->focusWidget(), editor);
    if (!typed.isEmpty())
        QCOMPARE(editor->text(), typed);
    // The refused value did not get into the table, where the field is as empty as it was made.
    QVERIFY(s.column(field.toUtf8().constData(), 1).isNull());

    // Mended, the post goes through.
    editor->selectAll();
    editor->clear();
    // Emptying the editor is not enough for Kurz, whose long value was set on the data set itself,
    // so the record's value is emptied as well.
    QVERIFY(s.data().setText(field, QString()));
    // "12" is a whole number for Menge. The other text is a date for Datum and plain text for
    // Kurz, whose editor takes its first five characters, "1.2.2".
    QTest::keyClicks(editor, field == QLatin1String("Menge") ? QStringLiteral("12") : QStringLiteral("1.2.24"));
    s.mask->datasetAction(MaskChild::DatasetAction::Post);
    // Still the one message from before, so the second post went through without a new one.
    QCOMPARE(dialogs.texts().size(), 1);
    QCOMPARE(s.data().state(), zk::masks::DataState::Browse);
    QVERIFY(!s.column(field.toUtf8().constData(), 1).isNull());
}

void TestMaskEdit::requiredFieldOnAnotherPage()
{
    QFETCH(QString, engine);
    Scene s(engine, createTypedParts, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"), kPagedMask);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // The required Benennung is on the other page, where the user cannot see that it is empty.
    pagerOf(*s.mask)->setCurrentIndex(0);
    s.mask->datasetAction(MaskChild::DatasetAction::Insert);
    QTest::keyClicks(editorOf(*s.mask, QStringLiteral("Artikelnummer")), QStringLiteral("N-1"));
    s.mask->datasetAction(MaskChild::DatasetAction::Post);

    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Achtung!!!\nDas Pflichtfeld wurde nicht ausgefüllt, Fehler beim übernehmen.")});
    QCOMPARE(s.data().state(), zk::masks::DataState::Insert);
    // The failed post turns to the page of the missing field and puts the focus into it, so the
    // user can type at once.
    QCOMPARE(pagerOf(*s.mask)->currentIndex(), 1);
    QCOMPARE(s.mask->focusWidget(), editorOf(*s.mask, QStringLiteral("Benennung")));
    // What was typed on the first page survives the failed post and the change of page.
    QCOMPARE(s.data().text(QStringLiteral("Artikelnummer")), QStringLiteral("N-1"));
}

// --- the grid while a record is edited ------------------------------------------------------------------------

void TestMaskEdit::gridStaysOnTheEditedRecord()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QTableView *grid = s.mask->recordGrid();
    // The grid and the data set start on the same record, row 0, which is the one edited below.
    QCOMPARE(grid->currentIndex().row(), 0);
    s.mask->datasetAction(MaskChild::DatasetAction::Edit);
    QVERIFY(s.data().setText(QStringLiteral("Benennung"), QStringLiteral("In Arbeit")));

    // A click on another row does not move the grid away from the record.
    const QModelIndex other = grid->model()->index(2, 1);
    // The click goes to the viewport, the part of a table view that receives the mouse, at the
    // middle of a cell in the third row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(other).center());
    // The grid may first follow the click and come back a moment later, so the check is repeated
    // while events are handled.
    QTRY_COMPARE(grid->currentIndex().row(), 0);
    // The data set did not move at all: leaving the record would have meant posting or losing the
    // open edit.
    QCOMPARE(s.data().currentRow(), 0);
    QCOMPARE(s.data().state(), zk::masks::DataState::Edit);
    QCOMPARE(s.data().text(QStringLiteral("Benennung")), QStringLiteral("In Arbeit"));
    QCOMPARE(dialogs.texts(), QStringList());

    // After the post the grid moves the record again.
    s.mask->datasetAction(MaskChild::DatasetAction::Post);
    // The reload sets the current record again, so selecting a row before it had run could be
    // undone.
    QTRY_VERIFY(!s.mask->reloadTimer()->isActive());
    grid->selectRow(2);
    // In browsing the two are joined again: choosing a row in the grid makes it the current
    // record.
    QCOMPARE(s.data().currentRow(), 2);
}

void TestMaskEdit::findPanelFindsAndIsRemembered()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QVERIFY(s.mask->findPanel()->isHidden());
    s.mask->quickSearchAction()->trigger();
    QVERIFY(!s.mask->findPanel()->isHidden());

    // Enter goes to the next record holding the text, without regard to case,
    // and comes round again from the top.
    QTest::keyClicks(s.mask->findPanel(), QStringLiteral("teil 3"));
    // The search starts from the first record and passes "Teil 2", since the whole text "teil 3"
    // is looked for; row 2 holds it.
    QTest::keyClick(s.mask->findPanel(), Qt::Key_Return);
    QCOMPARE(s.data().currentRow(), 2);
    s.mask->findPanel()->clear();
    QTest::keyClicks(s.mask->findPanel(), QStringLiteral("TEIL"));
    QTest::keyClick(s.mask->findPanel(), Qt::Key_Return);
    // Every record holds "Teil". From row 2, the last one, the next match is row 0, so the search
    // went round.
    QCOMPARE(s.data().currentRow(), 0);

    // Its state is written as it is at the close.
    const zk::masks::UserMaskIni ini = s.mask->userIni();
    // The settings object is copied before the close, because the window it comes from is gone
    // afterwards. The panel was open at the close, and that is what must be found stored for
    // "Teile".
    closeMask(s.mask);
    QVERIFY(ini.findPanel(QStringLiteral("Teile")));
    QCOMPARE(dialogs.texts(), QStringList());
}

QTEST_MAIN(TestMaskEdit)
#include "tst_maskedit.moc"
