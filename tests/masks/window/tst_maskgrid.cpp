// The record grid of a mask window over a real database: header sort with
// Ctrl and memo columns, the grid's filter, marked rows as the condition,
// group rows, footer sums, and the layout and rules kept in the user's Grid
// folder across a close, with a column added to the table in between.
#include "maskfixture.h"
#include "maskwindowhost.h"

#include "masks/controls/LookupListField.h"
#include "masks/data/MaskDataSet.h"
#include "masks/gridview/DetailGrid.h"
#include "masks/gridview/DetailGridView.h"
#include "masks/gridview/GroupModel.h"
#include "masks/gridview/PickListPopup.h"
#include "masks/gridview/RecordGrid.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "platform/db/SelectionReader.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QTableView>
#include <QTest>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTimeEdit>

#include <tuple>

using namespace zk::test;
using namespace zk::masks::grid;

namespace {

// "Teile" of five parts with a memo column, in a mask with a record grid.
struct GridScene
{
    // `extra`: more sections of the mask file; `prepare` makes more tables.
    explicit GridScene(const QString &engine, const QString &extra = {},
                       const std::function<bool(zk::db::Connection &)> &prepare = {})
        : db(engine)
    {
        if (!db.isValid())
            return;
        c = db.connect();
        if (!c || !createParts(*c, 5) || !addMemo() || (prepare && !prepare(*c)))
            return;
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        maskFile = writePartsMask(folders.maskFolder);
        if (!extra.isEmpty())
            writeText(maskFile, readText(maskFile) + extra);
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
    void filterRowCells_data() { addEngineRows(); }
    void filterRowCells();
    void groupByBoxAndColumnChooser_data() { addEngineRows(); }
    void groupByBoxAndColumnChooser();
    void markedRows_data() { addEngineRows(); }
    void markedRows();
    void groups_data() { addEngineRows(); }
    void groups();
    void reconnectKeepsGrid_data() { addEngineRows(); }
    void reconnectKeepsGrid();
    void layoutAndRulesAcrossClose_data() { addEngineRows(); }
    void layoutAndRulesAcrossClose();
    void detailGridFollowsMaster_data() { addEngineRows(); }
    void detailGridFollowsMaster();
    void detailGridFilter_data() { addEngineRows(); }
    void detailGridFilter();
    void detailGridNavigatorRowsAndLook_data() { addEngineRows(); }
    void detailGridNavigatorRowsAndLook();
    void treeListMovesNodes_data() { addEngineRows(); }
    void treeListMovesNodes();
    void pickListChoice_data() { addEngineRows(); }
    void pickListChoice();
    void popupCopyBack_data() { addEngineRows(); }
    void popupCopyBack();
    void popupSortLineSharedGrid_data() { addEngineRows(); }
    void popupSortLineSharedGrid();
    void pickListGroupsEditingLook_data() { addEngineRows(); }
    void pickListGroupsEditingLook();
    void pickListLayoutKept_data() { addEngineRows(); }
    void pickListLayoutKept();
    void detailColumnKinds_data() { addEngineRows(); }
    void detailColumnKinds();
    void detailFooterSummaries_data() { addEngineRows(); }
    void detailFooterSummaries();
};

namespace {

bool insertRows(zk::db::Connection &c, const QString &table, const QStringList &fields, const QList<QVariantList> &rows)
{
    const zk::db::Dialect &d = c.dialect();
    QStringList names;
    for (const QString &f : fields)
        names << d.quoteName(f);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(d.quoteName(table), names.join(u','), QStringList(fields.size(), QStringLiteral("?")).join(u','));
    for (const QVariantList &r : rows) {
        if (!c.exec(sql, r).ok)
            return false;
    }
    return true;
}

// The drop-down that popup lookup fields over `table` share.
zk::masks::gridview::PickListPopup *lookupPopupOf(TfrmMaske *mask, const QString &table)
{
    auto *grid = qobject_cast<QWidget *>(mask->FindComponent(QStringLiteral("DBGrid_") + table));
    return grid ? qobject_cast<zk::masks::gridview::PickListPopup *>(grid->parentWidget()) : nullptr;
}

zk::masks::LookupListField *lookupField(TfrmMaske *mask, int n)
{
    return qobject_cast<zk::masks::LookupListField *>(mask->FindComponent(QStringLiteral("LFeld") + QString::number(n)));
}

} // namespace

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

void TestMaskGrid::filterRowCells()
{
    QFETCH(QString, engine);
    GridScene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    s.grid()->setFilterRowVisible(true);
    QVERIFY(s.grid()->filterRowVisible());
    QLineEdit *dicke = s.grid()->filterCell(QStringLiteral("Dicke"));
    QVERIFY(dicke);
    // The header grows by the row of cells.
    QVERIFY(s.mask->recordGrid()->horizontalHeader()->sizeHint().height() > dicke->height());
    QVERIFY(s.grid()->typeFilter(QStringLiteral("Dicke"), QStringLiteral(">1,5")));
    QCOMPARE(s.keys(), (QList<qint64>{3, 4, 5}));
    // Two cells narrow the rows together.
    QVERIFY(s.grid()->typeFilter(QStringLiteral("Menge"), QStringLiteral("<=4")));
    QCOMPARE(s.grid()->filter().size(), 2);
    QCOMPARE(s.keys(), (QList<qint64>{3, 4}));
    // A cell that holds no value of its column is marked and names the field;
    // the filter stays as it was.
    QVERIFY(!s.grid()->typeFilter(QStringLiteral("Menge"), QStringLiteral("vier")));
    QVERIFY(s.grid()->filterCell(QStringLiteral("Menge"))->toolTip().contains(QStringLiteral("Menge"), Qt::CaseInsensitive));
    QCOMPARE(s.keys(), (QList<qint64>{3, 4}));
    // "=" alone is "empty": no part is without a thickness.
    QVERIFY(s.grid()->typeFilter(QStringLiteral("Menge"), QString()));
    QVERIFY(s.grid()->typeFilter(QStringLiteral("Dicke"), QStringLiteral("=")));
    QCOMPARE(s.records().recordCount(), 0);
    QVERIFY(s.grid()->typeFilter(QStringLiteral("Dicke"), QString()));
    QCOMPARE(s.records().recordCount(), 5);
    // A filter set another way shows in its cell.
    QVERIFY(s.grid()->setFilter({{QStringLiteral("Dicke"), zk::db::ColumnKind::Decimal, FilterOp::LessEqual, 2.0}}));
    QCOMPARE(dicke->text(), QStringLiteral("<=2"));
    s.grid()->setFilterRowVisible(false);
    QVERIFY(dicke->isHidden());
    QCOMPARE(s.records().recordCount(), 5);
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestMaskGrid::groupByBoxAndColumnChooser()
{
    QFETCH(QString, engine);
    GridScene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    s.mask->resize(900, 700);
    s.mask->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.mask));
    QTableView *view = s.mask->recordGrid();
    QVERIFY(view->horizontalHeader()->isVisible());
    QWidget *box = s.mask->findChild<QWidget *>(QStringLiteral("GroupByBox"));
    QVERIFY(box);
    QVERIFY(box->isHidden());
    // A header dragged above the grid brings the box; dropped on it, the grid
    // groups by that column and the column keeps its place.
    QHeaderView *header = view->horizontalHeader();
    const int dicke = s.records().fieldIndex(QStringLiteral("Dicke"));
    const int visual = header->visualIndex(dicke);
    const QPoint start(header->sectionViewportPosition(dicke) + 5, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, start);
    QMouseEvent up(QEvent::MouseMove, QPointF(start.x(), -5), header->viewport()->mapToGlobal(QPointF(start.x(), -5)),
                   Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(header->viewport(), &up);
    QVERIFY(box->isVisible());
    const QPoint onBox = header->viewport()->mapFromGlobal(box->mapToGlobal(box->rect().center()));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, onBox);
    QTRY_COMPARE(s.grid()->groupFields().size(), 1);
    QCOMPARE(s.grid()->groupFields().first().toLower(), QStringLiteral("dicke"));
    QCOMPARE(header->visualIndex(dicke), visual);
    QCOMPARE(s.grid()->groupModel()->rowCount(), 3);
    // The group's button in the box takes the grouping away again, and the box goes.
    auto *button = box->findChild<QToolButton *>();
    QVERIFY(button);
    button->click();
    QTRY_VERIFY(s.grid()->groupFields().isEmpty());
    QVERIFY(box->isHidden());
    // The column chooser lists every column; unticking one hides it.
    s.grid()->showColumnChooser();
    QDialog *chooser = s.grid()->columnChooser();
    QVERIFY(chooser && chooser->isVisible());
    auto *list = chooser->findChild<QListWidget *>(QStringLiteral("ColumnChooserList"));
    QCOMPARE(list->count(), s.records().fieldCount());
    const int menge = s.records().fieldIndex(QStringLiteral("Menge"));
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toInt() == menge)
            list->item(i)->setCheckState(Qt::Unchecked);
    }
    QVERIFY(view->isColumnHidden(menge));
    QVERIFY(!s.grid()->visibleColumns().contains(QStringLiteral("Menge"), Qt::CaseInsensitive));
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
    // The group rows stand in a column of their own with no field's caption
    // above them, and their text runs across the row; a data row shows each
    // field under that field's caption, the grouped field only in its group row.
    auto *view = s.mask->findChild<QTreeView *>(QStringLiteral("GroupView"));
    QVERIFY(view && view->isVisible());
    QCOMPARE(view->header()->logicalIndex(0), 0);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString());
    QVERIFY(view->isFirstColumnSpanned(0, {}));
    QVERIFY(!view->isFirstColumnSpanned(0, second));
    const int menge = s.records().fieldIndex(QStringLiteral("Menge"));
    const int dicke = s.records().fieldIndex(QStringLiteral("Dicke"));
    const int mengeColumn = zk::masks::gridview::GroupModel::columnOfField(menge);
    QCOMPARE(m->headerData(mengeColumn, Qt::Horizontal).toString(), s.records().field(menge).displayLabel.isEmpty()
                 ? s.records().field(menge).name : s.records().field(menge).displayLabel);
    QVERIFY(s.records().locate(*m->keyOf(m->index(0, 0, second))));
    QCOMPARE(m->index(0, mengeColumn, second).data().toString(), s.records().value(QStringLiteral("Menge")).toString());
    QCOMPARE(m->index(0, 0, second).data().toString(), QString());
    QVERIFY(view->isColumnHidden(zk::masks::gridview::GroupModel::columnOfField(dicke)));
    QVERIFY(!view->isColumnHidden(mengeColumn));
    // The groups follow the grid's filter.
    QVERIFY(s.grid()->setFilter({{QStringLiteral("Menge"), zk::db::ColumnKind::Integer, FilterOp::GreaterEqual, qint64(4)}}));
    QCOMPARE(m->rowCount(), 2);
    s.grid()->ungroup();
    QCOMPARE(m->rowCount(), 0);
}

// A reconnect makes the mask's dataset anew on the new connection: the grid
// keeps its sort marks, reads through a reader of the new connection, and
// its group rows follow the new rows.
void TestMaskGrid::reconnectKeepsGrid()
{
    QFETCH(QString, engine);
    GridScene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    QVERIFY(s.grid()->headerClick(QStringLiteral("Menge"), false));
    s.grid()->groupBy(QStringLiteral("Dicke"));
    std::unique_ptr<zk::db::Connection> second = s.db.connect();
    QVERIFY(second);
    s.host->db = second.get();
    s.mask->reopenQuery();
    QCOMPARE(&s.records().connection(), second.get());
    QVERIFY(s.records().isOpen());
    QVERIFY(s.records().reader());
    QVERIFY(s.records().reader()->reads() > 0);
    QTableView *view = s.mask->recordGrid();
    const int menge = s.records().fieldIndex(QStringLiteral("Menge"));
    QVERIFY(view->model()->headerData(menge, Qt::Horizontal).toString().endsWith(QStringLiteral("▲")));
    QCOMPARE(s.grid()->groupModel()->rowCount(), 3);
    // The grid's rows are the new dataset's.
    QCOMPARE(view->model()->rowCount(), 5);
    closeMask(s.mask);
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

// Order lines of a part: the detail grid shows the rows of the record shown
// and a new row takes the [onPOST] defaults only in its empty fields.
void TestMaskGrid::detailGridFollowsMaster()
{
    QFETCH(QString, engine);
    GridScene s(engine, QStringLiteral("[DBBrowser_1]\nDataBase=Positionen\nLeft=0\nTop=400\nWidth=500\nHeight=100\n"),
                [](zk::db::Connection &c) {
                    return c.createTable(QStringLiteral("Positionen"),
                                         {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"), col("Pos", "INTEGER"),
                                          col("Menge", "INTEGER"), col("Bearbeiter", "SHORTSTRING(20)")})
                        && insertRows(c, QStringLiteral("Positionen"), {"Artikelnummer", "Pos", "Menge"},
                                      {{"A-1", 20, 2}, {"A-1", 10, 3}, {"A-2", 10, 7}});
                });
    writeText(s.folders.databaseFolder + QStringLiteral("Positionen.ini"),
              QStringLiteral("[DB]\nIndex=Artikelnummer\nSorted=Pos\nNotShow=ZKID\n[Browser]\nTitel<Pos>=Position\n"
                             "[onPOST]\nMenge=1\nBearbeiter=fest\n"));
    closeMask(s.mask);
    // The first close kept the columns as built without settings; a stored
    // layout would win over NotShow.
    QVERIFY(QFile::remove(s.folders.userFolder + QStringLiteral("Grid/DB_Positionen.ini")));
    s.open();
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    auto *grid = qobject_cast<QTableView *>(s.mask->FindComponent(QStringLiteral("DBGrid_Positionen1")));
    QVERIFY(grid);
    QVERIFY(s.mask->FindComponent(QStringLiteral("Query_Positionen")));
    QAbstractItemModel *m = grid->model();
    const auto column = [m](const QString &caption) {
        for (int i = 0; i < m->columnCount(); ++i) {
            if (m->headerData(i, Qt::Horizontal).toString().compare(caption, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    const int pos = column(QStringLiteral("Position"));
    QVERIFY(pos >= 0);
    QVERIFY(grid->isColumnHidden(column(QStringLiteral("ZKID"))));
    s.mask->nxCachedDataSet()->locate(1);
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->index(0, pos).data().toString(), QStringLiteral("10"));
    // The rows of each record are read beside the window.
    zk::db::SelectionReader *reader = qobject_cast<zk::masks::gridview::DetailGridModel *>(m)->query()->records().reader();
    QVERIFY(reader);
    const int reads = reader->reads();
    s.mask->nxCachedDataSet()->locate(2);
    QCOMPARE(m->rowCount(), 1);
    QVERIFY(reader->reads() > reads);
    s.mask->nxCachedDataSet()->locate(3); // none
    QCOMPARE(m->rowCount(), 0);

    // A cell typed into is posted at once; a new row gets the defaults.
    s.mask->nxCachedDataSet()->locate(2);
    const int menge = column(QStringLiteral("Menge"));
    QVERIFY(m->setData(m->index(0, menge), QStringLiteral("9")));
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 3").arg(s.c->dialect().quoteName("Menge"), s.c->dialect().quoteName("Positionen"), s.c->dialect().quoteName("ZKID"))).toInt(), 9);
    auto *model = qobject_cast<zk::masks::gridview::DetailGridModel *>(m);
    QVERIFY(model);
    QVERIFY(model->appendRow() >= 0);
    QCOMPARE(m->rowCount(), 2);
    const QString q = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %5 IS NULL")
                          .arg(s.c->dialect().quoteName("Menge"), s.c->dialect().quoteName("Bearbeiter"),
                               s.c->dialect().quoteName("Positionen"), s.c->dialect().quoteName("Artikelnummer"),
                               s.c->dialect().quoteName("Pos"));
    const zk::db::Result added = s.c->exec(q, {QStringLiteral("A-2")});
    QVERIFY(added.ok);
    QCOMPARE(added.rows.size(), 1);
    QCOMPARE(added.value(0, 0).toInt(), 1);
    QCOMPARE(added.value(0, 1).toString(), QStringLiteral("fest"));
    // A field that holds a value keeps it when the row is posted again.
    QVERIFY(m->setData(m->index(0, menge), QStringLiteral("4")));
    QCOMPARE(m->index(0, menge).data().toString(), QStringLiteral("4"));

    // The grid's columns are kept per detail table across a close.
    grid->setColumnHidden(menge, true);
    grid->setColumnWidth(pos, 77);
    closeMask(s.mask);
    QVERIFY(QFileInfo::exists(s.folders.userFolder + QStringLiteral("Grid/DB_Positionen.ini")));
    s.open();
    QVERIFY(s.ok());
    grid = qobject_cast<QTableView *>(s.mask->FindComponent(QStringLiteral("DBGrid_Positionen1")));
    QVERIFY(grid);
    QVERIFY(grid->isColumnHidden(menge));
    QCOMPARE(grid->columnWidth(pos), 77);
    QCOMPARE(dialogs.texts(), QStringList());
}

// The detail grid's filter row narrows the rows of the master's record, as
// bound values, stays on them when the master moves, refuses a cell that is
// no value of its column, and is kept in the table's layout across a close.
void TestMaskGrid::detailGridFilter()
{
    QFETCH(QString, engine);
    GridScene s(engine, QStringLiteral("[DBBrowser_1]\nDataBase=Positionen\nLeft=0\nTop=400\nWidth=500\nHeight=100\n"),
                [](zk::db::Connection &c) {
                    return c.createTable(QStringLiteral("Positionen"),
                                         {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"), col("Pos", "INTEGER"),
                                          col("Menge", "INTEGER"), col("Bearbeiter", "SHORTSTRING(20)")})
                        && insertRows(c, QStringLiteral("Positionen"), {"Artikelnummer", "Pos", "Menge", "Bearbeiter"},
                                      {{"A-1", 10, 2, "Meier"}, {"A-1", 20, 3, "Müller"}, {"A-1", 30, 8, "Schulz"},
                                       {"A-2", 10, 7, "Maier"}, {"A-2", 20, 1, "Meier"}});
                });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    writeText(s.folders.databaseFolder + QStringLiteral("Positionen.ini"), QStringLiteral("[DB]\nIndex=Artikelnummer\nSorted=Pos\n"));
    closeMask(s.mask);
    s.open();
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    const auto gridOf = [&s] {
        return qobject_cast<zk::masks::gridview::DetailGridView *>(s.mask->FindComponent(QStringLiteral("DBGrid_Positionen1")));
    };
    auto *grid = gridOf();
    QVERIFY(grid);
    const auto positions = [&grid] {
        QList<int> out;
        const int pos = grid->detailModel()->query()->records().fieldIndex(QStringLiteral("Pos"));
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, pos).data().toInt();
        return out;
    };
    s.mask->nxCachedDataSet()->locate(1);
    QCOMPARE(positions(), (QList<int>{10, 20, 30}));
    QVERIFY(!grid->filterRowVisible());
    // "Filtern" in the header's menu shows the cells.
    QAction *filtern = grid->headerMenu()->findChild<QAction *>(QStringLiteral("Filtern"));
    QVERIFY(filtern);
    filtern->trigger();
    QVERIFY(grid->filterRowVisible());
    QVERIFY(grid->filterCell(QStringLiteral("Menge")));
    QVERIFY(grid->typeFilter(QStringLiteral("Menge"), QStringLiteral(">=3")));
    QCOMPARE(positions(), (QList<int>{20, 30}));
    // Text without an operator: begins with, whatever the case; two cells together.
    QVERIFY(grid->typeFilter(QStringLiteral("Bearbeiter"), QStringLiteral("m")));
    QCOMPARE(positions(), (QList<int>{20}));
    // The filter stays when the master moves.
    s.mask->nxCachedDataSet()->locate(2);
    QCOMPARE(positions(), (QList<int>{10}));
    // A text is a value, never part of the statement.
    QVERIFY(grid->typeFilter(QStringLiteral("Bearbeiter"), QStringLiteral("x' OR '1'='1")));
    QCOMPARE(positions(), QList<int>());
    QVERIFY(grid->typeFilter(QStringLiteral("Bearbeiter"), QString()));
    QCOMPARE(positions(), (QList<int>{10}));
    // "<>" alone: not empty, "=" alone: empty.
    QVERIFY(grid->typeFilter(QStringLiteral("Bearbeiter"), QStringLiteral("=")));
    QCOMPARE(positions(), QList<int>());
    QVERIFY(grid->typeFilter(QStringLiteral("Bearbeiter"), QStringLiteral("<>")));
    QCOMPARE(positions(), (QList<int>{10}));
    // A cell that is no value of its column turns red, names the field, and
    // the filter stays as it was.
    QVERIFY(!grid->typeFilter(QStringLiteral("Menge"), QStringLiteral("viele")));
    QLineEdit *menge = grid->filterCell(QStringLiteral("Menge"));
    QVERIFY(menge->toolTip().contains(QStringLiteral("Menge"), Qt::CaseInsensitive));
    QVERIFY(menge->styleSheet().contains(QStringLiteral("#ffd0d0")));
    QCOMPARE(grid->filter().size(), 2);
    QCOMPARE(positions(), (QList<int>{10}));
    s.mask->nxCachedDataSet()->locate(1);
    QCOMPARE(positions(), (QList<int>{20, 30}));
    QVERIFY(grid->typeFilter(QStringLiteral("Menge"), QStringLiteral(">=3")));
    QVERIFY(!menge->styleSheet().contains(QStringLiteral("#ffd0d0")));

    // The filter and its row are kept in the table's layout across a close.
    closeMask(s.mask);
    const GridLayout kept = loadLayout(s.folders.userFolder + QStringLiteral("Grid/DB_Positionen.ini"), QStringLiteral("Positionen"));
    QVERIFY(kept.filterRow);
    QCOMPARE(kept.filter.size(), 2);
    s.open();
    QVERIFY(s.ok());
    grid = gridOf();
    QVERIFY(grid);
    QVERIFY(grid->filterRowVisible());
    QCOMPARE(grid->filter().size(), 2);
    QCOMPARE(grid->filterCell(QStringLiteral("Menge"))->text(), QStringLiteral(">=3"));
    s.mask->nxCachedDataSet()->locate(1);
    QCOMPARE(positions(), (QList<int>{20, 30}));
    s.mask->nxCachedDataSet()->locate(2);
    QCOMPARE(positions(), (QList<int>{10}));
    // Hiding the row switches the filter off.
    grid->setFilterRowVisible(false);
    QVERIFY(grid->filter().isEmpty());
    QCOMPARE(positions(), (QList<int>{10, 20}));
    QCOMPARE(dialogs.texts(), QStringList());
}

// The navigator walks the detail rows with its record panel, adds a row
// and deletes one only after the question; the new-item row adds a record
// from the value typed; the footer counts; fonts come from the section,
// else the table's settings file. A read-only grid has neither navigator nor
// new-item row.
void TestMaskGrid::detailGridNavigatorRowsAndLook()
{
    QFETCH(QString, engine);
    GridScene s(engine,
                QStringLiteral("[DBBrowser_1]\nDataBase=Positionen\nLeft=0\nTop=300\nWidth=500\nHeight=160\nHFStyle=B\nFSize=11\n"
                               "[DBBrowser_2]\nDataBase=Positionen\nReadOnly=1\nLeft=0\nTop=470\nWidth=500\nHeight=100\n"),
                [](zk::db::Connection &c) {
                    return c.createTable(QStringLiteral("Positionen"), {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                                                        col("Pos", "INTEGER"), col("Menge", "INTEGER")})
                        && insertRows(c, QStringLiteral("Positionen"), {"Artikelnummer", "Pos", "Menge"}, {{"A-1", 10, 3}, {"A-1", 20, 2}});
                });
    writeText(s.folders.databaseFolder + QStringLiteral("Positionen.ini"),
              QStringLiteral("[DB]\nIndex=Artikelnummer\nSorted=Pos\nKopfzeile=1\nFussZeile=1\nFName=Courier New\n"
                             "[Browser]\nTyp<Menge>=16\nWert<Menge>=5;10;25\n[onPOST]\nMenge=1\n"));
    closeMask(s.mask);
    s.open();
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    auto *grid = qobject_cast<zk::masks::gridview::DetailGridView *>(s.mask->FindComponent(QStringLiteral("DBGrid_Positionen1")));
    auto *readOnly = qobject_cast<zk::masks::gridview::DetailGridView *>(s.mask->FindComponent(QStringLiteral("DBGrid_Positionen2")));
    QVERIFY(grid && readOnly);
    QCOMPARE(grid->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(grid->font().pointSize(), 11);
    QVERIFY(grid->horizontalHeader()->font().bold());
    QCOMPARE(grid->palette().color(QPalette::AlternateBase), QColor(0xF2, 0xF2, 0xF2));
    QVERIFY(grid->navigatorVisible() && !readOnly->navigatorVisible());
    zk::masks::gridview::DetailGridModel *m = grid->detailModel();
    QVERIFY(m->hasNewItemRow() && !readOnly->detailModel()->hasNewItemRow());
    QCOMPARE(m->headerData(0, Qt::Vertical).toString(), QStringLiteral("*"));
    s.mask->nxCachedDataSet()->locate(1);
    QCOMPARE(m->rowCount(), 3);

    // The navigator and its record panel.
    const int pos = m->query()->records().fieldIndex(QStringLiteral("Pos"));
    grid->navigatorButton(QStringLiteral("First"))->click();
    QCOMPARE(grid->recordPanelText(), QStringLiteral("1 von 2"));
    QCOMPARE(m->index(grid->currentIndex().row(), pos).data().toString(), QStringLiteral("10"));
    QVERIFY(!grid->navigatorButton(QStringLiteral("Prior"))->isEnabled());
    grid->navigatorButton(QStringLiteral("Next"))->click();
    QCOMPARE(grid->recordPanelText(), QStringLiteral("2 von 2"));
    QVERIFY(!grid->navigatorButton(QStringLiteral("Next"))->isEnabled());
    QCOMPARE(grid->footerTexts(), QStringList{QStringLiteral("Anzahl: 2")});
    // The sorted field's column carries the sort mark.
    QVERIFY(grid->horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), pos);
    // Typing searches the column; Enter opens the cell's editor.
    grid->setCurrentIndex(m->index(m->viewRow(1), pos));
    QTest::keyClicks(grid, QStringLiteral("1"));
    QCOMPARE(grid->currentIndex().row(), m->viewRow(0));
    QVERIFY(!grid->indexWidget(grid->currentIndex()));
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(grid->indexWidget(grid->currentIndex()));
    grid->cancelRecord();
    QVERIFY(!grid->indexWidget(grid->currentIndex()));
    grid->navigatorButton(QStringLiteral("Last"))->click();

    // Insert posts a row with the defaults; the panel counts it.
    grid->navigatorButton(QStringLiteral("Insert"))->click();
    QCOMPARE(grid->recordPanelText().section(u' ', 1), QStringLiteral("von 3"));
    QVERIFY(m->index(grid->currentIndex().row(), pos).data().toString().isEmpty());
    // The new record's first cell has the focus.
    QCOMPARE(grid->currentIndex().column(), grid->horizontalHeader()->logicalIndex(0));
    const zk::db::Dialect &d = s.c->dialect();
    const QString count = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 'A-1'").arg(d.quoteName("Positionen"), d.quoteName("Artikelnummer"));
    QCOMPARE(dbValue(*s.c, count).toInt(), 3);
    QCOMPARE(grid->footerTexts(), QStringList{QStringLiteral("Anzahl: 3")});

    // Delete asks; No keeps the row, Yes deletes it.
    dialogs.answer(zk::ui::Button::No);
    grid->navigatorButton(QStringLiteral("Delete"))->click();
    QCOMPARE(dbValue(*s.c, count).toInt(), 3);
    dialogs.answer(zk::ui::Button::Yes);
    grid->navigatorButton(QStringLiteral("Delete"))->click();
    QCOMPARE(dbValue(*s.c, count).toInt(), 2);
    QCOMPARE(grid->recordPanelText().section(u' ', 1), QStringLiteral("von 2"));

    // A value typed into the new-item row adds a record with the defaults;
    // a wrong value adds none and names the field.
    QVERIFY(m->setData(m->index(0, pos), QStringLiteral("30")));
    QCOMPARE(dbValue(*s.c, count).toInt(), 3);
    const zk::db::Result added = s.c->exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 30")
                                               .arg(d.quoteName("Menge"), d.quoteName("Positionen"), d.quoteName("Pos")));
    QVERIFY(added.ok && added.rows.size() == 1);
    QCOMPARE(added.value(0, 0).toInt(), 1);
    QCOMPARE(m->rowCount(), 4);
    // A combo-box column's editor offers the items of Wert<F>; its choice is posted.
    const int menge = m->query()->records().fieldIndex(QStringLiteral("Menge"));
    QCOMPARE(grid->comboItems(menge), (QStringList{QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("25")}));
    const QModelIndex cell = m->index(1, menge);
    QWidget *editor = grid->itemDelegate()->createEditor(grid->viewport(), QStyleOptionViewItem(), cell);
    auto *combo = qobject_cast<QComboBox *>(editor);
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    combo->setCurrentText(QStringLiteral("25"));
    grid->itemDelegate()->setModelData(combo, m, cell);
    delete editor;
    QCOMPARE(m->index(1, menge).data().toString(), QStringLiteral("25"));
    QVERIFY(!m->setData(m->index(0, pos), QStringLiteral("drei")));
    QCOMPARE(dbValue(*s.c, count).toInt(), 3);
    QVERIFY(dialogs.texts().join(u'\n').contains(QStringLiteral("\"drei\" ist kein gültiger Wert für das Feld Pos"), Qt::CaseInsensitive));
}

// The parts of an assembly as a tree: a node dragged under another one is
// moved in the database; under its own descendant it is refused.
void TestMaskGrid::treeListMovesNodes()
{
    QFETCH(QString, engine);
    GridScene s(engine, QStringLiteral("[DBTreeList_1]\nName=Baugruppe\nDBIndex=Artikelnummer\nDB=Stueckliste\nDragDrop=1\n"
                                       "Felder=Teil;Menge;Fehlt\nLeft=0\nTop=400\nWidth=300\nHeight=200\n"),
                [](zk::db::Connection &c) {
                    // 1 top, 2 and 3 under 1, 4 under 2; A-2: 5.
                    return c.createTable(QStringLiteral("Stueckliste"),
                                         {col("ZKID", "AUTOINC"), col("ZKParent", "INTEGER"), col("Artikelnummer", "SHORTSTRING(30)"),
                                          col("Teil", "SHORTSTRING(30)"), col("Menge", "INTEGER")})
                        && insertRows(c, QStringLiteral("Stueckliste"), {"ZKParent", "Artikelnummer", "Teil", "Menge"},
                                      {{QVariant(), "A-1", "B-1", 1}, {1, "A-1", "B-2", 2}, {1, "A-1", "B-3", 3},
                                       {2, "A-1", "B-4", 4}, {QVariant(), "A-2", "B-5", 5}});
                });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    s.mask->nxCachedDataSet()->locate(1);
    auto *model = qobject_cast<zk::masks::gridview::TreeListModel *>(s.mask->FindComponent(QStringLiteral("Query_Baugruppe")));
    QVERIFY(model);
    // A field the table lacks gets no column.
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->rowCount(model->indexOfKey(1)), 2);
    const auto parentOf = [&s](int key) {
        return dbValue(*s.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(s.c->dialect().quoteName("ZKParent"),
                                                                                    s.c->dialect().quoteName("Stueckliste"),
                                                                                    s.c->dialect().quoteName("ZKID")),
                       {key});
    };
    QVERIFY(model->moveNode(3, 2));
    QCOMPARE(parentOf(3).toInt(), 2);
    QCOMPARE(model->rowCount(model->indexOfKey(2)), 2);
    QVERIFY(!model->moveNode(1, 4));
    QVERIFY(parentOf(1).isNull());
    QCOMPARE(dialogs.texts().size(), 1);
    // The tree follows the mask's record, read beside the window.
    zk::db::SelectionReader *reader = s.mask->selectionReader();
    QVERIFY(reader);
    const int reads = reader->reads();
    s.mask->nxCachedDataSet()->locate(2);
    QCOMPARE(model->rowCount(), 1);
    QVERIFY(reader->reads() > reads);
    QVERIFY(model->indexOfKey(5).isValid());
    // A column's width is written at once and stays over another record and
    // over the next build of the mask.
    auto *tree = qobject_cast<QTreeView *>(model->QObject::parent());
    QVERIFY(tree);
    tree->header()->resizeSection(0, 123);
    const QString layoutFile = s.folders.userFolder + QStringLiteral("Grid/TreeDB_Cached_Baugruppe.ini");
    QVERIFY(QFileInfo::exists(layoutFile));
    s.mask->nxCachedDataSet()->locate(1);
    QCOMPARE(tree->header()->sectionSize(0), 123);
    closeMask(s.mask);
    s.open();
    QVERIFY(s.ok());
    auto *again = qobject_cast<zk::masks::gridview::TreeListModel *>(s.mask->FindComponent(QStringLiteral("Query_Baugruppe")));
    QVERIFY(again);
    QCOMPARE(qobject_cast<QTreeView *>(again->QObject::parent())->header()->sectionSize(0), 123);
}

// A pick list writes the chosen row's PickField into the mask's field and
// copies the [PickList] fields while the record is edited; its related-record
// query needs an Index and says so once when it has none.
void TestMaskGrid::pickListChoice()
{
    QFETCH(QString, engine);
    const QString lfield = QStringLiteral("[LField_1]\nName=Zeichnungsnummer\nDataBase=Zeichnungen\nPickList=1\nReadOnly=1\n"
                                          "Left=0\nTop=400\nWidth=200\nHeight=22\n");
    GridScene s(engine, lfield, [](zk::db::Connection &c) {
        return c.createTable(QStringLiteral("Zeichnungen"),
                             {col("ZKID", "AUTOINC"), col("Zeichnungsnummer", "SHORTSTRING(30)"), col("Titel", "SHORTSTRING(60)")})
            && insertRows(c, QStringLiteral("Zeichnungen"), {"Zeichnungsnummer", "Titel"},
                          {{"Z-1", "Deckel"}, {"Z-2", "Boden"}, {"Z-3", "Wand"}});
    });
    writeText(s.folders.databaseFolder + QStringLiteral("Zeichnungen.ini"),
              QStringLiteral("[DB]\nKeyField=Zeichnungsnummer\nSorted=Titel\nFindPanel=1\n[PickList]\nBenennung=Titel\nFehlt=Titel\n"));
    ScriptedDialogs dialogs;
    closeMask(s.mask);
    s.open();
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // No Index in [DB]: the related-record query says so.
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY(dialogs.texts().first().startsWith(QStringLiteral("Index für Tabelle \"Zeichnungen\" nicht definiert!")));
    QVERIFY(s.mask->FindComponent(QStringLiteral("RepositoryQuery_Zeichnungen")));
    auto *field = qobject_cast<zk::masks::LookupListField *>(s.mask->FindComponent(QStringLiteral("LFeld1")));
    QVERIFY(field);
    // Read-only: sorted by Titel, so the rows are Boden, Deckel, Wand.
    QCOMPARE(field->model()->rowCount(), 3);
    QCOMPARE(field->itemText(0), QStringLiteral("Z-2"));
    s.mask->nxCachedDataSet()->locate(2);
    emit field->activated(2); // Wand
    QCOMPARE(s.mask->nxCachedDataSet()->state(), zk::masks::DataState::Edit);
    QCOMPARE(s.mask->nxCachedDataSet()->text(QStringLiteral("Zeichnungsnummer")), QStringLiteral("Z-3"));
    QCOMPARE(s.mask->nxCachedDataSet()->text(QStringLiteral("Benennung")), QStringLiteral("Wand"));
    QVERIFY2(s.mask->nxCachedDataSet()->post(), qPrintable(s.records().lastError().text));
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 2").arg(s.c->dialect().quoteName("Zeichnungsnummer"), s.c->dialect().quoteName("Teile"), s.c->dialect().quoteName("ZKID"))).toString(),
             QStringLiteral("Z-3"));
    QCOMPARE(dialogs.texts().size(), 1);

    // The drop-down opens on the row of the field's value; the filter can be
    // cleared; the find panel narrows by any text column, whatever the case,
    // and a "%" in it is a character, not a wildcard.
    field->showPopup();
    auto *popup = field->findChild<zk::masks::gridview::PickListPopup *>();
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(field->model()->rowCount(), 1);
    QVERIFY(popup->filterText().endsWith(QStringLiteral(" = Z-3")));
    popup->clearFilter();
    QCOMPARE(field->model()->rowCount(), 3);
    // The field goes on showing the record's value while the list changes.
    QCOMPARE(field->currentText(), QStringLiteral("Z-3"));
    QVERIFY(popup->findPanel()->isVisible());
    const struct
    {
        const char *text;
        int rows;
    } finds[] = {{"ECK", 1}, {"z-", 3}, {"%", 0}, {"", 3}};
    // The lookup table is read beside the window, as the record grid is.
    zk::db::SelectionReader *reader =
        qobject_cast<zk::masks::gridview::DetailGridModel *>(field->model())->query()->records().reader();
    QVERIFY(reader);
    const int reads = reader->reads();
    for (const auto &f : finds) {
        popup->findPanel()->setText(QString::fromUtf8(f.text));
        QVERIFY2(field->model()->rowCount() == f.rows, f.text);
    }
    QVERIFY(reader->reads() > reads);
    // A choice in the drop-down: the row chosen, the list unfiltered again.
    popup->findPanel()->setText(QStringLiteral("deckel"));
    QTest::mouseClick(popup->view()->viewport(), Qt::LeftButton, {},
                      popup->view()->visualRect(field->model()->index(0, 1)).center());
    QVERIFY(!popup->isVisible());
    QCOMPARE(s.mask->nxCachedDataSet()->text(QStringLiteral("Zeichnungsnummer")), QStringLiteral("Z-1"));
    QCOMPARE(s.mask->nxCachedDataSet()->text(QStringLiteral("Benennung")), QStringLiteral("Deckel"));
    QCOMPARE(field->model()->rowCount(), 3);
    s.mask->nxCachedDataSet()->cancel();
    // A record whose value is blank opens the list unfiltered.
    QVERIFY(s.mask->nxCachedDataSet()->locate(1));
    field->showPopup();
    QCOMPARE(popup->filterText(), QString());
    QCOMPARE(field->model()->rowCount(), 3);
    popup->hide();
}

// A row posted through a popup lookup field copies the fields [onPOST]
// names back to the mask's record, which is posted with them.
void TestMaskGrid::popupCopyBack()
{
    QFETCH(QString, engine);
    GridScene s(engine, QStringLiteral("[LField_1]\nName=Text\nDataBase=Positionen\nLeft=0\nTop=400\nWidth=200\nHeight=22\n"),
                [](zk::db::Connection &c) {
                    return c.createTable(QStringLiteral("Positionen"), {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                                                        col("Text", "SHORTSTRING(60)"), col("Menge", "INTEGER")})
                        && insertRows(c, QStringLiteral("Positionen"), {"Artikelnummer", "Text"}, {{"A-1", "alt"}, {"A-2", "fremd"}});
                });
    writeText(s.folders.databaseFolder + QStringLiteral("Positionen.ini"),
              QStringLiteral("[DB]\nIndex=Artikelnummer\n[onPOST]\nMenge=5\n<Benennung>=Text\n<Fehlt>=Text\n"));
    closeMask(s.mask);
    s.open();
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    auto *field = qobject_cast<zk::masks::LookupListField *>(s.mask->FindComponent(QStringLiteral("LFeld1")));
    QVERIFY(field);
    QVERIFY(s.mask->nxCachedDataSet()->locate(1));
    auto *model = qobject_cast<zk::masks::gridview::DetailGridModel *>(field->model());
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 1);
    const int text = model->query()->records().fieldIndex(QStringLiteral("Text"));
    QVERIFY(model->setData(model->index(0, text), QStringLiteral("neu")));
    const zk::db::Dialect &d = s.c->dialect();
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 1").arg(d.quoteName("Benennung"), d.quoteName("Teile"), d.quoteName("ZKID"))).toString(),
             QStringLiteral("neu"));
    QCOMPARE(s.mask->nxCachedDataSet()->state(), zk::masks::DataState::Browse);
    // The lookup query's own defaults fill the empty field of the row.
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'A-1'").arg(d.quoteName("Menge"), d.quoteName("Positionen"), d.quoteName("Artikelnummer"))).toInt(), 5);
    QCOMPARE(dialogs.texts(), QStringList());

    // The drop-down is the detail grid with its navigator: a row added there
    // belongs to the record; a double click makes a row the field's, and
    // closing keeps the grid's arrangement.
    field->showPopup();
    auto *popup = lookupPopupOf(s.mask, QStringLiteral("Positionen"));
    QVERIFY(popup && popup->isVisible());
    auto *grid = qobject_cast<zk::masks::gridview::DetailGridView *>(popup->view());
    QVERIFY(grid && grid->navigatorVisible());
    // Only the record's rows, as in the field.
    QCOMPARE(model->rowCount(), 1);
    grid->navigatorButton(QStringLiteral("Insert"))->click();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 'A-1'").arg(d.quoteName("Positionen"), d.quoteName("Artikelnummer"))).toInt(), 2);
    const int neu = model->index(0, text).data().toString() == QStringLiteral("neu") ? 0 : 1;
    emit grid->doubleClicked(model->index(neu, text));
    QVERIFY(!popup->isVisible());
    QCOMPARE(field->currentText(), QStringLiteral("neu"));
    QVERIFY(QFileInfo::exists(s.folders.userFolder + QStringLiteral("Grid/DB_Positionen.ini")));
}

// Popup fields over one table share its query, data source and drop-down
// grid, each bound to its own field and opening the grid with its own
// read-only state. While the drop-down is open, a sort line that follows
// the condition is taken out (the rows stay where they are while edited);
// closing puts it back and keeps the chosen row. A sort line without a
// condition, or a query without one, stays as it is.
void TestMaskGrid::popupSortLineSharedGrid()
{
    QFETCH(QString, engine);
    const QString sections = QStringLiteral(
        "[LField_1]\nName=Text\nDataBase=Positionen\nCharCase=1\nLeft=0\nTop=400\nWidth=200\nHeight=22\n"
        "[LField_2]\nName=Menge\nDataBase=Positionen\nReadOnly=1\nLeft=210\nTop=400\nWidth=80\nHeight=22\n"
        "[LField_3]\nName=Text\nDataBase=Notizen\nLeft=300\nTop=400\nWidth=200\nHeight=22\n"
        "[LField_4]\nName=Text\nDataBase=Vermerke\nDesc=Vermerk\nLeft=510\nTop=400\nWidth=200\nHeight=22\n"
        "[LField_5]\nName=Text\nDataBase=Kaputt\nLeft=720\nTop=400\nWidth=100\nHeight=22\n");
    GridScene s(engine, sections, [](zk::db::Connection &c) {
        return c.createTable(QStringLiteral("Positionen"), {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                                            col("Pos", "INTEGER"), col("Text", "SHORTSTRING(60)"), col("Menge", "INTEGER"),
                                                            col("Notiz", "MEMO")})
            && insertRows(c, QStringLiteral("Positionen"), {"Artikelnummer", "Pos", "Text", "Menge"},
                          {{"A-1", 2, "zwei", 20}, {"A-1", 1, "eins", 10}, {"A-2", 1, "fremd", 5}})
            && c.createTable(QStringLiteral("Notizen"), {col("ZKID", "AUTOINC"), col("Pos", "INTEGER"), col("Text", "SHORTSTRING(60)")})
            && insertRows(c, QStringLiteral("Notizen"), {"Pos", "Text"}, {{2, "b"}, {1, "a"}})
            && c.createTable(QStringLiteral("Vermerke"), {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                                          col("Text", "SHORTSTRING(60)")})
            && insertRows(c, QStringLiteral("Vermerke"), {"Artikelnummer", "Text"}, {{"A-1", "v"}})
            && c.createTable(QStringLiteral("Kaputt"), {col("ZKID", "AUTOINC"), col("Text", "SHORTSTRING(60)")});
    });
    writeText(s.folders.databaseFolder + QStringLiteral("Positionen.ini"), QStringLiteral("[DB]\nIndex=Artikelnummer\nSorted=Pos\n"));
    writeText(s.folders.databaseFolder + QStringLiteral("Notizen.ini"), QStringLiteral("[DB]\nSorted=Pos\n"));
    writeText(s.folders.databaseFolder + QStringLiteral("Vermerke.ini"), QStringLiteral("[DB]\nIndex=Artikelnummer\n"));
    // An Index the table lacks: the query cannot be opened, the field says so once.
    writeText(s.folders.databaseFolder + QStringLiteral("Kaputt.ini"), QStringLiteral("[DB]\nIndex=Fehlt\n"));
    ScriptedDialogs dialogs;
    closeMask(s.mask);
    s.open();
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    QCOMPARE(dialogs.texts().size(), 1);
    const QString failed = dialogs.texts().first();
    QVERIFY2(failed.startsWith(QStringLiteral("Fehler beim erzeugen von der Komponent \"LFeld5\"")), qPrintable(failed));
    QVERIFY2(failed.contains(QStringLiteral("Datenfeld: Text")) && failed.contains(QStringLiteral("Tabelle: Kaputt"))
                 && failed.contains(QStringLiteral("Konfigurationsdatei: ") + s.folders.databaseFolder + QStringLiteral("Kaputt.ini")),
             qPrintable(failed));
    QVERIFY(s.mask->nxCachedDataSet()->locate(1));
    const zk::db::Dialect &d = s.c->dialect();
    auto *query = qobject_cast<DetailQuery *>(s.mask->FindComponent(QStringLiteral("Query_Positionen")));
    QVERIFY(query);
    const QStringList sorted{QStringLiteral("Select * from "), d.quoteName(QStringLiteral("Positionen")) + QStringLiteral(" CAD"),
                             QStringLiteral("Where CAD.Artikelnummer = :Artikelnummer"), QStringLiteral("ORDER BY Pos")};
    QCOMPARE(query->sqlLines(), sorted);

    // One grid, one model and one data source for both fields.
    auto *text = lookupField(s.mask, 1);
    auto *menge = lookupField(s.mask, 2);
    QVERIFY(text && menge);
    auto *grid = qobject_cast<zk::masks::gridview::DetailGridView *>(s.mask->FindComponent(QStringLiteral("DBGrid_Positionen")));
    QVERIFY(grid);
    // Vertical grid lines only, as in the detail grids.
    QVERIFY(!grid->showGrid());
    auto *model = grid->detailModel();
    QCOMPARE(text->model(), model);
    QCOMPARE(menge->model(), model);
    QCOMPARE(s.mask->findChildren<zk::masks::gridview::DetailGridView *>().size(), 3); // Positionen, Notizen, Vermerke
    QCOMPARE(text->currentText(), QStringLiteral("eins"));
    QCOMPARE(menge->currentText(), QStringLiteral("10"));
    const int textColumn = query->records().fieldIndex(QStringLiteral("Text"));
    const int posColumn = query->records().fieldIndex(QStringLiteral("Pos"));
    // The sort mark on Pos while the query sorts by it.
    QVERIFY(grid->horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), posColumn);
    QStringList memos;
    s.mask->setMemoEditor([&memos](TfrmMaske &, zk::masks::DataSource &data, const QString &field) {
        memos << field + u'=' + data.text(QStringLiteral("Text"));
    });

    // Opened: three lines, rows in the table's order, editable.
    text->showPopup();
    auto *popup = lookupPopupOf(s.mask, QStringLiteral("Positionen"));
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(query->sqlLines(), sorted.mid(0, 3));
    QCOMPARE(model->index(0, textColumn).data().toString(), QStringLiteral("zwei"));
    QVERIFY(model->flags(model->index(0, textColumn)) & Qt::ItemIsEditable);
    QVERIFY(grid->navigatorVisible());
    QVERIFY(!grid->horizontalHeader()->isSortIndicatorShown());
    // A double click on a memo cell opens that row's memo and leaves the
    // drop-down open.
    emit grid->doubleClicked(model->index(1, query->records().fieldIndex(QStringLiteral("Notiz"))));
    // (the server gives field names folded to lower case)
    QCOMPARE(memos.size(), 1);
    QCOMPARE(memos.first().toLower(), QStringLiteral("notiz=eins"));
    QVERIFY(popup->isVisible());
    // A double click makes "zwei" the fields' row; closing sorts again and
    // keeps it.
    emit grid->doubleClicked(model->index(0, textColumn));
    QVERIFY(!popup->isVisible());
    QCOMPARE(query->sqlLines(), sorted);
    QCOMPARE(model->index(0, textColumn).data().toString(), QStringLiteral("eins"));
    QCOMPARE(text->currentText(), QStringLiteral("zwei"));
    QCOMPARE(menge->currentText(), QStringLiteral("20"));
    QVERIFY(grid->horizontalHeader()->isSortIndicatorShown());

    // The read-only field opens the same grid read-only; the other one
    // opens it editable again afterwards.
    menge->showPopup();
    QVERIFY(popup->isVisible());
    QVERIFY(!(model->flags(model->index(0, textColumn)) & Qt::ItemIsEditable));
    QVERIFY(!grid->navigatorVisible());
    QCOMPARE(query->sqlLines().size(), 3);
    popup->hide();
    QCOMPARE(query->sqlLines(), sorted);
    text->showPopup();
    QVERIFY(model->flags(model->index(0, textColumn)) & Qt::ItemIsEditable);
    QVERIFY(grid->navigatorVisible());
    popup->hide();
    QCOMPARE(query->sqlLines(), sorted);

    // Without a condition the sort line is the third and stays; without a
    // sort line opening and closing change nothing.
    const struct
    {
        int field;
        const char *table;
        QStringList lines;
        const char *first;
    } others[] = {
        {3, "Notizen", {QStringLiteral("Select * from "), d.quoteName(QStringLiteral("Notizen")) + QStringLiteral(" CAD"), QStringLiteral("ORDER BY Pos")}, "a"},
        {4, "Vermerke", {QStringLiteral("Select * from "), d.quoteName(QStringLiteral("Vermerke")) + QStringLiteral(" CAD"), QStringLiteral("Where CAD.Artikelnummer = :Artikelnummer")}, "v"},
    };
    for (const auto &o : others) {
        const QString table = QString::fromLatin1(o.table);
        auto *q = qobject_cast<DetailQuery *>(s.mask->FindComponent(QStringLiteral("Query_") + table));
        QVERIFY2(q, o.table);
        QCOMPARE(q->sqlLines(), o.lines);
        lookupField(s.mask, o.field)->showPopup();
        auto *other = lookupPopupOf(s.mask, table);
        QVERIFY2(other && other != popup && other->isVisible(), o.table);
        QCOMPARE(q->sqlLines(), o.lines);
        QCOMPARE(other->view()->model()->index(0, q->records().fieldIndex(QStringLiteral("Text"))).data().toString(), QString::fromLatin1(o.first));
        other->hide();
        QCOMPARE(q->sqlLines(), o.lines);
    }
    // CharCase 1: typed text in upper case.
    text->lineEdit()->setFocus();
    text->lineEdit()->end(false);
    QTest::keyClicks(text->lineEdit(), QStringLiteral("ab"));
    QCOMPARE(text->currentText(), QStringLiteral("ZWEIAB"));
    qobject_cast<zk::masks::DataSource *>(s.mask->FindComponent(QStringLiteral("DataSource_Positionen")))->cancel();
    QCOMPARE(dialogs.texts().size(), 1);
}

// Pick lists over one lookup table share the query the first one made (its
// text too); that query is read-only, while a pick list over a popup
// field's query edits its rows unless its settings say ReadOnly. Grouped by
// GroupField, the list shows group rows with the group column hidden and
// opens on the value's row; its fonts and row colours come from the table's
// settings. The related-record query follows the record, read beside the
// window.
void TestMaskGrid::pickListGroupsEditingLook()
{
    QFETCH(QString, engine);
    const QString sections = QStringLiteral(
        "[LField_1]\nName=Zeichnungsnummer\nDataBase=Zeichnungen\nPickList=1\nReadOnly=1\nLeft=0\nTop=400\nWidth=200\nHeight=22\n"
        "[LField_2]\nName=Benennung\nDataBase=Zeichnungen\nPickList=1\nLeft=210\nTop=400\nWidth=200\nHeight=22\n"
        "[LField_3]\nName=Text\nDataBase=Positionen\nLeft=420\nTop=400\nWidth=200\nHeight=22\n"
        "[LField_4]\nName=Menge\nDataBase=Positionen\nPickList=1\nLeft=0\nTop=430\nWidth=100\nHeight=22\n"
        "[LField_5]\nName=Dicke\nDataBase=Positionen\nPickList=1\nLeft=110\nTop=430\nWidth=100\nHeight=22\n");
    GridScene s(engine, sections, [](zk::db::Connection &c) {
        const zk::db::Dialect &d = c.dialect();
        return c.createTable(QStringLiteral("Zeichnungen"), {col("ZKID", "AUTOINC"), col("Zeichnungsnummer", "SHORTSTRING(30)"),
                                                             col("Titel", "SHORTSTRING(60)"), col("Format", "SHORTSTRING(5)")})
            && insertRows(c, QStringLiteral("Zeichnungen"), {"Zeichnungsnummer", "Titel", "Format"},
                          {{"Z-1", "Deckel", "A4"}, {"Z-2", "Boden", "A3"}, {"Z-3", "Wand", "A4"}})
            && c.createTable(QStringLiteral("Positionen"), {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                                            col("Text", "SHORTSTRING(60)"), col("Menge", "INTEGER")})
            && insertRows(c, QStringLiteral("Positionen"), {"Artikelnummer", "Text", "Menge"}, {{"A-1", "eins", 1}})
            && c.exec(QStringLiteral("UPDATE %1 SET %2 = 'Z-3' WHERE %3 = 1")
                          .arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(QStringLiteral("Zeichnungsnummer")), d.quoteName(QStringLiteral("ZKID"))))
                   .ok;
    });
    writeText(s.folders.databaseFolder + QStringLiteral("Zeichnungen.ini"),
              QStringLiteral("[DB]\nIndex=Zeichnungsnummer\nKeyField=Zeichnungsnummer\nSorted=Titel\nGroupField=Format\n"
                             "FName=Courier New\nFontSize=12\nFColor=clRed\nHFSize=9\n"));
    writeText(s.folders.databaseFolder + QStringLiteral("Positionen.ini"),
              QStringLiteral("[DB]\nIndex=Artikelnummer\nReadOnly=1\n[DB_Menge]\nIndex=Artikelnummer\nKeyField=Menge\n"));
    // The mask built before these settings stores its own arrangement at close.
    closeMask(s.mask);
    // The user's arrangement of the table's grids: Titel first and wide, ZKID hidden.
    GridLayout arranged;
    arranged.viewName = QStringLiteral("Zeichnungen");
    for (const auto &[field, visible, width] : {std::tuple{"Titel", true, 230}, {"ZKID", false, -1}, {"Zeichnungsnummer", true, 90}}) {
        ColumnLayout c;
        c.field = QString::fromLatin1(field);
        c.visible = visible;
        c.width = width;
        arranged.columns << c;
    }
    QDir().mkpath(s.folders.userFolder + QStringLiteral("Grid"));
    QVERIFY(saveLayout(arranged, s.folders.userFolder + QStringLiteral("Grid/DB_Zeichnungen.ini")));
    ScriptedDialogs dialogs;
    // Built over the open table: the field shows the record's value, not the
    // list's first row.
    s.mask = buildMask(*s.host, s.maskFile);
    QVERIFY(s.mask && s.mask->nxCachedDataSet() && s.mask->nxCachedDataSet()->isOpen());
    QCOMPARE(lookupField(s.mask, 1)->currentText(), s.mask->nxCachedDataSet()->text(QStringLiteral("Zeichnungsnummer")));
    closeMask(s.mask);
    s.open();
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    QCOMPARE(dialogs.texts(), QStringList());
    QVERIFY(s.mask->nxCachedDataSet()->locate(1)); // A-1, drawing Z-3

    // The second pick list shares the first one's query and its sort line.
    auto *number = lookupField(s.mask, 1);
    auto *title = lookupField(s.mask, 2);
    QVERIFY(number && title);
    auto *query = qobject_cast<DetailQuery *>(s.mask->FindComponent(QStringLiteral("Query_Zeichnungen")));
    QVERIFY(query);
    const zk::db::Dialect &d = s.c->dialect();
    QCOMPARE(query->sqlLines(), (QStringList{QStringLiteral("SELECT * FROM "), d.quoteName(QStringLiteral("Zeichnungen")) + QStringLiteral(" CAD"),
                                             QStringLiteral("ORDER BY Titel")}));
    QCOMPARE(qobject_cast<zk::masks::gridview::DetailGridModel *>(title->model())->query(), query);

    // Which drop-downs edit their rows.
    const struct
    {
        int field;
        bool editable;
    } editing[] = {{1, false}, {2, false}, {4, true}, {5, false}};
    for (const auto &e : editing) {
        QAbstractItemModel *m = lookupField(s.mask, e.field)->model();
        QVERIFY(m && m->rowCount() > 0);
        QVERIFY2(bool(m->flags(m->index(0, 1)) & Qt::ItemIsEditable) == e.editable, qPrintable(QString::number(e.field)));
    }

    // The related record follows the mask's record, read beside the window.
    auto *repository = qobject_cast<DetailQuery *>(s.mask->FindComponent(QStringLiteral("RepositoryQuery_Zeichnungen")));
    QVERIFY(repository);
    zk::db::RecordSet &related = repository->records();
    QVERIFY(related.reader());
    QCOMPARE(related.recordCount(), 1);
    QCOMPARE(related.value(QStringLiteral("Titel")).toString(), QStringLiteral("Wand"));
    const int reads = related.reader()->reads();
    QVERIFY(s.mask->nxCachedDataSet()->locate(2));
    QCOMPARE(related.recordCount(), 0);
    QVERIFY(related.reader()->reads() > reads);
    QVERIFY(s.mask->nxCachedDataSet()->locate(1));
    QCOMPARE(related.recordCount(), 1);

    // Grouped by Format: the group column hidden, the list opened on the
    // row of the value, its group open.
    number->showPopup();
    auto *popup = number->findChild<zk::masks::gridview::PickListPopup *>();
    QVERIFY(popup && popup->isVisible());
    QTreeView *groups = popup->groupView();
    QVERIFY(groups && groups->isVisible() && !popup->view()->isVisible());
    zk::masks::gridview::GroupModel *g = popup->groupModel();
    const int format = query->records().fieldIndex(QStringLiteral("Format"));
    QVERIFY(groups->isColumnHidden(zk::masks::gridview::GroupModel::columnOfField(format)));
    const int titel = query->records().fieldIndex(QStringLiteral("Titel"));
    QVERIFY(groups->isColumnHidden(zk::masks::gridview::GroupModel::columnOfField(query->records().fieldIndex(QStringLiteral("ZKID")))));
    QCOMPARE(groups->header()->visualIndex(zk::masks::gridview::GroupModel::columnOfField(titel)), 1);
    QCOMPARE(groups->columnWidth(zk::masks::gridview::GroupModel::columnOfField(titel)), 230);
    QCOMPARE(g->rowCount(), 1);
    QVERIFY(groups->isExpanded(g->index(0, 0)));
    QCOMPARE(g->rowCount(g->index(0, 0)), 1);
    // Cleared: both formats, A3 first; a row chosen under A3.
    popup->clearFilter();
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(g->groupValue(g->index(0, 0)).toString(), QStringLiteral("A3"));
    QCOMPARE(g->groupCount(g->index(1, 0)), 2);
    const QModelIndexList a3 = g->dataRows(g->index(0, 0));
    QCOMPARE(a3.size(), 1);
    emit groups->clicked(a3.first());
    QVERIFY(!popup->isVisible());
    QCOMPARE(s.mask->nxCachedDataSet()->text(QStringLiteral("Zeichnungsnummer")), QStringLiteral("Z-2"));
    s.mask->nxCachedDataSet()->cancel();

    // The look from the table's settings.
    QCOMPARE(groups->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(groups->font().pointSize(), 12);
    QCOMPARE(groups->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
    QCOMPARE(groups->palette().color(QPalette::AlternateBase), QColor(0xF2, 0xF2, 0xF2));
    QCOMPARE(groups->header()->font().family(), QStringLiteral("Arial"));
    QCOMPARE(groups->header()->font().pointSize(), 9);
    QVERIFY(groups->header()->font().bold());
    QCOMPARE(popup->findPanel()->font().pointSize(), 12);
    QCOMPARE(dialogs.texts(), QStringList());
}

// A pick list's column widths and order, changed while the mask is open,
// are stored at close in the file they were read from and come back with
// the next mask, in the plain grid and in the grouped one.
void TestMaskGrid::pickListLayoutKept()
{
    QFETCH(QString, engine);
    GridScene s(engine, QStringLiteral("[LField_1]\nName=Zeichnungsnummer\nDataBase=Zeichnungen\nPickList=1\nLeft=0\nTop=400\nWidth=200\nHeight=22\n"),
                [](zk::db::Connection &c) {
                    return c.createTable(QStringLiteral("Zeichnungen"), {col("ZKID", "AUTOINC"), col("Zeichnungsnummer", "SHORTSTRING(30)"),
                                                                         col("Titel", "SHORTSTRING(60)"), col("Format", "SHORTSTRING(5)")})
                        && insertRows(c, QStringLiteral("Zeichnungen"), {"Zeichnungsnummer", "Titel", "Format"},
                                      {{"Z-1", "Deckel", "A4"}, {"Z-2", "Boden", "A3"}});
                });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    const QString file = s.folders.userFolder + QStringLiteral("Grid/DB_Zeichnungen.ini");
    QDir().mkpath(s.folders.userFolder + QStringLiteral("Grid"));
    ScriptedDialogs dialogs;
    for (const bool grouped : {false, true}) {
        closeMask(s.mask);
        QFile::remove(file);
        writeText(s.folders.databaseFolder + QStringLiteral("Zeichnungen.ini"),
                  QStringLiteral("[DB]\nIndex=Zeichnungsnummer\nKeyField=Zeichnungsnummer\n") + (grouped ? QStringLiteral("GroupField=Format\n") : QString()));
        s.open();
        QVERIFY2(s.ok(), qPrintable(s.db.error()));
        auto popupOf = [&s] { return lookupField(s.mask, 1)->findChild<zk::masks::gridview::PickListPopup *>(); };
        QVERIFY(popupOf());
        const zk::db::RecordSet &rows = qobject_cast<zk::masks::gridview::DetailGridModel *>(popupOf()->view()->model())->query()->records();
        const int titel = rows.fieldIndex(QStringLiteral("Titel"));
        const int nummer = rows.fieldIndex(QStringLiteral("Zeichnungsnummer"));
        QCOMPARE(bool(popupOf()->groupView()), grouped);
        lookupField(s.mask, 1)->showPopup();
        QVERIFY(popupOf()->isVisible());
        // Titel wide and before Zeichnungsnummer; in the grouped list the
        // user widens the grouped view's column.
        QHeaderView *plain = popupOf()->view()->horizontalHeader();
        plain->moveSection(plain->visualIndex(titel), plain->visualIndex(nummer));
        if (grouped)
            popupOf()->groupView()->setColumnWidth(zk::masks::gridview::GroupModel::columnOfField(titel), 211);
        else
            popupOf()->view()->setColumnWidth(titel, 211);
        popupOf()->hide();
        QVERIFY(!QFileInfo::exists(file));
        closeMask(s.mask);
        const GridLayout stored = loadLayout(file, QStringLiteral("Zeichnungen"));
        QVERIFY2(stored.column(QStringLiteral("Titel")), qPrintable(QString::number(grouped)));
        QCOMPARE(stored.column(QStringLiteral("Titel"))->width, 211);

        s.open();
        QVERIFY2(s.ok(), qPrintable(s.db.error()));
        QVERIFY(popupOf());
        plain = popupOf()->view()->horizontalHeader();
        QCOMPARE(popupOf()->view()->columnWidth(titel), 211);
        QVERIFY(plain->visualIndex(titel) < plain->visualIndex(nummer));
        if (grouped) {
            QHeaderView *g = popupOf()->groupView()->header();
            QCOMPARE(g->sectionSize(zk::masks::gridview::GroupModel::columnOfField(titel)), 211);
            QVERIFY(g->visualIndex(zk::masks::gridview::GroupModel::columnOfField(titel))
                    < g->visualIndex(zk::masks::gridview::GroupModel::columnOfField(nummer)));
        }
    }
    QCOMPARE(dialogs.texts(), QStringList());
}

// Every editor kind of [Browser] Typ<F> edits its column with its own
// editor and stores what the field can hold; NotEdit columns refuse edits
// and look disabled; a double click opens the memo window on a memo cell
// (its post takes the [onPOST] defaults) and searches on any other cell.
void TestMaskGrid::detailColumnKinds()
{
    QFETCH(QString, engine);
    GridScene s(engine, QStringLiteral("[DBBrowser_1]\nDataBase=Positionen\nLeft=0\nTop=300\nWidth=900\nHeight=160\n"),
                [](zk::db::Connection &c) {
                    return c.createTable(QStringLiteral("Positionen"),
                                         {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"), col("Name", "SHORTSTRING(8)"),
                                          col("Erledigt", "BOOLEAN"), col("Geprueft", "SHORTSTRING(10)"), col("Anzahl", "INTEGER"),
                                          col("Preis", "DECIMAL(10,2)"), col("Termin", "DATE"), col("Zeit", "TIMESTAMP"),
                                          col("Menge", "INTEGER"), col("Faktor", "FLOAT"), col("Link", "SHORTSTRING(80)"),
                                          col("Notiz", "MEMO"), col("Bild", "BLOB"), col("Nr", "SHORTSTRING(10)"),
                                          col("Knopf", "SHORTSTRING(10)"), col("Bearbeiter", "SHORTSTRING(20)")})
                        && insertRows(c, QStringLiteral("Positionen"), {"Artikelnummer", "Zeit", "Bearbeiter", "Nr"},
                                      {{"A-1", QDateTime(QDate(2024, 3, 5), QTime(8, 0)), "fest", "N-1"}});
                });
    writeText(s.folders.databaseFolder + QStringLiteral("Positionen.ini"),
              QStringLiteral("[DB]\nIndex=Artikelnummer\nNotEdit=Bearbeiter\n"
                             "[Browser]\nTyp<Name>=0\nTyp<Geprueft>=5\nTyp<Anzahl>=5\nTyp<Preis>=6\nTyp<Zeit>=17\nTyp<Menge>=8\n"
                             "Typ<Faktor>=4\nTyp<Link>=10\nTyp<Notiz>=12\nTyp<Bild>=9\nTyp<Nr>=13\nTyp<Knopf>=3\n"
                             "[onPOST]\nMenge=1\n"));
    closeMask(s.mask);
    s.open();
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    auto *grid = qobject_cast<zk::masks::gridview::DetailGridView *>(s.mask->FindComponent(QStringLiteral("DBGrid_Positionen1")));
    QVERIFY(grid);
    QVERIFY(s.mask->nxCachedDataSet()->locate(1));
    zk::masks::gridview::DetailGridModel *m = grid->detailModel();
    QCOMPARE(m->rowCount(), 1);
    const zk::db::RecordSet &rows = m->query()->records();
    const zk::db::Dialect &d = s.c->dialect();
    const auto stored = [&](const char *field) {
        return dbValue(*s.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'A-1'")
                                 .arg(d.quoteName(QLatin1String(field)), d.quoteName("Positionen"), d.quoteName("Artikelnummer")));
    };
    const auto cell = [&](const char *field) { return m->index(0, rows.fieldIndex(QLatin1String(field))); };
    // Opens the cell's editor, lets `edit` change it and writes it back.
    const auto editWith = [&](const char *field, const std::function<void(QWidget *)> &edit) -> QWidget * {
        const QModelIndex index = cell(field);
        QWidget *editor = grid->itemDelegate()->createEditor(grid->viewport(), QStyleOptionViewItem(), index);
        if (!editor)
            return nullptr;
        grid->itemDelegate()->setEditorData(editor, index);
        edit(editor);
        grid->itemDelegate()->setModelData(editor, m, index);
        editor->deleteLater();
        return editor;
    };

    // Text (0): a line edit held to the field's size.
    QVERIFY(editWith("Name", [](QWidget *e) {
        auto *line = qobject_cast<QLineEdit *>(e);
        QVERIFY(line);
        QCOMPARE(line->maxLength(), 8);
        line->setText(QStringLiteral("Blech"));
    }));
    QCOMPARE(stored("Name").toString(), QStringLiteral("Blech"));

    // Check boxes (-1 on a Boolean field, 5 on a text and a number field):
    // set by a click, no editor; the field takes true, "True" and 1.
    for (const char *f : {"Erledigt", "Geprueft", "Anzahl"}) {
        QVERIFY2(m->flags(cell(f)) & Qt::ItemIsUserCheckable, f);
        QVERIFY2(!(m->flags(cell(f)) & Qt::ItemIsEditable), f);
        QCOMPARE(cell(f).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY2(m->setData(cell(f), Qt::Checked, Qt::CheckStateRole), f);
        QCOMPARE(cell(f).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(cell(f).data().toString().isEmpty());
    }
    QVERIFY(stored("Erledigt").toBool());
    QCOMPARE(stored("Geprueft").toString(), QStringLiteral("True"));
    QCOMPARE(stored("Anzahl").toInt(), 1);

    // Currency (6): a number edit with the euro sign; shown with two decimals.
    QVERIFY(editWith("Preis", [](QWidget *e) {
        auto *money = qobject_cast<QDoubleSpinBox *>(e);
        QVERIFY(money);
        QCOMPARE(money->decimals(), 2);
        money->setValue(1234.5);
    }));
    QCOMPARE(stored("Preis").toDouble(), 1234.5);
    QCOMPARE(cell("Preis").data().toString(), QStringLiteral("1.234,50 \u20AC"));

    // Date (-1 on a date field): a date edit.
    QVERIFY(editWith("Termin", [](QWidget *e) {
        auto *date = qobject_cast<QDateEdit *>(e);
        QVERIFY(date && !qobject_cast<QTimeEdit *>(e));
        date->setDate(QDate(2024, 3, 5));
    }));
    QCOMPARE(stored("Termin").toDate(), QDate(2024, 3, 5));
    QCOMPARE(cell("Termin").data().toString(), QStringLiteral("05.03.2024"));

    // Time (17) on a date-time field: the day stays.
    QVERIFY(editWith("Zeit", [](QWidget *e) {
        auto *time = qobject_cast<QTimeEdit *>(e);
        QVERIFY(time);
        QCOMPARE(time->time(), QTime(8, 0));
        time->setTime(QTime(14, 7));
    }));
    QCOMPARE(stored("Zeit").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    QCOMPARE(cell("Zeit").data().toString(), QStringLiteral("14:07:00"));

    // Spin (8) on an integer field.
    QVERIFY(editWith("Menge", [](QWidget *e) {
        auto *spin = qobject_cast<QSpinBox *>(e);
        QVERIFY(spin);
        spin->setValue(7);
    }));
    QCOMPARE(stored("Menge").toInt(), 7);

    // Calculator (4): a calculation typed in is stored as its result; a
    // text that is none is refused and names the field.
    QVERIFY(editWith("Faktor", [](QWidget *e) { qobject_cast<QLineEdit *>(e)->setText(QStringLiteral("2*12,5")); }));
    QCOMPARE(stored("Faktor").toDouble(), 25.0);
    QVERIFY(editWith("Faktor", [](QWidget *e) { qobject_cast<QLineEdit *>(e)->setText(QStringLiteral("zwei")); }));
    QCOMPARE(stored("Faktor").toDouble(), 25.0);
    QVERIFY(dialogs.texts().join(u'\n').contains(QStringLiteral("\"zwei\" ist kein gültiger Wert für das Feld Faktor"), Qt::CaseInsensitive));
    dialogs.clear();
    // Its drop-down keypad calculates; "=" puts the result in.
    QVERIFY(editWith("Faktor", [](QWidget *e) {
        qobject_cast<QLineEdit *>(e)->clear();
        QVERIFY(!e->actions().isEmpty());
        e->actions().first()->trigger();
        auto *keypad = e->findChild<QWidget *>(QStringLiteral("Rechner"));
        QVERIFY(keypad && keypad->isVisible());
        for (const char *key : {"Taste3", "Taste,", "Taste5", "Taste*", "Taste2", "Taste="})
            keypad->findChild<QToolButton *>(QLatin1String(key))->click();
        QVERIFY(!keypad->isVisible());
        QCOMPARE(qobject_cast<QLineEdit *>(e)->text(), QStringLiteral("7"));
    }));
    QCOMPARE(stored("Faktor").toDouble(), 7.0);

    // Hyperlink (10): edited as text, shown as a link.
    QVERIFY(editWith("Link", [](QWidget *e) { qobject_cast<QLineEdit *>(e)->setText(QStringLiteral("https://example.org")); }));
    QCOMPARE(stored("Link").toString(), QStringLiteral("https://example.org"));
    QVERIFY(cell("Link").data(Qt::FontRole).value<QFont>().underline());

    // Memo (12): a text of several lines.
    QVERIFY(editWith("Notiz", [](QWidget *e) {
        auto *memo = qobject_cast<QPlainTextEdit *>(e);
        QVERIFY(memo);
        memo->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
    }));
    QCOMPARE(stored("Notiz").toString(), QStringLiteral("Zeile 1\nZeile 2"));
    QCOMPARE(cell("Notiz").data().toString(), QStringLiteral("Zeile 1 Zeile 2"));

    // Button edit (3): a line edit whose button has no command.
    QVERIFY(editWith("Knopf", [](QWidget *e) {
        auto *line = qobject_cast<QLineEdit *>(e);
        QVERIFY(line && !line->actions().isEmpty() && !line->actions().first()->isEnabled());
        line->setText(QStringLiteral("K1"));
    }));
    QCOMPARE(stored("Knopf").toString(), QStringLiteral("K1"));

    // Picture (9) and lookup combo box (13, no list in a detail table): shown only.
    for (const char *f : {"Bild", "Nr"}) {
        QVERIFY2(!(m->flags(cell(f)) & Qt::ItemIsEditable), f);
        QVERIFY2(!m->setData(cell(f), QStringLiteral("x")), f);
    }
    QCOMPARE(stored("Nr").toString(), QStringLiteral("N-1"));

    // NotEdit: neither focused nor edited, in the disabled look.
    const QModelIndex worker = cell("Bearbeiter");
    QVERIFY(!(m->flags(worker) & (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)));
    QVERIFY(!m->setData(worker, QStringLiteral("anders")));
    QCOMPARE(stored("Bearbeiter").toString(), QStringLiteral("fest"));
    QCOMPARE(worker.data(Qt::ForegroundRole).value<QColor>(), grid->palette().color(QPalette::Disabled, QPalette::Text));
    QVERIFY(worker.data(Qt::BackgroundRole).value<QColor>().isValid());
    QVERIFY(!cell("Name").data(Qt::BackgroundRole).isValid());
    QCOMPARE(dialogs.texts(), QStringList());

    // Double click: the memo window on a memo cell, its post with the
    // defaults; a search for the value on any other cell.
    QString memoField;
    s.mask->setMemoEditor([&memoField](TfrmMaske &, zk::masks::DataSource &data, const QString &field) {
        memoField = field;
        QVERIFY(data.edit());
        QVERIFY(data.setText(field, QStringLiteral("aus dem Memofenster")));
        QVERIFY(data.setValue(QStringLiteral("Menge"), QVariant()));
        QVERIFY(data.post());
    });
    QStringList searched;
    s.mask->setGridSearchHandler([&searched](TfrmMaske &, const QString &field, const QString &text, bool runNow) {
        searched << field << text << (runNow ? QStringLiteral("sofort") : QString());
    });
    emit grid->doubleClicked(cell("Notiz"));
    QCOMPARE(memoField.toLower(), QStringLiteral("notiz"));
    QCOMPARE(stored("Notiz").toString(), QStringLiteral("aus dem Memofenster"));
    QCOMPARE(stored("Menge").toInt(), 1);
    QCOMPARE(searched, QStringList());
    emit grid->doubleClicked(cell("Name"));
    QCOMPARE(searched.size(), 3);
    QCOMPARE(searched.at(0).toLower(), QStringLiteral("name"));
    QCOMPARE(searched.mid(1), (QStringList{QStringLiteral("Blech"), QStringLiteral("sofort")}));
    QCOMPARE(dialogs.texts(), QStringList());
}

// The footer's menu chooses a summary per column (sum and average only
// for numbers); the choice is kept in the layout file of the detail table
// and shown again when the mask is opened anew.
void TestMaskGrid::detailFooterSummaries()
{
    QFETCH(QString, engine);
    GridScene s(engine, QStringLiteral("[DBBrowser_1]\nDataBase=Positionen\nLeft=0\nTop=300\nWidth=500\nHeight=160\n"),
                [](zk::db::Connection &c) {
                    return c.createTable(QStringLiteral("Positionen"), {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                                                        col("Pos", "INTEGER"), col("Menge", "INTEGER")})
                        && insertRows(c, QStringLiteral("Positionen"), {"Artikelnummer", "Pos", "Menge"},
                                      {{"A-1", 10, 3}, {"A-1", 20, 4}, {"A-2", 10, 100}});
                });
    writeText(s.folders.databaseFolder + QStringLiteral("Positionen.ini"), QStringLiteral("[DB]\nIndex=Artikelnummer\nFussZeile=1\n"));
    closeMask(s.mask);
    s.open();
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    auto grid = [&s] {
        return qobject_cast<zk::masks::gridview::DetailGridView *>(s.mask->FindComponent(QStringLiteral("DBGrid_Positionen1")));
    };
    QVERIFY(grid() && grid()->footerVisible());
    QVERIFY(s.mask->nxCachedDataSet()->locate(1));
    const zk::db::RecordSet &rows = grid()->detailModel()->query()->records();
    const int menge = rows.fieldIndex(QStringLiteral("Menge"));
    const int nummer = rows.fieldIndex(QStringLiteral("Artikelnummer"));
    QMenu *menu = grid()->footerMenu(nummer);
    QVERIFY(menu);
    const auto action = [&menu](Summary summary) {
        return menu->findChild<QAction *>(QStringLiteral("Summary") + QString::number(int(summary)));
    };
    QVERIFY(action(Summary::None)->isChecked());
    QVERIFY(!action(Summary::Sum)->isEnabled() && !action(Summary::Average)->isEnabled());
    QVERIFY(action(Summary::Count)->isEnabled() && action(Summary::Max)->isEnabled());
    action(Summary::Max)->trigger();
    menu = grid()->footerMenu(menge);
    QVERIFY(action(Summary::Sum)->isEnabled() && !action(Summary::Max)->isChecked());
    action(Summary::Sum)->trigger();
    QCOMPARE(grid()->footerTexts(), (QStringList{QStringLiteral("Max: A-1"), QStringLiteral("Summe: 7")}));
    QVERIFY(grid()->footerMenu(menge)->findChild<QAction *>(QStringLiteral("Summary1"))->isChecked());
    // The sums follow the master record.
    QVERIFY(s.mask->nxCachedDataSet()->locate(2));
    QCOMPARE(grid()->footerTexts(), (QStringList{QStringLiteral("Max: A-2"), QStringLiteral("Summe: 100")}));

    closeMask(s.mask);
    const GridLayout layout = loadLayout(s.folders.userFolder + QStringLiteral("Grid/DB_Positionen.ini"), QStringLiteral("Positionen"));
    QVERIFY(layout.column(QStringLiteral("Menge")));
    QCOMPARE(layout.column(QStringLiteral("Menge"))->summary, Summary::Sum);
    s.open();
    QVERIFY(s.ok() && grid());
    QVERIFY(s.mask->nxCachedDataSet()->locate(1));
    QCOMPARE(grid()->footerTexts(), (QStringList{QStringLiteral("Max: A-1"), QStringLiteral("Summe: 7")}));
    // "Keine" takes a summary away.
    menu = grid()->footerMenu(nummer);
    action(Summary::None)->trigger();
    QCOMPARE(grid()->footerTexts(), QStringList{QStringLiteral("Summe: 7")});
}

QTEST_MAIN(TestMaskGrid)
#include "tst_maskgrid.moc"
