// The export filters of a report and the workbook writers, each file read
// back the way another program reads it: xlrd for XLS, the zip parts of XLSX
// and DOCX, the text of HTML, CSV, RTF and DBF.

#include "reporttestdata.h"

#include <platform/report/Report.h>
#include <platform/report/XlsWriter.h>
#include <platform/report/XlsxWriter.h>
#include <platform/text/Encoding.h>


#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::report;

namespace {

// Debian's own Python, which has xlrd (an interpreter found first on PATH may not).
const QString python = QStringLiteral("/usr/bin/python3");

// Cells of the first sheet as xlrd reads them: rows of texts (numbers as
// Python prints them), and whether a cell is bold under "bold".
QJsonObject readXls(const QString &file)
{
    // xlrd fills the font, cell format and column width tables only when formatting_info is true.
    // With -c, Python puts the first extra argument in sys.argv[1]. Values pass through str, so a
    // number cell 2.5 arrives as "2.5" and a whole number 2 as "2.0". JSON keys are texts, hence
    // str(k) for the column index.
    const QString script = QStringLiteral(
        "import json, sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
        "s = b.sheet_by_index(0)\n"
        "rows = [[str(c.value) for c in s.row(r)] for r in range(s.nrows)]\n"
        "bold = [[bool(b.font_list[b.xf_list[c.xf_index].font_index].bold) for c in s.row(r)] for r in range(s.nrows)]\n"
        "widths = {str(k): v.width for k, v in s.colinfo_map.items()}\n"
        "print(json.dumps({'rows': rows, 'bold': bold, 'name': s.name, 'widths': widths}))\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, file});
    // A timeout and an interpreter that does not start both count as failure here. Standard error
    // may then be empty, so callers ask whether the key "error" is present, not whether its text
    // is filled.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QJsonObject{{QStringLiteral("error"), QString::fromUtf8(p.readAllStandardError())}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// One part of a ZIP package, as Python's zipfile reads it (which checks the CRC).
QByteArray zipPart(const QString &file, const QString &part)
{
    QProcess p;
    // testzip returns the name of the first damaged part or None, so the assert turns a bad CRC
    // into a non-zero exit code. A part that is not in the package raises an exception and ends
    // the same way.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1])\n"
                                    "assert z.testzip() is None\n"
                                    "sys.stdout.buffer.write(z.read(sys.argv[2]))\n"),
                     file, part});
    // An empty array stands for every failure, so a caller must check for expected content or for
    // non-emptiness to notice one.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Returns the report it was given, so a test can chain exportTo to the call. The data set goes in
// by address; the tests declare it before the report, so it is destroyed after it.
Report &loaded(Report &report, DataSet &data)
{
    QString error;
    // qFatal ends the whole test program. The check macros of Qt Test return without a value,
    // which a function returning a reference cannot do. ZALKOR_TEST_DATA has to be a string
    // literal, since it is joined with the file name at compile time.
    if (!report.load(QStringLiteral(ZALKOR_TEST_DATA "/all-bands.fr3"), &error))
        qFatal("%s", qPrintable(error));
    report.setDataSet(QStringLiteral("DB"), &data);
    return report;
}

} // namespace

// Qt Test runs each private slot as a test, except formatNames_data, which supplies the rows for
// formatNames through its name. The tests share no members, and those that write files each use
// their own temporary folder, so they can run alone or in any order.
class tst_ReportExport : public QObject
{
    Q_OBJECT
private slots:
    void formatNames_data();
    void formatNames();
    void xlsReadBack();
    void xlsxReadBack();
    void docxReadBack();
    void htmlEscapesAndHoldsAllTexts();
    void csvRtfXmlDbf();
    void picturePages();
    void unwritableTargetIsNamedAndLeavesNothing();
    void progressCancelsTheExport();
    void xlsWriterCellsAndLimits();
};

void tst_ReportExport::formatNames_data()
{
    // Column names and types must agree with the QFETCH calls in formatNames. The format travels
    // as int so that -1 can mean "no such format".
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::newRow("pdf lower case") << "pdf" << int(ExportFormat::Pdf);
    QTest::newRow("XLSX") << "XLSX" << int(ExportFormat::Xlsx);
    QTest::newRow("Docx mixed") << "Docx" << int(ExportFormat::Docx);
    // The blanks are deliberate: surrounding space must be ignored, as upper and lower case are in
    // the rows above.
    QTest::newRow("HTML") << " HTML " << int(ExportFormat::Html);
    QTest::newRow("unknown") << "PPT" << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_ReportExport::formatNames()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    const auto f = exportFormatByName(name);
    // An unknown name gives an empty result, which is mapped to -1 before the comparison, so f is
    // never dereferenced when empty.
    QCOMPARE(f ? int(*f) : -1, format);
}

void tst_ReportExport::xlsReadBack()
{
    QTemporaryDir dir;
    TableDataSet data = zk::test::partsList(dir);
    Report report;
    const QString file = dir.filePath(QStringLiteral("teile.xls"));
    QString error;
    QCOMPARE(loaded(report, data).exportTo(ExportFormat::Xls, file, &error), Outcome::Done);
    const QJsonObject book = readXls(file);
    QVERIFY2(!book.contains(QStringLiteral("error")), qPrintable(book.value(QStringLiteral("error")).toString()));
    QStringList cells;
    bool titleBold = false;
    const QJsonArray rows = book.value(QStringLiteral("rows")).toArray();
    const QJsonArray bold = book.value(QStringLiteral("bold")).toArray();
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray row = rows.at(r).toArray();
        for (int c = 0; c < row.size(); ++c) {
            // Empty cells are skipped, so the list holds the texts row by row, left to right, and
            // the test does not depend on the exact columns the layout produces.
            if (row.at(c).toString().isEmpty())
                continue;
            cells.append(row.at(c).toString());
            if (row.at(c).toString() == QStringLiteral("Stückliste Teile"))
                titleBold = bold.at(r).toArray().at(c).toBool();
        }
    }
    // Also fails when the title is missing from the sheet, because the flag then keeps its
    // starting value.
    QVERIFY(titleBold);
    // "2,00" with a decimal comma shows that the cell holds the text as formatted by the report; a
    // number cell would come back from Python with a point.
    const QStringList expected = {QStringLiteral("Stückliste Teile"), QStringLiteral("Welle"), QStringLiteral("2,00"),
                                  QStringLiteral("Summe Stahl: 3,5 Teile 2"), QStringLiteral("Deckel"),
                                  QStringLiteral("Gesamt 7,5 ok")};
    // Starts at -1 so that a first text at index 0 passes. indexOf gives -1 for a missing text,
    // which is never greater than at, so one check covers both absence and wrong order. With the
    // title at 0 and "Welle" at 3, at moves to 3 and "2,00" must first occur after that.
    int at = -1;
    for (const QString &e : expected) {
        const int i = int(cells.indexOf(e));
        QVERIFY2(i > at, qPrintable(e + QStringLiteral(" in ") + cells.join(QLatin1Char('|'))));
        at = i;
    }
}

void tst_ReportExport::xlsxReadBack()
{
    QTemporaryDir dir;
    TableDataSet data = zk::test::partsList(dir);
    Report report;
    const QString file = dir.filePath(QStringLiteral("teile.xlsx"));
    QString error;
    QCOMPARE(loaded(report, data).exportTo(ExportFormat::Xlsx, file, &error), Outcome::Done);
    // The texts are looked for in the sheet part itself, so the writer has to keep them inline and
    // not in a shared string table.
    const QString sheet = QString::fromUtf8(zipPart(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY2(sheet.contains(QStringLiteral("<t>Welle</t>")), qPrintable(sheet.left(2000)));
    // This covers the presence of "Deckel" too: were it missing, its index would be -1 and the
    // comparison would fail.
    QVERIFY(sheet.indexOf(QStringLiteral("Welle")) < sheet.indexOf(QStringLiteral("Deckel")));
    QVERIFY(sheet.contains(QStringLiteral("Stückliste Teile")));
    // No half-written file of another name is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")).size(), 0);
}

void tst_ReportExport::docxReadBack()
{
    QTemporaryDir dir;
    TableDataSet data = zk::test::partsList(dir);
    Report report;
    const QString file = dir.filePath(QStringLiteral("teile.docx"));
    QString error;
    QCOMPARE(loaded(report, data).exportTo(ExportFormat::Docx, file, &error), Outcome::Done);
    QVERIFY(!zipPart(file, QStringLiteral("[Content_Types].xml")).isEmpty());
    // A reader finds the main document through this relationship part, so the package needs the
    // entry as well as the document.
    QVERIFY(zipPart(file, QStringLiteral("_rels/.rels")).contains("word/document.xml"));
    const QString doc = QString::fromUtf8(zipPart(file, QStringLiteral("word/document.xml")));
    // The angle brackets require the text to fill its element whole; a text split over several
    // runs would not match.
    QVERIFY(doc.contains(QStringLiteral(">Welle<")));
    QVERIFY(doc.contains(QStringLiteral(">Gesamt 7,5 ok<")));
}

void tst_ReportExport::htmlEscapesAndHoldsAllTexts()
{
    QTemporaryDir dir;
    TableDataSet data = zk::test::partsList(dir);
    // A single record whose name contains markup characters. Its columns carry the names the other
    // tests use for their rows.
    TableDataSet odd({QStringLiteral("Material"), QStringLiteral("Name"), QStringLiteral("Menge"), QStringLiteral("Lager"),
                      QStringLiteral("Bild"), QStringLiteral("Nr")},
                     {{QStringLiteral("Stahl"), QStringLiteral("<b>Bolzen & Mutter</b>"), 1, false, QString(), QStringLiteral("X")}});
    Report report;
    const QString file = dir.filePath(QStringLiteral("teile.html"));
    QString error;
    QCOMPARE(loaded(report, odd).exportTo(ExportFormat::Html, file, &error), Outcome::Done);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    // The ampersand has to be escaped before the angle brackets. In the other order "<b>" would
    // first become "&lt;b&gt;" and then "&amp;lt;b&amp;gt;", and this check would fail.
    QVERIFY(html.contains(QStringLiteral("&lt;b&gt;Bolzen &amp; Mutter&lt;/b&gt;")));
    QVERIFY(!html.contains(QStringLiteral("<b>Bolzen")));
    QVERIFY(html.contains(QStringLiteral("Stückliste Teile")));
    // Pictures are embedded as data URIs, so the page does not depend on image files lying beside
    // it.
    QVERIFY(html.contains(QStringLiteral("data:image/png;base64,")));
    // One record fits on one page, so exactly one page element is expected.
    QCOMPARE(html.count(QStringLiteral("class=\"page\"")), 1);
}

void tst_ReportExport::csvRtfXmlDbf()
{
    QTemporaryDir dir;
    TableDataSet data = zk::test::partsList(dir);
    Report report;
    // The same loaded report serves all four exports below, so an export must leave it fit for
    // another run.
    loaded(report, data);
    QString error;
    const QString csv = dir.filePath(QStringLiteral("t.csv"));
    QCOMPARE(report.exportTo(ExportFormat::Csv, csv, &error), Outcome::Done);
    QFile c(csv);
    QVERIFY(c.open(QIODevice::ReadOnly));
    // The CSV is in Windows-1252, where "ü" is one byte; read as UTF-8 the title would not match.
    const QString csvText = zk::text::decodeWindows1252(c.readAll());
    QVERIFY(csvText.contains(QStringLiteral("Stückliste Teile")));
    QVERIFY(csvText.contains(QStringLiteral("\r\n")));
    QVERIFY(csvText.indexOf(QStringLiteral("Welle;")) >= 0);

    const QString rtf = dir.filePath(QStringLiteral("t.rtf"));
    QCOMPARE(report.exportTo(ExportFormat::Rtf, rtf, &error), Outcome::Done);
    // unrtf must be installed and on the PATH. Without it waitForFinished returns false and the
    // test fails; it is not skipped.
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtf});
    QVERIFY(unrtf.waitForFinished(30000));
    const QString rtfText = QString::fromUtf8(unrtf.readAllStandardOutput());
    QVERIFY2(rtfText.contains(QStringLiteral("Welle")), qPrintable(rtfText));

    const QString xml = dir.filePath(QStringLiteral("t.xml"));
    QCOMPARE(report.exportTo(ExportFormat::Xml, xml, &error), Outcome::Done);
    QFile x(xml);
    QVERIFY(x.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(x.readAll());
    QStringList data2;
    // atEnd also becomes true on a syntax error, so the loop ends on broken XML and hasError
    // afterwards tells the two cases apart. readElementText consumes the end tag as well and
    // reports an error if a Data element has child elements.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Data"))
            data2.append(reader.readElementText());
    }
    QVERIFY(!reader.hasError());
    QVERIFY(data2.contains(QStringLiteral("Deckel")));

    const QString dbf = dir.filePath(QStringLiteral("t.dbf"));
    QCOMPARE(report.exportTo(ExportFormat::Dbf, dbf, &error), Outcome::Done);
    QFile d(dbf);
    QVERIFY(d.open(QIODevice::ReadOnly));
    const QByteArray bytes = d.readAll();
    QCOMPARE(quint8(bytes.at(0)), quint8(0x03));
    // Numbers in a DBF header are little-endian. The record count is a four-byte field, of which
    // the two low bytes are read here, enough for up to 65535 records.
    const quint32 records = quint8(bytes.at(4)) | quint8(bytes.at(5)) << 8;
    const int headerLength = quint8(bytes.at(8)) | quint8(bytes.at(9)) << 8;
    const int recordLength = quint8(bytes.at(10)) | quint8(bytes.at(11)) << 8;
    QVERIFY(records > 5);
    // Header, fixed-length records and one closing end-of-file byte must make up the file exactly.
    // For example, a header of 97 bytes and 8 records of 50 bytes give 97 + 400 + 1 = 498.
    QCOMPARE(bytes.size(), int(headerLength + records * recordLength + 1));
    QVERIFY(bytes.contains(zk::text::encodeWindows1252(u"Stückliste Teile")));
}

void tst_ReportExport::picturePages()
{
    QTemporaryDir dir;
    QList<QVariantList> rows;
    // Enough rows to run past the first page, which the second picture below depends on.
    for (int i = 0; i < 80; ++i)
        rows.append({QStringLiteral("Stahl"), QStringLiteral("Teil %1").arg(i), i, false, QString(), QStringLiteral("N")});
    TableDataSet data({QStringLiteral("Material"), QStringLiteral("Name"), QStringLiteral("Menge"),
                       QStringLiteral("Lager"), QStringLiteral("Bild"), QStringLiteral("Nr")},
                      rows);
    Report report;
    const QString png = dir.filePath(QStringLiteral("seite.png"));
    QString error;
    QCOMPARE(loaded(report, data).exportTo(ExportFormat::Png, png, &error), Outcome::Done);
    // The first page keeps the name asked for, and the second gets "_2" before the extension.
    // QImage is null when a file is missing or unreadable. The expected width comes from 210 mm /
    // 25.4 * 150 = 1240.2 pixels, with two pixels allowed for rounding.
    const QImage first(png), second(dir.filePath(QStringLiteral("seite_2.png")));
    QVERIFY(!first.isNull());
    QVERIFY(!second.isNull());
    // A4 at 150 dpi
    QVERIFY(qAbs(first.width() - 1240) <= 2);
    // Five pixels from the top lies in the margin, so the point shows the page background, which
    // must be opaque white and not transparent.
    QVERIFY(first.pixelColor(first.width() / 2, 5) == QColor(Qt::white));
}

void tst_ReportExport::unwritableTargetIsNamedAndLeavesNothing()
{
    QTemporaryDir dir;
    TableDataSet data = zk::test::partsList(dir);
    Report report;
    loaded(report, data);
    // The folder "fehlt" is never created, so opening the target fails; an exporter must not
    // create the folder itself either.
    const QString missingFolder = dir.filePath(QStringLiteral("fehlt/teile"));
    for (ExportFormat f : {ExportFormat::Pdf, ExportFormat::Xls, ExportFormat::Xlsx, ExportFormat::Html, ExportFormat::Docx}) {
        // Declared inside the loop so that a message from the previous format cannot satisfy the
        // check for this one.
        QString error;
        const QString file = missingFolder + QLatin1Char('.') + exportExtension(f);
        QCOMPARE(report.exportTo(f, file, &error), Outcome::Failed);
        QVERIFY2(error.contains(file), qPrintable(error));
        QVERIFY(!QFile::exists(file));
    }
}

void tst_ReportExport::progressCancelsTheExport()
{
    QTemporaryDir dir;
    QList<QVariantList> rows;
    for (int i = 0; i < 200; ++i)
        rows.append({QStringLiteral("Stahl"), QStringLiteral("Teil %1").arg(i), i, false, QString(), QStringLiteral("N")});
    TableDataSet data({QStringLiteral("Material"), QStringLiteral("Name"), QStringLiteral("Menge"),
                       QStringLiteral("Lager"), QStringLiteral("Bild"), QStringLiteral("Nr")},
                      rows);
    Report report;
    loaded(report, data);
    const QString file = dir.filePath(QStringLiteral("abbruch.pdf"));
    QString error;
    int seen = 0;
    // The callback returns true to go on. Page 1 gives 1 < 2 and continues; page 2 gives false and
    // stops the export, which must be reported as Cancelled and not as Failed.
    QCOMPARE(report.exportTo(ExportFormat::Pdf, file, &error, [&](int page) {
        seen = page;
        return page < 2;
    }), Outcome::Cancelled);
    // Shows that the callback is not called again after it has returned false.
    QCOMPARE(seen, 2);
    QVERIFY(!QFile::exists(file));
}

void tst_ReportExport::xlsWriterCellsAndLimits()
{
    QTemporaryDir dir;
    XlsWriter xls(QStringLiteral("Teile"));
    QVERIFY(xls.setText(0, 0, QStringLiteral("Benennung"), true));
    QVERIFY(xls.setText(0, 1, QStringLiteral("Menge"), true));
    // "Ω" does not exist in Windows-1252, so this cell proves that texts are stored as Unicode.
    QVERIFY(xls.setText(1, 0, QStringLiteral("Größe Ω")));
    QVERIFY(xls.setNumber(1, 1, 2.5));
    // A text that is too long is accepted, not refused; the check after reading back expects it
    // cut to MaxTextLength.
    QVERIFY(xls.setText(2, 0, QString(300, QLatin1Char('x'))));
    // Rows beyond the first screenful and far down the sheet, so the file
    // needs more than one sector table.
    for (int r = 3; r < 20000; ++r)
        QVERIFY(xls.setText(r, 2, QStringLiteral("Zeile %1").arg(r)));
    // The limits are counts, and indexes start at 0, so MaxRows and MaxColumns are themselves the
    // first indexes refused.
    QVERIFY(!xls.setText(XlsWriter::MaxRows, 0, QStringLiteral("zu weit")));
    QVERIFY(!xls.setText(0, XlsWriter::MaxColumns, QStringLiteral("zu weit")));
    xls.setColumnWidth(0, 30);
    const QString file = dir.filePath(QStringLiteral("w.xls"));
    QString error;
    QVERIFY(xls.save(file, &error));
    const QJsonObject book = readXls(file);
    QVERIFY2(!book.contains(QStringLiteral("error")), qPrintable(book.value(QStringLiteral("error")).toString()));
    QCOMPARE(book.value(QStringLiteral("name")).toString(), QStringLiteral("Teile"));
    const QJsonArray rows = book.value(QStringLiteral("rows")).toArray();
    // Rows 0 to 2 and 3 to 19999 make 20000, so the refused cells have added no row.
    QCOMPARE(rows.size(), 20000);
    QCOMPARE(rows.at(0).toArray().at(0).toString(), QStringLiteral("Benennung"));
    QCOMPARE(rows.at(1).toArray().at(0).toString(), QStringLiteral("Größe Ω"));
    QCOMPARE(rows.at(1).toArray().at(1).toString(), QStringLiteral("2.5"));
    QCOMPARE(rows.at(2).toArray().at(0).toString().size(), XlsWriter::MaxTextLength);
    QCOMPARE(rows.at(19999).toArray().at(2).toString(), QStringLiteral("Zeile 19999"));
    QVERIFY(book.value(QStringLiteral("bold")).toArray().at(0).toArray().at(0).toBool());
    QVERIFY(!book.value(QStringLiteral("bold")).toArray().at(1).toArray().at(0).toBool());
    // XLS stores column widths in 1/256 of a character, so 30 characters read back as 7680.
    QCOMPARE(book.value(QStringLiteral("widths")).toObject().value(QStringLiteral("0")).toInt(), 30 * 256);

    // The same writer is saved a second time, now into a folder that does not exist; the message
    // must name the target.
    QVERIFY(!xls.save(dir.filePath(QStringLiteral("fehlt/w.xls")), &error));
    QVERIFY(error.contains(QStringLiteral("fehlt/w.xls")));
}

QTEST_MAIN(tst_ReportExport)
#include "tst_reportexport.moc"
