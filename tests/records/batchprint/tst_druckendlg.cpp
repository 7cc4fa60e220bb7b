// "Seriendruck": clicking an entry shows its drawing in the preview and
// widens the dialog once, half of the growth to the left; an entry without a
// readable drawing leaves the dialog as it is.

#include "platform/drawing/DWGinfo.h"
#include "records/batchprint/DruckenDlg.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QFrame>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::test;

namespace {

const char *kLine = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n100\n 21\n50\n  0\nENDSEC\n  0\nEOF\n";

} // namespace

class TestDruckenDlg : public QObject
{
    Q_OBJECT

private slots:
    void preview();
};

void TestDruckenDlg::preview()
{
    TestHome home;
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/cad/");
    // A drawing in DXF form under the name the dialog looks for, one in
    // lower case, one that is no drawing.
    writeFile(folder + QStringLiteral("A-1.DWG"), kLine);
    writeFile(folder + QStringLiteral("a-2.dwg"), kLine);
    writeFile(folder + QStringLiteral("A-3.DWG"), "kein DXF");

    TfrmDrucken dialog;
    dialog.setFileFolder(folder);
    for (const char *name : {"GIBTSNICHT", "A-3", "A-1", "A-2"})
        dialog.addName(QLatin1String(name));
    dialog.move(400, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int narrow = dialog.width();
    QCOMPARE(dialog.narrowWidth(), narrow);
    QVERIFY(!dialog.PreviewPanel->isVisible());
    const int left = dialog.x();

    // Nothing to show: the dialog stays narrow.
    for (const char *name : {"GIBTSNICHT", "A-3"}) {
        dialog.ListBox1Click(QLatin1String(name));
        QVERIFY2(!dialog.PreviewPanel->isVisible(), name);
        QCOMPARE(dialog.width(), narrow);
    }
    // A click on the list's entry shows its drawing, widened once.
    QListWidgetItem *entry = dialog.ListBox1->item(2);
    QTest::mouseClick(dialog.ListBox1->viewport(), Qt::LeftButton, {}, dialog.ListBox1->visualItemRect(entry).center());
    QVERIFY(dialog.PreviewPanel->isVisible());
    QCOMPARE(dialog.DWGinfo->fileName(), folder + QStringLiteral("A-1.DWG"));
    QVERIFY(dialog.DWGinfo->document());
    QVERIFY(!dialog.DWGinfo->VectorList());
    const int increase = dialog.PreviewPanel->width() + 12;
    QCOMPARE(dialog.width(), narrow + increase);
    QCOMPARE(dialog.x(), left - increase / 2);
    // The next drawing replaces it; the width stays.
    dialog.ListBox1Click(QStringLiteral("A-2"));
    QCOMPARE(dialog.DWGinfo->fileName(), folder + QStringLiteral("a-2.dwg"));
    QCOMPARE(dialog.width(), narrow + increase);
}

QTEST_MAIN(TestDruckenDlg)
#include "tst_druckendlg.moc"
