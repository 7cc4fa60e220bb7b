/*
 * Checks that the message, question and input functions of zk::ui go through an exchangeable
 * Dialogs object, and that ScriptedDialogs can take its place in tests. A test creates the double,
 * queues its answers in the order of the coming calls, runs the dialogue and then reads back the
 * recorded calls. When the double goes out of scope, the previous dialogs return and answers left
 * in the queue fail the test. The last test has no double and needs the offscreen platform.
 */
#include "platform/ui/Dialogs.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

using zk::test::ScriptedDialogs;
using zk::ui::Button;
using zk::ui::Buttons;
using zk::ui::Icon;
using Kind = ScriptedDialogs::Kind;

// QTest keeps column values by meta type, so these types must be declared before addColumn and
// QFETCH can use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(zk::ui::Icon)
Q_DECLARE_METATYPE(zk::ui::Button)
Q_DECLARE_METATYPE(zk::ui::Buttons)
Q_DECLARE_METATYPE(ScriptedDialogs::Kind)

namespace {

// Stands for a piece of the program that talks to the user in several steps.
struct Outcome
{
    // None and an empty optional are the values before any answer. For the two texts, an empty
    // optional after the call means cancelled, while an empty string means confirmed without text.
    Button rename = Button::None;
    std::optional<QString> name;
    std::optional<QString> password;
    Button save = Button::None;
};

// Makes six calls, of which four bring back an answer; the error at the start and the information
// at the end are only shown. No answer changes the path, so a test can count on all six calls.
Outcome renameDialogue()
{
    Outcome o;
    zk::ui::error(nullptr, QStringLiteral("Datenbankpfad C:\\Daten nicht gefunden."));
    o.rename = zk::ui::question(nullptr, QStringLiteral("Soll die Verknüpfung angezeigt werden?"));
    o.name = zk::ui::inputBox(nullptr, QStringLiteral("Reiter umbenennen"), QStringLiteral("neue Bezeichnung:"));
    o.password = zk::ui::passwordBox(nullptr, QStringLiteral("Zalkor - Paßwort"),
                                     QStringLiteral("Bitte Paßwort eingeben:"));
    o.save = zk::ui::questionYesNoCancel(nullptr, QStringLiteral("Änderungen speichern?"),
                                         QStringLiteral("Bestätigen"), Button::No);
    zk::ui::information(nullptr, QStringLiteral("ZKX Einträge in die Registry geschrieben!"));
    return o;
}

} // namespace

class TestUi : public QObject
{
    Q_OBJECT
private slots:
    void recordsInOrderAndAnswersFromScript();
    void eachCallShowsItsIconAndButtons_data();
    void eachCallShowsItsIconAndButtons();
    void inputCancelledDiffersFromEmpty_data();
    void inputCancelledDiffersFromEmpty();
    void unscriptedCallFailsTheTest_data();
    void unscriptedCallFailsTheTest();
    void leftoverAnswerFailsTheTest();
    void overrideRestoresPrevious();
    void realDialogsNeverBlockOffscreen();
};

void TestUi::recordsInOrderAndAnswersFromScript()
{
    ScriptedDialogs dialogs;
    // Four answers for the four calls that want one, in call order: the first question, the name,
    // the password, the question about saving. The two plain messages take nothing from the queue.
    dialogs.answer(Button::No).answerInput(QStringLiteral("Bleche")).answerInput(QStringLiteral("geheim")).answer(
        Button::Cancel);

    const Outcome o = renameDialogue();

    QCOMPARE(o.rename, Button::No);
    QCOMPARE(o.name, std::optional<QString>(QStringLiteral("Bleche")));
    QCOMPARE(o.password, std::optional<QString>(QStringLiteral("geheim")));
    QCOMPARE(o.save, Button::Cancel);
    QCOMPARE(dialogs.texts(), QStringList({QStringLiteral("Datenbankpfad C:\\Daten nicht gefunden."),
                                           QStringLiteral("Soll die Verknüpfung angezeigt werden?"),
                                           QStringLiteral("neue Bezeichnung:"),
                                           QStringLiteral("Bitte Paßwort eingeben:"),
                                           QStringLiteral("Änderungen speichern?"),
                                           QStringLiteral("ZKX Einträge in die Registry geschrieben!")}));
    // The positions follow the six calls: 0 error, 1 question, 2 input box, 3 password box, 4
    // question about saving, 5 information.
    const auto &calls = dialogs.calls();
    QCOMPARE(calls.at(2).caption, QStringLiteral("Reiter umbenennen"));
    QCOMPARE(calls.at(2).echo, zk::ui::Echo::Normal);
    QCOMPARE(calls.at(3).caption, QStringLiteral("Zalkor - Paßwort"));
    QCOMPARE(calls.at(3).echo, zk::ui::Echo::Password);
    QCOMPARE(calls.at(4).caption, QStringLiteral("Bestätigen"));
    // The default button is recorded but does not decide the result: the call proposes No, and the
    // script still answers Cancel.
    QCOMPARE(calls.at(4).defaultButton, Button::No);
    QCOMPARE(dialogs.pendingAnswers(), 0);
    QVERIFY(dialogs.failures().isEmpty());
}

void TestUi::eachCallShowsItsIconAndButtons_data()
{
    // The number selects the function in the switch of the test below, so both lists must be
    // changed together.
    QTest::addColumn<int>("call");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<Buttons>("buttons");

    QTest::newRow("error") << 0 << Kind::Message << Icon::Error << Buttons(Button::Ok);
    QTest::newRow("warning") << 1 << Kind::Message << Icon::Warning << Buttons(Button::Ok);
    QTest::newRow("information") << 2 << Kind::Message << Icon::Information << Buttons(Button::Ok);
    QTest::newRow("plain message") << 3 << Kind::Message << Icon::None << Buttons(Button::Ok);
    QTest::newRow("yes/no") << 4 << Kind::Question << Icon::Question << (Button::Yes | Button::No);
    QTest::newRow("yes/no/cancel") << 5 << Kind::Question << Icon::Question
                                   << (Button::Yes | Button::No | Button::Cancel);
    // A warning icon, yet recorded as a question: the kind does not follow from the icon.
    QTest::newRow("abort/retry/ignore") << 6 << Kind::Question << Icon::Warning
                                        << (Button::Abort | Button::Retry | Button::Ignore);
}

void TestUi::eachCallShowsItsIconAndButtons()
{
    QFETCH(int, call);
    QFETCH(Kind, kind);
    QFETCH(Icon, icon);
    QFETCH(Buttons, buttons);

    const QString text = QStringLiteral("Datei ist gesperrt: Größe ändern?");
    const QString caption = QStringLiteral("Übernehmen");
    ScriptedDialogs dialogs;
    // Only questions get an answer, since one queued for a plain message would be left over and
    // fail the test. It must also be a button on offer, hence Retry for the row that has no Yes.
    if (kind == Kind::Question)
        dialogs.answer(buttons.testFlag(Button::Retry) ? Button::Retry : Button::Yes);
    switch (call) {
    case 0: zk::ui::error(nullptr, text, caption); break;
    case 1: zk::ui::warning(nullptr, text, caption); break;
    case 2: zk::ui::information(nullptr, text, caption); break;
    case 3: zk::ui::message(nullptr, text, caption); break;
    case 4: QCOMPARE(zk::ui::question(nullptr, text, caption), Button::Yes); break;
    case 5: QCOMPARE(zk::ui::questionYesNoCancel(nullptr, text, caption), Button::Yes); break;
    case 6:
        QCOMPARE(zk::ui::ask(nullptr, Icon::Warning, text, caption, buttons, Button::Retry), Button::Retry);
        break;
    }
    // This stands before first(), because a failed QCOMPARE leaves the method and so an empty list
    // is never read. It also catches a row number without a case in the switch.
    QCOMPARE(dialogs.calls().size(), 1);
    const ScriptedDialogs::Call &c = dialogs.calls().first();
    QCOMPARE(c.kind, kind);
    QCOMPARE(c.icon, icon);
    QCOMPARE(c.buttons, buttons);
    QCOMPARE(c.text, text);
    QCOMPARE(c.caption, caption);
}

void TestUi::inputCancelledDiffersFromEmpty_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("typed");

    QTest::newRow("typed") << false << QStringLiteral("Reiter ä");
    // Built from "" the string is empty but not null, unlike QString(). The next row's null text
    // is never used, because that row cancels.
    QTest::newRow("confirmed empty") << false << QString(QLatin1String(""));
    QTest::newRow("cancelled") << true << QString();
}

void TestUi::inputCancelledDiffersFromEmpty()
{
    QFETCH(bool, cancel);
    QFETCH(QString, typed);

    ScriptedDialogs dialogs;
    if (cancel)
        dialogs.cancelInput();
    else
        dialogs.answerInput(typed);
    const std::optional<QString> got =
        zk::ui::inputBox(nullptr, QStringLiteral("Datensätze wiederverwenden:"), QStringLiteral("Anzahl"),
                         QStringLiteral("1"));
    QCOMPARE(got.has_value(), !cancel);
    if (!cancel) {
        QCOMPARE(*got, typed);
        // QCOMPARE takes a null and an empty QString as equal, so a confirmed empty input that
        // came back null would slip through without this check.
        QVERIFY(!got->isNull() || typed.isNull());
    }
    // The proposed text is recorded but never stands in for the answer: confirming an empty box
    // gives an empty text, not "1".
    QCOMPARE(dialogs.calls().first().defaultText, QStringLiteral("1"));
}

void TestUi::unscriptedCallFailsTheTest_data()
{
    QTest::addColumn<int>("scripted"); // 0 nothing, 1 an input answer, 2 the answer Cancel
    QTest::addColumn<bool>("yesNoCancel");
    QTest::addColumn<Button>("fallback");

    // The expected result is the cautious button among those on offer: Cancel where there is one,
    // otherwise No.
    QTest::newRow("yes/no, no script") << 0 << false << Button::No;
    QTest::newRow("yes/no/cancel, no script") << 0 << true << Button::Cancel;
    QTest::newRow("yes/no, input answer next") << 1 << false << Button::No;
    QTest::newRow("yes/no, Cancel not offered") << 2 << false << Button::No;
}

void TestUi::unscriptedCallFailsTheTest()
{
    QFETCH(int, scripted);
    QFETCH(bool, yesNoCancel);
    QFETCH(Button, fallback);

    const QString text = QStringLiteral("Momentaner Zählerstand \"7\", Zähler verändern?");
    Button got = Button::None;
    QStringList failures;
    {
        // The double gets a scope of its own so that its closing check runs before the comparisons
        // below. The results are therefore kept in variables outside it.
        ScriptedDialogs dialogs;
        if (scripted == 1)
            dialogs.answerInput(QStringLiteral("x"));
        if (scripted == 2)
            dialogs.answer(Button::Cancel);
        // The mark applies to the next check, which is the failure the double reports during the
        // call, so no other check may come between. Continue lets the method go on afterwards.
        QEXPECT_FAIL("", "the double must fail a test on an unscripted question", Continue);
        got = yesNoCancel ? zk::ui::questionYesNoCancel(nullptr, text) : zk::ui::question(nullptr, text);
        failures = dialogs.failures();
        dialogs.clear(); // the leftover input answer is not what this row checks
    }
    QCOMPARE(got, fallback);
    QCOMPARE(failures.size(), 1);
    // The failure has to quote the question, so that whoever reads the log can find the call that
    // lacked an answer.
    QVERIFY2(failures.first().contains(text), qPrintable(failures.first()));
}

void TestUi::leftoverAnswerFailsTheTest()
{
    std::optional<QString> name;
    {
        ScriptedDialogs dialogs;
        // Two answers for one call: the input box takes "A", and Yes stays in the queue.
        dialogs.answerInput(QStringLiteral("A")).answer(Button::Yes);
        name = zk::ui::inputBox(nullptr, QStringLiteral("Reiter umbenennen"), QStringLiteral("neue Bezeichnung:"));
        QCOMPARE(dialogs.pendingAnswers(), 1);
        // Set as the last statement of the scope because the failure comes from the double's
        // destructor. Placed any earlier, the mark would be used up by the QCOMPARE above.
        QEXPECT_FAIL("", "an expected question that never came fails the test", Continue);
    }
    QCOMPARE(name, std::optional<QString>(QStringLiteral("A")));

    // An unscripted input box fails the same way and reads as cancelled.
    ScriptedDialogs dialogs;
    QEXPECT_FAIL("", "the double must fail a test on an unscripted input box", Continue);
    const std::optional<QString> got = zk::ui::passwordBox(nullptr, QStringLiteral("Zalkor - Paßwort"),
                                                           QStringLiteral("Bitte Paßwort eingeben:"));
    QVERIFY(!got.has_value());
    QCOMPARE(dialogs.failures().size(), 1);
}

void TestUi::overrideRestoresPrevious()
{
    // Doubles nest: the inner one takes the calls while it lives, and its end brings back the
    // outer one, not the real dialogs. The outer list then holds "außen" alone, so "innen" did not
    // reach it.
    ScriptedDialogs outer;
    {
        ScriptedDialogs inner;
        zk::ui::warning(nullptr, QStringLiteral("innen"));
        QCOMPARE(inner.texts(), QStringList(QStringLiteral("innen")));
    }
    zk::ui::warning(nullptr, QStringLiteral("außen"));
    QCOMPARE(outer.texts(), QStringList(QStringLiteral("außen")));

    {
        zk::ui::DialogsOverride back(nullptr); // the real dialogs
        QCOMPARE(&zk::ui::dialogs() == &outer, false);
    }
    // The cast gives both sides the same pointer type, which QCOMPARE requires.
    QCOMPARE(&zk::ui::dialogs(), static_cast<zk::ui::Dialogs *>(&outer));
}

void TestUi::realDialogsNeverBlockOffscreen()
{
    // A test that forgot its double must not hang on a modal box: the real
    // dialogs refuse to wait on the offscreen platform and give the
    // cautious answer.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    // ignoreMessage must come before the call. It also demands the warning: if none matches the
    // pattern, the test fails, so each refusal has to be logged with the text of its box.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Zähler verändern\\?")));
    QCOMPARE(zk::ui::question(nullptr, QStringLiteral("Zähler verändern?")), Button::No);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Änderungen speichern\\?")));
    QCOMPARE(zk::ui::questionYesNoCancel(nullptr, QStringLiteral("Änderungen speichern?")), Button::Cancel);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("neue Bezeichnung:")));
    // The proposed text "alt" must not be returned as if the user had confirmed it.
    QVERIFY(!zk::ui::inputBox(nullptr, QStringLiteral("Reiter umbenennen"), QStringLiteral("neue Bezeichnung:"),
                              QStringLiteral("alt"))
                 .has_value());
    // The word "Fehler" is not in the text passed below, so the warning must carry more than that
    // text.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Fehler.*nicht gefunden")));
    zk::ui::error(nullptr, QStringLiteral("Maske \"a.dbm\" nicht gefunden!"));
}

QTEST_MAIN(TestUi)
#include "tst_ui.moc"
