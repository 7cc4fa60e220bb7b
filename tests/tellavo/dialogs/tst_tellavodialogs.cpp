#include "tellavo/dialogs/AboutBox.h"
#include "tellavo/dialogs/CropForm.h"
#include "tellavo/dialogs/FilePrompt.h"
#include "tellavo/dialogs/FormatConversionForm.h"
#include "tellavo/dialogs/LochDialog.h"
#include "tellavo/dialogs/PrintOptionForm.h"
#include "tellavo/dialogs/ResizeForm.h"
#include "tellavo/dialogs/SimultForm.h"
#include "tellavo/imaging/PictureEffects.h"
#include "tellavo/imaging/PictureFormats.h"
#include "tellavo/imaging/PicturePlacement.h"

#include "platform/pictureview/PictureView.h"
#include "platform/shell/Desktop.h"
#include "tests/support/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace zk::tellavo;

namespace {

// Answers the next file dialog with `path` for as long as it lives.
class FileAnswer
{
public:
    // The prompt captures this object's address, so it must not outlive the object.
    // setFilePrompt() hands back the prompt it replaces, which the destructor reinstates; nested
    // answers therefore have to end in reverse order.
    explicit FileAnswer(const QString &path)
        : m_previous(setFilePrompt([this, path](QWidget *, const FileRequest &request) {
              m_request = request;
              return path;
          }))
    {
    }
    ~FileAnswer() { setFilePrompt(m_previous); }
    const FileRequest &request() const { return m_request; }

private:
    // Keeps the last request, so a test can check the caption and folder the dialog asked with. It
    // stays at its default until a file dialog is opened.
    FileRequest m_request;
    FilePrompt m_previous;
};

// A missing file reads as empty, which lets a test poll for content that another process has yet
// to write.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QTest runs the private slots as tests; one ending in _data fills the table for the slot of the
// same name.
class TestTellavoDialogs : public QObject
{
    Q_OBJECT

private slots:
    void lochDialogControls();
    void lochDialogSaveAfterStandard();
    void lochDialogLoad();
    void resizeKeepsProportions();
    void formatDialog();
    void printOptions_data();
    void printOptions();
    void placement_data();
    void placement();
    void cropMargins();
    void colourFormats();
    void resampling();
    void deskew();
    void simulationWindow();
    void jumpToUrl();
};

void TestTellavoDialogs::lochDialogControls()
{
    TLochDialog dialog(QDir::tempPath());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Werkzeugeinstellung"));
    // The label at index i shows 200 - 10 x i: 200 at 0, 90 at 11 and 0 at 20.
    QCOMPARE(dialog.Res[0]->text(), QStringLiteral("Auflösung 200"));
    QCOMPARE(dialog.Res[11]->text(), QStringLiteral("Auflösung   90"));
    QCOMPARE(dialog.Res[20]->text(), QStringLiteral("Auflösung     0"));
    QCOMPARE(dialog.RBox[0]->count(), 111);
    // This list has one entry more than the first band's, an empty one at index 111.
    QCOMPARE(dialog.RBox[2]->count(), 112);
    QCOMPARE(dialog.RBox[20]->currentText(), QStringLiteral("5.0"));
    // The spacing is pitch x factor: 6 x 1 here, then 6 x 2 = 12 and 7 x 2 = 14 below.
    QCOMPARE(dialog.Label3->text(), QStringLiteral("Abstand von Loch zu Loch = 6 mm"));

    // Unticking a band greys its diameter box.
    dialog.Res[4]->click();
    QVERIFY(!dialog.RBox[4]->isEnabled());
    dialog.Res[4]->click();
    QVERIFY(dialog.RBox[4]->isEnabled());

    // The spacing follows the factor and also the pitch.
    dialog.Faktor->setValue(2);
    QCOMPARE(dialog.Label3->text(), QStringLiteral("Abstand von Loch zu Loch = 12 mm"));
    dialog.Pixels->setValue(7);
    QCOMPARE(dialog.Label3->text(), QStringLiteral("Abstand von Loch zu Loch = 14 mm"));

    // A pitch or factor below 1 cannot be entered.
    dialog.Pixels->setValue(0);
    dialog.Faktor->setValue(-3);
    QCOMPARE(dialog.settings().pixels, 1);
    QCOMPARE(dialog.settings().faktor, 1.0);
    // The upper end is clamped too, to the largest pitch that fits 16 bits.
    dialog.Pixels->setValue(70000);
    QCOMPARE(dialog.settings().pixels, 65535);

    // Pitch, tolerance and inversion now all differ from the standard, so the reset below has
    // something to undo.
    dialog.Tol->setValue(-40);
    dialog.cbInvert->setChecked(true);
    dialog.btnSetDefaultClick();
    const ToolSettings settings = dialog.settings();
    QCOMPARE(settings.pixels, 6);
    QCOMPARE(settings.tol, 0);
    QCOMPARE(settings.invert, false);
    QCOMPARE(settings.faktor, 1.0);
}

// Checks the saved file byte by byte: 22 records of 24 bytes make 528, with record 0 all zeros and
// records 1 to 21 for the bands. The pitch of 9 is set before the reset, so finding 6 in the file
// shows that the reset reached what is saved.
void TestTellavoDialogs::lochDialogSaveAfterStandard()
{
    QTemporaryDir dir;
    TLochDialog dialog(dir.path());
    dialog.Pixels->setValue(9);
    dialog.btnSetDefaultClick();
    dialog.RBox[7]->setEditText(QStringLiteral("3.25")); // no entry: saved as the default
    const QString path = dir.filePath(QStringLiteral("standard.avo"));
    {
        // The request is read inside this block because it goes away with the answer.
        FileAnswer answer(path);
        dialog.btnSaveSettingsClick();
        QCOMPARE(answer.request().caption, QStringLiteral("Locheinstellung Speichern"));
        QCOMPARE(answer.request().folder, dir.path());
    }
    const QByteArray bytes = readAll(path);
    QCOMPARE(bytes.size(), 528);
    QCOMPARE(bytes.left(24), QByteArray(24, '\0'));
    // A record holds the list index at byte 0, used at 4, inverted at 5, the pitch at 8, the
    // tolerance at 12 and the factor as a double at 16, numbers in little-endian order.
    for (int record = 1; record <= 21; ++record) {
        const char *p = bytes.constData() + 24 * record;
        // The lists run in steps of 0.1 from 1.0, so the standard index 2 x (record - 1) means
        // steps of 0.2. Record 8, whose box held 3.25, must still have index 14, which is 2.4;
        // record 21 has index 40, which is 5.0.
        QCOMPARE(qFromLittleEndian<qint32>(p), 2 * (record - 1));
        QCOMPARE(int(p[4]), 1);
        QCOMPARE(int(p[5]), 0);
        QCOMPARE(qFromLittleEndian<qint32>(p + 8), 6);
        QCOMPARE(qFromLittleEndian<qint32>(p + 12), 0);
        double faktor;
        const quint64 bits = qFromLittleEndian<quint64>(p + 16);
        // The bits are copied because the byte order is corrected on an integer, not on the
        // double.
        std::memcpy(&faktor, &bits, 8);
        QCOMPARE(faktor, 1.0);
    }
}

// Loads a good file, then a damaged one, then cancels; the last two must leave the dialog as the
// first load set it.
void TestTellavoDialogs::lochDialogLoad()
{
    QTemporaryDir dir;
    TLochDialog dialog(dir.path());
    // The file marks this band as used, so loading has to tick the box again and enable its list.
    dialog.Res[6]->setChecked(false);
    ToolSettings saved = ToolSettings::standard();
    saved.bands[3].used = false;
    saved.bands[9].diameter = QStringLiteral("7.7");
    saved.pixels = 11;
    saved.faktor = 3;
    const QString path = dir.filePath(QStringLiteral("a.avo"));
    // SaveToolSettings() returns an error text or nothing, so "not" means success.
    QVERIFY(!SaveToolSettings(path, saved));
    {
        FileAnswer answer(path);
        dialog.btnLoadSettingsClick();
    }
    QVERIFY(!dialog.Res[3]->isChecked());
    QVERIFY(!dialog.RBox[3]->isEnabled());
    QVERIFY(dialog.Res[6]->isChecked());
    QVERIFY(dialog.RBox[6]->isEnabled());
    QCOMPARE(dialog.RBox[9]->currentText(), QStringLiteral("7.7"));
    QCOMPARE(dialog.Pixels->value(), 11);
    // 11 x 3 = 33: loading refreshes the label as well as the fields.
    QCOMPARE(dialog.Label3->text(), QStringLiteral("Abstand von Loch zu Loch = 33 mm"));

    // A file with pitch 0 is refused with a message that names it.
    QByteArray bytes = readAll(path);
    // Record 1 starts at byte 24 and its pitch 8 bytes further on, so this overwrites bytes 32 to
    // 35.
    qToLittleEndian<qint32>(0, bytes.data() + 24 + 8);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Created just before the refused load, so the count of calls starts with that message.
    zk::test::ScriptedDialogs dialogs;
    {
        FileAnswer answer(path);
        dialog.btnLoadSettingsClick();
    }
    QCOMPARE(dialogs.calls().size(), 1);
    QVERIFY(dialogs.calls()[0].text.contains(path));
    QCOMPARE(dialog.Pixels->value(), 11);

    // Cancel in the file dialog: nothing happens.
    {
        // An empty path stands for Cancel. The braces matter: with round brackets this line would
        // declare a function and install no answer.
        FileAnswer answer{QString()};
        dialog.btnLoadSettingsClick();
    }
    // The count is still the one message from the damaged file.
    QCOMPARE(dialogs.calls().size(), 1);
}

// The fields are filled by code, which does not leave them, so the test calls the exit handlers
// itself to make the other field follow.
void TestTellavoDialogs::resizeKeepsProportions()
{
    TResizeForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Vergrößen"));
    QVERIFY(!form.FilterCB->isEnabled());
    QCOMPARE(form.FilterCB->currentText(), QStringLiteral("Triangle"));
    form.InterpolatedCB->setChecked(true);
    QVERIFY(form.FilterCB->isEnabled());
    QVERIFY(form.DestFormatCB->isEnabled());

    form.WidthFld->setText(QStringLiteral("400"));
    form.HeightFld->setText(QStringLiteral("300"));
    // The factor is width / height, here 4/3. A width of 200 gives the height 200 / (4/3) = 150,
    // and a height of 100 gives the width 133.3, rounded to 133.
    form.AspectFactor = 400.0 / 300.0;
    form.WidthFld->setText(QStringLiteral("200"));
    form.WidthFldExit();
    QCOMPARE(form.HeightFld->text(), QStringLiteral("150"));
    form.HeightFld->setText(QStringLiteral("100"));
    form.HeightFldExit();
    QCOMPARE(form.WidthFld->text(), QStringLiteral("133"));
    // Halves go to the even neighbour: 3 x 4/3 ... 1.5 x 1 = 1.5 -> 2, 2.5 -> 2.
    form.AspectFactor = 0.5;
    form.HeightFld->setText(QStringLiteral("5"));
    form.HeightFldExit();
    // 5 x 0.5 = 2.5 becomes 2, where rounding halves up would give 3.
    QCOMPARE(form.WidthFld->text(), QStringLiteral("2"));

    zk::test::ScriptedDialogs dialogs;
    // Text that is no number brings a message and leaves the other field alone.
    form.WidthFld->setText(QStringLiteral("zwei"));
    form.WidthFldExit();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("'zwei' ist kein gültiger Integerwert.")});
    QCOMPARE(form.HeightFld->text(), QStringLiteral("5"));

    // Without proportions nothing follows.
    form.Aspectratio->setChecked(false);
    form.WidthFld->setText(QStringLiteral("50"));
    form.WidthFldExit();
    QCOMPARE(form.HeightFld->text(), QStringLiteral("5"));
}

// The picture's own format is greyed out as a target, yet it stays the selected one until another
// button is checked.
void TestTellavoDialogs::formatDialog()
{
    TFormatConversionForm form;
    form.DisableSourceFormat(colourFormatOf(QImage(4, 4, QImage::Format_RGB32)));
    QVERIFY(!form.TrueColorRB->isEnabled());
    QVERIFY(form.Gray16RB->isEnabled());
    QCOMPARE(form.SelectedFormat(), ColourFormat::TrueColour);
    form.Gray16RB->setChecked(true);
    QCOMPARE(form.SelectedFormat(), ColourFormat::Grey16);
    form.Color256RB->setChecked(true);
    QVERIFY(!form.Gray16RB->isChecked());
    QCOMPARE(form.SelectedFormat(), ColourFormat::Colour256);
}

void TestTellavoDialogs::printOptions_data()
{
    // The object name of the radio button, spelled exactly as in the form: the test looks it up
    // with findChild(), which returns null for any other spelling.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mode");
    // Whether the width field, and in the next column the height field, can be edited once the
    // button is clicked.
    QTest::addColumn<bool>("width");
    QTest::addColumn<bool>("height");
    QTest::newRow("full page") << "FullPageRB" << 1 << false << false;
    QTest::newRow("original") << "OriginalSizeRB" << 0 << false << false;
    QTest::newRow("stretch") << "StetchToPageRB" << 5 << false << false;
    QTest::newRow("width") << "SpecificWidthRB" << 2 << true << false;
    QTest::newRow("height") << "SpecificHeightRB" << 3 << false << true;
    QTest::newRow("both") << "SpecificWidthAndHeightRB" << 4 << true << true;
}

void TestTellavoDialogs::printOptions()
{
    QFETCH(QString, button);
    QFETCH(int, mode);
    QFETCH(bool, width);
    QFETCH(bool, height);
    TPrintOptionForm form;
    // A new form starts on the full page, so the "full page" row clicks the button that is already
    // chosen.
    QCOMPARE(form.SelectedPrintMode(), PrintMode::FullPage);
    QVERIFY(!form.WidthFld->isEnabled());
    form.findChild<QRadioButton *>(button)->click();
    QCOMPARE(int(form.SelectedPrintMode()), mode);
    QCOMPARE(form.WidthFld->isEnabled(), width);
    QCOMPARE(form.HeightFld->isEnabled(), height);
    // Choosing a mode enables fields but does not change the sizes in them.
    QCOMPARE(form.WidthFld->text(), QStringLiteral("5"));
    QCOMPARE(form.HeightFld->text(), QStringLiteral("3"));
}

void TestTellavoDialogs::placement_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRectF>("expected");
    // A 200 x 100 picture at 100 dpi on a 1000 x 1000 page at 300 dpi.
    QTest::newRow("original") << 0 << QRectF(200, 350, 600, 300);
    // The picture is 2 x 1 inches, so its original size is 600 x 300 dots, centred at (1000 - 600)
    // / 2 = 200 and (1000 - 300) / 2 = 350. Filling the page scales by 5 to 1000 x 500, which
    // leaves 250 above and below.
    QTest::newRow("full page") << 1 << QRectF(0, 250, 1000, 500);
    QTest::newRow("width 2 in") << 2 << QRectF(200, 350, 600, 300);
    // 2 inches high is 600 dots, and the proportions make it 1200 wide. That is wider than the
    // page, so centring gives x = (1000 - 1200) / 2 = -100 and the picture overhangs on both
    // sides.
    QTest::newRow("height 2 in") << 3 << QRectF(-100, 200, 1200, 600);
    // With both sizes given, and also when stretched, the 2:1 proportions are dropped.
    QTest::newRow("both") << 4 << QRectF(200, 200, 600, 600);
    QTest::newRow("stretch") << 5 << QRectF(0, 0, 1000, 1000);
}

void TestTellavoDialogs::placement()
{
    QFETCH(int, mode);
    QFETCH(QRectF, expected);
    // The final 2, 2 are the width and height in inches; the original, full page and stretch rows
    // do not depend on them.
    QCOMPARE(placePicture(QSize(200, 100), 100, QRectF(0, 0, 1000, 1000), 300, PrintMode(mode), 2, 2), expected);
}

void TestTellavoDialogs::cropMargins()
{
    TCropForm form;
    QString error;
    // QMargins takes left, top, right, bottom. margins() returns no value when a field is not a
    // whole number and then fills the error text.
    QCOMPARE(form.margins(&error), QMargins(0, 0, 0, 0));
    form.LeftFld->setText(QStringLiteral("10"));
    form.BottomFld->setText(QStringLiteral("5"));
    QCOMPARE(form.margins(&error), QMargins(10, 0, 0, 5));
    const QImage picture(40, 30, QImage::Format_RGB32);
    const auto cut = marginsCut(picture, *form.margins(&error));
    // 40 - 10 = 30 wide and 30 - 5 = 25 high. std::get throws if marginsCut() returned its error
    // text instead of a picture.
    QCOMPARE(std::get<QImage>(cut).size(), QSize(30, 25));
    form.TopFld->setText(QStringLiteral("1,5"));
    QVERIFY(!form.margins(&error));
    QCOMPARE(error, QStringLiteral("'1,5' ist kein gültiger Integerwert."));
    // Margins that leave nothing, or negative ones, are refused.
    QVERIFY(std::holds_alternative<QString>(marginsCut(picture, QMargins(20, 0, 20, 0))));
    // The case above takes 20 + 20 of 40 columns and leaves nothing. This one would enlarge the
    // picture instead of cutting it.
    QVERIFY(std::holds_alternative<QString>(marginsCut(picture, QMargins(-1, 0, 0, 0))));
}

// Each of the 2048 pixels has its own colour, so the formats with a colour table have to reduce
// them. Every target is tried with both values of quantize, and colourFormatOf() must recognise
// the result as the format asked for.
void TestTellavoDialogs::colourFormats()
{
    QImage picture(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 8, 255 - x * 4));
    for (int format = 0; format < 6; ++format) {
        for (bool quantize : {false, true}) {
            const QImage converted = convertedTo(picture, ColourFormat(format), quantize, true);
            QCOMPARE(converted.size(), picture.size());
            QCOMPARE(int(colourFormatOf(converted)), format);
            // QImage has no format with 4 bits per pixel, so the length of the colour table is
            // what tells these two from their 256-entry counterparts.
            if (format == int(ColourFormat::Colour16) || format == int(ColourFormat::Grey16))
                QVERIFY(converted.colorCount() <= 16);
        }
    }
}

void TestTellavoDialogs::resampling()
{
    QImage grey(50, 40, QImage::Format_RGB32);
    grey.fill(qRgb(120, 130, 140));
    for (int filter = 0; filter < 6; ++filter) {
        // One size shrinks the picture in proportion; the other enlarges it by different amounts
        // in width and height.
        for (QSize size : {QSize(20, 16), QSize(123, 77)}) {
            const QImage out = resampled(grey, size, ResizeFilter(filter));
            QCOMPARE(out.size(), size);
            // Weights add up to one: a flat picture stays flat, also at the edges.
            QCOMPARE(out.pixel(0, 0), qRgb(120, 130, 140));
            QCOMPARE(out.pixel(size.width() - 1, size.height() / 2), qRgb(120, 130, 140));
        }
    }
    // A target without any width gives a null image.
    QVERIFY(resampled(grey, QSize(0, 10), ResizeFilter::Triangle).isNull());
}

void TestTellavoDialogs::deskew()
{
    // Dark lines falling by 3 degrees to the right.
    QImage page(500, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(QPen(Qt::black, 3));
    // The origin moves to the centre of the page before the rotation, so the lines turn about that
    // point and stay on the page. Positive angles turn clockwise because y points down.
    painter.translate(250, 200);
    painter.rotate(3);
    // 13 parallel lines, 25 pixels apart, give the angle search a clear pattern.
    for (int y = -150; y <= 150; y += 25)
        painter.drawLine(-220, y, 220, y);
    // Painting must end before the image is read below.
    painter.end();
    // A slope down to the right counts as positive. Half a degree of error is allowed, here and
    // for the slope left after straightening.
    QVERIFY(qAbs(skewAngle(page) - 3.0) <= 0.5);
    QVERIFY(qAbs(skewAngle(deskewed(page))) <= 0.5);
}

void TestTellavoDialogs::simulationWindow()
{
    QPrinter printer;
    TSimultForm form(printer);
    QImage painted(80, 60, QImage::Format_RGB32);
    painted.fill(Qt::white);
    // A single black pixel on white makes both directions visible: it turns white while the
    // background turns black.
    painted.setPixel(10, 10, qRgb(0, 0, 0));
    form.setPicture(painted);
    form.dxBarInvert->trigger();
    QCOMPARE(form.picture().pixel(10, 10), qRgb(255, 255, 255));
    QCOMPARE(form.picture().pixel(0, 0), qRgb(0, 0, 0));
    form.dxBarInvert->trigger();
    // Inverting twice must restore every pixel. The conversion evens out the pixel format, which
    // the form may have changed.
    QCOMPARE(form.picture().convertToFormat(QImage::Format_RGB32), painted);

    form.SimultImage->setZoom(1.0);
    form.dxBarZoomIn->trigger();
    QCOMPARE(form.SimultImage->zoom(), 1.05);
    form.dxBarZoomOut->trigger();
    form.dxBarZoomOut->trigger();
    // The steps are added, not multiplied: 1.05 - 0.05 - 0.05 = 0.95, whereas two factors of 0.95
    // would give about 0.948.
    QCOMPARE(form.SimultImage->zoom(), 0.95);
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
}

// Replaces the program that opens links with a script that appends each of its arguments to a log,
// so the log shows exactly which addresses got through.
void TestTellavoDialogs::jumpToUrl()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("opened"));
    const QString opener = dir.filePath(QStringLiteral("opener"));
    QFile script(opener);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(log).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    zk::shell::setOpenerProgram(opener);

    QVERIFY(!JumpToUrl(QStringLiteral("file:///etc/passwd")));
    QVERIFY(!JumpToUrl(QStringLiteral("javascript:alert(1)")));
    // Text that begins with a dash could be taken for an option by the opener, even though it
    // contains a web address.
    QVERIFY(!JumpToUrl(QStringLiteral("-x http://a")));
    QVERIFY(JumpToUrl(makerAddress()));
    // The opener runs as a process of its own, so the test has to wait. The shell creates the log
    // before printf writes to it, hence the second wait for the content.
    QTRY_VERIFY(QFile::exists(log));
    // The log must hold this one line and nothing else, so it also shows that none of the three
    // refused addresses had been logged by then.
    QTRY_COMPARE(readAll(log), (makerAddress() + QLatin1Char('\n')).toUtf8());
    // The opener is set for the whole process, and the script disappears with its folder.
    zk::shell::setOpenerProgram(QString());

    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("Info"));
    QCOMPARE(box.UrlLbl->text(), QStringLiteral("Morvane Tellavo"));
    QCOMPARE(box.UrlLbl->cursor().shape(), Qt::PointingHandCursor);
}

// Creates a QApplication before the tests run; the widgets need one.
QTEST_MAIN(TestTellavoDialogs)
#include "tst_tellavodialogs.moc"
