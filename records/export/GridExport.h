#pragma once
// The exports of a mask's record grid to files: every record of the grid's
// result with the visible columns, captions first.

#include <QString>

#include <functional>

namespace zk::records {

class GridSource;

enum class GridExportKind { Text, Html, Xls, Xlsx, Xml };

struct GridExportCommand
{
    GridExportKind kind;
    const char *action;     // the main window's command
    const char *title;      // the save dialog's title
    const char *extension;  // without dot
    bool openAfterwards;
};

// The five commands in menu order: text, HTML, XLS, XLSX, XML.
const QList<GridExportCommand> &gridExportCommands();

// The proposed file name: the table name with the extension replaced or added.
QString proposedExportName(const QString &table, const QString &extension);

// Writes the grid to the file: the captions (bold in spreadsheets), then each
// row. Numbers stay numbers in spreadsheets. `progress` gets each row index and
// stops the export by returning false. False with a German text naming the
// file in *error; then no file of that name was written.
bool exportGrid(const GridSource &grid, GridExportKind kind, const QString &fileName, QString *error,
                const std::function<bool(int row)> &progress = {});

} // namespace zk::records
