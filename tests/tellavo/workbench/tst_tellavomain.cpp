/*
 * Drives the main window through Qt Test: each test builds its own window, feeds it a picture or a
 * file path, triggers actions or click handlers, and compares the resulting picture, window
 * fields, message texts and files on disk. Modal dialogs never wait for a user, because answers
 * for message boxes and for file dialogs are queued before the call that asks for them. Their
 * order in the queue must therefore match the order in which the window asks. The windows share
 * one settings folder, while the pictures and drawings that tests write go into temporary folders
 * of their own.
 */
#include "tellavo/dialogs/FilePrompt.h"
#include "tellavo/dialogs/SimultForm.h"
#include "tellavo/workbench/TMain.h"

#include "platform/drawing/Document.h"
#include "platform/drawing/DxfReader.h"
#include "platform/picture/PictureFile.h"
#include "platform/pictureview/PictureView.h"
#include "tests/support/sanetestbackend.h"
#include "tests/support/scripteddialogs.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QToolButton>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>


using namespace zk::tellavo;
using zk::test::ScriptedDialogs;
using zk::ui::Button;

namespace {

// Answers the file dialogs in order, and remembers what they asked.
class FileAnswers
{
public:
    // Installs the handler and keeps the one it replaces. The lambda captures this, so the object
    // must stay where it was built for as long as the handler is installed. Members are
    // initialised in declaration order, so requests and m_paths already exist when the handler
    // goes live.
    explicit FileAnswers(QStringList paths)
        : m_paths(std::move(paths)),
          m_previous(setFilePrompt([this](QWidget *, const FileRequest &request) {
              requests << request;
              // An exhausted list answers with an empty path, which is what a cancelled dialog
              // returns, so an unexpected extra question still ends without blocking; requests
              // reveals it.
              return m_paths.isEmpty() ? QString() : m_paths.takeFirst();
          }))
    {
    }
    // Puts the earlier handler back, so nested instances have to be destroyed in reverse order of
    // creation. Tests use inner blocks to limit how long one set of answers applies.
    ~FileAnswers() { setFilePrompt(m_previous); }
    QList<FileRequest> requests;

private:
    QStringList m_paths;
    FilePrompt m_previous;
};

QImage solid(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file, so callers compare
    // against expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writePicture(const QTemporaryDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.filePath(name);
    QString error;
    // A failed save only logs a warning and the path is still returned; the calling test then
    // fails at its first check on the picture.
    if (!zk::picture::savePicture(image, path, &error))
        qWarning() << error;
    return path;
}

// The compression tag (259) of the first page of a little-endian TIFF file.
int tiffCompression(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    // The header is eight bytes long: the byte order mark "II", a version number, and at offset 4
    // the position of the first directory.
    if (bytes.size() < 8 || bytes.left(2) != "II")
        return -1;
    const quint32 ifd = qFromLittleEndian<quint32>(bytes.constData() + 4);
    const quint16 count = qFromLittleEndian<quint16>(bytes.constData() + ifd);
    for (int i = 0; i < count; ++i) {
        // A directory is a two-byte entry count followed by entries of 12 bytes. Entry 2, for
        // example, starts at ifd + 2 + 24.
        const char *entry = bytes.constData() + ifd + 2 + 12 * i;
        // An entry holds the tag at 0, the type at 2, the value count at 4 and the value at 8.
        // Compression is a 16-bit value stored at the start of its four-byte field, so reading two
        // bytes is enough.
        if (qFromLittleEndian<quint16>(entry) == 259)
            return qFromLittleEndian<quint16>(entry + 8);
    }
    // Reached when no entry carries the tag; -1 matches no compression code the tests expect.
    return -1;
}

} // namespace

class TestTellavoMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void generateHoles();
    void generationRefusesAndCancels();
    void dirtyCheckBeforeOpen();
    void closeWithUnsavedPicture();
    void commandLine();
    void multiPageFile();
    void pdfPages();
    void undoAndRotations();
    void gammaPrompt();
    void quickSelectZoom();
    void tiffCompressionByKind_data();
    void tiffCompressionByKind();
    void scanSinglePage();
    void scanTwoPagesIntoTiff();

private:
    // Lives as long as the test object, so files a window leaves in the settings folder are still
    // there for later tests.
    QTemporaryDir m_home;
    QTemporaryDir m_sane;
    QString folder() const { return m_home.filePath(QStringLiteral("Tellavo")); }
};

void TestTellavoMain::initTestCase()
{
    // Runs before all other tests. If the scanner test backend cannot be set up, Qt Test skips the
    // rest instead of letting the scan tests fail one by one.
    QVERIFY(zk::test::useSaneTestBackend(m_sane.path()));
}

void TestTellavoMain::generateHoles()
{
    QTemporaryDir dir;
    const QString picturePath = writePicture(dir, QStringLiteral("logo.png"), solid(40, 40, qRgb(0, 0, 0)));
    TMain window({picturePath}, folder());
    window.show();
    QCOMPARE(window.picture().size(), QSize(40, 40));
    QVERIFY(window.action(QStringLiteral("CreateHoles"))->isEnabled());

    ScriptedDialogs dialogs;
    const QString dxf = dir.filePath(QStringLiteral("logo.dxf"));
    {
        FileAnswers answers({dxf});
        window.CreateHolesClick();
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests[0].caption, QStringLiteral("DXF Datei speichern unter..."));
        // The suggested name is the picture's own path with the extension replaced: logo.png in
        // the temporary folder becomes logo.dxf beside it.
        QCOMPARE(answers.requests[0].name, dxf);
    }
    // Rows at y 1, 7, ..., 37 and blocks at x 1, 7, ..., 37 of a black
    // picture: 7 x 7 holes; the last row and column of blocks reach 3
    // pixels into the picture, dark enough for a hole.
    QCOMPARE(dialogs.texts(),
             QStringList{QStringLiteral("Insgesammt wurden 49 Löcher ermittelt.\nDatei %1 wurde erstellt.").arg(dxf)});
    zk::drawing::Document document;
    QVERIFY(zk::drawing::readDxfFile(dxf, document).ok);
    // Reading the file back checks the drawing independently of the message: one entity for each
    // of the 49 holes.
    QCOMPARE(document.liveEntityCount(), std::size_t(49));
    QCOMPARE(window.Yref, 40);

    QVERIFY(window.SimultForm);
    QVERIFY(window.SimultForm->isVisible());
    QCOMPARE(window.SimultForm->windowTitle(), QStringLiteral("49 Löcher"));
    QCOMPARE(window.SimultForm->picture().size(), QSize(40, 40));
    // The first hole's ellipse: X1 = 1, Y1 = 7, size 5.
    QCOMPARE(window.SimultForm->picture().pixel(3, 9), qRgb(0, 0, 0));
    // Kept to show later that a second run reuses this window instead of creating another.
    TSimultForm *first = window.SimultForm;

    // Again onto the same name: asked first; No keeps the file.
    QFile::remove(dxf);
    QFile marker(dxf);
    QVERIFY(marker.open(QIODevice::WriteOnly));
    // Three bytes stand in for the old drawing, so a size of 3 after the refusal proves the file
    // was not touched.
    marker.write("old");
    marker.close();
    dialogs.clear();
    dialogs.answer(Button::No);
    {
        FileAnswers answers({dxf});
        window.CreateHolesClick();
    }
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Datei %1\nüberschreiben?").arg(dxf)});
    QCOMPARE(QFileInfo(dxf).size(), 3);

    // A name with another extension lands on the existing drawing, asked
    // first, and the same simulation window shows the new run, without
    // simulation pixels when the button is up.
    dialogs.clear();
    dialogs.answer(Button::Yes);
    window.action(QStringLiteral("Simulation"))->setChecked(false);
    // An all-white picture has no dark block, so the second run must report 0 holes and still
    // write a drawing.
    window.setPicture(solid(40, 40, qRgb(255, 255, 255)));
    {
        FileAnswers answers({dir.filePath(QStringLiteral("logo.png"))});
        window.CreateHolesClick();
    }
    QCOMPARE(dialogs.texts(),
             (QStringList{QStringLiteral("Datei %1\nüberschreiben?").arg(dxf),
                          QStringLiteral("Insgesammt wurden 0 Löcher ermittelt.\nDatei %1 wurde erstellt.").arg(dxf)}));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("logo.Dxf"))));
    QCOMPARE(window.SimultForm, first);
    // The end marker, with its CRLF line ends, shows that the three marker bytes were replaced by
    // a complete drawing even without holes.
    QVERIFY(readAll(dxf).endsWith("ENDSEC\r\n  0\r\nEOF\r\n"));
}

void TestTellavoMain::generationRefusesAndCancels()
{
    QTemporaryDir dir;
    TMain window({}, folder());
    window.show();
    window.setPicture(solid(30, 30, qRgb(0, 0, 0)));
    ScriptedDialogs dialogs;
    // Cancel in the file dialog: nothing written, nothing said.
    {
        FileAnswers answers({QString()});
        window.CreateHolesClick();
        QCOMPARE(answers.requests.size(), 1);
    }
    QVERIFY(dialogs.calls().isEmpty());
    QVERIFY(QDir(dir.path()).isEmpty());
    // A folder that cannot be written: the message names the file.
    {
        // The parent folders do not exist, so creating the file fails whatever rights the account
        // running the test has.
        FileAnswers answers({dir.filePath(QStringLiteral("no/such/x.dxf"))});
        window.CreateHolesClick();
    }
    QCOMPARE(dialogs.calls().size(), 1);
    QVERIFY(dialogs.calls()[0].text.contains(QStringLiteral("x.dxf")));
    // Neither the cancelled nor the failed run may open the simulation window; it appears only
    // after a drawing was written.
    QVERIFY(!window.SimultForm);
}

void TestTellavoMain::dirtyCheckBeforeOpen()
{
    QTemporaryDir dir;
    TMain window({}, folder());
    window.show();
    window.setPicture(solid(20, 20, qRgb(10, 20, 30)));
    window.action(QStringLiteral("NegativeMenu"))->trigger();
    QVERIFY(window.FDirty);
    ScriptedDialogs dialogs;
    dialogs.answer(Button::Cancel);
    // One path is enough for both attempts: the cancelled one must not reach the file dialog, so
    // the answer is still queued for the second.
    FileAnswers answers({writePicture(dir, QStringLiteral("other.png"), solid(5, 5, qRgb(1, 2, 3)))});
    window.OpenMenuClick();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Bild noch nicht gespeichert. Jetzt speichern?")});
    // The question about unsaved changes comes before the file dialog, so Cancel leaves no request
    // behind.
    QVERIFY(answers.requests.isEmpty());
    QCOMPARE(window.picture().size(), QSize(20, 20));
    // No: the other picture is opened and the status shows it.
    dialogs.answer(Button::No);
    window.OpenMenuClick();
    QCOMPARE(window.picture().size(), QSize(5, 5));
    QVERIFY(!window.FDirty);
    QCOMPARE(window.dxBarStatusFile->text(), QStringLiteral("Dateiname %1").arg(dir.filePath(QStringLiteral("other.png"))));
    QVERIFY(window.dxBarStatusDate->text().startsWith(QStringLiteral("Erstellt am ")));
    QCOMPARE(window.dxBarImageSize->text(), QStringLiteral("Größe (5 x 5)"));
}

void TestTellavoMain::closeWithUnsavedPicture()
{
    // The folder is shared between tests, so an old file is removed first; otherwise the check
    // below could pass without this window having written anything.
    QFile::remove(QDir(folder()).filePath(QStringLiteral("Menu.ini")));
    TMain window({}, folder());
    window.show();
    window.setPicture(solid(20, 20, qRgb(10, 20, 30)));
    window.action(QStringLiteral("FlipHorizontal"))->trigger();
    ScriptedDialogs dialogs;
    dialogs.answer(Button::Cancel);
    // Cancel makes the window ignore the close event, and close() then returns false. The change
    // stays unsaved, so the second attempt has to ask again, which gives two texts in total.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    dialogs.answer(Button::No);
    QVERIFY(window.close());
    QCOMPARE(dialogs.texts().size(), 2);
    // The bar layout goes to Tellavo's own folder.
    QVERIFY(QFile::exists(window.menuIniFile()));
    QVERIFY(window.menuIniFile().startsWith(folder()));
    QVERIFY(readAll(window.menuIniFile()).contains("ZoomBar"));
}

void TestTellavoMain::commandLine()
{
    ScriptedDialogs dialogs;
    {
        // The argument carries its own quotation marks, which must be stripped from the stored
        // name. A missing file leaves the picture empty but keeps the name, and no message is
        // shown.
        TMain window({QStringLiteral("\"/no/such/picture.png\"")}, folder());
        window.show();
        QVERIFY(window.picture().isNull());
        QCOMPARE(window.FFileName, QStringLiteral("/no/such/picture.png"));
        QVERIFY(window.action(QStringLiteral("SaveMenu"))->isEnabled());
        QVERIFY(!window.action(QStringLiteral("CreateHoles"))->isEnabled());
    }
    {
        // The extension alone, stored in upper case, switches these actions off; the file does not
        // have to exist.
        TMain window({QStringLiteral("/no/such/drawing.wmf")}, folder());
        window.show();
        QCOMPARE(window.DiaExt, QStringLiteral(".WMF"));
        for (const char *name : {"SaveMenu", "PrintMenu", "NegativeMenu", "ResizeMenu", "Einstellung"})
            QVERIFY2(!window.action(QString::fromLatin1(name))->isEnabled(), name);
        // Opening another picture later does not change that.
        window.setPicture(solid(8, 8, qRgb(0, 0, 0)));
        QVERIFY(!window.action(QStringLiteral("SaveMenu"))->isEnabled());
        QVERIFY(window.action(QStringLiteral("CreateHoles"))->isEnabled());
    }
    QVERIFY(dialogs.calls().isEmpty());
}

void TestTellavoMain::multiPageFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.tif"));
    {
        zk::picture::MultiPageTiffWriter writer(path);
        // Each page has its own width, 10, 11 and 12 pixels, so the width tells which page is
        // shown.
        for (int page = 0; page < 3; ++page)
            QVERIFY(writer.append(solid(10 + page, 10, qRgb(page * 50, 0, 0))));
        QVERIFY(writer.commit());
    }
    TMain window({}, folder());
    window.show();
    ScriptedDialogs dialogs;
    // After No, FMultiPageFileName keeps the path and the page field still covers all three pages.
    dialogs.answer(Button::No);
    window.LoadFile(path);
    QCOMPARE(dialogs.texts(),
             QStringList{QStringLiteral("Die Datei enthält 3 Bilder.\nSollen alle Bilder in den Speicher geladen werden?\n")});
    QCOMPARE(window.dxPageUpDown->minimum(), 1);
    QCOMPARE(window.dxPageUpDown->maximum(), 3);
    QCOMPARE(window.FMultiPageFileName, path);
    window.dxPageUpDown->setValue(3);
    QCOMPARE(window.picture().width(), 12);

    // Yes: all pages in memory, the page field switches between them.
    dialogs.answer(Button::Yes);
    window.LoadFile(path);
    QCOMPARE(window.frameCount(), 3);
    window.dxPageUpDown->setValue(2);
    QCOMPARE(window.picture().width(), 11);
}

void TestTellavoMain::pdfPages()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.pdf"));
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dpi one painter unit is one point. The inner block ends the painter before the
        // writer, which finishes the PDF before it is loaded.
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.fillRect(QRect(100, 100, 200, 200), Qt::black);
        writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Seite 2"));
    }
    TMain window({}, folder());
    ScriptedDialogs dialogs;
    dialogs.answer(Button::No);
    window.LoadFile(path);
    QCOMPARE(window.dxPageUpDown->maximum(), 2);
    QCOMPARE(window.FMultiPageFileName, path);
    // A4 at 150 dpi, the square black.
    QVERIFY(qAbs(window.picture().width() - 1240) <= 2);
    // Pixel 400 lies 400 x 72 / 150 = 192 points from the edge, well inside the 200-point square
    // that starts near 100, even with a small page margin added. On page 2 the same spot is below
    // the text and stays white.
    QCOMPARE(window.picture().pixel(400, 400), qRgb(0, 0, 0));
    window.dxPageUpDown->setValue(2);
    QCOMPARE(window.picture().pixel(400, 400), qRgb(255, 255, 255));
}

void TestTellavoMain::undoAndRotations()
{
    TMain window({}, folder());
    window.show();
    window.setPicture(solid(30, 20, qRgb(0, 0, 0)));
    QAction *undo = window.action(QStringLiteral("UndoMenu"));
    QVERIFY(!undo->isEnabled());
    window.action(QStringLiteral("NegativeMenu"))->trigger();
    QCOMPARE(window.picture().pixel(0, 0), qRgb(255, 255, 255));
    QVERIFY(undo->isEnabled());
    // The fixed rotations leave the undo copy as it was.
    window.action(QStringLiteral("Rotate90"))->trigger();
    QCOMPARE(window.picture().size(), QSize(20, 30));
    QVERIFY(undo->isEnabled());
    undo->trigger();
    // One undo takes back both the rotation and the negative, because the copy dates from before
    // the negative: 30 x 20 and black again.
    QCOMPARE(window.picture().size(), QSize(30, 20));
    QCOMPARE(window.picture().pixel(0, 0), qRgb(0, 0, 0));
    QVERIFY(!undo->isEnabled());
    window.action(QStringLiteral("Rotate180"))->trigger();
    // With no undo copy present a fixed rotation does not create one, yet the picture counts as
    // changed.
    QVERIFY(!undo->isEnabled());
    QVERIFY(window.FDirty);
}

void TestTellavoMain::gammaPrompt()
{
    TMain window({}, folder());
    window.show();
    window.setPicture(solid(4, 4, qRgb(64, 64, 64)));
    ScriptedDialogs dialogs;
    // The prompt expects a decimal comma. A value with a point is refused and leaves both the
    // picture and the dirty flag alone.
    dialogs.answerInput(QStringLiteral("1.5"));
    window.GammaClick();
    QCOMPARE(window.picture().pixel(0, 0), qRgb(64, 64, 64));
    QVERIFY(!window.FDirty);
    dialogs.answerInput(QStringLiteral("1,5"));
    window.GammaClick();
    // 255 x (64 / 255) ^ (1 / 1.5) = 101.4
    QCOMPARE(window.picture().pixel(0, 0), qRgb(101, 101, 101));
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("Gamma"));
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("Gammawert (0,1 - 7,0)"));
    QCOMPARE(dialogs.calls()[0].defaultText, QStringLiteral("1,0"));
}

void TestTellavoMain::quickSelectZoom()
{
    TMain window({}, folder());
    window.resize(900, 700);
    window.show();
    window.setPicture(solid(500, 400, qRgb(0, 0, 0)));
    window.Image1->setZoom(1.0);
    QVERIFY(window.action(QStringLiteral("QickSelectMenu"))->isChecked());
    // Ten pixels in a window of 900 x 700 would call for a far larger zoom, so this selection is
    // small enough to hit the limit.
    window.Image1->setSelection(QRect(100, 100, 10, 10));
    // Capped at 1000 %, not 5000 %.
    QCOMPARE(window.Image1->zoom(), 10.0);
    QCOMPARE(window.dxBarZoomFaktor->value(), 1000);
    // The selection is used up by the zoom, and its 10 x 10 pixels end up on the clipboard.
    QVERIFY(window.Image1->selection().isEmpty());
    QCOMPARE(QApplication::clipboard()->image().size(), QSize(10, 10));
}

void TestTellavoMain::tiffCompressionByKind_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("compression");
    QImage mono(16, 16, QImage::Format_Mono);
    mono.fill(1);
    // Converting to an indexed format gives an 8-bit picture with a colour table, which is saved
    // differently from the same colour in 32 bits.
    QImage indexed = solid(16, 16, qRgb(10, 200, 30)).convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("black and white: CCITT Group 4") << mono << 4;
    QTest::newRow("true colour: JPEG") << solid(16, 16, qRgb(10, 200, 30)) << 7;
    QTest::newRow("256 colours: PackBits") << indexed << 32773;
}

void TestTellavoMain::tiffCompressionByKind()
{
    QFETCH(QImage, image);
    QFETCH(int, compression);
    QTemporaryDir dir;
    TMain window({}, folder());
    window.setPicture(image);
    // With the name already set, saving needs no file dialog, and the extension selects TIFF.
    window.FFileName = dir.filePath(QStringLiteral("out.tif"));
    window.SaveMenuClick();
    QCOMPARE(tiffCompression(window.FFileName), compression);
    // The tag alone does not prove that the pixel data can be decoded, so the file is also loaded.
    QVERIFY(!zk::picture::loadPicture(window.FFileName).image.isNull());
}

void TestTellavoMain::scanSinglePage()
{
    TMain window({}, folder());
    window.show();
    // A name left from an earlier picture must be cleared by the scan, or saving would write the
    // scanned page over that file.
    window.FFileName = QStringLiteral("/tmp/old.png");
    ScriptedDialogs dialogs;
    dialogs.answer(Button::No);
    window.ScanMenuClick();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Weitere Seiten einscannen?")});
    QVERIFY(!window.picture().isNull());
    QVERIFY(window.FDirty);
    QVERIFY(window.FFileName.isEmpty());
}

void TestTellavoMain::scanTwoPagesIntoTiff()
{
    QTemporaryDir dir;
    const QString tiff = dir.filePath(QStringLiteral("scan.tiff"));
    TMain window({}, folder());
    window.show();
    ScriptedDialogs dialogs;
    // The first Yes asks for another page, as the single-page test shows that question comes
    // first. The last No declines loading all pages into memory, asked when the finished file is
    // opened.
    dialogs.answer(Button::Yes).answer(Button::Yes).answer(Button::No).answer(Button::No);
    FileAnswers answers({tiff});
    window.ScanMenuClick();
    QCOMPARE(answers.requests.size(), 1);
    QCOMPARE(answers.requests[0].caption, QStringLiteral("Speichern unter..."));
    QVERIFY(dialogs.texts().last().startsWith(QStringLiteral("Die Datei enthält 2 Bilder.")));
    QCOMPARE(zk::picture::loadPicture(tiff).pageCount, 2);
    QCOMPARE(window.FFileName, tiff);
    QCOMPARE(window.dxPageUpDown->maximum(), 2);
    // Unlike a single scanned page, the two pages are already on disk, so nothing is left to save.
    QVERIFY(!window.FDirty);
}

// Supplies main() with the application object that widgets and the clipboard need. The test class
// is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestTellavoMain)
#include "tst_tellavomain.moc"
