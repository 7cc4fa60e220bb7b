#pragma once
// The per-user order table (`ZKOrder_` and the database user name) as the
// mask's CAD hand-over and the CAM exports use it, and `CreateUserOrder`,
// which fills it with one order row per marked record of a mask when the user
// has no order of his own loaded.

#include <QDateTime>
#include <QString>

#include <functional>

class OrderQuery;

class TDataM1;
class TfrmMaske;

namespace zk::db {
class Connection;
}

namespace zk::masks {

// The data module's order services.
class OrderTable
{
public:
    virtual ~OrderTable();

    // The order query; its tag tells whether the user loaded an order (10).
    virtual OrderQuery &nxOrderQuery() = 0;
    // The connection the table lives on; null while offline.
    virtual zk::db::Connection *connection() = 0;
    // The table's name and schema (empty: the main database).
    virtual QString tableName() const = 0;
    virtual QString schema() const = 0;
    // See TDataM1.
    virtual bool isZKOrderActive(bool fOpen) = 0;
    virtual bool CreateZKOrder(bool fOpen) = 0;
    virtual bool ClearAndCloseZKOrder() = 0;
    virtual QString lastError() const = 0;
};

// The order table of the program's data module.
class DataModuleOrderTable : public OrderTable
{
public:
    explicit DataModuleOrderTable(TDataM1 &dm)
        : m_dm(dm)
    {
    }
    OrderQuery &nxOrderQuery() override;
    zk::db::Connection *connection() override;
    QString tableName() const override;
    QString schema() const override;
    bool isZKOrderActive(bool fOpen) override;
    bool CreateZKOrder(bool fOpen) override;
    bool ClearAndCloseZKOrder() override;
    QString lastError() const override;

private:
    TDataM1 &m_dm;
};

// `CreateUserOrder`: re-creates the order table and writes one row per marked
// data row of the mask's grid, in selection order, from the row's own fields;
// `fOrderNr` puts "1000" into `Auftrag`. False (reason in *error) when the
// table could not be made or a row not written. `now` gives the time of each
// row (`Termin`, `RNR`); unset, the clock.
bool CreateUserOrder(TfrmMaske &mask, OrderTable &orders, bool fOrderNr, QString *error = nullptr,
                     const std::function<QDateTime()> &now = {});

// The row number `RNR` of an order row made at `when`: the date as the number
// yyyymmdd plus the time as the number hhnnsszzz.
qint64 orderRowNumber(const QDateTime &when);

} // namespace zk::masks
