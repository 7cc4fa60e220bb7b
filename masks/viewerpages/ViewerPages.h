#pragma once
// The viewer pages of a mask window: the file chosen by its tabs or tree is
// shown on the page its extension calls for (PDF, pictures, metafiles, text
// and rich text, drawings, TRUMPF files as text, part previews, the desktop's
// icon, videos); formats with no viewer here get the office page with the
// file's program, folder and state and the open button.

#include "masks/viewerpages/PageChoice.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPdfDocument;
class QTextEdit;
class TfrmMaske;

namespace zk::cadeditor {
class CadEditorControl;
class CadViewRegistry;
}

namespace zk::drawing {
class DWGinfo;
}
namespace zk::metafile {
class TImageAspect;
}
namespace zk::pdf {
class PdfPageView;
}
namespace zk::pictureview {
class PictureView;
}
namespace zk::video {
class VideoView;
}

namespace zk::masks::viewerpages {

class ViewerPages : public QObject
{
    Q_OBJECT
public:
    explicit ViewerPages(TfrmMaske &mask);
    ~ViewerPages() override;

    static ViewerPages *of(const TfrmMaske &mask);

    // Shows the file of the tab's extension; the same file twice loads once.
    void show(const QString &ext, const QString &file);
    // The next show loads again (a record change).
    void forget() { m_lastFile.clear(); }
    QString lastFile() const { return m_lastFile; }
    int currentPage() const;

    // What opens a file in its extension's program (the open button, a double
    // click on a page without a viewer window).
    using Opener = std::function<void(const QString &extension, const QString &file)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    // A double click on the "Inventor" page's panel, as on any viewer page
    // without a window of its own: the file shown (the viewer hint) in its
    // extension's program; without a file only the record message when due.
    void InventorPanelDblClick();

    // What a click on a page opens. The viewer windows live in a higher
    // layer, which sets them; each gets the file on view.
    struct Windows
    {
        // a click on the PDF page
        std::function<void(const QString &file)> pdf;
        // a double click on the picture or metafile page, with the tab's extension
        std::function<void(const QString &ext, const QString &file)> picture;
        // a double click on the drawing page
        std::function<void(const QString &file)> cadEditor;
    };
    void setWindows(Windows windows) { m_windows = std::move(windows); }
    // The views of the CAD editor page (STEP, IGES); a format without one
    // gets the office page with the open button.
    void setCadViews(const zk::cadeditor::CadViewRegistry *views) { m_cadViews = views; }

    // The tab menu's "Export": the drawing on the CAD editor page written as
    // the record's file of the format (".STL", ".DXF", ".DWG", ".PDF") and
    // loaded there. Without that page nothing happens; an existing file is
    // replaced only when the user says so. The written file's path, or empty.
    QString exportDrawing(const QString &format);

    // The pages' widgets, for the tests and the main window's commands.
    zk::pdf::PdfPageView *pdfView() const;
    zk::pictureview::PictureView *pictureView() const;
    QTextEdit *textView() const;
    zk::drawing::DWGinfo *drawingView() const;
    zk::cadeditor::CadEditorControl *cadEditor() const;
    zk::video::VideoView *videoView() const;
    QString officeFileText() const;

private:
    TfrmMaske &m_mask;
    QString m_lastFile;
    QString m_hint; // the file last asked for, shown or not
    int m_lastPage = 0;
    QString m_ext;
    QString m_buttonFile;
    Opener m_opener;
    Windows m_windows;
    const zk::cadeditor::CadViewRegistry *m_cadViews = nullptr;
    bool m_internExt = false;
    QPointer<zk::pdf::PdfPageView> m_pdf;
    QPdfDocument *m_pdfDocument = nullptr;
    QPointer<zk::pictureview::PictureView> m_picture;
    QPointer<QTextEdit> m_text;
    QPointer<zk::drawing::DWGinfo> m_drawing;
    QPointer<zk::metafile::TImageAspect> m_vector;
    QPointer<QTextEdit> m_geo;
    QPointer<zk::cadeditor::CadEditorControl> m_cad;
    QPointer<zk::video::VideoView> m_video;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void openPictureWindow();
    bool showInCadEditor(const QString &file);
    void showVideo(const QString &file);
    void stopVideo();

    void showPage(int page);
    void fillOfficePage(const QString &ext, const QString &file, const PExtList *entry);
    bool showPicture(const QString &file);
    void showText(const QString &file, bool rich, QTextEdit *view);
    void openCurrent();
};

} // namespace zk::masks::viewerpages
