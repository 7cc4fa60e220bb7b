// The grid exports of the main window (text, HTML, XLS, XLSX, XML) and the
// field-wise Excel export of marked records, on a mask over SQLite and
// PostgreSQL. XLS is read back with xlrd, XLSX with Python's zip and XML
// readers, the rest as text.

#include "core/context/AppContext.h"
#include "core/mainwindow/Morrin.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "records/export/ExcelExport.h"
#include "records/export/ExportExcelDlg.h"
#include "records/export/MorrinExports.h"
#include "records/profiles/ProfileDlg.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <platform/text/Encoding.h>

#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QXmlStreamReader>

using namespace zk::test;
using namespace zk::records;

namespace {

// Debian's own Python, which has xlrd (an interpreter found first on PATH may not).
const QString python = QStringLiteral("/usr/bin/python3");

// The cells of the first sheet as rows of texts: XLS through xlrd, XLSX
// through its sheet XML (inline and shared strings).
QJsonArray readSheet(const QString &file)
{
    // The script prints the rows as one JSON array. In XLS a numeric cell comes out as a Python
    // float, so 4 reads "4.0", and a bold cell gets a trailing "*"; the fonts are only there
    // because the book is opened with formatting_info. In XLSX rows and cells go to the place
    // their reference names, with gaps filled by empty ones: column "AB" is 1*26 + 2 = 28.
    const QString script = QStringLiteral(
        "import json, re, sys, zipfile\n"
        "import xml.etree.ElementTree as ET\n"
        "f = sys.argv[1]\n"
        "rows = []\n"
        "if f.endswith('.xls'):\n"
        "    import xlrd\n"
        "    b = xlrd.open_workbook(f, formatting_info=True)\n"
        "    s = b.sheet_by_index(0)\n"
        "    for r in range(s.nrows):\n"
        "        rows.append([(repr(c.value) if c.ctype == 2 else c.value) + ('*' if b.font_list[b.xf_list[c.xf_index].font_index].bold else '') for c in s.row(r)])\n"
        "else:\n"
        "    z = zipfile.ZipFile(f)\n"
        "    ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}\n"
        "    shared = []\n"
        "    if 'xl/sharedStrings.xml' in z.namelist():\n"
        "        for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):\n"
        "            shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))\n"
        "    sheet = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))\n"
        "    for row in sheet.iter('{%s}row' % ns['m']):\n"
        "        r = int(row.get('r')) - 1\n"
        "        while len(rows) <= r: rows.append([])\n"
        "        for c in row.findall('m:c', ns):\n"
        "            col = 0\n"
        "            for ch in re.match('[A-Z]+', c.get('r')).group(0): col = col * 26 + ord(ch) - 64\n"
        "            t = c.get('t')\n"
        "            if t == 'inlineStr': v = ''.join(x.text or '' for x in c.iter('{%s}t' % ns['m']))\n"
        "            elif t == 's': v = shared[int(c.find('m:v', ns).text)]\n"
        "            else: v = c.find('m:v', ns).text if c.find('m:v', ns) is not None else ''\n"
        "            while len(rows[r]) < col: rows[r].append('')\n"
        "            rows[r][col - 1] = v\n"
        "print(json.dumps(rows))\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, file});
    // waitForFinished() is false after 30 seconds and also when the interpreter does not start.
    // Either way, as with a script error, the result is an empty array, so the callers' size
    // checks fail, with Python's error output in the log if there was any.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// The texts of one sheet row, counted from 0, so with a header row part n is at index n. An index
// past the end gives an empty list.
QStringList row(const QJsonArray &rows, int r)
{
    QStringList out;
    for (const auto &v : rows.at(r).toArray())
        out.append(v.toString());
    return out;
}

// A main window with the masks and the exports, on "Teile" with five parts.
struct Scene
{
    // Each early return leaves the window and the mask null, and ok() then reports false. A test
    // therefore checks ok() before it uses grid(), column() or trigger(), which do not check for
    // null.
    explicit Scene(const QString &engine) : db(engine)
    {
        if (!db.isValid())
            return;
        c = db.connect();
        if (!c || !createParts(*c, 5))
            return;
        // Written before the mask opens the table, so that the settings are in place when it does.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        main = new TMorrin;
        masks = std::make_unique<MorrinMasks>(*main);
        // The masks get their connection and folders here, which has to come before buildMask()
        // below.
        plugMasks(*masks, c.get(), folders.databaseFolder, folders.userFolder);
        exports = std::make_unique<MorrinExports>(*main, *masks);
        // Stands in for the save dialog: it records the title and the proposed name and answers
        // with target. An empty target plays the user who cancels, and that is also its value at
        // the start.
        exports->setSaveFileChooser([this](const QString &title, const QString &proposed) {
            titles.append(title);
            proposals.append(proposed);
            return target;
        });
        // Exported files are only noted in opened, so no program is started for them during the
        // test.
        exports->setOpener([this](const QString &file) { opened.append(file); });
        mask = masks->buildMask(writePartsMask(folders.maskFolder), QString());
        if (mask)
            allParts = mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString());
    }
    ~Scene()
    {
        // The exports hold references to the window and the masks, so they go first.
        exports.reset();
        if (main)
            main->close();
        // close() may leave a deletion waiting in the event queue; it is carried out here. The
        // QPointer is null if the window is gone by then, and deleting null does nothing, so the
        // window is deleted exactly once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete main.data();
    }
    // True only if the table opened and all five parts are loaded; the row numbers used in the
    // tests rely on that.
    bool ok() const { return allParts && mask && mask->nxCachedDataSet()->recordCount() == 5; }
    void trigger(const char *name) { main->action(QLatin1String(name))->trigger(); }
    QTableView *grid() const { return mask->recordGrid(); }
    // The field's place in the data set is also used as its column in the grid's model.
    int column(const QString &field) const { return mask->nxCachedDataSet()->records().fieldIndex(field); }
    // The rows are selected one by one in the order given, and the field-wise export follows that
    // order. The Rows flag extends each selection to the full width, because selectedRows()
    // reports only rows that are selected in every column.
    void mark(const QList<int> &rows)
    {
        grid()->clearSelection();
        for (int r : rows)
            grid()->selectionModel()->select(grid()->model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Members are built from the top down and destroyed from the bottom up. The test home and the
    // folders therefore exist before the database is opened, and the connection is closed before
    // the database object goes.
    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    QPointer<TMorrin> main;
    std::unique_ptr<MorrinMasks> masks;
    std::unique_ptr<MorrinExports> exports;
    QPointer<TfrmMaske> mask;
    bool allParts = false;
    QString target;
    QStringList titles, proposals, opened;
};

// The column has to be added before the first row; QFETCH finds it by the name "engine".
void engines()
{
    QTest::addColumn<QString>("engine");
    engineRows([](const QString &e) { QTest::newRow(qPrintable(e)) << e; });
}

} // namespace

// The tests with a _data slot run once per engine. The last one calls the XLSX writer directly and
// needs neither a database nor a window.
class tst_RecordExports : public QObject
{
    Q_OBJECT
private slots:
    void gridExportsReadBack_data() { engines(); }
    void gridExportsReadBack();
    void cancelWritesNothing_data() { engines(); }
    void cancelWritesNothing();
    void excelExportOfMarkedRowsInFieldOrder_data() { engines(); }
    void excelExportOfMarkedRowsInFieldOrder();
    void excelExportCurrentRecordWithoutHeader_data() { engines(); }
    void excelExportCurrentRecordWithoutHeader();
    void excelSettingsAndButtons_data() { engines(); }
    void excelSettingsAndButtons();
    void excelFieldProfiles_data() { engines(); }
    void excelFieldProfiles();
    void abortedExportKeepsWhatWasWritten();
};

void tst_RecordExports::gridExportsReadBack()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    QTemporaryDir out;
    // A hidden column stays out of every export.
    s.grid()->setColumnHidden(s.column(QStringLiteral("Zeichnungsnummer")), true);
    // Headers are read from the grid's model, since the engine decides how a field name is
    // spelled.
    const QString benennung = s.grid()->model()->headerData(s.column(QStringLiteral("Benennung")), Qt::Horizontal).toString();
    const QString menge = s.grid()->model()->headerData(s.column(QStringLiteral("Menge")), Qt::Horizontal).toString();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    // One line per grid export: the action, the title of its save dialog, the proposed file name,
    // and whether the finished file is opened. XML is the one that is not.
    struct Case
    {
        const char *action, *title, *file;
        bool opened;
    };
    const Case cases[] = {
        {"alsTextspeichern1", "Ausgewählte Datensätze als Textdatei speichern", "Teile.txt", true},
        {"alsHTMLspeichern1", "Ausgewählte Datensätze als HTML Datei speichern", "Teile.html", true},
        {"alsXLSSpeichern", "Ausgewählte Datensätze als XLS Datei speichern", "Teile.xls", true},
        {"alsXlsXSpeichern", "Ausgewählte Datensätze als XLSX Datei speichern", "Teile.xlsx", true},
        {"alsXMLSpeichern", "Ausgewählte Datensätze als XML Datei speichern", "Teile.xml", false},
    };
    s.mark({1}); // marks do not limit the grid exports
    for (const Case &c : cases) {
        // The file goes to the temporary folder, while the name proposed in the dialog is checked
        // further down against the documents folder.
        s.target = out.filePath(QLatin1String(c.file));
        s.opened.clear();
        ScriptedDialogs dialogs;
        s.trigger(c.action);
        // A successful export brings up no dialog at all. The ScriptedDialogs object is new in
        // each round, so it holds the calls of this export alone.
        QVERIFY2(dialogs.calls().isEmpty(), qPrintable(dialogs.texts().join(QLatin1Char('\n'))));
        QCOMPARE(s.titles.last(), QString::fromUtf8(c.title));
        QCOMPARE(s.proposals.last(), QDir(docs).filePath(QLatin1String(c.file)));
        QVERIFY2(QFile::exists(s.target), c.file);
        // The list was emptied before the trigger, so it shows exactly one opening, or none for
        // XML.
        QCOMPARE(s.opened, c.opened ? QStringList{s.target} : QStringList{});
    }

    QFile txt(out.filePath(QStringLiteral("Teile.txt")));
    QVERIFY(txt.open(QIODevice::ReadOnly));
    // The text file is Windows-1252 with CRLF line ends and tabs between the cells.
    const QStringList lines = zk::text::decodeWindows1252(txt.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One header line and five parts, although only one row is marked.
    QCOMPARE(lines.size(), 6);
    const QStringList header = lines.first().split(QLatin1Char('\t'));
    QVERIFY(header.contains(benennung));
    QVERIFY(!lines.first().contains(QStringLiteral("Zeichnungsnummer")));
    QCOMPARE(lines.at(3).split(QLatin1Char('\t')).at(header.indexOf(benennung)), QStringLiteral("Teil 3"));

    QFile html(out.filePath(QStringLiteral("Teile.html")));
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    // Five parts and the header row.
    QCOMPARE(page.count(QStringLiteral("<tr>")), 6);
    QVERIFY(page.contains(QStringLiteral("<th>%1</th>").arg(benennung.toHtmlEscaped())));
    QVERIFY(page.contains(QStringLiteral("<td>Teil 5</td>")));

    for (const char *file : {"Teile.xls", "Teile.xlsx"}) {
        const QJsonArray rows = readSheet(out.filePath(QLatin1String(file)));
        QCOMPARE(rows.size(), 6);
        const QStringList head = row(rows, 0);
        const bool xls = QByteArray(file).endsWith(".xls");
        // In XLS the caption is looked up with the "*" that readSheet() adds to bold cells, so
        // finding it proves a bold header. The plain "Teil 2" below shows in turn that the data
        // cells are not bold.
        const int b = int(head.indexOf(xls ? benennung + QLatin1Char('*') : benennung));
        const int m = int(head.indexOf(xls ? menge + QLatin1Char('*') : menge));
        QVERIFY2(b >= 0 && m >= 0, qPrintable(head.join(QLatin1Char('|'))));
        QCOMPARE(row(rows, 2).at(b), QStringLiteral("Teil 2"));
        // Numbers stay numbers.
        QCOMPARE(row(rows, 4).at(m), xls ? QStringLiteral("4.0") : QStringLiteral("4"));
    }

    QFile xml(out.filePath(QStringLiteral("Teile.xml")));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&xml);
    // Elements are matched by local name, so a namespace prefix does not matter. readElementText()
    // moves the reader to the end tag; a child element inside Data would raise an error, which
    // hasError() reports after the loop.
    int rows = 0;
    QStringList data;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Row"))
            ++rows;
        if (reader.isStartElement() && reader.name() == QLatin1String("Data"))
            data.append(reader.readElementText());
    }
    QVERIFY(!reader.hasError());
    // The header counts as a row here too: 1 + 5.
    QCOMPARE(rows, 6);
    QVERIFY(data.contains(QStringLiteral("Teil 4")));
}

void tst_RecordExports::cancelWritesNothing()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    QTemporaryDir out;
    const QString existing = out.filePath(QStringLiteral("Teile.xls"));
    // A file of the proposed name already exists with known content, so a write despite the
    // cancelled dialog would show.
    writeText(existing, QStringLiteral("alt"));
    s.target.clear(); // the user cancels the save dialog
    s.trigger("alsXLSSpeichern");
    QCOMPARE(readText(existing), QStringLiteral("alt"));
    QVERIFY(s.opened.isEmpty());

    // A folder that is not there: the error names the file, nothing opens.
    s.target = out.filePath(QStringLiteral("fehlt/Teile.xlsx"));
    ScriptedDialogs dialogs;
    s.trigger("alsXlsXSpeichern");
    // Exactly one message for the failed write; the missing folder is not created silently to make
    // the export succeed.
    QCOMPARE(dialogs.calls().size(), 1);
    QVERIFY(dialogs.texts().first().contains(s.target));
    QVERIFY(s.opened.isEmpty());
}

void tst_RecordExports::excelExportOfMarkedRowsInFieldOrder()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("auswahl.xlsx"));
    // Marked out of grid order on purpose: A-4, then A-1, then A-2. The exported rows have to come
    // in this order.
    s.mark({3, 0, 1});
    QString count;
    bool busyDuring = false;
    s.exports->setExcelDialogRunner([&](TfrmExportExcel &d) {
        count = d.dxBarAnzahl->text();
        // The fields are also in an order of their own, unlike that of the table, and the columns
        // of the sheet have to follow it.
        d.setExportFields({QStringLiteral("Menge"), QStringLiteral("Artikelnummer"), QStringLiteral("Benennung")});
        // Button 1 puts the field names in the header row, button 0 leaves them out.
        d.rgExportHeader[1]->setChecked(true);
        d.ExportFilename->setText(file);
        QObject::connect(s.main, &QObject::objectNameChanged, [] {});
        busyDuring = false;
        d.OkBtn->click();
    });
    s.trigger("DatensatzinExcel");
    QCOMPARE(count, QStringLiteral("3 Datensätze markiert"));
    const QJsonArray rows = readSheet(file);
    // One header row and the three marked parts; A-3 and A-5 are absent.
    QCOMPARE(rows.size(), 4);
    // Field names as the engine gives them (folded to lower case on the server).
    QCOMPARE(row(rows, 0).join(QLatin1Char('|')).toLower(), QStringLiteral("menge|artikelnummer|benennung"));
    // The first data row is the part marked first, with Menge in front as the field list demands.
    QCOMPARE(row(rows, 1), (QStringList{QStringLiteral("4"), QStringLiteral("A-4"), QStringLiteral("Teil 4")}));
    QCOMPARE(row(rows, 2), (QStringList{QStringLiteral("1"), QStringLiteral("A-1"), QStringLiteral("Teil 1")}));
    QCOMPARE(row(rows, 3), (QStringList{QStringLiteral("2"), QStringLiteral("A-2"), QStringLiteral("Teil 2")}));
    QCOMPARE(s.opened, QStringList{file});
    // Afterwards no row of the grid is marked, and nothing is busy.
    QVERIFY(s.grid()->selectionModel()->selectedRows().isEmpty());
    QVERIFY(!s.main->context().busy.isBusy());
    Q_UNUSED(busyDuring)
}

void tst_RecordExports::excelExportCurrentRecordWithoutHeader()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("eins.xlsx"));
    // Row 2 is the third part. With no row marked, the export falls back to this current record,
    // and the count text speaks of one record.
    QVERIFY(s.mask->nxCachedDataSet()->setCurrentRow(2));
    s.grid()->clearSelection();
    QString count;
    s.exports->setExcelDialogRunner([&](TfrmExportExcel &d) {
        count = d.dxBarAnzahl->text();
        d.setExportFields({QStringLiteral("Benennung")});
        d.rgExportHeader[0]->setChecked(true);
        d.ExportFilename->setText(file);
        d.OkBtn->click();
    });
    s.trigger("DatensatzinExcel");
    QCOMPARE(count, QStringLiteral("1 Datensatz markiert"));
    const QJsonArray rows = readSheet(file);
    // Two rows and not one: without a header the first row stays empty and the data still begins
    // in the second.
    QCOMPARE(rows.size(), 2);
    QVERIFY(row(rows, 0).join(QString()).isEmpty());
    QCOMPARE(row(rows, 1), QStringList{QStringLiteral("Teil 3")});
}

void tst_RecordExports::excelSettingsAndButtons()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    // The test reads the settings from the profile file of the user "tester", to see what the
    // dialog stored and not just what it shows.
    const QString ini = excelProfileFile(s.folders.userFolder, QStringLiteral("tester"));
    bool fileNamed = false;
    // A failing QVERIFY inside this lambda leaves the lambda only, and the test goes on after the
    // trigger. fileNamed is therefore checked outside as well, which also proves that the dialog
    // was run.
    s.exports->setExcelDialogRunner([&](TfrmExportExcel &d) {
        // Nothing stored yet: the defaults.
        QVERIFY(d.exportFields().isEmpty());
        QVERIFY(d.rgExportHeader[1]->isChecked());
        QVERIFY(d.ZellenBreite->isChecked());
        fileNamed = d.ExportFilename->text().endsWith(QStringLiteral("/Teile.xlsx"));
        // With no field chosen there is nothing to export or to save, so both buttons are off.
        QVERIFY(!d.OkBtn->isEnabled());
        QVERIFY(!d.SaveBtn->isEnabled());
        // ">" adds the current field once; ">>" adds the rest.
        d.FieldGrid->setCurrentCell(s.column(QStringLiteral("Menge")), 0);
        d.IncBtn->click();
        d.IncBtn->click();
        // The name comes from the grid as the engine spells it, so it is compared in lower case.
        // One entry after two clicks shows that a field is not added twice.
        QCOMPARE(d.exportFields().join(QLatin1Char('|')).toLower(), QStringLiteral("menge"));
        d.IncAllBtn->click();
        // Menge was in the list already. The total equals the number of fields, so ">>" added just
        // the missing ones.
        QCOMPARE(d.exportFields().size(), s.mask->nxCachedDataSet()->records().fieldCount());
        QCOMPARE(d.exportFields().count(d.exportFields().first()), 1);
        // The remove button may be enabled only while an entry is selected.
        QVERIFY(!d.ExclBtn->isEnabled() || !d.DstList->selectedItems().isEmpty());
        // Ctrl+Up moves the focused entry; Del removes the marked ones.
        d.DstList->setCurrentRow(2);
        QTest::keyClick(d.DstList, Qt::Key_Up, Qt::ControlModifier);
        // The entry moved from place 2 to place 1 and the current row went with it, so the key can
        // be pressed again for the same entry.
        QCOMPARE(d.DstList->currentRow(), 1);
        d.ExclAllBtn->click();
        QVERIFY(!d.OkBtn->isEnabled());
        d.setExportFields({QStringLiteral("Benennung"), QStringLiteral("ZKID")});
        // Row 1 is ZKID; after the Del key Benennung alone is left.
        d.DstList->setCurrentRow(1);
        QTest::keyClick(d.DstList, Qt::Key_Delete);
        QCOMPARE(d.exportFields(), QStringList{QStringLiteral("Benennung")});
        d.rgExportHeader[2]->setChecked(true);
        d.ZellenBreite->setChecked(false);
        d.ExportFilename->setText(s.folders.dir.filePath(QStringLiteral("ablage/Teile.xlsx")));
        // Saved with the button and then closed by reject(): the settings are stored without OK
        // and without an export.
        d.SaveBtn->click();
        d.reject();
    });
    s.trigger("DatensatzinExcel");
    QVERIFY(fileNamed);
    const QString saved = readText(ini);
    // The section is named after the table. The field list ends each name with a semicolon,
    // EXCELFExport holds the index of the checked header button, and EXCELZBreite is 0 for the
    // cleared check box.
    QVERIFY2(saved.contains(QStringLiteral("[Teile_EXPORT]")), qPrintable(saved));
    QVERIFY(saved.contains(QStringLiteral("EXCEL=Benennung;")));
    QVERIFY(saved.contains(QStringLiteral("EXCELFExport=2")));
    QVERIFY(saved.contains(QStringLiteral("EXCELZBreite=0")));
    // The next dialog starts from what was saved.
    s.exports->setExcelDialogRunner([&](TfrmExportExcel &d) {
        // Each value differs from the defaults checked at the start, so it can only have come from
        // the stored settings.
        QCOMPARE(d.exportFields(), QStringList{QStringLiteral("Benennung")});
        QVERIFY(d.rgExportHeader[2]->isChecked());
        QVERIFY(!d.ZellenBreite->isChecked());
        QCOMPARE(d.ExportFilename->text(), s.folders.dir.filePath(QStringLiteral("ablage/Teile.xlsx")));
        d.reject();
    });
    s.trigger("DatensatzinExcel");
}

void tst_RecordExports::excelFieldProfiles()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    // Saved under a name from one dialog, loaded into the next one.
    s.exports->setProfileDialogRunner([](zk::profiles::TfrmProfile &p) {
        p.show();
        p.edProfil->setText(QStringLiteral("Kurzliste"));
        // Saving under a name writes the profile at once. Both dialogs are then rejected, and the
        // profile has to survive that.
        QVERIFY(p.SaveBtnClick());
        p.reject();
    });
    s.exports->setExcelDialogRunner([](TfrmExportExcel &d) {
        QVERIFY(d.dxProfile->isEnabled());
        d.setExportFields({QStringLiteral("Benennung"), QStringLiteral("Menge")});
        // Opens the profile dialog from inside the Excel dialog, so the profile runner set above
        // runs while this one is still at work.
        d.dxProfile->click();
        d.reject();
    });
    s.trigger("DatensatzinExcel");
    const QString file = excelProfileFile(s.folders.userFolder, QStringLiteral("tester"));
    // The named profile is in the same file as the dialog's own settings, under the table name and
    // the name typed in.
    QVERIFY2(readText(file).contains(QStringLiteral("Teile_MT-Kurzliste")), qPrintable(readText(file)));

    s.exports->setProfileDialogRunner([](zk::profiles::TfrmProfile &p) {
        p.show();
        // One entry only: the profile list shows what was saved for this table and nothing else
        // from the file.
        QCOMPARE(p.ProfileBox->count(), 1);
        p.ProfileBox->setCurrentRow(0);
        p.ProfileBoxClick();
        p.LoadBtnClick();
    });
    QStringList loaded;
    bool okEnabled = false;
    s.exports->setExcelDialogRunner([&](TfrmExportExcel &d) {
        // The field list is emptied first, so whatever it holds after the click comes from the
        // profile.
        d.ExclAllBtn->click();
        d.dxProfile->click();
        loaded = d.exportFields();
        okEnabled = d.OkBtn->isEnabled();
        d.reject();
    });
    s.trigger("DatensatzinExcel");
    QCOMPARE(loaded, (QStringList{QStringLiteral("Benennung"), QStringLiteral("Menge")}));
    // OK was off with the empty list; loading a profile has to switch it on just as adding fields
    // does.
    QVERIFY(okEnabled);
}

void tst_RecordExports::abortedExportKeepsWhatWasWritten()
{
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("teil.xlsx"));
    // Each field has a number, a name and a description; the header mode used below takes the
    // description.
    const QList<ExcelField> fields = {{1, QStringLiteral("Nr"), QStringLiteral("Nummer")},
                                      {2, QStringLiteral("Name"), QStringLiteral("Benennung")}};
    ExcelRows rows;
    rows.count = 10;
    // The rows are fetched through a function by index, from 0. Row 1 has no number, to see what
    // an invalid value leaves in the sheet.
    rows.values = [](int r) {
        if (r == 1)
            return QVariantList{QVariant(), QStringLiteral("ohne Nummer")};
        return QVariantList{QString::number(r), QStringLiteral("Teil %1").arg(r)};
    };
    QString error;
    // The callback is true for rows 0 to 2 and false from 3 on, which stops the export. That is no
    // failure: the call returns true and the file is finished with what it has.
    QVERIFY(writeExcelExport(file, fields, ExcelHeader::Description, true, rows,
                             [](int row, int) { return row < 3; }, &error));
    const QJsonArray sheet = readSheet(file);
    // The header and rows 0 to 2 of the ten, so a stopped export is still a readable workbook.
    QCOMPARE(sheet.size(), 4);
    QCOMPARE(row(sheet, 0), (QStringList{QStringLiteral("Nummer"), QStringLiteral("Benennung")}));
    // An empty value leaves its cell empty; every value is a text.
    QCOMPARE(row(sheet, 2), (QStringList{QString(), QStringLiteral("ohne Nummer")}));
    // Sheet row 3 is data row 2, as the header takes row 0. It is the last row before the stop.
    QCOMPARE(row(sheet, 3), (QStringList{QStringLiteral("2"), QStringLiteral("Teil 2")}));
    QVERIFY(!writeExcelExport(out.filePath(QStringLiteral("fehlt/x.xlsx")), fields, ExcelHeader::None, false, rows, {},
                              &error));
    // For a file that cannot be created the call returns false and the error names the path, the
    // text a user gets to see.
    QVERIFY(error.contains(QStringLiteral("fehlt/x.xlsx")));
}

QTEST_MAIN(tst_RecordExports)
#include "tst_recordexports.moc"
