// The open-table dialog and the main window's mask commands: the table list
// file ZKMask.Ini, the tables the dialog offers, opening a table in the
// active mask with its saved search, the "History" list and a table already
// shown in another tab. On SQLite and PostgreSQL where a database is used.

#include "maskfixture.h"

#include "core/context/Busy.h"
#include "core/data/DM1.h"
#include "core/data/RelayMessage.h"
#include "core/context/AppContext.h"
#include "core/mainwindow/Morrin.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "masks/wiring/OpenDbDlg.h"
#include "masks/definition/UserMaskIni.h"
#include "platform/db/Connection.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"
#include "tests/core/datamodule/FakeHosts.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUuid>

using namespace zk::test;

namespace {

QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A main window with the masks plugged in, on Teile (its own mask), Lager
// and Kunden; the dialog picks the table `choice` when it runs.
struct Scene
{
    // `login`: on the server the masks work under a login of that name with
    // rights on the tables only, as a user of the site does.
    explicit Scene(const QString &engine, const QString &login = {})
        : db(engine)
    {
        // Each early return leaves mask null, so ok() is false and the test stops with the
        // database's error text.
        if (!db.isValid())
            return;
        c = db.connect();
        // The sizes differ on purpose of the counts below: Teile has three records, Lager four and
        // Kunden two, so a record count tells which table is shown.
        if (!c || !createParts(*c, 3) || !createParts(*c, 4, QStringLiteral("Lager"))
            || !createParts(*c, 2, QStringLiteral("Kunden")))
            return;
        // Logins exist on the server only. On SQLite the name is ignored, role stays empty and the
        // masks keep the first connection.
        if (!login.isEmpty() && db.isServer()) {
            const zk::db::ConnectionSettings user = db.createLogin(login, QStringLiteral("geheim"), &role);
            // The tables belong to the first connection, so it has to grant the rights before the
            // login connects. In PostgreSQL, inserting into a table whose key comes from a
            // sequence also needs a right on that sequence, hence the second grant.
            if (!c->exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO ")
                         + c->dialect().quoteName(role))
                     .ok
                || !c->exec(QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO ")
                            + c->dialect().quoteName(role))
                        .ok)
                return;
            // The owner's connection is moved aside before c is assigned again; otherwise the
            // assignment would destroy it. From here on c is the restricted login that the masks
            // work with.
            admin = std::move(c);
            c = db.connect(user);
            if (!c)
                return;
        }
        for (const char *t : {"Teile", "Lager", "Kunden"})
            writeText(folders.databaseFolder + QLatin1String(t) + QStringLiteral(".ini"),
                      QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        main = new TMorrin;
        masks = std::make_unique<MorrinMasks>(*main);
        plugMasks(*masks, c.get(), folders.databaseFolder, main->context().userFolder);
        // Takes the place of the user in the open dialog. It reads choice when the dialog runs, so
        // a test sets it before OpenClick(), and it leaves the list it saw in offered. The lambda
        // holds the address of this Scene, which must therefore not be moved.
        masks->setOpenDialogRunner([this](TfrmOpenDB &dialog) {
            dialog.show();
            offered = items(dialog.TableListBox);
            // MatchFixedString ignores case, so a choice matches however the dialog writes the
            // table name.
            const QList<QListWidgetItem *> found = dialog.TableListBox->findItems(choice, Qt::MatchFixedString);
            if (!found.isEmpty())
                dialog.TableListBox->setCurrentItem(found.first());
            dialog.accept();
            // The result tells the caller whether a table was picked; with no match the dialog is
            // closed all the same and false is returned.
            return !found.isEmpty();
        });
        maskFile = writePartsMask(folders.maskFolder);
        // No table is opened by hand here. ok() relies on buildMask having opened the one that
        // belongs to the mask.
        mask = masks->buildMask(maskFile, QString());
    }
    // The window is closed and deleted in the body, while the masks object, the connections and
    // the folders still exist; these are released afterwards as members. Pending deletions are
    // delivered by hand because no event loop runs.
    ~Scene()
    {
        if (main)
            main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete main.data();
    }
    bool ok() const { return mask && mask->nxCachedDataSet() && mask->nxCachedDataSet()->isOpen(); }

    // Destruction runs from the last member to the first, so both connections are gone before db,
    // and the folders outlive whatever was opened in them.
    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> admin; // the tables' owner, when the masks work under a login
    std::unique_ptr<zk::db::Connection> c;
    // The name the server really knows the login by, filled in by createLogin; empty on SQLite or
    // when no login was asked for.
    QString role;
    QPointer<TMorrin> main;
    std::unique_ptr<MorrinMasks> masks;
    QString maskFile;
    QPointer<TfrmMaske> mask;
    QString choice;
    QStringList offered;
};

} // namespace

class TestOpenTable : public QObject
{
    Q_OBJECT

private slots:

    void maskSections_data();
    void maskSections();
    void offeredTables_data();
    void offeredTables();
    void openWithSavedSearch_data();
    void openWithSavedSearch();
    // Tests that vary nothing but the database take their rows from addEngineRows(); the others
    // add an engine column of their own and multiply their cases by it.
    void historyRestoresItsSearch_data() { addEngineRows(); }
    void historyRestoresItsSearch();
    void tableShownInAnotherTab_data() { addEngineRows(); }
    void tableShownInAnotherTab();
    void refusals_data() { addEngineRows(); }
    void refusals();
    void sqlBarRunsWhatWasTyped_data();
    void sqlBarRunsWhatWasTyped();
    void sqlBarHistoryFromFileIsOutside_data() { addEngineRows(); }
    void sqlBarHistoryFromFileIsOutside();
    void sharedSearchForAnotherTable_data() { addEngineRows(); }
    void sharedSearchForAnotherTable();
    void sharedSearchFromAnotherUser_data();
    void sharedSearchFromAnotherUser();
    void commandsLockedWhileEditing_data();
    void commandsLockedWhileEditing();
    void wordButtonFollowsTheTable_data() { addEngineRows(); }
    void wordButtonFollowsTheTable();
};

void TestOpenTable::maskSections_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("entries");
    // One file serves the rows that need one. It holds padded names, two sections that start
    // alike, and a line with a bracket in the middle, after which "Nie" must turn up in no result.
    const QString file = QStringLiteral("[Hide]\nTEMP\n\n[ARTIKEL.DBM]\n ARTIKEL \nLAGER\n[artikel.dbm2]\nlager\nKunden\n"
                                        "Zeile mit [Klammer]\nNie\n[ZEICHNUNGEN.DBM]\nZeichnungen\n");
    QTest::newRow("hidden tables") << file << QStringLiteral("Hide") << QStringList{QStringLiteral("TEMP")};
    // artikel.dbm matches [ARTIKEL.DBM] and [artikel.dbm2], ignoring case. The first gives
    // ARTIKEL, trimmed, and LAGER; from the second, lager is dropped as a duplicate and Kunden is
    // added. The spelling found first stays.
    QTest::newRow("prefix match, merged without duplicates")
        << file << QStringLiteral("artikel.dbm")
        << QStringList{QStringLiteral("ARTIKEL"), QStringLiteral("LAGER"), QStringLiteral("Kunden")};
    QTest::newRow("a line with [ ends the section") << file << QStringLiteral("ZEICHNUNGEN.DBM")
                                                    << QStringList{QStringLiteral("Zeichnungen")};
    QTest::newRow("no such section") << file << QStringLiteral("auftraege.dbm") << QStringList();
    QTest::newRow("no file") << QString() << QStringLiteral("Hide") << QStringList();
}

void TestOpenTable::maskSections()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QStringList, entries);
    MaskFolders folders;
    const QString path = folders.databaseFolder + QStringLiteral("ZKMask.Ini");
    // The row without a text writes no file at all, so reading a missing file must simply give an
    // empty list.
    if (!file.isEmpty())
        writeText(path, file);
    // The list starts with an entry of its own to show that ReadMaskSection replaces the contents
    // instead of adding to them.
    QStringList list{QStringLiteral("alt")};
    ReadMaskSection(path, name, list);
    QCOMPARE(list, entries);
}

void TestOpenTable::offeredTables_data()
{
    QTest::addColumn<QString>("activeMask");
    QTest::addColumn<bool>("byMask");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("all");
    const QStringList all{QStringLiteral("ARTIKEL"), QStringLiteral("KUNDEN"), QStringLiteral("LAGER")};
    // The section is found by the file name without its folder. TEMP stands in the mask's section
    // as well as in [Hide], and hiding wins.
    QTest::newRow("mask with its own tables") << QStringLiteral("/m/artikel.dbm") << true
                                              << QStringList{QStringLiteral("ARTIKEL"), QStringLiteral("LAGER")} << all;
    // Without a section for the mask there is nothing to narrow the list by, so the choice is
    // disabled and the tables not hidden are shown at once.
    QTest::newRow("mask without a section") << QStringLiteral("/m/andere.dbm") << false << all << all;
    // With no mask window [Hide] is not applied and TEMP is offered too. The sys$ table is missing
    // from this list as from the others.
    QTest::newRow("no mask window") << QString() << false
                                    << QStringList{QStringLiteral("ARTIKEL"), QStringLiteral("KUNDEN"), QStringLiteral("LAGER"),
                                                   QStringLiteral("TEMP")}
                                    << QStringList{QStringLiteral("ARTIKEL"), QStringLiteral("KUNDEN"), QStringLiteral("LAGER"),
                                                   QStringLiteral("TEMP")};
}

void TestOpenTable::offeredTables()
{
    QFETCH(QString, activeMask);
    QFETCH(bool, byMask);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, all);
    MaskFolders folders;
    writeText(folders.databaseFolder + QStringLiteral("ZKMask.Ini"),
              QStringLiteral("[Hide]\nTEMP\n[ARTIKEL.DBM]\nARTIKEL\nLAGER\nTEMP\n"));
    TfrmOpenDB dialog(folders.databaseFolder);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tabelle öffnen \"") + folders.databaseFolder + u'"');
    TfrmOpenDB::Source source;
    // The names come in mixed case and unsorted; the dialog lists them in upper case and in
    // alphabetical order.
    source.tables = {QStringLiteral("Artikel"), QStringLiteral("Lager"), QStringLiteral("Kunden"), QStringLiteral("Temp"),
                     QStringLiteral("sys$temp")};
    source.maskIniFile = folders.databaseFolder + QStringLiteral("ZKMask.Ini");
    source.activeMaskFile = activeMask;
    // The comparison is exact, so the dialog has to ask with the upper-case name it lists. An
    // empty result means that no mask is remembered for the table.
    source.rememberedMask = [](const QString &table) {
        return table == QLatin1String("LAGER") ? QStringLiteral("/m/lager.dbm") : QString();
    };
    dialog.setSource(source);
    dialog.show();
    QCOMPARE(dialog.MaskGroupByMask->isEnabled(), byMask);
    QCOMPARE(dialog.MaskGroupByMask->isChecked(), byMask);
    QCOMPARE(items(dialog.TableListBox), shown);
    // Nothing is selected yet, and without a table there is nothing to confirm.
    QVERIFY(!dialog.OKBtn->isEnabled());
    // Switching the group refills the list. In the rows where the full list was shown from the
    // start, the contents stay the same.
    dialog.MaskGroupAll->setChecked(true);
    QCOMPARE(items(dialog.TableListBox), all);

    // a table with a remembered mask offers "in neue Maske"
    dialog.TableListBox->setCurrentItem(dialog.TableListBox->findItems(QStringLiteral("LAGER"), Qt::MatchExactly).first());
    QVERIFY(dialog.OKBtn->isEnabled());
    QVERIFY(dialog.dxBarNewMask->isEnabled());
    QCOMPARE(dialog.OpenFileName, QStringLiteral("LAGER"));
    // Selecting another row has to take the offer back: KUNDEN has no remembered mask, so the
    // button enabled for LAGER goes off again.
    dialog.TableListBox->setCurrentItem(dialog.TableListBox->findItems(QStringLiteral("KUNDEN"), Qt::MatchExactly).first());
    QVERIFY(!dialog.dxBarNewMask->isEnabled());
    dialog.reject();
}

void TestOpenTable::openWithSavedSearch_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("saved"); // the WHERE line saved for Lager; empty: none
    QTest::addColumn<bool>("searchActive");
    QTest::addColumn<int>("records");
    for (const QString &e : databaseEngines()) {
        QTest::addRow("%s: without a saved search", qPrintable(e)) << e << QString() << false << 4;
        // Lager has four records, two of them with a Menge above 2.
        QTest::addRow("%s: saved search", qPrintable(e)) << e << QStringLiteral("Where Menge > 2") << true << 2;
        // A saved condition that the database rejects must not keep the table from opening: it is
        // shown whole, with the search off.
        QTest::addRow("%s: saved search that fails", qPrintable(e))
            << e << QStringLiteral("Where Nichtda > 2") << false << 4;
        // Text from a file is held to the table's own columns.
        QTest::addRow("%s: saved search reading another table", qPrintable(e))
            << e << QStringLiteral("Where ZKID IN (SELECT ZKID FROM Teile WHERE Menge > 1)") << false << 4;
    }
}

void TestOpenTable::openWithSavedSearch()
{
    QFETCH(QString, engine);
    QFETCH(QString, saved);
    QFETCH(bool, searchActive);
    QFETCH(int, records);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // The search is stored under the upper-case name before the table is opened, as if it had been
    // left there by an earlier session.
    if (!saved.isEmpty())
        QVERIFY(s.mask->userIni().setSearch(QStringLiteral("LAGER"), QStringLiteral("Menge"), saved));
    // the search of the table left is kept for its return
    QVERIFY(s.mask->runCondition(QStringLiteral("Where Menge = 1")));
    s.mask->setSearchFields(QStringLiteral("Menge"));
    s.choice = QStringLiteral("LAGER");

    // Runs the whole command: the runner in Scene picks LAGER from the dialog, and the table is
    // opened in the mask window already there, replacing Teile.
    s.masks->OpenClick();
    QCOMPARE(s.offered, (QStringList{QStringLiteral("KUNDEN"), QStringLiteral("LAGER"), QStringLiteral("TEILE")}));
    QCOMPARE(s.mask->tableName(), QStringLiteral("LAGER"));
    QCOMPARE(s.mask->nxCachedDataSet()->recordCount(), records);
    // The flag, the pressed state of the button and the field list must agree. After a saved
    // search that fails, all three have to be reset, or the window would claim a filter that is
    // not in effect.
    QCOMPARE(s.mask->search().SQLActive, searchActive);
    QCOMPARE(s.masks->sqlButtonDown(), searchActive);
    QCOMPARE(s.mask->search().SQLFelder, searchActive ? QStringLiteral("Menge") : QString());
    QCOMPARE(s.mask->windowTitle(), QStringLiteral("LAGER"));
    QCOMPARE(s.main->tabHint(0), QStringLiteral("LAGER"));
    // The history receives the table that was left, under the name it had while open, not the one
    // just opened.
    QCOMPARE(s.masks->history(), QStringList{QStringLiteral("Teile")});
    QCOMPARE(s.mask->userIni().maskFile(QStringLiteral("LAGER")), s.maskFile);
    // Leaving Teile stores its search with fields and condition, so a later return can put it
    // back.
    const zk::masks::UserMaskIni::Search left = s.mask->userIni().search(QStringLiteral("Teile"));
    QVERIFY(left.on);
    QCOMPARE(left.where, QStringLiteral("Where Menge = 1"));
    QCOMPARE(left.fields, QStringLiteral("Menge"));
    // Dropping an unusable saved search happens silently; the user did not ask for it and gets no
    // message.
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestOpenTable::historyRestoresItsSearch()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // Finds two of the three records, so the count after the return tells a restored search from
    // the whole table.
    QVERIFY(s.mask->runCondition(QStringLiteral("Where Menge >= 2")));
    s.choice = QStringLiteral("KUNDEN");
    s.masks->OpenClick();
    QCOMPARE(s.mask->tableName(), QStringLiteral("KUNDEN"));
    QMenu *history = s.main->menu(QStringLiteral("History"));
    QVERIFY(history);
    QCOMPARE(history->actions().size(), 1);
    QCOMPARE(history->actions().first()->text(), QStringLiteral("Teile"));

    // Triggers the menu entry as a click would. The table name, the condition and the count below
    // must all come from what was stored when Teile was left.
    history->actions().first()->trigger();
    QCOMPARE(s.mask->tableName(), QStringLiteral("TEILE"));
    QVERIFY(s.mask->search().SQLActive);
    QCOMPARE(s.mask->queryLine(1), QStringLiteral("Where Menge >= 2"));
    QCOMPARE(s.mask->nxCachedDataSet()->recordCount(), 2);
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestOpenTable::tableShownInAnotherTab()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // A second window built from the same mask file; it becomes the active one.
    QPointer<TfrmMaske> second = s.masks->buildMask(s.maskFile, QString());
    QVERIFY(second);
    QCOMPARE(s.masks->activeMask(), second.data());
    QVERIFY(second->Datenbankoeffnen(QStringLiteral("Lager"), QString(), QString()));
    // Datenbankoeffnen is called directly here and leaves the tab's hint to the caller. The hint
    // has to be set by hand, as an open table is looked up by it.
    s.main->setTabHint(second, QStringLiteral("LAGER"));
    // The first window is brought forward again, so that the change of the active mask below is
    // caused by the open request alone.
    s.main->activateMask(s.mask);

    // Lager is shown in the second tab: that tab comes forward, nothing reopens
    QVERIFY(!s.masks->DatenbankPreOpen(QStringLiteral("Lager.db"), QString(), QString()));
    // The request named "Lager.db" and still found the hint LAGER, so neither the extension nor
    // the case matters. It returned false because no table was opened, although the user now sees
    // the one asked for.
    QCOMPARE(s.masks->activeMask(), second.data());
    QCOMPARE(s.mask->tableName(), QStringLiteral("Teile"));
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestOpenTable::refusals()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    s.mask->close();
    // Closing the mask leaves its deletion pending; it is delivered here so that the list of masks
    // is really empty for the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(s.masks->masks().isEmpty());
    s.choice = QStringLiteral("LAGER");
    s.masks->OpenClick();
    // There is still no mask, yet the second call reports the database as offline. The connection
    // is therefore checked before the mask.
    s.masks->setDatabaseSource([] { return nullptr; });
    s.masks->OpenClick();
    QCOMPARE(dialogs.texts(),
             (QStringList{QStringLiteral("Keine Maske geladen!\nLaden Sie zuerst eine Maske, bevor Sie eine Tabelle öffnen."),
                          QStringLiteral("Fehler!\nDer Datenbankserver ist offline!\nStellen sie die Datenbankverbindung zum "
                                         "NXServer her.")}));
}

// --- the SQL bar -------------------------------------------------------------------------------------------

void TestOpenTable::sqlBarRunsWhatWasTyped_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("records");     // -1: the line does not run
    QTest::addColumn<QString>("mentions"); // the reason speaks of this
    engineRows([](const QString &e) {
        // The history holds "Artikelnummer = 'A-2'", which finds one record.
        QTest::addRow("%s: case variant of a history entry", qPrintable(e))
            << e << QStringLiteral("Artikelnummer = 'a-2'") << 0 << QString();
        // The quote is left open, so the line can only fail as typed. Were it completed from the
        // history to 'A-2', it would run and find a record.
        QTest::addRow("%s: prefix of a history entry", qPrintable(e))
            << e << QStringLiteral("Artikelnummer = 'A-") << -1 << QString();
        QTest::addRow("%s: unknown column", qPrintable(e))
            << e << QStringLiteral("Farbe = 'rot'") << -1 << QStringLiteral("farbe");
        QTest::addRow("%s: condition cut short", qPrintable(e))
            << e << QStringLiteral("Artikelnummer =") << -1 << QString();
    });
}

void TestOpenTable::sqlBarRunsWhatWasTyped()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(int, records);
    QFETCH(QString, mentions);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // Puts the entry into the history and the bar first, because the lines typed later are chosen
    // to resemble it.
    QVERIFY(s.mask->runCondition(QStringLiteral("Artikelnummer = 'A-2'")));
    QCOMPARE(s.mask->nxCachedDataSet()->recordCount(), 1);
    QComboBox *bar = s.main->dxBarSQL_List;
    QCOMPARE(bar->currentText(), QStringLiteral("Artikelnummer = 'A-2'"));

    // The selection makes the keystrokes replace the old line. Real key events are used, not
    // setEditText, so that any completion in the edit line has its chance to interfere.
    bar->lineEdit()->selectAll();
    QTest::keyClicks(bar->lineEdit(), typed);
    QTest::keyClick(bar->lineEdit(), Qt::Key_Return);

    QLabel *count = s.main->statusPanel(2);
    if (records >= 0) {
        QCOMPARE(dialogs.texts(), QStringList());
        // The query must hold the line letter by letter as typed. With a-2 in place of A-2 it
        // finds nothing, as the comparison of texts is case-sensitive on both databases.
        QCOMPARE(s.mask->queryLine(1), typed);
        QCOMPARE(s.mask->nxCachedDataSet()->recordCount(), records);
    } else {
        // Refused or failed: said in German first, the typed line stays in
        // the bar, and the status bar counts the records now shown.
        QVERIFY2(dialogs.texts().size() == 1, qPrintable(dialogs.texts().join(QStringLiteral(" | "))));
        const QString text = dialogs.texts().at(0);
        QVERIFY2(text.startsWith(QStringLiteral("Die Suche konnte nicht ausgeführt werden:\n")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("\")\"")), qPrintable(text)); // no bracket the user never typed
        QVERIFY2(text.contains(mentions, Qt::CaseInsensitive), qPrintable(text));
        QCOMPARE(bar->currentText(), typed);
        // The search that was active before is not put back after a failure: the table is shown
        // whole, with its three records.
        QVERIFY(!s.mask->search().SQLActive);
        QCOMPARE(s.mask->nxCachedDataSet()->recordCount(), 3);
    }
    // Applies to both outcomes: the count in the status bar has to follow the records shown, also
    // after a failed search.
    QCOMPARE(count->text(), s.mask->recordCountText());
}

// A line of the history that was not typed here (the .sql file of an earlier
// run) may only compare the table's columns; the same kind of line typed now
// may read another table.
void TestOpenTable::sqlBarHistoryFromFileIsOutside()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    const QString fromFile = QStringLiteral("ZKID IN (SELECT ZKID FROM Lager WHERE Menge > 1)");
    // Together with the next two lines this imitates choosing an old entry: the line enters the
    // history without being typed, the bar shows it, and the list is closed on it.
    s.mask->rememberSearch(fromFile);
    s.masks->setSqlHistory(s.mask->search().SQLList, fromFile);
    s.masks->dxBarSQL_ListCloseUp();
    QCOMPARE(dialogs.texts().size(), 1);
    // The message names the word that was refused, so the user can see which part of the line is
    // not allowed.
    QVERIFY2(dialogs.texts().at(0).contains(QLatin1String("\"SELECT\"")), qPrintable(dialogs.texts().at(0)));
    QVERIFY(!s.mask->search().SQLActive);
    QCOMPARE(s.mask->nxCachedDataSet()->recordCount(), 3);
    dialogs.clear();
    QCoreApplication::processEvents(); // the bar takes the next line

    QComboBox *bar = s.main->dxBarSQL_List;
    // Differs from the line of the file in its number, so it is a new line and not the history
    // entry chosen again.
    const QString typed = QStringLiteral("ZKID IN (SELECT ZKID FROM Lager WHERE Menge > 2)");
    bar->lineEdit()->selectAll();
    QTest::keyClicks(bar->lineEdit(), typed);
    QTest::keyClick(bar->lineEdit(), Qt::Key_Return);
    QCOMPARE(dialogs.texts(), QStringList());
    QCOMPARE(s.mask->queryLine(1), typed);
    // The origin is kept with the record set. It is what separates this line from the one refused
    // above, which has the same form.
    QCOMPARE(s.mask->nxCachedDataSet()->records().origin(), zk::db::ConditionOrigin::Typed);
    // Of the four records in Lager those with a Menge above 2 qualify, but only one of their ZKID
    // values also occurs in Teile.
    QCOMPARE(s.mask->nxCachedDataSet()->recordCount(), 1);
}

// --- a search shared by another user ---------------------------------------------------------------------------

void TestOpenTable::sharedSearchForAnotherTable()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    const QString condition = QStringLiteral("Artikelnummer = 'A-3'");
    // The active mask shows Teile, so the search first has to change the table and then apply its
    // condition.
    s.main->runSearch(QStringLiteral("Lager"), condition);

    // Through DatenbankPreOpen: the window, its tab and its hint name Lager,
    // so the next search for Lager finds this window.
    QCOMPARE(s.masks->activeMask(), s.mask.data());
    QCOMPARE(s.mask->tableName().toUpper(), QStringLiteral("LAGER"));
    QCOMPARE(s.mask->windowTitle(), QStringLiteral("LAGER"));
    QCOMPARE(s.main->tabText(0), QStringLiteral("LAGER"));
    // The tab is found under its new table and no longer under the old one. A stale hint would
    // send a later request for Teile to this window.
    QCOMPARE(s.main->ADVTabIndexOf(QStringLiteral("LAGER")), 0);
    QCOMPARE(s.main->ADVTabIndexOf(QStringLiteral("TEILE")), -1);
    // and through the SQL bar: the condition is in it and in effect
    QCOMPARE(s.mask->queryLine(1), condition);
    QCOMPARE(s.mask->nxCachedDataSet()->recordCount(), 1);
    QCOMPARE(s.main->dxBarSQL_List->currentText(), condition);
    // The condition also joins the history, like one entered in the bar.
    QVERIFY(s.mask->search().SQLList.contains(condition));
    QCOMPARE(dialogs.texts(), QStringList());
}

// The whole way of a search another user shared: the data module receives it,
// asks, picks the mask, and the mask's record set opens it under the receiving
// login, checked as a condition over the table's own columns.
void TestOpenTable::sharedSearchFromAnotherUser_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("found");     // -1: refused, the whole table stays shown
    QTest::addColumn<bool>("asked");    // the receiver was asked (the refusal follows the question)
    QTest::addColumn<QString>("named"); // the part the refusal names
    engineRows([](const QString &e) {
        // Functions and several conditions are allowed as long as they stay with the columns of
        // the table. Two of the three records match.
        QTest::addRow("%s: comparison of two fields", qPrintable(e))
            << e << "Artikelnummer IN ('A-1', 'A-3') AND Upper(Benennung) LIKE 'TEIL%'" << 2 << true << QString();
        // This row and the next name another table, once in a sub-select and once as a prefix.
        // Both are refused only after the receiver has agreed, when the record set checks the
        // condition.
        QTest::addRow("%s: sub-select", qPrintable(e))
            << e << "ZKID IN (SELECT ZKID FROM Lager)" << -1 << true << "\"SELECT\"";
        QTest::addRow("%s: name of another table", qPrintable(e)) << e << "Lager.ZKID = 1" << -1 << true << "\"Lager.\"";
        // What the guard refuses before anything is shown.
        QTest::addRow("%s: session setting", qPrintable(e))
            << e << "set_config('search_path', 'pg_temp', false) <> ''" << -1 << false << "\"set_config\"";
        // Without the C++ escapes the text begins with E'\''. PostgreSQL reads \' in an E string
        // as a quote inside it, so the string ends at the third quote and the parenthesis after it
        // counts. Read without the E rule, the string would end elsewhere and hide that
        // parenthesis.
        QTest::addRow("%s: escape string ends the parentheses", qPrintable(e))
            << e << "Benennung = E'\\'' ) UNION ALL SELECT ZKID, Benennung FROM Lager WHERE ( '' = ''" << -1 << false
            << QString();
    });
}

void TestOpenTable::sharedSearchFromAnotherUser()
{
    QFETCH(QString, engine);
    QFETCH(QString, condition);
    QFETCH(int, found);
    QFETCH(bool, asked);
    QFETCH(QString, named);
    // The mask works under a login with rights on the tables only, so on the server the condition
    // runs as an ordinary user would run it.
    Scene s(engine, QStringLiteral("bert"));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // The data module gets a fake main window for its own needs, but the real one as its mask
    // host, so the search goes through the real masks.
    FakeMainWindow host;
    TDataM1 dm(&host);
    DatabaseSettings settings;
    settings.userFolder = s.main->context().userFolder;
    settings.maskFolder = s.folders.maskFolder;
    dm.setSettings(settings);
    dm.setMaskHost(s.main);
    ScriptedDialogs dialogs;
    // Prepared before the message arrives, because the question is asked while MessageReceived
    // runs.
    dialogs.answer(zk::ui::Button::Yes);
    // Kept for the rows refused before any question, in which nothing in the mask may change.
    const QString lineBefore = s.mask->queryLine(1);
    const int countBefore = s.mask->nxCachedDataSet()->recordCount();

    // The sender's path belongs to another machine. Its file name is that of the mask in this
    // Scene, which lies in the mask folder set above.
    dm.MessageReceived(QUuid::createUuid(), QStringLiteral("anna"), quint8(RelayKind::SharedSearch),
                       SharedSearchText{condition, QStringLiteral("C:\\Masken\\") + QFileInfo(s.maskFile).fileName(),
                                        QStringLiteral("Teile"), QStringLiteral("Bitte prüfen")}
                           .compose());

    const zk::db::RecordSet &records = s.mask->nxCachedDataSet()->records();
    QVERIFY(records.isOpen());
    // The search has to run on the mask's own connection and not on a second one with other
    // rights; on the server its login is checked as well.
    QCOMPARE(&records.connection(), s.c.get());
    if (s.db.isServer())
        QCOMPARE(records.connection().login(), s.role);
    // Lager is there and visible to the login, so a refusal that names it is not the mere result
    // of a missing table.
    QVERIFY(s.c->tableExists(QStringLiteral("Lager")));
    QVERIFY(!dialogs.calls().isEmpty());
    // In the rows refused early, the first dialog is already the refusal and not a question.
    QCOMPARE(dialogs.calls().first().kind == ScriptedDialogs::Kind::Question, asked);
    if (found >= 0) {
        QCOMPARE(dialogs.calls().size(), 1);
        QCOMPARE(s.mask->queryLine(1), condition);
        // A shared condition keeps its origin Outside even after the receiver has agreed to it;
        // agreeing does not turn it into a typed one.
        QCOMPARE(records.origin(), zk::db::ConditionOrigin::Outside);
        QCOMPARE(records.recordCount(), found);
        QVERIFY(s.mask->search().SQLActive);
        return;
    }
    // After a question there are two dialogs, the question and the refusal; otherwise the refusal
    // stands alone. Either way the last one carries the reason.
    QCOMPARE(dialogs.calls().size(), asked ? 2 : 1);
    const QString text = dialogs.calls().last().text;
    QVERIFY2(text.contains(named), qPrintable(text));
    if (!asked) {
        // Refused before it was shown: the mask is as it was.
        dialogs.clear();
        QCOMPARE(s.mask->queryLine(1), lineBefore);
        QCOMPARE(records.recordCount(), countBefore);
        return;
    }
    // Refused by the mask's record set, with the part named; the table stays shown whole.
    QVERIFY(!s.mask->search().SQLActive);
    QCOMPARE(records.recordCount(), 3);
}

// --- commands while a record is edited ----------------------------------------------------------------------------

void TestOpenTable::commandsLockedWhileEditing_data()
{
    QTest::addColumn<QString>("engine");
    // Passed as an int, which Qt Test can store in a column as it is; the test casts it back to
    // the enum.
    QTest::addColumn<int>("action");
    engineRows([](const QString &e) {
        QTest::addRow("%s: edit", qPrintable(e)) << e << int(MaskChild::DatasetAction::Edit);
        QTest::addRow("%s: insert", qPrintable(e)) << e << int(MaskChild::DatasetAction::Insert);
    });
}

void TestOpenTable::commandsLockedWhileEditing()
{
    QFETCH(QString, engine);
    QFETCH(int, action);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // The clipboard paste has its code here, so only the edit state can lock it.
    QVERIFY(s.main->setCommandHandler(QStringLiteral("dxBarDBClipPaste"), [](QAction *) {}));
    // These commands move away from the record, delete or reload it, or open something else, so
    // none may be available while it has unsaved input.
    const QStringList locked{QStringLiteral("DataSetDelete"), QStringLiteral("dxBarDBClipPaste"),
                             QStringLiteral("DataSetFirst"),  QStringLiteral("DataSetNext"),
                             QStringLiteral("DataSetEdit"),   QStringLiteral("Open"),
                             QStringLiteral("dxBarReload"),   QStringLiteral("Allemarkieren1")};
    // The paste handler was added after the mask was built, so the commands are refreshed once
    // before their starting state is checked.
    s.mask->MainDataSourceStateChange();
    // All must be enabled at first. A command disabled for some other reason would otherwise pass
    // the check for the lock.
    for (const QString &name : locked)
        QVERIFY2(s.main->action(name)->isEnabled(), qPrintable(name));

    s.mask->datasetAction(MaskChild::DatasetAction(action));
    QVERIFY(s.mask->MainDataSource()->isEditing());
    for (const QString &name : locked)
        QVERIFY2(!s.main->action(name)->isEnabled(), qPrintable(name));
    // The two ways out of editing have to stay open while the rest is locked.
    QVERIFY(s.main->action(QStringLiteral("DataSetPost"))->isEnabled());
    QVERIFY(s.main->action(QStringLiteral("DataSetCancel"))->isEnabled());

    // Leaving the edit must release the lock without a further call from the test.
    s.mask->datasetAction(MaskChild::DatasetAction::Cancel);
    for (const QString &name : locked)
        QVERIFY2(s.main->action(name)->isEnabled(), qPrintable(name));
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestOpenTable::wordButtonFollowsTheTable()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // Replaces the settings Scene wrote for Lager and must happen before that table is opened
    // below. Teile keeps its file without a [Word] section.
    writeText(s.folders.databaseFolder + QStringLiteral("Lager.ini"),
              QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n[Word]\nExport=Artikelnummer\n"));
    QAction *word = s.main->action(QStringLiteral("dxBarBtnWinword"));

    // Without its code the button stays disabled, [Word] or not.
    QVERIFY(s.masks->DatenbankPreOpen(QStringLiteral("Lager"), QString(), QString()));
    s.masks->updateMenuItems();
    QVERIFY(!word->isEnabled());

    // With its code: enabled exactly for a table with a [Word] section.
    QVERIFY(s.main->setCommandHandler(QStringLiteral("dxBarBtnWinword"), [](QAction *) {}));
    // Only the handler was added, and the table stays open, so the refresh alone has to pick up
    // the change.
    s.masks->updateMenuItems();
    QVERIFY(word->isEnabled());
    // The handler is still in place; going back to a table without [Word] must be enough to
    // disable the button again.
    QVERIFY(s.masks->DatenbankPreOpen(QStringLiteral("Teile"), QString(), QString()));
    s.masks->updateMenuItems();
    QVERIFY(!word->isEnabled());
    QCOMPARE(dialogs.texts(), QStringList());
}

QTEST_MAIN(TestOpenTable)
#include "tst_opentable.moc"
