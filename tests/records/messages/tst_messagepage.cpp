// The record message on a mask window: "INFO" is chosen when a record with a
// message becomes current and the earlier tab returns after the interval; a
// message only its author may delete keeps the button disabled for others;
// the delete removes the file and the tab. On SQLite and PostgreSQL.

#include "masks/data/MaskDataSet.h"
#include "masks/recordfiles/RecordFiles.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "records/messages/MessagePage.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

using namespace zk::records::messages;
using namespace zk::test;

class TestMessagePage : public QObject
{
    Q_OBJECT

private slots:
    void infoTab_data() { addEngineRows(); }
    void infoTab()
    {
        QFETCH(QString, engine);
        TestHome home;
        MaskFolders folders;
        TestDatabase db(engine);
        auto c = db.connect();
        QVERIFY(c);
        QVERIFY(createParts(*c, 2));
        const QString cad = folders.dir.path() + QStringLiteral("/cad/");
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cad));
        writeText(cad + QStringLiteral("A-1.dwg"), QStringLiteral("x"));
        writeText(cad + QStringLiteral("A-1.pdf"), QStringLiteral("x"));
        writeText(cad + QStringLiteral("A-2.pdf"), QStringLiteral("x"));
        RecordMessage own;
        own.trigger = 3;
        own.option = 0;
        own.saved = QDateTime(QDate(2026, 12, 18), QTime(9, 30, 5));
        // the author as the server knows him in server mode, else the settings' user
        const QString me = c->isServer() ? c->login() : QStringLiteral("DEMO");
        QVERIFY(!me.isEmpty());
        own.author = me;
        own.rtf = QStringLiteral("{\\rtf1\\ansi Bitte {\\b Ma\\'dfe} pr\\'fcfen}");
        QVERIFY(writeMessageFile(cad + QStringLiteral("A-1.ZKmsg"), own));
        RecordMessage other = own;
        other.option = 2;
        other.author = QStringLiteral("ANDERER");
        QVERIFY(writeMessageFile(cad + QStringLiteral("A-2.ZKmsg"), other));

        MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
        host.values.extensions = {".DWG", ".PDF"};
        host.values.tickedExtensions = {".DWG", ".PDF"};
        host.values.extPrograms = {PExtList{}, PExtList{}};
        host.values.databaseUser = QStringLiteral("DEMO");
        // the settings' "Info Anzeigedauer", not the design value of 2000 ms
        host.values.infoInterval = 600;
        QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
        QVERIFY(mask);
        mask->setPreview(true);
        zk::masks::recordfiles::RecordFiles files;
        files.wire(*mask);
        auto *page = new MessagePage(*mask);
        QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
        mask->nxCachedDataSet()->first();
        mask->refreshRecordState();
        QTabBar *tab = mask->fileTabs();
        QCOMPARE(tab->count(), 3);
        QCOMPARE(tab->tabText(2), QStringLiteral("INFO"));
        QCOMPARE(tab->currentIndex(), 2);
        QCOMPARE(mask->viewerPages()->currentIndex(), 11);
        QCOMPARE(mask->messageTrigger(), 3);
        QCOMPARE(page->header(), QStringLiteral("Nachricht von %1 erstellt am 18.12.26 09:30:05").arg(me));
        QCOMPARE(page->view()->toPlainText(), QStringLiteral("Bitte Maße prüfen"));
        QVERIFY(page->deleteButton()->isEnabled());
        QCOMPARE(page->interval(), 600);
        // after the interval the tab of the rebuild comes back
        QElapsedTimer shown;
        shown.start();
        QTRY_COMPARE_WITH_TIMEOUT(tab->currentIndex(), 0, 5000);
        QVERIFY2(shown.elapsed() >= 500, qPrintable(QString::number(shown.elapsed())));
        QVERIFY(!page->returnPending());
        // a changed setting holds from the next record on
        host.values.infoInterval = 150;

        // another author's message with option 2: no delete for this user;
        // its only file tab besides "INFO" returns as well
        mask->nxCachedDataSet()->next();
        QCOMPARE(tab->tabText(tab->currentIndex()), QStringLiteral("INFO"));
        QVERIFY(!page->deleteButton()->isEnabled());
        QCOMPARE(page->interval(), 150);
        // a click of the user's own stays
        tab->setCurrentIndex(0);
        QVERIFY(!page->returnPending());

        // the author deletes his message: file and tab go
        mask->nxCachedDataSet()->first();
        {
            ScriptedDialogs dialogs;
            dialogs.answer(zk::ui::Button::Yes);
            page->deleteButton()->click();
            QCOMPARE(dialogs.calls().size(), 1);
            QCOMPARE(dialogs.calls().at(0).text, QStringLiteral("Soll die Nachricht jetzt gelöscht werden?"));
        }
        QVERIFY(!QFile::exists(cad + QStringLiteral("A-1.ZKmsg")));
        QCOMPARE(tab->count(), 2);
        QCOMPARE(mask->messageTrigger(), -1);
        closeMask(mask);
    }
};

QTEST_MAIN(TestMessagePage)
#include "tst_messagepage.moc"
