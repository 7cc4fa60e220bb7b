// The Inventor batch over marked records, driven through a scripted stand-in
// of Inventor and a stand-in for the mask's records and files.

#include "cad/invbatch/InvBatch.h"
#include "cad/invbatch/InvBatchDlg.h"
#include "core/widgets/RadioGroup.h"
#include "platform/ini/IniFile.h"
#include "tests/cad/support/inventorscript.h"
#include "tests/support/automationstandin.h"
#include "tests/support/progresswindow.h"
#include "tests/support/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::cad::invbatch;
using zk::masks::recordfiles::FileNode;
using zk::test::AutomationStandIn;

namespace {

// Creates missing folders on the way and replaces an existing file. The content rarely matters, as
// most tests just need the file to exist. A failed QVERIFY leaves this helper and marks the
// running test as failed.
void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The folder must end in a slash, as the path is folder plus name. "exists" is read from the disk
// at this moment, so a file has to be written before its node is built.
FileNode node(const QString &folder, const QString &name, const QString &ext, const QList<FileNode> &variants = {})
{
    FileNode n;
    n.name = name;
    n.path = folder + name;
    n.extension = ext;
    n.folder = folder;
    n.exists = QFileInfo::exists(n.path);
    n.variants = variants;
    return n;
}

// Records 1..n with their files; what the batch asked of the mask.
class RecordsHost final : public InvBatchHost
{
public:
    // The marked records, in the order in which the batch is to take them.
    QList<qint64> keys;
    // Also decides whether a record can be focused: a key without an entry stands for a record the
    // mask has lost.
    QHash<qint64, QList<FileNode>> files;
    qint64 current = 0;
    QString handOver;
    // What the batch asked for, in order, with the record's number; the tests read from it which
    // records were reached and in which sequence.
    QStringList events;
    bool previewFlag = true;

    QList<qint64> markedKeys() override { return keys; }
    // The key becomes current and is logged even when the answer is false, so an attempt on a lost
    // record is visible in the events.
    bool focusRecord(qint64 key) override
    {
        current = key;
        events << QStringLiteral("focus %1").arg(key);
        return files.contains(key);
    }
    QList<FileNode> recordFiles() override { return files.value(current); }
    bool writeHandOver() override
    {
        events << QStringLiteral("hand-over %1").arg(current);
        writeFile(handOver, QByteArray::number(current));
        return true;
    }
    QString handOverFile() const override { return handOver; }
    // Leaves just an event, which is enough to check when, and for which kind of file, the batch
    // asks for this step.
    void replaceDrawingReferences() override { events << QStringLiteral("references %1").arg(current); }
    bool preview() const override { return previewFlag; }
    void setPreview(bool on) override
    {
        previewFlag = on;
        events << QStringLiteral("preview %1").arg(on ? QStringLiteral("on") : QStringLiteral("off"));
    }
};

// A running Inventor whose PDF translator has options for any document.
QString inventor(int type = 12292)
{
    // The line is added to the common script. In these tests the type 12292 goes with .idw files
    // and 12290 with .ipt files.
    return zk::test::runningInventorScript(type) + QStringLiteral("@pdf get 0x03003009 = True\n");
}

// The files the batch opened, printed, saved, closed, in order: "open 1.idw",
// "print", "save", "close".
QStringList steps(AutomationStandIn &standIn)
{
    // Boils the call log down to short words; calls that match none of the branches are dropped.
    // Pictures and PDF exports appear as "picture" and "pdf".
    QStringList out;
    for (const QString &call : standIn.log()) {
        // The path is the text between the first two quotation marks: @docs call
        // 0x03000302("/x/1.idw", True) gives "open 1.idw". Calls with changing arguments are
        // matched by their beginning, those with fixed ones as a whole.
        if (call.startsWith(QLatin1String("@docs call 0x03000302(")))
            out << QStringLiteral("open ") + QFileInfo(call.section(QLatin1Char('"'), 1, 1)).fileName();
        else if (call == QLatin1String("@printer call 0x03004D09()"))
            out << QStringLiteral("print");
        else if (call == QLatin1String("@doc call 0x03000209()"))
            out << QStringLiteral("save");
        else if (call.startsWith(QLatin1String("@camera call 0x03003618")))
            out << QStringLiteral("picture");
        else if (call.startsWith(QLatin1String("@pdf call 0x0300300B")))
            out << QStringLiteral("pdf");
        else if (call == QLatin1String("@doc call 0x03000207(True)"))
            out << QStringLiteral("close");
    }
    return out;
}

} // namespace

// Most tests build a RecordsHost, start an AutomationStandIn and let runInvBatch work on both,
// either directly or behind the dialog's OK button. They then compare three traces: the calls
// Inventor received, the events of the host, and what lies on disk afterwards.
class TestInvBatch : public QObject
{
    Q_OBJECT

private slots:
    void filesOfARecord_data();
    void filesOfARecord();
    void serverErrorEndsTheBatch();
    void abortEndsTheBatch();
    void stepsInOrder();
    void previewPicture_data();
    void previewPicture();
    void companionAndReferences();
    void dialogSettings();
    void withoutInventor();

private:
    // Shared by the tests of this class, which keep apart by using a subfolder or path of their
    // own.
    QTemporaryDir m_dir;
};

// The extension is matched without regard to case, since the nodes carry theirs in capitals. A
// variant follows its main file, and a type the record doesn't have gives an empty list, not an
// error.
void TestInvBatch::filesOfARecord_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("drawing and its variant") << ".idw" << QStringList{"4711.idw", "4711_A.idw"};
    QTest::newRow("upper-case extension") << ".IDW" << QStringList{"4711.idw", "4711_A.idw"};
    QTest::newRow("part") << ".ipt" << QStringList{"4711.ipt"};
    QTest::newRow("none of the type") << ".iam" << QStringList();
}

void TestInvBatch::filesOfARecord()
{
    QFETCH(QString, extension);
    QFETCH(QStringList, files);
    const QString f = QStringLiteral("/r/");
    // The .dwg and .pdf nodes are there to be passed over. The variant hangs below the .idw node,
    // so it is found by going down from its main file, not in the top list.
    const QList<FileNode> nodes = {node(f, QStringLiteral("4711.dwg"), QStringLiteral(".DWG")),
                                   node(f, QStringLiteral("4711.idw"), QStringLiteral(".IDW"),
                                        {node(f, QStringLiteral("4711_A.idw"), QStringLiteral(".IDW"))}),
                                   node(f, QStringLiteral("4711.ipt"), QStringLiteral(".IPT")),
                                   node(f, QStringLiteral("4711.pdf"), QStringLiteral(".PDF"))};
    QStringList expected;
    for (const QString &name : files)
        expected << f + name;
    QCOMPARE(batchFiles(nodes, extension), expected);
}

// Three marked records; the second one's Open fails in the server: the
// first is done, the third untouched, the progress window gone, the
// settings not written, the error shown.
void TestInvBatch::serverErrorEndsTheBatch()
{
    // The path runs from the ini file through the dialog to the batch and back: the failure makes
    // the run return false, and from that the dialog draws its own result.
    const QString folder = m_dir.filePath(QStringLiteral("error/"));
    RecordsHost host;
    host.handOver = folder + QStringLiteral("TESTER.cad");
    for (qint64 key : {1, 2, 3}) {
        writeFile(folder + QStringLiteral("%1.idw").arg(key));
        host.keys << key;
        host.files.insert(key, {node(folder, QStringLiteral("%1.idw").arg(key), QStringLiteral(".IDW"))});
    }
    const QString ini = folder + QStringLiteral("Zalkor.ini");
    // Type 2 stands for drawings, with printing and saving switched on; what isn't listed takes
    // its initial value.
    writeFile(ini, "[INVBatch]\r\nrgExt=2\r\ncbInventorPrint=1\r\ncbInventorSave=1\r\n");
    // Kept as raw bytes, so that even a rewrite with the same values but a different layout would
    // show in the comparison at the end.
    const QByteArray before = [&] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Opening 2.idw is the one call that answers with an error text. The general script is
    // appended after it and serves the other calls.
    AutomationStandIn standIn(QStringLiteral("@docs call 0x03000302 (\"%1\", True) ! \"Der Server ist ausgelastet.\"\n")
                                  .arg(folder + QStringLiteral("2.idw"))
                              + inventor());
    zk::test::ScriptedDialogs dialogs;
    // The dialog knows neither host nor Inventor: it gets the settings file and a function that
    // runs the batch with the chosen options and reports success. The empty string means that no
    // companion program is given.
    TfrmInvBatch dialog(ini, [&](const InvBatchOptions &o) { return runInvBatch(nullptr, host, o, QString()); });
    // Showing the dialog loads the settings, so the boxes can't be checked or changed sensibly
    // before this point.
    dialog.show();
    QVERIFY(dialog.cbInventorPrint->isChecked());
    dialog.cbPropertiesExt->setChecked(true); // a choice that is not kept
    dialog.OKClick();

    // The list ends with the failed open: no print, save or close follows for a document that was
    // not opened.
    QCOMPARE(steps(standIn), (QStringList{QStringLiteral("open 1.idw"), QStringLiteral("print"), QStringLiteral("save"),
                                          QStringLiteral("close"), QStringLiteral("open 2.idw")}));
    QVERIFY(!host.events.contains(QStringLiteral("focus 3")));
    // Switching the preview back on is the last thing asked of the host, after an error as well as
    // after a normal end.
    QCOMPARE(host.events.last(), QStringLiteral("preview on"));
    QVERIFY(host.previewFlag);
    QCOMPARE(zk::test::progressWindow(), nullptr);
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Der Server ist ausgelastet.")});
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QFile after(ini);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

// "Abbruch" pressed while the first drawing prints: its steps end, its
// variant and the next records are not started; an abort is no error, so the
// settings are written and the dialog closes as after a whole run.
void TestInvBatch::abortEndsTheBatch()
{
    const QString folder = m_dir.filePath(QStringLiteral("abort/"));
    RecordsHost host;
    host.handOver = folder + QStringLiteral("TESTER.cad");
    // Both files are put on disk, so the variant's missing "open" further down comes from the
    // abort and not from a missing file.
    writeFile(folder + QStringLiteral("1.idw"));
    writeFile(folder + QStringLiteral("1_A.idw"));
    host.files.insert(1, {node(folder, QStringLiteral("1.idw"), QStringLiteral(".IDW"),
                               {node(folder, QStringLiteral("1_A.idw"), QStringLiteral(".IDW"))})});
    for (qint64 key : {2, 3}) {
        writeFile(folder + QStringLiteral("%1.idw").arg(key));
        host.files.insert(key, {node(folder, QStringLiteral("%1.idw").arg(key), QStringLiteral(".IDW"))});
    }
    host.keys = {1, 2, 3};
    // This file does not exist yet, so the dialog starts with its initial settings, and the value
    // read at the end can come from nothing but this run.
    const QString ini = folder + QStringLiteral("Zalkor.ini");
    AutomationStandIn standIn(inventor());
    bool pressed = false;
    // The hook sees the calls as they arrive, so the button is pressed in the middle of the first
    // print. The flag keeps it to one press. Without a progress window it stays false, which the
    // check after the run reports.
    standIn.onCall([&](const QString &record) {
        if (pressed || record != QLatin1String("@printer call 0x03004D09()"))
            return;
        if (TfrmStatus *progress = zk::test::progressWindow()) {
            progress->AbbruchClick();
            pressed = true;
        }
    });
    zk::test::ScriptedDialogs dialogs;
    TfrmInvBatch dialog(ini, [&](const InvBatchOptions &o) { return runInvBatch(nullptr, host, o, QString()); });
    dialog.show();
    dialog.cbInventorPrint->setChecked(true);
    dialog.cbInventorSave->setChecked(true);
    dialog.OKClick();
    QVERIFY(pressed);
    // The opened drawing is still saved and closed, so no document is left open in Inventor; the
    // abort takes effect before the next file, here the variant 1_A.idw.
    QCOMPARE(steps(standIn), (QStringList{QStringLiteral("open 1.idw"), QStringLiteral("print"), QStringLiteral("save"),
                                          QStringLiteral("close")}));
    QVERIFY(!host.events.contains(QStringLiteral("focus 2")));
    QVERIFY(host.previewFlag);
    QCOMPARE(zk::test::progressWindow(), nullptr);
    QVERIFY(dialogs.calls().isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const zk::ini::IniFile written(ini);
    QCOMPARE(written.readString(QStringLiteral("INVBatch"), QStringLiteral("cbInventorPrint")), QStringLiteral("1"));
}

// Every step in its order for each file of each record; the variant after
// its main drawing; PDF only of drawings; the settings written after the run.
void TestInvBatch::stepsInOrder()
{
    const QString folder = m_dir.filePath(QStringLiteral("steps/"));
    RecordsHost host;
    host.handOver = folder + QStringLiteral("TESTER.cad");
    writeFile(folder + QStringLiteral("4711.idw"));
    writeFile(folder + QStringLiteral("4711_A.idw"));
    // Three kinds of record: 10 has a drawing with a variant, 11 names a file that isn't on disk,
    // and 12 has no entry, so focusing it fails. The last two are passed over without a message
    // and don't end the run.
    host.keys = {10, 11, 12};
    host.files.insert(10, {node(folder, QStringLiteral("4711.idw"), QStringLiteral(".IDW"),
                                {node(folder, QStringLiteral("4711_A.idw"), QStringLiteral(".IDW"))})});
    host.files.insert(11, {node(folder, QStringLiteral("4712.idw"), QStringLiteral(".IDW"))}); // no file on disk
    // 12: the mask no longer holds it
    const QString ini = folder + QStringLiteral("Zalkor.ini");
    AutomationStandIn standIn(inventor());
    zk::test::ScriptedDialogs dialogs;
    TfrmInvBatch dialog(ini, [&](const InvBatchOptions &o) { return runInvBatch(nullptr, host, o, QString()); });
    dialog.show();
    QCOMPARE(dialog.rgExt->itemIndex(), 2); // the initial settings
    QCOMPARE(dialog.cmbResolution->currentIndex(), 1);
    dialog.cbInventorPrint->setChecked(true);
    dialog.cbInventorSave->setChecked(true);
    dialog.cbInvPDFSave->setChecked(true);
    dialog.OKClick();
    QVERIFY(dialogs.calls().isEmpty());
    // A variant goes through the full sequence by itself: the main drawing is closed before
    // 4711_A.idw is opened.
    QCOMPARE(steps(standIn),
             (QStringList{"open 4711.idw", "print", "save", "pdf", "close", "open 4711_A.idw", "print", "save", "pdf", "close"}));
    // The PDF lies beside its drawing under the same base name.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("4711_A.pdf")));
    // Two exports, so the sheet range is set twice, once per drawing.
    QCOMPARE(standIn.log(QStringLiteral("map")), QStringList(2, QStringLiteral("@map put 0x03004C02(\"Sheet_Range\", 14082)")));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const zk::ini::IniFile written(ini);
    QCOMPARE(written.readString(QStringLiteral("INVBatch"), QStringLiteral("cbInvPDFSave")), QStringLiteral("1"));
    // The type was not touched in the dialog and is written all the same: the settings are saved
    // as a whole, not just the changes.
    QCOMPARE(written.readString(QStringLiteral("INVBatch"), QStringLiteral("rgExt")), QStringLiteral("2"));

    // Parts: no PDF, whatever the box says.
    AutomationStandIn parts(inventor(12290));
    writeFile(folder + QStringLiteral("4711.ipt"));
    // Replaces the drawings of record 10 by a part. Record 11 still has just an .idw, which type 0
    // does not pick, so one file remains to be worked on.
    host.files.insert(10, {node(folder, QStringLiteral("4711.ipt"), QStringLiteral(".IPT"))});
    InvBatchOptions o;
    o.ext = 0;
    o.pdfSave = true;
    QVERIFY(runInvBatch(nullptr, host, o, QString()));
    // With print and save left off, opening and closing remain, and the PDF wish has no effect on
    // a part.
    QCOMPARE(steps(parts), (QStringList{"open 4711.ipt", "close"}));
}

// One row per way of taking the picture. "camera" is the complete list of camera calls, "look" the
// calls that change the background and put it back.
void TestInvBatch::previewPicture_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("removeBackground");
    QTest::addColumn<QStringList>("camera");
    QTest::addColumn<QStringList>("look");
    // The file name PNG is filled in by the test, which knows the folder. The two numbers are the
    // picture's width and height.
    const QString bitmap = QStringLiteral("@camera call 0x03003618(\"PNG\", %1, %2, @white, @white)");
    // Alignment 4 turns the view before the picture. The background goes by switching to another
    // colour scheme with its own setting; afterwards the former scheme and the value 7 are put
    // back.
    QTest::newRow("part, 4K, turned, background removed")
        << 12290 << 4 << 3 << true
        << QStringList{"@camera put 0x0300360A(10762)", "@camera call 0x03003614()", "@camera call 0x03003609()",
                       bitmap.arg(3840).arg(2400)}
        << QStringList{"@schemes get 0x00000000(\"Präsentation\")", "@schemes put 0x03010701(52737)",
                       "@schemes get 0x00000000(\"Mein Schema\")", "@schemes put 0x03010701(7)"};
    // Alignment 0 sends no orientation, so the view stays as it is. Even without background
    // removal the former scheme is set again at the end.
    QTest::newRow("part as it lies")
        << 12290 << 0 << 0 << false
        << QStringList{"@camera call 0x03003614()", "@camera call 0x03003609()", bitmap.arg(800).arg(600)}
        << QStringList{"@schemes get 0x00000000(\"Mein Schema\")", "@schemes put 0x03010701(7)"};
    // An alignment is chosen here, but no orientation call is expected. The background of a
    // drawing belongs to its sheet: white for the picture, then the earlier grey again.
    QTest::newRow("drawing, never turned")
        << 12292 << 2 << 2 << true
        << QStringList{"@camera call 0x03003614()", "@camera call 0x03003609()", bitmap.arg(1920).arg(1200)}
        << QStringList{"@sheet put 0x03012C04(@white)", "@sheet put 0x03012C04(@grey)"};
}

void TestInvBatch::previewPicture()
{
    QFETCH(int, type);
    QFETCH(int, align);
    QFETCH(int, resolution);
    QFETCH(bool, removeBackground);
    QFETCH(QStringList, camera);
    QFETCH(QStringList, look);
    // Type and alignment together are unique among the test rows, so no row finds the files of
    // another.
    const QString folder = m_dir.filePath(QStringLiteral("preview%1%2/").arg(type).arg(align));
    const QString ext = type == 12292 ? QStringLiteral("idw") : QStringLiteral("ipt");
    writeFile(folder + QStringLiteral("4711.") + ext);
    // An older preview is put in place to show that the new picture replaces it.
    writeFile(folder + QStringLiteral("4711.") + ext + QStringLiteral("ZK"), "old");
    RecordsHost host;
    host.keys = {1};
    host.files.insert(1, {node(folder, QStringLiteral("4711.") + ext, QLatin1Char('.') + ext.toUpper())});
    AutomationStandIn standIn(inventor(type));
    InvBatchOptions o;
    o.ext = type == 12292 ? 2 : 0;
    o.thumbnail = true;
    o.align = align;
    o.resolution = resolution;
    o.removeBackground = removeBackground;
    QVERIFY(runInvBatch(nullptr, host, o, QString()));
    // The bitmap call is the last entry of the list, so the placeholder is replaced there. The
    // picture is first written as a .png beside the file.
    camera.last().replace(QStringLiteral("PNG"), folder + QStringLiteral("4711.png"));
    QCOMPARE(standIn.log(QStringLiteral("camera")), camera);
    // One comparison serves both types: for a part there are no sheet changes and for a drawing no
    // scheme calls, so one half is empty. Other reads of the schemes are filtered out.
    QCOMPARE(standIn.log(QStringLiteral("sheet")).filter(QStringLiteral(" put "))
                 + standIn.log(QStringLiteral("schemes")).filter(QRegularExpression(QStringLiteral("get 0x00000000\\(| put "))),
             look);
    QFile preview(folder + QStringLiteral("4711.") + ext + QStringLiteral("ZK"));
    QVERIFY(preview.open(QIODevice::ReadOnly));
    QCOMPARE(preview.readAll(), QByteArray("stand-in"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("4711.png")));
}

// The companion gets its argument list after this record's hand-over file
// was written; the drawing is open before its references are re-pointed;
// for parts the reference step never runs.
void TestInvBatch::companionAndReferences()
{
    const QString folder = m_dir.filePath(QStringLiteral("companion/"));
    const QString companion = folder + QStringLiteral("ZKInventor.exe");
    const QString argsFile = folder + QStringLiteral("args.txt");
    // Despite its name the companion is a shell script here. It appends one line per argument it
    // receives, so the test can see where one argument ends and the next begins.
    writeFile(companion, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n")
                             .arg(argsFile)
                             .toUtf8());
    // Without the execute right the system would refuse to start the script.
    QFile::setPermissions(companion, QFile::permissions(companion) | QFile::ExeOwner);
    RecordsHost host;
    host.handOver = folder + QStringLiteral("TESTER.cad");
    // The name holds a blank and quotation marks: a command line put together without care would
    // split or lose parts of it.
    const QString drawing = folder + QStringLiteral("Teil \"1\".idw");
    writeFile(drawing);
    host.keys = {5};
    host.files.insert(5, {node(folder, QStringLiteral("Teil \"1\".idw"), QStringLiteral(".IDW"))});
    AutomationStandIn standIn(inventor());
    InvBatchOptions o;
    o.propertiesExt = true;
    o.idwReferenz = true;
    QVERIFY(runInvBatch(nullptr, host, o, companionProgram(folder)));
    QFile args(argsFile);
    QVERIFY(args.open(QIODevice::ReadOnly));
    // Exactly three arguments, with the drawing's path in one piece in spite of its blank and
    // quotes. The last one is the hand-over file, which is why it must be up to date before the
    // start.
    QCOMPARE(QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("/P"), drawing, host.handOver}));
    QCOMPARE(host.events.filter(QRegularExpression(QStringLiteral("^(hand-over|references)"))),
             (QStringList{QStringLiteral("hand-over 5"), QStringLiteral("references 5")}));
    const QStringList opens = standIn.log(QStringLiteral("docs"));
    QCOMPARE(opens.size(), 2); // for the references, then the batch's own
    // The log writes a quotation mark inside a text as \", so the expected path is given the same
    // form. The replacement works on a copy, as replace() changes its own string.
    QCOMPARE(opens.first(), QStringLiteral("@docs call 0x03000302(\"%1\", True)").arg(QString(drawing).replace(QLatin1Char('"'), QLatin1String("\\\""))));

    // Emptied first, as the events of the drawing run would otherwise be found by the check at the
    // end.
    host.events.clear();
    writeFile(folder + QStringLiteral("4711.ipt"));
    host.files.insert(5, {node(folder, QStringLiteral("4711.ipt"), QStringLiteral(".IPT"))});
    // idwReferenz is still set from the first run, so what suppresses the step is the type alone.
    o.ext = 0;
    o.propertiesExt = false;
    QVERIFY(runInvBatch(nullptr, host, o, QString()));
    QVERIFY(host.events.filter(QRegularExpression(QStringLiteral("^(hand-over|references)"))).isEmpty());
}

// Settings read on show; the reference box only for drawings.
void TestInvBatch::dialogSettings()
{
    const QString ini = m_dir.filePath(QStringLiteral("dialog/Zalkor.ini"));
    // The reference box is stored as ticked while the type is 0, parts: the two contradict each
    // other on purpose.
    writeFile(ini, "[INVBatch]\r\nrgExt=0\r\ncbIDWReferenz=1\r\nrbAlign=3\r\ncmbResolution=3\r\ncbRemoveBackground=1\r\n");
    bool ran = false;
    // The run function just notes that it was called; at the end this proves that showing the
    // dialog and changing the type start nothing.
    TfrmInvBatch dialog(ini, [&](const InvBatchOptions &) { return ran = true; });
    dialog.show();
    QCOMPARE(dialog.rgExt->itemIndex(), 0);
    QVERIFY(dialog.cbIDWReferenz->isChecked());
    QVERIFY(!dialog.cbIDWReferenz->isEnabled());
    // The tick is kept but doesn't count while the type is not a drawing. Changing to type 2 below
    // makes it count again without another click.
    QVERIFY(!dialog.options().referenceStep());
    QCOMPARE(dialog.rbAlign->itemIndex(), 3);
    QCOMPARE(dialog.cmbResolution->currentIndex(), 3);
    QVERIFY(dialog.cbRemoveBackground->isChecked());
    // Opening and closing belong to any run, so both boxes are ticked and cannot be changed.
    QVERIFY(dialog.cbINVOpen->isChecked() && !dialog.cbINVOpen->isEnabled());
    QVERIFY(dialog.cbInventorClose->isChecked() && !dialog.cbInventorClose->isEnabled());
    // Pressing Enter in the freshly opened dialog therefore cancels and doesn't start a batch over
    // the marked records.
    QVERIFY(dialog.btnCancel->isDefault());
    dialog.rgExt->setItemIndex(2);
    QVERIFY(dialog.cbIDWReferenz->isEnabled());
    QVERIFY(dialog.options().referenceStep());
    dialog.rgExt->setItemIndex(1);
    QVERIFY(!dialog.cbIDWReferenz->isEnabled());
    QVERIFY(!ran);
    // Indices no control offers count as unset.
    writeFile(ini, "[INVBatch]\r\nrgExt=7\r\nrbAlign=-1\r\ncmbResolution=4\r\n");
    // Read without a dialog. The three values lie outside their ranges, 7 and 4 above and -1
    // below, and fall back to drawings, no turning and resolution 1.
    const InvBatchOptions odd = InvBatchOptions::read(zk::ini::IniFile(ini));
    QCOMPARE(odd.ext, 2);
    QCOMPARE(odd.align, 0);
    QCOMPARE(odd.resolution, 1);
    QCOMPARE(previewSize(3), QSize(3840, 2400));
    // Orientation 0 means that the view isn't turned, as in the row "part as it lies".
    QCOMPARE(viewOrientation(0), 0);
    QCOMPARE(viewOrientation(1), 10759);
}

// No AutomationStandIn is created here, so no Inventor can be reached. The run reports this in one
// message and returns false before it focuses a record or touches the preview setting, which is
// why the events stay empty.
void TestInvBatch::withoutInventor()
{
    RecordsHost host;
    host.keys = {1};
    zk::test::ScriptedDialogs dialogs;
    QVERIFY(!runInvBatch(nullptr, host, InvBatchOptions(), QString()));
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Autodesk Inventor ist auf diesem Rechner nicht verfügbar.")});
    QVERIFY(host.events.isEmpty());
}

QTEST_MAIN(TestInvBatch)
#include "tst_invbatch.moc"
