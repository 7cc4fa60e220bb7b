// The record on the clipboard and back (never its key, lock or counters),
// the file information box, and deleting a record's drawings without its
// side files.

#include "masks/data/DataSource.h"
#include "core/settings/SettingsStore.h"
#include "masks/recordfiles/RecordFiles.h"
#include "records/recordtools/MemoDlg.h"
#include "records/recordtools/RecordTools.h"
#include "tests/records/support/maskscene.h"
#include "tests/support/scripteddialogs.h"

#include <platform/db/RecordSet.h>
#include <platform/text/German.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>

#include <sys/time.h>

using namespace zk::test;

namespace {

// Writes 3000 bytes, a size fileInformation() relies on. A failed open ends only this helper and
// is reported as a test failure.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x'));
}

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    // QDir sorts without regard to case by default; this sort goes by character code, so capitals
    // come before small letters and "4711.ZKmsg" precedes "4711.link". The expected lists below
    // use this order.
    names.sort();
    return names;
}

} // namespace

// Slots with a _data partner run once per database engine. The other two work on plain files in a
// temporary folder and need no mask.
class tst_RecordTools : public QObject
{
    Q_OBJECT
private slots:
    void clipboardCopyAndPaste_data() { addEngineRows(); }
    void clipboardCopyAndPaste();
    void memoWindowAddsLinesAndPosts_data() { addEngineRows(); }
    void memoWindowAddsLinesAndPosts();
    void fileInformation();
    void fileInformationFromTheFileTab_data() { addEngineRows(); }
    void fileInformationFromTheFileTab();
    void deletingDrawingsKeepsSideFiles();
};

void tst_RecordTools::clipboardCopyAndPaste()
{
    QFETCH(QString, engine);
    MaskScene s(engine, 2, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    TfrmMaske *mask = s.mask;
    zk::masks::DataSource &record = *mask->MainDataSource();
    const QString text = zk::recordtools::clipboardText(record);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // One line per field, in the form name=value, with the key field first.
    QCOMPARE(lines.size(), record.fieldCount());
    // Names as the engine gives them (folded to lower case on the server).
    QVERIFY2(lines.contains(QStringLiteral("Artikelnummer=A-1"), Qt::CaseInsensitive), qPrintable(text));
    QVERIFY(lines.first().startsWith(QStringLiteral("ZKID="), Qt::CaseInsensitive));

    // In browse state a paste does nothing.
    const QString pasted = QStringLiteral("ZKID=999\r\nZKLock=True\r\nZeichnungsnummer=Z-77\r\nBenennung=Neu\r\n"
                                          "Menge=abc\r\nGibtsNicht=1\r\nArtikelnummer=B-1\r\nzweite Zeile");
    // The last argument names fields the paste must leave alone. The result lists refused fields,
    // yet it is empty here although "Menge=abc" is no number: without an edit in progress nothing
    // is even tried.
    QVERIFY(zk::recordtools::pasteClipboardText(record, pasted, {QStringLiteral("Zeichnungsnummer")}).isEmpty());
    QCOMPARE(record.text(QStringLiteral("Benennung")), QStringLiteral("Teil 1"));

    QVERIFY(record.insert());
    // Taken after insert(), so the comparison below shows that the pasted ZKID=999 did not replace
    // the new record's own key.
    const QVariant key = record.value(QStringLiteral("ZKID"));
    const QStringList refused = zk::recordtools::pasteClipboardText(record, pasted, {QStringLiteral("Zeichnungsnummer")});
    // Only a value the field cannot take is reported. The key, the lock, the excluded field and
    // the unknown name "GibtsNicht" are passed over without a word.
    QCOMPARE(refused, QStringList{QStringLiteral("Menge")});
    QCOMPARE(record.text(QStringLiteral("Benennung")), QStringLiteral("Neu"));
    // The last pasted line has no "=", so it is neither a field of its own nor added to the value
    // before it.
    QCOMPARE(record.text(QStringLiteral("Artikelnummer")), QStringLiteral("B-1"));
    QCOMPARE(record.value(QStringLiteral("ZKID")), key);
    QVERIFY(!record.value(QStringLiteral("ZKLock")).toBool());
    // "Z-77" was in the pasted text, but this field was named as excluded.
    QVERIFY(record.text(QStringLiteral("Zeichnungsnummer")).isEmpty());
    // The insert is dropped without being posted; the test needs only the values in the edit
    // buffer.
    record.cancel();
}

// The user's short name and a typed text go into the memo; the record is
// posted. A cancel after a button press writes nothing and leaves no edit.
void tst_RecordTools::memoWindowAddsLinesAndPosts()
{
    QFETCH(QString, engine);
    // The parts table has no memo column, so the setup adds one, with names quoted in the engine's
    // own dialect.
    MaskScene s(engine, 2, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"), [](zk::db::Connection &c, const MaskFolders &) {
        const zk::db::Dialect &d = c.dialect();
        const bool ok = c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT")
                                   .arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(QStringLiteral("Bemerkung"))))
                            .ok;
        // Column lists are cached, and one read before the ALTER TABLE would lack the new column.
        zk::db::RecordSet::clearColumnCache();
        return ok;
    });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // The short name is saved to the settings before the dialog is used, because its button takes
    // the name from there.
    Settings settings = s.main->settings().settings();
    settings.userShortName = QStringLiteral("AG");
    QVERIFY(s.main->settings().save(settings));
    zk::recordtools::RecordTools tools(*s.main, *s.masks);
    zk::masks::DataSource &record = *s.mask->MainDataSource();
    // Asks the database itself and not the record, so a changed but unposted value would not pass.
    const auto stored = [&] {
        return dbValue(*s.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'A-1'").arg(s.q("Bemerkung"), s.q("Teile"), s.q("Artikelnummer")))
            .toString();
    };
    QString label;
    // Takes the place of the modal dialog: it presses the buttons and returns whether the dialog
    // was accepted. The name button writes date, short name and colon, and the typed text follows
    // at the cursor.
    tools.setMemoRunner([&](zk::recordtools::TfrmCadMemo &dialog) {
        label = dialog.dxBarLabel->text();
        dialog.dxBarUsernameKurzBtnClick();
        dialog.cxDBRichEdit->insertPlainText(QStringLiteral("Bohrung geprüft"));
        return dialog.OkBtnClick();
    });
    ScriptedDialogs dialogs;
    tools.editMemo(*s.mask, record, QStringLiteral("Bemerkung"));
    QCOMPARE(label, QStringLiteral("Memofeld: Bemerkung"));
    const QString today = zk::text::formatDate(QDate::currentDate());
    QCOMPARE(stored(), today + QStringLiteral(" AG: Bohrung geprüft"));
    // Accepting must post the record and leave it in browse state.
    QVERIFY(!record.isEditing());

    // The date button changes the text, then false stands for a cancel: the stored memo must stay
    // as it was and the record must not remain in edit mode.
    tools.setMemoRunner([&](zk::recordtools::TfrmCadMemo &dialog) {
        dialog.dxBarDatumBtnClick();
        return false;
    });
    tools.editMemo(*s.mask, record, QStringLiteral("Bemerkung"));
    QVERIFY(!record.isEditing());
    QCOMPARE(stored(), today + QStringLiteral(" AG: Bohrung geprüft"));
    QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(u'\n')));
}

// A file written last year and read today.
void tst_RecordTools::fileInformation()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("4711.dwg"));
    touch(file);
    // A year back, so that the date of change cannot be confused with the date of last access,
    // which is today.
    const QDateTime written = QDateTime::currentDateTime().addYears(-1);
    struct timeval times[2];
    // utimes() takes the access time in the first entry and the modification time in the second;
    // swapping them would exchange the two dates checked below.
    times[0].tv_sec = time(nullptr);
    times[1].tv_sec = written.toSecsSinceEpoch();
    times[0].tv_usec = times[1].tv_usec = 0;
    QCOMPARE(utimes(QFile::encodeName(file).constData(), times), 0);
    const QStringList lines = zk::recordtools::fileInfoText(file).split(QLatin1Char('\n'));
    // The text has a fixed number of lines, and the checks address them by position.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.at(1), QStringLiteral("Datei\t\t=\t4711.dwg\t"));
    QCOMPARE(lines.at(4), QStringLiteral("Geändert am\t = \t%1\t").arg(written.toString(QStringLiteral("dd.MM.yyyy"))));
    QCOMPARE(lines.at(5), QStringLiteral("Letzter Zugriff\t = \t%1\t").arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    // Whole kilobytes, rounded down: 3000 / 1024 = 2.9 gives 2.
    QCOMPARE(lines.at(7), QStringLiteral("Dateigröße\t = \t2 KB "));
    // A file that does not exist gives a text with this ending instead of size and dates.
    QVERIFY(zk::recordtools::fileInfoText(dir.filePath(QStringLiteral("fehlt.dwg"))).endsWith(QStringLiteral("Datei im Zugriff")));
}

// The file tab's menu entry "Info" shows the box for the file of the tab
// chosen, and nothing for a file that is gone.
void tst_RecordTools::fileInformationFromTheFileTab()
{
    QFETCH(QString, engine);
    QString cad;
    // The folder is known only inside the setup, so the path is handed out through the captured
    // variable for the removal at the end.
    MaskScene s(engine, 1, QString(), [&cad](zk::db::Connection &, const MaskFolders &folders) {
        cad = folders.dir.path() + QStringLiteral("/cad/");
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cad));
        QDir().mkpath(cad);
        QFile dwg(cad + QStringLiteral("A-1.dwg"));
        QFile pdf(cad + QStringLiteral("A-1.pdf"));
        return dwg.open(QIODevice::WriteOnly) && dwg.write(QByteArray(10, 'd')) == 10 && pdf.open(QIODevice::WriteOnly)
            && pdf.write(QByteArray(5000, 'p')) == 5000;
    });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // Copied into strings of their own, so that the settings function below captures just these
    // two values and not the whole scene.
    const QString databaseFolder = s.folders.databaseFolder, userFolder = s.folders.userFolder;
    s.masks->setSettingsSource([=] {
        zk::masks::MaskSettings settings;
        settings.databaseFolder = databaseFolder;
        settings.userFolder = userFolder;
        // The extensions are in capitals while the files end in small letters; both must still get
        // a tab. Their order is that of the tabs: drawing 0, PDF 1.
        settings.extensions = {QStringLiteral(".DWG"), QStringLiteral(".PDF")};
        settings.tickedExtensions = settings.extensions;
        settings.extPrograms = {PExtList{}, PExtList{}};
        return settings;
    });
    zk::recordtools::RecordTools tools(*s.main, *s.masks);
    zk::masks::recordfiles::RecordFiles files;
    // Connects the menu entry to the information box. The lambda refers to tools, which is
    // declared before files and so outlives it.
    files.setFileInfo([&tools](const QString &file) { tools.MSGFileInfo(file); });
    s.mask->setPreview(true);
    files.wire(*s.mask);
    auto *view = zk::masks::recordfiles::RecordFilesView::of(*s.mask);
    QVERIFY(view);
    QTabBar *tab = s.mask->fileTabs();
    // Polls until both tabs are there, because the test must not depend on when the file list is
    // built.
    QTRY_COMPARE(tab->count(), 2);
    QAction *info = view->tabMenu()->findChild<QAction *>(QStringLiteral("FileTabInfo"));
    QVERIFY(info && info->isEnabled());
    QCOMPARE(info->text(), QStringLiteral("Info"));

    // Chooses the tab first, since the menu entry works on the current one, and records the
    // dialogs anew on each call, so the result holds only the texts of this click.
    const auto shown = [&](int tabIndex) {
        tab->setCurrentIndex(tabIndex);
        ScriptedDialogs dialogs;
        info->trigger();
        return dialogs.texts();
    };
    const QStringList pdf = shown(1);
    QCOMPARE(pdf.size(), 1);
    QVERIFY2(pdf.first().contains(QStringLiteral("Datei\t\t=\tA-1.pdf\t")), qPrintable(pdf.first()));
    // 5000 / 1024 = 4.9, rounded down to 4; the drawing's 10 bytes give 0 KB in the same way.
    QVERIFY2(pdf.first().endsWith(QStringLiteral("Dateigröße\t = \t4 KB ")), qPrintable(pdf.first()));
    const QStringList dwg = shown(0);
    QCOMPARE(dwg.size(), 1);
    QVERIFY2(dwg.first().contains(QStringLiteral("Datei\t\t=\tA-1.dwg\t")), qPrintable(dwg.first()));
    QVERIFY2(dwg.first().endsWith(QStringLiteral("Dateigröße\t = \t0 KB ")), qPrintable(dwg.first()));

    QVERIFY(QFile::remove(cad + QStringLiteral("A-1.pdf")));
    // The file is gone from the folder, and choosing its entry must then show no box at all.
    QCOMPARE(shown(1), QStringList());
}

void tst_RecordTools::deletingDrawingsKeepsSideFiles()
{
    QTemporaryDir dir;
    for (const char *name : {"4711.dwg", "4711.PDF", "4711.ZKmsg", "4711.link", "4711.txt", "4711_1.dwg", "47110.dwg"})
        touch(dir.filePath(QString::fromLatin1(name)));
    // An empty index deletes nothing, also not with a mask like ".*".
    QVERIFY(!zk::recordtools::deleteRecordDrawings(dir.path(), QString()));
    // An asterisk as index would match all the files if it were used as a wildcard, so it is
    // refused like the empty one, and the seven files remain.
    QVERIFY(!zk::recordtools::deleteRecordDrawings(dir.path(), QStringLiteral("*")));
    QCOMPARE(filesIn(dir.path()).size(), 7);
    QStringList deleted;
    // The name before the extension must equal the index exactly: "4711_1.dwg" and "47110.dwg"
    // stay. The extension counts in either case, so "4711.PDF" goes.
    QVERIFY(zk::recordtools::deleteRecordDrawings(dir.path(), QStringLiteral("4711"), &deleted));
    deleted.sort();
    QCOMPARE(deleted, (QStringList{"4711.PDF", "4711.dwg"}));
    // Message, link and text file of the same record are side files and survive the deletion of
    // its drawings.
    QCOMPARE(filesIn(dir.path()), (QStringList{"4711.ZKmsg", "4711.link", "4711.txt", "47110.dwg", "4711_1.dwg"}));
    // Nothing left to delete: a failure, as the message says.
    QVERIFY(!zk::recordtools::deleteRecordDrawings(dir.path(), QStringLiteral("4711")));
}

QTEST_MAIN(tst_RecordTools)
#include "tst_recordtools.moc"
