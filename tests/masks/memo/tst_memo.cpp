/*
 * Drives a mask's memo field in two ways: a double click opens its text in a modal rich text
 * editor, and a click on a line that names a record puts that record's files on the preview tabs.
 * The database and the folder of sample files are set up once per run, while services, scripted
 * dialogs and the mask are made anew for each test. A test builds its mask, posts a memo text
 * through setMemo, triggers the handler and compares tabs, messages, post count and stored text.
 * Whatever the editor or a dialog needs has to be queued beforehand, because the double click
 * returns only after the editor has closed.
 */
#include "masks/controls/DbRichEdit.h"
#include "masks/window/MaskBuilder.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/controls/RTFEditor.h"
#include "platform/db/ColumnType.h"
#include "platform/db/Connection.h"
#include "platform/rtf/Rtf.h"
#include "tests/masks/support/masktestdb.h"
#include "tests/masks/support/testservices.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

using namespace zk::masks;
using zk::test::ScriptedDialogs;
using zk::test::TestServices;

namespace {

// Creates the missing folders and an empty file, and returns false if it cannot be opened. An
// existing file would be emptied, as WriteOnly truncates.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// Keeps the order of the tabs, so comparisons with this list check the order too.
QStringList tabs(const QTabBar *bar)
{
    QStringList out;
    for (int i = 0; i < bar->count(); ++i)
        out << bar->tabText(i);
    return out;
}

} // namespace

class tst_Memo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void editorSavesOnYes();
    void editorNoLeavesRecord();
    void unchangedEditorAsksNothing();
    void editorShowsRichText();
    void memoBeyondTheReadBudgetStaysUntouched();
    void referenceLineShowsFiles();
    void referenceLinesStayInRecordFolders_data();
    void referenceLinesStayInRecordFolders();
    void referenceThroughMultipfad();
    void noPreviewWhileEditing();
    void maskWithoutViewerIgnoresClicks();

private:
    void build(const char *mask);
    DbRichEdit *memo() { return qobject_cast<DbRichEdit *>(m_window->FindComponent(QStringLiteral("Memo1"))); }
    // Puts the text into the record and posts it, so a test starts in browse state. The post also
    // raises m_posts, which is why the tests take postsBefore after this call. A failed check
    // leaves only this helper, not the test.
    void setMemo(const QString &text)
    {
        QVERIFY(m_source->edit());
        QVERIFY(m_source->setText(QStringLiteral("Bemerkung"), text));
        QVERIFY(m_source->post());
    }
    // Lines count from 0. The handler is given only the memo, so the text cursor has to be on the
    // wanted line before the call.
    void clickLine(int line)
    {
        QTextCursor c(memo()->document()->findBlockByNumber(line));
        memo()->setTextCursor(c);
        m_window->DBMemoClick(memo());
    }
    // Runs `step` on the memo editor once it is shown.
    void whenEditorShown(std::function<void(TfrmRTFEditor *)> step)
    {
        // The zero timer fires in the event loop that the modal editor starts, so this must be
        // called before the double click. The step has to close the editor, or the double click
        // never returns.
        QTimer::singleShot(0, this, [step] {
            // Null when no modal window is open or another kind of window is, and the check then
            // fails.
            auto *editor = qobject_cast<TfrmRTFEditor *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            step(editor);
        });
    }

    // Asks the test database and not the mask's data source, so text that was only typed and never
    // posted does not show up.
    QString stored(const char *field) { return m_db->stored(QLatin1String(field)).toString(); }

    std::unique_ptr<zk::test::TestHome> m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<zk::test::MaskTestDatabase> m_db;
    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Turns null if the window is destroyed elsewhere, and deleting null in cleanup then does
    // nothing.
    QPointer<TfrmMaske> m_window;
    // Found through the window and useful only as long as it exists, so cleanup sets it back to
    // null.
    MaskDataSet *m_source = nullptr;
    int m_posts = 0;
};

void tst_Memo::initTestCase()
{
    m_home = std::make_unique<zk::test::TestHome>();
    QVERIFY(m_dir.isValid());
    // The engine is asked for here and not in the constructor, because one test object is handed
    // to runPerEngine.
    m_db = std::make_unique<zk::test::MaskTestDatabase>(zk::test::currentEngine());
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->connection().createTable(
        QStringLiteral("Zeichnungen"),
        {{QStringLiteral("ZKID"), zk::db::ColumnType::parse(QStringLiteral("AUTOINC")), false},
         {QStringLiteral("Zeichnungsnummer"), zk::db::ColumnType::parse(QStringLiteral("SHORTSTRING(30)")), false},
         {QStringLiteral("Format"), zk::db::ColumnType::parse(QStringLiteral("SHORTSTRING(5)")), false}}));
    // Z-2000 is the only drawing with a record. Z-1001 exists only as files, so its reference must
    // work without one.
    QVERIFY2(m_db->exec(QStringLiteral("INSERT INTO Zeichnungen (Zeichnungsnummer, Format) VALUES ('Z-2000', 'A4')")),
             qPrintable(m_db->error()));
    // The drawings' table settings: their record folder, and per-format folders.
    QFile ini(m_dir.filePath(QStringLiteral("Zeichnungen.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // CadPath is the usual folder. [Multipfad] picks another by the content of the field Format,
    // here a4/ for the value A4.
    ini.write(QStringLiteral("[DatenBank]\nCadPath=%1\nIndex=Zeichnungsnummer\n"
                             "[Multipfad]\nFeld=Format\nA4=%2\n")
                  .arg(m_dir.filePath(QStringLiteral("zeichnungen")), m_dir.filePath(QStringLiteral("a4/")))
                  .toUtf8());
    // Closing flushes the text to disk before any mask reads it.
    ini.close();
    // Z-1001 has two files and Z-2000_1 has one, which gives the tab lists expected below. The
    // file secret.dwg lies one level above the record folders, so a line with ../secret would
    // really find it if such paths were followed.
    QVERIFY(touch(m_dir.filePath(QStringLiteral("zeichnungen/Z-1001.dwg"))));
    QVERIFY(touch(m_dir.filePath(QStringLiteral("zeichnungen/Z-1001.pdf"))));
    QVERIFY(touch(m_dir.filePath(QStringLiteral("a4/Z-2000_1.pdf"))));
    QVERIFY(touch(m_dir.filePath(QStringLiteral("secret.dwg"))));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("teile"))));
}

void tst_Memo::cleanupTestCase()
{
    // Dropped at the end of the run and not left to the destructor, so the database goes while
    // m_home still exists.
    m_db.reset();
}

void tst_Memo::init()
{
    m_services = std::make_unique<TestServices>(m_db->connection());
    // Ticked in capitals while the files end in small letters, so the match has to ignore case. No
    // .dxf file exists, which shows that a ticked extension alone brings no tab.
    m_services->values.tickedExtensions = {QStringLiteral(".DWG"), QStringLiteral(".PDF"), QStringLiteral(".DXF")};
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

// Opens the mask and hooks the post counter. A failed check returns to the test, which would go on
// without a window or data source.
void tst_Memo::build(const char *mask)
{
    MaskBuilder builder(*m_services);
    m_window = builder.CreateMDIChild(QStringLiteral(ZALKOR_TEST_DATA "/") + QLatin1String(mask), QString());
    QVERIFY(m_window);
    // The first folder holds Zeichnungen.ini, the second is the mask's own record folder. Both are
    // passed with a closing slash.
    m_window->setFolders(m_dir.path() + u'/', m_dir.filePath(QStringLiteral("teile")) + u'/');
    m_source = qobject_cast<MaskDataSet *>(m_window->MainDataSource());
    QVERIFY(m_source);
    m_posts = 0;
    m_source->afterPost = [this] { ++m_posts; };
}

// An edit left open by a failed test is cancelled first. The window is then deleted while its
// services and the scripted dialogs still exist, and the part is reset last, when no mask is
// showing it.
void tst_Memo::cleanup()
{
    if (m_source && m_source->isEditing())
        m_source->cancel();
    delete m_window.data();
    m_source = nullptr;
    m_dialogs.reset();
    m_services.reset();
    QVERIFY2(m_db->resetPart(), qPrintable(m_db->error()));
}

void tst_Memo::editorSavesOnYes()
{
    build("memo.dbm");
    setMemo(QStringLiteral("alter Text"));
    const int postsBefore = m_posts;
    // The answer has to be waiting before the double click, since the question comes up inside
    // that call.
    m_dialogs->answer(zk::ui::Button::Yes);
    whenEditorShown([](TfrmRTFEditor *editor) {
        QCOMPARE(editor->windowTitle(), QStringLiteral("RTF Editor"));
        QCOMPARE(editor->RichEditControl->toPlainText(), QStringLiteral("alter Text"));
        QTextCursor c(editor->RichEditControl->document());
        c.movePosition(QTextCursor::End);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // The dash and the umlauts lie outside ASCII, so the text also checks that such characters
        // survive being written as RTF and read back.
        c.insertText(QStringLiteral(" – geändert: Öse"), bold);
        editor->close();
    });
    m_window->DBDblMemoClick(memo());
    QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("Änderungen speichern?")});
    QCOMPARE(m_dialogs->calls().first().kind, ScriptedDialogs::Kind::Question);
    // Written as RTF and posted.
    QCOMPARE(m_posts, postsBefore + 1);
    QCOMPARE(m_source->state(), DataState::Browse);
    const QString rtf = stored("Bemerkung");
    QVERIFY(zk::rtf::isRtf(rtf));
    QTextDocument doc;
    QVERIFY(zk::rtf::readRtf(rtf, &doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("alter Text – geändert: Öse"));
    QTextCursor c(&doc);
    // charFormat describes the character before the cursor. Öse starts at index 23, so position 24
    // asks about the Ö, which lies in the bold part.
    c.setPosition(doc.toPlainText().indexOf(QStringLiteral("Öse")) + 1);
    QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
}

void tst_Memo::editorNoLeavesRecord()
{
    build("memo.dbm");
    setMemo(QStringLiteral("alter Text"));
    const int postsBefore = m_posts;
    m_dialogs->answer(zk::ui::Button::No);
    whenEditorShown([](TfrmRTFEditor *editor) {
        // A new cursor stands at position 0, so the word goes in front of the old text.
        QTextCursor c(editor->RichEditControl->document());
        c.insertText(QStringLiteral("verworfen "));
        editor->close();
    });
    m_window->DBDblMemoClick(memo());
    QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("Änderungen speichern?")});
    QCOMPARE(m_posts, postsBefore);
    QCOMPARE(m_source->state(), DataState::Browse);
    // Still the plain text, so a refused save has not turned the field into RTF either.
    QCOMPARE(stored("Bemerkung"), QStringLiteral("alter Text"));
}

void tst_Memo::unchangedEditorAsksNothing()
{
    build("memo.dbm");
    setMemo(QStringLiteral("alter Text"));
    const int postsBefore = m_posts;
    // Closed through reject this time, with no answer queued, as no question may come up.
    whenEditorShown([](TfrmRTFEditor *editor) { editor->reject(); });
    m_window->DBDblMemoClick(memo());
    QVERIFY(m_dialogs->texts().isEmpty());
    QCOMPARE(m_posts, postsBefore);
    QCOMPARE(stored("Bemerkung"), QStringLiteral("alter Text"));
}

void tst_Memo::editorShowsRichText()
{
    build("memo.dbm");
    // The blank after \b only ends the control word. The visible text is therefore normal fett
    // with a single space, and fett is bold.
    setMemo(QStringLiteral(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs20 normal \b fett\b0\par})"));
    QCOMPARE(memo()->toPlainText(), QStringLiteral("normal fett"));
    whenEditorShown([](TfrmRTFEditor *editor) {
        QTextCursor c(editor->RichEditControl->document());
        // In normal fett the bold word starts at index 7. Position 9 asks about the character at
        // index 8, the e.
        c.setPosition(9);
        QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
        // Loading the formatted text must not count as a change, or closing the editor would ask
        // whether to save.
        QVERIFY(!editor->RichEditControl->document()->isModified());
        editor->close();
    });
    m_window->DBDblMemoClick(memo());
    QVERIFY(m_dialogs->texts().isEmpty());
}

void tst_Memo::memoBeyondTheReadBudgetStaysUntouched()
{
    build("memo.dbm");
    // The opening takes seven characters and the brace one, so the text is eight characters longer
    // than MaxRtfLength.
    const QString huge = QStringLiteral("{\\rtf1 ") + QString(zk::rtf::MaxRtfLength, u'x') + u'}';
    setMemo(huge);
    const int postsBefore = m_posts;
    // The field says why it shows nothing, and cannot be edited or saved over.
    QVERIFY(memo()->unreadable());
    QVERIFY(memo()->isReadOnly());
    // The message in a failed check is cut to 200 characters, because the memo could be holding
    // the huge text.
    QVERIFY2(memo()->toPlainText().startsWith(QStringLiteral("Feld Bemerkung: Der formatierte Text ist zu umfangreich")),
             qPrintable(memo()->toPlainText().left(200)));
    // The editor does not open on it.
    m_window->DBDblMemoClick(memo());
    // One message and no editor. Nothing was queued with whenEditorShown, so an editor that did
    // open would not be closed by the test.
    QCOMPARE(m_dialogs->texts().size(), 1);
    QVERIFY(m_dialogs->texts().at(0).contains(QStringLiteral("zu umfangreich")));
    QCOMPARE(m_posts, postsBefore);
    // The stored text keeps its full length, so neither the display nor the refused editor has
    // shortened it.
    QCOMPARE(stored("Bemerkung").size(), huge.size());
    // The next record that can be read is editable again.
    setMemo(QStringLiteral("kurz"));
    QVERIFY(!memo()->unreadable());
    QVERIFY(!memo()->isReadOnly());
}

void tst_Memo::referenceLineShowsFiles()
{
    build("memo.dbm");
    setMemo(QStringLiteral("Zeichnungen\nZ-1000\nZ-1001\n"));
    QVERIFY(m_window->hasPreview());
    // A line without files: the tabs stay as they were.
    m_window->fileTabs()->addTab(QStringLiteral(".STP"));
    clickLine(1);
    QCOMPARE(tabs(m_window->fileTabs()), QStringList{QStringLiteral(".STP")});
    QVERIFY(!m_window->recordFiles().MemoObject);

    clickLine(2);
    QCOMPARE(tabs(m_window->fileTabs()), (QStringList{".DWG", ".PDF"}));
    QVERIFY(m_window->recordFiles().MemoObject);
    // The folder is compared in capitals although it was created as zeichnungen, so MemoFile need
    // not match the spelling on disk.
    QVERIFY(m_window->recordFiles().MemoFile.endsWith(QLatin1String("/ZEICHNUNGEN/Z-1001")));
    QCOMPARE(m_window->viewerPages()->property("hint").toString(), m_window->recordFiles().MemoFile);
    QCOMPARE(m_window->fileTabs()->currentIndex(), 0);

    // The first line's text is part of MemoFile: nothing happens.
    m_window->fileTabs()->setCurrentIndex(1);
    clickLine(0);
    QCOMPARE(m_window->fileTabs()->currentIndex(), 1);
    QCOMPARE(tabs(m_window->fileTabs()), (QStringList{".DWG", ".PDF"}));

    // A real click on a line does the same.
    // Another line first, so that the memo file is no longer the clicked one's.
    clickLine(1);
    // Emptied so that the tabs checked at the end can only come from the mouse click.
    while (m_window->fileTabs()->count())
        m_window->fileTabs()->removeTab(0);
    m_window->show();
    // The window has to be on screen and laid out before the line's position can be measured and a
    // click delivered.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // cursorRect counts in viewport coordinates, so the click goes to the viewport and not to the
    // memo itself. Two pixels to the right of the cursor lies within the line's first character.
    const QRect line = memo()->cursorRect(QTextCursor(memo()->document()->findBlockByNumber(2)));
    QTest::mouseClick(memo()->viewport(), Qt::LeftButton, {}, line.center() + QPoint(2, 0));
    QCOMPARE(tabs(m_window->fileTabs()), (QStringList{".DWG", ".PDF"}));
}

// Rows are built after initTestCase has run, so m_dir already holds the sample files. Z-* and
// Z-100? would both match the files of Z-1001 if they were taken as patterns, and the absolute
// table name leads to the real Zeichnungen.ini.
void tst_Memo::referenceLinesStayInRecordFolders_data()
{
    QTest::addColumn<QString>("memoText");
    QTest::addColumn<int>("line");
    QTest::newRow("way up in a line") << "Zeichnungen\n../secret" << 1;
    QTest::newRow("folder in a line") << "Zeichnungen\nsub/Z-1001" << 1;
    QTest::newRow("backslash in a line") << "Zeichnungen\n..\\secret" << 1;
    QTest::newRow("wildcard in a line") << "Zeichnungen\nZ-*" << 1;
    QTest::newRow("question mark in a line") << "Zeichnungen\nZ-100?" << 1;
    QTest::newRow("way up in the table") << "../Zeichnungen\nZ-1001" << 1;
    QTest::newRow("absolute table") << (m_dir.filePath(QStringLiteral("Zeichnungen")) + QStringLiteral("\nZ-1001")) << 1;
}

void tst_Memo::referenceLinesStayInRecordFolders()
{
    QFETCH(QString, memoText);
    QFETCH(int, line);
    build("memo.dbm");
    setMemo(memoText);
    clickLine(line);
    // The bar starts empty in a new mask, so any tab at all would mean that the line had been
    // followed.
    QCOMPARE(m_window->fileTabs()->count(), 0);
    QVERIFY(!m_window->recordFiles().MemoObject);
}

void tst_Memo::referenceThroughMultipfad()
{
    build("memo.dbm");
    // Z-2000_1: the record Z-2000 keeps its files in the folder of its format.
    setMemo(QStringLiteral("Zeichnungen\nZ-2000_1"));
    clickLine(1);
    QCOMPARE(tabs(m_window->fileTabs()), QStringList{QStringLiteral(".PDF")});
    QCOMPARE(m_window->recordFiles().MemoFile, m_dir.filePath(QStringLiteral("a4/Z-2000_1")));
}

void tst_Memo::noPreviewWhileEditing()
{
    // Set before the mask is built, so it is in place from the start.
    m_services->values.editPreview = true;
    build("memo.dbm");
    setMemo(QStringLiteral("Zeichnungen\nZ-1001"));
    // setMemo has already posted, so this opens a new edit. The click inside it brings no tabs.
    QVERIFY(m_source->edit());
    clickLine(1);
    QCOMPARE(m_window->fileTabs()->count(), 0);
    m_source->cancel();
    // The same click on the same line now gives two tabs, so the open edit alone held the preview
    // back.
    clickLine(1);
    QCOMPARE(m_window->fileTabs()->count(), 2);
}

// A mask without a viewer still has a tab bar that can be asked. An empty MemoFile shows that the
// click stopped before any path was recorded.
void tst_Memo::maskWithoutViewerIgnoresClicks()
{
    build("noviewer.dbm");
    QVERIFY(!m_window->hasPreview());
    setMemo(QStringLiteral("Zeichnungen\nZ-1001"));
    clickLine(1);
    QCOMPARE(m_window->fileTabs()->count(), 0);
    QVERIFY(m_window->recordFiles().MemoFile.isEmpty());
}

// Written out because QTEST_MAIN would run the class only once, while runPerEngine takes the test
// object itself. The application is created first, since the tests open widgets, and so it is also
// destroyed last.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tst_Memo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return zk::test::runPerEngine(test, argc, argv);
}
#include "tst_memo.moc"
