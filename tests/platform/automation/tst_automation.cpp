#include "platform/automation/Automation.h"
#include "tests/support/automationstandin.h"
#include "tests/support/scripteddialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::automation;
using zk::test::AutomationStandIn;
using zk::test::ScriptedDialogs;

class TestAutomation : public QObject
{
    Q_OBJECT

private slots:
    void noProviderMeansNotRunning_data();
    void noProviderMeansNotRunning();
    void checkAvailableShowsTheMessageOnlyWithoutProvider();
    void standInRunningAndCreatable();
    void standInAnswersRecordsAndFails();
    void standInWritesNamedFiles();
    void standInInterfacesAndCollections();
    void standInRestoresProviders();
    void runCommandShowsTheServerText();
    void variantConversions();
    void malformedScriptNamesTheLine();
};

// Qt Test calls this before the slot of the same name without _data and runs that slot once per
// row. The column names and types here have to agree with the QFETCH lines there, as a mismatch
// shows up only at run time.
void TestAutomation::noProviderMeansNotRunning_data()
{
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QString>("message");
    // The first two ids share one message, so the text goes by program and not by id. Qt Test
    // reads these plain literals as UTF-8, so the umlauts need the file to stay in that encoding.
    QTest::newRow("Inventor") << "Inventor.Application"
                              << "Autodesk Inventor ist auf diesem Rechner nicht verfügbar.";
    QTest::newRow("Apprentice") << "Inventor.ApprenticeServer"
                                << "Autodesk Inventor ist auf diesem Rechner nicht verfügbar.";
    QTest::newRow("SolidWorks") << "SldWorks.Application" << "SolidWorks ist auf diesem Rechner nicht verfügbar.";
    QTest::newRow("Solid Edge") << "SolidEdge.Application"
                                << "Solid Edge ist auf diesem Rechner nicht verfügbar.";
}

void TestAutomation::noProviderMeansNotRunning()
{
    QFETCH(QString, progId);
    QFETCH(QString, message);
    // An absent program is an ordinary answer: false here and null from the next two calls, with
    // no Error thrown.
    QVERIFY(!isAvailable(progId));
    QVERIFY(!activeObject(progId));
    QVERIFY(!createObject(progId));
    QCOMPARE(unavailableText(progId), message);
}

void TestAutomation::checkAvailableShowsTheMessageOnlyWithoutProvider()
{
    // Has to exist before checkAvailable runs, because it records the message the call shows.
    ScriptedDialogs dialogs;
    QVERIFY(!checkAvailable(nullptr, QStringLiteral("SldWorks.Application")));
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("SolidWorks ist auf diesem Rechner nicht verfügbar.")});
    QCOMPARE(dialogs.calls().first().icon, zk::ui::Icon::Error);

    // Being creatable is enough to count as available; nothing needs to be running yet. The query
    // below spells the id in lower case, so program ids match without regard to case.
    AutomationStandIn standIn(QStringLiteral("creatable SldWorks.Application @sw"));
    // Drops the message from the first half; otherwise the emptiness check below would find it.
    dialogs.clear();
    QVERIFY(checkAvailable(nullptr, QStringLiteral("sldworks.application")));
    QVERIFY(dialogs.texts().isEmpty());
}

void TestAutomation::standInRunningAndCreatable()
{
    AutomationStandIn standIn(QStringLiteral("running Inventor.Application @inv\n"
                                             "creatable SolidEdge.Application @se\n"));
    QCOMPARE(activeObject(QStringLiteral("Inventor.Application"))->name(), QStringLiteral("inv"));
    QVERIFY(!activeObject(QStringLiteral("SolidEdge.Application")));
    QCOMPARE(createObject(QStringLiteral("SolidEdge.Application"))->name(), QStringLiteral("se"));
    // The same lookup gave null two lines earlier. Creating the object has turned it into a
    // running one.
    QVERIFY(activeObject(QStringLiteral("SolidEdge.Application")));
    standIn.setRunning(QStringLiteral("Inventor.Application"), false);
    QVERIFY(!activeObject(QStringLiteral("Inventor.Application")));
    // Lookups that found nothing are logged too, such as the second and the last entry. setRunning
    // and name leave no trace, so five calls give five entries.
    QCOMPARE(standIn.log(), (QStringList{
                                QStringLiteral("GetActiveObject Inventor.Application"),
                                QStringLiteral("GetActiveObject SolidEdge.Application"),
                                QStringLiteral("CreateObject SolidEdge.Application"),
                                QStringLiteral("GetActiveObject SolidEdge.Application"),
                                QStringLiteral("GetActiveObject Inventor.Application"),
                            }));
}

void TestAutomation::standInAnswersRecordsAndFails()
{
    // Script grammar used here: "=" gives the result, "!" fails with a text, and "then" changes
    // another member after the call succeeds. In the arguments "*" stands for one value and "..."
    // for the rest. A call with "/r/2.ipt" and True fits both @docs lines; the upper, narrower one
    // answers.
    AutomationStandIn standIn(QStringLiteral(
        "running Inventor.Application @app\n"
        "# the active document and its type\n"
        "@app get 0x03000101 = @doc\n"
        "@app get 0x03000102 = 12290\n"
        "@docs call 0x03000302 (\"/r/2.ipt\", *) ! \"Serverfehler\"\n"
        "@docs call 0x03000302 (*, True) = @doc then @app 0x03000102 = 12291\n"
        "@doc get 0x03000201 = \"4711\"\n"
        "@doc call AddCustomInfo (\"MENGE\", ...) = True\n"
        "@doc call #241\n"));
    const ObjectPtr app = activeObject(QStringLiteral("Inventor.Application"));
    const ObjectPtr doc = app->get(0x03000101).toObject();
    // A result written as @doc and a lookup by name lead to the same object, so either way can be
    // used to check on the other.
    QCOMPARE(doc, standIn.object(QStringLiteral("doc")));
    QCOMPARE(app->get(0x03000102).toInt(), 12290);

    const ObjectPtr docs = standIn.object(QStringLiteral("docs"));
    try {
        docs->call(0x03000302, {QStringLiteral("/r/2.ipt"), true});
        QFAIL("the scripted error did not come");
    } catch (const Error &e) {
        QCOMPARE(e.text(), QStringLiteral("Serverfehler"));
    }
    QCOMPARE(app->get(0x03000102).toInt(), 12290); // the failed open changed nothing
    // The other path misses the failing line and falls to the second one, which returns @doc and
    // then raises the member of @app from 12290 to 12291.
    QCOMPARE(docs->call(0x03000302, {QStringLiteral("/r/1.ipt"), true}).toObject(), doc);
    QCOMPARE(app->get(0x03000102).toInt(), 12291);
    // A put replaces the scripted value; a get of a member never scripted fails.
    QCOMPARE(doc->get(0x03000201).toString(), QStringLiteral("4711"));
    doc->put(0x03000201, QStringLiteral("4711 - Welle"));
    QCOMPARE(doc->get(0x03000201).toString(), QStringLiteral("4711 - Welle"));
    QCOMPARE(standIn.stored(QStringLiteral("doc"), Member::dispId(0x03000201)).toString(),
             QStringLiteral("4711 - Welle"));
    QVERIFY_THROWS_EXCEPTION(Error, doc->get(0x03000202));
    // Names match without regard to case, as late binding does; the rest of
    // the arguments is free.
    QVERIFY(doc->callByName(QStringLiteral("addcustominfo"), {QStringLiteral("MENGE"), QStringLiteral("Text"), 3})
                .toBool());
    // The only line for this name wants "MENGE" first, so nothing matches. A call without a match
    // returns an empty value, whereas a get without one throws.
    QVERIFY(doc->callByName(QStringLiteral("AddCustomInfo"), {QStringLiteral("AUFTRAG")}).isEmpty());
    doc->callSlot(241);

    QCOMPARE(standIn.log(QStringLiteral("docs")),
             (QStringList{QStringLiteral("@docs call 0x03000302(\"/r/2.ipt\", True)"),
                          QStringLiteral("@docs call 0x03000302(\"/r/1.ipt\", True)")}));
    const QStringList docLog = standIn.log(QStringLiteral("doc"));
    QCOMPARE(docLog.mid(1, 1), QStringList{QStringLiteral("@doc put 0x03000201(\"4711 - Welle\")")});
    // Index 4 follows from the entries before it: get, put, get and the failed get of 0x03000202
    // take 0 to 3. Reading through stored adds none. Names are logged as the caller spelled them.
    QCOMPARE(docLog.mid(4), (QStringList{QStringLiteral("@doc call addcustominfo(\"MENGE\", \"Text\", 3)"),
                                         QStringLiteral("@doc call AddCustomInfo(\"AUFTRAG\")"),
                                         QStringLiteral("@doc call #241()")}));
}

void TestAutomation::standInWritesNamedFiles()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("sub/4711.dwg"));
    const QString literal = dir.filePath(QStringLiteral("4711.stl"));
    // After ">" comes the file to write: $1 is the path in the first argument, $4.0x03004B01 the
    // path held by that member of the fourth argument, and quoted text a fixed path. Only %1 is
    // filled in by arg; the $ marks reach the script untouched.
    AutomationStandIn standIn(QStringLiteral("running Inventor.Application @app\n"
                                             "@doc call 0x0300020A > $1\n"
                                             "@translator call 0x0300300B (@doc, *, *, *) > $4.0x03004B01\n"
                                             "@doc call 0x03000209 > \"%1\"\n")
                                  .arg(literal));
    const ObjectPtr doc = standIn.object(QStringLiteral("doc"));
    // The folder "copy" does not exist in the fresh temporary directory, so writing also creates
    // missing folders. The line has no argument list and accepts the extra true.
    doc->call(0x0300020A, {dir.filePath(QStringLiteral("copy/4711.pdf")), true});
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("copy/4711.pdf"))));

    const ObjectPtr medium = standIn.object(QStringLiteral("medium"));
    // The path must be set before the call, which reads it from the medium at that moment.
    medium->put(0x03004B01, target);
    standIn.object(QStringLiteral("translator"))
        ->call(0x0300300B, {doc, standIn.object(QStringLiteral("ctx")), standIn.object(QStringLiteral("opts")),
                            medium});
    QVERIFY(QFile::exists(target));
    doc->call(0x03000209);
    QVERIFY(QFile::exists(literal));
    // A file argument that is no object fails as the server would.
    QVERIFY_THROWS_EXCEPTION(Error, standIn.object(QStringLiteral("translator"))
                                        ->call(0x0300300B, {doc, 1, 2, QStringLiteral("x")}));
}

void TestAutomation::standInInterfacesAndCollections()
{
    AutomationStandIn standIn(QStringLiteral(
        "running Inventor.Application @app\n"
        "@part is {29F0D463-C114-11D2-B77F-0060B0F159EF} {70109aa1-63c1-11d2-b78b-0060b0ec020b}\n"
        "@sets get 0x7F000006 = 2\n"
        "@sets get 0 (4) = @user\n"
        "@sets get 0 (\"Custom\") = @custom\n"
        "@se get 1 = 5\n"
        "@se call 0 (2) = @p2\n"));
    const ObjectPtr part = standIn.object(QStringLiteral("part"));
    // The script lists this id in lower case, so interface ids also compare without regard to
    // case.
    QVERIFY(part->supports(QStringLiteral("{70109AA1-63C1-11D2-B78B-0060B0EC020B}")));
    QVERIFY(!part->supports(QStringLiteral("{29F0D465-C114-11D2-B77F-0060B0F159EF}")));
    QVERIFY_THROWS_EXCEPTION(Error, part->require(QStringLiteral("{29F0D467-C114-11D2-B77F-0060B0F159EF}")));
    // An object without an "is" line supports whatever it is asked for; listing ids is what makes
    // it selective. The name "other" is not in the script at all and still yields an object.
    QVERIFY(standIn.object(QStringLiteral("other"))->supports(QStringLiteral("{29F0D467-C114-11D2-B77F-0060B0F159EF}")));
    QVERIFY(standIn.log(QStringLiteral("part")).contains(
        QStringLiteral("@part query {29F0D465-C114-11D2-B77F-0060B0F159EF}")));

    const Collection sets(standIn.object(QStringLiteral("sets")));
    QCOMPARE(sets.count(), 2);
    // The key goes to the object as given and is not checked against the count: 4 works though the
    // count is 2, while 3 fails for lack of a script line.
    QCOMPARE(sets.item(4)->name(), QStringLiteral("user"));
    QCOMPARE(sets.item(QStringLiteral("Custom"))->name(), QStringLiteral("custom"));
    QVERIFY_THROWS_EXCEPTION(Error, sets.item(3));
    // Solid Edge's collections count with id 1 and call item 0.
    const Collection se(standIn.object(QStringLiteral("se")), Member::dispId(1), Member::dispId(0), CallKind::Call);
    QCOMPARE(se.count(), 5);
    QCOMPARE(se.item(2)->name(), QStringLiteral("p2"));
    QVERIFY_THROWS_EXCEPTION(Error, Collection::from(Variant()));
}

void TestAutomation::standInRestoresProviders()
{
    {
        AutomationStandIn outer(QStringLiteral("running Inventor.Application @outer"));
        {
            AutomationStandIn inner(QStringLiteral("running Inventor.Application @inner"));
            QCOMPARE(activeObject(QStringLiteral("Inventor.Application"))->name(), QStringLiteral("inner"));
        }
        QCOMPARE(activeObject(QStringLiteral("Inventor.Application"))->name(), QStringLiteral("outer"));
    }
    QVERIFY(!isAvailable(QStringLiteral("Inventor.Application")));
    // A reference kept past the stand-in answers as an ended program does.
    ObjectPtr kept;
    {
        AutomationStandIn gone(QStringLiteral("running Inventor.Application @app\n@app get 1 = 2"));
        kept = activeObject(QStringLiteral("Inventor.Application"));
        QCOMPARE(kept->get(1).toInt(), 2);
    }
    QVERIFY_THROWS_EXCEPTION(Error, kept->get(1));
    // Even the interface query throws here instead of answering false, so callers holding old
    // references must expect Error from it.
    QVERIFY_THROWS_EXCEPTION(Error, kept->supports(QStringLiteral("{70109AA0-63C1-11D2-B78B-0060B0EC020B}")));
}

void TestAutomation::runCommandShowsTheServerText()
{
    ScriptedDialogs dialogs;
    AutomationStandIn standIn(QStringLiteral("running Inventor.Application @app\n"
                                             "@app call 0x03009A11 ! \"Der Aufruf wurde abgelehnt.\"\n"));
    int steps = 0;
    // The throw skips the second increment, leaving steps at 1. runCommand catches the Error,
    // shows its text and returns false; the clean run below brings steps to 2.
    const bool ok = runCommand(nullptr, [&] {
        ++steps;
        standIn.object(QStringLiteral("app"))->call(0x03009A11);
        ++steps;
    });
    QVERIFY(!ok);
    QCOMPARE(steps, 1);
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Der Aufruf wurde abgelehnt.")});
    QCOMPARE(dialogs.calls().first().icon, zk::ui::Icon::Error);
    QVERIFY(runCommand(nullptr, [&] { ++steps; }));
    QCOMPARE(steps, 2);
}

void TestAutomation::variantConversions()
{
    QCOMPARE(Variant(QStringLiteral("12,5")).describe(), QStringLiteral("\"12,5\""));
    QCOMPARE(Variant(QStringLiteral("2.5")).toDouble(), 2.5);
    // Automation represents true as -1, so comparing the number with 1 would miss it.
    QCOMPARE(Variant(true).toInt(), -1);
    // The half goes up to 3; rounding to the nearest even number would give 2.
    QCOMPARE(Variant(2.5).toInt(), 3);
    QCOMPARE(Variant(12290).toString(), QStringLiteral("12290"));
    QCOMPARE(Variant(QStringLiteral("True")).toBool(), true);
    QCOMPARE(Variant().toString(), QString());
    QVERIFY(!Variant().toObject());
    QCOMPARE(Variant::omitted().describe(), QStringLiteral("~"));
    // An omitted argument and an empty value are different things and must not be swapped when
    // passing optional arguments.
    QVERIFY(!(Variant::omitted() == Variant()));
    // Integer width does not matter for equality, but an integer never equals a double here, even
    // at the same value.
    QVERIFY(Variant(1) == Variant(qint64(1)));
    QVERIFY(!(Variant(1) == Variant(1.0)));
    QVERIFY_THROWS_EXCEPTION(Error, Variant(QStringLiteral("abc")).toInt());
    // An empty value converts to a null object, as checked above, but a number throws.
    QVERIFY_THROWS_EXCEPTION(Error, Variant(5).toObject());
}

void TestAutomation::malformedScriptNamesTheLine()
{
    try {
        AutomationStandIn standIn(QStringLiteral("running Inventor.Application @app\n@app get\n"));
        QFAIL("a malformed script was accepted");
    } catch (const std::runtime_error &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("line 2")), e.what());
    }
    QVERIFY(!isAvailable(QStringLiteral("Inventor.Application")));
}

QTEST_MAIN(TestAutomation)
#include "tst_automation.moc"
