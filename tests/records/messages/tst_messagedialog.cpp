// "Information erstellen" on the active mask of a main window: the author
// writes and edits his message, another user's message opens read-only, a
// second save keeps only the second message, a message written meanwhile by
// someone else is replaced only on the user's word, and an unreadable file
// is reported. On SQLite and PostgreSQL (where the author is the server's login).

#include "core/mainwindow/Morrin.h"
#include "masks/data/MaskDataSet.h"
#include "masks/recordfiles/RecordFiles.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"
#include "records/messages/MessageCommands.h"
#include "records/messages/MessageDialog.h"
#include "records/messages/MessagePage.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

using namespace zk::records::messages;
using namespace zk::test;

namespace {

// Runs the message dialog against a real main window, mask and message file, without showing the
// dialog. Scene builds a database with two parts, opens the mask on A-1 and keeps the objects the
// tests share. A test either saves through the dialog or writes the message file itself; after
// writing it, refreshRecordState() has to run before the mask knows of the message. create() then
// triggers the menu action and hands the dialog to a callback, and the test checks the file, the
// mask's trigger and the tab "INFO" afterwards.
struct Scene
{
    explicit Scene(const QString &engine) : db(engine)
    {
        c = db.connect();
        if (!c || !createParts(*c, 2))
            return;
        // The trailing slash matters, because file names are appended to this string directly.
        cad = folders.dir.path() + QStringLiteral("/cad/");
        QDir().mkpath(cad);
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cad));
        writeText(cad + QStringLiteral("A-1.pdf"), QStringLiteral("x"));
        main = new TMorrin;
        masks = std::make_unique<MorrinMasks>(*main);
        plugMasks(*masks, c.get(), folders.databaseFolder, folders.userFolder);
        // The name the dialog is expected to write as author: the login on a server connection,
        // otherwise the fixed "tester".
        me = c->isServer() ? c->login() : QStringLiteral("tester");
        commands = std::make_unique<MessageCommands>(*masks);
        mask = masks->buildMask(writePartsMask(folders.maskFolder), QString());
        if (!mask)
            return;
        // Preview, record files and message page are attached before the table is opened, so they
        // are in place when the first record is reached.
        mask->setPreview(true);
        files.wire(*mask);
        page = new MessagePage(*mask);
        if (!mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()))
            return;
        mask->nxCachedDataSet()->first();
        mask->refreshRecordState();
        // file() is fixed to A-1, so the scene counts as ready only when the mask stands on that
        // record. An empty user name is refused as well, since comparing authors would then prove
        // nothing.
        ok = mask->recordFiles().IndexDatei == QLatin1String("A-1") && !me.isEmpty();
    }
    ~Scene()
    {
        // The commands work on masks, so they go first, before the window is closed.
        commands.reset();
        if (main)
            main->close();
        // No event loop runs here. Objects waiting for deleteLater() are deleted now, while the
        // connection and the other members still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The pointer is null if closing the window has already deleted it, and deleting null does
        // nothing.
        delete main.data();
    }
    // "Information erstellen" with the dialog handed to `act` instead of shown.
    void create(const std::function<void(TfrmDataMSG &)> &act)
    {
        // The runner stays set after the call and may hold references to the test's locals, so
        // each create() replaces it before triggering the action.
        commands->setRunner(act);
        main->action(QStringLiteral("Informationerstellen1"))->trigger();
    }
    QString file() const { return cad + QStringLiteral("A-1.ZKmsg"); }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    // Declared after db and before masks, so it outlives the masks that were given its plain
    // pointer and is closed before the test database goes.
    std::unique_ptr<zk::db::Connection> c;
    QString cad, me;
    QPointer<TMorrin> main;
    std::unique_ptr<MorrinMasks> masks;
    std::unique_ptr<MessageCommands> commands;
    zk::masks::recordfiles::RecordFiles files;
    QPointer<TfrmMaske> mask;
    MessagePage *page = nullptr;
    bool ok = false;
};

} // namespace

// Each test runs per engine row with a Scene of its own, so it starts without a message file. A
// QVERIFY or QCOMPARE that fails inside a callback leaves only the callback, not the test.
class TestMessageDialog : public QObject
{
    Q_OBJECT

private slots:
    void authorWritesAndEdits_data() { addEngineRows(); }
    // Opens the dialog three times on the same file: to write, to edit and to read back. Each step
    // relies on what the one before it saved.
    void authorWritesAndEdits()
    {
        QFETCH(QString, engine);
        Scene s(engine);
        QVERIFY(s.ok);
        // no message yet: the presets, nothing read
        bool ran = false;
        s.create([&](TfrmDataMSG &d) {
            ran = true;
            QCOMPARE(d.windowTitle(), QStringLiteral("Nachricht erstellen:"));
            QCOMPARE(d.actionBox()->currentIndex(), 3);
            QCOMPARE(d.actionBox()->currentText(), QStringLiteral("Datensatz angezeigt wird"));
            QCOMPARE(d.optionBox()->currentIndex(), 0);
            QCOMPARE(d.FUser, s.me);
            QCOMPARE(d.path(), s.file());
            d.editor()->setPlainText(QStringLiteral("Erste Fassung"));
            // The positions in the two boxes are what the file stores: 5 becomes the trigger and 2
            // the option, as read back below.
            d.actionBox()->setCurrentIndex(5);
            d.optionBox()->setCurrentIndex(2);
            QVERIFY(d.BtnSaveClick());
        });
        // If the action never reached the dialog, the checks in the callback would not run at all;
        // this flag turns that into a failure.
        QVERIFY(ran);
        auto first = readMessageFile(s.file());
        QVERIFY(first);
        QCOMPARE(first->trigger, 5);
        QCOMPARE(first->option, 2);
        QCOMPARE(first->author, s.me);
        QVERIFY(qAbs(first->saved.secsTo(QDateTime::currentDateTime())) < 60);
        // the mask shows the new message at once
        QCOMPARE(s.mask->messageTrigger(), 5);
        QCOMPARE(s.mask->fileTabs()->tabText(s.mask->fileTabs()->count() - 1), QStringLiteral("INFO"));

        // the author opens it again: editable, with his trigger and option
        QTest::qWait(1100);
        s.create([&](TfrmDataMSG &d) {
            // Autor is set because the author in the file is the current user, and the editor and
            // the save button depend on it.
            QVERIFY(d.Autor);
            QVERIFY(!d.editor()->isReadOnly());
            QVERIFY(!d.saveButton()->isHidden());
            QCOMPARE(d.actionBox()->currentIndex(), 5);
            QCOMPARE(d.optionBox()->currentIndex(), 2);
            QCOMPARE(d.editor()->toPlainText(), QStringLiteral("Erste Fassung"));
            // The status line follows the option: 2 gives this text, while 0, saved below, gives
            // the one about deleting the message after reading.
            QCOMPARE(d.statusText(), QStringLiteral("Nachricht kann nur vom Ersteller gelöscht werden!"));
            QVERIFY(d.windowTitle().startsWith(QStringLiteral("Nachricht von ") + s.me + QStringLiteral(" erstellt am ")));
            d.editor()->setPlainText(QStringLiteral("Zweite Fassung"));
            d.optionBox()->setCurrentIndex(0);
            // the text's formats survive the file
            d.editor()->selectAll();
            // The format applies to the selection, so the whole text is selected first. The text
            // was replaced just before, which means the bold has to be set after it.
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            d.applyFormat(bold);
            QVERIFY(d.BtnSaveClick());
        });
        const auto second = readMessageFile(s.file());
        QVERIFY(second);
        QCOMPARE(second->option, 0);
        // The comparison is strict, so it needs the wait of 1100 ms above: even times kept in
        // whole seconds then differ between the two saves.
        QVERIFY(second->saved > first->saved);
        QTextDocument doc;
        QVERIFY(second->rtf.startsWith(QStringLiteral("{\\rtf")));
        s.create([&](TfrmDataMSG &d) {
            QCOMPARE(d.editor()->toPlainText(), QStringLiteral("Zweite Fassung"));
            // Looks at the first run of characters in the first paragraph; as the whole text was
            // made bold, that run is enough.
            QCOMPARE(d.editor()->document()->begin().begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
            QCOMPARE(d.statusText(), QStringLiteral("Nachricht wird automatisch nach dem lesen gelöscht!"));
            d.reject();
        });
    }

    // Another user's message: read-only, "&Schliessen", no save.
    void otherReaderReadsOnly_data() { addEngineRows(); }
    void otherReaderReadsOnly()
    {
        QFETCH(QString, engine);
        Scene s(engine);
        QVERIFY(s.ok);
        // Written straight to the file, because a message saved through the dialog carries the
        // current user's name.
        RecordMessage m;
        m.trigger = 3;
        m.option = 2;
        m.saved = QDateTime(QDate(2026, 12, 17), QTime(8, 15, 0));
        m.author = QStringLiteral("ANDERER");
        // \'e4 is the RTF form of the byte E4, which is "ä" in the ANSI code page; the editor has
        // to show "Nicht ändern".
        m.rtf = QStringLiteral("{\\rtf1\\ansi Nicht \\'e4ndern}");
        QVERIFY(writeMessageFile(s.file(), m));
        // Kept as raw bytes, so the comparison at the end also notices a rewrite that leaves the
        // message's meaning unchanged.
        const QByteArray before = [&] {
            QFile f(s.file());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // The file appeared without the mask's doing, so its record state is read again before the
        // trigger is checked.
        s.mask->refreshRecordState();
        QCOMPARE(s.mask->messageTrigger(), 3);
        bool ran = false;
        s.create([&](TfrmDataMSG &d) {
            ran = true;
            QVERIFY(!d.Autor);
            QVERIFY(d.editor()->isReadOnly());
            QVERIFY(d.saveButton()->isHidden());
            QVERIFY(d.actionBox()->isHidden());
            QVERIFY(d.optionBox()->isHidden());
            QCOMPARE(d.cancelButton()->text(), QStringLiteral("&Schliessen"));
            // nothing of the text can be changed, not even its look
            QVERIFY(!d.command(QStringLiteral("bold"))->isEnabled());
            QVERIFY(!d.command(QStringLiteral("paste"))->isEnabled());
            QCOMPARE(d.footer()->height(), 48);
            QCOMPARE(d.editor()->toPlainText(), QStringLiteral("Nicht ändern"));
            QCOMPARE(d.windowTitle(), QStringLiteral("Nachricht von ANDERER erstellt am 17.12.26 08:15:00"));
            // Hiding the button is not the only barrier: a direct call to the save step returns
            // false too and leaves the file alone.
            QVERIFY(!d.BtnSaveClick());
        });
        QVERIFY(ran);
        QFile f(s.file());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A message that appeared after the dialog opened without one is another
    // user's: replaced only on Yes. An unreadable file is reported.
    void foreignOrBrokenFile_data() { addEngineRows(); }
    void foreignOrBrokenFile()
    {
        QFETCH(QString, engine);
        Scene s(engine);
        QVERIFY(s.ok);
        RecordMessage other;
        other.author = QStringLiteral("ANDERER");
        other.saved = QDateTime(QDate(2026, 12, 17), QTime(8, 0, 0));
        other.rtf = QStringLiteral("{\\rtf1 alt}");
        // No and Yes each get a full round. The file is removed and the mask refreshed at the end
        // of a round, so the next dialog again opens without a message.
        for (const auto answer : {zk::ui::Button::No, zk::ui::Button::Yes}) {
            s.create([&](TfrmDataMSG &d) {
                d.editor()->setPlainText(QStringLiteral("neu"));
                // Written while the dialog is already open: it was opened for a new message, and
                // only the save meets the other user's file.
                QVERIFY(writeMessageFile(s.file(), other));
                ScriptedDialogs dialogs;
                dialogs.answer(answer);
                // The save reports success only on Yes. On No it returns false and the file keeps
                // ANDERER as author, as checked after the callback.
                QCOMPARE(d.BtnSaveClick(), answer == zk::ui::Button::Yes);
                QCOMPARE(dialogs.calls().size(), 1);
                QCOMPARE(dialogs.calls().at(0).text,
                         QStringLiteral("Zu diesem Datensatz gibt es bereits eine Nachricht. Soll sie ersetzt werden?"));
            });
            QCOMPARE(readMessageFile(s.file())->author, answer == zk::ui::Button::Yes ? s.me : QStringLiteral("ANDERER"));
            QFile::remove(s.file());
            s.mask->refreshRecordState();
        }

        // a truncated file the mask took for a message: the reason is shown
        QVERIFY(writeMessageFile(s.file(), other));
        s.mask->refreshRecordState();
        // No trigger was set in this message, so 3 is the default, the same position the dialog
        // presets for a new one.
        QCOMPARE(s.mask->messageTrigger(), 3);
        QFile f(s.file());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Cuts the last three bytes and leaves the start intact. The mask is not refreshed
        // afterwards, so it still takes the file for a message when the dialog is asked for.
        QVERIFY(f.resize(f.size() - 3));
        f.close();
        ScriptedDialogs dialogs;
        bool ran = false;
        s.create([&](TfrmDataMSG &d) {
            ran = true;
            // The dialog still opens after the error, but with an empty text instead of a part of
            // the damaged one.
            QCOMPARE(d.editor()->toPlainText(), QString());
            d.reject();
        });
        QVERIFY(ran);
        QCOMPARE(dialogs.calls().size(), 1);
        QCOMPARE(dialogs.calls().at(0).icon, zk::ui::Icon::Error);
    }

    // The message before the action its trigger names, then its option:
    // 0 deletes it and the tab "INFO", 1 asks, 3 keeps it; a reader who is
    // not the author of an option-2 message is asked nothing.
    void messageBeforeAction_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("ownMessage");
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<bool>("deleted");
        // Adds six rows for each engine, with the engine in the row's name so that the names stay
        // distinct.
        engineRows([](const QString &e) {
            QTest::newRow(qPrintable(e + ": option 0")) << e << 0 << true << -1 << true;
            // Option 1 asks any reader, here one who is not the author; the two rows for option 2
            // differ in that only the author is asked.
            QTest::newRow(qPrintable(e + ": option 1, yes")) << e << 1 << false << int(zk::ui::Button::Yes) << true;
            QTest::newRow(qPrintable(e + ": option 1, no")) << e << 1 << false << int(zk::ui::Button::No) << false;
            QTest::newRow(qPrintable(e + ": option 2, author")) << e << 2 << true << int(zk::ui::Button::Yes) << true;
            QTest::newRow(qPrintable(e + ": option 2, other reader")) << e << 2 << false << -1 << false;
            QTest::newRow(qPrintable(e + ": option 3")) << e << 3 << true << -1 << false;
        });
    }
    void messageBeforeAction()
    {
        QFETCH(QString, engine);
        QFETCH(int, option);
        QFETCH(bool, ownMessage);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        Scene s(engine);
        QVERIFY(s.ok);
        // Connects the mask's events to the commands. Without it the edit below would bring up no
        // message.
        s.commands->wire(*s.mask);
        RecordMessage m;
        m.trigger = 5; // shown before the record is changed
        m.option = option;
        m.saved = QDateTime(QDate(2026, 12, 17), QTime(8, 0, 0));
        m.author = ownMessage ? s.me : QStringLiteral("ANDERER");
        m.rtf = QStringLiteral("{\\rtf1 Vorsicht}");
        QVERIFY(writeMessageFile(s.file(), m));
        s.mask->refreshRecordState();
        QCOMPARE(s.mask->messageTrigger(), 5);
        QTabBar *tab = s.mask->fileTabs();
        QCOMPARE(tab->tabText(tab->count() - 1), QStringLiteral("INFO"));
        int shown = 0;
        // Stays set for both edits in this test, so shown counts over the whole run. The dialog is
        // closed with reject(), and option 0 still deletes the message: deleting does not depend
        // on how the dialog was closed.
        s.commands->setRunner([&](TfrmDataMSG &d) {
            ++shown;
            QCOMPARE(d.editor()->toPlainText(), QStringLiteral("Vorsicht"));
            QCOMPARE(d.editor()->isReadOnly(), !ownMessage);
            d.reject();
        });
        {
            ScriptedDialogs dialogs;
            // An answer is laid ready only where a question is expected; the count of calls below
            // fails if one comes up unasked or is left out.
            if (answer >= 0)
                dialogs.answer(zk::ui::Button(answer));
            // the edit of the record is the trigger's moment
            QVERIFY(s.mask->nxCachedDataSetBeforeEdit());
            QCOMPARE(dialogs.calls().size(), answer >= 0 ? 1 : 0);
        }
        QCOMPARE(shown, 1);
        QCOMPARE(QFile::exists(s.file()), !deleted);
        // -1 is the mask's value for a record without a message. The mask has to notice the
        // deletion by itself, as the test does not refresh it here.
        QCOMPARE(s.mask->messageTrigger(), deleted ? -1 : 5);
        QCOMPARE(tab->tabText(tab->count() - 1) == QLatin1String("INFO"), !deleted);
        // a message for another moment does not come up on an edit
        if (!deleted) {
            // Only the rows whose message survived get here. With trigger 0 instead of 5 the edit
            // still goes ahead, and shown stays at 1.
            m.trigger = 0;
            QVERIFY(writeMessageFile(s.file(), m));
            s.mask->refreshRecordState();
            QVERIFY(s.mask->nxCachedDataSetBeforeEdit());
            QCOMPARE(shown, 1);
        }
    }
};

// The dialogs and masks are widgets, so the test needs the application object this macro creates.
// The moc file is included below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
