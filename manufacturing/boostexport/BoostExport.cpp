/*
 * Turns the marked records of a mask into rows of per-user scratch tables and writes the active
 * rows out as import files for Boost. Both exports run in the same order: create the tables, add
 * records, let the rows be changed through the table accessors, then write, which reads back from
 * the tables and not from the mask. The material lookup is shared by both. Failure texts travel
 * through an optional QString pointer, and RowOutcome separates a record with nothing to offer
 * from a real error. Each destructor drops the tables its object created.
 */
#include "manufacturing/boostexport/BoostExport.h"

#include "core/data/OrderQuery.h"
#include "core/placeholders/Placeholders.h"
#include "manufacturing/boostexport/BoostDatabase.h"
#include "manufacturing/boost/PpsImport.h"
#include "manufacturing/trumpfnames/TrumpfNames.h"
#include "masks/data/DataSource.h"
#include "masks/userorder/UserOrder.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace zk::boost {

namespace {

// The result is false in every case, so a bool function can fail in one statement; callers that
// return a RowOutcome ignore it and only want the text stored. A null `error` drops the text.
bool failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Files beside a drawing that are no drawing.
const QStringList kSideExtensions = {QStringLiteral(".bak"), QStringLiteral(".zkmsg"), QStringLiteral(".msg"),
                                     QStringLiteral(".txt"), QStringLiteral(".doc"),   QStringLiteral(".docx"),
                                     QStringLiteral(".xls"), QStringLiteral(".xlsx"),  QStringLiteral(".idw"),
                                     QStringLiteral(".slddrw"), QStringLiteral(".dwf")};

// Expects the extension with its dot, as recordFileExtensions delivers it. The list is in lower
// case, so ".BAK" is lowered first and then matches ".bak".
bool isSideExtension(const QString &ext)
{
    return kSideExtensions.contains(ext.toLower());
}

// Flat drawings are no bend parts.
bool isBendExtension(const QString &ext)
{
    // An empty extension passes as a bend part too, which is the case when none of the configured
    // extensions was found for a record.
    const QString e = ext.toLower();
    return e != QLatin1String(".dxf") && e != QLatin1String(".dwg");
}

// A filled template that still holds a reference names a field the record lacks.
QString filled(const TfrmMaske &mask, const QString &templ)
{
    // One reference left over blanks the whole text, even if other references in the same template
    // were filled.
    const QString v = mask.replaceField(templ);
    return v.contains(u'<') ? QString() : v;
}

// Reads a cell by row index and leaves the focused record where it is. An unknown field gives an
// empty string, so callers need no check of their own.
QString gridText(const zk::masks::DataSource &data, int row, const QString &field)
{
    const int f = data.fieldIndex(field);
    if (f < 0)
        return QString();
    return zk::masks::DataSource::valueToText(data.field(f).type, data.rowValue(row, f));
}

// An empty `error` with an empty `name` means that no material was found, which both exports
// accept. A set `error` makes them fail the row.
struct Material
{
    QString name;      // Boost's name, mapped
    QString thickness; // Blechdicke as the table has it
    QString error;
};

// The record's material through the table "Werkstoff": quality and sheet
// thickness make the designation, which the administrator's map renames.
Material lookUpMaterial(BoostEnv &env, const QString &werkstoff)
{
    Material m;
    zk::db::Connection &c = *env.data;
    // No material, or a database without the table, is no error: the row is still made, with blank
    // material cells.
    if (werkstoff.isEmpty() || !c.tableExists(QStringLiteral("Werkstoff")))
        return m;
    const zk::db::Dialect &d = c.dialect();
    // Names are quoted by the connection's dialect and the material is bound as a parameter. The
    // order of the two selected columns matters, because the results are read by position below: 0
    // is Guete, 1 is Blechdicke.
    const zk::db::Result r = c.exec(QLatin1String("SELECT ") + d.quoteName(QStringLiteral("Guete")) + QLatin1String(", ")
                                        + d.quoteName(QStringLiteral("Blechdicke")) + QLatin1String(" FROM ")
                                        + d.quoteName(QStringLiteral("Werkstoff")) + QLatin1String(" WHERE ")
                                        + d.quoteName(QStringLiteral("Werkstoff")) + QLatin1String(" = ?"),
                                    {werkstoff});
    if (!r) {
        m.error = QStringLiteral("Die Tabelle Werkstoff kann nicht gelesen werden: %1").arg(r.error.text);
        return m;
    }
    // A material the table does not know has no designation.
    if (r.rows.isEmpty())
        return m;
    // The thickness is stored before the designation is built, since the text for the designation
    // needs both values.
    m.thickness = cellText(r.value(0, 1));
    const zk::trumpf::ThicknessText t = zk::trumpf::MaterialThicknessText(cellText(r.value(0, 0)), m.thickness);
    if (!t.ok()) {
        m.error = t.error;
        return m;
    }
    m.name = zk::trumpf::MapTrumpfMaterial(t.text, env.databaseFolder);
    return m;
}

} // namespace

// An unchanged result from UncPath counts as "no share found", and the path then goes through the
// path map as if `unc` were not set.
QString boostCadFile(const QString &localFile, bool unc)
{
    if (unc) {
        const QString share = UncPath(localFile);
        if (share != localFile)
            return share;
    }
    return zk::fs::pathMap().toWindows(localFile);
}

// The dot belongs to the prefix, so for base "A100" the file "a100.DXF" gives ".DXF" and
// "A100.v2.dxf" gives ".v2.dxf", while "A1000.dxf" does not match. A bare "A100." is left out
// because nothing follows the dot.
QStringList recordFileExtensions(const QString &folder, const QString &base)
{
    // QDir leaves out hidden and system entries unless they are asked for.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // The order matters to BoostPartsExport::addRecord, which looks at the first entry.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList out;
    const QString prefix = base + u'.';
    for (const QString &n : names)
        if (n.size() > prefix.size() && n.startsWith(prefix, Qt::CaseInsensitive))
            out << n.mid(base.size());
    // Cut by the length of `base`, so the extension keeps the upper and lower case of the file on
    // disk.
    return out;
}

// --- parts ------------------------------------------------------------------------------

BoostPartsExport::BoostPartsExport(BoostEnv &env)
    : m_env(env)
    , m_partsSpec(boostPartsTable(env.databaseUser))
    , m_extSpec(boostExtTable(env.databaseUser))
    , m_parts(*env.data, m_partsSpec.name, m_partsSpec.scratchColumns())
    , m_ext(*env.data, m_extSpec.name, m_extSpec.scratchColumns())
{
}

BoostPartsExport::~BoostPartsExport()
{
    // The table names depend only on the user, so an object that never made its tables must not
    // drop tables of the same name.
    if (m_created) {
        m_ext.drop();
        m_parts.drop();
    }
}

bool BoostPartsExport::createTables(QString *error)
{
    // Set before the attempt, so that the destructor also cleans up when the first table was made
    // and the second failed. The second is not tried after a failure of the first, which keeps the
    // first reason in `error`.
    m_created = true;
    return m_parts.recreate(error) && m_ext.recreate(error);
}

// Reads the whole extension table and picks the rows whose ZKParent is `key`, the key that the
// insert into the parts table returned. A read error is not reported and looks like a part without
// extensions.
QStringList BoostPartsExport::extensionsOf(qint64 key)
{
    QStringList out;
    const std::optional<QList<QVariantMap>> rows = readRows(m_ext, false, nullptr);
    for (const QVariantMap &r : rows.value_or(QList<QVariantMap>()))
        if (r.value(QStringLiteral("ZKParent")).toLongLong() == key)
            out << cellText(r.value(QStringLiteral("FExt")));
    return out;
}

RowOutcome BoostPartsExport::addRecord(TfrmMaske &mask, int row, QString *error)
{
    const zk::masks::DataSource *data = mask.MainDataSource();
    // Focusing must come first: the record's files, its folder and the filled templates below are
    // all taken from the focused record.
    if (!data || !mask.focusRow(row))
        return RowOutcome::Skipped;
    const Settings::Boost &s = m_env.settings;
    // This one name serves as part number, as the base for the file search and as the key for the
    // article lookup in Boost.
    const QString base = mask.recordFiles().IndexDatei;
    // With MULTIPFAD the folder is the focused record's own.
    const QString folder = mask.cadFolder();
    // The name is joined to the folder below, so a value that cannot stand as a single file name
    // is sorted out before the disk is searched.
    if (!zk::fs::isSafeFileNameComponent(base))
        return RowOutcome::Skipped;
    const QStringList files = recordFileExtensions(folder, base);
    // No file at all, or a lone side file such as a ".bak", leaves nothing to send.
    if (files.isEmpty() || (isSideExtension(files.first()) && files.size() < 2))
        return RowOutcome::Skipped;

    QVariantMap v;
    // Without a ZKID field the column stays null.
    v.insert(QStringLiteral("DBRecID"), data->hasField(QStringLiteral("ZKID")) ? data->value(QStringLiteral("ZKID")) : QVariant());
    v.insert(QStringLiteral("Active"), true);
    v.insert(QStringLiteral("PartNo"), base);
    v.insert(QStringLiteral("Klasse"), data->hasField(QStringLiteral("Klasse")) ? data->text(QStringLiteral("Klasse")) : QString());
    QString fileExt;
    // The order of the setting decides, not the order of the files. With ".sldprt, .dxf" and the
    // files ".DXF" and ".pdf", the first entry finds nothing and the second picks ".DXF", in the
    // file's own spelling. If nothing matches, the row is still added with an empty extension.
    for (const QString &ext : s.extensionOrder.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts)) {
        const auto found = std::find_if(files.cbegin(), files.cend(),
                                        [&ext](const QString &f) { return f.compare(ext, Qt::CaseInsensitive) == 0; });
        if (found != files.cend()) {
            fileExt = *found;
            break;
        }
    }
    v.insert(QStringLiteral("FileExt"), fileExt);
    v.insert(QStringLiteral("PartNoExt"), filled(mask, s.partNoExt));
    v.insert(QStringLiteral("Description"), filled(mask, s.description));
    v.insert(QStringLiteral("DrawingNo"), filled(mask, s.drawingNo));
    v.insert(QStringLiteral("CustomerName"), filled(mask, s.customerName));
    v.insert(QStringLiteral("CustomerNo"), filled(mask, s.customerNo));
    v.insert(QStringLiteral("Note"), filled(mask, s.note));
    // Trimmed because it is compared with Boost's version below, where a stray blank would make
    // equal versions differ.
    const QString version = filled(mask, s.version).trimmed();
    v.insert(QStringLiteral("Version"), version);
    // Only a starting value; the article found in Boost replaces it.
    v.insert(QStringLiteral("BoostVersion"), version);
    // The pointer is tested before isOpen because it may be null. The result also guards the
    // material check at the end.
    const bool useBoost = s.useDatabase && m_env.boost && m_env.boost->isOpen();
    if (useBoost) {
        if (const std::optional<BoostArticle> a = m_env.boost->article(base)) {
            // Record "2" against Boost "1" is active, "2" against "2" is not, and two empty
            // versions are not either. A part that Boost does not know keeps the active state set
            // above.
            v.insert(QStringLiteral("BoostVersion"), a->version);
            // A part Boost already has in this version is not sent again unless ticked.
            v.insert(QStringLiteral("Active"), (!version.isEmpty() || !a->version.isEmpty()) && a->version != version);
        }
    }
    v.insert(QStringLiteral("DeleteAfterOrder"), s.autoRemoveable);
    v.insert(QStringLiteral("BendPart"), isBendExtension(fileExt));
    // The material field is a template like the others, and its filled text is the key into the
    // table. This runs before the insert, so a failed lookup leaves no part row behind.
    const Material m = lookUpMaterial(m_env, filled(mask, s.material));
    if (!m.error.isEmpty()) {
        failWith(error, m.error);
        return RowOutcome::Failed;
    }
    v.insert(QStringLiteral("Blechdicke"), m.thickness);
    v.insert(QStringLiteral("Material"), m.name);
    // Stored without the extension. write() appends FileExt at that time, so a changed extension
    // in the row leads to a different file.
    v.insert(QStringLiteral("CADFilename"), QDir(folder).filePath(base));
    // newRow supplies the initial value for columns not set here. The returned key ties the
    // extension rows to this part.
    const std::optional<qint64> id = m_parts.insert(m_partsSpec.newRow(v), error);
    if (!id)
        return RowOutcome::Failed;
    // FillFExt: the drawings among the record's files, for the "Ext." choice.
    static const QStringList notOffered = QStringList{QStringLiteral(".pdf"), QStringLiteral(".idv")} + kSideExtensions;
    for (const QString &f : files) {
        // The lists compared below are in lower case, and the extension is also stored that way,
        // while FileExt keeps the file's spelling.
        const QString ext = f.toLower();
        if (notOffered.contains(ext))
            continue;
        if (!m_ext.insert({{QStringLiteral("ZKParent"), *id}, {QStringLiteral("FExt"), ext}}, error))
            return RowOutcome::Failed;
    }
    // Remembers only the last material, so a run of equal materials is asked for once. The
    // sequence A, A, B, A asks three times. It starts empty, hence a first record without a
    // material is not asked for.
    if (useBoost && s.checkMaterial && m.name != m_matCheck) {
        m_matCheck = m.name;
        const std::optional<bool> known = m_env.boost->hasMaterial(m.name);
        // An optional without a value means Boost gave no answer, and then no warning appears. The
        // warning does not stop the row from being added.
        if (known && !*known && m_env.warn)
            m_env.warn(QStringLiteral("Achtung!\nIm Boost ist das Material \"%1\" nicht angelegt.\n"
                                      "Der Import wird nicht möglich sein.")
                           .arg(m.name));
    }
    return RowOutcome::Added;
}

QString BoostPartsExport::write(QString *error)
{
    const std::optional<QList<QVariantMap>> rows = readRows(m_parts, true, error);
    // A failed read has its reason in `error`; an empty table of active rows leaves `error`
    // untouched, and that is how the caller tells the two apart.
    if (!rows || rows->isEmpty())
        return QString();
    const Settings::Boost &s = m_env.settings;
    QList<BoostPart> parts;
    for (const QVariantMap &r : *rows) {
        // Read from the scratch row, so changes made there since addRecord are included. cellText
        // turns null cells into empty strings.
        BoostPart p;
        p.partNo = cellText(r.value(QStringLiteral("PartNo")));
        p.partNoExt = cellText(r.value(QStringLiteral("PartNoExt")));
        p.description = cellText(r.value(QStringLiteral("Description")));
        p.drawingNo = cellText(r.value(QStringLiteral("DrawingNo")));
        p.customerName = cellText(r.value(QStringLiteral("CustomerName")));
        p.customerNo = cellText(r.value(QStringLiteral("CustomerNo")));
        p.version = cellText(r.value(QStringLiteral("Version")));
        p.note = cellText(r.value(QStringLiteral("Note")));
        p.material = cellText(r.value(QStringLiteral("Material")));
        p.thickness = cellText(r.value(QStringLiteral("Blechdicke")));
        p.autoRemoveable = r.value(QStringLiteral("DeleteAfterOrder")).toBool();
        p.bendPart = r.value(QStringLiteral("BendPart")).toBool();
        // CADFilename "/cad/A100" and FileExt ".dxf" give "/cad/A100.dxf", which is then
        // translated into the form the Windows side uses.
        const QString file = cellText(r.value(QStringLiteral("CADFilename"))) + cellText(r.value(QStringLiteral("FileExt")));
        p.cadFilename = boostCadFile(file, s.cadFileUnc);
        parts << p;
    }
    // The time comes from the clock in the environment, so whoever replaces that function also
    // decides the time handed over here.
    return writeImportFile(s.partsImportFolder, s.partsImportName, partsDocument(parts, s.bendToolList),
                           m_env.clock().time(), error);
}

// Writes `value` as given, to active and inactive rows alike; a caller who wants to toggle has to
// invert the state before the call. It stops at the first failed update, and rows changed until
// then keep the new value.
bool BoostPartsExport::setAllBendParts(bool value, QString *error)
{
    const std::optional<QList<zk::cam::ScratchRow>> rows = m_parts.rows(error);
    if (!rows)
        return false;
    for (const zk::cam::ScratchRow &r : *rows)
        if (!m_parts.update(r.key, QStringLiteral("BendPart"), value, error))
            return false;
    return true;
}

// --- production orders ---------------------------------------------------------------------

BoostOrderExport::BoostOrderExport(BoostEnv &env)
    : m_env(env)
    , m_ordersSpec(boostOrderTable(env.databaseUser))
    , m_orders(*env.data, m_ordersSpec.name, m_ordersSpec.scratchColumns())
{
}

BoostOrderExport::~BoostOrderExport()
{
    // Same rule as for the parts tables: drop only what this object set out to create.
    if (m_created)
        m_orders.drop();
}

bool BoostOrderExport::createTable(QString *error)
{
    // Set first, so a table left half made by a failed call is still dropped.
    m_created = true;
    return m_orders.recreate(error);
}

// One record can give several rows, one for each order found for it. The cells are read by row
// index, so the focused record does not change, unlike in the parts export.
RowOutcome BoostOrderExport::addRecord(TfrmMaske &mask, int row, zk::masks::OrderTable &orderTable, QString *error)
{
    const zk::masks::DataSource *data = mask.MainDataSource();
    zk::db::Connection *oc = orderTable.connection();
    // No focusRow call checks the row number here, so the range is tested directly.
    if (!data || !oc || row < 0 || row >= data->recordCount())
        return RowOutcome::Skipped;
    const QString index = gridText(*data, row, mask.recordFiles().IndexFeld);
    // The setting holds a field name. If it is blank or the mask lacks the field, the text is
    // normally empty and the search goes by CadID alone.
    const QString mainArticle = gridText(*data, row, m_env.settings.orderMainArticle);
    const zk::db::Dialect &d = oc->dialect();
    const QString table = orderTable.schema().isEmpty() ? d.quoteName(orderTable.tableName())
                                                        : d.quoteName(orderTable.schema(), orderTable.tableName());
    QString sql = QLatin1String("SELECT * FROM ") + table + QLatin1String(" WHERE ") + d.quoteName(QStringLiteral("CadID"))
        + QLatin1String(" = ?");
    // The values must follow the order of the question marks. With main article "H1" the condition
    // reads CadID = ? AND HArtikel = ?, with the index first and "H1" second.
    QVariantList values{index};
    if (!mainArticle.isEmpty()) {
        sql += QLatin1String(" AND ") + d.quoteName(QStringLiteral("HArtikel")) + QLatin1String(" = ?");
        values << mainArticle;
    }
    // Gives the scratch rows a fixed order, which is also the order in which they are inserted.
    sql += QLatin1String(" ORDER BY ") + d.quoteName(QStringLiteral("ZKID"));
    const zk::db::Result r = oc->exec(sql, values);
    if (!r) {
        failWith(error, QStringLiteral("Die Auftragstabelle kann nicht gelesen werden: %1").arg(r.error.text));
        return RowOutcome::Failed;
    }
    // A record without orders is normal and does not end the run.
    if (r.rows.isEmpty())
        return RowOutcome::Skipped;
    // The statement selects all columns, so they are found by name, without regard to case. A
    // column the order table lacks reads as empty text.
    auto col = [&r](int i, const char *name) {
        for (int c = 0; c < r.columns.count(); ++c)
            if (r.columns.fieldName(c).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return cellText(r.rows.at(i).at(c));
        return QString();
    };
    // Looked up once per record, before the loop, because every order row of the record gets the
    // same material.
    Material m;
    if (data->fieldIndex(QStringLiteral("Werkstoff")) >= 0) {
        m = lookUpMaterial(m_env, gridText(*data, row, QStringLiteral("Werkstoff")));
        if (!m.error.isEmpty()) {
            failWith(error, m.error);
            return RowOutcome::Failed;
        }
    }
    // Without an open Boost database nothing can be checked, and the part counts as present. With
    // an open one, an unknown article makes the order start inactive.
    const bool inBoost = !(m_env.boost && m_env.boost->isOpen()) || m_env.boost->article(index).has_value();
    for (int i = 0; i < r.rows.size(); ++i) {
        QVariantMap v;
        v.insert(QStringLiteral("Active"), inBoost);
        v.insert(QStringLiteral("PartNoInDB"), inBoost);
        v.insert(QStringLiteral("OrderNo"), col(i, "OrderNo"));
        v.insert(QStringLiteral("PartNo"), index);
        v.insert(QStringLiteral("PartNoExt"), col(i, "Artikelnummer"));
        v.insert(QStringLiteral("Auftrag"), col(i, "Auftrag"));
        v.insert(QStringLiteral("CustomerOrderNo"), col(i, "FAuftrag"));
        v.insert(QStringLiteral("APos"), col(i, "Pos"));
        v.insert(QStringLiteral("Category"), col(i, "Projekt"));
        const QString customer = col(i, "Kunde");
        // The trim serves only the test for blanks; a real customer name is stored as it is.
        v.insert(QStringLiteral("CustomerName"), customer.trimmed().isEmpty() ? QStringLiteral("Intern") : customer);
        const QString quantity = col(i, "Menge");
        // With an empty quantity the key is left out of the map, and newRow then puts in the
        // column's initial value, 1.
        if (!quantity.isEmpty())
            v.insert(QStringLiteral("DesiredQuantity"), quantity.toInt());
        v.insert(QStringLiteral("DueDate"), col(i, "Termin"));
        v.insert(QStringLiteral("Material"), m.name);
        if (!m_orders.insert(m_ordersSpec.newRow(v), error))
            return RowOutcome::Failed;
    }
    return RowOutcome::Added;
}

bool BoostOrderExport::collect(TfrmMaske &mask, zk::masks::OrderTable &orderTable, QString *error)
{
    // The order table has to be usable before its query is looked at; otherwise its own error text
    // is passed on.
    if (!orderTable.isZKOrderActive(true))
        return failWith(error, orderTable.lastError());
    // Records who filled the order table, because the clean-up at the end depends on it.
    bool filledHere = false;
    if (orderTable.nxOrderQuery().tag == OrderQuery::kTagEmpty) {
        if (!zk::masks::CreateUserOrder(mask, orderTable, true, error)) {
            orderTable.ClearAndCloseZKOrder();
            return false;
        }
        filledHere = true;
    }
    bool ok = true;
    // Only a failure ends the loop; skipped records are passed over. It breaks rather than returns
    // so that the clean-up below runs in either case.
    for (int row : mask.selectedRows()) {
        if (addRecord(mask, row, orderTable, error) == RowOutcome::Failed) {
            ok = false;
            break;
        }
    }
    // An order selection the user made beforehand must survive this call, so in that case only the
    // query is closed.
    if (filledHere)
        orderTable.ClearAndCloseZKOrder();
    else
        orderTable.nxOrderQuery().close();
    return ok;
}

// Blanks alone count as no order number. A failed read also gives -1, so the caller needs `error`
// to tell it from a complete table.
qint64 BoostOrderExport::activeRowWithoutOrderNo(QString *error)
{
    const std::optional<QList<QVariantMap>> rows = readRows(m_orders, true, error);
    if (!rows)
        return -1;
    for (const QVariantMap &r : *rows)
        if (cellText(r.value(QStringLiteral("OrderNo"))).trimmed().isEmpty())
            return r.value(QStringLiteral("ZKID")).toLongLong();
    return -1;
}

// After a failure the list still holds the files written up to then, with the reason in `error`,
// so a list with entries does not by itself mean success.
QStringList BoostOrderExport::write(const std::function<void(const QString &file)> &afterJob, QString *error)
{
    const Settings::Boost &s = m_env.settings;
    QStringList written;
    const std::optional<QList<QVariantMap>> active = readRows(m_orders, true, error);
    if (!active)
        return written;
    QList<BoostOrder> orders;
    for (const QVariantMap &r : *active) {
        BoostOrder o;
        o.orderNo = cellText(r.value(QStringLiteral("OrderNo")));
        o.customerOrderNo = cellText(r.value(QStringLiteral("CustomerOrderNo")));
        o.category = cellText(r.value(QStringLiteral("Category")));
        o.customerName = cellText(r.value(QStringLiteral("CustomerName")));
        o.partNo = cellText(r.value(QStringLiteral("PartNo")));
        o.partNoExt = cellText(r.value(QStringLiteral("PartNoExt")));
        o.material = cellText(r.value(QStringLiteral("Material")));
        o.dueDate = cellText(r.value(QStringLiteral("DueDate")));
        o.desiredQuantity = cellText(r.value(QStringLiteral("DesiredQuantity")));
        o.rotationPermission = r.value(QStringLiteral("RotationPermissionF")).toBool();
        o.rollingDirection = r.value(QStringLiteral("RollingDirection")).toBool();
        orders << o;
    }
    const QString file = writeImportFile(s.orderImportFolder, s.orderImportName, ordersDocument(orders),
                                         m_env.clock().time(), error);
    // Without the orders file no jobs file is written.
    if (file.isEmpty())
        return written;
    written << file;

    // Jobs list active and inactive orders alike, in the order of their names.
    const std::optional<QList<QVariantMap>> all = readRows(m_orders, false, error);
    if (!all)
        return written;
    // Distinct names, blanks left out: the rows "J2", "", "J1", "J2" lead to two files, first J1
    // and then J2. The comparison respects case, so "j1" would be a job of its own.
    QStringList jobNames;
    for (const QVariantMap &r : *all) {
        const QString job = cellText(r.value(QStringLiteral("JobName")));
        if (!job.isEmpty() && !jobNames.contains(job))
            jobNames << job;
    }
    std::sort(jobNames.begin(), jobNames.end());
    for (const QString &job : jobNames) {
        QStringList numbers;
        // The numbers keep the order of the rows. With 100 in J1, 101 in J2 and 102 in J1, the
        // file for J1 lists 100 and 102.
        for (const QVariantMap &r : *all)
            if (cellText(r.value(QStringLiteral("JobName"))) == job)
                numbers << cellText(r.value(QStringLiteral("OrderNo")));
        const QString jobFile = writeImportFile(s.orderImportFolder, s.orderImportName, jobsDocument(job, numbers),
                                                m_env.clock().time(), error);
        if (jobFile.isEmpty())
            return written;
        written << jobFile;
        // Runs before the next job file is written, so the callback can hold up the sequence. The
        // orders file gets no such call.
        if (afterJob)
            afterJob(jobFile);
    }
    return written;
}

} // namespace zk::boost
