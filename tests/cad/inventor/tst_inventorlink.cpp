// The Inventor link's property, export and assembly routines, driven through
// scripted stand-ins of Inventor that write the files they are asked for.

#include "cad/inventor/InventorHost.h"
#include "cad/inventor/InventorMembers.h"
#include "cad/inventor/InventorOutput.h"
#include "cad/inventor/ZKInventor.h"
#include "platform/fs/FileLock.h"
#include "platform/text/Encoding.h"
#include "tests/cad/support/inventorscript.h"
#include "tests/support/automationstandin.h"
#include "tests/support/scripteddialogs.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace zk::cad;
using zk::automation::Member;
using zk::test::AutomationStandIn;
using zk::test::ScriptedDialogs;
using zk::ui::Button;

namespace {

// inventor() gives @doc the interface kDocument plus one chosen by the test. The type number is
// passed separately, so both must fit, such as 12292 with kDrawing.
const QString kPart = QStringLiteral("{29F0D463-C114-11D2-B77F-0060B0F159EF}");
const QString kAssembly = QStringLiteral("{29F0D465-C114-11D2-B77F-0060B0F159EF}");
const QString kDrawing = QStringLiteral("{29F0D467-C114-11D2-B77F-0060B0F159EF}");
const QString kDocument = QStringLiteral("{70109AA1-63C1-11D2-B78B-0060B0EC020B}");
const QString kSheetMetal = QStringLiteral("{0562B816-F05F-4293-AF39-D2F640E42740}");
// Granted to the selected objects in replaceComponents; a selected object without it makes the
// command throw.
const QString kOccurrence = QStringLiteral("{5DF86020-6B16-11D3-B794-0060B0F159EF}");

// What the link asked of the program: values for the record, reloads.
class RecordingHost final : public InventorHost
{
public:
    // Handed out by value on each request, so a change made between two commands is seen by the
    // second one.
    Settings::Inventor settings;
    QString handOver;
    // The answer writeBack gives. A refused write is recorded as well, so a test can count the
    // attempts and not just the successes.
    bool accept = true;
    QList<QStringList> written; // per write: "table key", "field=value" ...
    int reloads = 0;
    int refreshes = 0;
    // Suffixes the link asked to keep, in the order they came.
    QStringList kept;

    // The object registers itself as the one global host and clears that registration when
    // destroyed. It must therefore be built before the command under test, and two of them must
    // not overlap: the end of either would leave the link without a host.
    RecordingHost() { setInventorHost(this); }
    ~RecordingHost() override { setInventorHost(nullptr); }

    Settings::Inventor inventorSettings() const override { return settings; }
    void keepExportDwgName(const QString &suffix) override
    {
        // The suffix also goes into the settings, so a later command in the same test works with
        // it.
        kept << suffix;
        settings.exportDwgName = suffix;
    }
    QString handOverFile() const override { return handOver; }
    bool writeHandOver(QWidget *) override { return true; }
    bool writeBack(QWidget *, const QString &table, const QString &key,
                   const QList<std::pair<QString, double>> &values) override
    {
        // Writing the length 1234.57 to record 7 of Teile is recorded as "Teile 7",
        // "Laenge=1234.57". Twelve significant digits are enough for the rounded values and hide
        // the binary remainder of numbers such as 0.556.
        QStringList w{table + QLatin1Char(' ') + key};
        for (const auto &[field, value] : values)
            w << field + QLatin1Char('=') + QString::number(value, 'g', 12);
        written << w;
        return accept;
    }
    void reloadMask() override { ++reloads; }
    void refreshRecordFiles() override { ++refreshes; }
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are created, so a test can simply name a new subfolder. The file is
    // flushed and closed when the function returns, before a command reads it. A failed QVERIFY
    // here marks the test as failed but normally leaves only this helper, not the calling test.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A running Inventor with @doc active: its type, interfaces, full file name;
// the user-defined property set @user holds the given properties
// ("name=value"; a value without quotes is a number).
QString inventor(int type, const QString &iid, const QString &file, const QStringList &properties = {})
{
    // A rule with ">" makes the call write a file. "$1" takes the path from the first argument,
    // while "$4.0x03004B01" takes it from that member of the fourth argument, which is how the
    // translators learn their target. The tests can then check for real files on disk.
    QString s = zk::test::runningInventorScript(type)
              + QStringLiteral("@addins get 0x03001002 (\"{533E9A98-FC3B-11D4-8E7E-0010B541CD80}\") = @stl\n"
                               "@addins get 0x03001002 (\"{C24E3AC2-122E-11D5-8E91-0010B541CD80}\") = @dwg\n"
                               "@stl call 0x0300300B > $4.0x03004B01\n"
                               "@dwg call 0x0300300B > $4.0x03004B01\n"
                               "@doc is %1 %2\n"
                               "@doc get 0x03000202 = \"%3\"\n"
                               "@doc call 0x0300020A > $1\n"
                               "@doc get 0x0300021F = @sets\n"
                               "@sets get 0 (4) = @user\n")
                    .arg(kDocument, iid, file);
    // The link sees a collection: its size first, then the entries by index, which start at 1.
    s += QStringLiteral("@user get 0x7F000006 = %1\n").arg(properties.size());
    for (int i = 0; i < properties.size(); ++i) {
        // Only the first equals sign separates name and value, so a value may contain more of
        // them. The quotes stay part of the value and decide its kind: ZKID="7" is text, ZKID=9 is
        // a number.
        const QString name = properties.at(i).section(QLatin1Char('='), 0, 0);
        const QString value = properties.at(i).section(QLatin1Char('='), 1);
        // The first property becomes @p1, the second @p2, and the tests address them by these
        // names. Name and value are filled in by a single arg call, so a percent sign followed by
        // a digit in the name is not taken for the place of the value.
        s += QStringLiteral("@user get 0 (%1) = @p%1\n@p%1 get 0x03001D02 = \"%2\"\n@p%1 get 0x03001D03 = %3\n")
                 .arg(i + 1)
                 .arg(name, value);
    }
    return s;
}

// Gives the value the script object holds now, in script notation. Text carries quotes, so an
// emptied text property reads as a pair of quotes and can be told from a number.
QString value(AutomationStandIn &standIn, const QString &object, qint32 member)
{
    return standIn.stored(object, Member::dispId(member)).describe();
}

} // namespace

// The scripts, hosts and dialogs are local to each test and end with it, which also ends their
// registration. A test that creates no AutomationStandIn thereby runs without Inventor.
class TestInventorLink : public QObject
{
    Q_OBJECT

private slots:
    void propertiesFromHandOverAndTieReadBack();
    void updateProperties_data();
    void updateProperties();
    void onlyTheShownFile_data();
    void onlyTheShownFile();
    void weight_data();
    void weight();
    void flatPatternFormat_data();
    void flatPatternFormat();
    void flatPatternSize_data();
    void flatPatternSize();
    void flatPatternWrittenBack();
    void flatPatternOldTargetThatStays();
    void saveWithCopies_data();
    void saveWithCopies();
    void saveRestoresLookAfterError();
    void dwgCopy();
    void pdfWithoutCustomer();
    void printDrawing();
    void replaceComponents_data();
    void replaceComponents();
    void placeComponent();
    void replaceDrawingReferences();
    void withoutInventor();

private:
    // One folder for the whole run, deleted with the test object. Its content stays from one test
    // and data row to the next, so each test uses file or folder names of its own, or overwrites
    // what it finds.
    QTemporaryDir m_dir;
};

// The hand-over values go into the string properties (the first value of a
// name wins, empty values never reach the document, properties not named are
// emptied, non-text ones kept); the tie is read back from DATENBANK and ZKID.
void TestInventorLink::propertiesFromHandOverAndTieReadBack()
{
    const QString handOver = m_dir.filePath(QStringLiteral("TESTER.cad"));
    // The file alternates name lines and value lines. MATERIAL comes twice in different case, LEER
    // has an empty value line, and OHNEWERT ends the file without any value. The Ø checks that the
    // bytes are read as Windows-1252.
    writeFile(handOver, zk::text::encodeWindows1252(QStringLiteral(
                            "DATENBANK\r\nTeile\r\nZKID\r\n7\r\nMATERIAL\r\nS235\r\nmaterial\r\n1.4301\r\n"
                            "LEER\r\n\r\nBenennung\r\nWelle Ø20\r\nOHNEWERT\r\n")));
    // Each property stands for one case: Kunde is not in the hand-over file, Material is there
    // with two values, Masse is a number, and LEER is there without a value.
    AutomationStandIn standIn(inventor(12290, kPart, QStringLiteral("/r/4711.ipt"),
                                       {QStringLiteral("Kunde=\"Meier\""), QStringLiteral("Material=\"alt\""),
                                        QStringLiteral("Masse=3.5"), QStringLiteral("LEER=\"voll\"")}));
    // The path given is not that of the active document, and the values still go in;
    // InvApplyPropertyFileIfActive is the variant that compares. The result counts added
    // properties only: DATENBANK, ZKID and Benennung make 3, while the changed Material does not
    // count.
    QCOMPARE(InvApplyPropertyFile(QStringLiteral("/anything/else.ipt"), handOver), 3);
    // Kunde is emptied because the file does not name it; LEER, checked as p4, ends up empty too
    // although the file does name it.
    QCOMPARE(value(standIn, QStringLiteral("p1"), inv::PropertyValue), QStringLiteral("\"\""));
    // S235 stands before 1.4301 in the file and the names differ only in case, so S235 is the one
    // kept.
    QCOMPARE(value(standIn, QStringLiteral("p2"), inv::PropertyValue), QStringLiteral("\"S235\""));
    QVERIFY(standIn.log(QStringLiteral("p3")).filter(QStringLiteral(" put ")).isEmpty());
    QCOMPARE(value(standIn, QStringLiteral("p4"), inv::PropertyValue), QStringLiteral("\"\""));
    // New properties are added in the order of the file, with the value as first argument and the
    // name as second. LEER and OHNEWERT must not show up here.
    QCOMPARE(standIn.log(QStringLiteral("user")).filter(QStringLiteral(" call ")),
             (QStringList{QStringLiteral("@user call 0x03001B03(\"Teile\", \"DATENBANK\", 0)"),
                          QStringLiteral("@user call 0x03001B03(\"7\", \"ZKID\", 0)"),
                          QStringLiteral("@user call 0x03001B03(\"Welle Ø20\", \"Benennung\", 0)")}));
    // The application member is switched on for the work and off again afterwards. Comparing the
    // whole list also catches a missing reset or a second switch.
    const QStringList app = standIn.log(QStringLiteral("app")).filter(QStringLiteral("0x03000132"));
    QCOMPARE(app, (QStringList{QStringLiteral("@app put 0x03000132(True)"), QStringLiteral("@app put 0x03000132(False)")}));
    QVERIFY(standIn.log(QStringLiteral("doc")).contains(QStringLiteral("@doc call 0x0300022E()")));

    // The tie: later properties of the same name win; values that are no text count not.
    AutomationStandIn tied(inventor(12290, kPart, QStringLiteral("/r/4711.ipt"),
                                    {QStringLiteral("Datenbank=\"Teile\""), QStringLiteral("ZKID=\"7\""),
                                     QStringLiteral("zkid=\"8\""), QStringLiteral("ZKID=9")}));
    QString key;
    QString table;
    InvReadRecordLink(key, table);
    QCOMPARE(table, QStringLiteral("Teile"));
    // Names are compared without case, so zkid="8" replaces ZKID="7". The ZKID=9 after it is a
    // number and is passed over.
    QCOMPARE(key, QStringLiteral("8"));
}

void TestInventorLink::onlyTheShownFile_data()
{
    QTest::addColumn<QString>("active"); // the active document's full file name; empty: Inventor not running
    QTest::addColumn<int>("result"); // properties added; -1 nothing done
    // The result is 0 and not 2 because both properties exist already: their values are changed,
    // none is added.
    QTest::newRow("the file") << "/r/4711.ipt" << 0;
    // The path is reduced to /r/4711.IPT and then compared without case, so it counts as the same
    // file.
    QTest::newRow("the file, other case and path form") << "/r/x/../4711.IPT" << 0;
    QTest::newRow("another record's document") << "/r/4712.ipt" << -1;
    QTest::newRow("Inventor not running") << "" << -1;
}

// After Inventor was started with the record's file, the values go only into
// that document: another one it shows first keeps its properties and its tie.
void TestInventorLink::onlyTheShownFile()
{
    QFETCH(QString, active);
    QFETCH(int, result);
    const QString handOver = m_dir.filePath(QStringLiteral("shown.cad"));
    writeFile(handOver, "DATENBANK\r\nTeile\r\nZKID\r\n7\r\n");
    // The optional keeps the script from being created at all in the last row; an empty script
    // object would still register itself.
    std::optional<AutomationStandIn> standIn;
    if (!active.isEmpty())
        standIn.emplace(inventor(12290, kPart, active,
                                 {QStringLiteral("DATENBANK=\"Teile\""), QStringLiteral("ZKID=\"9\"")}));
    QCOMPARE(InvApplyPropertyFileIfActive(QStringLiteral("/r/4711.ipt"), handOver), result);
    if (!standIn)
        return;
    // p2 is the ZKID. It is written exactly when the result is not -1, so the 9 of another
    // record's document survives.
    QCOMPARE(standIn->log(QStringLiteral("p2")).filter(QStringLiteral(" put ")).isEmpty(), result < 0);
    if (result >= 0)
        QCOMPARE(value(*standIn, QStringLiteral("p2"), inv::PropertyValue), QStringLiteral("\"7\""));
}

void TestInventorLink::updateProperties_data()
{
    QTest::addColumn<QString>("cadFile");
    QTest::addColumn<QString>("answer"); // empty: no question
    QTest::addColumn<bool>("applied");
    // The active document is /r/4711A.ipt. Only the name without folder and extension is compared,
    // so 4711A.iam passes silently while 4711a.ipt raises the question.
    QTest::newRow("same file") << "/r/4711A.ipt" << "" << true;
    QTest::newRow("another folder and extension") << "/x/4711A.iam" << "" << true;
    QTest::newRow("name differs in case, go on") << "/r/4711a.ipt" << "Yes" << true;
    QTest::newRow("another file, stop") << "/r/4712.ipt" << "No" << false;
}

// The mask's property update: a file of another name asks first (names
// compared with case), then this record's hand-over file goes into the
// active document.
void TestInventorLink::updateProperties()
{
    QFETCH(QString, cadFile);
    QFETCH(QString, answer);
    QFETCH(bool, applied);
    // The host supplies the hand-over path, so it must be registered and filled before the update
    // is called.
    RecordingHost host;
    host.handOver = m_dir.filePath(QStringLiteral("update.cad"));
    writeFile(host.handOver, "ZKID\r\n7\r\n");
    AutomationStandIn standIn(inventor(12290, kPart, QStringLiteral("/r/4711A.ipt")));
    ScriptedDialogs dialogs;
    // The answer is queued before the command runs, because the question is asked and answered
    // inside that call.
    if (!answer.isEmpty())
        dialogs.answer(answer == QLatin1String("Yes") ? Button::Yes : Button::No);
    InvUpdateProperties(nullptr, cadFile);
    QCOMPARE(dialogs.texts(),
             answer.isEmpty() ? QStringList()
                              : QStringList{QStringLiteral("Fokusierter Datensatz im Zalkor entspricht nicht der geladener "
                                                           "Inventor Datei.\nMit der Aktualisierung forfahren?")});
    // The document starts without properties and the file holds only ZKID, so an update that was
    // carried out adds exactly one.
    QCOMPARE(standIn.log(QStringLiteral("user")).filter(QStringLiteral("0x03001B03")).size(), applied ? 1 : 0);
}

void TestInventorLink::weight_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("answer"); // "<cancel>" for Cancel
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("puts");
    const QString mass = QStringLiteral("@mass put 0x03008703(%1)");
    // The decimal comma is understood on input and 12.5 goes to Inventor, while the result is
    // returned in the form the user typed.
    QTest::newRow("German number") << 12290 << "12,5" << "12,5" << QStringList{mass.arg(QStringLiteral("12.5"))};
    QTest::newRow("assembly") << 12291 << "3" << "3" << QStringList{mass.arg(QStringLiteral("3"))};
    // 7,25 equals the mass the script reports, so nothing is written, yet the value is still
    // returned.
    QTest::newRow("unchanged") << 12290 << "7,25" << "7,25" << QStringList();
    // An empty answer writes no mass but sets another member to False. Cancel also returns an
    // empty string, so only the puts tell the two apart.
    QTest::newRow("empty: computed again") << 12290 << "" << "" << QStringList{QStringLiteral("@mass put 0x03008710(False)")};
    QTest::newRow("Cancel changes nothing") << 12290 << "<cancel>" << "" << QStringList();
    QTest::newRow("not a number") << 12290 << "zwölf" << "" << QStringList();
}

void TestInventorLink::weight()
{
    QFETCH(int, type);
    QFETCH(QString, answer);
    QFETCH(QString, result);
    QFETCH(QStringList, puts);
    // Parts and assemblies reach their mass through different member ids. Both routes are scripted
    // and end in the same @mass, so the rows can share the script and each finds 7.25.
    AutomationStandIn standIn(inventor(type, type == 12290 ? kPart : kAssembly, QStringLiteral("/r/4711.ipt"))
                              + QStringLiteral("@doc get 0x05000102 = @def\n@doc get 0x06000102 = @def\n"
                                               "@def get 0x0500020C = @mass\n@def get 0x06000204 = @mass\n"
                                               "@mass get 0x03008703 = 7.25\n"));
    ScriptedDialogs dialogs;
    if (answer == QLatin1String("<cancel>"))
        dialogs.cancelInput();
    else
        dialogs.answerInput(answer);
    QCOMPARE(InvSetWeight(nullptr, QString()), result);
    QCOMPARE(dialogs.calls().first().caption, QStringLiteral("Bitte das Gewicht eintragen"));
    QCOMPARE(dialogs.calls().first().text, QStringLiteral("Neuer Wert:"));
    // The box offers the present mass of 7.25 with a decimal comma, so confirming it unchanged
    // leads to the "unchanged" row.
    QCOMPARE(dialogs.calls().first().defaultText, QStringLiteral("7,25"));
    QCOMPARE(standIn.log(QStringLiteral("mass")).filter(QStringLiteral(" put ")), puts);
    if (answer == QLatin1String("zwölf"))
        QCOMPARE(dialogs.texts().last(), QStringLiteral("\"zwölf\" ist kein gültiger Gleitkommawert."));

    // A drawing has no weight: no input box.
    AutomationStandIn drawing(inventor(12292, kDrawing, QStringLiteral("/r/4711.idw")));
    // The recorded calls are dropped, so the check below sees only what the drawing causes.
    dialogs.clear();
    QCOMPARE(InvSetWeight(nullptr, QString()), QString());
    QVERIFY(dialogs.calls().isEmpty());
}

void TestInventorLink::flatPatternFormat_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("toolCenter");
    QTest::addColumn<QString>("bendUp");
    QTest::addColumn<QString>("bendDown");
    QTest::addColumn<QString>("format");
    // Two rules meet in the format. The version number selects the AcadVersion: 0 gives 2000, 3
    // gives R12 and 5 gives R14. A layer without a name moves to InvisibleLayers, which is why
    // IV_TOOL_CENTER stands there in this row.
    QTest::newRow("defaults") << 0 << "" << "BGL-O" << "BGL-U"
                              << "FLAT PATTERN DWG?AcadVersion=2000&OuterProfileLayer=Contour"
                                 "&InteriorProfilesLayer=Contour&BendUpLayer=BGL-O&BendUpLayerColor=255,0,0"
                                 "&BendDownLayer=BGL-U&BendDownLayerColor=255,0,0"
                                 "&InvisibleLayers=IV_ARC_CENTERS;IV_TANGENT;IV_TOOL_CENTER";
    // An empty bend layer loses its layer parameter but keeps its colour parameter, and IV_BEND
    // and IV_BEND_DOWN join the hidden layers.
    QTest::newRow("all layers empty") << 5 << "" << "" << ""
                                      << "FLAT PATTERN DWG?AcadVersion=R14&OuterProfileLayer=Contour"
                                         "&InteriorProfilesLayer=Contour&BendUpLayerColor=255,0,0"
                                         "&BendDownLayerColor=255,0,0"
                                         "&InvisibleLayers=IV_ARC_CENTERS;IV_TANGENT;IV_TOOL_CENTER;IV_BEND;IV_BEND_DOWN";
    // Each layer is decided on its own: TC and B are named and leave the hidden list, while the
    // empty upper bend layer adds IV_BEND.
    QTest::newRow("tool centre") << 3 << "TC" << "" << "B"
                                 << "FLAT PATTERN DWG?AcadVersion=R12&OuterProfileLayer=Contour"
                                    "&InteriorProfilesLayer=Contour&ToolCenterLayer=TC&BendUpLayerColor=255,0,0"
                                    "&BendDownLayer=B&BendDownLayerColor=255,0,0"
                                    "&InvisibleLayers=IV_ARC_CENTERS;IV_TANGENT;IV_BEND";
}

void TestInventorLink::flatPatternFormat()
{
    QFETCH(int, version);
    QFETCH(QString, toolCenter);
    QFETCH(QString, bendUp);
    QFETCH(QString, bendDown);
    QFETCH(QString, format);
    Settings::Inventor s;
    s.saveVersion = version;
    s.layerToolCenter = toolCenter;
    s.layerBglo = bendUp;
    s.layerBglu = bendDown;
    // The qualified name is needed because the test method of the same name hides the free
    // function. The format depends on the settings alone, so neither a script nor a host is set
    // up.
    QCOMPARE(zk::cad::flatPatternFormat(s), format);
}

void TestInventorLink::flatPatternSize_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("area");
    // The sides come in centimetres. 123.4567 becomes 1234.567 mm and is rounded to 1234.57, 45
    // becomes 450 mm, and the area of about 0.55556 square metres is rounded to three decimals as
    // 0.556.
    QTest::newRow("X longer") << 123.4567 << 45.0 << 1234.57 << 450.0 << 0.556;
    // The longer side is the length whichever axis it lies on, so 20 by 30 gives 300 by 200.
    QTest::newRow("Y longer") << 20.0 << 30.0 << 300.0 << 200.0 << 0.06;
    QTest::newRow("equal") << 10.0 << 10.0 << 100.0 << 100.0 << 0.01;
    // 1.0005 cm is 10.005 mm and goes up to 10.01; 0.0005 cm is 0.005 mm and goes up to 0.01. The
    // area is far below half of the third decimal and becomes 0.
    QTest::newRow("half away from zero") << 1.0005 << 0.0005 << 10.01 << 0.01 << 0.0;
}

void TestInventorLink::flatPatternSize()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, length);
    QFETCH(double, width);
    QFETCH(double, area);
    const FlatPatternSize size = zk::cad::flatPatternSize(x, y);
    // QCOMPARE allows doubles a tiny relative difference, enough for the last binary digit but far
    // less than a wrong rounding would cause.
    QCOMPARE(size.length, length);
    QCOMPARE(size.width, width);
    QCOMPARE(size.area, area);
}

namespace {

// A sheet-metal part 4711.ipt in `folder` tied to Teile/7, whose flat pattern
// spans 123.4567 x 45 cm; the translator writes the DWG when `writes`.
QString sheetMetalPart(const QString &folder, bool writes)
{
    // The box does not start at zero, so the size has to come from a subtraction: 124.4567 - 1.0
    // gives 123.4567 and 47.0 - 2.0 gives 45. Without the last rule the translator call succeeds
    // but leaves no file, which is the failed export a test can ask for.
    return inventor(12290, kPart, folder + QStringLiteral("/4711.ipt"),
                    {QStringLiteral("DATENBANK=\"Teile\""), QStringLiteral("ZKID=\"7\"")})
         + QStringLiteral("@doc get 0x05000102 = @def\n"
                          "@def get 0x09000106 = True\n"
                          "@def get 0x09000104 = @flat\n"
                          "@flat get 0x09001E01 = @body\n"
                          "@body get 0x04002735 = @box\n"
                          "@box get 0x04001933 = @min\n"
                          "@box get 0x04001934 = @max\n"
                          "@min get 0x04000933 = 1.0\n@min get 0x04000934 = 2.0\n"
                          "@max get 0x04000933 = 124.4567\n@max get 0x04000934 = 47.0\n"
                          "@def get 0x04001139 = @io\n"
                          "@def get 0x0500020C = @mass\n"
                          "@mass get 0x03008703 = 3.456\n")
         + (writes ? QStringLiteral("@io call 0x00001901 > $2\n") : QString());
}

} // namespace

// Length, width and area in one write, the mass in a second, both to the
// record the document is tied to; the old flat pattern and the old drawing go
// first; the mask is reloaded.
void TestInventorLink::flatPatternWrittenBack()
{
    const QString folder = m_dir.filePath(QStringLiteral("flat"));
    // The old content lets the test tell a newly written drawing from one that was merely left in
    // place.
    writeFile(folder + QStringLiteral("/4711.dwg"), "old");
    AutomationStandIn standIn(sheetMetalPart(folder, true));
    RecordingHost host;
    // Three separate switches: the unfolding, the size values and the weight. All are on, so both
    // writes to the record are expected.
    host.settings.op2Unfold = true;
    host.settings.op2Lbf = true;
    host.settings.op2Weight = true;
    ScriptedDialogs dialogs;
    InvWriteFlatPatternDwg(nullptr, true);
    QVERIFY(dialogs.calls().isEmpty());
    // The number and order of the writes are part of the check. The mass of 3.456 is rounded to
    // two decimals, and the key 7 comes from the properties of the document, not from the host.
    QCOMPARE(host.written, (QList<QStringList>{
                               {QStringLiteral("Teile 7"), QStringLiteral("Laenge=1234.57"), QStringLiteral("Breite=450"),
                                QStringLiteral("Flaeche=0.556")},
                               {QStringLiteral("Teile 7"), QStringLiteral("Gewicht=3.46")}}));
    QCOMPARE(host.reloads, 1);
    QFile dwg(folder + QStringLiteral("/4711.dwg"));
    QVERIFY(dwg.open(QIODevice::ReadOnly));
    QCOMPARE(dwg.readAll(), QByteArray("stand-in"));
    // The three logs are joined object by object and not by time, so positions in this list say
    // nothing about the order between objects. Only the first entry is used, which is the first
    // one in the log of @flat.
    const QStringList steps = standIn.log(QStringLiteral("flat")) + standIn.log(QStringLiteral("def")).filter(QStringLiteral(" call "))
                            + standIn.log(QStringLiteral("io"));
    QCOMPARE(steps.mid(0, 1), QStringList{QStringLiteral("@flat call 0x09001E04()")});
    QCOMPARE(standIn.log(QStringLiteral("def")).filter(QStringLiteral(" call ")),
             QStringList{QStringLiteral("@def call 0x09000105()")});
    QCOMPARE(standIn.log(QStringLiteral("io")).size(), 1);
    // The target path is the last argument of the translator call, hence the closing bracket in
    // the text looked for.
    QVERIFY(standIn.log(QStringLiteral("io")).first().contains(QStringLiteral("\"%1/4711.dwg\")").arg(folder)));
    QCOMPARE(standIn.stored(QStringLiteral("mass"), Member::dispId(inv::MassPropertiesAccuracy)).toInt(), 24579);

    // A tie to another record: the host refuses, the mass is not tried.
    host.written.clear();
    host.accept = false;
    InvWriteFlatPatternDwg(nullptr, true);
    // The host records a write before it answers, so the single entry is the refused size; a
    // weight write would have made it two.
    QCOMPARE(host.written.size(), 1);
}

// An old drawing that cannot be deleted is no new one: the failure shows.
void TestInventorLink::flatPatternOldTargetThatStays()
{
    const QString folder = m_dir.filePath(QStringLiteral("stays"));
    const QString target = folder + QStringLiteral("/4711.dwg");
    // The path still exists after the export, so a mere check for existence would take the old
    // folder for a new drawing. The file inside keeps the folder from being removed.
    writeFile(target + QStringLiteral("/inside"), "a folder of that name cannot be deleted as a file");
    AutomationStandIn standIn(sheetMetalPart(folder, false));
    RecordingHost host;
    ScriptedDialogs dialogs;
    InvWriteFlatPatternDwg(nullptr, true);
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Datei \"%1\" konnte nicht erzeugt werden!").arg(target)});
    // The second argument decides whether a failure is shown. The same failure with false adds no
    // text, so the count stays at 1.
    InvWriteFlatPatternDwg(nullptr, false); // the mask's caller that does not report
    QCOMPARE(dialogs.texts().size(), 1);

    // A drawing another program holds is named before it is replaced.
    const QString held = m_dir.filePath(QStringLiteral("held"));
    writeFile(held + QStringLiteral("/4711.dwg"), "old");
    // The lock lasts until the end of the function and thereby covers the export below. If it were
    // released earlier, the drawing could be replaced and no message would appear.
    const zk::fs::FileLock lock = zk::fs::holdInUse(held + QStringLiteral("/4711.dwg"));
    QVERIFY(lock.isLocked());
    // This script would write the file, so the message can only come from the check for a file in
    // use.
    AutomationStandIn writing(sheetMetalPart(held, true));
    dialogs.clear();
    InvWriteFlatPatternDwg(nullptr, true);
    QCOMPARE(dialogs.texts(),
             QStringList{QStringLiteral("Achtung! Datei \"%1/4711.dwg\" ist in Zugriff und kann nicht überschrieben werden.")
                             .arg(held)});
}

void TestInventorLink::saveWithCopies_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("iid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("copies");
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QStringList>("look");
    // A drawing's copies append the new extension to the whole file name, as in 4711.idw.jpg. The
    // last DWF and the PDF use the bare 4711 instead. The look of a drawing is its sheet colour,
    // set to white and back to grey.
    QTest::newRow("drawing") << 12292 << kDrawing << "4711.idw"
                             << QStringList{"4711.idw.dwf", "4711.idw.jpg", "4711.idw.gif", "4711.idw.png", "4711.dwf"}
                             << "4711.pdf" << "4711.idwZK"
                             << QStringList{"@sheet put 0x03012C04(@white)", "@sheet put 0x03012C04(@grey)"};
    // For a part the dot is replaced, which gives 4711_ipt.jpg, and here the second DWF has the
    // same name as the first. The look is the colour scheme: the presentation scheme is applied,
    // then the user's own scheme is fetched by name and its value 7 set again.
    QTest::newRow("part") << 12290 << kPart << "4711.ipt"
                          << QStringList{"4711_ipt.dwf", "4711_ipt.jpg", "4711_ipt.gif", "4711_ipt.png", "4711_ipt.dwf"}
                          << "4711_ipt.pdf" << "4711.iptZK"
                          << QStringList{"@schemes get 0x00000000(\"Präsentation\")", "@schemes put 0x03010701(52737)",
                                         "@schemes get 0x00000000(\"Mein Schema\")", "@schemes put 0x03010701(7)"};
}

// The save command: the document saved, the preview picture, every copy the
// settings ask for; the user's look back afterwards; the part's STL and its
// mass for the record.
void TestInventorLink::saveWithCopies()
{
    QFETCH(int, type);
    QFETCH(QString, iid);
    QFETCH(QString, name);
    QFETCH(QStringList, copies);
    QFETCH(QString, pdf);
    QFETCH(QString, preview);
    QFETCH(QStringList, look);
    // Each row gets its own folder, so the files of the drawing cannot satisfy the checks for the
    // part.
    const QString folder = m_dir.filePath(QStringLiteral("save-") + name);
    writeFile(folder + QLatin1Char('/') + name, "model");
    writeFile(folder + QLatin1Char('/') + preview, "old preview");
    // The STL translator, the definition and the mass matter for the part only; the drawing row
    // carries the same lines but must not write a weight.
    AutomationStandIn standIn(inventor(type, iid, folder + QLatin1Char('/') + name,
                                       {QStringLiteral("DATENBANK=\"Teile\""), QStringLiteral("ZKID=\"7\"")})
                              + QStringLiteral("@stl get 0x03003009 = True\n@doc get 0x05000102 = @def\n"
                                               "@def get 0x0500020C = @mass\n@mass get 0x03008703 = 2.345\n"));
    RecordingHost host;
    Settings::Inventor &s = host.settings;
    // Every export is switched on at once, so the list of copies also fixes their order. The
    // weight follows op1Weight here, while the flat pattern uses op2Weight.
    s.exportDwf = s.exportJpg = s.exportGif = s.exportPng = s.exportPdf = s.exportStl = s.op1Weight = true;
    ScriptedDialogs dialogs;
    InvSaveAllExports(nullptr);
    QVERIFY(dialogs.calls().isEmpty());

    const QStringList docCalls = standIn.log(QStringLiteral("doc")).filter(QStringLiteral(" call "));
    // Saving has to be the first call on the document, before any copy is made from it.
    QCOMPARE(docCalls.first(), QStringLiteral("@doc call 0x03000209()"));
    QStringList copied;
    // The text between the first pair of quotes is the path argument. Cutting off the folder turns
    // it into a short name such as 4711.idw.dwf.
    for (const QString &c : docCalls.filter(QStringLiteral("0x0300020A")))
        copied << QDir(folder).relativeFilePath(c.section(QLatin1Char('"'), 1, 1));
    QCOMPARE(copied, copies);
    // The data medium remembers just the last file name it was given. A part writes its STL after
    // the PDF, so the STL name is left there; a drawing has no STL and leaves the PDF name. This
    // is also why the PDF is missing from the list of copies.
    QCOMPARE(QDir(folder).relativeFilePath(standIn.stored(QStringLiteral("medium"), Member::dispId(inv::DataMediumFileName))
                                               .toString()),
             type == 12290 ? QStringLiteral("4711.stl") : pdf);
    QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + pdf));
    QFile picture(folder + QLatin1Char('/') + preview);
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QCOMPARE(picture.readAll(), QByteArray("stand-in"));
    // The PNG copy carries the old extension in its name, so a plain 4711.png could only be a
    // leftover of the preview picture.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/4711.png")));
    // The preview is taken at 1920 by 1200 with white for both colour arguments.
    QVERIFY(standIn.log(QStringLiteral("camera")).first().contains(QStringLiteral(", 1920, 1200, @white, @white)")));
    // In each row one of the two logs adds nothing: a drawing touches the sheet, a part the
    // schemes. The expression keeps lookups by name and writes, so other reads of the scheme list
    // do not count.
    QStringList lookCalls = standIn.log(QStringLiteral("sheet")).filter(QStringLiteral(" put "))
                          + standIn.log(QStringLiteral("schemes")).filter(QRegularExpression(QStringLiteral("get 0x00000000\\(| put ")));
    QCOMPARE(lookCalls, look);
    if (type == 12290) {
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/4711.stl")));
        // 2.345 is rounded to 2.35. The expected list has one entry, so the save command writes
        // neither length nor width nor area.
        QCOMPARE(host.written, (QList<QStringList>{{QStringLiteral("Teile 7"), QStringLiteral("Gewicht=2.35")}}));
        QCOMPARE(host.refreshes, 1);
    } else {
        // A drawing has no mass of its own, so the weight switch must have no effect on it.
        QVERIFY(host.written.isEmpty());
    }
}

// A copy the server refuses ends the command, and the user's look comes back.
void TestInventorLink::saveRestoresLookAfterError()
{
    const QString folder = m_dir.filePath(QStringLiteral("refused"));
    // The "!" rule makes the copy call fail with the given text. It stands before the rules from
    // inventor(), which also answer this call by writing a file, so it has to be the one that
    // takes effect.
    AutomationStandIn standIn(QStringLiteral("@doc call 0x0300020A ! \"Kein Speicherplatz\"\n")
                              + inventor(12290, kPart, folder + QStringLiteral("/4711.ipt")));
    RecordingHost host;
    host.settings.exportJpg = true;
    host.settings.exportPdf = false;
    // The error is not swallowed but reaches the caller, while the look still has to be reset on
    // the way out.
    QVERIFY_THROWS_EXCEPTION(zk::automation::Error, InvSaveAllExports(nullptr));
    // The four steps are the same as after a successful save; if the last two were missing, the
    // user would be left with the presentation scheme.
    QCOMPARE(standIn.log(QStringLiteral("schemes")).filter(QRegularExpression(QStringLiteral("get 0x00000000\\(| put "))),
             (QStringList{QStringLiteral("@schemes get 0x00000000(\"Präsentation\")"), QStringLiteral("@schemes put 0x03010701(52737)"),
                          QStringLiteral("@schemes get 0x00000000(\"Mein Schema\")"), QStringLiteral("@schemes put 0x03010701(7)")}));
}

void TestInventorLink::dwgCopy()
{
    const QString folder = m_dir.filePath(QStringLiteral("dwgcopy"));
    RecordingHost host;
    ScriptedDialogs dialogs;
    AutomationStandIn standIn(inventor(12292, kDrawing, folder + QStringLiteral("/4711.idw"))
                              + QStringLiteral("@dwg get 0x03003009 = True\n"));
    // Both checks of the INI file come before Inventor is asked.
    InvSaveDwgCopy(nullptr);
    // The first call ran with no INI path set, this one has a path to a file that does not exist.
    // Each case has its own message.
    host.settings.exportDwgIni = folder + QStringLiteral("/fehlt.ini");
    InvSaveDwgCopy(nullptr);
    QCOMPARE(dialogs.texts(),
             (QStringList{QStringLiteral("DWG ExportIni wurde nicht definiert!\nFunktion wird abgebrochen."),
                          QStringLiteral("DWG ExportIni wurde nicht gefunden oder existiert nicht!\nFunktion wird abgebrochen.")}));
    // Inventor was available the whole time, so the empty log shows that the command stopped
    // before looking for it.
    QVERIFY(standIn.log().isEmpty());

    writeFile(host.settings.exportDwgIni, "[EXPORT]");
    // Without a suffix the command falls back to "_Data", which turns 4711.idw into 4711_Data.dwg,
    // and hands that suffix to the host to be kept.
    host.settings.exportDwgName.clear();
    InvSaveDwgCopy(nullptr);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/4711_Data.dwg")));
    QCOMPARE(host.kept, QStringList{QStringLiteral("_Data")});
    // The translator learns the INI file through its option map, so the path must arrive there
    // unchanged.
    QVERIFY(standIn.log(QStringLiteral("map")).contains(
        QStringLiteral("@map put 0x03004C02(\"Export_Acad_IniFile\", \"%1\")").arg(host.settings.exportDwgIni)));
}

// The customer's name is out of the PDF and back in the drawing; without
// such a property nothing is written.
void TestInventorLink::pdfWithoutCustomer()
{
    const QString folder = m_dir.filePath(QStringLiteral("kunde"));
    ScriptedDialogs dialogs;
    {
        // The blocks end each script before the next one starts, while the dialogs span all three.
        // The first property shows that others are skipped, the second that the name is matched
        // without case, and the third that the search stops at the first match.
        AutomationStandIn standIn(inventor(12292, kDrawing, folder + QStringLiteral("/4711.idw"),
                                           {QStringLiteral("Preis=12"), QStringLiteral("kunde=\"Meier\""),
                                            QStringLiteral("KUNDE=\"Zweiter\"")}));
        InvPdfWithoutCustomer(nullptr);
        // The name is emptied for the export and the old value put back afterwards. Without the
        // second put the drawing would lose its customer.
        QCOMPARE(standIn.log(QStringLiteral("p2")).filter(QStringLiteral(" put ")),
                 (QStringList{QStringLiteral("@p2 put 0x03001D03(\"\")"), QStringLiteral("@p2 put 0x03001D03(\"Meier\")")}));
        QVERIFY(standIn.log(QStringLiteral("p3")).filter(QStringLiteral(" put ")).isEmpty());
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/4711.pdf")));
        // Two calls fit the two changes, the emptying and the restoring.
        QCOMPARE(standIn.log(QStringLiteral("doc")).filter(QStringLiteral("0x0300022E")).size(), 2);
    }
    {
        // Without a customer property the command ends silently: no PDF and no message.
        AutomationStandIn standIn(inventor(12292, kDrawing, folder + QStringLiteral("/4712.idw"), {QStringLiteral("Preis=12")}));
        InvPdfWithoutCustomer(nullptr);
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/4712.pdf")));
    }
    {
        AutomationStandIn standIn(inventor(12290, kPart, folder + QStringLiteral("/4711.ipt")));
        InvPdfWithoutCustomer(nullptr);
    }
    // There is exactly one text for all three blocks, so it belongs to the part document and the
    // two drawings caused none.
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("keine .IDW geladen!")});
}

// Printing a drawing file: opened, the hand-over file applied to it (not to
// the document active before), printed, saved, the PDF beside it, closed.
void TestInventorLink::printDrawing()
{
    const QString folder = m_dir.filePath(QStringLiteral("print"));
    const QString drawing = folder + QStringLiteral("/4711.idw");
    const QString handOver = folder + QStringLiteral("/TESTER.cad");
    writeFile(handOver, "ZKID\r\n7\r\n");
    RecordingHost host;
    AutomationStandIn standIn(inventor(12292, kDrawing, drawing));
    // Inventor is running here, so it is the missing drawing alone that keeps the document from
    // being opened.
    InvPrintDrawing(nullptr, drawing, handOver, false); // missing: nothing at all
    QVERIFY(standIn.log(QStringLiteral("docs")).isEmpty());

    writeFile(drawing, "drawing");
    InvPrintDrawing(nullptr, drawing, handOver, false);
    QStringList calls = standIn.log();
    // The full log keeps the time order across all objects. The filter leaves the six members
    // whose order matters and drops the reads in between.
    calls = calls.filter(QRegularExpression(QStringLiteral("0x03000302|0x03001B03|0x03004D09|0x03000209|0x0300020A|0x03000207")));
    // The properties must be in the drawing before it is printed and saved, and the PDF has to be
    // made before the document is closed.
    QCOMPARE(calls, (QStringList{QStringLiteral("@docs call 0x03000302(\"%1\", True)").arg(drawing),
                                 QStringLiteral("@user call 0x03001B03(\"7\", \"ZKID\", 0)"),
                                 QStringLiteral("@printer call 0x03004D09()"), QStringLiteral("@doc call 0x03000209()"),
                                 QStringLiteral("@doc call 0x0300020A(\"%1/4711.pdf\", True)").arg(folder),
                                 QStringLiteral("@doc call 0x03000207(True)")}));
    // The last write to this application member must be False, otherwise Inventor would stay in
    // the switched state after the command.
    QCOMPARE(standIn.log(QStringLiteral("app")).filter(QStringLiteral("0x03000132")).last(),
             QStringLiteral("@app put 0x03000132(False)"));

    standIn.clearLog();
    // The first run has already left a PDF, which would make the check below pass without any
    // export.
    QFile::remove(folder + QStringLiteral("/4711.pdf"));
    InvDrawingToPdf(nullptr, drawing, QString());
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/4711.pdf")));
    QVERIFY(standIn.log(QStringLiteral("doc")).filter(QStringLiteral("0x03000209")).isEmpty()); // not saved
    // An empty hand-over path means that the properties are not even looked at.
    QVERIFY(standIn.log(QStringLiteral("user")).isEmpty());
}

void TestInventorLink::replaceComponents_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("answer"); // Yes, No or empty: no question
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("replaced");
    // The first place is the number of the selected object, the second says whether all components
    // of the same kind are replaced along with it.
    const QString r = QStringLiteral("@o%1 call 0x04001342(\"/p/4712.ipt\", %2)");
    // With several selected the question is not asked, and each object is replaced on its own with
    // False.
    QTest::newRow("two selected, no question") << 12291 << 2 << "" << ""
                                               << QStringList{r.arg(1).arg("False"), r.arg(2).arg("False")};
    // With one selected the answer becomes the flag: Yes gives True, No gives False. In both cases
    // there is a single call.
    QTest::newRow("one, all of its kind") << 12291 << 1 << "Yes" << "" << QStringList{r.arg(1).arg("True")};
    QTest::newRow("one, only it") << 12291 << 1 << "No" << "" << QStringList{r.arg(1).arg("False")};
    QTest::newRow("nothing selected") << 12291 << 0 << ""
                                      << "Keine Teile Selektiert!\nFunktion wird abgebrochen." << QStringList();
    QTest::newRow("no assembly") << 12290 << 1 << "" << "Keine Baugruppe geladen!\nFunktion wird abgebrochen."
                                 << QStringList();
}

void TestInventorLink::replaceComponents()
{
    QFETCH(int, type);
    QFETCH(int, selected);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(QStringList, replaced);
    // The selection size is set apart from the entries, so a size of 0 simply leaves the loop
    // below without work.
    QString script = inventor(type, type == 12291 ? kAssembly : kPart, QStringLiteral("/p/1.iam"))
                   + QStringLiteral("@doc get 0x0300023A = @selection\n@selection get 0x7F000006 = %1\n").arg(selected);
    for (int i = 1; i <= selected; ++i)
        script += QStringLiteral("@selection get 0 (%1) = @o%1\n@o%1 is %2\n").arg(i).arg(kOccurrence);
    AutomationStandIn standIn(script);
    ScriptedDialogs dialogs;
    if (!answer.isEmpty())
        dialogs.answer(answer == QLatin1String("Yes") ? Button::Yes : Button::No);
    InvReplaceComponents(nullptr, QStringLiteral("/p/4712.ipt"));
    // A message excludes the question: when the command gives up, nothing has been asked. Two
    // selected objects give neither.
    QCOMPARE(dialogs.texts(), message.isEmpty() ? (answer.isEmpty() ? QStringList() : QStringList{QStringLiteral("Alle Teile vom selben Typ ersetzen?")})
                                                : QStringList{message});
    QCOMPARE(standIn.log().filter(QStringLiteral("0x04001342")), replaced);

    // A selected object that is no occurrence: nothing is replaced.
    AutomationStandIn mixed(inventor(12291, kAssembly, QStringLiteral("/p/1.iam"))
                            + QStringLiteral("@doc get 0x0300023A = @selection\n@selection get 0x7F000006 = 2\n"
                                             "@selection get 0 (1) = @o1\n@o1 is %1\n@selection get 0 (2) = @face\n"
                                             "@face is {00000000-0000-0000-0000-000000000001}\n")
                                  .arg(kOccurrence));
    QVERIFY_THROWS_EXCEPTION(zk::automation::Error, InvReplaceComponents(nullptr, QStringLiteral("/p/4712.ipt")));
    // @o1 is a proper occurrence and comes first, yet it is not replaced either. The whole
    // selection is therefore checked before the first change, and the assembly is never left half
    // replaced.
    QVERIFY(mixed.log().filter(QStringLiteral("0x04001342")).isEmpty());
}

void TestInventorLink::placeComponent()
{
    // The command is found in three steps, from the application to the command manager, on to its
    // definitions, and there by name.
    AutomationStandIn standIn(inventor(12291, kAssembly, QStringLiteral("/p/1.iam"))
                              + QStringLiteral("@app get 0x0300012D = @commands\n@commands get 0x0300331D = @defs\n"
                                               "@defs get 0 (\"AssemblyPlaceComponentCmd\") = @place\n"));
    InvPlaceComponent(QStringLiteral("/p/4712.ipt"));
    // The file name is handed to the command manager before the command is started; the call on
    // the document follows as the last step.
    QCOMPARE(standIn.log().filter(QRegularExpression(QStringLiteral("@commands call|@place|0x0300024B"))),
             (QStringList{QStringLiteral("@commands call 0x03003307(6657, \"/p/4712.ipt\")"),
                          QStringLiteral("@place call 0x03009A11()"), QStringLiteral("@doc call 0x0300024B(False)")}));
}

// Every reference of the drawing points to the record's files, each keeping
// its kind; a missing drawing or one that needs migration changes nothing.
void TestInventorLink::replaceDrawingReferences()
{
    const QString folder = m_dir.filePath(QStringLiteral("refs"));
    const QString drawing = folder + QStringLiteral("/4711.idw");
    // The script is shared by both parts of the test, which differ only in the line that says
    // whether the drawing needs migration. One reference has a Windows path and the other a path
    // with slashes, and only their extensions are to survive.
    const QString script = inventor(12292, kDrawing, drawing)
                         + QStringLiteral("@doc get 0x03000213 = @refs\n@refs get 0x7F000006 = 2\n"
                                          "@refs get 0 (1) = @r1\n@r1 get 0x03001708 = \"C:\\\\Alt\\\\A.ipt\"\n"
                                          "@refs get 0 (2) = @r2\n@r2 get 0x03001708 = \"/alt/B.iam\"\n");
    ScriptedDialogs dialogs;
    {
        AutomationStandIn standIn(script + QStringLiteral("@doc get 0x0300025C = False\n"));
        QVERIFY(!InvReplaceDrawingReferences(nullptr, drawing, QStringLiteral("/P/4711")));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Datei \"%1\" nicht vorhanden.").arg(drawing)});
        // A missing file is noticed before the document is touched, although the script would have
        // supplied it.
        QVERIFY(standIn.log(QStringLiteral("doc")).isEmpty());

        writeFile(drawing, "drawing");
        // The target is given without an extension; each reference adds its own, so A.ipt leads to
        // 4711.ipt and B.iam to 4711.iam.
        QVERIFY(InvReplaceDrawingReferences(nullptr, drawing, QStringLiteral("/P/4711")));
        // All references are replaced before the document is saved, and the application switch
        // encloses the whole work.
        QCOMPARE(standIn.log().filter(QRegularExpression(QStringLiteral("0x03001704|0x0300022E|0x03000209|0x03000132"))),
                 (QStringList{QStringLiteral("@app put 0x03000132(True)"),
                              QStringLiteral("@r1 call 0x03001704(\"/P/4711.ipt\")"),
                              QStringLiteral("@r2 call 0x03001704(\"/P/4711.iam\")"), QStringLiteral("@doc call 0x0300022E()"),
                              QStringLiteral("@doc call 0x03000209()"), QStringLiteral("@app put 0x03000132(False)")}));
    }
    dialogs.clear();
    AutomationStandIn old(script + QStringLiteral("@doc get 0x0300025C = True\n"));
    QVERIFY(!InvReplaceDrawingReferences(nullptr, drawing, QStringLiteral("/P/4711")));
    QCOMPARE(dialogs.texts(),
             QStringList{QStringLiteral("Für diesen Befehl muss die IDW Datei vorher mit Inventor Migiert werden.")});
    // The need for migration can only be read from the opened document, so it has to be closed
    // again when the command gives up.
    QVERIFY(old.log(QStringLiteral("doc")).contains(QStringLiteral("@doc call 0x03000207(True)")));
    QVERIFY(old.log().filter(QStringLiteral("0x03001704")).isEmpty());
    // The switch is reset on this early exit as well, not just after a successful run.
    QCOMPARE(old.log(QStringLiteral("app")).filter(QStringLiteral("0x03000132")).last(), QStringLiteral("@app put 0x03000132(False)"));
}

// Without Inventor each command shows its message or does nothing.
void TestInventorLink::withoutInventor()
{
    ScriptedDialogs dialogs;
    RecordingHost host;
    const QString loaded = QStringLiteral("Inventor ist nicht geladen!");
    const QString handOver = m_dir.filePath(QStringLiteral("none.cad"));
    writeFile(handOver, "ZKID\r\n7\r\n");
    // The plain call returns 0 without Inventor, unlike InvApplyPropertyFileIfActive, which
    // returns -1.
    QCOMPARE(InvApplyPropertyFile(QString(), handOver), 0);
    // The texts are filled beforehand to prove that the call clears them; otherwise a caller could
    // take old values for a tie.
    QString key = QStringLiteral("x");
    QString table = QStringLiteral("y");
    InvReadRecordLink(key, table);
    QVERIFY(key.isEmpty() && table.isEmpty());
    QCOMPARE(InvGetMass(), 0.0);
    // Up to this point no call may open a dialog. Their callers learn of the missing Inventor from
    // the results alone.
    QVERIFY(dialogs.calls().isEmpty());

    // Each entry pairs the expected message with a command, and an empty text means that the
    // command must stay silent. A failed check inside a lambda leaves only that lambda, so the
    // loop still goes on to compare the messages.
    const QList<std::pair<QString, std::function<void()>>> commands = {
        {loaded, [] { InvUpdateProperties(nullptr, QStringLiteral("/r/4711.ipt")); }},
        {loaded, [] { QCOMPARE(InvSetWeight(nullptr, QString()), QString()); }},
        {loaded, [] { InvWriteFlatPatternDwg(nullptr, true); }},
        {loaded, [] { InvSaveAllExports(nullptr); }},
        {loaded, [] { InvSaveStl(nullptr, true); }},
        {loaded, [] { InvPdfWithoutCustomer(nullptr); }},
        {QString(), [] { InvPrintDrawing(nullptr, QStringLiteral("/r/4711.idw"), QString(), false); }},
        {QString(), [] { InvDrawingToPdf(nullptr, QStringLiteral("/r/4711.idw"), QString()); }},
        {QString(), [] { InvPlaceComponent(QStringLiteral("/r/4711.ipt")); }},
        {QString(), [] { InvReplaceComponents(nullptr, QStringLiteral("/r/4711.ipt")); }},
        {QString(), [] { QVERIFY(!InvReplaceDrawingReferences(nullptr, QStringLiteral("/r/4711.idw"), QStringLiteral("/r/4711"))); }},
    };
    for (const auto &[message, command] : commands) {
        // Cleared for each command, so a message is counted for the one that caused it.
        dialogs.clear();
        command();
        QCOMPARE(dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }
    // The host was registered throughout, so these checks show that none of the commands changed
    // the record or reloaded the mask.
    QVERIFY(host.written.isEmpty());
    QCOMPARE(host.reloads, 0);
}

// The include of the moc output has to follow the class, because a class with Q_OBJECT that is
// declared in a source file needs its generated code in the same translation unit.
QTEST_MAIN(TestInventorLink)
#include "tst_inventorlink.moc"
