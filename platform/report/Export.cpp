/*
 * Turns finished report pages into a file of the chosen format. createPageWriter picks the writer;
 * its addPage is then called once per page in order and finish once at the end, and both return
 * false on failure, with the first error text kept in m_error. PDF and HTML output is written page
 * by page and committed in finish, while image output commits a file of its own for each page. The
 * remaining formats go through TableWriter, which gathers texts by position and can build its
 * table only in finish, since a later page may still bring a new column.
 */
#include "platform/report/Export.h"

#include <platform/report/Page.h>
#include <platform/report/PagePainter.h>
#include <platform/report/TableFile.h>
#include <platform/rtf/Rtf.h>
#include <platform/text/Encoding.h>

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <cmath>

namespace zk::report {

PageWriter::~PageWriter() = default;

// Returns false so that callers can write "return fail(...)". Only the first text is kept, because
// later failures are usually consequences of it.
bool PageWriter::fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = text;
    return false;
}

namespace {

QString cannotWrite(const QString &fileName) { return cannotWriteText(fileName); }

// The output is opened with the first page, since the page size has to be known before painting
// begins. The members are destroyed in reverse order, so the painter goes before the writer it
// paints on and the writer before the file it writes to. Without a commit, QSaveFile discards what
// was written and leaves an existing target as it was.
class PdfWriter final : public PageWriter
{
public:
    explicit PdfWriter(const QString &fileName) : m_file(fileName), m_name(fileName) {}

    bool addPage(const Page &page) override
    {
        const QPageSize size(page.size / UnitsPerMm, QPageSize::Millimeter);
        if (!m_writer) {
            if (!m_file.open(QIODevice::WriteOnly))
                return fail(cannotWrite(m_name));
            m_writer = std::make_unique<QPdfWriter>(&m_file);
            m_writer->setResolution(600);
            m_writer->setPageSize(size);
            m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
            m_writer->setCreator(QStringLiteral("Zalkor"));
            m_painter.begin(m_writer.get());
        } else {
            // The size has to be set before newPage, because it takes effect only for pages begun
            // afterwards.
            m_writer->setPageSize(size);
            m_writer->newPage();
        }
        // The painter lives across pages, so the scale of the previous page has to be cleared.
        // Otherwise the second page would be scaled by 6.25 * 6.25.
        m_painter.resetTransform();
        // Page coordinates count 96 to the inch and the device 600, so the factor is 6.25: an item
        // at x = 96 lands on device pixel 600, one inch from the left edge.
        m_painter.scale(600.0 / 96.0, 600.0 / 96.0);
        paintPage(m_painter, page);
        return true;
    }

    bool finish() override
    {
        if (!m_writer) {
            // A report without pages still gives a valid, empty document.
            Page empty;
            empty.size = QSizeF(210 * UnitsPerMm, 297 * UnitsPerMm);
            // Going through addPage opens the file and starts the painter in the same way as for a
            // real page. If that fails, the painter stays inactive, hence the check that follows.
            addPage(empty);
        }
        if (m_painter.isActive())
            m_painter.end();
        // The order matters: ending the painter completes the PDF data, the writer then lets go of
        // the file, and only after that may commit put the file in place of the target.
        m_writer.reset();
        if (!m_file.commit())
            return fail(cannotWrite(m_name));
        return m_error.isEmpty();
    }

private:
    QSaveFile m_file;
    QString m_name;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
};

// Writes each page to an image file of its own, complete when addPage returns. Files of earlier
// pages therefore stay when a later page fails. The format pointer is kept and not copied, so it
// has to outlive the writer; string literals do.
class ImageWriter final : public PageWriter
{
public:
    ImageWriter(const QString &fileName, const char *format) : m_name(fileName), m_format(format) {}

    bool addPage(const Page &page) override
    {
        ++m_count;
        QString name = m_name;
        // The first page gets the given name unchanged and later ones a number: "list.v1.png" is
        // followed by "list.v1_2.png". completeBaseName cuts only the last suffix, so inner dots
        // survive.
        if (m_count > 1) {
            const QFileInfo info(m_name);
            name = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_%1.").arg(m_count)
                + info.suffix();
        }
        QSaveFile f(name);
        // The steps run in this order and stop at the first failure, so an image that could not be
        // encoded is not committed. The format is passed explicitly because the image is saved to
        // a device and not to a named file.
        if (!f.open(QIODevice::WriteOnly) || !pageImage(page, 150).save(&f, m_format) || !f.commit())
            return fail(cannotWrite(name));
        return true;
    }

    // Nothing is left to write here. A report without pages creates no file and succeeds.
    bool finish() override { return m_error.isEmpty(); }

private:
    QString m_name;
    const char *m_format;
    int m_count = 0;
};

// Writes a page as a positioned box and its items as absolutely placed elements inside it, using
// page coordinates directly as CSS pixels. Items keep their list order, so later ones cover
// earlier ones as they would on paper.
class HtmlWriter final : public PageWriter
{
public:
    explicit HtmlWriter(const QString &fileName) : m_file(fileName), m_name(fileName)
    {
        // The head is written at once. A constructor cannot return a failure, so a file that did
        // not open shows up through the isOpen checks in addPage and finish. The style
        // white-space:pre keeps the line breaks contained in a text and stops the browser from
        // adding its own.
        if (m_file.open(QIODevice::WriteOnly))
            write(QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                                 "<style>.page{position:relative;background:#fff;margin:8px auto;border:1px solid #ccc;"
                                 "overflow:hidden}.page div{position:absolute;white-space:pre;overflow:hidden}"
                                 ".page img{position:absolute}</style></head><body>\n")
                      .arg(QFileInfo(fileName).completeBaseName().toHtmlEscaped()));
    }

    bool addPage(const Page &page) override
    {
        if (!m_file.isOpen())
            return fail(cannotWrite(m_name));
        write(QStringLiteral("<div class=\"page\" style=\"width:%1px;height:%2px\">\n")
                  .arg(std::lround(page.size.width()))
                  .arg(std::lround(page.size.height())));
        for (const PageItem &it : page.items)
            item(it);
        write(QStringLiteral("</div>\n"));
        return true;
    }

    bool finish() override
    {
        if (!m_file.isOpen())
            return fail(cannotWrite(m_name));
        write(QStringLiteral("</body></html>\n"));
        if (!m_file.commit())
            return fail(cannotWrite(m_name));
        return m_error.isEmpty();
    }

private:
    // The result is not checked here because QSaveFile remembers a failed write and then refuses
    // the commit in finish.
    void write(const QString &s) { m_file.write(s.toUtf8()); }

    static QString css(const QColor &c) { return c.name(QColor::HexRgb); }

    // Fixed notation with one decimal keeps fractions of a pixel and avoids exponents in the
    // style.
    QString box(const QRectF &r) const
    {
        return QStringLiteral("left:%1px;top:%2px;width:%3px;height:%4px;")
            .arg(r.left(), 0, 'f', 1)
            .arg(r.top(), 0, 'f', 1)
            .arg(r.width(), 0, 'f', 1)
            .arg(r.height(), 0, 'f', 1);
    }

    // Each side is a bit of its own, so sides combine freely. Without a valid fill colour no
    // background is written and items below show through.
    QString frame(const PageItem &it) const
    {
        QString s;
        const QString line = QStringLiteral("%1px solid %2;").arg(it.frame.width).arg(css(it.frame.color));
        if (it.frame.sides & Frame::Left) s += QStringLiteral("border-left:") + line;
        if (it.frame.sides & Frame::Right) s += QStringLiteral("border-right:") + line;
        if (it.frame.sides & Frame::Top) s += QStringLiteral("border-top:") + line;
        if (it.frame.sides & Frame::Bottom) s += QStringLiteral("border-bottom:") + line;
        if (it.fill.isValid())
            s += QStringLiteral("background:%1;").arg(css(it.fill));
        return s;
    }

    // Texts stay real text that can be selected, lines become the border of an empty box, and the
    // other kinds are painted and embedded as images.
    void item(const PageItem &it)
    {
        switch (it.kind) {
        case PageItem::Kind::Text: {
            // Right is tested first, then centre; any other alignment, justified included, comes
            // out left.
            const QString align = (it.align & Qt::AlignRight) ? QStringLiteral("right")
                : (it.align & Qt::AlignHCenter)              ? QStringLiteral("center")
                                                             : QStringLiteral("left");
            // CSS adds the padding outside the given width and height, so the box is first reduced
            // by both gaps: a width of 100 with a gapX of 2 gives 96 plus 2 on either side. The
            // item's text must be the last argument, since each arg call searches the whole string
            // again and a "%1" inside the text would otherwise be taken for a placeholder.
            write(QStringLiteral("<div style=\"%1%2font-family:'%3';font-size:%4pt;%5%6color:%7;text-align:%8;"
                                 "line-height:%9px;padding:%10px %11px\">%12</div>\n")
                      .arg(box(it.rect.adjusted(0, 0, -2 * it.gapX, -2 * it.gapY)), frame(it), it.font.family())
                      .arg(it.font.pointSizeF())
                      .arg(it.font.bold() ? QStringLiteral("font-weight:bold;") : QString(),
                           it.font.italic() ? QStringLiteral("font-style:italic;") : QString(), css(it.textColor), align)
                      .arg(it.lineStep, 0, 'f', 1)
                      .arg(it.gapY)
                      .arg(it.gapX)
                      .arg(it.text().toHtmlEscaped()));
            return;
        }
        case PageItem::Kind::Picture:
        case PageItem::Kind::Barcode:
        case PageItem::Kind::Gradient:
        case PageItem::Kind::CheckBox:
        case PageItem::Kind::RichText:
        case PageItem::Kind::Shape: {
            // Drawn objects travel as pictures of themselves.
            Page single;
            // One unit of margin on each side leaves room for strokes that reach past the
            // rectangle. An item of 20 x 10 at (50, 80) is painted at (1, 1) on a page of 22 x 12,
            // and that picture is placed at (49, 79), which puts the item back where it belongs.
            single.size = it.rect.size() + QSizeF(2, 2);
            PageItem copy = it;
            copy.rect.moveTopLeft(QPointF(1, 1));
            single.items.append(copy);
            const QImage img = pageImage(single, 144);
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            write(QStringLiteral("<img style=\"%1\" src=\"data:image/png;base64,%2\">\n")
                      .arg(box(QRectF(it.rect.topLeft() - QPointF(1, 1), single.size)),
                           QString::fromLatin1(png.toBase64())));
            return;
        }
        case PageItem::Kind::Line: {
            // A line may run right to left or upwards and then has a negative size. Unless
            // normalised, a height of -30 would pass the test for a horizontal line.
            const QRectF r = it.rect.normalized();
            if (r.height() < 0.5)
                write(QStringLiteral("<div style=\"%1border-top:%2px solid %3\"></div>\n")
                          .arg(box(QRectF(r.left(), r.top(), r.width(), 0)))
                          .arg(it.frame.width)
                          .arg(css(it.frame.color)));
            else if (r.width() < 0.5)
                write(QStringLiteral("<div style=\"%1border-left:%2px solid %3\"></div>\n")
                          .arg(box(QRectF(r.left(), r.top(), 0, r.height())))
                          .arg(it.frame.width)
                          .arg(css(it.frame.color)));
            return;
        }
        }
    }

    QSaveFile m_file;
    QString m_name;
};

// Texts of the pages as a table: a row for each distinct top of a page, a
// column for each distinct left edge over the whole report.
class TableWriter : public PageWriter
{
public:
    explicit TableWriter(const QString &fileName) : m_name(fileName) {}

    bool addPage(const Page &page) override
    {
        // Both maps are sorted by key, so rows come out from top to bottom and cells from left to
        // right, whatever the order of the items. The map covers a single page because the tops
        // start again on the next one.
        QMap<qint64, QMap<qint64, Cell>> rows;
        for (const PageItem &it : page.items) {
            QString text;
            if (it.kind == PageItem::Kind::Text)
                text = it.text();
            else if (it.kind == PageItem::Kind::Barcode)
                text = it.barText;
            else if (it.kind == PageItem::Kind::CheckBox)
                text = it.checked ? QStringLiteral("X") : QString();
            else
                continue;
            // Positions are rounded to whole units so that tiny differences do not split a row:
            // tops of 99.8 and 100.2 both give 100. The boundary is hard, though: 100.4 and 100.6
            // give rows 100 and 101.
            const qint64 top = std::llround(it.rect.top());
            const qint64 left = std::llround(it.rect.left());
            // The access creates the cell, so even an empty text or an unticked check box claims
            // its row and column. Texts sharing a place are joined with a blank, and the cell is
            // bold as soon as one of them is.
            Cell &cell = rows[top][left];
            cell.text = cell.text.isEmpty() ? text : cell.text + QLatin1Char(' ') + text;
            cell.bold = cell.bold || it.font.bold();
            m_lefts.insert(left);
        }
        for (auto r = rows.cbegin(); r != rows.cend(); ++r)
            m_rows.append(r.value());
        ++m_pages;
        // The counts are cumulative: pages of 3 and 2 rows give 3 and 5. Writers compare them with
        // the number of rows written so far to find page ends.
        m_pageEnds.append(int(m_rows.size()));
        return true;
    }

    bool finish() override
    {
        // A QSet has no order, so the edges are sorted to make the column index follow the
        // position on the page.
        QList<qint64> lefts(m_lefts.cbegin(), m_lefts.cend());
        std::sort(lefts.begin(), lefts.end());
        QList<QList<Cell>> table;
        for (const auto &row : std::as_const(m_rows)) {
            QList<Cell> cells(lefts.size());
            // Every key is found, because addPage enters each left edge in m_lefts as well. With
            // edges 10, 90 and 200, a row holding 10 and 200 fills columns 0 and 2 and leaves
            // column 1 empty, so all rows have equal length.
            for (auto c = row.cbegin(); c != row.cend(); ++c)
                cells[lefts.indexOf(c.key())] = c.value();
            table.append(cells);
        }
        if (!writeTable(table, int(lefts.size())))
            return false;
        return m_error.isEmpty();
    }

protected:
    struct Cell
    {
        QString text;
        bool bold = false;
    };
    // Called by finish with the complete table, each row padded to the given number of columns. An
    // implementation writes the whole file and has to call fail before it returns false, or the
    // caller gets no error text.
    virtual bool writeTable(const QList<QList<Cell>> &table, int columns) = 0;

    QString m_name;
    QList<int> m_pageEnds; // row count after each page

private:
    QSet<qint64> m_lefts;
    // Rows of all pages, each keyed by left edge. They are kept until finish, so memory grows with
    // the length of the report.
    QList<QMap<qint64, Cell>> m_rows;
    int m_pages = 0;
};

// Writes all bytes or leaves the target untouched: a short write counts as a failure and skips the
// commit. The outcome is reported through ok alone; the returned array is always empty.
QByteArray saveBytes(const QString &fileName, const QByteArray &bytes, bool *ok)
{
    QSaveFile f(fileName);
    *ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
    return {};
}

// The formats a table file writes: the texts as cells, bold where the
// report's text is bold.
class SheetTable final : public TableWriter
{
public:
    SheetTable(const QString &fileName, TableFormat format) : TableWriter(fileName), m_format(format) {}

    // The column count is not needed, as the rows are already padded. Error texts come from the
    // table file, which knows the cause, and the first row it rejects ends the export.
    bool writeTable(const QList<QList<Cell>> &table, int) override
    {
        auto file = TableFile::create(m_format, m_name);
        for (const auto &row : table) {
            QList<TableCell> cells;
            for (const Cell &c : row)
                cells.append({c.text, c.bold});
            if (!file->addRow(cells))
                return fail(file->error());
        }
        return file->finish() || fail(file->error());
    }

private:
    TableFormat m_format;
};

// Writes each row as a paragraph with tabs between the cells, not as an RTF table. Bold is not
// carried over.
class RtfTable final : public TableWriter
{
public:
    using TableWriter::TableWriter;
    bool writeTable(const QList<QList<Cell>> &table, int) override
    {
        QTextDocument doc;
        QTextCursor cur(&doc);
        int page = 0;
        for (int r = 0; r < table.size(); ++r) {
            // A new document already holds one empty block, which takes the first row. Inserting a
            // block there too would put an empty paragraph at the top.
            if (r > 0)
                cur.insertBlock();
            QStringList cells;
            for (const Cell &c : table.at(r))
                cells.append(c.text);
            // Empty cells at the end are dropped, but inner ones stay because their tabs hold the
            // columns: "A", "", "B", "" becomes A, two tabs, B.
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            cur.insertText(cells.join(QLatin1Char('\t')));
            if (page < m_pageEnds.size() && r + 1 == m_pageEnds.at(page)) {
                ++page;
                QTextBlockFormat f = cur.blockFormat();
                if (r + 1 < table.size())
                    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
                cur.setBlockFormat(f);
            }
        }
        bool ok = false;
        saveBytes(m_name, zk::rtf::writeRtf(doc).toLatin1(), &ok);
        return ok || fail(cannotWrite(m_name));
    }
};

// A ZIP archive of deflated entries. QuaZip cannot serve here: it exports
// its own copy of minizip's functions, and libxlsxwriter, loaded in the same
// program, would then call into that copy and crash.
QByteArray zipArchive(const QList<QPair<QString, QByteArray>> &entries)
{
    // Two buffers grow side by side: out takes each entry's header and data, central the directory
    // that must follow after the last entry.
    QByteArray out, central;
    // ZIP stores numbers with the low byte first, so 0x04034b50 becomes the bytes 50 4B 03 04,
    // which begin with the letters PK.
    auto u16 = [](QByteArray &b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](QByteArray &b, quint32 v) { u16(b, int(v & 0xFFFF)); u16(b, int(v >> 16)); };
    for (const auto &[name, data] : entries) {
        const QByteArray fileName = name.toUtf8();
        // The checksum covers the data before compression.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        // The buffer is sized for data that does not shrink, so a single deflate call with
        // Z_FINISH can take in everything. It is cut to the real length afterwards.
        QByteArray packed(int(compressBound(uLong(data.size()))) + 16, '\0');
        z_stream z{};
        // The negative window size asks for a raw deflate stream. A ZIP entry must not carry the
        // header and checksum zlib would otherwise put around it.
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef *>(packed.data());
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(qsizetype(z.total_out));
        deflateEnd(&z);
        // Has to be taken before the local header is appended, since the directory entry points to
        // the start of that header.
        const quint32 offset = quint32(out.size());
        // Both headers share most fields, so one function writes them; the directory form adds the
        // creator version, the attributes and the offset. Compression is already done, so the
        // sizes and the checksum can stand in front of the data.
        auto header = [&](QByteArray &b, bool isCentral) {
            u32(b, isCentral ? 0x02014b50 : 0x04034b50);
            if (isCentral)
                u16(b, 20);
            u16(b, 20);          // version needed
            u16(b, 0x0800);      // UTF-8 names
            u16(b, 8);           // deflated
            u16(b, 0);           // time
            // The day sits in the low five bits and the month above them: 1 * 32 + 1 = 0x21, with
            // year 0 meaning 1980. The fixed stamp makes equal entries give equal archives.
            u16(b, 0x21);        // date 1980-01-01
            u32(b, crc);
            u32(b, quint32(packed.size()));
            u32(b, quint32(data.size()));
            u16(b, int(fileName.size()));
            u16(b, 0);
            if (isCentral) {
                // Comment length, disk number and internal attributes, then the external
                // attributes, all zero.
                u16(b, 0);
                u16(b, 0);
                u16(b, 0);
                u32(b, 0);
                u32(b, offset);
            }
            b.append(fileName);
        };
        header(out, false);
        out.append(packed);
        header(central, true);
    }
    // Taken before the directory is appended, so it is the directory's start. Readers begin with
    // the closing record below and find the directory through this offset.
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, int(entries.size()));
    u16(out, int(entries.size()));
    u32(out, quint32(central.size()));
    u32(out, centralOffset);
    u16(out, 0);
    return out;
}

// Writes the smallest package that makes up a Word document, with a paragraph for each row and
// tabs between cells, not a Word table. Unlike RtfTable it keeps bold text, line breaks inside a
// cell and the tabs of trailing empty cells.
class DocxTable final : public TableWriter
{
public:
    using TableWriter::TableWriter;
    bool writeTable(const QList<QList<Cell>> &table, int) override
    {
        QByteArray body;
        QXmlStreamWriter xml(&body);
        xml.writeStartDocument(QStringLiteral("1.0"), true);
        xml.writeStartElement(QStringLiteral("w:document"));
        // The element names below carry the prefix as plain text, so it has to be bound to its
        // namespace here on the root element.
        xml.writeNamespace(QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main"),
                           QStringLiteral("w"));
        xml.writeStartElement(QStringLiteral("w:body"));
        int page = 0;
        for (int r = 0; r < table.size(); ++r) {
            xml.writeStartElement(QStringLiteral("w:p"));
            bool first = true;
            for (const Cell &c : table.at(r)) {
                // The tab comes before the test for an empty text, so an empty cell still moves
                // the next one to its column: "A", "", "B" gives A, two tabs, B.
                if (!first) {
                    xml.writeStartElement(QStringLiteral("w:r"));
                    xml.writeEmptyElement(QStringLiteral("w:tab"));
                    xml.writeEndElement();
                }
                first = false;
                if (c.text.isEmpty())
                    continue;
                xml.writeStartElement(QStringLiteral("w:r"));
                if (c.bold) {
                    xml.writeStartElement(QStringLiteral("w:rPr"));
                    xml.writeEmptyElement(QStringLiteral("w:b"));
                    xml.writeEndElement();
                }
                // A line feed inside a text element would count as a mere space, so each line gets
                // its own element with an explicit break between them. The preserve attribute
                // keeps leading and trailing blanks.
                const QStringList lines = c.text.split(QLatin1Char('\n'));
                for (int k = 0; k < lines.size(); ++k) {
                    if (k > 0)
                        xml.writeEmptyElement(QStringLiteral("w:br"));
                    xml.writeStartElement(QStringLiteral("w:t"));
                    xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                    xml.writeCharacters(lines.at(k));
                    xml.writeEndElement();
                }
                xml.writeEndElement();
            }
            // With page ends 3 and 5, the row with index 2 gets a break inside its paragraph. The
            // row with index 4 is the last of the table and gets none, which would only add a
            // blank page.
            if (page < m_pageEnds.size() && r + 1 == m_pageEnds.at(page)) {
                ++page;
                if (r + 1 < table.size()) {
                    xml.writeStartElement(QStringLiteral("w:r"));
                    xml.writeEmptyElement(QStringLiteral("w:br"));
                    xml.writeAttribute(QStringLiteral("w:type"), QStringLiteral("page"));
                    xml.writeEndElement();
                }
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndDocument();

        const QByteArray types =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
            "</Types>";
        // The target and the part name in the content types must both match the entry name given
        // to zipArchive, or Word does not find the document.
        const QByteArray rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/></Relationships>";

        const QByteArray zip = zipArchive({{QStringLiteral("[Content_Types].xml"), types},
                                           {QStringLiteral("_rels/.rels"), rels},
                                           {QStringLiteral("word/document.xml"), body}});
        QSaveFile out(m_name);
        if (!out.open(QIODevice::WriteOnly) || out.write(zip) != zip.size())
            return fail(cannotWrite(m_name));
        if (!out.commit())
            return fail(cannotWrite(m_name));
        return true;
    }
};

// dBase III: one character field per column, named F1, F2, ...
class DbfTable final : public TableWriter
{
public:
    using TableWriter::TableWriter;
    bool writeTable(const QList<QList<Cell>> &table, int columns) override
    {
        // A dBase III file holds at most 128 fields. The check comes before any output, so a
        // report that is too wide leaves an existing file alone.
        if (columns > 128)
            return fail(QStringLiteral("Der Report hat für eine DBF-Datei zu viele Spalten: \"%1\".").arg(m_name));
        // Widths start at 1 because a field needs at least one character, even in a column of
        // empty texts.
        QList<int> widths(columns, 1);
        QList<QList<QByteArray>> encoded;
        for (const auto &row : table) {
            QList<QByteArray> cells;
            for (int c = 0; c < columns; ++c) {
                // Encoding comes before measuring, as widths count bytes of the file. A record has
                // no line structure, so line feeds turn into blanks.
                QByteArray b = zk::text::encodeWindows1252(c < row.size() ? QString(row.at(c).text).replace(QLatin1Char('\n'), QLatin1Char(' ')) : QString());
                // A character field holds at most 254 bytes and its length is stored in a single
                // byte; longer texts are cut.
                b = b.left(254);
                widths[c] = std::max(widths.at(c), int(b.size()));
                cells.append(b);
            }
            encoded.append(cells);
        }
        QByteArray out;
        auto u8 = [&out](int v) { out.append(char(v & 0xFF)); };
        auto u16 = [&](int v) { u8(v); u8(v >> 8); };
        auto u32 = [&](quint32 v) { u16(int(v & 0xFFFF)); u16(int(v >> 16)); };
        // Starts at 1 for the deletion mark in front of each record: widths 5 and 12 give 18. The
        // largest case, 1 + 128 * 254 = 32513, still fits the 16-bit field.
        int recordLength = 1;
        for (int w : widths)
            recordLength += w;
        const QDate today = QDate::currentDate();
        u8(0x03);
        u8(today.year() - 1900);
        u8(today.month());
        u8(today.day());
        u32(quint32(encoded.size()));
        // Header length: 32 fixed bytes, 32 for each field and the closing 0x0D, so 129 for three
        // columns. Readers find the first record by it.
        u16(32 + 32 * columns + 1);
        u16(recordLength);
        // The fields so far take 12 bytes; 20 zeros fill the fixed part to 32.
        out.append(QByteArray(20, '\0'));
        for (int c = 0; c < columns; ++c) {
            QByteArray name = "F" + QByteArray::number(c + 1);
            // Names take exactly 11 bytes, filled up with zeros. The longest, F128, has four
            // characters, so the fill is never negative.
            name.append(QByteArray(11 - name.size(), '\0'));
            out.append(name);
            u8('C');
            u32(0);
            u8(widths.at(c));
            u8(0);
            // Completes the field description: 11 + 1 + 4 + 1 + 1 + 14 = 32 bytes.
            out.append(QByteArray(14, '\0'));
        }
        u8(0x0D);
        for (const auto &row : encoded) {
            // A blank marks the record as not deleted.
            u8(' ');
            for (int c = 0; c < columns; ++c) {
                QByteArray b = row.at(c);
                // Records have no separators, so every value must fill its field exactly. The
                // width is the longest value of the column, hence the padding cannot be negative.
                b.append(QByteArray(widths.at(c) - b.size(), ' '));
                out.append(b);
            }
        }
        u8(0x1A);
        bool ok = false;
        saveBytes(m_name, out, &ok);
        return ok || fail(cannotWrite(m_name));
    }
};

} // namespace

// Ignores case and surrounding blanks, so " pdf " finds PDF. Only the listed names match: TIF and
// JPG, the extensions handed out below, give nullopt just like an unknown or empty name.
std::optional<ExportFormat> exportFormatByName(const QString &name)
{
    static const QHash<QString, ExportFormat> formats = {
        {QStringLiteral("PDF"), ExportFormat::Pdf},   {QStringLiteral("XLS"), ExportFormat::Xls},
        {QStringLiteral("XLSX"), ExportFormat::Xlsx}, {QStringLiteral("HTML"), ExportFormat::Html},
        {QStringLiteral("RTF"), ExportFormat::Rtf},   {QStringLiteral("DOCX"), ExportFormat::Docx},
        {QStringLiteral("CSV"), ExportFormat::Csv},   {QStringLiteral("XML"), ExportFormat::Xml},
        {QStringLiteral("DBF"), ExportFormat::Dbf},   {QStringLiteral("PNG"), ExportFormat::Png},
        {QStringLiteral("TIFF"), ExportFormat::Tiff}, {QStringLiteral("JPEG"), ExportFormat::Jpeg},
    };
    const auto it = formats.constFind(name.trimmed().toUpper());
    if (it == formats.cend())
        return std::nullopt;
    return it.value();
}

// Gives the extension without a dot. The switches here have no default, so a compiler can warn
// about a format that was added but not handled.
QString exportExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Pdf: return QStringLiteral("pdf");
    case ExportFormat::Xls: return QStringLiteral("xls");
    case ExportFormat::Xlsx: return QStringLiteral("xlsx");
    case ExportFormat::Html: return QStringLiteral("html");
    case ExportFormat::Rtf: return QStringLiteral("rtf");
    case ExportFormat::Docx: return QStringLiteral("docx");
    case ExportFormat::Csv: return QStringLiteral("csv");
    case ExportFormat::Xml: return QStringLiteral("xml");
    case ExportFormat::Dbf: return QStringLiteral("dbf");
    case ExportFormat::Png: return QStringLiteral("png");
    case ExportFormat::Tiff: return QStringLiteral("tif");
    case ExportFormat::Jpeg: return QStringLiteral("jpg");
    }
    return {};
}

QString exportFilterText(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Pdf: return QStringLiteral("PDF-Datei (*.pdf)");
    case ExportFormat::Xls: return QStringLiteral("Excel-Tabelle (*.xls)");
    case ExportFormat::Xlsx: return QStringLiteral("Excel 2007-Tabelle (*.xlsx)");
    case ExportFormat::Html: return QStringLiteral("HTML-Datei (*.html)");
    case ExportFormat::Rtf: return QStringLiteral("RTF-Datei (*.rtf)");
    case ExportFormat::Docx: return QStringLiteral("Word 2007-Dokument (*.docx)");
    case ExportFormat::Csv: return QStringLiteral("CSV-Datei (*.csv)");
    case ExportFormat::Xml: return QStringLiteral("Excel-XML-Tabelle (*.xml)");
    case ExportFormat::Dbf: return QStringLiteral("dBase-Datei (*.dbf)");
    case ExportFormat::Png: return QStringLiteral("PNG-Bild (*.png)");
    case ExportFormat::Tiff: return QStringLiteral("TIFF-Bild (*.tif)");
    case ExportFormat::Jpeg: return QStringLiteral("JPEG-Bild (*.jpg)");
    }
    return {};
}

// The caller owns the writer; a value outside the enumeration gives nullptr. Creating an HTML
// writer already opens its output, whereas the other writers here touch the disk only in addPage
// or finish.
std::unique_ptr<PageWriter> createPageWriter(ExportFormat format, const QString &fileName)
{
    switch (format) {
    case ExportFormat::Pdf: return std::make_unique<PdfWriter>(fileName);
    case ExportFormat::Xls: return std::make_unique<SheetTable>(fileName, TableFormat::Xls);
    case ExportFormat::Xlsx: return std::make_unique<SheetTable>(fileName, TableFormat::Xlsx);
    case ExportFormat::Html: return std::make_unique<HtmlWriter>(fileName);
    case ExportFormat::Rtf: return std::make_unique<RtfTable>(fileName);
    case ExportFormat::Docx: return std::make_unique<DocxTable>(fileName);
    case ExportFormat::Csv: return std::make_unique<SheetTable>(fileName, TableFormat::Csv);
    case ExportFormat::Xml: return std::make_unique<SheetTable>(fileName, TableFormat::Xml);
    case ExportFormat::Dbf: return std::make_unique<DbfTable>(fileName);
    case ExportFormat::Png: return std::make_unique<ImageWriter>(fileName, "PNG");
    case ExportFormat::Tiff: return std::make_unique<ImageWriter>(fileName, "TIFF");
    case ExportFormat::Jpeg: return std::make_unique<ImageWriter>(fileName, "JPEG");
    }
    return nullptr;
}

} // namespace zk::report
