// The DWG/DXF viewer window and what it keeps in files: the pen table, the
// remembered export choices, the hand-over values for attributes.

#include "cad/dwgviewer/AttributeUpdate.h"
#include "cad/dwgviewer/CADViewerDlg.h"
#include "cad/dwgviewer/DWGExportDlg.h"
#include "cad/dwgviewer/ExportSettings.h"
#include "cad/dwgviewer/PenTable.h"
#include "cad/dwgviewer/PrintDlg.h"
#include "tests/support/scripteddialogs.h"

#include <core/widgets/RadioGroup.h>
#include <platform/drawing/DWGinfo.h>
#include <platform/drawing/DxfReader.h>
#include <platform/ini/IniFile.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace zk::cad::viewer;

namespace {

// ZALKOR_SOURCE_DIR is joined to the literal at compile time, so the fixtures come from the source
// tree whatever folder the test runs in. Only the path is built here; a missing file shows up in
// the caller's open or copy.
QString fixture(const QString &name)
{
    return QStringLiteral(ZALKOR_SOURCE_DIR "/tests/platform/drawing/fixtures/") + name;
}

// Returns the path so that a call can stand as an argument, and a null string if the file can't be
// opened. An existing file is truncated, and missing folders are not created. The local QFile
// closes as it goes out of scope, so the bytes are on disk before the caller reads them.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

QByteArray twoLayers()
{
    return "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n"
           "  0\nLAYER\n  2\nROT\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n"
           "  0\nLAYER\n  2\nOption\n 70\n0\n 62\n-3\n  6\nCONTINUOUS\n"
           "  0\nENDTAB\n  0\nENDSEC\n"
           "  0\nSECTION\n  2\nENTITIES\n"
           "  0\nLINE\n  5\nA1\n  8\nROT\n 10\n0\n 20\n0\n 11\n100\n 21\n0\n"
           "  0\nLINE\n  5\nA2\n  8\nOption\n 10\n0\n 20\n50\n 11\n100\n 21\n50\n"
           "  0\nENDSEC\n  0\nEOF\n";
}

// A mask window's records: index values with or without a drawing.
class FakeRecords : public CadViewerRecords
{
public:
    QStringList values;
    QString folder;
    // Position of the current record, counted from 0.
    int at = 0;
    // The last key given to locate(); -1 can't be mistaken for one, as the keys start at 100.
    qint64 located = -1;
    QString indexField() const override { return QStringLiteral("INDEXDATEI"); }
    QString recordFolder() const override { return folder; }
    // QStringList::value() gives an empty string for a position outside the list, so an empty
    // record set needs no special case.
    QString indexValue() const override { return values.value(at); }
    // The offset keeps keys and positions apart: the record at position 2 has key 102, so mixing
    // up the two would be noticed.
    qint64 recordKey() const override { return at + 100; }
    int recordCount() const override { return int(values.size()); }
    void first() override { at = 0; }
    // On the first record the position stays and the answer is false; otherwise the comma
    // expression steps back and then yields true.
    bool prior() override { return at > 0 ? (--at, true) : false; }
    std::function<void()> leaving; // runs as a walk leaves a record
    // The callback runs before the position moves, so indexValue() inside it still names the
    // record being left. It also runs on the last record, where the step itself fails, so a walk
    // reports its final record too.
    bool next() override
    {
        if (leaving)
            leaving();
        // With three values, position 1 moves to 2 and returns true; at position 2 the test 3 < 3
        // fails and the position stays.
        return at + 1 < values.size() ? (++at, true) : false;
    }
    bool isFirst() const override { return at == 0; }
    // Using >= makes this true for an empty list as well, where 1 >= 0.
    bool isLast() const override { return at + 1 >= values.size(); }
    bool locate(qint64 key) override
    {
        located = key;
        return true;
    }
    void setDisplayUpdates(bool) override {}
    void clearGridSelection() override {}
    QStringList variantFiles() const override { return {}; }
};

// A viewer showing the two-layer drawing, its user folder a temporary one.
struct ShownViewer
{
    // Members are destroyed in reverse order, so the viewer goes first and its user folder is
    // still there until then.
    QTemporaryDir dir;
    CadViewerEnvironment env;
    std::unique_ptr<TfrmCADViewer> viewer;

    ShownViewer()
    {
        env.userFolder = dir.path() + QLatin1Char('/');
        env.databaseUser = QStringLiteral("USER");
        viewer = std::make_unique<TfrmCADViewer>(env);
        // The file name is set before show(); the tests expect the drawing to be loaded once
        // show() returns.
        viewer->DwgFile = writeFile(dir.filePath(QStringLiteral("teil.dxf")), twoLayers());
        viewer->show();
    }
};

} // namespace

// Qt Test runs the private slots in the order declared, and handOverValues once for each row of
// handOverValues_data. Every test works in a temporary folder of its own, so none relies on files
// left by another.
class TestCadViewer : public QObject
{
    Q_OBJECT

private slots:
    void penTableDefaultsAndNumbers();
    void exportChoicesKeepTheirKeys();
    void handOverValues_data();
    void handOverValues();
    void attributesFromTheHandOverFile();
    void viewerShowsDrawingAndLayers();
    void printColoursComeBackOnEveryPath();
    void measureShowsGermanNumbers();
    void textToolNeedsTheFontFolder();
    void exportDialogRefusesRelativePaths();
    void navigationSkipsMissingDrawings();
    void printAllPrintsEveryRecordsDrawing();
    void exportAllWritesTickedLayersIntoTheFolder();
};

void TestCadViewer::penTableDefaultsAndNumbers()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Printer.ini"));
    // The file doesn't exist yet, so this load has to yield the defaults: pens 255 and 1 stand as
    // samples for a pen printing in its own colour number and a width of 0,150.
    PenTable t = PenTable::load(ini);
    QCOMPARE(t.color(255), 255);
    QCOMPARE(t.widthText(1), QStringLiteral("0,150"));
    // width() yields something that can be empty, so it is dereferenced here; text that is no
    // number gives the empty state, as checked with "dick" below.
    QCOMPARE(*t.width(1), 0.15);
    QCOMPARE(t.option, 0);
    QCOMPARE(t.rotate, 0);
    QVERIFY(!t.monochrome);
    t.setColor(255, 7);
    t.setWidthText(255, QStringLiteral("0.35")); // typed with a point: read and written the German way
    t.setWidthText(2, QStringLiteral("1,5"));
    t.monochrome = true;
    QVERIFY(t.save(ini));
    // Reads the raw text back instead of going through PenTable, so the stored format itself is
    // checked: a comma and three decimals, "0.35" becoming "0,350". The empty default makes a
    // missing key fail the comparison.
    const zk::ini::IniFile f(ini);
    QCOMPARE(f.readString(QStringLiteral("PEN"), QStringLiteral("255"), {}), QStringLiteral("0,350"));
    QCOMPARE(f.readString(QStringLiteral("PEN"), QStringLiteral("2"), {}), QStringLiteral("1,500"));
    const PenTable back = PenTable::load(ini);
    QCOMPARE(back.color(255), 7);
    QCOMPARE(*back.width(255), 0.35);
    QVERIFY(back.monochrome);
    // Set after the save, so this width is only in memory and the dialog below still reads a table
    // of valid numbers.
    t.setWidthText(3, QStringLiteral("dick"));
    QVERIFY(!t.width(3));
    // The dialog shows the stored table on its next start.
    TfrmDWGPrint dialog(dir.path());
    // Grid rows count from 0 and pens from 1, so row 254 is pen 255. Column 1 holds the colour,
    // column 2 the width.
    QCOMPARE(dialog.Grid->item(254, 1)->text(), QStringLiteral("7"));
    QCOMPARE(dialog.Grid->item(254, 2)->text(), QStringLiteral("0,350"));
    QVERIFY(dialog.MonoPrint->isChecked());
}

void TestCadViewer::exportChoicesKeepTheirKeys()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("USER.Ini"));
    ExportChoices c;
    c.version = 4;
    // All three are unticked. Two of the names collide with keys the dialog writes in the same
    // section, one exactly and one differing only in case.
    c.layers = {{QStringLiteral("ROT"), false}, {QStringLiteral("Option"), false}, {QStringLiteral("path-0"), false}};
    c.folders = {QStringLiteral("/export/a/"), QStringLiteral("/export/b/")};
    c.selected = 1;
    c.path = QStringLiteral("/export/b/");
    QVERIFY(writeExportChoices(ini, c, true));
    const zk::ini::IniFile f(ini);
    // The layers named like the dialog's keys do not overwrite them.
    QCOMPARE(f.readString(QStringLiteral("Export"), QStringLiteral("Option"), {}), QStringLiteral("4"));
    QCOMPARE(f.readString(QStringLiteral("Export"), QStringLiteral("Path-0"), {}), QStringLiteral("/export/a/"));
    const ExportChoices back = readExportChoices(ini, {QStringLiteral("ROT"), QStringLiteral("Option"), QStringLiteral("NEU")});
    QCOMPARE(back.version, 4);
    // ROT was stored as unticked and comes back so. Option went in unticked too, but its name
    // belongs to the version key, so its state isn't kept and it returns ticked like NEU, a layer
    // the file has never held.
    QVERIFY(!back.layers.value(QStringLiteral("ROT")));
    QVERIFY(back.layers.value(QStringLiteral("Option")));
    QVERIFY(back.layers.value(QStringLiteral("NEU")));
    QCOMPARE(back.folders, c.folders);
    QVERIFY(back.profile);
    // With false as the last argument the whole section is removed, not just left unchanged. The
    // check opens the file anew, since f was read before this write.
    QVERIFY(writeExportChoices(ini, c, false));
    QVERIFY(!zk::ini::IniFile(ini).sectionExists(QStringLiteral("Export")));
}

// The column names and types must match the QFETCH calls in handOverValues. A hand-over file is a
// tag on one line and its value on the next.
void TestCadViewer::handOverValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");
    // The tag is asked for in lower case although the file has it in capitals: matching ignores
    // case.
    QTest::newRow("found") << QByteArray("INDEXDATEI\r\n4711\r\nNAME\r\nBlech\r\n") << "indexdatei" << "4711";
    QTest::newRow("missing tag") << QByteArray("INDEXDATEI\r\n4711\r\n") << "ZEICHNER" << "";
    // The last tag has no value line after it; it reads as empty and the file is still accepted.
    QTest::newRow("odd line count") << QByteArray("A\r\n1\r\nLETZTER\r\n") << "LETZTER" << "";
    QTest::newRow("first of two") << QByteArray("MAT\r\nStahl\r\nMAT\r\nAlu\r\n") << "MAT" << "Stahl";
    // A pair behaves like the line "A=B=x" split at its first equals sign, so the key is A and the
    // value "B=x".
    QTest::newRow("key with =") << QByteArray("A=B\r\nx\r\n") << "A" << "B=x";
    // The byte e4 is the ä of a single-byte Western code page and would be invalid UTF-8 here, so
    // the row pins down how the file is decoded. The hex escape ends before the u, which is no hex
    // digit.
    QTest::newRow("umlaut") << QByteArray("BEZ\r\nGeh\xe4use\r\n") << "BEZ" << QStringLiteral("Gehäuse");
}

void TestCadViewer::handOverValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, tag);
    QFETCH(QString, value);
    QTemporaryDir dir;
    QString error;
    const auto values = readHandOverFile(writeFile(dir.filePath(QStringLiteral("U.Cad")), file), &error);
    // Tells an unreadable file, which gives no values at all, from a tag that is missing, which
    // gives an empty string.
    QVERIFY(values);
    QCOMPARE(handOverValue(*values, tag), value);
}

void TestCadViewer::attributesFromTheHandOverFile()
{
    QTemporaryDir dir;
    zk::drawing::DWGinfo c;
    QVERIFY2(c.Open(fixture(QStringLiteral("2000_entities-2d.dwg")), true), qPrintable(c.lastError()));
    QString handle, tag, value;
    // The drawing's one attribute, tagged ATTR2 and showing 4.
    c.GetFirstEntityHandle(1, handle);
    QString attrib;
    // Walks the entity handles until an empty one marks the end. The loop doesn't stop at a match,
    // so with several attributes the last would be kept. The next handle goes into a separate
    // variable so that the one passed in isn't overwritten during the call.
    while (!handle.isEmpty()) {
        QString type;
        c.GetEntityTypeByHandle(handle, type);
        if (type == QLatin1String("ATTRIB"))
            attrib = handle;
        QString next;
        c.GetNextEntityHandle(handle, next);
        handle = next;
    }
    QVERIFY(!attrib.isEmpty());
    c.GetAttribValueByHandle(value, tag, attrib);
    QCOMPARE(tag, QStringLiteral("ATTR2"));
    QCOMPARE(value, QStringLiteral("4"));
    QString error;
    // The tag is in lower case while the drawing has ATTR2, so the one update counted below also
    // shows that case is ignored here.
    auto values = readHandOverFile(writeFile(dir.filePath(QStringLiteral("U.Cad")), "attr2\r\n4711\r\n"), &error);
    QVERIFY(values);
    QCOMPARE(updateAttributes(c, *values), 1);
    c.GetAttribValueByHandle(value, tag, attrib);
    QCOMPARE(value, QStringLiteral("4711"));
    // A tag the file does not hold becomes empty.
    values = readHandOverFile(writeFile(dir.filePath(QStringLiteral("V.Cad")), "ANDERES\r\n1\r\n"), &error);
    updateAttributes(c, *values);
    c.GetAttribValueByHandle(value, tag, attrib);
    QCOMPARE(value, QString());
    // A file that can't be read gives no values, and the message has to name it so the user knows
    // which one.
    QVERIFY(!readHandOverFile(dir.filePath(QStringLiteral("fehlt.Cad")), &error));
    QVERIFY(error.contains(QLatin1String("fehlt.Cad")));
}

void TestCadViewer::viewerShowsDrawingAndLayers()
{
    QTemporaryDir dir;
    CadViewerEnvironment env;
    env.userFolder = dir.path() + QLatin1Char('/');
    env.databaseUser = QStringLiteral("USER");
    TfrmCADViewer v(env);
    v.DwgFile = writeFile(dir.filePath(QStringLiteral("teil.dxf")), twoLayers());
    v.show();
    QVERIFY(v.DwgInfo);
    // The file defines two layers, but the list has three entries: ROT and Option take rows 0 and
    // 1, and the extra one follows them.
    QCOMPARE(v.ListBox->count(), 3);
    QCOMPARE(v.ListBox->item(0)->text(), QStringLiteral("ROT"));
    QVERIFY(!v.SaveBtn->isEnabled()); // only a DWG is saved over itself
    QVERIFY(v.dxFilename->text().endsWith(QLatin1String("teil.dxf")));
    QVERIFY(v.dxFilename->text().startsWith(QLatin1String("Datei: ")));
    QVERIFY(v.dxCreateDate->text().startsWith(QLatin1String("Erstellt am: ")));
    // The drawing has no header and so states no release; this is the text shown in that case.
    QCOMPARE(v.dxCadVersion->text(), QStringLiteral("AutoCAD 11/12"));
    // The environment has no records, so there is nothing to step through and no list to show.
    QVERIFY(!v.dxLeftBtn->isEnabled() && !v.dxDiaList->isEnabled());
    // A layer that is off (-3) shows as off; switching it on through the button.
    v.ListBox->setCurrentRow(1);
    QVERIFY(!v.LayerANBtn->isChecked());
    QVERIFY(v.LayerFrBtn->isChecked());
    v.LayerANBtn->trigger();
    QString d;
    v.DwgInfo->GetLayerByIndex(d, 1);
    // The layer comes as name, colour and a further number, joined by commas. Switching on turned
    // the colour from -3 into 3; the number at the end is what freezing changes below.
    QCOMPARE(d, QStringLiteral("Option,3,64"));
    v.AlleLayerFrieren->trigger();
    v.DwgInfo->GetLayerByIndex(d, 0);
    QVERIFY(!d.endsWith(QLatin1String(",64")));
    // Another file with "Öffnen" keeps the save state given at show.
    v.OpenDrawing(fixture(QStringLiteral("sample_2000.dwg")));
    QVERIFY(!v.SaveBtn->isEnabled());
    QCOMPARE(v.dxCadVersion->text(), QStringLiteral("AutoCAD 15"));
    QCOMPARE(v.dxBarLayout->count(), 2);
    // Closing comes before the checks because both files are expected only once the window has
    // closed.
    v.close();
    // The red-line overlay was written to the user folder on close, the bars to Menu.ini.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("red.dxf"))));
    QVERIFY(zk::ini::IniFile(dir.filePath(QStringLiteral("Menu.ini"))).valueExists(QStringLiteral("CADViewer"),
                                                                                  QStringLiteral("Bars")));
}

void TestCadViewer::printColoursComeBackOnEveryPath()
{
    ShownViewer shown;
    TfrmCADViewer &v = *shown.viewer;
    // Pen 1 prints in colour 5; a width that is no number stops the print.
    v.PrintDialog->Grid->item(0, 1)->setText(QStringLiteral("5"));
    v.PrintDialog->Grid->item(9, 2)->setText(QStringLiteral("breit"));
    zk::test::ScriptedDialogs dialogs;
    QVERIFY(!v.printDrawing(false, true));
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("'breit' ist kein gültiger Gleitkommawert.")});
    QString d;
    // The failed print must not leave pen colour 5 behind on ROT, and the drawing must still be
    // visible.
    v.DwgInfo->GetLayerByIndex(d, 0);
    QCOMPARE(d, QStringLiteral("ROT,1,64"));
    QVERIFY(v.DwgInfo->isVisible());
    // Applied and restored around a print.
    v.PrintDialog->Grid->item(9, 2)->setText(QStringLiteral("0,2"));
    QVERIFY(v.applyPenTable());
    v.DwgInfo->GetLayerByIndex(d, 0);
    QCOMPARE(d, QStringLiteral("ROT,5,64"));
    // ColorList holds the layer colours from before the pen table was applied, in layer order: ROT
    // is now 5 but its entry is still 1, and Option's is 3.
    QCOMPARE(v.ColorList, QList<int>({1, 3, 7}));
    v.restoreAfterPrint();
    v.DwgInfo->GetLayerByIndex(d, 0);
    QCOMPARE(d, QStringLiteral("ROT,1,64"));
    // Black and white leaves the layer colours alone.
    v.PrintDialog->MonoPrint->setChecked(true);
    // Pen 1 is still set to colour 5 in the grid, so an unchanged ROT shows that the black and
    // white choice takes precedence over the table.
    QVERIFY(v.applyPenTable());
    v.DwgInfo->GetLayerByIndex(d, 0);
    QCOMPARE(d, QStringLiteral("ROT,1,64"));
    QVERIFY(v.DwgInfo->Monochrome());
    v.restoreAfterPrint();
    QVERIFY(!v.DwgInfo->Monochrome());
}

void TestCadViewer::measureShowsGermanNumbers()
{
    ShownViewer shown;
    TfrmCADViewer &v = *shown.viewer;
    zk::test::ScriptedDialogs dialogs;
    v.dxMeasure->setChecked(true);
    // Scripted points stand in for mouse picks, and nullopt ends the tool. From (10, 10) to (4,
    // 12) gives 4 - 10 = -6 in X and 12 - 10 = 2 in Y, shown with a decimal comma.
    v.DwgInfo->setInputScript({QPointF(10, 10), QPointF(4, 12), std::nullopt});
    v.Measure();
    QCOMPARE(dialogs.texts(),
             QStringList{QStringLiteral("Abstand vom Startpunkt\nRichtung in X = -6,00\nRichtung in Y = 2,00")});
    QVERIFY(v.dxDefault->isChecked());
    dialogs.clear();
    v.dxMeasureLine->setChecked(true);
    // The pick lies 0.2 above ROT's line at y 0, so it must be found near the point and not only
    // exactly on it; that line runs from x 0 to 100.
    v.DwgInfo->setInputScript({QPointF(50, 0.2), std::nullopt});
    v.MeasureLine();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Linie ist \"100,00\" mm lang.")});
    // A rectangle: four lines with z 0 at their start.
    v.dxDrawRect->setChecked(true);
    v.DwgInfo->setInputScript({QPointF(0, 0), QPointF(10, 5), std::nullopt});
    v.DrawRect();
    // The rectangle is drawn between two opposite corners into the red-line document, so the
    // loaded drawing's own entities aren't the ones counted.
    QCOMPARE(v.DwgInfo->redLine()->liveEntityCount(v.DwgInfo->redLine()->modelSpace()), std::size_t(4));
    // "Text ändern" on a line ends the tool without a question.
    dialogs.clear();
    v.dxChangeText->setChecked(true);
    // No nullopt follows the point: hitting a line instead of a text has to end the tool by
    // itself.
    v.DwgInfo->setInputScript({QPointF(50, 0)});
    v.ChangeText();
    QVERIFY(dialogs.calls().isEmpty());
    QVERIFY(v.dxDefault->isChecked());
}

void TestCadViewer::textToolNeedsTheFontFolder()
{
    ShownViewer shown;
    TfrmCADViewer &v = *shown.viewer;
    zk::test::ScriptedDialogs dialogs;
    v.dxDrawText->setChecked(true);
    v.DwgInfo->setInputScript({QPointF(1, 1)});
    v.DrawText();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral(
                                  "Konnte AutoCAD SHX Fontpfad nicht finden, bitte überprüfen Sie die Einstellungen!")});
    // No point was picked.
    QCOMPARE(v.DwgInfo->pendingInput(), std::size_t(1));
    QVERIFY(v.dxDefault->isChecked());
    // Empties the queue so that the unused point can't serve as input for a later tool.
    v.DwgInfo->setInputScript({});
}

void TestCadViewer::exportDialogRefusesRelativePaths()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("USER.Ini"));
    TfrmDwgExport d(ini);
    // The proposed name has no folder in it, which makes it the relative path that OK must refuse.
    d.prepare({QStringLiteral("ROT"), QStringLiteral("GRUEN")}, QStringLiteral("teil.DXF"));
    zk::test::ScriptedDialogs dialogs;
    d.OkBtn->click();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Ungültiger Pfad!")});
    QVERIFY(d.isVisible() == false && d.result() != QDialog::Accepted);
    // Neither neu nor unter exists yet; accepting the dialog has to create both levels.
    d.Exportname->setText(dir.filePath(QStringLiteral("neu/unter/teil.DXF")));
    d.LayerListe->item(1)->setCheckState(Qt::Unchecked);
    // With this ticked the choices are written to the ini file, which is how the second dialog
    // below gets to know them.
    d.Vorlage->setChecked(true);
    d.OkBtn->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("neu/unter"))).isDir());
    QCOMPARE(d.tickedLayers(), QSet<QString>{QStringLiteral("ROT")});
    // The next dialog proposes the remembered folder and ticks.
    TfrmDwgExport again(ini);
    again.prepare({QStringLiteral("ROT"), QStringLiteral("GRUEN"), QStringLiteral("NEU")}, QStringLiteral("/x/anders.DXF"));
    // The folder comes from the remembered choice and the file name from the new proposal, so /x/
    // is dropped and anders.DXF kept.
    QCOMPARE(again.Exportname->text(), dir.filePath(QStringLiteral("neu/unter/anders.DXF")));
    // GRUEN stays unticked as remembered, while NEU, unknown to the file, starts ticked.
    QCOMPARE(again.tickedLayers(), (QSet<QString>{QStringLiteral("ROT"), QStringLiteral("NEU")}));
    QVERIFY(again.Vorlage->isChecked());
}

void TestCadViewer::navigationSkipsMissingDrawings()
{
    QTemporaryDir dir;
    FakeRecords records;
    records.folder = dir.path() + QLatin1Char('/');
    records.values = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    writeFile(dir.filePath(QStringLiteral("A.DXF")), twoLayers());
    QVERIFY(QFile::copy(fixture(QStringLiteral("sample_2000.dxf")), dir.filePath(QStringLiteral("C.DXF"))));
    // Declared outside the inner block, like the records, because the environment keeps a
    // reference to them for as long as the viewer lives.
    bool refreshed = false;
    CadViewerEnvironment env;
    env.userFolder = dir.path() + QLatin1Char('/');
    env.records = &records;
    env.refreshMask = [&] { refreshed = true; };
    {
        TfrmCADViewer v(env);
        v.DwgFile = dir.filePath(QStringLiteral("A.DXF"));
        v.CadForm = true;
        v.show();
        // Both buttons are on although A is the first record; the end of the list is noticed only
        // when a step is tried or reached.
        QVERIFY(v.dxRightBtn->isEnabled() && v.dxLeftBtn->isEnabled());
        // "Vorher" on the first record keeps the drawing and switches itself off.
        v.dxLeftBtn->trigger();
        QVERIFY(v.DwgFile.endsWith(QLatin1String("A.DXF")));
        QVERIFY(!v.dxLeftBtn->isEnabled());
        // The records do move on to B, only the drawing stays. That is why the next step arrives
        // at C and, being on the last record, switches the button off.
        v.dxRightBtn->trigger(); // B has no drawing: A stays
        QVERIFY(v.DwgFile.endsWith(QLatin1String("A.DXF")));
        v.dxRightBtn->trigger();
        QVERIFY(v.DwgFile.endsWith(QLatin1String("C.DXF")));
        QVERIFY(!v.dxRightBtn->isEnabled());
        v.close();
    }
    // Checked after the block, when the viewer has been closed and destroyed, so a refresh at
    // either moment counts.
    QVERIFY(refreshed);
}

namespace {

// Records A, B and C of which B has no drawing: A the two-layer drawing, C a real one.
struct ThreeRecords
{
    // The folder and the records come before the environment that points to them. A viewer from
    // show() must not outlive this struct; the tests declare the struct first for that reason.
    QTemporaryDir dir;
    FakeRecords records;
    CadViewerEnvironment env;

    ThreeRecords()
    {
        records.folder = dir.path() + QLatin1Char('/');
        records.values = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        writeFile(dir.filePath(QStringLiteral("A.DXF")), twoLayers());
        QFile::copy(fixture(QStringLiteral("sample_2000.dxf")), dir.filePath(QStringLiteral("C.DXF")));
        env.userFolder = dir.path() + QLatin1Char('/');
        env.databaseUser = QStringLiteral("USER");
        env.records = &records;
    }

    // The viewer for the mask's records, showing A.
    std::unique_ptr<TfrmCADViewer> show()
    {
        auto v = std::make_unique<TfrmCADViewer>(env);
        v->DwgFile = dir.filePath(QStringLiteral("A.DXF"));
        v->CadForm = true;
        v->show();
        return v;
    }
};

// Counts the model space only. Deleted entities stay in the list with a flag and are skipped. An
// unknown layer gives a negative index, and the index >= 0 test keeps entities that carry the same
// negative number from being counted.
std::size_t entitiesOnLayer(const zk::drawing::Document &doc, const QString &layer)
{
    const int index = doc.findLayer(layer);
    std::size_t n = 0;
    for (const zk::drawing::Entity &e : doc.blocks[std::size_t(doc.modelSpace())].entities)
        n += e.layer == index && index >= 0 && !(e.flags & zk::drawing::EntityFlag::Deleted);
    return n;
}

} // namespace

void TestCadViewer::printAllPrintsEveryRecordsDrawing()
{
    ThreeRecords r;
    const std::unique_ptr<TfrmCADViewer> shown = r.show();
    TfrmCADViewer &v = *shown;
    QVERIFY(v.DwgInfo);
    // Each print goes to a PDF named after the record it was printed for.
    const QString pdf = r.dir.filePath(QStringLiteral("druck.pdf"));
    // With an output file name set, QPrinter writes a PDF instead of using a device. Every print
    // of the run goes to this one name, so each must be moved away before the next.
    v.DwgInfo->printer().setOutputFileName(pdf);
    QStringList printed;
    // Runs as the walk leaves a record, when the record's name is still current. Leaving A finds a
    // PDF and renames it to druck-A.pdf; leaving B finds none, as B has no drawing; leaving C, the
    // last, yields druck-C.pdf.
    r.records.leaving = [&] {
        if (QFile::exists(pdf)) {
            const QString named = r.dir.filePath(QStringLiteral("druck-%1.pdf").arg(r.records.indexValue()));
            QVERIFY(QFile::rename(pdf, named));
            printed << QFileInfo(named).fileName();
        }
    };
    v.PrintDialog->Grid->item(0, 1)->setText(QStringLiteral("5")); // pen 1 prints in colour 5
    v.dxBarPrintall->trigger();
    QCOMPARE(printed, (QStringList{QStringLiteral("druck-A.pdf"), QStringLiteral("druck-C.pdf")}));
    for (const QString &name : printed) {
        QFile f(r.dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A PDF starts with these five bytes; the size is a rough floor against a file with hardly
        // anything in it.
        QVERIFY(f.read(5) == "%PDF-" && f.size() > 1000);
    }
    // The last drawing printed is shown, its layer colours back as before the print.
    QCOMPARE(r.records.at, 2);
    QVERIFY(v.DwgFile.endsWith(QLatin1String("C.DXF")));
    v.OpenDrawing(r.dir.filePath(QStringLiteral("A.DXF")));
    QString d;
    v.DwgInfo->GetLayerByIndex(d, 0);
    QCOMPARE(d, QStringLiteral("ROT,1,64"));

    // A printer that cannot be reached stops the run at the first drawing, with one message.
    printed.clear();
    // The folder fehlt doesn't exist, so the output file can't be created and printing has to
    // fail.
    v.DwgInfo->printer().setOutputFileName(r.dir.filePath(QStringLiteral("fehlt/druck.pdf")));
    zk::test::ScriptedDialogs dialogs;
    v.dxBarPrintall->trigger();
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY2(dialogs.texts().front().contains(QLatin1String("A.DXF")), qPrintable(dialogs.texts().front()));
    // The first run ended at position 2, so 0 shows both that a run starts again from the first
    // record and that it stopped there.
    QCOMPARE(r.records.at, 0);
    QVERIFY(printed.isEmpty());

    // The status bar names the release of a drawing newer than 2000, and no
    // release of the drawing before for one it does not know.
    v.OpenDrawing(fixture(QStringLiteral("2010_Leader.dxf")));
    QCOMPARE(v.dxCadVersion->text(), QStringLiteral("AutoCAD 2010"));
    // twoLayers() has no header of its own, so one with a made-up release can go in front without
    // a second to contradict it.
    const QString unknown = writeFile(r.dir.filePath(QStringLiteral("neu.dxf")),
                                      QByteArray("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1099\n  0\nENDSEC\n") + twoLayers());
    v.OpenDrawing(unknown);
    // An unknown release doesn't keep the drawing from opening; the label falls back to the bare
    // product name instead of keeping "AutoCAD 2010".
    QCOMPARE(v.DwgFile, unknown);
    QCOMPARE(v.dxCadVersion->text(), QStringLiteral("AutoCAD"));
    v.close();
}

void TestCadViewer::exportAllWritesTickedLayersIntoTheFolder()
{
    ThreeRecords r;
    const std::unique_ptr<TfrmCADViewer> shown = r.show();
    TfrmCADViewer &v = *shown;
    const QString folder = r.dir.filePath(QStringLiteral("export"));
    bool answered = false;
    // Queued before the trigger, because the export dialog is modal and the trigger doesn't return
    // until it is closed. The timer fires inside the dialog's own event loop and fills it in from
    // there.
    QTimer::singleShot(0, &v, [&] {
        auto *d = qobject_cast<TfrmDwgExport *>(QApplication::activeModalWidget());
        QVERIFY(d);
        QVERIFY(!d->ExportPath->isEnabled());
        // Only the folder part counts when all records are exported; sammel.dxf itself doesn't
        // appear among the files checked below.
        d->Exportname->setText(folder + QStringLiteral("/sammel.dxf"));
        d->LayerListe->findItems(QStringLiteral("Option"), Qt::MatchExactly).front()->setCheckState(Qt::Unchecked);
        // Set before the click and checked after the trigger, so a dialog that never opened, or
        // one whose checks failed, can't pass unnoticed.
        answered = true;
        d->OkBtn->click();
    });
    v.dxBarDxfExportall->trigger();
    QVERIFY(answered);
    // One file per record with a drawing, named by its index value, only in the chosen folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("A.dxf"), QStringLiteral("C.dxf")}));
    // QDir name filters ignore case by default, so "*.dxf" also matches the two source files in
    // capitals, and an export landing here by mistake would be listed with them.
    QCOMPARE(QDir(r.dir.path()).entryList({QStringLiteral("*.dxf")}, QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("A.DXF"), QStringLiteral("C.DXF")}));
    // The unticked layer is left out of A; C's layers, new to the choice, are all written.
    zk::drawing::Document a, c, shownC;
    QVERIFY(zk::drawing::readDxfFile(folder + QStringLiteral("/A.dxf"), a));
    QCOMPARE(entitiesOnLayer(a, QStringLiteral("ROT")), std::size_t(1));
    QCOMPARE(entitiesOnLayer(a, QStringLiteral("Option")), std::size_t(0));
    QVERIFY(zk::drawing::readDxfFile(folder + QStringLiteral("/C.dxf"), c));
    QVERIFY(zk::drawing::readDxfFile(r.dir.filePath(QStringLiteral("C.DXF")), shownC));
    // The source file is read by the same reader, so equal counts mean that no entity of C was
    // dropped, without fixing a number for the fixture.
    QCOMPARE(c.liveEntityCount(c.modelSpace()), shownC.liveEntityCount(shownC.modelSpace()));
    // The viewer shows the last drawing exported, whole.
    QVERIFY(v.DwgFile.endsWith(QLatin1String("C.DXF")));
    // Compares all blocks' live entities with the source, so a viewer left holding a drawing with
    // layers filtered out would fail here.
    QCOMPARE(v.DwgInfo->document()->liveEntityCount(), shownC.liveEntityCount());
    QCOMPARE(r.records.at, 2);
    v.close();
}

// Creates the application object the widgets need and runs the slots. The class with Q_OBJECT is
// defined in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestCadViewer)
#include "tst_cadviewer.moc"
