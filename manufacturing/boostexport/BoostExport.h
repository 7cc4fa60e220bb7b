#pragma once
// The work behind the two Boost dialogs, without widgets: the rows made from
// the marked records of a mask into the per-user scratch tables, and the
// PPSImport files written from the active rows on OK.

#include "core/settings/Settings.h"
#include "manufacturing/boostexport/BoostTables.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TfrmMaske;

namespace zk::db {
class Connection;
}
namespace zk::masks {
class OrderTable;
}

namespace zk::boost {

class BoostDatabase;

// What both exports need around the mask.
struct BoostEnv
{
    Settings::Boost settings;
    QString databaseUser;
    QString databaseFolder;         // where TrumpfMaterial.dat lies
    zk::db::Connection *data = nullptr; // the data database
    BoostDatabase *boost = nullptr; // open or not; may be null
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // Shown to the user (warnings of the collection, the hand-over notice).
    std::function<void(const QString &text)> warn;
    std::function<void(const QString &text)> inform;
};

// The drawing file handed to Boost: the record's local file as the Windows
// side names it, through the path map, as a share path when `unc` is set
// and a share of the path map holds it.
QString boostCadFile(const QString &localFile, bool unc);

// The record's files: every file named `base` plus an extension in `folder`,
// in name order, found without regard to case; each entry is the extension
// with its dot, as the file has it.
QStringList recordFileExtensions(const QString &folder, const QString &base);

enum class RowOutcome { Added, Skipped, Failed };

class BoostPartsExport
{
public:
    explicit BoostPartsExport(BoostEnv &env);
    ~BoostPartsExport();

    zk::cam::ScratchTable &parts() { return m_parts; }
    const BoostTableSpec &partsSpec() const { return m_partsSpec; }
    // The drawing extensions found beside the part row `key`.
    QStringList extensionsOf(qint64 key);

    // Both tables made anew; false with the reason.
    bool createTables(QString *error);
    // Adds the part row of grid row `row` (which becomes the focused record);
    // a record without a drawing file is skipped.
    RowOutcome addRecord(TfrmMaske &mask, int row, QString *error);
    // The parts file from the active rows; an empty path without error when
    // there is no active row (no file then).
    QString write(QString *error);
    // "Biegeteil" for all rows: every row's BendPart the opposite of `current`.
    bool setAllBendParts(bool value, QString *error);

private:
    BoostEnv &m_env;
    BoostTableSpec m_partsSpec;
    BoostTableSpec m_extSpec;
    zk::cam::ScratchTable m_parts;
    zk::cam::ScratchTable m_ext;
    QString m_matCheck; // the material asked for in Boost last
    bool m_created = false;
};

class BoostOrderExport
{
public:
    explicit BoostOrderExport(BoostEnv &env);
    ~BoostOrderExport();

    zk::cam::ScratchTable &orders() { return m_orders; }
    const BoostTableSpec &ordersSpec() const { return m_ordersSpec; }
    bool createTable(QString *error);
    // The order rows of grid row `row`'s record from the per-user order table.
    RowOutcome addRecord(TfrmMaske &mask, int row, zk::masks::OrderTable &orderTable, QString *error);
    // The rows of a whole mask: CreateUserOrder when the user has chosen no
    // order, then addRecord for every marked row; the order table dropped
    // again when this call filled it.
    bool collect(TfrmMaske &mask, zk::masks::OrderTable &orderTable, QString *error);

    // The first active row without an order number, or -1 (its ZKID).
    qint64 activeRowWithoutOrderNo(QString *error);
    // The production-orders file, then one jobs file per job name, each
    // followed by `afterJob` (the hand-over notice). The paths written.
    QStringList write(const std::function<void(const QString &file)> &afterJob, QString *error);

private:
    BoostEnv &m_env;
    BoostTableSpec m_ordersSpec;
    zk::cam::ScratchTable m_orders;
    bool m_created = false;
};

} // namespace zk::boost
