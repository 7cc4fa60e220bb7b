/*
 * Joins one text field and one button to the registration functions of zk::createzkx. The
 * constructor fills the field through FormShow(); a click normalises the folder in the field,
 * passes it to registerZkxType() and shows either the reason for the failure or a confirmation.
 */
#include "createzkx/registration/CreateZkxWindow.h"

#include "createzkx/registration/ZkxRegistration.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TForm4::TForm4(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("ZKX"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(420);
    Button1 = new QPushButton(QStringLiteral("Button1"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto *row = new QHBoxLayout(this);
    row->addWidget(Edit1, 1);
    row->addWidget(Button1);
    // The click has no use for the result, which matters only to a direct caller.
    connect(Button1, &QPushButton::clicked, this, [this] { (void)Button1Click(); });
    FormShow();
}

void TForm4::FormShow()
{
    Edit1->setText(zk::createzkx::defaultZalkorFolder());
}

bool TForm4::Button1Click()
{
    // A folder typed without its trailing separator gets one.
    Edit1->setText(zk::createzkx::withTrailingSeparator(Edit1->text()));
    QString error;
    if (!zk::createzkx::registerZkxType(Edit1->text(), &error)) {
        zk::ui::error(this, error);
        return false;
    }
    zk::ui::information(this, QStringLiteral("ZKX Einträge in die Registry geschrieben!"));
    return true;
}
