/*
 * Writes tables to disk in six formats behind one interface: create() picks the subclass, the
 * caller adds rows in order with addRow(), and finish() completes the file. Text, CSV, HTML and
 * XML go through StreamFile and its QSaveFile as the rows arrive, while the two Excel classes hand
 * their cells to a workbook writer and count the rows themselves. Errors are shared through
 * m_error: the first one is kept, and from then on addRow() and finish() return false. A
 * constructor reports a failed open in the same way, so a caller may check error() right after
 * create().
 */
#include "platform/report/TableFile.h"

#include <platform/report/XlsWriter.h>
#include <platform/report/XlsxWriter.h>
#include <platform/text/Encoding.h>

#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace zk::report {

QString cannotWriteText(const QString &fileName)
{
    return QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(fileName);
}

TableFile::~TableFile() = default;

void TableFile::setColumnWidth(int, double) {}

// Keeps the first message, because a later failure is usually just a consequence of it. It returns
// false so that callers can write "return fail(...)".
bool TableFile::fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = text;
    return false;
}

namespace {

// The text of a cell for the text, CSV and HTML files. Numbers get up to 15 significant digits and
// a decimal comma, so 1234.5 becomes "1234,5"; with format 'g' a value of 1e15 or more turns to
// exponent form, "1e+15".
QString cellText(const TableCell &c)
{
    if (c.value.typeId() == QMetaType::Double) {
        QString s = QString::number(c.value.toDouble(), 'g', 15);
        return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    return c.value.toString();
}

// Text files stream into a QSaveFile, committed at the end.
class StreamFile : public TableFile
{
public:
    explicit StreamFile(const QString &fileName) : TableFile(fileName), m_file(fileName)
    {
        // A constructor cannot return a failure, so it is left in m_error, where put(), addRow()
        // and finish() find it.
        if (!m_file.open(QIODevice::WriteOnly))
            fail(cannotWriteText(fileName));
    }

    // After an earlier error the file is not committed, and the destructor of QSaveFile then
    // discards what was written, leaving an existing file of that name as it was.
    bool finish() override
    {
        if (!m_error.isEmpty())
            return false;
        // The closing text has to be written before commit(), which closes the file. writeEnd()
        // returns nothing; QSaveFile remembers a failed write and lets commit() fail.
        writeEnd();
        if (!m_file.commit())
            return fail(cannotWriteText(m_fileName));
        return true;
    }

protected:
    virtual void writeEnd() {}
    // Writes the bytes unless an error is already recorded, so output stops at the first failure.
    // A short write counts as a failure too.
    bool put(const QByteArray &bytes)
    {
        if (!m_error.isEmpty())
            return false;
        if (m_file.write(bytes) != bytes.size())
            return fail(cannotWriteText(m_fileName));
        return true;
    }
    QSaveFile m_file;
};

// Windows-1252 with CR LF, for the programs these files go to.
class SeparatedFile final : public StreamFile
{
public:
    SeparatedFile(const QString &fileName, QChar separator) : StreamFile(fileName), m_separator(separator) {}

    bool addRow(const QList<TableCell> &cells) override
    {
        QStringList fields;
        for (const TableCell &c : cells) {
            QString t = cellText(c);
            // The tab-separated format is written without quoting, so a tab or line break inside a
            // cell would shift the columns or split the row; they become blanks. "\r\n" is
            // replaced before the single characters so that one line break gives one blank, not
            // two.
            if (m_separator == QLatin1Char('\t')) {
                t.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1String("\r\n"), QLatin1String(" "));
                t.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
            } else if (t.contains(m_separator) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n'))
                       || t.contains(QLatin1Char('\r'))) {
                // Inner quotes are doubled before the outer ones are added, as the outer ones
                // would be doubled otherwise: 5" Rohr becomes "5"" Rohr". Cells without separator,
                // quote or line break stay unquoted.
                t.replace(QLatin1Char('"'), QLatin1String("\"\""));
                t = QLatin1Char('"') + t + QLatin1Char('"');
            }
            fields.append(t);
        }
        // Empty cells still contribute an empty field, which keeps the later cells in their
        // columns. A row of "a", "" and "c" with ";" gives "a;;c".
        return put(zk::text::encodeWindows1252(fields.join(m_separator) + QStringLiteral("\r\n")));
    }

private:
    QChar m_separator;
};

class HtmlFile final : public StreamFile
{
public:
    explicit HtmlFile(const QString &fileName) : StreamFile(fileName)
    {
        // The head goes out before the first row; when the file could not be opened, put() drops
        // it. The title is the file name without its last suffix, escaped because a name may hold
        // "&" or "<".
        put(QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                           "<style>table{border-collapse:collapse;font-family:Arial,sans-serif;font-size:10pt}"
                           "td,th{border:1px solid #999;padding:2px 4px;vertical-align:top}"
                           "th{background:#ddd}td.n{text-align:right}</style></head><body>\n<table>\n")
                .arg(QFileInfo(fileName).completeBaseName().toHtmlEscaped())
                .toUtf8());
    }

    bool addRow(const QList<TableCell> &cells) override
    {
        QString row = QStringLiteral("<tr>");
        for (const TableCell &c : cells) {
            const QString tag = c.bold ? QStringLiteral("th") : QStringLiteral("td");
            const bool number = c.value.typeId() == QMetaType::Double;
            // Escaping must come before the line breaks are turned into <br>, or the tags
            // themselves would be escaped and shown as text.
            QString text = cellText(c).toHtmlEscaped();
            text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
            // arg() with several strings replaces the markers in one pass, so a "%1" or "%2"
            // inside the cell's text is left alone. Chained calls would replace it.
            row += QStringLiteral("<%1%2>%3</%1>").arg(tag, number ? QStringLiteral(" class=\"n\"") : QString(), text);
        }
        row += QStringLiteral("</tr>\n");
        return put(row.toUtf8());
    }

protected:
    void writeEnd() override { put("</table>\n</body></html>\n"); }
};

class XmlFile final : public StreamFile
{
public:
    // The XML writer works directly on m_file. As a member of the base class, m_file is
    // constructed before m_xml and destroyed after it.
    explicit XmlFile(const QString &fileName) : StreamFile(fileName), m_xml(&m_file)
    {
        m_xml.setAutoFormatting(true);
        m_xml.writeStartDocument();
        // This instruction tells Windows to open the file with Excel although its suffix is that
        // of any XML file.
        m_xml.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
        m_xml.writeStartElement(QStringLiteral("Workbook"));
        m_xml.writeDefaultNamespace(QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet"));
        m_xml.writeNamespace(QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet"), QStringLiteral("ss"));
        m_xml.writeStartElement(QStringLiteral("Styles"));
        m_xml.writeStartElement(QStringLiteral("Style"));
        // The ID "b" is what addRow() refers to in ss:StyleID for bold cells; the two must stay
        // the same.
        m_xml.writeAttribute(QStringLiteral("ss:ID"), QStringLiteral("b"));
        // An empty element takes the attributes that follow but needs no end call, so the two end
        // calls below close Style and Styles.
        m_xml.writeEmptyElement(QStringLiteral("Font"));
        m_xml.writeAttribute(QStringLiteral("ss:Bold"), QStringLiteral("1"));
        m_xml.writeEndElement();
        m_xml.writeEndElement();
        m_xml.writeStartElement(QStringLiteral("Worksheet"));
        m_xml.writeAttribute(QStringLiteral("ss:Name"), QStringLiteral("Tabelle1"));
        // Workbook, Worksheet and Table stay open here: the rows go inside Table, and writeEnd()
        // closes the three.
        m_xml.writeStartElement(QStringLiteral("Table"));
    }

    bool addRow(const QList<TableCell> &cells) override
    {
        if (!m_error.isEmpty())
            return false;
        m_xml.writeStartElement(QStringLiteral("Row"));
        for (int c = 0; c < cells.size(); ++c) {
            const TableCell &cell = cells.at(c);
            // Empty cells are left out, so each written cell names its column, counted from 1. For
            // "a", "", "c" the indexes are 1 and 3; without them "c" would move to column 2.
            if (cellText(cell).isEmpty())
                continue;
            m_xml.writeStartElement(QStringLiteral("Cell"));
            m_xml.writeAttribute(QStringLiteral("ss:Index"), QString::number(c + 1));
            if (cell.bold)
                m_xml.writeAttribute(QStringLiteral("ss:StyleID"), QStringLiteral("b"));
            m_xml.writeStartElement(QStringLiteral("Data"));
            const bool number = cell.value.typeId() == QMetaType::Double;
            m_xml.writeAttribute(QStringLiteral("ss:Type"), number ? QStringLiteral("Number") : QStringLiteral("String"));
            // Not cellText() here: the XML format wants a decimal point whatever the language, and
            // the program that opens the file shows the comma.
            m_xml.writeCharacters(number ? QString::number(cell.value.toDouble(), 'g', 15) : cell.value.toString());
            m_xml.writeEndElement();
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
        if (m_xml.hasError())
            return fail(cannotWriteText(m_fileName));
        return true;
    }

protected:
    void writeEnd() override
    {
        // Closes Table, Worksheet and Workbook, the elements left open by the constructor.
        m_xml.writeEndElement();
        m_xml.writeEndElement();
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
        if (m_xml.hasError())
            fail(cannotWriteText(m_fileName));
    }

private:
    QXmlStreamWriter m_xml;
};

QString tooLarge(const QString &format, int rows, int columns, const QString &fileName)
{
    // The file name is filled in last, since a chained arg() would take a "%1" inside the name for
    // a marker of its own.
    return QStringLiteral("Eine %1-Datei fasst höchstens %2 Zeilen und %3 Spalten: \"%4\".")
        .arg(format)
        .arg(rows)
        .arg(columns)
        .arg(fileName);
}

// Both workbook writers take a row the same way: numbers as numbers, texts
// as texts, empty cells left out.
template<typename Writer>
void putCells(Writer &writer, int row, const QList<TableCell> &cells)
{
    // The row and column passed on count from 0. A number is written even when it is 0; what
    // counts as empty is a text without characters.
    for (int c = 0; c < cells.size(); ++c) {
        const TableCell &cell = cells.at(c);
        if (cell.value.typeId() == QMetaType::Double)
            writer.setNumber(row, c, cell.value.toDouble(), cell.bold);
        else if (!cell.value.toString().isEmpty())
            writer.setText(row, c, cell.value.toString(), cell.bold);
    }
}

class XlsFile final : public TableFile
{
public:
    explicit XlsFile(const QString &fileName) : TableFile(fileName) {}

    void setColumnWidth(int column, double characters) override { m_xls.setColumnWidth(column, characters); }

    bool addRow(const QList<TableCell> &cells) override
    {
        if (!m_error.isEmpty())
            return false;
        // m_row is the index of the row about to be written, so 65535 is the last one accepted and
        // 65536 fails. The error stays, and finish() then writes no truncated file.
        if (m_row >= XlsWriter::MaxRows || cells.size() > XlsWriter::MaxColumns)
            return fail(tooLarge(QStringLiteral("XLS"), XlsWriter::MaxRows, XlsWriter::MaxColumns, m_fileName));
        putCells(m_xls, m_row++, cells);
        return true;
    }

    // The cells have been held in memory until now; the file is built and written in this one
    // call.
    bool finish() override
    {
        if (!m_error.isEmpty())
            return false;
        QString why;
        if (!m_xls.save(m_fileName, &why))
            return fail(why);
        return true;
    }

private:
    XlsWriter m_xls;
    int m_row = 0;
};

class XlsxFile final : public TableFile
{
public:
    explicit XlsxFile(const QString &fileName) : TableFile(fileName), m_xlsx(fileName)
    {
        if (!m_xlsx.isOpen())
            fail(cannotWriteText(fileName));
    }

    void setColumnWidth(int column, double characters) override { m_xlsx.setColumnWidth(column, characters); }

    bool addRow(const QList<TableCell> &cells) override
    {
        if (!m_error.isEmpty())
            return false;
        // The limits of an XLSX worksheet: row indexes 0 to 1048575 and up to 16384 cells in a
        // row.
        if (m_row >= 1048576 || cells.size() > 16384)
            return fail(tooLarge(QStringLiteral("XLSX"), 1048576, 16384, m_fileName));
        // Counting m_row up by one per call also gives XlsxWriter the ascending rows it depends
        // on.
        putCells(m_xlsx, m_row++, cells);
        return true;
    }

    // After an error close() is not called; the destructor of XlsxWriter then removes the
    // temporary file.
    bool finish() override
    {
        if (!m_error.isEmpty())
            return false;
        QString why;
        if (!m_xlsx.close(&why))
            return fail(why);
        return true;
    }

private:
    XlsxWriter m_xlsx;
    int m_row = 0;
};

} // namespace

// The caller owns the result. A file that cannot be opened still gives an object, with error()
// set; nullptr comes back just for a value outside the enumeration.
std::unique_ptr<TableFile> TableFile::create(TableFormat format, const QString &fileName)
{
    switch (format) {
    case TableFormat::Text: return std::unique_ptr<TableFile>(new SeparatedFile(fileName, QLatin1Char('\t')));
    // The semicolon leaves numbers unquoted, as their decimal comma does not clash with it.
    case TableFormat::Csv: return std::unique_ptr<TableFile>(new SeparatedFile(fileName, QLatin1Char(';')));
    case TableFormat::Html: return std::unique_ptr<TableFile>(new HtmlFile(fileName));
    case TableFormat::Xls: return std::unique_ptr<TableFile>(new XlsFile(fileName));
    case TableFormat::Xlsx: return std::unique_ptr<TableFile>(new XlsxFile(fileName));
    case TableFormat::Xml: return std::unique_ptr<TableFile>(new XmlFile(fileName));
    }
    return nullptr;
}

} // namespace zk::report
