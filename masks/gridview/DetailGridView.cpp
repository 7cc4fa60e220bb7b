/*
 * Runs the editable table over a detail query: it paints and edits the cells, steps through, adds
 * and deletes records, and keeps filter row, footer and navigator in step with the rows. An edit
 * goes from the delegate's createEditor and setEditorData through setModelData to the model's
 * setData, and the model's dataChanged and modelReset signals bring footer and record panel up to
 * date. Rows are counted two ways, as view rows and as record rows, which differ by one when a
 * new-item row stands in front; the navigation code works in record rows and converts at the
 * model. The grid needs setDetailModel before its commands do anything, and the bars are created
 * when first switched on.
 */
#include "masks/gridview/DetailGridView.h"

#include "masks/grid/DetailQuery.h"
#include "masks/gridview/DetailGrid.h"
#include "masks/gridview/FilterHeader.h"
#include "masks/gridview/FooterBar.h"
#include "platform/calc/Expression.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "platform/rtf/Rtf.h"
#include "platform/shell/Desktop.h"
#include "platform/text/German.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QHBoxLayout>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>

#include <limits>

namespace zk::masks::gridview {

namespace {

struct NavigatorCommand
{
    // The name is the button's key in m_buttons and, behind "Navigator", its object name.
    // updatePanel looks six of the buttons up by these literal names and uses the result without a
    // null check, so a name changed here must be changed there too.
    const char *name;
    const char *hint; // the main window's command's hint
    const char *icon; // the main window's icon of that command
    void (DetailGridView::*run)();
};

// The buttons stand in the navigator in the order of this table. The hints hold umlauts and are
// read with fromUtf8, so the source has to stay UTF-8.
const NavigatorCommand kCommands[] = {
    {"First", "Ersten Datensatz", "go-first", &DetailGridView::first},
    {"Prior", "Vorheriger Datensatz", "go-previous", &DetailGridView::prior},
    {"Next", "Nächster Datensatz", "go-next", &DetailGridView::next},
    {"Last", "Letzten Datensatz", "go-last", &DetailGridView::last},
    {"Insert", "Datensatz Einfügen", "list-add", &DetailGridView::insertRecord},
    {"Delete", "Datensatz Löschen", "edit-delete", &DetailGridView::deleteRecord},
    {"Edit", "Datensatz Bearbeiten", "document-edit", &DetailGridView::editRecord},
    {"Post", "Datensatz Übernehmen", "document-save", &DetailGridView::postRecord},
    {"Cancel", "Eingabe Abbrechen", "dialog-cancel", &DetailGridView::cancelRecord},
    {"Refresh", "Aktualisieren", "view-refresh", &DetailGridView::refreshRecords},
};

using zk::masks::EditorKind;
using zk::masks::FieldType;

bool isIntegral(FieldType t) { return t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::AutoInc; }

// The number a calculator cell's text gives: a German number, or a
// calculation of numbers with + - * / and parentheses ("2*12,5").
std::optional<double> calculated(const QString &text)
{
    // A plain number is settled here and does not reach the evaluator, which gets just the texts
    // that parseNumber turns down.
    if (const std::optional<double> n = zk::text::parseNumber(text))
        return n;
    // The evaluator wants a decimal point, so grouping points go first and the comma is turned
    // afterwards; the other way round the new point would be removed as well. "1.200*1,5" becomes
    // "1200*1.5" and gives 1800.
    QString expression = text;
    expression.remove(u'.').replace(u',', u'.');
    const zk::calc::Outcome r = zk::calc::evaluate(expression);
    // An empty result means that the text is no calculation; press() then leaves the text as it
    // is, and setModelData passes it on as typed.
    return r.value;
}

// A calculator edit: the cell's number, or a calculation typed in, with a
// drop-down keypad whose "=" puts the result in. The keypad is the edit's
// child, so the grid keeps the editor open while it is used.
class CalculatorEdit : public QLineEdit
{
public:
    explicit CalculatorEdit(QWidget *parent)
        : QLineEdit(parent)
    {
        QAction *open = addAction(QIcon::fromTheme(QStringLiteral("accessories-calculator")), QLineEdit::TrailingPosition);
        open->setText(QStringLiteral("Rechner"));
        open->setToolTip(QStringLiteral("Rechner"));
        connect(open, &QAction::triggered, this, [this] { showKeypad(); });
    }

    // Null until showKeypad has run for the first time.
    QWidget *keypad() const { return m_keypad; }

    // The keypad is built on the first call and reused afterwards; later calls just move it under
    // the edit again, since the cell may have scrolled in between.
    void showKeypad()
    {
        if (!m_keypad) {
            m_keypad = new QFrame(this, Qt::Popup);
            m_keypad->setObjectName(QStringLiteral("Rechner"));
            m_keypad->setFrameShape(QFrame::Box);
            auto *keys = new QGridLayout(m_keypad);
            keys->setContentsMargins(3, 3, 3, 3);
            keys->setSpacing(2);
            // Five rows of four keys, one character a key. The last row writes "=" twice to fill
            // its four places, and the loop skips the second one.
            const char *const rows[] = {"789/", "456*", "123-", "0,C+", "()=="};
            for (int r = 0; r < 5; ++r) {
                for (int c = 0; c < 4; ++c) {
                    const QChar key = QLatin1Char(rows[r][c]);
                    if (r == 4 && c == 3)
                        continue; // "=" spans two keys
                    auto *b = new QToolButton(m_keypad);
                    b->setText(QString(key));
                    b->setObjectName(QStringLiteral("Taste") + key);
                    // The double key is 54 wide: two keys of 26 and the spacing of 2 between them.
                    b->setFixedSize(r == 4 && c == 2 ? QSize(54, 24) : QSize(26, 24));
                    keys->addWidget(b, r, c, 1, r == 4 && c == 2 ? 2 : 1);
                    connect(b, &QToolButton::clicked, this, [this, key] { press(key); });
                }
            }
        }
        // A popup is a window of its own and is placed in screen coordinates, hence the mapping of
        // the edit's lower left corner.
        m_keypad->move(mapToGlobal(QPoint(0, height())));
        m_keypad->show();
    }

    // Digits, operators and parentheses go in at the cursor and replace a selection. "=" writes
    // the result back as text, so it can be calculated on; a text that gives no number stays
    // unchanged, while the keypad closes in both cases.
    void press(QChar key)
    {
        if (key == u'C') {
            clear();
        } else if (key == u'=') {
            if (const std::optional<double> n = calculated(text()))
                setText(zk::text::formatFloat(*n));
            if (m_keypad)
                m_keypad->hide();
            // The focus goes back to the edit so that typing continues there and the grid's editor
            // stays the active one.
            setFocus();
        } else {
            insert(QString(key));
        }
    }

private:
    QFrame *m_keypad = nullptr;
};

// What the view's kinds of editors are, and the small button each shows at
// the right of its cells while the grid is editable.
enum class CellButton { None, DropDown, Ellipsis, Spin };

// These buttons are painted, not real widgets: they show what kind of editor a cell opens, and a
// click on one is handled as a click on the cell.
CellButton buttonOf(EditorKind kind)
{
    switch (kind) {
    case EditorKind::ComboBox:
    case EditorKind::DateEdit:
    case EditorKind::CalcEdit:
    case EditorKind::PopupEdit:
    case EditorKind::BlobEdit:
    case EditorKind::LookupComboBox: return CellButton::DropDown;
    case EditorKind::ButtonEdit: return CellButton::Ellipsis;
    case EditorKind::SpinEdit:
    case EditorKind::TimeEdit: return CellButton::Spin;
    default: return CellButton::None;
    }
}

// The editors of the grid's cells by the column's editor kind: a combo box
// with its items, date and time edits, spin and currency edits for numbers,
// a calculator edit that takes a calculation, a memo for long text, and the
// usual line edit for the rest.
class DetailCellDelegate : public QStyledItemDelegate
{
public:
    explicit DetailCellDelegate(DetailGridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // The cell's content is drawn in a rectangle narrowed by the button's width, so long text ends
    // before the button. The button and the grid line use the unchanged option, which still covers
    // the whole cell.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        const CellButton button = cellButton(index);
        if (button != CellButton::None)
            opt.rect.setRight(opt.rect.right() - kButtonWidth);
        QStyledItemDelegate::paint(painter, opt, index);
        if (button != CellButton::None)
            paintButton(painter, option, button);
        // Vertical grid lines only.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

    // Chooses the editor in two steps: a column with combo items gets an editable combo box
    // whatever its kind, and otherwise the kind decides. A null result tells the view to open no
    // editor for the cell.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const DetailGridModel *model = m_grid->detailModel();
        if (!model)
            return QStyledItemDelegate::createEditor(parent, option, index);
        const EditorKind kind = model->kindAt(index.column());
        const FieldType type = model->fieldTypeAt(index.column());
        const QStringList items = m_grid->comboItems(index.column());
        QWidget *editor = nullptr;
        if (!items.isEmpty()) {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->addItems(items);
            editor = combo;
        } else {
            switch (kind) {
            case EditorKind::DateEdit: {
                auto *date = new QDateEdit(parent);
                date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
                date->setCalendarPopup(true);
                editor = date;
                break;
            }
            case EditorKind::TimeEdit: {
                auto *time = new QTimeEdit(parent);
                time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
                editor = time;
                break;
            }
            case EditorKind::SpinEdit:
                // Float, Bcd and Currency columns get an edit with two decimals; other types, text
                // included, spin whole numbers over the range of an int.
                if (isIntegral(type) || !(type == FieldType::Float || type == FieldType::Bcd || type == FieldType::Currency)) {
                    auto *spin = new QSpinBox(parent);
                    spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                    editor = spin;
                } else {
                    editor = numberEdit(parent, 2, QString());
                }
                break;
            case EditorKind::CurrencyEdit: {
                // The euro sign is a suffix of the display; value() gives the bare number, so the
                // sign does not reach the model.
                auto *money = numberEdit(parent, 2, QStringLiteral(" \u20AC"));
                money->setButtonSymbols(QAbstractSpinBox::NoButtons);
                editor = money;
                break;
            }
            case EditorKind::CalcEdit: editor = new CalculatorEdit(parent); break;
            case EditorKind::Memo:
            case EditorKind::BlobEdit: {
                // Formatted text is edited in the memo window only.
                if (zk::rtf::isRtf(index.data(Qt::EditRole).toString()))
                    return nullptr;
                editor = new QPlainTextEdit(parent);
                break;
            }
            case EditorKind::ButtonEdit: {
                auto *edit = new QLineEdit(parent);
                // The button has no command of its own here.
                QAction *more = edit->addAction(QIcon::fromTheme(QStringLiteral("document-properties")), QLineEdit::TrailingPosition);
                more->setText(QStringLiteral("..."));
                more->setEnabled(false);
                editor = edit;
                break;
            }
            case EditorKind::CheckBox:
            case EditorKind::Image:
            case EditorKind::LookupComboBox: return nullptr;
            default: editor = new QLineEdit(parent); break;
            }
        }
        // Numbers stand right, as in their cells.
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor); spin && !qobject_cast<QDateTimeEdit *>(editor))
            spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // This also catches the calculator edit, as it derives from QLineEdit. Typing stops at the
        // length of a String column, so a longer text cannot be entered in the first place; a
        // length of 0 sets no limit.
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            const zk::db::FieldInfo &f = model->query()->records().field(index.column());
            if (f.type.kind == zk::db::ColumnKind::String && f.type.length > 0)
                line->setMaxLength(f.type.length);
            line->setFrame(false);
        }
        // setModelData reads the kind back from here. It goes by this property and not by the
        // widget's class, so a combo box in a CalcEdit column takes calculations as well.
        editor->setProperty("editorKind", int(kind));
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QVariant raw = index.data(DetailGridModel::RawValueRole);
        const bool null = !raw.isValid() || raw.isNull();
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            combo->setCurrentText(index.data(Qt::EditRole).toString());
        } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
            // A date kept in a text column arrives as a string and is parsed as one; other values
            // are converted by QVariant.
            QDate d = raw.metaType().id() == QMetaType::QString ? zk::text::parseDate(raw.toString()) : raw.toDate();
            date->setDate(null || !d.isValid() ? QDate::currentDate() : d);
        } else if (auto *time = qobject_cast<QTimeEdit *>(editor)) {
            // A time can come from a text, from a date-time, whose day is dropped here, or from a
            // plain time.
            QTime t = raw.metaType().id() == QMetaType::QString ? zk::text::parseTime(raw.toString())
                      : raw.metaType().id() == QMetaType::QDateTime ? raw.toDateTime().time() : raw.toTime();
            time->setTime(null || !t.isValid() ? QTime(0, 0) : t);
        } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
            spin->setValue(null ? 0 : int(zk::text::parseNumber(raw.toString()).value_or(raw.toDouble())));
        } else if (auto *number = qobject_cast<QDoubleSpinBox *>(editor)) {
            number->setValue(null ? 0.0 : raw.toDouble());
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
            memo->setPlainText(index.data(Qt::EditRole).toString());
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
        // What the editor showed first: left as it was, nothing is posted.
        editor->setProperty("shown", editorValue(editor));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QVariant value = editorValue(editor);
        if (value == editor->property("shown"))
            return;
        // A calculation is posted as its result: "2*12,5" hands the model the number 25. An empty
        // text or one that gives no number goes on as typed, and the model has to deal with it.
        if (EditorKind(editor->property("editorKind").toInt()) == EditorKind::CalcEdit) {
            const QString text = value.toString().trimmed();
            const std::optional<double> n = calculated(text);
            model->setData(index, text.isEmpty() || !n ? QVariant(text) : QVariant(*n));
            return;
        }
        model->setData(index, value);
    }

    // The base class puts the editor exactly over its cell. A memo keeps that top left corner and
    // grows: over a cell 80 wide and 20 high it becomes 200 by 100.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        // A memo opens below its cell with room for a few lines.
        if (qobject_cast<QPlainTextEdit *>(editor))
            editor->setGeometry(option.rect.x(), option.rect.y(), qMax(option.rect.width(), 200), option.rect.height() * 5);
    }

private:
    // paint() takes this width from the text and paintButton() fills it, so both must use the same
    // number.
    static constexpr int kButtonWidth = 15;

    // The range has to be set, as a QDoubleSpinBox otherwise stops at 99.99 and would cut larger
    // amounts when they are loaded. With the German locale 1234.5 shows as "1.234,50".
    static QDoubleSpinBox *numberEdit(QWidget *parent, int decimals, const QString &suffix)
    {
        auto *number = new QDoubleSpinBox(parent);
        number->setLocale(QLocale(QLocale::German));
        number->setDecimals(decimals);
        number->setRange(-1e13, 1e13);
        number->setGroupSeparatorShown(true);
        number->setSuffix(suffix);
        return number;
    }

    // Reads an editor in its own type: text, date, time, int or double. setEditorData and
    // setModelData both use it, so their comparison is between like values. An editor of another
    // class gives an invalid value both times and so posts nothing.
    static QVariant editorValue(QWidget *editor)
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            return combo->currentText();
        if (auto *date = qobject_cast<QDateEdit *>(editor))
            return date->date();
        if (auto *time = qobject_cast<QTimeEdit *>(editor))
            return time->time();
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            return spin->value();
        if (auto *number = qobject_cast<QDoubleSpinBox *>(editor))
            return number->value();
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
            return memo->toPlainText();
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            return line->text();
        return {};
    }

    // The flags are asked cell by cell, so a column that cannot be edited shows no button in an
    // otherwise editable grid. Combo items come before the kind, in the same order as in
    // createEditor.
    CellButton cellButton(const QModelIndex &index) const
    {
        const DetailGridModel *model = m_grid->detailModel();
        // The edit buttons show in every cell while the grid is editable.
        if (!model || m_grid->editTriggers() == QAbstractItemView::NoEditTriggers
            || !(index.flags() & Qt::ItemIsEditable))
            return CellButton::None;
        if (!m_grid->comboItems(index.column()).isEmpty())
            return CellButton::DropDown;
        return buttonOf(model->kindAt(index.column()));
    }

    static void paintButton(QPainter *painter, const QStyleOptionViewItem &option, CellButton button)
    {
        // The button leaves the cell's last pixel column free for the grid line. In a cell whose
        // right edge is x = 99 the text ends at 84, the button covers 85 to 98 and the line is
        // drawn at 99.
        const QRect r(option.rect.right() - kButtonWidth + 1, option.rect.top() + 1, kButtonWidth - 1, option.rect.height() - 2);
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        painter->save();
        painter->fillRect(r, option.palette.button());
        painter->setPen(option.palette.color(QPalette::Mid));
        // A one-pixel outline is drawn on the right and bottom edges beyond the given size, so the
        // rectangle is made one smaller to stay inside the filled area.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        QStyleOption arrow;
        arrow.palette = option.palette;
        arrow.state = QStyle::State_Enabled;
        switch (button) {
        case CellButton::DropDown:
            arrow.rect = r.adjusted(3, 3, -3, -3);
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
            break;
        case CellButton::Spin:
            // Two arrows share the height: of 18 pixels the upper one gets the first 9, and the
            // same rectangle is then moved down by 9 for the lower one.
            arrow.rect = QRect(r.x() + 3, r.y(), r.width() - 6, r.height() / 2);
            style->drawPrimitive(QStyle::PE_IndicatorArrowUp, &arrow, painter, option.widget);
            arrow.rect.moveTop(r.y() + r.height() / 2);
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
            break;
        case CellButton::Ellipsis:
            painter->setPen(option.palette.color(QPalette::ButtonText));
            painter->drawText(r, Qt::AlignCenter, QStringLiteral("..."));
            break;
        case CellButton::None: break;
        }
        painter->restore();
    }

    DetailGridView *m_grid;
};

} // namespace

DetailGridView::DetailGridView(QWidget *parent)
    : QTableView(parent)
{
    setItemDelegate(new DetailCellDelegate(this));
    // The header carries the filter row under its captions.
    m_filterHeader = new FilterHeader(this);
    // Font and section size are read from the old header while it is still there;
    // setHorizontalHeader below puts the new one in its place and deletes the old.
    m_filterHeader->setFont(horizontalHeader()->font());
    m_filterHeader->setDefaultSectionSize(horizontalHeader()->defaultSectionSize());
    setHorizontalHeader(m_filterHeader);
    m_filterHeader->onChange = [this](const QList<zk::masks::grid::FilterItem> &items) { return setFilter(items); };
    // The header asks for field name and kind by logical column. Without a model, or outside the
    // record set's fields, it gets an empty name.
    m_filterHeader->column = [this](int logical) {
        if (!m_model || logical < 0 || logical >= m_model->query()->records().fieldCount())
            return QPair<QString, zk::db::ColumnKind>();
        const zk::db::RecordSet &rs = m_model->query()->records();
        return QPair<QString, zk::db::ColumnKind>(rs.field(logical).name, rs.field(logical).type.kind);
    };
    // A column without a caption is called by its field name, so that it still has a name to show.
    m_filterHeader->caption = [this](int logical) {
        const QString text = m_model ? m_model->headerData(logical, Qt::Horizontal).toString() : QString();
        return text.isEmpty() && m_model ? m_model->fieldAt(logical) : text;
    };
    m_filterHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_filterHeader, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { headerMenu()->popup(m_filterHeader->mapToGlobal(pos)); });
}

// --- filter -------------------------------------------------------------------------

bool DetailGridView::setFilter(const QList<zk::masks::grid::FilterItem> &items)
{
    // Applies the filter in the query first and remembers it afterwards. If the query refuses it,
    // the error is shown and m_filter keeps the former items, so it still describes the filter
    // last accepted. An empty list is how setFilterRowVisible lifts the filter.
    if (!m_model)
        return false;
    zk::masks::grid::DetailQuery *query = m_model->query();
    const zk::masks::grid::SqlCondition c = zk::masks::grid::buildFilter(items, query->records().connection().dialect());
    // The values travel beside the SQL text and are not written into it.
    if (!query->setViewFilter(c.sql, c.values)) {
        if (m_model->showError)
            m_model->showError(QStringLiteral("Der Filter kann nicht angewendet werden:\n") + query->lastError());
        return false;
    }
    m_filter = items;
    m_filterHeader->showItems(m_filter);
    m_model->reset();
    return true;
}

void DetailGridView::setFilterRowVisible(bool on)
{
    // The cells are filled from the filter in force before the row appears.
    if (on)
        m_filterHeader->showItems(m_filter);
    m_filterHeader->setRowVisible(on);
    // Hiding the row also lifts its filter; otherwise rows would be missing with nothing on screen
    // to tell why.
    if (!on && !m_filter.isEmpty())
        setFilter({});
}

bool DetailGridView::filterRowVisible() const { return m_filterHeader->rowVisible(); }

// View columns and record set fields have the same numbers, so a field's index serves directly as
// its logical column. Gives -1 without a model.
int DetailGridView::columnOf(const QString &field) const
{
    return m_model ? m_model->query()->records().fieldIndex(field) : -1;
}

// Puts the text into the field's filter cell and commits the row as a whole, so what stands in the
// other cells takes part too. False without such a cell; otherwise the result of the commit.
bool DetailGridView::typeFilter(const QString &field, const QString &text)
{
    QLineEdit *cell = m_filterHeader->cell(columnOf(field));
    if (!cell)
        return false;
    cell->setText(text);
    return m_filterHeader->commit();
}

QLineEdit *DetailGridView::filterCell(const QString &field) const { return m_filterHeader->cell(columnOf(field)); }

QMenu *DetailGridView::headerMenu()
{
    if (!m_headerMenu) {
        m_headerMenu = new QMenu(this);
        m_headerMenu->setObjectName(QStringLiteral("DetailHeaderMenu"));
        QAction *a = m_headerMenu->addAction(QStringLiteral("Filtern"));
        a->setObjectName(QStringLiteral("Filtern"));
        a->setCheckable(true);
        // triggered is raised by the user's choice and not by setChecked, so the update of the
        // check mark below does not switch the filter row.
        connect(a, &QAction::triggered, this, [this](bool on) { setFilterRowVisible(on); });
        // The row can be switched from elsewhere too, so the check mark is taken from its real
        // state whenever the menu opens.
        connect(m_headerMenu, &QMenu::aboutToShow, this, [this, a] { a->setChecked(filterRowVisible()); });
    }
    return m_headerMenu;
}

// The items belong to the logical column and stay with it when columns are moved. An empty list
// removes the entry, and the column goes back to the editor of its kind.
void DetailGridView::setComboItems(int column, const QStringList &items)
{
    if (items.isEmpty())
        m_comboItems.remove(column);
    else
        m_comboItems.insert(column, items);
}

void DetailGridView::setDetailModel(DetailGridModel *model)
{
    m_model = model;
    // setModel gives the view a new selection model, so currentChanged can be connected only after
    // it; a connection made earlier would hang on the old one.
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { rowsChanged(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { updateFooter(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updatePanel(); });
    // The model may already hold rows, for which no reset signal will come, so the first update is
    // made by hand.
    rowsChanged();
}

// --- navigator ----------------------------------------------------------------------

void DetailGridView::setNavigatorVisible(bool on)
{
    if (on && !m_navigator) {
        m_navigator = new QWidget(this);
        m_navigator->setObjectName(QStringLiteral("Navigator"));
        m_navigator->setAutoFillBackground(true);
        auto *row = new QHBoxLayout(m_navigator);
        row->setContentsMargins(2, 1, 2, 1);
        row->setSpacing(1);
        for (const NavigatorCommand &c : kCommands) {
            auto *b = new QToolButton(m_navigator);
            b->setObjectName(QStringLiteral("Navigator") + QLatin1String(c.name));
            b->setIcon(QIcon::fromTheme(QLatin1String(c.icon)));
            // A theme without this icon would leave an empty button, so it gets the first letter
            // of its hint.
            if (b->icon().isNull())
                b->setText(QString::fromUtf8(c.hint).left(1));
            b->setToolTip(QString::fromUtf8(c.hint));
            b->setAutoRaise(true);
            b->setIconSize(QSize(16, 16));
            // Post and Cancel work on the open editor. A button that took the focus would make the
            // delegate commit and close that editor before the click arrived, and Cancel would
            // have nothing left to cancel.
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QToolButton::clicked, this, c.run);
            row->addWidget(b);
            m_buttons.insert(QLatin1String(c.name), b);
        }
        // The label is created after the buttons, so updatePanel can take its presence as the sign
        // that the buttons are in m_buttons.
        m_panel = new QLabel(m_navigator);
        m_panel->setObjectName(QStringLiteral("RecordPanel"));
        m_panel->setContentsMargins(6, 0, 6, 0);
        row->addWidget(m_panel);
        row->addStretch();
    }
    if (m_navigator)
        m_navigator->setVisible(on);
    updatePanel();
    // Showing or hiding the bar changes the space left for the rows, so the bottom margin is
    // worked out again.
    updateGeometries();
}

// isHidden and not isVisible: the bar counts as shown even while the grid itself is not yet on
// screen, so its height is already reserved on the first layout. footerVisible does the same.
bool DetailGridView::navigatorVisible() const { return m_navigator && !m_navigator->isHidden(); }

QToolButton *DetailGridView::navigatorButton(const QString &command) const { return m_buttons.value(command); }

QString DetailGridView::recordPanelText() const { return m_panel ? m_panel->text() : QString(); }

void DetailGridView::updatePanel()
{
    if (!m_panel || !m_model)
        return;
    const int count = m_model->recordCount();
    // The record row is -1 both without a current cell and on the new-item row. With a new-item
    // row in front, view row 3 is record 2 and the panel reads "3 von 12".
    const int current = currentIndex().isValid() ? m_model->recordRow(currentIndex().row()) : -1;
    m_panel->setText(QStringLiteral("%1 von %2").arg(current >= 0 ? current + 1 : 0).arg(count));
    const bool editable = m_model->flags(m_model->index(qMax(0, current), 0)) & Qt::ItemIsEnabled;
    // Without a current record (-1) and with 5 rows, First, Next and Last are enabled and Prior is
    // not, so the user can step into the rows.
    m_buttons.value(QStringLiteral("First"))->setEnabled(count > 0 && current != 0);
    m_buttons.value(QStringLiteral("Prior"))->setEnabled(current > 0);
    m_buttons.value(QStringLiteral("Next"))->setEnabled(current + 1 < count);
    m_buttons.value(QStringLiteral("Last"))->setEnabled(count > 0 && current != count - 1);
    m_buttons.value(QStringLiteral("Delete"))->setEnabled(current >= 0);
    m_buttons.value(QStringLiteral("Edit"))->setEnabled(current >= 0 && editable);
}

// Takes a record row and clamps it, so callers may pass one before the first or past the last:
// prior() on record 0 asks for -1 and stays at 0. An empty record set leaves the current cell
// alone.
void DetailGridView::goTo(int recordRow)
{
    if (!m_model || m_model->recordCount() == 0)
        return;
    const int r = qBound(0, recordRow, m_model->recordCount() - 1);
    // The current column is kept while moving through the rows; without one the leftmost column in
    // display order is taken. A header without sections gives -1, which qMax turns into 0.
    const int column = currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
    setCurrentIndex(m_model->index(m_model->viewRow(r), qMax(0, column)));
}

// Gives -1 without a current cell or on the new-item row. next() then goes to record 0, and so
// does prior() after clamping.
static int currentRecord(const DetailGridView *view, const DetailGridModel *model)
{
    return view->currentIndex().isValid() ? model->recordRow(view->currentIndex().row()) : -1;
}

void DetailGridView::first() { goTo(0); }
void DetailGridView::prior() { goTo(currentRecord(this, m_model) - 1); }
void DetailGridView::next() { goTo(currentRecord(this, m_model) + 1); }
void DetailGridView::last() { goTo(m_model ? m_model->recordCount() - 1 : 0); }

void DetailGridView::insertRecord()
{
    if (!m_model)
        return;
    // The model adds and posts the row in one step and shows its own error, so a negative row just
    // ends the command here.
    const int row = m_model->appendRow();
    if (row < 0)
        return;
    // A new record focuses its first cell.
    int first = 0;
    // Goes by display order, as the user may have moved columns, and skips hidden and disabled
    // ones. If no column fits, column 0 is taken.
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical) && (m_model->flags(m_model->index(row, logical)) & Qt::ItemIsEnabled)) {
            first = logical;
            break;
        }
    }
    setCurrentIndex(m_model->index(row, first));
}

// Enter falls through to the base class while an editor is open, without a current cell, with
// editing switched off, or when the cell opens no editor.
void DetailGridView::keyPressEvent(QKeyEvent *event)
{
    // Enter opens the focused cell's editor; typed letters search the
    // column (incremental search).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState
        && currentIndex().isValid() && editTriggers() != NoEditTriggers
        && QTableView::edit(currentIndex(), EditKeyPressed, event))
        return;
    QTableView::keyPressEvent(event);
}

void DetailGridView::deleteRecord()
{
    if (!m_model)
        return;
    const int row = currentRecord(this, m_model);
    // Without a confirm handler nothing is deleted: the question has to be asked and answered with
    // yes.
    if (row < 0 || !confirm || !confirm(QStringLiteral("Datensatz löschen?")))
        return;
    // removeRow wants a view row, goTo a record row. After the deletion the same number stands for
    // the record that moved up; if the last of 5 was deleted, goTo(4) is clamped to record 3.
    if (m_model->removeRow(m_model->viewRow(row)))
        goTo(row);
}

void DetailGridView::editRecord()
{
    if (currentIndex().isValid())
        QTableView::edit(currentIndex());
}

void DetailGridView::postRecord()
{
    // For a cell being edited, indexWidget gives its open editor. The value is committed before
    // the editor is closed, as closing gives the editor up; without an open editor there is
    // nothing to do.
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DetailGridView::cancelRecord()
{
    // Closed without a commit, so the typed value is dropped and setModelData is not called.
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void DetailGridView::refreshRecords()
{
    if (!m_model)
        return;
    // The place is remembered as a row number, not as a record: if rows were added or removed
    // meanwhile, another record may be current afterwards. With fewer rows goTo takes the last
    // one.
    const int row = currentRecord(this, m_model);
    m_model->refresh();
    goTo(row);
}

void DetailGridView::rowsChanged()
{
    // The rows of another master record: the first one is the focused one.
    if (!currentIndex().isValid() && m_model && m_model->recordCount() > 0)
        goTo(0);
    // Needed besides the move above, since with no rows, or with a current cell still valid, no
    // change of the current cell would update the panel.
    updatePanel();
    updateFooter();
}

// --- footer ---------------------------------------------------------------------------

void DetailGridView::setFooterVisible(bool on)
{
    if (on && !m_footer) {
        m_footer = new FooterBar(this, nullptr, this);
        m_footer->onContextMenu = [this](int column, const QPoint &globalPos) {
            if (QMenu *menu = footerMenu(column))
                menu->popup(globalPos);
        };
    }
    if (m_footer)
        m_footer->setVisible(on);
    updateFooter();
    updateGeometries();
}

bool DetailGridView::footerVisible() const { return m_footer && !m_footer->isHidden(); }

// The keys are expected in lower case, as setSummary and footerMenu look them up; they are taken
// over here as given.
void DetailGridView::setSummaries(const QHash<QString, zk::masks::grid::Summary> &summaries)
{
    m_summaries = summaries;
    updateFooter();
}

void DetailGridView::setSummary(const QString &field, zk::masks::grid::Summary summary)
{
    // None is stored as a missing entry, not as a value.
    if (summary == zk::masks::grid::Summary::None)
        m_summaries.remove(field.toLower());
    else
        m_summaries.insert(field.toLower(), summary);
    updateFooter();
}

// One menu serves the whole footer. The column it is opened for is kept in m_footerColumn, which
// the actions read when chosen, and the check marks and enabled states are set again for that
// column on each call. Null means there is no menu to open.
QMenu *DetailGridView::footerMenu(int column)
{
    using zk::masks::grid::Summary;
    if (!footerVisible() || !m_model || column < 0 || column >= m_model->columnCount())
        return nullptr;
    if (!m_footerMenu) {
        m_footerMenu = new QMenu(this);
        m_footerMenu->setObjectName(QStringLiteral("FooterMenu"));
        for (Summary s : {Summary::None, Summary::Sum, Summary::Count, Summary::Min, Summary::Max, Summary::Average}) {
            QAction *a = m_footerMenu->addAction(s == Summary::None ? QStringLiteral("Keine") : zk::masks::grid::summaryCaption(s));
            // The number of the summary is carried in the object name and read back below: mid(7)
            // cuts off the seven letters of "Summary".
            a->setObjectName(QStringLiteral("Summary") + QString::number(int(s)));
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, [this, s] {
                if (m_model && m_footerColumn >= 0)
                    setSummary(m_model->fieldAt(m_footerColumn), s);
            });
        }
    }
    m_footerColumn = column;
    const QString field = m_model->fieldAt(column).toLower();
    const Summary current = m_summaries.value(field, Summary::None);
    const zk::masks::FieldType type = m_model->fieldTypeAt(column);
    const bool number = type == zk::masks::FieldType::Integer || type == zk::masks::FieldType::LargeInt
                        || type == zk::masks::FieldType::AutoInc || type == zk::masks::FieldType::Float
                        || type == zk::masks::FieldType::Currency || type == zk::masks::FieldType::Bcd;
    for (QAction *a : m_footerMenu->actions()) {
        const Summary s = Summary(a->objectName().mid(7).toInt());
        a->setChecked(s == current);
        // Sum and Average need a number column; the other choices stay open for text and dates
        // too.
        a->setEnabled(number || (s != Summary::Sum && s != Summary::Average));
    }
    return m_footerMenu;
}

QStringList DetailGridView::footerTexts() const
{
    QStringList out;
    if (!footerVisible())
        return out;
    for (auto it = m_footer->texts.cbegin(); it != m_footer->texts.cend(); ++it)
        out << it.value();
    // Sorted by text, so the order says nothing about the columns.
    out.sort();
    return out;
}

void DetailGridView::updateFooter()
{
    if (!footerVisible() || !m_model)
        return;
    zk::db::RecordSet &rs = m_model->query()->records();
    // The texts are keyed by logical column and made anew from the record set, so nothing of the
    // former rows stays behind.
    m_footer->texts = summaryTexts(rs, m_summaries);
    // Without a summary the footer counts the rows under the first visible column.
    if (m_footer->texts.isEmpty() && rs.isOpen()) {
        // Searched in display order, so the count stands at the left even after columns were
        // moved.
        for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
            const int logical = horizontalHeader()->logicalIndex(visual);
            if (!isColumnHidden(logical)) {
                m_footer->texts.insert(logical, QStringLiteral("Anzahl: %1").arg(m_model->recordCount()));
                break;
            }
        }
    }
    m_footer->update();
}

// --- hyperlinks ---------------------------------------------------------------------------

bool DetailGridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // SelectedClicked is a click on a cell that was already selected, so the first click just
    // selects the link. False keeps the editor shut; other ways to start editing reach the base
    // class, where the address can be changed.
    if (m_model && index.isValid() && trigger == SelectedClicked
        && m_model->kindAt(index.column()) == zk::masks::EditorKind::HyperLinkEdit) {
        const QString address = index.data().toString().trimmed();
        // Only http, https and mailto addresses are opened.
        if (!address.isEmpty())
            zk::shell::OpenUrl(address);
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

// --- geometry -------------------------------------------------------------------------

void DetailGridView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // The handler is taken out before it runs, so it runs once even if it hides and shows the grid
    // again, and a new one it sets is kept for the next time.
    if (onFirstShow)
        std::exchange(onFirstShow, nullptr)();
}

// Must add up the same heights that placeBars uses, or the bars would cover rows or leave a gap: a
// footer of 20 and a navigator of 24 need a margin of 44.
int DetailGridView::barsHeight() const
{
    int h = 0;
    if (footerVisible())
        h += m_footer->height();
    if (navigatorVisible())
        h += m_navigator->sizeHint().height();
    return h;
}

void DetailGridView::updateGeometries()
{
    // The base class goes first, because it sets the viewport margins anew for the headers; a
    // bottom margin set before would be lost.
    QTableView::updateGeometries();
    // The footer and the navigator lie under the rows, inside the grid.
    const QMargins m = viewportMargins();
    // The other three margins are passed on as the headers need them. They are set only when the
    // bottom differs, as setting them lays the viewport out again.
    const int bottom = barsHeight();
    if (m.bottom() != bottom)
        setViewportMargins(m.left(), m.top(), m.right(), bottom);
    placeBars();
}

void DetailGridView::placeBars()
{
    // The bars are children of the grid, not of the viewport, and stand in the margin below it.
    // QRect's bottom() is the last row inside, hence the 1: under a viewport ending at 299 a
    // footer of 20 starts at 300 and the navigator at 320.
    const QRect area = viewport()->geometry();
    const int left = frameWidth();
    // The bars span the grid inside its frame, so they also run under the vertical header.
    const int width = this->width() - 2 * frameWidth();
    int y = area.bottom() + 1;
    if (footerVisible()) {
        m_footer->setGeometry(left, y, width, m_footer->height());
        m_footer->raise();
        y += m_footer->height();
    }
    if (navigatorVisible()) {
        m_navigator->setGeometry(left, y, width, m_navigator->sizeHint().height());
        m_navigator->raise();
    }
}

} // namespace zk::masks::gridview
