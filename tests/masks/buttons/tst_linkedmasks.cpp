// Commands 3 and 4 of the mask buttons through the main window's masks:
// keys assigned to a memo of another mask, and the mask of a key list opened
// with exactly the listed records (one and three keys, text and integer key
// fields, hostile memo lines that must select nothing extra), the user's
// order table filled on the way. On SQLite and PostgreSQL.

#include "tests/masks/window/maskfixture.h"

#include "core/context/AppContext.h"
#include "core/data/OrderQuery.h"
#include "core/mainwindow/Morrin.h"
#include "core/rights/Rights.h"
#include "masks/buttons/LinkedMasks.h"
#include "masks/buttons/MaskCommands.h"
#include "masks/controls/MaskBtn.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/gridview/RecordGrid.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "tests/cad/support/testordertable.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QTableView>
#include <QTest>

using namespace zk::test;
using zk::masks::MaskCommands;

namespace {

// Quotes a table or column name the way the connection's dialect wants it, so the hand-written
// statements here can serve both engines.
QString q(zk::db::Connection &c, const char *name)
{
    return c.dialect().quoteName(QLatin1String(name));
}

// One test's complete world: a database with four parts and one assembly record, two mask files
// whose buttons point at each other's table, and a main window with the link commands wired in.
// Call build() once and check its result before open(); the pointers stay null until build() has
// filled them.
struct LinkScene
{
    explicit LinkScene(const QString &engine)
        : db(engine)
    {
    }
    ~LinkScene()
    {
        // The window goes first, while the connection, masks and order table still exist. Closing
        // it may already schedule its deletion, so pending deferred deletes are run here; the
        // QPointer then reads null and the final delete does nothing. Otherwise that delete
        // removes the window.
        if (main) {
            main->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete main.data();
        }
    }

    // `ruleKeys`: further keys of the linked-mask button.
    bool build(const QString &memo, const QString &ruleKeys = {})
    {
        // A failed connection leaves c null, and the short-circuit below keeps it from being
        // dereferenced. The four parts are A-1 to A-4 with ZKID 1 to 4, which the expected values
        // in the tests rely on.
        c = db.connect();
        if (!c || !createParts(*c, 4))
            return false;
        if (!c->createTable(QStringLiteral("Baugruppen"), {col("ZKID", "AUTOINC"), col("ZKLock", "BOOLEAN"),
                                                           col("Benennung", "SHORTSTRING(30)"),
                                                           col("Teileliste", "MEMO")}))
            return false;
        // The only assembly record, unlocked. The memo is bound as a parameter, so its line breaks
        // and quotes reach the column unchanged.
        if (!c->exec(QStringLiteral("INSERT INTO ") + q(*c, "Baugruppen") + QStringLiteral(" (") + q(*c, "ZKLock") + u','
                         + q(*c, "Benennung") + u',' + q(*c, "Teileliste") + QStringLiteral(") VALUES (?, ?, ?)"),
                     {false, QStringLiteral("BG-1"), memo}))
            return false;
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        writeText(folders.databaseFolder + QStringLiteral("Baugruppen.ini"), QStringLiteral("[DatenBank]\nIndex=Benennung\n"));
        partsMask = writePartsMask(folders.maskFolder);
        // The file is read completely before writeText overwrites it, so the button section is
        // appended to the finished parts mask. ZIndex names the field whose values become keys,
        // and ZFeld points at Memo1 of the target mask, which is bound to Teileliste.
        writeText(partsMask, readText(partsMask)
                                 + QStringLiteral("[Button_1]\nName=Zuweisen\nAction=3\nZMaske=baugruppen.dbm\n"
                                                  "ZFeld=Memo:Memo1\nZIndex=Artikelnummer\nLeft=600\nTop=10\n"
                                                  "Width=80\nHeight=24\n"));
        groupsMask = folders.maskFolder + QStringLiteral("baugruppen.dbm");
        // The opposite direction: this button reads the key list from the mask's own Memo1.
        // ruleKeys is inserted between the button section and [Browser], so its lines belong to
        // the button. It must end with a newline, or the [Browser] header would be glued to its
        // last line.
        writeText(groupsMask, QStringLiteral("[DatenBank]\nTabelle=Baugruppen.db\nTitel=Baugruppen\n\n"
                                             "[Field_1]\nName=Benennung\nLeft=10\nTop=10\nWidth=120\nHeight=22\n"
                                             "[Memo_1]\nName=Teileliste\nLeft=10\nTop=40\nWidth=200\nHeight=80\n"
                                             "[Button_1]\nName=Teile\nAction=4\nZMaske=teile.dbm\nZFeld=Memo1\n"
                                             "ZIndex=Artikelnummer\nLeft=300\nTop=10\nWidth=80\nHeight=24\n")
                                  + ruleKeys + QStringLiteral("[Browser]\nLeft=0\nTop=130\nHeight=200\nWidth=700\n"));
        main = new TMorrin;
        masks = std::make_unique<MorrinMasks>(*main);
        plugMasks(*masks, c.get(), folders.databaseFolder, main->context().userFolder);
        // The lambda captures this and reads the folders when it is called, so the scene has to
        // stay where it was built.
        masks->setSettingsSource([this] {
            zk::masks::MaskSettings s;
            s.databaseFolder = folders.databaseFolder;
            s.userFolder = main->context().userFolder;
            s.maskFolder = folders.maskFolder;
            s.databaseUser = QStringLiteral("tester");
            return s;
        });
        // LinkedMasks takes the masks and the order table by reference, so both must exist before
        // it. The order table gets the same user name as the mask settings.
        orders = std::make_unique<TestOrderTable>(*c, QStringLiteral("tester"));
        links = std::make_unique<zk::masks::LinkedMasks>(*masks, *main->MainAdvOfficeMDITabSet, *orders);
        commands.setLinks(links.get());
        // Has to be installed before open() builds a mask, because the buttons the tests click get
        // their commands through this hook.
        masks->setMaskWiring([this](TfrmMaske &m) { commands.wire(m); });
        return true;
    }

    // Builds a mask, opens its table and puts it on the first record. refreshRecordState() follows
    // the move so that the mask's state matches that record; the tests check directly afterwards
    // that the button is enabled. Returns null if building or opening fails, so callers verify the
    // pointer first.
    TfrmMaske *open(const QString &maskFile, const QString &table)
    {
        TfrmMaske *m = masks->buildMask(maskFile, QString());
        if (!m || !m->Datenbankoeffnen(table, QString(), QString()))
            return nullptr;
        m->nxCachedDataSet()->first();
        m->refreshRecordState();
        return m;
    }

    // Reads the field from every record of the mask's data source, not just the current one. The
    // result is sorted, so expected lists must be ascending, and a record shown twice would appear
    // twice and fail the comparison.
    QStringList shown(TfrmMaske *m, const char *field) const
    {
        QStringList values;
        zk::masks::DataSource *d = m->MainDataSource();
        for (int row = 0; row < d->recordCount(); ++row)
            values << d->rowValue(row, d->fieldIndex(QLatin1String(field))).toString();
        values.sort();
        return values;
    }

    // Members are destroyed from the bottom up: links goes before the order table and masks it
    // refers to, those before the connection, and the connection before its database. Keep this
    // order when adding members.
    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    QPointer<TMorrin> main;
    std::unique_ptr<MorrinMasks> masks;
    std::unique_ptr<TestOrderTable> orders;
    std::unique_ptr<zk::masks::LinkedMasks> links;
    MaskCommands commands;
    QString partsMask;
    QString groupsMask;
};

} // namespace

class TestLinkedMasks : public QObject
{
    Q_OBJECT

private slots:
    void openLinkedMask_data();
    void openLinkedMask();
    void assignKeys_data() { addEngineRows(); }
    void assignKeys();
    void assignNeedsTheTargetsEditRight_data() { addEngineRows(); }
    void assignNeedsTheTargetsEditRight();
    void conditionText_data();
    void conditionText();
    void colourRule_data() { addEngineRows(); }
    void colourRule();
};

void TestLinkedMasks::openLinkedMask_data()
{
    QTest::addColumn<QString>("engine");
    // The first memo line names the table, optionally with a key field after a colon; each further
    // non-empty line is one key.
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("selected"); // Artikelnummer of the records shown
    // Number of part rows expected in the order table. It can exceed the number of records shown,
    // because a listed key that matches no record still gets a row.
    QTest::addColumn<int>("partRows");
    engineRows([](const QString &e) {
        // Returns a pointer because a plain auto return type would try to copy the QTestData,
        // which is not copyable.
        auto row = [&](const char *name) { return &QTest::addRow("%s: %s", qPrintable(e), name); };
        *row("one text key") << e << "Teile\r\nA-2" << QStringList{"A-2"} << 1;
        *row("three text keys") << e << "Teile\r\nA-1\r\nA-3\r\n\r\nA-4\r\n" << QStringList{"A-1", "A-3", "A-4"} << 3;
        *row("hostile text key") << e << "Teile\r\nA-1\r\nA-1') or ('1'='1" << QStringList{"A-1"} << 2;
        *row("one integer key") << e << "teile.db:ZKID\r\n3" << QStringList{"A-3"} << 1;
        *row("three integer keys") << e << "Teile:ZKID\r\n1\r\n2\r\n4" << QStringList{"A-1", "A-2", "A-4"} << 3;
        *row("hostile integer key") << e << "Teile:ZKID\r\n2\r\n3) or (1=1" << QStringList{"A-2"} << 2;
    });
}

void TestLinkedMasks::openLinkedMask()
{
    QFETCH(QString, engine);
    QFETCH(QString, memo);
    QFETCH(QStringList, selected);
    QFETCH(int, partRows);
    LinkScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(memo));
    // Only the assembly mask is opened here, so the parts mask has to be created by the click
    // itself.
    TfrmMaske *groups = s.open(s.groupsMask, QStringLiteral("Baugruppen"));
    QVERIFY(groups);
    auto *button = qobject_cast<TMaskBtn *>(groups->FindComponent(QStringLiteral("Button1")));
    QVERIFY(button && button->isEnabled());
    // Set up before the click so that a dialog raised by it is recorded; an empty list means the
    // command ran without any message.
    ScriptedDialogs dialogs;
    button->click();
    QCOMPARE(dialogs.texts(), QStringList());
    TfrmMaske *parts = s.masks->activeMask();
    QVERIFY(parts && parts != groups);
    QCOMPARE(parts->tableName().toUpper(), QStringLiteral("TEILE"));
    QCOMPARE(s.shown(parts, "Artikelnummer"), selected);
    // The records are limited by an active search, and all of them are selected in the grid as
    // well.
    QVERIFY(parts->search().SQLActive);
    QCOMPARE(parts->selectedRows().size(), selected.size());
    // One head row for the marked record, one part row per listed key; the
    // order is the user's now.
    QCOMPARE(s.orders->query.tag, OrderQuery::kTagFilled);
    QVERIFY(s.orders->isZKOrderActive(true));
    int heads = 0, parts_ = 0;
    for (const QVariantList &r : s.orders->query.rows().rows) {
        // The column name is matched by exact case and is lower case on the server engine. If it
        // were not found, the value would read as 0 and both counts would stay 0, failing the
        // checks below.
        const int sa = r.value(s.orders->query.rows().columns.indexOf(
                                   s.c->isServer() ? QStringLiteral("saint") : QStringLiteral("SAInt")))
                           .toInt();
        heads += sa == 10;
        parts_ += sa == 90;
    }
    QCOMPARE(heads, 1);
    QCOMPARE(parts_, partRows);
    // A second click finds the window that shows the table.
    button->click();
    // Still the assembly mask and one parts mask; a third entry would mean that the second click
    // had built another window.
    QCOMPARE(s.masks->masks().size(), 2);
}

void TestLinkedMasks::assignKeys()
{
    QFETCH(QString, engine);
    LinkScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(QString()));
    TfrmMaske *groups = s.open(s.groupsMask, QStringLiteral("Baugruppen"));
    TfrmMaske *parts = s.open(s.partsMask, QStringLiteral("Teile"));
    QVERIFY(groups && parts);
    auto *button = qobject_cast<TMaskBtn *>(parts->FindComponent(QStringLiteral("Button1")));
    QVERIFY(button && button->isEnabled());
    // Any selection left from opening the mask would add its keys, so it is cleared first. Rows 0
    // and 2 are A-1 and A-3.
    parts->recordGrid()->clearSelection();
    for (int row : {0, 2})
        parts->recordGrid()->selectionModel()->select(parts->recordGrid()->model()->index(row, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ScriptedDialogs dialogs;
    button->click();
    QCOMPARE(dialogs.texts(), QStringList());
    // Reads the column from the database, not from the mask, so the comparisons also prove that
    // the change was posted.
    auto memo = [&] {
        return dbValue(*s.c, QStringLiteral("SELECT ") + q(*s.c, "Teileliste") + QStringLiteral(" FROM ")
                                 + q(*s.c, "Baugruppen"))
            .toString();
    };
    // The memo was empty, so the command also had to write the table name as the first line.
    QCOMPARE(memo(), QStringLiteral("Teile\r\nA-1\r\nA-3"));
    // Assigning again adds only the keys not listed yet.
    for (int row : {1, 2})
        parts->recordGrid()->selectionModel()->select(parts->recordGrid()->model()->index(row, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A-3 is selected again but already listed, so only A-2 is new. It is appended at the end; the
    // list is not sorted by key.
    button->click();
    QCOMPARE(memo(), QStringLiteral("Teile\r\nA-1\r\nA-3\r\nA-2"));
    // A locked target record is not written.
    groups->MainDataSource()->edit();
    groups->MainDataSource()->setValue(QStringLiteral("ZKLock"), true);
    QVERIFY(groups->MainDataSource()->post());
    button->click();
    // The dialog list covers the whole test, so this single entry also shows that the two earlier
    // assignments raised no message.
    QCOMPARE(dialogs.texts(), QStringList{"Datensatz ist gesperrt! Funktion nicht möglich."});
}

// The memo written to is the target table's: without its edit right (3)
// nothing is written, although the source table grants every right.
void TestLinkedMasks::assignNeedsTheTargetsEditRight()
{
    QFETCH(QString, engine);
    LinkScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(QStringLiteral("Teile\r\nA-2")));
    const QString rights = s.folders.databaseFolder + QStringLiteral("ZalkorSec.dat");
    // Each digit stands for one right, counted from 1. The 0 in third place takes the edit right
    // from Baugruppen, while Teile keeps all of them.
    writeText(rights, QStringLiteral("[CONFIG]\nADMIN=chef\n[Konstruktion]\nTeile=111111111111111\n"
                                     "Baugruppen=110111111111111\n"));
    s.main->Rights.setRightsFile(rights);
    // The user must not be an administrator and must belong to the group named in the file, so
    // that the digits above decide.
    s.main->Rights.Admin = false;
    s.main->Rights.GroupAccess = {QStringLiteral("Konstruktion")};
    TfrmMaske *groups = s.open(s.groupsMask, QStringLiteral("Baugruppen"));
    TfrmMaske *parts = s.open(s.partsMask, QStringLiteral("Teile"));
    QVERIFY(groups && parts);
    auto *button = qobject_cast<TMaskBtn *>(parts->FindComponent(QStringLiteral("Button1")));
    // The missing right does not disable the button; the refusal comes only when it is clicked.
    QVERIFY(button && button->isEnabled());
    parts->recordGrid()->clearSelection();
    parts->recordGrid()->selectionModel()->select(parts->recordGrid()->model()->index(0, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto memo = [&] {
        return dbValue(*s.c, QStringLiteral("SELECT ") + q(*s.c, "Teileliste") + QStringLiteral(" FROM ")
                                 + q(*s.c, "Baugruppen"))
            .toString();
    };
    ScriptedDialogs dialogs;
    button->click();
    QCOMPARE(dialogs.texts(), QStringList{AccessDeniedText});
    QCOMPARE(memo(), QStringLiteral("Teile\r\nA-2"));
    // The refused command must leave the target neither in edit mode nor with changed text in the
    // mask, besides leaving the stored memo alone.
    QVERIFY(!groups->MainDataSource()->isEditing());
    QCOMPARE(groups->MainDataSource()->text(QStringLiteral("Teileliste")), QStringLiteral("Teile\r\nA-2"));
    // With the right granted the same click writes.
    writeText(rights, QStringLiteral("[CONFIG]\nADMIN=chef\n[Konstruktion]\nTeile=111111111111111\n"
                                     "Baugruppen=111111111111111\n"));
    // The rights file is not set again, so this click succeeds only if the changed file content is
    // taken into account.
    button->click();
    // Still the one message from the first click; the second added none.
    QCOMPARE(dialogs.texts(), QStringList{AccessDeniedText});
    QCOMPARE(memo(), QStringLiteral("Teile\r\nA-2\r\nA-1"));
}

void TestLinkedMasks::conditionText_data()
{
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("where");
    QTest::newRow("one text key") << false << QStringList{"A-1"} << "Where (Nr = 'A-1')";
    // A quote inside a key is doubled, so O'Neil stays one literal. Several keys give an in list,
    // a single one a plain comparison.
    QTest::newRow("quote doubled") << false << QStringList{"O'Neil", "B"} << "Where (Nr in ('O''Neil','B'))";
    // " 2 " is trimmed and kept, while "x" and "3;DROP" are dropped whole; the latter does not
    // leave a 3 behind.
    QTest::newRow("integers") << true << QStringList{"1", " 2 ", "x", "3;DROP"} << "Where (Nr in (1,2))";
    // With no usable key the condition compares with NULL, which is never true in SQL. The mask
    // then shows no record, where a missing condition would show all of them.
    QTest::newRow("no integer at all") << true << QStringList{"1 or 1=1"} << "Where (Nr = NULL)";
}

void TestLinkedMasks::conditionText()
{
    QFETCH(bool, integer);
    QFETCH(QStringList, keys);
    QFETCH(QString, where);
    // keyCondition is static, so the text can be checked without a database or window.
    QCOMPARE(zk::masks::LinkedMasks::keyCondition(QStringLiteral("Nr"), integer, keys, QString(), false, {}), where);
}

void TestLinkedMasks::colourRule()
{
    QFETCH(QString, engine);
    LinkScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(QStringLiteral("Teile\r\nA-1\r\nA-3\r\nA-4"),
                    QStringLiteral("RuleField=Artikelnummer\nRuleExpression=[Artikelnummer] = '<Benennung>'\n"
                                   "RuleColor=clRed\nRuleArea=1\n")));
    TfrmMaske *groups = s.open(s.groupsMask, QStringLiteral("Baugruppen"));
    QVERIFY(groups);
    // The rule names a record through the source record's value.
    QVERIFY(groups->MainDataSource()->edit());
    QVERIFY(groups->MainDataSource()->setText(QStringLiteral("Benennung"), QStringLiteral("A-3")));
    QVERIFY(groups->MainDataSource()->post());
    auto *button = qobject_cast<TMaskBtn *>(groups->FindComponent(QStringLiteral("Button1")));
    QVERIFY(button);
    ScriptedDialogs dialogs;
    button->click();
    button->click();
    QCOMPARE(dialogs.texts(), QStringList());
    TfrmMaske *parts = s.masks->activeMask();
    QVERIFY(parts && parts != groups && parts->recordGridBehaviour());
    // Added with every click, the same expression replaced: one rule.
    QCOMPARE(parts->addedRules(), QStringList{"[Artikelnummer] = 'A-3'"});
    const QList<zk::masks::grid::GridRule> rules = parts->recordGridBehaviour()->rules().rules();
    QCOMPARE(rules.size(), 1);
    QCOMPARE(rules.first().field, QStringLiteral("Artikelnummer"));
    QVERIFY(rules.first().rowArea);
    QCOMPARE(rules.first().color, QColor(Qt::red));
    // The whole row of A-3 is red, the other rows keep their colour.
    auto background = [&](const QString &artikel) {
        // Asks for the colour of the Benennung column although the rule belongs to Artikelnummer,
        // so a red answer proves that the rule covers the row. The inner lambda plays the record
        // and supplies only Artikelnummer.
        return parts->recordGridBehaviour()->rules().background(QStringLiteral("Benennung"), [&](const QString &f) {
            return f.compare(QLatin1String("Artikelnummer"), Qt::CaseInsensitive) == 0 ? QVariant(artikel) : QVariant();
        });
    };
    QCOMPARE(background(QStringLiteral("A-3")), QColor(Qt::red));
    // An invalid QColor means that no rule applies and the row keeps its normal background.
    QVERIFY(!background(QStringLiteral("A-1")).isValid());
}

QTEST_MAIN(TestLinkedMasks)
#include "tst_linkedmasks.moc"
