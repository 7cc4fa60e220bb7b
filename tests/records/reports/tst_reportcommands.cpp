// The main window's report commands on a mask over a real database: preview
// over the mask's records with the report variables, print, design and the
// report picker, the rights they need, and the busy flag and the current
// record restored on every path. On SQLite and PostgreSQL.

#include "core/context/AppContext.h"
#include "core/mainwindow/Morrin.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "records/reports/MorrinReports.h"
#include "records/reports/OpenReportDlg.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <platform/db/RecordSet.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QProcess>
#include <QTableView>
#include <QTest>

using namespace zk::test;

namespace {

// rightsRefuseWithTheirText compares this with the whole message, so a changed letter or full stop
// in the program's text fails that test.
const QString NoRight = QStringLiteral(
    "Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!");

// Builds the smallest report the tests can read back. The marker %1 stands twice, in the report's
// name and at the start of the title memo, and one arg() call fills both. The character references
// &#34; put quotes inside an attribute that is itself quoted, and &#13;&#10; puts a CR LF into the
// description, which a plain line break in an attribute would not survive.
QString reportXml(const QString &name)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
               "<TfrxReport ReportOptions.Name=\"%1\" ReportOptions.Author=\"Werkstatt\" "
               "ReportOptions.Description.Text=\"Teile&#13;&#10;mit Menge\">"
               "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
               "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
               "<TfrxReportTitle Name=\"T\" Height=\"20\" Top=\"10\"><TfrxMemoView Name=\"Kopf\" Width=\"700\" "
               "Height=\"18\" Text=\"%1 [MaskenTitel] [Tabelle] ([Selektiert])\"/></TfrxReportTitle>"
               "<TfrxMasterData Name=\"M\" Height=\"20\" Top=\"40\" DataSetName=\"DB\">"
               "<TfrxMemoView Name=\"Zeile\" Width=\"400\" Height=\"18\" Text=\"[DB.&#34;Artikelnummer&#34;] "
               "[DB.&#34;Benennung&#34;] [DB.&#34;Menge&#34;]\"/></TfrxMasterData>"
               "</TfrxReportPage></TfrxReport>")
        .arg(name);
}

// Gives the finished texts in the order of the pages and of the items on each page. Memos of
// different bands may share a name: their texts then come out as one sequence in print order,
// which linkedTablesAreDataSets uses to check how the bands interleave. An unknown name gives an
// empty list.
QStringList memoTexts(const zk::report::Report &report, const QString &name)
{
    QStringList out;
    for (const auto &page : report.preparedPages()) {
        for (const auto &it : page.items) {
            if (it.name == name)
                out.append(it.text());
        }
    }
    return out;
}

// A main window with the masks and the report commands, on "Teile" with five
// parts, and a report folder with two reports.
struct Scene
{
    // `extra`: more sections of the mask file; `prepare` makes more tables.
    explicit Scene(const QString &engine, const QString &extra = {},
                   const std::function<bool(zk::db::Connection &, const MaskFolders &)> &prepare = {})
        : db(engine)
    {
        // Each early return below leaves allParts false, so a scene that could not be set up shows
        // up in the test as a failed ok() and not as a crash.
        if (!db.isValid())
            return;
        c = db.connect();
        // The order of the terms matters: `prepare` gets an open connection and finds "Teile"
        // already there. It also runs before the mask is built, so the tables and table settings
        // it makes exist when the mask opens.
        if (!c || !createParts(*c, 5) || (prepare && !prepare(*c, folders)))
            return;
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        reportFolder = folders.dir.filePath(QStringLiteral("Reports"));
        QDir().mkpath(reportFolder);
        writeText(reportFolder + QStringLiteral("/Teileliste.fr3"), reportXml(QStringLiteral("Teileliste")));
        writeText(reportFolder + QStringLiteral("/Andere.fr3"), reportXml(QStringLiteral("Andere")));
        main = new TMorrin;
        masks = std::make_unique<MorrinMasks>(*main);
        // The masks get a bare pointer; the scene stays the owner of the connection and must keep
        // it for as long as the masks exist.
        plugMasks(*masks, c.get(), folders.databaseFolder, folders.userFolder);
        reports = std::make_unique<MorrinReports>(*main, *masks);
        // The folder is asked for through the scene's own address, so a Scene must stay where it
        // was built and not be copied or moved.
        reports->setReportsFolderSource([this] { return reportFolder; });
        const QString maskFile = writePartsMask(folders.maskFolder);
        // The extra sections go to the end of the file before buildMask reads it; added later they
        // would have no effect on this mask.
        if (!extra.isEmpty())
            writeText(maskFile, readText(maskFile) + extra);
        mask = masks->buildMask(maskFile, QString());
        // The mask opens on the last record; the reports run over all five.
        if (mask)
            allParts = mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString());
    }
    ~Scene()
    {
        // The report commands were built on the main window and the masks, so they go first, while
        // both still exist.
        reports.reset();
        // The pointer is null when the constructor gave up before making the window.
        if (main)
            main->close();
        // A test function has no running event loop of its own here, so objects marked with
        // deleteLater() would stay alive; this deletes them now. If the window itself was among
        // them, the QPointer has become null and the delete below does nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete main.data();
    }
    // The terms go from the outside in, so that nothing is dereferenced before it is known to
    // exist. The count of 5 is what the expected rows of the tests rest on.
    bool ok() const { return allParts && mask && mask->nxCachedDataSet() && mask->nxCachedDataSet()->recordCount() == 5; }
    // The name must be that of an existing action, since the result is used unchecked. As with any
    // QAction, triggering a disabled one does nothing, so a test sees that as a missing effect.
    void trigger(const char *name) { main->action(QLatin1String(name))->trigger(); }
    QString report(const QString &name) const { return reportFolder + QLatin1Char('/') + name; }
    // The report component as the picker leaves it: the file loaded.
    void pick(const QString &name)
    {
        // The runner stands in for the user at the picker, and its result tells whether the choice
        // was confirmed. It stays installed after pick() returns, which is why the name is
        // captured by value and not by reference.
        reports->setPickerRunner([name](TfrmOpenReport &dialog) {
            const auto found = dialog.ReportListBox->findItems(name, Qt::MatchExactly);
            if (found.isEmpty())
                return false;
            dialog.ReportListBox->setCurrentItem(found.first());
            // Setting the current item in code does not emit itemClicked, so the signal is sent by
            // hand to make the dialog react as to a real click.
            emit dialog.ReportListBox->itemClicked(found.first());
            return true;
        });
        trigger("dxBarOpenReport");
    }
    // Signs in "bert", who has no flags of his own but belongs to the group "Werk", whose entry
    // for "Teile" holds them. The flags are one character per right, counted from 1. The result is
    // false if the sign-in fails, so callers check it.
    bool writeRights(const QString &flags)
    {
        writeText(folders.databaseFolder + QStringLiteral("ZalkorSec.dat"),
                  QStringLiteral("[CONFIG]\r\nADMIN=Chef\r\n[bert]\r\nGruppe=Werk\r\n[Werk]\r\nTeile=%1\r\n").arg(flags));
        // The path is set before the sign-in that reads it. A test can call this again with other
        // flags in the same scene and the new ones take effect.
        main->Rights.setRightsFile(AccessRights::RightsFilePath(folders.databaseFolder));
        return main->Rights.ReadAtSignIn(QStringLiteral("bert"));
    }

    // The order of the members is the order of their lifetime: they are destroyed from the bottom
    // up, so the masks go before the connection they use, the connection before its database, and
    // the folders and the home after these.
    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    QString reportFolder;
    QPointer<TMorrin> main;
    std::unique_ptr<MorrinMasks> masks;
    std::unique_ptr<MorrinReports> reports;
    QPointer<TfrmMaske> mask;
    bool allParts = false;
};

} // namespace

// Each test runs once per engine and builds its own Scene, so files, rights and the last report do
// not carry over. The modal parts (picker, preview, designer, printer) are replaced by runners, in
// which the test looks at the state while the command is still under way.
class tst_ReportCommands : public QObject
{
    Q_OBJECT
private slots:
    void previewRunsOverTheMaskAndRestores_data()
    {
        // The column name must match the QFETCH in the tests, and the engine's name also serves as
        // the row's tag in the output.
        QTest::addColumn<QString>("engine");
        engineRows([](const QString &e) { QTest::newRow(qPrintable(e)) << e; });
    }
    void previewRunsOverTheMaskAndRestores();
    // Qt Test finds a test's rows by its name with "_data" added, so sharing the rows takes a
    // forwarding slot for each test.
    void pickerListsAndLoads_data() { previewRunsOverTheMaskAndRestores_data(); }
    void pickerListsAndLoads();
    void printNeedsALoadedReport_data() { previewRunsOverTheMaskAndRestores_data(); }
    void printNeedsALoadedReport();
    void rightsRefuseWithTheirText_data() { previewRunsOverTheMaskAndRestores_data(); }
    void rightsRefuseWithTheirText();
    void missingReportIsNamedAndCleansUp_data() { previewRunsOverTheMaskAndRestores_data(); }
    void missingReportIsNamedAndCleansUp();
    void designKeepsTheFileAsLastReport_data() { previewRunsOverTheMaskAndRestores_data(); }
    void designKeepsTheFileAsLastReport();
    void queriesInReportsRunReadOnly_data() { previewRunsOverTheMaskAndRestores_data(); }
    void queriesInReportsRunReadOnly();
    void linkedTablesAreDataSets_data() { previewRunsOverTheMaskAndRestores_data(); }
    void linkedTablesAreDataSets();
};

void tst_ReportCommands::previewRunsOverTheMaskAndRestores()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    s.pick(QStringLiteral("Teileliste.fr3"));
    QCOMPARE(s.mask->lastReport(), s.report(QStringLiteral("Teileliste.fr3")));
    // Two rows marked, in this order: the fourth and the second.
    QTableView *grid = s.mask->recordGrid();
    QVERIFY(grid);
    // Rows count from 0, so this is A-4. Marking the later row first makes the order of marking
    // differ from the order in the table; otherwise a list sorted by row would pass too.
    grid->selectRow(3);
    // Select without Clear adds A-2 to the marked row instead of replacing it.
    grid->selectionModel()->select(grid->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Taken only after the marking, because selecting rows in the grid can itself move the current
    // record.
    const auto key = s.mask->nxCachedDataSet()->currentKey();
    QVERIFY(key);
    bool busyDuring = false;
    QStringList rows, heads;
    s.reports->setPreviewRunner([&](zk::report::Report &r) {
        // The busy flag and the prepared pages have to be read in here: by the time trigger()
        // returns, the command has already cleaned up.
        busyDuring = s.main->context().busy.isBusy();
        rows = memoTexts(r, QStringLiteral("Zeile"));
        heads = memoTexts(r, QStringLiteral("Kopf"));
        // The report walked the records; the mask may have moved meanwhile.
        s.mask->nxCachedDataSet()->first();
    });
    ScriptedDialogs dialogs;
    s.trigger("DruckVorschau");
    QVERIFY2(dialogs.calls().isEmpty(), qPrintable(dialogs.texts().join(QLatin1Char('\n'))));
    QVERIFY(busyDuring);
    QVERIFY(!s.main->context().busy.isBusy());
    // The two marked rows do not narrow the report: it still runs over the five parts, and the
    // marking reaches it only through the variable "Selektiert".
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.first(), QStringLiteral("A-1 Teil 1 1"));
    QCOMPARE(rows.last(), QStringLiteral("A-5 Teil 5 5"));
    // The keys of the marked rows, in the order they were marked.
    auto &records = s.mask->nxCachedDataSet()->records();
    // The row numbers are those used on the grid above, 3 and 1. The keys are read from the table
    // because the numbers an engine hands out are not assumed here.
    const QString k4 = records.rowValue(3, records.fieldIndex(QStringLiteral("ZKID"))).toString();
    const QString k2 = records.rowValue(1, records.fieldIndex(QStringLiteral("ZKID"))).toString();
    // With the keys 4 and 2 the memo ends in "Teile (4,2)": the brackets come from the report, the
    // comma from the variable. The one entry also shows that the title was printed once. The three
    // values go into a single arg() call, so a % sign in the mask's title is not taken for a
    // marker.
    QCOMPARE(heads, QStringList{QStringLiteral("Teileliste %1 Teile (%2,%3)").arg(s.mask->maskTitle(), k4, k2)});
    // The runner had moved the mask to its first record, so an equal key means that the command
    // put the record back after the preview.
    QCOMPARE(s.mask->nxCachedDataSet()->currentKey(), key);
}

void tst_ReportCommands::pickerListsAndLoads()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    // Three entries that must not be listed: a hidden file with the right ending, a visible file
    // with a wrong one, and a folder whose name ends like a report.
    writeText(s.reportFolder + QStringLiteral("/.versteckt.fr3"), reportXml(QStringLiteral("x")));
    writeText(s.reportFolder + QStringLiteral("/notiz.txt"), QStringLiteral("x"));
    QDir().mkpath(s.reportFolder + QStringLiteral("/Ordner.fr3"));
    QStringList listed;
    QString name, author, description;
    s.reports->setPickerRunner([&](TfrmOpenReport &dialog) {
        for (int i = 0; i < dialog.ReportListBox->count(); ++i)
            listed.append(dialog.ReportListBox->item(i)->text());
        // The second entry is "Teileliste.fr3", as the sorted list checked below shows.
        QListWidgetItem *item = dialog.ReportListBox->item(1);
        dialog.ReportListBox->setCurrentItem(item);
        emit dialog.ReportListBox->itemClicked(item);
        name = dialog.RepName->text();
        author = dialog.RepAuthor->text();
        description = dialog.RepDesc->toPlainText();
        // Goes through the dialog's own button, so the result tested next is the one the dialog
        // sets and not one made up by the test.
        dialog.OKBtn->click();
        return dialog.result() == QDialog::Accepted;
    });
    s.trigger("dxBarOpenReport");
    QCOMPARE(listed, (QStringList{QStringLiteral("Andere.fr3"), QStringLiteral("Teileliste.fr3")}));
    QCOMPARE(name, QStringLiteral("Teileliste"));
    QCOMPARE(author, QStringLiteral("Werkstatt"));
    // The CR LF of the file has become a single line break in the text field.
    QCOMPARE(description, QStringLiteral("Teile\nmit Menge"));
    QCOMPARE(s.mask->lastReport(), s.report(QStringLiteral("Teileliste.fr3")));
    QCOMPARE(s.reports->frxReport().fileName(), s.report(QStringLiteral("Teileliste.fr3")));

    // Cancel leaves the mask's last report alone.
    s.reports->setPickerRunner([](TfrmOpenReport &dialog) {
        // Clicks the other report first, so that merely looking at "Andere.fr3" and then
        // cancelling is shown not to count as a choice.
        QListWidgetItem *item = dialog.ReportListBox->item(0);
        emit dialog.ReportListBox->itemClicked(item);
        return false;
    });
    s.trigger("dxBarOpenReport");
    QCOMPARE(s.mask->lastReport(), s.report(QStringLiteral("Teileliste.fr3")));
}

void tst_ReportCommands::printNeedsALoadedReport()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    QTemporaryDir out;
    int printers = 0;
    const QString pdf = out.filePath(QStringLiteral("druck.pdf"));
    // Counts how often a printer is asked for and sends the output to a PDF file, so no real
    // printer is needed and the print can be read back.
    s.reports->setPrinterFactory([&] {
        ++printers;
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        return p;
    });
    ScriptedDialogs dialogs;
    // No report loaded (none was the mask's last one): nothing happens.
    s.trigger("Drucken1");
    // Zero shows that the command stopped before it even asked for a printer, and did so without a
    // message.
    QCOMPARE(printers, 0);
    QVERIFY(dialogs.calls().isEmpty());
    s.pick(QStringLiteral("Andere.fr3"));
    s.trigger("Drucken1");
    QCOMPARE(printers, 1);
    QVERIFY2(dialogs.calls().isEmpty(), qPrintable(dialogs.texts().join(QLatin1Char('\n'))));
    QProcess text;
    // Needs the program pdftotext on the machine; the "-" makes it write to standard output. If it
    // cannot be started, the wait below returns false and the test fails there.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(QStringLiteral("A-3 Teil 3 3")), qPrintable(printed));
    QVERIFY(!s.main->context().busy.isBusy());
}

void tst_ReportCommands::rightsRefuseWithTheirText()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    // Picked before the rights are written, so that the refusals below can only concern preview,
    // print and design.
    s.pick(QStringLiteral("Teileliste.fr3"));
    // Right 16 (preview and print) granted, right 15 (design) refused.
    QVERIFY(s.writeRights(QStringLiteral("111111111111110111")));
    int previews = 0, designs = 0;
    s.reports->setPreviewRunner([&](zk::report::Report &) { ++previews; });
    s.reports->setDesignerRunner([&](zk::report::Report &) { ++designs; });
    {
        // The dialogs live in a block of their own, so the second block starts with an empty list
        // of messages.
        ScriptedDialogs dialogs;
        s.trigger("DruckVorschau");
        s.trigger("dxBarFR3");
        QCOMPARE(previews, 1);
        QCOMPARE(designs, 0);
        // A single message for two commands: the permitted preview gave none, the refused design
        // gave this one.
        QCOMPARE(dialogs.texts(), QStringList{NoRight});
        QCOMPARE(dialogs.calls().first().icon, zk::ui::Icon::Warning);
    }
    QVERIFY(s.writeRights(QStringLiteral("000000000000000000")));
    {
        ScriptedDialogs dialogs;
        s.trigger("DruckVorschau");
        s.trigger("Drucken1");
        // The counter runs on from the first block, so 1 means that no further preview was shown.
        QCOMPARE(previews, 1);
        QCOMPARE(dialogs.texts(), (QStringList{NoRight, NoRight}));
    }
    QVERIFY(!s.main->context().busy.isBusy());
}

void tst_ReportCommands::missingReportIsNamedAndCleansUp()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    s.pick(QStringLiteral("Teileliste.fr3"));
    // The report is loaded already, but the preview goes back to its file, so removing the file
    // now makes the command fail halfway.
    QVERIFY(QFile::remove(s.report(QStringLiteral("Teileliste.fr3"))));
    // The fourth record is neither the first nor the last. A command that left the mask at an end
    // of the table after the failure would be noticed by the key.
    QVERIFY(s.mask->nxCachedDataSet()->setCurrentRow(3));
    const auto key = s.mask->nxCachedDataSet()->currentKey();
    int previews = 0;
    s.reports->setPreviewRunner([&](zk::report::Report &) { ++previews; });
    ScriptedDialogs dialogs;
    s.trigger("DruckVorschau");
    QCOMPARE(previews, 0);
    QCOMPARE(dialogs.calls().size(), 1);
    QVERIFY(dialogs.texts().first().contains(s.report(QStringLiteral("Teileliste.fr3"))));
    QVERIFY(!s.main->context().busy.isBusy());
    QCOMPARE(s.mask->nxCachedDataSet()->currentKey(), key);
    // The failure path must also undo the disabling of the controls, or the mask would no longer
    // follow its data set.
    QVERIFY(!s.mask->nxCachedDataSet()->controlsDisabled());
}

void tst_ReportCommands::designKeepsTheFileAsLastReport()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    s.pick(QStringLiteral("Andere.fr3"));
    const QString saved = s.report(QStringLiteral("Neu.fr3"));
    bool busyDuring = false;
    bool variablesSet = false;
    // The variables are looked up while the designer is open, because they must be set before it
    // starts for the user to see them there.
    s.reports->setDesignerRunner([&](zk::report::Report &r) {
        busyDuring = s.main->context().busy.isBusy();
        for (const auto &v : r.variables())
            variablesSet = variablesSet || v.first == QLatin1String("MaskenTitel");
        // What the designer's "Speichern unter" does.
        QVERIFY(zk::report::writeDefinition(r.definition(), saved));
        // This is how the new name gets back: the command takes the file name from the definition
        // once the designer has returned. A failed QVERIFY above leaves only this lambda, not the
        // test, and the name then stays as it was.
        r.definition().fileName = saved;
    });
    s.trigger("dxBarFR3");
    QVERIFY(busyDuring);
    QVERIFY(variablesSet);
    QVERIFY(!s.main->context().busy.isBusy());
    QCOMPARE(s.mask->lastReport(), saved);
    QVERIFY(QFile::exists(saved));
}

void tst_ReportCommands::queriesInReportsRunReadOnly()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    // Writes a report with one query and one memo for its column "n", then picks it again, since
    // the file is rewritten for each statement. The SQL stands in an XML attribute, so quotes in
    // it, such as those around a table name, must be escaped or they would end the attribute.
    const auto withQuery = [&](const QString &sql) {
        writeText(s.report(QStringLiteral("Abfrage.fr3")),
                  QStringLiteral("<TfrxReport><TfrxDataPage Name=\"Data\"><TfrxADOQuery Name=\"Q\" UserName=\"Q\" "
                                 "SQL.Text=\"%1\"/></TfrxDataPage><TfrxReportPage Name=\"P\">"
                                 "<TfrxMasterData Name=\"M\" Height=\"20\" DataSetName=\"Q\"><TfrxMemoView Name=\"Z\" "
                                 "Width=\"300\" Height=\"18\" Text=\"[Q.&#34;n&#34;]\"/></TfrxMasterData>"
                                 "</TfrxReportPage></TfrxReport>")
                      .arg(sql.toHtmlEscaped().replace(QLatin1Char('"'), QLatin1String("&quot;"))));
        s.pick(QStringLiteral("Abfrage.fr3"));
    };
    QStringList shown, notices;
    // Both lists are replaced at each preview, not added to, so the checks below concern the
    // latest run.
    s.reports->setPreviewRunner([&](zk::report::Report &r) {
        shown = memoTexts(r, QStringLiteral("Z"));
        notices = r.notices();
    });
    // PostgreSQL folds unquoted names to lower case and would not find "Teile"; the dialect quotes
    // the name for the engine in use. The alias n is lower case already and needs no quotes.
    const QString teile = s.c->dialect().quoteName(QStringLiteral("Teile"));
    withQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(teile));
    s.trigger("DruckVorschau");
    QCOMPARE(shown, QStringList{QStringLiteral("5")});

    // A second statement, or a write, never runs; the preview names the query.
    withQuery(QStringLiteral("SELECT 1 AS n; DELETE FROM %1").arg(teile));
    s.trigger("DruckVorschau");
    // The list held "5" from the run before, so its being empty shows that the preview did open
    // and that the band had no rows.
    QVERIFY(shown.isEmpty());
    QCOMPARE(notices.filter(QStringLiteral("Abfrage \"Q\"")).size(), 1);
    withQuery(QStringLiteral("DELETE FROM %1").arg(teile));
    s.trigger("DruckVorschau");
    QCOMPARE(notices.filter(QStringLiteral("Abfrage \"Q\"")).size(), 1);
    // Asked over the scene's own connection: the five parts are still there, so neither DELETE
    // took effect.
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(teile)).toInt(), 5);
}

// The mask's linked table "Positionen" is the report's data set
// "DB_Positionen": as the detail of the parts band it lists each part's own
// lines, outside the bands the lines of the mask's record, and the mask's
// detail grid is left on its record.
void tst_ReportCommands::linkedTablesAreDataSets()
{
    QFETCH(QString, engine);
    // The added section gives the mask a browser on "Positionen", and the function below creates
    // that table and its settings before the mask is built.
    Scene s(engine, QStringLiteral("[DBBrowser_1]\nDataBase=Positionen\nLeft=0\nTop=400\nWidth=500\nHeight=100\n"),
            [](zk::db::Connection &c, const MaskFolders &folders) {
                writeText(folders.databaseFolder + QStringLiteral("Positionen.ini"),
                          QStringLiteral("[DB]\nIndex=Artikelnummer\nSorted=Pos\n"));
                const zk::db::Dialect &d = c.dialect();
                if (!c.createTable(QStringLiteral("Positionen"), {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                                                 col("Pos", "INTEGER"), col("Menge", "INTEGER")}))
                    return false;
                // The key column is left out because the engine numbers it; the names are quoted
                // by the dialect, the values are bound.
                const QString insert = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                                           .arg(d.quoteName(QStringLiteral("Positionen")), d.quoteName(QStringLiteral("Artikelnummer")),
                                                d.quoteName(QStringLiteral("Pos")), d.quoteName(QStringLiteral("Menge")));
                // The lines of A-1 are inserted with 20 before 10, so the order 10, 20 in the
                // report can only come from the sorting by "Pos". A-3 and A-4 get no lines and
                // must still appear as parts.
                for (const QVariantList &row : QList<QVariantList>{{"A-1", 20, 2}, {"A-1", 10, 3}, {"A-2", 10, 7}, {"A-5", 30, 9}}) {
                    if (!c.exec(insert, row).ok)
                        return false;
                }
                return true;
            });
    QVERIFY(s.ok());
    QCOMPARE(s.mask->reportDataSources(), QStringList{QStringLiteral("DB_Positionen")});
    // Moves the mask from its last record to A-2, whose quantity 7 occurs in no other line, so the
    // title memo shows which record it was taken from. The key is looked up by part number, since
    // locate() takes the key and not the number.
    s.mask->nxCachedDataSet()->locate(dbValue(*s.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'A-2'")
                                                   .arg(s.c->dialect().quoteName(QStringLiteral("ZKID")),
                                                        s.c->dialect().quoteName(QStringLiteral("Teile")),
                                                        s.c->dialect().quoteName(QStringLiteral("Artikelnummer"))))
                                           .toLongLong());
    // The memos of the title, parts and detail bands are all called "Z", so one call of memoTexts
    // returns them mixed as printed.
    writeText(s.report(QStringLiteral("Positionen.fr3")),
              QStringLiteral("<TfrxReport><TfrxReportPage Name=\"P\">"
                             "<TfrxReportTitle Name=\"T\" Height=\"20\" Top=\"0\"><TfrxMemoView Name=\"Z\" Width=\"300\" "
                             "Height=\"18\" Text=\"Maske [DB_Positionen.&#34;Menge&#34;]\"/></TfrxReportTitle>"
                             "<TfrxMasterData Name=\"M\" Height=\"20\" Top=\"30\" DataSetName=\"DB\"><TfrxMemoView Name=\"Z\" "
                             "Width=\"300\" Height=\"18\" Text=\"[DB.&#34;Artikelnummer&#34;]\"/></TfrxMasterData>"
                             "<TfrxDetailData Name=\"D\" Height=\"20\" Top=\"60\" DataSetName=\"DB_Positionen\">"
                             "<TfrxMemoView Name=\"Z\" Left=\"20\" Width=\"300\" Height=\"18\" "
                             "Text=\"[DB_Positionen.&#34;Pos&#34;]: [DB_Positionen.&#34;Menge&#34;]\"/></TfrxDetailData>"
                             "</TfrxReportPage></TfrxReport>"));
    s.pick(QStringLiteral("Positionen.fr3"));
    QStringList shown, notices;
    s.reports->setPreviewRunner([&](zk::report::Report &r) {
        shown = memoTexts(r, QStringLiteral("Z"));
        notices = r.notices();
    });
    s.trigger("DruckVorschau");
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join(QLatin1Char('\n'))));
    // The title comes first with A-2's quantity, then each part is followed by its own lines as
    // "Pos: Menge": two for A-1, one for A-2, none for A-3 and A-4, one for A-5.
    QCOMPARE(shown, (QStringList{QStringLiteral("Maske 7"), QStringLiteral("A-1"), QStringLiteral("10: 3"),
                                 QStringLiteral("20: 2"), QStringLiteral("A-2"), QStringLiteral("10: 7"),
                                 QStringLiteral("A-3"), QStringLiteral("A-4"), QStringLiteral("A-5"),
                                 QStringLiteral("30: 9")}));
    auto *grid = qobject_cast<QTableView *>(s.mask->FindComponent(QStringLiteral("DBGrid_Positionen1")));
    QVERIFY(grid);
    // A-2 has the single line with Pos 10, so the grid holds one row again after the report has
    // run through the lines of the other parts.
    QCOMPARE(grid->model()->rowCount(), 1);
}

// Supplies main() with an application object, which the widgets need. The include after it brings
// in the code moc generates for a Q_OBJECT class defined in a source file.
QTEST_MAIN(tst_ReportCommands)
#include "tst_reportcommands.moc"
