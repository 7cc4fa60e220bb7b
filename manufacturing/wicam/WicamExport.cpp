/*
 * Turns the marked records of a mask window into WiCAM control files and starts WiCAM on them.
 * Both loop exports take the same path: check database, selection and home folder, walk the
 * records to fill a dialog's scratch tables, show the dialog, then build the loop text from the
 * rows as the user left them. The loop file is written before the script that points to it, and
 * WiCAM starts once both are on disk. Walking the records moves the mask's focus, so marks,
 * preview and grid updates are put back by scope objects whose order of destruction matters.
 */
#include "manufacturing/wicam/WicamExport.h"

#include "core/data/OrderQuery.h"
#include "core/launch/Launch.h"
#include "core/mainwindow/MarksKeeper.h"
#include "core/placeholders/Placeholders.h"
#include "manufacturing/camexport/ScratchModel.h"
#include "manufacturing/wicam/WicamLoop.h"
#include "manufacturing/wicam/WicamNestDlg.h"
#include "manufacturing/wicam/WicamPartDlg.h"
#include "masks/data/DataSource.h"
#include "masks/userorder/UserOrder.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/text/German.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableView>

namespace zk::wicam {

namespace {

// The order is part of the settings: extFormat stores a position in this list, and extension2D
// counts positions 0 and 1 as the 2D formats. New entries belong at the end.
const QStringList kExtensions = {QStringLiteral("DWG"), QStringLiteral("DXF"),    QStringLiteral("IPT"),
                                 QStringLiteral("IAM"), QStringLiteral("SLDPRT"), QStringLiteral("SLDASM"),
                                 QStringLiteral("PSM"), QStringLiteral("PAR"),    QStringLiteral("ASM"),
                                 QStringLiteral("SAT"), QStringLiteral("STL"),    QStringLiteral("X_T")};

// Without a home folder the files would land wherever the program runs.
const QString kNoHome = QStringLiteral("Kein WiCAM-Homeverzeichnis eingestellt (Einstellungen, Seite \"Wicam\", "
                                       "\"Home\" und \"Homedir\").");

// Runs the pending events so that the text is painted before the export's long work holds up the
// event loop.
void notify(WicamContext &c, const QString &text)
{
    if (c.notice)
        c.notice(text);
    QCoreApplication::processEvents();
}

// A review callback in the context takes the place of the modal exec(), so an export can run
// through without a user at the dialog.
bool review(WicamContext &c, QDialog &dialog)
{
    return c.review ? c.review(dialog) : dialog.exec() == QDialog::Accepted;
}

// A local path as WiCAM on Windows sees it.
QString windowsPath(const QString &local)
{
    return zk::fs::pathMap().toWindows(local);
}

// Keeps the slash, so a name can be appended directly: "/cad/a/P1.dxf" gives "/cad/a/". A name
// without a slash gives an empty text.
QString folderOf(const QString &file)
{
    const qsizetype slash = file.lastIndexOf(u'/');
    return slash < 0 ? QString() : file.left(slash + 1);
}

// The files `index` + `suffixPattern` in the folder, found without regard to
// case, by name.
QStringList filesMatching(const QString &folder, const QString &pattern)
{
    // The result holds bare file names, so callers put the folder in front again. Qt's name
    // filters ignore case unless told otherwise; only the folder itself needs resolveCase.
    const QDir dir(zk::fs::resolveCase(folder));
    return dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A value as text: numbers with the decimal comma, as the program writes them.
QString text(const QVariant &v)
{
    // Null is tested before the type, because a null double would otherwise come out as the number
    // 0 instead of an empty text.
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return zk::text::formatFloat(v.toDouble());
    return v.toString();
}

// The row of table "Werkstoff" for the current record's material, when the
// mask shows that table ("Query_Werkstoff"); column names as the engine gives them.
std::optional<QSqlRecord> materialRecord(TfrmMaske &mask, QVariantList *values)
{
    // The material name is bound as a parameter, while table and column names go through the
    // dialect's quoting. `values` is filled only when a record is returned, and both come from the
    // first matching row, so positions in one fit the other.
    zk::db::Connection *db = mask.host().database();
    const zk::masks::DataSource *data = mask.MainDataSource();
    if (!db || !data || !mask.FindComponent(QStringLiteral("Query_Werkstoff")) || !data->hasField(QStringLiteral("Werkstoff")))
        return std::nullopt;
    const zk::db::Dialect &d = db->dialect();
    const zk::db::Result r = db->exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                                          .arg(d.quoteName(QStringLiteral("Werkstoff")), d.quoteName(QStringLiteral("Werkstoff"))),
                                      {data->text(QStringLiteral("Werkstoff"))});
    if (!r.ok || r.rows.isEmpty())
        return std::nullopt;
    *values = r.rows.first();
    return r.columns;
}

// Tells two cases apart: nullopt means the table has no such column, an empty text means the
// column is there but holds null. The nesting export relies on this to leave the dialog's own
// value alone when a column is missing.
std::optional<QString> recordValue(const QSqlRecord &record, const QVariantList &values, const char *name)
{
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            return text(values.value(i));
        }
    return std::nullopt;
}

// Reads a given grid row without moving the focus to it. A field the mask does not have gives an
// empty text.
QString gridText(const zk::masks::DataSource &data, int row, const QString &field)
{
    const int f = data.fieldIndex(field);
    return f < 0 ? QString() : zk::masks::DataSource::valueToText(data.field(f).type, data.rowValue(row, f));
}

// Reports a failure to the user itself, so callers just stop on false. The files are for a Windows
// program, hence the code page and CR LF.
bool writeLines(QWidget *parent, const QString &path, const QStringList &lines)
{
    QString error;
    if (zk::text::writeTextLines(path, lines, zk::text::Encoding::Windows1252, zk::text::LineEnd::CrLf, &error))
        return true;
    zk::ui::error(parent, QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, error));
    return false;
}

// Starts WiCAM on the script in the loop file's folder.
void startOnScript(WicamContext &c, const QString &home)
{
    // `home` and the file name are joined as they stand, so `home` has to bring its own separator.
    // WiCAM gets the script's Windows path, while the folder passed to ExecCommand stays the local
    // one.
    QString why;
    const std::optional<QStringList> command = wicamCommand(c.settings.pnBin, windowsPath(home + kScriptFile), &why);
    if (!command) {
        zk::ui::error(c.parent, why);
        return;
    }
    (void)ExecCommand(*command, home, false, 5, c.parent);
}

LoopSettings loopSettings(const WicamContext &c, const QString &machineEntry, int material, const QString &thickness)
{
    LoopSettings s;
    s.machineEntry = machineEntry;
    s.materialNumber = material;
    s.thickness = thickness;
    s.inputFormat = c.settings.inputFormat;
    // The archive number counts only when an archive is named; -1 tells the block builders that
    // there is none.
    s.archiveNumber = c.settings.archive.isEmpty() ? -1 : c.settings.archiveNumber;
    return s;
}

} // namespace

QString extensionText(int position)
{
    return kExtensions.value(position);
}

bool extension2D(int position)
{
    // A position outside the list counts as 2D, the same position for which extensionText returns
    // an empty text.
    return position == 0 || position == 1 || position < 0 || position >= kExtensions.size();
}

// On nullopt `why` holds the message to show; on success it is left untouched.
std::optional<QStringList> wicamCommand(const QString &pnBin, const QString &file, QString *why)
{
    const QStringList command = BuildCommand(pnBin.trimmed(), file, nullptr);
    if (command.isEmpty() || command.first().isEmpty()) {
        *why = QStringLiteral("Für WiCAM ist kein Startbefehl eingestellt (Einstellungen, Seite \"Wicam\", Feld \"PN\").");
        return std::nullopt;
    }
    // Only the first word is tested, in lower case. "C:/pn/PN.BAT %FILE" is refused because its
    // program ends in ".bat", while "wine C:/pn/pn.exe %FILE" passes because its program is
    // "wine".
    const QString program = command.first().toLower();
    for (const char *ext : {".bat", ".cmd", ".exe", ".com"})
        if (program.endsWith(QLatin1String(ext))) {
            *why = QStringLiteral("WiCAM ist ein Windows-Programm und kann hier nicht direkt gestartet werden:\n%1\n"
                                  "Bitte unter Einstellungen, Seite \"Wicam\", Feld \"PN\" einen Startbefehl "
                                  "eintragen, zum Beispiel mit wine davor.")
                       .arg(command.first());
            return std::nullopt;
        }
    return command;
}

// Collects the drawings of the marked records, lets the user review them and writes one block per
// active row. The dialog's table is the only link between the two halves: what the loop file needs
// from the records is stored in its SRC_ columns, because the records are not walked again.
void CreateWicamPartLoop(TfrmMaske &mask, WicamContext &c)
{
    zk::db::Connection *db = mask.host().database();
    zk::masks::DataSource *data = mask.MainDataSource();
    if (!db || !data) {
        zk::ui::error(c.parent, QStringLiteral("Keine Datenbank aktiv!"));
        return;
    }
    // Without marks all records are taken, with no question asked, unlike in the nesting export.
    // If the list is still empty after that, the mask has no records to offer.
    QList<int> rows = mask.selectedRows();
    if (rows.isEmpty()) {
        mask.selectAll();
        rows = mask.selectedRows();
    }
    if (rows.isEmpty()) {
        zk::ui::error(c.parent, QStringLiteral("Bitte Markieren Sie einen Datensatz!"));
        return;
    }
    const QString home = c.settings.home();
    if (home.isEmpty()) {
        zk::ui::error(c.parent, kNoHome);
        return;
    }
    const QString extension = extensionText(c.settings.extFormat);
    notify(c, QStringLiteral("Erzeuge Wicam Part Autoloopdatei."));
    // Empties the status notice on each way out, cancelled dialog and failed write included.
    const auto clearNotice = qScopeGuard([&c] {
        if (c.notice)
            c.notice(QString());
    });

    TfrmPNPart::Setup setup{c.settings.drive, c.userIni(), c.userFolder, c.databaseUser,
                            c.settings.layer, extension, c.settings.partMachine};
    TfrmPNPart dialog(*db, setup, c.parent);
    if (!dialog.error().isEmpty()) {
        zk::ui::error(c.parent, dialog.error());
        return;
    }
    // These values stand when the mask has no material row or the row has no "Guete" column.
    dialog.FBlechdicke = QStringLiteral("1");
    dialog.FMaterial = QStringLiteral("DC01");
    dialog.FRotate = QStringLiteral("4");
    QVariantList values;
    // Once "Guete" exists, all three values are replaced together, even by an empty text where a
    // column is missing or null. An empty rotation is caught later, when the rows are made.
    if (const std::optional<QSqlRecord> m = materialRecord(mask, &values); m && m->contains(QStringLiteral("Guete"))) {
        dialog.FBlechdicke = recordValue(*m, values, "Blechdicke").value_or(QString());
        dialog.FMaterial = recordValue(*m, values, "Guete").value_or(QString()).toUpper();
        dialog.FRotate = recordValue(*m, values, "DrehID").value_or(QString());
    }

    {
        // This block ends before the dialog is shown, so the user sees the mask in its former
        // state. The objects go in reverse order: the preview comes back first, the marks last.
        // With the preview off, stepping through the records does not load a preview for each of
        // them.
        const MarksKeeper keep(mask);
        const bool preview = mask.hasPreview();
        mask.setPreview(false);
        const auto restore = qScopeGuard([&] { mask.setPreview(preview); });
        const int indexField = data->fieldIndex(mask.recordFiles().IndexFeld);
        const int keyField = data->fieldIndex(QStringLiteral("ZKID"));
        QSet<QString> done;
        for (int row : rows) {
            const QString index = indexField < 0 ? QString()
                : zk::masks::DataSource::valueToText(data->field(indexField).type, data->rowValue(row, indexField));
            const QVariant key = keyField < 0 ? QVariant() : data->rowValue(row, keyField);
            // A row that cannot take the focus is skipped, because the folder asked for below
            // would belong to another record.
            if (!mask.focusRow(row))
                continue;
            // cadFolder() answers for the current record, so the record state and the MULTIPFAD
            // folder are brought up to date after the focus has moved and before the folder is
            // read.
            mask.refreshRecordState();
            mask.CheckMultiPfad();
            // A part already in the table (as a record or a variant) comes once.
            if (done.contains(index) || index.isEmpty())
                continue;
            // If record "P1" has brought in its variant "P1_2", a later marked record "P1_2" ends
            // at the check above and adds no second row.
            const QString folder = mask.cadFolder();
            const QString main = folder + index + u'.' + extension;
            const QString mainLocal = zk::fs::resolveCase(main);
            auto add = [&](const QString &datei, const QString &file) {
                QList<QPair<QString, QVariant>> r = dialog.newRow(datei);
                // Relies on the order in which newRow builds its pairs: the fourth one is
                // overwritten with 4 when the material row gave no rotation. A change to that
                // order has to be followed here.
                if (dialog.FRotate.isEmpty())
                    r[3].second = 4;
                r << qMakePair(QStringLiteral("SRC_File"), QVariant(file))
                  << qMakePair(QStringLiteral("SRC_TopFile"), QVariant(mainLocal))
                  << qMakePair(QStringLiteral("SRC_ZKID"), key);
                QString error;
                if (!dialog.table().insert(r, &error))
                    zk::ui::error(c.parent, error);
                // Noted even after a failed insert, so a further record with the same index does
                // not bring the same error message again.
                done.insert(datei);
            };
            // The main drawing may be missing while its variants exist; they are looked up and
            // added all the same.
            if (QFileInfo(mainLocal).isFile())
                add(index, mainLocal);
            // For index "P1" and extension "DXF" the pattern is "P1_*.DXF". A hit "P1_2.dxf"
            // becomes the part "P1_2"; completeBaseName cuts only the last extension, so dots
            // inside an index survive.
            for (const QString &name : filesMatching(folder, index + QStringLiteral("_*.") + extension))
                add(QFileInfo(name).completeBaseName(), zk::fs::resolveCase(folder) + name);
        }
    }

    dialog.FormShow();
    if (!review(c, dialog))
        return;
    const QString currentFolder = mask.cadFolder();
    // Taken after the dialog has closed, so machine, material and thickness are the user's final
    // choice and not the proposals.
    const LoopSettings settings = loopSettings(c, dialog.PNMaschine->currentText(), dialog.materialNumber(),
                                               dialog.PNBlechdicke->text());
    QStringList loop = partLoopHeader();
    const zk::cam::ScratchModel &model = dialog.model();
    for (int r = 0; r < model.rowCount(); ++r) {
        if (!model.value(r, QStringLiteral("Active")).toBool())
            continue;
        // A row typed without a plain file name names no drawing; its block
        // would send WiCAM after a nameless file.
        if (!zk::fs::isSafeFileNameComponent(model.value(r, QStringLiteral("Datei")).toString().trimmed()))
            continue;
        const QString source = model.value(r, QStringLiteral("SRC_File")).toString();
        PartBlock p;
        // Each row's geometry lies in its own record's folder (MULTIPFAD);
        // a row the user added lies in the current record's folder.
        p.geometryFolder = windowsPath(source.isEmpty() ? currentFolder : folderOf(source));
        p.partName = model.value(r, QStringLiteral("Datei")).toString();
        // A machine entry as readMachines builds it starts with its four-character number: "0012
        // Laser" gives "0012".
        p.machineNumber = settings.machineEntry.left(4);
        p.fileFormat = model.value(r, QStringLiteral("Fileformat")).toString();
        p.layer = model.value(r, QStringLiteral("Layer")).toString();
        p.rotation = text(model.value(r, QStringLiteral("Rotation")));
        p.preAngle = text(model.value(r, QStringLiteral("PreAngel")));
        p.partMenu = model.value(r, QStringLiteral("PartMenu")).toString();
        p.machining = model.value(r, QStringLiteral("MakeWork")).toBool();
        loop += partBlock(p, settings);
    }
    // The script names the loop file, so it is written second, and the || stops at the first
    // failure. WiCAM is then not started on a half-written pair. The first argument of scriptLines
    // tells 3D formats from 2D ones.
    if (!writeLines(c.parent, home + kPartLoopFile, loop)
        || !writeLines(c.parent, home + kScriptFile,
                       scriptLines(!extension2D(c.settings.extFormat), windowsPath(home + kPartLoopFile))))
        return;
    startOnScript(c, home);
}

// Joins the marked records with order rows: a record is exported once per order row with the same
// CadID and main article. The order query has to be open for the whole walk, so its closing is
// left to the scope guard below.
void CreateWicamNestingLoop(TfrmMaske &mask, WicamContext &c)
{
    zk::db::Connection *db = mask.host().database();
    zk::masks::DataSource *data = mask.MainDataSource();
    if (!db || !data || !c.orders) {
        zk::ui::error(c.parent, QStringLiteral("Keine Datenbank aktiv!"));
        return;
    }
    QString mainArticle;
    // The configured field wins; "ArtikelStammNr" is the fallback. One of them must exist, because
    // order rows are matched to records by this value as well as by the index.
    if (data->hasField(c.settings.mainArticle))
        mainArticle = c.settings.mainArticle;
    else if (data->hasField(QStringLiteral("ArtikelStammNr")))
        mainArticle = QStringLiteral("ArtikelStammNr");
    else {
        zk::ui::error(c.parent, QStringLiteral("Hauptartikelfeld \"%1\" existiert nicht!\n"
                                               "Unter Einstellungen -> Wicam -> HArtikel ein Feld defenieren\n"
                                               "Funktion wird abgebrochen...")
                                    .arg(c.settings.mainArticle));
        return;
    }
    // All records are taken only after the user agrees; any other answer ends the export before
    // something has been changed.
    if (mask.selectedRows().isEmpty()) {
        if (zk::ui::question(c.parent, QStringLiteral("Es wurde kein Datensatz Markiert!\n"
                                                      "Sollen alle Datensätze Markiert werden?"))
            != zk::ui::Button::Yes)
            return;
        mask.selectAll();
    }
    const QList<int> rows = mask.selectedRows();
    const QString home = c.settings.home();
    if (home.isEmpty()) {
        zk::ui::error(c.parent, kNoHome);
        return;
    }
    const QString extension = extensionText(c.settings.extFormat);
    notify(c, QStringLiteral("Erzeuge Wicam Nesting Autoloop Datei."));

    // The clock is passed as a callback that refers to `c`, so the dialog reads the time when it
    // needs it. `c` belongs to the caller and outlives the dialog.
    TfrmPNNest::Setup setup{c.settings.drive, !c.settings.archiveDrive.isEmpty(), c.userIni(), c.databaseUser,
                            c.settings.materialTable, [&c] { return c.now().time(); }};
    TfrmPNNest dialog(*db, setup, c.parent);
    if (!dialog.error().isEmpty()) {
        zk::ui::error(c.parent, dialog.error());
        return;
    }

    // Order rows: the user's own order, else rows made from the marked records,
    // which go again at the end.
    zk::masks::OrderTable &orders = *c.orders;
    OrderQuery &query = orders.nxOrderQuery();
    bool ownRows = false;
    const bool preview = mask.hasPreview();
    QTableView *grid = mask.recordGrid();
    // Set up before the order table is touched, so the early returns below are covered too.
    // `ownRows` is captured by reference and read at the end: rows made for this export are
    // deleted, while the user's own order is merely closed.
    const auto restore = qScopeGuard([&] {
        mask.setPreview(preview);
        if (ownRows)
            orders.ClearAndCloseZKOrder();
        else
            query.close();
        if (grid)
            grid->setUpdatesEnabled(true);
        if (c.notice)
            c.notice(QString());
    });
    if (!orders.isZKOrderActive(true)) {
        zk::ui::error(c.parent, orders.lastError());
        return;
    }
    if (query.tag == OrderQuery::kTagEmpty) {
        QString error;
        // Set before the rows are created, so that rows written before a failure are cleared as
        // well.
        ownRows = true;
        if (!zk::masks::CreateUserOrder(mask, orders, true, &error, c.clock)) {
            zk::ui::error(c.parent, error);
            return;
        }
    }
    if (!query.open()) {
        zk::ui::error(c.parent, query.lastError());
        return;
    }
    const zk::db::Result &orderRows = query.rows();
    // An unknown column gives an invalid value, which text() turns into an empty one; the blocks
    // then get an empty field instead of an error. Names are compared without case because engines
    // differ in how they return them.
    auto orderValue = [&orderRows](int row, const char *name) -> QVariant {
        for (int i = 0; i < orderRows.columns.count(); ++i)
            if (orderRows.columns.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return orderRows.rows.at(row).value(i);
        return QVariant();
    };
    // The head fields come from the current order row; without one the job
    // number is made from the clock when the dialog shows.
    if (!orderRows.rows.isEmpty()) {
        dialog.PNJobNr->setText(text(orderValue(0, "Auftrag")));
        dialog.PNKunde->setText(text(orderValue(0, "Kunde")));
        dialog.PNProject->setText(text(orderValue(0, "Projekt")));
    }
    QVariantList values;
    // Unlike in the part loop, a missing column leaves the dialog's preset value in place. An
    // existing column that is null still overwrites it with an empty text.
    if (const std::optional<QSqlRecord> m = materialRecord(mask, &values)) {
        dialog.FBLMat = data->text(QStringLiteral("Werkstoff"));
        if (auto v = recordValue(*m, values, "Blechdicke"))
            dialog.FBlechdicke = *v;
        if (m->contains(QStringLiteral("Material")) && m->contains(QStringLiteral("Guete")))
            dialog.FMaterial = recordValue(*m, values, "Guete").value_or(QString()).toUpper();
        if (auto v = recordValue(*m, values, "DrehID"))
            dialog.FRotate = *v;
    }

    // Held in an optional so that the marks can be put back before the dialog opens. On an early
    // return it is destroyed before the guard above, so the marks return while the grid is still
    // frozen and the grid repaints afterwards.
    std::optional<MarksKeeper> keep(std::in_place, mask);
    mask.setPreview(false);
    if (grid)
        grid->setUpdatesEnabled(false);
    const int indexField = data->fieldIndex(mask.recordFiles().IndexFeld);
    const bool hasMaterial = data->hasField(QStringLiteral("Werkstoff"));
    // An empty text becomes a null value rather than 0, which would be a real rotation number: "4"
    // gives 4, "" gives null.
    auto rotation = [&dialog]() { return dialog.FRotate.isEmpty() ? QVariant() : QVariant(dialog.FRotate.toInt()); };
    // Length and width of an order row go in only together.
    auto withMeasures = [&orderValue](QList<QPair<QString, QVariant>> &r, int o) {
        const QVariant l = orderValue(o, "Laenge"), b = orderValue(o, "Breite");
        if (!l.isNull() && !b.isNull())
            r << qMakePair(QStringLiteral("Laenge"), l) << qMakePair(QStringLiteral("Breite"), b);
    };
    // A failed insert ends the whole export, unlike in the part loop, where the error is shown and
    // the next row follows.
    auto addRow = [&](const QList<QPair<QString, QVariant>> &r) {
        QString error;
        if (dialog.nestTable().insert(TfrmPNNest::newRow(r), &error))
            return true;
        zk::ui::error(c.parent, error);
        return false;
    };
    for (int row : rows) {
        const QString index = indexField < 0 ? QString()
            : zk::masks::DataSource::valueToText(data->field(indexField).type, data->rowValue(row, indexField));
        const QString article = gridText(*data, row, mainArticle);
        const QString material = hasMaterial ? gridText(*data, row, QStringLiteral("Werkstoff")) : QString();
        if (!mask.focusRow(row))
            continue;
        mask.refreshRecordState();
        mask.CheckMultiPfad();
        const QString folder = zk::fs::resolveCase(mask.cadFolder());
        // Remembers the last matching order row, since the variants below have none of their own
        // and borrow its order data.
        int last = -1;
        for (int o = 0; o < orderRows.rows.size(); ++o) {
            // Both values must match, compared as text. A record with index "P1" and two order
            // rows for its article gives two table rows, each with its own job, position and
            // quantity.
            if (text(orderValue(o, "CadID")) != index || text(orderValue(o, "HArtikel")) != article)
                continue;
            last = o;
            QList<QPair<QString, QVariant>> r{
                {QStringLiteral("Active"), 1},
                {QStringLiteral("Datei"), index},
                {QStringLiteral("Dateiname"), folder + index},
                {QStringLiteral("RNR"), text(orderValue(o, "RNR"))},
                {QStringLiteral("KST"), text(orderValue(o, "Kostenstelle"))},
                {QStringLiteral("KST_Bez"), text(orderValue(o, "KstBezeichnung"))},
                {QStringLiteral("Kunde"), text(orderValue(o, "Kunde"))},
                {QStringLiteral("Auftrag"), text(orderValue(o, "Auftrag"))},
                {QStringLiteral("FAuftrag"), text(orderValue(o, "FAuftrag"))},
                {QStringLiteral("APos"), text(orderValue(o, "Pos"))},
                {QStringLiteral("AufAnzahl"), orderValue(o, "AuftragsMenge")},
                {QStringLiteral("Anzahl"), orderValue(o, "Menge")},
                {QStringLiteral("Mirror"), 0},
            };
            withMeasures(r, o);
            if (!dialog.FRotate.isEmpty())
                r << qMakePair(QStringLiteral("Rotation"), rotation());
            if (hasMaterial)
                r << qMakePair(QStringLiteral("Werkstoff"), QVariant(material));
            if (!addRow(r))
                return;
        }
        // A record without an order row adds nothing, not even its variants.
        if (last < 0)
            continue;
        // Variants go in with Active 0: they are offered in the dialog but exported only if the
        // user switches them on. They carry the quantities of the last matching order row.
        for (const QString &name : filesMatching(folder, index + QStringLiteral("_*") + extension)) {
            const QString base = QFileInfo(name).completeBaseName();
            QList<QPair<QString, QVariant>> r{
                {QStringLiteral("Active"), 0},
                {QStringLiteral("Datei"), base},
                {QStringLiteral("Dateiname"), folder + base},
                {QStringLiteral("RNR"), text(orderValue(last, "RNR"))},
                {QStringLiteral("Auftrag"), text(orderValue(last, "Auftrag"))},
                {QStringLiteral("APos"), text(orderValue(last, "Pos"))},
                {QStringLiteral("AufAnzahl"), orderValue(last, "AuftragsMenge")},
                {QStringLiteral("Anzahl"), orderValue(last, "Menge")},
                {QStringLiteral("AnzahlMax"), 0},
                {QStringLiteral("Rotation"), rotation()},
                {QStringLiteral("Mirror"), 0},
            };
            withMeasures(r, last);
            if (!addRow(r))
                return;
        }
    }
    // The marks are back before the dialog opens. Preview and grid updates stay off until the
    // function ends.
    keep.reset();
    if (c.notice)
        c.notice(QString());
    dialog.FormShow();
    if (!review(c, dialog))
        return;

    const LoopSettings settings = loopSettings(c, dialog.PNMaschine->currentText(), dialog.materialNumber(),
                                               dialog.PNBlechdicke->text());
    QStringList loop = nestingHead({dialog.PNJobNr->text(), dialog.PNProject->text(), dialog.PNKunde->text()}, settings);
    const zk::cam::ScratchModel &nest = dialog.nestModel();
    for (int r = 0; r < nest.rowCount(); ++r) {
        // Blocks are numbered by table position, not by a running count: if the first and third
        // rows are active, their blocks get the numbers 1 and 3.
        if (nest.value(r, QStringLiteral("Active")).toInt() != 1)
            continue;
        auto v = [&](const char *name) { return text(nest.value(r, QLatin1String(name))); };
        loop += orderBlock(r + 1, {v("Datei"), v("FAuftrag"), v("APos"), v("RNR"), v("Auftrag"), v("Anzahl"),
                                   v("AnzahlMax"), v("Rotation"), v("Mirror")},
                           settings);
    }
    // Sheets have no active flag to test here; each row of the sheet table goes into the tail.
    QList<SheetRow> sheets;
    const zk::cam::ScratchModel &sheetModel = dialog.sheetModel();
    for (int r = 0; r < sheetModel.rowCount(); ++r)
        sheets << SheetRow{text(sheetModel.value(r, QStringLiteral("Material"))),
                           text(sheetModel.value(r, QStringLiteral("AbmassX"))),
                           text(sheetModel.value(r, QStringLiteral("AbmassY"))),
                           text(sheetModel.value(r, QStringLiteral("Anzahl")))};
    loop += nestingTail(sheets);
    // Same order as in the part loop: loop file, script, start. The script is a 2D one whatever
    // the drawing format is.
    if (!writeLines(c.parent, home + kNestLoopFile, loop)
        || !writeLines(c.parent, home + kScriptFile, scriptLines(false, windowsPath(home + kNestLoopFile))))
        return;
    startOnScript(c, home);
}

// Writes no files: the path of the current record's drawing goes straight into the start command.
// Folder, index and the extension in lower case are joined without a look at the disk, so "DXF"
// and index "P1" give "P1.dxf" in the record's folder.
void startWicamOnRecord(TfrmMaske &mask, WicamContext &c)
{
    const QString file = mask.cadFolder() + mask.recordFiles().IndexDatei + u'.' + extensionText(c.settings.extFormat).toLower();
    QString why;
    const std::optional<QStringList> command = wicamCommand(c.settings.pnBin, windowsPath(file), &why);
    if (!command) {
        zk::ui::error(c.parent, why);
        return;
    }
    (void)ExecCommand(*command, c.settings.home(), false, 5, c.parent);
}

} // namespace zk::wicam
