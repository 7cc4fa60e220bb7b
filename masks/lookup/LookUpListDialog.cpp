/*
 * Shows look-up rows in a modal grid and returns the number of the chosen row. The dialog and its
 * widgets live only for the one call, while the rows stay the caller's and are only displayed. OK
 * and a double click both end in accept, after which the grid's current index gives the answer.
 */
#include "masks/lookup/LookUpListDialog.h"

#include "masks/window/MaskDlg.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zk::masks::lookup {

int LookUpListDialog::pick(TfrmMaske &mask, QAbstractItemModel &rows, const Request &request)
{
    QDialog dialog(&mask);
    dialog.setWindowTitle(QStringLiteral("Verknüpfte Datensätze"));
    auto *label = new QLabel(QStringLiteral("Feld: ") + request.indexColumn, &dialog);
    auto *grid = new QTableView(&dialog);
    grid->setModel(&rows);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->resizeColumnsToContents();
    // Preselecting the first row lets Enter take it at once, as OK is the default button.
    if (rows.rowCount() > 0)
        grid->selectRow(0);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(grid, &QTableView::doubleClicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(grid);
    layout->addWidget(buttons);
    dialog.resize(640, 400);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const QModelIndex current = grid->currentIndex();
    // Accepting without a current cell falls back to row 0. With no rows the result is -1, which
    // the caller cannot tell from a cancel.
    return current.isValid() ? current.row() : (rows.rowCount() > 0 ? 0 : -1);
}

} // namespace zk::masks::lookup
