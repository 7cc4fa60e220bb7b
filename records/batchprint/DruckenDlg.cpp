/*
 * Lets the user build a list of drawing names, choose the DDE steps and preview a clicked drawing.
 * Names enter through addName(), called from outside or by the name box, and updateButtons()
 * derives the button states after each change. The dialog prints nothing itself: it ends with
 * Accepted, Rejected or mrAll, and its user then reads names() and the check boxes. The preview
 * panel starts hidden and widens the dialog once, when the first drawing opens.
 */
#include "records/batchprint/DruckenDlg.h"

#include "platform/drawing/DWGinfo.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/PathMap.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDrucken::TfrmDrucken(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Seriendruck"));
    setObjectName(QStringLiteral("frmDrucken"));
    Eingabe = new QLineEdit(this);
    Eingabe->setObjectName(QStringLiteral("Eingabe"));
    // Drawing names are typed in upper case.
    connect(Eingabe, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited fires for user input only, so setText() here does not call this handler
        // again. setText() puts the cursor at the end, hence the saved position, which matters
        // when typing in the middle of a name.
        if (text != text.toUpper()) {
            const int pos = Eingabe->cursorPosition();
            Eingabe->setText(text.toUpper());
            Eingabe->setCursorPosition(pos);
        }
    });
    // The filter sees Return before the line edit does, which lets it add the name instead of
    // closing the dialog.
    Eingabe->installEventFilter(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->installEventFilter(this);
    IncludeBtn = new QPushButton(QStringLiteral("Hinzufügen >>"), this);
    ExcludeBtn = new QPushButton(QStringLiteral("<< Entfernen"), this);
    DDEDrucken = new QCheckBox(QStringLiteral("DDE - Drucken"), this);
    // One of the two DDE boxes must be on for "Alle Drucken" to be enabled, so this default makes
    // it usable from the start.
    DDEDrucken->setChecked(true);
    DDEUtil = new QCheckBox(QStringLiteral("DDE - Util"), this);
    GoFirst = new QCheckBox(QStringLiteral("ab Anfang"), this);
    GoFirst->setChecked(true);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    AlleBtn = new QPushButton(QStringLiteral("Alle Drucken"), this);
    AbbruchBtn = new QPushButton(QStringLiteral("Abbruch"), this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Dateiname:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Zielliste:"), this), 0, 2);
    grid->addWidget(Eingabe, 1, 0);
    auto *moves = new QVBoxLayout;
    moves->addWidget(IncludeBtn);
    moves->addWidget(ExcludeBtn);
    moves->addStretch();
    grid->addLayout(moves, 1, 1, 2, 1);
    grid->addWidget(ListBox1, 1, 2, 3, 1);
    auto *options = new QVBoxLayout;
    options->addWidget(DDEDrucken);
    options->addWidget(DDEUtil);
    options->addWidget(GoFirst);
    options->addStretch();
    grid->addLayout(options, 2, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(AlleBtn);
    buttons->addWidget(AbbruchBtn);
    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(buttons);
    Splitter1 = new QFrame(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setFrameShape(QFrame::VLine);
    Splitter1->setFrameShadow(QFrame::Sunken);
    PreviewPanel = new QFrame(this);
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    PreviewPanel->setStyleSheet(QStringLiteral("QFrame#PreviewPanel { background: black; }"));
    PreviewPanel->setFixedWidth(360);
    auto *previewLayout = new QVBoxLayout(PreviewPanel);
    previewLayout->setContentsMargins(2, 2, 2, 2);
    DWGinfo = new zk::drawing::DWGinfo(PreviewPanel);
    DWGinfo->setObjectName(QStringLiteral("DWGinfo"));
    DWGinfo->setBackgroundBlack(true);
    // A quick look: no entity list, no menu, coarse arcs, plain lines.
    DWGinfo->setVectorList(false);
    DWGinfo->setRightMouseMenu(false);
    DWGinfo->setMaximumCircleSegments(1);
    DWGinfo->setDisplayLinetypes(0);
    previewLayout->addWidget(DWGinfo);
    PreviewPanel->hide();
    auto *root = new QHBoxLayout(this);
    root->addLayout(left, 1);
    root->addWidget(Splitter1);
    root->addWidget(PreviewPanel);

    connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { ListBox1Click(item->text()); });
    connect(IncludeBtn, &QPushButton::clicked, this, &TfrmDrucken::IncludeBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TfrmDrucken::ExcludeBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    // mrAll (4) lies apart from Accepted (1) and Rejected (0), so the caller can tell the three
    // endings apart.
    connect(AlleBtn, &QPushButton::clicked, this, [this] { done(mrAll); });
    connect(AbbruchBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Eingabe, &QLineEdit::textChanged, this, &TfrmDrucken::updateButtons);
    connect(DDEDrucken, &QCheckBox::toggled, this, &TfrmDrucken::updateButtons);
    connect(DDEUtil, &QCheckBox::toggled, this, &TfrmDrucken::updateButtons);
    // No signal has fired yet, so the first button states are set by hand.
    updateButtons();
}

QStringList TfrmDrucken::names() const
{
    QStringList list;
    for (int i = 0; i < ListBox1->count(); ++i)
        list << ListBox1->item(i)->text();
    return list;
}

void TfrmDrucken::addName(const QString &name)
{
    ListBox1->addItem(name);
    updateButtons();
}

void TfrmDrucken::EingabeReturn()
{
    QString name = Eingabe->text();
    const int dot = name.indexOf(QLatin1Char('.'));
    // Removes up to 20 characters from the first dot on: "A12.DWG" becomes "A12". An input such as
    // ".DWG" ends up empty, and IncludeBtnClick() then adds nothing.
    if (dot >= 0)
        name.remove(dot, 20);
    Eingabe->setText(name);
    IncludeBtnClick();
}

void TfrmDrucken::IncludeBtnClick()
{
    // The button path does not cut an extension as Return does; printList() drops it when it looks
    // for the record.
    if (Eingabe->text().isEmpty())
        return;
    addName(Eingabe->text());
    // Clearing emits textChanged, which disables IncludeBtn again through updateButtons().
    Eingabe->clear();
    Eingabe->setFocus();
}

void TfrmDrucken::ExcludeBtnClick()
{
    const int row = ListBox1->currentRow();
    // A list can have a current row that is not selected, so both are checked. One click removes
    // one entry, the current one.
    if (row < 0 || !ListBox1->currentItem()->isSelected())
        return; // nothing chosen: nothing to remove
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    delete ListBox1->takeItem(row);
    // The row above becomes current, so after removing row 3 it is row 2 and repeated clicks work
    // upwards.
    if (row > 0) {
        ListBox1->setFocus();
        ListBox1->setCurrentRow(row - 1);
    }
    updateButtons();
}

void TfrmDrucken::updateButtons()
{
    // "Alle Drucken" depends on the DDE boxes and not on the list, while OK depends on the list
    // alone.
    AlleBtn->setEnabled(DDEDrucken->isChecked() || DDEUtil->isChecked());
    IncludeBtn->setEnabled(!Eingabe->text().isEmpty());
    const bool any = ListBox1->count() > 0;
    ExcludeBtn->setEnabled(any);
    OkBtn->setEnabled(any);
}

void TfrmDrucken::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // With the preview open the width would include the panel, so the value from an earlier
    // showing is kept.
    if (!PreviewPanel->isVisible())
        m_narrowWidth = width();
}

void TfrmDrucken::ListBox1Click(const QString &entry)
{
    if (m_folder.isEmpty() || entry.isEmpty())
        return;
    // Folder and entry are joined with nothing between them, so the folder has to end with its
    // separator.
    const QString file = zk::fs::resolveCase(zk::fs::localPath(m_folder + entry + QStringLiteral(".DWG")));
    // Leaving before Close() keeps the previous drawing in the preview when this entry has no
    // accessible file.
    if (zk::fs::fileAccessCode(file) != zk::fs::AccessOk)
        return;
    DWGinfo->Close();
    DWGinfo->setVectorList(false);
    if (!DWGinfo->Open(file, true))
        return;
    DWGinfo->Display();
    // The dialog has already grown for an earlier drawing and must not grow again with each click.
    if (PreviewPanel->isVisible())
        return;
    // Widened by the preview, half of the growth to the left.
    const int increase = PreviewPanel->width() + 12;
    // Taken before the panel is shown, since showing it can change the layout and with it the
    // dialog's size. The panel's 360 pixels plus 12 make 372, so a dialog 500 wide becomes 872 and
    // moves 186 to the left.
    const QRect before = geometry();
    PreviewPanel->show();
    resize(before.width() + increase, before.height());
    move(pos().x() - increase / 2, pos().y());
}

bool TfrmDrucken::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Eingabe && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EingabeReturn();
            return true; // consumed: the dialog's default button stays unpressed
        }
    }
    // The event is not consumed, so the list still gets its focus from the base class.
    if (watched == ListBox1 && event->type() == QEvent::FocusIn)
        updateButtons();
    return QDialog::eventFilter(watched, event);
}
