#pragma once
// "Zeichnung Importieren": brings an outside AutoCAD drawing (DWG, DXF or a
// DWG backup ".bak") into the active mask's record as its drawing file, with
// the drawing's layers renamed to the template's and block attribute values
// copied into empty fields of the record.

#include <platform/drawing/DWGinfo.h>
#include <platform/drawing/DwgConverter.h>

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace zk::cadimport {

// The mask's record as the import needs it.
class ImportRecord
{
public:
    virtual ~ImportRecord() = default;
    // Fields whose current value is empty.
    virtual QStringList emptyFields() const = 0;
    virtual bool isInserting() const = 0;
    // Being edited or inserted.
    virtual bool isEditing() const = 0;
    virtual void setFieldValue(const QString &field, const QString &value) = 0;
};

struct ImportEnvironment
{
    QString userIni;       // the per-user INI file
    bool backgroundBlack = true;
    QString templateFile;  // the drawing template of the mask's CAD extension
    QString basePath;      // record folder and index value, no extension
    drawing::ConverterCommand dwgWriter; // empty: DWG is not written, DXF instead
    ImportRecord *record = nullptr;
    std::function<void(const QString &file)> openViewer; // a click on the preview
};

class TfrmCadImport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCadImport(ImportEnvironment env, QWidget *parent = nullptr);
    ~TfrmCadImport() override;

    // A file chosen in the file list.
    void chooseFile(const QString &path);
    void DwgkonvertClick();
    void AddAttribClick();
    void AddLayerClick();
    void SaveClick();
    void LoadClick();
    void OKClick();
    // The folder the folder and file lists show.
    QString folder() const;
    void setFolder(const QString &folder);

    QTabWidget *Pages = nullptr;
    QTreeView *FolderList = nullptr;
    QListView *FileList = nullptr;
    QComboBox *FilterBox = nullptr;
    drawing::DWGinfo *DWGinfo = nullptr;
    QLineEdit *ImportFile = nullptr;
    QLineEdit *ExportFile = nullptr;
    QToolButton *ExportBrowse = nullptr;
    QCheckBox *Dwgkonvert = nullptr;
    QComboBox *Option = nullptr;
    QLabel *VersionLabel = nullptr;
    QListWidget *AttribList = nullptr;
    QListWidget *FelderList = nullptr;
    QListWidget *ImportList = nullptr;
    QPushButton *AddAttrib = nullptr;
    QListWidget *VorlageLayer = nullptr;
    QListWidget *CADLayer = nullptr;
    QListWidget *ImportLayer = nullptr;
    QPushButton *AddLayer = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *SaveBtn = nullptr;
    QPushButton *LoadBtn = nullptr;

    // The template layers' "name=colour" entries and line types, same order.
    QStringList LayerColor;
    QStringList LineTyp;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void exportFileChanged();
    void browseExport();
    void updateButtons();
    bool import();

    ImportEnvironment m_env;
    QFileSystemModel *m_folders = nullptr;
    QFileSystemModel *m_files = nullptr;
    bool m_shown = false;
};

} // namespace zk::cadimport
