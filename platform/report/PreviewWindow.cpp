/*
 * Shows the prepared pages of a Report in a dialog, one at a time, and starts print, export, mail
 * and page setup from its tool bar. Paging, zoom, outline and find lead to showPage(), which hands
 * the view a pointer to the page and brings page box and outline into step with their signals
 * blocked. Print, export and mail use the pages already laid out, while page setup and the
 * designer button prepare the report again. After such a run reload() has to follow, because the
 * page count, the match position and the view's page pointer belong to the old pages.
 */
#include "platform/report/PreviewWindow.h"

#include <platform/fs/Folders.h>
#include <platform/report/Export.h>
#include <platform/report/PagePainter.h>
#include <platform/report/Report.h>
#include <platform/shell/Desktop.h>
#include <platform/ui/Dialogs.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zk::report {

namespace detail {

// Draws one page on a dark ground with a 10 pixel border. It keeps only a pointer into the
// report's page list, so it needs a new setPage() whenever that list is rebuilt.
class PageView : public QWidget
{
public:
    explicit PageView(QWidget *parent) : QWidget(parent) {}

    // A null page leaves just the dark ground. The highlight is in page units, not pixels, and a
    // null rectangle means no highlight.
    void setPage(const Page *page, double zoom, QRectF highlight)
    {
        m_pageData = page;
        m_zoom = zoom;
        m_highlight = highlight;
        const QSizeF s = page ? page->size * zoom : QSizeF(100, 100);
        // The fixed size is what the scroll area takes its scroll bars from. It is rounded up so
        // that no part of a pixel is cut off, plus 10 pixels of border on each side: a page of 800
        // x 1000 units at zoom 1.5 gives 1220 x 1520.
        setFixedSize(int(std::ceil(s.width())) + 20, int(std::ceil(s.height())) + 20);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        if (!m_pageData)
            return;
        // Moving before scaling keeps the border at 10 pixels at every zoom; the other way round
        // it would be 15 pixels at 150%.
        p.translate(10, 10);
        p.scale(m_zoom, m_zoom);
        p.fillRect(QRectF(QPointF(0, 0), m_pageData->size), Qt::white);
        paintPage(p, *m_pageData);
        // Drawn after the page, so that the half-transparent fill lies over the found text. The
        // painter is still scaled here, so the pen of 2 units is 3 pixels wide at 150%.
        if (!m_highlight.isNull()) {
            p.setPen(QPen(QColor(255, 140, 0), 2));
            p.setBrush(QColor(255, 200, 0, 60));
            p.drawRect(m_highlight);
        }
    }

private:
    const Page *m_pageData = nullptr;
    double m_zoom = 1.5;
    QRectF m_highlight;
};

} // namespace detail

namespace {
const QList<int> zoomSteps = {25, 50, 75, 100, 150, 200, 300, 400};
// The position in this list is the format number that exportClick() and exportFile() take, and it
// sets the order of the menu. Pdf has to stay first, because mailClick() asks for number 0.
const QList<ExportFormat> exportFormats = {ExportFormat::Pdf,  ExportFormat::Xls, ExportFormat::Xlsx, ExportFormat::Html,
                                           ExportFormat::Rtf,  ExportFormat::Docx, ExportFormat::Csv, ExportFormat::Xml,
                                           ExportFormat::Dbf,  ExportFormat::Png, ExportFormat::Tiff, ExportFormat::Jpeg};
} // namespace

PreviewWindow::PreviewWindow(Report &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("frxPreview"));
    setWindowTitle(QStringLiteral("Vorschau"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 800);
    setWindowState(Qt::WindowMaximized);

    m_bar = new QToolBar(this);
    auto *printAct = m_bar->addAction(QStringLiteral("Drucken"), this, &PreviewWindow::printClick);
    printAct->setObjectName(QStringLiteral("printAction"));
    auto *exportButton = new QToolButton(m_bar);
    exportButton->setText(QStringLiteral("Exportieren"));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto *exportMenu = new QMenu(exportButton);
    for (int i = 0; i < exportFormats.size(); ++i) {
        QAction *a = exportMenu->addAction(exportFilterText(exportFormats.at(i)));
        // The index is captured by value, since the loop variable is gone by the time the user
        // picks an entry.
        connect(a, &QAction::triggered, this, [this, i] { exportClick(i); });
    }
    exportButton->setMenu(exportMenu);
    m_bar->addWidget(exportButton);
    m_bar->addAction(QStringLiteral("E-Mail"), this, &PreviewWindow::mailClick);
    m_bar->addSeparator();
    m_zoom = new QComboBox(m_bar);
    m_zoom->setObjectName(QStringLiteral("zoomBox"));
    for (int z : zoomSteps)
        m_zoom->addItem(QStringLiteral("%1%").arg(z), z);
    m_zoom->setCurrentIndex(int(zoomSteps.indexOf(150)));
    m_bar->addWidget(m_zoom);
    m_bar->addSeparator();
    m_find = new QLineEdit(m_bar);
    m_find->setObjectName(QStringLiteral("findEdit"));
    m_find->setPlaceholderText(QStringLiteral("Suchen"));
    m_find->setMaximumWidth(180);
    m_bar->addWidget(m_find);
    m_bar->addAction(QStringLiteral("Suchen"), this, &PreviewWindow::findClick);
    auto *outlineAct = m_bar->addAction(QStringLiteral("Gliederung"));
    outlineAct->setCheckable(true);
    connect(outlineAct, &QAction::toggled, this, &PreviewWindow::outlineToggled);
    m_bar->addAction(QStringLiteral("Seite einrichten"), this, &PreviewWindow::pageSetupClick);
    m_design = m_bar->addAction(QStringLiteral("Designer"), this, &PreviewWindow::designClick);
    // Hidden until setDesignHandler() brings a handler that can be called.
    m_design->setVisible(false);
    m_bar->addSeparator();
    m_bar->addAction(QStringLiteral("|<"), this, [this] { showPage(0); })->setToolTip(QStringLiteral("Erste Seite"));
    // No check for the first page is needed, since showPage() clamps -1 to 0; the button for the
    // next page relies on the same at the end.
    m_bar->addAction(QStringLiteral("<"), this, [this] { showPage(m_page - 1); })->setToolTip(QStringLiteral("Vorige Seite"));
    m_pageBox = new QSpinBox(m_bar);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_bar->addWidget(m_pageBox);
    m_pageTotal = new QLabel(m_bar);
    m_bar->addWidget(m_pageTotal);
    m_bar->addAction(QStringLiteral(">"), this, [this] { showPage(m_page + 1); })->setToolTip(QStringLiteral("Nächste Seite"));
    m_bar->addAction(QStringLiteral(">|"), this, [this] { showPage(pageCount() - 1); })->setToolTip(QStringLiteral("Letzte Seite"));
    m_bar->addSeparator();
    m_bar->addAction(QStringLiteral("Schließen"), this, &QDialog::accept);

    m_outline = new QListWidget(this);
    m_outline->setObjectName(QStringLiteral("outline"));
    m_outline->setMaximumWidth(180);
    m_outline->hide();
    // A row of -1 means that no entry is selected and must not turn into a jump to the first page.
    connect(m_outline, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            showPage(row);
    });

    m_view = new detail::PageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));

    auto *center = new QHBoxLayout;
    center->addWidget(m_outline);
    center->addWidget(m_scroll, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addLayout(center, 1);
    layout->addWidget(m_status);

    // Connected only now that all the widgets exist. Had the zoom box been connected before its
    // start value was set, zoomChanged() would have reached showPage() while m_view was not yet
    // set.
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &PreviewWindow::zoomChanged);
    // The box counts from 1, showPage() from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    connect(m_find, &QLineEdit::returnPressed, this, &PreviewWindow::findClick);
    // Fills the page controls and shows the first page, so the report should be prepared before
    // the window is built; without pages the view stays empty.
    reload();
}

PreviewWindow::~PreviewWindow() = default;

// An empty handler hides the button again.
void PreviewWindow::setDesignHandler(std::function<void()> handler)
{
    m_designHandler = std::move(handler);
    m_design->setVisible(bool(m_designHandler));
}

int PreviewWindow::pageCount() const { return int(m_report.preparedPages().size()); }

// Turns the percentage of the selected entry into a factor, 150 into 1.5.
double PreviewWindow::zoom() const { return m_zoom->currentData().toInt() / 100.0; }

// Brings the window into line with the report's current pages. It runs at the start and after each
// new prepare().
void PreviewWindow::reload()
{
    const int n = pageCount();
    // A new range can change the value of the box, and its signal would call showPage() in the
    // middle of the update. The outline is blocked below for the same reason, as clearing it
    // changes the current row.
    m_pageBox->blockSignals(true);
    // Without pages the range is 0 to 0, so the box does not offer a page 1 that does not exist.
    m_pageBox->setRange(n ? 1 : 0, n);
    m_pageBox->blockSignals(false);
    m_pageTotal->setText(QStringLiteral(" von %1 ").arg(n));
    m_outline->blockSignals(true);
    m_outline->clear();
    for (int i = 0; i < n; ++i)
        m_outline->addItem(QStringLiteral("Seite %1").arg(i + 1));
    m_outline->blockSignals(false);
    const QStringList notices = m_report.notices();
    m_status->setText(notices.isEmpty() ? QString() : notices.join(QStringLiteral("; ")));
    // The match is a pair of indices into the old pages. Kept after a new layout, it could point
    // past the end of the items when showPage() looks up the highlight.
    m_matchPage = m_matchItem = -1;
    // Stays on the current page if it still exists, otherwise goes to the last one: with index 4
    // shown and 3 pages left, index 2 is shown.
    showPage(std::min(m_page, std::max(0, n - 1)));
}

// Any index is allowed and is clamped to the existing pages. Without pages the view is emptied and
// m_page keeps its value.
void PreviewWindow::showPage(int index)
{
    const int n = pageCount();
    if (n == 0) {
        m_view->setPage(nullptr, zoom(), {});
        return;
    }
    index = std::clamp(index, 0, n - 1);
    m_page = index;
    QRectF highlight;
    // The highlight belongs to the page of the match only; it is gone on other pages and returns
    // when the user comes back to this one.
    if (m_matchPage == index && m_matchItem >= 0)
        highlight = m_report.preparedPages().at(index).items.at(m_matchItem).rect;
    m_view->setPage(&m_report.preparedPages().at(index), zoom(), highlight);
    // Without the block the new value would call showPage() again through the valueChanged
    // connection; the same holds for the outline row.
    m_pageBox->blockSignals(true);
    m_pageBox->setValue(index + 1);
    m_pageBox->blockSignals(false);
    m_outline->blockSignals(true);
    m_outline->setCurrentRow(index);
    m_outline->blockSignals(false);
}

// Goes on behind the last match, or from the start of the shown page if there is none. After a
// match at page 2, item 5 the search starts with item 6 of page 2 and then takes page 3 from item
// 0. It does not wrap round at the end.
bool PreviewWindow::findNext(const QString &text)
{
    if (text.isEmpty())
        return false;
    const auto &pages = m_report.preparedPages();
    int page = m_matchPage >= 0 ? m_matchPage : m_page;
    int item = m_matchPage >= 0 ? m_matchItem + 1 : 0;
    // Only the first page starts in the middle; item goes back to 0 for each page after it.
    for (; page < pages.size(); ++page, item = 0) {
        const auto &items = pages.at(page).items;
        for (; item < items.size(); ++item) {
            const PageItem &it = items.at(item);
            // A barcode is searched by its barText, other items by their text.
            const QString shown = it.kind == PageItem::Kind::Barcode ? it.barText : it.text();
            if (shown.contains(text, Qt::CaseInsensitive)) {
                m_matchPage = page;
                m_matchItem = item;
                showPage(page);
                m_scroll->ensureVisible(int(it.rect.center().x() * zoom()), int(it.rect.center().y() * zoom()));
                return true;
            }
        }
    }
    // Forgetting the match makes the next search start at the shown page, and the showPage() call
    // removes the old highlight.
    m_matchPage = m_matchItem = -1;
    showPage(m_page);
    return false;
}

void PreviewWindow::findClick()
{
    if (!findNext(m_find->text()))
        m_status->setText(QStringLiteral("\"%1\" wurde nicht gefunden.").arg(m_find->text()));
    else
        m_status->clear();
}

void PreviewWindow::zoomChanged(int) { showPage(m_page); }

void PreviewWindow::outlineToggled(bool on) { m_outline->setVisible(on); }

void PreviewWindow::printClick()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A list of its own, so that a page range can be cut out without touching the report's pages.
    QList<Page> pages = m_report.preparedPages();
    if (printer.printRange() == QPrinter::PageRange) {
        const int from = std::max(1, printer.fromPage()), to = std::min(pageCount(), printer.toPage());
        // Pages 3 to 5 of 10 become mid(2, 3). The lower bound of 0 matters because a negative
        // length would make mid() return everything up to the end.
        pages = pages.mid(from - 1, std::max(0, to - from + 1));
    }
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = Report::printPages(pages, printer, &error);
    QApplication::restoreOverrideCursor();
    if (!ok)
        zk::ui::error(this, error);
}

// The format is an index into exportFormats and must be within it. False means failed or
// cancelled; a failure has already been shown here, so callers need no message of their own.
bool PreviewWindow::exportFile(int format, const QString &fileName)
{
    const ExportFormat f = exportFormats.at(format);
    QProgressDialog progress(QStringLiteral("Export läuft ..."), QStringLiteral("Abbruch"), 0, pageCount(), this);
    progress.setWindowTitle(QStringLiteral("Export"));
    progress.setMinimumDuration(500);
    QString error;
    const Outcome o = m_report.exportPrepared(f, fileName, &error, [&](int page) {
        progress.setValue(page - 1);
        // The export runs in the GUI thread, so without this a click on "Abbruch" would not be
        // handled before the end.
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.reset();
    if (o == Outcome::Failed) {
        zk::ui::error(this, error);
        return false;
    }
    return o == Outcome::Done;
}

void PreviewWindow::exportClick(int format)
{
    const ExportFormat f = exportFormats.at(format);
    QString base = QFileInfo(m_report.fileName()).completeBaseName();
    // A definition without a file name still needs a name to propose.
    if (base.isEmpty())
        base = QStringLiteral("Report");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Exportieren"),
                                                      QDir(folder).filePath(base + QLatin1Char('.') + exportExtension(f)),
                                                      exportFilterText(f));
    if (name.isEmpty())
        return;
    // A cancelled or failed export is not opened.
    if (exportFile(format, name))
        zk::shell::openDocument(name);
}

void PreviewWindow::mailClick()
{
    QString why;
    const QString folder = zk::fs::privateTempFolder(&why);
    if (folder.isEmpty()) {
        zk::ui::error(this, why);
        return;
    }
    QString base = QFileInfo(m_report.fileName()).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("Report");
    // The name is appended without a separator, so the folder text has to end with one.
    const QString file = folder + base + QStringLiteral(".pdf");
    if (!exportFile(0, file))
        return;
    const auto started = zk::shell::sendFilesByMail({file}, base);
    if (!started.ok())
        zk::ui::error(this, QStringLiteral("Das E-Mail-Programm kann nicht gestartet werden."));
}

void PreviewWindow::pageSetupClick()
{
    // These are the nodes of the report's own definition, so the changes below act on the loaded
    // report at once; nothing here writes them to the definition file.
    auto pages = m_report.definition().pages();
    if (pages.isEmpty())
        return;
    Node &first = *pages.first();
    QPrinter printer;
    const QSizeF paper(first.number(QStringLiteral("PaperWidth"), 210), first.number(QStringLiteral("PaperHeight"), 297));
    const bool landscape = paper.width() > paper.height();
    // QPageLayout wants the paper size upright and the orientation apart from it. Paper of 297 x
    // 210 mm is therefore passed as 210 x 297 with Landscape; square paper counts as portrait.
    printer.setPageLayout(QPageLayout(QPageSize(landscape ? paper.transposed() : paper, QPageSize::Millimeter),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(first.number(QStringLiteral("LeftMargin"), 10),
                                                first.number(QStringLiteral("TopMargin"), 10),
                                                first.number(QStringLiteral("RightMargin"), 10),
                                                first.number(QStringLiteral("BottomMargin"), 10)),
                                      QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Seite einrichten"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout layout = printer.pageLayout();
    // The full rectangle already follows the orientation, so landscape A4 comes back as 297 wide
    // and 210 high, the form in which the attributes hold it.
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    // The dialog starts with the values of the first page, but its result goes to all pages of the
    // definition.
    for (Node *p : pages) {
        p->setAttr(QStringLiteral("PaperWidth"), QString::number(full.width()));
        p->setAttr(QStringLiteral("PaperHeight"), QString::number(full.height()));
        p->setAttr(QStringLiteral("LeftMargin"), QString::number(margins.left()));
        p->setAttr(QStringLiteral("RightMargin"), QString::number(margins.right()));
        p->setAttr(QStringLiteral("TopMargin"), QString::number(margins.top()));
        p->setAttr(QStringLiteral("BottomMargin"), QString::number(margins.bottom()));
        p->setAttr(QStringLiteral("Orientation"), layout.orientation() == QPageLayout::Landscape
                                                      ? QStringLiteral("poLandscape")
                                                      : QStringLiteral("poPortrait"));
    }
    QString error;
    // Paper and margins take effect only through a new layout, and reload() then replaces the
    // pointer to the old page.
    if (m_report.prepare(&error) == Outcome::Failed)
        zk::ui::error(this, error);
    reload();
}

void PreviewWindow::designClick()
{
    if (!m_designHandler)
        return;
    // The report is laid out again as soon as the handler returns, so changes to the definition
    // must be finished by then.
    m_designHandler();
    QString error;
    if (m_report.prepare(&error) == Outcome::Failed)
        zk::ui::error(this, error);
    reload();
}

} // namespace zk::report
