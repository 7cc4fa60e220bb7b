// The search dialog on a mask window of the main window, and the SQL bar's
// commands: a search, a second one combined with UND, the history row that
// fills the dialog again, nothing found, the status button, previous and
// next, save, load and edit. On SQLite and PostgreSQL.

#include "core/mainwindow/Morrin.h"
#include "core/widgets/RadioGroup.h"
#include "core/data/UserTables.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"
#include "records/search/SearchCommands.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zk::test;
using zk::search::SearchCommands;
using zk::search::SearchSettings;
using zk::search::TfrmSearch;

namespace {

// A main window with the masks and the search commands, on "Teile" with
// twelve parts (Benennung "Teil 1" ... "Teil 12", Menge 1 ... 12).
struct Scene
{
    explicit Scene(const QString &engine)
        : db(engine)
    {
        if (!db.isValid())
            return;
        c = db.connect();
        if (!c || !createParts(*c, 12))
            return;
        // The search history beside the data (the user database's layout).
        for (const zk::data::TableLayout &l : zk::data::userTableLayouts())
            if (l.name == QLatin1String("ZKSQL"))
                historyOk = c->createTable(QStringLiteral("tester:ZKSQL"), l.columns);
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        main = new TMorrin;
        masks = std::make_unique<MorrinMasks>(*main);
        plugMasks(*masks, c.get(), folders.databaseFolder, folders.userFolder);
        settings.userFolder = folders.userFolder;
        settings.settingsFile = folders.userFolder + QStringLiteral("Zalkor.ini");
        settings.historyTable = c->dialect().quoteName(QStringLiteral("tester:ZKSQL"));
        search = std::make_unique<SearchCommands>(*masks, [this] { return settings; });
        mask = masks->buildMask(writePartsMask(folders.maskFolder), QString());
    }
    ~Scene()
    {
        search.reset();
        if (main)
            main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete main.data();
    }
    bool ok() const { return historyOk && mask && mask->nxCachedDataSet() && mask->nxCachedDataSet()->isOpen(); }
    TfrmSearch &dialog() const { return search->searchDialog(); }
    int records() const { return mask->nxCachedDataSet()->recordCount(); }
    QString where() const { return mask->nxCachedDataSet()->records().whereLine(); }
    bool sqlButton() const { return main->action(QStringLiteral("dxBarBtnSQL"))->isChecked(); }

    // Fills the dialog as the user does and presses OK.
    bool searchFor(const QString &field, int item, const QString &value, QRadioButton *combine = nullptr)
    {
        TfrmSearch &d = dialog();
        d.BuiltSearchFields();
        d.selectField(field);
        d.CheckButtons();
        (combine ? combine : d.SQLNeu)->setChecked(true);
        RadioGroup *group = d.Notebook->currentIndex() == 0 ? d.SQLOption1 : d.SQLOption2;
        group->setItemIndex(item);
        d.CheckButtons();
        d.Such1->setEditText(value);
        return d.OkBtnClick();
    }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    bool historyOk = false;
    QPointer<TMorrin> main;
    std::unique_ptr<MorrinMasks> masks;
    SearchSettings settings;
    std::unique_ptr<SearchCommands> search;
    QPointer<TfrmMaske> mask;
};

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

class TestSearchDialog : public QObject
{
    Q_OBJECT
private slots:
    void searchThenNarrow_data() { addEngineRows(); }
    void searchThenNarrow();
    void maskSearchCommand_data() { addEngineRows(); }
    void maskSearchCommand();
    void historyRowFillsTheDialog_data() { addEngineRows(); }
    void historyRowFillsTheDialog();
    void nothingFoundAndNoHistory_data() { addEngineRows(); }
    void nothingFoundAndNoHistory();
    void statusButton_data() { addEngineRows(); }
    void statusButton();
    void previousAndNext_data() { addEngineRows(); }
    void previousAndNext();
    void flipOrderPicture_data() { addEngineRows(); }
    void flipOrderPicture();
    void refusedLineShowsTheTable_data() { addEngineRows(); }
    void refusedLineShowsTheTable();
    void saveLoadAndClean_data() { addEngineRows(); }
    void saveLoadAndClean();
    void searchAllTables_data();
    void searchAllTables();
    void searchAllOpensTheOneTable_data() { addEngineRows(); }
    void searchAllOpensTheOneTable();
    void searchAllStopsBetweenTables_data() { addEngineRows(); }
    void searchAllStopsBetweenTables();
    void commandsOutliveTheMainWindow_data() { addEngineRows(); }
    void commandsOutliveTheMainWindow();
};

void TestSearchDialog::searchThenNarrow()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QVERIFY(!s.main->isCommandPending(QStringLiteral("Datensatzsuchen1")));

    // "Benennung ist enthalten 1": Teil 1, 10, 11, 12.
    QVERIFY(s.searchFor(QStringLiteral("Benennung"), 1, QStringLiteral("1")));
    QCOMPARE(s.records(), 4);
    QVERIFY(s.mask->search().SQLActive);
    QVERIFY(s.sqlButton());
    QVERIFY2(s.where().startsWith(QStringLiteral("WHERE (")), qPrintable(s.where()));
    // A record view that no longer names the record's files is refreshed when
    // the dialog fills its field list.
    const QString indexValue = s.mask->nxCachedDataSet()->text(s.mask->recordFiles().IndexFeld);
    QVERIFY(!indexValue.isEmpty());
    s.mask->setIndexDatei(QStringLiteral("veraltet"));
    // The combination options serve only while a selection is in effect.
    s.dialog().BuiltSearchFields();
    QCOMPARE(s.mask->recordFiles().IndexDatei, indexValue);
    s.dialog().CheckButtons();
    QVERIFY(s.dialog().SQLAnd->isEnabled());

    // A colour rule a mask button added holds for this selection only.
    s.mask->AddConditionalRule(QStringLiteral("Menge"), QStringLiteral("[Menge] > 3"), true, Qt::red);
    QCOMPARE(s.mask->addedRules(), QStringList{QStringLiteral("[Menge] > 3")});

    // UND "Menge ist größer 10": Teil 11 and 12 of them.
    QVERIFY(s.searchFor(QStringLiteral("Menge"), 3, QStringLiteral("10"), s.dialog().SQLAnd));
    QVERIFY(s.mask->addedRules().isEmpty());
    QCOMPARE(s.records(), 2);
    QVERIFY2(s.where().contains(QStringLiteral(") AND (")), qPrintable(s.where()));
    // The field names as the engine gives them (lower case on the server).
    QCOMPARE(s.mask->search().SQLFelder.toLower(), QStringLiteral("benennung;menge;"));
    QCOMPARE(dialogs.texts(), QStringList());
    QCOMPARE(s.main->fLastSearch, QStringLiteral("10"));
    // The placeholder "%LASTSEARCH" of the mask's macros reads it.
    QCOMPARE(s.mask->lastSearch(), QStringLiteral("10"));

    // The searched columns carry the search picture, the others none.
    QAbstractItemModel *grid = s.mask->recordGrid()->model();
    const auto marked = [&](const char *field) {
        const int column = s.mask->MainDataSource()->fieldIndex(QLatin1String(field));
        return grid->headerData(column, Qt::Horizontal, Qt::DecorationRole).isValid();
    };
    QVERIFY(marked("Benennung"));
    QVERIFY(marked("Menge"));
    QVERIFY(!marked("Artikelnummer"));

    // Both searches are in the history, newest first, with their codes.
    s.dialog().show();
    const QList<zk::search::SearchHistoryRow> &rows = s.dialog().historyRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).code, 203);
    QCOMPARE(rows.at(0).result, 2);
    QCOMPARE(rows.at(1).code, 101);
    QCOMPARE(rows.at(1).field.toLower(), QStringLiteral("benennung"));
    QVERIFY(rows.at(0).sql.contains(s.where()));
    s.dialog().reject();
}

void TestSearchDialog::maskSearchCommand()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // The mask's search button: the dialog opens on the field given, with
    // its operator page, and the search typed there runs on the mask.
    bool shown = false;
    QTimer::singleShot(0, &s.dialog(), [&] {
        TfrmSearch &d = s.dialog();
        shown = d.isVisible();
        QCOMPARE(d.fSearchField.value(d.cbDatenFeld->currentIndex()).toLower(), QStringLiteral("menge"));
        QCOMPARE(d.Notebook->currentIndex(), 1);
        d.SQLOption2->setItemIndex(2);
        d.Such1->setEditText(QStringLiteral("3"));
        QTest::keyClick(d.Such1->lineEdit(), Qt::Key_Return);
    });
    s.search->searchInMask(*s.mask, QStringLiteral("Menge"), true);
    QVERIFY(shown);
    QCOMPARE(s.records(), 2);
    QCOMPARE(s.dialog().result(), int(QDialog::Accepted));

    // A detail grid's cell: "ist gleich" with its text, a new selection, at once.
    QVERIFY(s.search->searchGridCell(*s.mask, QStringLiteral("Benennung"), QStringLiteral("teil 7")));
    QCOMPARE(s.records(), 1);
    QCOMPARE(s.mask->search().SQLFelder.toLower(), QStringLiteral("benennung;"));
    // The record grid's cell: the dialog with field and text, for the user to finish.
    QString preset;
    QTimer::singleShot(0, &s.dialog(), [&] {
        preset = s.dialog().Such1->currentText() + QLatin1Char('|') + s.dialog().lbFieldCaption->text();
        s.dialog().reject();
    });
    s.search->searchGridValue(*s.mask, QStringLiteral("Artikelnummer"), QStringLiteral("A-7"));
    QCOMPARE(preset.toLower(), QStringLiteral("a-7|feld: artikelnummer"));
    QCOMPARE(s.records(), 1);
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestSearchDialog::historyRowFillsTheDialog()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QVERIFY(s.searchFor(QStringLiteral("Menge"), 7, QString()));
    QCOMPARE(s.records(), 12);

    TfrmSearch &d = s.dialog();
    d.show();
    d.selectField(QStringLiteral("Benennung"));
    d.Such1->setEditText(QStringLiteral("anders"));
    QCOMPARE(d.historyRows().size(), 1);
    QCOMPARE(d.historyRows().at(0).code, 207);
    d.cxGrid1DBTableView1CellClick(0);
    QCOMPARE(d.Notebook->currentIndex(), 1);
    QCOMPARE(d.SQLOption2->itemIndex(), 7);
    QCOMPARE(d.fSearchField.value(d.cbDatenFeld->currentIndex()).toLower(), QStringLiteral("menge"));
    QCOMPARE(d.Such1->currentText(), QString());
    d.reject();
}

void TestSearchDialog::nothingFoundAndNoHistory()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    s.settings.saveSearch = false;
    ScriptedDialogs dialogs;
    QVERIFY(s.searchFor(QStringLiteral("Benennung"), 0, QStringLiteral("Kein Teil")));
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Gesuchter Datensatz ist nicht vorhanden!")});
    QCOMPARE(s.records(), 0);
    s.dialog().show();
    QVERIFY(!s.dialog().cxGrid1->isEnabled());
    QCOMPARE(s.dialog().historyRows().size(), 0);
    s.dialog().reject();
}

void TestSearchDialog::statusButton()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QAction *button = s.main->action(QStringLiteral("dxBarBtnSQL"));
    QVERIFY(button->isEnabled());

    // Off and on again: the same WHERE line.
    QVERIFY(s.mask->runCondition(QStringLiteral("WHERE Menge > 9")));
    QCOMPARE(s.records(), 3);
    button->trigger();
    QCOMPARE(s.records(), 12);
    QVERIFY(!s.mask->search().SQLActive);
    QVERIFY(!button->isChecked());
    button->trigger();
    QCOMPARE(s.records(), 3);
    QCOMPARE(s.where(), QStringLiteral("WHERE Menge > 9"));
    QVERIFY(button->isChecked());

    // Three lines (SELECT, WHERE, ORDER): off removes the WHERE line, and the
    // sort keeps the selection a search selection.
    QVERIFY(s.mask->runCondition(QStringLiteral("WHERE Menge < 4"), QStringLiteral("ORDER BY Menge DESC")));
    QCOMPARE(s.records(), 3);
    button->trigger();
    QCOMPARE(s.records(), 12);
    QVERIFY(s.mask->search().SQLActive);
    QVERIFY(button->isChecked());
    QCOMPARE(s.mask->nxCachedDataSet()->records().orderLine(), QStringLiteral("ORDER BY Menge DESC"));
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestSearchDialog::previousAndNext()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QVERIFY(s.mask->runCondition(QStringLiteral("Menge = 1")));
    QVERIFY(s.mask->runCondition(QStringLiteral("Menge < 3")));
    QVERIFY(s.mask->runCondition(QStringLiteral("Menge < 4")));
    QComboBox *bar = s.main->dxBarSQL_List;
    // The first line is the newest record the mask opened on.
    QCOMPARE(comboItems(bar).mid(1), (QStringList{QStringLiteral("Menge = 1"), QStringLiteral("Menge < 3"), QStringLiteral("Menge < 4")}));
    s.main->action(QStringLiteral("dxBarSQLClean"))->trigger();
    s.mask->setSearchHistory({QStringLiteral("Menge = 1"), QStringLiteral("Menge < 3"), QStringLiteral("Menge < 4")});
    s.mask->FormActivate();
    QCOMPARE(bar->currentText(), QStringLiteral("Menge < 4"));
    QAction *next = s.main->action(QStringLiteral("dxBarButton4"));
    QAction *previous = s.main->action(QStringLiteral("dxBarBtnPrev"));

    next->trigger(); // on the last: nothing
    QCOMPARE(s.where(), QStringLiteral("Menge < 4"));
    previous->trigger();
    QCOMPARE(s.where(), QStringLiteral("Menge < 3"));
    QCOMPARE(s.records(), 2);
    QCoreApplication::processEvents();
    previous->trigger();
    QCOMPARE(s.where(), QStringLiteral("Menge = 1"));
    QCoreApplication::processEvents();
    previous->trigger(); // on the first: nothing
    QCOMPARE(s.where(), QStringLiteral("Menge = 1"));
    QCoreApplication::processEvents();
    next->trigger();
    QCOMPARE(s.where(), QStringLiteral("Menge < 3"));
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestSearchDialog::flipOrderPicture()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // A mask window made active sets the button to its own order; the
    // picture follows as it does after a click.
    QAction *flip = s.main->action(QStringLiteral("dxBarBtnFlipOrder"));
    QVERIFY(flip);
    s.mask->frame().setFlipOrderButtonDown(!flip->isChecked());
    QCOMPARE(flip->icon().name(), flip->isChecked() ? QStringLiteral("view-sort-descending") : QStringLiteral("view-sort-ascending"));
    s.mask->frame().setFlipOrderButtonDown(!flip->isChecked());
    QCOMPARE(flip->icon().name(), flip->isChecked() ? QStringLiteral("view-sort-descending") : QStringLiteral("view-sort-ascending"));
}

void TestSearchDialog::refusedLineShowsTheTable()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QVERIFY(s.mask->runCondition(QStringLiteral("Menge = 1")));
    // The edit box hands in a second statement.
    dialogs.answerInput(QStringLiteral("Menge = 2; DELETE FROM Teile"));
    s.main->action(QStringLiteral("dxBarBtnSQLEdit"))->trigger();
    QCOMPARE(dialogs.calls().at(0).caption, QStringLiteral("SQL Suche bearbeiten"));
    QCOMPARE(dialogs.calls().at(0).defaultText, QStringLiteral("Menge = 1"));
    QCOMPARE(dialogs.calls().size(), 2);
    QVERIFY(dialogs.texts().at(1).startsWith(QStringLiteral("Die Suche konnte nicht ausgeführt werden:")));
    QCOMPARE(s.records(), 12);
    QVERIFY(!s.mask->search().SQLActive);
    QVERIFY(!s.sqlButton());
    QCOMPARE(zk::test::dbValue(*s.c, QStringLiteral("SELECT count(*) FROM ") + s.c->dialect().quoteName(QStringLiteral("Teile"))).toInt(), 12);

    // An edited line that is fine runs.
    QCoreApplication::processEvents();
    dialogs.clear();
    dialogs.answerInput(QStringLiteral("Menge > 10"));
    s.main->action(QStringLiteral("dxBarBtnSQLEdit"))->trigger();
    QCOMPARE(s.records(), 2);
    QVERIFY(s.sqlButton());
}

void TestSearchDialog::saveLoadAndClean()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QVERIFY(s.mask->runCondition(QStringLiteral("Menge = 1")));
    QVERIFY(s.mask->runCondition(QStringLiteral("Menge < 3")));
    const QString file = s.folders.userFolder + QStringLiteral("Teile.sql");
    QString offered;
    s.search->setFileChooser([&](bool save, const QString &folder, const QString &name) {
        offered = folder + name;
        return save ? file : file;
    });
    s.main->action(QStringLiteral("dxBarBtnSqlSave"))->trigger();
    QCOMPARE(offered, file);
    // The bar's lines: the newest record the mask opened on, and the two searches.
    QCOMPARE(readText(file), QStringLiteral("Where ZKID = 12\r\nMenge = 1\r\nMenge < 3\r\n"));

    // Clean keeps the line in effect only.
    s.main->action(QStringLiteral("dxBarSQLClean"))->trigger();
    QCOMPARE(comboItems(s.main->dxBarSQL_List), QStringList{QStringLiteral("Menge < 3")});
    QCOMPARE(s.mask->search().SQLList, QStringList{QStringLiteral("Menge < 3")});

    // Loading replaces the list and runs nothing; a line of the file chosen
    // later is held to the table's own columns.
    writeText(file, QStringLiteral("Menge = 5\r\nZKID IN (SELECT ZKID FROM Teile)\r\n"));
    s.main->action(QStringLiteral("dxBarBtnSQLLoad"))->trigger();
    QCOMPARE(s.mask->search().SQLList, (QStringList{QStringLiteral("Menge = 5"), QStringLiteral("ZKID IN (SELECT ZKID FROM Teile)")}));
    QCOMPARE(s.where(), QStringLiteral("Menge < 3"));
    QCOMPARE(s.records(), 2);
    QComboBox *bar = s.main->dxBarSQL_List;
    bar->setCurrentIndex(1);
    emit bar->activated(1);
    QVERIFY(!s.mask->search().SQLActive);
    QCOMPARE(s.records(), 12);
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY2(dialogs.texts().at(0).contains(QStringLiteral("SELECT")), qPrintable(dialogs.texts().at(0)));
}

void TestSearchDialog::searchAllTables_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QList<int>>("counts"); // hits in Teile (12 parts), Lager (4), Kunden (2)
    engineRows([](const QString &e) {
        QTest::addRow("%s: equal, two tables", qPrintable(e)) << e << 0 << "Teil 3" << false << QList<int>{1, 1, 0};
        QTest::addRow("%s: contains", qPrintable(e)) << e << 1 << "EIL 1" << false << QList<int>{4, 1, 1};
        QTest::addRow("%s: begins with", qPrintable(e)) << e << 2 << "teil 1" << false << QList<int>{4, 1, 1};
        QTest::addRow("%s: ends with", qPrintable(e)) << e << 3 << "l 2" << false << QList<int>{1, 1, 1};
        QTest::addRow("%s: locked records only", qPrintable(e)) << e << 1 << "Teil" << true << QList<int>{0, 0, 0};
    });
}

void TestSearchDialog::searchAllTables()
{
    QFETCH(QString, engine);
    QFETCH(int, option);
    QFETCH(QString, value);
    QFETCH(bool, locked);
    QFETCH(QList<int>, counts);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    QVERIFY(createParts(*s.c, 4, QStringLiteral("Lager")));
    QVERIFY(createParts(*s.c, 2, QStringLiteral("Kunden")));
    ScriptedDialogs dialogs;
    zk::search::TfrmSearchAll d(s.c.get(), s.mask);
    QVERIFY(!d.OkBtn->isEnabled());
    d.Feld->setCurrentIndex(d.Feld->findText(QStringLiteral("Benennung"), Qt::MatchFixedString));
    d.Such->setText(value);
    QVERIFY(d.OkBtn->isEnabled());
    d.SearchOptions->setItemIndex(option);
    d.LockCheck->setChecked(locked);
    d.show();
    d.OkBtnClick();
    QMap<QString, int> found;
    for (const auto &[table, count] : d.hits())
        found.insert(table.toLower(), count);
    QMap<QString, int> expected;
    const char *tables[] = {"teile", "lager", "kunden"};
    for (int i = 0; i < 3; ++i)
        if (counts.at(i) > 0)
            expected.insert(QLatin1String(tables[i]), counts.at(i));
    QCOMPARE(found, expected);
    const int total = counts.at(0) + counts.at(1) + counts.at(2);
    QCOMPARE(d.lbStatus->text(), QStringLiteral("Insgesamt %1x gefunden").arg(total));
    // Hits in two tables or none: the list stays for a choice.
    QVERIFY(d.isVisible());
    QCOMPARE(dialogs.texts(), QStringList());
    if (!expected.isEmpty()) {
        d.Grid1DblClick(0);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.DBName.toLower(), d.hits().at(0).first.toLower());
    }
}

void TestSearchDialog::searchAllOpensTheOneTable()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    QVERIFY(createParts(*s.c, 4, QStringLiteral("Lager")));
    ScriptedDialogs dialogs;
    s.search->setSearchAllRunner([](zk::search::TfrmSearchAll &d) {
        d.show();
        d.Feld->setCurrentIndex(d.Feld->findText(QStringLiteral("Menge"), Qt::MatchFixedString));
        d.Such->setText(QStringLiteral("11"));
        d.OkBtnClick();
        return d.result();
    });
    s.main->action(QStringLiteral("Suchalle"))->trigger();
    // Only Teile has a part with Menge 11: it is shown with the condition.
    QCOMPARE(s.mask->tableName().toLower(), QStringLiteral("teile"));
    QCOMPARE(s.records(), 1);
    QVERIFY(s.mask->search().SQLActive);
    QVERIFY(s.sqlButton());
    QCOMPARE(s.mask->search().SQLFelder.toLower(), QStringLiteral("menge;"));
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestSearchDialog::searchAllStopsBetweenTables()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    QVERIFY(createParts(*s.c, 4, QStringLiteral("Lager")));
    QVERIFY(createParts(*s.c, 2, QStringLiteral("Kunden")));
    ScriptedDialogs dialogs;
    zk::search::TfrmSearchAll d(s.c.get(), s.mask);
    d.Feld->setCurrentIndex(d.Feld->findText(QStringLiteral("Benennung"), Qt::MatchFixedString));
    d.Such->setText(QStringLiteral("Teil 1"));
    QStringList searched;
    connect(&d, &zk::search::TfrmSearchAll::tableSearched, &d, [&](const QString &table) {
        searched << table;
        QVERIFY(d.AbbruchBtn->isVisibleTo(&d));
        d.AbbruchBtn->click();
    });
    d.OkBtnClick();
    QCOMPARE(searched.size(), 1);
    QVERIFY(d.hits().size() <= 1);
    QVERIFY(!d.Running);
    QVERIFY(!d.AbbruchBtn->isVisibleTo(&d));
    QCOMPARE(d.lbStatus->text(), QStringLiteral("Insgesamt %1x gefunden").arg(d.total()));
}

// At the end of the program the main window closes and deletes itself before
// the objects of its commands go: their end must not reach into it.
void TestSearchDialog::commandsOutliveTheMainWindow()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    s.main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!s.main);
    s.search.reset(); // under the sanitizers a touch of the deleted window aborts here
    QVERIFY(!s.search);
}

QTEST_MAIN(TestSearchDialog)
#include "tst_searchdialog.moc"
