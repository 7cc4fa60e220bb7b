/*
 * Fills a list that can be sorted by dragging with file names and reads them back row by row, so
 * the order on screen is the result. Files go in through setTemplates() before the dialog is
 * shown; templates() and templateText() read the list itself afterwards. They return the moved
 * order even after a cancel, so only the dialog's result tells whether it counts.
 */
#include "core/widgets/TemplateDlg.h"

#include "core/widgets/ReorderList.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTemplate::TfrmTemplate(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTemplate"));
    setWindowTitle(QStringLiteral("Reihenfolge der Vorlagen bestimmen"));
    lbTemplate = new ReorderList(this);
    lbTemplate->setObjectName(QStringLiteral("lbTemplate"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"), this);
    // Enter and Escape both leave the order untouched; OK needs a click.
    CancelBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTemplate);
    layout->addLayout(buttons);
    resize(420, 300);
}

void TfrmTemplate::setTemplates(const QStringList &files)
{
    lbTemplate->clear();
    lbTemplate->addItems(files);
    if (!files.isEmpty())
        lbTemplate->setCurrentRow(0);
}

QStringList TfrmTemplate::templates() const
{
    QStringList out;
    for (int i = 0; i < lbTemplate->count(); ++i)
        out.append(lbTemplate->item(i)->text());
    return out;
}

// The rows "a" and "b" give "a;b;", and an empty list gives an empty text.
QString TfrmTemplate::templateText() const
{
    QString text;
    for (const QString &t : templates())
        text += t + QLatin1Char(';');
    return text;
}
