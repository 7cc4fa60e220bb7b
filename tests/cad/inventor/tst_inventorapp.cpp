/*
 * Tests the functions that find, start and question Inventor, with a scripted automation object in
 * place of the real program. Each test that needs Inventor builds an AutomationStandIn from a text
 * script, calls the function, then compares its result or the log of calls the object received.
 * The script must be in place before the call, because that is where the search for a running or
 * creatable Inventor finds its answer. runningWith writes the script for the tests with a running
 * Inventor, where @app answers for the application and @doc for its active document.
 */
#include "cad/inventor/InventorMembers.h"
#include "cad/inventor/ZKInventor.h"
#include "tests/support/automationstandin.h"
#include "tests/support/scripteddialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::cad;
using zk::test::AutomationStandIn;

namespace {

// The type number and the interface id are scripted separately, so a row has to pass a matching
// pair, such as 12291 with kAssembly.
const QString kPart = QStringLiteral("{29F0D463-C114-11D2-B77F-0060B0F159EF}");
const QString kAssembly = QStringLiteral("{29F0D465-C114-11D2-B77F-0060B0F159EF}");
const QString kDrawing = QStringLiteral("{29F0D467-C114-11D2-B77F-0060B0F159EF}");

// A running Inventor whose active document is @doc of the given interface.
QString runningWith(const QString &activeDocument, int type, const QString &docInterface)
{
    // With "nothing" as active document the application still reports its type number, which is
    // the case the "no document" rows need. An empty docInterface leaves @doc with the general
    // document interface alone. The (*, True) line answers an open call for whatever path with
    // @doc.
    return QStringLiteral("running Inventor.Application @app\n"
                          "@app get 0x03000101 = %1\n"
                          "@app get 0x03000102 = %2\n"
                          "@app get 0x0300010A = \"Autodesk Inventor Professional - [4711.ipt]\"\n"
                          "@app get 0x0300013D = \"2024\"\n"
                          "@app get 0x03000103 = @docs\n"
                          "@doc is {70109AA1-63C1-11D2-B78B-0060B0EC020B} %3\n"
                          "@doc get 0x03000202 = \"/r/4711.ipt\"\n"
                          "@doc get 0x03000201 = \"4711.ipt\"\n"
                          "@docs call 0x03000302 (*, True) = @doc\n")
        .arg(activeDocument)
        .arg(type)
        .arg(docInterface);
}

} // namespace

class TestInventorApp : public QObject
{
    Q_OBJECT

private slots:
    void withoutProviderNothingRunsOrStarts();
    void startsAVisibleApplicationOnlyWhenAsked();
    void activeDocumentType_data();
    void activeDocumentType();
    void activeInfo_data();
    void activeInfo();
    void openDocument_data();
    void openDocument();
    void displayName_data();
    void displayName();
};

void TestInventorApp::withoutProviderNothingRunsOrStarts()
{
    zk::test::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("4711.ipt"));
    // The file has to exist: InvOpenDocument gives up early on a missing one, and the search for
    // Inventor would not be reached.
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    QVERIFY(!GetInventorApp(true));
    QVERIFY(!IsInventorRunning());
    QCOMPARE(InvActiveDocumentType(), -1);
    // Selector 5 also gives ERROR here, while a running Inventor answers it with an empty string.
    for (int selector : {0, 1, 2, 3, 5})
        QCOMPARE(InvGetActiveInfo(selector), QStringLiteral("ERROR"));
    InvOpenDocument(file, true, false);
    InvSetDisplayName(QStringLiteral("4711 - Welle"));
    QVERIFY(dialogs.texts().isEmpty());
}

void TestInventorApp::startsAVisibleApplicationOnlyWhenAsked()
{
    AutomationStandIn standIn(QStringLiteral("creatable Inventor.Application @app"));
    QVERIFY(!GetInventorApp(false));
    QVERIFY(!IsInventorRunning());
    // One search comes from GetInventorApp(false) and one from IsInventorRunning; neither tries to
    // create an object.
    QCOMPARE(standIn.log(), QStringList(2, QStringLiteral("GetActiveObject Inventor.Application")));
    standIn.clearLog();
    QCOMPARE(GetInventorApp(true), standIn.object(QStringLiteral("app")));
    // The order matters: a running instance is looked for first, and only after that fails is one
    // created, asked for its application interface and then set up.
    QCOMPARE(standIn.log(), (QStringList{QStringLiteral("GetActiveObject Inventor.Application"),
                                         QStringLiteral("CreateObject Inventor.Application"),
                                         QStringLiteral("@app query {70109AA0-63C1-11D2-B78B-0060B0EC020B}"),
                                         QStringLiteral("@app put 0x0300010C(True)")}));
    QVERIFY(IsInventorRunning());

    // A running object that refuses the application interface is no Inventor.
    AutomationStandIn other(QStringLiteral("running Inventor.Application @impostor\n@impostor is {00000000-0000-0000-0000-000000000000}"));
    // The first script is still alive and would answer yes, so the check relies on the later one
    // being asked.
    QVERIFY(!IsInventorRunning());
}

void TestInventorApp::activeDocumentType_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("type");
    // An application without documents reports some type; the link gives -1.
    QTest::newRow("no document") << runningWith(QStringLiteral("nothing"), 12290, kPart) << -1;
    QTest::newRow("part") << runningWith(QStringLiteral("@doc"), 12290, kPart) << 12290;
    QTest::newRow("assembly") << runningWith(QStringLiteral("@doc"), 12291, kAssembly) << 12291;
    QTest::newRow("drawing") << runningWith(QStringLiteral("@doc"), 12292, kDrawing) << 12292;
    // @doc has no special interface here; the number comes from the application, so the type is
    // still reported.
    QTest::newRow("presentation") << runningWith(QStringLiteral("@doc"), 12293, QString()) << 12293;
}

void TestInventorApp::activeDocumentType()
{
    QFETCH(QString, script);
    QFETCH(int, type);
    AutomationStandIn standIn(script);
    QCOMPARE(InvActiveDocumentType(), type);
}

void TestInventorApp::activeInfo_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<QString>("info");
    // Selectors 0 and 1 are answered by @doc, 2 and 3 by @app.
    QTest::newRow("full file name") << 0 << "/r/4711.ipt";
    QTest::newRow("display name") << 1 << "4711.ipt";
    QTest::newRow("caption") << 2 << "Autodesk Inventor Professional - [4711.ipt]";
    QTest::newRow("further string") << 3 << "2024";
    QTest::newRow("other selector") << 5 << "";
}

void TestInventorApp::activeInfo()
{
    QFETCH(int, selector);
    QFETCH(QString, info);
    AutomationStandIn standIn(runningWith(QStringLiteral("@doc"), 12290, kPart));
    QCOMPARE(InvGetActiveInfo(selector), info);
}

void TestInventorApp::openDocument_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fullFileName"); // relative to the folder; empty: not changed
    // For the exchange formats only the last extension is dropped, so 4711.A.igs becomes 4711.A,
    // and upper and lower case extensions count alike.
    QTest::newRow("part") << "4711.ipt" << "";
    QTest::newRow("STEP") << "4711.STEP" << "4711";
    QTest::newRow("step") << "4711.step" << "4711";
    QTest::newRow("dotted index") << "4711.A.igs" << "4711.A";
    QTest::newRow("SAT") << "4711.SAT" << "4711";
}

void TestInventorApp::openDocument()
{
    QFETCH(QString, name);
    QFETCH(QString, fullFileName);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    // The script returns the same part document for each row, so the file extension alone decides
    // whether the name is changed.
    AutomationStandIn standIn(runningWith(QStringLiteral("@doc"), 12290, kPart));

    InvOpenDocument(file, true, false); // missing: nothing, no Inventor asked
    QVERIFY(standIn.log().isEmpty());

    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    InvOpenDocument(file, false, false);
    // An Inventor that was already running gets the same put as a freshly created one.
    QVERIFY(standIn.log(QStringLiteral("app")).contains(QStringLiteral("@app put 0x0300010C(True)")));
    QCOMPARE(standIn.log(QStringLiteral("docs")),
             QStringList{QStringLiteral("@docs call 0x03000302(\"%1\", True)").arg(file)});
    const QStringList puts = standIn.log(QStringLiteral("doc")).filter(QStringLiteral(" put "));
    if (fullFileName.isEmpty())
        QVERIFY(puts.isEmpty());
    else
        QCOMPARE(puts, QStringList{QStringLiteral("@doc put 0x03000202(\"%1\")").arg(dir.filePath(fullFileName))});
}

void TestInventorApp::displayName_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("renamed");
    // A rename needs a part or assembly and a text that is not empty; the other rows expect no put
    // at all.
    QTest::newRow("part") << runningWith(QStringLiteral("@doc"), 12290, kPart) << "4711 - Welle" << true;
    QTest::newRow("assembly") << runningWith(QStringLiteral("@doc"), 12291, kAssembly) << "4711 - Welle" << true;
    QTest::newRow("drawing") << runningWith(QStringLiteral("@doc"), 12292, kDrawing) << "4711 - Welle" << false;
    QTest::newRow("empty text") << runningWith(QStringLiteral("@doc"), 12290, kPart) << "" << false;
    QTest::newRow("no document") << runningWith(QStringLiteral("nothing"), 12290, kPart) << "4711" << false;
}

void TestInventorApp::displayName()
{
    QFETCH(QString, script);
    QFETCH(QString, text);
    QFETCH(bool, renamed);
    AutomationStandIn standIn(script);
    InvSetDisplayName(text);
    // The spaces around the word keep only log entries that write a member, so reads and calls do
    // not disturb the comparison.
    const QStringList puts = standIn.log(QStringLiteral("doc")).filter(QStringLiteral(" put "));
    QCOMPARE(puts, renamed ? QStringList{QStringLiteral("@doc put 0x03000201(\"%1\")").arg(text)} : QStringList());
}

QTEST_MAIN(TestInventorApp)
#include "tst_inventorapp.moc"
