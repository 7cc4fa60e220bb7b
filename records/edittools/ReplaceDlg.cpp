/*
 * A small modal form collects the search and replacement texts for one field, and a free function
 * does the replacing. OK and Abbruch only close the dialog with accept or reject. The caller then
 * reads both edits and passes their texts to replacedText for each value.
 */
#include "records/edittools/ReplaceDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zk::edittools {

TfrmReplace::TfrmReplace(const QString &field, const QString &current, QWidget *parent)
    : QDialog(parent)
    , AReplaceField(field)
{
    setWindowTitle(QStringLiteral("Ersetzten"));
    lbField = new QLabel(QStringLiteral("Feld \"%1\" wird bearbeitet").arg(field), this);
    edSearch = new QLineEdit(current, this);
    edReplace = new QLineEdit(current, this);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"), this);
    // Enter in either edit presses Abbruch, so a replacement needs a deliberate choice of OK.
    OkBtn->setAutoDefault(false);
    CancelBtn->setDefault(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Suchen nach:"), edSearch);
    form->addRow(QStringLiteral("Ersetzen durch:"), edReplace);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbField);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(420, minimumSizeHint().height());
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString replacedText(const QString &value, const QString &search, const QString &replacement)
{
    // QString::replace with an empty search text would insert the replacement around every
    // character.
    if (search.isEmpty())
        return value;
    QString out = value;
    // With "rot" and "Blau", "Rot, ROT" becomes "Blau, Blau"; inserted text is not searched again.
    return out.replace(search, replacement, Qt::CaseInsensitive);
}

} // namespace zk::edittools
