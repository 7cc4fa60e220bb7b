// Copy and move of record files into a folder: the files of a record and its
// NC programs, what happens when a target exists or cannot be written (no
// source is ever lost), each file's outcome, the command over a mask whose
// records have folders of their own, and the file list of a record copy.

#include "records/filecopy/CopyFileDlg.h"
#include "records/filecopy/FileCopy.h"
#include "records/filecopy/FileCopyCommands.h"
#include "tests/records/support/maskscene.h"
#include "tests/support/scripteddialogs.h"

#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>

using namespace zk::test;
using zk::filecopy::FileAction;
using zk::filecopy::FileOutcome;

namespace {

// The files below `root`, relative, sorted.
QStringList filesBelow(const QString &root)
{
    // QDirIterator promises no order, so the list is sorted before it is compared. Folders are not
    // listed, so an empty folder that stays behind after a move does not show.
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A word other than "copy" or "move" becomes Ignore, so a misspelt action in a row shows up as
// files that were not taken, not as an error here.
FileAction action(const QString &text)
{
    return text == QLatin1String("copy") ? FileAction::Copy : text == QLatin1String("move") ? FileAction::Move : FileAction::Ignore;
}

} // namespace

class tst_FileCopy : public QObject
{
    Q_OBJECT
private slots:
    void recordFiles_data();
    void recordFiles();
    void commandUsesEachRecordsFolder_data() { addEngineRows(); }
    void commandUsesEachRecordsFolder();
    void recordCopyFileList();
};

// Entries are names separated by spaces, and a trailing slash as in "4711.pdf/" stands for a
// folder. The values of a row must follow the order of the columns.
void tst_FileCopy::recordFiles_data()
{
    QTest::addColumn<QString>("source");     // entries in the record folder
    QTest::addColumn<QString>("target");     // entries already in the target
    QTest::addColumn<QString>("files");      // copy, move, ignore
    QTest::addColumn<QString>("programs");
    // Split at spaces before use; ".*" lets files of different extensions through.
    QTest::addColumn<QString>("extensions");
    // Sorted as whole strings, so the letter counts first: C before F before M, and the names only
    // within one letter.
    QTest::addColumn<QStringList>("outcome"); // "K name", K: C copied, M moved, F failed; sorted
    // Sorted by character code: '.' comes before '0' and '0' before '_', hence 4711.pdf,
    // 47110.dwg, 4711_rev1.pdf.
    QTest::addColumn<QStringList>("left");    // files left in the record folder

    // 4711_rev1.pdf belongs to record 4711, while 47110.dwg is another record although its name
    // starts with the same digits. 0815.dwg shares nothing with it.
    const QString record = QStringLiteral("4711.dwg 4711.pdf 4711_rev1.pdf 47110.dwg 0815.dwg");
    QTest::newRow("copy all of the record")
        << record << "" << "copy" << "ignore" << ".*"
        << QStringList{"C 4711.dwg", "C 4711.pdf", "C 4711_rev1.pdf"}
        << QStringList{"0815.dwg", "4711.dwg", "4711.pdf", "47110.dwg", "4711_rev1.pdf"};
    QTest::newRow("one extension")
        << record << "" << "copy" << "ignore" << ".pdf"
        << QStringList{"C 4711.pdf", "C 4711_rev1.pdf"}
        << QStringList{"0815.dwg", "4711.dwg", "4711.pdf", "47110.dwg", "4711_rev1.pdf"};
    // A copy may meet an existing file and still report C; the move in the next row reports F for
    // the same situation.
    QTest::newRow("copy over an existing file")
        << "4711.dwg" << "4711.dwg" << "copy" << "ignore" << ".*"
        << QStringList{"C 4711.dwg"} << QStringList{"4711.dwg"};
    // 4711.pdf fails and stays, the other two files of the record go. What is left is therefore
    // the failed source plus the two files of other records.
    QTest::newRow("move: an existing target keeps the source")
        << record << "4711.pdf" << "move" << "ignore" << ".*"
        << QStringList{"F 4711.pdf", "M 4711.dwg", "M 4711_rev1.pdf"}
        << QStringList{"0815.dwg", "4711.pdf", "47110.dwg"};
    // A folder with the name of the file cannot be overwritten by a copy. 4711.dwg still arrives,
    // so one failure does not end the run.
    QTest::newRow("copy fails: a folder in the way")
        << "4711.dwg 4711.pdf" << "4711.pdf/" << "copy" << "ignore" << ".*"
        << QStringList{"C 4711.dwg", "F 4711.pdf"} << QStringList{"4711.dwg", "4711.pdf"};
    // Programs are looked for in the machine's subfolder. 4711B.nc and its text file
    // 4711B_plan.txt match, 4711J.nc is passed over and 4712.nc is another number. 4711.dwg is not
    // reported because record files are set to ignore.
    QTest::newRow("nc programs with suffixes, never J")
        << "4711.dwg Laser/4711B.nc Laser/4711B_plan.txt Laser/4711J.nc Laser/4712.nc" << "" << "ignore" << "copy" << ".*"
        << QStringList{"C 4711B.nc", "C 4711B_plan.txt"}
        << QStringList{"4711.dwg", "Laser/4711B.nc", "Laser/4711B_plan.txt", "Laser/4711J.nc", "Laser/4712.nc"};
    // Unlike the move of record files above, a program that already exists at the target gives
    // way, so the result is M and the source folder ends up empty.
    QTest::newRow("nc move over an older program")
        << "Laser/4711.nc" << "Laser/4711.nc" << "ignore" << "move" << ".*"
        << QStringList{"M 4711.nc"} << QStringList{};
    // The folder in the way makes the copy of 4711.nc fail, and its source must survive that.
    // 4711_x.txt is judged on its own and moves.
    QTest::newRow("nc move whose copy fails keeps the program")
        << "Laser/4711.nc Laser/4711_x.txt" << "Laser/4711.nc/" << "ignore" << "move" << ".*"
        << QStringList{"F 4711.nc", "M 4711_x.txt"} << QStringList{"Laser/4711.nc"};
}

void tst_FileCopy::recordFiles()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, files);
    QFETCH(QString, programs);
    QFETCH(QString, extensions);
    QFETCH(QStringList, outcome);
    QFETCH(QStringList, left);
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("akte")) + QLatin1Char('/');
    const QString to = dir.filePath(QStringLiteral("ziel")) + QLatin1Char('/');
    QDir().mkpath(from);
    QDir().mkpath(to);
    QVERIFY(createEntries(from, source));
    QVERIFY(createEntries(to, target));
    zk::filecopy::CopyOptions options;
    options.target = to;
    options.files = action(files);
    options.programs = action(programs);
    options.extensions = extensions.split(QLatin1Char(' '));
    // The machine's name is also the folder name used in the rows, "Laser/", and its extension is
    // that of the programs there.
    options.machines = {{QStringLiteral("Laser"), true, QString(), QStringLiteral(".nc")}};
    // The record is named by a file with an extension, yet 4711.pdf is expected too, so the ".dwg"
    // does not narrow the selection. The last call of this test gives the bare number.
    const QList<FileOutcome> out = zk::filecopy::copyRecordFiles(options, {from, QStringLiteral("4711.dwg")});
    QStringList got;
    // A kind that is neither Copied nor Moved reads as F. The name is taken without its folder, so
    // Laser/4711B.nc becomes "C 4711B.nc".
    for (const FileOutcome &o : out)
        got << QString(QLatin1Char(o.kind == FileOutcome::Copied ? 'C' : o.kind == FileOutcome::Moved ? 'M' : 'F'))
                + QLatin1Char(' ') + QFileInfo(o.source).fileName();
    // The order in which outcomes are reported is left open; the expected lists are sorted as
    // well.
    got.sort();
    QCOMPARE(got, outcome);
    QCOMPARE(filesBelow(from), left);
    // Every file that went has its content at the target; nothing is lost.
    for (const FileOutcome &o : out) {
        // A failed entry has no content to compare, since its target may be the folder that was in
        // the way. What counts is that the source is still a file.
        if (o.kind == FileOutcome::Failed) {
            QVERIFY(QFileInfo(o.source).isFile());
            continue;
        }
        QFile f(o.target);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(o.target));
        // The comparison relies on each source file holding its own relative path, such as
        // "Laser/4711B.nc". The path is worked out from strings, so it also works for a source
        // that has been moved away.
        QCOMPARE(QString::fromUtf8(f.readAll()), QDir(from).relativeFilePath(o.source));
    }
    // The record folder as target copies nothing.
    options.target = from;
    // Runs in each row with that row's actions. The result has to be an empty list, not a list of
    // failures.
    QVERIFY(zk::filecopy::copyRecordFiles(options, {from, QStringLiteral("4711")}).isEmpty());
}

// The files of A-1 lie in folder "rot", those of A-2 in "blau" (MULTIPFAD by
// the field Benennung); both marked and copied.
void tst_FileCopy::commandUsesEachRecordsFolder()
{
    QFETCH(QString, engine);
    MaskScene s(engine, 3, QString(), [](zk::db::Connection &, const MaskFolders &folders) {
        const QString root = folders.dir.filePath(QStringLiteral("cad"));
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1/\n[MULTIPFAD]\nFELD=Benennung\n"
                                 "Teil 1=%1/rot/\nTeil 2=%1/blau/\n")
                      .arg(root));
        // A-2.dwg lies in both folders, so taking the wrong one would go unnoticed by name alone.
        // A-3.dwg belongs to the third record, which is not marked.
        return createEntries(root, QStringLiteral("rot/A-1.dwg rot/A-1_b.pdf rot/A-2.dwg blau/A-2.dwg blau/A-2.pdf A-3.dwg"));
    });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    const QString target = s.folders.dir.filePath(QStringLiteral("export"));
    zk::filecopy::FileCopyCommands commands(*s.main, *s.masks);
    QTableView *grid = s.mask->recordGrid();
    // The focus is on the second row while the first is marked, so the command has to bring the
    // two together to reach A-1 and A-2.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    s.mark({0});
    QString status;
    // Stands in for the user at the dialog. If a default is wrong, false is returned before the
    // target is filled in, and the comparison of the target's files fails. The status text is
    // carried out of the lambda because QCOMPARE returns without a value on failure, which a
    // function returning bool cannot do.
    commands.setDialogRunner([&](zk::filecopy::TfrmCopyFile &dialog) {
        status = dialog.lbStatus->text();
        // Linked files are copied and NC programs left unless chosen otherwise.
        if (!dialog.CadCopy->isChecked() || !dialog.PrgNo->isChecked() || dialog.OkBtn->isEnabled())
            return false;
        dialog.ExportDir->setText(target);
        return true;
    });
    // Must exist before the command is triggered, so that its closing message is recorded here.
    ScriptedDialogs dialogs;
    s.trigger("dxBarMoveCopyFile");
    // The focused row joined the marked one.
    QCOMPARE(status, QStringLiteral("2 selektierte Datensätze"));
    QCOMPARE(filesBelow(target), (QStringList{"A-1.dwg", "A-1_b.pdf", "A-2.dwg", "A-2.pdf"}));
    // The content names the folder a file came from: "blau/A-2.dwg" shows that the copy in "rot"
    // was not used.
    QFile a2(QDir(target).filePath(QStringLiteral("A-2.dwg")));
    QVERIFY(a2.open(QIODevice::ReadOnly));
    QCOMPARE(a2.readAll(), QByteArray("blau/A-2.dwg"));
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY2(dialogs.texts().first().startsWith(QStringLiteral("2 Verknüpfte Dateien nach ")), qPrintable(dialogs.texts().first()));
    QVERIFY(dialogs.texts().first().contains(QStringLiteral("kopiert: ")));
}

void tst_FileCopy::recordCopyFileList()
{
    // Only path strings are given; the test creates no such files. The shared folder goes to
    // DateiPfad, the list shows bare names, and files() returns full paths again.
    zk::filecopy::TfrmDBFileCopyDlg dialog({QStringLiteral("/akte/4711.dwg"), QStringLiteral("/akte/4711.pdf"),
                                            QStringLiteral("/akte/4711_b.pdf")});
    QCOMPARE(dialog.DateiPfad, QStringLiteral("/akte/"));
    QCOMPARE(dialog.CopyListBox->item(0)->text(), QStringLiteral("4711.dwg"));
    QCOMPARE(dialog.files().size(), 3);
    // Row 1 is 4711.pdf. Afterwards files() holds the two pdf files and no longer 4711.dwg, so it
    // follows the marking and not the whole list.
    dialog.CopyListBoxDblClick(1);
    QCOMPARE(dialog.files(), (QStringList{"/akte/4711.pdf", "/akte/4711_b.pdf"}));
    // Takes the two marked entries out of the list, leaving one of three. Marking all then brings
    // 4711.dwg back into files().
    dialog.MarkierteDateienlschen1Click();
    QCOMPARE(dialog.CopyListBox->count(), 1);
    dialog.Allemarkieren1Click();
    QCOMPARE(dialog.files(), QStringList{"/akte/4711.dwg"});
}

// Supplies the main function with a QApplication, which the dialogs and the grid need. The moc
// include must follow because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_FileCopy)
#include "tst_filecopy.moc"
