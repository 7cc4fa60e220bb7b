// The "Zeichnung Importieren" window on real drawings: what reaches the
// record's file and fields, and when nothing does.
#include <cad/cadimport/ImportDlg.h>
#include <platform/drawing/DxfReader.h>
#include <platform/fs/FileLock.h>
#include <platform/ini/IniFile.h>

#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::cadimport;
using zk::test::ScriptedDialogs;
using zk::ui::Button;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(ZALKOR_SOURCE_DIR "/tests/platform/drawing/fixtures/") + name;
}

// The template: KONTUR red and continuous, BEMASSUNG green and dashed.
const QByteArray kTemplate = "  0\nSECTION\n  2\nTABLES\n"
                             "  0\nTABLE\n  2\nLTYPE\n"
                             "  0\nLTYPE\n  2\nDASHED\n 70\n0\n  3\n__ __\n 72\n65\n 73\n2\n 40\n0.75\n 49\n0.5\n 49\n-0.25\n"
                             "  0\nENDTAB\n"
                             "  0\nTABLE\n  2\nLAYER\n"
                             "  0\nLAYER\n  2\nKONTUR\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n"
                             "  0\nLAYER\n  2\nBEMASSUNG\n 70\n0\n 62\n3\n  6\nDASHED\n"
                             "  0\nENDTAB\n  0\nENDSEC\n"
                             "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n";

// Stands in for the database record behind the window. Tests set its state through the public
// members and read back what the window wrote.
class FakeRecord final : public ImportRecord
{
public:
    // One field is filled and two are empty, so only the empty ones may be offered. QMap sorts by
    // key, which is why emptyFields() gives BENENNUNG before ZEICHNUNG.
    QMap<QString, QString> fields{{"NUMMER", "4711"}, {"BENENNUNG", ""}, {"ZEICHNUNG", ""}};
    bool inserting = false;
    bool editing = false;
    QStringList emptyFields() const override
    {
        QStringList out;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (it.value().isEmpty())
                out << it.key();
        return out;
    }
    bool isInserting() const override { return inserting; }
    // A record being inserted counts as being edited as well, so setting the first flag alone is
    // enough for field values to be accepted.
    bool isEditing() const override { return editing || inserting; }
    // Stores the value whatever the record's state is, so a write that the window should have held
    // back becomes visible in the map.
    void setFieldValue(const QString &field, const QString &value) override { fields[field] = value; }
};

QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Picks an entry the way a user would, by making it the current one, since the window's add
// buttons work on the current entries of two lists.
void select(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    // On failure this returns from the helper only, not from the calling test; the test is marked
    // as failed and runs on with the selection unchanged.
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->setCurrentItem(found.first());
}

} // namespace

class TestImportDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void showFillsLists();
    void dxfCopiedUnchanged_data();
    void dxfCopiedUnchanged();
    void convertChoosesRelease14();
    void layersAndAttributes();
    void nothingImported_data();
    void nothingImported();
    void profiles();

private:
    // Held by pointer so that init() can replace it: assigning a new directory deletes the
    // previous one with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeRecord m_record;
    ImportEnvironment env();
};

// Runs before each test function and again before each data row, so no row sees the target file,
// settings or field values of the one before.
void TestImportDlg::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CACHE_HOME", m_dir->filePath(QStringLiteral("cache")).toUtf8());
    zk::test::writeFile(m_dir->filePath(QStringLiteral("vorlage.dxf")), kTemplate);
    // The target's folder has to exist beforehand, because the base path given to the window
    // points into it.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("daten"))));
    m_record = FakeRecord();
}

// Called once for each window. The settings file named here is not created by init(), so a window
// starts without stored values unless an earlier window of the same test wrote some. The record is
// passed as a plain pointer and belongs to the test object.
ImportEnvironment TestImportDlg::env()
{
    ImportEnvironment e;
    e.userIni = m_dir->filePath(QStringLiteral("ZALKOR.ini"));
    e.templateFile = m_dir->filePath(QStringLiteral("vorlage.dxf"));
    // The base path carries no ending; the window attaches one, depending on the chosen file and
    // on whether it is converted.
    e.basePath = m_dir->filePath(QStringLiteral("daten/4711"));
    e.record = &m_record;
    return e;
}

void TestImportDlg::showFillsLists()
{
    m_record.inserting = true;
    TfrmCadImport dlg(env());
    // Showing comes first, because isVisible() is false for every child of a hidden window and the
    // button checks below would mean nothing.
    dlg.show();
    QCOMPARE(texts(dlg.FelderList), (QStringList{"BENENNUNG", "ZEICHNUNG"}));
    // Layer 0 is in every drawing, after the template's own.
    QCOMPARE(texts(dlg.VorlageLayer), (QStringList{"KONTUR", "BEMASSUNG", "0"}));
    // The template defines two layers only; layer 0 is added with colour 7, at the same position
    // here as in the list of names.
    QCOMPARE(dlg.LayerColor, (QStringList{"KONTUR=1", "BEMASSUNG=3", "0=7"}));
    // Only the first two line types are compared, the ones the template's layers name. KONTUR
    // yields "CONTINUOUS" although the template's line type table defines only DASHED.
    QCOMPARE(dlg.LineTyp.mid(0, 2), (QStringList{"CONTINUOUS", "DASHED"}));
    QVERIFY(dlg.ExportFile->isReadOnly());
    QVERIFY(!dlg.OKBtn->isEnabled());
    QVERIFY(!dlg.SaveBtn->isVisible());
    // The save and load buttons belong to the mapping pages, so they appear once the page is
    // changed; index 2 is the layer page.
    dlg.Pages->setCurrentIndex(2);
    QVERIFY(dlg.SaveBtn->isVisible() && dlg.LoadBtn->isVisible());
}

void TestImportDlg::dxfCopiedUnchanged_data()
{
    QTest::addColumn<bool>("editing");
    QTest::newRow("browsed") << false;
    QTest::newRow("edited") << true;
}

void TestImportDlg::dxfCopiedUnchanged()
{
    QFETCH(bool, editing);
    m_record.editing = editing;
    ScriptedDialogs dialogs;
    TfrmCadImport dlg(env());
    dlg.show();
    dlg.chooseFile(fixture(QStringLiteral("sample_2000.dxf")));
    const QString target = m_dir->filePath(QStringLiteral("daten/4711.dxf"));
    QCOMPARE(dlg.ExportFile->text(), target);
    // isVisibleTo asks whether the label itself is hidden, apart from the state of its parents. A
    // DXF source gets no version label, unlike the DWG file in the next test.
    QVERIFY(!dlg.VersionLabel->isVisibleTo(&dlg));
    QVERIFY(dlg.OKBtn->isEnabled());
    // A mapping to a field is ignored unless the record is edited; the drawing has no attributes.
    dlg.ImportList->addItem(QStringLiteral("BENENNUNG=TITEL"));
    // Both entries are put into the lists by hand, bypassing the add button, so that the field
    // assignment can be tested with a drawing that offers no attributes.
    dlg.AttribList->addItem(QStringLiteral("TITEL=Welle"));
    dlg.OKClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Compares the bytes: without conversion or layer mapping the drawing must be copied and not
    // read and written anew.
    QCOMPARE(zk::test::readFile(target), zk::test::readFile(fixture(QStringLiteral("sample_2000.dxf"))));
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().first().text, QStringLiteral("Datei \"%1\" wurde erfolgreich kopiert.").arg(target));
    // The file is copied in both rows, but the field gets "Welle" only while the record is being
    // edited; TITEL is looked up in the attribute list for its value.
    QCOMPARE(m_record.fields.value("BENENNUNG"), editing ? QStringLiteral("Welle") : QString());
    // Opened only after the import, so that it reads what the window has stored in the meantime.
    const zk::ini::IniFile ini(m_dir->filePath(QStringLiteral("ZALKOR.ini")));
    QCOMPARE(ini.readString("Import", "LastPfad"), dlg.folder());
}

void TestImportDlg::convertChoosesRelease14()
{
    TfrmCadImport dlg(env());
    dlg.show();
    dlg.chooseFile(fixture(QStringLiteral("r14_v.dwg")));
    QCOMPARE(dlg.VersionLabel->text(), QStringLiteral("AutoCAD 14"));
    QVERIFY(!dlg.Option->isEnabled());
    dlg.Dwgkonvert->click();
    QVERIFY(dlg.Option->isEnabled());
    // Ticking the box preselects the release the chosen drawing already has, so converting does
    // not change it unless the user picks another.
    QCOMPARE(dlg.Option->currentText(), QStringLiteral("AutoCAD 14"));
    // Conversion fixes the ending to ".DWG". Unticking below brings back ".dwg", the spelling of
    // the source file, so the target has to be worked out again on each click.
    QCOMPARE(dlg.ExportFile->text(), m_dir->filePath(QStringLiteral("daten/4711.DWG")));
    dlg.Dwgkonvert->click();
    QVERIFY(!dlg.Option->isEnabled());
    QCOMPARE(dlg.ExportFile->text(), m_dir->filePath(QStringLiteral("daten/4711.dwg")));
}

void TestImportDlg::layersAndAttributes()
{
    m_record.editing = true;
    ScriptedDialogs dialogs;
    TfrmCadImport dlg(env());
    dlg.show();
    dlg.chooseFile(fixture(QStringLiteral("2000_entities-2d.dwg")));
    QCOMPARE(texts(dlg.AttribList), QStringList{QStringLiteral("ATTR2=4")});
    QCOMPARE(texts(dlg.CADLayer), (QStringList{"0", "Defpoints"}));
    select(dlg.FelderList, QStringLiteral("ZEICHNUNG"));
    select(dlg.AttribList, QStringLiteral("ATTR2=4"));
    // The button becomes available once a field and an attribute are both chosen; with only one of
    // them there would be no pair to add.
    QVERIFY(dlg.AddAttrib->isEnabled());
    dlg.AddAttrib->click();
    // The entry holds the attribute's tag and not its value: "ATTR2=4" contributes "ATTR2", and
    // the 4 is looked up again when the import runs, as the field check below shows.
    QCOMPARE(texts(dlg.ImportList), QStringList{QStringLiteral("ZEICHNUNG=ATTR2")});
    select(dlg.VorlageLayer, QStringLiteral("KONTUR"));
    select(dlg.CADLayer, QStringLiteral("0"));
    // Adds "KONTUR=0", template layer first: layer 0 of the drawing is to become KONTUR.
    dlg.AddLayer->click();
    QCOMPARE(texts(dlg.ImportLayer), QStringList{QStringLiteral("KONTUR=0")});

    dlg.OKClick();
    // No DWG writer here: the layer-mapped drawing is saved as DXF beside the record's base path.
    const QString saved = m_dir->filePath(QStringLiteral("daten/4711.DXF"));
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().first().text, QStringLiteral("Datei \"%1\" wurde erstellt.").arg(saved));
    // The test does not tick the box itself. With a layer mapped, a plain copy is no longer
    // possible, and the window ends up with conversion switched on.
    QVERIFY(dlg.Dwgkonvert->isChecked());
    QCOMPARE(m_record.fields.value("ZEICHNUNG"), QStringLiteral("4"));
    zk::drawing::Document back;
    QVERIFY(zk::drawing::readDxfFile(saved, back).ok);
    // Layer 0 must be found under its new name with the template's colour 1, while Defpoints,
    // which was not mapped, keeps its name.
    const int kontur = back.findLayer(QStringLiteral("KONTUR"));
    QVERIFY(kontur >= 0);
    QCOMPARE(int(back.layers[std::size_t(kontur)].color), 1);
    QVERIFY(back.findLayer(QStringLiteral("Defpoints")) >= 0);
    // BEMASSUNG is not in the drawing and is not added.
    QVERIFY(back.findLayer(QStringLiteral("BEMASSUNG")) < 0);
}

void TestImportDlg::nothingImported_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("overwrite refused") << "exists";
    QTest::newRow("target in use") << "locked";
}

void TestImportDlg::nothingImported()
{
    QFETCH(QString, situation);
    m_record.editing = true;
    const QString target = m_dir->filePath(QStringLiteral("daten/4711.dxf"));
    // The target exists in both rows, with content that differs from the drawing, so an overwrite
    // would be noticed at the end.
    zk::test::writeFile(target, "alt");
    // Optional, so that only the "locked" row holds the lock. It lives until the end of the
    // function and thus through the whole import.
    std::optional<zk::fs::FileLock> lock;
    if (situation == QLatin1String("locked"))
        lock.emplace(target);
    ScriptedDialogs dialogs;
    // The answer is scripted only where the overwrite question is expected. A locked target is
    // reported before that question comes up, so that row sees a single message and no question.
    if (!lock)
        dialogs.answer(Button::No);
    TfrmCadImport dlg(env());
    dlg.show();
    dlg.chooseFile(fixture(QStringLiteral("sample_2000.dxf")));
    dlg.ImportList->addItem(QStringLiteral("BENENNUNG=TITEL"));
    dlg.AttribList->addItem(QStringLiteral("TITEL=Welle"));
    dlg.OKClick();
    QCOMPARE(dialogs.calls().size(), 1);
    if (lock) {
        QCOMPARE(dialogs.calls().first().text,
                 QStringLiteral("Achtung, Datei kann nicht Importiert werden! Zieldatei ist geöffnet"));
        // The window closes as accepted although nothing was imported, while a refused overwrite
        // counts as rejected. A caller cannot take the result alone as proof of an import.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    } else {
        QCOMPARE(dialogs.calls().first().text,
                 QStringLiteral("Datei %1 ist bereits vorhanden. Soll es überschrieben werden?").arg(target));
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    QCOMPARE(zk::test::readFile(target), QByteArray("alt"));
    // The mapping and the edited record would allow the field to be set, so its empty value shows
    // that fields are written only when the file has been imported.
    QCOMPARE(m_record.fields.value("BENENNUNG"), QString());
}

void TestImportDlg::profiles()
{
    // A window on r14_v.dwg at the layer page, its name question answered "stahl".
    const auto run = [this](const std::function<void(TfrmCadImport &)> &step) {
        ScriptedDialogs dialogs;
        dialogs.answerInput(QStringLiteral("stahl"));
        TfrmCadImport dlg(env());
        dlg.show();
        dlg.chooseFile(fixture(QStringLiteral("r14_v.dwg")));
        dlg.Pages->setCurrentIndex(2);
        step(dlg);
    };
    run([](TfrmCadImport &dlg) {
        dlg.ImportLayer->addItems({"KONTUR=R-DOOR-OTLN", "BEMASSUNG=R-DOOR-ANNO"});
        dlg.SaveClick();
        // The Delete key takes an entry out of the mapping.
        dlg.ImportLayer->setCurrentRow(0);
        // The entry is deleted after saving and only from this window's list. The second run still
        // loads both entries, which shows that the stored profile is not touched by it.
        QTest::keyClick(dlg.ImportLayer, Qt::Key_Delete);
        QCOMPARE(texts(dlg.ImportLayer), QStringList{QStringLiteral("BEMASSUNG=R-DOOR-ANNO")});
    });
    // Read once the first window is gone, to check the stored name "STAHL" before a new window
    // loads it with the answer "stahl".
    const zk::ini::IniFile ini(m_dir->filePath(QStringLiteral("ZALKOR.ini")));
    QCOMPARE(ini.readString("Import", "Layer-1"), QStringLiteral("STAHL"));
    // A new window on the same drawing starts with an empty mapping, so both entries must come
    // from the settings file; they return with "R-DOOR-ANNO" first and not in the order of saving.
    run([](TfrmCadImport &dlg) {
        dlg.LoadClick();
        QCOMPARE(texts(dlg.ImportLayer), (QStringList{"BEMASSUNG=R-DOOR-ANNO", "KONTUR=R-DOOR-OTLN"}));
    });
}

QTEST_MAIN(TestImportDlg)
#include "tst_importdlg.moc"
