#pragma once
// The two review dialogs of the Boost exports: "Boost Teile" over the part
// rows and "Boost Auftrag" over the production-order rows, each with the
// panel of the part as Boost knows it. OK writes the PPSImport files.

#include <QDialog>

#include <functional>

class QLineEdit;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class TfrmMaske;

namespace zk::cam {
class ScratchModel;
class ScratchTable;
}

namespace zk::boost {

class BoostOrderExport;
class BoostPanel;
class BoostPartsExport;
struct BoostEnv;
struct BoostTableSpec;

// What both dialogs share: the grid with search line and navigator, the
// panel, OK and "Abbruch".
class BoostReviewDialog : public QDialog
{
    Q_OBJECT
public:
    zk::cam::ScratchModel *model() const { return m_model; }
    QTableView *grid() const { return cxDBGridPart; }
    BoostPanel *panel() const { return plBoost; }
    // The grid row (model row) of the current cell; -1 without one.
    int currentRow() const;
    // The model row of a grid cell (the search line filters the grid).
    int sourceRow(const QModelIndex &gridIndex) const;
    // The model rows of the selected cells, in grid order.
    QList<int> selectedRows() const;
    void setCurrentRow(int row);

    QTableView *cxDBGridPart;
    BoostPanel *plBoost;
    QLineEdit *SearchEdit;
    QPushButton *NewBtn, *DeleteBtn, *OkBtn, *CancelBtn;

protected:
    BoostReviewDialog(BoostEnv &env, zk::cam::ScratchTable &table, const BoostTableSpec &spec, bool pngBeside,
                      QWidget *parent);
    void showCurrentPart();
    void fitColumns();
    void showError(const QString &text);
    // OK's check: an active row holding a value the file cannot take whole is
    // shown (the search line cleared when it hides the row), the refusal
    // said, and true returned.
    bool refuseMarkedRow();
    bool fAufbau = false;
    BoostEnv &m_env;

private:
    const BoostTableSpec &m_spec;
    zk::cam::ScratchModel *m_model;
    QSortFilterProxyModel *m_proxy;
    bool m_pngBeside;
};

class TfrmBoostPart final : public BoostReviewDialog
{
    Q_OBJECT
public:
    TfrmBoostPart(BoostEnv &env, BoostPartsExport &work, QWidget *parent = nullptr);

    // Double click: the mask shows the row's record.
    void setRecordLocator(std::function<void(qint64 zkid)> locate) { m_locate = std::move(locate); }
    // The file written by OK (empty: none).
    QString writtenFile() const { return m_written; }

    void OkBtnClick();
    void cxDBGridPartBendHeaderClick();
    void cxDBGridPartCellDblClick(int row);
    // A new extension chosen in "Ext.": flat drawings are no bend parts.
    void FileExtChanged(int row, const QString &ext);

private:
    BoostPartsExport &m_work;
    std::function<void(qint64)> m_locate;
    QString m_written;
};

class TfrmBoostOrder final : public BoostReviewDialog
{
    Q_OBJECT
public:
    TfrmBoostOrder(BoostEnv &env, BoostOrderExport &work, QWidget *parent = nullptr);

    QStringList writtenFiles() const { return m_written; }
    // The row OK refused for want of an order number (its key; -1: none).
    qint64 refusedRow() const { return m_refused; }

    void OkBtnClick();
    // Double click: the cell's value into the same column of every selected row.
    void cxDBGridPartCellDblClick(int row, int column);

private:
    BoostOrderExport &m_work;
    QStringList m_written;
    qint64 m_refused = -1;
};

} // namespace zk::boost
