// "Tops - Erzeuge Nesting" on a mask window, on SQLite and PostgreSQL: the
// nesting rows from the user's order (quantities summed, variants inactive,
// the material's rotation), the sheets from stock, the job file with the
// mapped material name, the question before an existing job file is
// replaced, a job number that would leave the job folder, the job count,
// order rows made from the marked records and dropped again (the job file
// against golden bytes and its schema), the time-based job number from the
// export's clock, and the customer beyond its width marked rather than cut.

#include "core/data/OrderQuery.h"
#include "core/data/UserTables.h"
#include "core/settings/Settings.h"
#include "manufacturing/trutopsexport/ScratchTable.h"
#include "manufacturing/trutopsexport/TCNestDlg.h"
#include "manufacturing/trutopsexport/TruTopsHost.h"
#include "manufacturing/trutopsexport/TruTopsNestingExport.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/fs/PathMap.h"
#include "tests/cad/support/testordertable.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/automationstandin.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"
#include "tests/manufacturing/trutops/trutopsscene.h"

#include <QBrush>
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::test;
using zk::trutops::ScratchTable;
using zk::trutops::TfrmTCNest;

namespace {

// Adds to the shared scene the user's order table, a material table and a stock of sheets. The
// hooks capture `this`, so the scene must not be moved once it is built.
struct Scene : TruTopsScene
{
    using TruTopsScene::TruTopsScene;
    bool build()
    {
        if (!connect())
            return false;
        // Needs the open connection, so it comes after `connect()`. The user name decides the
        // table's name: `ownOrder()` fills `ZKOrder_tester`.
        orders = std::make_unique<TestOrderTable>(*c, QStringLiteral("tester"));
        if (!c->createTable(QStringLiteral("Teile"),
                            {col("ZKID", "AUTOINC"), col("ZKLock", "BOOLEAN"), col("Artikelnummer", "SHORTSTRING(30)"),
                             col("Kunde", "SHORTSTRING(30)"), col("Werkstoff", "SHORTSTRING(30)"),
                             col("Menge", "INTEGER"), col("Laenge", "DECIMAL(10,2)"), col("Breite", "DECIMAL(10,2)")})
            || !c->createTable(QStringLiteral("Werkstoff"),
                               {col("ZKID", "AUTOINC"), col("Werkstoff", "SHORTSTRING(30)"), col("Guete", "SHORTSTRING(30)"),
                                col("Gruppe", "SHORTSTRING(30)"), col("Blechdicke", "SHORTSTRING(10)"),
                                col("DrehID", "INTEGER"), col("Material", "SHORTSTRING(30)")})
            || !c->createTable(QStringLiteral("Bleche"),
                               {col("ZKID", "AUTOINC"), col("Werkstoff", "SHORTSTRING(30)"), col("Format", "SHORTSTRING(30)"),
                                col("XDIM", "SHORTSTRING(10)"), col("YDIM", "SHORTSTRING(10)"), col("Anzahl", "INTEGER"),
                                col("LagerOrt", "SHORTSTRING(15)")}))
            return false;
        // N-1 has a quantity of 3 and N-2 has none, which is how the default quantity is tested.
        // The thickness `1,5` is text with a decimal comma, and `DC01` ties the parts to the
        // material and the material to its sheet.
        const QStringList part{"ZKLock", "Artikelnummer", "Kunde", "Werkstoff", "Menge", "Laenge", "Breite"};
        if (!insert("Teile", part, {false, "N-1", QString::fromUtf8("Müller & Söhne GmbH"), "DC01", 3, 100, 50})
            || !insert("Teile", part, {false, "N-2", "Kurz", "DC01", QVariant(), 20, 10})
            || !insert("Werkstoff", {"Werkstoff", "Guete", "Gruppe", "Blechdicke", "DrehID", "Material"},
                       {"DC01", "dc01", "BLECH", "1,5", 4, "Blech"})
            || !insert("Bleche", {"Werkstoff", "Format", "XDIM", "YDIM", "Anzahl", "LagerOrt"},
                       {"DC01", "2500x1250", "2500", "1250", 20, "L1"}))
            return false;
        parts = root + QStringLiteral("Teile/");
        jobs = root + QStringLiteral("Jobs/");
        QDir().mkpath(parts);
        QDir().mkpath(jobs);
        // N-1 has two variants, one of them with a lower-case ending, and N-2 has none. The
        // nesting rows are expected to find the three N-1 files whichever way the ending is
        // written.
        for (const char *f : {"N-1.DXF", "N-1_A.DXF", "N-1_B.dxf", "N-2.DXF"})
            writeFile(parts + QLatin1String(f), "0");
        // Maps the material name for the job file: DC01 is written there as `1.0330`, while the
        // dialog goes on showing `DC01`.
        writeText(folders.databaseFolder + QStringLiteral("TrumpfMaterial.dat"), QStringLiteral("[Global]\r\nDC01=1.0330\r\n"));
        if (!openParts(QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(parts), {"Artikelnummer"}))
            return false;
        // A bare QObject that carries no data; it makes the name known to the mask.
        mask->registerComponent(new QObject(mask), QStringLiteral("Query_Werkstoff"));
        // Must match the drawings written above, which are DXF files.
        settings.truTops.format = QStringLiteral("DXF");
        settings.truTops.materialTable = QStringLiteral("Bleche");
        settings.truTops.materialField = QStringLiteral("Werkstoff");
        trutops.machine = [this](const QString &name) {
            TruTopsMachine m;
            m.name = name;
            m.type = QStringLiteral("Laser");
            m.geoDir = root + QStringLiteral("Geo/");
            m.gmtDir = root + QStringLiteral("Gmt/");
            m.jobDir = jobs;
            // Given without a closing slash on purpose: the job file is expected to name the
            // folder as `T:\Lcc\`, with the separator added.
            m.lccDir = root + QStringLiteral("Lcc");
            return m;
        };
        // Takes the place of the modal loop. The machine is chosen before `answer` runs, because
        // OK is refused without one; a test that wants no machine has to unset it. When `answer`
        // is empty, OK is pressed and the dialog's own result returned.
        trutops.exec = [this](QDialog &dialog) {
            auto *nest = qobject_cast<TfrmTCNest *>(&dialog);
            dialog.show();
            // Both names are noted while the dialog is alive, so that `gone()` can check
            // afterwards that the tables were dropped.
            table = nest->NestQuery().tableName();
            sheetTable = nest->MatQuery().tableName();
            nest->TCMaschine->setCurrentIndex(0);
            if (answer)
                return answer(*nest);
            nest->OkBtn->click();
            return dialog.result();
        };
        return true;
    }
    // The user's own order for the records; `job` is its `Auftrag`.
    bool ownOrder(const QString &job = QStringLiteral("4711"))
    {
        // Creates the table that the inserts below go into.
        if (!orders->CreateZKOrder(false))
            return false;
        const QStringList columns{"CadID", "Auftrag", "Projekt", "FAuftrag", "Pos", "Kunde", "Menge", "AuftragsMenge",
                                  "Laenge", "Breite", "RNR", "Kostenstelle"};
        const QString t = QStringLiteral("ZKOrder_tester");
        const QString schema = orders->schema();
        // N-1 appears twice, with quantities 3 and 4, so its nesting row must show 7. The
        // ampersands in order number and customer test the XML escaping and the cleaning of names.
        // N-2 has no length and an order quantity of 0.
        if (!insert(t, columns, {"N-1", job, "P1", "F&1", "1", QString::fromUtf8("Müller & Söhne"), 3, 10, 100, 50, "R1", "K1"}, schema)
            || !insert(t, columns, {"N-1", job, "P1", "F&1", "2", QString::fromUtf8("Müller & Söhne"), 4, 12, 100, 50, "R2", "K1"}, schema)
            || !insert(t, columns, {"N-2", job, "P1", "F2", "3", "Kurz", 2, 0, QVariant(), 10, "R3", "K2"}, schema))
            return false;
        // The rows were inserted past the order query, so it is told by hand that it is filled.
        orders->query.tag = OrderQuery::kTagFilled;
        return true;
    }
    // Datei|Active|Anzahl|AufAnzahl|Winkel of every nesting row.
    static QStringList rows(const ScratchTable &t)
    {
        // Goes by `records()`, the data rows. `rowCount()` would also count the caption rows of
        // the groups, which hold no part.
        QStringList out;
        for (int r = 0; r < t.records(); ++r)
            out << QStringList{t.value(r, "Datei").toString(), t.value(r, "Active").toBool() ? "1" : "0",
                               t.value(r, "Anzahl").toString(), t.value(r, "AufAnzahl").toString(),
                               t.value(r, "Winkel").toString()}
                       .join(u'|');
        return out;
    }
    // Marks the whole grid, then exports. It can be called again on the same scene, as two tests
    // do; `answer` then sees a new dialog.
    void run()
    {
        mask->selectAll();
        zk::trutops::CreateTruTopsNesting(*mask, trutops, *orders);
    }
    // Looks in the schema where the order tables live, since a name alone might be searched for
    // elsewhere.
    bool gone(const QString &name) { return !c->tableExists(name, zk::data::orderTableSchema(*c)); }

    std::unique_ptr<TestOrderTable> orders;
    QString parts, jobs, table, sheetTable;
    // Acts as the user while the dialog is open and returns the dialog's result to the export.
    // What a test wants to compare afterwards has to be copied out in here, because the dialog and
    // its tables do not outlast the run.
    std::function<int(TfrmTCNest &)> answer;
};

} // namespace

// Each test has a `_data` slot that adds the engine rows, so it runs once for each database with a
// new scene and an empty job folder.
class TstTruTopsNesting : public QObject
{
    Q_OBJECT
private slots:
    void jobFromOwnOrder_data() { addEngineRows(); }
    void jobFromOwnOrder();
    void existingJobKeptOnNo_data() { addEngineRows(); }
    void existingJobKeptOnNo();
    void jobNumberMustBePlain_data() { addEngineRows(); }
    void jobNumberMustBePlain();
    void rowsFromMarkedRecords_data() { addEngineRows(); }
    void rowsFromMarkedRecords();
    void jobFileFromMarkedRecords_data() { addEngineRows(); }
    void jobFileFromMarkedRecords();
    void jobNumberFromClock_data() { addEngineRows(); }
    void jobNumberFromClock();
    void thicknessNotANumber_data() { addEngineRows(); }
    void thicknessNotANumber();
};

// Takes the user's own order through the dialog into a job file. Values are collected while the
// dialog is open and compared after the run, so a failed check cannot leave the export halfway.
void TstTruTopsNesting::jobFromOwnOrder()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    QVERIFY(s.ownOrder());
    QStringList seen, sheets;
    QString material, thickness, jobNr;
    QStringList previews; // picture or text after each row change
    s.answer = [&](TfrmTCNest &d) {
        seen = Scene::rows(d.NestQuery());
        ScratchTable &nest = d.NestQuery();
        // Gives the data row of a part, or -1. Data rows and view rows differ as soon as captions
        // stand between them, so `show` converts with `viewRow` before it builds an index.
        auto rowOf = [&](const char *datei) {
            for (int r = 0; r < nest.records(); ++r)
                if (nest.value(r, QStringLiteral("Datei")).toString() == QLatin1String(datei))
                    return r;
            return -1;
        };
        // Moves the grid's current row, which is what changes the preview, then notes what the
        // label holds: a picture or a text.
        auto show = [&](const char *datei) {
            d.cxDBGridNest->setCurrentIndex(nest.index(nest.viewRow(rowOf(datei)), nest.columnOf(QStringLiteral("Anzahl"))));
            previews << (d.Thumbnail->pixmap().isNull() ? d.Thumbnail->text() : QStringLiteral("<Bild>"));
        };
        // N-2 has an Inventor part beside it.
        writeText(nest.value(rowOf("N-2"), QStringLiteral("Dateiname")).toString() + QStringLiteral(".IPT"),
                  QStringLiteral("part"));
        {
            zk::test::AutomationStandIn inventor(QStringLiteral(
                "creatable {48F58AFF-B7A9-4C8E-8E80-F9C57DDC66F8} @thumb\n@thumb call #7 = @pic\n"
                "@pic call SaveAsFile > $1\n"));
            show("N-2");
            // N-1 has no Inventor part, so the label must turn empty. Going there also makes the
            // return to N-2 a real row change, without which the preview would not be asked for
            // again.
            show("N-1");
        }
        // Without the component its absence is said where the picture goes.
        show("N-2");
        for (int r = 0; r < d.MatQuery().rowCount(); ++r)
            sheets << d.MatQuery().value(r, "Material").toString() + u'|' + d.MatQuery().value(r, "MaterialKurz").toString()
                          + u'|' + d.MatQuery().value(r, "Anzahl").toString();
        material = d.TCMaterial->currentText();
        thickness = d.TCBlechdicke->text();
        jobNr = d.TCJobNr->text();
        // Comes last, since OK writes the job file and closes the dialog.
        d.OkBtn->click();
        return d.result();
    };
    ScriptedDialogs dialogs;
    s.run();
    // Two order rows of N-1 sum up; its variants follow inactive; the
    // material's rotation 4 gives 90° steps.
    QCOMPARE(seen, (QStringList{"N-1|1|7|10|3", "N-1_A|0|3|1|3", "N-1_B|0|3|1|3", "N-2|1|2|0|3"}));
    // The 2500 by 1250 sheet gets the short name MF, which returns below in the storage item's
    // name.
    QCOMPARE(sheets, QStringList{"2500x1250|MF|20"});
    QCOMPARE(material, QStringLiteral("DC01"));
    QCOMPARE(thickness, QStringLiteral("1,5"));
    QCOMPARE(jobNr, QStringLiteral("4711"));
    // The row left takes its picture along.
    QCOMPARE(previews, (QStringList{"<Bild>", "", "Die Inventor-Vorschau ist auf diesem Rechner nicht verfügbar."}));
    const QString job = s.jobs + QStringLiteral("4711.job");
    QCOMPARE(dialogs.texts(), QStringList{"TruTops Jobdatei wurde erstellt!\n" + job});
    const QString text = QString::fromUtf8(readFile(job));
    QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n")));
    QVERIFY(text.contains(QStringLiteral(" <UnicodeString name=\"OriginalFileName\" value=\"T:\\Jobs\\4711.job\"/>\r\n")));
    // Mapped name and thickness joined: DC01 gives `1.0330`, and `1,5` without its comma gives
    // `15`. The storage item adds the sheet's short name to that.
    QVERIFY(text.contains(QStringLiteral(" <UnicodeString name=\"MaterialDesignation\" value=\"1.0330-15\"/>\r\n")));
    QVERIFY(text.contains(QStringLiteral("<UnicodeString name=\"StorageItemDesignation\" value=\"1.0330-15-MF\"/>")));
    // Umlauts are spelt out and the blank, ampersand and blank in the middle shrink to one
    // underscore: `Müller & Söhne` becomes `Mueller_Soehne`. The order number keeps its ampersand,
    // escaped for XML.
    QVERIFY(text.contains(QStringLiteral("<UnicodeString name=\"Name\" value=\"Mueller_Soehne\"/>")));
    QVERIFY(text.contains(QStringLiteral("<UnicodeString name=\"OrderNumber\" value=\"F&amp;1\"/>")));
    QVERIFY(text.contains(QStringLiteral("<UnicodeString name=\"FilePath\" value=\"T:\\Geo\\\"/>")));
    QVERIFY(text.contains(QStringLiteral(" <UnicodeString name=\"SheetPath\" value=\"T:\\Lcc\\\"/>\r\n")));
    // N-1 and N-2 are written as parts; the two inactive variants are left out.
    QCOMPARE(text.count(QStringLiteral("type=\"NestingPart\"")), 2);
    // Both review tables go with the dialog; the user's own order stays.
    QVERIFY(s.gone(s.table));
    QVERIFY(s.gone(s.sheetTable));
    // An order the user made must outlive the export, unlike one made from marked records.
    QVERIFY(s.orders->exists());
}

// Runs the export twice on one scene against a job file that is already there, first with No, then
// with Yes.
void TstTruTopsNesting::existingJobKeptOnNo()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    QVERIFY(s.ownOrder());
    const QString job = s.jobs + QStringLiteral("4711.job");
    writeFile(job, "old");
    // No dialog result is expected to be -1, so a leftover -1 would show that the dialog was never
    // answered.
    int result = -1;
    s.answer = [&](TfrmTCNest &d) {
        d.OkBtn->click();
        result = d.result();
        return result;
    };
    ScriptedDialogs dialogs;
    // The answer has to be lined up before the run, because the question comes up inside the click
    // on OK.
    dialogs.answer(zk::ui::Button::No);
    s.run();
    // No has a result of its own, so it can be told from a plain Cancel, and the old file keeps
    // its content.
    QCOMPARE(result, int(TfrmTCNest::ResultNo));
    QCOMPARE(dialogs.texts(), QStringList{"Jobdatei bereits vorhanden!\nSoll die Datei überschrieben werden?"});
    QCOMPARE(readFile(job), QByteArray("old"));

    // Yes replaces it.
    dialogs.clear();
    dialogs.answer(zk::ui::Button::Yes);
    s.run();
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(readFile(job).startsWith("<?xml"));
}

// Tries the bad values one after another in a single dialog, which works because a refused OK
// leaves it open.
void TstTruTopsNesting::jobNumberMustBePlain()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    QVERIFY(s.ownOrder());
    QStringList refused;
    bool noMachineRefused = false;
    s.answer = [&](TfrmTCNest &d) {
        // Without a machine there is no job folder.
        d.TCMaschine->setCurrentIndex(-1);
        d.OkBtn->click();
        // A result of 0 is also what a cancelled dialog has, so the dialog must still be visible
        // for the OK to count as refused.
        noMachineRefused = d.result() == 0 && d.isVisible();
        // With no machine the check would end there and the job number would not be reached.
        d.TCMaschine->setCurrentIndex(0);
        // Covers both kinds of separator, the parent folder by itself, and the empty number.
        for (const char *bad : {"../4711", "a/b", "..", "x\\y", ""}) {
            d.TCJobNr->setText(QLatin1String(bad));
            d.OkBtn->click();
            if (d.result() == 0 && d.isVisible())
                refused << QLatin1String(bad);
        }
        // Nothing above closed the dialog, so it is ended by Cancel.
        d.CancelBtn->click();
        return d.result();
    };
    ScriptedDialogs dialogs;
    s.run();
    QCOMPARE(refused, (QStringList{"../4711", "a/b", "..", "x\\y", ""}));
    QVERIFY(noMachineRefused);
    // One message for the machine, then one for each of the five numbers, in that order.
    QCOMPARE(dialogs.texts(), QStringList{"Bitte eine Maschine auswählen!"} + QStringList(5, QStringLiteral("Ungültige Jobnummer!")));
    // From the job folder, `../4711` would lead to a file in the root folder, so both folders are
    // checked.
    QCOMPARE(QDir(s.root).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(s.jobs).entryList(QDir::Files), QStringList());
    QVERIFY(s.gone(s.table));
}

// With no filled order of the user's own, the export makes order rows from the marked records and
// drops them at the end. The test also looks at the customer's marking, the job count and the
// grouping of the grid.
void TstTruTopsNesting::rowsFromMarkedRecords()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    QStringList seen, afterCount, shown;
    bool marked = false;
    bool captionSpans = true;
    QString customer;
    QList<int> marksInDialog;
    s.answer = [&](TfrmTCNest &d) {
        marksInDialog = s.mask->selectedRows();
        ScratchTable &t = d.NestQuery();
        seen = Scene::rows(t);
        const int row = t.findRow("Datei", "N-1");
        customer = t.value(row, "Kunde").toString();
        // An unmarked cell would give an empty QVariant, which cannot be turned into a brush. The
        // customer has 19 characters, well over the 12 allowed.
        marked = t.data(t.index(t.viewRow(row), t.columnOf("Kunde")), Qt::BackgroundRole).canConvert<QBrush>();
        // With three jobs N-2 goes from 1 piece to 3. The N-1 rows have an order quantity of 1 as
        // well and already stand at 3, so they do not change.
        d.TCJobAnzahl->setValue(3);
        afterCount = Scene::rows(t);
        // The grid groups the rows by their cost centre, each group under a
        // caption row that spans the row and takes no edit.
        t.setValue(t.findRow("Datei", "N-2"), "KST_Bez", QStringLiteral("Biegen"));
        t.setValue(t.findRow("Datei", "N-1"), "KST_Bez", QStringLiteral("Laser"));
        t.setValue(t.findRow("Datei", "N-1_A"), "KST_Bez", QStringLiteral("Laser"));
        for (int r = 0; r < t.rowCount(); ++r) {
            // A negative data row marks a caption, which has no part to read.
            const int data = t.dataRow(r);
            if (data >= 0) {
                shown << t.value(data, "Datei").toString();
                continue;
            }
            // The caption sits in the first visible column, and its span runs from there to the
            // last column; hidden columns in front do not count towards it.
            int first = 0;
            while (d.cxDBGridNest->isColumnHidden(first))
                ++first;
            shown << QStringLiteral("[%1]").arg(t.data(t.index(r, first), Qt::DisplayRole).toString());
            captionSpans = captionSpans && d.cxDBGridNest->columnSpan(r, first) == t.columnCount() - first
                           && !(t.flags(t.index(r, first)) & Qt::ItemIsEditable);
        }
        d.CancelBtn->click();
        return d.result();
    };
    ScriptedDialogs dialogs;
    s.run();
    // Order rows made from the records: N-1 with its quantity, N-2 without
    // one gets 1 (the record grid has no column "Anzahl").
    QCOMPARE(seen, (QStringList{"N-1|1|3|1|3", "N-1_A|0|3|1|3", "N-1_B|0|3|1|3", "N-2|1|1|1|3"}));
    QCOMPARE(afterCount, (QStringList{"N-1|1|3|1|3", "N-1_A|0|3|1|3", "N-1_B|0|3|1|3", "N-2|1|3|1|3"}));
    // The group without a cost centre comes first, then Biegen and Laser by name. Within Laser,
    // N-1 stays ahead of its variant.
    QCOMPARE(shown, (QStringList{"[(ohne Kostenstelle)]", "N-1_B", "[Biegen]", "N-2", "[Laser]", "N-1", "N-1_A"}));
    QVERIFY(captionSpans);
    // The customer keeps all its characters and is marked beyond 12.
    QCOMPARE(customer, QString::fromUtf8("Müller & Söhne GmbH"));
    QVERIFY(marked);
    // The order made for this export must not stay behind, or a later export could take it for the
    // user's own.
    QVERIFY(!s.orders->exists());
    QVERIFY(s.gone(s.table));
    QVERIFY(dialogs.texts().isEmpty());
    // Collecting the rows made each record current in turn; the dialog
    // opened over the user's marks, and they stay.
    QCOMPARE(marksInDialog, (QList<int>{0, 1}));
    QCOMPARE(s.mask->selectedRows(), (QList<int>{0, 1}));
}

// Compares the whole job file byte by byte, so whatever goes into it has to be the same on each
// run and on both engines.
void TstTruTopsNesting::jobFileFromMarkedRecords()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // The order rows made for the records take their row numbers from the
    // export's clock; they go into the parts' comments.
    s.trutops.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5, 42)); };
    // A machine with its control data, which the job names.
    s.trutops.machine = [folder = s.trutops.machine](const QString &name) {
        TruTopsMachine m = folder(name);
        m.control = QStringLiteral("TASC 6");
        m.machineName = QStringLiteral("L3030");
        m.controlName = QStringLiteral("TruLaser 3030 (L20)");
        m.machineType = QStringLiteral("11");
        return m;
    };
    ScriptedDialogs dialogs;
    // `answer` is left empty, so the scene's exec hook chooses the machine and presses OK.
    s.run();
    // CreateUserOrder puts "1000" into the order rows' `Auftrag`.
    const QString job = s.jobs + QStringLiteral("1000.job");
    QCOMPARE(dialogs.texts(), QStringList{"TruTops Jobdatei wurde erstellt!\n" + job});
    const QByteArray bytes = readFile(job);
    const QByteArray golden = readFile(QStringLiteral(ZALKOR_TEST_DATA "/job-from-records.job"));
    if (bytes != golden) {
        // The scene's own files may be cleared away after the test, so the written job is kept in
        // a folder that is not removed and can be compared by hand.
        QTemporaryDir keep;
        keep.setAutoRemove(false);
        writeFile(keep.filePath(QStringLiteral("written.job")), bytes);
        QFAIL(qPrintable(QStringLiteral("differs from the golden file; written: ") + keep.filePath("written.job")));
    }
    // A missing tool fails the test rather than skipping it, so the schema check cannot drop out
    // unnoticed.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        QFAIL("xmllint (libxml2-utils) is missing");
    QProcess lint;
    // `--noout` keeps the document itself off the output; complaints go to the error stream, which
    // is shown if the exit code is not 0.
    lint.start(QStringLiteral("xmllint"),
               {QStringLiteral("--noout"), QStringLiteral("--schema"), QStringLiteral(ZALKOR_TEST_DATA "/nestingjob.xsd"), job});
    QVERIFY(lint.waitForFinished(20000));
    QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().constData());
    QVERIFY(!s.orders->exists());
}

// Runs three exports on one scene, moving the clock in between.
void TstTruTopsNesting::jobNumberFromClock()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // An order without `Auftrag` leaves the job number to the clock: hours
    // and minutes with two digits, the seconds without a leading zero.
    QVERIFY(s.ownOrder(QString()));
    // The clock hook holds a reference to this variable, so setting it is enough to change the
    // time for the next run.
    QTime now;
    s.trutops.clock = [&now] { return QDateTime(QDate(2024, 3, 5), now); };
    QString shown;
    s.answer = [&](TfrmTCNest &d) {
        shown = d.TCJobNr->text();
        d.OkBtn->click();
        return d.result();
    };
    // 9:07:05 gives `09`, `07` and `5`, hence `09075`. Midnight gives `00`, `00` and `0`, five
    // digits rather than six.
    const QList<std::pair<QTime, QString>> cases{{QTime(9, 7, 5), QStringLiteral("09075")},
                                                 {QTime(14, 30, 45), QStringLiteral("143045")},
                                                 {QTime(0, 0, 0), QStringLiteral("00000")}};
    for (const auto &[time, number] : cases) {
        now = time;
        // Made anew for each case, so the texts compared below come from one run.
        ScriptedDialogs dialogs;
        s.run();
        QCOMPARE(shown, number);
        const QString job = s.jobs + number + QStringLiteral(".job");
        QCOMPARE(dialogs.texts(), QStringList{"TruTops Jobdatei wurde erstellt!\n" + job});
        QVERIFY(QString::fromUtf8(readFile(job))
                    .contains(QStringLiteral("<UnicodeString name=\"BaseSheetName\" value=\"%1\"/>").arg(number)));
    }
    // Three different numbers make three files; none has replaced another.
    QCOMPARE(QDir(s.jobs).entryList(QDir::Files).size(), 3);
}

void TstTruTopsNesting::thicknessNotANumber()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    QVERIFY(s.ownOrder());
    s.answer = [](TfrmTCNest &d) {
        // Starts like a valid number, so a reader that stopped at the blank would accept it as
        // 1,5. The text has to be refused as a whole.
        d.TCBlechdicke->setText(QStringLiteral("1,5 mm"));
        d.OkBtn->click();
        return d.result();
    };
    ScriptedDialogs dialogs;
    s.run();
    QCOMPARE(dialogs.texts(), QStringList{"'1,5 mm' ist kein gültiger Gleitkommawert"});
    // The refusal must come before the job file is opened, so not even an empty one is left.
    QCOMPARE(QDir(s.jobs).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TstTruTopsNesting)
#include "tst_trutopsnesting.moc"
