// Report layout over data: expressions, bands and groups, page breaks, bands
// that grow over a page, variables, notices of what is not run, and the PDF
// that comes out (read back with pdftotext).

#include "reporttestdata.h"

#include <platform/report/Expression.h>
#include <platform/report/Report.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::report;

namespace {

// Gives the evaluator fixed answers in place of a running report. An empty optional means that the
// name is unknown, which evaluate() turns into an error; that differs from a known name whose
// value is null.
class MapScope : public Scope
{
public:
    std::optional<QVariant> field(const QString &set, const QString &f) override
    {
        if (set.compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0 && f.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            return QVariant(QStringLiteral("Welle"));
        // 2.5 is chosen so that doubling it gives a whole number, which must be shown as 5 without
        // decimals.
        if (set.compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0 && f == QLatin1String("Menge"))
            return QVariant(2.5);
        return std::nullopt;
    }
    // Compared without regard to case, which lets the bare TABELLE in the expression table find
    // the same variable as <Tabelle>.
    std::optional<QVariant> variable(const QString &name) override
    {
        if (name.compare(QLatin1String("Tabelle"), Qt::CaseInsensitive) == 0)
            return QVariant(QStringLiteral("Teile"));
        return std::nullopt;
    }
    // The name is compared in capitals alone, so the evaluator has to pass it in that form:
    // Doppelt('ab') arrives as DOPPELT.
    std::optional<QVariant> function(const QString &upper, const QVariantList &args) override
    {
        // value(0) gives an invalid variant when there is no argument, so a call without one
        // yields an empty text instead of reading past the list.
        if (upper == QLatin1String("DOPPELT"))
            return QVariant(args.value(0).toString().repeated(2));
        return std::nullopt;
    }
};

// Gives back the text of a PDF as pdftotext sees it. The last argument sends the text to standard
// output, and -layout keeps what stands side by side on one line. Pages end with a form feed,
// which the callers use to count or split them.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A failed run returns a readable marker instead of an empty text, so the test that compares
    // the result shows the reason. If the program can't be started, waitForFinished() is false at
    // once and the marker carries no error text.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The position after each text in turn; -1 at the first one missing.
int inOrder(const QString &text, const QStringList &parts, QString *missing)
{
    // Each search starts behind the previous hit, so a text that occurs twice is matched in its
    // turn. With "a b a" and the parts b, a: b is found at 2, the search goes on from 3, a is
    // found at 4 and the result is 5.
    int at = 0;
    for (const QString &part : parts) {
        const int found = int(text.indexOf(part, at));
        if (found < 0) {
            *missing = part;
            // missing is set just on this path, so callers may read it only after a result of -1.
            return -1;
        }
        at = found + int(part.size());
    }
    return at;
}

// Wraps the given band in a complete one-page A4 report with 10 mm margins and a page header that
// prints the page number. extra is placed directly under the root, before the page, which is where
// data pages and dialog pages belong.
Definition singleBand(const QString &bandXml, const QString &extra = {})
{
    // Both texts go in through one arg() call, so a percent sign followed by a digit inside the
    // band isn't taken for a placeholder. The script is an empty begin and end, which the engine
    // doesn't report as unsupported; a test that wants that notice replaces it.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ScriptText.Text=\"begin&#13;&#10;end.\">%2"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" "
        "TopMargin=\"10\" BottomMargin=\"10\">"
        "<TfrxPageHeader Name=\"PageHeader1\" Height=\"20\" Top=\"10\"><TfrxMemoView Name=\"H\" Left=\"0\" Top=\"0\" "
        "Width=\"300\" Height=\"18\" Text=\"Kopfzeile [Page#]\"/></TfrxPageHeader>%1</TfrxReportPage></TfrxReport>")
                            .arg(bandXml, extra);
    QString error;
    auto def = parseDefinition(xml.toUtf8(), &error);
    // QVERIFY can't be used in a function that returns a value, so broken XML in a test ends the
    // program with the parser's message.
    if (!def)
        qFatal("%s", qPrintable(error));
    return *def;
}

} // namespace

// The slots build their own report and data and share nothing. Where a report is given a data set
// by pointer, the data set is declared before it and so outlives it.
class tst_ReportEngine : public QObject
{
    Q_OBJECT
private slots:
    void expressions_data();
    void expressions();
    void expressionErrorsNameTheCause_data();
    void expressionErrorsNameTheCause();
    void displayFormats_data();
    void displayFormats();
    void fixtureRendersEveryBandInOrder();
    void pagesBreakWithHeadersAndFooters();
    void bandGrowsOverPageBoundary();
    void bandColumnsPutRecordsSideBySide();
    void variablesAreQuotedTexts();
    void unsupportedPartsAreNamedOnce();
    void reportQueriesGoThroughTheRunner();
    void definitionRoundTripKeepsEverything();
    void missingFileIsNamed();
    void demoReportRuns();
    void chartsDrawTheirSeries();
};

void tst_ReportEngine::expressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // Multiplication binds tighter than addition; evaluated from left to right this would be 9.
    QTest::newRow("arithmetic") << "1 + 2 * 3" << "7";
    // A slash divides as real numbers even between whole ones, and the result is shown with a
    // decimal comma. The row below is the whole-number counterpart: 7 div 2 = 3 and 7 mod 2 = 1,
    // together 4.
    QTest::newRow("division is real") << "7 / 2" << "3,5";
    QTest::newRow("div and mod") << "7 div 2 + 7 mod 2" << "4";
    // Plus joins as soon as one side is text, so the number 1 is turned into text and appended.
    QTest::newRow("text join") << "'a' + 'b' + 1" << "ab1";
    QTest::newRow("doubled quote") << "'O''Brien'" << "O'Brien";
    QTest::newRow("comparison") << "IIF(3 > 2, 'ja', 'nein')" << "ja";
    QTest::newRow("not equal") << "2 <> 2" << "False";
    // not binds tightest, then and, then or: True and not False is True before the or is looked
    // at.
    QTest::newRow("and or not") << "(1 = 1) and not (2 = 3) or False" << "True";
    QTest::newRow("field quoted") << "DB.\"Name\"" << "Welle";
    QTest::newRow("field in angle brackets") << "<DB.\"Menge\"> * 2" << "5";
    QTest::newRow("variable") << "<Tabelle>" << "Teile";
    QTest::newRow("variable bare, any case") << "TABELLE" << "Teile";
    // Copy counts from 1 as in Pascal, so three characters from position 2 of abcdef are bcd.
    QTest::newRow("string functions") << "UpperCase(Copy('abcdef', 2, 3)) + IntToStr(Length('xyz'))" << "BCD3";
    // Pos counts from 1 too, and Trim runs first: c is third in abc, but would be fifth with the
    // blanks kept.
    QTest::newRow("pos and trim") << "Pos('c', Trim('  abc '))" << "3";
    // In the pattern the comma asks for grouping and the point marks the decimals; the output uses
    // the German signs, a point for groups and a comma for decimals.
    QTest::newRow("FormatFloat") << "FormatFloat('#,##0.00', 1234567.891)" << "1.234.567,89";
    // 2.25 is exact in binary, so this is a true half, and it rounds away from zero to -2,3.
    // Rounding to the even digit would give -2,2.
    QTest::newRow("FormatFloat negative") << "FormatFloat('0.0', -2.25)" << "-2,3";
    // A date is a count of days from 30.12.1899, with the time of day as the fraction, so .5 is
    // noon. nn stands for minutes, because mm is taken by the month.
    QTest::newRow("FormatDateTime") << "FormatDateTime('dd.mm.yyyy hh:nn', StrToFloat('45000.5'))" << "15.03.2023 12:00";
    QTest::newRow("host function") << "Doppelt('ab')" << "abab";
    // #65 is the character with code 65, and pieces written without a gap form one text.
    QTest::newRow("char codes") << "'a'#65'b'" << "aAb";
}

void tst_ReportEngine::expressions()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    MapScope scope;
    const Evaluation e = evaluate(expression, scope);
    QVERIFY2(e.ok(), qPrintable(e.error));
    // The comparison is made on the text a report would print, so it doesn't matter whether the
    // evaluator returned a whole or a real number.
    QCOMPARE(displayText(e.value), expected);
}

void tst_ReportEngine::expressionErrorsNameTheCause_data()
{
    QTest::addColumn<QString>("expression");
    // named is a piece the message has to contain: the unknown name itself or the German word for
    // the cause.
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown function") << "Machwas(1)" << "Machwas";
    QTest::newRow("unknown field") << "DB.\"Gibtsnicht\"" << "Gibtsnicht";
    QTest::newRow("unknown variable") << "<Fehlt>" << "Fehlt";
    QTest::newRow("missing parenthesis") << "Trim('abc'" << "Klammer";
    // Whole-number division by zero would stop the program in C++, so the evaluator has to catch
    // it and return an error.
    QTest::newRow("division by zero") << "1 div 0" << "Division durch Null";
    // Minus has no meaning for text, unlike plus, which joins.
    QTest::newRow("text minus number") << "'a' - 1" << "verrechnen";
}

void tst_ReportEngine::expressionErrorsNameTheCause()
{
    QFETCH(QString, expression);
    QFETCH(QString, named);
    MapScope scope;
    const Evaluation e = evaluate(expression, scope);
    QVERIFY(!e.ok());
    QVERIFY2(e.error.contains(named), qPrintable(e.error));
    // In a memo the unevaluated expression stays visible and the fault is listed.
    QStringList errors;
    QCOMPARE(expandText(QStringLiteral("x [%1] y").arg(expression), scope, &errors),
             QStringLiteral("x [%1] y").arg(expression));
    // One faulty expression gives one entry, and expandText() itself goes on to the end of the
    // text.
    QCOMPARE(errors.size(), 1);
}

void tst_ReportEngine::displayFormats_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // The n form groups the thousands and keeps two decimals, so 1234.5 is filled up to 1.234,50.
    QTest::newRow("%2.2n") << "fkNumeric" << "%2.2n" << QVariant(1234.5) << "1.234,50";
    // A real value in a whole-number format is rounded, not cut off: 3.6 gives 4.
    QTest::newRow("%d") << "fkNumeric" << "%d" << QVariant(3.6) << "4";
    // A format without a percent sign is read as a FormatFloat pattern, whose zeros are digits
    // that must appear.
    QTest::newRow("FormatFloat pattern") << "fkNumeric" << "0.000" << QVariant(2) << "2,000";
    QTest::newRow("date") << "fkDateTime" << "dd.mm.yyyy" << QVariant(QDate(2026, 12, 18)) << "18.12.2026";
    // The text before the comma stands for false, the one after it for true.
    QTest::newRow("boolean") << "fkBoolean" << "Nein,Ja" << QVariant(true) << "Ja";
    // A null value prints nothing; turned into a number first, it would appear as 0,00.
    QTest::newRow("null stays empty") << "fkNumeric" << "%2.2n" << QVariant() << "";
    // Text that isn't a number passes through unchanged, so a remark in a number column is still
    // printed.
    QTest::newRow("text in numeric format") << "fkNumeric" << "%2.2n" << QVariant(QStringLiteral("n/a")) << "n/a";
}

void tst_ReportEngine::displayFormats()
{
    QFETCH(QString, kind);
    QFETCH(QString, format);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(applyDisplayFormat(kind, format, value), expected);
}

void tst_ReportEngine::fixtureRendersEveryBandInOrder()
{
    QTemporaryDir dir;
    TableDataSet data = zk::test::partsList(dir);
    Report report;
    QString error;
    QVERIFY2(report.load(QStringLiteral(ZALKOR_TEST_DATA "/all-bands.fr3"), &error), qPrintable(error));
    report.setDataSet(QStringLiteral("DB"), &data);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // exportTo() lays the report out itself, so no prepare() is needed before it.
    QCOMPARE(report.exportTo(ExportFormat::Pdf, pdf, &error), Outcome::Done);
    QVERIFY2(report.notices().isEmpty(), qPrintable(report.notices().join(QLatin1Char('\n'))));
    const QString text = pdfText(pdf);
    QString missing;
    // The sums follow from partsList(): 2 + 1.5 = 3,5 for the two steel parts, 4 for the one
    // aluminium part, 7,5 in all. The texts are listed in the order they must have on the page, so
    // a band printed in the wrong place shows up as a missing text.
    QVERIFY2(inOrder(text, {QStringLiteral("Stückliste Teile"), QStringLiteral("Kopf Benennung"),
                            QStringLiteral("Kopf Menge"), QStringLiteral("Werkstoff Stahl"), QStringLiteral("Welle"),
                            QStringLiteral("2,00"), QStringLiteral("A1"), QStringLiteral("Flansch"),
                            QStringLiteral("1,50"), QStringLiteral("A2"), QStringLiteral("Summe Stahl: 3,5 Teile 2"),
                            QStringLiteral("Werkstoff Alu"), QStringLiteral("Deckel"), QStringLiteral("4,00"),
                            QStringLiteral("Summe Alu: 4 Teile 1"), QStringLiteral("Gesamt 7,5 ok"),
                            QStringLiteral("Seite 1 von 1")},
                     &missing) >= 0,
             qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(missing, text)));
    // One form feed per page, so the report fits on a single page.
    QCOMPARE(text.count(QLatin1Char('\f')), 1);
    // Every font the PDF uses travels inside it.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    QVERIFY(fonts.waitForFinished(30000));
    // pdffonts prints two heading lines before the fonts, and mid(2) skips them.
    const QStringList fontLines = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fontLines.isEmpty());
    for (const QString &line : fontLines) {
        // The column for embedding is counted from the end, because a font type may be one or two
        // words. A line ends like "yes yes yes 12 0", where the object ID takes two columns, so
        // the fifth from the end is the embedding flag.
        const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // name, type (one or two words), encoding, emb, sub, uni, object, ID
        QVERIFY2(cols.size() >= 7 && cols.at(cols.size() - 5) == QLatin1String("yes"), qPrintable(line));
    }

    // The drawn objects are there with what they show.
    QCOMPARE(report.prepare(&error), Outcome::Done);
    const Page &page = report.preparedPages().at(0);
    QHash<QString, int> kinds;
    // The two check flags start at opposite values: welleChecked needs one ticked box to turn
    // true, and flanschChecked one empty box to turn false. Neither test can pass when no box was
    // drawn.
    bool welleChecked = false, flanschChecked = true, pictureLoaded = false, richHasName = false;
    for (const PageItem &it : page.items) {
        kinds[it.name]++;
        // The limit of 400 looks at the upper part of the page, where the first record is printed.
        if (it.name == QLatin1String("Check1") && it.rect.top() < 400 && !welleChecked)
            welleChecked = it.checked;
        if (it.kind == PageItem::Kind::Picture && !it.image.isNull())
            pictureLoaded = true;
        if (it.kind == PageItem::Kind::RichText && it.html.contains(QLatin1String("Welle")))
            richHasName = true;
    }
    // The second part isn't in stock, so one of the boxes on the page has to be empty.
    for (const PageItem &it : page.items) {
        if (it.name == QLatin1String("Check1") && !it.checked)
            flanschChecked = false;
    }
    QVERIFY(welleChecked);
    QVERIFY(!flanschChecked);
    QVERIFY(pictureLoaded);
    QVERIFY(richHasName);
    // The bar code and the shape appear once per record, the gradient and the line once on the
    // page.
    QCOMPARE(kinds.value(QStringLiteral("BarCode1")), 3);
    QCOMPARE(kinds.value(QStringLiteral("Gradient1")), 1);
    QCOMPARE(kinds.value(QStringLiteral("Line1")), 1);
    QCOMPARE(kinds.value(QStringLiteral("Shape1")), 3);
}

void tst_ReportEngine::pagesBreakWithHeadersAndFooters()
{
    QTemporaryDir dir;
    QList<QVariantList> rows;
    // The material is the same in each row, so the report has one long group and the page breaks
    // fall inside it.
    for (int i = 1; i <= 150; ++i)
        rows.append({QStringLiteral("Stahl"), QStringLiteral("Teil %1").arg(i), i, false, QString(), QStringLiteral("N%1").arg(i)});
    TableDataSet data({QStringLiteral("Material"), QStringLiteral("Name"), QStringLiteral("Menge"),
                       QStringLiteral("Lager"), QStringLiteral("Bild"), QStringLiteral("Nr")},
                      rows);
    Report report;
    QString error;
    QVERIFY(report.load(QStringLiteral(ZALKOR_TEST_DATA "/all-bands.fr3"), &error));
    report.setDataSet(QStringLiteral("DB"), &data);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    QCOMPARE(report.exportTo(ExportFormat::Pdf, pdf, &error), Outcome::Done);
    // The text ends with a form feed, which would otherwise give an empty page at the end of the
    // list.
    const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
    // Counts on across the pages, so a record lost or printed twice at a break makes the next
    // number differ.
    int next = 1;
    for (int p = 0; p < pages.size(); ++p) {
        const QString &text = pages.at(p);
        QVERIFY2(text.contains(QStringLiteral("Kopf Benennung")), qPrintable(text));
        // The total is known only after the last page is laid out, yet it has to be right on the
        // first page as well.
        QVERIFY2(text.contains(QStringLiteral("Seite %1 von %2").arg(p + 1).arg(pages.size())), qPrintable(text));
        // Each part once, in order, none lost at a page break.
        const QRegularExpression re(QStringLiteral("Teil (\\d+)\\b"));
        // The pattern wants a blank right after Teil, so the word Teile in titles and sums doesn't
        // match.
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const int n = it.next().captured(1).toInt();
            QCOMPARE(n, next);
            ++next;
        }
    }
    QCOMPARE(next, 151);
    // The quantities run from 1 to 150, and 150 * 151 / 2 = 11325.
    QVERIFY2(pages.last().contains(QStringLiteral("Gesamt 11325 ok")), qPrintable(pages.last()));
}

void tst_ReportEngine::bandGrowsOverPageBoundary()
{
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines.append(QStringLiteral("Zeile %1").arg(i));
    // The 120 lines are one field of a single record, so the pages can't break between records and
    // the band itself has to be divided.
    TableDataSet data({QStringLiteral("Text")}, {{lines.join(QLatin1Char('\n'))}});
    // Stretched lets the band grow with its contents and AllowSplit lets it go on over the page
    // end. Long takes the height of its text. After is placed at 20, just below the unstretched
    // Long, so it must be pushed down by as much as Long grows.
    const Definition def = singleBand(QStringLiteral(
        "<TfrxMasterData Name=\"M\" Top=\"40\" Height=\"20\" DataSetName=\"DB\" Stretched=\"True\" AllowSplit=\"True\">"
        "<TfrxMemoView Name=\"Long\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"18\" StretchMode=\"smActualHeight\" "
        "Frame.Typ=\"15\" DataSetName=\"DB\" DataField=\"Text\"/>"
        "<TfrxMemoView Name=\"After\" Left=\"0\" Top=\"20\" Width=\"400\" Height=\"18\" Text=\"Danach\"/>"
        "</TfrxMasterData>"));
    Report report;
    report.setDefinition(def);
    report.setDataSet(QStringLiteral("DB"), &data);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grow.pdf"));
    QString error;
    QCOMPARE(report.exportTo(ExportFormat::Pdf, pdf, &error), Outcome::Done);
    const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QVERIFY(pages.size() >= 2);
    // The page header is printed again on the page that continues the band, with its own page
    // number.
    for (int p = 0; p < pages.size(); ++p)
        QVERIFY(pages.at(p).contains(QStringLiteral("Kopfzeile %1").arg(p + 1)));
    int next = 1;
    for (const QString &page : pages) {
        const QRegularExpression re(QStringLiteral("Zeile (\\d+)\\b"));
        // A line cut by the page end would be missing or appear twice in the count. next++ is safe
        // as an argument, since QCOMPARE evaluates each argument once.
        for (auto it = re.globalMatch(page); it.hasNext();)
            QCOMPARE(it.next().captured(1).toInt(), next++);
    }
    QCOMPARE(next, 121);
    // The object below the growing text moved down with it, to the second page.
    QVERIFY(!pages.at(0).contains(QStringLiteral("Danach")));
    QVERIFY(pages.last().indexOf(QStringLiteral("Danach")) > pages.last().indexOf(QStringLiteral("Zeile 120")));
    // Nothing is drawn over the page's bottom margin.
    QCOMPARE(report.prepare(&error), Outcome::Done);
    // The bottom margin is 10 mm in singleBand(), converted to layout units; the extra 0.5 allows
    // for rounding.
    for (const Page &page : report.preparedPages()) {
        for (const PageItem &it : page.items)
            QVERIFY(it.rect.bottom() <= page.size.height() - 10 * UnitsPerMm + 0.5);
    }
}

// A band of three columns puts the records left to right; a group change
// starts a new line of columns, and the next band comes below the last line.
void tst_ReportEngine::bandColumnsPutRecordsSideBySide()
{
    // Four records in the first group and three columns leave the second line with one record, so
    // the tests below see how an unfinished line is treated.
    QList<QVariantList> rows;
    for (const char *name : {"S1", "S2", "S3", "S4"})
        rows.append({QStringLiteral("Stahl"), QString::fromLatin1(name)});
    for (const char *name : {"A1", "A2"})
        rows.append({QStringLiteral("Alu"), QString::fromLatin1(name)});
    TableDataSet data({QStringLiteral("Material"), QStringLiteral("Name")}, rows);
    // The column width of 200 and the gap of 10 put neighbouring columns 210 apart. The header's
    // condition is the material, so a new value starts a new group.
    const Definition def = singleBand(QStringLiteral(
        "<TfrxGroupHeader Name=\"G\" Top=\"40\" Height=\"20\" Condition=\"DB.&#34;Material&#34;\">"
        "<TfrxMemoView Name=\"Gruppe\" Width=\"300\" Height=\"18\" Text=\"[DB.&#34;Material&#34;]\"/></TfrxGroupHeader>"
        "<TfrxMasterData Name=\"M\" Top=\"70\" Height=\"25\" DataSetName=\"DB\" Columns=\"3\" ColumnWidth=\"200\" "
        "ColumnGap=\"10\"><TfrxMemoView Name=\"N\" Left=\"5\" Width=\"180\" Height=\"18\" Text=\"[DB.&#34;Name&#34;]\"/>"
        "</TfrxMasterData>"
        "<TfrxFooter Name=\"F\" Top=\"110\" Height=\"20\"><TfrxMemoView Name=\"Ende\" Width=\"300\" Height=\"18\" "
        "Text=\"Ende\"/></TfrxFooter>"));
    Report report;
    report.setDefinition(def);
    report.setDataSet(QStringLiteral("DB"), &data);
    QString error;
    QCOMPARE(report.prepare(&error), Outcome::Done);
    QCOMPARE(report.preparedPages().size(), 1);
    QHash<QString, QPointF> at;
    // Records are stored under their text alone, the other items under name and text together,
    // which gives keys such as GruppeAlu and EndeEnde. A later item with the same key would
    // replace an earlier one, so the texts have to differ.
    for (const PageItem &it : report.preparedPages().first().items)
        at.insert(it.name == QLatin1String("N") ? it.text() : it.name + it.text(), it.rect.topLeft());
    // The left page margin of 10 mm plus the memo's own Left of 5.
    const double left = 10 * UnitsPerMm + 5;
    const QPointF s1 = at.value(QStringLiteral("S1"));
    struct Expect { const char *name; int column; int line; };
    // Stahl: S1 S2 S3 / S4; Alu after its group header: A1 A2.
    for (const Expect &e : {Expect{"S1", 0, 0}, Expect{"S2", 1, 0}, Expect{"S3", 2, 0}, Expect{"S4", 0, 1}}) {
        const QPointF p = at.value(QString::fromLatin1(e.name));
        // S3 in column 2 lies 420 to the right of S1. S4 is back at column 0, one band height of
        // 25 lower.
        QCOMPARE(p.x(), left + e.column * 210);
        QCOMPARE(p.y(), s1.y() + e.line * 25);
    }
    const QPointF alu = at.value(QStringLiteral("GruppeAlu"));
    // The unfinished line with S4 takes its full height, so the next group header starts two lines
    // below S1.
    QCOMPARE(alu.y(), s1.y() + 2 * 25);
    // The header is 20 high, and the first record of the new group starts again in the first
    // column instead of filling the free ones beside S4.
    QCOMPARE(at.value(QStringLiteral("A1")), QPointF(left, alu.y() + 20));
    QCOMPARE(at.value(QStringLiteral("A2")), QPointF(left + 210, alu.y() + 20));
    // A1 and A2 share one line of 25, and the footer comes below it.
    QCOMPARE(at.value(QStringLiteral("EndeEnde")).y(), alu.y() + 20 + 25);
}

void tst_ReportEngine::variablesAreQuotedTexts()
{
    TableDataSet data({QStringLiteral("X")}, {{1}});
    const Definition def = singleBand(QStringLiteral(
        "<TfrxMasterData Name=\"M\" Top=\"40\" Height=\"20\" DataSetName=\"DB\">"
        "<TfrxMemoView Name=\"V\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"18\" "
        "Text=\"[MaskenTitel]|[Selektiert]|[SQLZKID]|[Filter]\"/></TfrxMasterData>"));
    Report report;
    report.setDefinition(def);
    report.setDataSet(QStringLiteral("DB"), &data);
    report.setVariable(QStringLiteral(" Zalkor"), QString());
    // setTextVariable() takes a plain text, whatever quotes it contains. setVariable(), used for
    // Filter below, takes an expression, which is why its text carries its own quotes and prints
    // as Leer without them.
    report.setTextVariable(QStringLiteral("MaskenTitel"), QStringLiteral("Teile 'neu'"));
    // An empty text is a known variable: it prints nothing between the two bars and gives no
    // notice.
    report.setTextVariable(QStringLiteral("Selektiert"), QString());
    report.setTextVariable(QStringLiteral("SQLZKID"), QStringLiteral("Where ZKID in ()"));
    report.setVariable(QStringLiteral("Filter"), QStringLiteral("'Leer'"));
    // quoted() puts the text in single quotes and doubles those inside. Of the three at the end,
    // two stand for the one after neu and the last closes the text.
    QCOMPARE(Report::quoted(QStringLiteral("Teile 'neu'")), QStringLiteral("'Teile ''neu'''"));
    QString error;
    QCOMPARE(report.prepare(&error), Outcome::Done);
    QVERIFY2(report.notices().isEmpty(), qPrintable(report.notices().join(QLatin1Char('\n'))));
    QString shown;
    for (const PageItem &it : report.preparedPages().at(0).items) {
        if (it.name == QLatin1String("V"))
            shown = it.text();
    }
    QCOMPARE(shown, QStringLiteral("Teile 'neu'||Where ZKID in ()|Leer"));
}

void tst_ReportEngine::unsupportedPartsAreNamedOnce()
{
    // With 30 records the band is printed 30 times, so a notice given per band would appear 30
    // times.
    QList<QVariantList> rows;
    for (int i = 0; i < 30; ++i)
        rows.append(QVariantList{i});
    TableDataSet data({QStringLiteral("X")}, rows);
    Definition def = singleBand(QStringLiteral(
        "<TfrxMasterData Name=\"M\" Top=\"40\" Height=\"20\" DataSetName=\"DB\">"
        "<TfrxOLEView Name=\"OLE1\" Left=\"0\" Top=\"0\" Width=\"60\" Height=\"18\"/>"
        "<TfrxMemoView Name=\"Bad\" Left=\"100\" Top=\"0\" Width=\"100\" Height=\"18\" Text=\"[Unbekannt(1)]\"/>"
        "</TfrxMasterData>"),
        QStringLiteral("<TfrxDialogPage Name=\"DialogPage1\"/>"));
    // A script with a statement in it replaces the empty one from singleBand(), which would not be
    // reported.
    def.root.setAttr(QStringLiteral("ScriptText.Text"), QStringLiteral("begin\r\n  ShowMessage('x');\r\nend."));
    Report report;
    report.setDefinition(def);
    report.setDataSet(QStringLiteral("DB"), &data);
    QString error;
    // Parts that can't be run don't stop the report: it is prepared as far as possible and the
    // rest is listed as notices.
    QCOMPARE(report.prepare(&error), Outcome::Done);
    const QStringList notices = report.notices();
    // One notice each for the OLE object, the script, the dialog page and the unknown function,
    // though two of them sit in the repeated band.
    QCOMPARE(notices.size(), 4);
    QVERIFY(notices.contains(QStringLiteral("Nicht unterstützt: OLE-Objekt \"OLE1\"")));
    QVERIFY(notices.contains(QStringLiteral("Nicht unterstützt: Report-Skript")));
    QVERIFY(notices.contains(QStringLiteral("Nicht unterstützt: Dialogseite \"DialogPage1\"")));
    QVERIFY(notices.filter(QStringLiteral("Unbekannt")).size() == 1);
}

void tst_ReportEngine::reportQueriesGoThroughTheRunner()
{
    const QString sql = QStringLiteral("SELECT Name FROM Teile");
    // The band and the memo refer to the query by its UserName, Abfrage, and not by its object
    // name ADOQuery1.
    const Definition def = singleBand(
        QStringLiteral("<TfrxMasterData Name=\"M\" Top=\"40\" Height=\"20\" DataSetName=\"Abfrage\">"
                       "<TfrxMemoView Name=\"Q\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"18\" Text=\"[Abfrage.&#34;Name&#34;]\"/>"
                       "</TfrxMasterData>"),
        QStringLiteral("<TfrxDataPage Name=\"Data\"><TfrxADOQuery Name=\"ADOQuery1\" UserName=\"Abfrage\" "
                       "SQL.Text=\"%1\"/></TfrxDataPage>").arg(sql));
    Report report;
    report.setDefinition(def);
    QString error;
    // Without a runner the query can't be carried out, but the report still finishes and a notice
    // names the query.
    QCOMPARE(report.prepare(&error), Outcome::Done);
    QVERIFY(!report.notices().filter(QStringLiteral("Abfrage \"Abfrage\"")).isEmpty());

    QStringList seen;
    // The runner returns the data set as a unique_ptr, so the report owns it from then on. The
    // text is recorded through a reference to seen, which must stay alive while the report may
    // call the runner.
    report.setQueryRunner([&](const QString &text, QString *) -> std::unique_ptr<DataSet> {
        seen.append(text);
        return std::make_unique<TableDataSet>(QStringList{QStringLiteral("Name")},
                                              QList<QVariantList>{{QStringLiteral("Eins")}, {QStringLiteral("Zwei")}});
    });
    // Preparing the same report again has to pick up the runner that was set after the first
    // attempt.
    QCOMPARE(report.prepare(&error), Outcome::Done);
    // The query runs once with its text unchanged, not once per record.
    QCOMPARE(seen, QStringList{sql});
    QStringList texts;
    for (const PageItem &it : report.preparedPages().at(0).items) {
        if (it.name == QLatin1String("Q"))
            texts.append(it.text());
    }
    QCOMPARE(texts, (QStringList{QStringLiteral("Eins"), QStringLiteral("Zwei")}));
}

void tst_ReportEngine::definitionRoundTripKeepsEverything()
{
    QString error;
    auto def = readDefinition(QStringLiteral(ZALKOR_TEST_DATA "/all-bands.fr3"), &error);
    QVERIFY(def);
    QCOMPARE(def->reportName(), QStringLiteral("Alle Baender"));
    QCOMPARE(def->author(), QStringLiteral("Werkstatt"));
    QCOMPARE(def->description(), QStringLiteral("Alle Bänder\nzweite Zeile"));
    // The first output is compared with the output after reading it back, not with the file on
    // disk, whose layout may differ from what the serialiser writes.
    const QByteArray once = serializeDefinition(*def);
    auto again = parseDefinition(once, &error);
    QVERIFY(again);
    QCOMPARE(serializeDefinition(*again), once);
    // Line breaks inside attribute values survive the trip.
    QCOMPARE(again->description(), def->description());
}

void tst_ReportEngine::missingFileIsNamed()
{
    Report report;
    QString error;
    QVERIFY(!report.load(QStringLiteral("/nonexistent/x.fr3"), &error));
    QVERIFY(error.contains(QStringLiteral("/nonexistent/x.fr3")));
    // A report that failed to load must not count as loaded.
    QVERIFY(!report.isLoaded());
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("kaputt.fr3"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The XML breaks off inside a tag, so the file exists and can be read but not parsed; the
    // message must name it all the same.
    f.write("<TfrxReport><TfrxReportPage");
    f.close();
    QVERIFY(!report.load(bad, &error));
    QVERIFY(error.contains(QStringLiteral("kaputt.fr3")));
    // Preparing without a definition is an error and not an empty print.
    QCOMPARE(report.prepare(&error), Outcome::Failed);
}

void tst_ReportEngine::demoReportRuns()
{
    // The demo's parts list over its own query: a group per material with the
    // material's picture from the database folder, the weights summed.
    Report report;
    QString error;
    QVERIFY2(report.load(QStringLiteral(ZALKOR_SOURCE_DIR "/demo/reports/Stueckliste.fr3"), &error), qPrintable(error));
    QStringList queries;
    // Stands in for the database: it notes the query and returns the same 60 rows whatever the
    // query says. The column names must be those the demo report uses in its fields.
    report.setQueryRunner([&](const QString &sql, QString *) -> std::unique_ptr<DataSet> {
        queries.append(sql);
        QList<QVariantList> rows;
        // The first 40 rows have one material and the last 20 the other. They come sorted by
        // material, since a group starts anew whenever the value changes.
        for (int i = 0; i < 60; ++i)
            rows.append({QStringLiteral("T-%1").arg(10001 + i), QStringLiteral("Winkel"), i < 40 ? QStringLiteral("DC01") : QStringLiteral("S235JR"),
                         1.5, 120.0, 40.0, 0.5, QStringLiteral("roh")});
        return std::make_unique<TableDataSet>(
            QStringList{QStringLiteral("artikelnummer"), QStringLiteral("benennung"), QStringLiteral("werkstoff"),
                        QStringLiteral("dicke"), QStringLiteral("laenge"), QStringLiteral("breite"),
                        QStringLiteral("gewicht"), QStringLiteral("oberflaeche")},
            rows);
    });
    // The folder is given with a slash at its end, and the report finds the material pictures
    // below it.
    report.setTextVariable(QStringLiteral("DBPfad"), QStringLiteral(ZALKOR_SOURCE_DIR "/demo/database/"));
    report.setTextVariable(QStringLiteral("MaskenTitel"), QStringLiteral("Teile"));
    report.setTextVariable(QStringLiteral("Benutzername"), QStringLiteral("Demo"));
    QCOMPARE(report.prepare(&error), Outcome::Done);
    QVERIFY2(report.notices().isEmpty(), qPrintable(report.notices().join(QLatin1Char('\n'))));
    // The query must run once, though the report has several groups and pages.
    QCOMPARE(queries.size(), 1);
    QVERIFY(report.preparedPages().size() >= 2);
    QStringList groups, sums;
    int pictures = 0;
    for (const Page &page : report.preparedPages()) {
        for (const PageItem &it : page.items) {
            if (it.name == QLatin1String("Werkstoff"))
                groups.append(it.text());
            if (it.name == QLatin1String("Summe"))
                sums.append(it.text());
            // A picture item without an image isn't counted, so a file that wasn't found makes the
            // count too small.
            if (it.name == QLatin1String("WerkstoffBild") && !it.image.isNull())
                ++pictures;
        }
    }
    // The group header comes again on a new page.
    QCOMPARE(groups.first(), QStringLiteral("Werkstoff DC01"));
    QCOMPARE(groups.last(), QStringLiteral("Werkstoff S235JR"));
    // Each printed group header, repeated ones included, has to come with its loaded picture.
    QCOMPARE(pictures, groups.size());
    // Each part weighs 0.5, so 40 parts make 20,000 kg and 20 parts 10,000 kg. There is one sum
    // per group, even where a group runs over a page end.
    QCOMPARE(sums, (QStringList{QStringLiteral("40 Teile aus DC01, zusammen 20,000 kg"),
                                QStringLiteral("20 Teile aus S235JR, zusammen 10,000 kg")}));
}

void tst_ReportEngine::chartsDrawTheirSeries()
{
    QTemporaryDir dir;
    TableDataSet data = zk::test::partsList(dir);
    // The chart's description is stored as hexadecimal text, which contains no character that XML
    // would need escaped. It names the series type, here a pie.
    const QString pie = QString::fromLatin1(QByteArray("object Chart: TChart\n  object Series1: TPieSeries\n  end\nend").toHex());
    // Three ways to fill a chart: Kuchen reads names and quantities from the data set, Balken has
    // fixed values separated by semicolons with a decimal comma in 5,5, and Leer has no series at
    // all. The chart text is inserted here, before singleBand() puts the band into its own
    // template.
    const Definition def = singleBand(QStringLiteral(
        "<TfrxReportSummary Name=\"S\" Top=\"40\" Height=\"200\">"
        "<TfrxChartView Name=\"Kuchen\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"180\" Chart=\"%1\">"
        "<SeriesData><item DataType=\"dtDBData\" DataSetName=\"DB\" Source1=\"DB.&#34;Name&#34;\" "
        "Source2=\"&lt;DB.&#34;Menge&#34;&gt;\"/></SeriesData></TfrxChartView>"
        "<TfrxChartView Name=\"Balken\" Left=\"320\" Top=\"0\" Width=\"300\" Height=\"180\">"
        "<SeriesData><item DataType=\"dtFixedData\" Source1=\"Jan;Feb;Mär\" Source2=\"3;5,5;2\"/></SeriesData>"
        "</TfrxChartView>"
        "<TfrxChartView Name=\"Leer\" Left=\"0\" Top=\"185\" Width=\"100\" Height=\"10\"/>"
        "</TfrxReportSummary>").arg(pie));
    Report report;
    report.setDefinition(def);
    report.setDataSet(QStringLiteral("DB"), &data);
    QString error;
    QCOMPARE(report.prepare(&error), Outcome::Done);
    // The chart without a series gives the one notice; the two others must give none.
    QCOMPARE(report.notices(), QStringList{QStringLiteral("Das Diagramm \"Leer\" hat keine Datenreihen")});
    int charts = 0;
    for (const PageItem &it : report.preparedPages().at(0).items) {
        if (it.name != QLatin1String("Kuchen") && it.name != QLatin1String("Balken"))
            continue;
        ++charts;
        QCOMPARE(it.kind, PageItem::Kind::Picture);
        QVERIFY(!it.image.isNull());
        // The image is 900 pixels wide for a chart 300 wide, three times the layout size.
        QCOMPARE(it.image.width(), 900);
        // Something is drawn beside the white background.
        int coloured = 0;
        // Every fourth pixel in both directions is enough to find filled areas and keeps the loop
        // short. White, grey and black have a saturation of 0, so axes and labels in those colours
        // don't count.
        for (int y = 0; y < it.image.height(); y += 4) {
            for (int x = 0; x < it.image.width(); x += 4) {
                const QColor c = it.image.pixelColor(x, y);
                if (c.saturation() > 60)
                    ++coloured;
            }
        }
        QVERIFY2(coloured > 200, qPrintable(QStringLiteral("%1: %2").arg(it.name).arg(coloured)));
    }
    // The checks inside the loop would pass unnoticed if a chart were missing, so the number found
    // is compared as well.
    QCOMPARE(charts, 2);
}

QTEST_MAIN(tst_ReportEngine)
#include "tst_reportengine.moc"
