#pragma once
// "Report laden": picks a report definition of the report folder, loads it
// into the main window's report and shows its name, author and description.

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace zk::report {
class Report;
}

class TfrmOpenReport : public QDialog
{
    Q_OBJECT
public:
    // Lists the "*.fr3" files of `folder`; `design` runs the design command on
    // the report just loaded.
    TfrmOpenReport(const QString &folder, zk::report::Report &report, std::function<void()> design,
                   QWidget *parent = nullptr);

    // Full path of the chosen report.
    QString SelectedReport;

    QListWidget *ReportListBox;
    QLineEdit *RepName;
    QLineEdit *RepAuthor;
    QPlainTextEdit *RepDesc;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *DesignBtn;

    // The report files of a folder: "*.fr3" names, not starting with ".",
    // no folders, sorted.
    static QStringList reportFiles(const QString &folder);

private slots:
    void ReportListBoxClick(QListWidgetItem *item);
    void ReportListBoxDblClick(QListWidgetItem *item);
    void OKBtnClick();
    void DesignBtnClick();

private:
    QString m_folder;
    zk::report::Report &m_report;
    std::function<void()> m_design;
};
