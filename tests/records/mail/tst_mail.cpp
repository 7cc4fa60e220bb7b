// E-mail of record files: the files of a record and the names they are sent
// under, the send folder (fresh per send, old ones removed, copies checked,
// same names kept apart), the marking rules of "Email senden", the arguments
// the mail program gets, and the files of a mask's marked records.

#include "records/mail/EmailDlg.h"
#include "records/mail/MailCommands.h"
#include "records/mail/MailFiles.h"
#include "tests/records/support/maskscene.h"
#include "tests/support/scripteddialogs.h"

#include <platform/shell/Desktop.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>

#include <sys/time.h>

using namespace zk::test;
using zk::mail::MailFile;

namespace {

void touch(const QString &path, const QByteArray &content = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QStringList names(const QList<MailFile> &files)
{
    QStringList out;
    for (const MailFile &f : files)
        out << f.name + QStringLiteral(" -> ") + f.attachment;
    return out;
}

// Lists the names inside a ZIP archive with python3's zipfile.
QStringList zipEntries(const QString &archive)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                        QStringLiteral("import sys,zipfile;print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"),
                                        archive});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class tst_Mail : public QObject
{
    Q_OBJECT
private slots:
    void recordFilesAndTheirNames();
    void sendFolderIsFreshAndChecked();
    void oldSendFoldersGoAtTheNextSend();
    void markingRules();
    void handOffGivesOneAttachPerFile();
    void markedRecordsOfAMask_data() { addEngineRows(); }
    void markedRecordsOfAMask();
};

void tst_Mail::recordFilesAndTheirNames()
{
    QTemporaryDir dir;
    for (const char *name : {"4711.dwg", "4711.PDF", "4711_1.pdf", "47110.dwg", "4711.sldprtdt", "4711_x.slddrwdt", "0815.dwg"})
        touch(dir.filePath(QString::fromLatin1(name)));
    QDir().mkpath(dir.filePath(QStringLiteral("4711.folder")));
    const QList<MailFile> files = zk::mail::recordFiles(dir.filePath(QStringLiteral("4711")), QStringLiteral("Welle 20"));
    // In name order; SolidWorks side files only as "_" variants; folders and
    // other stems never.
    QCOMPARE(names(files), (QStringList{"4711.pdf -> Welle 20_(4711).pdf", "4711.dwg -> Welle 20_(4711).dwg",
                                        "4711_1.pdf -> Welle 20_(4711_1).pdf",
                                        "4711_x.slddrwdt -> Welle 20_(4711_x).slddrwdt"}));
    QCOMPARE(zk::mail::attachmentName(QStringLiteral("4711.DWG"), QString()), QStringLiteral("4711.dwg"));
    QCOMPARE(zk::mail::attachmentName(QStringLiteral("4711.dwg"), QStringLiteral("Rohr 3/4\" <neu>")),
             QStringLiteral("Rohr 34 neu_(4711).dwg"));
    // A stem with a wildcard lists nothing.
    QVERIFY(zk::mail::recordFiles(dir.filePath(QStringLiteral("47*")), QString()).isEmpty());
}

void tst_Mail::sendFolderIsFreshAndChecked()
{
    QTemporaryDir a, b, root;
    touch(a.filePath(QStringLiteral("4711.dwg")), "eins");
    touch(b.filePath(QStringLiteral("4711.dwg")), "zwei");
    touch(a.filePath(QStringLiteral("4711.pdf")), "drei");
    QList<MailFile> files = zk::mail::recordFiles(a.filePath(QStringLiteral("4711")), QString());
    files += zk::mail::recordFiles(b.filePath(QStringLiteral("4711")), QString());
    QCOMPARE(files.size(), 3);
    for (MailFile &f : files)
        f.send = true;
    files[0].zip = true; // a/4711.dwg into the archive, the others attached
    const zk::mail::SendFolder first = zk::mail::prepareSend(files, QStringLiteral("  "), root.path());
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(first.attachments.size(), 3);
    QCOMPARE(QFileInfo(first.attachments.at(0)).fileName(), QStringLiteral("Zalkor.zip"));
    QCOMPARE(zipEntries(first.archive), QStringList{QStringLiteral("4711.dwg")});
    QCOMPARE(QFileInfo(first.attachments.at(1)).fileName(), QStringLiteral("4711.pdf"));
    // The archive's entries do not take names from the attachments.
    QCOMPARE(QFileInfo(first.attachments.at(2)).fileName(), QStringLiteral("4711.dwg"));

    // Both drawings attached: the second gets a name of its own, its content kept.
    files[0].zip = false;
    const zk::mail::SendFolder second = zk::mail::prepareSend(files, QStringLiteral("Paket"), root.path());
    QVERIFY2(second.ok(), qPrintable(second.error));
    QVERIFY(second.folder != first.folder);
    QVERIFY(second.archive.isEmpty());
    QStringList sent;
    for (const QString &path : second.attachments) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        sent << QFileInfo(path).fileName() + QLatin1Char('=') + QString::fromLatin1(f.readAll());
    }
    QCOMPARE(sent, (QStringList{"4711.dwg=eins", "4711.pdf=drei", "4711 (2).dwg=zwei"}));
    // The first send's copies are still there for the mail program.
    QVERIFY(QFile::exists(first.attachments.at(1)));

    // A source gone since it was listed: the send fails, nothing half made is left.
    QVERIFY(QFile::remove(b.filePath(QStringLiteral("4711.dwg"))));
    const zk::mail::SendFolder third = zk::mail::prepareSend(files, QString(), root.path());
    QVERIFY(!third.ok());
    QVERIFY2(third.error.contains(QStringLiteral("4711.dwg")), qPrintable(third.error));
    QVERIFY(third.attachments.isEmpty());
    QCOMPARE(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

void tst_Mail::oldSendFoldersGoAtTheNextSend()
{
    QTemporaryDir src, root;
    touch(src.filePath(QStringLiteral("1.dwg")));
    QList<MailFile> files = zk::mail::recordFiles(src.filePath(QStringLiteral("1")), QString());
    files[0].send = true;
    const zk::mail::SendFolder old = zk::mail::prepareSend(files, QString(), root.path());
    const zk::mail::SendFolder recent = zk::mail::prepareSend(files, QString(), root.path());
    QVERIFY(old.ok() && recent.ok());
    // The first send was two days ago, the second an hour ago.
    const auto age = [](const QString &folder, int seconds) {
        struct timeval times[2];
        times[0].tv_sec = times[1].tv_sec = time(nullptr) - seconds;
        times[0].tv_usec = times[1].tv_usec = 0;
        QCOMPARE(utimes(QFile::encodeName(folder).constData(), times), 0);
    };
    age(QDir(old.folder).absolutePath(), 2 * 24 * 3600);
    age(QDir(recent.folder).absolutePath(), 3600);
    // A folder of that age that is no send folder stays.
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("eigenes")));
    age(QDir(root.path()).filePath(QStringLiteral("eigenes")), 3 * 24 * 3600);
    const zk::mail::SendFolder next = zk::mail::prepareSend(files, QString(), root.path());
    QVERIFY(next.ok());
    QVERIFY(!QFileInfo::exists(old.folder));
    QVERIFY(QFileInfo::exists(recent.attachments.first()));
    QVERIFY(QFileInfo::exists(next.attachments.first()));
    QVERIFY(QFileInfo::exists(QDir(root.path()).filePath(QStringLiteral("eigenes"))));
}

void tst_Mail::markingRules()
{
    QList<MailFile> files;
    for (const char *name : {"1.dwg", "1.pdf", "2.dwg", "2.pdf"})
        files.append({QString::fromLatin1(name), QString(), 2048, QString(), QString::fromLatin1(name)});
    zk::mail::TfrmEmail dialog(files);
    const auto state = [&dialog] {
        QString s;
        for (const MailFile &f : dialog.files())
            s += QString::fromLatin1(f.send ? "S" : "-") + QString::fromLatin1(f.zip ? "Z " : "- ");
        return s.trimmed();
    };
    QCOMPARE(dialog.lbStatus->text(), QStringLiteral("Markiert 0 KB von 8 KB"));
    // Ticking "als ZIP" ticks "Senden"; unticking "Senden" unticks "als ZIP".
    dialog.FileGrid->item(1, zk::mail::TfrmEmail::ZipColumn)->setCheckState(Qt::Checked);
    QCOMPARE(state(), QStringLiteral("-- SZ -- --"));
    dialog.FileGrid->item(1, zk::mail::TfrmEmail::SendColumn)->setCheckState(Qt::Unchecked);
    QCOMPARE(state(), QStringLiteral("-- -- -- --"));
    // A double click on a name: its extension only; with Ctrl the others stay.
    dialog.markExtension(0, false);
    QCOMPARE(state(), QStringLiteral("S- -- S- --"));
    QCOMPARE(dialog.lbStatus->text(), QStringLiteral("Markiert 4 KB von 8 KB"));
    dialog.setSend(1, true);
    dialog.markExtension(0, true);
    QCOMPARE(state(), QStringLiteral("S- S- S- --"));
    // "Markieren" over "Senden" inverts it and sets "als ZIP" alike.
    dialog.BtnMarkClick();
    QCOMPARE(state(), QStringLiteral("-- -- -- SZ"));
    dialog.setSend(0, true);
    dialog.BtnZipClick();
    QCOMPARE(state(), QStringLiteral("SZ -- -- SZ"));
    QCOMPARE(dialog.FileGrid->item(3, zk::mail::TfrmEmail::ZipColumn)->checkState(), Qt::Checked);
}

// The mail program is a script that writes its arguments, one per line.
void tst_Mail::handOffGivesOneAttachPerFile()
{
    QTemporaryDir dir, root;
    const QString log = dir.filePath(QStringLiteral("args.txt"));
    const QString script = dir.filePath(QStringLiteral("xdg-email"));
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n").arg(log).toUtf8());
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    zk::shell::setMailProgram(script);
    touch(dir.filePath(QStringLiteral("4711.dwg")));
    touch(dir.filePath(QStringLiteral("4711_a.pdf")));
    zk::mail::TfrmEmail dialog(zk::mail::recordFiles(dir.filePath(QStringLiteral("4711")), QStringLiteral("Welle")));
    dialog.setSendRoot(root.path());
    dialog.setSend(0, true);
    dialog.setZip(1, true);
    dialog.edZipName->setText(QStringLiteral("Zeichnungen"));
    ScriptedDialogs dialogs;
    QVERIFY(dialog.SendBtnClick());
    QVERIFY(dialogs.texts().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    zk::shell::setMailProgram(QString());
    const int first = int(args.indexOf(QStringLiteral("--attach")));
    QVERIFY2(first >= 0, qPrintable(args.join(QLatin1Char('|'))));
    QCOMPARE(args.count(QStringLiteral("--attach")), 2);
    QCOMPARE(QFileInfo(args.at(first + 1)).fileName(), QStringLiteral("Zeichnungen.zip"));
    QCOMPARE(args.at(first + 2), QStringLiteral("--attach"));
    QCOMPARE(QFileInfo(args.at(first + 3)).fileName(), QStringLiteral("Welle_(4711).dwg"));
    QVERIFY(args.contains(QStringLiteral("Zalkor Mail")));
    QVERIFY(args.at(first + 1).startsWith(root.path()));
}

// Two marked parts with their own files, labelled by the EmailFeld.
void tst_Mail::markedRecordsOfAMask()
{
    QFETCH(QString, engine);
    MaskScene s(engine, 3, QString(), [](zk::db::Connection &, const MaskFolders &folders) {
        const QString cad = folders.dir.filePath(QStringLiteral("cad"));
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\nEmailFeld=Benennung\n").arg(cad));
        return createEntries(cad, QStringLiteral("A-1.dwg A-1_b.pdf A-2.dwg A-3.dwg"));
    });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    zk::mail::MailCommands mail(*s.main, *s.masks);
    const auto key = s.mask->nxCachedDataSet()->currentKey();
    s.mark({2, 0});
    QStringList listed;
    mail.setDialogRunner([&](zk::mail::TfrmEmail &dialog) { listed = names(dialog.files()); });
    s.trigger("Sendenan");
    QCOMPARE(listed, (QStringList{"a-3.dwg -> Teil 3_(A-3).dwg", "a-1.dwg -> Teil 1_(A-1).dwg",
                                  "a-1_b.pdf -> Teil 1_(A-1_b).pdf"}));
    QCOMPARE(s.mask->nxCachedDataSet()->currentKey(), key);
}

QTEST_MAIN(tst_Mail)
#include "tst_mail.moc"
