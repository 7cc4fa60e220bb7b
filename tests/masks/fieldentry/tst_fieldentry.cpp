/*
 * Drives a mask window built from entry.dbm with key, focus and mouse events and checks what ends
 * up in the record or in the services' list of opened addresses. Before each test function and
 * data row, init builds services, window and table settings anew; cleanup takes them down and
 * resets the database row. A test that needs a starting value posts it with storeValue, then acts
 * on an editor found by its component name. Results are read back from m_source, the window's main
 * data set, rather than from the editor's text. main hands one test object to runPerEngine.
 */
#include "masks/controls/DbCheckBox.h"
#include "masks/controls/DbComboBox.h"
#include "masks/controls/DbDateEdit.h"
#include "masks/controls/DbLabel.h"
#include "masks/controls/DbMaskEdit.h"
#include "masks/window/MaskBuilder.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "platform/ini/IniFile.h"
#include "tests/masks/support/masktestdb.h"
#include "tests/masks/support/testservices.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::masks;
using zk::test::TestServices;

namespace {

// Sends a press and a release per character straight to w, whether or not it has the focus. The
// event's text carries the character itself, so umlauts arrive too. The key code is the upper-case
// code point, which for Latin letters equals the Qt key: 'm' gives 0x4D, Qt::Key_M.
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// Reads the palette role an editor paints its background with, which is where the marking of the
// focused field shows.
QColor base(QWidget *w) { return w->palette().color(QPalette::Base); }

} // namespace

class tst_FieldEntry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void enterKey_data();
    void enterKey();
    void otherKeysPass();
    void enterAndExitColours();
    void doubleClick_data();
    void doubleClick();
    void doubleClickOnDateAndLabel();
    void checkBoxPresets();
    void checkBoxPresetsNeedTheEditRight();
    void checkBoxPresetsNotDuringReuse();

private:
    // Null when the component is unknown or is not a widget.
    QWidget *control(const QString &name) { return qobject_cast<QWidget *>(m_window->FindComponent(name)); }
    // Stores the value in the record, as if it had been posted before (the
    // field stops being required, so that it can be stored empty).
    void storeValue(const QString &field, const QString &value)
    {
        m_source->setRequired(field, false);
        // A failing QVERIFY returns from this helper only; the calling test goes on with the
        // failure already recorded.
        QVERIFY(m_source->edit());
        QVERIFY(m_source->setText(field, value));
        // Posting also ends the editing state, and the browse rows of enterKey start from there.
        QVERIFY(m_source->post());
    }

    // Declared first, so it is destroyed after the other members.
    std::unique_ptr<zk::test::TestHome> m_home;
    std::unique_ptr<zk::test::MaskTestDatabase> m_db;
    std::unique_ptr<TestServices> m_services;
    // Becomes null by itself when the window is destroyed elsewhere, so the delete in cleanup
    // stays harmless.
    QPointer<TfrmMaske> m_window;
    // Not owned here; init looks it up again for each new window.
    MaskDataSet *m_source = nullptr;
};

void tst_FieldEntry::initTestCase()
{
    m_home = std::make_unique<zk::test::TestHome>();
    // main builds the test object before runPerEngine starts, so the engine is asked for here and
    // not in a constructor.
    m_db = std::make_unique<zk::test::MaskTestDatabase>(zk::test::currentEngine());
    // A failure in initTestCase makes QTest skip the test functions, so none of them meets a
    // database that did not open.
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
}

void tst_FieldEntry::cleanupTestCase()
{
    m_db.reset();
}

void tst_FieldEntry::init()
{
    // Fresh services also mean an empty openedUrls list, which the double-click tests compare as a
    // whole, and an editRight that no earlier test has changed.
    m_services = std::make_unique<TestServices>(m_db->connection());
    // The abbreviation that the rows typing "mfg" in enterKey_data expect to be expanded.
    m_services->abbreviations.insert(QStringLiteral("mfg"), QStringLiteral("Mit freundlichen Grüßen"));
    MaskBuilder builder(*m_services);
    m_window = builder.CreateMDIChild(QStringLiteral(ZALKOR_TEST_DATA "/entry.dbm"), QString());
    QVERIFY(m_window);
    QVERIFY(m_window->loadTableSettings(QStringLiteral(ZALKOR_TEST_DATA "/Teile.ini")));
    m_source = qobject_cast<MaskDataSet *>(m_window->MainDataSource());
    QVERIFY(m_source);
    // Without an active window QApplication::focusWidget() is null and setFocus sends no focus
    // events, so the tests wait for the activation.
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_FieldEntry::cleanup()
{
    if (m_source && m_source->isEditing())
        m_source->cancel();
    // The window goes before the services it was built with.
    delete m_window.data();
    m_services.reset();
    // storeValue posts into the real table, so the row has to be put back for the next test.
    QVERIFY2(m_db->resetPart(), qPrintable(m_db->error()));
}

// "before" is posted into the field, "typed" replaces the editor's text, and "after" is what the
// record must hold once Return was pressed. With "editing" false the data set is only browsing,
// and Return must change nothing, not even in an empty field.
void tst_FieldEntry::enterKey_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("browse: filled field unchanged") << "Feld2" << "Benennung" << false << "Winkel" << "" << "Winkel";
    QTest::newRow("browse: empty field stays empty") << "Feld2" << "Benennung" << false << "" << "" << "";
    // The expected day is a constant, so the row passes only if the date behind %DATE is that day
    // whenever the test runs.
    QTest::newRow("empty masked edit gets %DATE") << "Feld2" << "Benennung" << true << "" << "" << "05.03.2024";
    QTest::newRow("filled masked edit keeps it") << "Feld2" << "Benennung" << true << "Winkel" << "" << "Winkel";
    QTest::newRow("typed text kept") << "Feld2" << "Benennung" << true << "" << "Blech" << "Blech";
    // Feld3 behaves unlike Feld2: its reference replaces S235JR with AB1234-W, where a plain
    // default fills only an empty field.
    QTest::newRow("reference overwrites a value") << "Feld3" << "Werkstoff" << true << "S235JR" << "" << "AB1234-W";
    QTest::newRow("reference fills an empty field") << "Feld3" << "Werkstoff" << true << "" << "" << "AB1234-W";
    QTest::newRow("abbreviation replaced") << "Feld2" << "Benennung" << true << "" << "mfg"
                                           << "Mit freundlichen Grüßen";
    // The typed "mfg" would expand to the greeting, but the reference's value is what must arrive.
    QTest::newRow("reference wins over abbreviation") << "Feld3" << "Werkstoff" << true << "" << "mfg"
                                                      << "AB1234-W";
    QTest::newRow("empty default value") << "Feld5" << "Email" << true << "" << "" << "";
    QTest::newRow("combo: empty gets default") << "CFeld1" << "Oberflaeche" << true << "" << "" << "roh";
    QTest::newRow("combo: filled keeps value") << "CFeld1" << "Oberflaeche" << true << "verzinkt" << ""
                                               << "verzinkt";
    QTest::newRow("combo: abbreviation") << "CFeld1" << "Oberflaeche" << true << "" << "mfg"
                                         << "Mit freundlichen Grüßen";
    QTest::newRow("date: empty gets default") << "Feld4" << "Erstellt" << true << "" << "" << "05.03.2024";
    QTest::newRow("date: filled keeps value") << "Feld4" << "Erstellt" << true << "01.03.2024" << ""
                                              << "01.03.2024";
}

void tst_FieldEntry::enterKey()
{
    QFETCH(QString, editor);
    QFETCH(QString, field);
    QFETCH(bool, editing);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    // Stored before edit() is called, because storeValue runs its own edit and post and leaves the
    // data set browsing.
    storeValue(field, before);
    if (editing)
        QVERIFY(m_source->edit());
    QWidget *w = control(editor);
    QVERIFY(w);
    w->setFocus();
    QCOMPARE(QApplication::focusWidget(), w);
    if (!typed.isEmpty()) {
        // A combo box keeps its text in an inner line edit, so the selection is made there; the
        // keys still go to the combo box, which forwards them.
        if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->lineEdit()->selectAll();
        else
            static_cast<QLineEdit *>(w)->selectAll();
        typeText(w, typed);
    }
    QTest::keyClick(w, Qt::Key_Return);
    // The focus moved on, and with it any typed text went into the record.
    QVERIFY(QApplication::focusWidget() != w);
    QCOMPARE(m_source->text(field), after);
    // Return must neither start nor end editing.
    QCOMPARE(m_source->isEditing(), editing);
}

void tst_FieldEntry::otherKeysPass()
{
    QVERIFY(m_source->edit());
    // FeldKeyDown is called directly because its result matters: false leaves the key to the
    // editor's normal handling. Editing is on, so browsing cannot be the reason.
    QVERIFY(!m_window->FeldKeyDown(control(QStringLiteral("Feld2")), Qt::Key_A, Qt::NoModifier));
    QVERIFY(!m_window->FeldKeyDown(control(QStringLiteral("Feld2")), Qt::Key_Tab, Qt::NoModifier));
    QCOMPARE(m_source->text(QStringLiteral("Benennung")), QStringLiteral("Winkel"));
}

void tst_FieldEntry::enterAndExitColours()
{
    const QColor fieldColour = m_services->values.fieldColor;
    const QColor window(255, 255, 255);
    QWidget *feld1 = control(QStringLiteral("Feld1")); // Pflicht 1: marked
    QWidget *feld2 = control(QStringLiteral("Feld2")); // Pflicht 2: required, not marked
    QWidget *feld3 = control(QStringLiteral("Feld3"));

    // focusedField gives the data field's name, so focusing Feld2 has to report Benennung.
    feld2->setFocus();
    QCOMPARE(base(feld2), fieldColour);
    QCOMPARE(m_window->focusedField(), QStringLiteral("Benennung"));
    feld3->setFocus();
    QCOMPARE(base(feld2), window);
    QCOMPARE(m_window->focusedField(), QStringLiteral("Werkstoff"));

    // While a record is inserted, a marked editor keeps the field colour.
    QVERIFY(m_source->insert());
    feld1->setFocus();
    feld2->setFocus();
    QCOMPARE(base(feld1), fieldColour);
    feld3->setFocus();
    QCOMPARE(base(feld2), window);
    // Ends the insertion, so that the next edit() works on the existing record and the same marked
    // editor can be compared in both states.
    m_source->cancel();
    // While an existing record is edited, it does not.
    QVERIFY(m_source->edit());
    feld1->setFocus();
    feld3->setFocus();
    QCOMPARE(base(feld1), window);

    // Other controls are not handled: the focused field stays.
    m_window->FeldonEnter(control(QStringLiteral("CheckBox1")));
    QCOMPARE(m_window->focusedField(), QStringLiteral("Werkstoff"));
}

void tst_FieldEntry::doubleClick_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened");
    QTest::newRow("mail address") << "info@example.com" << "mailto:info@example.com";
    QTest::newRow("mailto address") << "mailto:info@example.com" << "mailto:info@example.com";
    QTest::newRow("www address") << "www.example.com" << "http://www.example.com";
    QTest::newRow("WWW in other case") << "WWW.Beispiel.DE/pfad" << "http://www.beispiel.de/pfad";
    QTest::newRow("https address") << "https://www.example.com/a?b=1" << "https://www.example.com/a?b=1";
    QTest::newRow("javascript refused") << "javascript:alert(1)//www.x.de" << "";
    QTest::newRow("file refused") << "file:///etc/passwd?a@b.c" << "";
    QTest::newRow("program refused") << "ftp://www.example.com" << "";
    QTest::newRow("text around an address") << "siehe www.example.com" << "";
    QTest::newRow("option after an address") << "www.x.de --new-window file:///etc/passwd" << "";
    QTest::newRow("mail attaching a key") << "mailto:chef@werk.de?attach=/home/u/.ssh/id_rsa" << "";
    QTest::newRow("address with a line break") << "www.x.de/a\n--new-window" << "";
    QTest::newRow("no address: look-up") << "Teil 4711" << "";
    QTest::newRow("@ without dot: look-up") << "a@b" << "";
}

void tst_FieldEntry::doubleClick()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    storeValue(QStringLiteral("Email"), text);
    QTest::mouseDClick(control(QStringLiteral("Feld5")), Qt::LeftButton);
    // Comparing the whole list also catches an address opened twice.
    QCOMPARE(m_services->openedUrls, opened.isEmpty() ? QStringList() : QStringList{opened});
}

void tst_FieldEntry::doubleClickOnDateAndLabel()
{
    auto *date = qobject_cast<DbDateEdit *>(control(QStringLiteral("Feld4")));
    QTest::mouseDClick(date, Qt::LeftButton);
    QVERIFY(date->isDroppedDown());
    date->closeUp();
    QTest::mouseDClick(control(QStringLiteral("DBLabel1")), Qt::LeftButton);
    // One entry only: the label's double click opened the address, while the one on the date
    // dropped down the calendar and opened nothing.
    QCOMPARE(m_services->openedUrls, QStringList{QStringLiteral("mailto:info@example.com")});
}

void tst_FieldEntry::checkBoxPresets()
{
    storeValue(QStringLiteral("Benennung"), QString());
    storeValue(QStringLiteral("Dicke"), QString());
    storeValue(QStringLiteral("Oberflaeche"), QString());
    QTest::mouseClick(control(QStringLiteral("CheckBox1")), Qt::LeftButton);
    QVERIFY(m_source->isEditing());
    // Only empty, modifiable fields take their preset.
    QCOMPARE(m_source->text(QStringLiteral("Benennung")), QStringLiteral("Vorgabe 05.03.2024"));
    // Compared as a number, so the decimal separator of the text form plays no part.
    QCOMPARE(m_source->value(QStringLiteral("Dicke")).toDouble(), 1.5);
    QCOMPARE(m_source->text(QStringLiteral("Oberflaeche")), QStringLiteral("AB1234"));
    QCOMPARE(m_source->text(QStringLiteral("Artikelnummer")), QStringLiteral("AB1234"));
    QCOMPARE(m_source->text(QStringLiteral("ZKID")), QStringLiteral("1"));
    QCOMPARE(m_source->value(QStringLiteral("Freigegeben")).toBool(), true);
    // Unticking fills the presets too (here nothing is empty any more).
    QTest::mouseClick(control(QStringLiteral("CheckBox1")), Qt::LeftButton);
    QCOMPARE(m_source->value(QStringLiteral("Freigegeben")).toBool(), false);
    QCOMPARE(m_source->text(QStringLiteral("Benennung")), QStringLiteral("Vorgabe 05.03.2024"));
    // A box without a section of its own fills nothing.
    QVERIFY(m_source->post());
    storeValue(QStringLiteral("Benennung"), QString());
    QTest::mouseClick(control(QStringLiteral("CheckBox2")), Qt::LeftButton);
    QVERIFY(m_source->isNull(QStringLiteral("Benennung")));
}

void tst_FieldEntry::checkBoxPresetsNeedTheEditRight()
{
    // Withdrawn after init has built the window, so the test holds only if the right is looked up
    // later than that. storeValue still works, since it writes through the data set and not
    // through the check box.
    m_services->editRight = false;
    storeValue(QStringLiteral("Benennung"), QString());
    QTest::mouseClick(control(QStringLiteral("CheckBox1")), Qt::LeftButton);
    QVERIFY(m_source->isNull(QStringLiteral("Benennung")));
}

void tst_FieldEntry::checkBoxPresetsNotDuringReuse()
{
    // A value of 1 on the reuse action stands for a reuse in progress, during which the click must
    // leave Benennung null.
    m_window->reuseAction()->setData(1);
    storeValue(QStringLiteral("Benennung"), QString());
    QTest::mouseClick(control(QStringLiteral("CheckBox1")), Qt::LeftButton);
    QVERIFY(m_source->isNull(QStringLiteral("Benennung")));
}

int main(int argc, char *argv[])
{
    // The application object must exist before any widget is made, so it comes before the test
    // object and the runs.
    QApplication app(argc, argv);
    tst_FieldEntry test;
    QTEST_SET_MAIN_SOURCE_PATH
    return zk::test::runPerEngine(test, argc, argv);
}
#include "tst_fieldentry.moc"
