/*
 * Lets the user collect new field values for a bulk edit, as a list of name=value lines, and hands
 * that list to a callback. Choosing a field switches the editor in the middle to the field's kind;
 * IncBtnClick() moves the entered value into ListBox, and clicking a line there takes it back for
 * editing. ListBox itself is the stored state: lines() reads it and OkBtnClick() passes it on.
 * Macros, defaults, profiles and the run itself come from callbacks that may be unset.
 */
#include "records/edittools/EditAllDlg.h"

#include <platform/ui/Dialogs.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zk::edittools {

using zk::db::ColumnKind;

// Maps a column kind to an editor page and two label texts. Page 0 is the line edit, 1 the memo
// and 2 the radio buttons, in the order the constructor adds them to Notebook1. The first text is
// more than a label: eventFilter() compares it with ftFloat and ftInteger to decide how keys are
// handled.
FieldKindText fieldKindText(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::String:
        return {0, QStringLiteral("ftString"), QStringLiteral("Alphanumerisch")};
    case ColumnKind::SmallInt:
    case ColumnKind::Integer:
    case ColumnKind::Word:
    case ColumnKind::LargeInt:
        return {0, QStringLiteral("ftInteger"), QStringLiteral("Zahlenfeld")};
    case ColumnKind::Byte:
        return {0, QStringLiteral("ftInteger"), QStringLiteral("Zahlenfeld (Wert bis 256)")};
    case ColumnKind::Boolean:
        return {2, QStringLiteral("ftBoolean"), QStringLiteral("Logischesfeld")};
    case ColumnKind::Float:
    case ColumnKind::Decimal:
        return {0, QStringLiteral("ftFloat"), QStringLiteral("Dezimalfeld")};
    case ColumnKind::Date:
        return {0, QStringLiteral("ftDate"), QStringLiteral("Datumfeld")};
    case ColumnKind::Time:
        return {0, QStringLiteral("ftDate"), QStringLiteral("Zeitfeld")};
    case ColumnKind::DateTime:
        return {0, QStringLiteral("ftDate"), QStringLiteral("Datum und Zeitfeld")};
    case ColumnKind::Memo:
        return {1, QStringLiteral("ftMemo"), QStringLiteral("Textfeld")};
    case ColumnKind::AutoInc:
    case ColumnKind::Blob:
    case ColumnKind::Invalid:
        break;
    }
    return {};
}

namespace {

const char *const Macros[][2] = {
    {"%User", "Benutzername"},
    {"%UserKurz", "Kürzel des Benutzers"},
    {"%Date", "aktuelles Datum"},
    {"%Time", "aktuelle Uhrzeit"},
    {"%Now", "aktuelles Datum + Uhrzeit"},
    {"%KW", "Kalenderwoche"},
    {"%TT", "aktueller Tag"},
    {"%MM", "aktuelle Monat"},
    {"%JJ", "aktuelles Jahr (2 stellig)"},
    {"%JJJJ", "akzuelles Jahr (4 stellig)"},
};

} // namespace

TfrmEditAll::TfrmEditAll(const QList<EditField> &fields, const QString &focused, QWidget *parent)
    : QDialog(parent)
    , m_fields(fields)
{
    setWindowTitle(QStringLiteral("Alle Datensätze bearbeiten"));
    // Sorted before the table is filled, so that row i shows m_fields[i]; setCurrentField() and
    // the search for the focused field rely on the two staying in step.
    std::sort(m_fields.begin(), m_fields.end(), [](const EditField &a, const EditField &b) {
        return a.caption.compare(b.caption, Qt::CaseInsensitive) < 0;
    });

    dxMemFieldList = new QTableWidget(int(m_fields.size()), 1, this);
    dxMemFieldList->setHorizontalHeaderLabels({QStringLiteral("Feldname")});
    dxMemFieldList->horizontalHeader()->setStretchLastSection(true);
    dxMemFieldList->verticalHeader()->hide();
    dxMemFieldList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dxMemFieldList->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxMemFieldList->setSelectionMode(QAbstractItemView::SingleSelection);
    dxMemFieldList->setTabKeyNavigation(false);
    for (int i = 0; i < m_fields.size(); ++i) {
        auto *item = new QTableWidgetItem(m_fields.at(i).caption);
        // The cell shows the caption, while currentField() reads the field name from the user
        // role.
        item->setData(Qt::UserRole, m_fields.at(i).name);
        dxMemFieldList->setItem(i, 0, item);
    }
    dxMemFieldList->setMinimumWidth(220);

    Typ = new QLabel(this);
    FeldBez = new QLabel(this);
    QFont bold = FeldBez->font();
    bold.setBold(true);
    FeldBez->setFont(bold);

    Notebook1 = new QStackedWidget(this);
    auto *stringPage = new QWidget(Notebook1);
    ValueEdit = new QLineEdit(stringPage);
    ValueEdit->installEventFilter(this);
    cbMacros = new QCheckBox(QStringLiteral("Makros anzeigen"), stringPage);
    cxGridMacro = new QTableWidget(int(std::size(Macros)), 2, stringPage);
    cxGridMacro->setHorizontalHeaderLabels({QStringLiteral("Makro"), QStringLiteral("Beschreibung")});
    cxGridMacro->verticalHeader()->hide();
    cxGridMacro->horizontalHeader()->setStretchLastSection(true);
    cxGridMacro->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridMacro->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int i = 0; i < int(std::size(Macros)); ++i) {
        cxGridMacro->setItem(i, 0, new QTableWidgetItem(QString::fromUtf8(Macros[i][0])));
        cxGridMacro->setItem(i, 1, new QTableWidgetItem(QString::fromUtf8(Macros[i][1])));
    }
    cxGridMacro->hide();
    auto *stringLayout = new QVBoxLayout(stringPage);
    stringLayout->setContentsMargins(0, 0, 0, 0);
    stringLayout->addWidget(ValueEdit);
    stringLayout->addWidget(cbMacros);
    stringLayout->addWidget(cxGridMacro, 1);
    stringLayout->addStretch();
    Notebook1->addWidget(stringPage);

    Memo1 = new QPlainTextEdit(Notebook1);
    Notebook1->addWidget(Memo1);

    auto *boolPage = new QWidget(Notebook1);
    rbActivate = new QRadioButton(QStringLiteral("Aktivieren"), boolPage);
    rbDeactivate = new QRadioButton(QStringLiteral("Deaktivieren"), boolPage);
    rbActivate->setChecked(true);
    auto *boolLayout = new QVBoxLayout(boolPage);
    boolLayout->addWidget(rbActivate);
    boolLayout->addWidget(rbDeactivate);
    boolLayout->addWidget(new QLabel(QStringLiteral("True  = Ja, Wahr, Aktiviert\nFalse = Nein, Falsch, Deaktiviert"), boolPage));
    boolLayout->addStretch();
    Notebook1->addWidget(boolPage);

    IncBtn = new QPushButton(QStringLiteral("Übernehmen >>"), this);
    ListBox = new QListWidget(this);
    ListBox->installEventFilter(this);
    ListBox->setMinimumWidth(260);

    dxProfile = new QPushButton(QStringLiteral("Profile Speichern/Laden"), this);
    dxBarAnzahl = new QLabel(this);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"), this);
    OkBtn->setEnabled(false);

    auto *editor = new QVBoxLayout;
    editor->addWidget(Typ);
    editor->addWidget(FeldBez);
    editor->addWidget(Notebook1, 1);
    editor->addWidget(IncBtn);
    auto *top = new QHBoxLayout;
    top->addWidget(dxMemFieldList, 1);
    top->addLayout(editor, 1);
    top->addWidget(ListBox, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(dxProfile);
    bottom->addWidget(dxBarAnzahl, 1);
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(820, 420);

    // Connected before the first setCurrentCell() below, which through this signal fills the
    // labels and picks the editor page for the starting field.
    connect(dxMemFieldList, &QTableWidget::currentCellChanged, this, [this] { MemDataSourceDataChange(); });
    connect(IncBtn, &QPushButton::clicked, this, &TfrmEditAll::IncBtnClick);
    connect(ListBox, &QListWidget::itemClicked, this, &TfrmEditAll::ListBoxClick);
    connect(cbMacros, &QCheckBox::toggled, this, &TfrmEditAll::cbMacrosClick);
    connect(cxGridMacro, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { cxGridMacroDBMacroCellDblClick(row); });
    connect(dxProfile, &QPushButton::clicked, this, &TfrmEditAll::dxProfileClick);
    connect(OkBtn, &QPushButton::clicked, this, &TfrmEditAll::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    int row = 0;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!focused.isEmpty() && m_fields.at(i).name.compare(focused, Qt::CaseInsensitive) == 0)
            row = i;
    }
    if (!m_fields.isEmpty())
        dxMemFieldList->setCurrentCell(row, 0);
    // The current value is filled in after the row is set, because MemDataSourceDataChange()
    // empties both editors.
    if (!focused.isEmpty() && field(focused)) {
        if (Notebook1->currentIndex() == 1)
            Memo1->setPlainText(field(focused)->current);
        else
            ValueEdit->setText(field(focused)->current);
    }
}

// Returns a pointer into m_fields, or null when no name matches. It is valid as long as that list
// is not changed.
const EditField *TfrmEditAll::field(const QString &name) const
{
    for (const EditField &f : m_fields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

QString TfrmEditAll::currentField() const
{
    // In an empty table there is no current row, so item() returns null and the name comes back
    // empty, which IncBtnClick() takes as nothing to do.
    const QTableWidgetItem *item = dxMemFieldList->item(dxMemFieldList->currentRow(), 0);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void TfrmEditAll::setCurrentField(const QString &name)
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            dxMemFieldList->setCurrentCell(i, 0);
            return;
        }
    }
}

void TfrmEditAll::setRecordCount(int count)
{
    dxBarAnzahl->setText(count == 1 ? QStringLiteral("1 Datensatz wird bearbeitet")
                                    : QStringLiteral("%1 Datensätze werden bearbeitet").arg(count));
}

QStringList TfrmEditAll::lines() const
{
    QStringList out;
    for (int i = 0; i < ListBox->count(); ++i)
        out << ListBox->item(i)->text();
    return out;
}

void TfrmEditAll::MemDataSourceDataChange()
{
    // Cleared first so that a value typed for one field is not carried over to the next.
    ValueEdit->clear();
    Memo1->clear();
    const EditField *f = field(currentField());
    if (!f)
        return;
    const FieldKindText t = fieldKindText(f->kind);
    // A negative page means that the kind has no editor; page and labels then stay unchanged.
    if (t.page < 0)
        return;
    Notebook1->setCurrentIndex(t.page);
    Typ->setText(t.typ);
    FeldBez->setText(t.description);
}

void TfrmEditAll::IncBtnClick()
{
    const QString name = currentField();
    if (name.isEmpty())
        return;
    QString value;
    switch (Notebook1->currentIndex()) {
    case 1: value = Memo1->toPlainText(); break;
    case 2: value = rbActivate->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); break;
    default: value = ValueEdit->text(); break;
    }
    // An earlier line for the same field is removed, so adding a field again replaces its value.
    // The loop runs backwards because taking an item out shifts those behind it: once row 2 is
    // gone, the old row 3 is row 2 and a forward count would pass over it.
    for (int i = ListBox->count() - 1; i >= 0; --i) {
        const QString line = ListBox->item(i)->text();
        if (line.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            delete ListBox->takeItem(i);
    }
    ListBox->addItem(name + QLatin1Char('=') + value);
    updateOk();
}

void TfrmEditAll::ListBoxClick()
{
    const QListWidgetItem *item = ListBox->currentItem();
    if (!item)
        return;
    const QString line = item->text();
    // Only the first equals sign separates: Formel=a=b gives the field Formel and the value a=b.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString value = eq < 0 ? QString() : line.mid(eq + 1);
    // Selecting the field comes first, as it empties the editors and sets the page that the switch
    // then reads.
    setCurrentField(line.left(eq < 0 ? line.size() : eq));
    switch (Notebook1->currentIndex()) {
    case 1: Memo1->setPlainText(value); break;
    case 2:
        if (value == QLatin1String("TRUE"))
            rbActivate->setChecked(true);
        else if (value == QLatin1String("FALSE"))
            rbDeactivate->setChecked(true);
        break;
    default: ValueEdit->setText(value); break;
    }
}

void TfrmEditAll::cbMacrosClick() { cxGridMacro->setVisible(cbMacros->isChecked()); }

// The macro name replaces the whole text of the line edit; it is not inserted at the cursor.
void TfrmEditAll::cxGridMacroDBMacroCellDblClick(int row)
{
    if (const QTableWidgetItem *item = cxGridMacro->item(row, 0))
        ValueEdit->setText(item->text());
}

void TfrmEditAll::dxProfileClick()
{
    // The callback receives the list widget itself and may change its lines, so the OK button is
    // brought up to date afterwards.
    if (m_profiles)
        m_profiles(*ListBox);
    updateOk();
}

void TfrmEditAll::OkBtnClick()
{
    if (ListBox->count() == 0)
        return;
    // The dialog closes only when a callback is set and returns true; otherwise it stays open with
    // its lines.
    if (m_run && m_run(lines()))
        accept();
}

// Handles Return in the line edit. The trimmed text is offered to m_macro and written back only
// when that returns true; if the line edit is empty after that, m_default may supply a value for
// the current field. A non-empty result goes straight into the list, while an empty value can be
// added only with the button.
void TfrmEditAll::valueEditEnter()
{
    QString text = ValueEdit->text().trimmed();
    if (m_macro && m_macro(text))
        ValueEdit->setText(text);
    if (ValueEdit->text().isEmpty() && m_default) {
        const QString d = m_default(currentField());
        if (!d.isEmpty())
            ValueEdit->setText(d);
    }
    if (!ValueEdit->text().isEmpty())
        IncBtnClick();
}

void TfrmEditAll::updateOk() { OkBtn->setEnabled(ListBox->count() > 0); }

void TfrmEditAll::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_warned limits the notice to the first show, as a dialog hidden and shown again gets this
    // event anew. The zero timer puts the message box off until control is back in the event loop,
    // so that it does not block inside the show event.
    if (m_warnAll && !m_warned) {
        m_warned = true;
        QTimer::singleShot(0, this, [this] { zk::ui::information(this, QStringLiteral("Achtung! Es werden alle Datensätzte bearbeitet!")); });
    }
}

bool TfrmEditAll::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == ListBox && key->key() == Qt::Key_Delete) {
            // With no current row takeItem() returns null, and deleting null does nothing.
            delete ListBox->takeItem(ListBox->currentRow());
            updateOk();
            return true;
        }
        if (watched == ValueEdit) {
            // Returning true swallows the key, so Return does not reach the dialog, where it could
            // press a default button.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                valueEditEnter();
                return true;
            }
            const QString typ = Typ->text();
            // A decimal comma is turned into a point while typing, so 1,5 is entered as 1.5. For
            // whole numbers both characters are dropped further down.
            if (typ == QLatin1String("ftFloat") && key->text() == QLatin1String(",")) {
                ValueEdit->insert(QStringLiteral("."));
                return true;
            }
            if (typ == QLatin1String("ftInteger") && (key->text() == QLatin1String(",") || key->text() == QLatin1String(".")))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zk::edittools
