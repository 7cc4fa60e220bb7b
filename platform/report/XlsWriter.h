#pragma once
// A small writer of old binary Excel workbooks (.xls, BIFF8 inside an OLE2
// compound file): one worksheet of text and number cells, bold cells and
// column widths. Enough for exports that hand lists to other programs.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace zk::report {

class XlsWriter
{
public:
    // The format's own limits: rows and columns of a worksheet and the
    // characters of a text cell (longer texts are cut there).
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 255;

    explicit XlsWriter(const QString &sheetName = QStringLiteral("Tabelle1"));

    // False when the cell lies outside the format's limits.
    bool setText(int row, int column, const QString &text, bool bold = false);
    bool setNumber(int row, int column, double value, bool bold = false);
    // Width in characters of the default font.
    void setColumnWidth(int column, double characters);

    // The workbook as file content, and written atomically to a file (false
    // with a German text naming the file in *error).
    QByteArray workbook() const;
    bool save(const QString &fileName, QString *error = nullptr) const;

private:
    struct Cell
    {
        int row, column;
        QVariant value;
        bool bold;
    };
    QString m_sheet;
    QList<Cell> m_cells;
    QHash<int, double> m_widths;
};

} // namespace zk::report
