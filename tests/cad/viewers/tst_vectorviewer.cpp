// The metafile viewer over metafiles written here: zoom and drag by the
// Part's numbers, stepping through records, the list page and the mask
// positioned on close.

#include "cad/viewers/SlidePage.h"
#include "cad/viewers/VectorViewerDlg.h"
#include "core/context/Busy.h"
#include "listrecords.h"
#include "platform/metafile/ImageAspect.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"
#include "wmffixture.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace zk::viewers;
using zk::test::ListRecords;

// Drives the metafile viewer through its click handlers and through mouse events, then compares
// picture geometry, status texts and the position in the record list. Qt Test calls init() before
// each test function, so each one starts with a new folder of three metafiles and a new record
// list at its beginning. context() passes the viewer plain pointers to m_records and m_busy, which
// therefore have to outlive it; a viewer local to the test function meets that. What closing does
// is read from m_records and m_busy after reject(), since the viewer reports back to the mask
// there.
class tst_VectorViewer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void zoomByTheFactor();
    void dragFollowsTheMouseOrJumps();
    void stepsThroughRecords();
    void listPageAndCloseOnItsRecord();
    void brokenFileIsReported();

private:
    ViewerContext context();
    void write(const QString &name, qint16 w = 200, qint16 h = 100);

    std::unique_ptr<zk::test::TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ListRecords> m_records;
    // Not renewed by init(): one object serves all test functions, so its state carries over from
    // one to the next.
    BusyState m_busy;
};

// A failing QVERIFY returns from this helper and not from its caller. The QFile closes when it
// leaves scope, so the bytes are on disk before a viewer opens the file.
void tst_VectorViewer::write(const QString &name, qint16 w, qint16 h)
{
    QFile f(m_dir->filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(zk::test::wmfFixture(w, h));
}

void tst_VectorViewer::init()
{
    m_home = std::make_unique<zk::test::TestHome>();
    m_dir = std::make_unique<QTemporaryDir>();
    write("100.wmf");
    write("101.WMF", 100, 100); // found though the case differs
    write("103.wmf", 300, 100);
    // Keys count from 1 while positions count from 0, so record 102 has key 3 and position 2. It
    // has no file on purpose; the stepping and list tests depend on that gap.
    m_records = std::make_unique<ListRecords>(m_dir->path(), QList<ListRecords::Row>{
        {1, "100"}, {2, "101"}, {3, "102"}, {4, "103"}});
}

ViewerContext tst_VectorViewer::context()
{
    ViewerContext c;
    c.busy = &m_busy;
    c.records = m_records.get();
    c.userFolder = m_home->path();
    c.databaseUser = "meier";
    return c;
}

void tst_VectorViewer::zoomByTheFactor()
{
    TfrmVectorViewer viewer(context());
    QVERIFY(viewer.loadFile(m_dir->filePath("100.wmf")));
    viewer.resize(900, 700);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // The window gets its final layout some time after it is exposed. The comparisons below need
    // the settled page size, so this waits for it.
    QTRY_VERIFY(viewer.diaPage()->width() > 500);
    QVERIFY(m_busy.isBusy());
    QCOMPARE(viewer.DiaExt, QStringLiteral(".WMF"));
    // Shown fitted to the page.
    QCOMPARE(viewer.VectorImg->geometry(), viewer.diaPage()->rect());
    // One step in moves the picture by -200 and adds 500 to each side, one step out moves it back
    // by 200 and takes off 400. A picture of 800 x 600 at (0, 0) becomes 1300 x 1100 at (-200,
    // -200), then 900 x 700 at (0, 0).
    const QRect before = viewer.VectorImg->geometry();
    viewer.PlusClick();
    QCOMPARE(viewer.VectorImg->geometry(), QRect(before.x() - 200, before.y() - 200, before.width() + 500, before.height() + 500));
    // 0 stands for the last step having been in, 1 for out. The right button reads this direction
    // further down.
    QCOMPARE(viewer.LastChoice, 0);
    viewer.MinusClick();
    // In and out with factor 100: 100 pixels larger each way, not moved.
    QCOMPARE(viewer.VectorImg->geometry(), QRect(before.topLeft(), before.size() + QSize(100, 100)));
    QCOMPARE(viewer.LastChoice, 1);
    // A press of the right button repeats the last direction (out).
    const QRect now = viewer.VectorImg->geometry();
    QTest::mousePress(viewer.VectorImg, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(viewer.VectorImg->width(), now.width() - 400);
    // Puts the picture back to the fitted geometry, whatever zooming has left.
    viewer.Grenzen1Click();
    QCOMPARE(viewer.VectorImg->geometry(), viewer.diaPage()->rect());
    // Status: file, size of the metafile, creation date.
    QVERIFY(viewer.statusText("Datei").endsWith("100.wmf"));
    QVERIFY(viewer.statusText("Größe").startsWith(QStringLiteral("Größe: (")));
    // init() has just written the file, so its creation date is today's.
    QVERIFY(viewer.statusText("Erstellt").contains(QDate::currentDate().toString("dd.MM.yyyy")));
    viewer.dxBarColorClick(true);
    QCOMPARE(viewer.notebook()->palette().color(QPalette::Window), QColor(Qt::white));
    viewer.reject();
    // The viewer marks the program busy while it is open and has to release that on closing.
    QVERIFY(!m_busy.isBusy());
}

// Covers both drag modes with the same gesture, from (50, 50) to (80, 70), which is an offset of
// (30, 20). With the action checked the picture moves during the drag; unchecked, it stays until
// the button is released and then jumps.
void tst_VectorViewer::dragFollowsTheMouseOrJumps()
{
    TfrmVectorViewer viewer(context());
    viewer.loadFile(m_dir->filePath("100.wmf"));
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    const QPoint start = viewer.VectorImg->pos();
    QTest::mousePress(viewer.VectorImg, Qt::LeftButton, {}, QPoint(50, 50));
    // A move event names no button as its cause, but has to list the left one as held for the
    // viewer to see a drag. The global position is taken while the picture is at its start, so the
    // event fits again after Grenzen1Click() has put it back there.
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 70), viewer.VectorImg->mapToGlobal(QPointF(80, 70)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewer.VectorImg, &move);
    QCOMPARE(viewer.VectorImg->pos(), start + QPoint(30, 20)); // "&Zentriert" down: follows
    QTest::mouseRelease(viewer.VectorImg, Qt::LeftButton, {}, QPoint(80, 70));
    viewer.Grenzen1Click();
    viewer.panAction()->setChecked(false);
    QTest::mousePress(viewer.VectorImg, Qt::LeftButton, {}, QPoint(50, 50));
    QApplication::sendEvent(viewer.VectorImg, &move);
    QCOMPARE(viewer.VectorImg->pos(), start); // only remembered
    // Here the left button is the cause and none is held any more. The picture has not moved
    // during this drag, so (80, 70) is still measured from its old corner.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(80, 70), viewer.VectorImg->mapToGlobal(QPointF(80, 70)), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(viewer.VectorImg, &release);
    QCOMPARE(viewer.VectorImg->pos(), start + QPoint(30, 20));
    viewer.reject();
}

void tst_VectorViewer::stepsThroughRecords()
{
    TfrmVectorViewer viewer(context());
    viewer.loadFile(m_dir->filePath("100.wmf"));
    viewer.show();
    QVERIFY(viewer.nextAction()->isEnabled());
    viewer.RechtsClick();
    QCOMPARE(m_records->position(), 1);
    QVERIFY(viewer.hint().endsWith("101.WMF"));
    // 101 is the square metafile and 100 is twice as wide as high, so equal sides show that the
    // picture itself changed and not just the hint.
    QCOMPARE(viewer.VectorImg->pictureSize().width(), viewer.VectorImg->pictureSize().height());
    viewer.RechtsClick(); // 102 has no file: the picture stays
    QCOMPARE(m_records->position(), 2);
    QVERIFY(viewer.hint().endsWith("101.WMF"));
    viewer.RechtsClick();
    viewer.RechtsClick(); // at the end: nothing more
    QCOMPARE(m_records->position(), 3);
    QVERIFY(viewer.hint().endsWith("103.wmf"));
    viewer.reject();
    // No list: the mask stays on the record stepped to and the main window refreshes.
    QCOMPARE(m_records->position(), 3);
    QVERIFY(m_records->located.isEmpty());
    QCOMPARE(m_records->refreshes, 1);
}

// Once the list page has been opened, stepping goes through the slides instead of the records, and
// closing looks up the record of the current slide by its key.
void tst_VectorViewer::listPageAndCloseOnItsRecord()
{
    TfrmVectorViewer viewer(context());
    viewer.loadFile(m_dir->filePath("100.wmf"));
    viewer.resize(900, 700);
    viewer.show();
    viewer.ListeClick();
    QCOMPARE(viewer.notebook()->currentWidget(), viewer.slidePage());
    SlideGrid *grid = viewer.slidePage()->grid();
    // 102 has no file and gets no slide.
    QCOMPARE(grid->count(), 3);
    // Slides close the gap left by 102: slides 0, 1 and 2 carry the keys 1, 2 and 4. A slide index
    // therefore can't be used as a record position.
    QCOMPARE(grid->slide(2).key, 4);
    // The slides are drawn after the page has appeared, so their pictures may be read only once
    // this holds.
    QTRY_VERIFY(viewer.slidePage()->allDrawn());
    QVERIFY(!grid->slide(0).picture.isNull());
    // The 300 x 100 picture keeps its shape in the slide.
    QVERIFY2(qAbs(double(grid->slide(2).picture.width()) / grid->slide(2).picture.height() - 3.0) < 0.1,
             qPrintable(QStringLiteral("%1 x %2").arg(grid->slide(2).picture.width()).arg(grid->slide(2).picture.height())));
    for (QToolBar *bar : viewer.frame()->findChildren<QToolBar *>())
        QVERIFY(!bar->isVisible());
    viewer.SelectDia(2);
    QCOMPARE(viewer.notebook()->currentWidget(), viewer.diaPage());
    // The status text counts from 1, while Position below counts from 0.
    QCOMPARE(viewer.statusText("Position"), QStringLiteral("Position 3 von 3"));
    // The third of three shown: "Nächstes:" changes nothing.
    viewer.RechtsClick();
    QCOMPARE(viewer.Position, 2);
    viewer.LinksClick();
    QCOMPARE(viewer.Position, 1);
    QVERIFY(viewer.hint().endsWith("101.WMF"));
    viewer.reject();
    // Position 1 is the slide of 101, whose key is 2.
    QCOMPARE(m_records->located, QList<qint64>{2});
    QCOMPARE(m_records->clearedMarkings, 1);
    QCOMPARE(m_records->markedRows, 1);
    QCOMPARE(m_records->refreshes, 1);
    QCOMPARE(m_records->disabled, 0);
}

void tst_VectorViewer::brokenFileIsReported()
{
    QFile f(m_dir->filePath("kaputt.wmf"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("kein Bild");
    // Closing writes out the buffered text, so the viewer reads the whole content and not an empty
    // file.
    f.close();
    // Has to exist before loadFile(), as it takes the message that would otherwise wait for a
    // user.
    zk::test::ScriptedDialogs dialogs;
    TfrmVectorViewer viewer(context());
    QVERIFY(!viewer.loadFile(f.fileName()));
    QCOMPARE(dialogs.calls().size(), 1);
    QVERIFY(dialogs.texts().first().contains("kaputt.wmf"));
}

QTEST_MAIN(tst_VectorViewer)
#include "tst_vectorviewer.moc"
