/*
 * Drives the status window through whole loops the way calling code does: create a StatusRun with
 * the highest index, call step() before each item and stop as soon as it returns false. An abort
 * has to let the current item finish, and the window has to go with the run, also when an
 * exception leaves the loop or the owner is deleted in the middle. The tests hold the window in a
 * QPointer and ask progressWindow(), so a freed window shows up as null. The window's look and its
 * reaction to the button are checked on their own, without a run.
 */
#include "core/widgets/StatusDlg.h"
#include "tests/support/progresswindow.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace {

// Counts how often a window is shown.
class ShowCounter : public QObject
{
public:
    // Counts from the moment the filter is installed; a window shown earlier is not included.
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // Returning false passes the event on, so the watched window behaves as if nobody were
        // counting.
        return false;
    }
};

// What the user sees while one item is worked on, taken as a pair so that the gauge and the file
// name are checked together.
struct Seen
{
    int gauge;
    QString label;
    bool operator==(const Seen &o) const { return gauge == o.gauge && label == o.label; }
};

} // namespace

class TestStatusDlg : public QObject
{
    Q_OBJECT
private slots:
    void design();
    void abortFinishesCurrentItemOnly_data();
    void abortFinishesCurrentItemOnly();
    void singleItemWithGaugeMaximumZero();
    void windowFreedWhenLoopThrows_data();
    void windowFreedWhenLoopThrows();
    void ownerFreedDuringRun();
};

void TestStatusDlg::design()
{
    TfrmStatus window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Status"));
    QCOMPARE(window.lbStatusCaption->text(), QStringLiteral("Bearbeite Datei:"));
    // The alignment is a set of flags, so only the bit for the right edge is tested.
    QVERIFY(window.lbStatusCaption->alignment() & Qt::AlignRight);
    QCOMPARE(window.Abbruch->text(), QStringLiteral("Abbruch"));
    QCOMPARE(window.Gauge->value(), 0);
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
    QCOMPARE(window.result(), int(TfrmStatus::mrNone));
    QVERIFY(!window.aborted());
    // Finds the children by object name, which must match the member names.
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("Abbruch")), window.Abbruch);
    QCOMPARE(window.findChild<QProgressBar *>(QStringLiteral("Gauge")), window.Gauge);
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lbStatus")), window.lbStatus);

    window.show();
    // Calls the handler directly, without a mouse event.
    window.AbbruchClick();
    // Hidden, not freed, and the abort stays until the window is gone.
    QVERIFY(window.isHidden());
    QCOMPARE(window.result(), int(TfrmStatus::mrAbort));
}

void TestStatusDlg::abortFinishesCurrentItemOnly_data()
{
    // Counts from 0, so 2 means the third file in the list.
    QTest::addColumn<int>("abortDuring");
    QTest::addColumn<bool>("queued");

    // A click while the item's work runs its own event processing reaches
    // the button at once; a click made while the item works without
    // processing events waits in the queue until the next poll.
    QTest::newRow("click during item 2") << 2 << false;
    QTest::newRow("click queued during item 2") << 2 << true;
    QTest::newRow("click during the first item") << 0 << false;
    // No step follows the last item, so here the run has to know of the abort without another
    // poll.
    QTest::newRow("click during the last item") << 4 << false;
}

void TestStatusDlg::abortFinishesCurrentItemOnly()
{
    QFETCH(int, abortDuring);
    QFETCH(bool, queued);

    const QStringList items = {QStringLiteral("4711.dwg"), QStringLiteral("4712.dwg"), QStringLiteral("Größe.dwg"),
                               QStringLiteral("4714.dwg"), QStringLiteral("4715.dwg")};
    QList<int> started;
    QList<int> finished;
    QList<Seen> seen;
    QPointer<TfrmStatus> window;
    {
        // The second argument is the highest index, not the number of items: five files give a
        // gauge from 0 to 4.
        StatusRun run(nullptr, int(items.size()) - 1);
        window = run.window();
        QCOMPARE(zk::test::progressWindow(), window.data());
        QVERIFY(window->isVisible());
        // Only "Abbruch" takes input while the run lets the event loop turn.
        QCOMPARE(QApplication::activeModalWidget(), window.data());
        for (int i = 0; i < items.size(); ++i) {
            // This is where an abort takes effect. In the queued row the click waits during item
            // 2, step(3) processes it and returns false, and item 3 is never started.
            if (!run.step(i, items[i]))
                break;
            started << i;
            seen << Seen{window->Gauge->value(), window->lbStatus->text()};
            if (i == abortDuring) {
                // The queued call only posts the click, while mouseClick() has it handled before
                // it returns.
                if (queued)
                    QMetaObject::invokeMethod(window->Abbruch, &QPushButton::click, Qt::QueuedConnection);
                else
                    QTest::mouseClick(window->Abbruch, Qt::LeftButton);
            }
            // Reached after the click as well, which shows that the abort does not cut the running
            // item short.
            finished << i;
        }
        QVERIFY(run.aborted());
        QVERIFY(window->isHidden());
    }
    QList<int> expected;
    QList<Seen> expectedSeen;
    // The item with the click counts as done: an abort during item 2 gives 0, 1, 2.
    for (int i = 0; i <= abortDuring; ++i) {
        expected << i;
        expectedSeen << Seen{i, items[i]};
    }
    QCOMPARE(started, expected);
    QCOMPARE(finished, expected);
    QVERIFY(seen == expectedSeen);
    // The run has gone out of scope and has taken its window with it.
    QVERIFY(window.isNull());
    QCOMPARE(zk::test::progressWindow(), nullptr);
}

void TestStatusDlg::singleItemWithGaugeMaximumZero()
{
    int worked = 0;
    // Declared before the run so that it outlives the window it is installed on.
    ShowCounter counter;
    {
        // One item gives a highest index of 0, so minimum and maximum of the gauge are equal. The
        // step must still succeed.
        StatusRun run(nullptr, 1 - 1, QStringLiteral("Seriendruck"));
        // The run shows the window; the step keeps it up without showing it anew.
        QVERIFY(run.window()->isVisible());
        // Installed after the window is up, so any Show event counted from here on would be a
        // second showing.
        run.window()->installEventFilter(&counter);
        QCOMPARE(run.window()->windowTitle(), QStringLiteral("Seriendruck"));
        QVERIFY(run.step(0, QStringLiteral("4711.dwg")));
        ++worked;
        QCOMPARE(run.window()->Gauge->maximum(), 0);
        QCOMPARE(run.window()->Gauge->value(), 0);
        QCOMPARE(run.window()->lbStatus->text(), QStringLiteral("4711.dwg"));
        QVERIFY(!run.aborted());
        QVERIFY(run.window()->isVisible());
    }
    QCOMPARE(worked, 1);
    QCOMPARE(counter.shows, 0);
    QCOMPARE(zk::test::progressWindow(), nullptr);
}

void TestStatusDlg::windowFreedWhenLoopThrows_data()
{
    QTest::addColumn<bool>("withOwner");

    QTest::newRow("no owner") << false;
    QTest::newRow("owned by a window") << true;
}

void TestStatusDlg::windowFreedWhenLoopThrows()
{
    QFETCH(bool, withOwner);

    // Lives outside the try block, so it can still be searched for leftover windows after the run
    // is gone.
    QWidget owner;
    QPointer<TfrmStatus> window;
    int reached = -1;
    try {
        StatusRun run(withOwner ? &owner : nullptr, 4);
        window = run.window();
        for (int i = 0; i < 5; ++i) {
            if (!run.step(i, QString::number(i)))
                break;
            reached = i;
            // Leaves the loop in the third of five items. Unwinding destroys the run before the
            // handler is entered, and that alone has to free the window.
            if (i == 2)
                throw std::runtime_error("Datei konnte nicht kopiert werden");
        }
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(reached, 2);
    QVERIFY(window.isNull());
    QCOMPARE(zk::test::progressWindow(), nullptr);
    // With an owner, the window must also be gone from its children; a hidden one left there would
    // stay until the owner closes.
    QVERIFY(owner.findChildren<TfrmStatus *>().isEmpty());
}

void TestStatusDlg::ownerFreedDuringRun()
{
    // On the heap because it has to be deleted while the run still exists.
    auto *owner = new QWidget;
    int steps = 0;
    {
        StatusRun run(owner, 2);
        QVERIFY(run.step(0, QStringLiteral("a")));
        ++steps;
        delete owner; // the owning window closes while the loop runs
        // The window goes with its owner, and the run must notice that and return null.
        QCOMPARE(run.window(), nullptr);
        QCOMPARE(zk::test::progressWindow(), nullptr); // never left dangling
        // Without a window step() must return false, as after an abort, so that the loop ends. The
        // count stays at 1.
        if (run.step(1, QStringLiteral("b")))
            ++steps;
    }
    QCOMPARE(steps, 1);
    QCOMPARE(zk::test::progressWindow(), nullptr);
}

// These tests show real widgets, which need a QApplication.
QTEST_MAIN(TestStatusDlg)
#include "tst_statusdlg.moc"
