/*
 * Converts the drawings of the marked records into GEO files with an external converter and then
 * fills part data into each GEO file that exists. The mask's records become rows of the review
 * dialog's scratch table; the active rows the user accepts go to the converter singly or as one
 * list, and the template "ZKGeo.dat" in the machine's GEO folder drives the completion. That table
 * carries names, thicknesses and record keys between the steps. Drawing folders are looked up
 * while the rows are gathered, because the mask's folder follows its current record.
 */
#include "manufacturing/trutopsexport/TruTopsGeoExport.h"

#include "core/context/Busy.h"
#include "core/mainwindow/MarksKeeper.h"
#include "core/placeholders/Placeholders.h"
#include "core/placeholders/RecordContext.h"
#include "core/widgets/StatusDlg.h"
#include "manufacturing/trumpfnames/TrumpfNames.h"
#include "manufacturing/trutops/Converter.h"
#include "manufacturing/trutops/GeoCompletion.h"
#include "manufacturing/trutopsexport/ExportSupport.h"
#include "manufacturing/trutopsexport/ScratchTable.h"
#include "manufacturing/trutopsexport/TCPartDlg.h"
#include "manufacturing/trutopsexport/TruTopsHost.h"
#include "masks/data/DataSource.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "masks/window/MaskServices.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileMask.h"
#include "platform/fs/Folders.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace zk::trutops {

namespace {

// A row of the review table as the field references of a template see it.
class ReviewRow final : public FieldSource
{
public:
    ReviewRow(const ScratchTable &table, int row)
        : m_table(table)
        , m_row(row)
    {
    }
    // A name that is no column gives nullopt, which keeps it apart from an empty cell, whose
    // result is an empty text.
    std::optional<QString> fieldText(const QString &name) const override
    {
        if (m_table.columnOf(name) < 0)
            return std::nullopt;
        const QVariant v = m_table.value(m_row, name);
        // QVariant's own text for a Bool is lower case, so the capitalised words are spelled out
        // here.
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return v.toString();
    }

private:
    // The table is held by reference and the row by position, so this object is good only while
    // the table lives and its rows keep their places.
    const ScratchTable &m_table;
    int m_row;
};

// Writes the part's size into the record through the mask's data set, which
// refuses a locked record or a missing right and says so itself.
void writeSize(zk::masks::DataSource &data, const GeoSize &size, QWidget *parent)
{
    if (!data.edit())
        return;
    // Both sizes are stored or neither: the first refusal cancels the edit. The reason is read
    // before the cancel, which therefore cannot replace it.
    if (!data.setValue(QStringLiteral("Laenge"), size.length) || !data.setValue(QStringLiteral("Breite"), size.width)) {
        const QString why = data.lastError();
        data.cancel();
        zk::ui::error(parent, why);
        return;
    }
    if (!data.post())
        data.cancel();
}

} // namespace

void CreateTruTopsGeo(TfrmMaske &mask, const TruTopsHost &host)
{
    zk::masks::DataSource *data = mask.MainDataSource();
    zk::db::Connection *db = mask.host().database();
    if (!data || !db) {
        zk::ui::error(&mask, QStringLiteral("Keine Datenbank aktiv!"));
        return;
    }
    // Without marks all records are taken, with no question asked. The marks are read again after
    // selectAll(), so the list stays empty only when nothing could be selected.
    QList<int> rows = mask.selectedRows();
    if (rows.isEmpty()) {
        mask.selectAll();
        rows = mask.selectedRows();
    }
    if (rows.isEmpty()) {
        zk::ui::message(&mask, QStringLiteral("Bitte Markieren Sie einen Datensatz!"));
        return;
    }
    // Read once, so that the dialog, the converter and the completion all work with the same
    // values.
    const Settings s = host.settings();
    const QString ext = s.truTops.format;
    StatusNotice notice(mask.frame(), QStringLiteral("Erzeuge TruTops Geo"));
    TfrmTCPart dialog(*db, {s.databaseUser, s.truTopsMachines, s.truTops.layer, ext, host.userIni(s)}, &mask);
    if (!dialog.created()) {
        zk::ui::error(&mask, dialog.createError());
        return;
    }
    ScratchTable &parts = dialog.PartQuery();
    // The three defaults are set together, and only for a material with a "Guete". A missing
    // "Blechdicke" or "DrehID" then becomes an empty text.
    if (const std::optional<QVariantMap> material = materialRow(mask);
        material && columnValue(*material, QStringLiteral("Guete"))) {
        dialog.FBlechdicke = columnValue(*material, QStringLiteral("Blechdicke")).value_or(QVariant()).toString();
        dialog.FMaterial = columnValue(*material, QStringLiteral("Guete"))->toString().toUpper();
        dialog.FRotate = columnValue(*material, QStringLiteral("DrehID")).value_or(QVariant()).toString();
    }

    // Each record's drawings lie in its own folder; rows the user adds take
    // the folder of the record current when the dialog opens.
    QHash<qint64, QString> folders;
    QString defaultFolder;
    {
        // The dialog opens over the user's marks and record.
        const MarksKeeper marks(mask);
        // The walk below changes the current record again and again; the preview is off meanwhile
        // and afterwards gets back the state it had.
        const bool preview = mask.hasPreview();
        mask.setPreview(false);
        const QString indexField = mask.recordFiles().IndexFeld;
        const int keyField = data->fieldIndex(QStringLiteral("ZKID"));
        for (const int row : rows) {
            if (row < 0 || row >= data->recordCount())
                continue;
            const QString base = rowText(*data, row, indexField);
            // The record must be current before cadFolder() is asked. The answer is kept under the
            // record's ZKID, since rows are looked up by that key once the marks are back.
            mask.focusRow(row);
            const QString folder = withSlash(zk::fs::localPath(mask.cadFolder()));
            const qint64 key = data->rowValue(row, keyField).toLongLong();
            folders.insert(key, folder);
            // The name becomes part of a path, so it must be a plain file name. A name already in
            // the table is skipped: two records with the same drawing give one row, tied to the
            // first of them.
            if (!zk::fs::isSafeFileNameComponent(base) || parts.findRow(QStringLiteral("Datei"), base) >= 0)
                continue;
            auto addRow = [&](const QString &name) {
                QString error;
                // A decimal comma becomes a point, "1,5" giving "1.5". The replacement works on a
                // copy, so the dialog keeps its own text.
                const QString thickness = QString(dialog.FBlechdicke).replace(QLatin1Char(','), QLatin1Char('.'));
                // Rotation is 3 when the material gave none; a text that is no number would turn
                // into 0.
                if (!dialog.PartQueryNewRecord({{QStringLiteral("DBRecID"), key},
                                                {QStringLiteral("Datei"), name},
                                                {QStringLiteral("Blechdicke"), thickness},
                                                {QStringLiteral("Rotation"), dialog.FRotate.isEmpty() ? 3 : dialog.FRotate.toInt()}},
                                               &error))
                    zk::ui::error(&mask, error);
            };
            // The drawing and its variants are looked for separately, so variants are offered even
            // when the plain file is absent. With the name "A100" and the format "dxf" these are
            // "A100.dxf" and "A100_*.dxf", and "A100_2.dxf" gives the row "A100_2".
            if (QFileInfo(zk::fs::resolveCase(folder + base + QLatin1Char('.') + ext)).isFile())
                addRow(base);
            for (const QString &variant : zk::fs::entriesMatching(folder, base + QStringLiteral("_*.") + ext))
                addRow(QFileInfo(variant).completeBaseName());
        }
        mask.setPreview(preview);
    }
    // Taken after the block has ended and the user's record is current again; inside it, the
    // folder would be that of the last record visited.
    defaultFolder = withSlash(zk::fs::localPath(mask.cadFolder()));
    if ((host.exec ? host.exec(dialog) : dialog.exec()) != QDialog::Accepted)
        return;

    // From here on the rows are the active ones only, so row numbers from before the reload no
    // longer apply.
    parts.setActiveOnly(true);
    parts.reload();
    // A row typed in the dialog without a plain file name names no drawing:
    // it would hand the converter a nameless path and leave a GEO file
    // outside the part names, so it is left out.
    for (int row = parts.rowCount() - 1; row >= 0; --row)
        if (!zk::fs::isSafeFileNameComponent(parts.value(row, QStringLiteral("Datei")).toString().trimmed()))
            parts.removeRow(row);
    const QString machineName = dialog.machineName();
    const TruTopsMachine machine = host.machine(machineName);
    const QString geoFolder = withSlash(zk::fs::localPath(machine.geoDir));
    // An empty folder would make the GEO names relative to the working directory. The test relies
    // on withSlash() leaving an empty path empty.
    if (geoFolder.isEmpty()) {
        zk::ui::error(&mask, QStringLiteral("Für die Maschine \"%1\" ist kein Geo-Verzeichnis eingestellt!").arg(machineName));
        return;
    }
    // The converter gets Windows paths, while the file checks and the completion here use the
    // local form.
    const QString geoFolderWin = windowsFolder(geoFolder);
    // A row without a record key, or with a key not gathered above, falls back to the default
    // folder.
    auto rowFolder = [&](int row) {
        const QVariant key = parts.value(row, QStringLiteral("DBRecID"));
        return key.isNull() ? defaultFolder : folders.value(key.toLongLong(), defaultFolder);
    };
    // Looked up anew on each call, so a file the converter has just written is found, also when
    // its name differs in case.
    auto geoFile = [&](int row) {
        return zk::fs::resolveCase(geoFolder + parts.value(row, QStringLiteral("Datei")).toString()
                                   + QStringLiteral(".geo"));
    };

    StatusRun progress(&mask, parts.rowCount(), QStringLiteral("Geo Datei wird erstellt"));
    TfrmStatus *status = progress.window();
    // The button stays off until a run is overdue.
    status->Abbruch->setEnabled(false);
    QString error;
    const QString temp = zk::fs::privateTempFolder(&error);
    if (temp.isEmpty()) {
        zk::ui::error(&mask, error);
        return;
    }
    const QString fileList = temp + QStringLiteral("FileList.dat");
    const QString fileListWin = windowsPath(fileList);
    const QString parameterTemplate = s.truTops.parameters;

    // False when "Abbruch" stopped the converter.
    auto convert = [&](const QStringList &arguments, int timeoutMs) {
        // A faulty command or a failed start is reported but still counts as "go on", so the next
        // drawing gets its turn. Only an abort returns false.
        const ConverterCommand command = converterCommand(s.truTops.converter, arguments);
        if (!command.error.isEmpty()) {
            zk::ui::message(&mask, command.error);
            return true;
        }
        if (command.program.isEmpty())
            return true;
        ConverterRun run;
        // Reaching the timeout does not end the run; it only offers "Abbruch". With the default of
        // 5000 ms for a single file the button comes on after five seconds, and abortRequested
        // then picks up the click.
        run.overdue = [&] {
            status->lbStatus->setText(QStringLiteral("Der Konverter läuft noch ..."));
            status->Abbruch->setEnabled(true);
        };
        run.abortRequested = [&] { return progress.aborted(); };
        const ConverterRun::Outcome outcome = run.run(command, timeoutMs);
        status->Abbruch->setEnabled(false);
        if (outcome == ConverterRun::Outcome::FailedToStart)
            zk::ui::error(&mask, run.errorString());
        return outcome != ConverterRun::Outcome::Aborted;
    };

    const bool batch = isBatchTemplate(parameterTemplate);
    QStringList sources;
    bool aborted = false;
    // With a batch template this loop only collects the sources; otherwise it also starts the
    // converter for each row. Three rows thus mean one start in batch mode and three without.
    for (int row = 0; row < parts.rowCount() && !aborted; ++row) {
        const QString name = parts.value(row, QStringLiteral("Datei")).toString();
        (void)progress.step(row, name);
        const QString source = windowsPath(rowFolder(row) + name + QLatin1Char('.') + ext);
        sources << source;
        if (!batch)
            aborted = !convert(converterParameters(parameterTemplate, fileListWin, geoFolderWin, source, &mask).arguments,
                               host.fileTimeoutMs);
    }
    // The list file is written in both modes, but the converter is started on it only for a batch
    // template, where the list takes the place of the single source and has its own timeout.
    if (!aborted) {
        if (!writeFileList(fileList, sources, &error)) {
            zk::ui::error(&mask, QStringLiteral("Die Datei ") + fileList
                                     + QStringLiteral(" konnte nicht geschrieben werden:\n") + error);
            return;
        }
        if (batch) {
            status->Gauge->setValue(status->Gauge->maximum());
            status->lbStatus->setText(QStringLiteral("FileList.dat"));
            aborted = !convert(converterParameters(parameterTemplate, fileListWin, geoFolderWin, fileListWin, &mask).arguments,
                               host.listTimeoutMs);
        }
    }
    // An abort also skips the completion, so GEO files already converted stay as the converter
    // left them. The message names the parts for which no file is there.
    if (aborted) {
        QStringList missing;
        for (int row = 0; row < parts.rowCount(); ++row)
            if (!QFileInfo(geoFile(row)).isFile())
                missing << parts.value(row, QStringLiteral("Datei")).toString();
        QString text = QStringLiteral("Die Erstellung der Geo Dateien wurde abgebrochen.");
        if (!missing.isEmpty())
            text += QStringLiteral("\nOhne Geo Datei:\n") + missing.join(QLatin1Char('\n'));
        zk::ui::information(&mask, text);
        return;
    }

    // The template belongs to the chosen machine, as it lies in its GEO folder. Without lines and
    // without an error the completion is left out, and the run goes on to the log.
    const GeoTemplate lines = readGeoTemplate(zk::fs::resolveCase(geoFolder + QStringLiteral("ZKGeo.dat")));
    if (!lines.error.isEmpty()) {
        zk::ui::error(&mask, lines.error);
        return;
    }
    if (!lines.isEmpty()) {
        BusyGuard busy(mask.host().busyState());
        // Lives until after the reload at the end of this block, so marks and record are put back
        // on the reloaded data.
        const MarksKeeper marks(mask);
        // Sizes go back to the records only when the setting asks for it and the mask has both
        // columns.
        const bool sizes = s.truTops.lengthWidth && data->fieldIndex(QStringLiteral("Laenge")) >= 0
                        && data->fieldIndex(QStringLiteral("Breite")) >= 0;
        for (int row = 0; row < parts.rowCount(); ++row) {
            const QString geo = geoFile(row);
            if (!QFileInfo(geo).isFile())
                continue;
            const QString name = parts.value(row, QStringLiteral("Datei")).toString();
            // Rows typed in the dialog belong to no record: their block has
            // no record values and no size goes anywhere.
            const QVariant key = parts.value(row, QStringLiteral("DBRecID"));
            // A key whose record is not found, or cannot be made current, is treated like a row
            // typed in the dialog.
            const int recordRow = key.isNull() ? -1 : rowOfKey(*data, key.toLongLong());
            const bool located = recordRow >= 0 && mask.focusRow(recordRow);
            const zk::trumpf::ThicknessText material = zk::trumpf::MaterialThicknessText(dialog.FMaterial,
                                                                 parts.value(row, QStringLiteral("Blechdicke")).toString());
            // This ends the whole export, whereas a GEO file that cannot be written only skips its
            // own part.
            if (!material.ok()) {
                zk::ui::error(&mask, material.error);
                return;
            }
            TtinfoValues values;
            values.user = s.userShortName;
            values.machine = machineName;
            values.material = material.text;
            values.werkstoff = dialog.FMaterial;
            values.sourceFile = windowsPath(rowFolder(row) + name + QLatin1Char('.')
                                            + parts.value(row, QStringLiteral("Fileformat")).toString());
            if (located) {
                values.description = data->text(QStringLiteral("Bez_Artikel"));
                values.ident = data->text(mask.recordFiles().IndexFeld);
                values.customer = data->text(QStringLiteral("Kunde"));
            }
            const ReviewRow review(parts, row);
            // The reviewed row is asked before the mask's record, so a field both have, such as a
            // "Blechdicke" changed in the dialog, takes the reviewed value. Macros and record
            // fields need a current record and are left alone without one.
            auto expand = [&](const QString &text) {
                QString result = located ? mask.checkIniMacro(text, QString(), false) : text;
                result = ReplaceField(result, &review, nullptr);
                return located ? mask.replaceField(result) : result;
            };
            std::optional<GeoSize> size;
            if (!completeGeoFile(geo, values, lines, expand, &size, &error)) {
                zk::ui::error(&mask, QStringLiteral("Die Datei ") + geo
                                         + QStringLiteral(" konnte nicht geschrieben werden:\n") + error);
                continue;
            }
            if (sizes && located && size)
                writeSize(*data, *size, &mask);
        }
        if (host.reload)
            host.reload();
        else
            mask.dxBarReloadClick();
    }
    // The log is optional: it is opened only when one is set, the file exists and the host can
    // open files.
    const QString log = s.truTops.log.trimmed().isEmpty() ? QString() : zk::fs::localPath(s.truTops.log.trimmed());
    if (!log.isEmpty() && QFileInfo(log).isFile() && host.openFile)
        host.openFile(log);
}

} // namespace zk::trutops
