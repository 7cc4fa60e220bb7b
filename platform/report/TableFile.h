#pragma once
// A table written to a file row by row: text (tab-separated), CSV, HTML, XLS,
// XLSX or Excel's XML spreadsheet. The record exports and the table-like
// report exports share it. Nothing appears under the file's name before
// finish() succeeds.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace zk::report {

enum class TableFormat { Text, Csv, Html, Xls, Xlsx, Xml };

struct TableCell
{
    QVariant value; // a text, or a number (double) that spreadsheets keep as a number
    bool bold = false;
};

class TableFile
{
public:
    static std::unique_ptr<TableFile> create(TableFormat format, const QString &fileName);
    virtual ~TableFile();

    // Width of a column in characters (spreadsheets only); any time before finish().
    virtual void setColumnWidth(int column, double characters);
    // False once the file cannot take more (error() says why).
    virtual bool addRow(const QList<TableCell> &cells) = 0;
    virtual bool finish() = 0;
    QString error() const { return m_error; }
    QString fileName() const { return m_fileName; }

protected:
    explicit TableFile(const QString &fileName) : m_fileName(fileName) {}
    bool fail(const QString &text);
    QString m_fileName;
    QString m_error;
};

// "Die Datei \"<name>\" kann nicht geschrieben werden."
QString cannotWriteText(const QString &fileName);

} // namespace zk::report
