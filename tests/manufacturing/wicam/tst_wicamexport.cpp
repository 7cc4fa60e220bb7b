// The WiCAM exports over a mask of real records on SQLite and PostgreSQL: the
// part loop with each record's own folder (MULTIPFAD) and variant files, the
// nesting loop from order rows made for the marked records, with the review
// dialogs' checks (no sheets, a value too long for the loop), the files
// compared byte for byte, and WiCAM started with exactly the arguments the
// settings give (a stand-in program records them).

#include "manufacturing/camexport/ScratchModel.h"
#include "manufacturing/camexport/ScratchTable.h"
#include "manufacturing/wicam/WicamExport.h"
#include "manufacturing/wicam/WicamNestDlg.h"
#include "manufacturing/wicam/WicamPartDlg.h"
#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"
#include "tests/cad/support/testordertable.h"
#include "tests/records/support/maskscene.h"
#include "tests/support/automationstandin.h"
#include "tests/support/scripteddialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

using namespace zk::test;
using zk::wicam::TfrmPNNest;
using zk::wicam::TfrmPNPart;

namespace {

// A missing or unreadable file gives an empty array instead of an error, so it is the comparison
// with the expected bytes that fails.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ZALKOR_TEST_DATA has to be a string literal from the build, since it is joined to "/" at compile
// time. The bytes come back untouched, with line ends and code page as stored, because the exports
// are compared byte for byte.
QByteArray golden(const char *name)
{
    return readAll(QStringLiteral(ZALKOR_TEST_DATA "/") + QLatin1String(name));
}

// Each export reads this moment through WicamContext::clock, so the job number and the RNR values
// are the same on each run. A change here alters the expected "08076" and "100946310", and may
// alter the golden files.
const QDateTime kNow(QDate(2024, 3, 5), QTime(8, 7, 6, 5));

// The WiCAM drive with a material list and two machines, the home folder and
// a stand-in for WiCAM that writes its folder and arguments, one a line.
struct WicamStage
{
    // The path map is shared by the whole process, so it is cleared before W: is pointed at the
    // scene's folder. That one entry is why files under root appear as W:\home\... in the script
    // file and in the arguments.
    explicit WicamStage(const QString &root)
        : root(root)
    {
        zk::fs::pathMap().clear();
        zk::fs::pathMap().add(QStringLiteral("W:"), root);
        drive = root + QStringLiteral("/pn/");
        // The exports write their files here and the home folder is also the started program's
        // working folder, so it has to exist before an export runs. filesThatCannotBeWritten names
        // another folder to get the failure.
        home = root + QStringLiteral("/home/");
        QDir().mkpath(home);
        // DC01 has number 1 but stands second among the materials, so the materialNumber() of 1
        // expected in the part loop cannot be mistaken for the position in the list.
        writeText(drive + QStringLiteral("u/pn/gfiles/Matcfg"),
                  QStringLiteral("3.000\r\nKOPF\r\nS235JR Baustahl             2\r\nDC01 Stahl kaltgewalzt      1\r\n"));
        // The folder's number and the name in the file together give the entry "0007 TruPunch
        // 5000" that the part dialog shows.
        writeText(drive + QStringLiteral("u/pn/Machine/machine_0007/config/MACHINE__NAME_.TXT"),
                  QStringLiteral("NAME\r\nTruPunch 5000\r\n"));
        program = root + QStringLiteral("/fake-wicam.sh");
        // The script writes next to itself, to "$0.args": pwd starts the file anew, then each
        // argument is added on its own line. An argument with blanks stays on one line, which lets
        // startOnTheRecordsDrawing check how the command is split.
        writeText(program, QStringLiteral("#!/bin/sh\npwd > \"$0.args\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.args\"; done\n"));
        // Without the execute permission for the owner the script could not be started as a
        // program.
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Leaves no W: entry behind that points into a scene's folder already gone.
    ~WicamStage() { zk::fs::pathMap().clear(); }

    // The base settings for each test, which then changes single fields and sets review. The order
    // table is only pointed to, not owned, so it has to outlive the context; it may be null where
    // only the drawing is opened.
    zk::wicam::WicamContext context(zk::masks::OrderTable *orders, const QString &userFolder) const
    {
        zk::wicam::WicamContext c;
        c.settings.drive = drive;
        c.settings.homeFolder = home;
        c.settings.archiveDrive = drive;
        c.settings.extFormat = 1; // DXF
        // Machine 0 is the one the part dialog is expected to propose, and the value read back
        // from the user's INI after the export.
        c.settings.partMachine = 0;
        // %FILE stands where the export's path goes: the loop exports put Zalkor.scr there,
        // startWicamOnRecord the record's drawing.
        c.settings.pnBin = program + QStringLiteral(" -s %FILE");
        c.databaseUser = QStringLiteral("tester");
        c.userFolder = userFolder;
        c.orders = orders;
        c.clock = [] { return kNow; };
        return c;
    }
    // The stand-in's folder and arguments, once it ran.
    QStringList started(int lines) const
    {
        // WiCAM runs as a separate process and the script writes line by line, so the file may
        // exist half written. Waiting for the number of line ends avoids reading too early:
        // folder, "-s" and file make 3. After 10 seconds the list is empty and the caller's
        // comparison fails. The split drops the empty piece behind the last line end.
        const QString file = program + QStringLiteral(".args");
        if (!QTest::qWaitFor([&] { return QFile::exists(file) && readAll(file).count('\n') >= lines; }, 10000))
            return {};
        return QString::fromUtf8(readAll(file)).split(u'\n', Qt::SkipEmptyParts);
    }

    QString root, drive, home, program;
};

// Reads one field of all rows in the model's order, so a single comparison checks values, row
// count and order. A null value becomes an empty string.
QStringList column(const zk::cam::ScratchModel &model, const char *field)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.value(r, QLatin1String(field)).toString();
    return out;
}

// Finds the first row with exactly this Datei, or -1. The dialog callbacks look rows up by name,
// so they do not depend on where the export placed them.
int rowOf(const zk::cam::ScratchModel &model, const QString &datei)
{
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.value(r, QStringLiteral("Datei")).toString() == datei)
            return r;
    return -1;
}

} // namespace

// Qt Test calls the slot ending in _data before the test of the same name and runs the test once
// for each row it adds. Each body fetches "engine" from its row, so a new test needs its own _data
// slot, or QFETCH finds nothing.
class tst_WicamExport : public QObject
{
    Q_OBJECT
private slots:
    void partLoopOnEachRecordsFolder_data() { addEngineRows(); }
    void partLoopOnEachRecordsFolder();
    void nestingLoopFromOrderRows_data() { addEngineRows(); }
    void nestingLoopFromOrderRows();
    void ownOrderStaysAndJobNumberFromClock_data() { addEngineRows(); }
    void ownOrderStaysAndJobNumberFromClock();
    void scratchTableKeepsWholeValues_data() { addEngineRows(); }
    void scratchTableKeepsWholeValues();
    void marksWhatTheFileCannotTake_data() { addEngineRows(); }
    void marksWhatTheFileCannotTake();
    void enterFillsTheSelectedRows_data() { addEngineRows(); }
    void enterFillsTheSelectedRows();
    void filesThatCannotBeWritten_data() { addEngineRows(); }
    void filesThatCannotBeWritten();
    void startOnTheRecordsDrawing_data() { addEngineRows(); }
    void startOnTheRecordsDrawing();
};

// Runs the part loop from the marked records to the started program. The review callback plays the
// user in the dialog; what it saw is checked after the export has returned.
void tst_WicamExport::partLoopOnEachRecordsFolder()
{
    QFETCH(QString, engine);
    MaskScene s(engine, 3, QString(), [](zk::db::Connection &, const MaskFolders &folders) {
        const QString root = folders.dir.path();
        // MULTIPFAD picks the folder by the value of the field Benennung: "Teil 1" leads to
        // cad/rot/ and "Teil 2" to cad/blau/. The third record has no entry and falls back to
        // CadPath, so its drawing is expected at cad/A-3.DXF.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1/cad/\n[MULTIPFAD]\nFELD=Benennung\n"
                                 "Teil 1=%1/cad/rot/\nTeil 2=%1/cad/blau/\n")
                      .arg(root));
        // A-2's main drawing is missing; its variants still count.
        return createEntries(root + QStringLiteral("/cad"),
                             QStringLiteral("rot/A-1.DXF rot/A-1_x.dxf rot/A-1.pdf blau/A-2_a.DXF blau/A-2_b.DXF A-3.DXF"));
    });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    WicamStage stage(s.folders.dir.path());
    TestOrderTable orders(*s.c, QStringLiteral("tester"));
    zk::wicam::WicamContext c = stage.context(&orders, s.folders.userFolder);
    // The marking order is deliberately not the record order: the dialog has to list A-3 first,
    // then A-1, then A-2.
    s.mark({2, 0, 1});
    QStringList datei, keys, sources;
    // The callback takes the place of showing the dialog, and its result tells the export whether
    // to go on. The cast is unchecked, so it has to match the dialog this export creates. Values
    // are copied out because QCOMPARE returns nothing and so cannot be used in a function that
    // returns bool; a failed check returns false, which cancels the export.
    c.review = [&](QDialog &d) {
        auto &dialog = static_cast<TfrmPNPart &>(d);
        datei = column(dialog.model(), "Datei");
        keys = column(dialog.model(), "SRC_ZKID");
        // Paths relative to the scene's folder keep the expected list free of the temporary
        // folder's name.
        for (const QString &f : column(dialog.model(), "SRC_File"))
            sources << QDir(s.folders.dir.path()).relativeFilePath(f);
        // Proposals: material DC01 (number 1), thickness 1, the machine of the INI.
        if (dialog.materialNumber() != 1 || dialog.PNBlechdicke->text() != QLatin1String("1")
            || dialog.PNMaschine->currentText() != QLatin1String("0007 TruPunch 5000"))
            return false;
        // Rows typed without a plain file name name no drawing and stay out
        // of the loop.
        dialog.NewBtn->click();
        // Of the two new rows only the last gets "../x"; the one before stays as the button made
        // it. This covers both a row without a name and one with a path.
        dialog.NewBtn->click();
        if (!dialog.model().setValue(dialog.model().rowCount() - 1, QStringLiteral("Datei"), QStringLiteral("../x")))
            return false;
        // The variant A-1_x is left out.
        dialog.model().setData(dialog.model().index(rowOf(dialog.model(), QStringLiteral("A-1_x")), 0), Qt::Unchecked,
                               Qt::CheckStateRole);
        // A layer the loop's code page cannot hold keeps the dialog open.
        const int a2 = rowOf(dialog.model(), QStringLiteral("A-2_a"));
        // The proposed layer is kept so that it can be put back; the golden file expects the
        // original value in this row.
        const QVariant layer = dialog.model().value(a2, QStringLiteral("Layer"));
        dialog.model().setValue(a2, QStringLiteral("Layer"), QStringLiteral("KONTUR→1"));
        dialog.OkBtn->click();
        // A refused OK has to leave the dialog open and also move the grid to the offending row,
        // so that the user sees which one is meant.
        if (dialog.result() == QDialog::Accepted || dialog.cxDBGridPart->currentIndex().row() != a2)
            return false;
        dialog.model().setValue(a2, QStringLiteral("Layer"), layer);
        dialog.OkBtn->click();
        return dialog.result() == QDialog::Accepted;
    };
    // In place before the export, so that the message raised by the first OK click is recorded.
    ScriptedDialogs dialogs;
    zk::wicam::CreateWicamPartLoop(*s.mask, c);
    // This has to be the only message: the two new rows without a usable name raise none, and the
    // second OK passes. "Zeile 4" counts from 1, and A-2_a has index 3 behind A-3, A-1 and A-1_x.
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Zeile 4: \"KONTUR→1\" in Spalte \"Layer\" enthält das Zeichen "
                                                         "\"→\", das die Datei nicht aufnehmen kann.\nBitte das Zeichen "
                                                         "ersetzen oder die Zeile abwählen.")});
    // Variants follow their record's main drawing. A-1.pdf is not listed, both spellings of the
    // DXF extension are found, and A-2 appears only through its variants.
    QCOMPARE(datei, (QStringList{"A-3", "A-1", "A-1_x", "A-2_a", "A-2_b"}));
    // A variant carries the key of the record it belongs to, so A-1 and A-1_x both have 1.
    QCOMPARE(keys, (QStringList{"3", "1", "1", "2", "2"}));
    QCOMPARE(sources, (QStringList{"cad/A-3.DXF", "cad/rot/A-1.DXF", "cad/rot/A-1_x.dxf", "cad/blau/A-2_a.DXF",
                                   "cad/blau/A-2_b.DXF"}));
    QCOMPARE(readAll(stage.home + QStringLiteral("Zalkor_Parts.lop")), golden("part-export.lop"));
    // WiCAM reads this file as a Windows program would: lines end in CR LF and the loop file is
    // named by its W: path, not by the local one.
    QCOMPARE(readAll(stage.home + QStringLiteral("Zalkor.scr")),
             QByteArray("START_2D\r\nSTART_AUTOLOOP       :  W:\\home\\Zalkor_Parts.lop\r\n"));
    // The first line is the working folder as pwd reports it. canonicalPath resolves symbolic
    // links in the temporary folder's path, which could otherwise make the two differ.
    QCOMPARE(stage.started(3), (QStringList{QDir(stage.home).canonicalPath(), "-s", "W:\\home\\Zalkor.scr"}));
    // The user's marking is back.
    QList<int> marked = s.mask->selectedRows();
    // Only the set of marked rows matters here, so the order in which the mask returns them is
    // evened out.
    std::sort(marked.begin(), marked.end());
    QCOMPARE(marked, (QList<int>{0, 1, 2}));
    // The INI is named after databaseUser. The default of -2 tells a missing key apart from the
    // stored machine 0.
    const zk::ini::IniFile ini(s.folders.userFolder + QStringLiteral("tester.Ini"));
    QCOMPARE(ini.readInteger(QStringLiteral("PN"), QStringLiteral("PartMaschine"), -2), 0);
}

// Runs the nesting loop through four refused OK clicks and one accepted. Each refusal is caused by
// one thing that is put right before the next, so the messages can be checked one by one.
void tst_WicamExport::nestingLoopFromOrderRows()
{
    QFETCH(QString, engine);
    MaskScene s(engine, 3, QString(), [](zk::db::Connection &c, const MaskFolders &folders) {
        const QString root = folders.dir.path();
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1/cad/\n").arg(root));
        const zk::db::Dialect &d = c.dialect();
        // Names are quoted by the dialect because the same statements run on both engines, and
        // PostgreSQL folds unquoted names to lower case. A failed statement ends the setup with
        // false.
        if (!c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 VARCHAR(30)")
                        .arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(QStringLiteral("ArtikelStammNr"))))
            || !c.exec(QStringLiteral("UPDATE %1 SET %2 = 'BG-1'")
                           .arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(QStringLiteral("ArtikelStammNr")))))
            return false;
        // A-2 gets no drawing at all and is still expected in the grid as an active row; in the
        // part loop a record without its main drawing is listed only through its variants.
        return createEntries(root + QStringLiteral("/cad"), QStringLiteral("A-1.DXF A-1_a.DXF A-1_b.dxf A-3.DXF"));
    });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    WicamStage stage(s.folders.dir.path());
    TestOrderTable orders(*s.c, QStringLiteral("tester"));
    zk::wicam::WicamContext c = stage.context(&orders, s.folders.userFolder);
    s.mark({0, 1, 2});
    ScriptedDialogs dialogs;
    // A-3 has an Inventor part beside it; Inventor's thumbnail component renders it.
    writeText(s.folders.dir.path() + QStringLiteral("/cad/A-3.IPT"), QStringLiteral("part"));
    zk::test::AutomationStandIn inventor(QStringLiteral("creatable {48F58AFF-B7A9-4C8E-8E80-F9C57DDC66F8} @thumb\n"
                                                        "@thumb call #7 = @pic\n"
                                                        "@pic call SaveAsFile > $1\n"));
    QStringList datei, active, rnr, messages;
    QVariant marked, kept;
    QString project;
    bool unwritableShown = false;
    QList<bool> pictures; // after became current
    QStringList thumbCalls;
    c.review = [&](QDialog &d) {
        auto &dialog = static_cast<TfrmPNNest &>(d);
        zk::cam::ScratchModel &nest = dialog.nestModel();
        // A-1 comes twice: the first visit shows the preview empty at the start, the second shows
        // that A-3's picture is kept.
        for (const char *part : {"A-1", "A-3", "A-1"}) {
            dialog.cxDBGridNest->setCurrentIndex(nest.index(rowOf(nest, QString::fromLatin1(part)), 1));
            pictures << !dialog.Thumbnail->pixmap().isNull();
        }
        // Taken now, because A-3 becomes current again further down. The single expected call
        // covers only the three visits above.
        thumbCalls = inventor.log(QStringLiteral("thumb")).filter(QStringLiteral("call"));
        // The three columns are copied before the callback edits anything, so they show what the
        // export proposed.
        datei = column(nest, "Datei");
        active = column(nest, "Active");
        // Each RNR is the date as yyyymmdd plus the time as hhmmsszzz. For kNow that is 20240305 +
        // 80706005 = 100946310.
        rnr = column(nest, "RNR");
        // The order rows made for the marked records bring this number along. Without an order
        // number the clock supplies it, as ownOrderStaysAndJobNumberFromClock shows.
        if (dialog.PNJobNr->text() != QLatin1String("1000"))
            return false;
        // A semicolon, quotes and a line break in one value: nest-export.lop fixes what becomes of
        // them in the file.
        dialog.PNKunde->setText(QStringLiteral("Müller; \"Süd\"\r\nGmbH"));
        dialog.PNAnzahl->setValue(3);
        // No sheet: the dialog stays open.
        dialog.OkBtn->click();
        if (dialog.result() == QDialog::Accepted)
            return false;
        // From here on the check for sheets passes, so the refusals that follow come from the
        // values alone.
        dialog.Button1->click();
        // An order number longer than the loop's 15 characters is marked, not cut.
        const int a2 = rowOf(nest, QStringLiteral("A-2"));
        // "AUFTRAG-" has 8 characters and the digits another 8, so the value is 16 long, one more
        // than allowed.
        nest.setValue(a2, QStringLiteral("Auftrag"), QStringLiteral("AUFTRAG-12345678"));
        // Line break, semicolon and quotes again, this time in a grid row. The value raises no
        // message, so the golden file decides how it is written.
        nest.setValue(rowOf(nest, QStringLiteral("A-3")), QStringLiteral("FAuftrag"), QStringLiteral("F\r\n9;\"x\""));
        dialog.OkBtn->click();
        if (dialog.result() == QDialog::Accepted)
            return false;
        // Fields are addressed by name but model cells by number; gridColumn gives the number. The
        // background is read while the value is still too long, and checked after the export.
        const QModelIndex cell = nest.index(a2, nest.gridColumn(QStringLiteral("Auftrag")));
        marked = nest.data(cell, Qt::BackgroundRole);
        kept = nest.value(a2, QStringLiteral("Auftrag"));
        // The user leaves the row out.
        nest.setData(nest.index(a2, 0), Qt::Unchecked, Qt::CheckStateRole);
        // A character the loop's code page lacks keeps the dialog open like a
        // long value: in a field above the grid, then in an active row.
        project = dialog.PNProject->text();
        dialog.PNProject->setText(project + QStringLiteral("→"));
        // A-2's order number is still too long here, but its row is no longer active. The message
        // therefore has to be about the project field, which shows that the check passes over
        // inactive rows.
        dialog.OkBtn->click();
        if (dialog.result() == QDialog::Accepted)
            return false;
        dialog.PNProject->setText(project);
        const int a1 = rowOf(nest, QStringLiteral("A-1"));
        const QVariant order = nest.value(a1, QStringLiteral("FAuftrag"));
        nest.setValue(a1, QStringLiteral("FAuftrag"), QStringLiteral("ŁX"));
        // The current row is moved away from A-1 first, so that finding A-1 current afterwards can
        // only be the work of OK.
        dialog.cxDBGridNest->setCurrentIndex(nest.index(rowOf(nest, QStringLiteral("A-3")), 1));
        dialog.OkBtn->click();
        if (dialog.result() == QDialog::Accepted)
            return false;
        unwritableShown = dialog.cxDBGridNest->currentIndex().row() == a1
            && nest.data(nest.index(a1, nest.gridColumn(QStringLiteral("FAuftrag"))), Qt::BackgroundRole).isValid();
        // With the old value back nothing active is marked any more, and the next OK has to be
        // accepted.
        nest.setValue(a1, QStringLiteral("FAuftrag"), order);
        dialog.OkBtn->click();
        return dialog.result() == QDialog::Accepted;
    };
    zk::wicam::CreateWicamNestingLoop(*s.mask, c);
    QCOMPARE(datei, (QStringList{"A-1", "A-1_a", "A-1_b", "A-2", "A-3"}));
    QCOMPARE(active, (QStringList{"1", "0", "0", "1", "1"}));
    // The preview shows A-3's part and stays while a row without one is current.
    QCOMPARE(pictures, (QList<bool>{false, true, true}));
    QCOMPARE(thumbCalls, QStringList{QStringLiteral("@thumb call #7(\"%1/cad/A-3.IPT\")").arg(s.folders.dir.path())});
    // The order row number keeps its form: date and time added as numbers.
    QCOMPARE(rnr, QStringList(5, QStringLiteral("100946310")));
    // One message for each refused OK, in the order of the clicks: no sheet, value too long, field
    // above the grid, grid row.
    QCOMPARE(dialogs.texts().size(), 4);
    QCOMPARE(dialogs.texts().at(0), QStringLiteral("Keine Blechformate definiert. Funktion wird abgebrochen!"));
    QCOMPARE(dialogs.texts().at(1), QStringLiteral("Zeile 4: \"AUFTRAG-12345678\" in Spalte \"Auftrag\" ist länger als "
                                                   "15 Zeichen.\nBitte kürzen oder die Zeile abwählen."));
    // A field above the grid has no row, so this message names the field and does not offer to
    // deselect a row.
    QCOMPARE(dialogs.texts().at(2), QStringLiteral("\"%1→\" im Feld \"Projekt\" enthält das Zeichen \"→\", das die Datei "
                                                   "nicht aufnehmen kann.\nBitte das Zeichen ersetzen.")
                                        .arg(project));
    QCOMPARE(dialogs.texts().at(3), QStringLiteral("Zeile 1: \"ŁX\" in Spalte \"FAuftrag\" enthält das Zeichen \"Ł\", das "
                                                   "die Datei nicht aufnehmen kann.\nBitte das Zeichen ersetzen oder die "
                                                   "Zeile abwählen."));
    QVERIFY(unwritableShown);
    QVERIFY(marked.isValid());
    QCOMPARE(kept.toString(), QStringLiteral("AUFTRAG-12345678"));
    QCOMPARE(readAll(stage.home + QStringLiteral("Zalkor_Nest.lop")), golden("nest-export.lop"));
    QCOMPARE(readAll(stage.home + QStringLiteral("Zalkor.scr")),
             QByteArray("START_2D\r\nSTART_AUTOLOOP       :  W:\\home\\Zalkor_Nest.lop\r\n"));
    // Folder and arguments are the same as after the part loop; only the loop file named inside
    // Zalkor.scr differs.
    QCOMPARE(stage.started(3), (QStringList{QDir(stage.home).canonicalPath(), "-s", "W:\\home\\Zalkor.scr"}));
    // The rows made for the export went with it.
    QVERIFY(!orders.exists());
}

// Counterpart to nestingLoopFromOrderRows: the order already exists, so the export has to use its
// rows and leave the table in place.
void tst_WicamExport::ownOrderStaysAndJobNumberFromClock()
{
    QFETCH(QString, engine);
    MaskScene s(engine, 2, QString(), [](zk::db::Connection &c, const MaskFolders &folders) {
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1/cad/\n").arg(folders.dir.path()));
        const zk::db::Dialect &d = c.dialect();
        return bool(c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 VARCHAR(30)")
                               .arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(QStringLiteral("ArtikelStammNr")))));
    });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    WicamStage stage(s.folders.dir.path());
    TestOrderTable orders(*s.c, QStringLiteral("tester"));
    // The user's own order (loaded through a mask): one row for A-2, no order number.
    QVERIFY(orders.CreateZKOrder(false));
    const zk::db::Dialect &d = s.c->dialect();
    // Where the order table lives in a schema of its own the name has to be qualified; an empty
    // schema means the plain table name is enough.
    const QString table = orders.schema().isEmpty() ? d.quoteName(orders.tableName())
                                                    : d.quoteName(orders.schema(), orders.tableName());
    // The values are bound, not written into the statement. Keller and 12 are expected again as
    // the dialog's customer and as Anzahl.
    QVERIFY(s.c->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)")
                          .arg(table, d.quoteName(QStringLiteral("CadID")), d.quoteName(QStringLiteral("HArtikel")),
                               d.quoteName(QStringLiteral("Kunde")), d.quoteName(QStringLiteral("Menge")),
                               d.quoteName(QStringLiteral("Pos"))),
                      {QStringLiteral("A-2"), QString(), QStringLiteral("Keller"), 12, QStringLiteral("30")}));
    // The row was inserted past the order table's own methods, so the tag that marks the order as
    // filled is set by hand. The export then shows this one row although two records are marked.
    orders.query.tag = OrderQuery::kTagFilled;
    zk::wicam::WicamContext c = stage.context(&orders, s.folders.userFolder);
    s.mark({0, 1});
    QString job, customer;
    QStringList datei, amounts;
    c.review = [&](QDialog &dialog) {
        auto &nest = static_cast<TfrmPNNest &>(dialog);
        // With kNow at 08:07:06 the parts are "08", "07" and "6", which gives "08076".
        job = nest.PNJobNr->text();
        customer = nest.PNKunde->text();
        datei = column(nest.nestModel(), "Datei");
        amounts = column(nest.nestModel(), "Anzahl");
        // False stands for Cancel, after which no loop file may be written.
        return false;
    };
    ScriptedDialogs dialogs;
    zk::wicam::CreateWicamNestingLoop(*s.mask, c);
    // Hours and minutes with two digits, the seconds without a leading zero.
    QCOMPARE(job, QStringLiteral("08076"));
    QCOMPARE(customer, QStringLiteral("Keller"));
    QCOMPARE(datei, QStringList{QStringLiteral("A-2")});
    QCOMPARE(amounts, QStringList{QStringLiteral("12")});
    // Cancelled: nothing written; the user's order stays, only closed.
    QVERIFY(!QFile::exists(stage.home + QStringLiteral("Zalkor_Nest.lop")));
    QVERIFY(orders.exists());
    QVERIFY(!orders.query.isOpen());
    // Cancelling is no error, so it has to pass without a message.
    QCOMPARE(dialogs.texts(), QStringList());
}

// Works on the scratch table and its grid model without a dialog: first that stored values come
// back unchanged, then that the length mark follows the value.
void tst_WicamExport::scratchTableKeepsWholeValues()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    TestOrderTable orders(*c, QStringLiteral("tester")); // makes the user schema on the server
    zk::cam::ScratchTable table(*c, zk::cam::ScratchTable::perUserName(QStringLiteral("PNNest_"), QStringLiteral("tester")),
                                zk::wicam::nestTableColumns());
    QString error;
    QVERIFY2(table.recreate(&error), qPrintable(error));
    // The path is 317 characters long and holds umlauts and single quotes. A column limited to 255
    // characters or a badly quoted statement would show up in the comparison.
    const QString path = QStringLiteral("W:\\") + QString(300, u'x') + QStringLiteral("\\Größe 'ä'.dxf");
    // insert returns the new row's key, or nothing on failure with the reason in error. The key is
    // what update needs to find the row again.
    const std::optional<qint64> key = table.insert({{QStringLiteral("Dateiname"), path}, {QStringLiteral("Anzahl"), 7},
                                                    {QStringLiteral("Laenge"), 12.5}}, &error);
    QVERIFY2(key, qPrintable(error));
    // The number has 18 digits. A double is exact only up to about 9 * 10^15, so a detour through
    // a floating point column would change the last digits.
    QVERIFY(table.update(*key, QStringLiteral("RNR"), QStringLiteral("100946310100946310"), &error));
    std::optional<QList<zk::cam::ScratchRow>> rows = table.rows(&error);
    QVERIFY2(rows && rows->size() == 1, qPrintable(error));
    QCOMPARE(rows->first().values.at(table.columnIndex(QStringLiteral("Dateiname"))).toString(), path);
    QCOMPARE(rows->first().values.at(table.columnIndex(QStringLiteral("RNR"))).toString(),
             QStringLiteral("100946310100946310"));
    QCOMPARE(rows->first().values.at(table.columnIndex(QStringLiteral("Laenge"))).toDouble(), 12.5);
    // Made anew, it is empty; the grid marks what is too long, cutting nothing.
    QVERIFY(table.recreate(&error));
    QVERIFY(table.rows()->isEmpty());
    zk::cam::ScratchModel model(table, {zk::cam::GridColumn::text(QStringLiteral("APos"), QStringLiteral("APos"), 5)});
    // appendRow returns the index of the new row. Six characters against a limit of 5 are still
    // accepted and stored; the mark reports them.
    QCOMPARE(model.appendRow({{QStringLiteral("APos"), QStringLiteral("123456")}}), 0);
    QCOMPARE(model.markText(0), QStringLiteral("\"123456\" in Spalte \"APos\" ist länger als 5 Zeichen."));
    QVERIFY(model.data(model.index(0, 0), Qt::ToolTipRole).toString().contains(QStringLiteral("5 Zeichen")));
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("12345"), Qt::EditRole));
    QVERIFY(model.markText(0).isEmpty());
    QVERIFY(!model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
    // Read from the table, not from the model: setData writes an edit through at once, with no
    // separate save step.
    QCOMPARE(table.rows()->first().values.at(table.columnIndex(QStringLiteral("APos"))).toString(), QStringLiteral("12345"));
    QVERIFY(table.drop(&error));
    QVERIFY(!table.exists());
}

// Checks the rules behind the refused OK clicks on the model alone: length, characters the file's
// code page lacks, and the hidden column that appears when it has a mark.
void tst_WicamExport::marksWhatTheFileCannotTake()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    TestOrderTable orders(*c, QStringLiteral("tester"));
    zk::cam::ScratchTable table(*c, zk::cam::ScratchTable::perUserName(QStringLiteral("PNNest_"), QStringLiteral("tester")),
                                zk::wicam::nestTableColumns());
    QString error;
    QVERIFY2(table.recreate(&error), qPrintable(error));
    using zk::cam::GridColumn;
    // A column made with written goes to the file and has its characters checked; one made with
    // text is checked for length at most, as the KST value below shows.
    GridColumn hidden = GridColumn::written(QStringLiteral("FAuftrag"), QStringLiteral("FAuftrag"));
    hidden.hidden = true;
    zk::cam::ScratchModel model(table, {GridColumn::written(QStringLiteral("APos"), QStringLiteral("APos"), 5),
                                        GridColumn::text(QStringLiteral("KST"), QStringLiteral("Kst")), hidden});
    QTableView view;
    zk::cam::setUpGrid(view, model, {});
    // Connects the model's marks to the view's columns, so that a hidden column can appear and
    // vanish as its values change. It comes after setUpGrid, which gives the view its model and
    // hides the column.
    zk::cam::followMarks(view, model);
    QVERIFY(view.isColumnHidden(2));
    // value of APos | the mark's text ("" when it fits); the value stays as typed.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("12345"), QString()},
        {QStringLiteral("€äßÿ"), QString()}, // all in Windows-1252
        {QStringLiteral("123456"), QStringLiteral("\"123456\" in Spalte \"APos\" ist länger als 5 Zeichen.")},
        // Place markers in the value stay as typed.
        {QStringLiteral("x%3%1yz"), QStringLiteral("\"x%3%1yz\" in Spalte \"APos\" ist länger als 5 Zeichen.")},
        {QStringLiteral("ŁX"), QStringLiteral("\"ŁX\" in Spalte \"APos\" enthält das Zeichen \"Ł\", das die Datei nicht "
                                             "aufnehmen kann.")},
        {QStringLiteral("a→Ω"), QStringLiteral("\"a→Ω\" in Spalte \"APos\" enthält das Zeichen \"→\", das die Datei "
                                              "nicht aufnehmen kann.")},
        {QStringLiteral("x\U0001F600"), QStringLiteral("\"x\U0001F600\" in Spalte \"APos\" enthält das Zeichen "
                                                        "\"\U0001F600\", das die Datei nicht aufnehmen kann.")},
        {QStringLiteral("ŁŁŁŁŁŁ"), QStringLiteral("\"ŁŁŁŁŁŁ\" in Spalte \"APos\" ist länger als 5 Zeichen.")},
    };
    // KST is made with text, so the Ł here must not mark the row in any of the cases that follow.
    QCOMPARE(model.appendRow({{QStringLiteral("KST"), QStringLiteral("Ł-not-written")}}), 0);
    // Each case overwrites the same cell. Of several unsuitable characters the first is named, a
    // character outside the basic plane is named whole and not as half a surrogate pair, and when
    // length and characters are both wrong the length is reported.
    for (const auto &[value, mark] : cases) {
        QVERIFY(model.setData(model.index(0, 0), value, Qt::EditRole));
        QCOMPARE(model.markText(0), mark);
        QCOMPARE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid(), !mark.isEmpty());
        QCOMPARE(model.value(0, QStringLiteral("APos")).toString(), value);
        // A marked value is stored like any other; the mark only stops OK and does not change what
        // was typed.
        QCOMPARE(table.rows()->first().values.at(table.columnIndex(QStringLiteral("APos"))).toString(), value);
    }
    // A column that does not go to the file takes any character.
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("1"), Qt::EditRole));
    QVERIFY(model.markText(0).isEmpty());
    // A hidden column shows itself while one of its values is marked; OK's
    // check looks only at the rows the file takes.
    QCOMPARE(model.appendRow({{QStringLiteral("FAuftrag"), QStringLiteral("F→1")}}), 1);
    QVERIFY(!view.isColumnHidden(2));
    // The filter limits the search to row 0, which is clean, so the result is row -1, meaning
    // nothing found. OK uses this to pass over rows that are not active.
    QCOMPARE(model.firstMarked([](int row) { return row == 0; }).row, -1);
    const zk::cam::MarkedValue m = model.firstMarked();
    // The row counts from 0 here, while the message counts from 1 and says "Zeile 2".
    QCOMPARE(m.row, 1);
    QCOMPARE(m.column, 2);
    QCOMPARE(m.message(), QStringLiteral("Zeile 2: \"F→1\" in Spalte \"FAuftrag\" enthält das Zeichen \"→\", das die "
                                         "Datei nicht aufnehmen kann.\nBitte das Zeichen ersetzen oder die Zeile abwählen."));
    QVERIFY(model.setData(model.index(1, 2), QStringLiteral("F-1"), Qt::EditRole));
    QVERIFY(view.isColumnHidden(2));
    QVERIFY(table.drop(&error));
}

// Checks the shortcut for editing several rows: Enter copies the current cell's value into the
// same column of the selected rows.
void tst_WicamExport::enterFillsTheSelectedRows()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    TestOrderTable orders(*c, QStringLiteral("tester"));
    // The name begins with ##, which both engines accept only as a quoted identifier, so this also
    // checks that the table's statements quote it.
    zk::cam::ScratchTable table(*c, QStringLiteral("##PNParts_tester"), zk::wicam::partTableColumns());
    QVERIFY(table.recreate());
    using zk::cam::GridColumn;
    zk::cam::ScratchModel model(table, {GridColumn::text(QStringLiteral("Datei"), QStringLiteral("Datei")),
                                        GridColumn::text(QStringLiteral("Layer"), QStringLiteral("Layer"))});
    for (const char *name : {"A", "B", "C"})
        QVERIFY(model.appendRow({{QStringLiteral("Datei"), QLatin1String(name)}, {QStringLiteral("Layer"), QStringLiteral("0")}}) >= 0);
    QTableView view;
    // The last argument is the list of columns that Enter may fill; here it holds Layer alone.
    zk::cam::setUpGrid(view, model, {QStringLiteral("Layer")});
    // Rows A and C selected, the layer of A typed and confirmed with Enter.
    view.setCurrentIndex(model.index(0, 1));
    // Making a cell current can change the selection, so the rows are selected afterwards: the
    // first call replaces the selection with A, the second adds C.
    view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("CUT"), Qt::EditRole));
    // The fill is triggered by releasing the key, so sending only a release is enough. B is not
    // selected and has to keep "0".
    QTest::keyRelease(&view, Qt::Key_Return);
    QCOMPARE(column(model, "Layer"), (QStringList{"CUT", "0", "CUT"}));
    // A column outside the fill list is left alone; so is a single row.
    view.setCurrentIndex(model.index(0, 0));
    // A and B are selected with Datei current. If Enter filled this column too, B would now read
    // "A".
    view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyRelease(&view, Qt::Key_Return);
    QCOMPARE(column(model, "Datei"), (QStringList{"A", "B", "C"}));
    // What the grid shows is what the table holds.
    QString error;
    const std::optional<QList<zk::cam::ScratchRow>> rows = table.rows(&error);
    QVERIFY2(rows, qPrintable(error));
    // Row C was never edited directly, so "CUT" in the table shows that the fill is stored and not
    // only displayed.
    QCOMPARE(rows->at(2).values.at(table.columnIndex(QStringLiteral("Layer"))).toString(), QStringLiteral("CUT"));
}

// Two ways the export can fail over its home folder: not set, which stops it before the dialog,
// and set but missing, which is noticed only when the file is written.
void tst_WicamExport::filesThatCannotBeWritten()
{
    QFETCH(QString, engine);
    MaskScene s(engine, 1, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    WicamStage stage(s.folders.dir.path());
    TestOrderTable orders(*s.c, QStringLiteral("tester"));
    zk::wicam::WicamContext c = stage.context(&orders, s.folders.userFolder);
    int reviews = 0;
    // Counts the dialogs shown and accepts each one, since the counter is above 0 after the
    // increment.
    c.review = [&reviews](QDialog &) { return ++reviews > 0; };
    ScriptedDialogs dialogs;
    // No home folder: nothing is asked or written.
    c.settings.homeFolder.clear();
    zk::wicam::CreateWicamPartLoop(*s.mask, c);
    QCOMPARE(reviews, 0);
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY(dialogs.texts().first().startsWith(QStringLiteral("Kein WiCAM-Homeverzeichnis eingestellt")));
    // A home folder that is missing: the file's error, and WiCAM is not started.
    c.settings.homeFolder = stage.root + QStringLiteral("/fehlt/");
    dialogs.clear();
    zk::wicam::CreateWicamPartLoop(*s.mask, c);
    // The dialog was shown this time, so the missing folder is reported only after the user has
    // confirmed.
    QCOMPARE(reviews, 1);
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY2(dialogs.texts().first().startsWith(QStringLiteral("Die Datei ") + stage.root
                                                + QStringLiteral("/fehlt/Zalkor_Parts.lop kann nicht geschrieben werden")),
             qPrintable(dialogs.texts().first()));
    // A program started by mistake would need a moment to write its file. Without the wait the
    // check below could pass before the script had run.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(stage.program + QStringLiteral(".args")));
}

// Opens WiCAM directly on the record's drawing, without dialog, loop file or order table.
void tst_WicamExport::startOnTheRecordsDrawing()
{
    QFETCH(QString, engine);
    // The folder name contains blanks, and the path still has to reach the program as a single
    // argument in place of %FILE.
    MaskScene s(engine, 1, QString(), [](zk::db::Connection &, const MaskFolders &folders) {
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1/Zeichnungen mit Blank/\n")
                      .arg(folders.dir.path()));
        return true;
    });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    WicamStage stage(s.folders.dir.path());
    zk::wicam::WicamContext c = stage.context(nullptr, s.folders.userFolder);
    c.settings.extFormat = 0; // DWG: the file's extension in lower case
    // Quotes in the setting hold words together and are removed, so "zwei Worte" arrives as one
    // argument. With the working folder that makes the 4 lines waited for below.
    c.settings.pnBin = stage.program + QStringLiteral(" -s %FILE \"zwei Worte\"");
    ScriptedDialogs dialogs;
    // The command runs also when the drawing does not exist.
    zk::wicam::startWicamOnRecord(*s.mask, c);
    QCOMPARE(stage.started(4), (QStringList{QDir(stage.home).canonicalPath(), "-s",
                                           "W:\\Zeichnungen mit Blank\\A-1.dwg", "zwei Worte"}));
    QCOMPARE(dialogs.texts(), QStringList());
    // Nothing set, or a Windows program: a German message and no start.
    for (const QString &bin : {QString(), QStringLiteral("W:\\u\\pn\\bin\\pn.bat -s %FILE")}) {
        c.settings.pnBin = bin;
        // Cleared on each pass, so the count of 1 applies to the current setting alone.
        dialogs.clear();
        zk::wicam::startWicamOnRecord(*s.mask, c);
        QCOMPARE(dialogs.texts().size(), 1);
        // The message has to name the settings page and field, so that the user knows where to
        // enter the program.
        QVERIFY2(dialogs.texts().first().contains(QStringLiteral("Einstellungen, Seite \"Wicam\", Feld \"PN\"")),
                 qPrintable(dialogs.texts().first()));
    }
}

// QTEST_MAIN creates the application object that the dialogs and grid views need. The moc include
// after it has to stay, because the class with Q_OBJECT is defined in this .cpp and not in a
// header.
QTEST_MAIN(tst_WicamExport)
#include "tst_wicamexport.moc"
