/*
 * Builds one mask window from a definition: the file and its table are checked first, then the
 * window is created and shown, then its controls are added, and last come the steps that need all
 * controls in place. Parents are looked up by registered name, so a container has to exist before
 * what it holds. The helpers place, name and finish take a control from hidden to registered to
 * shown. The window under construction is shared through m_mask, a guarded pointer, and because
 * the window can close in the middle of the build, building() is asked again between the steps.
 */
#include "masks/window/MaskBuilder.h"

#include "core/context/Busy.h"
#include "platform/fs/FileNames.h"
#include "masks/data/DataSource.h"
#include "masks/controls/MaskAlign.h"
#include "masks/window/MaskDlg.h"
#include "masks/controls/MaskLook.h"
#include "masks/data/RecordGridModel.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/PathMap.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMetaClassInfo>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zk::masks {

namespace {

// Dynamic property that finish() sets on controls without a window of their own. Such controls are
// refused as parents, left out of the tab order and stacked at the bottom of their parent.
const char *const kGraphicProperty = "zkGraphic";

// The class name a control is named after: the user-interface library's name
// of the kind where the control declares one.
QString vclClassName(const QObject *control)
{
    // The lookup also searches the base classes, so a subclass without its own "VclClass" entry
    // takes the name its base declares.
    const QMetaObject *mo = control->metaObject();
    const int i = mo->indexOfClassInfo("VclClass");
    if (i >= 0)
        return QString::fromLatin1(mo->classInfo(i).value());
    return QString::fromLatin1(mo->className());
}

} // namespace

MaskBuilder::MaskBuilder(MaskServices &host)
    : m_host(host)
{
}

zk::ini::FontStyle MaskBuilder::StrToFontStyle(const QString &text) { return zk::ini::parseFontStyle(text); }

// A closed window counts as gone even before it is deleted: isClosing() covers the time until
// deletion, and the guarded pointer turns null after it.
bool MaskBuilder::building() const { return m_mask && !m_mask->isClosing(); }

bool MaskBuilder::AutoName(QObject *control)
{
    if (!control || !m_mask)
        return false;
    const QString own = control->objectName();
    // A control that brings a name nobody bears keeps it, but it is not registered here.
    if (!own.isEmpty() && !m_mask->FindComponent(own))
        return false;
    const QString base = vclClassName(control).mid(1);
    // The first gap wins: for a control declared as "TPanel" in a window that has Panel1 and
    // Panel3, the base is "Panel" and the result is Panel2.
    for (int i = 1; i <= 32768; ++i) {
        const QString candidate = base + QString::number(i);
        if (!m_mask->FindComponent(candidate))
            return m_mask->registerComponent(control, candidate);
    }
    return false;
}

QWidget *MaskBuilder::FindMaskParent(const QString &name) const
{
    if (!m_mask)
        return nullptr;
    // An unknown name, a component that is no widget and a graphic control all fall through to the
    // mask itself, so a control with a bad parent entry still appears in the window.
    auto *w = qobject_cast<QWidget *>(m_mask->FindComponent(name));
    if (w && !w->property(kGraphicProperty).toBool())
        return w;
    return m_mask;
}

// The geometry is relative to the parent found here. The control stays hidden until finish() shows
// it, so a half-built control is not seen.
QWidget *MaskBuilder::place(QWidget *control, const QString &parentName, const MaskGeometry &g)
{
    QWidget *parent = FindMaskParent(parentName);
    control->setParent(parent);
    control->hide();
    control->setGeometry(g.left, g.top, g.width, g.height);
    return parent;
}

// Takes the pointer by reference: when the name is taken, the control is deleted and the caller's
// pointer becomes null, so the result must be checked before the control is used again.
bool MaskBuilder::name(QWidget *&control, const QString &componentName)
{
    if (m_mask->registerComponent(control, componentName))
        return true;
    delete control;
    control = nullptr;
    return false;
}

void MaskBuilder::finish(QWidget *control, bool graphic)
{
    if (graphic)
        control->setProperty(kGraphicProperty, true);
    else
        m_mask->addTabStop(control);
    control->show();
    realign(control->parentWidget());
}

// Labels, bevels, shapes and pictures are drawn on their parent, below every
// windowed control there; among themselves they keep their order.
void MaskBuilder::stackGraphicControls()
{
    const QList<QWidget *> all = m_mask->findChildren<QWidget *>();
    QList<QWidget *> parents;
    for (QWidget *w : all) {
        if (w->property(kGraphicProperty).toBool() && !parents.contains(w->parentWidget()))
            parents << w->parentWidget();
    }
    for (QWidget *parent : std::as_const(parents)) {
        QList<QWidget *> graphic;
        // The graphic children are gathered into a list of their own first, because lower()
        // reorders the parent's child list.
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && w->property(kGraphicProperty).toBool())
                graphic << w;
        }
        // Each lower() puts its control at the very bottom, so going from last to first keeps the
        // order: with A, B, C the calls for C, B, A leave A lowest, then B, then C.
        for (qsizetype i = graphic.size() - 1; i >= 0; --i)
            graphic.at(i)->lower();
    }
}

TfrmMaske *MaskBuilder::CreateMDIChild(const QString &maskFile, const QString &tabCaption)
{
    // the current mask file
    Dbm = maskFile;
    m_settings = m_host.settings();
    QWidget *msgParent = m_host.messageParent();

    // the file must exist
    const QString local = zk::fs::resolveCase(zk::fs::pathMap().toLocal(maskFile));
    // An empty name, a missing file and a file that fails to load all end in the same message, and
    // no window has been created yet.
    if (maskFile.isEmpty() || !QFileInfo(local).isFile() || !m_file.load(local)) {
        zk::ui::error(msgParent, QStringLiteral("Maske ") + maskFile + QStringLiteral(" nicht gefunden!"));
        return nullptr;
    }
    const MaskDefinition d = MaskDefinition::read(m_file);
    // The record grid's fonts are the mask's content and header fonts that
    // detail grids and tree lists start from.
    m_gridFonts = d.browser;

    // the table must exist
    const QString table = d.datenBank.tabelle;
    // Checked before the window is created, so a missing table leaves nothing to take down.
    if (!m_host.tableExists(table)) {
        zk::ui::error(msgParent, QStringLiteral("Achtung!\nIn der Datenbank \"") + m_settings.databaseAlias
                                     + QStringLiteral("\" Pfad: \"") + AddPathDelimiter(m_settings.databaseFolder)
                                     + QStringLiteral("\"\nist die Tabelle \"") + table
                                     + QStringLiteral("\" nicht vorhanden.\nFunktion wird abgebrochen."));
        return nullptr;
    }

    // the window; its first showing opens the table
    m_mask = new TfrmMaske(m_host, maskFile);
    m_host.showMaskWindow(m_mask);
    // Showing the window runs its opening code, which may already have closed it again.
    if (!building())
        return nullptr;
    m_host.updateMenuItems();
    // caption and hint, by which other parts find the window
    m_mask->setHint(maskFile.toUpper());
    m_mask->setWindowTitle(table);
    // A table name the window already has is kept.
    if (m_mask->tableName().isEmpty())
        m_mask->setTableName(table);
    m_mask->setTabCaption(tabCaption);
    m_host.addWindowTab(m_mask, tabCaption);
    // a window whose table did not open is closed, and nothing more is built on it
    if (!building())
        return nullptr;
    if (!m_mask->MainDataSource() || !m_mask->MainDataSource()->isOpen()) {
        m_mask->close();
        return nullptr;
    }

    // busy until the end, whatever happens
    BusyGuard busy(m_host.busyState());
    // Plain pointer for the closing steps; it is used only after the last building() check has
    // passed.
    TfrmMaske *const mask = m_mask;

    // pagers and pages
    for (const PageControlSection &s : d.pageControls) {
        CreatePageControl(s);
        if (!building())
            return nullptr;
    }
    // Pages come after all pagers, since a parent name not registered yet would put the page on
    // the mask itself.
    for (const PageSection &s : d.pages) {
        CreatePage(s);
        if (!building())
            return nullptr;
    }
    // the other kinds, in this order
    const auto each = [this](const auto &sections, auto create) {
        // Runs one create method over its sections and gives false as soon as the window is
        // closed, which ends the chains of conditions below at that kind.
        for (const auto &s : sections) {
            (this->*create)(s);
            if (!building())
                return false;
        }
        return true;
    };
    if (!each(d.panels, &MaskBuilder::CreateMaskPanel) || !each(d.labels, &MaskBuilder::CreateMaskLabel)
        || !each(d.dbLabels, &MaskBuilder::CreateMaskDBLabel))
        return nullptr;
    // Fields need a choice per section between two create methods, so they have a loop of their
    // own.
    for (const FieldSection &s : d.fields) {
        if (s.isDateEdit())
            CreateMaskDateField(s);
        else
            CreateMaskField(s);
        if (!building())
            return nullptr;
    }
    if (!each(d.cFields, &MaskBuilder::CreateMaskComboField) || !each(d.lFields, &MaskBuilder::CreateMaskLookupField)
        || !each(d.memos, &MaskBuilder::CreateMaskMemo) || !each(d.dbBrowsers, &MaskBuilder::CreateMaskDBBrowser)
        || !each(d.stringGrids, &MaskBuilder::CreateMaskStringGrid)
        || !each(d.checkBoxes, &MaskBuilder::CreateMaskCheckBox) || !each(d.buttons, &MaskBuilder::CreateMaskButton)
        || !each(d.radioGroups, &MaskBuilder::CreateMaskRadioGroup) || !each(d.bevels, &MaskBuilder::CreateMaskBevel)
        || !each(d.shapes, &MaskBuilder::CreateMaskShape) || !each(d.images, &MaskBuilder::CreateMaskImage))
        return nullptr;

    // viewer area and file tab set; record grid
    buildViewer(d);
    // A negative left position means no record grid is built; the same test guards the split
    // further down.
    if (d.browser.left >= 0)
        buildRecordGrid(d.browser);
    if (!building())
        return nullptr;
    // tab order; field property list
    applySort(d.sort);
    fillTempField();
    // tree lists last
    for (const DBTreeListSection &s : d.treeLists) {
        // A failed tree list drops only the lists after it. If the window is still open, it is
        // finished and returned as usual.
        if (!CreateMaskTreeList(s) || !building())
            break;
    }
    if (!building())
        return nullptr;
    // Runs after the last control is created, because a new child starts on top of its siblings
    // and a late label would cover earlier edits.
    stackGraphicControls();
    if (d.browser.left >= 0 && alignOf(mask->browserPanel()) == int(Align::Bottom))
        mask->splitFormAndGrid(d.browser.top);
    mask->applyTabOrder();
    return mask;
}

void MaskBuilder::buildViewer(const MaskDefinition &d)
{
    TfrmMaske *w = m_mask;
    if (d.view.left < 0) {
        w->viewPanel()->hide();
    } else {
        // The braces pass height before width. The panel also holds the file tabs, so their height
        // is added: a view of 300 and tabs of 25 give 325.
        place(w->viewPanel(), d.view.parent,
              {d.view.left, d.view.top, d.view.height + d.tab.height, d.view.width});
        w->viewPanel()->show();
        w->setPreview(true);
        m_host.setPreviewButtonDown(true);
        w->viewerActionButton()->move(10, 35);
        // bottom() is the last pixel row inside the widget, so 1 is added before the gap of 10. A
        // button 25 high at 35 ends at 59, and the label starts at 70.
        w->viewerFolderLabel()->move(10, w->viewerActionButton()->geometry().bottom() + 1 + 10);
        w->viewerFileLabel()->move(10, w->viewerFolderLabel()->geometry().bottom() + 1 + 10);
        realign(w->viewPanel()->parentWidget());
    }
    // Tested apart from the viewer position, so the tabs get their height and font even when the
    // panel is hidden.
    if (d.tab.left >= 0) {
        w->fileTabs()->setFixedHeight(qMax(0, d.tab.height));
        applyFont(w->fileTabs(), d.tab.font);
    }
}

void MaskBuilder::buildRecordGrid(const BrowserSection &s)
{
    TfrmMaske *w = m_mask;
    // the record tree beside the grid, or the grid alone
    if (s.treelist) {
        auto *tree = new QTreeWidget(w->structPanel());
        w->registerComponent(tree, QStringLiteral("DBStructBrowser"));
        tree->setColumnCount(2);
        tree->setHeaderLabels({QStringLiteral("Artikelnummer"), QStringLiteral("Stufe")});
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        tree->setTextElideMode(Qt::ElideRight);
        tree->setDragEnabled(true);
        w->structPanel()->layout()->addWidget(tree);
    } else {
        w->dropStructPanel();
    }

    // grid, level and view over the main data source
    auto *grid = new QWidget(w->mainBrowserPanel());
    auto *gridLayout = new QVBoxLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // A bare object that exists to carry the registered name; it is deleted with the grid.
    auto *level = new QObject(grid);
    w->registerComponent(level, QStringLiteral("DBMainLevel"));
    auto *view = new QTableView(grid);
    w->registerComponent(view, QStringLiteral("DBBrowser1"));
    // Relies on the main data source being present and open, which CreateMDIChild has checked
    // before any control is built. The view owns the model.
    view->setModel(new RecordGridModel(w->MainDataSource(), view));
    gridLayout->addWidget(view);
    w->mainBrowserPanel()->layout()->addWidget(grid);
    w->setRecordGrid(grid, level, view);

    // the grid area in its parent
    place(w->browserPanel(), s.parent, {s.left, s.top, s.height, s.width});
    setAlign(w->browserPanel(), s.ausrichtung);
    w->browserPanel()->show();
    w->browserPanel()->raise();
    realign(w->browserPanel()->parentWidget());

    // view options: sorting is the mask's, editing only when allowed
    view->setSortingEnabled(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setTextElideMode(Qt::ElideRight);
    // A read-only section blocks every way of starting an edit; otherwise a double click or the
    // platform's edit key starts one.
    view->setEditTriggers(s.readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    view->verticalHeader()->setDefaultSectionSize(18);
    view->verticalHeader()->setFixedWidth(18);
    view->setAlternatingRowColors(w->evenRowColor().isValid());
    // the section's fonts, unless a skin decides the look
    if (!m_settings.skinChosen) {
        applyFont(view, s.rowFont);
        view->horizontalHeader()->setFont(toQFont(s.headerFont));
        // Alternating rows were switched on above with or without a skin; the mask's own colour
        // for them is set only without one.
        if (w->evenRowColor().isValid()) {
            QPalette p = view->palette();
            p.setColor(QPalette::AlternateBase, w->evenRowColor());
            view->setPalette(p);
        }
    }
    w->buildFindPanel(grid, view);
    // Sort, filter, groups, footer, rules and the saved layout; it puts its
    // model in front of the grid's, so it comes before the grid is wired.
    w->buildRecordGridBehaviour();
    // The grid follows the mask's record and moves it.
    w->connectRecordGrid(view);
    // A negative current row means there is no record to select.
    DataSource *source = w->MainDataSource();
    if (source && source->currentRow() >= 0)
        view->selectRow(source->currentRow());
    // drops on the grid
    m_host.acceptDropsOn(grid);
}

void MaskBuilder::applySort(const QList<SortEntry> &sort)
{
    // Entries that name no widget of the window, or a graphic control, are skipped. The orders are
    // set before the tree lists are built, and applyTabOrder() runs after them.
    for (const SortEntry &e : sort) {
        auto *w = qobject_cast<QWidget *>(m_mask->FindComponent(e.component));
        if (w && !w->property(kGraphicProperty).toBool())
            m_mask->setTabOrder(w, e.tabOrder);
    }
}

void MaskBuilder::fillTempField()
{
    TfrmMaske *w = m_mask;
    QStringList lines;
    const DataSource *source = w->MainDataSource();
    for (int i = 0; i < source->fieldCount(); ++i) {
        const FieldDef &f = source->field(i);
        // One line per field in the form name/mask\label,required. A required field ARTNR with
        // mask 000 and label Artikel gives "ARTNR/000\Artikel,1"; with no mask the slash and
        // backslash stand side by side.
        lines << f.name + u'/' + f.editMask + u'\\' + source->displayLabel(i) + u',' + (f.required ? u'1' : u'0');
    }
    w->setFieldProperties(lines);
}

} // namespace zk::masks
