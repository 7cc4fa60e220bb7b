// The list-box helpers: moving selected and all entries, selecting by index,
// the queries on a control that is no list box, and a drag inside a box with
// its drop mark.

#include "core/widgets/ListBoxMoves.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

void fill(QListWidget &list, int count, QAbstractItemView::SelectionMode mode = QAbstractItemView::ExtendedSelection)
{
    list.setSelectionMode(mode);
    for (int i = 1; i <= count; ++i) {
        auto *item = new QListWidgetItem(QStringLiteral("E%1").arg(i), &list);
        item->setData(Qt::UserRole, i * 10);
    }
}

} // namespace

class TestListBoxMoves : public QObject
{
    Q_OBJECT
private slots:
    void moveSelected();
    void moveAll();
    void selectListItem_data();
    void selectListItem();
    void otherControlsAnswerNothing();
    void dragInsideTheBox();
};

void TestListBoxMoves::moveSelected()
{
    QListWidget source;
    QListWidget target;
    fill(source, 5);
    source.item(1)->setSelected(true);
    source.item(3)->setSelected(true);
    MoveSelectedListItems(&source, &target);
    QCOMPARE(ListItems(&target), (QStringList{QStringLiteral("E2"), QStringLiteral("E4")}));
    QCOMPARE(target.item(1)->data(Qt::UserRole).toInt(), 40); // the object moves with its text
    QCOMPARE(ListItems(&source), (QStringList{QStringLiteral("E1"), QStringLiteral("E3"), QStringLiteral("E5")}));
    QCOMPARE(ListFirstSelection(&source), 1);
    QCOMPARE(ListSelCount(&source), 1);
    // Nothing selected: nothing moves.
    source.clearSelection();
    MoveSelectedListItems(&source, &target);
    QCOMPARE(target.count(), 2);
}

void TestListBoxMoves::moveAll()
{
    QListWidget source;
    QListWidget target;
    fill(source, 3);
    fill(target, 1);
    source.item(0)->setSelected(true);
    MoveAllListItems(&source, &target);
    QCOMPARE(source.count(), 0);
    QCOMPARE(ListItems(&target), (QStringList{QStringLiteral("E1"), QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3")}));
    QCOMPARE(ListSelCount(&source), 0);
    QCOMPARE(ListItemIndex(&source), -1);
}

void TestListBoxMoves::selectListItem_data()
{
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("selected");
    QTest::newRow("before the first") << false << -1 << 0;
    QTest::newRow("past the end") << false << 9 << 3;
    QTest::newRow("inside") << false << 2 << 2;
    QTest::newRow("multi-select, past the end") << true << 7 << 3;
}

void TestListBoxMoves::selectListItem()
{
    QFETCH(bool, multi);
    QFETCH(int, index);
    QFETCH(int, selected);
    QListWidget list;
    fill(list, 4, multi ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    SelectListItem(&list, index);
    QVERIFY(ListItemSelected(&list, selected));
    QCOMPARE(ListSelCount(&list), 1);
    if (!multi)
        QCOMPARE(ListItemIndex(&list), selected);
    QListWidget empty;
    SelectListItem(&empty, 0); // nothing to select, nothing breaks
    QCOMPARE(ListItemIndex(&empty), -1);
}

void TestListBoxMoves::otherControlsAnswerNothing()
{
    QLineEdit edit;
    QCOMPARE(ListItems(&edit), QStringList());
    QVERIFY(!ListItemSelected(&edit, 0));
    QCOMPARE(ListItemIndex(&edit), -1);
    QCOMPARE(ListFirstSelection(&edit), -1);
    QCOMPARE(ListItemAtPos(&edit, QPoint(1, 1)), -1);
    QVERIFY(ListItemRect(&edit, 0).isEmpty());
    QVERIFY(!ListMultiSelect(&edit));
    SelectListItem(&edit, 0);
    QVERIFY(!ListBoxDragOver(&edit, &edit, QPoint(1, 1), DragState::Move, false));
}

void TestListBoxMoves::dragInsideTheBox()
{
    QListWidget list;
    fill(list, 5, QAbstractItemView::SingleSelection);
    list.resize(200, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setCurrentRow(1);
    const QPoint onSecond = ListItemRect(&list, 1).center();
    const QPoint onFourth = ListItemRect(&list, 3).center();
    QCOMPARE(ListItemAtPos(&list, onFourth), 3);

    // Onto itself: not accepted, but the mark follows the entry under the mouse.
    QVERIFY(!ListBoxDragOver(&list, &list, onSecond, DragState::Enter, false));
    QCOMPARE(ListDropMark(&list), 1);
    QCOMPARE(list.property("Tag").toInt(), 2);
    // Onto another entry: accepted and marked; a sorted box never accepts.
    QVERIFY(ListBoxDragOver(&list, &list, onFourth, DragState::Move, false));
    QCOMPARE(ListDropMark(&list), 3);
    QVERIFY(!ListBoxDragOver(&list, &list, onFourth, DragState::Move, true));
    // Below the last entry: no entry, no mark.
    QVERIFY(!ListBoxDragOver(&list, &list, QPoint(5, 295), DragState::Move, false));
    QCOMPARE(ListDropMark(&list), -1);
    // From another control any widget is accepted, and the mark stays alone.
    QLineEdit other;
    QVERIFY(ListBoxDragOver(&list, &other, onFourth, DragState::Move, false));
    // Leaving removes the mark.
    QVERIFY(ListBoxDragOver(&list, &list, onFourth, DragState::Move, false));
    QVERIFY(!ListBoxDragOver(&list, &list, QPoint(), DragState::Leave, false));
    QCOMPARE(list.property("Tag").toInt(), 0);
    // The drop moves the dragged entry to the one under the mouse.
    QVERIFY(MoveFocusedListItem(&list, 3));
    QCOMPARE(ListItems(&list), (QStringList{QStringLiteral("E1"), QStringLiteral("E3"), QStringLiteral("E4"),
                                            QStringLiteral("E2"), QStringLiteral("E5")}));
    QCOMPARE(ListItemIndex(&list), 3);
}

QTEST_MAIN(TestListBoxMoves)
#include "tst_listboxmoves.moc"
