/*
 * Builds a nesting job file from the order rows that belong to the marked records. The order rows
 * are the user's own loaded order or, without one, rows made for this run and cleared again. They
 * are copied into the scratch table of the nesting dialog before the order table is closed, so the
 * dialog and the writing of the job no longer depend on it. The dialog's material and rotation
 * defaults have to be set before the rows are collected, because each new row takes its rotation
 * from them.
 */
#include "manufacturing/trutopsexport/TruTopsNestingExport.h"

#include "core/data/OrderQuery.h"
#include "core/mainwindow/MarksKeeper.h"
#include "manufacturing/trumpfnames/TrumpfNames.h"
#include "manufacturing/trutops/NestingJob.h"
#include "manufacturing/trutopsexport/ExportSupport.h"
#include "manufacturing/trutopsexport/ScratchTable.h"
#include "manufacturing/trutopsexport/TCNestDlg.h"
#include "manufacturing/trutopsexport/TruTopsHost.h"
#include "masks/data/DataSource.h"
#include "masks/userorder/UserOrder.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "masks/window/MaskServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileMask.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlRecord>

namespace zk::trutops {

namespace {

// The order rows of one drawing, by column name.
class OrderRows
{
public:
    OrderRows(zk::masks::OrderTable &orders)
        : m_orders(orders)
    {
    }
    // Needs an open connection, as the dialect comes from it; rows() checks that before it calls
    // here. The schema is put in front only when the order table has one.
    QString table() const
    {
        zk::db::Connection *db = m_orders.connection();
        const zk::db::Dialect &d = db->dialect();
        return m_orders.schema().isEmpty() ? d.quoteName(m_orders.tableName())
                                           : d.quoteName(m_orders.schema(), m_orders.tableName());
    }
    // The rows with CadID = base, and when `article` is given also HArtikel
    // = article (a row without main article matches an empty one).
    zk::db::Result rows(const QString &base, const std::optional<QString> &article) const
    {
        // Without a connection the result is empty, which the callers take as "no order rows".
        zk::db::Connection *db = m_orders.connection();
        if (!db)
            return {};
        // Names are quoted in the database's own way and the values are bound, so a quote
        // character in a drawing name needs no escaping.
        const zk::db::Dialect &d = db->dialect();
        QString sql = QStringLiteral("SELECT * FROM ") + table() + QStringLiteral(" WHERE ")
                    + d.quoteName(QStringLiteral("CadID")) + QStringLiteral(" = ?");
        QVariantList values{base};
        // No article at all drops the condition, while an empty article keeps it and finds just
        // the rows without a main article. COALESCE on both sides makes NULL and '' equal.
        if (article) {
            sql += QStringLiteral(" AND COALESCE(") + d.quoteName(QStringLiteral("HArtikel"))
                 + QStringLiteral(", '') = COALESCE(?, '')");
            values << *article;
        }
        // The fixed order matters to callers that take row 0 as the drawing's first order row.
        return db->exec(sql + QStringLiteral(" ORDER BY ") + d.quoteName(QStringLiteral("ZKID")), values);
    }

private:
    zk::masks::OrderTable &m_orders;
};

// A column the order table lacks gives an invalid value instead of an error, so callers can ask
// for optional columns. The row itself must exist.
QVariant column(const zk::db::Result &r, int row, const char *name)
{
    const int i = r.columns.indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : r.rows.at(row).value(i);
}

// Zero counts as filled, because its text is "0"; only null, invalid and empty values do not. An
// order quantity of 0 is thus told apart from a missing one.
bool filled(const QVariant &v)
{
    return !v.isNull() && v.isValid() && !v.toString().isEmpty();
}

// Collects the nesting rows from the marked records and their order rows.
void collectRows(TfrmMaske &mask, TfrmTCNest &dialog, const OrderRows &orders, const QList<int> &rows,
                 const QString &ext)
{
    // The caller has already made sure that the mask has a data source.
    zk::masks::DataSource &data = *mask.MainDataSource();
    const QString indexField = mask.recordFiles().IndexFeld;
    // Masks differ in their columns, so the optional ones are looked up once. Without
    // "ArtikelStammNr" the article stays empty, and only order rows without a main article match.
    const bool hasArticle = data.fieldIndex(QStringLiteral("ArtikelStammNr")) >= 0;
    const bool hasQuantity = data.fieldIndex(QStringLiteral("Anzahl")) >= 0;
    const bool hasMaterial = data.fieldIndex(QStringLiteral("Werkstoff")) >= 0;
    ScratchTable &nest = dialog.NestQuery();
    // Read once from the dialog's default, so FRotate must be set before this function is called.
    const int winkel = dialog.FRotate ? 3 : 1;
    auto report = [&](const QString &error) {
        if (!error.isEmpty())
            zk::ui::error(&mask, error);
    };
    for (const int row : rows) {
        if (row < 0 || row >= data.recordCount())
            continue;
        const QString base = rowText(data, row, indexField);
        const QString article = hasArticle ? rowText(data, row, QStringLiteral("ArtikelStammNr")) : QString();
        // cadFolder() below answers for the current record, so the row is made current first.
        mask.focusRow(row);
        // A record whose drawing has no order row under any article adds nothing, not even its
        // variants.
        if (!zk::fs::isSafeFileNameComponent(base) || orders.rows(base, std::nullopt).rows.isEmpty())
            continue;
        // Narrowed to this record's article: the same drawing can be ordered under several main
        // articles, and each record takes only its own rows.
        const zk::db::Result own = orders.rows(base, article);
        const QString folder = withSlash(zk::fs::localPath(mask.cadFolder()));
        for (int o = 0; o < own.rows.size(); ++o) {
            const QVariant menge = column(own, o, "Menge");
            const int existing = nest.findRow(QStringLiteral("Datei"), base);
            // A drawing gets one nesting row, however many order rows it has. Further ones only
            // add their quantity, so 4 and then 6 give 10 and a missing quantity adds 0; customer,
            // order and sizes stay those of the first row.
            if (existing >= 0) {
                nest.setValue(existing, QStringLiteral("Anzahl"),
                              nest.value(existing, QStringLiteral("Anzahl")).toLongLong() + menge.toLongLong());
                continue;
            }
            const QVariant laenge = column(own, o, "Laenge");
            const QVariant breite = column(own, o, "Breite");
            // A length without a width, or the reverse, is no usable size, so both are passed on
            // or neither.
            const bool sized = filled(laenge) && filled(breite);
            // Without an order quantity a record grid with its own quantity
            // gives none (0), so the user sees the row needs one.
            const qint64 anzahl = filled(menge) ? menge.toLongLong() : (hasQuantity ? 0 : 1);
            // A quantity of 0 also sets the order quantity to 0. With "Menge" empty, a grid with
            // its own "Anzahl" column gives 0 and 0; without that column the row gets 1 and
            // whatever "AuftragsMenge" holds.
            const QVariant aufAnzahl = anzahl == 0 ? QVariant(0) : column(own, o, "AuftragsMenge");
            // "Dateiname" is the full path without the extension, "Datei" the bare name by which
            // later order rows find this one.
            QList<std::pair<QString, QVariant>> values{
                {QStringLiteral("Active"), true},
                {QStringLiteral("Datei"), base},
                {QStringLiteral("Dateiname"), folder + base},
                {QStringLiteral("RNR"), column(own, o, "RNR")},
                {QStringLiteral("Kunde"), column(own, o, "Kunde")},
                {QStringLiteral("Auftrag"), column(own, o, "Auftrag")},
                {QStringLiteral("FAuftrag"), column(own, o, "FAuftrag")},
                {QStringLiteral("APos"), column(own, o, "Pos")},
                {QStringLiteral("KST"), column(own, o, "Kostenstelle")},
                {QStringLiteral("KST_Bez"), column(own, o, "KstBezeichnung")},
                {QStringLiteral("AufAnzahl"), aufAnzahl},
                {QStringLiteral("Musterteile"), 0},
                {QStringLiteral("Anzahl"), anzahl},
                {QStringLiteral("Rotation"), dialog.FRotate},
                {QStringLiteral("Mirror"), false},
                {QStringLiteral("WalzR"), false},
                {QStringLiteral("Winkel"), winkel},
                {QStringLiteral("Prio"), 5},
            };
            if (sized)
                values.append({{QStringLiteral("Laenge"), laenge.toDouble()}, {QStringLiteral("Breite"), breite.toDouble()}});
            if (hasMaterial)
                values.append({QStringLiteral("Werkstoff"), rowText(data, row, QStringLiteral("Werkstoff"))});
            // A row that could not be added is reported and the loop goes on, so one bad row does
            // not cost the others.
            QString error;
            (void)dialog.NestQueryNewRecord(values, &error);
            report(error);
        }
        // Order rows may exist for this drawing under other articles only. There is then no first
        // row to take values from, and the variants are left out.
        if (own.rows.isEmpty())
            continue;
        // The drawing's variants, inactive, with the values of its first order row.
        for (const QString &file : zk::fs::entriesMatching(folder, base + QStringLiteral("_*") + ext)) {
            // Only the last suffix is cut off, so a point within the drawing name stays.
            const QString name = QFileInfo(file).completeBaseName();
            const QVariant menge = column(own, 0, "Menge");
            const qint64 anzahl = filled(menge) ? menge.toLongLong() : 1;
            const QVariant laenge = column(own, 0, "Laenge");
            const QVariant breite = column(own, 0, "Breite");
            // The quantity rules differ from those of the drawing itself. "Menge" 12 gives Anzahl
            // 12 and AufAnzahl 1, an empty one gives 1 and 1, and 0 gives 1 and 0, so a variant
            // the user switches on starts with at least one piece unless the order quantity is
            // negative.
            QList<std::pair<QString, QVariant>> values{
                {QStringLiteral("Active"), false},
                {QStringLiteral("Datei"), name},
                {QStringLiteral("Dateiname"), folder + name},
                {QStringLiteral("RNR"), column(own, 0, "RNR")},
                {QStringLiteral("Auftrag"), column(own, 0, "Auftrag")},
                {QStringLiteral("APos"), column(own, 0, "Pos")},
                {QStringLiteral("Anzahl"), anzahl == 0 ? 1 : anzahl},
                {QStringLiteral("AufAnzahl"), anzahl == 0 ? 0 : 1},
                {QStringLiteral("Rotation"), dialog.FRotate},
                {QStringLiteral("Mirror"), false},
                {QStringLiteral("WalzR"), false},
                {QStringLiteral("Winkel"), winkel},
                {QStringLiteral("Prio"), 5},
            };
            if (filled(laenge) && filled(breite))
                values.append({{QStringLiteral("Laenge"), laenge.toDouble()}, {QStringLiteral("Breite"), breite.toDouble()}});
            QString error;
            (void)dialog.NestQueryNewRecord(values, &error);
            report(error);
        }
    }
}

// The job file from the dialog's active rows and sheets; false (and the
// reason shown) when it was not written.
bool writeJob(TfrmMaske &mask, TfrmTCNest &dialog, const TruTopsHost &host, const Settings &s)
{
    const TruTopsMachine machine = host.machine(dialog.machineName());
    // Local form, used for writing; the job's own text gets the Windows form of the same path.
    const QString jobFile = withSlash(zk::fs::localPath(machine.jobDir)) + dialog.jobNumber() + QStringLiteral(".job");
    // Formed from what stands in the dialog now, which the user may have changed from the
    // defaults. It is checked before anything is written, so a failure leaves no job file behind.
    const zk::trumpf::ThicknessText designation =
        zk::trumpf::MaterialThicknessText(dialog.TCMaterial->currentText(), dialog.TCBlechdicke->text());
    if (!designation.ok()) {
        zk::ui::error(&mask, designation.error);
        return false;
    }
    NestingJobData job;
    job.jobPath = windowsPath(jobFile);
    job.jobNumber = dialog.jobNumber();
    job.jobMaterial = zk::trumpf::MapTrumpfMaterial(designation.text, s.databaseFolder);
    job.thickness = dialog.TCBlechdicke->text();
    job.machineData = s.truTops.machineData;
    job.materialShort = s.truTops.materialShort;
    job.cuttingTechnology = machine.type;
    job.control = machine.control;
    job.machineType = machine.machineType;
    job.controlName = machine.controlName;
    job.machineName = machine.machineName;
    // The local folders stay in variables of their own because the GMT check needs the local form,
    // while the job stores Windows paths.
    const QString geoFolder = withSlash(zk::fs::localPath(machine.geoDir));
    const QString gmtFolder = withSlash(zk::fs::localPath(machine.gmtDir));
    job.geoFolder = windowsFolder(geoFolder);
    job.gmtFolder = windowsFolder(gmtFolder);
    job.lccFolder = windowsFolder(withSlash(zk::fs::localPath(machine.lccDir)));
    // Holds gmtFolder by reference and is therefore valid only inside this function; the job is
    // not passed on beyond it.
    job.gmtExists = [&](const QString &datei) {
        return QFileInfo(zk::fs::resolveCase(gmtFolder + datei + QStringLiteral(".gmt"))).isFile();
    };
    ScratchTable &nest = dialog.NestQuery();
    // Variants were entered inactive, so they reach the job only if they were switched on in the
    // dialog. The filter takes effect with the reload.
    nest.setActiveOnly(true);
    nest.reload();
    for (int row = 0; row < nest.records(); ++row) {
        NestingPartRow part;
        part.datei = nest.value(row, QStringLiteral("Datei")).toString();
        part.anzahl = nest.value(row, QStringLiteral("Anzahl")).toInt();
        part.prio = nest.value(row, QStringLiteral("Prio")).toInt();
        part.mirror = nest.value(row, QStringLiteral("Mirror")).toBool();
        part.walzR = nest.value(row, QStringLiteral("WalzR")).toBool();
        part.winkel = nest.value(row, QStringLiteral("Winkel")).toInt();
        part.fAuftrag = nest.value(row, QStringLiteral("FAuftrag")).toString();
        part.kunde = nest.value(row, QStringLiteral("Kunde")).toString();
        part.rnr = nest.value(row, QStringLiteral("RNR")).toString();
        job.parts << part;
    }
    ScratchTable &sheets = dialog.MatQuery();
    // Unlike the parts, the sheets are read without setting an active filter.
    sheets.reload();
    for (int row = 0; row < sheets.rowCount(); ++row)
        job.sheets << RawSheetRow{sheets.value(row, QStringLiteral("Material")).toString(),
                                  sheets.value(row, QStringLiteral("MaterialKurz")).toString(),
                                  sheets.value(row, QStringLiteral("AbmassX")).toString(),
                                  sheets.value(row, QStringLiteral("AbmassY")).toString(),
                                  sheets.value(row, QStringLiteral("Anzahl")).toInt()};
    QString error;
    if (!writeNestingJob(jobFile, job, &error)) {
        zk::ui::error(&mask, QStringLiteral("Die Jobdatei ") + jobFile
                                 + QStringLiteral(" konnte nicht geschrieben werden:\n") + error);
        return false;
    }
    zk::ui::information(&mask, QStringLiteral("TruTops Jobdatei wurde erstellt!\n") + jobFile);
    return true;
}

} // namespace

void CreateTruTopsNesting(TfrmMaske &mask, const TruTopsHost &host, zk::masks::OrderTable &orders)
{
    zk::masks::DataSource *data = mask.MainDataSource();
    zk::db::Connection *db = mask.host().database();
    if (!data || !db) {
        zk::ui::error(&mask, QStringLiteral("Keine Datenbank aktiv!"));
        return;
    }
    QList<int> rows = mask.selectedRows();
    if (rows.isEmpty()) {
        // Any answer but yes ends the export before settings are read or a dialog is made.
        if (zk::ui::question(&mask, QStringLiteral("Es wurde kein Datensatz Markiert!\nSollen alle Datensätze Markiert werden?"))
            != zk::ui::Button::Yes)
            return;
        mask.selectAll();
        rows = mask.selectedRows();
    }
    const Settings s = host.settings();
    // Optional, so that it can be taken down before the dialog opens instead of at the end of the
    // function.
    std::optional<StatusNotice> notice;
    notice.emplace(mask.frame(), QStringLiteral("Erzeuge TruTops Nesting Jobdatei."));
    NestDialogSettings ns;
    ns.databaseUser = s.databaseUser;
    ns.machines = s.truTopsMachines;
    ns.userIni = host.userIni(s);
    ns.sheetTable = s.truTops.materialTable;
    ns.sheetKeyColumn = s.truTops.materialField;
    // These functions hold the host by reference, which is enough because the dialog that uses
    // them ends with this function.
    ns.geoFolder = [&host](const QString &name) { return withSlash(zk::fs::localPath(host.machine(name).geoDir)); };
    // Left unset without a host clock. Only the time of day is handed on; CreateUserOrder below
    // gets the clock with its date.
    if (host.clock)
        ns.clock = [&host] { return host.clock().time(); };
    // Without a machine or a job folder the path is empty, since the bare job name would point
    // into the working directory.
    ns.jobFile = [&host](const QString &name, const QString &job) {
        const QString folder = name.isEmpty() ? QString() : withSlash(zk::fs::localPath(host.machine(name).jobDir));
        return folder.isEmpty() ? QString() : folder + job + QStringLiteral(".job");
    };
    TfrmTCNest dialog(*db, ns, &mask);
    if (!dialog.created()) {
        zk::ui::error(&mask, dialog.createError());
        return;
    }

    // The order rows: the user's own order when one is loaded, else rows made
    // from the marked records and dropped again afterwards.
    orders.isZKOrderActive(true);
    // Decides what happens to the order table later: an order the user has filled is only closed,
    // never cleared.
    const bool ownOrder = orders.nxOrderQuery().tag == OrderQuery::kTagFilled;
    bool madeRows = false;
    if (!ownOrder) {
        QString error;
        // A failure is shown but does not stop the export; the dialog still opens, with whatever
        // order rows can be found.
        madeRows = zk::masks::CreateUserOrder(mask, orders, true, &error, host.clock);
        if (!madeRows && !error.isEmpty())
            zk::ui::error(&mask, error);
    }
    const OrderRows orderRows(orders);
    // Job number and project come from the first order row of the current record's drawing,
    // whatever its article. This is read before collectRows() moves to other records.
    const QString index = data->text(mask.recordFiles().IndexFeld);
    if (const zk::db::Result current = orderRows.rows(index, std::nullopt); !current.rows.isEmpty()) {
        dialog.TCJobNr->setText(column(current, 0, "Auftrag").toString());
        dialog.TCProject->setText(column(current, 0, "Projekt").toString());
    }
    // All of this has to come before collectRows(). FMaterial is set only when the row has a
    // "Material", though its text is the "Guete"; of the "DrehID" values only 4 switches FRotate
    // on.
    if (const std::optional<QVariantMap> material = materialRow(mask)) {
        dialog.FBLMat = data->text(QStringLiteral("Werkstoff"));
        if (const auto thickness = columnValue(*material, QStringLiteral("Blechdicke")))
            dialog.FBlechdicke = thickness->toString();
        if (columnValue(*material, QStringLiteral("Material")))
            dialog.FMaterial = columnValue(*material, QStringLiteral("Guete")).value_or(QVariant()).toString().toUpper();
        if (const auto rotation = columnValue(*material, QStringLiteral("DrehID")))
            dialog.FRotate = rotation->toInt() == 4;
    }
    {
        // The dialog opens over the user's marks and record.
        const MarksKeeper marks(mask);
        const bool preview = mask.hasPreview();
        mask.setPreview(false);
        // Override cursors are stacked, so this call needs exactly one restore.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        collectRows(mask, dialog, orderRows, rows, s.truTops.format);
        QApplication::restoreOverrideCursor();
        mask.setPreview(preview);
        // The nesting table now holds its own copy of the values. Rows made for this run are
        // removed, while the user's order just has its query closed.
        if (madeRows)
            orders.ClearAndCloseZKOrder();
        else
            orders.nxOrderQuery().close();
        notice.reset();
    }
    // The result of writeJob() is not needed here, as it shows success and failure itself. It
    // reads the dialog's fields and tables, so it has to run while the dialog still exists.
    if ((host.exec ? host.exec(dialog) : dialog.exec()) == QDialog::Accepted)
        writeJob(mask, dialog, host, s);
}

} // namespace zk::trutops
