// The picture editor over small pictures written here: each command gives the
// expected pixels and can be undone, the menu states follow, a scan through
// SANE's test backend is saved under the record's next free name, the stamp,
// Tellavo's start, stepping and the slide list.

#include "cad/viewers/PixelViewerDlg.h"
#include "cad/viewers/RotateDlg.h"
#include "cad/viewers/SlidePage.h"
#include "core/context/Busy.h"
#include "core/launch/Launch.h"
#include "listrecords.h"
#include "platform/ini/IniFile.h"
#include "platform/pictureview/PictureView.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::viewers;
using zk::test::ListRecords;

namespace {

// 4 x 2: left half red, right half blue.
QImage twoColours(int w = 4, int h = 2)
{
    // The halves differ in colour so that single pixels show how a picture was turned or mirrored.
    // The width is halved as an integer, so with an odd width the middle column is blue.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return img;
}

} // namespace

// Home folder, pictures and records are made anew for every case, while m_busy and the scanner
// configuration serve the whole run.
class tst_PixelViewer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void operationsAndUndo();
    void metafileKeepsEditingOff();
    void cutCopyPaste();
    void freeRotationStartsAtZeroEachTime();
    void scansGetTheNextFreeName();
    void stampNeedsItsFile();
    void holvexStartsTellavo();
    void stepsAndSlides();
    void settingsKeptPerUser();
    void navigatorMovesTheView();

private:
    ViewerContext context();

    // A member, because SANE_CONFIG_DIR points into this folder for as long as cases may scan.
    QTemporaryDir m_sane;
    std::unique_ptr<zk::test::TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ListRecords> m_records;
    BusyState m_busy;
};

void tst_PixelViewer::initTestCase()
{
    // With "test" as the one backend listed, SANE does not look for real scanners on the machine.
    QFile dll(m_sane.filePath("dll.conf"));
    QVERIFY(dll.open(QIODevice::WriteOnly));
    dll.write("test\n");
    dll.close();
    QFile conf(m_sane.filePath("test.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // One simulated device in grey. Its default area of 40 x 50 mm at 25 dpi comes to roughly 39 x
    // 49 pixels, which keeps a scan short.
    conf.write("number_of_devices 1\nmode Gray\ndepth 8\nresolution 25.0\nresolution_min 1.0\nresolution_max 1200.0\n"
               "resolution_quant 1.0\ngeometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\n"
               "br_x 40.0\nbr_y 50.0\ntest-picture \"Grid\"\n");
    conf.close();
    // Has to be set before the first scan, since SANE reads its configuration when it starts up.
    qputenv("SANE_CONFIG_DIR", m_sane.path().toLocal8Bit());
}

void tst_PixelViewer::init()
{
    m_home = std::make_unique<zk::test::TestHome>();
    m_dir = std::make_unique<QTemporaryDir>();
    // The sizes differ so that a test can tell from them which picture is loaded. Record 202 gets
    // no file on purpose: stepping and the slide list have to cope with the gap.
    twoColours().save(m_dir->filePath("200.png"));
    twoColours(8, 4).save(m_dir->filePath("201.png"));
    twoColours(6, 6).save(m_dir->filePath("203.png"));
    m_records = std::make_unique<ListRecords>(m_dir->path(), QList<ListRecords::Row>{
        {20, "200"}, {21, "201"}, {22, "202"}, {23, "203"}});
}

ViewerContext tst_PixelViewer::context()
{
    ViewerContext c;
    c.busy = &m_busy;
    c.records = m_records.get();
    c.userFolder = m_home->path();
    // The folder is named here but not created; holvexStartsTellavo does that when it needs it.
    c.commonFolder = m_home->path() + "/common";
    // This name also makes the name of the settings file, meier.ini, that settingsKeptPerUser
    // reads.
    c.databaseUser = "meier";
    return c;
}

void tst_PixelViewer::operationsAndUndo()
{
    TfrmPixelViewer viewer(context());
    QVERIFY(viewer.LoadFile(m_dir->filePath("200.png")));
    viewer.show();
    QVERIFY(m_busy.isBusy());
    QCOMPARE(viewer.statusText("Größe"), QStringLiteral("Größe: (4 x 2)"));
    QVERIFY(!viewer.action("&Zurück")->isEnabled());
    viewer.rotate(90);
    QCOMPARE(viewer.picture().size(), QSize(2, 4));
    // Clockwise: the left (red) half is now the top.
    QCOMPARE(QColor(viewer.picture().pixel(0, 0)), QColor(Qt::red));
    QCOMPARE(QColor(viewer.picture().pixel(0, 3)), QColor(Qt::blue));
    QCOMPARE(viewer.statusText("Größe"), QStringLiteral("Größe: (2 x 4)"));
    QVERIFY(viewer.action("&Zurück")->isEnabled());
    // This flip swaps left and right, so the top row stays red and the negative below turns it
    // into cyan.
    viewer.flip(true);
    viewer.NegativeMenuClick();
    QCOMPARE(QColor(viewer.picture().pixel(0, 0)), QColor(Qt::cyan));
    viewer.ConvertToGrayMenuClick();
    QCOMPARE(qRed(viewer.picture().pixel(0, 0)), qGreen(viewer.picture().pixel(0, 0)));
    // Four steps for four commands: turn, flip, negative and grey. One undo fewer would leave the
    // picture at 2 x 4.
    for (int i = 0; i < 4; ++i)
        viewer.UndoMenuClick();
    QCOMPARE(viewer.picture().size(), QSize(4, 2));
    QCOMPARE(QColor(viewer.picture().pixel(0, 0)), QColor(Qt::red));
    QVERIFY(viewer.action("Wiederherstellen")->isEnabled());
    // One redo brings back the first command, the turn, and with it the size 2 x 4.
    viewer.RedoMenuClick();
    QCOMPARE(viewer.picture().size(), QSize(2, 4));
    // Save writes the picture as shown; the file changes only then.
    QCOMPARE(QImage(m_dir->filePath("200.png")).size(), QSize(4, 2));
    QVERIFY(viewer.SaveMenuClick());
    QCOMPARE(QImage(m_dir->filePath("200.png")).size(), QSize(2, 4));
    viewer.reject();
    QVERIFY(!m_busy.isBusy());
}

void tst_PixelViewer::metafileKeepsEditingOff()
{
    TfrmPixelViewer viewer(context());
    // The file is not written anywhere, so the extension in the name is enough to switch the
    // editing commands off.
    viewer.FFileName = m_dir->filePath("zeichnung.wmf");
    viewer.show();
    QCOMPARE(viewer.DiaExt, QStringLiteral(".WMF"));
    for (const char *caption : {"&Speichern", "&Drucken", "&90 Grad", "&Horizontal", "&Negativ", "Speichern &als..."})
        QVERIFY2(!viewer.action(caption)->isEnabled(), caption);
    viewer.reject();
}

void tst_PixelViewer::cutCopyPaste()
{
    TfrmPixelViewer viewer(context());
    viewer.LoadFile(m_dir->filePath("201.png")); // 8 x 4
    viewer.show();
    QVERIFY(!viewer.action("&Kopieren")->isEnabled());
    // The selection lies inside the red half. After the cut, (1, 1) is its last pixel and has to
    // be white, while (2, 2) is the first one outside and keeps its red.
    viewer.view()->setSelection(QRect(0, 0, 2, 2));
    QVERIFY(viewer.action("&Kopieren")->isEnabled());
    viewer.CutSelectionClick();
    QCOMPARE(QApplication::clipboard()->image().size(), QSize(2, 2));
    QCOMPARE(QColor(QApplication::clipboard()->image().pixel(0, 0)), QColor(Qt::red));
    QCOMPARE(QColor(viewer.picture().pixel(1, 1)), QColor(Qt::white));
    QCOMPARE(QColor(viewer.picture().pixel(2, 2)), QColor(Qt::red));
    // Pasted into a selection: stretched over it.
    viewer.view()->setSelection(QRect(4, 0, 4, 4));
    QVERIFY(viewer.action("In Auswahl einfügen")->isEnabled());
    // The 2 x 2 red clip covers the whole blue half, so even the far corner (7, 3) turns red.
    viewer.PasteSelectionClick();
    QCOMPARE(QColor(viewer.picture().pixel(7, 3)), QColor(Qt::red));
    // Without a selection as target the clipboard replaces the whole picture, 8 x 4 becoming 2 x
    // 2, and one undo brings the old one back.
    viewer.PasteMenuClick();
    QCOMPARE(viewer.picture().size(), QSize(2, 2));
    viewer.UndoMenuClick();
    QCOMPARE(viewer.picture().size(), QSize(8, 4));
    viewer.reject();
}

void tst_PixelViewer::freeRotationStartsAtZeroEachTime()
{
    TfrmPixelViewer viewer(context());
    viewer.LoadFile(m_dir->filePath("201.png"));
    viewer.show();
    int shown = 0;
    // Stands in for running the dialog modally, so the test can type into it. Returning true means
    // the user confirmed.
    viewer.runDialog = [&](QDialog &dialog) {
        dialog.show(); // activation resets the angle
        auto &rot = static_cast<TfrmRotate &>(dialog);
        // QCOMPARE leaves its function with a plain return, which a lambda returning bool does not
        // allow, hence the inner lambdas without a result.
        [&] { QCOMPARE(rot.angle(), 0); QCOMPARE(rot.Winkel->text(), QStringLiteral("0")); }();
        ++shown;
        if (shown == 1) {
            rot.Winkel->setText("90");
            // The 8 x 4 picture is previewed at 320 x 160, so after a quarter turn the width is
            // 160.
            [&] { QCOMPARE(rot.angle(), 90); QCOMPARE(rot.preview().width(), 160); }(); // preview 320 wide, turned
        } else {
            rot.Winkel->setText("abc"); // no number: no turn
            [&] { QCOMPARE(rot.angle(), 0); }();
        }
        dialog.hide();
        return true;
    };
    viewer.RotateDLGClick();
    QCOMPARE(viewer.picture().size(), QSize(4, 8));
    // The second dialog is confirmed as well, but with angle 0, so the picture keeps the 4 x 8 of
    // the first turn.
    viewer.RotateDLGClick();
    QCOMPARE(shown, 2);
    QCOMPARE(viewer.picture().size(), QSize(4, 8));
    viewer.reject();
}

void tst_PixelViewer::scansGetTheNextFreeName()
{
    // "BildEditor öffnen": the record's ".tif", not loaded yet.
    zk::test::ScriptedDialogs dialogs;
    TfrmPixelViewer viewer(context());
    m_records->setPosition(1); // 201
    // No such file exists yet: init() writes 201.png, and the first scan creates the ".tif".
    viewer.FFileName = m_dir->filePath("201.tif");
    viewer.scanner = QStringLiteral("test:0");
    QStringList proposals;
    // Accepts each proposal as it stands and notes its name, so the list shows how the names move
    // on.
    viewer.askSaveName = [&](QWidget *, const QString &proposal) {
        proposals << QFileInfo(proposal).fileName();
        return proposal;
    };
    viewer.show();
    viewer.ScanMenuClick(); // through SANE's test backend
    QVERIFY(QFile::exists(m_dir->filePath("201.tif")));
    QVERIFY(!viewer.picture().isNull());
    QVERIFY(viewer.picture().width() > 10);
    viewer.ScanMenuClick();
    viewer.ScanMenuClick();
    // 201.tif is free for the first scan. The second finds it taken and gets _1, the third finds
    // both taken and gets _2.
    QCOMPARE(proposals, (QStringList{"201.tif", "201_1.tif", "201_2.tif"}));
    QVERIFY(QFile::exists(m_dir->filePath("201_2.tif")));
    QVERIFY(dialogs.calls().isEmpty());
    // Nothing half-written is left beside them.
    QCOMPARE(QDir(m_dir->path()).entryList({"*.tif"}, QDir::Files | QDir::Hidden).size(), 3);
    viewer.reject();
}

void tst_PixelViewer::stampNeedsItsFile()
{
    TfrmPixelViewer viewer(context());
    viewer.LoadFile(m_dir->filePath("201.png"));
    viewer.resize(600, 400);
    viewer.show();
    // The click further down is given in viewport coordinates, so the window must be laid out
    // before they are worked out.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // The user folder holds no AStempel.bmp yet, so the mouse stays in zoom mode.
    viewer.dxBarStempelClick();
    QCOMPARE(viewer.view()->mouseMode(), zk::pictureview::PictureView::MouseMode::Zoom);
    QImage stamp(2, 2, QImage::Format_RGB32);
    stamp.fill(Qt::green);
    QVERIFY(stamp.save(m_home->path() + "/AStempel.bmp"));
    viewer.dxBarStempelClick();
    QCOMPARE(viewer.view()->mouseMode(), zk::pictureview::PictureView::MouseMode::Stamp);
    // At zoom 10 a picture pixel is 10 screen pixels wide, so an offset of 15 falls in the middle
    // of pixel 1.
    viewer.view()->setZoom(10);
    const QPoint at = (viewer.view()->pictureRect().topLeft() + QPointF(15, 15)).toPoint(); // picture pixel (1, 1)
    QTest::mouseClick(viewer.view()->viewport(), Qt::LeftButton, {}, at);
    // The 2 x 2 stamp starts at the clicked pixel and reaches to the right and down: (1, 1) and
    // (2, 2) are green, (0, 0) is untouched.
    QCOMPARE(QColor(viewer.picture().pixel(1, 1)), QColor(Qt::green));
    QCOMPARE(QColor(viewer.picture().pixel(2, 2)), QColor(Qt::green));
    QCOMPARE(QColor(viewer.picture().pixel(0, 0)), QColor(Qt::red));
    viewer.reject();
}

void tst_PixelViewer::holvexStartsTellavo()
{
    struct Started
    {
        QString program;
        QStringList arguments;
        QString folder;
        zk::shell::ShowMode mode;
    };
    QList<Started> started;
    // Replaces the real program start with a list entry, so no process is launched and every
    // argument can be compared.
    const ProgramStarter previous = setProgramStarter(
        [&](const QString &program, const QStringList &arguments, const QString &folder, zk::shell::ShowMode mode) {
            started.append({program, arguments, folder, mode});
            return zk::shell::StartResult{};
        });
    TfrmPixelViewer viewer(context());
    viewer.LoadFile(m_dir->filePath("200.png"));
    viewer.show();
    viewer.btnHolvexClick(); // no Tellavo.exe: nothing
    QVERIFY(started.isEmpty());
    QDir().mkpath(m_home->path() + "/common");
    QFile exe(m_home->path() + "/common/Tellavo.exe");
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.close();
    // The file exists but lacks the right to execute, and existence alone is not enough.
    viewer.btnHolvexClick(); // a file that is no program: nothing
    QVERIFY(started.isEmpty());
    // The name our build and installation give it, without ".exe".
    QFile program(m_home->path() + "/common/Tellavo");
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    QVERIFY(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
    // Tellavo.exe is still there without the right to execute, so it is passed over for the name
    // without an extension.
    viewer.btnHolvexClick();
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0].program, program.fileName());
    started.clear();
    // Now both files can be executed, and the one with ".exe" takes precedence.
    QVERIFY(exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner));
    viewer.rotate(90); // not saved: Tellavo reads the file as it is on disk
    viewer.btnHolvexClick();
    // The earlier starter goes back in before the last checks, so a failing comparison there
    // cannot leave this one installed.
    setProgramStarter(previous);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0].program, exe.fileName());
    QCOMPARE(started[0].arguments, QStringList{m_dir->filePath("200.png")});
    // The program starts in the picture's folder, not in its own.
    QCOMPARE(started[0].folder, m_dir->path());
    QCOMPARE(started[0].mode, zk::shell::ShowMode::ShowMaximized);
    QCOMPARE(QImage(m_dir->filePath("200.png")).size(), QSize(4, 2));
    viewer.reject();
}

void tst_PixelViewer::stepsAndSlides()
{
    {
        TfrmPixelViewer viewer(context());
        viewer.LoadFile(m_dir->filePath("200.png"));
        viewer.show();
        QVERIFY(viewer.action("Dialiste:")->isEnabled());
        // The mask stands on its first record, so there is nothing to step back to.
        QVERIFY(!viewer.action("Vorher:")->isEnabled());
        viewer.dxBarNextClick();
        QCOMPARE(viewer.FFileName, m_dir->filePath("201.png"));
        QCOMPARE(viewer.picture().size(), QSize(8, 4));
        // After a step without a slide list the list is not offered.
        QVERIFY(!viewer.action("Dialiste:")->isEnabled());
        viewer.dxBarNextClick(); // 202 has no picture: the previous stays
        QCOMPARE(viewer.picture().size(), QSize(8, 4));
        viewer.reject();
        QCOMPARE(m_records->refreshes, 1);
    }
    // The first viewer has moved the shared records on, so the second one needs them back at the
    // start.
    m_records->setPosition(0);
    TfrmPixelViewer viewer(context());
    viewer.LoadFile(m_dir->filePath("200.png"));
    viewer.resize(900, 700);
    viewer.show();
    viewer.dxBarListeClick();
    SlideGrid *grid = viewer.slidePage()->grid();
    // Four records give three slides, because 202 has no picture.
    QCOMPARE(grid->count(), 3);
    QTRY_VERIFY(viewer.slidePage()->allDrawn());
    // Slide numbers start at 0 and count pictures, not records: slide 2 is 203, the fourth record,
    // shown as position 3 of 3.
    viewer.SelectDia(2);
    QCOMPARE(viewer.notebook()->currentWidget(), viewer.view());
    QCOMPARE(viewer.FFileName, m_dir->filePath("203.png"));
    QCOMPARE(viewer.statusText("Position"), QStringLiteral("Position 3 von 3"));
    QVERIFY(!viewer.action("Nächstes:")->isEnabled());
    // With a slide list, stepping follows the slides, so it goes from 203 directly to 201 and past
    // the record without a picture.
    viewer.dxBarPreviousClick();
    QCOMPARE(viewer.FFileName, m_dir->filePath("201.png"));
    viewer.reject();
    // Closing moves the mask to the record of the slide shown last, key 21 for 201. That this is
    // the sole entry also shows that the first viewer, closed without a slide list, located
    // nothing.
    QCOMPARE(m_records->located, QList<qint64>{21});
}

void tst_PixelViewer::settingsKeptPerUser()
{
    {
        // The viewer is closed and destroyed before the files are read below.
        TfrmPixelViewer viewer(context());
        viewer.LoadFile(m_dir->filePath("200.png"));
        viewer.show();
        viewer.reject();
    }
    const zk::ini::IniFile ini(m_home->path() + "/meier.ini");
    // The home folder is new and the test changes no setting, so closing the viewer writes 145 by
    // itself.
    QCOMPARE(ini.readInteger("PixelDLG", "MultiWidth", -1), 145);
    const zk::ini::IniFile menu(m_home->path() + "/Menu.ini");
    QVERIFY(!menu.readString("PixelViewer", "State").isEmpty());
}

void tst_PixelViewer::navigatorMovesTheView()
{
    // At zoom 1 the picture is larger than the 800 x 600 window, which gives the navigator
    // something to move.
    twoColours(2000, 1000).save(m_dir->filePath("gross.png"));
    TfrmPixelViewer viewer(context());
    viewer.LoadFile(m_dir->filePath("gross.png"));
    viewer.resize(800, 600);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.view()->setZoom(1.0);
    viewer.action("Navigator")->trigger();
    QVERIFY(viewer.view()->navigatorVisible());
    QWidget *nav = viewer.view()->navigator();
    QCOMPARE(nav->pos(), QPoint(10, 10));
    // The overview shows 2000 pixels on 200, a scale of 1 to 10, with one pixel of frame on either
    // side.
    QCOMPARE(nav->width(), 202); // 200 wide plus the frame
    // A click on the right (blue) end of the overview brings that end into view.
    QTest::mouseClick(nav, Qt::LeftButton, {}, QPoint(195, 50));
    // The click at 195 stands for a point near 1940. A view 800 wide that stops at the right edge
    // has its centre at 1600, so the limit of 1500 leaves room for that.
    const QPointF centre = viewer.view()->pictureAt(viewer.view()->viewport()->rect().center());
    QVERIFY2(centre.x() > 1500, qPrintable(QString::number(centre.x())));
    viewer.action("Navigator")->trigger();
    QVERIFY(!viewer.view()->navigatorVisible());
    viewer.reject();
}

QTEST_MAIN(tst_PixelViewer)
#include "tst_pixelviewer.moc"
