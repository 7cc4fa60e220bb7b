#pragma once
// The viewer pages of a mask window: the file chosen by its tabs or tree is
// shown on the page its extension calls for (PDF, pictures, metafiles, text
// and rich text, drawings, TRUMPF files as text, part previews, the desktop's
// icon); formats with no viewer here get the office page with the file's
// program, folder and state and the open button.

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

    // The pages' widgets, for the tests and the main window's commands.
    zk::pdf::PdfPageView *pdfView() const;
    zk::pictureview::PictureView *pictureView() const;
    QTextEdit *textView() const;
    zk::drawing::DWGinfo *drawingView() const;
    QString officeFileText() const;

private:
    TfrmMaske &m_mask;
    QString m_lastFile;
    int m_lastPage = 0;
    QString m_ext;
    QString m_buttonFile;
    Opener m_opener;
    QPointer<zk::pdf::PdfPageView> m_pdf;
    QPdfDocument *m_pdfDocument = nullptr;
    QPointer<zk::pictureview::PictureView> m_picture;
    QPointer<QTextEdit> m_text;
    QPointer<zk::drawing::DWGinfo> m_drawing;
    QPointer<zk::metafile::TImageAspect> m_vector;
    QPointer<QTextEdit> m_geo;

    void showPage(int page);
    void fillOfficePage(const QString &ext, const QString &file, const PExtList *entry);
    bool showPicture(const QString &file);
    void showText(const QString &file, bool rich, QTextEdit *view);
    void openCurrent();
};

} // namespace zk::masks::viewerpages
