/*
 * Writes an .xlsx workbook through libxlsxwriter into a temporary file beside the target, which
 * close() renames to the final name. Failed cell writes are remembered in the private data and
 * reported by close(), so callers need not check each cell. An object destroyed without close()
 * removes its temporary file.
 */
#include "platform/report/XlsxWriter.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <xlsxwriter.h>

#include <cstdio>

namespace zk::report {

// Keeps the library's types out of the header. A non-null book means that the workbook is still
// open and has to be closed by close() or the destructor.
struct XlsxWriter::Private
{
    QString fileName;
    QByteArray tempName;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *bold = nullptr;
    bool failed = false;
};

XlsxWriter::XlsxWriter(const QString &fileName, const QString &sheetName) : d(std::make_unique<Private>())
{
    d->fileName = fileName;
    const QFileInfo info(fileName);
    // The temporary file lies in the target's own directory so that the rename stays within one
    // file system: "liste.xlsx" is written as ".liste.xlsx.part".
    d->tempName = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                    + QStringLiteral(".part"));
    lxw_workbook_options options{};
    // In this mode the library writes a row out as soon as a later one begins, which is why rows
    // must come in ascending order.
    options.constant_memory = LXW_TRUE;
    d->book = workbook_new_opt(d->tempName.constData(), &options);
    if (!d->book)
        return;
    d->sheet = workbook_add_worksheet(d->book, sheetName.left(31).toUtf8().constData());
    d->bold = workbook_add_format(d->book);
    format_set_bold(d->bold);
}

XlsxWriter::~XlsxWriter()
{
    // Reached with an open book when close() was not called. workbook_close() is needed to free
    // the library's memory, but it also writes the file, which is therefore removed afterwards.
    if (d->book) {
        workbook_close(d->book);
        std::remove(d->tempName.constData());
    }
}

bool XlsxWriter::isOpen() const { return d->book && d->sheet; }

void XlsxWriter::setText(int row, int column, const QString &text, bool bold)
{
    if (!isOpen() || text.isEmpty())
        return;
    if (worksheet_write_string(d->sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(),
                               bold ? d->bold : nullptr)
        != LXW_NO_ERROR)
        d->failed = true;
}

void XlsxWriter::setNumber(int row, int column, double value, bool bold)
{
    if (isOpen()
        && worksheet_write_number(d->sheet, lxw_row_t(row), lxw_col_t(column), value, bold ? d->bold : nullptr)
            != LXW_NO_ERROR)
        d->failed = true;
}

void XlsxWriter::setColumnWidth(int column, double characters)
{
    if (isOpen())
        worksheet_set_column(d->sheet, lxw_col_t(column), lxw_col_t(column), characters, nullptr);
}

bool XlsxWriter::close(QString *error)
{
    // All failures of close() give the same message, including a call when the workbook was never
    // opened or is already closed.
    const auto fail = [&]() {
        if (error)
            *error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(d->fileName);
        return false;
    };
    if (!d->book)
        return fail();
    const lxw_error result = workbook_close(d->book);
    // workbook_close() frees the book even when it fails, so the pointer is cleared at once;
    // otherwise the destructor would close it a second time.
    d->book = nullptr;
    // The rename comes last and is not reached after an earlier failure, so an incomplete workbook
    // does not replace the target.
    if (result != LXW_NO_ERROR || d->failed
        || std::rename(d->tempName.constData(), QFile::encodeName(d->fileName).constData()) != 0) {
        std::remove(d->tempName.constData());
        return fail();
    }
    return true;
}

double XlsxWriter::fittingWidth(const QString &text, bool bold)
{
    // Excel's default font (Calibri 11, here its metric twin Carlito or the
    // nearest) at 96 dpi: a character unit is the width of "0" plus padding.
    static QImage device = [] {
        QImage img(4, 4, QImage::Format_ARGB32);
        // 3780 dots per metre are 96 dots per inch (96 / 0.0254 = 3779.5).
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        return img;
    }();
    QFont font(QStringLiteral("Calibri"));
    font.setPointSizeF(11);
    font.setBold(bold);
    const QFontMetricsF fm(font, &device);
    const double digit = fm.horizontalAdvance(QLatin1Char('0'));
    double widest = 0;
    // The longest line decides. A line of ten "0" is ten digit widths wide and gives 10 + 1 = 11;
    // Excel's largest column width, 255, is the upper bound.
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return std::min(255.0, widest / digit + 1.0);
}

} // namespace zk::report
