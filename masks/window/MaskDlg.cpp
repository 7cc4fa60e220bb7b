/*
 * Builds the standing parts of a mask window and keeps the lookups that other code uses to reach
 * them. The constructor runs FormCreate, which creates the helpers and menus, then the record grid
 * area and the viewer area, both hidden at first. Controls are entered by name in m_components and
 * by parent in m_tabLists; both hold guarded pointers, so a destroyed control reads as null
 * instead of dangling. Tab positions are only collected until applyTabOrder hands them to Qt.
 * splitFormAndGrid can later rearrange the finished window once, and setMainDataSource ties the
 * window to its data.
 */
#include "masks/window/MaskDlg.h"

#include "masks/controls/MaskAlign.h"
#include "masks/controls/MaskBtn.h"
#include "masks/definition/MaskText.h"
#include "platform/dde/Client.h"
#include "platform/ini/IniFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

using namespace zk::masks;

// The window deletes itself when closed, so it has to be created with new, and a plain pointer to
// it is stale after the close. Only a reference to the host is kept, so the host must outlive the
// window.
TfrmMaske::TfrmMaske(MaskServices &host, const QString &maskFile, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
    , m_maskFile(maskFile)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Maske wird geladen..."));
    resize(881, 694);
    FormCreate();
}

TfrmMaske::~TfrmMaske()
{
    // The controls go before the data source they are bound to.
    m_closing = true;
    // Direct children are enough, since each one takes its own descendants with it. The data
    // source is owned through setParent in setMainDataSource and would otherwise go in QObject's
    // child cleanup, in no order tied to the controls.
    const QList<QWidget *> kids = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(kids);
}

void TfrmMaske::FormCreate()
{
    const MaskSettings settings = m_host.settings();
    // the grid style of even rows
    cxStyleEvenColor = settings.gridEvenColor;
    // the shared edit style
    cxStyleController = std::make_unique<MaskEditStyle>();

    DDE = new zk::dde::Client(this);
    registerComponent(DDE, QStringLiteral("DDE"));
    ReloadDataSetTimer = new QTimer(this);
    // Single-shot: calling start() again during the wait restarts the 500 ms, so a burst of calls
    // ends in one timeout.
    ReloadDataSetTimer->setSingleShot(true);
    ReloadDataSetTimer->setInterval(500);
    registerComponent(ReloadDataSetTimer, QStringLiteral("ReloadDataSetTimer"));
    ZKMessageTimer = new QTimer(this);
    ZKMessageTimer->setSingleShot(true);
    ZKMessageTimer->setInterval(3000);
    registerComponent(ZKMessageTimer, QStringLiteral("ZKMessageTimer"));
    cxDBLayout = new QObject(this);
    registerComponent(cxDBLayout, QStringLiteral("cxDBLayout"));

    PopupGitter = new QMenu(this);
    registerComponent(PopupGitter, QStringLiteral("PopupGitter"));
    DatensatzWiederVerwendung = PopupGitter->addAction(QStringLiteral("Datensatz wiederverwenden"));
    DatensatzWiederVerwendung->setData(0);
    registerComponent(DatensatzWiederVerwendung, QStringLiteral("DatensatzWiederVerwendung"));
    // The pairs hold the addresses of the member pointers, so the loop fills the members
    // themselves.
    for (auto [menu, name] : {std::pair{&PopupMenuIPT, "PopupMenuIPT"}, {&PopupMenuPAR, "PopupMenuPAR"},
                              {&PopupMenuPSM, "PopupMenuPSM"}, {&PopupMenuASM, "PopupMenuASM"}}) {
        *menu = new QMenu(this);
        registerComponent(*menu, QString::fromLatin1(name));
    }

    buildBrowserArea();
    buildViewer();
}

// The record grid area: from left to right the structure tree, the grid and
// the linked-files tree, each 145 pixels but the grid, which takes the rest.
void TfrmMaske::buildBrowserArea()
{
    BrowserPanel = new QWidget(this);
    registerComponent(BrowserPanel, QStringLiteral("BrowserPanel"));
    BrowserPanel->hide();
    auto *layout = new QHBoxLayout(BrowserPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    BrowserSplitter1 = new QSplitter(Qt::Horizontal, BrowserPanel);
    registerComponent(BrowserSplitter1, QStringLiteral("BrowserSplitter1"));
    layout->addWidget(BrowserSplitter1);
    StructSplitter = new QSplitter(Qt::Horizontal, BrowserSplitter1);
    registerComponent(StructSplitter, QStringLiteral("StructSplitter"));
    StructPanel = new QWidget(StructSplitter);
    registerComponent(StructPanel, QStringLiteral("StructPanel"));
    MainBrowserPanel = new QWidget(StructSplitter);
    registerComponent(MainBrowserPanel, QStringLiteral("MainBrowserPanel"));
    TreelistPanel = new QWidget(BrowserSplitter1);
    registerComponent(TreelistPanel, QStringLiteral("TreelistPanel"));
    // addWidget fixes the order: StructPanel gets index 0 and MainBrowserPanel index 1, which the
    // stretch factor below relies on.
    StructSplitter->addWidget(StructPanel);
    StructSplitter->addWidget(MainBrowserPanel);
    StructSplitter->setStretchFactor(1, 1);
    BrowserSplitter1->addWidget(StructSplitter);
    BrowserSplitter1->addWidget(TreelistPanel);
    BrowserSplitter1->setStretchFactor(0, 1);
    // The inner splitter's 145 + 600 make up the 745 of the outer one. QSplitter treats these as
    // proportions when the real width differs.
    StructSplitter->setSizes({145, 600});
    BrowserSplitter1->setSizes({745, 145});
    for (QWidget *panel : {StructPanel, MainBrowserPanel, TreelistPanel}) {
        auto *l = new QVBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
    }

    // the linked-files tree
    TreeList = new QTreeWidget(TreelistPanel);
    registerComponent(TreeList, QStringLiteral("TreeList"));
    TreeList->setColumnCount(5);
    TreeList->setHeaderLabels({QStringLiteral("Verknüpfte Dateien"), QString(), QString(), QString(), QString()});
    TreeList->setColumnWidth(0, 512);
    for (int c = 1; c < 5; ++c)
        TreeList->setColumnHidden(c, true);
    TreeList->setHeaderHidden(true);
    TreeList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeList->setTextElideMode(Qt::ElideRight);
    TreeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TreeList->setExpandsOnDoubleClick(false);
    QFont treeFont(QStringLiteral("MS Sans Serif"));
    treeFont.setPixelSize(11);
    TreeList->setFont(treeFont);
    TreelistPanel->layout()->addWidget(TreeList);
}

// The viewer area: the notebook of viewer pages above the tab set of the
// record's files. The builder shows it when the mask file has a View section.
void TfrmMaske::buildViewer()
{
    auto *viewFrame = new QFrame(this);
    viewFrame->setFrameShape(QFrame::StyledPanel);
    viewFrame->setFrameShadow(QFrame::Sunken);
    ViewPanel = viewFrame;
    registerComponent(ViewPanel, QStringLiteral("ViewPanel"));
    auto *layout = new QVBoxLayout(ViewPanel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    View = new QStackedWidget(ViewPanel);
    registerComponent(View, QStringLiteral("View"));
    layout->addWidget(View, 1);
    Tab = new QTabBar(ViewPanel);
    registerComponent(Tab, QStringLiteral("Tab"));
    Tab->setShape(QTabBar::RoundedSouth);
    Tab->setExpanding(false);
    Tab->setFixedHeight(21);
    layout->addWidget(Tab);

    // Adds a named page at the next free index of View. The order of the calls below therefore
    // decides the page numbers.
    const auto page = [this](const char *name) {
        auto *w = new QWidget(View);
        registerComponent(w, QString::fromLatin1(name));
        View->addWidget(w);
        return w;
    };
    DefaultPanel = page("DefaultPanel");          // 0
    CADPanel = page("CADPanel");                  // 1
    RTFBetrachter = page("RTFBetrachter");        // 2
    PixelImage = page("PixelImage");              // 3
    OfficeViewerPage = page("OfficeViewerPage");  // 4
    QWidget *inventorPage = page("InventorPage"); // 5, "Inventor"
    ImageEnViewVideo = page("ImageEnViewVideo");  // 6
    VectorImage = page("VectorImage");            // 7
    AutoVuePanel = page("AutoVuePanel");          // 8
    // Holds index 9, so that the pages after it keep their numbers 10 to 13.
    page("UnusedPage9");                          // 9
    GeoPanel = page("GeoPanel");                  // 10
    ZKMessagePage = page("ZKMessagePage");        // 11
    PanelCadEditor = page("PanelCadEditor");      // 12
    dxPDFViewer1 = page("dxPDFViewer1");          // 13

    ViewerPrg = new QLabel(OfficeViewerPage);
    registerComponent(ViewerPrg, QStringLiteral("ViewerPrg"));
    ViewerPrg->move(10, 10);
    ActionBtn = new QPushButton(QStringLiteral("Öffnen"), OfficeViewerPage);
    registerComponent(ActionBtn, QStringLiteral("ActionBtn"));
    ActionBtn->setGeometry(10, 35, 100, 25);
    ViewerPfad = new QLabel(OfficeViewerPage);
    registerComponent(ViewerPfad, QStringLiteral("ViewerPfad"));
    ViewerFile = new QLabel(OfficeViewerPage);
    registerComponent(ViewerFile, QStringLiteral("ViewerFile"));
    for (QLabel *l : {ViewerPrg, ViewerPfad, ViewerFile}) {
        // Plain text keeps Qt from reading a path or file name that contains markup characters as
        // rich text.
        l->setTextFormat(Qt::PlainText);
        l->resize(600, 16);
    }

    auto *inventorLayout = new QVBoxLayout(inventorPage);
    inventorLayout->setContentsMargins(0, 0, 0, 0);
    InventorPanel = new QWidget(inventorPage);
    registerComponent(InventorPanel, QStringLiteral("InventorPanel"));
    // Without this the child widget would not paint the black Window colour set below.
    InventorPanel->setAutoFillBackground(true);
    QPalette black = InventorPanel->palette();
    black.setColor(QPalette::Window, Qt::black);
    InventorPanel->setPalette(black);
    inventorLayout->addWidget(InventorPanel);
    InventorPrint = new QPushButton(QStringLiteral("Print"), InventorPanel);
    registerComponent(InventorPrint, QStringLiteral("InventorPrint"));
    InventorPrint->setGeometry(10, 10, 75, 25);
    InventorPrint->setEnabled(false);
    View->setCurrentIndex(0);
    // hidden until the mask file asks for a viewer
    ViewPanel->hide();
}

// Until this is called with a view, gridTopRow returns 0 and scrollGridTo does nothing.
void TfrmMaske::setRecordGrid(QWidget *grid, QObject *level, QTableView *view)
{
    DBMainGrid = grid;
    DBMainGridLevel = level;
    DBMainTableView = view;
}

// Removes the structure tree's side and leaves the grid directly in the outer splitter. The grid
// panel must move out first, because deleting StructSplitter deletes whatever it still contains.
// The panel keeps its stretch factor, which Qt stores in the widget's own size policy. Afterwards
// FindComponent returns null for the two deleted names.
void TfrmMaske::dropStructPanel()
{
    BrowserSplitter1->insertWidget(0, MainBrowserPanel);
    delete StructSplitter; // with the structure panel
    StructSplitter = nullptr;
    StructPanel = nullptr;
}

TMaskBtn *TfrmMaske::drawingButton() const
{
    return ZeichnungsBtn;
}

void TfrmMaske::setDrawingButton(TMaskBtn *button)
{
    ZeichnungsBtn = button;
}

// rowAt gives -1 when no row lies at the top edge, as in an empty grid; this becomes 0, the same
// answer as for the first row.
int TfrmMaske::gridTopRow() const
{
    return DBMainTableView ? qMax(0, DBMainTableView->rowAt(0)) : 0;
}

void TfrmMaske::scrollGridTo(int row)
{
    if (!DBMainTableView || !DBMainTableView->model())
        return;
    // A row outside the model, for example after records have gone, gives an invalid index and the
    // scroll position stays as it is.
    const QModelIndex top = DBMainTableView->model()->index(row, 0);
    if (top.isValid())
        DBMainTableView->scrollTo(top, QAbstractItemView::PositionAtTop);
}

// Moves the form's controls into a scrolling panel above the grid, with a movable border between
// them. It works once: a second call stops at FormPanel. It also needs BrowserPanel to be a direct
// child of the window and a positive height.
void TfrmMaske::splitFormAndGrid(int formHeight)
{
    if (FormPanel || !BrowserPanel || BrowserPanel->parentWidget() != this || formHeight <= 0)
        return;
    // The grid is no longer laid over the form's bottom edge.
    setAlign(BrowserPanel, 0);
    // Created without a parent, so the child search below does not find the panel and try to move
    // it into itself.
    FormPanel = new QWidget;
    FormPanel->setObjectName(QStringLiteral("FormPanel"));
    QSize designed(0, formHeight);
    const QList<QWidget *> kids = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *w : kids) {
        // Menus are child widgets too, but count as windows; they stay with the form, as setParent
        // would strip their popup flags.
        if (w == BrowserPanel || w->isWindow())
            continue;
        // Geometry, align size and hidden state are read before the move, because setParent hides
        // the widget and setAlign may record a new size.
        const QRect geometry = w->geometry();
        const QVariant alignSize = w->property("zkAlignSize");
        const bool hidden = w->isHidden();
        w->setParent(FormPanel);
        w->setGeometry(geometry);
        const int align = alignOf(w);
        if (align != 0) {
            setAlign(w, align);
            // Written after setAlign, so that the value from before the move is the one that
            // remains.
            w->setProperty("zkAlignSize", alignSize);
        } else if (!hidden) {
            // Only visible controls without alignment widen the form. QRect::right() is the last
            // pixel inside, hence the + 1: a control at x 500 with width 200 has right() 699 and
            // needs 700.
            designed.setWidth(qMax(designed.width(), geometry.right() + 1));
        }
        w->setVisible(!hidden);
    }
    // The form keeps the size the mask file gives it; where the window has
    // less room it scrolls.
    FormPanel->setMinimumSize(designed);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("FormScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(FormPanel);
    realign(FormPanel);

    // The grid takes the rest; the user moves the border between them.
    FormGridSplitter = new QSplitter(Qt::Vertical, this);
    FormGridSplitter->setObjectName(QStringLiteral("FormGridSplitter"));
    FormGridSplitter->addWidget(scroll);
    FormGridSplitter->addWidget(BrowserPanel);
    FormGridSplitter->setStretchFactor(0, 0);
    FormGridSplitter->setStretchFactor(1, 1);
    FormGridSplitter->setChildrenCollapsible(false);
    // A few rows of the grid stay in sight; the form scrolls first.
    BrowserPanel->setMinimumHeight(qMax(BrowserPanel->minimumHeight(), 6 * fontMetrics().height() + 24));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FormGridSplitter);
    // In a window 694 high, a form height of 400 leaves 294 for the grid. A form taller than the
    // window would give a negative rest, so at least 1 is passed and the minimum heights settle
    // the split.
    FormGridSplitter->setSizes({formHeight, qMax(1, height() - formHeight)});
}

// Upper and lower case make no difference. An unknown name and a component that has since been
// destroyed both give null.
QObject *TfrmMaske::FindComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    return m_components.value(name.toCaseFolded()).data();
}

// Gives a component its name and makes it findable. It returns false and changes nothing if the
// component is null, the name is invalid or another living component has it. An accepted empty
// name only clears the object name.
bool TfrmMaske::registerComponent(QObject *component, const QString &name)
{
    if (!component || !isValidComponentName(name))
        return false;
    if (name.isEmpty()) {
        component->setObjectName(QString());
        return true;
    }
    const QString key = name.toCaseFolded();
    // A destroyed holder reads as null here, so its name is free again. The same component may
    // also register again, for instance to change "View" to "VIEW", which share one key.
    const QPointer<QObject> taken = m_components.value(key);
    if (taken && taken != component)
        return false;
    // The old key is derived from the current object name, so it has to be removed before
    // setObjectName replaces that name.
    if (!component->objectName().isEmpty())
        m_components.remove(component->objectName().toCaseFolded());
    component->setObjectName(name);
    m_components.insert(key, component);
    return true;
}

QStringList TfrmMaske::componentNames() const
{
    QStringList names;
    for (auto it = m_components.cbegin(); it != m_components.cend(); ++it) {
        // The object name is returned because it keeps the original spelling, while the key is
        // case-folded.
        if (it.value())
            names << it.value()->objectName();
    }
    return names;
}

// Appends the control to the list of its current parent, so the order of the calls is the initial
// tab order. Adding it twice has no effect.
void TfrmMaske::addTabStop(QWidget *control)
{
    QWidget *parent = control->parentWidget();
    if (!parent)
        return;
    auto &list = m_tabLists[parent];
    if (!list.contains(control))
        list << control;
}

// Moves a control that addTabStop has already entered to a position among its siblings; others are
// ignored. Qt learns of the change only through applyTabOrder.
void TfrmMaske::setTabOrder(QWidget *control, int position)
{
    QWidget *parent = control->parentWidget();
    if (!parent)
        return;
    auto &list = m_tabLists[parent];
    // Destroyed controls are dropped first, so that the position counts living ones only.
    list.removeAll(nullptr);
    const qsizetype current = list.indexOf(control);
    if (current < 0)
        return;
    // Clamped to the list: with four controls, 99 becomes 3 and -1 becomes 0. The list holds at
    // least this control, so the upper bound cannot be negative.
    const qsizetype target = qBound(qsizetype(0), qsizetype(position), list.size() - 1);
    if (target == current)
        return;
    // The target is the index after the move: A to 2 in A, B, C, D leaves B, C, D and then gives
    // B, C, A, D.
    list.removeAt(current);
    list.insert(target, control);
}

// Gives -1 if the control has no parent, its parent has no list or it was never added.
int TfrmMaske::tabOrderOf(QWidget *control) const
{
    const auto it = m_tabLists.constFind(control->parentWidget());
    if (it == m_tabLists.cend())
        return -1;
    return int(it->indexOf(control));
}

// Flattens the lists depth first into one chain: a container's own children follow it before its
// next sibling. Call it after the last change to the lists.
void TfrmMaske::applyTabOrder()
{
    QList<QWidget *> chain;
    std::function<void(QWidget *)> walk = [&](QWidget *parent) {
        const auto it = m_tabLists.constFind(parent);
        if (it == m_tabLists.cend())
            return;
        for (const QPointer<QWidget> &w : *it) {
            if (!w)
                continue;
            // A container that takes no tab focus is left out of the chain, but its children are
            // still visited.
            if (w->focusPolicy() & Qt::TabFocus)
                chain << w;
            walk(w);
        }
    };
    walk(this);
    // Qt links pairs, so A, B, C becomes A to B, then B to C. The QWidget:: prefix is needed
    // because this class's own setTabOrder hides the static one.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

// The form takes ownership of the source by becoming its parent. A replaced source is not deleted
// here and remains a child of the form. Null detaches the fields from their source.
void TfrmMaske::setMainDataSource(DataSource *source)
{
    if (m_dataSource == source)
        return;
    m_dataSource = source;
    if (source)
        source->setParent(this);
    m_fields.setSource(source);
}

// Translates the source's state into the separate enum of MaskChild, which has the same name and
// so needs full qualification. No source, or a state other than the three listed, counts as
// Inactive.
MaskChild::DataState TfrmMaske::dataState() const
{
    if (!m_dataSource)
        return MaskChild::DataState::Inactive;
    switch (m_dataSource->state()) {
    case zk::masks::DataState::Browse: return MaskChild::DataState::Browse;
    case zk::masks::DataState::Edit: return MaskChild::DataState::Edit;
    case zk::masks::DataState::Insert: return MaskChild::DataState::Insert;
    default: return MaskChild::DataState::Inactive;
    }
}

bool TfrmMaske::hasField(const QString &name) const { return m_dataSource && m_dataSource->hasField(name); }

// Asks the host on each call, so a changed setting shows up at once, unlike the even-row colour
// that FormCreate copies once.
QColor TfrmMaske::fieldColor() const { return m_host.settings().fieldColor; }
