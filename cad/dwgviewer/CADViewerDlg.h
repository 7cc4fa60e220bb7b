#pragma once
// "CAD Betrachter": one AutoCAD drawing (DWG, DXF or a DWG backup ".BAK")
// with its layers, layouts, zoom and pan, background, 3D rotation, saving,
// clipboard, red-lining, printing with the pen table, DXF export and, when
// opened for a mask window's records, record navigation, a slide list and a
// side strip of the record's other drawing files.

#include "CadViewerHost.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QMainWindow;
class QMenu;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QWidget;
class BusyGuard;

namespace zk::drawing {
class DWGinfo;
struct Point3;
}

namespace zk::cad::viewer {

class TfrmDWGPrint;

class TfrmCADViewer : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCADViewer(const CadViewerEnvironment &environment, QWidget *parent = nullptr);
    ~TfrmCADViewer() override;

    // Set by the caller before showing.
    QString DwgFile;
    bool CadForm = false;

    QString IndexFeld;
    QString DiaExt;
    int Position = 0;
    bool Verschoben = false;
    QList<int> ColorList;

    drawing::DWGinfo *DwgInfo = nullptr;
    TfrmDWGPrint *PrintDialog = nullptr;

    // --- operations -----------------------------------------------------------
    void OpenDrawing(const QString &file);
    void ShowDrawingInfo();
    void ZoomPanByPoints(int mode);
    void BuiltThumbs();
    void SelectThumbnail(const QString &file);
    void SelectDia(int slide);
    static QColor AciToColor(int n);
    // The colour of a layer-list swatch (fixed table 1 to 9, AciToColor from 10).
    static QColor layerColor(int colour);

    // Printing with the pen table; false when a width is no number (message shown).
    bool applyPenTable();
    void restoreAfterPrint();
    bool printDrawing(bool withDialog, bool wholeDrawing);
    // The export of the shown drawing into `file` with the dialog's choices.
    bool exportDxf(const QString &file, int version, const QSet<QString> &layers);

    // Controls the callers and tests reach.
    QListWidget *ListBox = nullptr;
    QComboBox *dxBarLayout = nullptr;
    QLabel *dxBarCordinates = nullptr, *dxCadVersion = nullptr, *dxFilename = nullptr, *dxCreateDate = nullptr,
           *dxPosition = nullptr;
    QAction *dxOpen, *SaveBtn, *dxCopyClip, *dxBackground, *dxRegen, *dxZoom, *dxZoomIn, *dxZoomOut, *dxPan,
        *dxZoomback, *dxZoomGrenzen, *dxModelspace, *dxPaperspace, *dxRotateX, *dxRotateY, *dxRotateZ, *LayerANBtn,
        *LayerFrBtn, *AlleLayerAn, *AlleLayerAus, *AlleLayerFrieren, *AlleLayerTauen, *dxLeftBtn, *dxRightBtn,
        *dxDiaList, *dxCloseBtn, *dxPrintBtn, *dxBarPrintall, *dxPrintSetupBtn, *DXFExport, *dxBarDxfExportall,
        *DWFExport, *dxBarAttribBtn;
    QAction *dxDefault, *dxDrawLine, *dxDrawPolyLine, *dxDrawRect, *dxDrawCircle, *dxDrawText, *dxChangeText,
        *dxDelete, *dxMeasure, *dxMeasureLine;
    std::vector<QAction *> dxSaveButtons; // dxSaveButton1 .. dxSaveButton9
    QSpinBox *dx3DStepp = nullptr;
    QSpinBox *dxDias = nullptr;
    QStackedWidget *Notebook = nullptr;

    // The drawing tools (also run by the tool buttons).
    void DrawLine();
    void DrawPolyLine();
    void DrawRect();
    void DrawCircle();
    void DrawText();
    void ChangeText();
    void DeleteElement();
    void Measure();
    void MeasureLine();
    void UpdateAttributes();
    void DxfExportClick();
    void DxfExportAllClick();
    void DwfExportClick();
    void PrintAllClick();
    void SaveAsClick(int version);
    void LayerSwitch(QAction *which);
    void AllLayers(const QString &state);
    void NavigateClick(bool forward);
    void DiaListClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void buildUi();
    void readLayerButtons();
    void regen();
    void setDefaultTool();
    bool pickFor(QAction *tool, drawing::Point3 &point, int rubberBand, const drawing::Point3 &base);
    bool selectFor(QAction *tool, QString &handle);
    QString currentLayer() const;
    QString recordDrawing() const;
    void updateNavigation();
    void closeQuery();
    bool m_closed = false;

    CadViewerEnvironment m_env;
    QMainWindow *m_frame = nullptr;
    QWidget *CadPanel = nullptr;
    QScrollArea *MultiScrollBox = nullptr;
    QSplitter *Splitter1 = nullptr;
    QScrollArea *Scroll = nullptr;
    QActionGroup *m_tools = nullptr;
    std::unique_ptr<BusyGuard> m_busy;
    struct Slide
    {
        QString file;
        qint64 key;
    };
    std::optional<std::vector<Slide>> DiaList;
    bool m_buildingSlides = false;
    QString m_lastRadius;
};

} // namespace zk::cad::viewer
