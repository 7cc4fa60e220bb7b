#pragma once
// `TSimultForm`: the simulation picture of the last hole-pattern generation,
// on top of the other windows without blocking them; zoom, negative, print.
// Closing only hides it; the next generation shows it again.

#include <QImage>
#include <QWidget>

class QAction;
class QPrinter;

namespace zk::pictureview {
class PictureView;
}

namespace zk::tellavo {

class TSimultForm : public QWidget
{
    Q_OBJECT
public:
    // `printer` is the program's printer, shared with the main window.
    TSimultForm(QPrinter &printer, QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    QImage picture() const;

    pictureview::PictureView *SimultImage = nullptr;
    QImage FUndoGraphic;

    QAction *dxBarPrinterSetup = nullptr;
    QAction *dxBaPrint = nullptr;
    QAction *dxBarZoomIn = nullptr;
    QAction *dxBarZoomOut = nullptr;
    QAction *dxBarInvert = nullptr;

public slots:
    void dxBarInvertClick();
    void dxBarZoomInClick();
    void dxBarZoomOutClick();
    void dxBaPrintClick();
    void dxBarPrinterSetupClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPrinter &m_printer;
    bool m_fitPending = true;
};

} // namespace zk::tellavo
