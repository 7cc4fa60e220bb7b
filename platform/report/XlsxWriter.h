#pragma once
// An Excel 2007 workbook (.xlsx) of one worksheet written through
// libxlsxwriter, row by row so that its memory stays flat. Rows must be
// written in ascending order; a row, once left, cannot be written again.

#include <QString>

#include <memory>

namespace zk::report {

class XlsxWriter
{
public:
    // Starts the workbook; it becomes the file only at close(), so a failed or
    // abandoned export leaves no half-written file under the final name.
    explicit XlsxWriter(const QString &fileName, const QString &sheetName = QStringLiteral("Tabelle1"));
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    bool isOpen() const;
    void setText(int row, int column, const QString &text, bool bold = false);
    void setNumber(int row, int column, double value, bool bold = false);
    // Width in characters of the default font.
    void setColumnWidth(int column, double characters);
    // Writes the file; false with a German text naming the file in *error.
    bool close(QString *error = nullptr);

    // The width (in characters of the default font) a column needs to show
    // the text whole, as Excel measures it.
    static double fittingWidth(const QString &text, bool bold = false);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zk::report
