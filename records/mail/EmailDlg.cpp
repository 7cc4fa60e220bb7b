/*
 * Lets the user tick which files of a given list are mailed and which of them go into the ZIP
 * archive, then prepares the attachments and hands them on. The ticks live in m_files and the grid
 * only mirrors them: each change edits the list first and then calls afterMarking, which restores
 * the rule that a zipped file is also a sent one, redraws the boxes and renews the status line.
 * m_updating keeps that redraw from coming back as if the user had clicked.
 */
#include "records/mail/EmailDlg.h"

#include <platform/fs/Folders.h>
#include <platform/shell/Desktop.h>
#include <platform/ui/Dialogs.h>

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zk::mail {

namespace {

// Keeps the contract of MailHandOff: an empty text means success, anything else is the message to
// show. Code 31 has its own wording, other codes appear as their number.
QString handOffByDesktop(const QStringList &attachments, const QString &subject, const QString &body)
{
    const zk::shell::StartResult r = zk::shell::sendFilesByMail(attachments, subject, body);
    if (r.ok())
        return {};
    return r.code == 31 ? QStringLiteral("Es ist kein Mailprogramm eingerichtet (xdg-email).")
                        : QStringLiteral("Das Mailprogramm konnte nicht gestartet werden (Fehler %1).").arg(r.code);
}

} // namespace

TfrmEmail::TfrmEmail(const QList<MailFile> &files, QWidget *parent) : QDialog(parent), m_files(files)
{
    setWindowTitle(QStringLiteral("Email senden"));
    FileGrid = new QTableWidget(int(m_files.size()), 6, this);
    FileGrid->setHorizontalHeaderLabels({QString(), QStringLiteral("CadID"), QStringLiteral("Artikel"),
                                         QStringLiteral("Größe"), QStringLiteral("Senden"), QStringLiteral("als ZIP")});
    FileGrid->verticalHeader()->hide();
    FileGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileGrid->setSelectionMode(QAbstractItemView::NoSelection);
    FileGrid->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    FileGrid->horizontalHeader()->setSectionResizeMode(ArticleColumn, QHeaderView::Stretch);
    m_updating = true;
    for (int row = 0; row < m_files.size(); ++row) {
        const MailFile &f = m_files.at(row);
        FileGrid->setItem(row, NumberColumn, new QTableWidgetItem(QString::number(row + 1)));
        auto *name = new QTableWidgetItem(f.name);
        name->setToolTip(f.source);
        FileGrid->setItem(row, NameColumn, name);
        FileGrid->setItem(row, ArticleColumn, new QTableWidgetItem(f.article));
        auto *size = new QTableWidgetItem(QStringLiteral("%1 kb").arg(f.size / 1024));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FileGrid->setItem(row, SizeColumn, size);
        for (int column : {int(SendColumn), int(ZipColumn)}) {
            auto *box = new QTableWidgetItem;
            // Setting the flags outright replaces the default ones, so the cell can be ticked but
            // neither selected nor edited as text.
            box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            FileGrid->setItem(row, column, box);
        }
        showRow(row);
    }
    m_updating = false;
    FileGrid->resizeColumnsToContents();

    BtnMark = new QPushButton(QStringLiteral("Markieren"), this);
    BtnZip = new QPushButton(QStringLiteral("Markieren"), this);
    BtnMark->setToolTip(QStringLiteral("Senden"));
    BtnZip->setToolTip(QStringLiteral("als ZIP"));
    edZipName = new QLineEdit(QStringLiteral("Zalkor.zip"), this);
    lbStatus = new QLabel(this);
    SendBtn = new QPushButton(QStringLiteral("&Senden"), this);
    SendBtn->setDefault(true);
    SaveAsBtn = new QPushButton(QStringLiteral("Speichern &unter..."), this);
    Cancelbtn = new QPushButton(QStringLiteral("Abbruch"), this);

    auto *marks = new QHBoxLayout;
    marks->addStretch();
    marks->addWidget(BtnMark);
    marks->addWidget(BtnZip);
    auto *zip = new QFormLayout;
    zip->addRow(QStringLiteral("Archivname:"), edZipName);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lbStatus, 1);
    buttons->addWidget(SendBtn);
    buttons->addWidget(SaveAsBtn);
    buttons->addWidget(Cancelbtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(marks);
    layout->addWidget(FileGrid, 1);
    layout->addLayout(zip);
    layout->addLayout(buttons);
    resize(720, 420);

    // Connected after the rows are filled, so building the grid does not run the handler.
    connect(FileGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        FileGridCheckBoxChange(item->row(), item->column());
    });
    connect(FileGrid, &QTableWidget::cellDoubleClicked, this, &TfrmEmail::FileGridDblClickCell);
    connect(BtnMark, &QPushButton::clicked, this, &TfrmEmail::BtnMarkClick);
    connect(BtnZip, &QPushButton::clicked, this, &TfrmEmail::BtnZipClick);
    // The dialog closes only after a successful hand-off; after a failure it stays open with the
    // ticks as they were.
    connect(SendBtn, &QPushButton::clicked, this, [this] {
        if (SendBtnClick())
            accept();
    });
    // This only closes the dialog with its own result code; saving is left to whoever reads that
    // code.
    connect(SaveAsBtn, &QPushButton::clicked, this, [this] { done(ResultNo); });
    connect(Cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
    // Brings the caller's ticks in line as well: a file that arrives with zip but without send
    // loses its zip tick.
    afterMarking();
}

void TfrmEmail::showRow(int row)
{
    // The earlier value is put back, not false, so a call made while an outer update is running
    // does not lift that guard too soon.
    const bool was = m_updating;
    m_updating = true;
    FileGrid->item(row, SendColumn)->setCheckState(m_files.at(row).send ? Qt::Checked : Qt::Unchecked);
    FileGrid->item(row, ZipColumn)->setCheckState(m_files.at(row).zip ? Qt::Checked : Qt::Unchecked);
    m_updating = was;
}

void TfrmEmail::setSend(int row, bool on)
{
    if (row < 0 || row >= m_files.size())
        return;
    m_files[row].send = on;
    afterMarking();
}

void TfrmEmail::setZip(int row, bool on)
{
    if (row < 0 || row >= m_files.size())
        return;
    m_files[row].zip = on;
    // Ticking zip has to tick send first, because afterMarking would otherwise clear the zip mark
    // again. Unticking zip leaves send alone.
    if (on)
        m_files[row].send = true;
    afterMarking();
}

void TfrmEmail::FileGridCheckBoxChange(int row, int column)
{
    // itemChanged also fires for boxes set by showRow; without the flag each redraw would call
    // setSend or setZip and start another one.
    if (m_updating || row < 0 || row >= m_files.size())
        return;
    const bool on = FileGrid->item(row, column)->checkState() == Qt::Checked;
    if (column == SendColumn)
        setSend(row, on);
    else if (column == ZipColumn)
        setZip(row, on);
}

// In the two tick columns the row does not matter, since the double click acts on the whole list
// like the button; only the name column uses the clicked row.
void TfrmEmail::FileGridDblClickCell(int row, int column)
{
    if (column == SendColumn)
        BtnMarkClick();
    else if (column == ZipColumn)
        BtnZipClick();
    else if (column == NameColumn)
        markExtension(row, QApplication::keyboardModifiers() & Qt::ControlModifier);
}

// Inverts each file on its own and does not set all alike: send ticks on, off, on become off, on,
// off. The zip ticks follow the new send ticks.
void TfrmEmail::BtnMarkClick()
{
    for (MailFile &f : m_files) {
        f.send = !f.send;
        f.zip = f.send;
    }
    afterMarking();
}

void TfrmEmail::BtnZipClick()
{
    // Zips exactly the files ticked for sending, so a second click changes nothing.
    for (MailFile &f : m_files)
        f.zip = f.send;
    afterMarking();
}

void TfrmEmail::markExtension(int row, bool keepOthers)
{
    if (row < 0 || row >= m_files.size())
        return;
    // suffix() is the part after the last dot, "gz" for "a.tar.gz", and the comparison is
    // case-sensitive, so "PDF" and "pdf" are two extensions. Zip ticks are not touched here;
    // afterMarking drops those of files no longer sent.
    const QString ext = QFileInfo(m_files.at(row).name).suffix();
    for (MailFile &f : m_files) {
        if (QFileInfo(f.name).suffix() == ext)
            f.send = true;
        else if (!keepOthers)
            f.send = false;
    }
    afterMarking();
}

void TfrmEmail::afterMarking()
{
    for (int row = 0; row < m_files.size(); ++row) {
        // The rule is applied before showRow, so the box already shows the corrected state.
        if (!m_files.at(row).send)
            m_files[row].zip = false;
        showRow(row);
    }
    lbStatus->setText(statusText(m_files));
}

bool TfrmEmail::SendBtnClick()
{
    QString error;
    const QString root = m_root.isEmpty() ? zk::fs::privateTempFolder(&error) : m_root;
    // The whole list is passed on with its ticks, not a filtered one. Nothing is handed over
    // unless the folder was prepared without error.
    const SendFolder folder = prepareSend(m_files, edZipName->text(), root);
    if (!folder.ok()) {
        zk::ui::error(this, folder.error);
        return false;
    }
    // Counts the attachments that prepareSend returned, which need not equal the number of ticked
    // rows.
    const QString body = QStringLiteral("Anhang: %1 Datei(en)").arg(folder.attachments.size());
    const QString failed = m_handOff ? m_handOff(folder.attachments, QStringLiteral("Zalkor Mail"), body)
                                     : handOffByDesktop(folder.attachments, QStringLiteral("Zalkor Mail"), body);
    if (!failed.isEmpty()) {
        zk::ui::error(this, failed);
        return false;
    }
    return true;
}

} // namespace zk::mail
