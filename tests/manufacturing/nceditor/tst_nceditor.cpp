// The NC text editor: a plain program and a rich-text document survive a
// save and a reload, the caption names the document (not the ".RTF" name
// loading gives), "Ö&ffnen" then "&Speichern" writes under the document's
// own name, closing asks about unsaved changes, find honours match case, and
// the last font is kept per user.
#include "manufacturing/nceditor/EditorDlg.h"
#include "manufacturing/textfind/TextFind.h"

#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QToolBar>
#include <QFontComboBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using zk::ui::Button;

// Drives real TfrmEditor windows on files in a temporary folder, then checks the disk, the
// caption, the text and the questions asked. Message boxes go to ScriptedDialogs: a test queues
// its answer before the call that will ask and reads the texts afterwards. USER.Ini lies in the
// same folder, so two editors share settings through the path both are given. Tests of what is
// kept let the first editor go before they build the second.
class TestNcEditor : public QObject
{
    Q_OBJECT

private slots:
    void plainTextRoundTrip();
    void richTextRoundTrip();
    void closingAsksAboutChanges_data();
    void closingAsksAboutChanges();
    void findHonoursMatchCase();
    void fontIsKeptPerUser();
    void deleteAsksAndNeedsItsRight();
    void barsAndPageAreKept();
};

void TestNcEditor::plainTextRoundTrip()
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/4711.NC");
    // Windows-1252 with CR LF, as the machine's programs are.
    zk::test::writeFile(file, "%\r\nN10 G01 X10 (M\xE4" "ander)\r\nM30\r\n");
    zk::test::ScriptedDialogs dialogs;
    TfrmEditor editor(tmp.path() + QStringLiteral("/USER.Ini"));
    QVERIFY(editor.DateiOeffnen(file));
    // The name is set after loading, because DateiOeffnen can leave its own spelling behind, as
    // richTextRoundTrip shows with note.RTF. Caption and FileSave then use the path given here.
    editor.SetFileName(file);
    QCOMPARE(editor.windowTitle(), QStringLiteral("Zalkor Editor - ") + file);
    QCOMPARE(editor.RichEdit1->toPlainText(), QStringLiteral("%\nN10 G01 X10 (Mäander)\nM30\n"));
    QTextCursor c(editor.RichEdit1->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("(Ö)"));
    QVERIFY(editor.FileSave());
    QVERIFY(editor.Filegespeichert);
    // The literals are split after \xE4 because a hex escape runs on through hex digits, and the
    // "a" of "ander" is one. The loaded text ends in a line break, so the insertion stands on a
    // last line with no CR LF after it. Ö must come out as the single byte D6; UTF-8 would need
    // two.
    QCOMPARE(zk::test::readFile(file), QByteArray("%\r\nN10 G01 X10 (M\xE4" "ander)\r\nM30\r\n(\xD6)"));
}

void TestNcEditor::richTextRoundTrip()
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/note.rtf");
    zk::test::ScriptedDialogs dialogs;
    {
        TfrmEditor editor(tmp.path() + QStringLiteral("/USER.Ini"));
        // plainTextRoundTrip saves plain text without this call, so rich text has to be asked for
        // in each editor, before saving here and before loading below.
        editor.setPlainText(false);
        editor.SetFileName(file);
        QTextCursor c(editor.RichEdit1->document());
        c.insertText(QStringLiteral("Biegen "));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("vorsichtig"), bold);
        QVERIFY(editor.FileSave());
    }
    QVERIFY(zk::test::readFile(file).startsWith("{\\rtf"));
    TfrmEditor again(tmp.path() + QStringLiteral("/USER.Ini"));
    again.setPlainText(false);
    QVERIFY(again.DateiOeffnen(file));
    QCOMPARE(again.fileName(), tmp.path() + QStringLiteral("/note.RTF"));
    QCOMPARE(again.RichEdit1->toPlainText(), QStringLiteral("Biegen vorsichtig"));
    QTextCursor at(again.RichEdit1->document());
    // charFormat() tells of the character before the cursor. "Biegen " fills positions 0 to 6, so
    // 3 looks at its first "e" and 10 at the "r" of the bold "vorsichtig".
    at.setPosition(3);
    QVERIFY(at.charFormat().fontWeight() < QFont::Bold);
    at.setPosition(10);
    QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
}

// "cancel" and "no" both leave "alt" on disk and differ in whether the window stays; "yes" is the
// one row that writes.
void TestNcEditor::closingAsksAboutChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancel keeps the editor") << int(Button::Cancel) << true << false;
    QTest::newRow("no closes unsaved") << int(Button::No) << false << false;
    QTest::newRow("yes saves and closes") << int(Button::Yes) << false << true;
}

void TestNcEditor::closingAsksAboutChanges()
{
    QFETCH(int, answer);
    QFETCH(bool, open);
    QFETCH(bool, saved);
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/a.txt");
    zk::test::writeFile(file, "alt");
    zk::test::ScriptedDialogs dialogs;
    dialogs.answer(Button(answer));
    TfrmEditor editor(tmp.path() + QStringLiteral("/USER.Ini"));
    QVERIFY(editor.DateiOeffnen(file));
    editor.SetFileName(file);
    // Without show() the editor would be invisible from the start: the rows expecting a closed
    // editor would prove nothing and "cancel" would fail.
    editor.show();
    editor.RichEdit1->insertPlainText(QStringLiteral("neu "));
    editor.close();
    QCOMPARE(editor.isVisible(), open);
    QCOMPARE(editor.Filegespeichert, saved);
    QCOMPARE(dialogs.texts().value(0), QStringLiteral("Änderungen speichern in %1?").arg(file));
    QCOMPARE(zk::test::readFile(file), saved ? QByteArray("neu alt") : QByteArray("alt"));
}

void TestNcEditor::findHonoursMatchCase()
{
    QTemporaryDir tmp;
    zk::test::ScriptedDialogs dialogs;
    TfrmEditor editor(tmp.path() + QStringLiteral("/USER.Ini"));
    editor.RichEdit1->setPlainText(QStringLiteral("N10 G01\nN20 G00"));
    auto *find = editor.findDialog();
    QVERIFY(find->MatchCase->isChecked()); // preset
    find->FindText->setText(QStringLiteral("g01"));
    editor.FindNext();
    // The text holds "G01" in capitals, so "g01" misses while case counts. Comparing the whole
    // list also proves that the miss was reported just once.
    QCOMPARE(dialogs.texts(), QStringList{"Der Suchtext g01 konnte nicht gefunden werden."});
    find->MatchCase->setChecked(false);
    editor.FindNext();
    QCOMPARE(editor.RichEdit1->textCursor().selectedText(), QStringLiteral("G01"));
}

void TestNcEditor::fontIsKeptPerUser()
{
    QTemporaryDir tmp;
    const QString ini = tmp.path() + QStringLiteral("/USER.Ini");
    zk::test::ScriptedDialogs dialogs;
    {
        TfrmEditor editor(ini);
        editor.show();
        // Nothing selected: the size becomes the control's default.
        editor.FontSize->setCurrentText(QStringLiteral("14"));
        QCOMPARE(editor.RichEdit1->document()->defaultFont().pointSize(), 14);
        editor.close();
    }
    // The first editor is closed and destroyed by now, so no live window can hand over the 14; the
    // two have the path of USER.Ini in common.
    TfrmEditor next(ini);
    next.show();
    QCOMPARE(next.FontSize->currentText(), QStringLiteral("14"));
    next.close();
}

void TestNcEditor::deleteAsksAndNeedsItsRight()
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/a.txt");
    zk::test::writeFile(file, "x");
    zk::test::ScriptedDialogs dialogs;
    TfrmEditor refused(tmp.path() + QStringLiteral("/USER.Ini"));
    refused.SetFileName(file);
    refused.setDeleteAllowed([] { return false; });
    // No answer is queued here: without the right, FileDelete stops before the question. The two
    // texts at the end confirm it, one for No and one for Yes.
    refused.FileDelete();
    QVERIFY(QFile::exists(file));
    TfrmEditor editor(tmp.path() + QStringLiteral("/USER.Ini"));
    editor.SetFileName(file);
    // Shown so that the last visibility check can tell that a confirmed delete also closes the
    // editor, and that it was not hidden all along.
    editor.show();
    dialogs.answer(Button::No);
    editor.FileDelete();
    QVERIFY(QFile::exists(file));
    dialogs.answer(Button::Yes);
    editor.FileDelete();
    QVERIFY(!QFile::exists(file));
    QVERIFY(!editor.isVisible());
    QCOMPARE(dialogs.texts(), (QStringList{"Dokument wirklich löschen?", "Dokument wirklich löschen?"}));
}

// The bars' layout is kept in Menu.ini beside the user's settings file, and
// "Seite einrichten" chooses the page "&Drucken" prints on.
void TestNcEditor::barsAndPageAreKept()
{
    QTemporaryDir tmp;
    const QString ini = tmp.path() + QStringLiteral("/USER.Ini");
    zk::test::ScriptedDialogs dialogs;
    {
        TfrmEditor editor(ini);
        QCOMPARE(editor.menuIniFile(), tmp.path() + QStringLiteral("/Menu.ini"));
        editor.show();
        auto *format = editor.frame()->findChild<QToolBar *>(QStringLiteral("FormatBar"));
        QVERIFY(format);
        QCOMPARE(editor.frame()->toolBarArea(format), Qt::TopToolBarArea);
        // Adding a bar the window already has moves it instead of making a second one. It starts
        // at the top, so finding it on the left in the next editor means the position was stored.
        editor.frame()->addToolBar(Qt::LeftToolBarArea, format);
        QAction *pageSetup = nullptr;
        for (QAction *menu : editor.findChild<QMenuBar *>()->actions())
            for (QAction *a : menu->menu()->actions())
                if (a->text() == QStringLiteral("Seite einrichten"))
                    pageSetup = a;
        QVERIFY(pageSetup && pageSetup->isEnabled());
        // The page dialog is a replaceable function, so the test sets the printer it is handed
        // instead of waiting on a modal window. Reading Landscape back through printer() shows
        // that the choice reached the editor.
        editor.pageSetupDialog = [](QPrinter &printer, QWidget *) { printer.setPageOrientation(QPageLayout::Landscape); };
        QCOMPARE(editor.printer().pageLayout().orientation(), QPageLayout::Portrait);
        pageSetup->trigger();
        QCOMPARE(editor.printer().pageLayout().orientation(), QPageLayout::Landscape);
        editor.close();
    }
    QVERIFY(QFile::exists(tmp.path() + QStringLiteral("/Menu.ini")));
    TfrmEditor next(ini);
    next.show();
    auto *format = next.frame()->findChild<QToolBar *>(QStringLiteral("FormatBar"));
    QCOMPARE(next.frame()->toolBarArea(format), Qt::LeftToolBarArea);
    next.close();
}

QTEST_MAIN(TestNcEditor)
#include "tst_nceditor.moc"
