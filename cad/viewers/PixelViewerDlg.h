#pragma once
// `TfrmPixelViewer` ("Bildeditor"): a raster picture of a record to look at
// and touch up: zoom, selection, cut, copy and paste, rotation in steps and
// by any angle, mirror, negative, grey, effects, the hand-over stamp,
// scanning, save and print; stepping through the mask's records and a slide
// list of all records' pictures; "Holvex" hands the file to Tellavo. The
// picture view (PictureView) is the part other windows can show on a page.

#include "cad/viewers/ViewerContext.h"

#include <QDialog>
#include <QImage>
#include <QPrinter>

#include <functional>
#include <memory>

class BusyGuard;
class QAction;
class QLabel;
class QMainWindow;
class QProgressBar;
class QSpinBox;
class QStackedWidget;
class QToolBar;

namespace zk::picture {
class PictureHistory;
}
namespace zk::pictureview {
class PictureView;
}

namespace zk::viewers {

class SlidePage;
class TfrmRotate;

class TfrmPixelViewer : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPixelViewer(const ViewerContext &context, QWidget *parent = nullptr);
    ~TfrmPixelViewer() override;

    QString FFileName;
    QString IndexFeld;
    QString DiaExt;
    int Position = 0;
    bool Verschoben = false;

    // Loads the picture (the format from the content); false with the German
    // message shown when it cannot be read.
    bool LoadFile(const QString &file);

    // --- commands ---------------------------------------------------------------
    bool SaveMenuClick();
    bool SaveAsMenuClick();
    void PrintMenuClick();
    void ScanMenuClick();
    void btnHolvexClick();
    void dxBarStempelClick();
    void RotateDLGClick();
    void rotate(int degrees);   // the 90, 180 and 270 degree entries
    void flip(bool horizontal);
    void NegativeMenuClick();
    void ConvertToGrayMenuClick();
    void dxBarEffectsClick();
    void UndoMenuClick();
    void RedoMenuClick();
    void CutSelectionClick();
    void CopyMenuClick();
    void PasteMenuClick();
    void PasteSelectionClick();
    void dxBarNextClick();
    void dxBarPreviousClick();
    void dxBarListeClick();
    void SelectDia(int index);
    void ExitMenuClick();
    void FormShow();
    void FormClose();
    void UpdateMenuStates();

    // --- parts other code and tests use ------------------------------------------
    zk::pictureview::PictureView *view() const { return ImageENVect1; }
    QImage picture() const;
    SlidePage *slidePage() const { return m_slides; }
    QStackedWidget *notebook() const { return DiaNoteBook; }
    QAction *action(const QString &caption) const; // by caption, "&" included
    QString statusText(const QString &item) const;
    QSpinBox *perRow() const { return dxBarDias; }
    QPrinter &printer() { return m_printer; }
    TfrmRotate *rotateDialog() const { return m_rotate; }

    // Outside interactions the tests answer: the save dialog (empty: cancelled),
    // the print dialog, a picture from the scanner, the rotation and effect
    // dialogs (false: cancelled).
    std::function<QString(QWidget *parent, const QString &proposal)> askSaveName;
    std::function<bool(QPrinter &printer, QWidget *parent)> printDialog;
    std::function<QImage(QWidget *parent, const QString &device)> acquire;
    std::function<bool(QDialog &dialog)> runDialog;
    // The scanner in use ("Scanner auswählen"); empty: the first one found.
    QString scanner;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildUi();
    void setPicture(const QImage &picture, bool remember);
    void ShowFileInfo();
    void updateNavigation();
    void showPosition();
    void step(bool forward);
    void chooseScanner();
    QString recordFolder() const;

    ViewerContext m_context;
    std::unique_ptr<BusyGuard> m_busy;
    std::unique_ptr<zk::picture::PictureHistory> m_history;
    QPrinter m_printer;
    TfrmRotate *m_rotate = nullptr;
    bool m_shown = false;
    bool m_closed = false;
    int m_multiWidth = 145;
    int SavePage = 0;

    QMainWindow *m_frame = nullptr;
    QStackedWidget *DiaNoteBook = nullptr;
    zk::pictureview::PictureView *ImageENVect1 = nullptr;
    SlidePage *m_slides = nullptr;
    QSpinBox *dxBarZoomFaktor = nullptr;
    QSpinBox *dxBarDias = nullptr;
    QSpinBox *m_pageCounter = nullptr; // "Bild:"
    QLabel *dxBarImageSize = nullptr;
    QLabel *dxBarStatusFile = nullptr;
    QLabel *dxBarStatusDate = nullptr;
    QLabel *dxBarStatusPosition = nullptr;
    QProgressBar *dxBarProgress = nullptr;
    QList<QAction *> m_actions;
    QList<QAction *> m_followSave; // enabled with "&Speichern"
};

} // namespace zk::viewers
