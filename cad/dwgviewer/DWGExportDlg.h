#pragma once
// "Zeichnung DXF Export": version, layer choice, remembered export folders.

#include "ExportSettings.h"

#include <QDialog>
#include <QSet>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class RadioGroup;

namespace zk::cad::viewer {

class TfrmDwgExport : public QDialog
{
    Q_OBJECT
public:
    // `iniFile`: the per-user INI holding section "Export".
    TfrmDwgExport(const QString &iniFile, QWidget *parent = nullptr);

    // Fills the layer list (all ticked), applies the remembered choices and
    // the proposed file; run again for each drawing of "alle in DXF".
    void prepare(const QStringList &layers, const QString &exportName);

    RadioGroup *Option;
    QListWidget *LayerListe;
    QCheckBox *Vorlage;
    QComboBox *ExportPath;
    QLineEdit *Exportname;
    QPushButton *OkBtn;
    QPushButton *BitBtn1;

    int version() const;
    // The ticked layers, names upper case (the writer's filter).
    QSet<QString> tickedLayers() const;
    // The folder chosen in ExportPath (with "/"); empty when none.
    QString selectedFolder() const;

private slots:
    void ExportPathChange();
    void ExportnameChange();
    void LayerListeDblClick();
    void BrowseClick();
    void OkBtnClick();

private:
    void addFolder(const QString &folder);
    QString m_ini;
};

} // namespace zk::cad::viewer
