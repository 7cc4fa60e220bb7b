// What a mask window works out when its current record changes: the record
// count, the index value (the base name of the record's files) and the
// record folder, the caption and the lock display; and the main window's
// commands that act on the record grid and the search of the window.
#include "masks/window/MaskDlg.h"

#include "core/placeholders/Placeholders.h"

#include "core/context/Busy.h"
#include "platform/fs/FileNames.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskFrame.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

using namespace zk::masks;

void TfrmMaske::MainDataSourceDataChange(const QString &field)
{
    Q_UNUSED(field)
    ZKMessageTimer->stop();
    if (m_host.busyState().isBusy() || m_closing || !m_dataSource || m_dataSource->isEditing() || ReloadDataSetTimer->isActive())
        return;
    const bool active = frame().isActive(*this);
    if (active)
        frame().setPanelText(2, recordCountText());
    // The grid shows the dataset's record.
    if (DBMainTableView && m_dataSource->currentRow() >= 0) {
        QItemSelectionModel *selection = DBMainTableView->selectionModel();
        if (selection && selection->currentIndex().row() != m_dataSource->currentRow())
            DBMainTableView->selectRow(m_dataSource->currentRow());
    }
    if (!m_dataSource->isOpen() || !m_dataSource->hasField(m_files.IndexFeld))
        return;
    m_files.MemoObject = false;
    m_files.MemoFile.clear();
    emit recordTakenUp();
    // the index value names the record's files
    m_files.IndexDatei = m_dataSource->text(m_files.IndexFeld);
    if (active)
        frame().setPanelText(6, m_files.IndexDatei);
    m_files.LinkList.clear();
    // the rest once per record
    const std::optional<qint64> key = m_dataSet ? m_dataSet->currentKey() : std::nullopt;
    const int zkid = key ? int(*key) : -1;
    if (zkid == fRecZKID)
        return;
    fRecZKID = zkid;
    if (!m_files.IndexDatei.isEmpty())
        CheckMultiPfad();
    m_files.LastViewerFile.clear();
    emit recordChanged();
    if (active) {
        frame().buildCaption();
        if (m_dataSource->state() == zk::masks::DataState::Browse)
            BuiltLockBtn();
    }
}

void TfrmMaske::CheckMultiPfad()
{
    if (!TableIni || !m_dataSource)
        return;
    const QString feld = TableIni->readString(QStringLiteral("MULTIPFAD"), QStringLiteral("FELD"), QStringLiteral("ERROR"));
    const QString pattern = TableIni->readString(QStringLiteral("MULTIPFAD"), QStringLiteral("MULTIPFAD"));
    EmailField = TableIni->readString(QStringLiteral("Datenbank"), QStringLiteral("EmailFeld"));
    m_files.ErwIndexDatei.clear();
    const auto localFolder = [](const QString &folder) {
        return AddPathDelimiter(zk::fs::resolveCase(zk::fs::pathMap().toLocal(folder)));
    };
    const QString tableFolder = TableIni->readString(QStringLiteral("DatenBank"), QStringLiteral("CadPath"));
    if (feld != QLatin1String("ERROR")) {
        QString folder;
        if (!pattern.isEmpty()) {
            // Record values fill one folder level each; one that would lead elsewhere
            // (a separator, "..", a drive) leaves the record in the table's folder.
            folder = replaceFieldInPath(checkIniMacro(pattern, QString(), false))
                         .value_or(QString());
        } else {
            const QString value = m_dataSource->text(feld);
            folder = value.isEmpty() ? QStringLiteral("ERROR")
                                     : TableIni->readString(QStringLiteral("MULTIPFAD"), value, QStringLiteral("ERROR"));
        }
        if (folder.isEmpty() || folder == QLatin1String("ERROR"))
            folder = checkIniMacro(tableFolder, QString(), false);
        m_table.CadPath = localFolder(folder);
        if (!m_dataSource->text(feld).isEmpty()) {
            if (!QFileInfo(m_table.CadPath).isDir())
                QDir().mkpath(m_table.CadPath);
        } else if (!QFileInfo(m_table.CadPath).isDir()) {
            m_table.CadPath = localFolder(tableFolder);
        }
    }
    // the extended index
    if (!m_files.ErwIndex.isEmpty() && m_dataSource->hasField(m_files.ErwIndex)) {
        const QString section = m_dataSource->text(m_files.ErwIndex);
        if (!section.isEmpty()) {
            EmailField = TableIni->readString(section, QStringLiteral("EmailFeld"));
            const QString index = TableIni->readString(section, QStringLiteral("Index"));
            if (!index.isEmpty()) {
                const QString name = replaceField(checkIniMacro(index, QString(), false));
                if (zk::fs::isSafeFileNameComponent(name))
                    m_files.ErwIndexDatei = name;
            }
        }
    }
    if (frame().isActive(*this))
        frame().buildCaption();
}

// --- the main window's view of the record grid -----------------------------------------------

void TfrmMaske::refreshRecordState()
{
    fRecZKID = -1;
    MainDataSourceDataChange(QString());
}

void TfrmMaske::reopenQuery()
{
    zk::db::Connection *db = m_host.database();
    if (!m_dataSet || !db)
        return;
    // A reconnect hands out a new connection: the dataset is made anew on it
    // and the table opened again with the search in effect.
    if (&m_dataSet->records().connection() != db) {
        const QString where = m_search.SQLActive ? m_search.SQLWhere : QString();
        createDataSet(*db);
        Datenbankoeffnen(m_table.Tabelle, where, m_search.SQLOrder, m_search.SQLOrigin);
        return;
    }
    dxBarReloadClick();
}

QList<int> TfrmMaske::selectedRows() const
{
    QList<int> rows;
    if (!DBMainTableView || !DBMainTableView->selectionModel())
        return rows;
    for (const QModelIndex &i : DBMainTableView->selectionModel()->selectedRows())
        rows << i.row();
    return rows;
}

bool TfrmMaske::focusRow(int row)
{
    return m_dataSource && m_dataSource->setCurrentRow(row);
}

void TfrmMaske::selectAll()
{
    if (DBMainTableView)
        DBMainTableView->selectAll();
}

int TfrmMaske::currentRow() const
{
    return m_dataSource ? m_dataSource->currentRow() : -1;
}

void TfrmMaske::markRows(const QList<int> &rows)
{
    // In the order given, which the walks over the marks keep; a run of
    // following rows (all of them marked) is one range.
    QList<std::pair<int, int>> ranges;
    for (int row : rows) {
        if (!ranges.isEmpty() && row == ranges.last().second + 1)
            ranges.last().second = row;
        else
            ranges.append({row, row});
    }
    markRanges(ranges);
}

QList<std::pair<int, int>> TfrmMaske::markedRanges() const
{
    QList<std::pair<int, int>> ranges;
    if (DBMainTableView && DBMainTableView->selectionModel())
        for (const QItemSelectionRange &r : DBMainTableView->selectionModel()->selection())
            ranges.append({r.top(), r.bottom()});
    return ranges;
}

void TfrmMaske::markRanges(const QList<std::pair<int, int>> &ranges)
{
    QItemSelectionModel *marks = DBMainTableView ? DBMainTableView->selectionModel() : nullptr;
    if (!marks || !DBMainTableView->model())
        return;
    const QAbstractItemModel *model = DBMainTableView->model();
    const int count = model->rowCount();
    QItemSelection selection;
    for (const auto &[top, bottom] : ranges)
        if (top >= 0 && top <= bottom && bottom < count)
            selection.select(model->index(top, 0), model->index(bottom, 0));
    // The grid's current row is the record's, so the grid has no reason to
    // move the record, or to mark it alone, later.
    const int current = currentRow();
    if (current >= 0 && current < count && marks->currentIndex().row() != current)
        marks->setCurrentIndex(model->index(current, qMax(0, marks->currentIndex().column())), QItemSelectionModel::NoUpdate);
    marks->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmMaske::runSearch(const QString &table, const QString &condition)
{
    m_host.runSharedSearch(*this, table, condition.trimmed());
}

void TfrmMaske::runSearchHere(const QString &table, const QString &condition)
{
    if (!table.isEmpty() && table.compare(tableName(), Qt::CaseInsensitive) != 0
        && !Datenbankoeffnen(table, QString(), QString()))
        return;
    rememberSearch(condition);
    // Another user's condition: checked as one over the table's own columns.
    runCondition(condition, {}, false, zk::db::ConditionOrigin::Outside);
}

QString TfrmMaske::checkIniMacro(const QString &text, const QString &field, bool safe)
{
    return m_host.expandMacros(MarkedText(text), field, *this, safe);
}

QString TfrmMaske::replaceField(const QString &text) const
{
    return ReplaceField(text, currentRecord(), this);
}

std::optional<QString> TfrmMaske::replaceFieldInPath(const QString &text) const
{
    return PathFromMarked(ReplaceFieldMarked(text, currentRecord(), this));
}

std::optional<QString> TfrmMaske::checkForEnter(const QString &field, const QString &section)
{
    if (!tableSettings())
        return std::nullopt;
    return TablePreset(*tableSettings(), section, field, currentRecord(), this,
                       [&](const MarkedText &text) { return m_host.expandMacros(text, field, *this, true); });
}
