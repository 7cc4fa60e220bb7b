#include "platform/rtf/Rtf.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <ctime>
#include <limits>
#include <memory>

using namespace zk::rtf;

namespace {

QString readFixture(const QString &name)
{
    QFile f(QStringLiteral(ZALKOR_TEST_DATA "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}

// The character format at the first occurrence of `text`.
QTextCharFormat formatOf(const QTextDocument &doc, const QString &text)
{
    const QTextCursor found = doc.find(text);
    if (found.isNull())
        return {};
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

QString family(const QTextCharFormat &f)
{
    const QStringList l = f.property(QTextFormat::FontFamilies).toStringList();
    return l.value(0);
}

// What a reader of the document sees, block by block: text, alignment, list
// style, and per fragment its attributes.
QStringList describe(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString line = QStringLiteral("[%1|%2]").arg(int(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask))
                           .arg(b.textList() ? int(b.textList()->format().style()) : 0);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            line += QStringLiteral("{%1 %2pt %3%4%5%6 fg%7 bg%8:%9}")
                        .arg(family(f))
                        .arg(f.fontPointSize())
                        .arg(f.fontWeight() >= QFont::DemiBold ? "B" : "")
                        .arg(f.fontItalic() ? "I" : "")
                        .arg(f.fontUnderline() ? "U" : "")
                        .arg(f.fontStrikeOut() ? "S" : "")
                        .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : "-")
                        .arg(f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color().name() : "-")
                        .arg(it.fragment().text());
        }
        out << line;
    }
    return out;
}

} // namespace

class tst_Rtf : public QObject
{
    Q_OBJECT
private slots:
    void wordProcessorDocuments_data();
    void wordProcessorDocuments();
    void formatsOfWordPadDocument();
    void listsOfLibreOfficeDocument();
    void roundTrip_data();
    void roundTrip();
    void escapes_data();
    void escapes();
    void writtenEscapes();
    void writtenRtfReadByUnrtf();
    void memoText();
    void longListLoadsInLinearTime_data();
    void longListLoadsInLinearTime();
    void beyondTheBudgetIsRefused_data();
    void beyondTheBudgetIsRefused();
    void gridCellReadsOnlyTheStart();
    void hugeListLevelIsTheLast();
};

void tst_Rtf::wordProcessorDocuments_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("text");
    QTest::newRow("WordPad") << "wordpad.rtf"
                             << QStringLiteral("Prüfbericht Blechteil\n"
                                               "Die Größe des Teils beträgt 120 × 80 mm, Oberfläche verzinkt.\n"
                                               "alter Werkstoff S235 neu: 1.4301\n"
                                               "Kanten entgratet\n"
                                               "Biegeradius ≥2 mm, Toleranz ±0,1 mm\n"
                                               "Geprüft: M. Weiß, Preis 12€, Ω-Bogen");
    QTest::newRow("LibreOffice") << "libreoffice.rtf"
                                 << QStringLiteral("Stückliste für Auftrag A-24-501\n"
                                                   "Material: Alu und Stahl, Dicke 2½ mm – Gewicht ≈ 1,2 kg\n"
                                                   "Winkel 90°\n"
                                                   "Lasche\n"
                                                   "Erster Schritt\n"
                                                   "Zweiter Schritt\n"
                                                   "Link zur Norm");
}

void tst_Rtf::wordProcessorDocuments()
{
    QFETCH(QString, fixture);
    QFETCH(QString, text);
    const QString rtf = readFixture(fixture);
    QVERIFY(!rtf.isEmpty());
    QVERIFY(isRtf(rtf));
    QTextDocument doc;
    QVERIFY(readRtf(rtf, &doc));
    QCOMPARE(doc.toPlainText(), text);
}

void tst_Rtf::formatsOfWordPadDocument()
{
    QTextDocument doc;
    QVERIFY(readRtf(readFixture(QStringLiteral("wordpad.rtf")), &doc));

    const QTextCharFormat title = formatOf(doc, QStringLiteral("Prüfbericht"));
    QCOMPARE(family(title), QStringLiteral("Arial"));
    QCOMPARE(title.fontPointSize(), 16.0);
    QVERIFY(title.fontWeight() >= QFont::Bold);
    QCOMPARE(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    const QTextCharFormat size = formatOf(doc, QStringLiteral("Größe"));
    QVERIFY(size.fontItalic());
    QVERIFY(size.fontWeight() < QFont::DemiBold);
    QCOMPARE(size.fontPointSize(), 11.0);

    QCOMPARE(formatOf(doc, QStringLiteral("120 × 80")).foreground().color(), QColor(255, 0, 0));
    QVERIFY(!formatOf(doc, QStringLiteral(", Oberfl")).hasProperty(QTextFormat::ForegroundBrush));
    QVERIFY(formatOf(doc, QStringLiteral("verzinkt")).fontUnderline());
    QVERIFY(!formatOf(doc, QStringLiteral(".")).fontUnderline());
    QVERIFY(formatOf(doc, QStringLiteral("alter Werkstoff")).fontStrikeOut());
    QCOMPARE(formatOf(doc, QStringLiteral("neu: 1.4301")).background().color(), QColor(255, 255, 0));

    const QTextCharFormat signature = formatOf(doc, QStringLiteral("Geprüft"));
    QCOMPARE(family(signature), QStringLiteral("Times New Roman"));
    QCOMPARE(signature.fontPointSize(), 14.0);
    QCOMPARE(signature.foreground().color(), QColor(0, 77, 187));
    QCOMPARE(doc.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // The two bullet paragraphs form one list; the paragraphs around them do not.
    const QTextBlock first = doc.findBlockByNumber(3);
    const QTextBlock second = doc.findBlockByNumber(4);
    QVERIFY(first.textList());
    QCOMPARE(first.textList(), second.textList());
    QCOMPARE(first.textList()->format().style(), QTextListFormat::ListDisc);
    QVERIFY(!doc.findBlockByNumber(2).textList());
    QVERIFY(!doc.findBlockByNumber(5).textList());
}

void tst_Rtf::listsOfLibreOfficeDocument()
{
    QTextDocument doc;
    QVERIFY(readRtf(readFixture(QStringLiteral("libreoffice.rtf")), &doc));
    const QTextCharFormat title = formatOf(doc, QStringLiteral("Stückliste"));
    QVERIFY(title.fontWeight() >= QFont::Bold);
    QCOMPARE(family(title), QStringLiteral("Liberation Sans"));
    QCOMPARE(formatOf(doc, QStringLiteral("Stahl")).foreground().color(), QColor(192, 0, 0));
    QCOMPARE(family(formatOf(doc, QStringLiteral("Material"))), QStringLiteral("Liberation Serif"));

    const QTextBlock winkel = doc.findBlockByNumber(2);
    const QTextBlock lasche = doc.findBlockByNumber(3);
    const QTextBlock erster = doc.findBlockByNumber(4);
    const QTextBlock zweiter = doc.findBlockByNumber(5);
    QVERIFY(winkel.textList() && erster.textList());
    QCOMPARE(winkel.textList(), lasche.textList());
    QCOMPARE(winkel.textList()->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(erster.textList(), zweiter.textList());
    QVERIFY(erster.textList() != winkel.textList());
    QCOMPARE(erster.textList()->format().style(), QTextListFormat::ListDecimal);
    QVERIFY(!doc.findBlockByNumber(1).textList());
    QVERIFY(!doc.lastBlock().textList());
    // A field shows its result, not its instruction.
    QVERIFY(!doc.toPlainText().contains(QLatin1String("HYPERLINK")));
    QVERIFY(formatOf(doc, QStringLiteral("Link zur Norm")).fontUnderline());
}

void tst_Rtf::roundTrip_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("WordPad") << "wordpad.rtf";
    QTest::newRow("LibreOffice") << "libreoffice.rtf";
}

void tst_Rtf::roundTrip()
{
    QFETCH(QString, fixture);
    QTextDocument first;
    QVERIFY(readRtf(readFixture(fixture), &first));
    const QString written = writeRtf(first);
    // What is written is 7-bit text: every other character is escaped.
    for (QChar c : written)
        QVERIFY2(c.unicode() < 128, qPrintable(QStringLiteral("unescaped character U+%1").arg(c.unicode(), 4, 16)));
    QTextDocument second;
    QVERIFY(readRtf(written, &second));
    QCOMPARE(describe(second), describe(first));
    // Written again, the same text comes out.
    QCOMPARE(writeRtf(second), written);
}

void tst_Rtf::escapes_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("hex umlaut") << R"(M\'e4\'dfe)" << QStringLiteral("Mäße");
    QTest::newRow("hex euro in 1252") << R"(\'80)" << QStringLiteral("€");
    QTest::newRow("unicode with fallback") << R"(\u8364?x)" << QStringLiteral("€x");
    QTest::newRow("negative unicode") << R"(\u-3913?)" << QString(QChar(0xF0B7));
    QTest::newRow("fallback as hex") << R"(\u8805\'3e2)" << QStringLiteral("≥2");
    QTest::newRow("uc0 has no fallback") << R"(\uc0\u937 A)" << QStringLiteral("ΩA");
    QTest::newRow("uc2 skips two") << R"(\uc2\u937??B)" << QStringLiteral("ΩB");
    QTest::newRow("fallback ends at group") << R"({\uc3\u937}C)" << QStringLiteral("ΩC");
    QTest::newRow("surrogate pair") << R"(\u-10179?\u-8694?)" << QStringLiteral("\U0001F60A");
    QTest::newRow("code page 1250") << R"(\ansicpg1250 \'b9)" << QStringLiteral("ą");
    QTest::newRow("font charset 1251") << R"({\fonttbl{\f1\fcharset204 Arial Cyr;}}\f1 \'c4\'e0)"
                                       << QStringLiteral("Да");
    QTest::newRow("escaped braces") << R"(a\{b\}c\\d)" << QStringLiteral("a{b}c\\d");
    QTest::newRow("unknown ignorable group") << R"(x{\*\zkunknown secret}y)" << QStringLiteral("xy");
    QTest::newRow("binary data") << R"(a{\*\blob\bin3 }}}}b)" << QStringLiteral("ab");
    QTest::newRow("tab and line") << R"(a\tab b\line c)" << QStringLiteral("a\tb\u2028c");
    QTest::newRow("non-breaking space") << R"(1\~mm)" << QStringLiteral("1\u00A0mm");
    QTest::newRow("named quotes") << R"(\ldblquote x\rdblquote \endash)" << QStringLiteral("“x”–");
    QTest::newRow("control word blank") << R"(\b fett\b0  normal)" << QStringLiteral("fett normal");
    QTest::newRow("line ends ignored") << "Zei\r\nle" << QStringLiteral("Zeile");
    QTest::newRow("truncated hex") << R"(ab\')" << QStringLiteral("ab");
    // Found by fuzzing: control characters were kept as text and lost on writing.
    QTest::newRow("raw control characters") << QStringLiteral("a") + QChar(0) + QStringLiteral("b\x01\x7f\tc")
                                            << QStringLiteral("ab\tc");
    QTest::newRow("escaped control characters") << R"(a\u1?b\'01c\u8233?d\u-560?e)" << QStringLiteral("abcde");
}

void tst_Rtf::escapes()
{
    QFETCH(QString, body);
    QFETCH(QString, text);
    QTextDocument doc;
    QVERIFY(readRtf(QStringLiteral("{\\rtf1\\ansi ") + body + u'}', &doc));
    QCOMPARE(doc.toRawText(), text);
}

void tst_Rtf::writtenEscapes()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("a{b}c\\d\tÄ€Ω\U0001F60A"));
    const QString rtf = writeRtf(doc);
    QVERIFY(rtf.contains(QLatin1String(R"(a\{b\}c\\d\tab \'c4\'80\u937?\u-10179?\u-8694?)")));
    QTextDocument back;
    QVERIFY(readRtf(rtf, &back));
    QCOMPARE(back.toPlainText(), doc.toPlainText());
    // Not RTF at all: the document stays as it was.
    QVERIFY(!readRtf(QStringLiteral("plain text"), &back));
    QCOMPARE(back.toPlainText(), doc.toPlainText());
}

// A reader other than our own understands what we write: unrtf's HTML shows
// the same text (with the umlauts) and the same bold, italic and colour.
void tst_Rtf::writtenRtfReadByUnrtf()
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        QSKIP("unrtf is not installed");
    QTextDocument doc;
    QVERIFY(readRtf(readFixture(QStringLiteral("wordpad.rtf")), &doc));
    // unrtf mishandles the characters that follow a "\u" escape; keep to
    // what Windows-1252 holds for this comparison.
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    c.insertText(QStringLiteral("Geprüft: M. Weiß, Preis 12€"));
    c = QTextCursor(doc.findBlockByNumber(4));
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(QStringLiteral("Biegeradius 2 mm"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("written.rtf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(writeRtf(doc).toLatin1());
    f.close();
    QProcess p;
    p.start(unrtf, {QStringLiteral("--html"), path});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QTextDocument seen;
    seen.setHtml(html);
    const QString expected = doc.toPlainText();
    const QString got = seen.toPlainText();
    for (const QString &line : expected.split(u'\n')) {
        QVERIFY2(got.contains(line.trimmed()), qPrintable(line + QStringLiteral(" not in: ") + got));
    }
    QVERIFY(html.contains(QLatin1String("<b>")));
    QVERIFY(html.contains(QLatin1String("<i>Gr&ouml;&szlig;e</i>")));
    QVERIFY(html.contains(QLatin1String("#ff0000")));
    QVERIFY(html.contains(QLatin1String("<s>alter Werkstoff S235</s>")));
    QVERIFY(html.contains(QLatin1String("&bull;")));
}

void tst_Rtf::memoText()
{
    QCOMPARE(plainText(QStringLiteral("nur Text mit {Klammern}")), QStringLiteral("nur Text mit {Klammern}"));
    QCOMPARE(plainText(QStringLiteral("  {\\rtf1\\ansi Gr\\'fc\\'dfe\\par}")), QStringLiteral("Grüße"));
    QTextDocument doc;
    loadMemo(QStringLiteral("Zeile 1\nZeile 2"), &doc);
    QCOMPARE(doc.blockCount(), 2);
}

namespace {

// A list paragraph followed by `n` paragraph ends: each is a list item.
QString listWithParagraphEnds(const QString &numbering, int n)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\pn%1}Punkt\\par ").arg(numbering);
    for (int i = 0; i < n; ++i)
        rtf += QStringLiteral("\\par ");
    return rtf + u'}';
}

// Milliseconds of processor time this thread spent reading: what other
// programs on a busy machine take does not count.
qint64 msToRead(const QString &rtf, QTextDocument *doc, bool *ok)
{
    const auto cpuNs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    };
    const qint64 start = cpuNs();
    *ok = readRtf(rtf, doc);
    return (cpuNs() - start) / 1000000;
}

} // namespace

void tst_Rtf::longListLoadsInLinearTime_data()
{
    QTest::addColumn<QString>("numbering");
    QTest::addColumn<int>("style");
    QTest::newRow("bullets") << "\\pnlvlblt" << int(QTextListFormat::ListDisc);
    QTest::newRow("numbers") << "\\pnlvlbody\\pndec" << int(QTextListFormat::ListDecimal);
}

// Reading used to take time by the square of the list's length (16,000
// paragraphs 8.5 s, 32,000 37 s): four times the paragraphs may take about four
// times as long, never sixteen. The reads are timed by the processor time of
// this thread, and each length is read a few times, taking turns, with the
// fastest reads compared: a busy machine neither stretches one read nor
// slows one length more than the other.
void tst_Rtf::longListLoadsInLinearTime()
{
    QFETCH(QString, numbering);
    QFETCH(int, style);
    // Lengths well inside the read budget also on a slow sanitizer build of a
    // busy machine; the square growth still shows at once (2,000 to 8,000).
    const QString shortList = listWithParagraphEnds(numbering, 2000);
    const QString longList = listWithParagraphEnds(numbering, 8000);
    QTextDocument small;
    bool ok = false;
    msToRead(listWithParagraphEnds(numbering, 1000), &small, &ok); // warm up
    qint64 t1 = std::numeric_limits<qint64>::max();
    qint64 t4 = t1;
    std::unique_ptr<QTextDocument> large; // the last long list read within the budget
    for (int round = 0; round < 3; ++round) {
        const qint64 ms = msToRead(shortList, &small, &ok);
        QVERIFY(ok);
        t1 = qMin(t1, ms);
        auto doc = std::make_unique<QTextDocument>();
        const qint64 longMs = msToRead(longList, doc.get(), &ok);
        if (ok) {
            t4 = qMin(t4, longMs);
            large = std::move(doc);
        }
    }
    QVERIFY2(large, "within the budget");
    QCOMPARE(large->blockCount(), 8001);
    QVERIFY2(t4 < 10 * qMax<qint64>(t1, 20), qPrintable(QStringLiteral("2,000: %1 ms, 8,000: %2 ms").arg(t1).arg(t4)));
    // Every paragraph is still an item of a list of that style.
    for (QTextBlock b = large->begin(); b.isValid(); b = b.next()) {
        QVERIFY(b.textList());
        QCOMPARE(int(b.textList()->format().style()), style);
    }
    QCOMPARE(large->firstBlock().text(), QStringLiteral("Punkt"));
}

void tst_Rtf::beyondTheBudgetIsRefused_data()
{
    QTest::addColumn<QString>("rtf");
    // Longer than is ever read.
    QTest::newRow("too long") << QStringLiteral("{\\rtf1 ") + QString(MaxRtfLength, u'x') + u'}';
    // Short enough, but more paragraphs than can be read in the time.
    QString paragraphs = QStringLiteral("{\\rtf1 ");
    paragraphs.reserve(MaxRtfLength);
    while (paragraphs.size() < MaxRtfLength - 16)
        paragraphs += QStringLiteral("x\\par ");
    QTest::newRow("too slow") << paragraphs + u'}';
}

// A memo beyond the budget does not hang the window: reading stops in time with
// a German text, and the memo shows that text instead.
void tst_Rtf::beyondTheBudgetIsRefused()
{
    QFETCH(QString, rtf);
    QTextDocument doc;
    QString error;
    QElapsedTimer t;
    t.start();
    QVERIFY(!readRtf(rtf, &doc, &error));
    QVERIFY2(t.elapsed() < RtfTimeBudgetMs + 2000, qPrintable(QString::number(t.elapsed())));
    QVERIFY2(error.contains(QStringLiteral("zu umfangreich")), qPrintable(error));

    QTextDocument memo;
    QString shown;
    QVERIFY(!loadMemo(rtf, &memo, &shown));
    QCOMPARE(shown, error);
    QCOMPARE(memo.toPlainText(), error);
}

// A grid cell reads as much of a memo as it can show.
// Found by fuzzing: a list level of a billion overflowed the indent written back.
void tst_Rtf::hugeListLevelIsTheLast()
{
    QTextDocument doc;
    QVERIFY(readRtf(QStringLiteral("{\\rtf1\\ansi{\\*\\pn\\pnlvlblt}\\ilvl1000000000 tief\\par}"), &doc));
    QVERIFY(doc.firstBlock().textList());
    QCOMPARE(doc.firstBlock().textList()->format().indent(), 9);
    const QString written = writeRtf(doc);
    QVERIFY2(written.contains(QStringLiteral("\\li6480")), qPrintable(written));
    QTextDocument again;
    QVERIFY(readRtf(written, &again));
    QCOMPARE(again.toPlainText(), QStringLiteral("tief"));
}

void tst_Rtf::gridCellReadsOnlyTheStart()
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi Erste Zeile\\par ");
    for (int i = 0; i < 200000; ++i)
        rtf += QStringLiteral("weiter\\par ");
    rtf += u'}';
    QElapsedTimer t;
    t.start();
    const QString cell = plainText(rtf, 100);
    QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
    QVERIFY(cell.startsWith(QStringLiteral("Erste Zeile\nweiter")));
    QVERIFY(cell.size() < 1000);
}

QTEST_MAIN(tst_Rtf)
#include "tst_rtf.moc"
