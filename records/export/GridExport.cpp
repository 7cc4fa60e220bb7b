/*
 * Writes a record grid to a file in one of five formats. exportGrid reads the grid's columns and
 * rows, feeds them row by row to a table file created for the format and closes it with finish().
 * Cells go out as numbers or as shown text, depending on the format. A constant command table ties
 * each format to its action, title and extension.
 */
#include "records/export/GridExport.h"

#include "records/export/GridSource.h"

#include <platform/report/TableFile.h>

#include <QFileInfo>

namespace zk::records {

const QList<GridExportCommand> &gridExportCommands()
{
    static const QList<GridExportCommand> commands = {
        {GridExportKind::Text, "alsTextspeichern1", "Ausgewählte Datensätze als Textdatei speichern", "txt", true},
        {GridExportKind::Html, "alsHTMLspeichern1", "Ausgewählte Datensätze als HTML Datei speichern", "html", true},
        {GridExportKind::Xls, "alsXLSSpeichern", "Ausgewählte Datensätze als XLS Datei speichern", "xls", true},
        {GridExportKind::Xlsx, "alsXlsXSpeichern", "Ausgewählte Datensätze als XLSX Datei speichern", "xlsx", true},
        {GridExportKind::Xml, "alsXMLSpeichern", "Ausgewählte Datensätze als XML Datei speichern", "xml", false},
    };
    return commands;
}

QString proposedExportName(const QString &table, const QString &extension)
{
    // Only the last suffix is replaced: "kunden.alt.db" with "txt" gives "kunden.alt.txt", since
    // suffix() is "db" and three characters are chopped, the dot included.
    const QFileInfo info(table);
    QString base = table;
    if (!info.suffix().isEmpty())
        base.chop(info.suffix().size() + 1);
    return base + QLatin1Char('.') + extension;
}

namespace {

zk::report::TableFormat formatOf(GridExportKind kind)
{
    switch (kind) {
    case GridExportKind::Text: return zk::report::TableFormat::Text;
    case GridExportKind::Html: return zk::report::TableFormat::Html;
    case GridExportKind::Xls: return zk::report::TableFormat::Xls;
    case GridExportKind::Xlsx: return zk::report::TableFormat::Xlsx;
    case GridExportKind::Xml: return zk::report::TableFormat::Xml;
    }
    return zk::report::TableFormat::Text;
}

// Numeric text, dates and booleans do not count as numbers here, so they are written as the grid's
// text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

bool exportGrid(const GridSource &grid, GridExportKind kind, const QString &fileName, QString *error,
                const std::function<bool(int)> &progress)
{
    using zk::report::TableCell;
    // Text and HTML take the shown text alone; the cell's value is read just for the other three
    // formats.
    const bool spreadsheet = kind == GridExportKind::Xls || kind == GridExportKind::Xlsx || kind == GridExportKind::Xml;
    auto file = zk::report::TableFile::create(formatOf(kind), fileName);
    const QList<GridColumn> columns = grid.columns();
    QList<TableCell> header;
    for (int c = 0; c < columns.size(); ++c) {
        header.append({columns.at(c).caption, true});
        // Screen pixels to characters of the default font.
        if (columns.at(c).width > 0)
            file->setColumnWidth(c, columns.at(c).width / 7.0);
    }
    // A failed row ends the loop and skips finish(); the error text is then taken from the file
    // object.
    bool ok = file->addRow(header);
    const int rows = grid.rowCount();
    for (int r = 0; ok && r < rows; ++r) {
        // Asked before the row is written. A stop leaves finish() uncalled and empties the error
        // text, which lets the caller tell a cancel from a failure.
        if (progress && !progress(r)) {
            if (error)
                error->clear();
            return false;
        }
        QList<TableCell> cells;
        cells.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = spreadsheet ? grid.value(r, c) : QVariant();
            if (spreadsheet && isNumber(v))
                cells.append({v.toDouble(), false});
            else
                cells.append({grid.text(r, c), false});
        }
        ok = file->addRow(cells);
    }
    if (!ok || !file->finish()) {
        if (error)
            *error = file->error();
        return false;
    }
    return true;
}

} // namespace zk::records
