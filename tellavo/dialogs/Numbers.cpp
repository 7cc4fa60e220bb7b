/*
 * Converts typed text to numbers, reporting failure as an empty optional, and supplies the
 * matching German messages and a shared button row. Callers parse first and build the message from
 * the same text when parsing fails.
 */
#include "tellavo/dialogs/Numbers.h"

#include "platform/text/German.h"

#include <QDialog>
#include <QDialogButtonBox>

namespace zk::tellavo {

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    // Empty text, a fraction or a value beyond the int range, such as 2147483648, leaves ok false.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> userNumber(const QString &text)
{
    // Before :: only namespaces and types are looked up, so the parameter does not hide the
    // namespace of the same name.
    return text::parseNumber(text);
}

QString notWholeNumberMessage(const QString &text)
{
    return QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(text);
}

QString notNumberMessage(const QString &text)
{
    return QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(text);
}

// The box has no parent yet; adding it to the dialog's layout gives it its owner.
QDialogButtonBox *okCancelButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Abbruch"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace zk::tellavo
