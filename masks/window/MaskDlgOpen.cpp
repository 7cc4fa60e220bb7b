// Opening a table in a mask window: the first show, the open with its query
// of up to three lines and the update statements of the record set, the
// table settings file held in memory, the index field and the record folder,
// the field properties, the record shown last; and the window's activation,
// which mirrors its state on the main window.
#include "masks/window/MaskDlg.h"

#include "core/context/Busy.h"
#include "core/macros/Counter.h"
#include "platform/text/DateEntry.h"
#include "platform/fs/FileNames.h"
#include "platform/sys/System.h"
#include "core/rights/Rights.h"
#include "masks/controls/DataControl.h"
#include "masks/controls/MaskBtn.h"
#include "masks/data/MaskDataSet.h"
#include "masks/data/RecordGridModel.h"
#include "masks/definition/MaskDefinition.h"
#include "masks/window/MaskFrame.h"
#include "masks/definition/TableIni.h"
#include "masks/definition/UserMaskIni.h"
#include "masks/gridview/RecordGrid.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QBoxLayout>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QItemSelectionModel>
#include <QPointer>

using namespace zk::masks;

namespace {

// The SQL wait cursor while a table opens.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Mask windows are told apart by their names (the main window mirrors the
// one activated last).
int maskWindowsMade = 0;

} // namespace

MaskFrame &TfrmMaske::frame() const
{
    return m_host.frame();
}

UserMaskIni TfrmMaske::userIni() const
{
    const MaskSettings s = m_host.settings();
    return UserMaskIni(s.userFolder, s.databaseUser);
}

bool TfrmMaske::hasSearch() const
{
    return m_dataSet && m_dataSet->sqlLines().size() > 1;
}

QString TfrmMaske::queryLine(int index) const
{
    const QStringList lines = m_dataSet ? m_dataSet->sqlLines() : QStringList();
    return index >= 0 && index < lines.size() ? lines.at(index) : QString();
}

void TfrmMaske::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

// --- first show ------------------------------------------------------------------

void TfrmMaske::FormShow()
{
    if (m_shown || m_closing)
        return;
    m_shown = true;
    // Without a database the host supplies the data source itself.
    zk::db::Connection *db = m_host.database();
    if (!db)
        return;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("frmMaske_%1").arg(++maskWindowsMade));

    // Busy while the table opens, on every path out of here.
    BusyGuard busy(m_host.busyState());
    m_numbering.settle();

    // the mask file the window is built from
    DbmFile file;
    const QString local = zk::fs::resolveCase(zk::fs::pathMap().toLocal(m_maskFile));
    file.load(local);
    const MaskDefinition d = MaskDefinition::read(file);

    ZeichnungsBtn = nullptr;
    m_files.LinkList.clear();
    FRulsList.clear();
    m_search.SQLList.clear();
    m_files.CopyFieldListe.clear();
    frxDataSources.clear();

    const MaskSettings settings = m_host.settings();
    m_table.DBPfad = settings.databaseFolder.isEmpty() ? QString() : AddPathDelimiter(settings.databaseFolder);
    m_table.Tabelle = d.datenBank.tabelle;
    m_table.MaskTitel = d.datenBank.titel;
    AExt = d.datenBank.cadExt.value_or(settings.cadExtension);
    APrg = -1;
    for (int i = 0; i < settings.extensions.size(); ++i) {
        if (settings.extensions.at(i).compare(AExt, Qt::CaseInsensitive) == 0) {
            APrg = i;
            break;
        }
    }

    // no table named, or no database folder
    if (m_table.Tabelle == QLatin1String("ERROR") || m_table.Tabelle.isEmpty() || m_table.DBPfad.isEmpty() || !QFileInfo(m_table.DBPfad).isDir()) {
        zk::ui::error(m_host.messageParent(), QStringLiteral("Fehler beim öffnen der Datenbank.") + QLatin1Char('\n')
                                                  + QStringLiteral("Überprüfen Sie Ihre Maske. Verknüpfte Tabelle kann nicht geöffnet werden!"));
        return;
    }
    // the database lacks the table: the window goes
    if (!db->tableExists(m_table.Tabelle)) {
        zk::ui::error(m_host.messageParent(), QStringLiteral("Achtung!") + QLatin1Char('\n')
                                                  + QStringLiteral("In der Datenbank \"") + settings.databaseAlias
                                                  + QStringLiteral("\" ist die Tabelle \"") + m_table.DBPfad + m_table.Tabelle
                                                  + QStringLiteral("\" ist nicht vorhanden."));
        close();
        return;
    }

    // the first selection holds only the newest record
    m_table.DatenBankini = m_table.DBPfad + m_table.Tabelle + QStringLiteral(".INI");
    const std::optional<qint64> newest = newestKey(*db, m_table.Tabelle);
    const bool opened =
        Datenbankoeffnen(m_table.Tabelle, QStringLiteral("Where ZKID = ") + QString::number(newest.value_or(0)), QString());

    // the look of the editors
    if (opened) {
        cxStyleController->nativeLook = false;
        cxStyleController->hotTextBold = settings.hotTextBold;
        cxStyleController->style = d.style;
    }
}

std::optional<qint64> TfrmMaske::newestKey(zk::db::Connection &db, const QString &table)
{
    const zk::db::Dialect &dialect = db.dialect();
    const zk::db::Result r = db.exec(QStringLiteral("SELECT MAX(") + dialect.quoteName(QStringLiteral("ZKID"))
                                     + QStringLiteral(") FROM ") + dialect.quoteName(table));
    if (!r || r.rows.isEmpty())
        return std::nullopt;
    const QVariant v = r.value();
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// --- the cached dataset -----------------------------------------------------------

void TfrmMaske::createDataSet(zk::db::Connection &db)
{
    if (m_dataSet && &m_dataSet->records().connection() == &db)
        return;
    MaskDataSet *previous = m_dataSet;
    auto *data = new MaskDataSet(db, this);
    m_dataSet = data;
    data->beforeOpen = [this] { MainQueryBeforeOpen(); };
    data->afterOpen = [this] { nxCachedDataSetAfterOpen(); };
    data->beforeInsert = [this] { return nxCachedDataSetBeforeInsert(); };
    data->newRecord = [this] { nxCachedDataSetNewRecord(); };
    data->afterInsert = [this] { nxCachedDataSetAfterInsert(); };
    data->beforeEdit = [this] { return nxCachedDataSetBeforeEdit(); };
    data->afterEdit = [this] { nxCachedDataSetAfterEdit(); };
    data->beforePost = [this] { return nxCachedDataSetBeforePost(); };
    data->afterPost = [this] { nxCachedDataSetAfterPost(); };
    data->postError = [this] { nxCachedDataSetPostError(); };
    data->beforeCancel = [this] { nxCachedDataSetBeforeCancel(); };
    data->afterCancel = [this] { nxCachedDataSetAfterCancel(); };
    data->beforeDelete = [this] { return nxCachedDataSetBeforeDelete(); };
    data->afterDelete = [this] { nxCachedDataSetAfterDelete(); };
    data->beforeScroll = [this] { nxCachedDataSetBeforeScroll(); };
    data->showError = [this](const QString &text) { zk::ui::error(this, text); };
    // Input the field cannot take: the user hears which and goes back to it.
    data->refusedInput = [this](DataLink *link, const QString &text) {
        zk::ui::error(this, text);
        if (auto *control = dynamic_cast<DataControl *>(link))
            focusControl(control->widget());
    };
    connect(data, &DataSource::stateChanged, this, [this] { MainDataSourceStateChange(); });
    connect(data, &DataSource::dataChanged, this, [this](const QString &field) { MainDataSourceDataChange(field); });
    connect(ReloadDataSetTimer, &QTimer::timeout, this, &TfrmMaske::ReloadDataSetTimerTimer, Qt::UniqueConnection);
    if (previous) {
        // Controls and the grid bound to the dataset of the old connection
        // follow the new one.
        for (QWidget *w : findChildren<QWidget *>()) {
            if (auto *c = dynamic_cast<DataControl *>(w); c && c->dataSource() == previous)
                c->setDataBinding(data, c->dataField());
        }
        if (DBMainTableView && m_gridBehaviour) {
            // The grid's own model (sort marks, rules) stays in front of the rows.
            m_gridBehaviour->setSourceModel(new RecordGridModel(data, DBMainTableView));
        } else if (DBMainTableView) {
            QAbstractItemModel *old = DBMainTableView->model();
            DBMainTableView->setModel(new RecordGridModel(data, DBMainTableView));
            delete old;
        }
        m_dataSource = nullptr;
        setMainDataSource(data);
        // A new model brings a new selection model; the grid's own keeps its.
        if (DBMainTableView && !m_gridBehaviour)
            connectRecordGrid(DBMainTableView);
        delete previous;
        attachGridReader();
        return;
    }
    setMainDataSource(data);
}

void TfrmMaske::connectRecordGrid(QTableView *view)
{
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view, [this, view](const QModelIndex &current) {
        DataSource *source = m_dataSource;
        if (!source || !current.isValid() || current.row() == source->currentRow())
            return;
        if (!source->isEditing()) {
            source->setCurrentRow(current.row());
            return;
        }
        // The record being edited stays the grid's row until it is posted or
        // cancelled; the form and the grid never show two records.
        QPointer<DataSource> guarded(source);
        QTimer::singleShot(0, view, [view, guarded] {
            if (guarded && guarded->currentRow() >= 0 && view->currentIndex().row() != guarded->currentRow())
                view->selectRow(guarded->currentRow());
        });
    });
}

void TfrmMaske::buildFindPanel(QWidget *grid, QTableView *view)
{
    FindPanel = new QLineEdit(grid);
    FindPanel->setObjectName(QStringLiteral("FindPanel"));
    FindPanel->setPlaceholderText(QStringLiteral("Suchen..."));
    FindPanel->setClearButtonEnabled(true);
    FindPanel->hide();
    if (auto *layout = qobject_cast<QBoxLayout *>(grid->layout()))
        layout->insertWidget(0, FindPanel);
    Schnellsuche = new QAction(QStringLiteral("Schnellsuche (Strg+F)"), view);
    Schnellsuche->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    Schnellsuche->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view->addAction(Schnellsuche);
    grid->addAction(Schnellsuche);
    PopupGitter->addAction(Schnellsuche);
    connect(Schnellsuche, &QAction::triggered, this, [this, view] {
        FindPanel->setVisible(FindPanel->isHidden());
        if (!FindPanel->isHidden())
            FindPanel->setFocus(Qt::ShortcutFocusReason);
        else
            view->setFocus(Qt::ShortcutFocusReason);
    });
    connect(FindPanel, &QLineEdit::returnPressed, this, [this] {
        const int row = findRow(FindPanel->text());
        if (row >= 0 && m_dataSource && !m_dataSource->isEditing())
            m_dataSource->setCurrentRow(row);
    });
}

int TfrmMaske::findRow(const QString &text) const
{
    const QString wanted = text.trimmed();
    const QAbstractItemModel *model = DBMainTableView ? DBMainTableView->model() : nullptr;
    if (wanted.isEmpty() || !model || !m_dataSource)
        return -1;
    const int rows = model->rowCount();
    // The rows are read in windows: the search looks at a bounded stretch
    // after the current record, so a large table never stalls the window.
    const int limit = qMin(rows, 20000);
    const int start = m_dataSource->currentRow();
    for (int step = 1; step <= limit; ++step) {
        const int row = (start + step) % rows;
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).data().toString().contains(wanted, Qt::CaseInsensitive))
                return row;
    }
    return -1;
}

void TfrmMaske::MainQueryBeforeOpen()
{
    StartTime = QDateTime::currentDateTime();
    m_openTimer.start();
}

void TfrmMaske::nxCachedDataSetAfterOpen()
{
    // the time of the query, to the millisecond and without a limit
    EndTime = QDateTime::currentDateTime();
    fRecZKID = -1;
    // The field list's properties hold for every reopening of the table.
    if (!TempField.isEmpty())
        ReadFieldProps();
    OpenTime = m_openTimer.isValid() ? m_openTimer.elapsed() : TimeDiffMilliseconds(EndTime, StartTime);
    const bool active = frame().isActive(*this);
    if (active)
        frame().setPanelText(3, openTimeText());
    // the search goes into the history of the window and the main window
    if (hasSearch()) {
        const QString where = queryLine(1);
        m_search.remember(where);
        if (active)
            frame().setSqlHistory(m_search.SQLList, where);
    } else if (active) {
        // No search in effect: the combo shows none.
        frame().setSqlHistory(m_search.SQLList, QString());
    }
}

QString TfrmMaske::openTimeText() const
{
    return QStringLiteral("Zeit ") + QString::number(OpenTime) + QStringLiteral(" msec");
}

zk::db::UpdateSql TfrmMaske::BuiltnxSqlUpdateObject() const
{
    if (!m_dataSet || !m_dataSet->isOpen())
        return {};
    const zk::db::RecordSet &records = m_dataSet->records();
    return zk::db::buildUpdateSql(records.table(), records.fieldNames(), records.sqlUpdate(), records.hasAuditLog());
}

void TfrmMaske::ReadFieldProps()
{
    if (!m_dataSet)
        return;
    m_dataSet->disableControls();
    m_dataSet->ReadFieldProps(TempField);
    m_dataSet->enableControls();
}

// --- the record shown last ----------------------------------------------------------

void TfrmMaske::writeLastRec()
{
    if (!m_dataSet || !m_dataSet->isOpen() || m_table.Tabelle.isEmpty())
        return;
    UserMaskIni ini = userIni();
    if (const std::optional<qint64> key = m_dataSet->currentKey())
        ini.setLastRec(m_table.Tabelle, *key);
    ini.setTreeListH(m_table.Tabelle, TreelistPanel ? TreelistPanel->width() : 0);
}

void TfrmMaske::gotoLastRec()
{
    const qint64 key = userIni().lastRec(m_table.Tabelle);
    if (key > 0)
        m_dataSet->locate(key);
}

// --- the open ----------------------------------------------------------------------

QString TfrmMaske::cannotOpenText(const QString &table, const QString &reason)
{
    const QString text = QStringLiteral("Achtung! Kann %1 nicht öffnen, Datenbank inkompatibel.").arg(table);
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

bool TfrmMaske::loadTableSettings(const QString &path)
{
    m_table.DatenBankini = path;
    bool found = false;
    TableIni = loadTableIni(path, &found);
    return found;
}

void TfrmMaske::setFolders(const QString &databaseFolder, const QString &cadFolder)
{
    m_table.DBPfad = databaseFolder;
    m_table.CadPath = cadFolder;
}

bool TfrmMaske::Datenbankoeffnen(const QString &Datei, const QString &SQLStrg, const QString &sqlOrder,
                                 zk::db::ConditionOrigin origin)
{
    // the right to open the table
    if (!m_host.checkForAccess(Datei, 1)) {
        zk::ui::warning(this, AccessDeniedText);
        return false;
    }
    zk::db::Connection *db = m_host.database();
    if (!db) {
        zk::ui::error(this, QStringLiteral("Fehler!\nDer Datenbankserver ist offline!"));
        return false;
    }
    // A table name becomes a file name in the database folder: it must stay there.
    if (!zk::fs::isSafeFileNameComponent(Datei)) {
        zk::ui::error(this, cannotOpenText(Datei, QString()));
        return false;
    }

    WaitCursor cursor;
    // Busy until the table is open and back on its last record, so the data
    // state and record-change handlers do not act on a half-open mask.
    BusyGuard busy(m_host.busyState());
    const bool active = frame().isActive(*this);
    if (active)
        frame().setLockButton(false, false);
    createDataSet(*db);

    // the table open so far remembers where the user was
    writeLastRec();
    View->setCurrentIndex(0);

    // the table settings, held while the table is open
    if (!loadTableSettings(tableIniPath(m_table.DBPfad, Datei)))
        zk::ui::message(this, missingTableIniText(m_table.DatenBankini));
    const TableSettings table(*TableIni);
    BarCodeStrg = table.barcode();
    InsertFocus = table.focusField();
    m_files.IndexFeld = table.index();
    m_files.ErwIndex = table.erwIndex();
    EmailField = table.emailField();
    m_dataSet->records().setFlipOrder(table.flipOrder());
    if (active)
        frame().setFlipOrderButtonDown(table.flipOrder());

    // counter numbering
    m_numbering.configure(table.counterFile(), table.counterFields(), m_table.DBPfad);

    m_table.Tabelle = Datei;
    if (m_search.SQLActive) {
        if (active)
            frame().setSqlButtonDown(false);
        m_search.SQLAlt.clear();
        m_search.SQLActive = false;
    }
    m_search.SQLWhere.clear();

    // the query's lines
    const QString where = SQLStrg.trimmed();
    QString order = where.isEmpty() ? QString() : sqlOrder.trimmed();
    if (order.isEmpty())
        order = gridOrderLine(Datei);
    if (!where.isEmpty()) {
        m_search.SQLWhere = where;
        m_search.SQLOrder = order;
        m_search.SQLOrigin = origin;
        m_search.SQLActive = true;
        if (active)
            frame().setSqlButtonDown(true);
    }

    // open; the update statements follow the table settings
    m_dataSet->records().setSqlUpdate(table.sqlUpdate());
    if (!m_dataSet->open(Datei, where, order, origin)) {
        const QString firstError = m_dataSet->lastError();
        if (!where.isEmpty()) {
            // once more without the condition; a sort stays
            if (!m_dataSet->open(Datei, QString(), order, origin)) {
                // One box, with the engine's reason in it.
                zk::ui::information(this, cannotOpenText(Datei, firstError));
                m_search.drop();
                if (active)
                    frame().setSqlButtonDown(false);
                return false;
            }
            // The condition is not in effect: the search state says so.
            m_search.drop();
            if (active) {
                frame().setSqlButtonDown(false);
                frame().setPanelText(5, QStringLiteral("Suche nicht ausgeführt: ") + firstError);
            }
        } else {
            zk::ui::information(this, cannotOpenText(Datei, firstError));
            return false;
        }
    }

    // the index field
    const zk::db::RecordSet &records = m_dataSet->records();
    if (m_files.IndexFeld.isEmpty()) {
        zk::ui::error(this, noIndexFieldText());
    } else if (!records.hasField(m_files.IndexFeld)) {
        zk::ui::error(this, unknownIndexFieldText(m_files.IndexFeld));
        m_files.IndexFeld.clear();
    }
    if (m_files.IndexFeld.isEmpty())
        m_files.IndexFeld = QStringLiteral("ZKID");

    LastReport = userIni().lastReport(m_table.Tabelle, LastReport);

    // the record folder
    m_table.CadPath = table.cadPath(GetComputerNameText());
    if (!m_table.CadPath.isEmpty()) {
        const QString expanded = checkIniMacro(m_table.CadPath, QString(), false);
        // The folder keeps the case it was configured with: this file system,
        // unlike Windows, tells upper and lower case apart.
        m_table.CadPath = AddPathDelimiter(zk::fs::resolveCase(zk::fs::pathMap().toLocal(expanded)));
        if (!QFileInfo(m_table.CadPath).isDir())
            QDir().mkpath(m_table.CadPath);
        if (!QFileInfo(m_table.CadPath).isDir())
            zk::ui::error(this, cadPathNotFoundText(m_table.CadPath));
    }

    // the field properties of the mask's field list
    if (!TempField.isEmpty())
        ReadFieldProps();

    // the width of the file tree
    if (TreelistPanel && BrowserSplitter1) {
        const int width = userIni().treeListWidth(m_table.Tabelle, TreelistPanel->width());
        QList<int> sizes = BrowserSplitter1->sizes();
        if (sizes.size() == 2) {
            const int total = sizes.at(0) + sizes.at(1);
            sizes[1] = qMax(1, width);
            sizes[0] = qMax(0, total - sizes[1]);
            BrowserSplitter1->setSizes(sizes);
        }
    }

    // back to the record shown last
    if (records.hasKey())
        gotoLastRec();
    else
        zk::ui::message(this, zk::db::missingKeyText(m_table.Tabelle));

    // The table is open: the record-change handler runs (it stays idle while
    // an outer guard, the last run's restore, keeps the program busy).
    busy.release();
    MainDataSourceDataChange(QString());

    const bool open = m_dataSet->isOpen();
    if (active) {
        BuiltLockBtn();
        // The Word button follows the table now shown.
        frame().setWordButtonEnabled(TableIni && TableIni->sectionExists(QStringLiteral("Word")));
    }
    return open;
}

// --- reload and searches ------------------------------------------------------------------

bool TfrmMaske::dxBarReloadClick()
{
    if (!m_dataSet || !m_dataSet->isOpen())
        return false;
    BusyGuard busy(m_host.busyState());
    fRecZKID = -1;
    WaitCursor cursor;
    const int row = m_dataSet->currentRow();
    const int count = m_dataSet->recordCount();
    const QList<std::pair<int, int>> marks = markedRanges();
    const bool ok = m_dataSet->reload();
    if (!ok || !DBMainTableView)
        return ok;
    if (m_dataSet->currentRow() >= 0 && m_dataSet->currentRow() != row)
        DBMainTableView->selectRow(m_dataSet->currentRow());
    else if (m_dataSet->recordCount() == count)
        // The same records again (a post, the reload after it): the user's
        // marks stay on them.
        markRanges(marks);
    return ok;
}

bool TfrmMaske::runCondition(const QString &whereLine, const QString &orderLine, bool quiet,
                             zk::db::ConditionOrigin origin)
{
    m_searchError.clear();
    if (!m_dataSet || !m_dataSet->isOpen() || m_table.Tabelle.isEmpty())
        return false;
    const QString where = whereLine.trimmed();
    if (where.isEmpty())
        return false;
    if (m_dataSet->isEditing() && !m_dataSet->post())
        return false;
    bool ok = false;
    QString reason;
    {
        WaitCursor cursor;
        BusyGuard busy(m_host.busyState());
        const bool active = frame().isActive(*this);
        const QString order = orderLine.trimmed().isEmpty() ? gridOrderLine(m_table.Tabelle) : orderLine;
        ok = m_dataSet->open(m_table.Tabelle, where, order, origin);
        if (ok) {
            m_search.apply(where, orderLine.trimmed(), origin);
        } else {
            // The table again, without the condition that did not open: the
            // search state says what is in effect.
            reason = conditionError(where);
            m_dataSet->open(m_table.Tabelle, QString(), QString());
            m_search.drop();
        }
        if (active)
            frame().setSqlButtonDown(m_search.SQLActive);
    }
    // The record count and the rest follow the selection now in effect.
    refreshRecordState();
    BuiltLockBtn();
    m_searchError = ok ? QString() : reason;
    if (!ok && !quiet)
        zk::ui::warning(this, searchFailedText(reason));
    return ok;
}

bool TfrmMaske::switchSearchOff()
{
    m_searchError.clear();
    if (!m_dataSet || !m_dataSet->isOpen())
        return false;
    const QString where = m_dataSet->records().whereLine();
    m_search.SQLAlt = where;
    if (where.trimmed().isEmpty()) {
        m_search.SQLActive = false;
        return false;
    }
    if (m_dataSet->isEditing() && !m_dataSet->post())
        return false;
    bool ok = false;
    {
        WaitCursor cursor;
        BusyGuard busy(m_host.busyState());
        const QString order = m_dataSet->records().orderLine();
        ok = m_dataSet->open(m_table.Tabelle, QString(), order, m_search.SQLOrigin);
        if (!ok)
            ok = m_dataSet->open(m_table.Tabelle, QString(), QString());
        m_search.SQLWhere.clear();
        // A sort line left keeps the selection a search selection.
        m_search.SQLActive = ok && hasSearch();
    }
    refreshRecordState();
    BuiltLockBtn();
    return ok;
}

bool TfrmMaske::switchSearchOn()
{
    const QString previous = m_search.SQLAlt.trimmed();
    if (previous.isEmpty() || !m_dataSet || !m_dataSet->isOpen())
        return false;
    return runCondition(previous, m_dataSet->records().orderLine(), true, m_search.SQLOrigin);
}

QString TfrmMaske::searchFailedText(const QString &reason)
{
    return QStringLiteral("Die Suche konnte nicht ausgeführt werden:") + QLatin1Char('\n') + reason;
}

QString TfrmMaske::conditionError(const QString &whereLine) const
{
    const zk::db::DbError error = m_dataSet->records().lastError();
    zk::db::Connection *db = m_host.database();
    // A refusal of the condition guard already speaks of the typed text.
    if (!db || error.kind == zk::db::ErrorKind::Refused || error.kind == zk::db::ErrorKind::ConnectionFailed)
        return error.text;
    // The engine is asked about the condition alone, as typed (it passed the
    // guard with the open): the record set's brackets around it must not
    // show up as the user's mistake (SQLite's 'near ")"').
    static const QRegularExpression where(QStringLiteral("^where(?=[\\s(])"), QRegularExpression::CaseInsensitiveOption);
    QString condition = whereLine.trimmed();
    if (const QRegularExpressionMatch m = where.match(condition); m.hasMatch())
        condition = condition.mid(m.capturedLength()).trimmed();
    // EXPLAIN plans without reading a row, on both engines.
    const zk::db::Result alone = db->exec(QStringLiteral("EXPLAIN SELECT * FROM ") + db->dialect().quoteName(m_table.Tabelle)
                                          + QStringLiteral(" WHERE ") + condition);
    return alone || alone.error.text.isEmpty() ? error.text : alone.error.text;
}

// --- activation ------------------------------------------------------------------------

void TfrmMaske::FormActivate()
{
    if (m_closing)
        return;
    MaskFrame &f = frame();
    const bool open = m_dataSet && m_dataSet->isOpen();
    // the search history of this window
    f.setSqlHistory(m_search.SQLList, hasSearch() ? queryLine(1) : QString());
    // the batch list
    f.setBatchList(TableIni ? TableIni->readSection(QStringLiteral("Batch")) : QStringList());
    // the rest only for a window newly made active
    if (m_host.busyState().isBusy() || objectName() == f.activeChildName())
        return;
    f.updateMenuItems();
    if (open) {
        f.setFlipOrderButtonDown(m_dataSet->records().flipOrder());
        f.setActiveChildName(objectName());
        f.setSqlButtonDown(hasSearch());
        BuiltLockBtn();
        f.buildCaption();
        f.setPanelVisible(7, DDEVerbindung);
        f.setPreviewButton(ViewPanel && !ViewPanel->isHidden(), FPreview);
        f.setWordButtonEnabled(TableIni && TableIni->sectionExists(QStringLiteral("Word")));
        f.setPanelText(3, openTimeText());
        f.setPanelText(2, recordCountText());
        MainDataSourceStateChange();
        refreshRecordState();
        f.refresh();
    }
}

QString TfrmMaske::recordCountText() const
{
    const int n = m_dataSource ? m_dataSource->recordCount() : 0;
    return n == 1 ? QStringLiteral("1 Datensatz") : QStringLiteral("%1 Datensätze").arg(n);
}
