/*
 * Lets the user choose one text from a list and hands it back as a string. pick() runs the whole
 * sequence: it builds the dialog on the stack, fills the heading and the list, waits in exec() and
 * reads the selection while the dialog still exists. Double-click and Enter both end in accept(),
 * the latter through an event filter on the list.
 */
#include "core/widgets/ValueListDlg.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TfrmMultiIni::TfrmMultiIni(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Wert auswählen"));
    setObjectName(QStringLiteral("frmMultiIni"));

    Label1 = new QLabel(QStringLiteral("Gesuchter Wert für das Feld:"), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setAlignment(Qt::AlignCenter);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    QFont listFont = ListBox1->font();
    listFont.setPixelSize(16);
    ListBox1->setFont(listFont);
    ListBox1->setUniformItemSizes(true);
    ListBox1->installEventFilter(this);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Panel1);
    layout->addWidget(ListBox1, 1);
    resize(320, 360);
}

void TfrmMultiIni::setField(const QString &label)
{
    Panel1->setText(label);
}

void TfrmMultiIni::setItems(const QStringList &items)
{
    ListBox1->clear();
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, ListBox1);
        // Each row gets the same height of 20 pixels for the 16 pixel font;
        // setUniformItemSizes(true) relies on equal rows.
        item->setSizeHint(QSize(0, 20));
    }
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
}

QString TfrmMultiIni::selectedValue() const
{
    const QListWidgetItem *item = ListBox1->currentItem();
    // The current item can be deselected, for instance by a click with Ctrl held, and then counts
    // as no choice.
    return item && item->isSelected() ? item->text() : QString();
}

bool TfrmMultiIni::eventFilter(QObject *watched, QEvent *event)
{
    // Return is the main key, Enter the one on the keypad. The dialog has no button they could
    // press, so they are caught before the list handles them.
    if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true; // the list does not see the key
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TfrmMultiIni::pick(QWidget *parent, const QString &label, const QStringList &items)
{
    TfrmMultiIni dialog(parent);
    dialog.setField(label);
    dialog.setItems(items);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedValue();
}
