// The record grid's behaviour in the mask window: sort and marked rows re-run
// the mask's query, the filter narrows it, layouts and rules live in the
// user's Grid folder.
#include "masks/window/MaskDlg.h"

#include "masks/data/MaskDataSet.h"
#include "masks/gridview/DetailGrid.h"
#include "masks/gridview/DetailGridView.h"
#include "masks/gridview/RecordGrid.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "platform/db/SelectionReader.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTableView>

using zk::masks::gridview::RecordGrid;
using zk::masks::gridview::RecordGridHooks;

namespace {

QString gridFolderOf(const QString &userFolder) { return QDir(userFolder).filePath(QStringLiteral("Grid")); }

} // namespace

// Builds the grid's behaviour once: a second call, or one before the grid widgets exist, returns
// at once. RecordGrid knows nothing of this window and reaches the query, the search state and the
// dialogs through the hooks. The reader is attached first, then the saved layout is loaded, then
// the rules, and rulesChanged() comes last so that the grid shows what was loaded.
void TfrmMaske::buildRecordGridBehaviour()
{
    if (!DBMainTableView || !DBMainGrid || m_gridBehaviour)
        return;
    RecordGridHooks hooks;
    // Looks m_dataSet up on every call instead of capturing the record set, because
    // createDataSet() replaces the data set when the connection changes.
    hooks.records = [this]() -> zk::db::RecordSet * { return m_dataSet ? &m_dataSet->records() : nullptr; };
    hooks.runSort = [this](const QString &line) { return gridSort(line); };
    hooks.runFilter = [this](const QString &condition, const QVariantList &values) { return gridFilter(condition, values); };
    hooks.runMarked = [this](const QString &line) {
        // The keys are this program's own numbers: a typed condition.
        if (!m_dataSet)
            return false;
        // Taken before the open below replaces the query lines. After a successful open it becomes
        // SQLAlt, the condition that switchSearchOn() runs again.
        QString alt;
        if (m_search.SQLActive)
            alt = queryLine(1);
        if (!m_dataSet->open(m_table.Tabelle, line, QString())) {
            zk::ui::error(this, searchFailedText(m_dataSet->records().lastError().text));
            // m_search is written only after a successful open, so it still describes the
            // selection before this attempt and can be used to restore it. Without an active
            // search the table is reopened with no condition.
            m_dataSet->open(m_table.Tabelle, m_search.SQLActive ? m_search.SQLWhere : QString(), m_search.SQLOrder,
                            m_search.SQLOrigin);
            return false;
        }
        m_search.SQLAlt = alt;
        m_search.SQLWhere = line;
        // The marked rows were opened without a sort line, so the remembered order has to be empty
        // as well.
        m_search.SQLOrder.clear();
        m_search.SQLFelder = QStringLiteral("ZKID;");
        m_search.SQLOrigin = zk::db::ConditionOrigin::Typed;
        m_search.SQLActive = true;
        refreshRecordState();
        return true;
    };
    hooks.reload = [this] { dxBarReloadClick(); };
    hooks.openMemo = [this](const QString &field) { openMemo(m_dataSource, field); };
    hooks.openSearch = [this](const QString &field, const QString &text) { searchFromGrid(field, text, false); };
    hooks.saveFileName = [this](const QString &folder, const QString &file) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Browser Anordnung speichern"), QDir(folder).filePath(file),
                                            QStringLiteral("Browserini (*.ini)"));
    };
    hooks.openFileName = [this](const QString &folder, const QString &file) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Browser Anordnung laden"), QDir(folder).filePath(file),
                                            QStringLiteral("Browserini (*.ini)"));
    };
    hooks.showError = [this](const QString &text) { zk::ui::error(this, text); };
    // The hooks are moved away here and must not be used below. m_gridBehaviour has to be set
    // before attachGridReader(), which does nothing without it.
    m_gridBehaviour = new RecordGrid(DBMainTableView, DBMainGrid, BrowserPanel, PopupGitter, std::move(hooks), this);
    attachGridReader();
    const QString folder = gridFolderOf(m_host.settings().userFolder);
    // Set before the test for a table name, so the grid view carries its folder even when no table
    // is named yet.
    DBMainGrid->setProperty("gridFolder", folder);
    if (m_table.Tabelle.isEmpty())
        return;
    m_gridBehaviour->loadLayoutFile(QDir(folder).filePath(m_table.Tabelle + QStringLiteral(".ini")));
    // The rules shared by all users beside the table win over the user's own.
    const QString shared = QDir(m_table.DBPfad).filePath(m_table.Tabelle + QStringLiteral(".rule"));
    const QString own = QDir(folder).filePath(m_table.Tabelle + QStringLiteral(".rule"));
    // Only one rule file is loaded; the two are not merged. Without the test for an empty DBPfad,
    // the shared name would be a relative path and would be looked up in the working directory.
    if (!m_table.DBPfad.isEmpty() && QFileInfo::exists(shared))
        m_gridBehaviour->rules().load(shared);
    else if (QFileInfo::exists(own))
        m_gridBehaviour->rules().load(own);
    m_gridBehaviour->rulesChanged();
}

// Hands out the one reader of the grid, made on first use and owned by the window. Returns null as
// long as there is no data set, so callers must check.
zk::db::SelectionReader *TfrmMaske::selectionReader()
{
    if (!m_dataSet)
        return nullptr;
    // A new connection (a reconnect) gets a reader of its own.
    zk::db::RecordSet &records = m_dataSet->records();
    // After createDataSet() has swapped the data set, the new record set does not carry
    // m_gridReader yet. The old reader, tied to the old connection, is then dropped and a new one
    // is registered with the record set.
    if (!m_gridReader || records.reader() != m_gridReader) {
        delete m_gridReader;
        m_gridReader = new zk::db::SelectionReader(records.connection(), this);
        records.setReader(m_gridReader);
    }
    return m_gridReader;
}

// Runs after the grid behaviour is built and again when createDataSet() replaces a data set. It
// needs both objects and quietly returns if one is missing. The unique connection keeps a repeated
// call from making selectionChanged run twice for one signal.
void TfrmMaske::attachGridReader()
{
    if (!m_gridBehaviour || !m_dataSet)
        return;
    // The grid's reads (windows, counts, groups, sums) run on a thread of
    // their own, so a big table never freezes the window.
    selectionReader();
    // New rows of the mask's query: group rows and footer follow.
    connect(m_dataSet, &zk::masks::DataSource::fieldsChanged, m_gridBehaviour, &RecordGrid::selectionChanged,
            Qt::UniqueConnection);
}

// Applies a new sort line to the open query and passes on the origin of the condition now in
// effect. SQLOrder changes only on success, so after a failure the search state still names the
// former order.
bool TfrmMaske::gridSort(const QString &orderLine)
{
    if (!m_dataSet || !m_dataSet->isOpen())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_dataSet->applyOrder(orderLine, m_search.SQLOrigin);
    // Restored before the error box opens, so that the user does not face the box with a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        zk::ui::error(this, m_dataSet->lastError());
        return false;
    }
    m_search.SQLOrder = orderLine;
    refreshRecordState();
    return true;
}

// Gives Datenbankoeffnen() and runCondition() the grid's sort when their caller names none. The
// table names are compared without regard to case, so "KUNDEN" matches "Kunden"; for another table
// the result is empty, as the sorted columns belong to the grid's table.
QString TfrmMaske::gridOrderLine(const QString &table) const
{
    if (!m_gridBehaviour || !m_dataSet || m_gridBehaviour->sort().isEmpty()
        || table.compare(m_gridBehaviour->tableName(), Qt::CaseInsensitive) != 0)
        return {};
    return m_gridBehaviour->sort().orderLine(m_dataSet->records().connection().dialect());
}

// Narrows the open selection without touching m_search, so the filter never counts as a search.
// Unlike gridSort() it shows no message on failure; the caller only gets false.
bool TfrmMaske::gridFilter(const QString &condition, const QVariantList &values)
{
    if (!m_dataSet || !m_dataSet->isOpen())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_dataSet->applyFilter(condition, values);
    QApplication::restoreOverrideCursor();
    if (!ok)
        return false;
    refreshRecordState();
    return true;
}

bool TfrmMaske::MarkierteSelektierenClick()
{
    return m_gridBehaviour && m_gridBehaviour->markedSelect();
}

void TfrmMaske::AddConditionalRule(const QString &aRuleField, const QString &aExpression, bool aRowArea, const QColor &aColor)
{
    // The rules mask buttons add go again with the next search.
    if (!FRulsList.contains(aExpression))
        FRulsList << aExpression;
    // The expression is already recorded at this point, even if there is no grid to colour. The
    // list holds each expression once, however often a button adds it.
    if (!m_gridBehaviour)
        return;
    m_gridBehaviour->rules().addConditionalRule(aRuleField, aExpression, aRowArea, aColor);
    m_gridBehaviour->rulesChanged();
}

// Removes by expression, and only those that AddConditionalRule() recorded. Loading a rule file
// does not fill FRulsList, so this list does not name the loaded rules.
void TfrmMaske::DeleteAllRules()
{
    if (FRulsList.isEmpty())
        return;
    if (m_gridBehaviour) {
        m_gridBehaviour->rules().removeExpressions(FRulsList);
        m_gridBehaviour->rulesChanged();
    }
    FRulsList.clear();
}

void TfrmMaske::saveGridLayouts()
{
    const QString user = m_host.settings().userFolder;
    // The Grid folder is not created here: if it is missing, no layout or rule is written.
    if (user.isEmpty() || !QDir(gridFolderOf(user)).exists())
        return;
    // The detail grids' columns, one file per detail table.
    for (QTableView *view : findChildren<QTableView *>()) {
        // A detail grid is recognised by this property together with its model type; other table
        // views in the window, the main grid among them if it lacks these, are skipped.
        const QString file = view->property("detailLayoutFile").toString();
        auto *model = qobject_cast<zk::masks::gridview::DetailGridModel *>(view->model());
        if (file.isEmpty() || !model)
            continue;
        QStringList fields;
        // Collected in model order, so that position i in the list is the field of model column i.
        for (int i = 0; i < model->columnCount(); ++i)
            fields << model->fieldAt(i);
        zk::masks::grid::GridLayout layout = zk::masks::gridview::captureColumns(view, fields, view->property("detailTable").toString());
        // Footer, filter row and sums exist only in a DetailGridView; any other view saves just
        // its columns.
        if (auto *detail = qobject_cast<zk::masks::gridview::DetailGridView *>(view)) {
            layout.footer = detail->footerVisible();
            layout.filterRow = detail->filterRowVisible();
            layout.filter = detail->filter();
            // Summaries are looked up by the field name in lower case; a column without an entry
            // is saved with None.
            for (zk::masks::grid::ColumnLayout &c : layout.columns)
                c.summary = detail->summaries().value(c.field.toLower(), zk::masks::grid::Summary::None);
        }
        zk::masks::grid::saveLayout(layout, file);
    }
    if (!m_gridBehaviour || m_table.Tabelle.isEmpty())
        return;
    const QString folder = gridFolderOf(user);
    m_gridBehaviour->saveLayoutFile(QDir(folder).filePath(m_table.Tabelle + QStringLiteral(".ini")));
    // Goes to the user's own folder even if the rules came from the shared file. The shared file
    // is not written here and still wins at the next load.
    m_gridBehaviour->rules().save(QDir(folder).filePath(m_table.Tabelle + QStringLiteral(".rule")));
}
