#pragma once
// "Verknüpfte Datensätze" (TfrmListData): the rows of a field's look-up, and
// the copy of the chosen row's values into the mask's current record by the
// mapping of the look-up file's section "READ" ("Target=Source", a Source of
// "Table:Field" reading that field of another table of the program's
// database through the table's index field). The record is put into edit
// state before a value is written.

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariant>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class TfrmMaske;

namespace zk::db {
class Connection;
}

namespace zk::lookup {

class TfrmListData : public QDialog
{
    Q_OBJECT
public:
    // The copy writes into `mask`'s current record.
    explicit TfrmListData(TfrmMaske &mask, QWidget *parent = nullptr);

    // Set by the caller: the look-up file.
    QString LstFile;
    QLabel *lbIndexName;
    QTableView *cxDBGrid;
    QLineEdit *findPanel;
    QLabel *navigatorInfo;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;

    // The rows of the look-up: a statement with bound values, read only.
    // `programDatabase` says whether the rows come from the program's own
    // database (only then does a "Table:Field" source find its record). False
    // with the engine's reason in *error.
    bool openQuery(zk::db::Connection &connection, const QString &sql, const QVariantList &values = {},
                   bool programDatabase = true, QString *error = nullptr);
    int rowCount() const;
    // The row the copy takes (the grid's current row; without one the first
    // row the find panel shows).
    int chosenRow() const;

    // Reads the mapping lines of section "READ".
    void FormShow();
    const QStringList &readList() const { return m_readList; }
    // The copy; false when nothing was copied (no mapping, no right).
    bool OkBtnClick();
    // The look-up without the dialog (pop-up off, fewer than two rows).
    bool copyWithoutShowing();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVariant rowValue(int row, const QString &column) const;
    int columnOf(const QString &name) const;
    void showPosition();

    TfrmMaske &m_mask;
    QStandardItemModel *m_rows;
    QSortFilterProxyModel *m_filter;
    QStringList m_columns;
    QStringList m_readList;
    zk::db::Connection *m_programDatabase = nullptr;
};

} // namespace zk::lookup
