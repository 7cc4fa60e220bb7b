#pragma once
// "PN Nesting": the review dialog of the WiCAM nesting export. Its nesting
// rows live in "PNNest_" + the database user, its sheets in "PNMaterial_" +
// the user; the dialog creates both anew (they stay until it is next created).

#include "manufacturing/camexport/ScratchModel.h"
#include "manufacturing/camexport/ScratchTable.h"
#include "manufacturing/wicam/WicamFiles.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace zk::wicam {

class TfrmPNNest : public QDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        QString drive;         // the WiCAM drive (local, ending in "/")
        bool archiveDrive = false; // ArDrive set: the material list is read
        QString userIni;
        QString databaseUser;
        QString sheetTable;    // PNMaterialDB
        std::function<QTime()> clock; // the time of an empty job number
    };

    // `FormCreate`: both tables anew; error() tells when that failed.
    TfrmPNNest(zk::db::Connection &connection, const Setup &setup, QWidget *parent = nullptr);
    ~TfrmPNNest() override;

    QString error() const { return m_error; }
    zk::cam::ScratchTable &nestTable() { return *m_nest; }
    zk::cam::ScratchModel &nestModel() { return *m_nestModel; }
    zk::cam::ScratchTable &sheetTable() { return *m_sheets; }
    zk::cam::ScratchModel &sheetModel() { return *m_sheetModel; }
    const QList<SheetFormat> &GMPool() const { return m_pool; }

    QString FBlechdicke = QStringLiteral("1");
    QString FMaterial, FRotate, FBLMat;
    bool NestAufbau = true;

    // A nesting row with the new-row defaults and the given values on top.
    static QList<QPair<QString, QVariant>> newRow(const QList<QPair<QString, QVariant>> &values);

    void FormShow();
    // "KF-MF-GF": three standard formats in place of the sheet rows.
    void Button1Click();
    // A sheet name chosen: the pool's record of that name fills the row (or a
    // new row when `row` is -1).
    void sheetChosen(int row, const QString &name);
    void PNAnzahlChange(int jobs);
    int materialNumber() const { return m_materialNumber; }

    QLineEdit *PNJobNr;
    QLineEdit *PNKunde;
    QLineEdit *PNProject;
    QLineEdit *PNBlechdicke;
    QComboBox *PNMaterial;
    QComboBox *PNMaschine;
    QComboBox *NestFunction;
    QSpinBox *PNAnzahl;
    QTableView *cxDBGridNest;
    QTableView *cxGridMat;
    QComboBox *PoolChoice;
    QPushButton *DeleteSheetBtn;
    QPushButton *Button1;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    QLabel *BdeLabel;
    QLabel *WerkstoffLabel;
    // The current row's part preview.
    QLabel *Thumbnail;

public slots:
    void done(int result) override;

private:
    void OkBtnClick();
    void PNMaterialChange();
    void NestQueryAfterScroll();
    bool loadSheetStock();

    Setup m_setup;
    zk::db::Connection &m_connection;
    std::unique_ptr<zk::cam::ScratchTable> m_nest;
    std::unique_ptr<zk::cam::ScratchTable> m_sheets;
    zk::cam::ScratchModel *m_nestModel = nullptr;
    zk::cam::ScratchModel *m_sheetModel = nullptr;
    QList<SheetFormat> m_pool;
    QString m_error;
    bool m_newLayout = false;
    bool m_materialValid = true;
    int m_materialNumber = 0;
};

QList<zk::cam::ScratchColumn> nestTableColumns();
QList<zk::cam::ScratchColumn> sheetTableColumns();

} // namespace zk::wicam
