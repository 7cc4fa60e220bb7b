// "Tops - Erzeuge Geo" on a mask window, on SQLite and PostgreSQL: the
// review rows from the marked records' drawings and variants (each record in
// its own folder), the stand-in converter run over the file list, the GEO
// files completed and the size written into the record, refused on a locked
// record; Cancel runs nothing; a converter that outlives its time-out is
// waited for and stopped by "Abbruch" with no GEO file touched.

#include "core/data/UserTables.h"
#include "core/settings/Settings.h"
#include "core/widgets/StatusDlg.h"
#include "manufacturing/trutopsexport/ScratchTable.h"
#include "manufacturing/trutopsexport/TCPartDlg.h"
#include "manufacturing/trutopsexport/TruTopsGeoExport.h"
#include "manufacturing/trutopsexport/TruTopsHost.h"
#include "masks/data/DataSource.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/fs/PathMap.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"
#include "tests/manufacturing/trutops/trutopsscene.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace zk::test;
using zk::trutops::TfrmTCPart;

namespace {

// The stand-in converter: records its arguments, reads the file list named
// by its last argument ("@" + Windows path) and writes a GEO file for each
// drawing into the GEO folder after "-x", sized by the drawing's own text.
QByteArray converterScript(const QString &drive)
{
    // The `\\\\` pairs reach sed as one escaped backslash. `T:\Geo\` thus becomes the drive folder
    // followed by `/Geo/`; the closing slash must survive, because the GEO path is put together as
    // `$geo$name.geo`. QString::arg replaces `%1` alone and leaves `%s` and `${name%.*}` to the
    // shell. `tr` strips the CR of the list's CRLF line ends, which would otherwise stick to the
    // file name. The GEO file has nine lines, with the drawing's text at the front of the sixth.
    return QStringLiteral(
               "#!/bin/sh\n"
               "printf '%s\\n' \"$@\" > \"$0.args\"\n"
               "tolocal() { printf '%s' \"$1\" | sed -e 's|^[Tt]:|%1|' -e 's|\\\\|/|g'; }\n"
               "geo=''; list=''\n"
               "while [ $# -gt 0 ]; do\n"
               "  case \"$1\" in -x) geo=$(tolocal \"$2\"); shift;; @*) list=$(tolocal \"${1#@}\");; esac; shift\n"
               "done\n"
               "tr -d '\\r' < \"$list\" | while IFS= read -r f; do\n"
               "  src=$(tolocal \"$f\"); name=$(basename \"$src\"); name=${name%.*}\n"
               "  printf '#~1\\r\\n1.03\\r\\n1\\r\\n18.12.2026\\r\\n0 0 0\\r\\n%s 0.0\\r\\n#~30\\r\\n#~TTINFO_END\\r\\n#~EOF\\r\\n' "
               "\"$(cat \"$src\")\" > \"$geo$name.geo\"\n"
               "done\n")
        .arg(drive)
        .toUtf8();
}

// Adds to the shared scene a parts table, two customer folders, a GEO folder and the converter
// script. The hooks set in `build()` capture `this`, so a scene must stay where it was built.
struct Scene : TruTopsScene
{
    using TruTopsScene::TruTopsScene;
    // Returns false at the first step that fails, so a test checks it before touching `mask` or
    // `c`. Tests write their drawings and change settings or hooks after it and before the run.
    bool build()
    {
        // `Laenge` and `Breite` take the size found by the converter. No insert below fills them,
        // so they start out NULL and a NULL after the run means that no size was written.
        if (!connect()
            || !c->createTable(QStringLiteral("Teile"),
                               {col("ZKID", "AUTOINC"), col("ZKLock", "BOOLEAN"), col("Artikelnummer", "SHORTSTRING(30)"),
                                col("Bez_Artikel", "SHORTSTRING(60)"), col("Kunde", "SHORTSTRING(30)"),
                                col("Laenge", "DECIMAL(10,2)"), col("Breite", "DECIMAL(10,2)")}))
            return false;
        // The inserts give grid row 0 to A-1, row 1 to A-2 and row 2 to A-3. A-1 and A-3 share
        // customer K1 and so one folder, while A-2 lies in the other.
        for (const auto &[nr, kunde] : QList<std::pair<QString, QString>>{{"A-1", "K1"}, {"A-2", "K2"}, {"A-3", "K1"}})
            if (!insert(QStringLiteral("Teile"), {"ZKLock", "Artikelnummer", "Bez_Artikel", "Kunde"},
                        {false, nr, QStringLiteral("Blech ") + nr, kunde}))
                return false;
        // The folder paths end in a slash because the tests append file names to them directly.
        k1 = root + QStringLiteral("Kunde 1/");
        k2 = root + QStringLiteral("Kunde 2/");
        geo = root + QStringLiteral("Geo/");
        QDir().mkpath(k1);
        QDir().mkpath(k2);
        QDir().mkpath(geo);
        // Each customer's drawings lie in a folder of their own.
        if (!openParts(QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n"
                                      "[MULTIPFAD]\nFELD=Kunde\nK1=T:\\Kunde 1\\\nK2=T:\\Kunde 2\\\n")
                           .arg(root),
                       {"Artikelnummer", "Kunde"}))
            return false;
        // The folder and the file name both contain a space, so the converter starts only if its
        // path is handed over as one piece.
        converter = root + QStringLiteral("Trumpf Konverter/tc conv");
        writeFile(converter, converterScript(root));
        // The script is started as a program and needs the execute bit. Two tests later write
        // other scripts to this same path and do not set the bit again.
        QFile::setPermissions(converter, QFile::permissions(converter) | QFileDevice::ExeOwner);
        settings.userShortName = QStringLiteral("HM");
        settings.truTops.converter = converter;
        settings.truTops.lengthWidth = true;
        settings.truTops.parameters = QStringLiteral("-ogeo -x %GEODIR @%FILELIST");
        trutops.machine = [this](const QString &name) {
            TruTopsMachine m;
            m.name = name;
            m.geoDir = geo;
            return m;
        };
        // Takes the place of the modal loop: the dialog is shown, its rows and table name are
        // noted, `edit` may change it, and `answer` is returned as if the user had pressed a
        // button. The rows are noted before `edit` runs, so rows added there do not appear in
        // `rows`. `rows` is not cleared between runs.
        trutops.exec = [this](QDialog &dialog) {
            dialog.show();
            shown = qobject_cast<TfrmTCPart *>(&dialog);
            for (int r = 0; shown && r < shown->PartQuery().rowCount(); ++r)
                rows << shown->PartQuery().value(r, QStringLiteral("Datei")).toString() + QLatin1Char('|')
                            + shown->PartQuery().value(r, QStringLiteral("DBRecID")).toString();
            // The name is kept because the dialog may be gone by the time a test asks whether the
            // table was dropped.
            if (shown)
                table = shown->PartQuery().tableName();
            if (shown && edit)
                edit(*shown);
            return answer;
        };
        trutops.reload = [this] { ++reloads; };
        return true;
    }
    QVariant recordValue(const QString &nr, const QString &field) { return partValue(nr, field); }
    // Exports what is marked in the mask at the moment; `runOnAll()` marks the whole grid first.
    void run() { zk::trutops::CreateTruTopsGeo(*mask, trutops); }
    void runOnAll()
    {
        mask->selectAll();
        run();
    }

    QString k1, k2, geo, converter, table;
    // A QPointer turns null when the dialog is deleted, so it cannot dangle after the run.
    QPointer<TfrmTCPart> shown;
    QStringList rows;
    // The dialog's result. Like `edit`, it has to be set before the run, since the exec hook reads
    // it while the export is under way.
    int answer = QDialog::Accepted;
    int reloads = 0;
    std::function<void(TfrmTCPart &)> edit;
};

} // namespace

// Qt Test calls the `_data` slot before the test of the same name and repeats the test for each
// row it adds. `addEngineRows()` supplies the `engine` column that the tests fetch, so a scene is
// built afresh for each database.
class TstTruTopsGeo : public QObject
{
    Q_OBJECT
private slots:
    void exportRuns_data() { addEngineRows(); }
    void exportRuns();
    void marksAndRecordStay_data() { addEngineRows(); }
    void marksAndRecordStay();
    void lockedRecordKeepsItsSize_data() { addEngineRows(); }
    void lockedRecordKeepsItsSize();
    void cancelRunsNothing_data() { addEngineRows(); }
    void cancelRunsNothing();
    void oneRunPerFileWithoutList_data() { addEngineRows(); }
    void oneRunPerFileWithoutList();
    void converterOutlivesTimeout_data() { addEngineRows(); }
    void converterOutlivesTimeout();
};

// Follows one export from the marks to the finished files: review rows, converter arguments, list
// file, completed GEO files, record size, and the tidying up at the end.
void TstTruTopsGeo::exportRuns()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // A-1 has its drawing; A-2 only a variant; A-3 nothing.
    writeFile(s.k1 + QStringLiteral("A-1.DWG"), "123.4567 45.125");
    // The variant's name is the part number with a suffix, `A-2_1`. It is found under record A-2,
    // in the folder that the customer K2 leads to.
    writeFile(s.k2 + QStringLiteral("A-2_1.dwg"), "-99999.00 45.125");
    writeFile(s.k1 + QStringLiteral("A-3_1.DXF"), "1 1");
    // The 2 names the line of the GEO file to replace, counted from one. For A-1 the converter's
    // second line, `1.03`, becomes `A-1 A-1 K1`, checked below at index 1.
    writeFile(s.geo + QStringLiteral("ZKGeo.dat"), "2=<Datei> <Artikelnummer> <Kunde>\r\n");
    // Rows typed without a plain file name name no drawing and are left out.
    s.edit = [](TfrmTCPart &dialog) {
        // A failed check in here leaves just the lambda. The export goes on, but the test is still
        // recorded as failed.
        QVERIFY(dialog.PartQueryNewRecord({}));
        QVERIFY(dialog.PartQueryNewRecord({{QStringLiteral("Datei"), QStringLiteral("../x")}}));
    };
    ScriptedDialogs dialogs;
    s.runOnAll();
    QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(" / ")));
    // These two are the ZKID values of the records, not the folders `s.k1` and `s.k2`. A row must
    // carry the ID of the record it came from.
    const QString k1 = s.recordValue("A-1", "ZKID").toString();
    const QString k2 = s.recordValue("A-2", "ZKID").toString();
    QCOMPARE(s.rows, (QStringList{"A-1|" + k1, "A-2_1|" + k2}));

    const QStringList args = readLines(s.converter + QStringLiteral(".args"));
    // The script writes one argument to a line, so four lines mean that neither the GEO folder nor
    // the list name was split up.
    QCOMPARE(args.size(), 4);
    QCOMPARE(args.mid(0, 3), (QStringList{"-ogeo", "-x", "T:\\Geo\\"}));
    QVERIFY(args.at(3).startsWith('@'));
    const QString list = zk::fs::pathMap().toLocal(args.at(3).mid(1));
    // The list still exists after the run and can be read back. It holds Windows paths with CRLF
    // ends, in the order of the review rows, and gives the ending in capitals even for
    // `A-2_1.dwg`.
    QCOMPARE(readFile(list), QByteArray("T:\\Kunde 1\\A-1.DWG\r\nT:\\Kunde 2\\A-2_1.DWG\r\n"));
    // Hidden files are listed too, so a temporary file left behind in the GEO folder would show up
    // here.
    QCOMPARE(QDir(s.geo).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"A-1.geo", "A-2_1.geo", "ZKGeo.dat"}));

    const QStringList a1 = readLines(s.geo + QStringLiteral("A-1.geo"));
    QCOMPARE(a1.size(), 9 + 18);
    QCOMPARE(a1.at(1), QStringLiteral("A-1 A-1 K1\r"));
    QVERIFY(a1.contains(QStringLiteral("IDENT@A-1\r")));
    QVERIFY(a1.contains(QStringLiteral("BEARB@HM\r")));
    QVERIFY(a1.contains(QStringLiteral("BEZCH@Blech A-1\r")));
    QVERIFY(a1.contains(QStringLiteral("TKUND@K1\r")));
    QVERIFY(a1.contains(QStringLiteral("MASCH@Laser 1\r")));
    QVERIFY(a1.contains(QStringLiteral("SOURCE_FILE_NAME@T:\\Kunde 1\\A-1.DWG\r")));
    const QStringList a2 = readLines(s.geo + QStringLiteral("A-2_1.geo"));
    // A variant is identified by the part number of its record, A-2, while the source name below
    // keeps the variant's own file name.
    QVERIFY(a2.contains(QStringLiteral("IDENT@A-2\r")));
    QVERIFY(a2.contains(QStringLiteral("SOURCE_FILE_NAME@T:\\Kunde 2\\A-2_1.DWG\r")));

    // The size of A-1 cut to hundredths; A-2's converter found none.
    QCOMPARE(s.recordValue("A-1", "Laenge").toDouble(), 123.45);
    // 45.125 would round to 45.13 and 123.4567 to 123.46; the expected 45.12 and 123.45 show that
    // the digits are dropped.
    QCOMPARE(s.recordValue("A-1", "Breite").toDouble(), 45.12);
    QVERIFY(s.recordValue("A-2", "Laenge").isNull());
    // One reload for the whole run, although two GEO files were completed.
    QCOMPARE(s.reloads, 1);
    // The records stay marked for the next export.
    QCOMPARE(s.mask->selectedRows().size(), 3);
    QVERIFY(!s.c->tableExists(s.table, zk::data::orderTableSchema(*s.c)));
}

// The export makes each marked record current, and the record grid follows;
// the sizes it posts make the mask read its records again a moment later. The
// user's marks and record outlast both.
void TstTruTopsGeo::marksAndRecordStay()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // Takes out the counting hook; this test watches the mask's own reload timer instead.
    s.trutops.reload = nullptr;
    writeFile(s.k1 + QStringLiteral("A-1.DWG"), "123.4567 45.125");
    writeFile(s.k1 + QStringLiteral("A-3.DWG"), "10 20");
    writeFile(s.geo + QStringLiteral("ZKGeo.dat"), "2=<Datei>\r\n");
    // A-2 becomes the current record. It is not among the marks and has no drawing, so a run that
    // stopped on the last exported record would be noticed.
    s.mask->focusRow(1);
    s.mask->refreshRecordState();
    QTableView *grid = s.mask->recordGrid();
    QVERIFY(grid);
    grid->clearSelection();
    // Row 2 is marked before row 0, and the check at the end expects the same sequence. The order
    // of the marks is tested along with the set.
    for (int row : {2, 0})
        grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ScriptedDialogs dialogs;
    s.run();
    QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(" / ")));
    QCOMPARE(s.rows.size(), 2);
    QCOMPARE(s.recordValue("A-3", "Laenge").toDouble(), 10.0);
    auto *reload = qobject_cast<QTimer *>(s.mask->FindComponent(QStringLiteral("ReloadDataSetTimer")));
    QVERIFY(reload);
    // The reload comes from a timer, so the event loop has to turn before the marks can be judged.
    // The extra processEvents lets work queued by the reload finish.
    QTRY_VERIFY(!reload->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(s.mask->selectedRows(), (QList<int>{2, 0}));
    // The current record is checked twice, in the mask's data and, below, in the grid, because the
    // two could drift apart.
    QCOMPARE(s.mask->recordFiles().IndexDatei, QStringLiteral("A-2"));
    QCOMPARE(grid->currentIndex().row(), 1);
    // The grid shows the size read anew.
    QVERIFY(grid->model()->index(2, s.mask->MainDataSource()->fieldIndex(QStringLiteral("Laenge"))).data().toString().startsWith(
        QStringLiteral("10")));
}

void TstTruTopsGeo::lockedRecordKeepsItsSize()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // The lock is written straight to the database for the whole table. Names are quoted through
    // the dialect so that the statement suits either engine.
    QVERIFY(s.c->exec(QStringLiteral("UPDATE %1 SET %2 = ?").arg(s.c->dialect().quoteName(QStringLiteral("Teile")),
                                                                  s.c->dialect().quoteName(QStringLiteral("ZKLock"))),
                      {true}));
    // The mask read its records before the update and would still take them for unlocked without
    // this reload.
    QVERIFY(s.mask->dxBarReloadClick());
    writeFile(s.k1 + QStringLiteral("A-1.DWG"), "123.4567 45.125");
    writeFile(s.geo + QStringLiteral("ZKGeo.dat"), "2=<Datei>\r\n");
    ScriptedDialogs dialogs;
    s.run();
    QVERIFY2(dialogs.texts().contains(QStringLiteral("Datensatz ist gesperrt! Änderungen nicht möglich...")),
             qPrintable(dialogs.texts().join(" / ") + " rows: " + s.rows.join(" ")));
    QVERIFY(s.recordValue("A-1", "Laenge").isNull());
    // The GEO file is completed all the same.
    QVERIFY(readLines(s.geo + QStringLiteral("A-1.geo")).contains(QStringLiteral("IDENT@A-1\r")));
}

void TstTruTopsGeo::cancelRunsNothing()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    writeFile(s.k1 + QStringLiteral("A-1.DWG"), "1 1");
    s.answer = QDialog::Rejected;
    ScriptedDialogs dialogs;
    s.run();
    QCOMPARE(s.rows, QStringList{"A-1|" + s.recordValue("A-1", "ZKID").toString()});
    // Writing `.args` is the first thing the script does, so its absence shows that the converter
    // was never started.
    QVERIFY(!QFile::exists(s.converter + QStringLiteral(".args")));
    // The review table has to go on Cancel as well as after a finished export.
    QVERIFY(!s.c->tableExists(s.table, zk::data::orderTableSchema(*s.c)));
    QVERIFY(dialogs.texts().isEmpty());
}

void TstTruTopsGeo::oneRunPerFileWithoutList()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    writeFile(s.k1 + QStringLiteral("A-1.DWG"), "1 1");
    writeFile(s.k2 + QStringLiteral("A-2.DWG"), "1 1");
    // A template without "@%FILE" hands each drawing over on its own.
    s.settings.truTops.parameters = QStringLiteral("-x %GEODIR %FILE");
    // Appends one line to `.runs` for each start, with a bar after each argument. With `>` in
    // place of `>>` the second start would wipe out the first. This script writes no GEO file.
    writeFile(s.converter, "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$0.runs\"\necho >> \"$0.runs\"\n");
    ScriptedDialogs dialogs;
    s.runOnAll();
    QCOMPARE(readLines(s.converter + QStringLiteral(".runs")),
             (QStringList{"-x|T:\\Geo\\|T:\\Kunde 1\\A-1.DWG|", "-x|T:\\Geo\\|T:\\Kunde 2\\A-2.DWG|"}));
    QVERIFY(dialogs.texts().isEmpty());
}

void TstTruTopsGeo::converterOutlivesTimeout()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    writeFile(s.k1 + QStringLiteral("A-1.DWG"), "1 1");
    writeFile(s.k2 + QStringLiteral("A-2.DWG"), "1 1");
    writeFile(s.geo + QStringLiteral("ZKGeo.dat"), "2=<Datei>\r\n");
    // A GEO file of an earlier run that a late converter may still be writing.
    const QByteArray old = "#~1\r\nalt\r\n#~30\r\n#~TTINFO_END\r\n";
    // Without the stop, the export would complete this file. It must come through byte for byte.
    writeFile(s.geo + QStringLiteral("A-1.geo"), old);
    const QString pid = s.root + QStringLiteral("pid");
    // `$$` is the shell's own process number, kept so that the test can look for the process
    // later. The sleep far outlasts the time-out set below.
    writeFile(s.converter, QStringLiteral("#!/bin/sh\necho $$ > '%1'\nsleep 60\n").arg(pid).toUtf8());
    s.trutops.listTimeoutMs = 200;
    bool sawRunning = false;
    // `runOnAll()` does not return while the converter is waited for, so the click has to come
    // from a timer that fires inside that wait.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *status = qobject_cast<TfrmStatus *>(w);
            if (!status || !status->Abbruch->isEnabled())
                continue;
            // Noted before the click: the converter had started and the old GEO file was untouched
            // while the export was still waiting. The poll then stops, so the button is not
            // pressed twice.
            sawRunning = QFile::exists(pid) && readFile(s.geo + QStringLiteral("A-1.geo")) == old;
            status->Abbruch->click();
            poll.stop();
        }
    });
    poll.start();
    ScriptedDialogs dialogs;
    s.runOnAll();
    QVERIFY(sawRunning);
    // A-1 is not named because its GEO file from the earlier run is there; A-2 has none.
    QCOMPARE(dialogs.texts(), QStringList{"Die Erstellung der Geo Dateien wurde abgebrochen.\nOhne Geo Datei:\nA-2"});
    QCOMPARE(readFile(s.geo + QStringLiteral("A-1.geo")), old);
    const QString p = QString::fromUtf8(readFile(pid)).trimmed();
    // Ending a process takes a moment, hence the retry. A process that has ended but is not yet
    // collected still has its `/proc` entry, with state Z after the bracketed name in `stat`, and
    // counts as stopped.
    QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/") + p) || readFile("/proc/" + p + "/stat").contains(") Z "));
}

// Provides the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstTruTopsGeo)
#include "tst_trutopsgeo.moc"
