/*
 * Export settings travel between an ini section per table and ExcelExportSettings, and rows are
 * streamed into an xlsx file through TableFile. Reading normalises what it finds, so callers get a
 * field list without duplicates and a header value within the enum. The writer pulls each row
 * through a callback, collects column widths on the way and sets them before finishing the file.
 */
#include "records/export/ExcelExport.h"

#include <platform/ini/IniFile.h>
#include <platform/report/TableFile.h>
#include <platform/report/XlsxWriter.h>

#include <QDir>
#include <QFileInfo>

namespace zk::records {

QString excelProfileFile(const QString &userFolder, const QString &databaseUser)
{
    return QDir(userFolder).filePath(databaseUser + QStringLiteral("_XLSprofile.ini"));
}

namespace {
QString section(const QString &table) { return table + QStringLiteral("_EXPORT"); }

// An empty folder stays empty, because a lone "/" would mean the root directory.
QString withSeparator(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

ExcelExportSettings readExcelExportSettings(const QString &iniFile, const QString &table, const QString &tempFolder)
{
    const zk::ini::IniFile ini(iniFile);
    ExcelExportSettings s;
    // The stored list ends with ";", so "Nr;Name;" splits into three parts and the empty last one
    // is dropped. A repeated name keeps its first spelling and position.
    for (const QString &f : ini.readString(section(table), QStringLiteral("EXCEL")).split(QLatin1Char(';'))) {
        const QString name = f.trimmed();
        if (!name.isEmpty() && !s.fields.contains(name, Qt::CaseInsensitive))
            s.fields.append(name);
    }
    const int header = ini.readInteger(section(table), QStringLiteral("EXCELFExport"), 1);
    // Any number other than 0 and 2 falls back to FieldName, which keeps the value usable as an
    // index from 0 to 2.
    s.header = header == 0 ? ExcelHeader::None : header == 2 ? ExcelHeader::Description : ExcelHeader::FieldName;
    s.fitWidths = ini.readInteger(section(table), QStringLiteral("EXCELZBreite"), 1) != 0;
    s.folder = withSeparator(ini.readString(section(table), QStringLiteral("ExcelPath"), tempFolder));
    // The default above covers a missing key; this covers a key that is present but empty.
    if (s.folder.isEmpty())
        s.folder = withSeparator(tempFolder);
    return s;
}

bool writeExcelExportSettings(const QString &iniFile, const QString &table, const ExcelExportSettings &settings,
                              QString *error)
{
    zk::ini::IniFile ini(iniFile);
    QString list;
    for (const QString &f : settings.fields)
        list += f + QLatin1Char(';');
    ini.writeString(section(table), QStringLiteral("EXCEL"), list);
    ini.writeInteger(section(table), QStringLiteral("EXCELFExport"), int(settings.header));
    ini.writeInteger(section(table), QStringLiteral("EXCELZBreite"), settings.fitWidths ? 1 : 0);
    ini.writeString(section(table), QStringLiteral("EXCELPath"), withSeparator(settings.folder));
    if (!ini.save()) {
        if (error)
            *error = zk::report::cannotWriteText(iniFile);
        return false;
    }
    return true;
}

bool writeExcelExport(const QString &fileName, const QList<ExcelField> &fields, ExcelHeader header, bool fitWidths,
                      const ExcelRows &rows, const std::function<bool(int, int)> &step, QString *error)
{
    auto file = zk::report::TableFile::create(zk::report::TableFormat::Xlsx, fileName);
    QList<double> widths(fields.size(), 0);
    const auto note = [&](int column, const QString &text, bool bold) {
        // The column indexes widths directly, so callers must stay below fields.size(), as both
        // loops here do.
        if (fitWidths && !text.isEmpty())
            widths[column] = std::max(widths.at(column), zk::report::XlsxWriter::fittingWidth(text, bold));
    };
    QList<zk::report::TableCell> first;
    if (header != ExcelHeader::None) {
        for (int c = 0; c < fields.size(); ++c) {
            const QString text = header == ExcelHeader::FieldName ? fields.at(c).Feld : fields.at(c).Desc;
            first.append({text, true});
            note(c, text, true);
        }
    }
    // Added even when the header is None: the list is then empty, and the records still begin in
    // row 2.
    bool ok = file->addRow(first);
    for (int r = 0; ok && r < rows.count; ++r) {
        // Stopping leaves ok true, so the rows so far are finished into a file and the function
        // returns true.
        if (step && !step(r, rows.count))
            break;
        const QVariantList values = rows.values(r);
        QList<zk::report::TableCell> cells;
        // A short value list leaves the remaining columns empty, and surplus values are ignored.
        for (int c = 0; c < values.size() && c < fields.size(); ++c) {
            const QVariant &v = values.at(c);
            const QString text = (v.isNull() || !v.isValid()) ? QString() : v.toString();
            cells.append({text, false});
            note(c, text, false);
        }
        ok = file->addRow(cells);
    }
    // Widths are known only after the last row; a column without text stays at 0 and keeps its
    // default width.
    if (fitWidths) {
        for (int c = 0; c < widths.size(); ++c) {
            if (widths.at(c) > 0)
                file->setColumnWidth(c, widths.at(c));
        }
    }
    // After a failed row, finish is not called, and the error comes from the file object.
    if (!ok || !file->finish()) {
        if (error)
            *error = file->error();
        return false;
    }
    return true;
}

} // namespace zk::records
