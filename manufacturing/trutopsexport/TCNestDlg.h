#pragma once
// "TruTops Nesting": the parts of a nesting job with their quantities and
// orientations, the raw sheets, and the job's number, material, thickness
// and machine.

#include <QDialog>
#include <QString>
#include <QTime>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace zk::db {
class Connection;
}

namespace zk::trutops {

class ScratchTable;

struct NestDialogSettings
{
    QString databaseUser;
    QStringList machines;    // the TruTops machine list
    QString userIni;         // DB user + ".ini" in the user folder
    QString sheetTable;      // TCMatDB
    QString sheetKeyColumn;  // TCMatDBField
    // The GEO folder (local) of the machine named.
    std::function<QString(const QString &machine)> geoFolder;
    // The job file (local) of the machine and job number.
    std::function<QString(const QString &machine, const QString &jobNumber)> jobFile;
    // The time of an empty job number; unset: now.
    std::function<QTime()> clock;
};

class TfrmTCNest : public QDialog
{
    Q_OBJECT
public:
    // The dialog's result when the user keeps an existing job file.
    static constexpr int ResultNo = 7;

    // Creates both review tables anew; created() tells whether that worked.
    TfrmTCNest(zk::db::Connection &db, const NestDialogSettings &settings, QWidget *parent = nullptr);
    // Drops both review tables.
    ~TfrmTCNest() override;

    bool created() const { return m_created; }
    QString createError() const { return m_createError; }

    // Set by the export before the dialog is shown.
    QString FBlechdicke = QStringLiteral("1");
    QString FMaterial;
    QString FBLMat;
    bool FRotate = false;
    bool NestAufbau = true;

    ScratchTable &NestQuery() const { return *m_nest; }
    ScratchTable &MatQuery() const { return *m_sheets; }
    // Inserts a nesting row with the defaults of a new row and the values given.
    bool NestQueryNewRecord(const QList<std::pair<QString, QVariant>> &values, QString *error = nullptr);
    // Fills the sheet table with the three standard formats (after emptying it).
    void btnAddMaterialClick();
    // Every row's quantity from its base quantity and the job count.
    void TCJobAnzahlChange(int count);
    // The values of a standard format ("2500x1250": MF, 2500, 1250, 100).
    static bool standardSheet(const QString &format, QString &shortName, QString &x, QString &y);

    QString jobNumber() const;
    QString machineName() const;

    QLineEdit *TCJobNr = nullptr;
    QLineEdit *TCProject = nullptr;
    QComboBox *TCMaterial = nullptr;
    QLineEdit *TCBlechdicke = nullptr;
    QComboBox *TCMaschine = nullptr;
    QSpinBox *TCJobAnzahl = nullptr;
    QLabel *BdeNr = nullptr;
    QLabel *WerkstoffLabel = nullptr;
    QTableView *cxDBGridNest = nullptr;
    QTableView *cxGridMat = nullptr;
    QPlainTextEdit *GeoView = nullptr;
    // The current row's part preview, or why there is none.
    QLabel *Thumbnail = nullptr;
    QPushButton *btnAddMaterial = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    static QString nestTableName(const QString &databaseUser);
    static QString sheetTableName(const QString &databaseUser);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void OkBtnClick();
    void NestQueryAfterScroll();
    void loadSheetStock();

    zk::db::Connection &m_db;
    NestDialogSettings m_settings;
    std::unique_ptr<ScratchTable> m_nest;
    std::unique_ptr<ScratchTable> m_sheets;
    bool m_created = false;
    bool m_shown = false;
    QString m_createError;
};

} // namespace zk::trutops
