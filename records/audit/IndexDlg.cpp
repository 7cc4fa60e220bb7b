/*
 * Collects the values of one revision entry and writes that entry for a list of records. The
 * dialog reads the columns of the index table to limit its inputs, and entry() turns the inputs
 * into a RevisionEntry. appendRevisions() reads the columns again for itself, so it does not
 * depend on the dialog, and inserts the rows in one transaction.
 */
#include "records/audit/IndexDlg.h"

#include <platform/db/Connection.h>
#include <platform/db/Dialect.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zk::audit {

namespace {

// The column's declared length; 0 when none.
int lengthOf(const QList<zk::db::ColumnInfo> &columns, const QString &field, bool *exists = nullptr)
{
    // Names are compared without regard to case. A column that is not a string also returns 0, so
    // only *exists tells it from a missing one.
    for (const zk::db::ColumnInfo &c : columns) {
        if (c.name.compare(field, Qt::CaseInsensitive) == 0) {
            if (exists)
                *exists = true;
            return c.type.kind == zk::db::ColumnKind::String ? c.type.length : 0;
        }
    }
    if (exists)
        *exists = false;
    return 0;
}

} // namespace

bool appendRevisions(zk::db::Connection &db, const QString &indexTable, const QString &keyField,
                     const QVariantList &indexValues, const RevisionEntry &entry, QString *error)
{
    const QList<zk::db::ColumnInfo> columns = db.columns(indexTable);
    // IntZustand is optional. The same flag decides here about the column and in the loop below
    // about its value, which keeps both lists equally long.
    bool internal = false;
    lengthOf(columns, QStringLiteral("IntZustand"), &internal);
    const int nameLength = lengthOf(columns, QStringLiteral("NAME"));
    const zk::db::Dialect &d = db.dialect();
    QStringList fields{keyField, QStringLiteral("ZUSTAND")};
    if (internal)
        fields << QStringLiteral("IntZustand");
    fields << QStringLiteral("AENDERUNG") << QStringLiteral("NAME") << QStringLiteral("DATUM");
    QStringList quoted, marks;
    for (const QString &f : fields) {
        quoted << d.quoteName(f);
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(d.quoteName(indexTable), quoted.join(QLatin1Char(',')), marks.join(QStringLiteral(", ")));
    // With a NAME length of 10, an author of 14 characters keeps the first 10. A length of 0 means
    // no known limit and leaves the text whole.
    const QString author = nameLength > 0 ? entry.author.left(nameLength) : entry.author;
    // The commit comes only after the last row, so each earlier return leaves the transaction
    // uncommitted. The failure paths write to *error without a check, so the caller must pass a
    // valid pointer.
    zk::db::Transaction transaction(db);
    if (!transaction.isActive()) {
        *error = db.lastError().text;
        return false;
    }
    for (const QVariant &value : indexValues) {
        // The values are bound by position and must follow the order of `fields`: key, ZUSTAND,
        // IntZustand if present, AENDERUNG, NAME, DATUM. An empty value list inserts nothing and
        // still returns true.
        QVariantList bound{value, entry.state};
        if (internal)
            bound << entry.internalState;
        bound << entry.change << author << entry.date;
        const zk::db::Result r = db.exec(sql, bound);
        if (!r.ok) {
            *error = r.error.text;
            return false;
        }
    }
    if (!transaction.commit()) {
        *error = db.lastError().text;
        return false;
    }
    return true;
}

TfrmIndex::TfrmIndex(zk::db::Connection &db, const QString &indexTable, const QString &userName, QWidget *parent)
    : QDialog(parent)
    , IndexTabelle(indexTable)
{
    setWindowTitle(QStringLiteral("Index fortschreiben"));
    const QList<zk::db::ColumnInfo> columns = db.columns(indexTable);
    IndexEdit = new QLineEdit(this);
    IndexEdit->setToolTip(QStringLiteral("Zustand"));
    IndexEdit2 = new QLineEdit(this);
    ChangeEdit = new QLineEdit(this);
    NameEdit = new QLineEdit(userName, this);
    NameEdit->setEnabled(false);
    bool internal = false;
    const int internalLength = lengthOf(columns, QStringLiteral("IntZustand"), &internal);
    // The enabled state is also what entry() goes by when it decides whether to pass on the
    // internal state.
    IndexEdit2->setEnabled(internal);
    // A length of 0 must not reach setMaxLength(), which would then accept no text at all. For
    // NameEdit the call also shortens the user name already set.
    const auto limit = [&](QLineEdit *edit, int length) {
        if (length > 0)
            edit->setMaxLength(length);
    };
    limit(IndexEdit, lengthOf(columns, QStringLiteral("ZUSTAND")));
    limit(IndexEdit2, internalLength);
    limit(ChangeEdit, lengthOf(columns, QStringLiteral("AENDERUNG")));
    limit(NameEdit, lengthOf(columns, QStringLiteral("NAME")));
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    Cancelbtn = new QPushButton(QStringLiteral("Abbruch"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&1. Index"), IndexEdit);
    form->addRow(QStringLiteral("IntZustand"), IndexEdit2);
    form->addRow(QStringLiteral("&2. Änderung"), ChangeEdit);
    form->addRow(QStringLiteral("geändert von"), NameEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(Cancelbtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(420, minimumSizeHint().height());
    connect(Cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
}

RevisionEntry TfrmIndex::entry() const
{
    // The date is that of the call, not of the moment the dialog was opened.
    return {IndexEdit->text(), IndexEdit2->isEnabled() ? IndexEdit2->text() : QString(), ChangeEdit->text(),
            NameEdit->text(), QDate::currentDate()};
}

} // namespace zk::audit
