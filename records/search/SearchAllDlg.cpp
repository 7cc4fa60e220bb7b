/*
 * Counts, table by table, the records in which one field matches a typed value, and lets the user
 * pick a table to open. The constructor takes the field names and kinds from the mask's query;
 * OkBtnClick() turns the choice into a condition, and countInAllTables() runs it while its
 * callback fills the list and processes events. Those events let a stop or cancel in: both set
 * m_stop, which the callback reports back after the current table. Running bars a second search
 * meanwhile. After accept() the caller reads DBName, SQLStrg and field().
 */
#include "records/search/SearchAllDlg.h"

#include "core/widgets/RadioGroup.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "records/search/SearchCondition.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zk::search {

namespace {

// The number types whose value is compared as a number in every table.
bool isNumeric(zk::db::ColumnKind kind)
{
    // Kinds not listed here count as text, so condition() compares them with a string literal or a
    // LIKE pattern.
    switch (kind) {
    case zk::db::ColumnKind::SmallInt:
    case zk::db::ColumnKind::Integer:
    case zk::db::ColumnKind::Word:
    case zk::db::ColumnKind::Float:
    case zk::db::ColumnKind::LargeInt:
        return true;
    default:
        return false;
    }
}

} // namespace

TfrmSearchAll::TfrmSearchAll(zk::db::Connection *connection, TfrmMaske *mask, QWidget *parent)
    : QDialog(parent)
    , m_connection(connection)
{
    setObjectName(QStringLiteral("frmSearchAll"));
    setWindowTitle(QStringLiteral("Erweiterte Suche"));
    setProperty("helpContext", 10203);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    Feld = new QComboBox(this);
    Feld->setObjectName(QStringLiteral("Feld"));
    Such = new QLineEdit(this);
    Such->setObjectName(QStringLiteral("Such"));
    Such->installEventFilter(this);
    form->addRow(QStringLiteral("Datenfeld:"), Feld);
    form->addRow(QStringLiteral("Suchmaske:"), Such);
    layout->addLayout(form);
    // The order of the captions is tied to condition(), which reads the item index: 0 equal, 1
    // contains, 2 begins with, 3 ends with.
    SearchOptions = new RadioGroup(QStringLiteral("Vergleichsoperation:"),
                                   {QStringLiteral("ist &gleich"), QStringLiteral("&enthält"),
                                    QStringLiteral("&beginnt mit"), QStringLiteral("en&det mit")},
                                   this, 4);
    SearchOptions->setObjectName(QStringLiteral("SearchOptions"));
    SearchOptions->setItemIndex(0);
    layout->addWidget(SearchOptions);
    LockCheck = new QCheckBox(QStringLiteral("&gesperrte Datensätze einschliessen"), this);
    LockCheck->setObjectName(QStringLiteral("LockCheck"));
    OpenOption = new QCheckBox(QStringLiteral("Falls gefunden, Tabelle öffnen"), this);
    OpenOption->setObjectName(QStringLiteral("OpenOption"));
    OpenOption->setChecked(true);
    layout->addWidget(LockCheck);
    layout->addWidget(OpenOption);

    m_hits = new QStandardItemModel(0, 2, this);
    m_hits->setHorizontalHeaderLabels({QStringLiteral("Tabelle"), QStringLiteral("Anzahl")});
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setModel(m_hits);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->verticalHeader()->hide();
    Grid1->verticalHeader()->setDefaultSectionSize(20);
    Grid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(Grid1, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { Grid1DblClick(index.row()); });
    layout->addWidget(Grid1, 1);

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    layout->addWidget(lbStatus);
    auto *buttons = new QHBoxLayout;
    AbbruchBtn = new QPushButton(QStringLiteral("Suche stoppen"), this);
    AbbruchBtn->setObjectName(QStringLiteral("AbbruchBtn"));
    AbbruchBtn->hide();
    buttons->addWidget(AbbruchBtn);
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("&OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Abbruch"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &TfrmSearchAll::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmSearchAll::CancelBtnClick);
    connect(AbbruchBtn, &QPushButton::clicked, this, &TfrmSearchAll::AbbruchBtnClick);
    connect(Feld, &QComboBox::currentIndexChanged, this, &TfrmSearchAll::checkOk);
    connect(Such, &QLineEdit::textChanged, this, &TfrmSearchAll::checkOk);
    resize(520, 420);

    zk::masks::MaskDataSet *data = mask ? mask->nxCachedDataSet() : nullptr;
    if (data && data->isOpen()) {
        // The two lists and the combo box grow together, so one index means the same field in all
        // three.
        for (const zk::db::FieldInfo &f : data->records().fields()) {
            m_fields << f.name;
            m_numeric << isNumeric(f.type.kind);
            Feld->addItem(f.name);
        }
    } else {
        zk::ui::error(parent, QStringLiteral("Bitte öffnen Sie eine Datenbank."));
    }
    // Adding the first item to an empty combo box selects it; this takes the selection back, so OK
    // stays disabled until the user picks a field.
    Feld->setCurrentIndex(-1);
    checkOk();
}

// Signals call this when the field or the text changes. After a change of Running it must be
// called by hand, since no signal reports that one.
void TfrmSearchAll::checkOk()
{
    OkBtn->setEnabled(!Running && Feld->currentIndex() >= 0 && !Such->text().isEmpty());
}

QString TfrmSearchAll::field() const
{
    // value() gives an empty string for index -1, when no field is chosen.
    return m_fields.value(Feld->currentIndex());
}

QList<QPair<QString, int>> TfrmSearchAll::hits() const
{
    QList<QPair<QString, int>> out;
    for (int i = 0; i < m_hits->rowCount(); ++i)
        out << qMakePair(m_hits->item(i, 0)->text(), m_hits->item(i, 1)->text().toInt());
    return out;
}

// A numeric field is compared by equality whatever the option, since the patterns apply to text.
// For a text field and the value "Mei", option 1 gives the pattern "%Mei%", option 2 "Mei%" and
// option 3 "%Mei"; option 0 compares with the quoted value.
QString TfrmSearchAll::condition(const QString &field, bool numeric, int option, const QString &value,
                                 const zk::db::Connection &connection)
{
    const zk::db::Dialect &d = connection.dialect();
    const QString name = d.quoteName(field);
    QString body;
    if (numeric || option == 0) {
        body = name + QStringLiteral(" = ") + (numeric ? numberLiteral(value, d) : d.stringLiteral(value));
    } else {
        // "beginnt mit" finds values that begin with it, "endet mit" those
        // that end with it.
        const QString pattern = option == 1 ? QLatin1Char('%') + value + QLatin1Char('%')
                              : option == 2 ? value + QLatin1Char('%')
                                            : QLatin1Char('%') + value;
        body = likeCondition(name, pattern, false, false, d);
    }
    // The brackets keep the body one term when it is later joined with AND.
    return QStringLiteral("WHERE (") + body + QLatin1Char(')');
}

QList<TableHits> countInAllTables(zk::db::Connection &connection, const QString &condition, bool locked,
                                  const std::function<bool(const QString &table, int count)> &afterTable)
{
    const zk::db::Dialect &d = connection.dialect();
    const QString where = QStringLiteral(" WHERE ") + condition + QStringLiteral(" AND (")
                        + d.quoteName(QStringLiteral("ZKLock")) + QStringLiteral(" = ") + d.booleanLiteral(locked)
                        + QLatin1Char(')');
    QList<TableHits> hits;
    for (const QString &table : connection.tables()) {
        // A nested table ("Teile:Audit Log") belongs to its table and opens in no mask.
        if (table.contains(QLatin1Char(':')))
            continue;
        // A table without the field or without ZKLock fails and is passed over.
        const zk::db::Result r = connection.exec(QStringLiteral("SELECT count(*) FROM ") + d.quoteName(table) + where);
        const int count = r.ok ? r.value().toInt() : 0;
        if (count > 0)
            hits.append({table, count});
        // The hit is stored before the callback is asked, so a stop keeps the table just counted.
        // The callback runs for a count of 0 too.
        if (afterTable && !afterTable(table, count))
            break;
    }
    return hits;
}

// Runs the whole search inside the click handler; the window stays responsive between tables
// through processEvents() in the callback.
void TfrmSearchAll::OkBtnClick()
{
    const int index = Feld->currentIndex();
    // Enter in the search field can arrive here while a search is processing events; Running stops
    // the nested start.
    if (index < 0 || !m_connection || Running)
        return;
    m_hits->removeRows(0, m_hits->rowCount());
    m_stop = false;
    m_total = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AbbruchBtn->show();
    // While the search runs, the stop button is the default button; OK gets that role back at the
    // end.
    AbbruchBtn->setDefault(true);
    Running = true;
    checkOk();
    SearchOptions->setEnabled(true);

    const QString field = m_fields.at(index);
    // Kept with its WHERE, since the caller opens the chosen table with it; the count takes it
    // through conditionOf().
    SQLStrg = condition(field, m_numeric.at(index), SearchOptions->itemIndex(), Such->text(), *m_connection);
    const QList<TableHits> found =
        countInAllTables(*m_connection, conditionOf(SQLStrg), LockCheck->isChecked(), [this](const QString &table, int count) {
            lbStatus->setText(QStringLiteral("Suche in ") + table.toUpper());
            lbStatus->repaint();
            // Follows the search for the moment; a chosen table overwrites it before accept().
            DBName = table.toUpper();
            if (count > 0) {
                auto *countItem = new QStandardItem(QString::number(count));
                countItem->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                m_hits->appendRow({new QStandardItem(table), countItem});
                m_total += count;
            }
            emit tableSearched(table);
            // Let the stop and cancel buttons through between tables.
            QCoreApplication::processEvents();
            return !m_stop;
        });
    QApplication::restoreOverrideCursor();
    Running = false;
    lbStatus->setText(QStringLiteral("Insgesamt ") + QString::number(m_total) + QStringLiteral("x gefunden"));
    AbbruchBtn->hide();
    OkBtn->setDefault(true);
    checkOk();
    // Opens at once only for a single table with hits. The test of m_stop also covers the cancel
    // button: accept() here would overwrite the result that reject() has already set.
    if (OpenOption->isChecked() && m_hits->rowCount() == 1 && !m_stop) {
        DBName = m_hits->item(0, 0)->text().trimmed();
        accept();
    }
}

// Raises the flag and no more: the count in progress runs to its end, and the hits found so far
// stay in the list.
void TfrmSearchAll::AbbruchBtnClick()
{
    m_stop = true;
    AbbruchBtn->hide();
    SearchOptions->setEnabled(true);
}

void TfrmSearchAll::CancelBtnClick()
{
    m_stop = true;
    reject();
}

// During a search the list still grows and DBName still changes, so a double click is ignored
// until it ends.
void TfrmSearchAll::Grid1DblClick(int row)
{
    if (Running || row < 0 || row >= m_hits->rowCount())
        return;
    DBName = m_hits->item(row, 0)->text().trimmed();
    accept();
}

bool TfrmSearchAll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Such && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OkBtnClick();
            // Swallows the key; passed on, it could also press the default button, which during a
            // search is the stop button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zk::search
