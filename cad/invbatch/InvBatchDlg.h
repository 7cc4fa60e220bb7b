#pragma once
// "Inventor Batchmanager" (TfrmInvBatch): which Inventor steps the batch runs
// over the files of one document type of the marked records.

#include "cad/invbatch/InvBatch.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class RadioGroup;

class TfrmInvBatch : public QDialog
{
    Q_OBJECT
public:
    // `run` runs the batch with the choices; true when it ended without error.
    using Runner = std::function<bool(const zk::cad::invbatch::InvBatchOptions &)>;
    TfrmInvBatch(QString settingsFile, Runner run, QWidget *parent = nullptr);

    zk::cad::invbatch::InvBatchOptions options() const;
    void setOptions(const zk::cad::invbatch::InvBatchOptions &options);

    RadioGroup *rgExt;
    QCheckBox *cbPropertiesExt;
    QCheckBox *cbIDWReferenz;
    QCheckBox *cbINVOpen;
    QCheckBox *cbInventorPrint;
    QCheckBox *cbThumbnail;
    RadioGroup *rbAlign;
    QComboBox *cmbResolution;
    QCheckBox *cbRemoveBackground;
    QCheckBox *cbInventorSave;
    QCheckBox *cbInvPDFSave;
    QCheckBox *cbInventorClose;
    QPushButton *btnOK;
    QPushButton *btnCancel;

public slots:
    void OKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rgExtClick();

    QString m_settingsFile;
    Runner m_run;
};
