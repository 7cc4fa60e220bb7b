#pragma once

#include "platform/ui/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zk::test {

// The test double of the program's dialogs. Created, it installs itself as
// zk::ui::dialogs(); destroyed, it puts the previous dialogs back.
//
// Every call is recorded in order (kind, icon, caption, text or prompt).
// Message boxes need no answer. Questions and input boxes take the next
// answer of the script; a question or input box without a scripted answer,
// or with an answer of the wrong kind, fails the running test (and is kept in
// failures()) and gets Cancel/No or a cancelled input, so the code under test
// runs on instead of waiting. Answers left over when the double is destroyed
// fail the test too: a question the test expected never came.
class ScriptedDialogs final : public zk::ui::Dialogs
{
public:
    enum class Kind { Message, Question, Input };

    struct Call
    {
        Kind kind = Kind::Message;
        zk::ui::Icon icon = zk::ui::Icon::None;
        QString caption;
        QString text; // the message, the question or the input box's prompt
        zk::ui::Buttons buttons;
        zk::ui::Button defaultButton = zk::ui::Button::None;
        QString defaultText;
        zk::ui::Echo echo = zk::ui::Echo::Normal;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // The script, consumed in order by questions and input boxes.
    ScriptedDialogs &answer(zk::ui::Button button);
    ScriptedDialogs &answerInput(const QString &text);
    ScriptedDialogs &cancelInput();

    const QList<Call> &calls() const { return m_calls; }
    QStringList texts() const;         // the text of every call, in order
    int pendingAnswers() const { return int(m_script.size()); }
    const QStringList &failures() const { return m_failures; }
    // Forgets calls, failures and the rest of the script.
    void clear();

    void show(QWidget *parent, zk::ui::Icon icon, const QString &text, const QString &caption) override;
    zk::ui::Button ask(QWidget *parent, zk::ui::Icon icon, const QString &text, const QString &caption,
                       zk::ui::Buttons buttons, zk::ui::Button defaultButton) override;
    std::optional<QString> input(QWidget *parent, const QString &caption, const QString &prompt,
                                 const QString &defaultText, zk::ui::Echo echo) override;

private:
    struct Answer
    {
        Kind kind;
        zk::ui::Button button = zk::ui::Button::None;
        std::optional<QString> text;
    };

    void fail(const QString &why);

    QList<Call> m_calls;
    QList<Answer> m_script;
    QStringList m_failures;
    zk::ui::Dialogs *m_previous;
};

} // namespace zk::test
