/*
 * Turns the text of mask files into DbmFile objects, reads MaskDefinition models from them and
 * compares the results with expected values. Small snippets written in the rows probe single
 * rules: which numbered sections are kept, how colours, font styles and table names are
 * understood, and how the item text of a radio group is split. One larger fixture file is checked
 * value by value, then read again in three encodings that must give equal models. The cases share
 * no state apart from that fixture, so they can run in any order.
 */
#include "masks/definition/DbmFile.h"
#include "masks/definition/MaskColor.h"
#include "masks/definition/MaskDefinition.h"
#include "masks/definition/MaskText.h"
#include "platform/text/Encoding.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::masks;

namespace {

// Goes through loadFromBytes and so needs no file on disk. The text is handed over as UTF-8, so
// rows may contain umlauts.
MaskDefinition parse(const QString &text)
{
    DbmFile f;
    f.loadFromBytes(text.toUtf8());
    return MaskDefinition::read(f);
}

// Reduces a list of sections to the numbers in their headings, which shows at once which ones were
// kept and in what order. Works for any section type with an int-like member called number.
template<typename T>
QList<int> numbersOf(const QList<T> &sections)
{
    QList<int> out;
    for (const T &s : sections)
        out << s.number;
    return out;
}

// Gives an empty array when the fixture cannot be opened; the tests then fail on their first check
// of the content. ZALKOR_TEST_DATA must be a string literal, because it is joined with the file
// name at compile time.
QByteArray fixtureBytes()
{
    QFile f(QStringLiteral(ZALKOR_TEST_DATA "/model.dbm"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test calls each private slot as a test. A slot ending in _data runs first and fills the
// table; the slot without the suffix then runs once per row. The two names must therefore stay in
// step.
class tst_Dbm : public QObject
{
    Q_OBJECT
private slots:
    void numbering_data();
    void numbering();
    void colors_data();
    void colors();
    void fontStyles_data();
    void fontStyles();
    void tableNames_data();
    void tableNames();
    void fixtureModel();
    void encodingsGiveOneModel();
    void radioItems_data();
    void radioItems();
    void pullDownSection();
    void missingFile();
};

void tst_Dbm::numbering_data()
{
    QTest::addColumn<QString>("file");
    // A short key of this test, not a section name: "Pager" stands for PageControl, "Radio" for
    // DBRadioGroup. It must match a branch in numbering().
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("numbers");
    // Panels are counted up from 1 until a number is missing. Panel_3 does not exist, so the
    // search stops there and Panel_4 is lost.
    QTest::newRow("panels 1 2 4: 4 never read")
        << "[Panel_1]\nName=a\n[Panel_2]\nName=b\n[Panel_4]\nName=d\n" << "Panel" << QList<int>{1, 2};
    QTest::newRow("the only pager numbered 3") << "[PageControl_3]\nParent=Maske\n" << "Pager" << QList<int>{3};
    // Unlike panels, a missing number does not end the search for pagers: 1 and 3 to 6 are absent,
    // yet 2 and 7 are found.
    QTest::newRow("pagers with gaps") << "[PageControl_2]\nParent=Maske\n[PageControl_7]\nParent=x\n"
                                      << "Pager" << QList<int>{2, 7};
    // Pages are looked for up to number 1000, gaps included; 1000 is the last one that counts.
    QTest::newRow("page 1000 read, 1001 not")
        << "[Page_1000]\nParent=AdvOfficePager1\n[Page_1001]\nParent=AdvOfficePager1\n" << "Page" << QList<int>{1000};
    // A page without the Parent key is passed over, and the search goes on to the next number.
    QTest::newRow("page without Parent") << "[Page_1]\nName=x\n[Page_2]\nParent=p\n" << "Page" << QList<int>{2};
    // Typ decides about a bevel: -5 drops this one and continues, while 0 is an ordinary value
    // that creates it.
    QTest::newRow("bevel -5 skipped, 0 made") << "[Bevel_1]\nTyp=-5\n[Bevel_2]\nTyp=0\n" << "Bevel" << QList<int>{2};
    // -1 acts as the end mark, the same result as a missing key. Bevel_2 is valid but never
    // reached.
    QTest::newRow("bevel -1 ends the kind") << "[Bevel_1]\nTyp=-1\n[Bevel_2]\nTyp=0\n" << "Bevel" << QList<int>{};
    QTest::newRow("bevel missing key ends") << "[Bevel_2]\nTyp=0\n" << "Bevel" << QList<int>{};
    QTest::newRow("bevel hexadecimal") << "[Bevel_1]\nTyp=$3\n[Bevel_2]\nTyp=0x1\n" << "Bevel" << QList<int>{1, 2};
    // Text that is no number also ends the kind, so Shape_2 is not read although its Typ is fine.
    QTest::newRow("shape type no number ends") << "[Shape_1]\nTyp=Kreis\n[Shape_2]\nTyp=4\n" << "Shape"
                                               << QList<int>{};
    // Images use Height in the same way: 1 is skipped (-2), 2 is kept (0), 3 ends the search (-1),
    // and so 4 is not reached despite its height of 5.
    QTest::newRow("image height rules")
        << "[Image_1]\nHeight=-2\n[Image_2]\nHeight=0\n[Image_3]\nHeight=-1\n[Image_4]\nHeight=5\n" << "Image"
        << QList<int>{2};
    QTest::newRow("field after a gap") << "[Field_1]\nName=a\n[Field_3]\nName=c\n" << "Field" << QList<int>{1};
    // The presence of the key counts, not its content: the empty Name keeps Panel_1 and lets the
    // search go on to Panel_2.
    QTest::newRow("empty presence value counts") << "[Panel_1]\nName=\n[Panel_2]\nName=x\n" << "Panel"
                                                 << QList<int>{1, 2};
    // CheckBox_1 has a Name but no DataField, which counts as missing. The search ends at once,
    // before the complete CheckBox_2.
    QTest::newRow("check box counts by DataField")
        << "[CheckBox_1]\nName=Frei\n[CheckBox_2]\nDataField=x\n" << "CheckBox" << QList<int>{};
    QTest::newRow("radio group key in any case")
        << "[DBRadioGroup_1]\nDATAFIELD=x\n[dbradiogroup_2]\ndatafield=y\n" << "Radio" << QList<int>{1, 2};
    QTest::newRow("detail grid counts by DataBase") << "[DBBrowser_1]\nDatabase=Pos\n" << "DBBrowser" << QList<int>{1};
}

void tst_Dbm::numbering()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QList<int>, numbers);
    const MaskDefinition d = parse(file);
    // A new kind in the rows needs its own branch below; without one this list stays empty
    // whatever the file holds.
    QList<int> got;
    if (kind == u"Panel")
        got = numbersOf(d.panels);
    else if (kind == u"Pager")
        got = numbersOf(d.pageControls);
    else if (kind == u"Page")
        got = numbersOf(d.pages);
    else if (kind == u"Bevel")
        got = numbersOf(d.bevels);
    else if (kind == u"Shape")
        got = numbersOf(d.shapes);
    else if (kind == u"Image")
        got = numbersOf(d.images);
    else if (kind == u"Field")
        got = numbersOf(d.fields);
    else if (kind == u"CheckBox")
        got = numbersOf(d.checkBoxes);
    else if (kind == u"Radio")
        got = numbersOf(d.radioGroups);
    else if (kind == u"DBBrowser")
        got = numbersOf(d.dbBrowsers);
    QCOMPARE(got, numbers);
}

void tst_Dbm::colors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QColor>("color");
    QTest::newRow("black by name") << "clBlack" << "clWindow" << QColor(0, 0, 0);
    QTest::newRow("window by name") << "clWindow" << "0" << QColor(255, 255, 255);
    QTest::newRow("name in other case") << "CLRED" << "0" << QColor(255, 0, 0);
    QTest::newRow("button face") << "clBtnFace" << "0" << QColor(0xF0, 0xF0, 0xF0);
    // Numbers are laid out as blue, green, red from the high to the low byte, the reverse of the
    // usual RGB notation. 255 is $0000FF and so pure red.
    QTest::newRow("red is the low byte") << "255" << "0" << QColor(255, 0, 0);
    QTest::newRow("blue is the third byte") << "$00FF0000" << "0" << QColor(0, 0, 255);
    QTest::newRow("0x hexadecimal") << "0x00FF00" << "0" << QColor(0, 255, 0);
    QTest::newRow("decimal white") << "16777215" << "0" << QColor(255, 255, 255);
    // As 32 bits, -16777211 is $FF000005: the high byte FF marks a system colour and the low byte
    // is its index, here 5, the window colour.
    QTest::newRow("system colour as number") << "-16777211" << "0" << QColor(255, 255, 255);
    QTest::newRow("system colour in hex") << "$FF000018" << "0" << QColor(0xFF, 0xFF, 0xE1);
    QTest::newRow("blanks around") << "  clNavy " << "0" << QColor(0, 0, 128);
    QTest::newRow("no colour takes the default") << "hellblau" << "clWindow" << QColor(255, 255, 255);
    QTest::newRow("empty takes the default") << "" << "clYellow" << QColor(255, 255, 0);
    // When neither the text nor the fallback can be read, the result is black, not an invalid
    // colour.
    QTest::newRow("bad default gives black") << "x" << "y" << QColor(0, 0, 0);
    // Nine digits do not fit into 32 bits. The value is not cut down to $FF000000 but rejected,
    // and the fallback is taken.
    QTest::newRow("too long hexadecimal") << "$1FF000000" << "clLime" << QColor(0, 255, 0);
}

void tst_Dbm::colors()
{
    QFETCH(QString, text);
    QFETCH(QString, fallback);
    QFETCH(QColor, color);
    QCOMPARE(MaskColor::parseOr(text, fallback).toQColor(), color);
    // As a key of a mask file, with the key's default.
    DbmFile f;
    // The raw text becomes the value of the key, so the row with empty text writes "PColor=". An
    // empty value must take the default just as the direct call above does.
    f.loadFromBytes(QStringLiteral("[Panel_1]\nName=x\nPColor=%1\n").arg(text).toUtf8());
    QCOMPARE(f.color(QStringLiteral("Panel_1"), QStringLiteral("PColor"), fallback).toQColor(), color);
}

void tst_Dbm::fontStyles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style"); // B I U S present
    QTest::newRow("empty is regular") << "" << "";
    QTest::newRow("BI") << "BI" << "BI";
    QTest::newRow("bu in lower case") << "bu" << "BU";
    // The style is found by looking for single letters anywhere in the text, in either case.
    // "Underline" contains a U and an i, so it is italic as well.
    QTest::newRow("the word Underline") << "Underline" << "IU";
    QTest::newRow("all four anywhere") << "x-s-u-i-b" << "BIUS";
    QTest::newRow("no letter of them") << "fett" << "";
}

void tst_Dbm::fontStyles()
{
    QFETCH(QString, text);
    QFETCH(QString, style);
    const MaskDefinition d = parse(QStringLiteral("[Label_1]\nName=x\nFStyle=%1\n").arg(text));
    QCOMPARE(d.labels.size(), 1);
    // Each flag is checked in both directions, so a style that is set without being expected fails
    // too.
    const zk::ini::FontStyle s = d.labels.first().font.style;
    QCOMPARE(s.bold, style.contains(u'B'));
    QCOMPARE(s.italic, style.contains(u'I'));
    QCOMPARE(s.underline, style.contains(u'U'));
    QCOMPARE(s.strikeOut, style.contains(u'S'));
}

void tst_Dbm::tableNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::newRow("extension dropped") << "[DatenBank]\nTabelle=Teile.db\n" << "Teile";
    // One extension is cut off, from the last dot on: ".nx1" goes and ".alt" stays as part of the
    // name.
    QTest::newRow("last extension only") << "[DatenBank]\nTabelle=Teile.alt.nx1\n" << "Teile.alt";
    QTest::newRow("no extension") << "[DatenBank]\nTabelle=Zeichnungen\n" << "Zeichnungen";
    // The last dot stands before the last backslash and belongs to the folder, so nothing is cut
    // off.
    QTest::newRow("dot in a folder") << "[DatenBank]\nTabelle=C:\\Daten.alt\\Teile\n" << "C:\\Daten.alt\\Teile";
    // A missing Tabelle gives the word ERROR as the table name, not an empty string.
    QTest::newRow("missing key") << "[DatenBank]\nTitel=x\n" << "ERROR";
    QTest::newRow("section in other case") << "[DATENBANK]\ntabelle=Auftraege.DB\n" << "Auftraege";
}

void tst_Dbm::tableNames()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QCOMPARE(parse(file).datenBank.tabelle, table);
}

void tst_Dbm::fixtureModel()
{
    DbmFile f;
    f.loadFromBytes(fixtureBytes());
    const MaskDefinition d = MaskDefinition::read(f);

    QCOMPARE(d.datenBank.tabelle, QStringLiteral("Teile"));
    QCOMPARE(d.datenBank.titel, QStringLiteral("Teile & Bleche – Übersicht"));
    QCOMPARE(d.datenBank.cadExt, std::optional<QString>(QStringLiteral(".IPT")));
    QCOMPARE(d.style.borderStyle, 3);
    QCOMPARE(d.style.buttonStyle, 0);
    QCOMPARE(d.style.color.toQColor(), QColor(0xF0, 0xF0, 0xF0));
    QVERIFY(!d.style.edgeTop);
    QVERIFY(d.style.edgeLeft);

    // QCOMPARE leaves the test when it fails, so first() below is not reached on an empty list.
    QCOMPARE(d.pageControls.size(), 1);
    const PageControlSection &pager = d.pageControls.first();
    QCOMPARE(pager.number, 3);
    QCOMPARE(pager.parent, QStringLiteral("Panel1"));
    QCOMPARE(pager.tabFont.name, QStringLiteral("Verdana"));
    QCOMPARE(pager.tabFont.color.toQColor(), QColor(0, 0, 255));
    QCOMPARE(pager.tabFont.size, 9);
    QVERIFY(pager.tabFont.style.bold && pager.tabFont.style.italic);
    QCOMPARE(pager.alignment, 5);
    QCOMPARE(pager.geometry, (MaskGeometry{0, 0, 150, 300}));
    QCOMPARE(pager.tabPos, 1);

    QCOMPARE(d.pages.size(), 2);
    QCOMPARE(d.pages.at(1).caption, std::optional<QString>(QStringLiteral("Maße & Gewicht")));
    // The second page of the list has the page index 0: the position in the list and pageIndex are
    // independent of each other.
    QCOMPARE(d.pages.at(1).pageIndex, 0);

    QCOMPARE(d.panels.size(), 2);
    const PanelSection &kopf = d.panels.at(0);
    QCOMPARE(kopf.caption, QStringLiteral("Kopf"));
    QCOMPARE(kopf.parent, QStringLiteral("Maske"));
    QCOMPARE(kopf.geometry, (MaskGeometry{10, 10, 120, 10}));
    QCOMPARE(kopf.bevelWidth, 2);
    QCOMPARE(kopf.bevelInner, 1);
    QCOMPARE(kopf.bevelOuter, 2);
    QCOMPARE(kopf.color.toQColor(), QColor(192, 192, 192));
    QCOMPARE(kopf.alignment, 1);
    // A panel colour that is no colour takes the default, black.
    QCOMPARE(d.panels.at(1).color.toQColor(), QColor(0, 0, 0));
    QVERIFY(d.panels.at(1).font.style.underline && d.panels.at(1).font.style.italic);
    QCOMPARE(d.panels.at(1).font.name, QStringLiteral("Arial"));
    QCOMPARE(d.panels.at(1).font.size, 10);

    QCOMPARE(d.labels.size(), 1);
    QCOMPARE(d.labels.first().geometry, (MaskGeometry{8, 16, 20, 40}));
    QCOMPARE(d.labels.first().font.color.toQColor(), QColor(0, 0, 255));
    QCOMPARE(d.labels.first().font.size, 9);

    QCOMPARE(d.dbLabels.first().desc, QStringLiteral("Nummer"));
    QVERIFY(!d.dbLabels.first().browserEdit);

    QCOMPARE(d.fields.size(), 2);
    QCOMPARE(d.fields.at(0).maskEdit, QStringLiteral("!>LL-0000;1;_"));
    QCOMPARE(d.fields.at(0).pflicht, 1);
    QCOMPARE(d.fields.at(0).tabOrder, std::optional<int>(4));
    // Compared as a MaskColor, not by its RGB value as the other colours here are.
    QCOMPARE(d.fields.at(0).color, MaskColor::window());
    QVERIFY(!d.fields.at(0).isDateEdit());
    QVERIFY(d.fields.at(1).isDateEdit());
    // The optional keeps a field without a tab order apart from one whose tab order is 0.
    QCOMPARE(d.fields.at(1).tabOrder, std::nullopt);
    QCOMPARE(d.fields.at(1).color.toQColor(), QColor(0xFF, 0xFF, 0xE1));

    QCOMPARE(d.cFields.size(), 1);
    QVERIFY(d.cFields.first().readOnly); // Readonly defaults to 1
    QCOMPARE(d.cFields.first().pullDown, std::optional<QString>(QStringLiteral("Werkstoffe")));

    QCOMPARE(d.memos.first().scrollBars, 2);
    QCOMPARE(d.checkBoxes.first().geometry, (MaskGeometry{0, 0, 20, 20}));
    QCOMPARE(d.checkBoxes.first().alignment, 1);
    QCOMPARE(d.radioGroups.first().geometry.left, -1);
    QCOMPARE(d.radioGroups.first().columns, 2);
    QVERIFY(d.radioGroups.first().pflicht);

    QCOMPARE(d.buttons.first().action, 1);
    QCOMPARE(d.buttons.first().margin, -1);
    QCOMPARE(d.buttons.first().zFeld, QStringLiteral("Memo1:Stueckliste"));

    // Bevel 1 is missing from the model without having ended the search, as in the skipping row of
    // numbering_data().
    QCOMPARE(numbersOf(d.bevels), (QList<int>{2}));
    QCOMPARE(d.bevels.first().geometry.width, 100);
    QCOMPARE(d.shapes.first().fillColor.toQColor(), QColor(255, 255, 0));
    QCOMPARE(d.shapes.first().penColor.toQColor(), QColor(255, 0, 0));
    QCOMPARE(numbersOf(d.images), (QList<int>{1, 3}));
    QCOMPARE(d.images.first().fileName, QStringLiteral("logo.png"));

    QCOMPARE(d.view.left, 400);
    QCOMPARE(d.view.height, 300);
    QCOMPARE(d.view.parent, QStringLiteral("Maske"));
    QCOMPARE(d.tab.height, 24);
    QCOMPARE(d.tab.font.size, 9);
    QCOMPARE(d.tab.font.name, QStringLiteral("Arial"));

    QCOMPARE(d.browser.left, 0);
    QVERIFY(d.browser.treelist);
    QVERIFY(d.browser.readOnly);
    QCOMPARE(d.browser.ausrichtung, 2);
    QCOMPARE(d.browser.rowFont.size, 9);
    // Header font keys default to the row font, except the style.
    QCOMPARE(d.browser.headerFont.size, 9);
    QCOMPARE(d.browser.headerFont.color.toQColor(), QColor(0, 0, 128));
    QCOMPARE(d.browser.headerFont.name, QStringLiteral("Arial"));
    QVERIFY(d.browser.headerFont.style.bold);

    // Keys 0, 1 and 3: key 3 is not read; the first two characters are dropped.
    QCOMPARE(d.sort, (QList<SortEntry>{{0, QStringLiteral("Feld1")}, {1, QStringLiteral("CFeld1")}}));
}

void tst_Dbm::encodingsGiveOneModel()
{
    const QByteArray utf8 = fixtureBytes();
    QVERIFY(!utf8.isEmpty());
    QVERIFY(zk::text::isValidUtf8(utf8));
    const QString text = QString::fromUtf8(utf8);
    // Makes sure that the conversion below loses no character. The dash in the title is not part
    // of Latin-1 but does exist in Windows-1252.
    QVERIFY(zk::text::fitsWindows1252(text));
    const QByteArray cp1252 = zk::text::encodeWindows1252(text);
    // Without this the second file could pass as UTF-8 and the test would not exercise the other
    // encoding. An "ü", for example, is the single byte FC here, which cannot occur in UTF-8.
    QVERIFY(!zk::text::isValidUtf8(cp1252)); // the umlauts make it so
    const QByteArray bom = QByteArray("\xEF\xBB\xBF") + utf8;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<MaskDefinition> models;
    // The first entry names std::pair and so fixes the element type; the other two are converted
    // to it.
    for (const auto &[name, bytes] : {std::pair{"utf8.dbm", utf8}, {"ansi.dbm", cp1252}, {"bom.dbm", bom}}) {
        QFile out(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closing writes out the buffered bytes before DbmFile opens the same path.
        out.close();
        DbmFile f;
        QVERIFY(f.load(out.fileName()));
        models << MaskDefinition::read(f);
        // Raw section lines are asked of the DbmFile itself, so they are checked for each encoding
        // apart from the model.
        QCOMPARE(f.sectionLines(QStringLiteral("Werkstoffe")).size(), 3);
    }
    QCOMPARE(models.at(0).datenBank.titel, QStringLiteral("Teile & Bleche – Übersicht"));
    QCOMPARE(models.at(1).radioGroups.first().caption, QStringLiteral("Oberfläche"));
    // Compares the whole models, so a difference in any member covered by their operator== shows
    // up, not just in the two texts above.
    QVERIFY(models.at(0) == models.at(1));
    QVERIFY(models.at(0) == models.at(2));
}

void tst_Dbm::radioItems_data()
{
    QTest::addColumn<QString>("items");
    QTest::addColumn<QStringList>("buttons");
    // The item text is separated by þ and quoted with ÿ.
    QTest::newRow("separator") << "rohþverzinkt" << QStringList{"roh", "verzinkt"};
    // Blanks next to a separator belong to it. Although a blank alone separates as well, no empty
    // items arise between them.
    QTest::newRow("blanks around separator") << "roh þ verzinkt" << QStringList{"roh", "verzinkt"};
    QTest::newRow("blank separates too") << "roh verzinkt" << QStringList{"roh", "verzinkt"};
    QTest::newRow("quoted keeps blanks") << "ÿpulver beschichtetÿþroh" << QStringList{"pulver beschichtet", "roh"};
    QTest::newRow("quoted keeps separator") << "ÿaþbÿ" << QStringList{"aþb"};
    // Inside quotes a doubled ÿ stands for one ÿ and does not end the item.
    QTest::newRow("doubled quote inside") << "ÿaÿÿbÿ" << QStringList{"aÿb"};
    QTest::newRow("two separators give an empty item") << "aþþb" << QStringList{"a", "", "b"};
    // A separator at the end opens one more item, which is empty; an entirely empty text, by
    // contrast, gives no items at all.
    QTest::newRow("separator at the end") << "aþ" << QStringList{"a", ""};
    QTest::newRow("leading blanks") << "   a" << QStringList{"a"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("umlauts kept") << "Ölþßþäöü" << QStringList{"Öl", "ß", "äöü"};
}

void tst_Dbm::radioItems()
{
    QFETCH(QString, items);
    QFETCH(QStringList, buttons);
    QCOMPARE(splitRadioItems(items), buttons);
}

void tst_Dbm::pullDownSection()
{
    DbmFile f;
    f.loadFromBytes(fixtureBytes());
    // The section is found in spite of its different case. Its lines come back as written: the one
    // with an equals sign is not split into key and value and keeps its blanks.
    QCOMPARE(f.sectionLines(QStringLiteral("WERKSTOFFE")),
             (QStringList{"S235JR", "1.4301 = Edelstahl", "AlMg3"}));
    QVERIFY(f.sectionLines(QStringLiteral("Keine")).isEmpty());
}

void tst_Dbm::missingFile()
{
    DbmFile f;
    QVERIFY(!f.load(QStringLiteral("/nonexistent/maske.dbm")));
    // After a failed load the object can still be read and gives the defaults, here the table name
    // for a missing key.
    QCOMPARE(MaskDefinition::read(f).datenBank.tabelle, QStringLiteral("ERROR"));
}

// The test class with Q_OBJECT is defined in this source file, so the code generated by moc has to
// be included after it.
QTEST_MAIN(tst_Dbm)
#include "tst_dbm.moc"
