#pragma once

#include <QFlags>
#include <QString>

#include <optional>

class QWidget;

namespace zk::ui {

// The icon of a message box. `None` is the plain box that only carries text.
enum class Icon { None, Information, Warning, Error, Question };

enum class Button {
    None = 0x00,
    Ok = 0x01,
    Cancel = 0x02,
    Yes = 0x04,
    No = 0x08,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
};
Q_DECLARE_FLAGS(Buttons, Button)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

enum class Echo { Normal, Password };

// Every message box, question and input box of the program goes through the
// one installed instance of this interface: the real one shows Qt dialogs,
// tests install a double that records the German texts and answers from a
// script. An empty caption lets the implementation choose the usual one.
class Dialogs
{
public:
    virtual ~Dialogs();

    // A box with one OK button.
    virtual void show(QWidget *parent, Icon icon, const QString &text, const QString &caption) = 0;

    // A box with the given buttons; returns the button pressed. Closing the
    // box without a button gives Cancel when offered, else No, else the default.
    virtual Button ask(QWidget *parent, Icon icon, const QString &text, const QString &caption,
                       Buttons buttons, Button defaultButton) = 0;

    // An input box; nullopt when cancelled, an empty text when confirmed empty.
    virtual std::optional<QString> input(QWidget *parent, const QString &caption, const QString &prompt,
                                         const QString &defaultText, Echo echo) = 0;
};

// The installed dialogs; the Qt widgets implementation unless replaced.
Dialogs &dialogs();

// Installs `replacement` (nullptr: back to the Qt widgets implementation) and
// returns the one installed before. The caller keeps ownership.
Dialogs *setDialogs(Dialogs *replacement);

// Installs dialogs for the life of the object and puts the previous ones back.
class DialogsOverride
{
public:
    explicit DialogsOverride(Dialogs *replacement);
    ~DialogsOverride();
    DialogsOverride(const DialogsOverride &) = delete;
    DialogsOverride &operator=(const DialogsOverride &) = delete;

private:
    Dialogs *m_previous;
};

// The calls the program uses.
void error(QWidget *parent, const QString &text, const QString &caption = {});
void warning(QWidget *parent, const QString &text, const QString &caption = {});
void information(QWidget *parent, const QString &text, const QString &caption = {});
void message(QWidget *parent, const QString &text, const QString &caption = {}); // plain box, no icon

// Question icon, Yes and No; returns Button::Yes or Button::No.
[[nodiscard]] Button question(QWidget *parent, const QString &text, const QString &caption = {},
                              Button defaultButton = Button::Yes);
// Question icon, Yes, No and Cancel.
[[nodiscard]] Button questionYesNoCancel(QWidget *parent, const QString &text, const QString &caption = {},
                                         Button defaultButton = Button::Yes);
[[nodiscard]] Button ask(QWidget *parent, Icon icon, const QString &text, const QString &caption,
                         Buttons buttons, Button defaultButton);

[[nodiscard]] std::optional<QString> inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                              const QString &defaultText = {});
// As inputBox, the typed characters hidden.
[[nodiscard]] std::optional<QString> passwordBox(QWidget *parent, const QString &caption, const QString &prompt);

} // namespace zk::ui
