/*
 * Lets the user choose a field, an operator and values, and runs the resulting condition on the
 * active mask. Opening the dialog fills the field list and the history from that mask; the chosen
 * field's type picks the operator page, and CheckButtons fits the value boxes to the operator.
 * OkBtnClick does the whole search, whether started by the button, by Enter or by searchCell
 * without a visible dialog. Each way out passes through done and FormClose, which store the
 * options and empty the lists, so the next use starts from the mask active then.
 */
#include "records/search/SearchDlg.h"

#include "core/context/Busy.h"
#include "core/data/DM1.h"
#include "core/mainwindow/Morrin.h"
#include "core/widgets/RadioGroup.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zk::search {

namespace {

const QString kSection = QStringLiteral("SuchDlg");

QString caseCaption(bool checked)
{
    return checked ? QStringLiteral("&Groß-/Kleinschreibung beachten")
                   : QStringLiteral("&Groß-/Kleinschreibung nicht beachten");
}

QString notFoundText()
{
    return QStringLiteral("Gesuchter Datensatz ist nicht vorhanden!");
}

// Invalid covers a missing mask, a missing data set and an unknown field alike. cbDatenFeldChange
// takes it as a sign that the field list no longer fits the active mask.
zk::db::ColumnKind kindOf(const TfrmMaske *mask, const QString &field)
{
    if (!mask || !mask->nxCachedDataSet())
        return zk::db::ColumnKind::Invalid;
    for (const zk::db::FieldInfo &f : mask->nxCachedDataSet()->records().fields())
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return f.type.kind;
    return zk::db::ColumnKind::Invalid;
}

} // namespace

// The name is empty when there is no user database; reloadHistory and OkBtnClick treat an empty
// history table in the settings as no history.
QString searchHistoryTable(MorrinMasks &masks)
{
    TDataM1 *dm = masks.main().dataModule();
    if (!dm || !dm->hasUserDatabase() || !dm->nxDatabase())
        return {};
    return dm->userTableName(QStringLiteral("ZKSQL"));
}

TfrmSearch::TfrmSearch(MorrinMasks &masks, std::function<SearchSettings()> settings, QWidget *parent)
    : QDialog(parent)
    , m_masks(masks)
    , m_settingsSource(std::move(settings))
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Suchen nach:"));
    setProperty("helpContext", 10201);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    layout->addLayout(top);

    auto *fieldLabel = new QLabel(QStringLiteral("Such&feld:"), this);
    cbDatenFeld = new QComboBox(this);
    cbDatenFeld->setObjectName(QStringLiteral("cbDatenFeld"));
    cbDatenFeld->setEditable(false);
    fieldLabel->setBuddy(cbDatenFeld);
    lbFieldCaption = new QLabel(QStringLiteral("Datenbankfeld"), this);
    lbFieldCaption->setObjectName(QStringLiteral("lbFieldCaption"));
    top->addWidget(fieldLabel, 0, 0);
    top->addWidget(cbDatenFeld, 0, 1, 1, 3);
    top->addWidget(lbFieldCaption, 1, 1, 1, 3);

    // setEditable has to come first, since a combo box has neither line edit nor completer before
    // it. The filter sits on both the box and its line edit, so Enter is caught whichever of them
    // gets the key. NoInsert leaves the list of recent values to rememberValue alone.
    auto valueBox = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setEditable(true);
        box->setMaxVisibleItems(12);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->completer()->setCompletionMode(QCompleter::PopupCompletion);
        box->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
        return box;
    };
    lbSearch1 = new QLabel(QStringLiteral("&Suchmaske:"), this);
    lbSearch1->setObjectName(QStringLiteral("lbSearch1"));
    Such1 = valueBox("Such1");
    Such1->setFixedWidth(445);
    lbSearch1->setBuddy(Such1);
    lbSearch2 = new QLabel(QStringLiteral("&bis"), this);
    lbSearch2->setObjectName(QStringLiteral("lbSearch2"));
    Such2 = valueBox("Such2");
    Such2->setFixedWidth(205);
    lbSearch2->setBuddy(Such2);
    top->addWidget(lbSearch1, 2, 0);
    auto *values = new QHBoxLayout;
    values->addWidget(Such1);
    values->addWidget(lbSearch2);
    values->addWidget(Such2);
    values->addStretch();
    top->addLayout(values, 2, 1, 1, 3);

    CaseCheck = new QCheckBox(caseCaption(false), this);
    CaseCheck->setObjectName(QStringLiteral("CaseCheck"));
    connect(CaseCheck, &QCheckBox::toggled, this, &TfrmSearch::setCaseCaption);
    top->addWidget(CaseCheck, 3, 1, 1, 3);

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    const QString groupTitle = QStringLiteral(" Vergleichsoperationen: ");
    SQLOption1 = new RadioGroup(groupTitle, operatorItems(OperatorPage::Text), Notebook, 3);
    SQLOption1->setObjectName(QStringLiteral("SQLOption1"));
    SQLOption2 = new RadioGroup(groupTitle, operatorItems(OperatorPage::NumberDate), Notebook, 3);
    SQLOption2->setObjectName(QStringLiteral("SQLOption2"));
    SQLOption3 = new RadioGroup(groupTitle, operatorItems(OperatorPage::Boolean), Notebook, 3);
    SQLOption3->setObjectName(QStringLiteral("SQLOption3"));
    // The order of these pages must match the values of OperatorPage, because shownPage casts the
    // index and others set it from the enum. The bare widget added last is the Empty page.
    Notebook->addWidget(SQLOption1);
    Notebook->addWidget(SQLOption2);
    Notebook->addWidget(SQLOption3);
    Notebook->addWidget(new QWidget(Notebook));
    layout->addWidget(Notebook);
    connect(SQLOption2, &RadioGroup::itemIndexChanged, this, &TfrmSearch::CheckButtons);

    auto *combine = new QGroupBox(this);
    auto *combineLayout = new QHBoxLayout(combine);
    SQLNeu = new QRadioButton(QStringLiteral("SQL neu setzten"), combine);
    SQLNeu->setObjectName(QStringLiteral("SQLNeu"));
    SQLAnd = new QRadioButton(QStringLiteral("&UND"), combine);
    SQLAnd->setObjectName(QStringLiteral("SQLAnd"));
    SQLOr = new QRadioButton(QStringLiteral("O&DER"), combine);
    SQLOr->setObjectName(QStringLiteral("SQLOr"));
    SQLAndNot = new QRadioButton(QStringLiteral("UND NICHT"), combine);
    SQLAndNot->setObjectName(QStringLiteral("SQLAndNot"));
    for (QRadioButton *b : {SQLNeu, SQLAnd, SQLOr, SQLAndNot})
        combineLayout->addWidget(b);
    combineLayout->addStretch();
    cbLockSearch = new QCheckBox(QStringLiteral("Gesperrte Datensätze ausschließen"), combine);
    cbLockSearch->setObjectName(QStringLiteral("cbLockSearch"));
    cbLockSearch->setChecked(true);
    combineLayout->addWidget(cbLockSearch);
    layout->addWidget(combine);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // reloadHistory fills the six columns by position, so a change of order here needs the same
    // change there.
    m_historyModel = new QStandardItemModel(0, 6, this);
    m_historyModel->setHorizontalHeaderLabels({QStringLiteral("Anzahl"), QStringLiteral("gesucht am:"),
                                               QStringLiteral("Suchfeld"), QStringLiteral("Suchmaske 1"),
                                               QStringLiteral("Suchmaske 2"), QStringLiteral("Vergleichsoperation")});
    cxGrid1->setModel(m_historyModel);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A clicked row number is used directly as an index into m_history, which holds only while the
    // view keeps the model's order.
    cxGrid1->setSortingEnabled(false);
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->setMinimumHeight(140);
    connect(cxGrid1, &QTableView::clicked, this, [this](const QModelIndex &index) {
        cxGrid1DBTableView1CellClick(index.row());
    });
    layout->addWidget(cxGrid1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    Cancelbtn = new QPushButton(QStringLiteral("Abbruch"), this);
    Cancelbtn->setObjectName(QStringLiteral("Cancelbtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(Cancelbtn);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(Cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal comes from the user's choice alone, not from setCurrentIndex; code that
    // selects a field has to call cbDatenFeldChange itself when the page should follow.
    connect(cbDatenFeld, &QComboBox::activated, this, &TfrmSearch::cbDatenFeldChange);

    // creation: the options, page 0, empty values, the recent values
    m_settings = m_settingsSource ? m_settingsSource() : SearchSettings();
    readOptions();
    Notebook->setCurrentIndex(0);
    if (m_settings.autoComplete) {
        if (const std::optional<QStringList> lines = zk::text::readTextLines(recentValuesFile())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            Such1->addItems(*lines);
            Such2->addItems(*lines);
            QApplication::restoreOverrideCursor();
        }
    }
    // Adding items to an empty combo box selects the first one, so its text is cleared again here.
    Such1->setEditText(QString());
    Such2->setEditText(QString());
    cxGrid1->setEnabled(m_settings.saveSearch);
    setFixedSize(sizeHint().expandedTo(QSize(640, 470)));
}

// The list of Such1 stands for both boxes: they are loaded from the same file, and rememberValue
// adds to and trims both alike. Nothing is written when completion is switched off, so an existing
// file stays as it was.
TfrmSearch::~TfrmSearch()
{
    if (!m_settings.autoComplete)
        return;
    QStringList lines;
    for (int i = 0; i < Such1->count(); ++i)
        lines << Such1->itemText(i);
    if (!zk::text::writeTextLines(recentValuesFile(), lines, zk::text::Encoding::Utf8))
        qWarning("Zalkor: the recent search values could not be written to %s", qPrintable(recentValuesFile()));
}

// The folder and the name are joined as they are, so userFolder must end with its separator.
QString TfrmSearch::recentValuesFile() const
{
    return m_settings.userFolder + QStringLiteral("ZKSearch.$$$");
}

TfrmMaske *TfrmSearch::activeMask() const
{
    return m_masks.activeMask();
}

void TfrmSearch::readOptions()
{
    if (m_settings.settingsFile.isEmpty())
        return;
    zk::ini::IniFile ini(m_settings.settingsFile);
    CaseCheck->setChecked(ini.readBool(kSection, QStringLiteral("Case"), false));
    SQLOption1->setItemIndex(ini.readInteger(kSection, QStringLiteral("Option1"), 0));
    SQLOption2->setItemIndex(ini.readInteger(kSection, QStringLiteral("Option2"), 0));
    SQLOption3->setItemIndex(ini.readInteger(kSection, QStringLiteral("Option3"), 0));
    setCaseCaption();
}

// The main window keeps these for the next run; they are written whenever the
// dialog closes, so an abrupt end loses nothing.
void TfrmSearch::writeOptions() const
{
    if (m_settings.settingsFile.isEmpty())
        return;
    zk::ini::IniFile ini(m_settings.settingsFile);
    ini.writeBool(kSection, QStringLiteral("Case"), CaseCheck->isChecked());
    ini.writeInteger(kSection, QStringLiteral("Option1"), SQLOption1->itemIndex());
    ini.writeInteger(kSection, QStringLiteral("Option2"), SQLOption2->itemIndex());
    ini.writeInteger(kSection, QStringLiteral("Option3"), SQLOption3->itemIndex());
    if (!ini.save())
        qWarning("Zalkor: the search options could not be written to %s", qPrintable(m_settings.settingsFile));
}

void TfrmSearch::setCaseCaption()
{
    CaseCheck->setText(caseCaption(CaseCheck->isChecked()));
}

OperatorPage TfrmSearch::shownPage() const
{
    return OperatorPage(Notebook->currentIndex());
}

// The Empty page yields -1, which has no operator label, so a search from there ends with
// buildCondition's message.
int TfrmSearch::chosenItem() const
{
    switch (shownPage()) {
    case OperatorPage::Text:
        return SQLOption1->itemIndex();
    case OperatorPage::NumberDate:
        return SQLOption2->itemIndex();
    case OperatorPage::Boolean:
        return SQLOption3->itemIndex();
    case OperatorPage::Empty:
        break;
    }
    return -1;
}

// cbDatenFeld shows captions while fSearchField holds the field names, and the two must stay
// parallel because an index in one is used in the other. Without a mask or an open data set both
// remain empty.
void TfrmSearch::BuiltSearchFields()
{
    cbDatenFeld->clear();
    fSearchField.clear();
    TfrmMaske *mask = activeMask();
    zk::masks::MaskDataSet *data = mask ? mask->nxCachedDataSet() : nullptr;
    if (!data || !data->isOpen())
        return;
    const QAbstractItemModel *grid = mask->recordGrid() ? mask->recordGrid()->model() : nullptr;
    const QList<zk::db::FieldInfo> &fields = data->records().fields();
    for (int i = 0; i < fields.size(); ++i) {
        fSearchField << fields.at(i).name;
        // Every field has a grid column; without a grid the label the grid would show.
        QString caption = grid && i < grid->columnCount() ? grid->headerData(i, Qt::Horizontal).toString()
                                                           : data->displayLabel(i);
        caption = caption.trimmed();
        cbDatenFeld->addItem(caption.isEmpty() ? fields.at(i).name : caption);
    }
    cbLockSearch->setVisible(fSearchField.contains(QStringLiteral("ZKLock"), Qt::CaseInsensitive));
    // A record view that no longer names the record's files (its index value
    // changed meanwhile) is brought up to date before the user searches from it.
    const zk::masks::MaskRecordFiles &files = mask->recordFiles();
    if (data->hasField(files.IndexFeld)) {
        QString index = data->text(files.IndexFeld);
        // The last extension is cut before the comparison, so "A100.doc" is looked for as "A100";
        // a text that merely begins with a point is kept whole.
        const qsizetype dot = index.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            index.truncate(dot);
        if (!files.IndexDatei.contains(index))
            mask->refreshRecordState();
    }
}

// The name is compared without regard to case, and a name not in the list leaves the present
// choice alone.
void TfrmSearch::selectField(const QString &field)
{
    const qsizetype index = [&] {
        for (qsizetype i = 0; i < fSearchField.size(); ++i)
            if (fSearchField.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return qsizetype(-1);
    }();
    if (index >= 0) {
        cbDatenFeld->setCurrentIndex(int(index));
        cbDatenFeldChange();
    }
}

void TfrmSearch::cbDatenFeldChange()
{
    if (cbDatenFeld->count() == 0)
        return;
    const int index = cbDatenFeld->currentIndex();
    OkBtn->setEnabled(index >= 0);
    if (index < 0 || index >= fSearchField.size())
        return;
    const QString field = fSearchField.at(index);
    lbFieldCaption->setText(QStringLiteral("Feld: ") + field);
    Such1->setEnabled(true);
    // An unknown type means the list was built for other data. It is rebuilt from the active mask
    // instead of choosing a page for a field that is not there.
    const zk::db::ColumnKind kind = kindOf(activeMask(), field);
    if (kind == zk::db::ColumnKind::Invalid) {
        BuiltSearchFields();
        CheckButtons();
        return;
    }
    // A type without a page keeps the page shown. The Boolean page returns early because its
    // conditions use no typed value, so the value boxes need no change.
    if (const std::optional<OperatorPage> page = pageOf(kind)) {
        Notebook->setCurrentIndex(int(*page));
        if (*page == OperatorPage::Boolean)
            return;
    }
    CheckButtons();
}

// Combining needs a selection in effect, so the four radio buttons are enabled only with
// SQLActive. The second value box is enabled only for "ist zwischen" on the number and date page;
// otherwise it is emptied and disabled, and OkBtnClick reads a disabled box as no value.
void TfrmSearch::CheckButtons()
{
    TfrmMaske *mask = activeMask();
    const bool sqlMode = mask && mask->search().SQLActive;
    for (QRadioButton *b : {SQLNeu, SQLAnd, SQLOr, SQLAndNot})
        b->setEnabled(sqlMode);
    const bool between = SQLOption2->itemIndex() == kBetweenItem;
    if (between && shownPage() == OperatorPage::NumberDate) {
        Such1->setFixedWidth(205);
        Such2->setEnabled(true);
        lbSearch1->setText(QStringLiteral("&von:"));
    } else {
        Such1->setFixedWidth(445);
        Such2->setEnabled(false);
        Such2->setEditText(QString());
        lbSearch1->setText(QStringLiteral("&Suchmaske:"));
    }
    lbSearch2->setVisible(between);
    Such2->setVisible(between);
    // This also runs while the dialog is hidden, as in searchCell, where moving the focus would
    // serve nothing.
    if (isActiveWindow()) {
        if (Such1->currentText().isEmpty())
            Such1->setFocus();
        else if (Such2->isEnabled())
            Such2->setFocus();
    }
}

void TfrmSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSearch::FormShow()
{
    m_settings = m_settingsSource ? m_settingsSource() : m_settings;
    if (m_settings.sqlNewSet)
        SQLNeu->setChecked(true);
    // showFor has filled the list before the dialog opens; when it was opened directly the list is
    // still empty from the last FormClose.
    if (cbDatenFeld->count() == 0)
        BuiltSearchFields();
    if (cbDatenFeld->currentIndex() < 0 && cbDatenFeld->count() > 0)
        cbDatenFeld->setCurrentIndex(0);
    // A field chosen without the dialog adapting to it (the first one of a
    // new list): it adapts now.
    if (cbDatenFeld->currentIndex() >= 0 && !lbFieldCaption->text().startsWith(QStringLiteral("Feld: ")))
        cbDatenFeldChange();
    CheckButtons();
    // Follows CheckButtons, which may have put the focus into the second box.
    Such1->setFocus();
    Such1->lineEdit()->selectAll();
    setCaseCaption();
    cxGrid1->setEnabled(m_settings.saveSearch);
    reloadHistory();
}

void TfrmSearch::reloadHistory()
{
    // Rows and model are emptied together and filled in the same order, so that model row n is
    // always m_history's entry n. Without a mask, a table or a connection the history simply stays
    // empty.
    m_history.clear();
    m_historyModel->removeRows(0, m_historyModel->rowCount());
    TfrmMaske *mask = activeMask();
    const QString table = m_settings.historyTable;
    zk::db::Connection *db = m_masks.database();
    if (!mask || table.isEmpty() || !db)
        return;
    QString error;
    m_history = SearchHistory(*db, table).rows(mask->tableName(), &error);
    if (!error.isEmpty())
        qWarning("Zalkor: the search history could not be read: %s", qPrintable(error));
    for (const SearchHistoryRow &row : std::as_const(m_history)) {
        QList<QStandardItem *> items;
        auto *count = new QStandardItem(QString::number(row.result));
        count->setTextAlignment(Qt::AlignCenter);
        items << count << new QStandardItem(row.time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")))
              << new QStandardItem(row.field) << new QStandardItem(row.value1) << new QStandardItem(row.value2)
              << new QStandardItem(operatorLabel(row.code));
        m_historyModel->appendRow(items);
    }
    cxGrid1->resizeColumnsToContents();
}

void TfrmSearch::cxGrid1DBTableView1CellClick(int row)
{
    if (row < 0 || row >= m_history.size())
        return;
    const SearchHistoryRow &r = m_history.at(row);
    for (qsizetype i = 0; i < fSearchField.size(); ++i) {
        if (fSearchField.at(i).compare(r.field, Qt::CaseInsensitive) == 0) {
            cbDatenFeld->setCurrentIndex(int(i));
            break;
        }
    }
    Such1->setEditText(r.value1);
    Such2->setEditText(r.value2);
    cbLockSearch->setChecked(r.lock);
    // Code 201 turns to the number and date page and selects item 1 of SQLOption2. The page is set
    // before the item, because a changed item calls CheckButtons, which looks at the page shown. A
    // code not in the table leaves page and operator alone.
    if (const std::optional<PageItem> p = pageItemOf(r.code)) {
        Notebook->setCurrentIndex(int(p->page));
        RadioGroup *group = p->page == OperatorPage::Text ? SQLOption1
                          : p->page == OperatorPage::NumberDate ? SQLOption2 : SQLOption3;
        group->setItemIndex(p->item);
    }
    lbFieldCaption->setText(QStringLiteral("Feld: ") + r.field);
    CheckButtons();
    // The values restored show in the boxes (CheckButtons empties a second
    // value the operator does not take).
    if (Such2->isEnabled())
        Such2->setEditText(r.value2);
}

// New values go to the top and the list is cut from the bottom: with a limit of 3, adding "d" to
// a, b, c leaves d, a, b. A value already listed with the same case keeps its place, and a limit
// below 1 counts as 1. The edit text is saved and put back because changes to the list can alter
// it.
void TfrmSearch::rememberValue(const QString &value)
{
    if (!m_settings.autoComplete || value.trimmed().isEmpty())
        return;
    for (QComboBox *box : {Such1, Such2}) {
        const QString text = box->currentText();
        if (box->findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            box->insertItem(0, value);
        while (box->count() > qMax(1, m_settings.autoCompleteLines))
            box->removeItem(box->count() - 1);
        box->setEditText(text);
    }
}

// Returns true when the condition ran, even if it found nothing. Hiding comes first so that
// messages and the opened mask are not covered; an exec still in progress returns only after this
// method has finished. From here on every exit must call done, which sets the result and triggers
// FormClose.
bool TfrmSearch::OkBtnClick()
{
    if (isVisible())
        hide();
    // searchCell gets here without FormShow, so the settings have to be fetched again.
    if (m_settingsSource)
        m_settings = m_settingsSource();
    TfrmMaske *mask = activeMask();
    const int index = cbDatenFeld->currentIndex();
    // Enter in a value box without a field chosen runs nothing.
    if (!mask || !mask->nxCachedDataSet() || !mask->nxCachedDataSet()->isOpen() || index < 0
        || index >= fSearchField.size()) {
        done(QDialog::Rejected);
        return false;
    }
    QString v1 = Such1->currentText();
    const QString v2 = Such2->isEnabled() ? Such2->currentText() : QString();
    // Kept as typed, with a table prefix if there is one, since the prefix is cut from v1 below.
    rememberValue(v1);
    const QString field = fSearchField.at(index);

    // A value that starts with a table name and "%" searches in that table.
    if (const qsizetype percent = v1.indexOf(QLatin1Char('%')); percent > 0) {
        // "Kunden%Meier" has its "%" at position 6: if a table "Kunden" exists, the search goes
        // there with the value "Meier". A "%" at position 0 is an ordinary wildcard, and text
        // before a "%" that names no table leaves the value whole.
        const QString table = v1.left(percent).trimmed();
        zk::db::Connection *db = m_masks.database();
        if (db && !table.contains(QLatin1Char('"')) && db->tableExists(table)) {
            v1 = v1.mid(percent + 1);
            if (table.compare(mask->tableName(), Qt::CaseInsensitive) != 0) {
                BusyGuard busy(m_masks.busyState());
                TfrmMaske *shown = nullptr;
                // The first open mask of the table is reused; only without one is the table
                // opened.
                for (TfrmMaske *m : m_masks.masks())
                    if (m->tableName().compare(table, Qt::CaseInsensitive) == 0 && !shown)
                        shown = m;
                if (shown)
                    m_masks.main().activateMask(shown);
                else
                    m_masks.DatenbankPreOpen(table, QString(), QString());
                // The active mask has changed, so it is read and checked again. The field keeps
                // the name chosen earlier, and its type is looked up anew in this mask.
                mask = activeMask();
                if (!mask || !mask->nxCachedDataSet() || !mask->nxCachedDataSet()->isOpen()) {
                    done(QDialog::Rejected);
                    return false;
                }
            }
        }
    }

    zk::db::Connection *db = m_masks.database();
    const zk::db::Dialect dialect(db ? db->engine() : zk::db::Engine::SQLite);
    SearchInput input;
    input.field = field;
    input.kind = kindOf(mask, field);
    input.page = shownPage();
    input.item = chosenItem();
    input.value1 = v1;
    input.value2 = v2;
    input.caseSensitive = CaseCheck->isChecked();
    const BuiltCondition condition = buildCondition(input, dialect);
    if (!condition.error.isEmpty()) {
        zk::ui::error(this, condition.error);
        done(QDialog::Rejected);
        return false;
    }
    // Shows the user what was really searched, for example "05.03.2024" for a typed "5.3." in
    // 2024.
    Such1->setEditText(condition.value1);
    if (Such2->isEnabled())
        Such2->setEditText(condition.value2);

    // The combination with the selection in effect.
    const bool sqlMode = mask->search().SQLActive;
    const QString previous = sqlMode ? mask->nxCachedDataSet()->records().whereLine() : QString();
    // Stays New without a selection in effect, whichever radio button is still checked from an
    // earlier search.
    Combine how = Combine::New;
    if (sqlMode && !SQLNeu->isChecked()) {
        if (SQLAnd->isChecked())
            how = Combine::And;
        else if (SQLOr->isChecked())
            how = Combine::Or;
        else if (SQLAndNot->isChecked())
            how = Combine::AndNot;
    }
    // isHidden, not isVisible: the dialog is hidden by now, so isVisible would be false for all
    // its children. What counts is whether BuiltSearchFields hid the box because the mask has no
    // ZKLock field.
    const bool excludeLocked = !cbLockSearch->isHidden() && cbLockSearch->isChecked();
    const QString line = whereLine(previous, condition.text, how, excludeLocked, dialect);
    // The searched fields add up across combined searches: "Name;" and then "Ort" give
    // "Name;Ort;", which ChangeBrowserTitel splits again to mark the columns.
    const QString fields = (how == Combine::New ? QString() : mask->search().SQLFelder) + field + QLatin1Char(';');

    const bool ok = mask->runCondition(line, QString(), true, zk::db::ConditionOrigin::Typed);
    m_searched = mask;
    if (!ok) {
        QCoreApplication::processEvents();
        zk::ui::error(this, TfrmMaske::searchFailedText(mask->searchError()));
        // Cleared before the headers are redrawn, because ChangeBrowserTitel reads the field list
        // from the mask.
        mask->setSearchFields(QString());
        ChangeBrowserTitel();
        done(QDialog::Rejected);
        return false;
    }
    mask->setSearchFields(fields);
    const int found = mask->MainDataSource() ? mask->MainDataSource()->recordCount() : 0;
    // A new search ends the order rows of the linked-mask command.
    if (TDataM1 *dm = m_masks.main().dataModule()) {
        dm->ClearAndCloseZKOrder();
        dm->nxOrderQuery().tag = 0;
    }
    // The colour rules mask buttons added belong to the selection they were
    // made for.
    mask->DeleteAllRules();
    if (m_settings.saveSearch) {
        const QString table = m_settings.historyTable;
        // The search has already run, so a history row that cannot be stored brings a message but
        // does not change the result.
        if (!table.isEmpty() && db) {
            SearchHistoryRow row;
            row.table = mask->tableName();
            row.value1 = condition.value1;
            row.value2 = condition.value2;
            row.field = field;
            row.lock = cbLockSearch->isChecked();
            row.code = condition.code;
            row.sql = mask->queryLine(0) + QLatin1Char('\n') + line;
            row.time = QDateTime::currentDateTime();
            row.result = found;
            QString error;
            if (!SearchHistory(*db, table).add(row, &error))
                zk::ui::error(this, QStringLiteral("Die Suche konnte nicht im Suchverlauf gespeichert werden:\n") + error);
        }
    }
    ChangeBrowserTitel();
    m_masks.main().fLastSearch = condition.value1;
    if (found > 0) {
        if (QTableView *grid = mask->recordGrid()) {
            // The row stays and only the column moves, so the current cell lands on the searched
            // field.
            const int column = mask->MainDataSource()->fieldIndex(field);
            if (column >= 0 && grid->currentIndex().isValid())
                grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), column));
        }
    } else {
        // An empty result is still a completed search: the dialog ends as accepted and the new
        // selection stays in effect.
        zk::ui::information(this, notFoundText());
    }
    done(QDialog::Accepted);
    return true;
}

// Sets up the dialog's own controls and then runs OkBtnClick, so a cell search follows the same
// path as a typed one, history included. SQLNeu is checked so that a combination left from an
// earlier search has no effect. If no field is selected it returns false before any search.
bool TfrmSearch::searchCell(const QString &field, const QString &text)
{
    BuiltSearchFields();
    selectField(field);
    if (cbDatenFeld->currentIndex() < 0)
        return false;
    switch (shownPage()) {
    case OperatorPage::Text:
        SQLOption1->setItemIndex(0);
        break;
    case OperatorPage::NumberDate:
        SQLOption2->setItemIndex(0);
        break;
    case OperatorPage::Boolean:
        SQLOption3->setItemIndex(0);
        break;
    case OperatorPage::Empty:
        break;
    }
    CheckButtons();
    Such1->setEditText(text);
    SQLNeu->setChecked(true);
    return OkBtnClick();
}

// With `adjust` the page follows the field's type. Without it the page and operator stay as they
// were, and writing "Feld: " into the label also keeps FormShow from adapting, since that prefix
// is its sign that the field is settled. An empty value leaves the text of the last search in the
// box.
int TfrmSearch::showFor(const QString &field, bool adjust, const QString &value)
{
    BuiltSearchFields();
    if (!field.isEmpty() && adjust) {
        selectField(field);
    } else if (!field.isEmpty()) {
        for (qsizetype i = 0; i < fSearchField.size(); ++i)
            if (fSearchField.at(i).compare(field, Qt::CaseInsensitive) == 0)
                cbDatenFeld->setCurrentIndex(int(i));
        lbFieldCaption->setText(QStringLiteral("Feld: ") + field);
    }
    if (!value.isEmpty())
        Such1->setEditText(value);
    return exec();
}

// Overridden because QDialog's accept and reject both end here, so Cancel and Escape are tidied up
// like a finished search. OkBtnClick must not use the field lists afterwards, as FormClose has
// emptied them.
void TfrmSearch::done(int result)
{
    QDialog::done(result);
    FormClose(result == QDialog::Accepted);
}

void TfrmSearch::FormClose(bool accepted)
{
    writeOptions();
    if (accepted && m_searched)
        m_searched->refreshRecordState();
    // The empty list makes the next FormShow rebuild it, and the label without "Feld: " makes it
    // adapt to the chosen field.
    cbDatenFeld->clear();
    fSearchField.clear();
    lbFieldCaption->setText(QStringLiteral("Datenbankfeld"));
    m_history.clear();
    m_historyModel->removeRows(0, m_historyModel->rowCount());
}

// Enter in a value box starts the search here, and returning true stops the key from travelling on
// to the default button, which would start it a second time.
bool TfrmSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool inValues = watched == Such1 || watched == Such2 || watched == Such1->lineEdit()
                           || watched == Such2->lineEdit();
        if (inValues && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            OkBtnClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Relies on grid column i showing field i, and stops at the shorter of the two counts. Each column
// is written, the unsearched ones with an empty value, so marks of an earlier search disappear;
// without an active selection all of them do.
void TfrmSearch::ChangeBrowserTitel()
{
    TfrmMaske *mask = activeMask();
    QTableView *grid = mask ? mask->recordGrid() : nullptr;
    zk::masks::MaskDataSet *data = mask ? mask->nxCachedDataSet() : nullptr;
    if (!grid || !grid->model() || !data)
        return;
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    const QStringList searched = mask->search().SQLFelder.split(separators, Qt::SkipEmptyParts);
    const bool active = mask->search().SQLActive;
    const QIcon picture = QIcon::fromTheme(QStringLiteral("edit-find"));
    QAbstractItemModel *model = grid->model();
    for (int i = 0; i < model->columnCount() && i < data->fieldCount(); ++i) {
        const bool mark = active && searched.contains(data->field(i).name, Qt::CaseInsensitive);
        model->setHeaderData(i, Qt::Horizontal, mark ? QVariant(picture) : QVariant(), Qt::DecorationRole);
    }
}

} // namespace zk::search
