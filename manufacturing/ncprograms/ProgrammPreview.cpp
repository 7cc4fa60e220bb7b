// The previews of the NC program window: the side-file tabs of the hovered
// program, the page each side file shows on, their menus, and the page of
// drawing thumbnails (each drawing rendered off the UI thread).
#include "manufacturing/ncprograms/ProgrammDlg.h"

#include "core/settings/SettingsStore.h"
#include "masks/viewerpages/PageChoice.h"
#include "platform/drawing/DWGinfo.h"
#include "platform/drawing/DisplayList.h"
#include "platform/drawing/Document.h"
#include "platform/drawing/DwgConverter.h"
#include "platform/drawing/DxfReader.h"
#include "platform/drawing/Renderer.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/PathMap.h"
#include "platform/pdf/PdfPageView.h"
#include "platform/picture/PictureFile.h"
#include "platform/rtf/Rtf.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The values are positions in View, so they must follow the order in which buildPreviewPages adds
// its pages; a page put in between shifts those after it.
enum PreviewPage { DwgPage = 0, PixelPage = 1, TextPage = 2, EmptyPage = 3, GeoPage = 4, PdfPage = 5 };

struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// TabClick shows these as plain text. The entries carry their leading dot, as do the tab texts
// they are compared with.
const QStringList kGeoExtensions = {".GEO", ".TMT", ".TAF", ".GMT", ".TRG"};
const QStringList kPictureExtensions = {".TGA", ".PCX", ".JPG", ".TIF", ".TIFF", ".PNG", ".JPEG", ".AFI",
                                        ".DCX", ".PCC", ".VST", ".BMP", ".GIF"};

bool oneOf(const QString &ext, const QStringList &list)
{
    return list.contains(ext, Qt::CaseInsensitive);
}

// An existing file of the name, in the folder's own spelling; empty when none.
QString existing(const QString &path)
{
    const QString local = zk::fs::localPath(path);
    return QFileInfo(local).isFile() ? local : QString();
}

// Opens a widget's file on a mouse press.
class PressFilter : public QObject
{
public:
    // The callers pass the watched widget, or the text view around a watched viewport, as parent,
    // so the filter is deleted along with it.
    PressFilter(QObject *parent, std::function<void()> onPress)
        : QObject(parent)
        , m_onPress(std::move(onPress))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            m_onPress();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_onPress;
};

} // namespace

// The drawing of a DWG or DXF file as a picture of the given size, black
// background, coarse arcs, no line types. Runs in a worker thread: it touches
// no widget.
QImage renderDrawingThumbnail(const QString &file, QSize size)
{
    // A DXF file is read where it lies; for a DWG this path is switched to the converter's output.
    // If converting or reading fails, a null image goes back and thumbnailReady shows the file
    // name instead.
    QString dxf = file;
    if (file.endsWith(QStringLiteral(".DWG"), Qt::CaseInsensitive) || zk::drawing::looksLikeDwg(file)) {
        zk::drawing::DwgConverter converter;
        const zk::drawing::ConvertResult converted = converter.toDxf(file);
        if (!converted.ok)
            return {};
        dxf = converted.dxfPath;
    }
    zk::drawing::Document document;
    if (!zk::drawing::readDxfFile(dxf, document))
        return {};
    zk::drawing::Renderer renderer;
    const zk::drawing::DisplayList &list =
        renderer.displayList(document, document.modelSpace(), zk::drawing::Rotation{}, 1);
    zk::drawing::Viewport view;
    view.setSize(size);
    view.fit(list.extents());
    // Painted on a QImage, which Qt allows outside the GUI thread, unlike a QPixmap;
    // thumbnailReady converts it there.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    zk::drawing::RenderOptions options;
    options.blackBackground = true;
    options.lineTypes = false;
    // The same detail as in the display list above, whose extents the view was fitted to.
    options.detail = 1;
    renderer.draw(document, document.modelSpace(), painter, view, options);
    return image;
}

// Called once, by the constructor. GeoView and m_pdf are created here and clearPreview uses them
// without a null test, so this has to run before the first listing.
void TfrmProgramm::buildPreviewPages()
{
    // Page 0: the drawing control comes on first use.
    auto *dwgPage = new QWidget;
    auto *dwgLayout = new QVBoxLayout(dwgPage);
    dwgLayout->setContentsMargins(0, 0, 0, 0);
    auto *cadEditor = new QPushButton(QStringLiteral("Vorschau im CADEditor öffnen"), dwgPage);
    dwgLayout->addWidget(cadEditor);
    // The stretch holds the button at the top; TabClick later inserts the drawing control between
    // the two, at position 1.
    dwgLayout->addStretch(1);
    dwgPage->setObjectName(QStringLiteral("CadPanel"));
    cadEditor->setEnabled(bool(m_host.openCadEditor));
    connect(cadEditor, &QPushButton::clicked, this, [this] {
        if (!m_previewFile.isEmpty() && m_host.openCadEditor)
            m_host.openCadEditor(m_previewFile);
    });
    View->addWidget(dwgPage);
    // Page 1: pictures, fitted.
    PixelImage->setAlignment(Qt::AlignCenter);
    PixelImage->installEventFilter(new PressFilter(PixelImage, [this] { openPreviewWindow(); }));
    View->addWidget(PixelImage);
    // Page 2: text and rich text, read only; a press opens the editor.
    RTFBetrachter->setReadOnly(true);
    RTFBetrachter->setLineWrapMode(QTextEdit::NoWrap);
    RTFBetrachter->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scrolling text view gets its mouse events on the viewport, so a filter on RTFBetrachter
    // itself would miss the presses.
    RTFBetrachter->viewport()->installEventFilter(new PressFilter(RTFBetrachter, [this] { OpenPreviewText(); }));
    auto *textMenu = new QMenu(this);
    textMenu->addAction(QStringLiteral("Drucken"), this, &TfrmProgramm::PrintPreviewText);
    textMenu->addAction(QStringLiteral("Löschen"), this, &TfrmProgramm::DeletePreviewText);
    textMenu->addAction(QStringLiteral("Schriftart"), this, &TfrmProgramm::PreviewFont);
    connect(RTFBetrachter, &QTextEdit::customContextMenuRequested, this,
            [this, textMenu](const QPoint &at) { textMenu->popup(RTFBetrachter->mapToGlobal(at)); });
    View->addWidget(RTFBetrachter);
    // Page 3: nothing.
    View->addWidget(new QWidget);
    // Page 4: TRUMPF part files as text on white.
    GeoView = new QPlainTextEdit(this);
    GeoView->setObjectName(QStringLiteral("GeoPanel"));
    GeoView->setReadOnly(true);
    GeoView->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette white = GeoView->palette();
    white.setColor(QPalette::Base, Qt::white);
    GeoView->setPalette(white);
    View->addWidget(GeoView);
    // Page 5: PDF, page width, hand tool; a click opens the viewer window.
    PdfView = new zk::pdf::PdfPageView(this);
    // The dialog owns the document and PdfView displays it: TabClick loads files into it and
    // clearPreview closes it, while the view stays set up.
    m_pdf = new QPdfDocument(this);
    PdfView->setDocument(m_pdf);
    PdfView->setZoomMode(zk::pdf::PdfPageView::ZoomMode::PageWidth);
    PdfView->setTool(zk::pdf::PdfPageView::Tool::Hand);
    connect(PdfView, &zk::pdf::PdfPageView::clicked, this, &TfrmProgramm::openPreviewWindow);
    View->addWidget(PdfView);
    View->setCurrentIndex(EmptyPage);

    auto *tabMenu = new QMenu(this);
    tabMenu->addAction(QStringLiteral("Info"), this, &TfrmProgramm::SideFileInfo)->setEnabled(bool(m_host.fileInfo));
    tabMenu->addAction(QStringLiteral("Datei löschen"), this, &TfrmProgramm::DeleteSideFile);
    connect(Tab, &QTabBar::customContextMenuRequested, this,
            [this, tabMenu](const QPoint &at) { tabMenu->popup(Tab->mapToGlobal(at)); });
    connect(Tab, &QTabBar::currentChanged, this, &TfrmProgramm::TabClick);
}

// Goes back to the empty page. With m_previewFile cleared, a press on a preview does nothing until
// TabClick sets a new name. A drawing held by DwgInfo is not touched here; TabClick deals with it.
void TfrmProgramm::clearPreview()
{
    RTFBetrachter->clear();
    GeoView->clear();
    PixelImage->clear();
    m_pdf->close();
    m_previewFile.clear();
    View->setCurrentIndex(EmptyPage);
}

void TfrmProgramm::showPage(int page)
{
    View->setCurrentIndex(page);
}

// Runs when the pointer has rested on a button for the timer's interval. It gathers the extensions
// to offer for that program, makes one tab for each and loads the first. Both ways out stop the
// timer, which would otherwise fire again.
void TfrmProgramm::BuildSideFileTabs()
{
    // Done before the preview switch is tested, so the machine list follows the hovered program
    // with previews off too.
    cbPMasch->setCurrentIndex(PrgIndex);
    if (!cbPreview->isChecked()) {
        ViewDia->stop();
        return;
    }
    WaitCursor wait;
    const zk::nc::Machine *machine = machineAt(PrgIndex);
    // Removing and adding tabs changes the current index; with signals on, TabClick would load
    // files for a half-built set of tabs.
    Tab->blockSignals(true);
    RTFBetrachter->clear();
    while (Tab->count() > 0)
        Tab->removeTab(0);
    // Kept with the tabs because PrgIndex moves on when another button is hovered; TabClick brings
    // back the machine these tabs belong to.
    Tab->setProperty("machine", PrgIndex);
    const QFileInfo program(ProgrammDatei);
    // Cuts just the last extension: "nc/4711.2.tap" gives "nc/4711.2", and a side file's name is
    // this base plus its own extension.
    m_previewBase = program.path() + QLatin1Char('/') + program.completeBaseName();
    View->setToolTip(m_previewBase);
    QStringList extensions;
    // Takes an extension once whatever its case, so ".lst" adds no second tab beside ".LST". The
    // tab text is in capitals, which the comparisons in TabClick depend on.
    auto add = [&](const QString &ext) {
        if (!ext.isEmpty() && !extensions.contains(ext, Qt::CaseInsensitive)) {
            extensions << ext;
            Tab->addTab(ext.toUpper());
        }
    };
    for (const Settings::ExtProgram &p : m_store.settings().extPrograms)
        if (p.active && zk::masks::viewerpages::isBuiltInExtension(p.extension)
            && !existing(m_previewBase + p.extension).isEmpty())
            add(p.extension);
    if (machine) {
        // Stricter than the test above: the access code must be AccessOk, so a file in use gets no
        // tab.
        for (const QString &ext : {machine->settings.erpExt, machine->settings.listExt})
            if (!ext.isEmpty() && zk::fs::fileAccessCode(zk::fs::localPath(m_previewBase + ext)) == zk::fs::AccessOk)
                add(ext);
    }
    // Added without looking for the file, so there is at least one tab for index 0, and a press on
    // its empty page can hand the name of a new text to the editor.
    add(QStringLiteral(".TXT"));
    Tab->blockSignals(false);
    Tab->setCurrentIndex(0);
    // Index 0 is already current from the first addTab, so setting it sends no signal and the
    // first page has to be loaded by hand.
    TabClick(0);
    ViewDia->stop();
}

// Picks the page by the tab's extension. A PDF or picture that cannot be loaded stays on the empty
// page left by clearPreview, while the drawing and text pages come up even without content.
void TfrmProgramm::TabClick(int index)
{
    if (!isVisible() || index < 0 || index >= Tab->count())
        return;
    PrgIndex = Tab->property("machine").toInt();
    const QString ext = Tab->tabText(index);
    clearPreview();
    const QString file = existing(m_previewBase + ext);
    m_previewFile = file.isEmpty() ? m_previewBase + ext : file;
    View->setToolTip(m_previewFile);
    if (DwgInfo && DwgInfo->DBMOD() != -1)
        DwgInfo->Close();
    const zk::nc::Machine *machine = machineAt(PrgIndex);
    const Settings &settings = m_store.settings();
    if (ext == QLatin1String(".PDF")) {
        if (!file.isEmpty() && m_pdf->load(file) == QPdfDocument::Error::None)
            showPage(PdfPage);
    } else if (ext == QLatin1String(".DWG") || ext == QLatin1String(".DXF")) {
        // Shown before the tests below, so the CAD editor button can be reached even when the
        // dwg2002 setting or a missing file ends the branch early.
        showPage(DwgPage);
        if (settings.dwg2002 || file.isEmpty())
            return;
        // Made at the first drawing and then reused with its one click connection; connecting at
        // each tab change would open several windows per click.
        if (!DwgInfo) {
            DwgInfo = new zk::drawing::DWGinfo(View->widget(DwgPage));
            static_cast<QVBoxLayout *>(View->widget(DwgPage)->layout())->insertWidget(1, DwgInfo, 1);
            connect(DwgInfo, &zk::drawing::DWGinfo::OnClick, this, &TfrmProgramm::openPreviewWindow);
        }
        if (DwgInfo->toolTip() != file) {
            DwgInfo->setVectorList(false);
            DwgInfo->setBackgroundBlack(settings.dwgPreviewBlack);
            DwgInfo->setMaximumCircleSegments(0);
            DwgInfo->setDisplayLinetypes(0);
            DwgInfo->setRightMouseMenu(false);
            // The quick view shows the picture stored in the DWG; a drawing
            // without one is read in full.
            const bool quick = settings.fastDwg && ext == QLatin1String(".DWG") && DwgInfo->ShowThumbnailInDWG(file, 0);
            if (!quick && DwgInfo->Open(file, true))
                DwgInfo->Display();
            DwgInfo->setToolTip(file);
        }
        DwgInfo->show();
    } else if (oneOf(ext, kGeoExtensions)) {
        if (const std::optional<QString> text = zk::text::readTextFile(file); text && !file.isEmpty())
            GeoView->setPlainText(*text);
        showPage(GeoPage);
    } else if (oneOf(ext, kPictureExtensions) || ext == QLatin1String(".WMF")) {
        const zk::picture::LoadResult picture = zk::picture::loadPicture(file);
        if (!picture.image.isNull()) {
            // Fitted to the view with its proportions kept: 2000 x 1000 in a view of 800 x 600
            // becomes 800 x 400. Smaller pictures are enlarged in the same way.
            PixelImage->setPixmap(QPixmap::fromImage(picture.image.scaled(
                View->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            showPage(PixelPage);
        }
    } else if (ext == QLatin1String(".RTF")) {
        if (zk::fs::fileAccessCode(file) == zk::fs::AccessOk)
            if (const std::optional<QString> text = zk::text::readTextFile(file))
                zk::rtf::readRtf(*text, RTFBetrachter->document());
        showPage(TextPage);
    } else if (ext == QLatin1String(".TXT")
               || (machine
                   && (ext.compare(machine->settings.erpExt, Qt::CaseInsensitive) == 0
                       || ext.compare(machine->settings.listExt, Qt::CaseInsensitive) == 0))) {
        // This branch comes last, so a machine extension that equals one handled above, such as
        // ".RTF", is shown in that way and not as plain text.
        if (zk::fs::fileAccessCode(file) == zk::fs::AccessOk)
            if (const std::optional<QString> text = zk::text::readTextFile(file))
                RTFBetrachter->setPlainText(*text);
        RTFBetrachter->setFont(m_previewFont);
        showPage(TextPage);
    }
}

// Each viewer test includes the host's function, so a viewer that is not supplied falls through to
// openFile; without that one too, nothing happens.
void TfrmProgramm::openPreviewWindow()
{
    if (m_previewFile.isEmpty())
        return;
    const QString ext = QFileInfo(m_previewFile).suffix().prepend(QLatin1Char('.')).toUpper();
    if (ext == QLatin1String(".PDF") && m_host.openPdf)
        m_host.openPdf(m_previewFile);
    else if ((oneOf(ext, kPictureExtensions) || ext == QLatin1String(".WMF")) && m_host.openPicture)
        m_host.openPicture(ext, m_previewFile);
    else if ((ext == QLatin1String(".DWG") || ext == QLatin1String(".DXF")) && m_host.openDrawing)
        m_host.openDrawing(m_previewFile);
    else if (m_host.openFile)
        m_host.openFile(ext, m_previewFile);
}

void TfrmProgramm::SideFileInfo()
{
    const int code = zk::fs::fileAccessCode(m_previewFile);
    if ((code == zk::fs::AccessOk || code == zk::fs::FileInUse) && m_host.fileInfo)
        m_host.fileInfo(m_previewFile);
}

// Lists anew whether or not the removal worked; deletePreviewFile has reported a failure by then.
void TfrmProgramm::DeleteSideFile()
{
    if (!mayDeletePreview(AccessRight::UseNcPrograms))
        return;
    deletePreviewFile();
    ListPrograms();
}

// A missing right is reported by permitted, but a file that is missing or in use ends this without
// a message. The question comes last, once the other tests have passed.
bool TfrmProgramm::mayDeletePreview(AccessRight right)
{
    if (!permitted(right) || zk::fs::fileAccessCode(m_previewFile) != zk::fs::AccessOk)
        return false;
    return zk::ui::question(this, QStringLiteral("Datei %1 wirklich löschen").arg(QFileInfo(m_previewFile).fileName()))
           == zk::ui::Button::Yes;
}

bool TfrmProgramm::deletePreviewFile()
{
    if (QFile::remove(m_previewFile))
        return true;
    zk::ui::error(this, QStringLiteral("Die Datei %1 konnte nicht gelöscht werden.").arg(m_previewFile));
    return false;
}

// Unlike DeleteSideFile it keeps the buttons and tabs, and empties the text view once the file is
// gone.
void TfrmProgramm::DeletePreviewText()
{
    // Deleting a side file takes the delete right and a question, as every
    // other delete of this window does.
    if (mayDeletePreview(AccessRight::DeleteNcPrograms) && deletePreviewFile())
        RTFBetrachter->clear();
}

// Prints a plain copy built in a document of its own, so the preview stays untouched; toPlainText
// drops the formatting of an RTF file.
void TfrmProgramm::PrintPreviewText()
{
    QPrinter printer;
    printer.setDocName(m_previewBase);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QLocale german(QLocale::German, QLocale::Germany);
    QStringList lines{QString(),
                      QStringLiteral("     ") + m_previewFile + QString(13, QLatin1Char(' '))
                          + german.toString(QDate::currentDate(), QStringLiteral("dddd ', ' d MMMM , yyyy")),
                      QString()};
    for (const QString &line : RTFBetrachter->toPlainText().split(QLatin1Char('\n')))
        lines << QStringLiteral("     ") + line;
    QTextDocument doc;
    doc.setDefaultFont(RTFBetrachter->font());
    doc.setPlainText(lines.join(QLatin1Char('\n')));
    doc.print(&printer);
}

// Changes the font in memory and on view; canClose writes it to the settings file. Cancelling
// leaves ok false and the old font in place.
void TfrmProgramm::PreviewFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_previewFont, this);
    if (!ok)
        return;
    m_previewFont = font;
    RTFBetrachter->setFont(font);
}

void TfrmProgramm::OpenPreviewText()
{
    if (m_previewFile.isEmpty())
        return;
    const QString ext = QFileInfo(m_previewFile).suffix().prepend(QLatin1Char('.')).toUpper();
    const Settings &settings = m_store.settings();
    const bool builtIn = zk::masks::viewerpages::isBuiltInExtension(ext) || ext == QLatin1String(".TXT")
        || ext == QLatin1String(".RTF");
    // An extension with a program in the settings goes there unless it is built in, .TXT or .RTF.
    // The rest goes to the text editor, also when openFile is missing.
    if (!builtIn && settings.extIndex(ext) >= 0 && m_host.openFile) {
        m_host.openFile(ext, m_previewFile);
        return;
    }
    if (!m_host.editText)
        return;
    if (m_host.editText(m_previewFile, m_previewFont, ext == QLatin1String(".RTF")))
        TabClick(Tab->currentIndex());
}

// The first visit to the thumbnail page starts the build, which handles the OK button itself.
// Later changes set it from the count, so it stays off while drawings are outstanding.
void TfrmProgramm::TabSetChange(int index)
{
    Pages->setCurrentIndex(index);
    if (index == 1 && !Geladen)
        buildThumbnails();
    else
        OKBtn->setEnabled(m_thumbsPending == 0);
}

void TfrmProgramm::buildThumbnails()
{
    // Set before the work, so turning back and forth while workers run starts no second build.
    Geladen = true;
    QWidget *page = DiaBox->widget();
    QPalette black = page->palette();
    black.setColor(QPalette::Window, Qt::black);
    page->setPalette(black);
    page->setAutoFillBackground(true);
    const int width = std::max(300, DiaBox->viewport()->width());
    // Three columns with gaps of 5: a viewport 900 wide gives frames of 295 at 0, 300 and 600.
    const int frameWidth = width / 3 - 5;
    int top = 0;
    int column = 0;
    for (QToolButton *b : std::as_const(Die_PButton)) {
        const QString file = b->property("file").toString();
        const QString ext = QFileInfo(file).suffix().toUpper();
        if (ext != QLatin1String("DWG") && ext != QLatin1String("DXF"))
            continue;
        auto *frame = new QFrame(page);
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Raised);
        frame->setGeometry(column * (frameWidth + 5), top, frameWidth, 251);
        auto *image = new QLabel(frame);
        image->setGeometry(2, 2, frameWidth - 4, 247);
        image->setAlignment(Qt::AlignCenter);
        image->setToolTip(file);
        image->setCursor(Qt::PointingHandCursor);
        // Taken before the append, so it is the place this entry gets in DwgImage, m_thumbFiles
        // and m_thumbMachines. The three must grow together, as ChooseThumbnail and thumbnailReady
        // use one index for them.
        const int index = int(DwgImage.size());
        image->installEventFilter(new PressFilter(image, [this, index] { ChooseThumbnail(index); }));
        frame->show();
        DwgImage << image;
        m_thumbFiles << file;
        m_thumbMachines << b->property("machine").toInt();
        if (++column == 3) {
            column = 0;
            top += 250;
        }
    }
    DiaRecs = int(DwgImage.size()) - 1;
    // A row that is not full needs its own 250: four thumbnails give 250 + 250 + 1 = 501, three
    // give 250 + 0 + 1 = 251.
    page->resize(width, top + (column ? 250 : 0) + 1);
    if (DwgImage.isEmpty())
        return;
    // The drawings are read and drawn in workers; the pictures are put in
    // here when they come back, and OK waits for the last one.
    OKBtn->setEnabled(false);
    // Restored by the thumbnailReady call that brings the count to zero, or by waitForThumbnails
    // when the window closes earlier.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_thumbsPending = int(DwgImage.size());
    for (int i = 0; i < DwgImage.size(); ++i) {
        const QString file = m_thumbFiles.at(i);
        const QSize size = DwgImage.at(i)->size();
        QThread *worker = QThread::create([this, i, file, size] {
            const QImage image = renderDrawingThumbnail(file, size);
            // Queued, so thumbnailReady runs on the dialog's thread, where labels and counter can
            // be changed without a lock.
            QMetaObject::invokeMethod(this, [this, i, image] { thumbnailReady(i, image); }, Qt::QueuedConnection);
        });
        m_threads << worker;
        worker->start();
    }
}

void TfrmProgramm::thumbnailReady(int index, const QImage &image)
{
    if (index < DwgImage.size()) {
        // A null image shows the name, in white for the black page. It is escaped because the
        // label reads this text as markup, where a "<" or "&" in the name would be misread.
        if (image.isNull())
            DwgImage.at(index)->setText(QStringLiteral("<font color=\"white\">%1</font>")
                                             .arg(QFileInfo(m_thumbFiles.at(index)).fileName().toHtmlEscaped()));
        else
            DwgImage.at(index)->setPixmap(QPixmap::fromImage(image));
    }
    // Failed drawings count too, so one that cannot be read does not leave OK disabled.
    if (--m_thumbsPending == 0) {
        QApplication::restoreOverrideCursor();
        OKBtn->setEnabled(true);
    }
}

// Blocks until the running workers have finished, since a QThread must not be deleted while it
// runs. A second call, such as the destructor's after canClose, finds an empty list.
void TfrmProgramm::waitForThumbnails()
{
    for (QThread *t : std::as_const(m_threads)) {
        t->wait();
        delete t;
    }
    m_threads.clear();
    // A finished worker's picture may still be queued, so the count can be above zero here; the
    // cursor is then given back now instead of by the last thumbnailReady.
    if (m_thumbsPending > 0) {
        m_thumbsPending = 0;
        QApplication::restoreOverrideCursor();
    }
}
