// The creators of the mask builder for field controls: masked and date
// edits, combo boxes, memos, check boxes and radio groups bound to the mask's
// fields, and the places of lookup-list fields, detail grids and tree lists.
// A section whose field the table lacks creates nothing.
#include "masks/window/MaskBuilder.h"

#include "core/placeholders/Placeholders.h"

#include "platform/fs/FileNames.h"
#include "platform/fs/FileOps.h"
#include "masks/data/DataSource.h"
#include "masks/controls/DbCheckBox.h"
#include "masks/controls/DbComboBox.h"
#include "masks/controls/DbDateEdit.h"
#include "masks/controls/DbMaskEdit.h"
#include "masks/controls/DbRadioGroup.h"
#include "masks/controls/DbRichEdit.h"
#include "masks/controls/LookupListField.h"
#include "masks/data/MaskDataSet.h"
#include "masks/data/RecordSetSource.h"
#include "masks/definition/TableIni.h"
#include "masks/grid/DetailQuery.h"
#include "masks/grid/GridFilter.h"
#include "masks/gridview/DetailGrid.h"
#include "masks/gridview/DetailGridView.h"
#include "masks/gridview/PickListPopup.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "platform/ini/IniFile.h"
#include "masks/controls/MaskAlign.h"
#include "masks/window/MaskDlg.h"
#include "masks/controls/MaskLook.h"
#include "masks/definition/MaskText.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/PathMap.h"
#include "platform/text/Strings.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTreeView>

#include <memory>

namespace zk::masks {

namespace {

// The tree list of DBTreeList_n sections, named automatically after its class.
class MaskTreeList : public QTreeView
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TcxDBTreeList")
public:
    using QTreeView::QTreeView;
};

// The focused row keeps its colours when the grid loses the focus.
void keepSelectionColours(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    w->setPalette(p);
}

// A font of a section whose missing keys (empty name, size 0, clDefault)
// take those of `fallback`.
MaskFont withDefaults(MaskFont font, const MaskFont &fallback)
{
    if (font.name.trimmed().isEmpty())
        font.name = fallback.name;
    if (font.size <= 0)
        font.size = fallback.size;
    if (font.color.isDefault())
        font.color = fallback.color;
    return font;
}

void setHint(QWidget *w, const QString &hint)
{
    w->setProperty("hint", hint);
    w->setToolTip(hint);
}

// Binds the field handlers every editor of a field section reports to.
void bindEntry(DataControl *c, TfrmMaske *mask, bool keyDown, bool dblClick)
{
    c->onEnter = [mask](QWidget *w) { mask->FeldonEnter(w); };
    c->onExit = [mask](QWidget *w) { mask->FeldonExit(w); };
    if (keyDown)
        c->onKeyDown = [mask](QWidget *w, int key, Qt::KeyboardModifiers m) { return mask->FeldKeyDown(w, key, m); };
    if (dblClick)
        c->onDblClick = [mask](QWidget *w) { mask->FeldDblClick(w); };
}

// The path of a detail table's settings file: the database folder and the
// table's name with ".ini" as its extension.
QString settingsPath(const QString &databaseFolder, const QString &database)
{
    return AddPathDelimiter(databaseFolder) + withoutExtension(database) + QStringLiteral(".ini");
}


// The query's reads go through the mask's reader when both use the same
// connection.
void useMaskReader(TfrmMaske *mask, zk::db::Connection *db, zk::masks::grid::DetailQuery &query)
{
    if (mask->nxCachedDataSet() && &mask->nxCachedDataSet()->records().connection() == db)
        query.records().setReader(mask->selectionReader());
}

// The [onPOST] defaults of a detail row being posted: only empty fields
// take them.
void applyPostDefaultsOf(TfrmMaske *mask, const QString &path, zk::db::RecordSet &rs)
{
    const zk::ini::IniFile post(zk::fs::resolveCase(path));
    if (!post.exists())
        return;
    zk::masks::grid::applyPostDefaults(
        post, rs.fieldNames(),
        [&rs](const QString &f) {
            const QVariant v = rs.value(f);
            return !v.isValid() || v.isNull() || v.toString().isEmpty();
        },
        [mask](const QString &f, const QString &raw) {
            QString v = mask->checkIniMacro(raw, f, true);
            if (v.contains(u'<'))
                v = mask->replaceField(v);
            return v;
        },
        [&rs](const QString &f, const QString &v) {
            const int i = rs.fieldIndex(f);
            if (i < 0)
                return;
            if (rs.field(i).type.kind == zk::db::ColumnKind::Boolean)
                rs.setValue(i, TextToBool(v));
            else if (const auto typed = zk::masks::grid::parseFilterText(rs.field(i).type.kind, v))
                rs.setValue(i, *typed);
        });
}

// After a lookup-list row was posted: the mask's fields M named "<M>" in
// [onPOST] take the posted row's field the key names, and the mask's record
// is posted with them.
void copyBackToMask(TfrmMaske *mask, const QString &path, const zk::db::RecordSet &rs)
{
    DataSource *data = mask->MainDataSource();
    const zk::ini::IniFile post(zk::fs::resolveCase(path));
    if (!data || !data->isOpen() || !post.exists())
        return;
    bool changed = false;
    for (const auto &[maskField, detailField] : zk::masks::grid::copyBackFields(post, data->fieldNames())) {
        const int d = rs.fieldIndex(detailField);
        if (d < 0)
            continue;
        if (!data->isEditing() && !data->edit())
            return;
        data->setText(maskField, DataSource::valueToText(fieldTypeOf(rs.field(d).type), rs.value(d)));
        changed = true;
    }
    if (changed && data->isEditing() && !data->post())
        zk::ui::error(mask, data->lastError());
}

// The query of detail table T ("Query_" + T), shared by every detail grid
// and popup lookup-list field that names T; made and opened on the mask
// record's value the first time, then following the mask's record. Null
// when it cannot be opened (the message is shown) or there is no database.
// `maker` and `editable` count only when the query is made now. A detail
// grid's query that fails tells the engine's message; a lookup-list field
// tells its own (the caller's).
zk::masks::grid::DetailQuery *detailQueryOf(TfrmMaske *mask, zk::db::Connection *db, const QString &table,
                                            const zk::ini::IniFile &ini, const QString &path, QWidget *messageParent,
                                            zk::masks::grid::DetailQuery::Maker maker, bool editable)
{
    if (auto *query = qobject_cast<zk::masks::grid::DetailQuery *>(mask->FindComponent(QStringLiteral("Query_") + table)))
        return query;
    if (!db)
        return nullptr;
    const QString maskIndex = mask->tableSettings() ? TableSettings(*mask->tableSettings()).index() : QString();
    const zk::masks::grid::DetailDb settings = zk::masks::grid::readDetailDb(ini, path, maskIndex);
    if (!settings.errors.isEmpty())
        zk::ui::warning(messageParent, settings.errors.join(u'\n'));
    auto *query = new zk::masks::grid::DetailQuery(*db, table, settings, mask, maker);
    query->setEditable(editable);
    mask->registerComponent(query, QStringLiteral("Query_") + table);
    mask->addReportDataSource(QStringLiteral("DB_") + table);
    query->beforePost = [mask, path](zk::db::RecordSet &rs) { applyPostDefaultsOf(mask, path, rs); };
    // The detail rows are read beside the window, as the record grid's are.
    useMaskReader(mask, db, *query);
    DataSource *master = mask->MainDataSource();
    const QString masterField = settings.masterIndex;
    if (!query->open(master && master->hasField(masterField) ? master->value(masterField) : QVariant())) {
        if (maker == zk::masks::grid::DetailQuery::Maker::Grid)
            zk::ui::error(messageParent, query->lastError());
        return nullptr;
    }
    // The rows follow the mask's record.
    if (master) {
        const auto follow = [query, master, masterField] {
            if (!master->isEditing())
                query->follow(master->hasField(masterField) ? master->value(masterField) : QVariant());
        };
        QObject::connect(master, &DataSource::dataChanged, query, [follow, masterField](const QString &field) {
            if (field.isEmpty() || field.compare(masterField, Qt::CaseInsensitive) == 0)
                follow();
        });
        // A search or reopen brings other rows.
        QObject::connect(master, &DataSource::fieldsChanged, query, follow);
    }
    return query;
}

// The related-record query of T ("RepositoryQuery_" + T): the record of T
// whose [DB] Index equals the mask record's field of that name. Without an
// Index the user is told once and the query stays unopened.
zk::masks::grid::DetailQuery *repositoryQueryOf(TfrmMaske *mask, zk::db::Connection *db, const QString &table,
                                                const QString &databaseFolder, QWidget *messageParent)
{
    const QString name = QStringLiteral("RepositoryQuery_") + table;
    if (auto *query = qobject_cast<zk::masks::grid::DetailQuery *>(mask->FindComponent(name)))
        return query;
    if (!db)
        return nullptr;
    const QString path = settingsPath(databaseFolder, table);
    const zk::ini::IniFile ini(zk::fs::resolveCase(path));
    zk::masks::grid::DetailDb settings = zk::masks::grid::readDetailDb(ini, path, QString());
    settings.masterIndex = settings.index;
    auto *query = new zk::masks::grid::DetailQuery(*db, table, settings, mask);
    mask->registerComponent(query, name);
    if (settings.index.isEmpty()) {
        zk::ui::error(messageParent, QStringLiteral("Index für Tabelle \"") + table + QStringLiteral("\" nicht definiert!") + u'\n'
                                         + QStringLiteral("Bitte ") + path + QStringLiteral(" in der Sektion [DB] überprüfen."));
        return query;
    }
    // The related record is read beside the window, as the detail rows are.
    useMaskReader(mask, db, *query);
    DataSource *master = mask->MainDataSource();
    const QString field = settings.index;
    const auto value = [master, field] { return master && master->hasField(field) ? master->value(field) : QVariant(); };
    if (!query->open(value()))
        return query;
    if (master) {
        QObject::connect(master, &DataSource::dataChanged, query, [query, value](const QString &changed) {
            if (changed.isEmpty())
                query->follow(value());
        });
        QObject::connect(master, &DataSource::fieldsChanged, query, [query, value] { query->follow(value()); });
    }
    return query;
}

// A font of a lookup-list field's drop-down; a colour the settings file
// leaves out is `defaultColor`.
MaskFont lookupFont(const zk::masks::grid::DetailFont &f, const MaskColor &defaultColor)
{
    MaskFont font;
    font.name = f.name;
    font.size = f.size;
    font.color = f.color.isEmpty() ? defaultColor : MaskColor::parseOr(f.color, defaultColor.toString());
    font.style = zk::ini::parseFontStyle(f.style);
    return font;
}

// The rows' and the header's fonts of a drop-down's view; `greyOddRows`
// paints every second row light grey.
void applyDropDownLook(QAbstractItemView *view, QHeaderView *header, const MaskFont &rows, const MaskFont &head, bool greyOddRows)
{
    applyFont(view, rows);
    if (header)
        applyFont(header, head);
    if (greyOddRows) {
        view->setAlternatingRowColors(true);
        QPalette p = view->palette();
        p.setColor(QPalette::AlternateBase, QColor(0xF2, 0xF2, 0xF2));
        view->setPalette(p);
    }
}

// The column the query's sort line names shows the sort mark; none without
// a sort line.
void markSortColumn(QTableView *grid, const zk::masks::grid::DetailQuery &query)
{
    int column = -1;
    for (const QString &line : query.sqlLines()) {
        if (line.startsWith(QLatin1String("ORDER BY ")))
            column = query.records().fieldIndex(line.mid(9).trimmed());
    }
    grid->horizontalHeader()->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        grid->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
}

} // namespace

template<class C, class Section>
C *MaskBuilder::newFieldControl(const Section &s, const QString &prefix)
{
    if (!m_mask->MainDataSource()->hasField(s.field))
        return nullptr;
    QWidget *control = new C;
    place(control, s.parent, s.geometry);
    if (!name(control, prefix + QString::number(s.number)))
        return nullptr;
    return static_cast<C *>(control);
}

// What a text field and a date field of a "Field_" section share: binding,
// look, required flag and entry handling. `typeSpecific` runs between the
// control's own settings and its entry handling.
template<class Edit, class Extra>
void MaskBuilder::setUpFieldSection(Edit *edit, const FieldSection &s, Extra typeSpecific)
{
    DataSource *source = m_mask->MainDataSource();
    source->setDisplayLabel(s.field, s.desc);
    edit->setDataBinding(source, s.field);
    setHint(edit, s.field);
    edit->tag = s.typ;
    applyEditorBackground(edit, s.color.toQColor());
    edit->setControlReadOnly(s.readOnly);
    applyFont(edit, s.font);
    source->setRequired(s.field, s.pflicht != 0);
    edit->helpContext = s.pflicht;
    typeSpecific(edit);
    source->setEditMask(s.field, s.maskEdit);
    bindEntry(edit, m_mask, true, true);
    finish(edit);
    if (s.tabOrder)
        m_mask->setTabOrder(edit, *s.tabOrder);
}

void MaskBuilder::CreateMaskField(const FieldSection &s)
{
    if (auto *edit = newFieldControl<DbMaskEdit>(s, QStringLiteral("Feld"))) {
        setUpFieldSection(edit, s, [&s](DbMaskEdit *e) {
            e->setEditMask(s.maskEdit);
            e->setCharCase(s.charCase);
        });
    }
}

void MaskBuilder::CreateMaskDateField(const FieldSection &s)
{
    if (auto *edit = newFieldControl<DbDateEdit>(s, QStringLiteral("Feld")))
        setUpFieldSection(edit, s, [](DbDateEdit *) {});
}

QStringList MaskBuilder::pullDownEntries(const CFieldSection &s) const
{
    if (!s.pullDown)
        return {};
    if (m_file.hasSection(*s.pullDown))
        return m_file.sectionLines(*s.pullDown);
    QString path = zk::fs::pathMap().toLocal(*s.pullDown);
    if (!path.contains(u'/'))
        path = AddPathDelimiter(m_settings.maskFolder) + path;
    path = zk::fs::resolveCase(path);
    if (FileAccessCode(path) != 0)
        return {};
    return zk::text::readTextLines(path).value_or(QStringList());
}

void MaskBuilder::CreateMaskComboField(const CFieldSection &s)
{
    auto *combo = newFieldControl<DbComboBox>(s, QStringLiteral("CFeld"));
    if (!combo)
        return;
    DataSource *source = m_mask->MainDataSource();
    source->setDisplayLabel(s.field, s.desc);
    setHint(combo, s.field);
    combo->tag = s.typ;
    applyEditorBackground(combo, s.color.toQColor());
    applyFont(combo, s.font);
    source->setRequired(s.field, s.pflicht != 0);
    combo->helpContext = s.pflicht;
    combo->setFixedList(s.readOnly);
    combo->addItems(pullDownEntries(s));
    combo->setDataBinding(source, s.field);
    // The combo box keeps its own height.
    combo->resize(s.geometry.width, combo->sizeHint().height());
    bindEntry(combo, m_mask, true, false);
    finish(combo);
    if (s.tabOrder)
        m_mask->setTabOrder(combo, *s.tabOrder);
}

void MaskBuilder::CreateMaskLookupField(const LFieldSection &s)
{
    const QString table = withoutExtension(s.database);
    if (!m_host.tableExists(table))
        return;
    QWidget *control = new LookupListField(s.pickList);
    place(control, s.parent, s.geometry);
    if (!name(control, QStringLiteral("LFeld") + QString::number(s.number)))
        return;
    auto *field = static_cast<LookupListField *>(control);
    field->helpKeyword = s.desc;
    const QString path = settingsPath(m_settings.databaseFolder, s.database);
    setHint(field, path);
    field->tag = s.typ;
    applyEditorBackground(field, s.color.toQColor());
    field->setControlReadOnly(s.readOnly);
    applyFont(field, s.font);
    bindEntry(field, m_mask, false, false);
    finish(field);
    if (s.tabOrder)
        m_mask->setTabOrder(field, *s.tabOrder);
    if (!m_host.database())
        return;
    const zk::ini::IniFile ini(zk::fs::resolveCase(path));
    field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (s.pickList)
        buildPickList(field, s, table, path, ini);
    else
        buildLookupPopup(field, s, table, path, ini);
}

void MaskBuilder::lookupQueryFailed(const QWidget *field, const QString &boundField, const QString &table, const QString &path)
{
    zk::ui::error(m_host.messageParent(), QStringLiteral("Fehler beim erzeugen von der Komponent \"") + field->objectName()
                                              + QStringLiteral("\"\n\nDatenfeld: ") + boundField + QStringLiteral("\nTabelle: ")
                                              + table + QStringLiteral("\nKonfigurationsdatei: ") + path);
}

void MaskBuilder::buildPickList(LookupListField *field, const LFieldSection &s, const QString &table, const QString &path,
                                const zk::ini::IniFile &ini)
{
    zk::db::Connection *db = m_host.database();
    TfrmMaske *mask = m_mask;
    DataSource *source = m_mask->MainDataSource();
    field->setDataBinding(source && source->hasField(s.field) ? source : nullptr, s.field);
    const QString section = ini.sectionExists(QStringLiteral("DB_") + s.field) ? QStringLiteral("DB_") + s.field : QStringLiteral("DB");
    zk::masks::grid::DetailDb settings = zk::masks::grid::readDetailDb(ini, path, QString(), section, true);
    // The pick list holds all rows of the lookup table; sorted only when read-only.
    settings.index.clear();
    if (!s.readOnly)
        settings.sorted.clear();
    // The first field over the table makes its related-record query.
    if (!m_mask->FindComponent(QStringLiteral("DataSource_") + table))
        repositoryQueryOf(m_mask, db, table, m_settings.databaseFolder, m_host.messageParent());
    // A query another lookup-list field made keeps its text, its condition
    // and whether its rows may be edited.
    auto *query = qobject_cast<zk::masks::grid::DetailQuery *>(m_mask->FindComponent(QStringLiteral("Query_") + table));
    if (!query) {
        query = new zk::masks::grid::DetailQuery(*db, table, settings, m_mask, zk::masks::grid::DetailQuery::Maker::PickList);
        m_mask->registerComponent(query, QStringLiteral("Query_") + table);
        // A lookup table may be big, and the find panel reads it by a
        // condition no index serves: its reads run beside the window.
        useMaskReader(m_mask, db, *query);
        if (!query->open(QVariant())) {
            lookupQueryFailed(field, s.field, table, path);
            return;
        }
    }
    if (!m_mask->FindComponent(QStringLiteral("DataSource_") + table))
        m_mask->registerComponent(new RecordSetSource(&query->records(), query), QStringLiteral("DataSource_") + table);
    // Rows are edited in the drop-down only where the query allows it and
    // the table's settings do not forbid it.
    const bool readOnly = !query->isEditable() || settings.readOnly;
    auto *model = new zk::masks::gridview::DetailGridModel(query, readOnly, field);
    model->setNotEdit(settings.notEdit);
    model->showError = [mask](const QString &text) { zk::ui::error(mask, text); };
    field->setModel(model);
    zk::db::RecordSet &rows = query->records();
    const int keyColumn = qMax(0, rows.fieldIndex(settings.keyField));
    field->setModelColumn(keyColumn);
    // The combo box took the list's first row; the field shows the record's value.
    field->refresh();
    // The drop-down: a grid of the lookup table's rows, with the find
    // panel when [DB] FindPanel says so.
    auto *popup = new zk::masks::gridview::PickListPopup(model, field);
    popup->setFindPanel(settings.findPanel);
    if (!readOnly)
        popup->view()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The user's arrangement of the table's drop-down grids.
    if (!m_settings.userFolder.isEmpty()) {
        const QString layoutFile = QDir(m_settings.userFolder).filePath(QStringLiteral("Grid/DB_") + table + QStringLiteral(".ini"));
        popup->arrangeColumns(zk::masks::grid::loadLayout(layoutFile, table), rows.fieldNames());
        // Stored again into the same file when the mask closes.
        popup->view()->setProperty("detailLayoutFile", layoutFile);
        popup->view()->setProperty("detailTable", table);
    }
    for (const QString &hidden : settings.notShow) {
        const int i = rows.fieldIndex(hidden);
        if (i >= 0)
            popup->hideField(i);
    }
    popup->setGroupFields(settings.groupFields);
    // Its look: the fonts of the table's settings, light grey odd rows
    // unless a skin decides.
    const MaskFont rowFont = lookupFont(settings.rowFont, m_gridFonts.headerFont.color);
    const MaskFont headerFont = lookupFont(settings.headerFont, m_gridFonts.headerFont.color);
    applyDropDownLook(popup->view(), popup->view()->horizontalHeader(), rowFont, headerFont, !m_settings.skinChosen);
    if (QTreeView *groups = popup->groupView())
        applyDropDownLook(groups, groups->header(), rowFont, headerFont, !m_settings.skinChosen);
    applyFont(popup->findPanel(), rowFont);
    popup->filterLabel()->setFont(QFont(QStringLiteral("Arial"), 10));
    const QString pickField = settings.pickField.isEmpty() ? settings.keyField : settings.pickField;
    const QSize rowsSize(settings.defWidth, settings.defHeight);
    // It opens on the row of the field's value, a filter the user can clear.
    field->openPopup = [mask, field, popup, pickField, rowsSize] {
        DataSource *data = mask->MainDataSource();
        const QString value = data && data->hasField(pickField) ? data->text(pickField) : QString();
        popup->open(field, pickField, value, rowsSize);
    };
    popup->chosen = [field](int row) { emit field->activated(row); };
    // The combo box takes its first row when the list is filtered; the
    // field goes on showing the record's value.
    QObject::connect(model, &QAbstractItemModel::modelReset, field, [field] { field->refresh(); });
    const QList<QPair<QString, QString>> copies = ini.readSectionValues(QStringLiteral("PickList"));
    // A choice writes the row's PickField into the mask's field; while the
    // record is being edited, [PickList] copies further fields of the row.
    QObject::connect(field, &QComboBox::activated, mask, [mask, field, query, pickField, copies](int row) {
        zk::db::RecordSet &rs = query->records();
        const int pick = rs.fieldIndex(pickField);
        if (pick < 0 || !field->pick(DataSource::valueToText(fieldTypeOf(rs.field(pick).type), rs.rowValue(row, pick))))
            return;
        DataSource *data = mask->MainDataSource();
        if (!data || !data->isEditing())
            return;
        for (const auto &[maskField, lookupField] : copies) {
            const int l = rs.fieldIndex(lookupField.trimmed());
            if (!data->hasField(maskField) || l < 0)
                continue;
            data->setText(maskField, DataSource::valueToText(fieldTypeOf(rs.field(l).type), rs.rowValue(row, l)));
        }
    });
}

void MaskBuilder::buildLookupPopup(LookupListField *field, const LFieldSection &s, const QString &table, const QString &path,
                                   const zk::ini::IniFile &ini)
{
    TfrmMaske *mask = m_mask;
    // The popup kind shows a field of the detail row the mask's record owns.
    auto *query = detailQueryOf(m_mask, m_host.database(), table, ini, path, m_host.messageParent(),
                                zk::masks::grid::DetailQuery::Maker::LookUp, true);
    if (!query) {
        lookupQueryFailed(field, s.field, table, path);
        return;
    }
    auto *rowsSource = qobject_cast<RecordSetSource *>(m_mask->FindComponent(QStringLiteral("DataSource_") + table));
    if (!rowsSource) {
        rowsSource = new RecordSetSource(&query->records(), query);
        m_mask->registerComponent(rowsSource, QStringLiteral("DataSource_") + table);
    }
    field->setDataBinding(rowsSource->hasField(s.field) ? rowsSource : nullptr, s.field);
    field->setCharCase(s.charCase);
    query->afterPost = [mask, path](zk::db::RecordSet &rs) { copyBackToMask(mask, path, rs); };
    const zk::masks::grid::DetailDb &detailDb = query->settings();
    const QStringList fields = query->records().fieldNames();
    // The arrangement of grids over the table, stored when the drop-down closes.
    const QString layoutFile = m_settings.userFolder.isEmpty()
        ? QString()
        : QDir(m_settings.userFolder).filePath(QStringLiteral("Grid/DB_") + table + QStringLiteral(".ini"));
    // One drop-down grid per table, shared by every popup field over it;
    // each opening says which field it serves.
    auto *grid = qobject_cast<zk::masks::gridview::DetailGridView *>(m_mask->FindComponent(QStringLiteral("DBGrid_") + table));
    zk::masks::gridview::PickListPopup *popup = grid ? qobject_cast<zk::masks::gridview::PickListPopup *>(grid->parentWidget()) : nullptr;
    if (!grid || !popup) {
        grid = new zk::masks::gridview::DetailGridView;
        auto *model = new zk::masks::gridview::DetailGridModel(query, false, grid);
        grid->setDetailModel(model);
        model->setNotEdit(detailDb.notEdit);
        model->showError = [mask](const QString &text) { zk::ui::error(mask, text); };
        grid->confirm = [grid](const QString &question) { return zk::ui::question(grid, question) == zk::ui::Button::Yes; };
        popup = new zk::masks::gridview::PickListPopup(model, m_mask, grid);
        popup->setChooseOnClick(false);
        popup->setFiltering(false);
        // A table whose name cannot be part of a component name keeps its
        // grid to this field.
        m_mask->registerComponent(grid, QStringLiteral("DBGrid_") + table);
        grid->horizontalHeader()->setSectionsMovable(true);
        // Vertical grid lines only; the cells draw them.
        grid->setShowGrid(false);
        if (!m_settings.skinChosen) {
            applyDropDownLook(grid, grid->horizontalHeader(), lookupFont(detailDb.rowFont, m_gridFonts.headerFont.color),
                              lookupFont(detailDb.headerFont, m_gridFonts.headerFont.color), true);
        }
        if (!layoutFile.isEmpty())
            zk::masks::gridview::applyColumns(grid, zk::masks::grid::loadLayout(layoutFile, table), fields);
        for (const QString &f : detailDb.notShow) {
            const int i = query->records().fieldIndex(f);
            if (i >= 0)
                grid->setColumnHidden(i, true);
        }
        // A double click on a memo cell opens the memo window for that row.
        popup->cellDoubleClicked = [mask, model](const QModelIndex &i) {
            const zk::masks::FieldType type = model->fieldTypeAt(i.column());
            if (!i.isValid() || model->isNewItemRow(i.row()) || !(model->flags(i) & Qt::ItemIsEditable)
                || (type != zk::masks::FieldType::Memo && type != zk::masks::FieldType::FormattedMemo))
                return false;
            mask->editDetailMemo(model, i);
            return true;
        };
        // Columns are not sorted from the header.
        grid->horizontalHeader()->setSectionsClickable(false);
        markSortColumn(grid, *query);
    }
    zk::masks::gridview::DetailGridModel *model = grid->detailModel();
    field->setModel(model);
    field->setModelColumn(qMax(0, query->records().fieldIndex(s.field)));
    field->refresh();
    QObject::connect(model, &QAbstractItemModel::modelReset, field, [field] { field->refresh(); });
    const QSize rowsSize(detailDb.defWidth, detailDb.defHeight);
    const bool readOnly = s.readOnly;
    // The sort line this field took out of the query while its drop-down is open.
    auto taken = std::make_shared<QString>();
    field->openPopup = [=] {
        // The rows are edited in the drop-down; a sort line after the
        // condition is taken out meanwhile, so a row being edited does not
        // move away.
        query->setEditable(true);
        if (query->sqlLines().size() >= 4)
            *taken = query->takeLine(3);
        else
            query->reopen();
        markSortColumn(grid, *query);
        model->setReadOnly(readOnly);
        grid->setNavigatorVisible(!readOnly);
        grid->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                       : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        // A double click or Enter makes a row the field's.
        popup->chosen = [rowsSource, field, model](int row) {
            rowsSource->setCurrentRow(model->recordRow(row));
            field->refresh();
        };
        popup->closed = [=] {
            if (!layoutFile.isEmpty()) {
                QDir().mkpath(QFileInfo(layoutFile).absolutePath());
                (void)zk::masks::grid::saveLayout(zk::masks::gridview::captureColumns(grid, fields, table), layoutFile);
            }
            if (!taken->isEmpty()) {
                query->appendLine(*taken);
                taken->clear();
                markSortColumn(grid, *query);
            }
            field->refresh();
        };
        popup->open(field, QString(), QString(), rowsSize);
    };
}

void MaskBuilder::CreateMaskMemo(const MemoSection &s)
{
    auto *memo = newFieldControl<DbRichEdit>(s, QStringLiteral("Memo"));
    if (!memo)
        return;
    DataSource *source = m_mask->MainDataSource();
    source->setDisplayLabel(s.field, s.desc);
    memo->setDataBinding(source, s.field);
    applyEditorBackground(memo, s.color.toQColor());
    applyFont(memo, s.font);
    source->setRequired(s.field, s.pflicht != 0);
    memo->helpContext = s.pflicht;
    memo->setScrollBars(s.scrollBars);
    TfrmMaske *mask = m_mask;
    memo->onClick = [mask](QWidget *w) { mask->DBMemoClick(w); };
    memo->onDblClick = [mask](QWidget *w) { mask->DBDblMemoClick(w); };
    memo->onKeyUp = [mask](QWidget *w, int key, Qt::KeyboardModifiers m) { mask->DBMemoKeyUp(w, key, m); };
    bindEntry(memo, m_mask, false, false);
    finish(memo);
    if (s.tabOrder)
        m_mask->setTabOrder(memo, *s.tabOrder);
}

void MaskBuilder::CreateMaskDBBrowser(const DBBrowserSection &s)
{
    const QString table = withoutExtension(s.database);
    QWidget *created = new zk::masks::gridview::DetailGridView;
    place(created, s.parent, s.geometry);
    // The grid's name holds the table's name; a table name that cannot be
    // part of a component name leaves the grid unnamed.
    const QString gridName = QStringLiteral("DBGrid_") + table + QString::number(s.number);
    if (isValidComponentName(gridName) && !name(created, gridName))
        return;
    auto *control = static_cast<zk::masks::gridview::DetailGridView *>(created);
    const QString path = settingsPath(m_settings.databaseFolder, s.database);
    setHint(control, path);
    // No immediate editor: a click on the focused cell, F2 or Enter opens
    // it; typing searches the column; a double click searches the mask's
    // table (below).
    control->setEditTriggers(s.readOnly ? QAbstractItemView::NoEditTriggers
                                        : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    control->setSelectionBehavior(QAbstractItemView::SelectRows);
    control->setSelectionMode(QAbstractItemView::SingleSelection);
    control->setAlternatingRowColors(true);
    control->verticalHeader()->setDefaultSectionSize(18);
    control->verticalHeader()->setFixedWidth(18);
    control->setHorizontalScrollBarPolicy(s.scrollBars & 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    control->setVerticalScrollBarPolicy(s.scrollBars & 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Vertical grid lines only; the cells draw them.
    control->setShowGrid(false);
    // The header keeps its font whatever row is selected.
    control->horizontalHeader()->setHighlightSections(false);
    keepSelectionColours(control);
    finish(control);
    if (!m_host.database() || !m_host.tableExists(table))
        return;
    // One query per detail table, shared by every section that names it.
    const zk::ini::IniFile ini(zk::fs::resolveCase(path));
    auto *query = detailQueryOf(m_mask, m_host.database(), table, ini, path, m_host.messageParent(),
                                zk::masks::grid::DetailQuery::Maker::Grid, !s.readOnly);
    if (!query)
        return;
    const zk::masks::grid::DetailDb &db = query->settings();
    // The look, unless a skin decides it: the rows' font from the section,
    // else the table's settings file, else the mask's; odd rows light grey.
    if (!m_settings.skinChosen) {
        MaskFont rowFont = s.rowFont;
        if (rowFont.name.trimmed().isEmpty())
            rowFont.name = db.fontName;
        if (rowFont.size <= 0)
            rowFont.size = db.fontSize;
        applyFont(control, withDefaults(rowFont, m_gridFonts.rowFont));
        control->horizontalHeader()->setFont(toQFont(withDefaults(s.headerFont, m_gridFonts.headerFont)));
        QPalette p = control->palette();
        p.setColor(QPalette::AlternateBase, QColor(0xF2, 0xF2, 0xF2));
        control->setPalette(p);
    }
    const bool editable = !(s.readOnly || db.readOnly);
    auto *model = new zk::masks::gridview::DetailGridModel(query, !editable, control);
    QHash<QString, QString> titles;
    QHash<QString, int> types;
    const zk::db::RecordSet &rows = query->records();
    for (int i = 0; i < rows.fieldCount(); ++i) {
        const zk::masks::grid::DetailColumn c =
            zk::masks::grid::readDetailColumn(ini, rows.field(i).name, QString(), m_settings.databaseFolder);
        if (!c.title.isEmpty())
            titles.insert(rows.field(i).name.toLower(), c.title);
        types.insert(rows.field(i).name.toLower(), c.kind);
        // A combo-box column offers its items ("Wert<F>").
        if (c.kind == 16 && editable)
            control->setComboItems(i, c.items);
    }
    model->setTitles(titles);
    model->setEditorTypes(types);
    model->setNotEdit(db.notEdit);
    // NotEdit columns in the look of a disabled editor.
    model->setNotEditStyle(control->palette().color(QPalette::Disabled, QPalette::Button),
                           control->palette().color(QPalette::Disabled, QPalette::Text));
    TfrmMaske *mask = m_mask;
    model->showError = [mask](const QString &text) { zk::ui::error(mask, text); };
    model->setNewItemRow(db.newItemRow);
    control->setDetailModel(model);
    // The sorted field's column shows the sort mark (only when the query
    // sorts by it); the grid itself does not sort on a header click.
    if (query->sqlLines().contains(QStringLiteral("ORDER BY ") + db.sorted)) {
        if (const int sorted = rows.fieldIndex(db.sorted); sorted >= 0) {
            control->horizontalHeader()->setSortIndicatorShown(true);
            control->horizontalHeader()->setSortIndicator(sorted, Qt::AscendingOrder);
            control->horizontalHeader()->setSectionsClickable(false);
        }
    }
    for (const QString &f : db.notShow) {
        const int i = rows.fieldIndex(f);
        if (i >= 0)
            control->setColumnHidden(i, true);
    }
    control->resizeColumnsToContents();
    // The user's arrangement of grids over this table, kept at close.
    if (!m_settings.userFolder.isEmpty()) {
        const QString layoutFile = QDir(m_settings.userFolder).filePath(QStringLiteral("Grid/DB_") + table + QStringLiteral(".ini"));
        control->setProperty("detailLayoutFile", layoutFile);
        control->setProperty("detailTable", table);
        const zk::masks::grid::GridLayout layout = zk::masks::grid::loadLayout(layoutFile, table);
        zk::masks::gridview::applyColumns(control, layout, rows.fieldNames());
        // The window's style may give the grid its font only when it shows:
        // the widths are fitted again then, the user's own arrangement kept.
        const QStringList fields = rows.fieldNames();
        control->onFirstShow = [control, layout, fields] {
            control->resizeColumnsToContents();
            zk::masks::gridview::applyColumns(control, layout, fields);
        };
        QHash<QString, zk::masks::grid::Summary> summaries;
        for (const zk::masks::grid::ColumnLayout &c : layout.columns) {
            if (c.summary != zk::masks::grid::Summary::None)
                summaries.insert(c.field.toLower(), c.summary);
        }
        control->setSummaries(summaries);
        // The filter the user left on the grid, on the fields it still has.
        QList<zk::masks::grid::FilterItem> filter;
        for (const zk::masks::grid::FilterItem &f : layout.filter) {
            if (rows.hasField(f.field))
                filter << f;
        }
        if (!filter.isEmpty())
            control->setFilter(filter);
        control->setFilterRowVisible(layout.filterRow);
    }
    control->setFooterVisible(db.footer);
    // A double click opens the memo window on a memo cell, else searches the
    // mask's table for the cell's value at once.
    QObject::connect(control, &QAbstractItemView::doubleClicked, mask, [mask, model](const QModelIndex &i) {
        const QString text = i.data().toString();
        if (text.isEmpty() || !mask->MainDataSource() || !mask->MainDataSource()->isOpen())
            return;
        const zk::masks::FieldType type = model->fieldTypeAt(i.column());
        if (type == zk::masks::FieldType::Memo || type == zk::masks::FieldType::FormattedMemo) {
            if (model->flags(i) & Qt::ItemIsEditable)
                mask->editDetailMemo(model, i);
            return;
        }
        mask->searchFromGrid(model->fieldAt(i.column()), text, true);
    });
    if (editable) {
        control->confirm = [control](const QString &question) {
            return zk::ui::question(control, question) == zk::ui::Button::Yes;
        };
        control->setNavigatorVisible(true);
    }
}

void MaskBuilder::CreateMaskCheckBox(const CheckBoxSection &s)
{
    auto *box = newFieldControl<DbCheckBox>(s, QStringLiteral("CheckBox"));
    if (!box)
        return;
    DataSource *source = m_mask->MainDataSource();
    box->setText(s.caption);
    source->setDisplayLabel(s.field, s.desc);
    applyFont(box, s.font);
    box->setChecked(s.checked);
    box->setCaptionAlignment(s.alignment);
    box->setDataBinding(source, s.field);
    TfrmMaske *mask = m_mask;
    box->onClick = [mask](QWidget *w) { mask->CheckBoxClick(w); };
    finish(box);
}

void MaskBuilder::CreateMaskRadioGroup(const RadioGroupSection &s)
{
    auto *group = newFieldControl<DbRadioGroup>(s, QStringLiteral("DBRadioGroup_"));
    if (!group)
        return;
    DataSource *source = m_mask->MainDataSource();
    group->setTitle(s.caption);
    group->helpKeyword = s.desc;
    applyFont(group, s.font);
    group->setColumns(s.columns);
    group->setItems(splitRadioItems(s.items));
    source->setRequired(s.field, s.pflicht);
    group->setDataBinding(source, s.field);
    finish(group);
}

bool MaskBuilder::CreateMaskTreeList(const DBTreeListSection &s)
{
    if (s.dbIndex.isEmpty()) {
        zk::ui::error(m_host.messageParent(), QStringLiteral("Kein Indexfeld definiert für:") + s.name);
        return false;
    }
    auto *tree = new MaskTreeList;
    place(tree, s.parent, s.geometry);
    if (!AutoName(tree)) {
        delete tree;
        return true;
    }
    if (QWidget *grid = m_mask->recordGridWidget())
        grid->setProperty("hint", tree->objectName());
    setHint(tree, s.index);
    tree->setProperty("treeListName", s.name);
    tree->setProperty("detailTable", s.db);
    tree->setIndentation(14);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The mask's styles for rows, headers and the selection, unless a skin
    // decides the look.
    if (!m_settings.skinChosen) {
        applyFont(tree, m_gridFonts.rowFont);
        tree->header()->setFont(toQFont(m_gridFonts.headerFont));
        keepSelectionColours(tree);
        if (m_mask->evenRowColor().isValid()) {
            tree->setAlternatingRowColors(true);
            QPalette p = tree->palette();
            p.setColor(QPalette::AlternateBase, m_mask->evenRowColor());
            tree->setPalette(p);
        }
    }
    finish(tree);
    setAlign(tree, s.align);
    zk::db::Connection *db = m_host.database();
    if (!db)
        return true;
    QStringList fields;
    FillString(s.felder, fields);
    fields.removeAll(QString());
    auto *model = new zk::masks::gridview::TreeListModel(*db, s.db, s.dbIndex, fields, tree);
    // The structure of each record is read beside the window.
    if (m_mask->nxCachedDataSet() && &m_mask->nxCachedDataSet()->records().connection() == db)
        model->setReader(m_mask->selectionReader());
    m_mask->registerComponent(model, QStringLiteral("Query_") + s.name);
    tree->setModel(model);
    DataSource *master = m_mask->MainDataSource();
    const QString dbIndex = s.dbIndex;
    const QString index = s.index;
    TfrmMaske *mask = m_mask;
    const auto follow = [tree, model, master, dbIndex, mask] {
        const QVariant value = master && master->hasField(dbIndex) ? master->value(dbIndex) : QVariant();
        if (!model->load(value)) {
            zk::ui::error(mask, model->lastError());
            return;
        }
        tree->expandAll();
        // The node of the record shown, when the tree holds it.
        const QModelIndex i = model->indexOfValue(dbIndex, master ? master->text(dbIndex) : QString());
        if (i.isValid())
            tree->setCurrentIndex(i);
    };
    follow();
    // The tree's columns as the user left them; written on every change of a
    // width, unless a skin decides the look.
    if (!m_settings.userFolder.isEmpty()) {
        const QString cached = QStringLiteral("Cached_") + s.name;
        zk::masks::gridview::keepTreeLayout(
            tree, model->fields(), QDir(m_settings.userFolder).filePath(QStringLiteral("Grid/TreeDB_") + cached + QStringLiteral(".ini")),
            cached, !m_settings.skinChosen);
    }
    if (master) {
        QObject::connect(master, &DataSource::dataChanged, tree, [follow, master](const QString &field) {
            if (field.isEmpty() && !master->isEditing())
                follow();
        });
        QObject::connect(master, &DataSource::fieldsChanged, tree, follow);
    }
    if (s.dragDrop) {
        tree->setDragEnabled(true);
        tree->setAcceptDrops(true);
        tree->setDropIndicatorShown(true);
        tree->setDragDropMode(QAbstractItemView::DragDrop);
        tree->setDefaultDropAction(Qt::MoveAction);
        QObject::connect(model, &zk::masks::gridview::TreeListModel::moved, tree, [tree, model](qint64 key) {
            tree->expandAll();
            tree->setCurrentIndex(model->indexOfKey(key));
        });
        QObject::connect(model, &zk::masks::gridview::TreeListModel::moveRefused, tree,
                [tree](const QString &text) { zk::ui::warning(tree, text); });
    }
    // A double click finds the node's record in the mask: by its key, else by
    // the field the section's Index names.
    QObject::connect(tree, &QAbstractItemView::doubleClicked, tree, [mask, model, index](const QModelIndex &i) {
        zk::masks::MaskDataSet *data = mask->nxCachedDataSet();
        const std::optional<qint64> key = model->keyOf(i);
        if (!data || !key)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!data->locate(*key) && !index.isEmpty()) {
            const QVariant value = model->valueOf(i, index);
            zk::db::RecordSet &rs = data->records();
            if (rs.hasField(index) && value.isValid()) {
                const auto found = rs.summarize(rs.connection().dialect().quoteName(QStringLiteral("ZKID")),
                                                rs.connection().dialect().quoteName(index) + QStringLiteral(" = ?"), {value},
                                                QStringLiteral("LIMIT 1"));
                if (found && !found->isEmpty())
                    data->locate(found->first().value(0).toLongLong());
            }
        }
        QApplication::restoreOverrideCursor();
    });
    return true;
}

} // namespace zk::masks

#include "MaskBuilderFields.moc"
