#pragma once
// "PN Part": the review dialog of the WiCAM part export. Its rows live in the
// per-user scratch table "##PNParts_" + the database user, which the dialog
// creates anew (the table stays until the dialog is next created).

#include "manufacturing/camexport/ScratchModel.h"
#include "manufacturing/camexport/ScratchTable.h"

#include <QDialog>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zk::wicam {

struct MaterialList;

class TfrmPNPart : public QDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        QString drive;        // the WiCAM drive (local, ending in "/")
        QString userIni;      // the per-user INI
        QString userFolder;   // where PNPart2.sql goes
        QString databaseUser;
        QString layer;        // PNLayer
        QString extension;    // PNExt's text
        int partMenu = 0;     // PNPart_Menu's position
    };

    // `FormCreate`: makes the scratch table; error() tells when it failed.
    TfrmPNPart(zk::db::Connection &connection, const Setup &setup, QWidget *parent = nullptr);
    ~TfrmPNPart() override;

    QString error() const { return m_error; }
    zk::cam::ScratchTable &table() { return *m_table; }
    zk::cam::ScratchModel &model() { return *m_model; }

    // Proposals of the export.
    QString FBlechdicke, FMaterial, FRotate;

    // `FormShow`: the material and machine lists, the thickness and the rows.
    void FormShow();
    // The part menu text of PNPart_Menu's position ("Stanzen", "Lasern" or empty).
    static QString partMenuText(int position);
    // A row as the export or the user adds it.
    QList<QPair<QString, QVariant>> newRow(const QString &datei) const;

    // The WiCAM material number of the chosen entry (the combo's tag).
    int materialNumber() const { return m_materialNumber; }
    bool newMaterialLayout() const { return m_newLayout; }

    QComboBox *PNMaschine;
    QComboBox *PNMaterial;
    QLineEdit *PNBlechdicke;
    QTableView *cxDBGridPart;
    QPushButton *NewBtn;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;

public slots:
    void done(int result) override;

private:
    void PNMaterialChange();
    void PartQueryNewRecord();
    void OkBtnClick();
    void FormClose();

    Setup m_setup;
    std::unique_ptr<zk::cam::ScratchTable> m_table;
    zk::cam::ScratchModel *m_model = nullptr;
    QString m_error;
    int m_materialNumber = 0;
    bool m_materialValid = true;
    bool m_newLayout = false;
};

// The scratch table's columns.
QList<zk::cam::ScratchColumn> partTableColumns();

} // namespace zk::wicam
