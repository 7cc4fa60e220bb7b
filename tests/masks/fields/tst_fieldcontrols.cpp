/*
 * Checks how the data-bound controls of a window built from fields.dbm turn typing, clicks and
 * calendar choices into field values, and how they show stored ones. Two table-driven tests cover
 * edit masks; the others follow a value along its whole path. Typed text stays pending in the
 * editor until the focus leaves it or the record is posted, then goes into m_source, and post
 * writes it to the database, where stored reads it back. cancel drops both the pending text and
 * the change. init and cleanup give each test a new window and the same starting record.
 */
#include "masks/controls/DbCheckBox.h"
#include "masks/controls/DbComboBox.h"
#include "masks/controls/DbDateEdit.h"
#include "masks/controls/DbMaskEdit.h"
#include "masks/controls/DbRadioGroup.h"
#include "masks/controls/DbRichEdit.h"
#include "masks/data/EditMask.h"
#include "masks/window/MaskBuilder.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "platform/rtf/Rtf.h"
#include "tests/masks/support/masktestdb.h"
#include "tests/masks/support/testservices.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::masks;
using zk::test::TestServices;

namespace {

// Types the text as key presses (QTest's key clicks know only ASCII).
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        const int key = c.toUpper().unicode();
        // No modifier is set even for capitals: the editors insert the event's text, and the key
        // code is just the upper-case code point.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

class tst_FieldControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void editMasks_data();
    void editMasks();
    void maskedValues_data();
    void maskedValues();
    void maskEditStoresWithoutLiterals();
    void typingStartsEditing();
    void lockedRecordRefusesTyping();
    void charCaseUpper();
    void readOnlyEditor();
    void dateEditCompletesAndRefuses();
    void dateEditCalendar();
    void comboFixedAndFree();
    void checkBoxValues();
    void radioGroupValues();
    void memoWritesRtf();
    void cancelShowsRecordAgain();

private:
    template<typename T>
    T *control(const char *name)
    {
        // Null when the name is unknown or the control is of another class, so T has to match what
        // fields.dbm declares under that name.
        return qobject_cast<T *>(m_window->FindComponent(QString::fromLatin1(name)));
    }

    // The value record 1 holds in the database, as text.
    QString stored(const char *field) { return m_db->stored(QLatin1String(field)).toString(); }

    std::unique_ptr<zk::test::TestHome> m_home;
    std::unique_ptr<zk::test::MaskTestDatabase> m_db;
    std::unique_ptr<TestServices> m_services;
    // A QPointer, so it turns null if the window is destroyed before cleanup deletes it.
    QPointer<TfrmMaske> m_window;
    MaskDataSet *m_source = nullptr;
};

void tst_FieldControls::initTestCase()
{
    // Made before the database, and as the first member destroyed after the others.
    m_home = std::make_unique<zk::test::TestHome>();
    m_db = std::make_unique<zk::test::MaskTestDatabase>(zk::test::currentEngine());
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
}

void tst_FieldControls::cleanupTestCase()
{
    m_db.reset();
}

void tst_FieldControls::init()
{
    m_services = std::make_unique<TestServices>(m_db->connection());
    // Set before the builder runs, so that the folder is already known while the window is built.
    m_services->values.maskFolder = QStringLiteral(ZALKOR_TEST_DATA "/");
    MaskBuilder builder(*m_services);
    m_window = builder.CreateMDIChild(QStringLiteral(ZALKOR_TEST_DATA "/fields.dbm"), QString());
    QVERIFY(m_window);
    m_source = qobject_cast<MaskDataSet *>(m_window->MainDataSource());
    QVERIFY(m_source);
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_FieldControls::cleanup()
{
    // An edit left open by a test is cancelled while its window still exists; the window in turn
    // goes before the services it was built with.
    if (m_source && m_source->isEditing())
        m_source->cancel();
    delete m_window.data();
    m_services.reset();
    // Every test starts from the same record.
    QVERIFY2(m_db->resetPart(), qPrintable(m_db->error()));
}

// A mask has up to three parts: the mask itself, 0 or 1 for saving literals, and the blank
// character. Missing parts count as 1 and "_". Qt gives 0 and 9 the opposite meaning, 9 being the
// required digit there, so "90:00" becomes "09:99".
void tst_FieldControls::editMasks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("qt");
    QTest::addColumn<bool>("saveLiterals");
    QTest::newRow("no mask") << "" << "" << true;
    // "!" has no counterpart and is dropped, ">" stays, and the required letter L becomes Qt's A.
    QTest::newRow("article number") << "!>LL-0000;1;_" << ">AA-9999;_" << true;
    QTest::newRow("digits without literals") << "00000;0;_" << "99999;_" << false;
    QTest::newRow("time") << "!90:00;1;_" << "09:99;_" << true;
    QTest::newRow("date separator is the German one") << "!99/99/0000;1;_" << "00.00.9999;_" << true;
    QTest::newRow("phone with literals") << "(999) 000-0000;1;_" << "(000) 999-9999;_" << true;
    QTest::newRow("own blank character") << "LLL;1;*" << "AAA;*" << true;
    QTest::newRow("blank as blank character") << "#####;0; " << "#####; " << false;
    // "<>" ends the case conversion, which Qt writes as "!", and the optional "a" becomes "n".
    QTest::newRow("case switches") << "<ll>LL<>aa;1;_" << "<aa>AA!nn;_" << true;
    QTest::newRow("any characters, no fields") << "CCcc" << "XXxx;_" << true;
    // After unescaping, L has no meaning in a Qt mask and can stand alone, while A has one and
    // keeps its backslash.
    QTest::newRow("escaped mask letters") << "\\L\\A-00" << "L\\A-99;_" << true;
    // N, H, x and D are plain text in the source mask but placeholders in Qt, so each gets a
    // backslash; the 9 is a real placeholder and becomes 0.
    QTest::newRow("Qt letters as literals") << "N-Hx-D9" << "\\N-\\H\\x-\\D0;_" << true;
    QTest::newRow("underscore is a blank") << "00_00;1;_" << "99 99;_" << true;
    // Qt ends the mask at the first semicolon and has no way to write a literal one, so the result
    // is no mask at all.
    QTest::newRow("literal field separator: no mask") << "00\\;00;1;_" << "" << true;
    QTest::newRow("brackets are literals") << "[0]{9}" << "\\[9\\]\\{0\\};_" << true;
    QTest::newRow("only a case switch") << ">" << "" << true;
}

void tst_FieldControls::editMasks()
{
    QFETCH(QString, mask);
    QFETCH(QString, qt);
    QFETCH(bool, saveLiterals);
    const EditMask m = convertEditMask(mask);
    QCOMPARE(m.qtMask, qt);
    QCOMPARE(m.saveLiterals, saveLiterals);
    // Qt takes the converted mask as it is (and leaves out a blank blank character).
    QLineEdit edit;
    edit.setInputMask(m.qtMask);
    // For "#####; " the line edit reports "#####", so the last two characters are cut from the
    // expected text before comparing.
    QCOMPARE(edit.inputMask(), qt.endsWith(QLatin1String("; ")) ? qt.chopped(2) : qt);
}

void tst_FieldControls::maskedValues_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("value");
    // This row and the next differ only in the second part of the mask: with 1 the dash belongs to
    // the value, with 0 it is only shown.
    QTest::newRow("literals saved") << "!>LL-0000;1;_" << "ab1234" << "AB-1234";
    QTest::newRow("literals not saved") << "!>LL-0000;0;_" << "ab1234" << "AB1234";
    QTest::newRow("date") << "!99/99/0000;1;_" << "05032024" << "05.03.2024";
    // The two dots of the empty mask do not count as input, so the value is empty and not "..".
    QTest::newRow("nothing typed is empty") << "!99/99/0000;1;_" << "" << "";
    QTest::newRow("optional digits left blank") << "9999;1;_" << "12" << "12";
    QTest::newRow("umlaut as letter") << "LLL;1;_" << "äöü" << "äöü";
}

// What a masked editor stores from what the user typed.
void tst_FieldControls::maskedValues()
{
    QFETCH(QString, mask);
    QFETCH(QString, typed);
    QFETCH(QString, value);
    auto *edit = control<DbMaskEdit>("Feld1");
    // Replaces the mask that Feld1 has from fields.dbm, so one editor serves all the rows.
    edit->setEditMask(mask);
    edit->setFocus();
    edit->clear();
    // In a masked editor the cursor position decides which placeholder is filled, so typing has to
    // begin at the first one.
    edit->setCursorPosition(0);
    typeText(edit, typed);
    QCOMPARE(edit->valueText(), value);
}

void tst_FieldControls::maskEditStoresWithoutLiterals()
{
    auto *feld1 = control<DbMaskEdit>("Feld1");
    // The stored "AB1234" is shown with the mask's literal.
    QCOMPARE(feld1->displayText(), QStringLiteral("AB-1234"));
    feld1->setFocus();
    feld1->selectAll();
    typeText(feld1, QStringLiteral("xy9876"));
    QVERIFY(m_source->isEditing());
    // Feld1 still has the focus, so post itself must collect the pending text from the editor.
    QVERIFY(m_source->post());
    QCOMPARE(stored("Artikelnummer"), QStringLiteral("XY9876"));
    QCOMPARE(feld1->displayText(), QStringLiteral("XY-9876"));
}

void tst_FieldControls::typingStartsEditing()
{
    auto *feld2 = control<DbMaskEdit>("Feld2");
    QCOMPARE(m_source->state(), DataState::Browse);
    feld2->setFocus();
    // Moves the cursor to the end without selecting, so the X is added to "Winkel" and does not
    // replace it.
    feld2->end(false);
    typeText(feld2, QStringLiteral("X"));
    QCOMPARE(m_source->state(), DataState::Edit);
    // The value reaches the record when the editor is left.
    QCOMPARE(m_source->text(QStringLiteral("Benennung")), QStringLiteral("Winkel"));
    // Taking the focus away hands the text over. The field's upper-case setting has by then
    // converted the old letters as well, giving WINKELX and not WinkelX.
    control<DbMaskEdit>("Feld1")->setFocus();
    QCOMPARE(m_source->text(QStringLiteral("Benennung")), QStringLiteral("WINKELX"));
}

void tst_FieldControls::lockedRecordRefusesTyping()
{
    // A locked record: the data set's before-edit event refuses.
    m_source->beforeEdit = [] { return false; };
    auto *feld2 = control<DbMaskEdit>("Feld2");
    feld2->setFocus();
    feld2->end(false);
    // The first key already asks the data set to edit and is refused, so none of the three letters
    // may appear.
    typeText(feld2, QStringLiteral("abc"));
    QCOMPARE(feld2->text(), QStringLiteral("Winkel"));
    QCOMPARE(m_source->state(), DataState::Browse);
    auto *box = control<DbCheckBox>("CheckBox1");
    const bool before = box->isChecked();
    QTest::mouseClick(box, Qt::LeftButton);
    // The click must leave no tick behind, or the box would show a value that the record does not
    // hold.
    QCOMPARE(box->isChecked(), before);
}

void tst_FieldControls::charCaseUpper()
{
    auto *feld2 = control<DbMaskEdit>("Feld2");
    feld2->setFocus();
    feld2->selectAll();
    typeText(feld2, QStringLiteral("blech ä"));
    QCOMPARE(feld2->text(), QStringLiteral("BLECH Ä"));
    QVERIFY(m_source->post());
    QCOMPARE(stored("Benennung"), QStringLiteral("BLECH Ä"));
}

void tst_FieldControls::readOnlyEditor()
{
    auto *feld4 = control<DbMaskEdit>("Feld4");
    // The editor's own setting blocks the input here; the record itself could be edited, and
    // typing must not even start that.
    QVERIFY(feld4->controlReadOnly());
    feld4->setFocus();
    typeText(feld4, QStringLiteral("x"));
    QCOMPARE(feld4->text(), QStringLiteral("info@example.com"));
    QCOMPARE(m_source->state(), DataState::Browse);
}

void tst_FieldControls::dateEditCompletesAndRefuses()
{
    auto *date = control<DbDateEdit>("Feld3");
    QCOMPARE(date->text(), QStringLiteral("01.03.2024"));
    date->setFocus();
    date->selectAll();
    typeText(date, QStringLiteral("5.3.24"));
    // Leaving the editor completes "5.3.24" to a full date, both in the record and in the editor's
    // text.
    control<DbMaskEdit>("Feld2")->setFocus();
    QCOMPARE(m_source->value(QStringLiteral("Erstellt")).toDate(), QDate(2024, 3, 5));
    QCOMPARE(date->text(), QStringLiteral("05.03.2024"));

    date->setFocus();
    date->selectAll();
    typeText(date, QStringLiteral("kein Datum"));
    // The editor still has the focus, so post is the step that meets the text that is no date. It
    // must fail, keep the edit open and leave the earlier 5 March in the record.
    QVERIFY(!m_source->post());
    QCOMPARE(m_source->lastError(),
             QStringLiteral("Der Wert \"kein Datum\" kann nicht in das Feld \"Erstellt\" übernommen werden: kein gültiges Datum."));
    QVERIFY(m_source->isEditing());
    QCOMPARE(m_source->value(QStringLiteral("Erstellt")).toDate(), QDate(2024, 3, 5));
}

void tst_FieldControls::dateEditCalendar()
{
    auto *date = control<DbDateEdit>("Feld3");
    date->dropDown();
    QVERIFY(date->isDroppedDown());
    QCOMPARE(date->calendar()->selectedDate(), QDate(2024, 3, 1));
    // Emits the calendar's signal in place of a click on a day cell. The date reaches the record
    // at once, without the editor being left.
    emit date->calendar()->clicked(QDate(2024, 12, 24));
    QVERIFY(!date->isDroppedDown());
    QCOMPARE(m_source->value(QStringLiteral("Erstellt")).toDate(), QDate(2024, 12, 24));
    // The clear button empties the date.
    date->dropDown();
    auto *clear = date->findChild<QPushButton *>(QStringLiteral("ClearButton"));
    QVERIFY(clear);
    clear->click();
    QVERIFY(m_source->isNull(QStringLiteral("Erstellt")));
}

void tst_FieldControls::comboFixedAndFree()
{
    auto *fixed = control<DbComboBox>("CFeld1");
    auto *free = control<DbComboBox>("CFeld2");
    QCOMPARE(fixed->currentText(), QStringLiteral("S235JR"));
    // A stored value outside the list is still shown.
    QCOMPARE(free->currentText(), QStringLiteral("verzinkt"));

    fixed->setFocus();
    // In the fixed list a letter picks the entry that starts with it, so "a" gives AlMg3; "x"
    // finds none and must leave the choice alone.
    typeText(fixed, QStringLiteral("a"));
    QCOMPARE(fixed->currentText(), QStringLiteral("AlMg3"));
    typeText(fixed, QStringLiteral("x"));
    QCOMPARE(fixed->currentText(), QStringLiteral("AlMg3"));

    free->setFocus();
    free->lineEdit()->selectAll();
    // The keys go to the combo box, which passes them to its line edit, where the selected old
    // text is replaced.
    typeText(free, QStringLiteral("gebürstet"));
    QCOMPARE(free->currentText(), QStringLiteral("gebürstet"));
    QVERIFY(m_source->post());
    QCOMPARE(stored("Werkstoff"), QStringLiteral("AlMg3"));
    QCOMPARE(stored("Oberflaeche"), QStringLiteral("gebürstet"));
}

void tst_FieldControls::checkBoxValues()
{
    auto *boolBox = control<DbCheckBox>("CheckBox1");
    auto *textBox = control<DbCheckBox>("CheckBox2");
    // Checked=1 is replaced by the record's empty value.
    QVERIFY(!boolBox->isChecked());
    QVERIFY(!textBox->isChecked()); // "verzinkt" is no true value
    QTest::mouseClick(boolBox, Qt::LeftButton);
    QTest::mouseClick(textBox, Qt::LeftButton);
    QVERIFY(m_source->post());
    QCOMPARE(m_db->stored(QStringLiteral("Freigegeben")).toBool(), true);
    // On a text field the tick is stored as the word "True".
    QCOMPARE(stored("Oberflaeche"), QStringLiteral("True"));
    QTest::mouseClick(boolBox, Qt::LeftButton);
    QVERIFY(m_source->post());
    QCOMPARE(m_db->stored(QStringLiteral("Freigegeben")).toBool(), false);
    // Unticking has to write false; a null would also read as false in the line above.
    QVERIFY(!m_db->stored(QStringLiteral("Freigegeben")).isNull());
}

void tst_FieldControls::radioGroupValues()
{
    auto *group = control<DbRadioGroup>("DBRadioGroup_1");
    QCOMPARE(group->items(), (QStringList{"S235JR", "1.4301", "AlMg3"}));
    QCOMPARE(group->itemIndex(), 0);
    // Three columns side by side.
    const QList<QRadioButton *> buttons = group->buttons();
    QVERIFY(buttons.at(0)->x() < buttons.at(1)->x());
    QCOMPARE(buttons.at(0)->y(), buttons.at(1)->y());
    // Clicks near the left edge, on the button's mark, because the centre of a wide column can lie
    // beyond the text, where a radio button does not react.
    QTest::mouseClick(buttons.at(1), Qt::LeftButton, {}, QPoint(5, buttons.at(1)->height() / 2));
    QCOMPARE(group->itemIndex(), 1);
    QVERIFY(m_source->post());
    QCOMPARE(stored("Werkstoff"), QStringLiteral("1.4301"));
    // The combo box of the same field follows.
    QCOMPARE(control<DbComboBox>("CFeld1")->currentText(), QStringLiteral("1.4301"));
}

void tst_FieldControls::memoWritesRtf()
{
    auto *memo = control<DbRichEdit>("Memo1");
    memo->setFocus();
    typeText(memo, QStringLiteral("Grat entfernen – Öl"));
    QVERIFY(m_source->post());
    const QString rtf = stored("Bemerkung");
    QVERIFY(zk::rtf::isRtf(rtf));
    // The dash and the umlaut lie outside ASCII, so the round trip also checks how such characters
    // are written in RTF.
    QCOMPARE(zk::rtf::plainText(rtf), QStringLiteral("Grat entfernen – Öl"));
    // A memo field holding plain text shows it as it is.
    QVERIFY(m_source->edit());
    // Braces group text in RTF and would vanish if this value were read as such.
    QVERIFY(m_source->setText(QStringLiteral("Bemerkung"), QStringLiteral("nur {Text}")));
    QCOMPARE(memo->toPlainText(), QStringLiteral("nur {Text}"));
}

void tst_FieldControls::cancelShowsRecordAgain()
{
    auto *feld2 = control<DbMaskEdit>("Feld2");
    feld2->setFocus();
    feld2->selectAll();
    typeText(feld2, QStringLiteral("NEU"));
    m_source->cancel();
    QCOMPARE(feld2->text(), QStringLiteral("Winkel"));
    // Text still pending after the cancel would be written into the record as soon as the editor
    // is left.
    QVERIFY(!feld2->hasPendingInput());
    QCOMPARE(stored("Benennung"), QStringLiteral("Winkel"));
}

int main(int argc, char *argv[])
{
    // Widgets need the application object, so it is created before the test object and outlives
    // it.
    QApplication app(argc, argv);
    tst_FieldControls test;
    QTEST_SET_MAIN_SOURCE_PATH
    return zk::test::runPerEngine(test, argc, argv);
}
#include "tst_fieldcontrols.moc"
