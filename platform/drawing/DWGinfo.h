#pragma once
// The viewing control the viewer, the drawing import, the batch-print preview
// and the NC previews draw through. Its members carry the names the callers
// know (Open, GetLayerByIndex, SetLayerState, ZoomWindow, GetPoint, SaveDXF,
// Print, ...); behind them are the engine's Document, Viewport and Renderer.
//
// Entities made with CreateLine, CreateCircle and CreateText go into the
// red-line overlay, a drawing of its own kept as a DXF file (CreateNewDWG,
// OpenRedLine, CloseRedLine) and drawn over the shown drawing; handle lookups
// cover both.
//
// Point picks and selections wait for the user inside the call, as the
// callers expect (a nested event loop); tests answer them through
// setInputScript().

#include <platform/drawing/Document.h>
#include <platform/drawing/DwgConverter.h>
#include <platform/drawing/Renderer.h>
#include <platform/drawing/Viewport.h>

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QEventLoop;
class QPrinter;

namespace zk::drawing {

struct Point3
{
    double x = 0, y = 0, z = 0;
};

class DWGinfo : public QWidget
{
    Q_OBJECT

public:
    explicit DWGinfo(QWidget *parent = nullptr);
    ~DWGinfo() override;

    // --- properties ---------------------------------------------------------
    bool BackgroundBlack() const { return m_black; }
    void setBackgroundBlack(bool black);
    bool RightMouseMenu() const { return m_rightMenu; }
    void setRightMouseMenu(bool on) { m_rightMenu = on; }
    // 0 full detail; 1 coarse (thumbnails).
    int MaximumCircleSegments() const { return m_detail; }
    void setMaximumCircleSegments(int value);
    int DisplayLinetypes() const { return m_lineTypes ? 1 : 0; }
    void setDisplayLinetypes(int value);
    bool VectorList() const { return m_vectorList; }
    void setVectorList(bool on) { m_vectorList = on; }
    bool Monochrome() const { return m_monochrome; }
    void setMonochrome(bool on);
    // 0 or more while a drawing is open (the number of changes since opening), -1 without one.
    int DBMOD() const;

    // --- view, layers, layouts, system variables, save ----------------------
    void SetFontPaths(const QString &folder) { m_fontPath = folder; }
    // A drawing that cannot be opened leaves none open (no earlier one stays
    // on view) and the control shows why.
    bool Open(const QString &file, bool zoomExtents);
    // Shows the preview picture stored in the file, scaled to fit, without
    // reading the drawing (no drawing is open afterwards). False when the
    // file has no preview; the second argument is 0 for every caller.
    bool ShowThumbnailInDWG(const QString &file, int mode);
    void Close();
    void Display();
    void DisplayAndWait();
    int GetLayerCount() const;
    // "name,colour,state": the colour negative when the layer is off, the state 64 when thawed.
    void GetLayerByIndex(QString &description, int index) const;
    void SetLayerState(const QString &names, const QString &state);
    void Regen();
    void ZoomExtents();
    void ZoomPrevious();
    void ZoomFactor(double factor);
    void ZoomWindow(double x1, double y1, double x2, double y2);
    void Pan(double dx, double dy);
    // Rubber band: 0 none, 1 line, 2 rectangle, drawn from `base`. False when cancelled.
    bool GetPoint(Point3 &point, int rubberBand, const Point3 &base);
    void SetDWGSystemVariable(const QString &value, const QString &name);
    void GetDWGSystemVariable(QString &value, const QString &name) const;
    int GetDWGVersion(const QString &file) const;
    int GetLayoutCount() const;
    void GetLayoutByIndex(QString &name, int index) const;
    void GetCurrentLayout(QString &name) const;
    void SetLayout(const QString &name);
    // Writes DWG through the converter command of the settings (version -1: the current one).
    bool SaveDWG(const QString &file, int version, bool updatePreview);
    void SetA2KObjectsInDWG(bool on) { m_a2kObjects = on; }
    void CopyToClipboard();
    void RotateForward(double degrees);
    void RotateRight(double degrees);
    void RotateCounterClockwise(double degrees);

    // --- red-lining and texts -------------------------------------------------
    bool CreateNewDWG(const QString &file);
    bool OpenRedLine(const QString &file);
    void CloseRedLine();
    // Space flag: -1 or 1 model space, 0 paper space. Return the new handle.
    QString CreateLine(int space, double x1, double y1, double z1, double x2, double y2, double z2);
    QString CreateCircle(int space, double x, double y, double z, double radius);
    void CreateTextStyle(const QString &name, const QString &fontFile);
    QString CreateText(int space, const QString &text, const QString &style, double x, double y, double z,
                       double height, double rotation, const QString &justification);
    void SetEntityLayerByHandle(const QString &layer, const QString &handle);
    bool Select(QString &handle, bool multiple);
    void GetEntityType(QString &type) const;
    void GetTextValueByHandle(QString &value, const QString &handle) const;
    void SetTextValueByHandle(const QString &value, const QString &handle);
    void DeleteEntity(const QString &handle);
    void GetLineInfoByHandle(double &x1, double &y1, double &z1, double &x2, double &y2, double &z2,
                             const QString &handle) const;

    // --- printing ---------------------------------------------------------------
    void SetPenWidthInMillimetres(int colorIndex, double millimetres);
    void SetLayerColor(const QString &layer, int color);
    // With the print preview (and its printer choice) when asked; rotation 0 or 90 degrees.
    bool Print(int rotation, bool showDialog);
    bool PrintCurrentView(int rotation, bool showDialog);
    // The same without any dialog, on a printer set up by the caller (also PDF).
    bool printTo(QPrinter &printer, bool currentView, int rotation);
    // The printer Print and PrintCurrentView print on: the choices made in
    // the print dialog hold for the following prints without one.
    QPrinter &printer();

    // --- export and entity walk ---------------------------------------------------
    // Version 0 to 7, precision in decimal places. With `layers` only top-level
    // entities of those layers (names in upper case) are written; the shown
    // drawing is not changed.
    bool SaveDXF(const QString &file, int version, int precision, const QSet<QString> *layers = nullptr);
    bool SaveAsDWF(const QString &file);
    // Selector 1: model space; 2: model and paper space. Empty after the last.
    void GetFirstEntityHandle(int selector, QString &handle) const;
    void GetNextEntityHandle(const QString &handle, QString &next) const;
    void GetEntityTypeByHandle(const QString &handle, QString &type) const;
    void GetEntityLayerByHandle(QString &layer, const QString &handle) const;
    void GetAttribValueByHandle(QString &value, QString &tag, const QString &handle) const;
    void SetAttribValueByHandle(const QString &value, const QString &handle);

    // --- drawing import -----------------------------------------------------------
    void GetLayerLinetype(QString &linetype, const QString &layer) const;
    void SetLayerLinetype(const QString &layer, const QString &linetype);
    // Table "LAYER" (or "BLOCK"), old name, new name.
    bool RenameTableEntry(const QString &table, const QString &oldName, const QString &newName);

    // --- for the program and its tests ------------------------------------------------
    const Document *document() const { return m_doc.get(); }
    Document *document() { return m_doc.get(); }
    const Document *redLine() const { return m_red.get(); }
    QString fileName() const { return m_file; }
    QString lastError() const { return m_lastError; }
    Viewport &viewport() { return m_view; }
    // Write converters for DWG and DWF (from the settings); empty: not written.
    void setDwgWriter(const ConverterCommand &c) { m_dwgWriter = c; }
    void setDwfWriter(const ConverterCommand &c) { m_dwfWriter = c; }
    DwgConverter &converter() { return m_converter; }
    // Picks and selections answered from the front of this list instead of
    // the mouse (drawing coordinates; nullopt cancels).
    void setInputScript(std::deque<std::optional<QPointF>> input) { m_script = std::move(input); }
    std::size_t pendingInput() const { return m_script.size(); }
    // A pick or selection waiting for the user ends as cancelled.
    void cancelPick();
    bool pickActive() const { return m_pickLoop != nullptr; }
    // The drawing as the widget shows it, at a given size.
    QImage image(QSize size);
    // The preview picture on view since ShowThumbnailInDWG; null otherwise.
    QImage thumbnail() const { return m_thumbnail; }
    // Why the last Open failed, as shown in the control; empty once a drawing opened.
    QString failure() const { return m_failure; }

signals:
    void OnMouseMove(int x, int y);
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Found
    {
        Document *doc = nullptr;
        EntityRef ref;
        Entity *entity() const { return doc ? doc->entity(ref) : nullptr; }
    };
    Found find(const QString &handle) const;
    int currentBlock(const Document &doc) const;
    std::optional<QPointF> waitForPoint(int rubberBand, QPointF base);
    void changed(bool rebuild = true);
    void paintTo(QPainter &painter, const Viewport &view, const RenderOptions &options);
    RenderOptions options() const;
    void paintScreen(QPainter &painter, const Viewport &view);
    bool print(bool currentView, int rotation, bool showDialog);
    EntityRef addRed(int space, Entity e, const std::vector<double> &pool = {});
    QRectF extents();

    std::unique_ptr<Document> m_doc;
    std::unique_ptr<Document> m_red;
    QString m_file;
    QString m_redFile;
    QString m_fontPath;
    QString m_layout; // current paper-space layout
    QString m_lastError;
    QString m_failure;
    QImage m_thumbnail;
    QString m_selectedType;
    mutable int m_walkSelector = 2;
    int m_changes = 0;
    bool m_black = true;
    bool m_rightMenu = false;
    int m_detail = 0;
    bool m_lineTypes = true;
    bool m_vectorList = true;
    bool m_monochrome = false;
    bool m_a2kObjects = true;
    std::vector<double> m_penWidths; // by colour index, millimetres
    Viewport m_view;
    Renderer m_renderer;
    Renderer m_redRenderer;
    QImage m_cache;
    bool m_cacheValid = false;
    DwgConverter m_converter;
    std::unique_ptr<QPrinter> m_printer;
    ConverterCommand m_dwgWriter, m_dwfWriter;
    std::deque<std::optional<QPointF>> m_script;

    // State of a pick in progress.
    QEventLoop *m_pickLoop = nullptr;
    std::optional<QPointF> m_pickResult;
    int m_rubberBand = 0;
    QPointF m_rubberBase;
    QPointF m_cursor;
    QPoint m_panStart;
    bool m_panning = false;
    // The view shows the extents and follows the widget's size until the user zooms or pans.
    bool m_fitted = false;
};

} // namespace zk::drawing
