/*
 * Runs the placeholder, field reference, list and command functions on fixed texts and compares
 * each result with the exact string or list expected. Qt Test calls every function ending in _data
 * first and then runs its partner once per row, so the rows hold the cases and the partner holds
 * one comparison. Two path mappings and one fake context are set up before the first test and stay
 * in use through the run. The context also counts link file writes, and that count carries over
 * from test to test. Tests that need other surroundings build their own context.
 */
#include "core/placeholders/Placeholders.h"

#include "platform/fs/SpecialFolders.h"

#include "platform/fs/PathMap.h"

#include "tests/core/textfakes/FakeContext.h"
#include "tests/support/testhome.h"

#include <QTest>

class TestPlaceholders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void placeholderTable_data();
    void placeholderTable();
    void linkFileWrittenOnce();
    void withoutMaskWindow();
    void valuesAreNotExpandedAgain_data();
    void valuesAreNotExpandedAgain();
    void replaceField_data();
    void replaceField();
    void fillString_data();
    void fillString();
    void commandSplitBeforeValuesGoIn_data();
    void commandSplitBeforeValuesGoIn();

private:
    zk::test::TestHome m_home;
    // Shared by most tests. Its linkWrites counter keeps growing across rows and tests, so a test
    // that compares it must set it to 0 first.
    FakeContext m_context;
};

void TestPlaceholders::initTestCase()
{
    // The map is reached through a global accessor, so it is emptied first; the expected UNC paths
    // depend on exactly the two entries added here.
    zk::fs::pathMap().clear();
    // Turns /srv/cad/Teile/4711.dwg into \\server\cad\Teile\4711.dwg: the prefix is exchanged and
    // the remaining slashes become backslashes.
    QVERIFY(zk::fs::pathMap().add(QStringLiteral("\\\\server\\cad"), QStringLiteral("/srv/cad")));
    QVERIFY(zk::fs::pathMap().add(QStringLiteral("X:"), QStringLiteral("/srv/x")));
    m_context.table = QStringLiteral("Zeichnungen.dbf");
    m_context.cad = QStringLiteral("/srv/cad/Teile/");
    m_context.search = QStringLiteral("WHERE Name = 'Welle'");
    // Folder and extension differ from those of the record's file, so a result shows which of the
    // two files a placeholder was taken from.
    m_context.linkPath = QStringLiteral("/tmp/zk/Zeichnungen-4711.zkx");
}

void TestPlaceholders::cleanupTestCase()
{
    zk::fs::pathMap().clear();
}

void TestPlaceholders::placeholderTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");

    const QString file = QStringLiteral("/srv/cad/Teile/4711.dwg");
    QTest::newRow("%FILENAME with fixed extension") << "%FILENAME.dxf" << file << "4711.dxf";
    QTest::newRow("%1") << "-o %1" << file << "-o /srv/cad/Teile/4711.dwg";
    QTest::newRow("%UNCFILE") << "%UNCFILE" << file << "\\\\server\\cad\\Teile\\4711.dwg";
    QTest::newRow("%FILE") << "[open(\"%FILE\")]" << file << "[open(\"/srv/cad/Teile/4711.dwg\")]";
    // The expected value is asked from the running system, since the temporary folder differs
    // between machines.
    QTest::newRow("%TEMP") << "%TEMP" << file << GetTempDir();
    QTest::newRow("%TABLENAME without extension") << "%TABLENAME" << file << "Zeichnungen";
    QTest::newRow("%UNCCADPATH") << "%UNCCADPATH" << file << "\\\\server\\cad\\Teile\\";
    QTest::newRow("%CADPATH") << "%CADPATH" << file << "/srv/cad/Teile/";
    QTest::newRow("%UNCDIR") << "%UNCDIR" << file << "\\\\server\\cad\\Teile\\";
    QTest::newRow("%DIR") << "%DIR" << file << "/srv/cad/Teile/";
    QTest::newRow("%EXT") << "%EXT" << file << ".dwg";
    QTest::newRow("%LASTSEARCH") << "%LASTSEARCH" << file << "WHERE Name = 'Welle'";
    QTest::newRow("lower case") << "%filename%ext" << file << "4711.dwg";
    QTest::newRow("every occurrence") << "%EXT %EXT" << file << ".dwg .dwg";
    // %FILE is the beginning of %FILENAME. Replacing it first would turn %FILENAME into
    // /srv/cad/Teile/4711.dwgNAME, so the longer name has to be matched first.
    QTest::newRow("%FILENAME before %FILE") << "%FILENAME|%FILE" << file << "4711|/srv/cad/Teile/4711.dwg";
    QTest::newRow("%UNCDIR before %DIR, %UNCCADPATH before %CADPATH")
        << "%UNCDIR|%DIR|%UNCCADPATH|%CADPATH" << file
        << "\\\\server\\cad\\Teile\\|/srv/cad/Teile/|\\\\server\\cad\\Teile\\|/srv/cad/Teile/";
    QTest::newRow("unknown placeholder kept") << "100% %XYZ" << file << "100% %XYZ";
    // An empty file gives empty values, not kept placeholders; the separators around them remain.
    QTest::newRow("empty file") << "a %FILE|%DIR|%EXT b" << "" << "a || b";
    QTest::newRow("file without folder") << "%DIR|%FILENAME|%EXT" << "4711.dwg" << "|4711|.dwg";
    // The last dot counts only when it comes after the last slash. Otherwise the extension here
    // would be ".2/4711".
    QTest::newRow("dot in a folder name only") << "%FILENAME|%EXT" << "/srv/v1.2/4711" << "4711|";
    QTest::newRow("Windows file through the share map") << "%UNCFILE" << "X:\\Teile\\1.dwg" << "X:\\Teile\\1.dwg";
    // With no matching share the UNC forms fall back to the local path and keep its forward
    // slashes.
    QTest::newRow("file outside any share") << "%UNCFILE|%UNCDIR" << "/home/u/1.dwg" << "/home/u/1.dwg|/home/u/";
    // Placeholders after %LINK in the list take the link file, those before
    // it the record's file, wherever they stand in the text.
    QTest::newRow("%LINK switches the later placeholders")
        << "%DIR %LINK %FILENAME %EXT" << file << "/tmp/zk/ /tmp/zk/Zeichnungen-4711.zkx 4711 .zkx";
}

void TestPlaceholders::placeholderTable()
{
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QCOMPARE(Parameter(text, file, &m_context), expected);
}

void TestPlaceholders::linkFileWrittenOnce()
{
    m_context.linkWrites = 0;
    // One object serves both expand calls below. It has to remember the link path, because three
    // uses of %LINK, in two texts and two spellings, may cause one write.
    Placeholders placeholders(&m_context, QStringLiteral("/srv/cad/1.dwg"));
    QCOMPARE(placeholders.expand(QStringLiteral("%LINK;%link")),
             QStringLiteral("/tmp/zk/Zeichnungen-4711.zkx;/tmp/zk/Zeichnungen-4711.zkx"));
    QCOMPARE(placeholders.expand(QStringLiteral("%LINK")), QStringLiteral("/tmp/zk/Zeichnungen-4711.zkx"));
    QCOMPARE(m_context.linkWrites, 1);
    QCOMPARE(Parameter(QStringLiteral("%FILE"), QStringLiteral("x"), &m_context), QStringLiteral("x"));
    QCOMPARE(m_context.linkWrites, 1); // no %LINK, no link file
}

void TestPlaceholders::withoutMaskWindow()
{
    // A separate context, so that switching the mask off does not reach the other tests.
    FakeContext none;
    none.mask = false;
    // Set although it must not be used: if the link were taken after all, this path would show up
    // in the result.
    none.linkPath = QStringLiteral("/should/not/be/used.zkx");
    // %DIR comes out empty too, although /a/b.dwg has a folder. The text contains %LINK, so %DIR
    // refers to the link file, and without a mask there is none.
    QCOMPARE(Parameter(QStringLiteral("[%TABLENAME|%CADPATH|%UNCCADPATH|%LINK|%DIR]"), QStringLiteral("/a/b.dwg"), &none),
             QStringLiteral("[||||]"));
    QCOMPARE(none.linkWrites, 0);
    // A null context is allowed. %TABLENAME becomes empty, which leaves the leading blank, while
    // %FILE needs only the file argument.
    QCOMPARE(Parameter(QStringLiteral("%TABLENAME %FILE"), QStringLiteral("/a/b.dwg"), nullptr),
             QStringLiteral(" /a/b.dwg"));
}

void TestPlaceholders::valuesAreNotExpandedAgain_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    // The inserted name contains %1 itself. Another pass over the result would put the whole path
    // into the middle of the name.
    QTest::newRow("file named a%1b.dwg") << "%1 %FILE %FILENAME" << "/d/a%1b.dwg" << "/d/a%1b.dwg /d/a%1b.dwg a%1b";
    QTest::newRow("file holding %FILE") << "%FILE" << "/d/%FILE.dwg" << "/d/%FILE.dwg";
    QTest::newRow("file holding later placeholders") << "%1" << "/d/%TEMP%EXT%LINK" << "/d/%TEMP%EXT%LINK";
    QTest::newRow("folder holding %DIR") << "%DIR" << "/%DIR/x.dwg" << "/%DIR/";
}

void TestPlaceholders::valuesAreNotExpandedAgain()
{
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    m_context.linkWrites = 0;
    QCOMPARE(Parameter(text, file, &m_context), expected);
    // One row has %LINK inside the file name. Text that arrives as a value must not cause a link
    // file to be written.
    QCOMPARE(m_context.linkWrites, 0);
}

void TestPlaceholders::replaceField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Index exists in the record but is empty, and its reference stays in the text just like that
    // of a missing field. References to related tables behave differently, see below.
    QTest::newRow("two references, second empty") << "<Nummer>-<Index>" << "4711-<Index>";
    QTest::newRow("field names ignore case") << "<NUMMER>/<nummer>" << "4711/4711";
    QTest::newRow("missing field stays") << "<Gibtsnicht> x" << "<Gibtsnicht> x";
    QTest::newRow("related table field") << "Kunde: <Kunden:Name>" << "Kunde: Huber & Söhne";
    QTest::newRow("related table in other case") << "<kunden:NAME>" << "Huber & Söhne";
    // A reference with a table part disappears when nothing is found, whether the field is empty,
    // the field is missing or the table is missing.
    QTest::newRow("related field empty disappears") << "[<Kunden:Ort>]" << "[]";
    QTest::newRow("related field missing disappears") << "[<Kunden:Fehlt>]" << "[]";
    QTest::newRow("no such related table disappears") << "[<Lager:Platz>]" << "[]";
    QTest::newRow("< without later >") << "a < b" << "a < b";
    QTest::newRow("> before <") << "a > <Nummer>" << "a > 4711";
    QTest::newRow("value holding a reference") << "<Notiz>|<Index>" << "siehe <Nummer>|<Index>";
    // The value brings its own "<". Scanning must go on behind the inserted value, or that bracket
    // would be paired with the ">" of <Nummer>.
    QTest::newRow("value holding a bracket") << "<Klammer><Nummer>" << "a<b4711";
    QTest::newRow("empty text") << "" << "";
}

void TestPlaceholders::replaceField()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    FakeContext context;
    // The key is in capitals while the rows write Kunden and kunden; both are expected to reach
    // this record.
    context.related.insert(QStringLiteral("KUNDEN"),
                           FakeRecord{{QStringLiteral("Name"), QStringLiteral("Huber & Söhne")},
                                      {QStringLiteral("Ort"), QString()}});
    const FakeRecord record{{QStringLiteral("Nummer"), QStringLiteral("4711")},
                            {QStringLiteral("Index"), QString()},
                            {QStringLiteral("Notiz"), QStringLiteral("siehe <Nummer>")},
                            {QStringLiteral("Klammer"), QStringLiteral("a<b")}};
    QCOMPARE(ReplaceField(text, &record, &context), expected);
}

void TestPlaceholders::fillString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    // A comma with a blank after it, or a run of blanks, separates once and gives no empty item.
    QTest::newRow("comma, semicolon and two blanks") << "rot, grün;blau  gelb"
                                                     << QStringList{"rot", "grün", "blau", "gelb"};
    QTest::newRow("quoted item with blank") << "\"hell rot\"; blau" << QStringList{"hell rot", "blau"};
    QTest::newRow("empty text") << "" << QStringList{};
    QTest::newRow("two semicolons give an empty item") << "a;;b" << QStringList{"a", "", "b"};
    // A separator at the end closes the last item and does not open an empty one, unlike the
    // doubled semicolon above.
    QTest::newRow("separator at the end") << "a; b ;" << QStringList{"a", "b"};
    QTest::newRow("leading blanks") << "   a b" << QStringList{"a", "b"};
    QTest::newRow("doubled quote inside quotes") << "\"12\"\" Rohr\",x" << QStringList{"12\" Rohr", "x"};
    QTest::newRow("unclosed quote runs to the end") << "a \"b c" << QStringList{"a", "b c"};
}

void TestPlaceholders::fillString()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    // Starts filled, so that the rows also prove that FillString replaces the list instead of
    // appending to it. For an empty text the list must end up empty.
    QStringList list{QStringLiteral("left over")};
    FillString(text, list);
    QCOMPARE(list, items);
}

void TestPlaceholders::commandSplitBeforeValuesGoIn_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    // Contains a blank, a quote and a semicolon. If it were inserted before the command is split,
    // the blank alone would break it into several arguments.
    const QString nasty = QStringLiteral("a b\"; touch x");
    QTest::newRow("file with blank and quote stays one argument")
        << "/usr/bin/prog -o %FILE" << nasty << QStringList{"/usr/bin/prog", "-o", nasty};
    QTest::newRow("quoted placeholder") << "prog \"%1\"" << nasty << QStringList{"prog", nasty};
    QTest::newRow("placeholder inside an argument") << "prog /P%1 /T" << "/d/x y.dwg"
                                                    << QStringList{"prog", "/P/d/x y.dwg", "/T"};
    QTest::newRow("quoted program path keeps its case")
        << "\"/opt/My CAD/Bin/Cad.EXE\" %1" << "/d/1.dwg" << QStringList{"/opt/My CAD/Bin/Cad.EXE", "/d/1.dwg"};
    // The blanks in the field value do not split the argument, and the %FILE in it stays as text,
    // while the command's own %FILENAME becomes 7.
    QTest::newRow("field value with blanks and a placeholder")
        << "prog <Name> %FILENAME" << "/d/7.dwg" << QStringList{"prog", "Welle %FILE 2", "7"};
    QTest::newRow("empty command") << "" << "/d/1.dwg" << QStringList{};
}

void TestPlaceholders::commandSplitBeforeValuesGoIn()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    const FakeRecord record{{QStringLiteral("Name"), QStringLiteral("Welle %FILE 2")}};
    QCOMPARE(BuildCommand(command, file, &m_context, &record), expected);
}

// Supplies main() and creates the application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPlaceholders)
#include "tst_placeholders.moc"
