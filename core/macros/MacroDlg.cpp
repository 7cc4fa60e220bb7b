/*
 * Edits the macro table through two routes that meet in one database connection. Changes in the
 * grid are buffered by the SQL model until the row is left or postEdits() submits them, while a
 * new entry goes straight through MacroTable::setMacro and shows only after the model selects
 * again. Because selecting drops buffered changes, addNewEntry() posts them first. OK posts and
 * closes only on success; Schliessen reverts and closes. The table should be open before the
 * dialog is built, since the model takes its connection in the constructor.
 */
#include "core/macros/MacroDlg.h"

#include "core/macros/MacroTable.h"

#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zk::macros;

namespace {

// Editors of the grid take no more characters than the table's fields hold.
class LengthDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class picks the editor; only a line edit gets the limit, any other kind passes
    // unchanged. Column 0 is the key (15 characters), the other the text (50), the same limits as
    // the table's CHECK constraints, so typed text is not refused for its length.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setMaxLength(index.column() == 0 ? MacroTable::KeyLength : MacroTable::ValueLength);
        return editor;
    }
};

QToolButton *navButton(QWidget *parent, const QString &text, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TfrmMacro::TfrmMacro(MacroTable *table, QWidget *parent)
    : QDialog(parent)
    , m_table(table)
{
    setObjectName(QStringLiteral("frmMacro"));
    setWindowTitle(QStringLiteral("Makros"));

    // Uses the MacroTable's own connection, so the model must be gone before that object removes
    // the connection.
    m_model = new QSqlTableModel(this, table->database());
    m_model->setTable(table->tableName());
    // A row is written as a whole, not field by field, so key and text can both be changed before
    // the table checks them.
    m_model->setEditStrategy(QSqlTableModel::OnRowChange);
    // Only notes the order; it takes effect with the next select().
    m_model->setSort(0, Qt::AscendingOrder);
    m_model->setHeaderData(0, Qt::Horizontal, QStringLiteral("Kürzel"));
    m_model->setHeaderData(1, Qt::Horizontal, QStringLiteral("Textvariable"));

    cxGrid = new QTableView(this);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setModel(m_model);
    // A view does not own its delegate; the grid as parent deletes it.
    cxGrid->setItemDelegate(new LengthDelegate(cxGrid));
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->horizontalHeader()->setStretchLastSection(true);
    cxGrid->verticalHeader()->hide();

    edNewKey = new QLineEdit(this);
    edNewKey->setObjectName(QStringLiteral("edNewKey"));
    edNewKey->setPlaceholderText(QStringLiteral("neues Makro hier eintragen"));
    edNewKey->setMaxLength(MacroTable::KeyLength);
    edNewValue = new QLineEdit(this);
    edNewValue->setObjectName(QStringLiteral("edNewValue"));
    edNewValue->setMaxLength(MacroTable::ValueLength);
    connect(edNewKey, &QLineEdit::returnPressed, this, [this] { addNewEntry(); });
    connect(edNewValue, &QLineEdit::returnPressed, this, [this] { addNewEntry(); });

    NavFirst = navButton(this, QStringLiteral("|<"), QStringLiteral("Erster Datensatz"));
    NavPrior = navButton(this, QStringLiteral("<"), QStringLiteral("Vorheriger Datensatz"));
    NavNext = navButton(this, QStringLiteral(">"), QStringLiteral("Nächster Datensatz"));
    NavLast = navButton(this, QStringLiteral(">|"), QStringLiteral("Letzter Datensatz"));
    NavInsert = navButton(this, QStringLiteral("+"), QStringLiteral("Datensatz einfügen"));
    NavDelete = navButton(this, QStringLiteral("-"), QStringLiteral("Datensatz löschen"));
    NavEdit = navButton(this, QStringLiteral("^"), QStringLiteral("Datensatz bearbeiten"));
    NavPost = navButton(this, QStringLiteral("\u2713"), QStringLiteral("Datensatz speichern"));
    NavCancel = navButton(this, QStringLiteral("x"), QStringLiteral("Bearbeitung abbrechen"));
    connect(NavFirst, &QToolButton::clicked, this, [this] { moveTo(0); });
    // With no current row, row() is -1: this button then asks for -2 and the next one for 0, and
    // moveTo() brings both to row 0.
    connect(NavPrior, &QToolButton::clicked, this, [this] { moveTo(cxGrid->currentIndex().row() - 1); });
    connect(NavNext, &QToolButton::clicked, this, [this] { moveTo(cxGrid->currentIndex().row() + 1); });
    connect(NavLast, &QToolButton::clicked, this, [this] { moveTo(m_model->rowCount() - 1); });
    // New rows are never made in the grid itself; "+" only leads to the new-entry line.
    connect(NavInsert, &QToolButton::clicked, this, [this] { edNewKey->setFocus(); });
    connect(NavDelete, &QToolButton::clicked, this, [this] {
        // The row is taken before the question opens, and without a current row (-1) no question
        // is asked.
        const int row = cxGrid->currentIndex().row();
        if (row < 0 || zk::ui::question(this, QStringLiteral("Datensatz löschen?")) != zk::ui::Button::Yes)
            return;
        m_model->removeRow(row);
        m_model->submitAll();
        // The model keeps a deleted row as a blank line until the table is read again.
        m_model->select();
    });
    connect(NavEdit, &QToolButton::clicked, this, [this] {
        if (cxGrid->currentIndex().isValid())
            cxGrid->edit(cxGrid->currentIndex());
    });
    connect(NavPost, &QToolButton::clicked, this, [this] { postEdits(); });
    connect(NavCancel, &QToolButton::clicked, this, [this] { m_model->revertAll(); });

    btnSchliessen = new QPushButton(QStringLiteral("&Schliessen"), this);
    btnOk = new QPushButton(QStringLiteral(" &OK       "), this);
    // Push buttons in a dialog are auto-default, so Return in the new-entry line would also press
    // one of them. With this off, Return adds the entry and the dialog stays open.
    btnOk->setDefault(false);
    btnOk->setAutoDefault(false);
    btnSchliessen->setAutoDefault(false);
    connect(btnSchliessen, &QPushButton::clicked, this, &TfrmMacro::SchliessenClick);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // When the table refuses the edits, the dialog stays open with them, so the user can
        // correct them.
        if (postEdits())
            accept();
    });

    auto *navigator = new QHBoxLayout;
    for (QToolButton *b : {NavFirst, NavPrior, NavNext, NavLast, NavInsert, NavDelete, NavEdit, NavPost, NavCancel})
        navigator->addWidget(b);
    navigator->addStretch(1);

    auto *newLine = new QHBoxLayout;
    newLine->addWidget(edNewKey, 1);
    newLine->addWidget(edNewValue, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnSchliessen);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(navigator);
    layout->addWidget(cxGrid, 1);
    layout->addLayout(newLine);
    layout->addLayout(buttons);
    resize(480, 400);

    // Fills the model at once, so model() has rows even before the first showEvent().
    m_model->select();
}

TfrmMacro::~TfrmMacro() = default;

// The dialog object is kept between openings, so the rows are read anew before it appears; macros
// stored elsewhere in the meantime then show up.
void TfrmMacro::showEvent(QShowEvent *event)
{
    m_model->select();
    QDialog::showEvent(event);
}

void TfrmMacro::moveTo(int row)
{
    // Without rows the upper bound below would be -1, less than the lower bound 0, which
    // std::clamp does not allow.
    if (m_model->rowCount() == 0)
        return;
    row = std::clamp(row, 0, m_model->rowCount() - 1);
    cxGrid->setCurrentIndex(m_model->index(row, 0));
}

bool TfrmMacro::postEdits()
{
    // Nothing pending counts as success, so callers can go on without asking first.
    if (!m_model->isDirty())
        return true;
    if (m_model->submitAll())
        return true;
    // The refusals come from the key's primary key and its length check. Nothing is reverted here,
    // so the typed values remain for correction.
    zk::ui::error(this, QStringLiteral("Das Makro konnte nicht gespeichert werden. Jedes Kürzel darf nur einmal "
                                       "vorkommen und nicht leer sein."));
    return false;
}

// Stores the new line in a fixed order: post the grid's edits, check for a duplicate, write, then
// reload. Every early return leaves both input fields as typed. The key is trimmed, the text is
// stored exactly as entered.
bool TfrmMacro::addNewEntry()
{
    const QString key = edNewKey->text().trimmed();
    if (key.isEmpty())
        return false;
    // Must come before the lookup, so that a key just changed in the grid counts as taken, and
    // before the select() below, which would discard the edits.
    if (!postEdits())
        return false;
    // setMacro() replaces an existing entry without asking, so a duplicate has to be caught here.
    // The lookup also treats "ä" and "Ä" as equal, which the table's own key comparison does not.
    if (m_table->lookup(key)) {
        zk::ui::error(this, QStringLiteral("Das Kürzel \"%1\" ist schon vergeben.").arg(key));
        return false;
    }
    QString error;
    if (!m_table->setMacro(key, edNewValue->text(), &error)) {
        zk::ui::error(this, QStringLiteral("Das Makro konnte nicht gespeichert werden."));
        return false;
    }
    edNewKey->clear();
    edNewValue->clear();
    m_model->select();
    edNewKey->setFocus();
    return true;
}

void TfrmMacro::SchliessenClick()
{
    // The model lives on after closing, so pending edits are dropped explicitly. Text in the
    // new-entry line stays.
    m_model->revertAll();
    reject();
}
