#pragma once
// The main window's viewer commands over the active mask window:
// "BildEditor öffnen" opens the picture editor for the record's ".tif" (a new
// scan is saved under it), "CadEditor öffnen" the CAD editor with the file on
// the mask's viewer page. Lives as long as the main window's commands do.

#include "platform/cadeditor/CadEditorControl.h"

#include <QObject>
#include <QPointer>

class MorrinMasks;
class TMorrin;
class TfrmMaske;

namespace zk::viewers {
struct ViewerContext;
}

namespace zk::viewercommands {

class ViewerCommands : public QObject
{
    Q_OBJECT
public:
    explicit ViewerCommands(MorrinMasks &masks);
    ~ViewerCommands() override;

    void OpenPixelViewerClick();
    void OpenCadEditorClick();

    // The mask's viewer pages open the viewer windows for the file on view:
    // a click on the PDF page, a double click on the picture, metafile and
    // drawing pages; STEP and IGES show in the CAD editor page.
    void wire(TfrmMaske &mask);
    void PDFDblClick(TfrmMaske &mask, const QString &file);
    void WmfImageClick(TfrmMaske &mask, const QString &ext, const QString &file);
    void DwginfoClick(TfrmMaske &mask, const QString &file);

    // The viewer windows for one file, walking no records (the NC program
    // window's previews): the PDF window without its "Dias" bar, the
    // picture window or, for ".WMF", the metafile window, and the CAD editor.
    void openPdf(const QString &file, QWidget *parent);
    void openPicture(const QString &ext, const QString &file, QWidget *parent);
    void openCadEditor(const QString &file, QWidget *parent);

    const zk::cadeditor::CadViewRegistry &views() const { return m_views; }

private:
    zk::viewers::ViewerContext context() const;
    // The picture or metafile window; `records` may be nullptr.
    void showPictureWindow(const QString &ext, const QString &file, zk::viewers::ViewerContext context,
                           QWidget *parent);

    MorrinMasks &m_masks;
    // The main window closes itself away when the program ends, before
    // the objects of its commands are destroyed.
    QPointer<TMorrin> m_main;
    zk::cadeditor::CadViewRegistry m_views;
};

} // namespace zk::viewercommands
