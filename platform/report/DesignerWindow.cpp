/*
 * Edits a report definition in place: a canvas shows the bands of a page stacked with a caption
 * above each, a panel shows the attributes of the selected node, and a toolbar adds, deletes and
 * saves. The selection is kept as a name and looked up again when needed, because adding or
 * removing nodes moves them in memory. Edits end in changed(), which marks the report as modified
 * and lays the canvas out anew. While the panel is being filled, m_loading stops its signals from
 * writing back. A copy of the last saved state allows closing without the changes.
 */
#include "platform/report/DesignerWindow.h"

#include <platform/report/Definition.h>
#include <platform/report/NodeStyle.h>
#include <platform/report/PagePainter.h>
#include <platform/report/Report.h>
#include <platform/ui/Dialogs.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zk::report {

namespace {

constexpr double CaptionHeight = 16; // the strip above each band that names it
constexpr double BandGap = 4;

// Decides which children of a page are stacked, shown and selectable. An element of another tag
// directly on the page stays in the definition but does not appear in the designer.
bool isBand(const Node &n)
{
    static const QStringList bands = {
        QStringLiteral("TfrxReportTitle"), QStringLiteral("TfrxReportSummary"), QStringLiteral("TfrxPageHeader"),
        QStringLiteral("TfrxPageFooter"),  QStringLiteral("TfrxColumnHeader"),  QStringLiteral("TfrxColumnFooter"),
        QStringLiteral("TfrxMasterData"),  QStringLiteral("TfrxDetailData"),    QStringLiteral("TfrxSubdetailData"),
        QStringLiteral("TfrxGroupHeader"), QStringLiteral("TfrxGroupFooter"),   QStringLiteral("TfrxHeader"),
        QStringLiteral("TfrxFooter"),      QStringLiteral("TfrxChild"),         QStringLiteral("TfrxOverlay")};
    return bands.contains(n.tag);
}

// A tag without an entry is shown as it is.
QString caption(const QString &tag)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("TfrxReportTitle"), QStringLiteral("Berichtstitel")},
        {QStringLiteral("TfrxReportSummary"), QStringLiteral("Berichtszusammenfassung")},
        {QStringLiteral("TfrxPageHeader"), QStringLiteral("Seitenkopf")},
        {QStringLiteral("TfrxPageFooter"), QStringLiteral("Seitenfuß")},
        {QStringLiteral("TfrxColumnHeader"), QStringLiteral("Spaltenkopf")},
        {QStringLiteral("TfrxColumnFooter"), QStringLiteral("Spaltenfuß")},
        {QStringLiteral("TfrxMasterData"), QStringLiteral("Stammdaten")},
        {QStringLiteral("TfrxDetailData"), QStringLiteral("Detaildaten")},
        {QStringLiteral("TfrxSubdetailData"), QStringLiteral("Subdetaildaten")},
        {QStringLiteral("TfrxGroupHeader"), QStringLiteral("Gruppenkopf")},
        {QStringLiteral("TfrxGroupFooter"), QStringLiteral("Gruppenfuß")},
        {QStringLiteral("TfrxHeader"), QStringLiteral("Kopfbereich")},
        {QStringLiteral("TfrxFooter"), QStringLiteral("Fußbereich")},
        {QStringLiteral("TfrxChild"), QStringLiteral("Unterband")},
        {QStringLiteral("TfrxOverlay"), QStringLiteral("Overlay")},
        {QStringLiteral("TfrxMemoView"), QStringLiteral("Text")},
        {QStringLiteral("TfrxSysMemoView"), QStringLiteral("Systemtext")},
        {QStringLiteral("TfrxLineView"), QStringLiteral("Linie")},
        {QStringLiteral("TfrxShapeView"), QStringLiteral("Form")},
        {QStringLiteral("TfrxPictureView"), QStringLiteral("Bild")},
        {QStringLiteral("TfrxBarCodeView"), QStringLiteral("Strichcode")},
        {QStringLiteral("TfrxCheckBoxView"), QStringLiteral("Kontrollkästchen")},
        {QStringLiteral("TfrxGradientView"), QStringLiteral("Farbverlauf")},
        {QStringLiteral("TfrxRichView"), QStringLiteral("RTF-Text")}};
    return names.value(tag, tag);
}

// Rounds to three decimals and drops trailing zeros, always with a decimal point as the file needs
// it: 94.48819 becomes "94.488" and 20.0 becomes "20".
QString number(double v) { return QString::number(std::round(v * 1000) / 1000, 'g', 12); }

// An object as the designer shows it: its own text, not its values.
PageItem designItem(const Node &n, const QPointF &origin)
{
    PageItem it;
    it.name = n.name();
    // Left and Top count from the corner of the band, so the place of the band on the canvas is
    // added as origin.
    it.rect = QRectF(origin.x() + n.number(QStringLiteral("Left")), origin.y() + n.number(QStringLiteral("Top")),
                     n.number(QStringLiteral("Width")), n.number(QStringLiteral("Height")));
    it.frame = detail::frameOf(n);
    it.fill = detail::colorOf(n.attr(QStringLiteral("Color")), QColor());
    it.font = detail::fontOf(n);
    // Points to units at 96 per inch, with a fifth added as line spacing: 10 points give a step of
    // 16.
    it.lineStep = it.font.pointSizeF() * 96.0 / 72.0 * 1.2;
    if (n.tag == QLatin1String("TfrxLineView")) {
        it.kind = PageItem::Kind::Line;
        // Without the Diagonal flag a line is straight. If it has both a width and a height, the
        // width wins and it is drawn horizontally.
        if (!n.flag(QStringLiteral("Diagonal")) && it.rect.width() != 0 && it.rect.height() != 0)
            it.rect.setHeight(0);
        return it;
    }
    if (n.tag == QLatin1String("TfrxShapeView")) {
        it.kind = PageItem::Kind::Shape;
        return it;
    }
    it.kind = PageItem::Kind::Text;
    QString text = detail::memoText(n);
    // A bound object shows its binding in place of its text, such as [DB."Name"].
    if (!n.attr(QStringLiteral("DataField")).isEmpty())
        text = QStringLiteral("[%1.\"%2\"]").arg(detail::dataSetNameOf(n), n.attr(QStringLiteral("DataField")));
    // This comes after the data field, so a bound picture also shows its kind: a TfrxPictureView
    // named Picture1 reads "Picture Picture1".
    if (n.tag != QLatin1String("TfrxMemoView") && n.tag != QLatin1String("TfrxSysMemoView")) {
        // Pictures, bar codes and the rest show their kind and name.
        text = n.tag.mid(4).replace(QLatin1String("View"), QString()) + QLatin1Char(' ') + n.name();
        it.textColor = QColor(90, 90, 90);
        // An object without a frame would be hard to find on the white paper. The dashed grey
        // frame exists only in the item drawn here; the node keeps its own attributes.
        if (!it.frame.sides) {
            it.frame.sides = Frame::Left | Frame::Right | Frame::Top | Frame::Bottom;
            it.frame.color = QColor(160, 160, 160);
            it.frame.style = Qt::DashLine;
        }
    } else {
        it.textColor = detail::colorOf(n.attr(QStringLiteral("Font.Color")), Qt::black);
        if (!it.textColor.isValid())
            it.textColor = Qt::black;
    }
    it.lines = text.split(QLatin1Char('\n'));
    return it;
}

} // namespace

namespace detail {

// Draws the bands and objects and turns mouse input into selection and moves. It stores no nodes
// but asks the window for them at each event, so it cannot hold a pointer that an edit has made
// stale.
class DesignCanvas : public QWidget
{
public:
    explicit DesignCanvas(DesignerWindow &window) : QWidget(&window), m_window(window)
    {
        // Moves are needed only while dragging, and those arrive without tracking as long as a
        // button is held.
        setMouseTracking(false);
        setFocusPolicy(Qt::ClickFocus);
    }

    // Sets the fixed size that the scroll area goes by, so it has to run after each change that
    // may alter the height of the stack. Below the lowest band 40 units stay free. Without a page
    // the size is 800 by 100 units, which at zoom 1.25 makes 1020 by 145 pixels.
    void relayout()
    {
        Node *page = m_window.page();
        const double w = page ? page->number(QStringLiteral("PaperWidth"), 210) * UnitsPerMm : 800;
        double h = 100;
        for (const auto &bp : m_window.bandPlaces())
            h = std::max(h, bp.top + bp.band->number(QStringLiteral("Height")) + 40);
        setFixedSize(int(w * m_zoom) + 20, int(h * m_zoom) + 20);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        Node *page = m_window.page();
        if (!page)
            return;
        // Moving before scaling keeps the border at 10 pixels whatever the zoom. The mouse
        // handlers undo both steps in reverse.
        p.translate(10, 10);
        p.scale(m_zoom, m_zoom);
        const double paperWidth = page->number(QStringLiteral("PaperWidth"), 210) * UnitsPerMm;
        const double left = page->number(QStringLiteral("LeftMargin"), 10) * UnitsPerMm;
        const double right = paperWidth - page->number(QStringLiteral("RightMargin"), 10) * UnitsPerMm;
        // The paper reaches to the bottom of the widget instead of to its real height, since the
        // captions between the bands make the stack taller than the printed page.
        p.fillRect(QRectF(0, 0, paperWidth, height() / m_zoom), Qt::white);
        Page shown;
        shown.size = QSizeF(paperWidth, height() / m_zoom);
        QList<QRectF> strips;
        for (const auto &bp : m_window.bandPlaces()) {
            const Node &band = *bp.band;
            const QRectF strip(left, bp.top - CaptionHeight, right - left, CaptionHeight);
            const bool selected = band.name() == m_window.m_selected;
            p.fillRect(strip, selected ? QColor(255, 210, 120) : QColor(225, 230, 240));
            p.setPen(QColor(60, 60, 80));
            QFont f = p.font();
            f.setPointSizeF(7);
            p.setFont(f);
            p.drawText(strip.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       caption(band.tag) + QStringLiteral(": ") + band.name());
            // A pen of width 0 stays one pixel wide at any zoom.
            p.setPen(QPen(QColor(190, 190, 200), 0, Qt::DotLine));
            p.drawRect(QRectF(left, bp.top, right - left, band.number(QStringLiteral("Height"))));
            // Objects are only collected here and painted after the loop. An object that reaches
            // below its band thus still lies over the strips of the next ones.
            for (const Node &o : band.children)
                shown.items.append(designItem(o, QPointF(left, bp.top)));
        }
        paintPage(p, shown);
        // A selected band shows by the colour of its strip; an object gets a dashed outline. The
        // item is found by name because it carries no link to its node.
        if (Node *sel = m_window.selectedNode(); sel && !isBand(*sel)) {
            for (const PageItem &it : std::as_const(shown.items)) {
                if (it.name == sel->name()) {
                    p.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(it.rect.adjusted(-1, -1, 1, 1));
                }
            }
        }
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        // From widget pixels to report units: pixel 135 is (135 - 10) / 1.25 = 100.
        const QPointF pos = (e->position() - QPointF(10, 10)) / m_zoom;
        m_dragFrom = pos;
        Node *page = m_window.page();
        if (!page)
            return;
        const double left = page->number(QStringLiteral("LeftMargin"), 10) * UnitsPerMm;
        Node *hit = nullptr;
        for (const auto &bp : m_window.bandPlaces()) {
            // The area begins with the caption strip, so a click there selects the band. The large
            // width also catches clicks to the right of the margin.
            const QRectF area(left, bp.top - CaptionHeight, 10000, CaptionHeight + bp.band->number(QStringLiteral("Height")));
            if (area.contains(pos))
                hit = bp.band;
            // A later hit replaces an earlier one. An object therefore wins over its band, and of
            // overlapping objects the one drawn last, which lies on top, is taken.
            for (Node &o : bp.band->children) {
                const PageItem it = designItem(o, QPointF(left, bp.top));
                // Normalizing allows for negative widths and heights. The 2 units around give a
                // horizontal line of height 0 an area 4 units high that can be hit.
                if (it.rect.normalized().adjusted(-2, -2, 2, 2).contains(pos))
                    hit = &o;
            }
        }
        // A click beside the bands passes null and clears the selection.
        m_window.selectNode(hit);
        // Bands cannot be dragged, as their place follows from the stack.
        m_dragging = hit && !isBand(*hit);
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!m_dragging || !(e->buttons() & Qt::LeftButton))
            return;
        const QPointF pos = (e->position() - QPointF(10, 10)) / m_zoom;
        const QPointF d = pos - m_dragFrom;
        // Less than one unit is left to add up over the next events, as m_dragFrom has not moved
        // yet.
        if (std::abs(d.x()) < 1 && std::abs(d.y()) < 1)
            return;
        m_window.moveSelected(std::round(d.x()), std::round(d.y()));
        // Advances only by the distance really applied. After a move of 2.4 units the object has
        // gone 2, and the remaining 0.4 counts towards the next event, so object and pointer do
        // not drift apart.
        m_dragFrom += QPointF(std::round(d.x()), std::round(d.y()));
    }

    void mouseReleaseEvent(QMouseEvent *) override { m_dragging = false; }

private:
    DesignerWindow &m_window;
    double m_zoom = 1.25;
    QPointF m_dragFrom;
    bool m_dragging = false;
};

} // namespace detail

// Works directly on the caller's report, which has to outlive the window because only a reference
// is kept.
DesignerWindow::DesignerWindow(Report &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("frxDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowTitle(QStringLiteral("Report Designer - %1")
                       .arg(report.fileName().isEmpty() ? QStringLiteral("Neuer Report") : QFileInfo(report.fileName()).fileName()));
    resize(1300, 850);
    // The other methods need a page to work on. It is added before the copy below is taken, so it
    // belongs to the original state and does not count as a change.
    if (m_report.definition().pages().isEmpty())
        m_report.definition().root.children.append(newDefinition().root.children.first());
    // The lists are implicitly shared, so the copy costs little until an edit separates the two.
    m_original = m_report.definition();

    m_bar = new QToolBar(this);
    m_bar->addAction(QStringLiteral("Speichern"), this, &DesignerWindow::saveClick);
    m_bar->addAction(QStringLiteral("Speichern unter ..."), this, &DesignerWindow::saveAsClick);
    m_bar->addSeparator();
    m_bar->addAction(QStringLiteral("Text"), this, [this] { addObject(ObjectKind::Memo); });
    m_bar->addAction(QStringLiteral("Linie"), this, [this] { addObject(ObjectKind::Line); });
    m_bar->addAction(QStringLiteral("Rechteck"), this, [this] { addObject(ObjectKind::Shape); });
    m_bar->addAction(QStringLiteral("Bild"), this, [this] { addObject(ObjectKind::Picture); });
    auto *bandButton = new QToolButton(m_bar);
    bandButton->setText(QStringLiteral("Band"));
    bandButton->setPopupMode(QToolButton::InstantPopup);
    auto *bandMenu = new QMenu(bandButton);
    for (const char *tag : {"TfrxReportTitle", "TfrxPageHeader", "TfrxGroupHeader", "TfrxMasterData", "TfrxDetailData",
                            "TfrxGroupFooter", "TfrxReportSummary", "TfrxPageFooter"}) {
        // The text is captured by value, since the action runs long after this loop has ended.
        const QString t = QLatin1String(tag);
        bandMenu->addAction(caption(t), this, [this, t] { addBand(t); });
    }
    bandButton->setMenu(bandMenu);
    m_bar->addWidget(bandButton);
    m_bar->addAction(QStringLiteral("Löschen"), this, [this] { deleteSelected(); });
    m_bar->addSeparator();
    m_bar->addAction(QStringLiteral("Schließen"), this, &DesignerWindow::reject);

    m_canvas = new detail::DesignCanvas(*this);
    auto *scroll = new QScrollArea(this);
    // The scroll area takes over the canvas as its child and leaves its size alone, so relayout()
    // alone determines how far one can scroll.
    scroll->setWidget(m_canvas);
    scroll->setBackgroundRole(QPalette::Dark);

    auto *panel = new QWidget(this);
    panel->setFixedWidth(340);
    auto *form = new QFormLayout(panel);
    m_kind = new QLabel(panel);
    m_name = new QLineEdit(panel);
    m_name->setReadOnly(true);
    auto spin = [panel](double max) {
        auto *s = new QDoubleSpinBox(panel);
        s->setRange(-max, max);
        s->setDecimals(2);
        return s;
    };
    m_left = spin(5000);
    m_top = spin(5000);
    m_width = spin(5000);
    m_height = spin(5000);
    m_text = new QPlainTextEdit(panel);
    m_text->setObjectName(QStringLiteral("textEdit"));
    m_font = new QFontComboBox(panel);
    m_fontSize = new QSpinBox(panel);
    m_fontSize->setRange(1, 200);
    m_bold = new QCheckBox(QStringLiteral("Fett"), panel);
    m_italic = new QCheckBox(QStringLiteral("Kursiv"), panel);
    m_frameLeft = new QCheckBox(QStringLiteral("Links"), panel);
    m_frameRight = new QCheckBox(QStringLiteral("Rechts"), panel);
    m_frameTop = new QCheckBox(QStringLiteral("Oben"), panel);
    m_frameBottom = new QCheckBox(QStringLiteral("Unten"), panel);
    m_dataSet = new QLineEdit(panel);
    m_dataField = new QLineEdit(panel);
    m_condition = new QLineEdit(panel);
    form->addRow(QStringLiteral("Art:"), m_kind);
    form->addRow(QStringLiteral("Name:"), m_name);
    form->addRow(QStringLiteral("Links:"), m_left);
    form->addRow(QStringLiteral("Oben:"), m_top);
    form->addRow(QStringLiteral("Breite:"), m_width);
    form->addRow(QStringLiteral("Höhe:"), m_height);
    form->addRow(QStringLiteral("Text:"), m_text);
    form->addRow(QStringLiteral("Schrift:"), m_font);
    form->addRow(QStringLiteral("Größe:"), m_fontSize);
    auto *style = new QHBoxLayout;
    style->addWidget(m_bold);
    style->addWidget(m_italic);
    form->addRow(QString(), style);
    auto *frame = new QGridLayout;
    frame->addWidget(m_frameLeft, 0, 0);
    frame->addWidget(m_frameRight, 0, 1);
    frame->addWidget(m_frameTop, 1, 0);
    frame->addWidget(m_frameBottom, 1, 1);
    form->addRow(QStringLiteral("Rahmen:"), frame);
    form->addRow(QStringLiteral("Datensatz:"), m_dataSet);
    form->addRow(QStringLiteral("Datenfeld:"), m_dataField);
    form->addRow(QStringLiteral("Bedingung:"), m_condition);

    auto *center = new QHBoxLayout;
    center->addWidget(scroll, 1);
    center->addWidget(panel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    layout->addLayout(center, 1);

    // Numbers and single-line texts are taken over when the entry is finished, not while half a
    // number is typed. The text of a memo is written with each change, so the canvas follows the
    // typing.
    for (QDoubleSpinBox *s : {m_left, m_top, m_width, m_height})
        connect(s, &QDoubleSpinBox::editingFinished, this, &DesignerWindow::propertyEdited);
    connect(m_text, &QPlainTextEdit::textChanged, this, &DesignerWindow::propertyEdited);
    // Only a font the user picks is written: the box shows the family the
    // system found for the report's font, which may be another one.
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
        // Filling the panel also changes the font box; without this check merely selecting an
        // object would overwrite its font name.
        if (!m_loading)
            setSelectedAttribute(QStringLiteral("Font.Name"), f.family());
    });
    connect(m_fontSize, &QSpinBox::editingFinished, this, &DesignerWindow::propertyEdited);
    for (QCheckBox *c : {m_bold, m_italic, m_frameLeft, m_frameRight, m_frameTop, m_frameBottom})
        connect(c, &QCheckBox::toggled, this, &DesignerWindow::propertyEdited);
    for (QLineEdit *e : {m_dataSet, m_dataField, m_condition})
        connect(e, &QLineEdit::editingFinished, this, &DesignerWindow::propertyEdited);

    // Has to come last, as it touches the widgets created above. Nothing is selected yet, so the
    // panel starts out disabled.
    loadProperties();
    m_canvas->relayout();
}

DesignerWindow::~DesignerWindow() = default;

// Fetched anew on each call, because the list of pages may have been replaced, for example when
// the definition is assigned. Null when the index lies past the last page.
Node *DesignerWindow::page()
{
    auto pages = m_report.definition().pages();
    return m_pageIndex < pages.size() ? pages.at(m_pageIndex) : nullptr;
}

// Places the bands without gaps from their Top values: Top decides the order only. After a band of
// height 20 the next one starts 20 + 16 + 4 = 40 units lower. The pointers hold until the children
// of the page change.
QList<DesignerWindow::BandPlace> DesignerWindow::bandPlaces()
{
    QList<BandPlace> out;
    Node *p = page();
    if (!p)
        return out;
    QList<Node *> bands;
    for (Node &c : p->children) {
        if (isBand(c))
            bands.append(&c);
    }
    // A stable sort keeps bands of equal Top in file order, so they do not swap places between two
    // calls.
    std::stable_sort(bands.begin(), bands.end(), [](const Node *a, const Node *b) {
        return a->number(QStringLiteral("Top")) < b->number(QStringLiteral("Top"));
    });
    // The first caption strip needs its height above the first band.
    double y = p->number(QStringLiteral("TopMargin"), 10) * UnitsPerMm + CaptionHeight;
    for (Node *b : bands) {
        out.append({b, y});
        y += b->number(QStringLiteral("Height")) + CaptionHeight + BandGap;
    }
    return out;
}

// The names in display order, with the objects of a band behind it. The const_cast is needed
// because bandPlaces() hands out modifiable nodes; here they are only read.
QStringList DesignerWindow::itemNames() const
{
    QStringList out;
    for (const auto &bp : const_cast<DesignerWindow *>(this)->bandPlaces()) {
        out.append(bp.band->name());
        for (const Node &o : bp.band->children)
            out.append(o.name());
    }
    return out;
}

// Resolves the stored name to a node, with regard to case; the first match in display order
// counts. The pointer must not be kept across an edit that adds or removes nodes.
Node *DesignerWindow::selectedNode()
{
    if (m_selected.isEmpty())
        return nullptr;
    for (const auto &bp : bandPlaces()) {
        if (bp.band->name() == m_selected)
            return bp.band;
        for (Node &o : bp.band->children) {
            if (o.name() == m_selected)
                return &o;
        }
    }
    return nullptr;
}

// Compares addresses, so the pointer has to come from the current tree. A band is its own answer,
// and null gives null, which lets addObject() pass on an empty selection.
Node *DesignerWindow::bandOf(const Node *object)
{
    for (const auto &bp : bandPlaces()) {
        if (bp.band == object)
            return bp.band;
        for (Node &o : bp.band->children) {
            if (&o == object)
                return bp.band;
        }
    }
    return nullptr;
}

// An unknown name returns false and leaves the selection as it was. Canvas clicks go through
// selectNode() instead, which can also clear it.
bool DesignerWindow::select(const QString &name)
{
    if (!itemNames().contains(name))
        return false;
    m_selected = name;
    loadProperties();
    m_canvas->update();
    return true;
}

QString DesignerWindow::selectedName() const { return m_selected; }

void DesignerWindow::selectNode(Node *node)
{
    m_selected = node ? node->name() : QString();
    loadProperties();
    m_canvas->update();
}

void DesignerWindow::loadProperties()
{
    // The setters below emit the same signals as the user's input. Without the flag
    // propertyEdited() would run on a half-filled panel and write values of the previous object
    // into the new one.
    m_loading = true;
    Node *n = selectedNode();
    const bool object = n && !isBand(*n);
    m_kind->setText(n ? caption(n->tag) : QString());
    m_name->setText(n ? n->name() : QString());
    // For a band these fields are locked; it can change only its height, its data set and, as a
    // group header, its condition.
    for (QWidget *w : std::initializer_list<QWidget *>{m_left, m_top, m_width, m_text, m_font, m_fontSize, m_bold,
                                                      m_italic, m_frameLeft, m_frameRight, m_frameTop, m_frameBottom,
                                                      m_dataField})
        w->setEnabled(object);
    m_height->setEnabled(n);
    m_dataSet->setEnabled(n);
    m_condition->setEnabled(n && n->tag == QLatin1String("TfrxGroupHeader"));
    // With nothing selected the old values stay visible in the disabled fields.
    if (n) {
        m_left->setValue(n->number(QStringLiteral("Left")));
        m_top->setValue(n->number(QStringLiteral("Top")));
        m_width->setValue(n->number(QStringLiteral("Width")));
        m_height->setValue(n->number(QStringLiteral("Height")));
        m_text->setPlainText(detail::memoText(*n));
        const QFont f = detail::fontOf(*n);
        m_font->setCurrentFont(f);
        // The box holds whole points, so a size of 9.75 shows as 10; propertyEdited() rounds in
        // the same way when it compares.
        m_fontSize->setValue(int(std::lround(f.pointSizeF())));
        m_bold->setChecked(f.bold());
        m_italic->setChecked(f.italic());
        const Frame fr = detail::frameOf(*n);
        m_frameLeft->setChecked(fr.sides & Frame::Left);
        m_frameRight->setChecked(fr.sides & Frame::Right);
        m_frameTop->setChecked(fr.sides & Frame::Top);
        m_frameBottom->setChecked(fr.sides & Frame::Bottom);
        m_dataSet->setText(detail::dataSetNameOf(*n));
        m_dataField->setText(n->attr(QStringLiteral("DataField")));
        m_condition->setText(n->attr(QStringLiteral("Condition")));
    }
    m_loading = false;
}

void DesignerWindow::changed()
{
    m_modified = true;
    // A full layout and not just a repaint, as the edit may have changed a height or the number of
    // bands.
    m_canvas->relayout();
}

bool DesignerWindow::setSelectedAttribute(const QString &attribute, const QString &value)
{
    Node *n = selectedNode();
    if (!n)
        return false;
    // An equal value succeeds without marking the report as modified. The second test is needed
    // because a missing attribute also reads as empty: setting it to an empty text still has to
    // add it.
    if (n->attr(attribute) == value && n->hasAttr(attribute))
        return true;
    n->setAttr(attribute, value);
    changed();
    return true;
}

// Runs for a change in nearly any field and goes through the whole panel, writing what differs
// from the node. The font family is left out, as it has its own handler.
void DesignerWindow::propertyEdited()
{
    if (m_loading)
        return;
    // The pointer stays good through all the steps below, since they change attributes of the node
    // and not the lists that hold it.
    Node *n = selectedNode();
    if (!n)
        return;
    const auto set = [&](const QString &a, const QString &v) {
        if (n->attr(a) != v || !n->hasAttr(a))
            setSelectedAttribute(a, v);
    };
    const auto setIfKnown = [&](const QString &a, const QString &v) {
        // An attribute the object never had stays away while it keeps its default.
        if (n->hasAttr(a) || !v.isEmpty())
            set(a, v);
    };
    set(QStringLiteral("Height"), number(m_height->value()));
    setIfKnown(QStringLiteral("DataSetName"), m_dataSet->text());
    // Stops here so that the locked fields of a band are never written, above all Top, which
    // decides its order.
    if (isBand(*n)) {
        if (n->tag == QLatin1String("TfrxGroupHeader"))
            set(QStringLiteral("Condition"), m_condition->text());
        return;
    }
    set(QStringLiteral("Left"), number(m_left->value()));
    set(QStringLiteral("Top"), number(m_top->value()));
    set(QStringLiteral("Width"), number(m_width->value()));
    setIfKnown(QStringLiteral("DataField"), m_dataField->text());
    // Other kinds also show a text in the panel, but an edit of it is not written.
    if (n->tag == QLatin1String("TfrxMemoView")) {
        QString text = m_text->toPlainText();
        // The file keeps line breaks as "\r\n" while the editor uses "\n", so the comparison below
        // takes the editor's form.
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        if (detail::memoText(*n) != m_text->toPlainText())
            set(detail::memoTextAttribute(*n), text);
    }
    const QFont current = detail::fontOf(*n);
    // Compared in rounded points, so a font of 9.75 points shown as 10 is not rewritten by an edit
    // elsewhere. A new size is stored as negative pixels: 12 points give -16.
    if (m_fontSize->value() != int(std::lround(current.pointSizeF())))
        set(QStringLiteral("Font.Height"), QString::number(-int(std::lround(m_fontSize->value() * 96.0 / 72.0))));
    // Bold is 1, italic 2, underline 4 and strikeout 8. The panel has no boxes for the last two,
    // so they are carried over from the node: ticking bold on underlined text gives 5.
    const int style = (m_bold->isChecked() ? 1 : 0) | (m_italic->isChecked() ? 2 : 0) | (current.underline() ? 4 : 0)
        | (current.strikeOut() ? 8 : 0);
    const int oldStyle = (current.bold() ? 1 : 0) | (current.italic() ? 2 : 0) | (current.underline() ? 4 : 0)
        | (current.strikeOut() ? 8 : 0);
    if (style != oldStyle)
        set(QStringLiteral("Font.Style"), QString::number(style));
    const int sides = (m_frameLeft->isChecked() ? Frame::Left : 0) | (m_frameRight->isChecked() ? Frame::Right : 0)
        | (m_frameTop->isChecked() ? Frame::Top : 0) | (m_frameBottom->isChecked() ? Frame::Bottom : 0);
    // Only a change of the sides is written, so an object without this attribute does not get one
    // from an unrelated edit.
    if (sides != detail::frameOf(*n).sides)
        set(QStringLiteral("Frame.Typ"), QString::number(sides));
}

// Appends the lowest free number to the base. Names are collected from the whole tree, other pages
// included, and compared without regard to case: with "Memo1" and "memo3" in use the result is
// "Memo2". The selection depends on this, as it finds nodes by name.
QString DesignerWindow::uniqueName(const QString &base) const
{
    QSet<QString> used;
    // A std::function, because the lambda calls itself.
    std::function<void(const Node &)> walk = [&](const Node &n) {
        if (!n.name().isEmpty())
            used.insert(n.name().toLower());
        for (const Node &c : n.children)
            walk(c);
    };
    walk(m_report.definition().root);
    for (int i = 1;; ++i) {
        const QString name = base + QString::number(i);
        if (!used.contains(name.toLower()))
            return name;
    }
}

// Puts the object into the band of the selection, or into the topmost band when nothing is
// selected, and selects it. Returns its name, or an empty text when the page has no band to hold
// it.
QString DesignerWindow::addObject(ObjectKind kind)
{
    Node *band = bandOf(selectedNode());
    if (!band) {
        const auto places = bandPlaces();
        if (places.isEmpty())
            return {};
        band = places.first().band;
    }
    Node o;
    switch (kind) {
    case ObjectKind::Memo:
        o.tag = QStringLiteral("TfrxMemoView");
        o.attributes = {{QStringLiteral("Name"), uniqueName(QStringLiteral("Memo"))},
                        {QStringLiteral("Left"), QStringLiteral("0")},
                        {QStringLiteral("Top"), QStringLiteral("0")},
                        {QStringLiteral("Width"), QStringLiteral("94.48819")},
                        {QStringLiteral("Height"), QStringLiteral("18.89765")},
                        {QStringLiteral("Font.Name"), QStringLiteral("Arial")},
                        {QStringLiteral("Font.Height"), QStringLiteral("-13")},
                        {QStringLiteral("Font.Style"), QStringLiteral("0")},
                        {QStringLiteral("Text"), QStringLiteral("Text")}};
        break;
    // The height of 0 makes the new line horizontal.
    case ObjectKind::Line:
        o.tag = QStringLiteral("TfrxLineView");
        o.attributes = {{QStringLiteral("Name"), uniqueName(QStringLiteral("Line"))},
                        {QStringLiteral("Left"), QStringLiteral("0")},
                        {QStringLiteral("Top"), QStringLiteral("0")},
                        {QStringLiteral("Width"), QStringLiteral("94.48819")},
                        {QStringLiteral("Height"), QStringLiteral("0")},
                        {QStringLiteral("Frame.Typ"), QStringLiteral("4")}};
        break;
    case ObjectKind::Shape:
        o.tag = QStringLiteral("TfrxShapeView");
        o.attributes = {{QStringLiteral("Name"), uniqueName(QStringLiteral("Shape"))},
                        {QStringLiteral("Left"), QStringLiteral("0")},
                        {QStringLiteral("Top"), QStringLiteral("0")},
                        {QStringLiteral("Width"), QStringLiteral("75.5906")},
                        {QStringLiteral("Height"), QStringLiteral("18.89765")},
                        {QStringLiteral("Shape"), QStringLiteral("skRectangle")}};
        break;
    case ObjectKind::Picture:
        o.tag = QStringLiteral("TfrxPictureView");
        o.attributes = {{QStringLiteral("Name"), uniqueName(QStringLiteral("Picture"))},
                        {QStringLiteral("Left"), QStringLiteral("0")},
                        {QStringLiteral("Top"), QStringLiteral("0")},
                        {QStringLiteral("Width"), QStringLiteral("75.5906")},
                        {QStringLiteral("Height"), QStringLiteral("75.5906")}};
        break;
    }
    // Read before the node is moved away. Appending may also relocate the other children of the
    // band, so from here on the new object is reached by its name.
    const QString name = o.name();
    band->children.append(std::move(o));
    m_selected = name;
    loadProperties();
    changed();
    return name;
}

// Adds a band below the existing ones and selects it. Returns an empty text when there is no page
// or the tag is not a band.
QString DesignerWindow::addBand(const QString &tag)
{
    Node *p = page();
    if (!p || !isBand(Node{tag, {}, {}}))
        return {};
    double top = 0;
    // Finds the lowest end of a band by stored position, not by place on the canvas. With an end
    // at 100 the new band gets Top 120 and so sorts behind the others.
    for (const auto &bp : bandPlaces())
        top = std::max(top, bp.band->number(QStringLiteral("Top")) + bp.band->number(QStringLiteral("Height")));
    Node b;
    b.tag = tag;
    // Cuts off "Tfrx", so the first TfrxMasterData becomes "MasterData1".
    const QString base = tag.mid(4);
    // The width is the paper less both margins: with the defaults 210 - 10 - 10 = 190 mm,
    // converted to units.
    b.attributes = {{QStringLiteral("Name"), uniqueName(base)},
                    {QStringLiteral("Height"), QStringLiteral("22.67718")},
                    {QStringLiteral("Left"), QStringLiteral("0")},
                    {QStringLiteral("Top"), number(top + 20)},
                    {QStringLiteral("Width"), number(p->number(QStringLiteral("PaperWidth"), 210) * UnitsPerMm
                                                     - (p->number(QStringLiteral("LeftMargin"), 10)
                                                        + p->number(QStringLiteral("RightMargin"), 10)) * UnitsPerMm)}};
    // A data band needs a data set to walk, so it starts with the main query "DB".
    if (tag == QLatin1String("TfrxMasterData") || tag == QLatin1String("TfrxDetailData"))
        b.attributes.append({QStringLiteral("DataSetName"), QStringLiteral("DB")});
    if (tag == QLatin1String("TfrxGroupHeader"))
        b.attributes.append({QStringLiteral("Condition"), QString()});
    const QString name = b.name();
    p->children.append(std::move(b));
    m_selected = name;
    loadProperties();
    changed();
    return name;
}

// Deleting a band takes its objects with it, as they are its children. Returns false when nothing
// is selected.
bool DesignerWindow::deleteSelected()
{
    Node *n = selectedNode();
    if (!n)
        return false;
    Node *p = page();
    // A band is held by the page, an object by its band.
    Node *owner = isBand(*n) ? p : bandOf(n);
    if (!owner)
        return false;
    for (qsizetype i = 0; i < owner->children.size(); ++i) {
        // Found by address, which also works when two nodes share a name. The removal destroys the
        // node, so n must not be used afterwards.
        if (&owner->children[i] == n) {
            owner->children.removeAt(i);
            break;
        }
    }
    // The name no longer leads to a node; clearing it before loadProperties() empties and disables
    // the panel.
    m_selected.clear();
    loadProperties();
    changed();
    return true;
}

// Moves an object by report units and rounds the result to three decimals. Bands are left alone,
// since Top would only change their order. The panel is reloaded so that its numbers follow a
// drag.
void DesignerWindow::moveSelected(double dx, double dy)
{
    Node *n = selectedNode();
    if (!n || isBand(*n))
        return;
    n->setAttr(QStringLiteral("Left"), number(n->number(QStringLiteral("Left")) + dx));
    n->setAttr(QStringLiteral("Top"), number(n->number(QStringLiteral("Top")) + dy));
    loadProperties();
    changed();
}

// On failure the error is shown and nothing else changes: the report keeps its old file name and
// still counts as modified.
bool DesignerWindow::saveAs(const QString &fileName)
{
    QString error;
    if (!writeDefinition(m_report.definition(), fileName, &error)) {
        zk::ui::error(this, error);
        return false;
    }
    // The name is set before the copy is taken, so a later return to the saved state keeps the new
    // file name.
    m_report.definition().fileName = fileName;
    m_original = m_report.definition();
    m_modified = false;
    setWindowTitle(QStringLiteral("Report Designer - %1").arg(QFileInfo(fileName).fileName()));
    return true;
}

bool DesignerWindow::save()
{
    if (m_report.fileName().isEmpty()) {
        saveAsClick();
        // The dialog gives no result of its own, so success is read from m_modified, which
        // saveAs() clears only after a successful write. A cancelled dialog leaves changes marked,
        // and this returns false.
        return !m_modified;
    }
    return saveAs(m_report.fileName());
}

void DesignerWindow::saveClick() { save(); }

void DesignerWindow::saveAsClick()
{
    QString start = m_report.fileName();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Report.fr3");
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Report speichern"), start,
                                                QStringLiteral("Report (*.fr3)"));
    if (name.isEmpty())
        return;
    // "Liste" becomes "Liste.fr3", while a name with another suffix is kept.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".fr3");
    saveAs(name);
}

// The toolbar button, Escape and the window's close button all end here, so the question about
// changes cannot be bypassed by any of them.
void DesignerWindow::reject()
{
    if (m_modified) {
        const auto answer = zk::ui::questionYesNoCancel(this, QStringLiteral("Der Report wurde geändert. Änderungen speichern?"),
                                                        QStringLiteral("Report Designer"));
        if (answer == zk::ui::Button::Cancel)
            return;
        // A save that failed or was cancelled keeps the window open, otherwise the changes would
        // be lost.
        if (answer == zk::ui::Button::Yes && !save())
            return;
        // The edits were made in the caller's report itself, so dropping them means putting the
        // last saved state back.
        if (answer == zk::ui::Button::No)
            m_report.definition() = m_original;
    }
    QDialog::reject();
}

} // namespace zk::report
