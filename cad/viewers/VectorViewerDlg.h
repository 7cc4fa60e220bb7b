#pragma once
// `TfrmVectorViewer` ("Vektor Viewer"): a Windows metafile of the current
// record, zoomed and dragged by hand, stepping through the mask's records,
// and a page of the same kind of file of all records as thumbnails. On close
// the mask moves to the record of the picture shown last.

#include "cad/viewers/ViewerContext.h"

#include <QDialog>
#include <QPoint>
#include <QRect>

#include <memory>

class BusyGuard;
class QAction;
class QLabel;
class QMainWindow;
class QSpinBox;
class QStackedWidget;
class QToolBar;

namespace zk::metafile {
class TImageAspect;
}

namespace zk::viewers {

class SlidePage;

class TfrmVectorViewer : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmVectorViewer(const ViewerContext &context, QWidget *parent = nullptr);
    ~TfrmVectorViewer() override;

    // The caller loads the file into VectorImg and puts its path into the hint.
    bool loadFile(const QString &path);
    zk::metafile::TImageAspect *VectorImg = nullptr;
    QString hint() const { return m_hint; }

    int Position = 0;
    bool Verschoben = false;
    int LastChoice = 0;
    QString DiaExt;
    QString IndexFeld;

    void FormShow();
    void FormClose();
    void PlusClick();
    void MinusClick();
    void Grenzen1Click();
    void ListeClick();
    void RechtsClick();
    void LinksClick();
    void SelectDia(int index);
    void dxBarColorClick(bool down);
    void ShowViewerFileInfo();

    // --- parts tests read -------------------------------------------------------
    QStackedWidget *notebook() const { return DiaNoteBook; }
    QWidget *diaPage() const { return m_diaPage; }
    SlidePage *slidePage() const { return m_slides; }
    QAction *nextAction() const { return Rechts; }
    QAction *previousAction() const { return Links; }
    QAction *listAction() const { return Liste; }
    QAction *panAction() const { return Pan; }
    QSpinBox *factor() const { return Faktor; }
    QSpinBox *perRow() const { return DiasproZeile; }
    QString statusText(const QString &item) const;
    QMainWindow *frame() const { return m_frame; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void updateNavigation();
    void showPosition();
    void step(bool forward);
    void setAllBarsVisible(bool visible);

    ViewerContext m_context;
    std::unique_ptr<BusyGuard> m_busy;
    QString m_hint;
    bool m_shown = false;
    bool m_closed = false;

    QMainWindow *m_frame = nullptr;
    QList<QToolBar *> m_bars;
    QStackedWidget *DiaNoteBook = nullptr;
    QWidget *m_diaPage = nullptr;
    SlidePage *m_slides = nullptr;
    int SavePage = 0;
    QAction *Rechts = nullptr;
    QAction *Links = nullptr;
    QAction *Liste = nullptr;
    QSpinBox *DiasproZeile = nullptr;
    QAction *Pan = nullptr;
    QSpinBox *Faktor = nullptr;
    QAction *dxBarColor = nullptr;
    QLabel *dxBarStatusFile = nullptr;
    QLabel *dxBarStatusDate = nullptr;
    QLabel *dxBarStatusPosition = nullptr;
    QLabel *dxBarImageSize = nullptr;

    bool Bewegen = false;
    QPoint m_null;      // NullX, NullY
    QPoint m_versatz;   // VersatzX, VersatzY
    QPoint m_startPos;  // the control's position when the drag began
};

} // namespace zk::viewers
