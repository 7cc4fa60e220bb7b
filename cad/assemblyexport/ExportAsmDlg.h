#pragma once
// "Baugruppe exportieren" (TfrmExportAsm): the record's assembly with every
// file it references and the drawings beside them, listed as a tree and packed
// into one ZIP archive with the page "Export.html".

#include "cad/assemblyexport/AssemblyList.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace zk::db {
class Connection;
}

class TfrmExportAsm : public QDialog
{
    Q_OBJECT
public:
    struct Input
    {
        QString indexValue;     // fAsmFile: the active mask's index value
        QString assemblyFile;   // fAsmFullFile: record folder, index value and ".iam"
        QString settingsFile;   // the settings file in the user folder ([ExportAsm] DestPath)
    };

    TfrmExportAsm(zk::db::Connection &db, zk::cad::asmexport::StructureReader &reader, Input input,
                  QWidget *parent = nullptr);
    ~TfrmExportAsm() override;

    // Asks for the archive (folder, proposed name); empty when cancelled.
    // A QFileDialog unless set.
    std::function<QString(QWidget *parent, const QString &folder, const QString &file)> askArchive;

    // Lists the assembly anew (the first show does it); an error of the server
    // or the database is shown and the rows read so far stay.
    void buildList();
    const QList<zk::cad::asmexport::AsmRow> &rows() const { return m_rows; }

    QTreeWidget *ASMTreeList;
    QLabel *lbNavigator;
    QProgressBar *ProgressBar;
    QPushButton *btnExport;
    QPushButton *btnCancel;
    QPushButton *btnCollapse;
    QPushButton *btnExpand;

public slots:
    void ExportClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillTree();
    void updateNavigator();
    QString destPath() const;

    zk::db::Connection &m_db;
    zk::cad::asmexport::StructureReader &m_reader;
    Input m_input;
    QList<zk::cad::asmexport::AsmRow> m_rows;
    QString m_displayName;
    bool m_built = false;
};
