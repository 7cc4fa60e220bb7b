/*
 * Lists the change history of one record in a read-only grid of four columns and lets the user
 * switch to another key. Both the constructor and the key handler go through load(), which queries
 * the log synchronously and refills the grid. A failure text stays in m_error: the handler shows
 * it, while after construction only lastError() tells of it.
 */
#include "records/audit/AuditDlg.h"


#include <platform/auditlog/AuditLog.h>
#include <platform/text/German.h>
#include <platform/ui/Dialogs.h>

#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zk::audit {

// The connection is kept as a reference, so it has to outlive the dialog.
TfrmAudit::TfrmAudit(zk::db::Connection &db, const QString &table, const QString &indexField, qint64 key, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_table(table)
    , m_indexField(indexField)
{
    setWindowTitle(QStringLiteral("Audit"));
    cxBarEditZKID = new QLineEdit(QString::number(key), this);
    ZKIDButton = new QPushButton(QStringLiteral("..."), this);
    ZKIDButton->setToolTip(QStringLiteral("Historie dieser ZKID anzeigen"));
    cxGrid = new QTableWidget(0, 4, this);
    cxGrid->verticalHeader()->hide();
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->horizontalHeader()->setStretchLastSection(true);
    OkBtn = new QPushButton(QStringLiteral("&OK"), this);
    dxBarAbortBtn = new QPushButton(QStringLiteral("&Abbruch"), this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("ZKID"), this));
    bar->addWidget(cxBarEditZKID);
    bar->addWidget(ZKIDButton);
    bar->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(dxBarAbortBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(cxGrid, 1);
    layout->addLayout(buttons);
    resize(640, 360);
    connect(ZKIDButton, &QPushButton::clicked, this, &TfrmAudit::cxBarEditZKIDPropertiesButtonClick);
    connect(cxBarEditZKID, &QLineEdit::returnPressed, this, &TfrmAudit::cxBarEditZKIDPropertiesButtonClick);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    // The result 3 differs from Accepted (1) and Rejected (0), so the code that runs the dialog
    // can tell this button from Escape, which rejects.
    connect(dxBarAbortBtn, &QPushButton::clicked, this, [this] { done(ResultAbort); });
    // Comes last because load() fills cxGrid, which must exist by then.
    load(key);
}

bool TfrmAudit::cxBarEditZKIDPropertiesButtonClick()
{
    bool ok = false;
    // Text that is empty, not a number or beyond 64 bits clears ok, while " 42 " is trimmed and
    // gives 42. The rows shown before stay, since load() is not reached.
    const qint64 key = cxBarEditZKID->text().trimmed().toLongLong(&ok);
    if (!ok) {
        zk::ui::error(this, QStringLiteral("\"%1\" ist keine gültige ZKID.").arg(cxBarEditZKID->text()));
        return false;
    }
    const bool loaded = load(key);
    if (!loaded)
        zk::ui::error(this, m_error);
    return loaded;
}

bool TfrmAudit::load(qint64 key)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const History h = auditHistory(m_db, m_table, m_indexField, key);
    QGuiApplication::restoreOverrideCursor();
    // Emptied before the error check, so a failed query does not leave the previous key's rows
    // under the new key.
    cxGrid->setRowCount(0);
    m_error = h.error;
    if (!h.ok())
        return false;
    cxGrid->setHorizontalHeaderLabels(h.columns);
    cxGrid->setRowCount(int(h.rows.size()));
    for (int r = 0; r < h.rows.size(); ++r) {
        for (int c = 0; c < 4; ++c) {
            QVariant v = h.rows.at(r).value(c);
            QString text = v.isNull() ? QString() : v.toString();
            if (c == 1) {
                // Column 1 holds the time, either as a date value or as ISO text. Text that does
                // not parse as a date is shown unchanged.
                const QDateTime at = v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                                                                         : QDateTime::fromString(text, Qt::ISODateWithMs);
                if (at.isValid())
                    text = zk::text::formatDateTime(at);
            }
            cxGrid->setItem(r, c, new QTableWidgetItem(text));
        }
    }
    cxGrid->resizeColumnsToContents();
    return true;
}

} // namespace zk::audit
