#pragma once
// "Index fortschreiben" (TfrmIndex): one revision entry (state, internal
// state, change text, author, date) per marked record, appended to the
// revision index table that the table settings name (IndexTabelle).

#include <QDate>
#include <QDialog>
#include <QList>
#include <QVariant>

class QLineEdit;
class QPushButton;

namespace zk::db {
class Connection;
}

namespace zk::audit {

struct RevisionEntry
{
    QString state;         // ZUSTAND
    QString internalState; // IntZustand, when the table has it
    QString change;        // AENDERUNG
    QString author;        // NAME
    QDate date;            // DATUM
};

// Inserts one row per index value into `indexTable` (key field `keyField`),
// all in one transaction: an error leaves none. The author is cut to the
// NAME field's length. False with *error.
bool appendRevisions(zk::db::Connection &db, const QString &indexTable, const QString &keyField,
                     const QVariantList &indexValues, const RevisionEntry &entry, QString *error);

class TfrmIndex : public QDialog
{
    Q_OBJECT
public:
    // Reads the index table's fields: IntZustand enabled only when it is
    // there, the input lengths those of the fields.
    TfrmIndex(zk::db::Connection &db, const QString &indexTable, const QString &userName, QWidget *parent = nullptr);

    QString IndexTabelle;
    QLineEdit *IndexEdit;
    QLineEdit *IndexEdit2;
    QLineEdit *ChangeEdit;
    QLineEdit *NameEdit;
    QPushButton *OkBtn;
    QPushButton *Cancelbtn;

    RevisionEntry entry() const;
};

} // namespace zk::audit
