/*
 * Stands in for the program's dialogs, recording each call and answering from a queue filled
 * beforehand. Questions and input boxes share that one queue, so answers must be scripted in the
 * order the dialogs appear. A mismatch goes through fail(), and the caller gets a refusal so that
 * it can run on.
 */
#include "tests/support/scripteddialogs.h"

#include <QTest>

namespace zk::test {

using zk::ui::Button;
using zk::ui::Buttons;

ScriptedDialogs::ScriptedDialogs()
    : m_previous(zk::ui::setDialogs(this))
{
}

// The previous dialogs go back first, then leftover answers are reported.
ScriptedDialogs::~ScriptedDialogs()
{
    zk::ui::setDialogs(m_previous);
    if (!m_script.isEmpty())
        fail(QStringLiteral("%1 scripted answer(s) never asked for").arg(m_script.size()));
}

ScriptedDialogs &ScriptedDialogs::answer(Button button)
{
    m_script.append({Kind::Question, button, std::nullopt});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::answerInput(const QString &text)
{
    m_script.append({Kind::Input, Button::None, text});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::cancelInput()
{
    // No text means cancelled, whereas answerInput() with an empty string is a confirmed empty
    // input.
    m_script.append({Kind::Input, Button::None, std::nullopt});
    return *this;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Call &call : m_calls)
        out.append(call.text);
    return out;
}

// Dropping the script also keeps the destructor from reporting its answers. A test already marked
// as failed stays failed.
void ScriptedDialogs::clear()
{
    m_calls.clear();
    m_script.clear();
    m_failures.clear();
}

void ScriptedDialogs::fail(const QString &why)
{
    m_failures.append(why);
    const QByteArray message = "ScriptedDialogs: " + why.toUtf8();
    // Outside a test function (or after an earlier failure of it) there is
    // nothing to mark; the message still shows in the log.
    if (QTest::currentTestFunction() && !QTest::currentTestFailed())
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    else
        qWarning("%s", message.constData());
}

void ScriptedDialogs::show(QWidget *, zk::ui::Icon icon, const QString &text, const QString &caption)
{
    Call call;
    call.kind = Kind::Message;
    call.icon = icon;
    call.caption = caption;
    call.text = text;
    call.buttons = Button::Ok;
    call.defaultButton = Button::Ok;
    m_calls.append(call);
}

Button ScriptedDialogs::ask(QWidget *, zk::ui::Icon icon, const QString &text, const QString &caption,
                            Buttons buttons, Button defaultButton)
{
    Call call;
    call.kind = Kind::Question;
    call.icon = icon;
    call.caption = caption;
    call.text = text;
    call.buttons = buttons;
    call.defaultButton = defaultButton;
    m_calls.append(call);

    // The mildest way out the question offers: Cancel, else No, else its default button.
    const Button refusal = buttons.testFlag(Button::Cancel) ? Button::Cancel
                           : buttons.testFlag(Button::No)   ? Button::No
                                                            : defaultButton;
    // An answer of the wrong kind is not taken from the queue; it stays first for the next dialog.
    if (m_script.isEmpty() || m_script.first().kind != Kind::Question) {
        fail(QStringLiteral("unscripted question \"%1\"").arg(text));
        return refusal;
    }
    // Taken before the button is checked, so an answer the question does not offer is used up all
    // the same.
    const Answer next = m_script.takeFirst();
    if (!buttons.testFlag(next.button)) {
        fail(QStringLiteral("scripted answer is not a button of the question \"%1\"").arg(text));
        return refusal;
    }
    return next.button;
}

std::optional<QString> ScriptedDialogs::input(QWidget *, const QString &caption, const QString &prompt,
                                              const QString &defaultText, zk::ui::Echo echo)
{
    Call call;
    call.kind = Kind::Input;
    call.caption = caption;
    call.text = prompt;
    call.defaultText = defaultText;
    call.echo = echo;
    call.buttons = Button::Ok | Button::Cancel;
    call.defaultButton = Button::Ok;
    m_calls.append(call);

    // As in ask(), a waiting answer for a question stays in the queue and the box counts as
    // cancelled.
    if (m_script.isEmpty() || m_script.first().kind != Kind::Input) {
        fail(QStringLiteral("unscripted input box \"%1\"").arg(prompt));
        return std::nullopt;
    }
    return m_script.takeFirst().text;
}

} // namespace zk::test
