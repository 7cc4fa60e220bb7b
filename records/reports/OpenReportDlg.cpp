/*
 * Lets the user pick an fr3 file from one folder and shows the name, author and description stored
 * in it. A click loads the file straight into the caller's report, so that object changes before
 * OK is pressed. The chosen path is left in SelectedReport for the caller to read after the dialog
 * closes. The folder is listed once, in the constructor.
 */
#include "records/reports/OpenReportDlg.h"

#include <platform/report/Report.h>
#include <platform/ui/Dialogs.h>

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The report is kept by reference and has to outlive the dialog.
TfrmOpenReport::TfrmOpenReport(const QString &folder, zk::report::Report &report, std::function<void()> design,
                               QWidget *parent)
    : QDialog(parent), m_report(report), m_design(std::move(design))
{
    setObjectName(QStringLiteral("frmOpenReport"));
    setWindowTitle(QStringLiteral("Report laden"));
    m_folder = folder;
    // File names are later appended directly, so "D:/Reports" becomes "D:/Reports/". An empty
    // folder stays empty, as a lone slash would mean the root directory.
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')) && !m_folder.endsWith(QLatin1Char('\\')))
        m_folder += QLatin1Char('/');

    ReportListBox = new QListWidget(this);
    ReportListBox->setObjectName(QStringLiteral("ReportListBox"));
    RepName = new QLineEdit(this);
    RepName->setObjectName(QStringLiteral("RepName"));
    RepName->setReadOnly(true);
    RepAuthor = new QLineEdit(this);
    RepAuthor->setObjectName(QStringLiteral("RepAuthor"));
    RepAuthor->setReadOnly(true);
    RepDesc = new QPlainTextEdit(this);
    RepDesc->setObjectName(QStringLiteral("RepDesc"));
    RepDesc->setReadOnly(true);
    OKBtn = new QPushButton(QStringLiteral(" &OK       "), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Abbruch"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    DesignBtn = new QPushButton(QStringLiteral("Designer"), this);
    DesignBtn->setObjectName(QStringLiteral("DesignBtn"));

    auto *info = new QFormLayout;
    info->addRow(QStringLiteral("Name:"), RepName);
    info->addRow(QStringLiteral("Author:"), RepAuthor);
    info->addRow(QStringLiteral("Beschreibung:"), RepDesc);
    auto *right = new QVBoxLayout;
    right->addLayout(info, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(DesignBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(ReportListBox, 1);
    layout->addLayout(right, 2);
    resize(640, 360);

    ReportListBox->addItems(reportFiles(m_folder));
    // Loading hangs on mouse clicks only; moving through the list by keyboard changes the current
    // item but not the details shown.
    connect(ReportListBox, &QListWidget::itemClicked, this, &TfrmOpenReport::ReportListBoxClick);
    connect(ReportListBox, &QListWidget::itemDoubleClicked, this, &TfrmOpenReport::ReportListBoxDblClick);
    connect(OKBtn, &QPushButton::clicked, this, &TfrmOpenReport::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(DesignBtn, &QPushButton::clicked, this, &TfrmOpenReport::DesignBtnClick);
}

QStringList TfrmOpenReport::reportFiles(const QString &folder)
{
    // QDir takes an empty path as the current directory, whose files would otherwise be listed.
    if (folder.isEmpty())
        return {};
    QStringList names;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        // Hidden files are listed, but names starting with a dot are not. Only the last suffix
        // counts, in any case: "List.FR3" is kept, "list.fr3.bak" is not.
        if (fi.fileName().startsWith(QLatin1Char('.')) || fi.suffix().compare(QLatin1String("fr3"), Qt::CaseInsensitive) != 0)
            continue;
        names.append(fi.fileName());
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

void TfrmOpenReport::ReportListBoxClick(QListWidgetItem *item)
{
    if (!item)
        return;
    SelectedReport = m_folder + item->text();
    QString error;
    if (!m_report.load(SelectedReport, &error)) {
        // The fields are emptied so that the details of the report clicked before do not stand
        // beside the new selection.
        RepName->clear();
        RepAuthor->clear();
        RepDesc->clear();
        zk::ui::error(this, error);
        return;
    }
    RepName->setText(m_report.definition().reportName());
    RepAuthor->setText(m_report.definition().author());
    RepDesc->setPlainText(m_report.definition().description());
}

void TfrmOpenReport::ReportListBoxDblClick(QListWidgetItem *item)
{
    // Loads the item itself instead of relying on an earlier click, and the dialog closes only if
    // the report then counts as loaded.
    ReportListBoxClick(item);
    if (m_report.isLoaded())
        accept();
}

void TfrmOpenReport::OKBtnClick()
{
    // The current item decides, which covers a selection made by keyboard. With no current item
    // SelectedReport keeps its value, and the caller treats an empty one as no choice.
    if (QListWidgetItem *item = ReportListBox->currentItem())
        SelectedReport = m_folder + item->text();
    accept();
}

void TfrmOpenReport::DesignBtnClick()
{
    // Calling an empty std::function would throw. The dialog stays open after the designer
    // returns.
    if (m_design)
        m_design();
}
