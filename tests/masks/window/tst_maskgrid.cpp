// The record grid of a mask window over a real database: header sort with
// Ctrl and memo columns, the grid's filter, marked rows as the condition,
// group rows, footer sums, and the layout and rules kept in the user's Grid
// folder across a close, with a column added to the table in between.
#include "maskfixture.h"
#include "maskwindowhost.h"

#include "masks/data/MaskDataSet.h"
#include "masks/gridview/GroupModel.h"
#include "masks/gridview/RecordGrid.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

using namespace zk::test;
using namespace zk::masks::grid;

namespace {

// "Teile" of five parts with a memo column, in a mask with a record grid.
struct GridScene
{
    explicit GridScene(const QString &engine)
        : db(engine)
    {
        if (!db.isValid())
            return;
        c = db.connect();
        if (!c || !createParts(*c, 5) || !addMemo())
            return;
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        maskFile = writePartsMask(folders.maskFolder);
        open();
    }
    ~GridScene() { closeMask(mask); }

    bool addMemo()
    {
        const zk::db::Dialect &d = c->dialect();
        if (!c->exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT").arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(QStringLiteral("Bemerkung")))).ok)
            return false;
        // Dicke: 1, 1, 2, 2, 3 mm
        for (int k = 1; k <= 5; ++k) {
            if (!c->exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(QStringLiteral("Dicke")), d.quoteName(QStringLiteral("ZKID"))),
                         {(k + 1) / 2, k})
                     .ok)
                return false;
        }
        zk::db::RecordSet::clearColumnCache();
        return true;
    }

    void open()
    {
        mask = buildMask(*host, maskFile);
        if (mask && mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()))
            mask->nxCachedDataSet()->first();
    }

    bool ok() const { return mask && mask->nxCachedDataSet() && mask->nxCachedDataSet()->isOpen() && grid(); }
    zk::masks::gridview::RecordGrid *grid() const { return mask ? mask->recordGridBehaviour() : nullptr; }
    zk::db::RecordSet &records() const { return mask->nxCachedDataSet()->records(); }
    QList<qint64> keys() const
    {
        QList<qint64> out;
        const int k = records().fieldIndex(QStringLiteral("ZKID"));
        for (int i = 0; i < records().recordCount(); ++i)
            out << records().rowValue(i, k).toLongLong();
        return out;
    }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    QString maskFile;
    QPointer<TfrmMaske> mask;
};

} // namespace

class TestMaskGrid : public QObject
{
    Q_OBJECT
private slots:
    void headerSort_data() { addEngineRows(); }
    void headerSort();
    void filterAndFooter_data() { addEngineRows(); }
    void filterAndFooter();
    void markedRows_data() { addEngineRows(); }
    void markedRows();
    void groups_data() { addEngineRows(); }
    void groups();
    void layoutAndRulesAcrossClose_data() { addEngineRows(); }
    void layoutAndRulesAcrossClose();
};

void TestMaskGrid::headerSort()
{
    QFETCH(QString, engine);
    GridScene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    s.mask->nxCachedDataSet()->locate(4);
    QVERIFY(s.grid()->headerClick(QStringLiteral("Dicke"), false));
    QVERIFY(s.grid()->headerClick(QStringLiteral("Menge"), true));
    QVERIFY(s.grid()->headerClick(QStringLiteral("Menge"), true));
    QCOMPARE(s.records().orderLine(), QStringLiteral("ORDER BY Dicke, Menge DESC"));
    QCOMPARE(s.keys(), (QList<qint64>{2, 1, 4, 3, 5}));
    // The record shown stays the current one.
    QCOMPARE(s.mask->nxCachedDataSet()->currentKey(), std::optional<qint64>(4));
    // A memo column is not sortable.
    QVERIFY(!s.grid()->headerClick(QStringLiteral("Bemerkung"), false));
    QCOMPARE(s.records().orderLine(), QStringLiteral("ORDER BY Dicke, Menge DESC"));
    // Without Ctrl only the clicked column stays sorted.
    QVERIFY(s.grid()->headerClick(QStringLiteral("Menge"), false));
    QCOMPARE(s.records().orderLine(), QStringLiteral("ORDER BY Menge"));
    QVERIFY(s.grid()->resetSort());
    QCOMPARE(s.records().orderLine(), QString());
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestMaskGrid::filterAndFooter()
{
    QFETCH(QString, engine);
    GridScene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    const auto value = parseFilterText(zk::db::ColumnKind::Decimal, QStringLiteral("1,5"));
    QVERIFY(value);
    QVERIFY(s.grid()->setFilter({{QStringLiteral("Dicke"), zk::db::ColumnKind::Decimal, FilterOp::Greater, *value}}));
    QCOMPARE(s.keys(), (QList<qint64>{3, 4, 5}));
    s.grid()->setSummary(QStringLiteral("Menge"), Summary::Sum);
    s.grid()->setFooterVisible(true);
    QVERIFY(s.grid()->footerTexts().contains(QStringLiteral("Summe: 12")));
    // Hiding the filter row switches the filter off.
    s.grid()->setFilterRowVisible(true);
    s.grid()->setFilterRowVisible(false);
    QCOMPARE(s.records().recordCount(), 5);
    QVERIFY(s.grid()->footerTexts().contains(QStringLiteral("Summe: 15")));
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestMaskGrid::markedRows()
{
    QFETCH(QString, engine);
    GridScene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QVERIFY(s.grid()->headerClick(QStringLiteral("Menge"), false));
    // Nothing marked: nothing happens.
    s.mask->recordGrid()->clearSelection();
    QVERIFY(!s.mask->MarkierteSelektierenClick());
    QCOMPARE(s.records().recordCount(), 5);
    // Rows of the keys 4 and 2, marked in that order.
    QItemSelectionModel *sel = s.mask->recordGrid()->selectionModel();
    sel->select(s.mask->recordGrid()->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(s.mask->recordGrid()->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(s.grid()->markedKeys(), (QList<qint64>{4, 2}));
    QVERIFY(s.mask->MarkierteSelektierenClick());
    QCOMPARE(s.mask->queryLine(1), QStringLiteral("Where ZKID in (4,2)"));
    QCOMPARE(s.records().orderLine(), QString());
    QCOMPARE(s.mask->search().SQLFelder, QStringLiteral("ZKID;"));
    QVERIFY(s.mask->search().SQLActive);
    QList<qint64> got = s.keys();
    std::sort(got.begin(), got.end());
    QCOMPARE(got, (QList<qint64>{2, 4}));
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestMaskGrid::groups()
{
    QFETCH(QString, engine);
    GridScene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    s.grid()->groupBy(QStringLiteral("Dicke"));
    zk::masks::gridview::GroupModel *m = s.grid()->groupModel();
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->groupCount(m->index(0, 0)), 2);
    QCOMPARE(m->groupCount(m->index(2, 0)), 1);
    QVERIFY(m->index(0, 0).data().toString().contains(QStringLiteral("(2)")));
    // A group's rows are read when it opens.
    const QModelIndex second = m->index(1, 0);
    QCOMPARE(m->rowCount(second), 0);
    QVERIFY(m->canFetchMore(second));
    m->fetchMore(second);
    QCOMPARE(m->rowCount(second), 2);
    QList<qint64> keys{*m->keyOf(m->index(0, 0, second)), *m->keyOf(m->index(1, 0, second))};
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, (QList<qint64>{3, 4}));
    // The groups follow the grid's filter.
    QVERIFY(s.grid()->setFilter({{QStringLiteral("Menge"), zk::db::ColumnKind::Integer, FilterOp::GreaterEqual, qint64(4)}}));
    QCOMPARE(m->rowCount(), 2);
    s.grid()->ungroup();
    QCOMPARE(m->rowCount(), 0);
}

void TestMaskGrid::layoutAndRulesAcrossClose()
{
    QFETCH(QString, engine);
    GridScene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QVERIFY(s.grid()->headerClick(QStringLiteral("Menge"), false));
    QVERIFY(s.grid()->headerClick(QStringLiteral("Menge"), false));
    s.grid()->hideColumn(QStringLiteral("Zeichnungsnummer"));
    s.grid()->setSummary(QStringLiteral("Menge"), Summary::Max);
    s.grid()->setFooterVisible(true);
    s.mask->AddConditionalRule(QStringLiteral("Menge"), QStringLiteral("[Menge] > 3"), true, Qt::red);
    closeMask(s.mask);
    const QString grid = s.folders.userFolder + QStringLiteral("Grid/");
    QVERIFY(QFileInfo::exists(grid + QStringLiteral("Teile.ini")));
    QVERIFY(QFileInfo::exists(grid + QStringLiteral("Teile.rule")));

    // A column added to the table since then still appears.
    const zk::db::Dialect &d = s.c->dialect();
    QVERIFY(s.c->exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 VARCHAR(10)").arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(QStringLiteral("Farbe")))).ok);
    zk::db::RecordSet::clearColumnCache();
    s.open();
    QVERIFY(s.ok());
    // The server gives the field names in lower case.
    QCOMPARE(s.records().orderLine().toLower(), QStringLiteral("order by menge desc"));
    QTableView *view = s.mask->recordGrid();
    const int farbe = s.records().fieldIndex(QStringLiteral("Farbe"));
    QVERIFY(farbe >= 0);
    QVERIFY(!view->isColumnHidden(farbe));
    QVERIFY(view->isColumnHidden(s.records().fieldIndex(QStringLiteral("Zeichnungsnummer"))));
    QVERIFY(s.grid()->footerVisible());
    QVERIFY(s.grid()->footerTexts().contains(QStringLiteral("Max: 5")));
    QCOMPARE(s.grid()->rules().rules().size(), 1);
    // The rule colours the rows it holds for.
    const QModelIndex first = view->model()->index(0, 0); // Menge 5
    const QModelIndex last = view->model()->index(4, 0);  // Menge 1
    QCOMPARE(first.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!last.data(Qt::BackgroundRole).isValid());
    QCOMPARE(dialogs.texts(), QStringList());
}

QTEST_MAIN(TestMaskGrid)
#include "tst_maskgrid.moc"
