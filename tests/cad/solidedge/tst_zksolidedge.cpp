// The Solid Edge link against a scripted stand-in of Solid Edge: the
// dispatch calls with their arguments, the custom properties replaced from
// the hand-over file, the assembly check and the print settings passed on.

#include "cad/solidedge/ZKSolidEdge.h"
#include "tests/support/automationstandin.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zk::cad;
using zk::test::AutomationStandIn;
using zk::test::ScriptedDialogs;

namespace {

// A running Solid Edge whose active document has a custom set of `count` properties.
QString withProperties(int count)
{
    return QStringLiteral("running SolidEdge.Application @app\n"
                          "@app get 2 = @doc\n"
                          "@doc get 52 = @sets\n"
                          "@sets call 0 (\"Custom\") = @custom\n"
                          "@custom get 1 = %1\n"
                          "@custom call 0 = @prop\n")
        .arg(count);
}

} // namespace

// Apart from the first test, each one sets up an AutomationStandIn with a script, calls one
// function of the link and compares the logged calls. The scripts give member numbers in decimal,
// the log shows them as eight hex digits: get 21 appears as 0x00000015.
class TestZkSolidEdge : public QObject
{
    Q_OBJECT

private slots:
    void init() { ReleaseSolidEdgeApp(); }
    void cleanup() { ReleaseSolidEdgeApp(); }
    void withoutSolidEdge();
    void createdApplication();
    void propertySet_data();
    void propertySet();
    void insertNeedsAnAssembly_data();
    void insertNeedsAnAssembly();
    void printDraftPassesPrinter();
    void openWithTemplate();

private:
    // One folder for the whole run. The hand-over file has the same path in every test, so a test
    // must write its own before using it.
    QTemporaryDir m_dir;
    QString handOver(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("tester.cad"));
        zk::test::writeFile(path, bytes);
        return path;
    }
};

void TestZkSolidEdge::withoutSolidEdge()
{
    ScriptedDialogs dialogs;
    zk::automation::ObjectPtr app;
    GetSolidEdgeApp(true, app);
    QVERIFY(!app);
    QCOMPARE(SeActiveDocumentType(), -1);
    QCOMPARE(SeApplyPropertyFile(handOver("MENGE\r\n5\r\n")), 0);
    SeInsertPart(nullptr, QStringLiteral("/x/4711.par"));
    SePrintDraft(QStringLiteral("/x/4711.dft"), {});
    QVERIFY(dialogs.texts().isEmpty());
}

void TestZkSolidEdge::createdApplication()
{
    // Only creatable, not running: the link first asks for an active object and creates one when
    // that fails.
    AutomationStandIn standIn(QStringLiteral("creatable SolidEdge.Application @app\n"
                                             "@app get 21 = @docs\n"));
    const QString file = m_dir.filePath(QStringLiteral("4711.par"));
    zk::test::writeFile(file);
    SeOpenDocument(file);
    // The whole log is compared, so an additional call fails the test just as a missing one does.
    // One property is set to False before the document is opened, and another to True only
    // afterwards.
    QCOMPARE(standIn.log(), (QStringList{QStringLiteral("GetActiveObject SolidEdge.Application"),
                                         QStringLiteral("CreateObject SolidEdge.Application"),
                                         QStringLiteral("@app put 0x00000012(False)"),
                                         QStringLiteral("@app get 0x00000015()"),
                                         QStringLiteral("@docs call Open(\"") + file + QStringLiteral("\")"),
                                         QStringLiteral("@app put 0x0000003B(True)")}));
}

void TestZkSolidEdge::propertySet_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("deleted");
    // Indices from the count minus one down to 10 give way.
    QTest::newRow("five properties: none deleted") << 5 << QStringList();
    // With twelve properties the indices run from 0 to 11, so 11 and 10 go and 0 to 9 stay. Going
    // downwards matters: removing 10 first would move 11 into its place. With five, the start
    // index 4 is already below 10 and nothing is deleted.
    QTest::newRow("twelve properties") << 12 << QStringList{"@custom call 0x00000000(11)", "@prop call 0x00000006()",
                                                            "@custom call 0x00000000(10)", "@prop call 0x00000006()"};
}

void TestZkSolidEdge::propertySet()
{
    QFETCH(int, count);
    QFETCH(QStringList, deleted);
    AutomationStandIn standIn(withProperties(count));
    // An empty value is dropped and does not keep the key from a later value; the first value wins.
    const QString file = handOver("AUFTRAG\r\n\r\nAUFTRAG\r\n4711\r\nMENGE\r\n5\r\nmenge\r\n7\r\n");
    // Four pairs come in and two are applied: the empty AUFTRAG is dropped, 4711 and 5 are taken,
    // and menge with 7 counts as a repeat of MENGE because keys are compared without regard to
    // case.
    QCOMPARE(SeApplyPropertyFile(file), 2);
    // The count is read once, before anything is deleted; the additions follow the deletions, and
    // one closing call on the set comes last.
    QStringList expected{"@custom get 0x00000001()"};
    expected << deleted
             << QStringList{"@custom call 0x00000008(\"AUFTRAG\", \"4711\")", "@custom call 0x00000008(\"MENGE\", \"5\")",
                            "@custom call 0x00000005()"};
    // The set's calls and the deletions of its properties, in the order made.
    QStringList order;
    // Filtered from the full log, because separate logs for the two objects would lose how their
    // calls alternate.
    for (const QString &line : standIn.log())
        if (line.startsWith(QLatin1String("@custom")) || line.startsWith(QLatin1String("@prop")))
            order << line;
    QCOMPARE(order, expected);
    QCOMPARE(standIn.log(QStringLiteral("app")).last(), QStringLiteral("@app call 0x0000004F(57083)"));
}

void TestZkSolidEdge::insertNeedsAnAssembly_data()
{
    // The number the application reports as the type of its active document: 3 lets the part in, 1
    // does not.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("added");
    QTest::newRow("assembly") << 3 << true;
    QTest::newRow("part") << 1 << false;
}

void TestZkSolidEdge::insertNeedsAnAssembly()
{
    QFETCH(int, type);
    QFETCH(bool, added);
    // Both rows offer the assembly and its @occ object, so when the part row makes no call, the
    // reason is the type check and not an object that couldn't be found.
    AutomationStandIn standIn(QStringLiteral("running SolidEdge.Application @app\n"
                                             "@app get 76 = %1\n@app get 2 = @asm\n@asm get 16390 = @occ\n")
                                  .arg(type));
    ScriptedDialogs dialogs;
    SeInsertPart(nullptr, QStringLiteral("/x/4711.par"));
    QCOMPARE(standIn.log(QStringLiteral("occ")),
             added ? QStringList{QStringLiteral("@occ call 0x00000004(\"/x/4711.par\", ~)")} : QStringList());
    // Here an application is running, so the refusal is reported; without one the same function
    // stays silent.
    QCOMPARE(dialogs.texts(), added ? QStringList() : QStringList{QStringLiteral("Keine Aktive Baugruppe geladen!")});
}

void TestZkSolidEdge::printDraftPassesPrinter()
{
    AutomationStandIn standIn(QStringLiteral("running SolidEdge.Application @app\n@app get 2 = @draft\n"));
    // The draft is already the active document. Its printer call has to come before the call that
    // carries the file's path.
    SePrintDraft(QStringLiteral("/x/4711.dft"), {QStringLiteral("Plotter A3"), 2, true});
    QCOMPARE(standIn.log(QStringLiteral("draft")),
             (QStringList{QStringLiteral("@draft call 0x00000018(\"Plotter A3\", 2, 2, ~, ~, ~, ~, ~, ~, ~, ~)"),
                          QStringLiteral("@draft call 0x00000006(True, \"/x/4711.dft\", False)")}));
}

void TestZkSolidEdge::openWithTemplate()
{
    // Needs both objects: @docs receives the source and the template, and the active document @doc
    // then receives the target path with its extension.
    AutomationStandIn standIn(QStringLiteral("running SolidEdge.Application @app\n"
                                             "@app get 21 = @docs\n@app get 2 = @doc\n"));
    // The source has to exist on disk, since a missing one ends the function early, as the last
    // step shows. The target and the template are only passed on as text.
    const QString source = m_dir.filePath(QStringLiteral("4711.stp"));
    zk::test::writeFile(source);
    SeOpenWithTemplate(source, QStringLiteral("/x/4711.par"), QStringLiteral("/v/blech.par"), QStringLiteral(".par"));
    QCOMPARE(standIn.log(QStringLiteral("docs")),
             QStringList{QStringLiteral("@docs call OpenWithTemplate(\"") + source + QStringLiteral("\", \"/v/blech.par\", ~)")});
    QCOMPARE(standIn.log(QStringLiteral("doc")),
             QStringList{QStringLiteral("@doc call 0x00000023(\"/x/4711.par\", False, \".par\", False, False, ~, ~, ~, ~)")});
    // A missing source starts nothing.
    standIn.clearLog();
    // The log was cleared just before, so an empty log now means the missing source is noticed
    // before the application is even asked for.
    SeOpenWithTemplate(m_dir.filePath(QStringLiteral("fehlt.stp")), QStringLiteral("/x/a.par"), QString(), QString());
    QVERIFY(standIn.log().isEmpty());
}

QTEST_MAIN(TestZkSolidEdge)
#include "tst_zksolidedge.moc"
