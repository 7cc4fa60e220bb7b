/*
 * Fills the user's order table from the rows marked in a mask and passes order-table calls on to
 * the data module. CreateUserOrder first has the table made, then builds one parameterised INSERT
 * per marked row, taking columns only for those fields the mask's data really has. The adapter
 * class holds no state of its own; connection, table name and last error are asked from the data
 * module at each call. One moment is taken per row and serves both its date text and its row
 * number.
 */
#include "masks/userorder/UserOrder.h"

#include "core/data/DM1.h"
#include "core/data/OrderQuery.h"
#include "core/data/UserTables.h"
#include "masks/data/DataSource.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/text/German.h"

#include <QDateTime>
#include <QThread>

namespace zk::masks {

OrderTable::~OrderTable() = default;

OrderQuery &DataModuleOrderTable::nxOrderQuery()
{
    return m_dm.nxOrderQuery();
}

zk::db::Connection *DataModuleOrderTable::connection()
{
    return m_dm.nxDatabase();
}

QString DataModuleOrderTable::tableName() const
{
    return m_dm.orderTable();
}

QString DataModuleOrderTable::schema() const
{
    // Offline this gives an empty text, the same as for the main database, so a caller has to
    // check the connection first, as CreateUserOrder does.
    zk::db::Connection *db = m_dm.nxDatabase();
    return db ? zk::data::orderTableSchema(*db) : QString();
}

bool DataModuleOrderTable::isZKOrderActive(bool fOpen)
{
    return m_dm.isZKOrderActive(fOpen);
}

bool DataModuleOrderTable::CreateZKOrder(bool fOpen)
{
    return m_dm.CreateZKOrder(fOpen);
}

bool DataModuleOrderTable::ClearAndCloseZKOrder()
{
    return m_dm.ClearAndCloseZKOrder();
}

QString DataModuleOrderTable::lastError() const
{
    return m_dm.lastError();
}

// The two numbers are added, not written one after the other. The time 14:05:09.123 becomes
// 140000000 + 500000 + 9000 + 123 = 140509123, and the date number is added on top. The qint64
// casts keep the products out of int range trouble.
qint64 orderRowNumber(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const qint64 date = qint64(d.year()) * 10000 + d.month() * 100 + d.day();
    const qint64 time = qint64(t.hour()) * 10000000 + qint64(t.minute()) * 100000 + t.second() * 1000 + t.msec();
    return date + time;
}

namespace {

// The column widths of the order table: a longer value is stored cut, as the
// table's fixed-width columns keep it.
QString fitted(const QString &column, const QString &value)
{
    // Column names match without regard to case. A column that is not in the list, or one without
    // a positive length, keeps its value whole.
    for (const zk::db::ColumnDef &c : zk::data::orderTableColumns())
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.type.length > 0 ? value.left(c.type.length) : value;
    return value;
}

} // namespace

bool CreateUserOrder(TfrmMaske &mask, OrderTable &orders, bool fOrderNr, QString *error,
                     const std::function<QDateTime()> &clock)
{
    // Callers may pass no error pointer; the reason is then dropped and only the false result
    // remains.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // This comes before the mask's data is looked at, so with no row marked the table is still
    // made and the result is true.
    if (!orders.CreateZKOrder(true))
        return fail(orders.lastError());
    zk::db::Connection *db = orders.connection();
    const DataSource *data = mask.MainDataSource();
    if (!db || !data)
        return fail(QStringLiteral("Keine Verbindung zur Datenbank."));
    const zk::db::Dialect &d = db->dialect();
    // The schema is put in front only when there is one, since quoting an empty schema name would
    // not give a valid table name.
    const QString table = orders.schema().isEmpty() ? d.quoteName(orders.tableName())
                                                    : d.quoteName(orders.schema(), orders.tableName());
    const int indexField = data->fieldIndex(mask.recordFiles().IndexFeld);
    // An empty optional means the mask has no such field, and the column is then left out of the
    // INSERT. A field that exists but is null is a different case and still gets its column.
    auto gridText = [&](int row, const QString &field) -> std::optional<QString> {
        const int f = data->fieldIndex(field);
        if (f < 0)
            return std::nullopt;
        return DataSource::valueToText(data->field(f).type, data->rowValue(row, f));
    };
    auto gridValue = [&](int row, const QString &field) -> std::optional<QVariant> {
        const int f = data->fieldIndex(field);
        if (f < 0)
            return std::nullopt;
        return data->rowValue(row, f);
    };

    // A marked row outside the loaded records is passed over without an error.
    for (int row : mask.selectedRows()) {
        if (row < 0 || row >= data->recordCount())
            continue;
        QStringList columns;
        QVariantList values;
        // Name and value are appended together, so both lists stay in step with the question marks
        // built from them. Only texts are cut to the column width; numbers and nulls go through as
        // they are.
        auto put = [&](const QString &column, const QVariant &value) {
            columns << d.quoteName(column);
            values << (value.typeId() == QMetaType::QString ? QVariant(fitted(column, value.toString())) : value);
        };
        if (fOrderNr)
            put(QStringLiteral("Auftrag"), QStringLiteral("1000"));
        put(QStringLiteral("CadID"),
            indexField >= 0 ? DataSource::valueToText(data->field(indexField).type, data->rowValue(row, indexField))
                            : QString());
        const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
        put(QStringLiteral("Termin"), zk::text::formatDateTime(now));
        put(QStringLiteral("AuftragsMenge"), 1);
        // Anzahl stands in only when the mask has no field Menge. A Menge that exists but is null
        // writes null and does not fall back.
        if (auto v = gridValue(row, QStringLiteral("Menge")))
            put(QStringLiteral("Menge"), v->isNull() ? QVariant() : QVariant(v->toInt()));
        else if (auto a = gridValue(row, QStringLiteral("Anzahl")))
            put(QStringLiteral("Menge"), a->isNull() ? QVariant() : QVariant(a->toInt()));
        for (const char *name : {"Laenge", "Breite"})
            if (auto v = gridValue(row, QLatin1String(name)))
                put(QLatin1String(name), v->isNull() ? QVariant() : QVariant(v->toDouble()));
        if (auto v = gridText(row, QStringLiteral("Kunde")))
            put(QStringLiteral("Kunde"), *v);
        if (auto v = gridText(row, QStringLiteral("ArtikelNr")))
            put(QStringLiteral("Artikelnummer"), *v);
        if (auto v = gridText(row, QStringLiteral("ArtikelStammNr")))
            put(QStringLiteral("HArtikel"), *v);
        put(QStringLiteral("RNR"), QString::number(orderRowNumber(now)));
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const zk::db::Result r = db->exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (")
                                              + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                              + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                                          values);
        // The first failed row ends the run, and the marked rows after it are not tried.
        if (!r)
            return fail(r.error.text);
        // Row numbers come from the clock: the next row gets a later one.
        if (!clock)
            QThread::msleep(1);
    }
    return true;
}

} // namespace zk::masks
