#pragma once
// A report: its definition, the data sets, variables and script functions it
// runs with, and its outputs (preview, printer, export files). This is the one
// face the program uses; layout and drawing stay behind it.
//
//   zk::report::Report report;
//   if (!report.load(file, &error)) ...
//   report.setDataSet(QStringLiteral("DB"), &maskData);
//   report.setTextVariable(QStringLiteral("Tabelle"), table);
//   report.exportTo(ExportFormat::Pdf, target, &error);   // or preview(), print()

#include <platform/report/DataSet.h>
#include <platform/report/Definition.h>
#include <platform/report/Engine.h>
#include <platform/report/Export.h>
#include <platform/report/Page.h>

#include <QList>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace zk::report {

enum class Outcome { Done, Cancelled, Failed };

class Report
{
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // Loads a definition file; on failure the report is empty and *error
    // holds the German text naming the file.
    bool load(const QString &fileName, QString *error = nullptr);
    void setDefinition(Definition definition);
    bool isLoaded() const { return m_loaded; }
    QString fileName() const { return m_definition.fileName; }
    const Definition &definition() const { return m_definition; }
    Definition &definition() { return m_definition; }
    void clear();

    // Data sets by name ("DB", "DB_" + link); not owned, they must outlive the runs.
    void setDataSet(const QString &name, DataSet *dataSet);
    void clearDataSets();

    // Variables hold expressions; a text becomes the expression of a quoted
    // text through setTextVariable(). A name with a leading blank is a
    // category (" Zalkor") and holds no value.
    void clearVariables();
    void setVariable(const QString &name, const QString &expression);
    void setTextVariable(const QString &name, const QString &text);
    QList<QPair<QString, QString>> variables() const { return m_bindings.variables; }
    // The text between single quotes, an inner single quote doubled.
    static QString quoted(const QString &text);

    void setFunction(const QString &name, Function function);
    void clearFunctions();
    void setQueryRunner(QueryRunner runner);

    // Lays the report out and keeps its pages for the preview.
    Outcome prepare(QString *error = nullptr);
    const QList<Page> &preparedPages() const { return m_pages; }

    // Lays the report out straight into an export file, page by page;
    // `progress` gets each page number and ends the run by returning false.
    Outcome exportTo(ExportFormat format, const QString &fileName, QString *error = nullptr,
                     const std::function<bool(int page)> &progress = {});
    // The prepared pages (prepare() first) into an export file.
    Outcome exportPrepared(ExportFormat format, const QString &fileName, QString *error = nullptr,
                           const std::function<bool(int page)> &progress = {});
    // The export of a mask button: with `interactive` the save dialog (the
    // file proposed), the progress window with "Abbruch" and the file opened
    // afterwards; without, the file is written silently. Cancelled when the
    // user cancels the dialog or the progress.
    Outcome exportFile(ExportFormat format, const QString &fileName, bool interactive, QWidget *parent,
                       QString *error = nullptr);
    // Lays the report out straight to the printer with its print settings.
    Outcome print(QPrinter &printer, QString *error = nullptr);
    static bool printPages(const QList<Page> &pages, QPrinter &printer, QString *error = nullptr);

    // Prepares the report and shows it in the modal preview window.
    Outcome preview(QWidget *parent, QString *error = nullptr);
    // What the designer button of the preview runs; none: the button is hidden.
    void setDesignHandler(std::function<void()> handler) { m_design = std::move(handler); }

    // What the last run could not do: objects and scripts it does not run,
    // expressions it could not evaluate. Each once, in German.
    QStringList notices() const { return m_notices; }

private:
    Outcome run(const std::function<bool(Page &&)> &sink, QString *error);

    Definition m_definition;
    bool m_loaded = false;
    Bindings m_bindings;
    QList<Page> m_pages;
    QStringList m_notices;
    std::function<void()> m_design;
};

} // namespace zk::report
