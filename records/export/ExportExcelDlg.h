#pragma once
// "Excel export" (TfrmExportExcel): chosen fields of the marked records of the
// active mask, in the chosen order, into an Excel workbook that is opened
// afterwards. Fields, header and width options and the folder are kept per
// table and database user.

#include "records/export/ExcelExport.h"

#include <QDialog>

#include <functional>

class BusyState;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TfrmExportExcel : public QDialog
{
    Q_OBJECT
public:
    struct Context
    {
        QString table;
        QString settingsFile;    // the "_XLSprofile.ini" of the user
        QString tempFolder;      // default export folder
        QList<zk::records::ExcelField> fields;
        QList<int> markedRows;   // in selection order
        int currentRow = -1;     // the record written when no row is marked
        std::function<QString(int row, const QString &field)> text; // the grid's text of a cell
        std::function<bool(int row)> isGroupRow;                     // may be empty
        std::function<void()> clearMarks;
        std::function<void(const QString &file)> open;               // opens the written workbook
        std::function<void(QListWidget *exportList)> profiles;       // the profile dialog; none: disabled
        BusyState *busy = nullptr;
    };

    explicit TfrmExportExcel(Context context, QWidget *parent = nullptr);

    QTableWidget *FieldGrid;  // "Verfügbare Felder:"
    QListWidget *DstList;     // "Felder in Excel Exportieren:"
    QPushButton *IncBtn, *IncAllBtn, *ExclBtn, *ExclAllBtn;
    QRadioButton *rgExportHeader[3];
    QCheckBox *ZellenBreite;
    QLineEdit *ExportFilename;
    QPushButton *OkBtn, *CancelBtn, *SaveBtn, *dxProfile;
    QLabel *dxBarAnzahl;

    QStringList exportFields() const;
    void setExportFields(const QStringList &fields);

public slots:
    void FormShow();
    void IncBtnClick();
    void IncAllBtnClick();
    void ExclBtnClick();
    void ExclAllBtnClick();
    void DstListClick();
    void SaveBtnClick();
    void OkBtnClick();
    void SetButtons();
    void MemDataSourceDataChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    zk::records::ExcelExportSettings currentSettings() const;
    void appendField(const QString &field);
    int fieldRow(const QString &field) const;

    Context m_context;
    bool m_shown = false;
};
