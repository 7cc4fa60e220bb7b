#pragma once
// The field-wise Excel export of marked records: its settings per table and
// database user, and the workbook it writes.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace zk::records {

struct ExcelField
{
    int RecId = 0;   // position of the field in the data set, from 1
    QString Feld;    // field name
    QString Desc;    // the grid column's caption, trimmed
};

enum class ExcelHeader { None = 0, FieldName = 1, Description = 2 };

struct ExcelExportSettings
{
    QStringList fields;                          // "EXCEL": the export list
    ExcelHeader header = ExcelHeader::FieldName; // "EXCELFExport"
    bool fitWidths = true;                       // "EXCELZBreite"
    QString folder;                              // "ExcelPath", with trailing separator
};

// The settings file: user folder + database user + "_XLSprofile.ini".
QString excelProfileFile(const QString &userFolder, const QString &databaseUser);
// Section table + "_EXPORT"; defaults for what is missing (the folder:
// `tempFolder`).
ExcelExportSettings readExcelExportSettings(const QString &iniFile, const QString &table, const QString &tempFolder);
bool writeExcelExportSettings(const QString &iniFile, const QString &table, const ExcelExportSettings &settings,
                              QString *error = nullptr);

// The rows of the export: the values of the export fields for row i
// (an empty list leaves that row empty, as for a group row).
struct ExcelRows
{
    int count = 0;
    std::function<QVariantList(int row)> values;
};

enum class ExcelOutcome { Written, Failed };

// Writes the workbook: row 1 the header (bold) unless `header` is None, the
// records from row 2 on, every value as text, empty values left empty; with
// `fitWidths` each used column as wide as its longest text. `step` is called
// before each row (index, count) and ends the loop by returning false; what
// was written until then is kept and written. False with a German text
// naming the file in *error.
bool writeExcelExport(const QString &fileName, const QList<ExcelField> &fields, ExcelHeader header, bool fitWidths,
                      const ExcelRows &rows, const std::function<bool(int row, int count)> &step, QString *error);

} // namespace zk::records
