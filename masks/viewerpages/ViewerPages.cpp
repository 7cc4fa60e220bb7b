/*
 * Shows a record's file on the matching page of the mask's viewer notebook. show() looks up the
 * extension's entry, lets choosePage decide, builds the needed view on first use and loads the
 * file into it. The last file and page are remembered, so that choosing the same tab again only
 * switches the page. A second path, m_buttonFile, feeds the open button, and double clicks lead on
 * to larger windows or the file's program through callbacks. Leaving the video page or changing
 * the record stops a running video.
 */
#include "masks/viewerpages/ViewerPages.h"

#include "masks/data/MaskDataSet.h"
#include "masks/definition/UserMaskIni.h"
#include "masks/window/MaskDlg.h"
#include "platform/cadeditor/CadEditorControl.h"
#include "platform/cadeditor/CadEditorXml.h"
#include "platform/drawing/DWGinfo.h"
#include "platform/fs/FileAccess.h"
#include "platform/metafile/ImageAspect.h"
#include "platform/metafile/Metafile.h"
#include "platform/pdf/PdfPageView.h"
#include "platform/picture/PictureFile.h"
#include "platform/pictureview/PictureView.h"
#include "platform/rtf/Rtf.h"
#include "platform/shell/FileIcon.h"
#include "platform/text/Encoding.h"
#include "platform/ui/Dialogs.h"
#include "platform/video/VideoView.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QPdfDocument>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace zk::masks::viewerpages {

namespace {

// The mask carries its ViewerPages object under this property name; the constructor writes it and
// of() reads it back.
const char *const kPagesProperty = "zkViewerPages";

// Puts the widget into the page, filling it.
template<class W>
W *fill(QWidget *page, W *widget)
{
    // The layout is made once per page. Adding the widget also makes the page its parent, so the
    // page deletes it.
    if (!page->layout()) {
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
    }
    page->layout()->addWidget(widget);
    return widget;
}

QString textOfFile(const QString &file)
{
    // A file that cannot be opened gives an empty text, which the callers show like an empty file.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // The files come from Windows programs: UTF-8 when it is valid, else Windows-1252.
    if (zk::text::isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return zk::text::decodeWindows1252(bytes);
}

} // namespace

ViewerPages::ViewerPages(TfrmMaske &mask)
    : QObject(&mask)
    , m_mask(mask)
{
    mask.setProperty(kPagesProperty, QVariant::fromValue<QObject *>(this));
    if (QPushButton *open = mask.viewerActionButton())
        connect(open, &QPushButton::clicked, this, &ViewerPages::openCurrent);
    // a new record loads its files again, the same names included, and
    // stops a video of the record before
    connect(&mask, &TfrmMaske::recordChanged, this, [this] {
        stopVideo();
        forget();
    });
    // a video plays only while its page is on view
    if (QStackedWidget *view = mask.viewerPages())
        connect(view, &QStackedWidget::currentChanged, this, [this](int page) {
            // showPage() ends up here too, so every switch made by show() away from a video goes
            // through the same stop.
            if (page != VideoPage)
                stopVideo();
        });
    if (QWidget *panel = mask.inventorPanel())
        panel->installEventFilter(this);
}

ViewerPages::~ViewerPages() = default;

// Null when the mask has no ViewerPages, as the property is then unset and the cast gets a null
// pointer.
ViewerPages *ViewerPages::of(const TfrmMaske &mask)
{
    return qobject_cast<ViewerPages *>(mask.property(kPagesProperty).value<QObject *>());
}

// The views are built when a file first needs them. Until then these getters return null, and
// callers must check.
zk::pdf::PdfPageView *ViewerPages::pdfView() const { return m_pdf; }
zk::pictureview::PictureView *ViewerPages::pictureView() const { return m_picture; }
QTextEdit *ViewerPages::textView() const { return m_text; }
zk::drawing::DWGinfo *ViewerPages::drawingView() const { return m_drawing; }
zk::cadeditor::CadEditorControl *ViewerPages::cadEditor() const { return m_cad; }
zk::video::VideoView *ViewerPages::videoView() const { return m_video; }

int ViewerPages::currentPage() const
{
    return m_mask.viewerPages() ? m_mask.viewerPages()->currentIndex() : -1;
}

// A negative page, as pageOf gives for Unchanged, leaves the notebook as it is.
void ViewerPages::showPage(int page)
{
    if (QStackedWidget *view = m_mask.viewerPages(); view && page >= 0)
        view->setCurrentIndex(page);
}

QString ViewerPages::officeFileText() const
{
    return m_mask.viewerFileLabel() ? m_mask.viewerFileLabel()->text() : QString();
}

void ViewerPages::show(const QString &ext, const QString &file)
{
    QStackedWidget *view = m_mask.viewerPages();
    if (!view)
        return;
    // Set ahead of all the early returns, so that a double click on the inventor panel can hand
    // over even a file that has no viewer or does not exist.
    m_hint = file;
    // the same file again is not loaded again, only its page shown; a video
    // on view goes on as it was
    if (file == m_lastFile) {
        showPage(m_lastPage);
        return;
    }
    stopVideo();
    if (m_drawing && m_drawing->DBMOD() != -1)
        m_drawing->Close();
    // A local copy: entry points into it and is valid only during this call. What is needed later,
    // such as UseIntern, is therefore copied into a member.
    const MaskSettings settings = m_mask.host().settings();
    const PExtList *entry = nullptr;
    // The two lists belong together by index. The size test covers a program list that is shorter
    // than the extension list.
    const qsizetype at = settings.extensions.indexOf(ext);
    if (at >= 0 && at < settings.extPrograms.size())
        entry = &settings.extPrograms.at(at);
    const Choice choice = choosePage(ext, entry);
    m_ext = ext;
    m_internExt = entry && entry->UseIntern;
    if (choice.viewer == Viewer::None) {
        showPage(DefaultPage);
        return;
    }
    if (m_text)
        m_text->clear();
    if (!QFileInfo::exists(file))
        return;
    // From here to restoreOverrideCursor() no branch may return, or the wait cursor would stay;
    // the cases leave with break.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_buttonFile.clear();
    // The button file is set for these cases even when the office page is not shown.
    // fillOfficePage() sets it as well.
    if (choice.openButton || choice.viewer == Viewer::AutoVue || choice.viewer == Viewer::CadEditor)
        m_buttonFile = file;
    // This comes before the viewer so that a viewer's page replaces it. With Unchanged the office
    // page stays and is the one remembered at the end.
    if (choice.officePage)
        fillOfficePage(ext, file, entry);
    switch (choice.viewer) {
    case Viewer::None:
    case Viewer::Unchanged:
        break;
    case Viewer::ShellView: {
        // the desktop's icon of the file, drawn large on the picture page
        QIcon icon;
        // Without an icon the page on view is left alone.
        if (GetFileIcon(file, icon)) {
            if (!m_vector) {
                m_vector = fill(view->widget(VectorPage), new zk::metafile::TImageAspect);
                m_vector->installEventFilter(this);
            }
            m_vector->setPicture(icon.pixmap(256, 256).toImage());
            showPage(VectorPage);
        }
        break;
    }
    case Viewer::Pdf: {
        if (!m_pdf) {
            m_pdf = fill(view->widget(PdfPage), new zk::pdf::PdfPageView);
            // not the view's child: the view would hear of its going while half destroyed
            m_pdfDocument = new QPdfDocument(this);
            m_pdf->setDocument(m_pdfDocument);
            m_pdf->setTool(zk::pdf::PdfPageView::Tool::Hand);
            // The window gets m_lastFile, which show() sets after loading; the test covers the
            // time after it was cleared.
            connect(m_pdf, &zk::pdf::PdfPageView::clicked, this, [this] {
                if (m_windows.pdf && !m_lastFile.isEmpty())
                    m_windows.pdf(m_lastFile);
            });
        }
        // the load draws the first page at the view's zoom: the mode is set
        // before it, and only when it changes, so the page is drawn once
        if (const auto mode = entry && entry->PrgZoomExt ? zk::pdf::PdfPageView::ZoomMode::PageWidth
                                                         : zk::pdf::PdfPageView::ZoomMode::WholePage;
            m_pdf->zoomMode() != mode)
            m_pdf->setZoomMode(mode);
        m_pdfDocument->load(file);
        m_pdf->setPage(0);
        showPage(PdfPage);
        break;
    }
    case Viewer::Geo:
        // Their geometry format is described nowhere: the file is shown as
        // the text it is, on the GEO viewer's background.
        if (!m_geo) {
            // The view is shared by all files of this kind, so the background is read once, when
            // it is built. A setting changed later does not reach a view that already exists.
            m_geo = fill(view->widget(GeoPage), new QTextEdit);
            m_geo->setReadOnly(true);
            m_geo->setLineWrapMode(QTextEdit::NoWrap);
            // the user's GEO viewer background, a Windows colour value (white unless set)
            bool ok = false;
            const uint bgr = zk::masks::UserMaskIni(settings.userFolder, settings.databaseUser)
                                 .geoViewerBackground(QStringLiteral("16777215"))
                                 .toUInt(&ok);
            QPalette p = m_geo->palette();
            // A Windows colour value has red in its lowest byte: 255 gives QColor(255, 0, 0),
            // 16711680 gives blue and 16777215 white. A setting that is not a number gives white.
            p.setColor(QPalette::Base, ok ? QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF) : QColor(Qt::white));
            m_geo->setPalette(p);
        }
        m_geo->setPlainText(textOfFile(file));
        showPage(GeoPage);
        break;
    case Viewer::Metafile: {
        // The view is shared with the desktop icon case, and whichever comes first builds it.
        if (!m_vector) {
            m_vector = fill(view->widget(VectorPage), new zk::metafile::TImageAspect);
            m_vector->installEventFilter(this);
        }
        const zk::metafile::Metafile picture = zk::metafile::Metafile::load(file);
        // An unreadable file empties the view, so the picture of an earlier file is not taken for
        // this one.
        if (picture.isNull())
            m_vector->clearPicture();
        else
            m_vector->setPicture(picture);
        showPage(VectorPage);
        break;
    }
    case Viewer::Drawing:
        // "DwgViewer > 2002" asks for a viewer control this system does not
        // have: the drawing goes to the CAD editor page, as it does wherever
        // that control is missing.
        if (settings.dwgView2002) {
            // The editor refuses a file when it has no views or none for the suffix; the office
            // page then offers the file to its program.
            if (!showInCadEditor(file))
                fillOfficePage(ext, file, entry);
            break;
        }
        if (!m_drawing) {
            m_drawing = fill(view->widget(DwgPage), new zk::drawing::DWGinfo);
            m_drawing->installEventFilter(this);
        }
        // These settings are applied on each load and before the file is read, so a changed
        // background or converter takes effect with the next drawing.
        m_drawing->setVectorList(false);
        m_drawing->setRightMouseMenu(true);
        m_drawing->setBackgroundBlack(settings.drawingBackgroundBlack);
        m_drawing->converter().setCommand(settings.dwgReadCommand.trimmed().isEmpty()
                                              ? zk::drawing::defaultDwgConverter()
                                              : zk::drawing::parseConverterCommand(settings.dwgReadCommand));
        m_drawing->setMaximumCircleSegments(0);
        m_drawing->setDisplayLinetypes(0);
        showPage(DwgPage);
        // The quick view shows the picture stored in the DWG; a drawing
        // without one is read in full.
        if (settings.fastDwg && ext.compare(QLatin1String(".DWG"), Qt::CaseInsensitive) == 0
            && m_drawing->ShowThumbnailInDWG(file, 0))
            break;
        // The drawing engine keeps no saved view of a file to come back to:
        // the whole drawing is shown, so that nothing of it lies off the page.
        if (m_drawing->Open(file, true))
            m_drawing->Display();
        break;
    case Viewer::PartPreview:
        // The preview lies beside the part with "ZK" added to the full name: for "A.IPT" it is
        // "A.IPTZK". A missing and an unreadable preview both lead to the default page.
        if (!showPicture(file + QStringLiteral("ZK")))
            showPage(DefaultPage);
        break;
    case Viewer::Rtf:
    case Viewer::Text:
        // Rich and plain text share this one widget, which show() has already emptied.
        if (!m_text) {
            m_text = fill(view->widget(TextPage), new QTextEdit);
            m_text->setReadOnly(true);
        }
        showText(file, choice.viewer == Viewer::Rtf, m_text);
        showPage(TextPage);
        break;
    case Viewer::Picture:
        // The result is not used: an unreadable picture leaves an empty picture page on view.
        showPicture(file);
        break;
    case Viewer::CadEditor:
        if (showInCadEditor(file))
            break;
        fillOfficePage(ext, file, entry);
        break;
    case Viewer::Video:
        showVideo(file);
        break;
    case Viewer::AutoVue:
        // No AutoVue here: the office page with the open button.
        fillOfficePage(ext, file, entry);
        break;
    }
    QApplication::restoreOverrideCursor();
    m_lastFile = file;
    // Read back from the notebook and not taken from the choice, because fallbacks such as the
    // office page may have been shown instead.
    m_lastPage = view->currentIndex();
}

// False stands for two cases. With a missing file nothing has changed; with an unreadable one the
// picture page is already on view, with an empty picture.
bool ViewerPages::showPicture(const QString &file)
{
    if (!QFileInfo::exists(file))
        return false;
    QStackedWidget *view = m_mask.viewerPages();
    if (!m_picture) {
        m_picture = fill(view->widget(PixelPage), new zk::pictureview::PictureView);
        // Mouse events of a scrolling view arrive at its viewport, so the filter has to sit there
        // and eventFilter() compares with it.
        m_picture->viewport()->installEventFilter(this);
    }
    const QImage image = zk::picture::loadPicture(file).image;
    // fitted once the page is on view and has its size
    showPage(PixelPage);
    m_picture->setPicture(image);
    m_picture->fitWhole();
    // A page shown for the first time may get its final size only when the event loop runs, so the
    // picture is fitted once more then. The view is the timer's context, and nothing runs if it is
    // deleted before.
    QTimer::singleShot(0, m_picture, [view = m_picture] {
        if (view)
            view->fitWhole();
    });
    return !image.isNull();
}

// Works only on the view passed in and touches no member. A file that is called RTF but does not
// hold RTF is shown as plain text.
void ViewerPages::showText(const QString &file, bool rich, QTextEdit *view)
{
    const QString text = textOfFile(file);
    if (rich && zk::rtf::isRtf(text))
        zk::rtf::readRtf(text, view->document());
    else
        view->setPlainText(text);
}

// The labels and the button are optional in a mask, so each is tested before use. The name shown
// is the record's index file name plus the extension, while the access state is that of the file
// passed in.
void ViewerPages::fillOfficePage(const QString &ext, const QString &file, const PExtList *entry)
{
    const QString shown = m_mask.recordFiles().IndexDatei + ext;
    if (QLabel *prg = m_mask.findChild<QLabel *>(QStringLiteral("ViewerPrg"), Qt::FindChildrenRecursively)) {
        // Only the part before the first space is kept, to drop arguments: "view.exe /r" gives
        // "view.exe".
        const QString program = entry ? entry->PrgFile.section(u' ', 0, 0) : QString();
        prg->setText(QStringLiteral("Programm: ") + QFileInfo(program).fileName());
    }
    if (QLabel *folder = m_mask.viewerFolderLabel())
        folder->setText(QStringLiteral("Pfad: ") + QFileInfo(file).absolutePath() + u'/');
    if (QLabel *state = m_mask.viewerFileLabel()) {
        switch (zk::fs::fileAccessCode(file)) {
        case zk::fs::AccessOk:
            state->setText(QStringLiteral("Datei: %1  <- vorhanden").arg(shown));
            break;
        case zk::fs::FileNotFound:
            state->setText(QStringLiteral("Datei: %1  <- nicht vorhanden").arg(shown));
            break;
        case zk::fs::PathNotFound:
            state->setText(QStringLiteral("Datei: %1  <- Pfad nicht vorhanden").arg(shown));
            break;
        case zk::fs::FileInUse:
            state->setText(QStringLiteral("Datei: %1  <- im Zugriff").arg(shown));
            break;
        // Any other access code leaves the label with the text it had before.
        default:
            break;
        }
    }
    if (QPushButton *open = m_mask.viewerActionButton()) {
        QIcon icon;
        // Without an icon the old one is removed, so the button does not keep that of an earlier
        // file.
        open->setIcon(GetFileIcon(file, icon) ? icon : QIcon());
        open->setEnabled(bool(m_opener));
    }
    // Set here as well because the fallbacks for drawings come here without having set it in
    // show().
    m_buttonFile = file;
    showPage(OfficePage);
}

// True means the editor took the file on, not that it could read it. False is returned before
// anything is built or shown, so the caller can still choose another page.
bool ViewerPages::showInCadEditor(const QString &file)
{
    using namespace zk::cadeditor;
    // Only the last suffix counts: "part.v2.stp" is looked up as ".stp".
    if (!m_cadViews || !m_cadViews->find(u'.' + QFileInfo(file).suffix()))
        return false;
    QStackedWidget *view = m_mask.viewerPages();
    // The control is looked up at the moment of sending, which lets this be declared before the
    // control exists. Results of the commands are not checked.
    auto send = [this](const QString &body) { m_cad->ProcessXML(commandDocument(body)); };
    if (!m_cad) {
        m_cad = fill(view->widget(CadEditorPage), new CadEditorControl(*m_cadViews));
        send(commandListBody(QStringLiteral("ShowLineweight")));
    }
    // The control takes no input while the commands run and is enabled again after the load.
    m_cad->setEnabled(false);
    send(commandListBody(QStringLiteral(" HideAllinterface, Explorer, off")));
    // The control's tag is the key of the record whose drawing it holds. A record without a key,
    // or no data set, counts as 0.
    const qint64 key = m_mask.nxCachedDataSet() ? m_mask.nxCachedDataSet()->currentKey().value_or(0) : 0;
    // Another record's drawing is closed unchanged before this one loads.
    if (m_cad->tag() > 0 && m_cad->tag() != key) {
        send(QStringLiteral("<getdrawingchanged/> <setdrawingchanged Mode=\"1\" changed=\"False\"/> <getdrawingchanged/>"));
        send(QStringLiteral("<command text=\"CloseAll\"/>"));
        m_cad->setTag(key);
    }
    // A file the views cannot read shows its reason on the page.
    send(QStringLiteral("<load file=\"") + escapeAttribute(file) + QStringLiteral("\"/> <FitToSize/>"));
    m_cad->setTag(key);
    m_cad->setEnabled(true);
    showPage(CadEditorPage);
    send(commandListBody(QStringLiteral("RechteckZoom")));
    send(commandListBody(QStringLiteral("Explorer, off")));
    return true;
}

void ViewerPages::showVideo(const QString &file)
{
    if (!m_video) {
        m_video = fill(m_mask.viewerPages()->widget(VideoPage), new zk::video::VideoView);
        // The menu is a child of the video view and goes with it. It is built once, together with
        // the signal connections, so repeated loads do not connect twice.
        auto *menu = new QMenu(m_video);
        menu->setObjectName(QStringLiteral("PopUpVideo"));
        menu->addAction(QStringLiteral("Play"), m_video, &zk::video::VideoView::play)
            ->setObjectName(QStringLiteral("dxBarPlay"));
        menu->addAction(QStringLiteral("Pause"), m_video, &zk::video::VideoView::pause)
            ->setObjectName(QStringLiteral("dxBarPause"));
        menu->addAction(QStringLiteral("Stop"), m_video, &zk::video::VideoView::stop)
            ->setObjectName(QStringLiteral("dxBarStop"));
        m_video->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_video, &QWidget::customContextMenuRequested, menu,
                [menu, view = m_video](const QPoint &at) { menu->popup(view->mapToGlobal(at)); });
        connect(m_video, &zk::video::VideoView::failed, this, [this](const QString &text) {
            // the next click on the tab tries the file again
            m_lastFile.clear();
            zk::ui::error(&m_mask, text);
        });
    }
    showPage(VideoPage);
    m_video->load(file);
}

// Called on a record change, on leaving the page and before a new file. With nothing connected it
// returns at once, so repeated calls do no harm.
void ViewerPages::stopVideo()
{
    if (!m_video || !m_video->isConnected())
        return;
    m_video->disconnectVideo();
    // shown again, the file loads again
    if (m_lastPage == VideoPage)
        m_lastFile.clear();
}

// Saves what the CAD editor holds and loads the result back into it. An empty text means no
// export: there is no editor yet, the user declined to overwrite, or the file was not written.
QString ViewerPages::exportDrawing(const QString &format)
{
    using namespace zk::cadeditor;
    if (!m_cad)
        return QString();
    // Folder and name are joined without a separator, so the folder must end with one. The format
    // brings its own dot: "4711" and ".PDF" give "4711.PDF".
    const QString base = m_mask.cadFolder() + m_mask.recordFiles().IndexDatei;
    const QString target = base + format;
    // The question comes only for a file that exists, and any answer but Yes ends the export.
    if (QFileInfo::exists(target)
        && zk::ui::question(&m_mask, QStringLiteral("Datei %1\nüberschreiben?").arg(target)) != zk::ui::Button::Yes)
        return QString();
    // The formats are compared exactly, in capitals; any other format is sent with no extra
    // parameters.
    QString parameters;
    if (format == QLatin1String(".DXF") || format == QLatin1String(".DWG"))
        parameters = QStringLiteral("<Version>acR2004</Version>");
    else if (format == QLatin1String(".PDF"))
        parameters = QStringLiteral("<PageWidth>1024</PageWidth> <PageHeight>1024</PageHeight> "
                                    "<LayoutExportMode>1</LayoutExportMode> <LayoutNameExportMode></LayoutNameExportMode>");
    // The control says itself why it could not write the file.
    if (!m_cad->ProcessXML(commandDocument(QStringLiteral("<save> <ExportParams FileName=\"") + escapeAttribute(base)
                                           + QStringLiteral("\" Format=\"") + escapeAttribute(format) + QStringLiteral("\"> ")
                                           + parameters + QStringLiteral(" </ExportParams> </save>"))))
        return QString();
    // A successful command alone is not enough; the file must be found on disk before its name is
    // returned.
    if (!QFileInfo::exists(target))
        return QString();
    m_cad->ProcessXML(commandDocument(loadBody(target)));
    return target;
}

bool ViewerPages::eventFilter(QObject *watched, QEvent *event)
{
    // The panel answers to any mouse button and needs no loaded file, unlike the views below.
    if (watched == m_mask.inventorPanel() && event->type() == QEvent::MouseButtonDblClick) {
        InventorPanelDblClick();
        return true;
    }
    // The event type is tested first, which makes the cast to QMouseEvent valid.
    if (event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !m_lastFile.isEmpty()) {
        if (watched == m_drawing.data()) {
            if (m_windows.cadEditor)
                m_windows.cadEditor(m_lastFile);
            // The double click counts as handled even when no window callback is set, so the view
            // itself does not get it.
            return true;
        }
        // The picture view may not exist yet, and its viewport can only be asked for once it does.
        if (watched == m_vector.data() || (m_picture && watched == m_picture->viewport())) {
            openPictureWindow();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ViewerPages::InventorPanelDblClick()
{
    // The opener needs both a file and a callback. If either is missing, the record's message is
    // opened instead, and only for the triggers 0 and 2.
    if (!m_hint.isEmpty() && m_opener) {
        // the opener shows a record message that is due before the program starts
        m_opener(m_ext, m_hint);
        return;
    }
    if (m_mask.messageTrigger() == 0 || m_mask.messageTrigger() == 2)
        m_mask.OpenDataSetMessage();
}

void ViewerPages::openPictureWindow()
{
    // A format the program's own viewers do not show opens in its program.
    if (!m_internExt) {
        openCurrent();
        return;
    }
    // The file is the one given to show(): for a part preview the part itself, not its "ZK"
    // picture.
    if (m_windows.picture)
        m_windows.picture(m_ext, m_lastFile);
}

// Serves the open button and the picture double click alike. An empty m_buttonFile, as left by a
// file whose entry asks for no button, makes it do nothing.
void ViewerPages::openCurrent()
{
    if (m_opener && !m_buttonFile.isEmpty())
        m_opener(m_ext, m_buttonFile);
}

} // namespace zk::masks::viewerpages
