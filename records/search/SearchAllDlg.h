#pragma once
// "Erweiterte Suche" (TfrmSearchAll): one value of one field looked for in
// every table of the database. The hits per table are counted into a list in
// memory; the user opens a table with them, or the dialog does so at once
// when exactly one table has hits. The search stops between tables at
// "Suche stoppen".

#include <QDialog>
#include <QPair>

#include <functional>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class RadioGroup;
class TfrmMaske;

namespace zk::db {
class Connection;
}

namespace zk::search {

struct TableHits
{
    QString table;
    int count = 0;
};

// The search in all tables: counts the records of `condition` (without the
// keyword) in every table of the database that is no nested table, among the
// locked records (`locked`) or the others; tables without the field or without
// ZKLock are passed over. `afterTable` (may be empty) runs after each table
// and returns false to stop there.
QList<TableHits> countInAllTables(zk::db::Connection &connection, const QString &condition, bool locked,
                                  const std::function<bool(const QString &table, int count)> &afterTable);

class TfrmSearchAll : public QDialog
{
    Q_OBJECT
public:
    // `mask` is the active mask window (its query gives the fields and their
    // types); null or closed shows "Bitte öffnen Sie eine Datenbank.".
    TfrmSearchAll(zk::db::Connection *connection, TfrmMaske *mask, QWidget *parent = nullptr);

    QComboBox *Feld;
    QLineEdit *Such;
    RadioGroup *SearchOptions;
    QCheckBox *LockCheck;
    QCheckBox *OpenOption;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    QPushButton *AbbruchBtn;
    QLabel *lbStatus;
    QTableView *Grid1;

    // The results: the table chosen and the search condition ("WHERE ...").
    QString DBName;
    QString SQLStrg;
    bool Running = false;

    // The field searched (as the mask's query names it).
    QString field() const;
    // The hit list: table names and counts, in the order searched.
    QList<QPair<QString, int>> hits() const;
    int total() const { return m_total; }

    void OkBtnClick();
    void AbbruchBtnClick();
    void CancelBtnClick();
    // A double click on the hit list.
    void Grid1DblClick(int row);

    // The condition for the field's type and the chosen option.
    static QString condition(const QString &field, bool numeric, int option, const QString &value,
                             const zk::db::Connection &connection);

signals:
    // A table has been searched (the stop button takes effect after it).
    void tableSearched(const QString &table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkOk();

    zk::db::Connection *m_connection;
    QStringList m_fields;
    QList<bool> m_numeric;
    QStandardItemModel *m_hits;
    bool m_stop = false;
    int m_total = 0;
};

} // namespace zk::search
