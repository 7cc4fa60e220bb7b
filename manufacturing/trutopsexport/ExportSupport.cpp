/*
 * Helper functions that take a mask window's data and turn it into what an export needs: the
 * material record as a name/value map, loaded records found by their ZKID, cell values as text,
 * and folder names in the form the other side reads. A small scope object puts a text in the
 * status bar while work runs, and a factory builds the grid that shows a ScratchTable. The
 * functions keep no state between calls; missing fields or records come back as an empty result,
 * an empty text or -1.
 */
#include "manufacturing/trutopsexport/ExportSupport.h"

#include "manufacturing/trutopsexport/ScratchTable.h"
#include "masks/data/DataSource.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "masks/window/MaskServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/fs/PathMap.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QSqlField>
#include <QTableView>

namespace zk::trutops {

// Each precondition is checked before the query, and an empty query result ends the same way, so
// the caller sees one kind of "no material". The table and its key column share one name, quoted
// in the dialect of the connection; the value itself is bound.
std::optional<QVariantMap> materialRow(TfrmMaske &mask)
{
    const zk::masks::DataSource *data = mask.MainDataSource();
    zk::db::Connection *db = mask.host().database();
    if (!data || !db || !mask.FindComponent(QStringLiteral("Query_Werkstoff"))
        || data->fieldIndex(QStringLiteral("Werkstoff")) < 0)
        return std::nullopt;
    const zk::db::Dialect &d = db->dialect();
    const QString column = d.quoteName(QStringLiteral("Werkstoff"));
    const zk::db::Result r = db->exec(QStringLiteral("SELECT * FROM ") + d.quoteName(QStringLiteral("Werkstoff"))
                                          + QStringLiteral(" WHERE ") + column + QStringLiteral(" = ?"),
                                      {data->value(QStringLiteral("Werkstoff"))});
    if (!r || r.rows.isEmpty())
        return std::nullopt;
    QVariantMap row;
    for (int i = 0; i < r.columns.count(); ++i)
        row.insert(r.columns.fieldName(i), r.rows.first().value(i));
    return row;
}

// QVariantMap finds keys by exact case, so the map is walked instead. If two keys differ only in
// case, the first in the map's order wins.
std::optional<QVariant> columnValue(const QVariantMap &row, const QString &column)
{
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return std::nullopt;
}

int rowOfKey(const zk::masks::DataSource &data, qint64 key)
{
    // The field test sits in the loop condition, so data without a ZKID field runs no pass and
    // gives -1.
    const int field = data.fieldIndex(QStringLiteral("ZKID"));
    for (int row = 0; field >= 0 && row < data.recordCount(); ++row)
        if (data.rowValue(row, field).toLongLong() == key)
            return row;
    return -1;
}

QString rowText(const zk::masks::DataSource &data, int row, const QString &field)
{
    const int f = data.fieldIndex(field);
    if (f < 0)
        return QString();
    return zk::masks::DataSource::valueToText(data.field(f).type, data.rowValue(row, f));
}

QString windowsPath(const QString &localPath)
{
    return zk::fs::pathMap().toWindows(localPath);
}

QString windowsFolder(const QString &localFolder)
{
    QString folder = windowsPath(localFolder);
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    return folder;
}

// An empty folder stays empty; adding the slash would turn it into the root "/".
QString withSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

StatusNotice::StatusNotice(zk::masks::MaskFrame &frame, const QString &text)
    : m_frame(frame)
{
    m_frame.setPanelText(5, text);
    // Lets the window paint the text before the work that follows keeps the event loop waiting.
    // Other pending events, user input among them, are delivered here too.
    QCoreApplication::processEvents();
}

// The frame is held by reference, so it must outlive the notice.
StatusNotice::~StatusNotice()
{
    m_frame.setPanelText(5, QString());
}

// The view is returned without a parent; the caller's layout or splitter takes it over.
QTableView *reviewGrid(ScratchTable &table, QObject *filter)
{
    auto *view = new QTableView;
    // The model comes first, since the columns hidden below exist in the view only once it has
    // one.
    view->setModel(&table);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->verticalHeader()->hide();
    view->installEventFilter(filter);
    for (int c = 0; c < table.columnCount(); ++c)
        view->setColumnHidden(c, table.column(c).hidden);
    // Caption rows of a grouped table run across the row from its first shown column.
    const auto spanCaptions = [view, &table] {
        // Spans belong to grid row numbers, so after a regrouping the old ones would cover the
        // wrong rows.
        view->clearSpans();
        int first = 0;
        while (first < table.columnCount() - 1 && table.column(first).hidden)
            ++first;
        for (int r = 0; r < table.rowCount(); ++r)
            if (table.dataRow(r) < 0)
                view->setSpan(r, first, 1, table.columnCount() - first);
    };
    // A grouped table answers each appended, removed or regrouped row with a reset, so this one
    // signal keeps the spans right.
    QObject::connect(&table, &QAbstractItemModel::modelReset, view, spanCaptions);
    spanCaptions();
    return view;
}

} // namespace zk::trutops
