/*
 * Prints, previews or exports a report over a mask window's records and hands mails to the
 * desktop's mail program, both driven by sections of the mask's table settings. runReport() may
 * swap the mask's selection for the report's own condition, runs the report over the resulting
 * rows, then puts the selection and the current record back. Only after that does it call
 * sendMail(), which fills its texts from the record on view. The path of a finished export is kept
 * in m_lastExport.
 */
#include "masks/reporting/MaskReports.h"

#include "core/placeholders/Placeholders.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"
#include "platform/report/Report.h"
#include "platform/shell/Desktop.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

namespace zk::masks {

namespace {

const QString kCancelled = QStringLiteral("Funktion wird abgebrochen.");

// An empty folder stays empty, so a name appended to it remains relative instead of becoming a
// path under "/". A trailing backslash counts as a separator too, as configured paths may be
// written the Windows way.
QString withSeparator(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    return folder;
}

// Recipients of a configured list with the record's values put in.
QStringList recipients(TfrmMaske &mask, const QString &list)
{
    QStringList items;
    FillString(mask.replaceField(list), items);
    // An empty item would otherwise be passed on as a recipient.
    items.removeAll(QString());
    return items;
}

} // namespace

MaskReports::MaskReports(std::function<Settings()> settings)
    : m_settings(std::move(settings))
{
}

// `ext` is appended to the section name: "2" reads [onReport2] and, for the mail afterwards,
// [onEmail2]. Nothing happens without an open data set.
void MaskReports::runReport(TfrmMaske &mask, const QString &ext)
{
    // Cleared before the first return, so a run that exports nothing never leaves the path of an
    // earlier one.
    m_lastExport.clear();
    MaskDataSet *records = mask.nxCachedDataSet();
    const zk::ini::IniFile *ini = mask.tableSettings();
    if (!records || !records->isOpen())
        return;
    mask.dxBarReloadClick();
    // Read after the reload, so the key belongs to the reloaded data; it is empty when there is no
    // current record.
    const std::optional<qint64> current = records->currentKey();
    const QString section = QStringLiteral("onReport") + ext;
    // Without table settings each key gives its default: the mask's last report then goes straight
    // to the printer, with no condition, export or mail.
    auto key = [&](const char *name, const QString &def = {}) {
        return ini ? ini->readString(section, QLatin1String(name), def) : def;
    };
    const QString condition = key("SQL").trimmed();
    // The mask's own selection has to be saved here, before the report's condition replaces it.
    const QString ownWhere = mask.queryLine(1);
    const QString ownOrder = mask.queryLine(2);
    const MaskSearch ownSearch = mask.search();
    bool conditionInEffect = false;
    bool sendAfter = false;
    const Settings settings = m_settings ? m_settings() : Settings{};

    // The work sits in a lambda called on the spot, so that its returns end only the report and
    // still reach the restoring code below.
    [&] {
        QString reportFile = key("Report", mask.lastReport()).trimmed();
        if (reportFile.isEmpty()) {
            zk::ui::error(&mask, QStringLiteral("Es wurde kein Report definiert!\n") + kCancelled);
            return;
        }
        // The name is tried as it stands first, then under the reports folder: "list.rpt" with the
        // folder "/srv/reports" becomes "/srv/reports/list.rpt".
        if (!QFileInfo::exists(zk::fs::localPath(reportFile)))
            reportFile = withSeparator(settings.reportsFolder) + reportFile;
        if (!QFileInfo::exists(zk::fs::localPath(reportFile))) {
            zk::ui::error(&mask, QStringLiteral("Konnte den Report \"") + reportFile + QStringLiteral("\" nicht finden!\n")
                                     + kCancelled);
            return;
        }
        sendAfter = key("Sendmail", QStringLiteral("0")).trimmed() == QLatin1String("1");
        if (!condition.isEmpty()) {
            // A condition the database refuses is said, not replaced by the
            // mask's own selection: the report would show other records.
            if (!mask.runCondition(condition, QString(), true)) {
                zk::ui::error(&mask, QStringLiteral("Die Bedingung des Reports \"") + condition
                                         + QStringLiteral("\" konnte nicht ausgeführt werden:\n") + mask.searchError()
                                         + u'\n' + kCancelled);
                sendAfter = false;
                return;
            }
            // Set only once the condition has run; a refused one skips the restoring of the
            // selection.
            conditionInEffect = true;
        }
        zk::report::Report report;
        QString error;
        if (!report.load(zk::fs::localPath(reportFile), &error)) {
            zk::ui::error(&mask, error);
            sendAfter = false;
            return;
        }
        DataSource *data = mask.MainDataSource();
        // Rows are fetched through the callbacks while the report runs, so the mask's selection
        // must not be restored before the output is finished.
        zk::report::CallbackDataSet rows(
            data->fieldNames(), [data] { return data->recordCount(); },
            [data](int row, int field) { return data->rowValue(row, field); }, [data] { return data->currentRow(); });
        report.setDataSet(QStringLiteral("DB"), &rows);
        report.clearVariables();
        report.setVariable(QStringLiteral(" Zalkor"), QString());
        report.setTextVariable(QStringLiteral("CadPfad"), mask.cadFolder());
        report.setTextVariable(QStringLiteral("Tabelle"), mask.tableName());
        report.setTextVariable(QStringLiteral("TabellenIni"), mask.tableSettingsFile());
        report.setTextVariable(QStringLiteral("DBPfad"), mask.databaseFolder());
        report.setTextVariable(QStringLiteral("MaskenTitel"), mask.maskTitle());
        report.setTextVariable(QStringLiteral("Benutzername"), settings.userName);
        report.setTextVariable(QStringLiteral("Username"), settings.databaseUser);
        report.setTextVariable(QStringLiteral("Kürzel"), settings.shortName);

        const bool preview = key("Preview", QStringLiteral("0")).trimmed() == QLatin1String("1");
        // Upper-cased to match the list of known formats, so "pdf" works as well as "PDF".
        const QString exportName = key("Export").trimmed().toUpper();
        zk::report::Outcome outcome = zk::report::Outcome::Done;
        if (exportName.isEmpty()) {
            if (preview) {
                outcome = report.preview(&mask, &error);
            } else {
                QPrinter printer;
                outcome = report.print(printer, &error);
            }
        } else if (const QStringList known{"PDF", "XLS", "XLSX", "DOCX", "HTML"}; known.contains(exportName)) {
            // The result is dereferenced below without a check, so every name in the list above
            // must be one that exportFormatByName() knows.
            const auto format = zk::report::exportFormatByName(exportName);
            QString target = key("Datei", mask.recordFiles().IndexDatei);
            target = Parameter(target, mask.recordFiles().IndexDatei, &mask);
            // Placeholders and macros are resolved before the test for a relative path, because
            // they can supply the folder.
            target = mask.checkIniMacro(target, QString(), false);
            // A name without folder lands in the record's folder.
            if (QFileInfo(target).isRelative())
                target = withSeparator(mask.cadFolder()) + target;
            target = zk::fs::localPath(target);
            QDir().mkpath(QFileInfo(target).absolutePath());
            // With Preview the user sees the save dialog, the progress and
            // the file opened afterwards; without, the file is written silently.
            outcome = report.exportFile(*format, target, preview, &mask, &error);
            // Any other outcome leaves the path empty, as cleared at the start.
            if (outcome == zk::report::Outcome::Done)
                m_lastExport = target;
        }
        if (outcome == zk::report::Outcome::Failed)
            zk::ui::error(&mask, error);
    }();

    // The mask shows its own selection again, on the record shown before.
    if (conditionInEffect) {
        // A blank condition means the mask had no selection, so the search is switched off rather
        // than run again.
        if (ownWhere.trimmed().isEmpty())
            mask.switchSearchOff();
        else
            mask.runCondition(ownWhere, ownOrder, true, ownSearch.SQLOrigin);
        mask.setPreviousSearch(ownSearch.SQLAlt);
        mask.setSearchFields(ownSearch.SQLFelder);
    }
    if (current)
        records->locate(*current);
    // Comes last because the mail's placeholders take the record's values, which must be those of
    // the record shown before the report.
    if (sendAfter)
        sendMail(mask, ext);
}

void MaskReports::sendMail(TfrmMaske &mask, const QString &ext)
{
    const zk::ini::IniFile *ini = mask.tableSettings();
    if (!ini)
        return;
    const QString section = QStringLiteral("onEmail") + ext;
    const QStringList to = recipients(mask, ini->readString(section, QStringLiteral("AN")));
    const QStringList cc = recipients(mask, ini->readString(section, QStringLiteral("CC")));
    // EXT is read from the plain [onEmail] section whatever `ext` is, and falls back to the mask's
    // own extension.
    const QString fileExt = ini->readString(QStringLiteral("onEmail"), QStringLiteral("EXT"), mask.cadExtension());
    const QString recordFile = mask.cadFolder() + mask.recordFiles().IndexDatei + fileExt;
    const QString subject = Parameter(mask.replaceField(ini->readString(section, QStringLiteral("Betreff"))), recordFile, &mask);
    const QString attachment =
        Parameter(mask.replaceField(ini->readString(section, QStringLiteral("Anhang"))), recordFile, &mask);
    QStringList lines;
    if (ini->valueExists(section, QStringLiteral("Text")))
        lines << mask.replaceField(ini->readString(section, QStringLiteral("Text")));
    // Numbering starts at 1 and ends at the first gap: with Text1, Text2 and Text4, the last is
    // not read.
    for (int i = 1; ini->valueExists(section, QStringLiteral("Text") + QString::number(i)); ++i)
        lines << mask.replaceField(mask.checkIniMacro(
            ini->readString(section, QStringLiteral("Text") + QString::number(i)), QString(), false));
    QStringList files;
    // An attachment that is missing or is a folder is left out, and the mail is still opened.
    if (!attachment.isEmpty() && QFileInfo(zk::fs::localPath(attachment)).isFile())
        files << zk::fs::localPath(attachment);
    const zk::shell::StartResult started =
        zk::shell::sendFilesByMail(files, subject, lines.join(QLatin1String("\r\n")), to, cc);
    if (!started.ok())
        zk::ui::error(&mask, QStringLiteral("Das E-Mail-Programm konnte nicht gestartet werden: ") + started.errorString);
}

} // namespace zk::masks
