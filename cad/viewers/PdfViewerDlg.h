#pragma once
// `TfrmPDFViewer`: a PDF file with page navigation, zoom, rotation, text
// selection and search, printing and export of its pages; the "Dias" page
// shows the PDF files of all records of the mask as thumbnails with check
// boxes. Clicking one shows that file; the ticked ones print in one run; on
// close the mask moves to the record of the file shown last. The page view
// (PdfPageView) is the part other windows can show on a page of their own.

#include "cad/viewers/ViewerContext.h"

#include <QDialog>
#include <QPrinter>

#include <functional>
#include <memory>
#include <optional>

class BusyGuard;
class QAction;
class QLabel;
class QLineEdit;
class QPdfDocument;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolBar;
class QWidget;

namespace zk::pdf {
class PdfPageView;
class PdfSearch;
}

namespace zk::viewers {

class SlidePage;

class TfrmPDFViewer : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPDFViewer(const ViewerContext &context, QWidget *parent = nullptr);
    ~TfrmPDFViewer() override;

    // Set by the caller before showing; changed by a thumbnail click.
    QString FFileName;
    // Index of the thumbnail shown last.
    int Position = 0;
    // The thumbnail page has been built.
    bool Verschoben = false;

    // The NC program window hides the "Dias" bar.
    void hideDiasBar();

    // --- handlers -------------------------------------------------------------
    void FormShow();
    // The close query and close: busy state off, mask on the last thumbnail's
    // record, print choices written.
    void FormClose();
    void dxBarLargeButton1Click(); // "Dias"
    void dxBarBtnPrintClick();     // prints the ticked thumbnails
    void SelectDia(int index);
    bool dxBarButtonExportToPNGClick();
    bool dxBarButtonExportToTIFFClick();
    void print();
    void bbAbortTextSearchClick();
    void startSearch(const QString &text);

    // --- parts other code and tests read ----------------------------------------
    zk::pdf::PdfPageView *viewer() const { return dxPDFViewer1; }
    QPdfDocument *document() const { return m_document.get(); }
    zk::pdf::PdfSearch *search() const { return m_search; }
    SlidePage *slidePage() const { return m_slides; }
    QStackedWidget *notebook() const { return DiaNotebook; }
    QSpinBox *diasPerRow() const { return dxBarDiasAnz; }
    QAction *printSlidesAction() const { return dxBarBtnPrint; }
    QAction *diasAction() const { return dxBarLargeButton1; }
    QPrinter &printer() { return m_printer; }

    // The print dialog (the first print of a run); tests answer it.
    std::function<bool(QPrinter &printer, QWidget *parent)> printDialog;
    // The folder (PNG) and file (TIFF) choosers; an empty text is a cancel.
    std::function<QString(QWidget *parent)> askFolder;
    std::function<QString(QWidget *parent, const QString &proposal)> askTiffFile;
    // The export option window; false when it was cancelled.
    std::function<bool(class TfrmExportOptions &options)> runOptions;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void buildUi();
    void loadFile(const QString &file);
    void UpdateViewerControls();
    void UpdatePageControls();
    bool printFiles(const QStringList &files, bool showDialog);
    bool runExport(bool tiff);
    void newSearch();

    ViewerContext m_context;
    std::unique_ptr<BusyGuard> m_busy;
    std::unique_ptr<QPdfDocument> m_document;
    QPrinter m_printer;
    bool m_closed = false;
    bool m_shown = false;

    QToolBar *dxRibbon1 = nullptr;
    QToolBar *m_diasBar = nullptr; // dxBarDias
    QStackedWidget *DiaNotebook = nullptr;
    zk::pdf::PdfPageView *dxPDFViewer1 = nullptr;
    zk::pdf::PdfSearch *m_search = nullptr;
    SlidePage *m_slides = nullptr;
    QSpinBox *dxBarDiasAnz = nullptr;
    QAction *dxBarBtnPrint = nullptr;
    QAction *dxBarLargeButton1 = nullptr;
    QList<QAction *> m_documentActions;
    QWidget *m_findPanel = nullptr;
    QLineEdit *m_findText = nullptr;
    QProgressBar *cxBarEditItem4 = nullptr;
    QPushButton *bbAbortTextSearch = nullptr;
    QWidget *dxRibbonStatusBar1 = nullptr;
    QSpinBox *m_pageItem = nullptr;
    QLabel *m_pageCount = nullptr;
    QSlider *tbZoom = nullptr;
    QLabel *m_zoomLabel = nullptr;
    int FLockCount = 0;
    int m_currentHit = -1;
};

} // namespace zk::viewers
