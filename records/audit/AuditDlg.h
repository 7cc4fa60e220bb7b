#pragma once
// "Audit" (TfrmAudit): the history of a record from its table's audit log,
// newest first; another key typed into the bar edit shows that record's
// history, also of a record that was deleted.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zk::db {
class Connection;
}

namespace zk::audit {

class TfrmAudit : public QDialog
{
    Q_OBJECT
public:
    enum { ResultAbort = 3 };

    TfrmAudit(zk::db::Connection &db, const QString &table, const QString &indexField, qint64 key,
              QWidget *parent = nullptr);

    QTableWidget *cxGrid;
    QLineEdit *cxBarEditZKID;
    QPushButton *ZKIDButton;
    QPushButton *OkBtn;
    QPushButton *dxBarAbortBtn;

    // Loads the history of the typed key; false (the error shown) when the
    // audit log cannot be read.
    bool cxBarEditZKIDPropertiesButtonClick();
    QString lastError() const { return m_error; }

private:
    bool load(qint64 key);

    zk::db::Connection &m_db;
    QString m_table;
    QString m_indexField;
    QString m_error;
};

} // namespace zk::audit
