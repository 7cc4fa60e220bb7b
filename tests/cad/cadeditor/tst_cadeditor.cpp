// The CAD editor's command documents: the exact text the program sends, the
// documents the mask's viewer page and the editor window build, accepted and
// carried out on a view; unknown documents refused with a message.

#include "platform/cadeditor/CadEditorControl.h"
#include "cad/cadeditor/CadEditorDlg.h"
#include "platform/cadeditor/CadEditorXml.h"
#include "cad/viewercommands/DrawingCadView.h"
#include "cad/viewercommands/ShapeCadView.h"
#include "platform/shape3d/ShapeView.h"
#include "platform/drawing/DWGinfo.h"
#include "tests/support/scripteddialogs.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::cadeditor;

namespace {

// A view that records what it is asked to do.
struct Recorder
{
    // The fakes append here as they are called, so comparing the whole list checks the order of
    // the calls and that no further call was made.
    QStringList calls;
};

// Stands in for a real view: it opens no file and reports success for load and export, so a
// failure seen by a test comes from the command handling and not from a drawing engine.
class RecordingView : public CadView
{
public:
    // Holds the recorder by reference, so the recorder has to outlive the view; the tests declare
    // it before the registry and the control for that reason. The label is a Qt child of the
    // parent widget, which deletes it, so there is no destructor here.
    RecordingView(Recorder &r, QWidget *parent) : m_r(r), m_w(new QLabel(parent)) {}
    QWidget *widget() override { return m_w; }
    bool load(const QString &path, QString *) override { m_r.calls << "load " + path; return true; }
    void close() override { m_r.calls << "close"; }
    void fitToSize() override { m_r.calls << "fit"; }
    void setLineweightsShown(bool on) override { m_r.calls << QStringLiteral("lineweight %1").arg(on); }
    void startRectangleZoom() override { m_r.calls << "rectzoom"; }
    // Path and format are recorded separately, because the path arrives with the format already
    // attached: file name "4711" with format ".DXF" is recorded as "export .../4711.DXF .DXF".
    bool exportTo(const QString &path, const QString &format, QString *) override
    {
        m_r.calls << "export " + path + " " + format;
        return true;
    }

private:
    Recorder &m_r;
    QLabel *m_w;
};

// Head and tail carry the line breaks of the envelope. The body follows the root's start tag
// directly, and the CR LF before the end tag belongs to the tail, so a body needs no break of its
// own at either end.
const QString kHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<cadsofttools version=\"2.0\">");
const QString kTail = QStringLiteral("\r\n</cadsofttools>");

} // namespace

class tst_CadEditor : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void exactText();
    void viewerPageDocumentsAreCarriedOut();
    void unknownDocumentsAreRefused_data();
    void unknownDocumentsAreRefused();
    void windowConfiguresAndLoads();
    void drawingsShowInTheEngineView();
    void solidsShowInThe3DView();
};

// Commas and blanks both separate items, but differently: a run of blanks, or a comma with a blank
// after it, counts as one separator, while two commas in a row enclose an empty item.
void tst_CadEditor::split_data()
{
    // The column names must match the names given to QFETCH in split(), since Qt Test looks the
    // values up by name at run time.
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("comma and blank") << "Ribbon, on" << QStringList{"Ribbon", "on"};
    // The leading blank produces no item, unlike the trailing comma in the next row, which does.
    QTest::newRow("blanks") << " Toolbarconf Viewer Browse off" << QStringList{"Toolbarconf", "Viewer", "Browse", "off"};
    QTest::newRow("trailing comma") << "Explorer, off," << QStringList{"Explorer", "off", ""};
    QTest::newRow("empty between commas") << "a,,b" << QStringList{"a", "", "b"};
    // Quotes keep the blank inside the item and are removed themselves, so a command word of two
    // parts survives the split.
    QTest::newRow("quoted") << "\"Hide Interface\", off" << QStringList{"Hide Interface", "off"};
    // "HideInterface Ribbon" has only a blank between its words and must still give two items. The
    // row expects 17 in all: six Hide words, five switches with their "off", and the empty one
    // after the last comma.
    QTest::newRow("old control") << " HideTabSet, HideSysButtons, HideStatusbar, HideMenuButton, HideQuickAccess, "
                                    "HideInterface Ribbon, off, Commandline, off, Explorer, off, Favorites, off, Properties, off,"
                                 << QStringList{"HideTabSet", "HideSysButtons", "HideStatusbar", "HideMenuButton",
                                                "HideQuickAccess", "HideInterface", "Ribbon", "off", "Commandline",
                                                "off", "Explorer", "off", "Favorites", "off", "Properties", "off", ""};
    QTest::newRow("nothing") << "" << QStringList{};
}

void tst_CadEditor::split()
{
    QFETCH(QString, list);
    QFETCH(QStringList, items);
    QCOMPARE(splitCommandList(list), items);
}

void tst_CadEditor::exactText()
{
    // A switch and its value share one line, because the value belongs to the word before it. The
    // line break and the four blanks come before the word, not after it.
    QCOMPARE(commandListBody("Ribbon, on"),
             QStringLiteral("\r\n    <command text=\"Ribbon\"/><command text=\"on\"/>"));
    // Three words give two lines: "HideAllinterface" takes no value and is followed by a new line,
    // while "off" stays beside "Explorer". The blank at the start of the list leaves no trace in
    // the text.
    QCOMPARE(commandListBody(" HideAllinterface, Explorer, off"),
             QStringLiteral("\r\n    <command text=\"HideAllinterface\"/>\r\n    <command text=\"Explorer\"/><command text=\"off\"/>"));
    QCOMPARE(commandDocument("<FitToSize/>"), kHead + "<FitToSize/>" + kTail);
    // The ampersand, the quotes and the angle brackets are each escaped once, so that the path can
    // stand inside a quoted attribute; the slashes and blanks stay as they are.
    QCOMPARE(loadBody("/daten/A&B \"1\" <2>.dxf"),
             QStringLiteral("<load file=\"/daten/A&amp;B &quot;1&quot; &lt;2&gt;.dxf\"/>"));
}

void tst_CadEditor::viewerPageDocumentsAreCarriedOut()
{
    QTemporaryDir dir;
    // The ampersand in the name makes the path differ from its escaped form, so an escape that is
    // left out or applied twice shows up in the recorded load call.
    const QString file = dir.filePath("4711 & Co.dxf");
    // Leaves an empty file on disk; the temporary QFile closes it at the end of the statement. Its
    // content does not matter, as the recording view does not read it.
    QFile(file).open(QIODevice::WriteOnly);
    Recorder rec;
    CadViewRegistry views;
    // The kinds are registered in upper case with their dot, while the file ends in ".dxf", so the
    // load below also shows that the lookup ignores case. The factory captures the recorder by
    // reference and must not be used after it is gone.
    views.add({".DXF", ".DWG"}, [&](QWidget *parent) { return std::make_unique<RecordingView>(rec, parent); });
    zk::test::ScriptedDialogs dialogs;
    // One control takes the whole sequence, so state carries over from document to document: the
    // zoom, close and export steps act on the view that the load brought up.
    CadEditorControl control(views);

    // The documents the mask's viewer page sends, in its order.
    const QStringList bodies = {
        commandListBody("ShowLineweight"),
        commandListBody(" HideAllinterface, Explorer, off"),
        commandListBody(" HideTabSet, HideSysButtons, HideStatusbar, HideMenuButton, HideQuickAccess, HideInterface "
                        "Ribbon, off, Commandline, off, Explorer, off, Favorites, off, Properties, off,"),
        loadBody(file) + "\"/> <FitToSize/>",
        commandListBody("RechteckZoom"),
        commandListBody("Explorer, off"),
        "<getdrawingchanged/> <setdrawingchanged Mode=\"1\" changed=\"False\"/> <getdrawingchanged/>",
        "<command text=\"CloseAll\"/>",
        "<save> <ExportParams FileName=\"" + escapeAttribute(dir.filePath("4711")) + "\" Format=\".DXF\"> "
            "<Version>acR2004</Version> </ExportParams> </save>",
        "<save> <ExportParams FileName=\"" + escapeAttribute(dir.filePath("4711")) + "\" Format=\".PDF\"> "
            "<PageWidth>1024</PageWidth> <PageHeight>1024</PageHeight> <LayoutExportMode>1</LayoutExportMode> "
            "<LayoutNameExportMode></LayoutNameExportMode> </ExportParams> </save>",
    };
    // The viewer page's load body is three pieces: the element's start, the
    // path, and `"/> <FitToSize/>`; build it the same way.
    QStringList sent = bodies;
    // Replaces the fourth entry, because loadBody already closes its element and the piece
    // appended to it in the list would be left over as stray text. The index is tied to the list's
    // order and has to move with it.
    sent[3] = "<load file=\"" + escapeAttribute(file) + "\"/> <FitToSize/>";
    // The failure message carries the body as well as the control's error, since the loop would
    // otherwise not tell which of the documents was refused.
    for (const QString &body : sent)
        QVERIFY2(control.ProcessXML(commandDocument(body)), qPrintable(control.lastError() + " in " + body));
    QVERIFY(dialogs.calls().isEmpty());
    // Six calls come out of ten documents. The hide lists and switches change the control's own
    // state, and "ShowLineweight" is sent before a file is loaded, so it leaves no call on the
    // view either.
    QCOMPARE(rec.calls, (QStringList{"load " + file, "fit", "rectzoom", "close", "export " + dir.filePath("4711") + ".DXF .DXF",
                                     "export " + dir.filePath("4711") + ".PDF .PDF"}));
    // The name is looked up without its value: three of the lists above contain "Explorer, off",
    // and the control remembers the switch by its word.
    QCOMPARE(control.interfaceSwitch("Explorer"), QStringLiteral("off"));
    QVERIFY(control.note().isEmpty());
    // The flag is checked after the document that sets changed="False" and after the exports, none
    // of which may leave the drawing marked as changed.
    QVERIFY(!control.drawingChanged());
}

// The second column is the piece of text that the message has to quote, so the user can see which
// word or element was not understood.
void tst_CadEditor::unknownDocumentsAreRefused_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown word") << commandDocument(commandListBody("FormatC")) << "\"FormatC\"";
    QTest::newRow("unknown element") << commandDocument("<shell cmd=\"rm\"/>") << "\"shell\"";
    QTest::newRow("other root") << "<?xml version=\"1.0\"?><cad version=\"2.0\"/>" << "\"cad\"";
    QTest::newRow("other version") << "<?xml version=\"1.0\"?><cadsofttools version=\"3.0\"/>" << "\"cadsofttools\"";
    // "on" is a known word, but only as the value of a switch before it. After an element such as
    // FitToSize there is no switch that it could belong to, so the whole document is refused.
    QTest::newRow("switch alone") << commandDocument("<FitToSize/><command text=\"on\"/>") << "\"on\"";
    QTest::newRow("broken xml") << commandDocument("<load file=\"x\">") << "";
}

void tst_CadEditor::unknownDocumentsAreRefused()
{
    // The rows "other root" and "other version" lack the 2.0 start tag, so the replacement below
    // finds nothing in them and they are sent as they stand. The other rows get a valid CloseAll
    // in front of their faulty part.
    QFETCH(QString, document);
    QFETCH(QString, named);
    Recorder rec;
    CadViewRegistry views;
    views.add({".DXF"}, [&](QWidget *parent) { return std::make_unique<RecordingView>(rec, parent); });
    zk::test::ScriptedDialogs dialogs;
    CadEditorControl control(views);
    // A refused document does none of its steps, not even those before the unknown part.
    QVERIFY(!control.ProcessXML(document.replace("<cadsofttools version=\"2.0\">",
                                                 "<cadsofttools version=\"2.0\"><command text=\"CloseAll\"/>")));
    QVERIFY(rec.calls.isEmpty());
    // One message for each refused document, even though a valid command stands before the faulty
    // part in most rows.
    QCOMPARE(dialogs.calls().size(), 1);
    QVERIFY(dialogs.texts().first().startsWith(QStringLiteral("Der CAD-Editor kann den Befehl nicht ausführen")));
    QVERIFY(dialogs.texts().first().contains(named));
}

void tst_CadEditor::windowConfiguresAndLoads()
{
    QTemporaryDir dir;
    const QString step = dir.filePath("teil.stp");
    QFile(step).open(QIODevice::WriteOnly);
    // With no view registered, every file kind is unknown to the window, which leads the second
    // activation below to the note instead of a view.
    CadViewRegistry none;
    zk::test::ScriptedDialogs dialogs;
    TfrmCadEditor window(none);
    QCOMPARE(window.windowTitle(), QStringLiteral("Zalkor CadEditor"));
    // The creation's lists are all understood.
    QVERIFY(window.control()->lastError().isEmpty());
    // These values are in place straight after construction, before the first activation, so the
    // window has sent its configuration lists by then.
    QCOMPARE(window.control()->interfaceSwitch("Ribbon"), QStringLiteral("on"));
    QCOMPARE(window.control()->interfaceSwitch("Properties"), QStringLiteral("off"));
    // Empty fCadFile: the configured, empty editor.
    window.FormActivate();
    QVERIFY(window.control()->loadedFile().isEmpty());
    // A kind no view shows: a note in the editor's area, no box.
    window.fCadFile = step;
    window.FormActivate();
    // The note quotes the file's kind in upper case although the file is named "teil.stp", and the
    // next check finds the file name in its own spelling.
    QVERIFY(window.control()->note().contains(QStringLiteral("\".STP\"")));
    QVERIFY(window.control()->note().contains(QStringLiteral("teil.stp")));
    QVERIFY(dialogs.calls().isEmpty());
}

void tst_CadEditor::drawingsShowInTheEngineView()
{
    QTemporaryDir dir;
    // A path with an ampersand reaches the view unescaped after the XML round trip.
    const QString file = dir.filePath("Halter & Winkel.dxf");
    QVERIFY(QFile::copy(QStringLiteral(ZALKOR_SOURCE_DIR "/tests/platform/drawing/fixtures/2010_Leader.dxf"), file));
    zk::cadeditor::CadViewRegistry views;
    zk::viewercommands::registerDrawingView(views);
    zk::test::ScriptedDialogs dialogs;
    TfrmCadEditor window(views);
    window.fCadFile = file;
    window.FormActivate();
    QVERIFY2(window.control()->note().isEmpty(), qPrintable(window.control()->note()));
    QCOMPARE(window.control()->loadedFile(), file);
    // The cast is unchecked and holds only because the drawing view is the one kind registered
    // here. A further view that also took ".dxf" would make it wrong.
    auto *view = static_cast<zk::viewercommands::DrawingCadView *>(window.control()->view());
    // DBMOD serves as the sign of an open drawing: zero or more while one is loaded, -1 once it is
    // closed, as the end of this test expects.
    QVERIFY(view->control()->DBMOD() >= 0);
    // The export of the viewer page writes DXF through the engine; STL is refused with a message.
    const QString target = dir.filePath("4711");
    // Process gets the body alone, without the XML head and tail. The target is given without its
    // ending, and the Format value is appended: "4711" and ".DXF" become "4711.DXF".
    QVERIFY(window.Process("<save> <ExportParams FileName=\"" + escapeAttribute(target) + "\" Format=\".DXF\"> "
                           "<Version>acR2004</Version> </ExportParams> </save>"));
    QVERIFY(QFileInfo(target + ".DXF").size() > 0);
    QVERIFY(!window.Process("<save> <ExportParams FileName=\"" + escapeAttribute(target) + "\" Format=\".STL\"> </ExportParams> </save>"));
    // A count of one covers both exports: the DXF export showed no message, and the refused STL
    // export showed exactly one.
    QCOMPARE(dialogs.calls().size(), 1);
    QVERIFY(dialogs.texts().first().contains("\".STL\""));
    // CloseAll empties the view.
    QVERIFY(window.SendCommandList("CloseAll"));
    // The pointer taken before is used again, so CloseAll has to close the drawing and keep the
    // view object alive.
    QCOMPARE(view->control()->DBMOD(), -1);
}

void tst_CadEditor::solidsShowInThe3DView()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Block & Deckel.stp");
    QVERIFY(QFile::copy(QStringLiteral(ZALKOR_SOURCE_DIR "/tests/platform/shape3d/block.stp"), file));
    zk::cadeditor::CadViewRegistry views;
    // Both views are registered so that the file's ending has to pick the right one; the unchecked
    // cast below relies on ".stp" going to the 3D view.
    zk::viewercommands::registerDrawingView(views);
    zk::viewercommands::registerShapeView(views);
    zk::test::ScriptedDialogs dialogs;
    TfrmCadEditor window(views);
    window.resize(600, 400);
    window.fCadFile = file;
    window.FormActivate();
    QVERIFY2(window.control()->note().isEmpty(), qPrintable(window.control()->note()));
    auto *view = static_cast<zk::viewercommands::ShapeCadView *>(window.control()->view());
    // Counting the solids proves that the geometry was read, which an empty note alone would not
    // show.
    QCOMPARE(view->view()->model().solidCount(), 1);
    // The viewer page's export writes STL through OpenCASCADE, DXF is refused with a message.
    const QString target = dir.filePath("4711");
    QVERIFY(window.Process("<save> <ExportParams FileName=\"" + escapeAttribute(target) + "\" Format=\".STL\"> </ExportParams> </save>"));
    QVERIFY(QFileInfo(target + ".STL").size() > 0);
    QVERIFY(!window.Process("<save> <ExportParams FileName=\"" + escapeAttribute(target) + "\" Format=\".DXF\"> "
                            "<Version>acR2004</Version> </ExportParams> </save>"));
    // The refusals mirror the drawing test: each view exports the formats of its own kind, so here
    // STL passes silently and DXF gives the single message.
    QCOMPARE(dialogs.calls().size(), 1);
    QVERIFY(dialogs.texts().first().contains("\".DXF\""));
    // A STEP file that holds no shape shows its reason in the control.
    const QString broken = dir.filePath("kaputt.step");
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The text begins like a STEP file but ends after an empty header, with no data section, so
    // the ending still selects the 3D view and the failure comes from reading the content.
    f.write("ISO-10303-21;\nHEADER;\nENDSEC;\n");
    // Closing writes the buffered bytes to disk before the control opens the file by its path.
    f.close();
    QVERIFY(!window.Process(loadBody(broken)));
    QVERIFY(window.control()->note().contains("kaputt.step"));
}

// Creates the application object that the widgets need and runs the slots. The moc output is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(tst_CadEditor)
#include "tst_cadeditor.moc"
