// The NC program window on a small record folder: the program buttons in
// machine and variant order with the drawing-changed marks, the choice of a
// program (rights, the warning, OK with and without a machine), deleting all
// variants from the menu, the side-file tabs and the thumbnail page.
#include "manufacturing/ncprograms/ProgrammDlg.h"

#include "core/settings/SettingsStore.h"
#include "platform/drawing/DWGinfo.h"
#include "platform/fs/PathMap.h"

#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <utime.h>

using zk::ui::Button;

namespace {

// A minimal drawing with something visible in it: a line from (0,0) to (100,50) and a circle of
// radius 20 around (50,25). Group codes and values alternate line by line, so an edit has to keep
// the pairs complete.
const QByteArray kDxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n0\nCIRCLE\n8\n0\n10\n50\n20\n25\n40\n20\n0\nENDSEC\n0\nEOF\n";

// Sets access and modification time to the same moment, counted back from now. A failing QCOMPARE
// leaves just this helper; the caller runs on, although the test is marked as failed.
void setAge(const QString &file, int secondsAgo)
{
    struct utimbuf times;
    times.actime = times.modtime = time(nullptr) - secondsAgo;
    QCOMPARE(::utime(QFile::encodeName(file).constData(), &times), 0);
}

// A record folder, an ini file and the settings read from it, for one test. The callbacks handed
// out by host() capture `this`, so a Fixture has to stay where it was built and outlive the
// windows made from it; the tests declare it first for that reason.
struct Fixture
{
    zk::test::TestHome home;
    QString user;
    QString rec;
    std::unique_ptr<SettingsStore> store;
    // Read by the hasRight callback at the moment of each call, so a test can take the right away
    // or give it back while the window is open.
    bool right = true;

    // `configuration`: more lines of section "Configuration".
    explicit Fixture(const QByteArray &configuration = {})
    {
        // QSettings applies a changed path just to objects created later, so this comes before the
        // settings store is made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.configHome());
        // Mappings left by an earlier test in the same process would redirect this test's paths.
        zk::fs::pathMap().clear();
        user = home.dataHome() + QStringLiteral("/Zalkor/");
        rec = home.path() + QStringLiteral("/zeich/");
        // MaxExt=1 and MaxMasch=1 stand beside two entries each, numbered 0 and 1: they give the
        // last index, not the count. `configuration` goes straight behind its section header, so
        // the text passed has to end with a line break, or the next header would be glued to it.
        // Machine 1 has no Programm entry and takes its folder from a template with %REC.
        zk::test::writeFile(user + QStringLiteral("Zalkor.ini"),
                            "[Configuration]\r\n" + configuration + "[PrgExt]\r\nMaxExt=1\r\nExt-0=.PDF\r\nOn-0=1\r\nExt-1=.DXF\r\nOn-1=1\r\n"
                            "[PrgMasch]\r\nMaxMasch=1\r\nMaschine-0=TRUMPF\r\nMaschine-1=FINN\r\n"
                            "[TRUMPF]\r\nPrgExt=.LST\r\nErpExt=.ERP\r\nAutoPfad=1\r\nWarnMsg=1\r\nProgramm=/bin/true\r\n"
                            "[FINN]\r\nPrgExt=.DXF\r\nAutoPfad=0\r\nNCPfad=%REC\\finn\r\n");
        SettingsLocation where;
        where.userFolder = user;
        where.commonFolder = home.dataDirs() + QStringLiteral("/Zalkor/");
        where.programFolder = home.path() + QStringLiteral("/bin/");
        store = std::make_unique<SettingsStore>(where);
        // The ini file has to be complete by now; what is written to it after this point is not
        // part of this load.
        store->load();
        // The set of names matters to the tests: machine 0 has the plain program and the variants
        // A and C, machine 1 just variant B. ABC.ERP and ABC.DXF in the folder of machine 0 are
        // side files there, though .DXF is also the program extension of machine 1.
        zk::test::writeFile(rec + QStringLiteral("ABC.DWG"), "drawing");
        for (const char *name : {"TRUMPF/ABC.LST", "TRUMPF/ABCA.LST", "TRUMPF/ABCC.LST", "TRUMPF/ABC.ERP"})
            zk::test::writeFile(rec + QLatin1String(name), "N10 G01\r\n");
        zk::test::writeFile(rec + QStringLiteral("TRUMPF/ABC.DXF"), kDxf);
        zk::test::writeFile(rec + QStringLiteral("finn/ABCB.DXF"), kDxf);
        // The drawing was changed after variant A was made.
        setAge(rec + QStringLiteral("ABC.DWG"), 100);
        // The drawing is now 100 seconds old and variant A 1000 seconds, so the drawing is 900
        // seconds newer than A. The other programs were written a moment ago and are newer than
        // the drawing, which leaves A as the one outdated program.
        setAge(rec + QStringLiteral("TRUMPF/ABCA.LST"), 1000);
    }

    // Returns a fresh object each time, so a test can add its own viewer or editor callbacks
    // before handing it to window().
    ProgrammHost host()
    {
        ProgrammHost h;
        h.hasRight = [this](AccessRight) { return right; };
        // `rec` ends in "/", so "%REC\finn" comes out as the record folder followed by "/\finn".
        // The doubled separator and the backslash are left to the receiver, and the tests expect a
        // plain "finn/" path in the end.
        h.expand = [this](const QString &text, const QString &) {
            QString out = text;
            return out.replace(QStringLiteral("%REC"), rec);
        };
        return h;
    }

    std::unique_ptr<TfrmProgramm> window() { return window(host()); }
    std::unique_ptr<TfrmProgramm> window(ProgrammHost h)
    {
        // The record is described through public members after construction, and the tests call
        // show() after that. The program buttons are read once the window has been shown; the
        // machine list is filled before.
        auto w = std::make_unique<TfrmProgramm>(*store, std::move(h));
        w->PrgDWG = QStringLiteral("ABC");
        w->PrgPfad = rec;
        w->CadDatei = rec + QStringLiteral("ABC.DWG");
        return w;
    }
    // The window shown with the side files of its first program.
    std::unique_ptr<TfrmProgramm> previewingFirst(ProgrammHost h)
    {
        auto w = window(std::move(h));
        w->show();
        // Entering the button makes its program the current one, whose side files the next call
        // turns into tabs. The order therefore matters, and at(0) needs at least one program
        // button. The tabs are built directly here, without waiting for the event loop.
        w->ButtonEnter(w->Die_PButton.at(0));
        w->BuildSideFileTabs();
        return w;
    }
};

// Captions in the order of Die_PButton, so one comparison checks the number, the sequence and the
// texts of the buttons together.
QStringList captions(const TfrmProgramm &w)
{
    QStringList out;
    for (QToolButton *b : w.Die_PButton)
        out << b->text();
    return out;
}

} // namespace

class TestProgrammDlg : public QObject
{
    Q_OBJECT

private slots:
    void buttonsFollowMachinesAndVariants();
    void choosingNeedsTheRight();
    void changedDrawingWarnsBeforeTheChoice();
    void okTakesThePlainProgramOfTheMachine();
    void deleteAllTakesEveryVariant();
    void sideFileTabs();
    void thumbnailsComeFromWorkers();
    void previewsOpenTheirViewerWindows_data();
    void previewsOpenTheirViewerWindows();
    void quickViewShowsTheStoredPicture();
};

// Checks the first build of the button list and what hovering changes in it, on four programs of
// two machines of which one is older than the drawing.
void TestProgrammDlg::buttonsFollowMachinesAndVariants()
{
    Fixture f;
    auto w = f.window();
    QCOMPARE(w->cbPMasch->count(), 2);
    // Both machines are listed, yet none is preselected. The OK test depends on this start value
    // to get the request for a machine.
    QCOMPARE(w->cbPMasch->currentIndex(), -1);
    w->show();
    QCOMPARE(w->windowTitle(), QStringLiteral("Programm ABC starten"));
    // Machines come in ini order, and within a machine the plain program stands before its
    // variants. ABCB therefore follows ABCC rather than standing between A and C: it belongs to
    // the second machine.
    QCOMPARE(captions(*w), (QStringList{"TRUMPF Programm \"ABC\" vorhanden.",
                                        "TRUMPF Programm \"ABCA\" vorhanden. CAD geändert!",
                                        "TRUMPF Programm \"ABCC\" vorhanden.", "FINN Programm \"ABCB\" vorhanden."}));
    QVERIFY(w->Die_PButton.at(1)->font().bold());
    QCOMPARE(w->Die_PButton.at(1)->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    QVERIFY(!w->Die_PButton.at(0)->font().bold());
    QCOMPARE(w->BtnLine.size(), 1); // between the two machines
    // Comes to 119. The button has index 3, so three steps of 35 lie above it.
    QCOMPARE(w->Die_PButton.at(3)->y(), 4 + 3 * 35 + 10);
    // Hovering shows the program's data and what a click does.
    w->ButtonEnter(w->Die_PButton.at(0));
    QCOMPARE(w->lbFile->text(), QStringLiteral("ABC.LST"));
    // The program is 9 bytes long, "N10 G01" and a line end, which shows as 0 in whole kilobytes.
    // The blank behind the unit is part of the label.
    QCOMPARE(w->lbSize->text(), QStringLiteral("0 KB "));
    QCOMPARE(w->Die_PButton.at(0)->text(), QStringLiteral("Programm \"ABC\" starten"));
    w->ButtonLeave(w->Die_PButton.at(0));
    // Leaving puts the original caption back; a later comparison of captions would otherwise see
    // the hover text.
    QCOMPARE(w->Die_PButton.at(0)->text(), QStringLiteral("TRUMPF Programm \"ABC\" vorhanden."));
    w->ButtonEnter(w->Die_PButton.at(3)); // FINN has no NC program to start
    QCOMPARE(w->Die_PButton.at(3)->text(), QStringLiteral("Programm kann nicht aufgerufen werden!"));
}

// Without the right a click gives a message and the window stays open and usable. The second click
// shows that the refusal is repeated and not remembered as done.
void TestProgrammDlg::choosingNeedsTheRight()
{
    Fixture f;
    f.right = false;
    // Collects the texts of the message boxes and supplies the answers, so no box waits for a
    // user. It has to exist before the call that opens one.
    zk::test::ScriptedDialogs dialogs;
    auto w = f.window();
    w->show();
    w->ButtonClick(w->Die_PButton.at(0));
    w->ButtonClick(w->Die_PButton.at(0));
    QVERIFY(w->isVisible());
    // 0 is also the result of a dialog that was never closed, so this line alone proves little;
    // together with isVisible() it shows that the click chose nothing.
    QCOMPARE(w->result(), 0);
    QCOMPARE(dialogs.texts().size(), 2);
    QCOMPARE(dialogs.texts().at(1), AccessDeniedText);
}

void TestProgrammDlg::changedDrawingWarnsBeforeTheChoice()
{
    Fixture f;
    zk::test::ScriptedDialogs dialogs;
    auto w = f.window();
    w->show();
    // The button at index 1 is ABCA, the program made 900 seconds before the drawing was last
    // changed.
    w->ButtonClick(w->Die_PButton.at(1));
    QCOMPARE(dialogs.texts(), QStringList{"Die CAD Zeichnung wurde geändert!\nBitte das NC Programm überprüfen"});
    // The warning informs and does not hold the choice back: no answer was queued, and the dialog
    // is accepted all the same.
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(w->ProgrammDatei, f.rec + QStringLiteral("TRUMPF/ABCA.LST"));
    // PrgIndex is the machine's position in the ini list, not the button's, which would be 1 here.
    QCOMPARE(w->PrgIndex, 0);
}

void TestProgrammDlg::okTakesThePlainProgramOfTheMachine()
{
    Fixture f;
    zk::test::ScriptedDialogs dialogs;
    auto w = f.window();
    w->show();
    // With the machine list still at -1, OK asks for a machine and keeps the window open.
    w->OKBtnClick();
    QCOMPARE(dialogs.texts(), QStringList{"Bitte wählen Sie eine Maschine aus."});
    QVERIFY(w->isVisible());
    w->cbPMasch->setCurrentIndex(1);
    // Machine 1 has just ABCB.DXF on disk, but OK builds the path of the plain ABC.DXF. The chosen
    // file need not exist yet.
    w->OKBtnClick();
    QCOMPARE(w->result(), int(QDialog::Accepted));
    // The folder template is expanded: no folder named "%REC" comes into being.
    QCOMPARE(w->ProgrammDatei, f.rec + QStringLiteral("finn/ABC.DXF"));
    QCOMPARE(w->PrgIndex, 1);
}

// Deletes by the pattern "ABC.*" for one machine and checks what goes, what stays and that the
// right is asked for again later.
void TestProgrammDlg::deleteAllTakesEveryVariant()
{
    Fixture f;
    zk::test::ScriptedDialogs dialogs;
    auto w = f.window();
    w->show();
    // The button is entered and left before the deletion: the window keeps the last program
    // hovered over. Though that was variant A, the caption names the plain "ABC.*", because the
    // command covers the whole group.
    w->ButtonEnter(w->Die_PButton.at(1));
    w->ButtonLeave(w->Die_PButton.at(1));
    QCOMPARE(w->deleteAllCaption(), QStringLiteral("Alle Progamme \"ABC.*\" löschen"));
    // Answers are queued before the call that asks, since the question is put and answered inside
    // DeleteAllPrograms().
    dialogs.answer(Button::Ok);
    w->DeleteAllPrograms();
    QCOMPARE(dialogs.texts(), QStringList{"Alle Programme ABC.* wirklich löschen?"});
    // The buttons are rebuilt after the deletion. The three programs of machine 0 are gone, and
    // the variant of the other machine remains although its name also begins with ABC.
    QCOMPARE(captions(*w), QStringList{"FINN Programm \"ABCB\" vorhanden."});
    QVERIFY(!QFile::exists(f.rec + QStringLiteral("TRUMPF/ABC.ERP")));
    QVERIFY(QFile::exists(f.rec + QStringLiteral("ABC.DWG")));
    // Without the delete right nothing goes.
    f.right = false;
    // After the rebuild index 0 is ABCB of machine 1, so this second attempt aims at a file that
    // still exists.
    w->ButtonEnter(w->Die_PButton.at(0));
    w->DeleteAllPrograms();
    QVERIFY(QFile::exists(f.rec + QStringLiteral("finn/ABCB.DXF")));
}

// Walks through the tabs of one program: which are built, what choosing one shows, deletion from
// the text view and the preview switch.
void TestProgrammDlg::sideFileTabs()
{
    Fixture f;
    auto w = f.window();
    w->show();
    w->ButtonEnter(w->Die_PButton.at(0));
    w->BuildSideFileTabs();
    QStringList tabs;
    for (int i = 0; i < w->Tab->count(); ++i)
        tabs << w->Tab->tabText(i);
    // The built-in extensions of the list that exist, the ERP file, ".TXT".
    QCOMPARE(tabs, (QStringList{".DXF", ".ERP", ".TXT"}));
    // Hovering has moved the machine list from -1 to the machine of that program.
    QCOMPARE(w->cbPMasch->currentIndex(), 0);
    // Index 1 is the .ERP tab; page 2 of View is the text preview.
    w->Tab->setCurrentIndex(1);
    QCOMPARE(w->View->currentIndex(), 2);
    // The file ends in CR LF, while the text widget gives back a single LF.
    QCOMPARE(w->RTFBetrachter->toPlainText(), QStringLiteral("N10 G01\n"));
    // The text preview's "Löschen" needs the delete right and asks first.
    {
        zk::test::ScriptedDialogs dialogs;
        const QString erp = f.rec + QStringLiteral("TRUMPF/ABC.ERP");
        // The right is checked before the question: this call adds the refusal to the texts and
        // asks nothing, so no answer has to be queued for it.
        f.right = false;
        w->DeletePreviewText();
        QVERIFY(QFile::exists(erp));
        f.right = true;
        dialogs.answer(Button::No);
        w->DeletePreviewText();
        QVERIFY(QFile::exists(erp));
        dialogs.answer(Button::Yes);
        // After the deletion the preview is emptied too, so it does not go on showing text of a
        // file that is gone.
        w->DeletePreviewText();
        QVERIFY(!QFile::exists(erp));
        QVERIFY(w->RTFBetrachter->toPlainText().isEmpty());
        QCOMPARE(dialogs.texts(), (QStringList{AccessDeniedText, "Datei ABC.ERP wirklich löschen",
                                               "Datei ABC.ERP wirklich löschen"}));
    }
    // "Vorschau" off: hovering another program changes no tab.
    w->cbPreview->setChecked(false);
    // This program belongs to the other machine and has no side files of its own here. Three
    // unchanged tabs show that nothing was rebuilt.
    w->ButtonEnter(w->Die_PButton.at(3));
    w->BuildSideFileTabs();
    QCOMPARE(w->Tab->count(), 3);
    QCOMPARE(w->Tab->tabText(0), QStringLiteral(".DXF"));
}

// Follows a thumbnail from the page change through the worker to the choice. The one picture comes
// from ABCB.DXF, the drawing that serves as program of machine 1.
void TestProgrammDlg::thumbnailsComeFromWorkers()
{
    Fixture f;
    auto w = f.window();
    w->show();
    w->TabSet->setCurrentIndex(1);
    // The page change itself starts the loading, and the labels exist at once; their pictures
    // arrive later.
    QVERIFY(w->Geladen);
    QCOMPARE(w->DwgImage.size(), 1);
    // 0 with one thumbnail present: the last index, not the number of thumbnails.
    QCOMPARE(w->DiaRecs, 0);
    // QTRY_VERIFY runs the event loop while it waits, which lets finished workers deliver their
    // pictures. Reading the pixmap before this would be too early.
    QTRY_VERIFY(!w->thumbnailsRunning());
    QVERIFY(w->OKBtn->isEnabled());
    const QImage picture = w->DwgImage.at(0)->pixmap().toImage();
    QVERIFY(!picture.isNull());
    // Something was drawn on the black page.
    bool lit = false;
    // Looking at every second pixel in both directions is enough: the slanted line and the circle
    // cross many of the sampled points. The loops stop at the first one that is not black.
    for (int y = 0; y < picture.height() && !lit; y += 2)
        for (int x = 0; x < picture.width() && !lit; x += 2)
            lit = picture.pixelColor(x, y) != QColor(Qt::black);
    QVERIFY(lit);
    // Closing on the thumbnail page only turns back to the programs.
    w->reject();
    QVERIFY(w->isVisible());
    QCOMPARE(w->Pages->currentIndex(), 0);
    // A thumbnail chooses its program with the machine's extension.
    w->TabSet->setCurrentIndex(1);
    w->ChooseThumbnail(0);
    QCOMPARE(w->ProgrammDatei, f.rec + QStringLiteral("finn/ABCB.DXF"));
    QCOMPARE(w->PrgIndex, 1);
    QCOMPARE(w->result(), int(QDialog::Accepted));
}

// `opened` is what the matching callback records before the path, including the extension where
// the callback receives one. The last row has an extension without a viewer of its own and ends in
// openFile.
void TestProgrammDlg::previewsOpenTheirViewerWindows_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("opened");
    QTest::newRow("pdf") << ".PDF" << "pdf";
    QTest::newRow("picture") << ".PNG" << "picture .PNG";
    QTest::newRow("metafile") << ".WMF" << "picture .WMF";
    QTest::newRow("drawing") << ".DXF" << "drawing";
    QTest::newRow("no viewer window") << ".XYZ" << "program .XYZ";
}

void TestProgrammDlg::previewsOpenTheirViewerWindows()
{
    QFETCH(QString, ext);
    QFETCH(QString, opened);
    Fixture f;
    const QString file = f.rec + QStringLiteral("TRUMPF/ABC") + ext;
    // Just the PDF gets real content. The other files hold a single "x", which also overwrites the
    // fixture's ABC.DXF; the test looks at the path handed on, not at the picture.
    if (ext == QLatin1String(".PDF")) {
        QPdfWriter writer(file);
        // The painter is declared after the writer and so is destroyed first, which ends the page
        // before the writer closes the file.
        QPainter p(&writer);
        p.drawText(QPointF(100, 100), QStringLiteral("ABC"));
    } else {
        zk::test::writeFile(file, "x");
    }
    QStringList calls;
    ProgrammHost h = f.host();
    // The callbacks hold `calls` by reference. It is declared before the window and therefore
    // outlives it.
    h.openPdf = [&](const QString &path) { calls << QStringLiteral("pdf ") + path; };
    h.openPicture = [&](const QString &e, const QString &path) { calls << QStringLiteral("picture %1 %2").arg(e, path); };
    h.openDrawing = [&](const QString &path) { calls << QStringLiteral("drawing ") + path; };
    h.openFile = [&](const QString &e, const QString &path) { calls << QStringLiteral("program %1 %2").arg(e, path); };
    const auto w = f.previewingFirst(h);
    // addTab() returns the index of the new tab. A second tab is added even where .PDF or .DXF
    // already has one, and choosing it makes the view follow.
    w->Tab->setCurrentIndex(w->Tab->addTab(ext));
    QCOMPARE(w->previewFile(), file);
    w->openPreviewWindow();
    // One entry in the list means that one callback ran, once. For the picture row it reads
    // "picture .PNG " and the path.
    QCOMPARE(calls, QStringList{opened + u' ' + file});
}

void TestProgrammDlg::quickViewShowsTheStoredPicture()
{
    // The extra line lands in the section "Configuration" and has to be there before the store
    // loads, so it goes through the constructor.
    Fixture f("FastDWG=1\r\n");
    const QString dwg = f.rec + QStringLiteral("TRUMPF/ABC.DWG");
    // QFile::copy refuses to overwrite; the fixture makes no ABC.DWG in this folder. The name has
    // to match the first program for the file to count as its side file.
    QVERIFY(QFile::copy(QStringLiteral(ZALKOR_SOURCE_DIR "/tests/platform/drawing/fixtures/sample_2000.dwg"), dwg));
    QStringList editor;
    ProgrammHost h = f.host();
    h.openCadEditor = [&](const QString &path) { editor << path; };
    const auto w = f.previewingFirst(h);
    // The DWG shows only the picture stored in it; the DXF is read.
    w->Tab->setCurrentIndex(w->Tab->addTab(QStringLiteral(".DWG")));
    QCOMPARE(w->View->currentIndex(), 0);
    QVERIFY(w->DwgInfo);
    QVERIFY(!w->DwgInfo->thumbnail().isNull());
    // -1 while just the stored picture is on view; after the DXF has been read the value is 0 or
    // more. The two checks together tell the quick path from the full one.
    QCOMPARE(w->DwgInfo->DBMOD(), -1);
    // "Vorschau im CADEditor öffnen" takes the file on view.
    QPushButton *toEditor = nullptr;
    // The button is found by its visible caption, so a changed text has to be changed here as
    // well. The check below keeps a null pointer from being clicked.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Vorschau im CADEditor öffnen"))
            toEditor = b;
    QVERIFY(toEditor && toEditor->isEnabled());
    toEditor->click();
    QCOMPARE(editor, QStringList{dwg});
    w->Tab->setCurrentIndex(0);
    QCOMPARE(w->Tab->tabText(0), QStringLiteral(".DXF"));
    QVERIFY(w->DwgInfo->DBMOD() >= 0);
    // Reading the DXF also drops the picture of the file shown before.
    QVERIFY(w->DwgInfo->thumbnail().isNull());
}

// Widgets need a full QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(TestProgrammDlg)
#include "tst_programmdlg.moc"
