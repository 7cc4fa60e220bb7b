/*
 * Builds a dialog with one number field per picture edge and turns their text into a QMargins for
 * the caller. Each field starts at 0, and nothing is checked while typing: margins() parses what
 * the fields hold at the moment it is called.
 */
#include "tellavo/dialogs/CropForm.h"

#include "tellavo/dialogs/Numbers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zk::tellavo {

TCropForm::TCropForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CropForm"));
    setWindowTitle(QStringLiteral("Ränder beschneiden"));
    auto *form = new QFormLayout;
    // Takes the member pointer by reference, so one call both sets the member and adds its row.
    auto field = [&](QLineEdit *&edit, const char *name, const QString &label) {
        edit = new QLineEdit(QStringLiteral("0"));
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(label, edit);
    };
    field(LeftFld, "LeftFld", QStringLiteral("&Links"));
    field(TopFld, "TopFld", QStringLiteral("&Oben"));
    field(RightFld, "RightFld", QStringLiteral("&Rechts"));
    field(BottomFld, "BottomFld", QStringLiteral("&Unten"));
    auto *buttons = okCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::optional<QMargins> TCropForm::margins(QString *error) const
{
    int values[4];
    // This order must match the QMargins constructor: left, top, right, bottom. The texts 5, 0, 10
    // and 2 give QMargins(5, 0, 10, 2).
    const QLineEdit *fields[] = {LeftFld, TopFld, RightFld, BottomFld};
    for (int i = 0; i < 4; ++i) {
        const auto value = wholeNumber(fields[i]->text());
        if (!value) {
            if (error)
                *error = notWholeNumberMessage(fields[i]->text());
            // The first bad field ends the reading, so the message names that field alone.
            return std::nullopt;
        }
        values[i] = *value;
    }
    return QMargins(values[0], values[1], values[2], values[3]);
}

} // namespace zk::tellavo
