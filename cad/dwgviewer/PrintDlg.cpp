/*
 * Builds the print dialog, fills it from the stored pen table and writes it back on OK. The grid
 * is the working copy: selecting a row copies it into the edit fields, and committing a field
 * writes its text back to the current row. table() reads the grid and the option controls, so it
 * returns what is shown whether or not it was saved. The swatches follow the edit fields and have
 * to be repainted after these change.
 */
#include "PrintDlg.h"

#include <core/widgets/RadioGroup.h>
#include <platform/ui/Dialogs.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zk::cad::viewer {

TfrmDWGPrint::TfrmDWGPrint(const QString &userFolder, QWidget *parent) : QDialog(parent), m_folder(userFolder)
{
    // The file paths are built by plain concatenation, so the folder needs its slash. An empty
    // folder stays empty, because a lone slash would point to the root.
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    setObjectName(QStringLiteral("frmDWGPrint"));
    setWindowTitle(QStringLiteral("Zeichnung drucken"));
    auto *layout = new QGridLayout(this);

    // Row and pen differ by one: row 0 is pen 1, row 254 is pen 255. The loops below and table()
    // rely on this, so the rows must not be sorted or moved.
    Grid = new QTableWidget(255, 3, this);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Stift:"), QStringLiteral("Farbe:"), QStringLiteral("Breite")});
    Grid->verticalHeader()->hide();
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(Grid, 0, 0, 4, 1);

    Option = new RadioGroup(QStringLiteral("Druckoption: "), {QStringLiteral("Grenzen"), QStringLiteral("Fenster")}, this);
    Rotate = new RadioGroup(QStringLiteral("Drehung:"), {QStringLiteral("0"), QStringLiteral("90")}, this);
    MonoPrint = new QCheckBox(QStringLiteral("Schwarz/Weis Drucken"), this);
    layout->addWidget(Option, 0, 1);
    layout->addWidget(Rotate, 1, 1);
    layout->addWidget(MonoPrint, 2, 1);

    auto *values = new QGroupBox(QStringLiteral("Werte ändern:"), this);
    auto *v = new QGridLayout(values);
    Stift = new QLineEdit(values);
    Stift->setReadOnly(true);
    Color = new QLineEdit(values);
    Breite = new QLineEdit(values);
    // Colours take digits only, widths digits and the decimal comma.
    Color->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), Color));
    Breite->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\d,]*")), Breite));
    Shape1 = new QFrame(values);
    Shape2 = new QFrame(values);
    for (QFrame *f : {Shape1, Shape2}) {
        f->setFixedSize(24, 16);
        f->setFrameShape(QFrame::Box);
        f->setAutoFillBackground(true);
    }
    v->addWidget(new QLabel(QStringLiteral("Stift:"), values), 0, 0);
    v->addWidget(Stift, 0, 1);
    v->addWidget(Shape1, 0, 2);
    v->addWidget(new QLabel(QStringLiteral("Farbe:"), values), 1, 0);
    v->addWidget(Color, 1, 1);
    v->addWidget(Shape2, 1, 2);
    v->addWidget(new QLabel(QStringLiteral("Breite:"), values), 2, 0);
    v->addWidget(Breite, 2, 1);
    layout->addWidget(values, 3, 1);
    // The fields stay disabled until a row is selected, because without one there is no place to
    // commit a value to.
    for (QWidget *w : {static_cast<QWidget *>(Stift), static_cast<QWidget *>(Color), static_cast<QWidget *>(Breite)})
        w->setEnabled(false);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("A&bbruch"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(buttons, 4, 0, 1, 2);
    // OK goes to its own slot instead of accept(), so that a failed save can keep the dialog open.
    connect(ok, &QPushButton::clicked, this, &TfrmDWGPrint::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const PenTable t = PenTable::load(printerIni());
    Option->setItemIndex(t.option);
    Rotate->setItemIndex(t.rotate);
    MonoPrint->setChecked(t.monochrome);
    // Every cell gets an item here. GridRowClick, the commit methods and table() use the items
    // without a null check and depend on that.
    for (int pen = 1; pen <= 255; ++pen) {
        auto *p = new QTableWidgetItem(QString::number(pen));
        // The pen number is fixed by the row and is not read back by table(), so its cell is made
        // read-only.
        p->setFlags(p->flags() & ~Qt::ItemIsEditable);
        Grid->setItem(pen - 1, 0, p);
        Grid->setItem(pen - 1, 1, new QTableWidgetItem(QString::number(t.color(pen))));
        Grid->setItem(pen - 1, 2, new QTableWidgetItem(t.widthText(pen)));
    }
    connect(Grid, &QTableWidget::itemSelectionChanged, this, &TfrmDWGPrint::GridRowClick);
    // The filter catches Enter in these two fields; leaving a field by other means is covered by
    // editingFinished below. Both ways end in the same commit methods.
    Color->installEventFilter(this);
    Breite->installEventFilter(this);
    connect(Color, &QLineEdit::editingFinished, this, [this] { ColorCommit(false); });
    connect(Breite, &QLineEdit::editingFinished, this, &TfrmDWGPrint::BreiteCommit);
    resize(560, 520);
}

PenTable TfrmDWGPrint::table() const
{
    PenTable t;
    t.option = Option->itemIndex() == 1 ? 1 : 0;
    t.rotate = Rotate->itemIndex() == 1 ? 1 : 0;
    t.monochrome = MonoPrint->isChecked();
    for (int pen = 1; pen <= 255; ++pen) {
        // The grid is read here, not the edit fields: text still being typed counts once it is
        // committed to its row.
        t.setColor(pen, Grid->item(pen - 1, 1)->text().toInt());
        t.setWidthText(pen, Grid->item(pen - 1, 2)->text());
    }
    return t;
}

void TfrmDWGPrint::GridRowClick()
{
    const int row = Grid->currentRow();
    // The current row is -1 while no cell is current, and item() would then return null.
    if (row < 0)
        return;
    // setText does not emit editingFinished, so loading a row does not trigger a commit.
    Stift->setText(Grid->item(row, 0)->text());
    Color->setText(Grid->item(row, 1)->text());
    Breite->setText(Grid->item(row, 2)->text());
    // Has to follow the setText calls, since the swatches take their indexes from the fields.
    updateSwatches();
    for (QWidget *w : {static_cast<QWidget *>(Stift), static_cast<QWidget *>(Color), static_cast<QWidget *>(Breite)})
        w->setEnabled(true);
}

void TfrmDWGPrint::updateSwatches()
{
    const QString palette = m_folder + QStringLiteral("Palette.rgb");
    const auto paint = [&](QFrame *f, int index) {
        if (const auto c = paletteColor(index, palette)) {
            QPalette p = f->palette();
            p.setColor(QPalette::Window, *c);
            f->setPalette(p);
        }
    };
    // The first swatch shows the pen's own colour, the second the colour it prints with. For pen
    // 12 printing as 7, the first comes from Palette.rgb and the second from the fixed table.
    paint(Shape1, Stift->text().toInt());
    paint(Shape2, Color->text().toInt());
}

void TfrmDWGPrint::ColorCommit(bool moveFocus)
{
    const int row = Grid->currentRow();
    if (row < 0)
        return;
    Grid->item(row, 1)->setText(Color->text());
    updateSwatches();
    // Enter moves on to the width. When the field merely lost focus, the focus stays where the
    // user put it.
    if (moveFocus)
        Breite->setFocus();
}

void TfrmDWGPrint::BreiteCommit()
{
    const int row = Grid->currentRow();
    if (row >= 0)
        Grid->item(row, 2)->setText(Breite->text());
}

bool TfrmDWGPrint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Qt reports the main key as Return and the one on the number pad as Enter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The filter is installed on Color and Breite alone, so the other branch means Breite.
            if (watched == Color)
                ColorCommit(true);
            else
                BreiteCommit();
            // Swallowing the key keeps it from reaching the dialog, where Enter would press the
            // default button and close the window in the middle of an entry.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDWGPrint::OKBtnClick()
{
    QString error;
    // On failure the dialog stays open with its values, so the user can try again or cancel.
    if (!table().save(printerIni(), &error)) {
        ui::error(this, error);
        return;
    }
    accept();
}

} // namespace zk::cad::viewer
