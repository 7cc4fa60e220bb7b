/*
 * Lets the user sort file extensions between two lists: the chosen order on the left and the
 * extensions still available on the right. Items move by the four arrow buttons, by the delete
 * signal of the left list, or directly between the two partnered lists; after each of these moves
 * SetButtons matches the arrows to what the lists now hold. Ctrl+Up and Ctrl+Down reorder the
 * right list through the event filter. The result is the left list alone, which orderText() turns
 * into one string.
 */
#include "core/settingsui/BoostPartsExtDlg.h"

#include "core/widgets/ListBoxMoves.h"
#include "core/widgets/ReorderList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zk::settingsui {

TfrmBoostPartsExt::TfrmBoostPartsExt(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBoostPartsExt"));
    setWindowTitle(QStringLiteral("Reihenfolge Dateierweiterung"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    DstListBox = new ReorderList(this);
    DstListBox->setObjectName(QStringLiteral("DstListBox"));
    SrcListBox = new ReorderList(this);
    SrcListBox->setObjectName(QStringLiteral("SrcListBox"));
    for (ReorderList *l : {DstListBox, SrcListBox})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The partnership is entered on both lists, as each one knows only the partners added to
    // itself.
    DstListBox->addPartner(SrcListBox);
    SrcListBox->addPartner(DstListBox);

    btnRight = new QPushButton(QStringLiteral(">"), this);
    btnAllRight = new QPushButton(QStringLiteral(">>"), this);
    btnLeft = new QPushButton(QStringLiteral("<"), this);
    btnAllLeft = new QPushButton(QStringLiteral("<<"), this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"), this);
    // Enter in a list therefore means Abbruch; the order is accepted only by choosing OK.
    CancelBtn->setDefault(true);

    connect(btnRight, &QPushButton::clicked, this, [this] {
        MoveSelectedListItems(DstListBox, SrcListBox);
        SetButtons();
    });
    connect(btnAllRight, &QPushButton::clicked, this, [this] {
        MoveAllListItems(DstListBox, SrcListBox);
        SetButtons();
    });
    connect(btnLeft, &QPushButton::clicked, this, [this] {
        MoveSelectedListItems(SrcListBox, DstListBox);
        SetButtons();
    });
    connect(btnAllLeft, &QPushButton::clicked, this, [this] {
        MoveAllListItems(SrcListBox, DstListBox);
        SetButtons();
    });
    // Items that arrive without a button click change the counts too, so the arrows are set again
    // here.
    for (ReorderList *l : {DstListBox, SrcListBox})
        connect(l, &ReorderList::itemsReceived, this, &TfrmBoostPartsExt::SetButtons);
    connect(DstListBox, &ReorderList::deletePressed, this, [this] {
        MoveSelectedListItems(DstListBox, SrcListBox);
        SetButtons();
    });
    SrcListBox->installEventFilter(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    for (QPushButton *b : {btnRight, btnAllRight, btnLeft, btnAllLeft})
        arrows->addWidget(b);
    arrows->addStretch();

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Dateireihenfolge "), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Verfügbare Erweiterung"), this), 0, 2);
    grid->addWidget(DstListBox, 1, 0);
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(SrcListBox, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(420, 320);
    // No items have been added yet, so this disables all four arrows; code that fills the lists
    // calls SetButtons again.
    SetButtons();
}

// Goes by the number of items, not by the selection: ">" stays enabled when the left list has
// items but none is selected.
void TfrmBoostPartsExt::SetButtons()
{
    btnRight->setEnabled(DstListBox->count() > 0);
    btnAllRight->setEnabled(DstListBox->count() > 0);
    btnLeft->setEnabled(SrcListBox->count() > 0);
    btnAllLeft->setEnabled(SrcListBox->count() > 0);
}

// The separator follows the last item as well: "dxf" and "dwg" give "dxf;dwg;".
QString TfrmBoostPartsExt::orderText() const
{
    QString text;
    for (int i = 0; i < DstListBox->count(); ++i)
        text += DstListBox->item(i)->text() + QLatin1Char(';');
    return text;
}

// Sees the keys before the list does. A sorted list is left out because sorting would undo a
// manual move. Returning true keeps the list from also moving its current row; other keys go on to
// the list.
bool TfrmBoostPartsExt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SrcListBox && event->type() == QEvent::KeyPress && !SrcListBox->isSortingEnabled()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            const int row = SrcListBox->currentRow();
            if (key->key() == Qt::Key_Up) {
                MoveFocusedListItem(SrcListBox, row - 1);
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                MoveFocusedListItem(SrcListBox, row + 1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zk::settingsui
