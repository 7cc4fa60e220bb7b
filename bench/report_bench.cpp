// The report and export benchmark, each step beside its floor in the same run:
//
//   pdf:  a parts list over 50,000 records (about 1,000 pages, a picture every
//         20 rows) laid out and written as PDF, beside the floor: the same texts
//         and the same QImage objects drawn at the report's positions into a
//         QPdfWriter. Peak memory is read after 200 and after 1,000 pages.
//   xlsx: the grid export of the 100,000 parts of a table made by
//         `zalkor-bench-recordset generate`, beside the floor: the bare query
//         of the rows and libxlsxwriter writing the same cells.
//
//   zalkor-bench-report pdf [--records 50000]
//   zalkor-bench-report xlsx --engine sqlite --folder DIR

#include "benchdata.h"

#include "records/export/GridExport.h"
#include "records/export/GridSource.h"

#include <platform/db/Connection.h>
#include <platform/db/RecordSet.h>
#include <platform/report/PagePainter.h>
#include <platform/report/Report.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPageSize>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <xlsxwriter.h>

using namespace zk::report;

namespace {

QTextStream out(stdout);

// The definition uses units of 1/96 inch, the same ones the floor scales from. Between the margins
// a 210 mm sheet leaves 190 mm, which is 718 units, and the page number in the footer ends there:
// 500 + 218. The path is not put into the definition. It reaches the picture view through the
// field Bild of the data set DB, so the names of dataset and fields here must match those used in
// parts() and pdf().
QString partsReport(const QString &picture)
{
    Q_UNUSED(picture)
    return QStringLiteral(
        "<TfrxReport><TfrxReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
        "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
        "<TfrxPageHeader Name=\"H\" Height=\"22\" Top=\"10\">"
        "<TfrxMemoView Name=\"H1\" Width=\"120\" Height=\"18\" Font.Style=\"1\" Text=\"Artikel\"/>"
        "<TfrxMemoView Name=\"H2\" Left=\"120\" Width=\"300\" Height=\"18\" Font.Style=\"1\" Text=\"Benennung\"/>"
        "<TfrxMemoView Name=\"H3\" Left=\"420\" Width=\"120\" Height=\"18\" Font.Style=\"1\" Text=\"Werkstoff\"/>"
        "<TfrxMemoView Name=\"H4\" Left=\"540\" Width=\"80\" Height=\"18\" Font.Style=\"1\" HAlign=\"haRight\" Text=\"Dicke\"/>"
        "</TfrxPageHeader>"
        "<TfrxMasterData Name=\"M\" Height=\"18.5\" Top=\"40\" DataSetName=\"DB\">"
        "<TfrxMemoView Name=\"A\" Width=\"120\" Height=\"18\" Text=\"[DB.&#34;Artikelnummer&#34;]\"/>"
        "<TfrxMemoView Name=\"B\" Left=\"120\" Width=\"300\" Height=\"18\" Text=\"[DB.&#34;Benennung&#34;]\"/>"
        "<TfrxMemoView Name=\"W\" Left=\"420\" Width=\"120\" Height=\"18\" Text=\"[DB.&#34;Werkstoff&#34;]\"/>"
        "<TfrxMemoView Name=\"D\" Left=\"540\" Width=\"80\" Height=\"18\" HAlign=\"haRight\" "
        "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\" Text=\"[DB.&#34;Dicke&#34;]\"/>"
        "<TfrxPictureView Name=\"Bild\" Left=\"640\" Width=\"18\" Height=\"18\" DataSetName=\"DB\" DataField=\"Bild\"/>"
        "</TfrxMasterData>"
        "<TfrxPageFooter Name=\"F\" Height=\"20\" Top=\"80\">"
        "<TfrxMemoView Name=\"S\" Left=\"500\" Width=\"218\" Height=\"18\" HAlign=\"haRight\" Text=\"Seite [Page#]\"/>"
        "</TfrxPageFooter></TfrxReportPage></TfrxReport>");
}

// Every value follows from the row number, so each run lays out the same texts. Row 20 becomes
// BL-0000020, Winkel 20, AlMg3 (20 % 3 = 2), 4.5 (0.5 * (1 + 8)) and the picture path. Row 21 gets
// an empty string in place of the path.
TableDataSet parts(int records, const QString &picture)
{
    QList<QVariantList> rows;
    rows.reserve(records);
    static const QStringList materials = {QStringLiteral("S235JR"), QStringLiteral("1.4301"), QStringLiteral("AlMg3")};
    for (int i = 1; i <= records; ++i)
        rows.append({QStringLiteral("BL-%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("Winkel %1").arg(i % 997),
                     materials.at(i % 3), 0.5 * (1 + i % 12), i % 20 == 0 ? picture : QString()});
    // The column names stand in the order in which the values were appended to each row. A new
    // column has to be added at the same position in both lists.
    return TableDataSet({QStringLiteral("Artikelnummer"), QStringLiteral("Benennung"), QStringLiteral("Werkstoff"),
                         QStringLiteral("Dicke"), QStringLiteral("Bild")},
                        rows);
}

int pdf(int records)
{
    QTemporaryDir dir;
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(QColor(70, 110, 160));
    const QString picture = dir.filePath(QStringLiteral("bild.png"));
    // The file must be there before the first layout, because the rows carry the path and not the
    // pixels.
    img.save(picture);
    auto def = parseDefinition(partsReport(picture).toUtf8());
    if (!def)
        return 1;

    // Memory: what the export adds to the peak once its records are there,
    // for a fifth of the pages and for all of them.
    qint64 smallBefore = 0, smallPeak = 0;
    {
        // The small run comes first because a peak does not fall again: after the large run it
        // would no longer show up. The block ends its data set and report before the large records
        // are made.
        TableDataSet small = parts(records / 5, picture);
        smallBefore = bench::peakMemoryKb();
        Report r;
        r.setDefinition(*def);
        r.setDataSet(QStringLiteral("DB"), &small);
        r.exportTo(ExportFormat::Pdf, dir.filePath(QStringLiteral("klein.pdf")));
        smallPeak = bench::peakMemoryKb();
    }
    TableDataSet data = parts(records, picture);
    // Read after the records exist, so that the difference to bigPeak leaves out what building
    // them took.
    const qint64 bigBefore = bench::peakMemoryKb();
    Report report;
    report.setDefinition(*def);
    report.setDataSet(QStringLiteral("DB"), &data);
    int pages = 0;
    QString error;
    const double ours = bench::timeMs([&] {
        report.exportTo(ExportFormat::Pdf, dir.filePath(QStringLiteral("bericht.pdf")), &error, [&](int p) {
            // Keeps the last number the export reported. The printed page count and the estimate
            // for the small run both come from it.
            pages = p;
            return true;
        });
    });
    // Has to be read before the layout and the floor. The prepared pages kept further down would
    // otherwise count as memory of the export.
    const qint64 bigPeak = bench::peakMemoryKb();
    // The layout alone, each page dropped as it is done.
    const double layout = bench::timeMs([&] {
        // Runs the engine directly on the same definition and records, without a file to write, so
        // the difference to the full export shows roughly what writing the PDF costs.
        Bindings bindings;
        bindings.dataSets.insert(QStringLiteral("DB"), &data);
        Engine engine(report.definition(), bindings);
        engine.run([](Page &&) { return true; });
    });

    // The floor draws what the report drew: the positions are taken from a
    // prepared run (not timed), the pictures are the same QImage object.
    QList<Page> prepared;
    report.prepare(&error);
    prepared = report.preparedPages();
    // Loaded once and outside the timing, so the floor pays nothing for decoding the PNG. Drawing
    // one QImage repeatedly also keeps its cache key, which lets Qt's PDF engine store the pixels
    // once.
    const QImage shared(picture);
    const double floor = bench::timeMs([&] {
        // Writer and painter live inside the timed lambda. The painter is destroyed first, which
        // finishes the document, so that work is part of the floor's time.
        QPdfWriter w(dir.filePath(QStringLiteral("boden.pdf")));
        w.setResolution(600);
        w.setPageSize(QPageSize(QPageSize::A4));
        // Without margins the painter's origin is the corner of the sheet, and the item rectangles
        // can be used as page positions.
        w.setPageMargins(QMarginsF());
        QPainter p(&w);
        // 6.25 device dots for each report unit: a left edge at 120 lands on dot 750.
        const double scale = 600.0 / 96.0;
        for (int i = 0; i < prepared.size(); ++i) {
            // The writer begins with a page of its own. A call before the first one would leave a
            // blank sheet in front.
            if (i > 0)
                w.newPage();
            // The painter keeps its transform across pages. Without the reset the second page
            // would be scaled by 6.25 * 6.25.
            p.resetTransform();
            p.scale(scale, scale);
            for (const PageItem &it : prepared.at(i).items) {
                // A picture item without an image falls through both branches and draws nothing,
                // as do items of other kinds.
                if (it.kind == PageItem::Kind::Picture && !it.image.isNull()) {
                    p.drawImage(it.rect, shared);
                } else if (it.kind == PageItem::Kind::Text) {
                    QFont f = it.font;
                    // Qt turns points into dots at the writer's 600 dpi, and the painter's scale
                    // then enlarges them once more. The factor 0.16 cancels that: 10 pt becomes
                    // 1.6 pt, which is 13.3 dots, and times 6.25 gives 83.3 dots, the size of 10
                    // pt at 600 dpi.
                    f.setPointSizeF(f.pointSizeF() * 96.0 / 600.0);
                    p.setFont(f);
                    p.drawText(it.rect, Qt::AlignLeft | Qt::AlignTop, it.text());
                }
            }
        }
    });
    out << "PDF, " << records << " records, " << pages << " pages\n";
    // Each arg() fills the lowest number left and not the first marker in the text, so the layout
    // time comes last although it is printed second.
    out << QStringLiteral("  report:  %1 ms (layout alone %4 ms)\n  floor:   %2 ms\n  ratio:   %3\n")
               .arg(ours, 0, 'f', 0)
               .arg(floor, 0, 'f', 0)
               .arg(ours / floor, 0, 'f', 2)
               .arg(layout, 0, 'f', 0);
    // The pages of the small run are not counted but taken as a fifth of the large one, matching
    // records / 5: 1,000 pages give 200.
    out << QStringLiteral("  memory the export adds to the peak: %1 MiB for %2 pages, %3 MiB for %4 pages "
                          "(peak %5 MiB with the records)\n")
               .arg((smallPeak - smallBefore) / 1024.0, 0, 'f', 1)
               .arg(pages / 5)
               .arg((bigPeak - bigBefore) / 1024.0, 0, 'f', 1)
               .arg(pages)
               .arg(bigPeak / 1024.0, 0, 'f', 1);
    out.flush();
    return 0;
}

// The record set as the grid shows it: every field a column.
class RecordGrid final : public zk::records::GridSource
{
public:
    // Holds a reference, so the record set has to outlive the grid and stay open while the export
    // reads it.
    explicit RecordGrid(zk::db::RecordSet &rs) : m_rs(rs) {}
    QList<zk::records::GridColumn> columns() const override
    {
        QList<zk::records::GridColumn> c;
        for (int i = 0; i < m_rs.fieldCount(); ++i)
            c.append({m_rs.field(i).name, m_rs.field(i).name, 100});
        return c;
    }
    int rowCount() const override { return m_rs.recordCount(); }
    // Text and value read the same cell. The text is QVariant's plain conversion, without any
    // format of the field.
    QString text(int row, int column) const override { return m_rs.rowValue(row, column).toString(); }
    QVariant value(int row, int column) const override { return m_rs.rowValue(row, column); }
    // No row is marked here, which leaves clearMarks() nothing to do.
    QList<int> markedRows() const override { return {}; }
    void clearMarks() override {}

private:
    zk::db::RecordSet &m_rs;
};

int xlsx(const bench::Options &o)
{
    QTemporaryDir dir;
    std::unique_ptr<zk::db::Connection> c = zk::db::Connection::create(bench::settings(o));
    if (!c->open()) {
        out << "connection failed: " << c->lastError().text << "\n";
        return 1;
    }
    int rows = 0;
    QString error;
    const double ours = bench::timeMs([&] {
        // Opening the table belongs to the measured time, as the floor's time includes its query
        // too. The record set ends with the lambda, before the connection it refers to is dropped.
        zk::db::RecordSet rs(*c);
        if (!rs.open(bench::kTable))
            return;
        RecordGrid grid(rs);
        rows = grid.rowCount();
        zk::records::exportGrid(grid, zk::records::GridExportKind::Xlsx, dir.filePath(QStringLiteral("teile.xlsx")),
                                &error);
    });
    c.reset();

    const double floor = bench::timeMs([&] {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
        db.setDatabaseName(QDir(o.folder).filePath(QStringLiteral("Zalkor.db")));
        db.open();
        {
            QSqlQuery q(db);
            // Rows are read once from front to back, so Qt need not keep those already passed.
            q.setForwardOnly(true);
            q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(bench::kTable));
            lxw_workbook_options options{};
            // In this mode libxlsxwriter holds one row at a time and writes it out when the next
            // begins. Cells must therefore be written row by row in rising order, as the loops
            // below do.
            options.constant_memory = LXW_TRUE;
            const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("boden.xlsx")));
            lxw_workbook *book = workbook_new_opt(name.constData(), &options);
            lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                worksheet_write_string(sheet, 0, lxw_col_t(i), rec.fieldName(i).toUtf8().constData(), nullptr);
            // Row 0 holds the field names, so the records start at row 1.
            lxw_row_t r = 1;
            while (q.next()) {
                for (int i = 0; i < rec.count(); ++i) {
                    const QVariant v = q.value(i);
                    // Integers and doubles become number cells. Values of other types, such as
                    // texts, are written as strings.
                    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                        worksheet_write_number(sheet, r, lxw_col_t(i), v.toDouble(), nullptr);
                    else
                        worksheet_write_string(sheet, r, lxw_col_t(i), v.toString().toUtf8().constData(), nullptr);
                }
                ++r;
            }
            // Assembles the file on disk and frees the workbook, so it must stay inside the
            // timing.
            workbook_close(book);
        }
        db.close();
    });
    // Comes after the lambda because the query and the database handle must be gone first. Qt
    // warns about a connection that is still in use when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    out << "XLSX export, " << rows << " records" << (error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')')) << "\n";
    // The peak is that of the whole process, floor included, and not of the export alone.
    out << QStringLiteral("  export:  %1 ms\n  floor:   %2 ms\n  ratio:   %3\n  peak memory: %4 MiB\n")
               .arg(ours, 0, 'f', 0)
               .arg(floor, 0, 'f', 0)
               .arg(ours / floor, 0, 'f', 2)
               .arg(bench::peakMemoryKb() / 1024.0, 0, 'f', 1);
    out.flush();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt reads the variable while the application object is built, so it must be set before. A
    // platform chosen by the caller is kept; unset or empty becomes offscreen, which needs no
    // display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString what = args.value(1);
    // Parsed for both modes, but an error in it matters to xlsx alone, since pdf needs neither
    // engine nor folder.
    const bench::Options o = bench::parseOptions(args.mid(2));
    if (what == QLatin1String("pdf")) {
        // indexOf() gives -1 when the option is missing, and the default of 50,000 applies.
        const int i = int(args.indexOf(QStringLiteral("--records")));
        return pdf(i > 0 ? args.value(i + 1).toInt() : 50000);
    }
    if (what == QLatin1String("xlsx")) {
        if (!o.error.isEmpty()) {
            out << o.error << "\n";
            // Exit code 2 stands for a wrong command line, 1 for a run that could not be done.
            return 2;
        }
        return xlsx(o);
    }
    out << "zalkor-bench-report pdf [--records N] | xlsx --engine sqlite --folder DIR\n";
    return 2;
}
