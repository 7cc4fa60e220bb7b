// "Zeichnung Importieren" on a mask window: the window opens on the record's
// base path and the drawing template of the mask's extension, a record being
// inserted is numbered first and takes attribute values, and the record's
// files are shown anew after OK.

#include "cad/cadcommands/MaskImport.h"
#include "cad/cadimport/ImportDlg.h"
#include "core/macros/Counter.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace zk::test;
using zk::cadcommands::ImportOptions;
using zk::cadcommands::importDrawing;
using zk::cadimport::TfrmCadImport;

namespace {

// The path is built from the source directory compiled into the test, so the fixtures are found
// whatever the working directory is.
QString fixture(const QString &name)
{
    return QStringLiteral(ZALKOR_SOURCE_DIR "/tests/platform/drawing/fixtures/") + name;
}

// One layer KONTUR, red.
const QByteArray kTemplate = "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n"
                             "  0\nLAYER\n  2\nKONTUR\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n"
                             "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n";

// Copies the item texts in row order, so a check can ask for the first entry or search without
// regard to case.
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The mask "Teile" over, numbered from a counter at 7, its
// drawings ".DWG" with a template.
struct Scene
{
    // Each early return leaves mask null, which makes ok() false. A test must therefore check ok()
    // before it uses mask or data(). The ini files, the counter and the template are written
    // before openMask, so they are already in place when the window opens.
    explicit Scene(const QString &engine) : db(engine)
    {
        c = db.connect();
        if (!c || !createParts(*c, 2))
            return;
        // The trailing slash matters: the tests append the record's index directly, giving for
        // example ".../cad/A-2".
        cadFolder = folders.dir.path() + QStringLiteral("/cad/");
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\nDATEIZAEHLER=zaehler.ini\n"
                                 "Felder=Artikelnummer\n")
                      .arg(cadFolder));
        // The last number given out is 7, so the next record numbered gets 8.
        writeText(folders.databaseFolder + QStringLiteral("zaehler.ini"), QStringLiteral("[CADNUMMER]\nNUMMER=7\n"));
        templateFile = folders.dir.path() + QStringLiteral("/vorlage.dxf");
        writeFile(templateFile, kTemplate);
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        // There is one extension and one program entry, so the template set below is the one for
        // ".DWG".
        host->values.extensions = {QStringLiteral(".DWG")};
        PExtList entry;
        entry.PrgTemplate = templateFile;
        host->values.extPrograms = {entry};
        mask = openMask(*host, writePartsMask(folders.maskFolder));
        if (!mask)
            return;
        // The last of the two records is the one ok() expects, "A-2".
        mask->nxCachedDataSet()->last();
        mask->refreshRecordState();
    }
    // The window is closed in the destructor body, while the host, the connection and the folders
    // it was opened with still exist.
    ~Scene() { closeMask(mask); }

    bool ok() const { return mask && mask->recordFiles().IndexDatei == QLatin1String("A-2"); }
    zk::masks::MaskDataSet &data() const { return *mask->nxCachedDataSet(); }

    // Members are destroyed from the bottom up: the host goes before the connection it points to,
    // and the connection before its database. Keep this order when adding members.
    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    QPointer<TfrmMaske> mask;
    QString cadFolder;
    QString templateFile;
};

} // namespace

// Each test function has a _data slot of the same name that supplies its rows, with at least one
// row for each database engine.
class TestMaskImport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, so cache files go to the temporary folder and not
    // to the user's own cache.
    void init() { qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8()); }
    void browsedRecordGetsDrawing_data()
    {
        QTest::addColumn<QString>("engine");
        engineRows([](const QString &e) { QTest::newRow(qPrintable(e)) << e; });
    }
    void browsedRecordGetsDrawing();
    void insertedRecordNumberedFirst_data() { browsedRecordGetsDrawing_data(); }
    void insertedRecordNumberedFirst();
    void nothingImported_data();
    void nothingImported();

private:
    QTemporaryDir m_cache;
};

// Imports into an existing record that is only being browsed: the file is copied under the
// record's index and the record itself stays out of edit mode.
void TestMaskImport::browsedRecordGetsDrawing()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    QSignalSpy refreshed(s.mask.data(), &TfrmMaske::recordChanged);
    QStringList viewed;
    ImportOptions options;
    options.openViewer = [&viewed](const QString &file) { viewed << file; };
    // The callback plays the user, and its return value tells importDrawing whether the window was
    // accepted.
    options.run = [&](TfrmCadImport &dialog) {
        dialog.show();
        // the record's base path, and the layers of the template of the mask's extension
        [&] {
            // A failing QCOMPARE or QVERIFY executes a plain return, which does not compile in a
            // callback returning bool. The checks therefore sit in a lambda of their own without a
            // result. A failure leaves only that lambda, and the rest of the script still runs.
            QCOMPARE(dialog.ExportFile->toolTip(), s.cadFolder + QStringLiteral("A-2"));
            QVERIFY(!dialog.ExportFile->isReadOnly());
            QCOMPARE(texts(dialog.VorlageLayer).first(), QStringLiteral("KONTUR"));
        }();
        dialog.chooseFile(fixture(QStringLiteral("sample_2000.dxf")));
        dialog.OKClick();
        return dialog.result() == QDialog::Accepted;
    };
    QVERIFY(importDrawing(*s.mask, options));
    // The suffix comes from the chosen file, not from the mask's ".DWG": sample_2000.dxf becomes
    // A-2.dxf.
    const QString target = s.cadFolder + QStringLiteral("A-2.dxf");
    QCOMPARE(readFile(target), readFile(fixture(QStringLiteral("sample_2000.dxf"))));
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Datei \"%1\" wurde erfolgreich kopiert.").arg(target)});
    // Exactly one signal shows that the window was refreshed once after the import.
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(s.data().state(), zk::masks::DataState::Browse);
    QCOMPARE(s.mask->recordFiles().IndexDatei, QStringLiteral("A-2"));
}

void TestMaskImport::insertedRecordNumberedFirst()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    s.mask->datasetAction(MaskChild::DatasetAction::Insert);
    QCOMPARE(s.data().state(), zk::masks::DataState::Insert);
    ImportOptions options;
    options.run = [&](TfrmCadImport &dialog) {
        dialog.show();
        [&] {
            // numbered before the window opened: the base path is the new number
            QCOMPARE(dialog.ExportFile->toolTip(), s.cadFolder + QStringLiteral("8"));
            QVERIFY(dialog.ExportFile->isReadOnly());
            // the numbered field has its value now; PostgreSQL gives the names folded
            QVERIFY(texts(dialog.FelderList).contains(QStringLiteral("Benennung"), Qt::CaseInsensitive));
            QVERIFY(!texts(dialog.FelderList).contains(QStringLiteral("Artikelnummer"), Qt::CaseInsensitive));
        }();
        dialog.chooseFile(fixture(QStringLiteral("2000_entities-2d.dwg")));
        // Pairs a field with a drawing attribute by hand, in the form field=attribute. After OK
        // the field is expected to hold "4".
        dialog.ImportList->addItem(QStringLiteral("Benennung=ATTR2"));
        dialog.OKClick();
        return dialog.result() == QDialog::Accepted;
    };
    QVERIFY(importDrawing(*s.mask, options));
    QCOMPARE(readFile(s.cadFolder + QStringLiteral("8.dwg")), readFile(fixture(QStringLiteral("2000_entities-2d.dwg"))));
    QCOMPARE(s.data().text(QStringLiteral("Artikelnummer")), QStringLiteral("8"));
    QCOMPARE(s.data().text(QStringLiteral("Benennung")), QStringLiteral("4"));
    // the post keeps the number drawn for the drawing
    s.mask->datasetAction(MaskChild::DatasetAction::Post);
    QCOMPARE(s.data().state(), zk::masks::DataState::Browse);
    // The counter went from 7 to 8 when the import began. A 9 here would mean that posting had
    // drawn a second number and parted the record from its file 8.dwg.
    QCOMPARE(ReadCounter(s.folders.databaseFolder + QStringLiteral("zaehler.ini"))->number, 8);
    // Asks the database itself, not the data set, whether the record was stored. The names are
    // quoted by the dialect because the engines treat unquoted case differently.
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT COUNT(*) FROM ") + s.c->dialect().quoteName(QStringLiteral("Teile"))
                               + QStringLiteral(" WHERE ") + s.c->dialect().quoteName(QStringLiteral("Artikelnummer"))
                               + QStringLiteral(" = ?"),
                     {QStringLiteral("8")})
                 .toInt(),
             1);
}

// An empty index leaves the record as it is, and an empty message means that no message box may
// appear.
void TestMaskImport::nothingImported_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("message");
    engineRows([](const QString &e) {
        QTest::addRow("%s: cancelled", qPrintable(e)) << e << QString() << true << QString();
        QTest::addRow("%s: index names another folder", qPrintable(e))
            << e << QStringLiteral("../A-2") << false
            << QStringLiteral("Der Dateiname \"../A-2\" des Datensatzes ist ungültig.");
    });
}

// Covers both ways an import ends without a file: the user cancels, or the index is refused before
// the window opens.
void TestMaskImport::nothingImported()
{
    QFETCH(QString, engine);
    QFETCH(QString, index);
    QFETCH(bool, cancel);
    QFETCH(QString, message);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // The new index is set in edit mode and not posted, so importDrawing meets it as a pending
    // value.
    if (!index.isEmpty()) {
        s.mask->datasetAction(MaskChild::DatasetAction::Edit);
        QVERIFY(s.data().setText(QStringLiteral("Artikelnummer"), index));
    }
    ScriptedDialogs dialogs;
    QSignalSpy refreshed(s.mask.data(), &TfrmMaske::recordChanged);
    int shown = 0;
    ImportOptions options;
    options.run = [&](TfrmCadImport &dialog) {
        ++shown;
        dialog.show();
        dialog.chooseFile(fixture(QStringLiteral("sample_2000.dxf")));
        dialog.reject();
        // In the row with the bad index this would report acceptance, so an import that wrongly
        // got this far would not be hidden by a cancel.
        return !cancel;
    };
    QVERIFY(!importDrawing(*s.mask, options));
    QCOMPARE(shown, cancel ? 1 : 0);
    QCOMPARE(dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(refreshed.count(), 0);
    // entryList is also empty for a folder that does not exist, so this holds whether or not the
    // folder was created.
    QVERIFY(QDir(s.cadFolder).entryList(QDir::Files).isEmpty());
    // From ".../cad/", the index "../A-2" leads one folder up, so this is where a stray copy would
    // land.
    QVERIFY(!QFileInfo::exists(s.folders.dir.path() + QStringLiteral("/A-2.dxf")));
}

QTEST_MAIN(TestMaskImport)
#include "tst_maskimport.moc"
