// The SolidWorks link against a scripted stand-in of SolidWorks: the calls,
// their order and arguments, the hand-over file read into custom
// properties, and nothing started where nothing may be.

#include "cad/solidworks/RADududidoze.h"
#include "tests/support/automationstandin.h"
#include "tests/support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zk::cad;
using zk::test::AutomationStandIn;

class TestRadududidoze : public QObject
{
    Q_OBJECT

private slots:
    // The connection lives outside the test object, where connectedSolidWorks() finds it. It is
    // released before and after every case, because an application kept from one case would spare
    // the next one the lookup that its expected log begins with.
    void init() { ReleaseSolidWorksApp(); }
    void cleanup() { ReleaseSolidWorksApp(); }
    void withoutSolidWorks();
    void startedWhenAsked();
    void propertiesFromHandOverFile_data();
    void propertiesFromHandOverFile();
    void unreadableHandOverFileThrows();
    void insertOpensAddsAndCloses();
    void printAndType();

private:
    QTemporaryDir m_dir;
    // Writes the bytes unchanged, so a case decides line ends and character encoding itself. The
    // path is the same on every call, so a case has one hand-over file at a time.
    QString handOver(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("tester.cad"));
        zk::test::writeFile(path, bytes);
        return path;
    }
};

void TestRadududidoze::withoutSolidWorks()
{
    // No provider: SolidWorks does not run and cannot be started.
    zk::automation::ObjectPtr app;
    // Even with starting allowed, a missing provider leaves the pointer null and raises no
    // exception.
    GetSolidWorksApp(true, app);
    QVERIFY(!app);
    QCOMPARE(SwActiveDocumentType(), -1);
    // The file holds one complete pair, MENGE and 5, yet the count is 0 because there is no
    // document to write it to.
    QCOMPARE(SwApplyPropertyFile(QString(), handOver("MENGE\r\n5\r\n")), 0);
    // A provider whose SolidWorks is not running: the type starts nothing.
    AutomationStandIn standIn(QStringLiteral("creatable SldWorks.Application @app\n"));
    QCOMPARE(SwActiveDocumentType(), -1);
    GetSolidWorksApp(false, app);
    QVERIFY(!app);
    // One entry for two calls: SwActiveDocumentType() did not even look for a running instance,
    // and GetSolidWorksApp(false) looked but did not go on to CreateObject.
    QCOMPARE(standIn.log(), QStringList{QStringLiteral("GetActiveObject SldWorks.Application")});
}

void TestRadududidoze::startedWhenAsked()
{
    // The script says creatable but not running, so the lookup of a running instance fails first
    // and the creation follows.
    AutomationStandIn standIn(QStringLiteral("creatable SldWorks.Application @app\n"));
    zk::automation::ObjectPtr app;
    GetSolidWorksApp(true, app);
    QVERIFY(app);
    QCOMPARE(connectedSolidWorks(), app);
    // The call #34(-1) belongs to the started case: with a running SolidWorks, as in
    // insertOpensAddsAndCloses, the log goes from the interface query straight to #7.
    QCOMPARE(standIn.log(), (QStringList{QStringLiteral("GetActiveObject SldWorks.Application"),
                                         QStringLiteral("CreateObject SldWorks.Application"),
                                         QStringLiteral("@app query {83A33D22-27C5-11CE-BFD4-00400513BB57}"),
                                         QStringLiteral("@app call #34(-1)")}));
}

void TestRadududidoze::propertiesFromHandOverFile_data()
{
    QTest::addColumn<QByteArray>("file");
    // Lines alternate between key and value. Each property kept gives a delete followed by an add,
    // and one ForceRebuild ends the list. In the first row menge with 7 is dropped, which leaves
    // three properties and seven calls; its byte FC must arrive as "ü", so the file is not read as
    // UTF-8.
    QTest::addColumn<QStringList>("calls");
    // The first value of a key wins, whatever its case; empty values stay.
    QTest::newRow("twice and empty")
        << QByteArray("MENGE\r\n5\r\nmenge\r\n7\r\nAUFTRAG\r\n\r\nKUNDE\r\nM\xfcller\r\n")
        << QStringList{"@doc call DeleteCustomInfo(\"MENGE\")", "@doc call AddCustomInfo(\"MENGE\", \"Text\", \"5\")",
                       "@doc call DeleteCustomInfo(\"AUFTRAG\")", "@doc call AddCustomInfo(\"AUFTRAG\", \"Text\", \"\")",
                       "@doc call DeleteCustomInfo(\"KUNDE\")",
                       QStringLiteral("@doc call AddCustomInfo(\"KUNDE\", \"Text\", \"Müller\")"),
                       "@doc call ForceRebuild()"};
    // No bytes still count as one key line without a value, so a property with an empty name is
    // deleted and added.
    QTest::newRow("empty file: one empty entry")
        << QByteArray() << QStringList{"@doc call DeleteCustomInfo(\"\")", "@doc call AddCustomInfo(\"\", \"Text\", \"\")",
                                       "@doc call ForceRebuild()"};
    // A key with no value line after it is kept with an empty value instead of being dropped.
    QTest::newRow("key on the last line") << QByteArray("ZEICHNUNG") << QStringList{
        "@doc call DeleteCustomInfo(\"ZEICHNUNG\")", "@doc call AddCustomInfo(\"ZEICHNUNG\", \"Text\", \"\")",
        "@doc call ForceRebuild()"};
}

void TestRadududidoze::propertiesFromHandOverFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, calls);
    AutomationStandIn standIn(QStringLiteral("running SldWorks.Application @app\n@app call #7 = @doc\n"));
    // Integer division takes the closing ForceRebuild out of the count: 7 / 2 gives 3 properties,
    // 3 / 2 gives 1. The path passed in shows up in none of the expected calls; the properties go
    // to the object that #7 returns.
    QCOMPARE(SwApplyPropertyFile(QStringLiteral("/x/nicht-benutzt.sldprt"), handOver(file)), calls.size() / 2);
    QCOMPARE(standIn.log(QStringLiteral("doc")), calls);
}

void TestRadududidoze::unreadableHandOverFileThrows()
{
    // The script offers a running application with a document, so the exception can come from
    // nothing but the file, which is not written.
    AutomationStandIn standIn(QStringLiteral("running SldWorks.Application @app\n@app call #7 = @doc\n"));
    QVERIFY_THROWS_EXCEPTION(zk::automation::Error,
                             SwApplyPropertyFile(QString(), m_dir.filePath(QStringLiteral("fehlt.cad"))));
    // The file has to be read before the document is touched; otherwise a failed read could leave
    // properties deleted and not added again.
    QVERIFY(standIn.log(QStringLiteral("doc")).isEmpty());
}

void TestRadududidoze::insertOpensAddsAndCloses()
{
    // The part must exist on disk, since a missing file is not opened, as the end of this case
    // shows.
    const QString part = m_dir.filePath(QStringLiteral("4711.sldprt"));
    zk::test::writeFile(part);
    AutomationStandIn standIn(QStringLiteral("running SldWorks.Application @app\n"
                                             "@app call #7 = @asm\n"
                                             "@app call #261 = @spec\n"
                                             "@app call #262 = @part\n"));
    SwInsertComponent(part, SwPart);
    const QString quoted = QLatin1Char('"') + part + QLatin1Char('"');
    // The order matters: #7 fetches the assembly before #262 opens the part, #58 then adds the
    // part to @asm, and #17 with the part's path comes last. @spec, made by #261 from the path,
    // gets its two settings before it is handed to #262.
    QCOMPARE(standIn.log(), (QStringList{QStringLiteral("GetActiveObject SldWorks.Application"),
                                         QStringLiteral("@app query {83A33D22-27C5-11CE-BFD4-00400513BB57}"),
                                         QStringLiteral("@app call #7()"),
                                         QStringLiteral("@asm query {83A33D35-27C5-11CE-BFD4-00400513BB57}"),
                                         QStringLiteral("@app call #261(") + quoted + u')',
                                         QStringLiteral("@spec query {2FC5EA82-B937-4719-814F-2103AA157F35}"),
                                         QStringLiteral("@spec call #13(0)"), QStringLiteral("@spec call #15(0)"),
                                         QStringLiteral("@app call #262(@spec)"),
                                         QStringLiteral("@asm call #58(") + quoted + QStringLiteral(", 0, 0, 0, 0, 0, 0)"),
                                         QStringLiteral("@app call #17(") + quoted + u')'}));
    // A missing file is not opened.
    standIn.clearLog();
    SwOpenDocument(m_dir.filePath(QStringLiteral("fehlt.slddrw")), SwDrawing);
    QVERIFY(standIn.log().isEmpty());
}

void TestRadududidoze::printAndType()
{
    AutomationStandIn standIn(QStringLiteral("running SldWorks.Application @app\n"
                                             "@app call #7 = @doc\n"
                                             "@doc call #92 = 3\n"));
    zk::automation::ObjectPtr app;
    // Connecting comes first because SwActiveDocumentType() does not connect by itself and would
    // answer -1.
    GetSolidWorksApp(false, app);
    QCOMPARE(SwActiveDocumentType(), int(SwDrawing));
    SwPrintActiveDocument(QStringLiteral("/x/4711.slddrw"));
    SwCloseDocument(QStringLiteral("/x/4711.slddrw"));
    // Type and print each query their own interface on the document before calling it. Closing
    // leaves no entry here, as it goes through the application with the path.
    QCOMPARE(standIn.log(QStringLiteral("doc")),
             (QStringList{QStringLiteral("@doc query {83A33D46-27C5-11CE-BFD4-00400513BB57}"),
                          QStringLiteral("@doc call #92()"),
                          QStringLiteral("@doc query {B90793FB-EF3D-4B80-A5C4-99959CDB6CEB}"),
                          QStringLiteral("@doc call #241()")}));
    QVERIFY(standIn.log(QStringLiteral("app")).contains(QStringLiteral("@app call #17(\"/x/4711.slddrw\")")));
}

QTEST_GUILESS_MAIN(TestRadududidoze)
#include "tst_radududidoze.moc"
