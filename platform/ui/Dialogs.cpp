/*
 * Puts the program's message and input boxes behind one replaceable object. The free functions at
 * the end fix the icon and the button set and forward to dialogs(), which picks the installed
 * replacement or else the Qt widgets implementation. That implementation builds a modal box with
 * German labels, or, where no box can be shown, logs the text and returns the answer that closing
 * the box would give. The installed pointer is a plain global without a lock, and it does not own
 * what it points to.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace zk::ui {

namespace {

// Ties one of the program's button flags to Qt's standard button and to the label that replaces
// Qt's own text.
struct ButtonInfo
{
    Button button;
    QMessageBox::StandardButton standard;
    const char *text; // the German label, UTF-8
};

// ask() walks this table to build a box, so a Button value without a row here would not appear
// even if the caller asked for it. An ampersand marks the letter after it as the keyboard
// shortcut.
const ButtonInfo kButtons[] = {
    {Button::Ok, QMessageBox::Ok, "OK"},
    {Button::Cancel, QMessageBox::Cancel, "Abbrechen"},
    {Button::Yes, QMessageBox::Yes, "&Ja"},
    {Button::No, QMessageBox::No, "&Nein"},
    {Button::Abort, QMessageBox::Abort, "&Abbrechen"},
    {Button::Retry, QMessageBox::Retry, "&Wiederholen"},
    {Button::Ignore, QMessageBox::Ignore, "&Ignorieren"},
};

QString defaultCaption(Icon icon)
{
    switch (icon) {
    case Icon::Error:
        return QStringLiteral("Fehler");
    case Icon::Warning:
        return QStringLiteral("Warnung");
    case Icon::Information:
        return QStringLiteral("Information");
    case Icon::Question:
        return QStringLiteral("Bestätigen");
    case Icon::None:
        break;
    }
    // Only the plain box gets here: it has no kind to name, so the application's display name
    // serves as title.
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Zalkor") : name;
}

QMessageBox::Icon messageBoxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The answer of a box closed without pressing a button.
Button escapeAnswer(Buttons buttons, Button defaultButton)
{
    // The order matters: the most harmless answer on offer wins over the default. Yes and No with
    // default Yes gives No.
    if (buttons.testFlag(Button::Cancel))
        return Button::Cancel;
    if (buttons.testFlag(Button::No))
        return Button::No;
    // Abort, Retry and Ignore with default Retry gives Abort, so closing the box does not start
    // another attempt.
    if (buttons.testFlag(Button::Abort))
        return Button::Abort;
    return defaultButton;
}

// A modal box needs a real window system: without a QApplication, or on the
// offscreen and minimal platforms (headless runs, tests that forgot to install
// their double), exec() would wait for a click that can never come.
bool canShowDialogs()
{
    // The cast also fails for a null instance and for a plain QCoreApplication or QGuiApplication,
    // none of which can carry widgets.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

class WidgetDialogs final : public Dialogs
{
public:
    void show(QWidget *parent, Icon icon, const QString &text, const QString &caption) override
    {
        // With OK as the only button the answer holds no information, so it is dropped.
        ask(parent, icon, text, caption, Button::Ok, Button::Ok);
    }

    Button ask(QWidget *parent, Icon icon, const QString &text, const QString &caption, Buttons buttons,
               Button defaultButton) override
    {
        // An empty set would leave the loop below with nothing to add; it is treated as a box with
        // OK.
        if (buttons == Buttons())
            buttons = Button::Ok;
        const QString title = caption.isEmpty() ? defaultCaption(icon) : caption;
        if (!canShowDialogs()) {
            qWarning("zk::ui: no window system for the box \"%s\": %s", qUtf8Printable(title),
                     qUtf8Printable(text));
            // Callers get a usable answer without a box: Yes, No and Cancel yields Cancel,
            // whatever the default is.
            return escapeAnswer(buttons, defaultButton);
        }
        QMessageBox box(messageBoxIcon(icon), title, text, QMessageBox::NoButton, parent);
        // Remembers which widget stands for which flag, for the escape button and for reading the
        // answer after exec().
        QList<QPair<QAbstractButton *, Button>> made;
        for (const ButtonInfo &info : kButtons) {
            if (!buttons.testFlag(info.button))
                continue;
            QPushButton *b = box.addButton(info.standard);
            // Adding by standard button keeps Qt's role and placement for it; only the label
            // changes.
            b->setText(QString::fromUtf8(info.text));
            made.append({b, info.button});
            if (info.button == defaultButton)
                box.setDefaultButton(b);
        }
        // Qt is told the same escape button that the fallback return uses, so the Escape key and
        // the window's close button agree with it. If the default is returned here but was not
        // offered, no widget matches and Qt applies its own rule.
        const Button escape = escapeAnswer(buttons, defaultButton);
        for (const auto &[widget, button] : made) {
            if (button == escape)
                box.setEscapeButton(widget);
        }
        box.exec();
        // The answer is found by widget, not from the result of exec(). No match means that no
        // button of ours was recorded as clicked.
        for (const auto &[widget, button] : made) {
            if (box.clickedButton() == widget)
                return button;
        }
        return escape;
    }

    std::optional<QString> input(QWidget *parent, const QString &caption, const QString &prompt,
                                 const QString &defaultText, Echo echo) override
    {
        if (!canShowDialogs()) {
            qWarning("zk::ui: no window system for the input box \"%s\": %s", qUtf8Printable(caption),
                     qUtf8Printable(prompt));
            // The same result as a cancelled box, so callers need no separate case for a headless
            // run.
            return std::nullopt;
        }
        QInputDialog dialog(parent);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        // A default text is ignored for passwords, so the field does not open with hidden
        // characters the user has not typed.
        dialog.setTextValue(echo == Echo::Password ? QString() : defaultText);
        dialog.setTextEchoMode(echo == Echo::Password ? QLineEdit::Password : QLineEdit::Normal);
        dialog.setOkButtonText(QStringLiteral("OK"));
        dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }
};

WidgetDialogs &widgetDialogs()
{
    // Built on the first call, so a program that installs a replacement beforehand does not create
    // it.
    static WidgetDialogs instance;
    return instance;
}

// Null means the Qt widgets implementation.
Dialogs *g_installed = nullptr;

} // namespace

Dialogs::~Dialogs() = default;

Dialogs &dialogs()
{
    // Looked up on each call, so a replacement takes effect with the next box.
    return g_installed ? *g_installed : widgetDialogs();
}

Dialogs *setDialogs(Dialogs *replacement)
{
    // May be null; passing that null back in later restores the widgets implementation, which is
    // how DialogsOverride undoes itself.
    Dialogs *previous = g_installed;
    g_installed = replacement;
    return previous;
}

DialogsOverride::DialogsOverride(Dialogs *replacement)
    : m_previous(setDialogs(replacement))
{
}

DialogsOverride::~DialogsOverride()
{
    // Nested overrides must end in reverse order of their creation, or an older pointer is put
    // back over a newer one.
    setDialogs(m_previous);
}

void error(QWidget *parent, const QString &text, const QString &caption)
{
    dialogs().show(parent, Icon::Error, text, caption);
}

void warning(QWidget *parent, const QString &text, const QString &caption)
{
    dialogs().show(parent, Icon::Warning, text, caption);
}

void information(QWidget *parent, const QString &text, const QString &caption)
{
    dialogs().show(parent, Icon::Information, text, caption);
}

void message(QWidget *parent, const QString &text, const QString &caption)
{
    dialogs().show(parent, Icon::None, text, caption);
}

Button question(QWidget *parent, const QString &text, const QString &caption, Button defaultButton)
{
    return dialogs().ask(parent, Icon::Question, text, caption, Button::Yes | Button::No, defaultButton);
}

Button questionYesNoCancel(QWidget *parent, const QString &text, const QString &caption, Button defaultButton)
{
    return dialogs().ask(parent, Icon::Question, text, caption, Button::Yes | Button::No | Button::Cancel,
                         defaultButton);
}

Button ask(QWidget *parent, Icon icon, const QString &text, const QString &caption, Buttons buttons,
           Button defaultButton)
{
    return dialogs().ask(parent, icon, text, caption, buttons, defaultButton);
}

std::optional<QString> inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                const QString &defaultText)
{
    return dialogs().input(parent, caption, prompt, defaultText, Echo::Normal);
}

std::optional<QString> passwordBox(QWidget *parent, const QString &caption, const QString &prompt)
{
    // No default text is passed, since the password field would start empty anyway.
    return dialogs().input(parent, caption, prompt, QString(), Echo::Password);
}

} // namespace zk::ui
