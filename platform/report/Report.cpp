/*
 * Holds a report definition with its data bindings and lays it out for the different outputs.
 * run() passes the pages of a fresh Engine to a sink, and the sink decides where they go:
 * prepare() keeps them in m_pages, exportTo() writes them to a file and print() draws them on a
 * printer. exportPrepared() and printPages() take pages laid out earlier and need no engine, which
 * is how the preview works. A definition has to be loaded or set first, otherwise run() fails.
 */
#include "platform/report/Report.h"

#include <platform/report/PagePainter.h>
#include <platform/report/PreviewWindow.h>

#include <platform/shell/Desktop.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QProgressDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace zk::report {

Report::Report() = default;
Report::~Report() = default;

// A failed load does not keep the report loaded before. A successful one drops the prepared pages,
// since they come from the old definition.
bool Report::load(const QString &fileName, QString *error)
{
    auto def = readDefinition(fileName, error);
    if (!def) {
        clear();
        return false;
    }
    m_definition = std::move(*def);
    m_loaded = true;
    m_pages.clear();
    return true;
}

void Report::setDefinition(Definition definition)
{
    m_definition = std::move(definition);
    m_loaded = true;
    m_pages.clear();
}

// The bindings and the design handler stay, so data sets and variables need not be set again for
// the next definition.
void Report::clear()
{
    m_definition = Definition{};
    m_loaded = false;
    m_pages.clear();
    m_notices.clear();
}

void Report::setDataSet(const QString &name, DataSet *dataSet)
{
    // Names count without regard to case: setting "db" replaces "DB" instead of adding a second
    // entry. As each insert removes its match first, there is at most one to find. A null data set
    // only removes the name.
    for (auto it = m_bindings.dataSets.begin(); it != m_bindings.dataSets.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            m_bindings.dataSets.erase(it);
            break;
        }
    }
    if (dataSet)
        m_bindings.dataSets.insert(name, dataSet);
}

void Report::clearDataSets() { m_bindings.dataSets.clear(); }

void Report::clearVariables() { m_bindings.variables.clear(); }

// A known name, compared without regard to case, gets the new expression but keeps its place and
// spelling in the list.
void Report::setVariable(const QString &name, const QString &expression)
{
    for (auto &v : m_bindings.variables) {
        if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
            v.second = expression;
            return;
        }
    }
    m_bindings.variables.append({name, expression});
}

void Report::setTextVariable(const QString &name, const QString &text) { setVariable(name, quoted(text)); }

QString Report::quoted(const QString &text)
{
    QString s = text;
    // Doubling keeps an inner quote from ending the text early: it's becomes 'it''s'.
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

void Report::setFunction(const QString &name, Function function)
{
    // The key is stored in capitals, so names that differ only in case share one entry.
    m_bindings.functions.insert(name.toUpper(), std::move(function));
}

void Report::clearFunctions() { m_bindings.functions.clear(); }

void Report::setQueryRunner(QueryRunner runner) { m_bindings.queryRunner = std::move(runner); }

// The sink takes over each page and returns false to stop. That stop comes back as Cancelled,
// whatever its reason, so callers whose sink can fail have to keep a flag of their own.
Outcome Report::run(const std::function<bool(Page &&)> &sink, QString *error)
{
    m_notices.clear();
    if (!m_loaded) {
        if (error)
            *error = QStringLiteral("Es ist kein Report geladen.");
        return Outcome::Failed;
    }
    Engine engine(m_definition, m_bindings);
    const bool done = engine.run(sink);
    // Collected before the result is looked at, so the notices of a run that was stopped are kept
    // too.
    for (const QString &u : engine.unsupported())
        m_notices.append(QStringLiteral("Nicht unterstützt: %1").arg(u));
    m_notices.append(engine.errors());
    if (!done)
        return Outcome::Cancelled;
    return Outcome::Done;
}

Outcome Report::prepare(QString *error)
{
    // The sink appends, so pages of an earlier run would otherwise stay in front of the new ones.
    m_pages.clear();
    return run([this](Page &&page) {
        m_pages.append(std::move(page));
        return true;
    }, error);
}

Outcome Report::exportTo(ExportFormat format, const QString &fileName, QString *error,
                         const std::function<bool(int)> &progress)
{
    std::unique_ptr<PageWriter> writer = createPageWriter(format, fileName);
    // Tells a writer error from a stop by the user, since both end the run with false.
    bool failed = false;
    const Outcome o = run([&](Page &&page) {
        if (progress && !progress(page.number))
            return false;
        if (!writer->addPage(page)) {
            failed = true;
            return false;
        }
        return true;
    }, error);
    // finish() is called only after a complete run. If run() itself fails, its own error text is
    // kept and not replaced by the writer's.
    if (failed || (o == Outcome::Done && !writer->finish())) {
        if (error)
            *error = writer->error();
        return Outcome::Failed;
    }
    return o;
}

Outcome Report::exportPrepared(ExportFormat format, const QString &fileName, QString *error,
                               const std::function<bool(int)> &progress)
{
    std::unique_ptr<PageWriter> writer = createPageWriter(format, fileName);
    for (const Page &page : std::as_const(m_pages)) {
        // Asked before the page is written; a cancelled export returns without finish().
        if (progress && !progress(page.number))
            return Outcome::Cancelled;
        if (!writer->addPage(page)) {
            if (error)
                *error = writer->error();
            return Outcome::Failed;
        }
    }
    if (!writer->finish()) {
        if (error)
            *error = writer->error();
        return Outcome::Failed;
    }
    return Outcome::Done;
}

Outcome Report::exportFile(ExportFormat format, const QString &fileName, bool interactive, QWidget *parent,
                           QString *error)
{
    if (!interactive)
        return exportTo(format, fileName, error);
    QString target = QFileDialog::getSaveFileName(parent, QStringLiteral("Exportieren"), fileName,
                                                  exportFilterText(format));
    if (target.isEmpty())
        return Outcome::Cancelled;
    // A name typed without an extension gets that of the format, for instance "Liste" becomes
    // "Liste.pdf"; any other extension is left alone.
    if (QFileInfo(target).suffix().isEmpty())
        target += QLatin1Char('.') + exportExtension(format);
    // The number of pages is not known while the layout is still running, so the range 0 to 0
    // gives a busy bar and the label shows the page number.
    QProgressDialog progress(QStringLiteral("Export läuft ..."), QStringLiteral("Abbruch"), 0, 0, parent);
    progress.setWindowTitle(QStringLiteral("Export"));
    progress.setMinimumDuration(500);
    const Outcome o = exportTo(format, target, error, [&](int page) {
        progress.setLabelText(QStringLiteral("Seite %1").arg(page));
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.reset();
    if (o == Outcome::Done)
        zk::shell::openDocument(target);
    return o;
}

namespace {

// Draws pages one after another as a single print job. The painter starts with the first page, so
// a run without pages starts no job.
class PrintSink
{
public:
    explicit PrintSink(QPrinter &printer) : m_printer(printer) {}

    bool page(const Page &page)
    {
        const QPageLayout layout(QPageSize(page.size / UnitsPerMm, QPageSize::Millimeter),
                                 page.size.width() > page.size.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                 QMarginsF());
        // Puts the origin at the corner of the paper instead of the printable area; the layout has
        // no margins of its own because the page covers the whole sheet.
        m_printer.setFullPage(true);
        if (!m_painter.isActive()) {
            // The layout has to be set before begin() for the first page and before newPage() for
            // later ones, as it does not act on a page already started.
            m_printer.setPageLayout(layout);
            if (!m_painter.begin(&m_printer))
                return false;
        } else {
            m_printer.setPageLayout(layout);
            if (!m_printer.newPage())
                return false;
        }
        // scale() multiplies the current transform, so without the reset the factor would grow
        // from page to page. At 600 dpi it is 600 / 96 = 6.25 for each page.
        m_painter.resetTransform();
        const double scale = m_printer.resolution() / 96.0;
        m_painter.scale(scale, scale);
        paintPage(m_painter, page);
        return true;
    }

    // Also true when no page was drawn, as there is then nothing to close.
    bool end() { return !m_painter.isActive() || m_painter.end(); }

private:
    QPrinter &m_printer;
    QPainter m_painter;
};

QString printError() { return QStringLiteral("Der Report kann nicht gedruckt werden."); }

} // namespace

Outcome Report::print(QPrinter &printer, QString *error)
{
    // The report's own print settings.
    const int copies = int(m_definition.root.number(QStringLiteral("PrintOptions.Copies"), 1));
    // A count of 1 or a missing setting leaves the number of copies chosen on the printer.
    if (copies > 1)
        printer.setCopyCount(copies);
    PrintSink sink(printer);
    bool failed = false;
    const Outcome o = run([&](Page &&page) {
        if (!sink.page(page)) {
            failed = true;
            return false;
        }
        return true;
    }, error);
    // end() stands first so that the job is closed even when a page has failed. If no definition
    // is loaded, neither condition holds and run()'s own error is passed on.
    if (!sink.end() || failed) {
        if (error)
            *error = printError();
        return Outcome::Failed;
    }
    return o;
}

// Prints the given pages without a new layout, so the caller can pass just a part of them. It
// stops at the first page that fails.
bool Report::printPages(const QList<Page> &pages, QPrinter &printer, QString *error)
{
    PrintSink sink(printer);
    for (const Page &p : pages) {
        if (!sink.page(p)) {
            sink.end();
            if (error)
                *error = printError();
            return false;
        }
    }
    if (!sink.end()) {
        if (error)
            *error = printError();
        return false;
    }
    return true;
}

Outcome Report::preview(QWidget *parent, QString *error)
{
    const Outcome o = prepare(error);
    // The window opens only over a complete set of pages; otherwise the caller gets the outcome
    // and the error text.
    if (o != Outcome::Done)
        return o;
    PreviewWindow window(*this, parent);
    window.setDesignHandler(m_design);
    window.exec();
    return Outcome::Done;
}

} // namespace zk::report
